#include "Ticks.h"
#include "TestSeams.h"

#include <ctime>

namespace platform {
namespace {

std::uint32_t MonotonicTicks()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    const auto ms = static_cast<std::uint64_t>(ts.tv_sec) * 1000u + static_cast<std::uint64_t>(ts.tv_nsec) / 1000000u;
    return static_cast<std::uint32_t>(ms); // wraps at 2^32 like the system counter
}

TickSource& Source()
{
    static TickSource source;
    return source;
}

} // namespace

std::uint32_t GetTickCount()
{
    const auto& s = Source();
    return s ? s() : MonotonicTicks();
}

void SetTickSource(TickSource source) { Source() = std::move(source); }

std::uint64_t WaitForNextWholeSecond()
{
    const std::uint32_t first = GetTickCount();
    const std::uint32_t target = first / 1000u + 1u;
    std::uint64_t reads = 1;
    for (;;) {
        const std::uint32_t now = GetTickCount();
        ++reads;
        // In the last partial second before the wrap the target is never reached: the
        // counter going backwards means it wrapped, which is the next second too.
        if (now / 1000u >= target || now < first)
            return reads;
    }
}

} // namespace platform
