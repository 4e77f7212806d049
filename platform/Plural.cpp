/*
 * Chooses a Ukrainian noun form from a count; both text functions get their word through PluralOf.
 */
#include "Plural.h"

namespace platform {

// The remainder is taken before the sign is dropped, so even the lowest qint64 cannot overflow:
// -21 gives 21, then One.
PluralForm PluralOf(qint64 n)
{
    // Only the last two digits matter, and only of the magnitude.
    const qint64 abs = n < 0 ? -(n % 100) : n % 100;
    const qint64 ones = abs % 10;
    // Tested before the last digit: 12 ends in 2 yet takes Many, while 22 takes Few.
    if (abs >= 11 && abs <= 14)
        return PluralForm::Many;
    if (ones == 1)
        return PluralForm::One;
    if (ones >= 2 && ones <= 4)
        return PluralForm::Few;
    return PluralForm::Many;
}

QString Plural(qint64 n, const QString& one, const QString& few, const QString& many)
{
    switch (PluralOf(n)) {
    case PluralForm::One:
        return one;
    case PluralForm::Few:
        return few;
    case PluralForm::Many:
        break;
    }
    return many;
}

QString Counted(qint64 n, const QString& one, const QString& few, const QString& many)
{
    return QString::number(n) + u' ' + Plural(n, one, few, many);
}

} // namespace platform
