#include "NaturalSort.h"

#include <QChar>
#include <QString>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

// Each character has up to three weights (a ligature or "ß" stands for two letters); weight 0 is
// skipped (combining accents, control and format characters). Weights are grouped:
//   spaces < punctuation < symbols < currency < other digits < numbers < Cyrillic < Latin
//   < other scripts < the replacement character
// and within the groups follow the Ukrainian collation. Letters are compared without case and
// without their diacritics: the ties this leaves are broken by the code points.

namespace {

using Weight = std::uint32_t;

constexpr Weight kSpace = 0x01000000;
constexpr Weight kPunct = 0x02000000;
constexpr Weight kSymbol = 0x03000000;
constexpr Weight kCurrency = 0x04000000;
constexpr Weight kOtherDigit = 0x05000000;
constexpr Weight kNumber = 0x06000000;
constexpr Weight kCyrillic = 0x07000000;
constexpr Weight kLatin = 0x08000000;
constexpr Weight kOther = 0x09000000;
constexpr Weight kLast = 0x0A000000;
constexpr Weight kUnlisted = 0x1000; // after a group's listed characters, by code point

// Listed in the order of the collation; what is not listed follows them by code point.
constexpr char16_t kSpaces[] = u"\t\n\v\f\r ";
constexpr char16_t kPunctuation[] =
    u"_-\u2010\u2012\u2013\u2014\u2015,;:!\u00A1?\u00BF.\u2026\u00B7'\u2018\u2019\u201A\u201B\u2039\u203A\"\u201C\u201D"
    u"\u201E\u201F\u00AB\u00BB()[]{}\u00A7\u00B6@*/\\&#%\u2022";
constexpr char16_t kSymbols[] = u"`\u00B4^\u00AF\u00A8\u00B8\u00B0\u00A9\u00AE+\u00B1\u00F7\u00D7<=>\u00AC|\u00A6~";
constexpr char16_t kCurrencies[] = u"\u00A4\u00A2$\u00A3\u00A5\u20AC\u20B4";
constexpr char16_t kCyrillicLetters[] = u"абвгґдђеєжзѕиіїйјклљмнњопрстћуфхцчџшщъыьэюя";

template <size_t N>
constexpr int IndexIn(const char16_t (&list)[N], char32_t c)
{
    for (size_t i = 0; i + 1 < N; ++i) {
        if (list[i] == c)
            return int(i);
    }
    return -1;
}

// Latin letters that have no decomposition but sort beside a base letter (or just after it).
struct LatinExtra {
    char16_t c;
    char base;
    int after;
};
constexpr LatinExtra kLatinExtras[] = {
    {u'đ', 'd', 0}, {u'ð', 'd', 0}, {u'ħ', 'h', 0}, {u'ł', 'l', 0}, {u'ø', 'o', 0}, {u'ŧ', 't', 0},
    {u'ı', 'i', 1}, {u'ŋ', 'n', 1}, {u'ǝ', 'e', 1}, {u'ə', 'e', 1}, {u'þ', 'z', 1},
};

struct Weights {
    Weight w[3] = {0, 0, 0};
};

Weights Compute(char32_t c, int depth = 0);

void Append(Weights& to, const Weights& from)
{
    int n = 0;
    while (n < 3 && to.w[n])
        ++n;
    for (const Weight w : from.w) {
        if (w && n < 3)
            to.w[n++] = w;
    }
}

Weights One(Weight w)
{
    Weights r;
    r.w[0] = w;
    return r;
}

Weights Compute(char32_t c, int depth)
{
    if (c == 0xFFFD)
        return One(kLast);
    if (c < 0x80 && c >= u'0' && c <= u'9')
        return One(kNumber);
    if (const int i = IndexIn(kSpaces, c); i >= 0)
        return One(kSpace + Weight(i));
    if (const int i = IndexIn(kPunctuation, c); i >= 0)
        return One(kPunct + Weight(i));
    if (const int i = IndexIn(kSymbols, c); i >= 0)
        return One(kSymbol + Weight(i));
    if (const int i = IndexIn(kCurrencies, c); i >= 0)
        return One(kCurrency + Weight(i));
    const char32_t lower = QChar::toLower(c);
    if (lower >= u'a' && lower <= u'z')
        return One(kLatin + Weight(lower - u'a') * 4);
    if (const int i = IndexIn(kCyrillicLetters, lower); i >= 0)
        return One(kCyrillic + Weight(i));
    for (const LatinExtra& e : kLatinExtras) {
        if (e.c == lower)
            return One(kLatin + Weight(e.base - 'a') * 4 + Weight(e.after));
    }
    switch (lower) { // letters that stand for two
    case u'æ':
        return Weights{{kLatin + 0, kLatin + 4 * 4, 0}};
    case u'œ':
        return Weights{{kLatin + 14 * 4, kLatin + 4 * 4, 0}};
    case u'ß':
        return Weights{{kLatin + 18 * 4, kLatin + 18 * 4, 0}};
    default:
        break;
    }
    const QChar::Category cat = QChar::category(c);
    switch (cat) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
    case QChar::Other_Control:
    case QChar::Other_Format:
        return {};
    case QChar::Separator_Space:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return One(kSpace + 5);
    default:
        break;
    }
    // A letter with diacritics, a ligature, a wide or a small form: as what it is made of, unless
    // that holds digits (a superscript or a fraction is no number to compare by value).
    if (depth < 4) {
        const QString parts = QChar::decomposition(lower);
        if (!parts.isEmpty() && std::none_of(parts.begin(), parts.end(), [](QChar p) { return p.isDigit(); })) {
            Weights r;
            for (qsizetype i = 0; i < parts.size(); ++i) {
                char32_t p = parts[i].unicode();
                if (QChar::isHighSurrogate(p) && i + 1 < parts.size()) {
                    p = QChar::surrogateToUcs4(parts[i].unicode(), parts[i + 1].unicode());
                    ++i;
                }
                Append(r, Compute(p, depth + 1));
            }
            if (r.w[0])
                return r;
        }
    }
    switch (cat) {
    case QChar::Punctuation_Connector:
    case QChar::Punctuation_Dash:
    case QChar::Punctuation_Open:
    case QChar::Punctuation_Close:
    case QChar::Punctuation_InitialQuote:
    case QChar::Punctuation_FinalQuote:
    case QChar::Punctuation_Other:
        return One(kPunct + kUnlisted + Weight(c));
    case QChar::Symbol_Math:
    case QChar::Symbol_Modifier:
    case QChar::Symbol_Other:
        return One(kSymbol + kUnlisted + Weight(c));
    case QChar::Symbol_Currency:
        return One(kCurrency + kUnlisted + Weight(c));
    case QChar::Number_DecimalDigit:
    case QChar::Number_Other:
        return One(kOtherDigit + Weight(c));
    default:
        break;
    }
    if (QChar::script(lower) == QChar::Script_Cyrillic)
        return One(kCyrillic + kUnlisted + Weight(lower)); // after я
    return One(kOther + Weight(lower));
}

// The characters of Cyrillic, Latin and their neighbours, and of general punctuation, are
// looked up; the rest are worked out each time.
constexpr char32_t kLowEnd = 0x0530;
constexpr char32_t kPunctStart = 0x2000, kPunctEnd = 0x2200;

struct Table {
    std::array<Weights, kLowEnd> low;
    std::array<Weights, kPunctEnd - kPunctStart> punct;
    Table()
    {
        for (char32_t c = 0; c < kLowEnd; ++c)
            low[c] = Compute(c);
        for (char32_t c = kPunctStart; c < kPunctEnd; ++c)
            punct[c - kPunctStart] = Compute(c);
    }
};

const Weights& Lookup(char32_t c, Weights& scratch)
{
    static const Table table;
    if (c < kLowEnd)
        return table.low[c];
    if (c >= kPunctStart && c < kPunctEnd)
        return table.punct[c - kPunctStart];
    scratch = Compute(c);
    return scratch;
}

inline bool IsDigit(char32_t c) { return c >= u'0' && c <= u'9'; }

inline char32_t Decode(const char16_t*& p, const char16_t* end)
{
    const char16_t u = *p++;
    if (QChar::isHighSurrogate(u) && p < end && QChar::isLowSurrogate(*p))
        return QChar::surrogateToUcs4(u, *p++);
    return u;
}

// Well-formed UTF-8.
inline char32_t Decode(const unsigned char*& p, const unsigned char* end)
{
    char32_t c = *p++;
    if (c >= 0xF0 && end - p >= 3) {
        c = ((c & 0x07) << 18) | (char32_t(p[0] & 0x3F) << 12) | (char32_t(p[1] & 0x3F) << 6) | (p[2] & 0x3F);
        p += 3;
    } else if (c >= 0xE0 && end - p >= 2) {
        c = ((c & 0x0F) << 12) | (char32_t(p[0] & 0x3F) << 6) | (p[1] & 0x3F);
        p += 2;
    } else if (c >= 0xC0 && end - p >= 1) {
        c = ((c & 0x1F) << 6) | (p[0] & 0x3F);
        p += 1;
    } else if (c >= 0x80) {
        c = 0xFFFD;
    }
    return c;
}

// The weights of a name, one at a time; a run of digits is one weight, kNumber, whose digits
// (without leading zeros) and count of leading zeros come with it.
template <class Unit>
struct Stream {
    const Unit* p;
    const Unit* end;
    Weight pending[2] = {0, 0};
    const Unit* digits = nullptr;
    qsizetype count = 0, zeros = 0;

    Weight Next()
    {
        if (pending[0]) {
            const Weight w = pending[0];
            pending[0] = pending[1];
            pending[1] = 0;
            return w;
        }
        while (p < end) {
            const char32_t u = *p;
            if (IsDigit(u)) {
                const Unit* start = p;
                while (p < end && *p == Unit('0'))
                    ++p;
                zeros = p - start;
                digits = p;
                while (p < end && IsDigit(*p))
                    ++p;
                count = p - digits;
                return kNumber;
            }
            const char32_t c = Decode(p, end);
            Weights scratch;
            const Weights& w = Lookup(c, scratch);
            if (!w.w[0])
                continue;
            pending[0] = w.w[1];
            pending[1] = w.w[2];
            return w.w[0];
        }
        return 0;
    }
};

template <class Unit>
int Compare(const Unit* a, qsizetype na, const Unit* b, qsizetype nb)
{
    Stream<Unit> x{a, a + na}, y{b, b + nb};
    int zeroBias = 0; // fewer leading zeros first, when all else is equal
    for (;;) {
        const Weight wa = x.Next(), wb = y.Next();
        if (wa != wb)
            return wa < wb ? -1 : 1;
        if (!wa)
            break;
        if (wa == kNumber) {
            if (x.count != y.count)
                return x.count < y.count ? -1 : 1;
            for (qsizetype k = 0; k < x.count; ++k) {
                if (x.digits[k] != y.digits[k])
                    return x.digits[k] < y.digits[k] ? -1 : 1;
            }
            if (!zeroBias && x.zeros != y.zeros)
                zeroBias = x.zeros < y.zeros ? -1 : 1;
        }
    }
    return zeroBias;
}

} // namespace

int NaturalCompare(QStringView a, QStringView b)
{
    const qsizetype na = a.size(), nb = b.size();
    const char16_t* pa = a.utf16();
    const char16_t* pb = b.utf16();
    // What both share from the start decides nothing, except that a number or a letter running
    // through its end is compared whole: start at the first difference, moved back to the
    // start of its character and of its number.
    const qsizetype n = std::min(na, nb);
    qsizetype k = 0;
    while (k < n && pa[k] == pb[k])
        ++k;
    if (k == na && k == nb)
        return 0;
    if (k > 0 && QChar::isHighSurrogate(pa[k - 1]))
        --k;
    while (k > 0 && IsDigit(pa[k - 1]))
        --k;
    if (const int r = Compare(pa + k, na - k, pb + k, nb - k))
        return r;
    // Equal in the order: by code points, which is the order of their UTF-8 bytes.
    for (qsizetype i = k; i < n; ++i) {
        if (pa[i] != pb[i]) {
            const bool sa = QChar::isSurrogate(pa[i]), sb = QChar::isSurrogate(pb[i]);
            if (sa != sb)
                return sa ? 1 : -1;
            return pa[i] < pb[i] ? -1 : 1;
        }
    }
    return na < nb ? -1 : 1;
}

int NaturalCompareUtf8(QByteArrayView a, QByteArrayView b)
{
    const auto* pa = reinterpret_cast<const unsigned char*>(a.data());
    const auto* pb = reinterpret_cast<const unsigned char*>(b.data());
    const qsizetype na = a.size(), nb = b.size();
    const qsizetype n = std::min(na, nb);
    qsizetype k = 0;
    while (k < n && pa[k] == pb[k])
        ++k;
    if (k == na && k == nb)
        return 0;
    const unsigned char* longer = k < na ? pa : pb;
    while (k > 0 && (longer[k] & 0xC0) == 0x80)
        --k;
    while (k > 0 && IsDigit(pa[k - 1]))
        --k;
    if (const int r = Compare(pa + k, na - k, pb + k, nb - k))
        return r;
    if (const int c = n > 0 ? std::memcmp(pa, pb, size_t(n)) : 0)
        return c < 0 ? -1 : 1;
    return na < nb ? -1 : 1;
}

namespace natural {

const unsigned char* AsciiRanks()
{
    static const std::array<unsigned char, 128> ranks = [] {
        // The ASCII characters in the order of their weights.
        std::array<Weight, 128> w{};
        for (int i = 0; i < 128; ++i)
            w[size_t(i)] = Compute(char32_t(i)).w[0];
        std::array<unsigned char, 128> r{};
        for (int i = 0; i < 128; ++i) {
            if (!w[size_t(i)])
                continue;
            if (IsDigit(char32_t(i))) {
                r[size_t(i)] = kDigit;
                continue;
            }
            int below = 0;
            std::array<bool, 128> seen{};
            for (int j = 0; j < 128; ++j) {
                if (w[size_t(j)] && w[size_t(j)] < w[size_t(i)] && !IsDigit(char32_t(j))) {
                    // Upper and lower case share one weight: count each weight once.
                    bool dup = false;
                    for (int m = 0; m < j; ++m)
                        dup = dup || (seen[size_t(m)] && w[size_t(m)] == w[size_t(j)]);
                    seen[size_t(j)] = true;
                    below += dup ? 0 : 1;
                }
            }
            r[size_t(i)] = (unsigned char)(1 + below + (w[size_t(i)] > kNumber ? kDigit : 0));
        }
        return r;
    }();
    return ranks.data();
}

} // namespace natural
