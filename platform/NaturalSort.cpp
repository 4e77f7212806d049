#include "NaturalSort.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

namespace {

inline bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

inline char32_t Fold(char16_t c)
{
    if (c < 0x80)
        return (c >= u'A' && c <= u'Z') ? char32_t(c + 32) : char32_t(c);
    return QChar::toCaseFolded(char32_t(c));
}

} // namespace

int NaturalCompare(QStringView a, QStringView b)
{
    const qsizetype na = a.size(), nb = b.size();
    // What both share from the start decides nothing, except that a number running through its
    // end is compared whole: start at the first difference, moved back to its number's start.
    const char16_t* pa = a.utf16();
    const char16_t* pb = b.utf16();
    const qsizetype n = std::min(na, nb);
    qsizetype k = 0;
    if constexpr (std::endian::native == std::endian::little) {
        for (; k + 4 <= n; k += 4) {
            std::uint64_t x, y;
            std::memcpy(&x, pa + k, 8);
            std::memcpy(&y, pb + k, 8);
            if (x != y) {
                k += qsizetype(std::countr_zero(x ^ y)) / 16;
                break;
            }
        }
    }
    while (k < n && pa[k] == pb[k])
        ++k;
    while (k > 0 && IsDigit(pa[k - 1]))
        --k;
    qsizetype i = k, j = k;
    int zeroBias = 0; // fewer leading zeros first, when all else is equal
    while (i < na && j < nb) {
        const char16_t ca = a[i].unicode(), cb = b[j].unicode();
        if (IsDigit(ca) && IsDigit(cb)) {
            qsizetype za = i, zb = j;
            while (za < na && a[za] == u'0')
                ++za;
            while (zb < nb && b[zb] == u'0')
                ++zb;
            qsizetype ea = za, eb = zb;
            while (ea < na && IsDigit(a[ea].unicode()))
                ++ea;
            while (eb < nb && IsDigit(b[eb].unicode()))
                ++eb;
            const qsizetype la = ea - za, lb = eb - zb;
            if (la != lb)
                return la < lb ? -1 : 1;
            for (qsizetype k = 0; k < la; ++k) {
                if (a[za + k] != b[zb + k])
                    return a[za + k].unicode() < b[zb + k].unicode() ? -1 : 1;
            }
            if (!zeroBias && (za - i) != (zb - j))
                zeroBias = (za - i) < (zb - j) ? -1 : 1;
            i = ea;
            j = eb;
            continue;
        }
        const char32_t fa = Fold(ca), fb = Fold(cb);
        if (fa != fb)
            return fa < fb ? -1 : 1;
        ++i;
        ++j;
    }
    if (i < na || j < nb)
        return i < na ? 1 : -1;
    if (zeroBias)
        return zeroBias;
    return a.compare(b); // case only: a stable, total order
}
