#pragma once
// How the process's memory allocator works.

namespace platform {

// One allocation arena for every thread. The program's second thread works only at start-up;
// what it frees is then reused by the first thread instead of lying in an arena of its own.
// Call before any second thread starts.
void ShareOneArena();

} // namespace platform
