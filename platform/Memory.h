#pragma once
// How the process's memory allocator works, and what of its mapped pages it keeps.

namespace platform {

// One allocation arena for every thread. The program's second thread works only at start-up;
// what it frees is then reused by the first thread instead of lying in an arena of its own.
// Call before any second thread starts.
void ShareOneArena();

// Gives back the whole pages inside [start, start + size) of a read-only mapping of a file (the
// program's own data): they leave memory and are read from the file again when next touched.
void ReleaseFilePages(const void* start, unsigned long size);

} // namespace platform
