#pragma once
// Ukrainian plural forms after a number: 1, 21, 101 елемент; 2-4, 22-24 елементи; 0, 5-20,
// 11-14, 25-30 елементів. Every message that counts something takes its word from here.
#include <QString>

namespace platform {

enum class PluralForm { One, Few, Many };

PluralForm PluralOf(qint64 n);
// The word for n: one ("елемент"), few ("елементи") or many ("елементів").
QString Plural(qint64 n, const QString& one, const QString& few, const QString& many);
// n and its word: "2 елементи".
QString Counted(qint64 n, const QString& one, const QString& few, const QString& many);

} // namespace platform
