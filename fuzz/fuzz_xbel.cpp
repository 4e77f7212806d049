// recently-used.xbel is written by every program of the desktop: whatever it holds, the reader
// gives only absolute local paths without NUL.
#include "ShellNamespace.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray text(reinterpret_cast<const char*>(data), qsizetype(size));
    for (const Shell::RecentEntry& e : Shell::ParseRecentXbel(text)) {
        if (e.path.isEmpty() || e.path[0] != '/' || e.path.contains('\0'))
            std::abort();
    }
    return 0;
}
