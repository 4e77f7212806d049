#pragma once
// How the process's memory allocator works, and what of its mapped pages it keeps.

namespace platform {

// One allocation arena for every thread. The program's second thread works only at start-up;
// what it frees is then reused by the first thread instead of lying in an arena of its own.
// Call before any second thread starts.
void ShareOneArena();

// Readies `bytes` of the allocator's heap for the allocations to come: taken from it in pieces,
// mapped in with one call, and given back for it to hand out again. Call at the start, before
// anything is allocated in quantity, and before any second thread starts.
void PrepareHeap(unsigned long bytes);

// Gives back the whole pages inside [start, start + size) of a read-only mapping of a file (the
// program's own data): they leave memory and are read from the file again when next touched.
// With `around` (a power of two), the pages of the blocks of that size the range touches go too,
// within the read-only segment of the program or library that holds them: those the kernel
// mapped in with the range's own. Only for data whose neighbours nothing else holds at the time.
void ReleaseFilePages(const void* start, unsigned long size, unsigned long around = 0);

// Maps in now, in one call, the whole pages inside [start, start + size) of writable memory that
// is about to be written throughout: page by page, the first write to each traps into the kernel,
// which costs several times more. A kernel without the call leaves the pages to be faulted in.
void PopulateWritable(void* start, unsigned long size);

} // namespace platform
