#include "Memory.h"

#include <algorithm>
#include <cstdlib>
#include <vector>
#include <link.h>
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

namespace platform {

void ShareOneArena() { mallopt(M_ARENA_MAX, 1); }

namespace {

struct Segment {
    unsigned long at = 0; // an address inside it, then its bounds
    unsigned long first = 0, end = 0;
};

// The read-only loaded segment of the program (or of a library) that holds `at`, as whole pages
// of its file's bytes.
bool ReadOnlySegment(Segment& s)
{
    const auto visit = [](dl_phdr_info* info, size_t, void* data) {
        auto& seg = *static_cast<Segment*>(data);
        for (int i = 0; i < info->dlpi_phnum; ++i) {
            const ElfW(Phdr)& ph = info->dlpi_phdr[i];
            if (ph.p_type != PT_LOAD || (ph.p_flags & PF_W))
                continue;
            const unsigned long lo = info->dlpi_addr + ph.p_vaddr, hi = lo + ph.p_filesz;
            if (seg.at >= lo && seg.at < hi) {
                seg.first = lo;
                seg.end = hi;
                return 1;
            }
        }
        return 0;
    };
    return dl_iterate_phdr(visit, &s) != 0;
}

} // namespace

void ReleaseFilePages(const void* start, unsigned long size, unsigned long around)
{
    const unsigned long page = static_cast<unsigned long>(sysconf(_SC_PAGESIZE));
    const auto at = reinterpret_cast<unsigned long>(start);
    unsigned long first = (at + page - 1) / page * page, end = (at + size) / page * page;
    if (around > 0) {
        // The kernel maps whole cached blocks of the file around a page that is read: those
        // read with these pages go too, as far as the segment's own pages reach.
        Segment s;
        s.at = at;
        if (ReadOnlySegment(s)) {
            const unsigned long lo = (s.first + page - 1) / page * page, hi = s.end / page * page;
            first = std::max(lo, (at / around) * around);
            end = std::min(hi, (at + size + around - 1) / around * around);
        }
    }
    if (end > first)
        madvise(reinterpret_cast<void*>(first), end - first, MADV_DONTNEED);
}

void PrepareHeap(unsigned long bytes)
{
    // Pieces below the size the allocator maps apart come from the heap's top, one after another.
    constexpr unsigned long kPiece = 64ul << 10;
    std::vector<void*> pieces;
    pieces.reserve(bytes / kPiece);
    for (unsigned long taken = 0; taken + kPiece <= bytes; taken += kPiece) {
        void* piece = std::malloc(kPiece);
        if (!piece)
            break;
        pieces.push_back(piece);
    }
    if (pieces.empty())
        return;
    // A small block taken last keeps the pieces, once freed, from joining the free top of the
    // heap, which the allocator would give back to the system at once. It stays for good.
    static void* const cap = std::malloc(1);
    const auto [low, high] = std::minmax_element(pieces.begin(), pieces.end());
    const auto from = reinterpret_cast<unsigned long>(*low), to = reinterpret_cast<unsigned long>(*high) + kPiece;
    const bool together = to - from < pieces.size() * (kPiece + 4096) && reinterpret_cast<unsigned long>(cap) >= to;
    if (together)
        PopulateWritable(*low, to - from);
    for (void* piece : pieces)
        std::free(piece);
}

void PopulateWritable(void* start, unsigned long size)
{
#ifndef MADV_POPULATE_WRITE
    constexpr int MADV_POPULATE_WRITE = 23; // Linux 5.14; older headers lack it
#endif
    const unsigned long page = static_cast<unsigned long>(sysconf(_SC_PAGESIZE));
    const auto at = reinterpret_cast<unsigned long>(start);
    const unsigned long first = (at + page - 1) / page * page, end = (at + size) / page * page;
    if (end > first)
        madvise(reinterpret_cast<void*>(first), end - first, MADV_POPULATE_WRITE); // EINVAL on older kernels
}

} // namespace platform
