// The name mask against the plain reference of its rules: they must agree on every input.
#include "Files.h"
#include "FuzzInput.h"
#include "ReferenceMask.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzInput in(data, size);
    const QByteArray mask = in.Part(48);
    const QByteArray name = in.Rest(96); // the reference is quadratic: keep inputs short
    const bool fast = platform::MatchesMask(name, mask);
    if (fast != refmask::Matches(name, mask)) {
        std::fprintf(stderr, "mask %s name %s: matcher says %d\n", mask.toHex().constData(), name.toHex().constData(), int(fast));
        std::abort();
    }
    // A prepared mask answers the same for every name it is given.
    const platform::NameMask prepared(mask);
    if (prepared.Matches(name.constData(), std::size_t(name.size())) != fast)
        std::abort();
    return 0;
}
