#pragma once
// Order of names as a Ukrainian reader expects it: the Ukrainian alphabet (а б в г ґ д е є ж з и
// і ї й ... ю я), Cyrillic before Latin, letters with diacritics beside their base letter, runs of
// digits by value, case ignored; spaces, punctuation and symbols before digits, digits before
// letters (the order of the Unicode collation for uk_UA, numeric). Names equal in that order
// fall back to fewer leading zeros, then to their code points (the bytes of their UTF-8), so
// that distinct names never compare equal and a sort is stable from run to run.
#include <QByteArrayView>
#include <QStringView>

// <0, 0 or >0.
int NaturalCompare(QStringView a, QStringView b);
// The same for well-formed UTF-8, without making strings.
int NaturalCompareUtf8(QByteArrayView a, QByteArrayView b);

inline bool NaturalLess(QStringView a, QStringView b) { return NaturalCompare(a, b) < 0; }

namespace natural {
// The places of the 128 ASCII characters in the order, for comparing and for keys made from one
// character: 0 for one the order skips (control characters), kDigit for any digit (the start of
// a number, compared by value); letters come above kDigit, all else below it.
constexpr unsigned char kDigit = 100;
const unsigned char* AsciiRanks();
} // namespace natural
