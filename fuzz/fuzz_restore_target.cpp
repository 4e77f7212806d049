// A volume's trash info files are anyone's bytes: the place an item goes back to must lie inside
// the volume the trash belongs to (its top, given as a mount table gives it), and must be a plain
// absolute path without ".", ".." or empty steps; the home trash takes absolute paths only.
#include "FuzzInput.h"
#include "ShellNamespace.h"
#include "TrashOps.h"

#include <cstdlib>

namespace {

bool PlainAbsolute(const QByteArray& path)
{
    if (!path.startsWith('/') || path == "/" || path.contains('\0'))
        return false;
    const QList<QByteArray> steps = path.mid(1).split('/');
    for (const QByteArray& s : steps) {
        if (s.isEmpty() || s == "." || s == "..")
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzInput in(data, size);
    const QByteArray topdir = in.Part(64);
    const QByteArray info = "[Trash Info]\nPath=" + in.Rest(1024) + "\nDeletionDate=2024-03-05T10:20:30\n";
    const QByteArray original = Shell::TrashOriginalPath(Shell::ParseTrashInfo(info).path, topdir);
    const QByteArray target = Shell::TrashRestoreTarget(original, topdir);
    if (target.isEmpty())
        return 0;
    if (target != original || !PlainAbsolute(target))
        std::abort();
    if (!topdir.isEmpty()) {
        QByteArray top = topdir;
        while (top.size() > 1 && top.endsWith('/'))
            top.chop(1);
        // Strictly below the top, step by step: "/media/disk2/x" is not inside "/media/disk".
        const QByteArray prefix = top == "/" ? top : top + '/';
        if (!target.startsWith(prefix) || target.size() <= prefix.size())
            std::abort();
        // A relative path that is usable always goes back under the top.
    }
    return 0;
}
