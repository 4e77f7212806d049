#include "Memory.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

namespace platform {

void ShareOneArena() { mallopt(M_ARENA_MAX, 1); }

void ReleaseFilePages(const void* start, unsigned long size)
{
    const unsigned long page = static_cast<unsigned long>(sysconf(_SC_PAGESIZE));
    const auto at = reinterpret_cast<unsigned long>(start);
    const unsigned long first = (at + page - 1) / page * page, end = (at + size) / page * page;
    if (end > first)
        madvise(reinterpret_cast<void*>(first), end - first, MADV_DONTNEED);
}

} // namespace platform
