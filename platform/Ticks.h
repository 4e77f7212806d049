#pragma once
// Milliseconds since an arbitrary start, as an unsigned 32-bit count that wraps like the
// system tick counter. The source can be replaced so that tests start at any value.
#include <cstdint>
#include <functional>

namespace platform {

using TickSource = std::function<std::uint32_t()>;

std::uint32_t GetTickCount();
// An empty source restores the monotonic clock.
void SetTickSource(TickSource source);

// Blocks until the counter's whole-second count advances (or the counter wraps). Returns the
// number of reads it took; neither sleeps nor handles events.
std::uint64_t WaitForNextWholeSecond();

} // namespace platform
