#include "TrashOps.h"

#include "Exception.h"
#include "Files.h"
#include "Rename.h"
#include "ShellSeams.h"
#include "ShellSources.h"
#include "UniqueFd.h"

#include <QFile>
#include <QScopeGuard>

#include <cerrno>
#include <cstdio>
#include <climits>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace Shell {

using namespace detail;

namespace {

constexpr std::int64_t kMaxTrashInfoBytes = 64 * 1024;

int& FaultAt()
{
    static int n = 0;
    return n;
}

int& Steps()
{
    static int n = 0;
    return n;
}

// Every change to the file system passes here first, so that tests can make any one of them fail.
bool Faulty()
{
    ++Steps();
    if (FaultAt() > 0 && Steps() == FaultAt()) {
        errno = EIO;
        return true;
    }
    return false;
}

// The helpers below give 0 or an errno.
int MkdirAt(int fd, const char* name, mode_t mode) { return Faulty() || ::mkdirat(fd, name, mode) != 0 ? errno : 0; }
int UnlinkAt(int fd, const char* name, int flags) { return Faulty() || ::unlinkat(fd, name, flags) != 0 ? errno : 0; }

using Fd = platform::UniqueFd;

// The one rename that never replaces, as one step that tests can make fail.
int RenameStep(int fromFd, const char* from, int toFd, const char* to)
{
    if (Faulty())
        return errno;
    return platform::RenameNoReplaceAt(fromFd, from, toFd, to);
}

int ListNames(int dirFd, std::vector<QByteArray>& names)
{
    Fd fd(::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd < 0)
        return errno;
    DIR* d = ::fdopendir(fd);
    if (!d)
        return errno;
    fd.Release(); // the stream owns it now
    errno = 0;
    while (const dirent* e = ::readdir(d)) {
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
            names.emplace_back(e->d_name);
        errno = 0;
    }
    const int err = errno;
    ::closedir(d);
    return err;
}

// How many folders of a tree being deleted are held open at once, the deepest ones; those above
// are opened again by name when the walk comes back to them.
constexpr std::size_t kHeldFolders = 16;

struct DeleteLevel {
    QByteArray name; // in the folder above
    dev_t dev = 0;
    ino_t ino = 0;
    int fd = -1;
    std::vector<QByteArray> names;
    std::size_t next = 0;
};

// Opens a folder found at name in dirFd for deleting what it holds: the very folder that was
// looked at (dev, ino), opened up first when it is ours and we may not write into it.
int OpenForDeleting(int dirFd, const char* name, const struct stat& st, int& fd)
{
    if (st.st_uid == ::geteuid() && (st.st_mode & S_IRWXU) != S_IRWXU)
        ::fchmodat(dirFd, name, (st.st_mode & 07777) | S_IRWXU, 0);
    fd = ::openat(dirFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return errno;
    struct stat now;
    if (::fstat(fd, &now) != 0 || now.st_dev != st.st_dev || now.st_ino != st.st_ino) {
        const int err = ::fstat(fd, &now) != 0 ? errno : ESTALE; // swapped meanwhile
        ::close(fd);
        fd = -1;
        return err;
    }
    return 0;
}

// Opens level i of the walk again, by names from the nearest open folder above it, checking that
// each is still the folder it was. Only the deepest kHeldFolders stay open.
int Reopen(int rootFd, std::vector<DeleteLevel>& levels, std::size_t i)
{
    std::size_t from = i;
    while (from > 0 && levels[from - 1].fd < 0)
        --from;
    for (std::size_t k = from; k <= i; ++k) {
        const int parent = k == 0 ? rootFd : levels[k - 1].fd;
        const int fd = ::openat(parent, levels[k].name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            return errno;
        struct stat st;
        if (::fstat(fd, &st) != 0 || st.st_dev != levels[k].dev || st.st_ino != levels[k].ino) {
            ::close(fd);
            return ESTALE;
        }
        levels[k].fd = fd;
        if (k >= kHeldFolders && levels[k - kHeldFolders].fd >= 0) {
            ::close(levels[k - kHeldFolders].fd);
            levels[k - kHeldFolders].fd = -1;
        }
    }
    return 0;
}

QByteArray LevelPath(const std::vector<DeleteLevel>& levels, const QByteArray& last)
{
    QByteArray path;
    for (const DeleteLevel& l : levels)
        path += l.name + '/';
    return path + last;
}

// Removes a file, a link or a whole folder tree, at any depth with a bounded number of open
// folders. Links are removed, never followed; a folder of ours that we may not write into is
// opened up first (as the owner may). It never crosses into another file system: a folder on
// another device stops it with EXDEV, its path (relative to dirFd) in *crossed.
int DeleteTree(int dirFd, const char* name, QByteArray* crossed = nullptr)
{
    struct stat st;
    if (::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno;
    if (!S_ISDIR(st.st_mode))
        return UnlinkAt(dirFd, name, 0);
    const dev_t dev = st.st_dev;
    std::vector<DeleteLevel> levels;
    auto closeAll = qScopeGuard([&] {
        for (DeleteLevel& l : levels) {
            if (l.fd >= 0)
                ::close(l.fd);
        }
    });
    // Pushes the folder `n` of the deepest level (or of dirFd) as a new level.
    auto enter = [&](int parent, const QByteArray& n, const struct stat& at) {
        DeleteLevel level{n, at.st_dev, at.st_ino, -1, {}, 0};
        if (const int err = OpenForDeleting(parent, n.constData(), at, level.fd))
            return err;
        const int err = ListNames(level.fd, level.names);
        levels.push_back(std::move(level));
        if (levels.size() > kHeldFolders) {
            int& old = levels[levels.size() - 1 - kHeldFolders].fd;
            if (old >= 0) {
                ::close(old);
                old = -1;
            }
        }
        return err;
    };
    if (const int err = enter(dirFd, QByteArray(name), st))
        return err;
    while (!levels.empty()) {
        const std::size_t top = levels.size() - 1;
        if (levels[top].fd < 0) {
            if (const int err = Reopen(dirFd, levels, top))
                return err;
        }
        DeleteLevel& level = levels[top];
        if (level.next < level.names.size()) {
            const QByteArray n = level.names[level.next++];
            struct stat at;
            if (::fstatat(level.fd, n.constData(), &at, AT_SYMLINK_NOFOLLOW) != 0) {
                if (errno == ENOENT)
                    continue;
                return errno;
            }
            if (!S_ISDIR(at.st_mode)) {
                if (const int err = UnlinkAt(level.fd, n.constData(), 0); err != 0 && err != ENOENT)
                    return err;
                continue;
            }
            if (at.st_dev != dev) {
                if (crossed)
                    *crossed = LevelPath(levels, n);
                return EXDEV;
            }
            if (const int err = enter(level.fd, n, at))
                return err;
            continue;
        }
        // Everything in it is gone: the folder itself goes from the one above.
        const QByteArray done = level.name;
        if (level.fd >= 0)
            ::close(level.fd);
        levels.pop_back();
        if (!levels.empty() && levels.back().fd < 0) {
            if (const int err = Reopen(dirFd, levels, levels.size() - 1))
                return err;
        }
        const int parent = levels.empty() ? dirFd : levels.back().fd;
        if (const int err = UnlinkAt(parent, done.constData(), AT_REMOVEDIR); err != 0 && err != ENOENT)
            return err;
    }
    return 0;
}

int CopyData(int from, int to)
{
    if (Faulty())
        return errno;
    char buf[64 * 1024];
    for (;;) {
        const ssize_t n = ::read(from, buf, sizeof buf);
        if (n == 0)
            return 0;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(to, buf + done, size_t(n - done));
            if (w < 0) {
                if (errno == EINTR)
                    continue;
                return errno;
            }
            done += w;
        }
    }
}

// Copies a file, link, FIFO or folder tree to a new name that must not exist; its mode and
// times come along. A device or a socket cannot be copied.
int CopyTree(int srcDir, const char* name, int dstDir, const char* dstName)
{
    struct stat st;
    if (::fstatat(srcDir, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno;
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    if (S_ISREG(st.st_mode)) {
        const Fd from(::openat(srcDir, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
        if (from < 0)
            return errno;
        if (Faulty())
            return errno;
        const Fd to(::openat(dstDir, dstName, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (to < 0)
            return errno;
        if (const int err = CopyData(from, to))
            return err;
        ::fchmod(to, st.st_mode & 07777);
        ::futimens(to, times);
        return ::fsync(to) == 0 || errno == EINVAL ? 0 : errno;
    }
    if (S_ISDIR(st.st_mode)) {
        if (const int err = MkdirAt(dstDir, dstName, 0700))
            return err;
        const Fd from(::openat(srcDir, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        const Fd to(::openat(dstDir, dstName, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (from < 0 || to < 0)
            return errno;
        std::vector<QByteArray> names;
        if (const int err = ListNames(from, names))
            return err;
        for (const QByteArray& n : names) {
            if (const int err = CopyTree(from, n.constData(), to, n.constData()))
                return err;
        }
        ::fchmod(to, st.st_mode & 07777);
        ::futimens(to, times);
        return 0;
    }
    if (S_ISLNK(st.st_mode)) {
        QByteArray target(4096, Qt::Uninitialized);
        const ssize_t n = ::readlinkat(srcDir, name, target.data(), size_t(target.size()));
        if (n < 0)
            return errno;
        target.truncate(n);
        if (Faulty() || ::symlinkat(target.constData(), dstDir, dstName) != 0)
            return errno;
        ::utimensat(dstDir, dstName, times, AT_SYMLINK_NOFOLLOW);
        return 0;
    }
    if (S_ISFIFO(st.st_mode)) {
        if (Faulty() || ::mkfifoat(dstDir, dstName, st.st_mode & 07777) != 0)
            return errno;
        return 0;
    }
    return EOPNOTSUPP;
}

QString Shown(const TrashEntry& e) { return QString::fromUtf8(e.original.isEmpty() ? e.name : BaseName(e.original)); }

bool UsablePath(const QByteArray& path)
{
    const QList<QByteArray> steps = path.split('/');
    for (qsizetype i = 0; i < steps.size(); ++i) {
        if (i == 0 && steps[i].isEmpty() && path.startsWith('/'))
            continue;
        if (steps[i].isEmpty() || steps[i] == "." || steps[i] == "..")
            return false;
    }
    return !path.isEmpty() && !path.contains('\0');
}

// A folder of the trash: the trash's own folder (sub empty), files/, info/ or expunged/. Those of
// other volumes were checked not to be links; none of their parts is followed now either.
int OpenPlaceDir(const TrashPlace& place, const char* sub)
{
    const int follow = place.topdir.isEmpty() ? 0 : O_NOFOLLOW;
    Fd dir(::open(place.dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | follow));
    if (dir < 0 || !*sub)
        return dir < 0 ? -1 : dir.Release();
    return ::openat(dir, sub, O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
}

// Items leaving the Trash go through expunged/ first: out of files/ in one step, so that no
// half-deleted item stays listed; what a failure leaves there goes when the Trash is emptied.
int OpenExpunged(const TrashPlace& place)
{
    const Fd dir(OpenPlaceDir(place, ""));
    if (dir < 0)
        return -1;
    if (const int err = MkdirAt(dir, "expunged", 0700); err != 0 && err != EEXIST) {
        errno = err;
        return -1;
    }
    return ::openat(dir, "expunged", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

int MoveAside(int filesFd, const QByteArray& name, int expungedFd, QByteArray& aside)
{
    static unsigned counter = 0;
    for (int tries = 0; tries < 1000; ++tries) {
        aside = "kv-" + QByteArray::number(::getpid()) + '-' + QByteArray::number(++counter);
        const int err = RenameStep(filesFd, name.constData(), expungedFd, aside.constData());
        if (err != EEXIST)
            return err;
    }
    return EEXIST;
}

// Makes the folders of an absolute path that do not exist.
int MakeFolders(const QByteArray& dir)
{
    struct stat st;
    if (::stat(dir.constData(), &st) == 0)
        return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
    if (errno != ENOENT)
        return errno;
    const QByteArray parent = DirName(dir);
    if (parent != dir) {
        if (const int err = MakeFolders(parent))
            return err;
    }
    const int err = MkdirAt(AT_FDCWD, dir.constData(), 0777);
    return err == EEXIST ? 0 : err;
}

// What a mount table lists that is no volume of files.
bool PseudoFileSystem(const QByteArray& type)
{
    static const std::set<QByteArray> pseudo = {"proc", "sysfs", "devtmpfs", "devpts", "cgroup", "cgroup2", "securityfs",
                                                "debugfs", "tracefs", "pstore", "bpf", "mqueue", "hugetlbfs", "configfs",
                                                "fusectl", "autofs", "binfmt_misc", "nsfs", "efivarfs", "rpc_pipefs", "squashfs"};
    return pseudo.count(type) > 0;
}

std::vector<QByteArray> MountedTopDirs()
{
    std::vector<QByteArray> tops;
    QByteArray table;
    QFile mounts(QStringLiteral("/proc/self/mounts"));
    if (mounts.open(QIODevice::ReadOnly))
        table = mounts.readAll();
    // The home trash's own volume, and any volume mounted twice, is looked at once.
    std::set<dev_t> seen;
    struct stat st;
    QByteArray home = DataHome();
    while (::stat(home.constData(), &st) != 0 && home != "/")
        home = DirName(home);
    if (::stat(home.constData(), &st) == 0)
        seen.insert(st.st_dev);
    for (const QByteArray& line : table.split('\n')) {
        const QList<QByteArray> f = line.split(' ');
        if (f.size() < 3 || PseudoFileSystem(f[2]))
            continue;
        const QByteArray top = UnescapeMountField(f[1]);
        if (!top.startsWith('/') || ::stat(top.constData(), &st) != 0 || !S_ISDIR(st.st_mode))
            continue;
        if (seen.insert(st.st_dev).second)
            tops.push_back(top);
    }
    return tops;
}

TrashTopDirsSource& TopDirsSource()
{
    static TrashTopDirsSource source;
    return source;
}

bool OwnRealFolder(const QByteArray& path)
{
    struct stat st;
    return ::lstat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid();
}

// The first mount point at or under the folder name in dirFd (a mount of another file system,
// or another view of one, such as a bind mount), as the mount table gives it; empty for none.
QByteArray MountInside(int dirFd, const QByteArray& name)
{
    const Fd fd(::openat(dirFd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    const QByteArray real = fd < 0 ? QByteArray() : RealPathOf(fd);
    if (real.isEmpty())
        return {};
    QFile mounts(QStringLiteral("/proc/self/mounts"));
    if (!mounts.open(QIODevice::ReadOnly))
        return {};
    const QByteArray table = mounts.readAll();
    for (const QByteArray& line : table.split('\n')) {
        const QList<QByteArray> f = line.split(' ');
        if (f.size() < 2)
            continue;
        const QByteArray at = UnescapeMountField(f[1]);
        if (at == real || at.startsWith(real + '/'))
            return at;
    }
    return {};
}

QString MountText(const QByteArray& mount)
{
    return QStringLiteral("у ньому змонтовано іншу файлову систему (%1); її файли не зачеплено, відмонтуйте її і спробуйте ще раз")
        .arg(Quoted(QString::fromUtf8(mount)));
}

} // namespace

void SetTrashStepFault(int n)
{
    FaultAt() = n;
    Steps() = 0;
}

int TrashStepsTaken() { return Steps(); }

void SetTrashTopDirsSource(TrashTopDirsSource source) { TopDirsSource() = std::move(source); }

std::vector<TrashPlace> TrashPlaces()
{
    std::vector<TrashPlace> places{{TrashFolder(), {}}};
    const QByteArray uid = QByteArray::number(::getuid());
    for (const QByteArray& top : TopDirsSource() ? TopDirsSource()() : MountedTopDirs()) {
        // A shared .Trash only counts when it is a real folder with the sticky bit, so that no
        // other user can swap our folder in it; our folder in it must be ours and no link.
        const QByteArray shared = Join(top, ".Trash");
        struct stat st;
        if (::lstat(shared.constData(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX)) {
            const QByteArray mine = Join(shared, uid);
            if (OwnRealFolder(mine))
                places.push_back({mine, top});
        }
        const QByteArray own = Join(top, ".Trash-" + uid);
        if (OwnRealFolder(own))
            places.push_back({own, top});
    }
    return places;
}

QByteArray TrashOriginalPath(const QByteArray& infoPath, const QByteArray& topdir)
{
    if (!UsablePath(infoPath) || infoPath == "/")
        return {};
    if (infoPath.startsWith('/'))
        return infoPath;
    return topdir.isEmpty() ? QByteArray() : Join(topdir, infoPath);
}

QByteArray TrashRestoreTarget(const QByteArray& original, const QByteArray& topdir)
{
    if (!original.startsWith('/') || !UsablePath(original) || original == "/")
        return {};
    if (topdir.isEmpty())
        return original;
    QByteArray top = topdir;
    while (top.size() > 1 && top.endsWith('/'))
        top.chop(1);
    if (!top.startsWith('/') || !UsablePath(top))
        return {};
    const QByteArray prefix = top == "/" ? top : top + '/';
    return original.startsWith(prefix) && original.size() > prefix.size() ? original : QByteArray();
}

namespace {

// The open folder lies inside the volume whose top is topdir: its real path under the top's, on
// the top's own file system.
bool FolderInsideVolume(int fd, const QByteArray& topdir)
{
    const Fd top(::open(topdir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct stat topSt, st;
    if (top < 0 || fd < 0 || ::fstat(top, &topSt) != 0 || ::fstat(fd, &st) != 0 || topSt.st_dev != st.st_dev)
        return false;
    const QByteArray realTop = RealPathOf(top), real = RealPathOf(fd);
    if (realTop.isEmpty() || real.isEmpty())
        return false;
    return real == realTop || real.startsWith(realTop == "/" ? realTop : realTop + '/');
}

// The same for the folder at dir, or the nearest one above it that exists (the folders on the way
// are made later): no link on the way leads out of the volume.
bool InsideVolume(const QByteArray& dir, const QByteArray& topdir)
{
    QByteArray at = dir;
    struct stat st;
    while (::lstat(at.constData(), &st) != 0 && at != "/")
        at = DirName(at);
    const Fd here(::open(at.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return FolderInsideVolume(here, topdir);
}

[[noreturn]] void FailOutsideVolume(const TrashEntry& e, const QByteArray& target)
{
    throw Exception(QStringLiteral("Не вдалося відновити %1: його початкове розташування %2 лежить поза диском %3, з Корзини "
                                   "якого його взято, тож воно лишається в Корзині")
                        .arg(Quoted(Shown(e)), Quoted(QString::fromUtf8(DirName(target))), Quoted(QString::fromUtf8(e.place.topdir))));
}

} // namespace

void CheckRestoreTarget(const TrashEntry& e, const QByteArray& target)
{
    if (e.place.topdir.isEmpty())
        return;
    if (TrashRestoreTarget(target, e.place.topdir).isEmpty() || !InsideVolume(DirName(target), e.place.topdir))
        FailOutsideVolume(e, target);
}

TrashInfo ReadTrashInfoFile(const QByteArray& file)
{
    // Opened by its bytes, and only when it is a small regular file: a FIFO put in its place
    // must not stall the list.
    QByteArray data;
    if (platform::ReadRegularFile(file, kMaxTrashInfoBytes, data) != 0)
        return {};
    return ParseTrashInfo(data);
}

QByteArray TrashEntry::File() const { return Join(Join(place.dir, "files"), name); }
QByteArray TrashEntry::InfoFile() const { return Join(Join(place.dir, "info"), name + ".trashinfo"); }

bool TrashEntryOf(const QByteArray& path, TrashEntry& out) { return TrashEntryOf(path, TrashPlaces(), out); }

bool TrashEntryOf(const QByteArray& path, const std::vector<TrashPlace>& places, TrashEntry& out)
{
    const QByteArray dir = DirName(path), name = BaseName(path);
    if (name.isEmpty() || name == "." || name == "..")
        return false;
    for (const TrashPlace& place : places) {
        if (Join(place.dir, "files") != dir)
            continue;
        out = TrashEntry{place, name, {}, {}};
        const TrashInfo info = ReadTrashInfoFile(out.InfoFile());
        out.original = TrashOriginalPath(info.path, place.topdir);
        out.deleted = info.deleted;
        return true;
    }
    return false;
}

bool PathTaken(const QByteArray& path)
{
    struct stat st;
    return ::lstat(path.constData(), &st) == 0 || errno != ENOENT;
}

QByteArray FreeName(const QByteArray& dir, const QByteArray& name, bool folder)
{
    const qsizetype dot = folder ? -1 : name.lastIndexOf('.');
    const QByteArray stem = dot > 0 ? name.left(dot) : name;
    const QByteArray ext = dot > 0 ? name.mid(dot) : QByteArray();
    for (int i = 2; i < 100000; ++i) {
        const QByteArray candidate = stem + " (" + QByteArray::number(i) + ')' + ext;
        if (!PathTaken(Join(dir, candidate)))
            return candidate;
    }
    return {}; // a folder that cannot be looked into
}

void RestoreTrashItem(const TrashEntry& e, const QByteArray& target)
{
    const QString shown = Shown(e);
    auto fail = [&](const QString& why) {
        throw Exception(QStringLiteral("Не вдалося відновити %1: %2").arg(Quoted(shown), why));
    };
    if (!target.startsWith('/') || !UsablePath(target) || target == "/")
        fail(QStringLiteral("невідоме початкове розташування"));
    CheckRestoreTarget(e, target);
    const QByteArray dir = DirName(target), base = BaseName(target);
    const QByteArray infoName = e.name + ".trashinfo";
    const Fd files(OpenPlaceDir(e.place, "files"));
    const Fd info(OpenPlaceDir(e.place, "info"));
    if (files < 0 || info < 0)
        fail(ErrnoText(errno));
    struct stat st;
    if (::fstatat(files, e.name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        fail(ErrnoText(errno));
    if (const int err = MakeFolders(dir))
        fail(QStringLiteral("не вдалося створити папку %1: %2").arg(Quoted(QString::fromUtf8(dir)), ErrnoText(err)));
    const Fd to(::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (to < 0)
        fail(ErrnoText(errno));
    if (!e.place.topdir.isEmpty() && !FolderInsideVolume(to, e.place.topdir))
        FailOutsideVolume(e, target); // a link swapped in on the way
    const QString taken = QStringLiteral("у папці %1 вже є %2").arg(Quoted(QString::fromUtf8(dir)), Quoted(QString::fromUtf8(base)));
    int err = RenameStep(files, e.name.constData(), to, base.constData());
    if (err == 0) {
        err = UnlinkAt(info, infoName.constData(), 0);
        if (err != 0 && err != ENOENT) {
            // Back into the Trash, so that the info file is not left without its item.
            RenameStep(to, base.constData(), files, e.name.constData());
            fail(ErrnoText(err));
        }
        return;
    }
    if (err == EEXIST)
        fail(taken);
    if (err != EXDEV)
        fail(ErrnoText(err));

    // Another file system: a whole copy under a hidden name first, then the name given in one
    // step; only then does the item leave the Trash.
    static unsigned counter = 0;
    const QByteArray temp = ".kv-restore-" + QByteArray::number(::getpid()) + '-' + QByteArray::number(++counter);
    err = CopyTree(files, e.name.constData(), to, temp.constData());
    if (err == 0)
        err = RenameStep(to, temp.constData(), to, base.constData());
    if (err != 0) {
        DeleteTree(to, temp.constData());
        fail(err == EEXIST ? taken : ErrnoText(err));
    }
    const Fd expunged(OpenExpunged(e.place));
    QByteArray aside;
    err = expunged < 0 ? errno : MoveAside(files, e.name, expunged, aside);
    if (err == 0) {
        err = UnlinkAt(info, infoName.constData(), 0);
        if (err != 0 && err != ENOENT)
            RenameStep(expunged, aside.constData(), files, e.name.constData());
        else
            err = 0;
    }
    if (err != 0) {
        // The item stays in the Trash; the copy goes again.
        DeleteTree(to, base.constData());
        fail(ErrnoText(err));
    }
    // The item is back whole; a part of the old one that cannot go now goes with the next emptying.
    DeleteTree(expunged, aside.constData());
}

void DeleteTrashItem(const TrashEntry& e)
{
    const QString shown = Quoted(Shown(e));
    auto failWith = [&](const QString& why) { throw Exception(QStringLiteral("Не вдалося видалити %1 назавжди: %2").arg(shown, why)); };
    auto fail = [&](int err) { failWith(ErrnoText(err)); };
    const QByteArray infoName = e.name + ".trashinfo";
    const Fd files(OpenPlaceDir(e.place, "files"));
    const Fd info(OpenPlaceDir(e.place, "info"));
    if (files < 0)
        fail(errno);
    struct stat st, filesSt;
    if (::fstatat(files, e.name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 || ::fstat(files, &filesSt) != 0)
        fail(errno);
    // Another file system mounted in it (or on it): nothing of it is deleted, so that nothing
    // on the mounted one is touched and the item stays whole in the Trash.
    if (S_ISDIR(st.st_mode)) {
        const QByteArray mount = st.st_dev != filesSt.st_dev ? Join(Join(e.place.dir, "files"), e.name) : MountInside(files, e.name);
        if (!mount.isEmpty())
            failWith(MountText(mount));
    }
    const Fd expunged(OpenExpunged(e.place));
    if (expunged < 0)
        fail(errno);
    // The item and its info file go aside together, into a folder of their own in expunged/: the
    // item leaves the list in one step, and comes back with its info file if any step fails.
    QByteArray aside;
    static unsigned counter = 0;
    int err = EEXIST;
    for (int tries = 0; tries < 1000 && err == EEXIST; ++tries) {
        aside = "kv-" + QByteArray::number(::getpid()) + '-' + QByteArray::number(++counter);
        err = MkdirAt(expunged, aside.constData(), 0700);
    }
    if (err != 0)
        fail(err);
    const Fd box(::openat(expunged, aside.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (box < 0) {
        err = errno;
        ::unlinkat(expunged, aside.constData(), AT_REMOVEDIR);
        fail(err);
    }
    bool infoAside = false;
    if (info >= 0) {
        err = RenameStep(info, infoName.constData(), box, "info");
        if (err != 0 && err != ENOENT) {
            ::unlinkat(expunged, aside.constData(), AT_REMOVEDIR);
            fail(err);
        }
        infoAside = err == 0;
    }
    auto putBack = [&](bool item) {
        if (item)
            RenameStep(box, "item", files, e.name.constData());
        if (infoAside)
            RenameStep(box, "info", info, infoName.constData());
        DeleteTree(expunged, aside.constData()); // only what could not go back
    };
    err = RenameStep(files, e.name.constData(), box, "item");
    if (err != 0) {
        putBack(false);
        fail(err);
    }
    QByteArray crossed;
    err = DeleteTree(box, "item", &crossed);
    if (err != 0) {
        // What is left of it goes back to the list, to be deleted again.
        putBack(true);
        if (err == EXDEV && !crossed.isEmpty())
            failWith(MountText(Join(Join(Join(e.place.dir, "files"), e.name), crossed.mid(5))));
        fail(err);
    }
    // The item is gone; its info file (aside, out of the list) goes now or with the next emptying.
    DeleteTree(expunged, aside.constData());
}

void EmptyTrash()
{
    QString first;
    int left = 0;
    auto failed = [&](const QString& why) {
        if (first.isEmpty())
            first = why;
        ++left;
    };
    for (const TrashPlace& place : TrashPlaces()) {
        const Fd files(OpenPlaceDir(place, "files"));
        std::vector<QByteArray> names;
        if (files >= 0 && ListNames(files, names) == 0) {
            for (const QByteArray& name : names) {
                try {
                    DeleteTrashItem(TrashEntry{place, name, {}, {}});
                } catch (const Exception& e) {
                    failed(e.Message());
                }
            }
        }
        // Info files whose items are gone, and what an earlier failure left in expunged/.
        const Fd info(OpenPlaceDir(place, "info"));
        names.clear();
        if (files >= 0 && info >= 0 && ListNames(info, names) == 0) {
            for (const QByteArray& name : names) {
                struct stat st;
                if (!name.endsWith(".trashinfo") || ::fstatat(files, name.chopped(10).constData(), &st, AT_SYMLINK_NOFOLLOW) == 0
                    || errno != ENOENT)
                    continue;
                if (const int err = UnlinkAt(info, name.constData(), 0); err != 0 && err != ENOENT)
                    failed(QStringLiteral("%1: %2").arg(Quoted(QString::fromUtf8(name)), ErrnoText(err)));
            }
        }
        const Fd dir(OpenPlaceDir(place, ""));
        struct stat st;
        if (dir >= 0 && ::fstatat(dir, "expunged", &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode)) {
            const Fd expunged(::openat(dir, "expunged", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            names.clear();
            if (expunged >= 0 && ListNames(expunged, names) == 0) {
                for (const QByteArray& name : names) {
                    QByteArray crossed;
                    if (const int err = DeleteTree(expunged, name.constData(), &crossed))
                        failed(err == EXDEV && !crossed.isEmpty() ? MountText(Join(Join(place.dir, "expunged"), crossed)) : ErrnoText(err));
                }
            }
        }
    }
    if (left > 0)
        throw Exception(QStringLiteral("Корзину очищено не повністю (не вдалося видалити: %1). %2").arg(left).arg(first));
}

} // namespace Shell
