#pragma once
// Milliseconds since an arbitrary start, as an unsigned 32-bit count that wraps like the
// system tick counter.
#include <cstdint>
#include <functional>

namespace platform {

std::uint32_t GetTickCount(); // tests start it at any value through TestSeams.h

// Blocks until the counter's whole-second count advances (or the counter wraps). Returns the
// number of reads it took; neither sleeps nor handles events.
std::uint64_t WaitForNextWholeSecond();

} // namespace platform
