// The natural order must be a strict weak ordering, or sorting a folder is undefined: checked
// on three names at a time.
#include "FuzzInput.h"
#include "NaturalSort.h"

#include <QString>

#include <cstdio>
#include <cstdlib>

namespace {

void Fail(const char* what, const QString& a, const QString& b, const QString& c)
{
    std::fprintf(stderr, "%s: [%s] [%s] [%s]\n", what, a.toUtf8().toHex().constData(), b.toUtf8().toHex().constData(),
                 c.toUtf8().toHex().constData());
    std::abort();
}

int Sign(int v) { return (v > 0) - (v < 0); }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzInput in(data, size);
    // Names are file names as shown: bytes decoded as UTF-8, bad bytes replaced.
    const QString a = QString::fromUtf8(in.Part(40));
    const QString b = QString::fromUtf8(in.Part(40));
    const QString c = QString::fromUtf8(in.Rest(40));
    const QString s[3] = {a, b, c};
    for (const QString& x : s) {
        if (NaturalCompare(x, x) != 0)
            Fail("not irreflexive", x, x, x);
    }
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            const int ij = Sign(NaturalCompare(s[i], s[j])), ji = Sign(NaturalCompare(s[j], s[i]));
            if (ij != -ji)
                Fail("not antisymmetric", s[i], s[j], s[j]);
            // Distinct names never tie.
            if (ij == 0 && s[i] != s[j])
                Fail("distinct names tie", s[i], s[j], s[j]);
            // The comparison of UTF-8 bytes gives the same order.
            if (Sign(NaturalCompareUtf8(s[i].toUtf8(), s[j].toUtf8())) != ij)
                Fail("bytes compare otherwise", s[i], s[j], s[j]);
        }
    }
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            for (int k = 0; k < 3; ++k) {
                if (NaturalLess(s[i], s[j]) && NaturalLess(s[j], s[k]) && !NaturalLess(s[i], s[k]))
                    Fail("not transitive", s[i], s[j], s[k]);
            }
        }
    }
    return 0;
}
