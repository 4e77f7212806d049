#include "TrashOps.h"

#include "Exception.h"
#include "Files.h"
#include "Rename.h"
#include "ShellSeams.h"
#include "ShellSources.h"
#include "UniqueFd.h"

#include <QFile>

#include <cerrno>
#include <cstdio>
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

// Removes a file, a link or a whole folder tree. Links are removed, never followed; a folder of
// ours that we may not write into is opened up first (as the owner may).
int DeleteTree(int dirFd, const char* name)
{
    struct stat st;
    if (::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno;
    if (!S_ISDIR(st.st_mode))
        return UnlinkAt(dirFd, name, 0);
    if (st.st_uid == ::geteuid() && (st.st_mode & S_IRWXU) != S_IRWXU)
        ::fchmodat(dirFd, name, (st.st_mode & 07777) | S_IRWXU, 0);
    const Fd fd(::openat(dirFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (fd < 0)
        return errno;
    std::vector<QByteArray> names;
    if (const int err = ListNames(fd, names))
        return err;
    for (const QByteArray& n : names) {
        if (const int err = DeleteTree(fd, n.constData()))
            return err;
    }
    return UnlinkAt(dirFd, name, AT_REMOVEDIR);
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
    auto fail = [&](int err) {
        throw Exception(QStringLiteral("Не вдалося видалити %1 назавжди: %2").arg(Quoted(Shown(e)), ErrnoText(err)));
    };
    const QByteArray infoName = e.name + ".trashinfo";
    const Fd files(OpenPlaceDir(e.place, "files"));
    const Fd info(OpenPlaceDir(e.place, "info"));
    if (files < 0)
        fail(errno);
    struct stat st;
    if (::fstatat(files, e.name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        fail(errno);
    const Fd expunged(OpenExpunged(e.place));
    if (expunged < 0)
        fail(errno);
    QByteArray aside;
    if (const int err = MoveAside(files, e.name, expunged, aside))
        fail(err);
    if (info >= 0) {
        const int err = UnlinkAt(info, infoName.constData(), 0);
        if (err != 0 && err != ENOENT) {
            RenameStep(expunged, aside.constData(), files, e.name.constData());
            fail(err);
        }
    }
    if (const int err = DeleteTree(expunged, aside.constData()))
        fail(err);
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
                    if (const int err = DeleteTree(expunged, name.constData()))
                        failed(ErrnoText(err));
                }
            }
        }
    }
    if (left > 0)
        throw Exception(QStringLiteral("Корзину очищено не повністю (не вдалося видалити: %1). %2").arg(left).arg(first));
}

} // namespace Shell
