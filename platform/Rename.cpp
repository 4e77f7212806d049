/*
 * Moves an entry to a free name and returns 0 or the errno of the step that failed. The flagged
 * system call goes first; only when its error counts as a refusal does the fallback claim the new
 * name itself, undoing that claim on failure.
 */
#include "Rename.h"

#include "TestSeams.h"
#include "UniqueFd.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

bool& NoReplaceRefused()
{
    static bool refused = false;
    return refused;
}

// EINVAL also comes from moving a folder into itself; the fallback's rename then fails the same
// way and its placeholder is removed.
bool FlagRefused(int err) { return err == EINVAL || err == ENOSYS || err == EOPNOTSUPP; }

int ByPlaceholder(int fromDir, const char* from, int toDir, const char* to)
{
    struct stat st;
    if (::fstatat(fromDir, from, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno;
    const bool folder = S_ISDIR(st.st_mode);
    if (!folder) {
        // With flags 0 a symbolic link is itself linked, not its target.
        if (::linkat(fromDir, from, toDir, to, 0) == 0) {
            if (::unlinkat(fromDir, from, 0) == 0)
                return 0;
            // Saved first, since the cleanup call may overwrite errno.
            const int err = errno;
            ::unlinkat(toDir, to, 0);
            return err;
        }
        // EXDEV goes back to the caller, which copies.
        if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS && errno != EMLINK)
            return errno;
        if (const UniqueFd placeholder(::openat(toDir, to, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
            !placeholder.Valid())
            return errno;
    } else if (::mkdirat(toDir, to, 0700) != 0) {
        return errno;
    }
    // A folder can replace only an empty folder, so a placeholder filled meanwhile makes this
    // fail.
    if (::renameat(fromDir, from, toDir, to) == 0)
        return 0;
    const int err = errno;
    // Only our own, still empty, placeholder is taken away again.
    if (folder)
        ::unlinkat(toDir, to, AT_REMOVEDIR);
    else if (::fstatat(toDir, to, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) && st.st_size == 0)
        ::unlinkat(toDir, to, 0);
    return err;
}

} // namespace

int RenameNoReplaceAt(int fromDir, const char* from, int toDir, const char* to)
{
    // Starts as a refusal, so the test switch leads straight to the fallback.
    int err = EINVAL;
    if (!NoReplaceRefused())
        err = ::renameat2(fromDir, from, toDir, to, RENAME_NOREPLACE) == 0 ? 0 : errno;
    return FlagRefused(err) ? ByPlaceholder(fromDir, from, toDir, to) : err;
}

void SetNoReplaceRenameRefused(bool refused) { NoReplaceRefused() = refused; }

} // namespace platform
