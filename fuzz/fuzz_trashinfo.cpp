// The Trash's info files are anyone's bytes: the reader must take them all, and give back only
// a path that can be opened (no NUL) and a valid date or none.
#include "FuzzInput.h"
#include "ShellNamespace.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray text(reinterpret_cast<const char*>(data), qsizetype(size));
    const Shell::TrashInfo info = Shell::ParseTrashInfo(text);
    if (info.path.contains('\0'))
        std::abort();
    if (!info.deleted.isNull() && !info.deleted.isValid())
        std::abort();
    // Without the group header nothing is taken.
    if (!text.contains("[Trash Info]") && (!info.path.isEmpty() || info.deleted.isValid()))
        std::abort();
    return 0;
}
