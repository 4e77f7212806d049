#include "Files.h"
#include "TestSeams.h"
#include "UniqueFd.h"

#include <QChar>

#include <algorithm>
#include <new>
#include <sys/mman.h>
#include <bit>
#include <cerrno>
#include <climits>
#include <cstring>
#include <string>

#include <dirent.h>
#include <fcntl.h>
#include <linux/capability.h>
#include <sys/resource.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

ChangeDirFault& Fault()
{
    static ChangeDirFault fault;
    return fault;
}

inline unsigned char FoldAscii(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c; }

// Strict UTF-8 decoding (no overlong forms, no surrogates); false for anything else.
bool DecodeUtf8(const QByteArray& s, std::u32string& out)
{
    out.clear();
    const auto* p = reinterpret_cast<const unsigned char*>(s.constData());
    const auto* end = p + s.size();
    while (p < end) {
        const unsigned char c = *p++;
        if (c < 0x80) {
            out.push_back(c);
            continue;
        }
        int extra;
        char32_t cp;
        char32_t min;
        if ((c & 0xE0) == 0xC0) {
            extra = 1; cp = c & 0x1F; min = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2; cp = c & 0x0F; min = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3; cp = c & 0x07; min = 0x10000;
        } else {
            return false;
        }
        if (end - p < extra)
            return false;
        for (int i = 0; i < extra; ++i) {
            const unsigned char k = *p++;
            if ((k & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (k & 0x3F);
        }
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        out.push_back(cp);
    }
    return true;
}

// Greedy matching with one remembered star: linear for a single star, never exponential.
template <class T>
bool Glob(const T* n, std::size_t nl, const T* p, std::size_t pl)
{
    std::size_t ni = 0, pi = 0, starP = std::string::npos, starN = 0;
    while (ni < nl) {
        // A star is a star even facing a "*" in the name: it is tried before a literal match.
        if (pi < pl && p[pi] == T('*')) {
            starP = pi++;
            starN = ni;
        } else if (pi < pl && (p[pi] == T('?') || p[pi] == n[ni])) {
            ++ni;
            ++pi;
        } else if (starP != std::string::npos) {
            pi = starP + 1;
            ni = ++starN;
        } else {
            return false;
        }
    }
    while (pi < pl && p[pi] == T('*'))
        ++pi;
    return pi == pl;
}

template <class T>
bool Contains(const T* n, std::size_t nl, T c)
{
    return std::find(n, n + nl, c) != n + nl;
}

// The extension rules on top of plain globbing: "x.*" also takes a name without that dot, and
// "x." takes only names without a dot.
template <class T>
bool MatchUnits(const T* n, std::size_t nl, const T* p, std::size_t pl)
{
    if (pl >= 2 && p[pl - 2] == T('.') && p[pl - 1] == T('*'))
        return Glob(n, nl, p, pl) || Glob(n, nl, p, pl - 2);
    if (pl >= 1 && p[pl - 1] == T('.'))
        return !Contains(n, nl, T('.')) && Glob(n, nl, p, pl - 1);
    return Glob(n, nl, p, pl);
}

void FoldCodePoints(std::u32string& s)
{
    for (char32_t& c : s)
        c = c < 0x80 ? FoldAscii(static_cast<unsigned char>(c)) : QChar::toCaseFolded(c);
}

// Eight bytes with the Latin capitals made small, the other bytes as they are.
inline std::uint64_t FoldAscii8(std::uint64_t v)
{
    const std::uint64_t low7 = v & 0x7F7F7F7F7F7F7F7Full;
    const std::uint64_t fromA = low7 + 0x3F3F3F3F3F3F3F3Full; // high bit where a byte is >= 'A'
    const std::uint64_t pastZ = low7 + 0x2525252525252525ull; // high bit where a byte is > 'Z'
    const std::uint64_t capitals = fromA & ~pastZ & ~v & 0x8080808080808080ull;
    return v | (capitals >> 2);
}

// Name order: Latin letters without case, then bytes.
bool NameLess(const char* a, std::size_t al, const char* b, std::size_t bl)
{
    const std::size_t n = std::min(al, bl);
    std::size_t i = 0;
    if constexpr (std::endian::native == std::endian::little) {
        // Big folders hold many names with a long common start: eight bytes a step.
        for (; i + 8 <= n; i += 8) {
            std::uint64_t x, y;
            std::memcpy(&x, a + i, 8);
            std::memcpy(&y, b + i, 8);
            if (const std::uint64_t diff = FoldAscii8(x) ^ FoldAscii8(y)) {
                i += std::size_t(std::countr_zero(diff)) / 8;
                break;
            }
        }
    }
    for (; i < n; ++i) {
        const unsigned char x = FoldAscii(static_cast<unsigned char>(a[i]));
        const unsigned char y = FoldAscii(static_cast<unsigned char>(b[i]));
        if (x != y)
            return x < y;
    }
    if (al != bl)
        return al < bl;
    return std::memcmp(a, b, n) < 0;
}

} // namespace

bool IsAscii(QByteArrayView s)
{
    for (char c : s)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

NameMask::NameMask(const QByteArray& mask)
{
    m_all = mask == "*" || mask == "*.*";
    m_asciiMask = IsAscii(mask);
    m_bytes.reserve(size_t(mask.size()));
    for (char c : mask)
        m_bytes.push_back(static_cast<char>(FoldAscii(static_cast<unsigned char>(c))));
    m_maskUtf8 = DecodeUtf8(mask, m_points);
    if (m_maskUtf8)
        FoldCodePoints(m_points);
    // "*.log" and the like: a star, then letters without a wildcard or the dot rules.
    const QByteArray rest = mask.mid(1);
    m_suffix = m_asciiMask && mask.startsWith('*') && !rest.contains('*') && !rest.contains('?') && !mask.endsWith('.')
               && !mask.endsWith(".*");
}

bool NameMask::Matches(const char* name, std::size_t len) const
{
    if (m_all)
        return true;
    bool ascii = true;
    for (std::size_t i = 0; i < len && ascii; ++i)
        ascii = static_cast<unsigned char>(name[i]) < 0x80;
    if (ascii && m_suffix) { // the usual mask on the usual name: how the name ends, without a copy
        const std::size_t n = m_bytes.size() - 1;
        if (len < n)
            return false;
        const char* tail = name + (len - n);
        for (std::size_t i = 0; i < n; ++i)
            if (static_cast<char>(FoldAscii(static_cast<unsigned char>(tail[i]))) != m_bytes[i + 1])
                return false;
        return true;
    }
    if (ascii && m_asciiMask) {
        m_nameBytes.assign(name, len);
        for (char& c : m_nameBytes)
            c = static_cast<char>(FoldAscii(static_cast<unsigned char>(c)));
        return MatchUnits(m_nameBytes.data(), m_nameBytes.size(), m_bytes.data(), m_bytes.size());
    }
    if (m_maskUtf8 && DecodeUtf8(QByteArray::fromRawData(name, static_cast<qsizetype>(len)), m_namePoints)) {
        FoldCodePoints(m_namePoints);
        return MatchUnits(m_namePoints.data(), m_namePoints.size(), m_points.data(), m_points.size());
    }
    // Not text on one side: bytes, with only the Latin letters folded.
    m_nameBytes.assign(name, len);
    for (char& c : m_nameBytes)
        c = static_cast<char>(FoldAscii(static_cast<unsigned char>(c)));
    return MatchUnits(m_nameBytes.data(), m_nameBytes.size(), m_bytes.data(), m_bytes.size());
}

int ErrorCodeFor(int err)
{
    switch (err) {
    case 0: return 0;
    case ENOENT: return kErrFileNotFound;
    case ENOTDIR: return kErrPathNotFound;
    case EMFILE:
    case ENFILE: return kErrTooManyOpenFiles;
    case EACCES:
    case EPERM: return kErrAccessDenied;
    case ENAMETOOLONG: return kErrFilenameExcedRange;
    case ELOOP: return kErrCantResolveFilename;
    default: return kErrGenFailure;
    }
}

QByteArray GetCurrentDir(int* error)
{
    char buf[PATH_MAX];
    if (!::getcwd(buf, sizeof buf)) {
        const int e = errno;
        if (error)
            *error = (e == ERANGE) ? kErrFilenameExcedRange : ErrorCodeFor(e);
        return {};
    }
    if (error)
        *error = 0;
    return QByteArray(buf);
}

int SetCurrentDir(const QByteArray& path)
{
    if (Fault()) {
        if (const int e = Fault()(path))
            return ErrorCodeFor(e);
    }
    if (path.isEmpty())
        return ErrorCodeFor(ENOENT);
    if (path.contains('\0'))
        return ErrorCodeFor(EINVAL);
    // The parent's path is always shorter; only a step down can outgrow the limit.
    if (path == "..")
        return ::chdir("..") == 0 ? 0 : ErrorCodeFor(errno);

    const UniqueFd saved(::open(".", O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (::chdir(path.constData()) != 0)
        return ErrorCodeFor(errno);
    char buf[PATH_MAX];
    int result = 0;
    if (!::getcwd(buf, sizeof buf) && (errno == ERANGE || errno == ENAMETOOLONG)) {
        // Too long for the path limit: go back where we were.
        result = kErrFilenameExcedRange;
        if (saved < 0 || ::fchdir(saved) != 0)
            (void)::chdir("..");
    }
    return result;
}

void SetChangeDirFault(ChangeDirFault fault) { Fault() = std::move(fault); }

int OpenCurrentDir() { return ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC); }

namespace {

// A walk holds one folder open per level, as deep as the tree: past the soft limit of open files
// it asks once for as many as the hard limit allows.
int OpenDir(int at, const char* name, int flags)
{
    int fd = ::openat(at, name, flags);
    static bool raised = false;
    if (fd < 0 && errno == EMFILE && !raised) {
        raised = true;
        struct rlimit lim;
        if (::getrlimit(RLIMIT_NOFILE, &lim) == 0 && lim.rlim_cur < lim.rlim_max) {
            lim.rlim_cur = lim.rlim_max;
            if (::setrlimit(RLIMIT_NOFILE, &lim) == 0)
                fd = ::openat(at, name, flags);
        }
        if (fd < 0)
            errno = EMFILE;
    }
    return fd;
}

} // namespace

namespace {

// A folder without a write bit for anyone: a walk does not enter it.
bool ReadOnlyMode(mode_t mode) { return (mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0; }

// Opens the subfolder `name` of the folder `at` without following a link: for reading, or, when
// it is searchable without being readable, only to be entered (*readable false).
int OpenSubDir(int at, const char* name, bool* readable)
{
    *readable = true;
    int fd = OpenDir(at, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 && errno == EACCES) {
        *readable = false;
        fd = OpenDir(at, name, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    }
    return fd;
}

// One step down from the folder `at` (AT_FDCWD: the current directory). `place` says whether the
// change of directory may be left out, from the folder's status (nullptr: when it could not be
// read), and makes the current directory the step's start before the seam sees it. *changed
// tells whether the current directory is now the folder entered.
template <class Place>
int StepDown(int at, const char* name, std::size_t pathLength, int* fd, int* handle, bool* readOnly, Place& place,
             bool* changed)
{
    *fd = -1;
    *changed = false;
    if (handle)
        *handle = -1;
    UniqueFd dir;
    bool readable = true;
    struct stat st;
    bool known = false;
    if (readOnly) {
        // The mode is read from the handle the folder is entered by: one lookup of the name, and
        // what is judged is what would be entered. A read-only folder is not entered at all, so
        // no change of directory is asked for.
        *readOnly = false;
        if (*name && pathLength <= PATH_MAX - 1) {
            dir.Reset(OpenSubDir(at, name, &readable));
            known = dir.Valid() && ::fstat(dir, &st) == 0;
            if (known && ReadOnlyMode(st.st_mode)) {
                *readOnly = true;
                return 0;
            }
        } else if (*name && ::fstatat(at, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode)
                   && ReadOnlyMode(st.st_mode)) {
            *readOnly = true;
            return 0;
        }
    }
    if (Fault()) {
        place.BeforeSeam();
        if (const int e = Fault()(QByteArray(name)))
            return ErrorCodeFor(e);
    }
    if (!*name)
        return ErrorCodeFor(ENOENT);
    if (pathLength > PATH_MAX - 1)
        return kErrFilenameExcedRange;
    // Opened by name without following a link, then entered through the handle: what is entered
    // is what is read, and the handle serves the reading as well.
    if (!dir.Valid())
        dir.Reset(OpenSubDir(at, name, &readable));
    if (!dir.Valid())
        return ErrorCodeFor(errno);
    if (!place.SureToEnter(known ? &st : nullptr, dir)) {
        if (::fchdir(dir) != 0)
            return ErrorCodeFor(errno);
        *changed = true;
    }
    if (!handle && !readable)
        return 0;
    // The caller owns it now: as the way back (handle) and as what is read (fd), one descriptor.
    const int held = dir.Release();
    if (handle)
        *handle = held;
    if (readable)
        *fd = held;
    return 0;
}

// One step back up to the folder of `handle`; *changed as for StepDown.
template <class Place>
int StepUp(int handle, Place& place, bool* changed)
{
    *changed = false;
    if (Fault()) {
        place.BeforeSeam();
        if (const int e = Fault()(QByteArray("..")))
            return ErrorCodeFor(e);
    }
    if (handle < 0)
        return ErrorCodeFor(EBADF);
    struct stat st;
    if (::fstat(handle, &st) != 0)
        return ErrorCodeFor(errno);
    if (st.st_nlink == 0)
        return ErrorCodeFor(ENOENT); // removed while the walk was below it
    if (place.SureToEnter(&st, handle))
        return 0;
    if (::fchdir(handle) != 0)
        return ErrorCodeFor(errno);
    *changed = true;
    return 0;
}

// A plain walk: every step changes the current directory.
struct EveryStep {
    void BeforeSeam() {}
    bool SureToEnter(const struct stat*, int) { return false; }
};

} // namespace

int EnterSubDir(const char* name, std::size_t pathLength, int* fd, int* handle, bool* readOnly)
{
    EveryStep place;
    bool changed = false;
    return StepDown(AT_FDCWD, name, pathLength, fd, handle, readOnly, place, &changed);
}

int CurrentDirHandle() { return OpenDir(AT_FDCWD, ".", O_PATH | O_DIRECTORY | O_CLOEXEC); }

int ReturnToDir(int handle)
{
    EveryStep place;
    bool changed = false;
    return StepUp(handle, place, &changed);
}

void CloseDirHandle(int handle)
{
    if (handle >= 0)
        ::close(handle);
}

int TrueCurrentDir(std::string& path, bool* changed)
{
    if (changed)
        *changed = false;
    char buf[PATH_MAX];
    if (!::getcwd(buf, sizeof buf))
        return errno == ERANGE ? kErrFilenameExcedRange : ErrorCodeFor(errno);
    const std::size_t length = std::strlen(buf);
    const bool root = length == 1; // "/" already ends in its "/"
    if (path.size() == length + (root ? 0 : 1) && std::memcmp(path.data(), buf, length) == 0)
        return 0;
    path.assign(buf, length);
    if (!root)
        path.push_back('/');
    if (changed)
        *changed = true;
    return 0;
}

namespace {

// Security modules that may refuse a change of directory the mode allows: with one of them
// active, or when that cannot be told, every step changes the directory.
bool ModeDecides()
{
    static const bool decides = [] {
        if (::access("/sys/fs/selinux", F_OK) == 0 || ::access("/sys/fs/smackfs", F_OK) == 0)
            return false;
        QByteArray lsm;
        if (ReadRegularFile("/sys/kernel/security/lsm", 4096, lsm) == 0)
            return !lsm.contains("selinux") && !lsm.contains("smack") && !lsm.contains("tomoyo");
        // No list to read (securityfs not mounted): those modules show their own file systems.
        return true;
    }();
    return decides;
}

// File systems whose search permission is the mode's, as the kernel's own check reads it, and
// whose reading of a folder goes on until the buffer is full or the folder has no more entries.
bool ModeFileSystem(int fd)
{
    struct statfs fs;
    if (::fstatfs(fd, &fs) != 0)
        return false;
    switch (static_cast<unsigned long>(fs.f_type)) {
    case 0xEF53:     // ext2, ext3, ext4
    case 0x58465342: // xfs
    case 0x9123683E: // btrfs
    case 0x01021994: // tmpfs
    case 0xF2F52010: // f2fs
        return true;
    default:
        return false;
    }
}

constexpr unsigned kOverflowId = 65534;

bool CanSearchAnyFolder()
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    if (::syscall(SYS_capget, &header, data) != 0)
        return false;
    const std::uint32_t wanted = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);
    return (data[0].effective & wanted) != 0;
}

} // namespace

WalkPlace::WalkPlace(int handle) : m_here(handle), m_uid(::geteuid()), m_searchAny(CanSearchAnyFolder()) {}

bool WalkPlace::SureToEnter(const void* status, int fd)
{
    m_readsWhole = false;
    if (!status)
        return false;
    const auto& st = *static_cast<const struct stat*>(status);
    if (std::uint64_t(st.st_dev) != m_device) {
        // A new file system on the way (a mount point): judged once.
        m_device = std::uint64_t(st.st_dev);
        m_plainDevice = ModeFileSystem(fd);
    }
    m_readsWhole = m_plainDevice;
    if (!m_plainDevice || !ModeDecides())
        return false;
    if (st.st_uid == m_uid)
        return (st.st_mode & S_IXUSR) != 0; // the owner's bits decide for the owner, whatever else
    // The capability counts only for a folder whose owner and group this user namespace maps;
    // others show as the overflow ids.
    return m_searchAny && st.st_uid != kOverflowId && st.st_gid != kOverflowId;
}

int WalkPlace::Enter(const char* name, std::size_t pathLength, int* fd, int* handle, bool* readOnly)
{
    struct Judge {
        WalkPlace& place;
        void BeforeSeam() { (void)place.Settle(); } // the seam sees the directory the step starts from
        bool SureToEnter(const struct stat* st, int dir) { return place.SureToEnter(st, dir); }
    } judge{*this};
    bool changed = false;
    m_proven = -1;
    m_readsWhole = false; // judged from the status the step reads, when it reads one
    const int code = StepDown(m_here >= 0 ? m_here : AT_FDCWD, name, pathLength, fd, handle, readOnly, judge, &changed);
    if (code != 0 || (readOnly && *readOnly))
        return code;
    m_here = *handle;
    ++m_depth;
    m_sure.resize(std::size_t(m_depth));
    m_sure.push_back(!changed);
    if (changed)
        m_realDepth = m_depth;
    // The folder was just found by its name in the one above, so that one was there, unless a
    // seam ran since.
    m_proven = Fault() ? -1 : m_depth;
    return 0;
}

int WalkPlace::Return(int handle)
{
    struct Judge {
        WalkPlace& place;
        void BeforeSeam() { (void)place.Settle(); }
        bool SureToEnter(const struct stat* st, int dir) { return place.SureToEnter(st, dir); }
    } judge{*this};
    bool changed = false;
    // The folder above cannot have been removed while the folder left was still in it. When the
    // system last found the folder left in it (opened by its name there, or named at its kept
    // path), with no other step and nothing run since (no seam), the check of the step up is
    // answered, and its change of directory was judged sure when the walk went down. Both on a
    // local file system.
    const bool answered = !Fault() && m_proven == m_depth && m_depth >= 1 && m_sure[std::size_t(m_depth)]
                          && m_sure[std::size_t(m_depth - 1)];
    m_proven = -1;
    if (!answered) {
        if (const int code = StepUp(handle, judge, &changed))
            return code;
    }
    if (m_realDepth == m_depth)
        m_realDepth = -1; // in the folder left
    m_here = handle;
    --m_depth;
    if (changed)
        m_realDepth = m_depth;
    return 0;
}

int WalkPlace::TruePath(std::string& path, bool* changed)
{
    if (changed)
        *changed = false;
    if (const int code = Settle())
        return code;
    bool moved = false;
    const int code = TrueCurrentDir(path, &moved);
    m_proven = code == 0 && !moved ? m_depth : -1;
    if (changed)
        *changed = moved;
    return code;
}

int WalkPlace::Settle()
{
    if (m_realDepth == m_depth)
        return 0;
    if (m_here < 0 || ::fchdir(m_here) != 0)
        return m_here < 0 ? ErrorCodeFor(EBADF) : ErrorCodeFor(errno);
    m_realDepth = m_depth;
    return 0;
}

bool IdOfDirHandle(int handle, DirId& id)
{
    struct stat st;
    if (handle < 0 || ::fstat(handle, &st) != 0)
        return false;
    id = {std::uint64_t(st.st_dev), std::uint64_t(st.st_ino)};
    return true;
}

bool PathLeadsTo(const std::string& path, const DirId& id)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && std::uint64_t(st.st_dev) == id.device
           && std::uint64_t(st.st_ino) == id.inode;
}

int ReadRegularFile(const QByteArray& path, std::int64_t maxBytes, QByteArray& out, int flags, FileFacts* facts)
{
    out.clear();
    if (path.isEmpty() || path.contains('\0'))
        return ENOENT;
    // Looked at first, so that no device is ever opened; the open file is checked again.
    struct stat st;
    const int seen = (flags & rfNoFollow) ? ::lstat(path.constData(), &st) : ::stat(path.constData(), &st);
    if (seen != 0)
        return errno;
    if (S_ISLNK(st.st_mode))
        return ELOOP;
    if (!S_ISREG(st.st_mode))
        return EINVAL;
    const UniqueFd fd(::open(path.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | ((flags & rfNoFollow) ? O_NOFOLLOW : 0)));
    if (!fd.Valid())
        return errno;
    int result = 0;
    if (::fstat(fd, &st) != 0)
        result = errno;
    else if (!S_ISREG(st.st_mode))
        result = EINVAL;
    else if (st.st_size > maxBytes)
        result = EFBIG;
    if (result == 0) {
        if (facts)
            *facts = {std::uint32_t(st.st_mode), std::uint32_t(st.st_uid), std::int64_t(st.st_size)};
        out.resize(qsizetype(st.st_size));
        qsizetype got = 0;
        // A file that grows meanwhile is read up to the limit and no further.
        for (;;) {
            if (got == out.size()) {
                if (out.size() >= maxBytes)
                    break;
                out.resize(qsizetype(std::min<std::int64_t>(maxBytes, std::int64_t(out.size()) + 4096)));
            }
            const ssize_t n = ::read(fd, out.data() + got, size_t(out.size() - got));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                result = errno;
                break;
            }
            if (n == 0)
                break;
            got += n;
        }
        out.resize(got);
        if (result != 0)
            out.clear();
    }
    return result;
}

bool MatchesMask(const QByteArray& name, const QByteArray& mask)
{
    return NameMask(mask).Matches(name.constData(), static_cast<std::size_t>(name.size()));
}

void NameList::Append(const char* name, std::size_t length)
{
    m_spans.push_back({m_bytes.size(), length});
    m_bytes.append(name, length);
    m_bytes.push_back('\0');
}

namespace {

// Blocks mapped and unmapped whole: a big block freed by malloc would raise its threshold for
// mapping, and the smaller blocks after it would then stay in the process when freed.
template <class T>
struct MappedAllocator {
    using value_type = T;
    MappedAllocator() = default;
    template <class U>
    MappedAllocator(const MappedAllocator<U>&) noexcept {}
    T* allocate(std::size_t n)
    {
        void* p = ::mmap(nullptr, n * sizeof(T), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED)
            throw std::bad_alloc();
        return static_cast<T*>(p);
    }
    void deallocate(T* p, std::size_t n) noexcept { ::munmap(p, n * sizeof(T)); }
    template <class U>
    bool operator==(const MappedAllocator<U>&) const noexcept { return true; }
};

} // namespace

void NameList::SortFrom(std::size_t first)
{
    const char* base = m_bytes.data();
    const auto less = [base](const Span& a, const Span& b) { return NameLess(base + a.offset, a.length, base + b.offset, b.length); };
    const std::size_t count = m_spans.size() - first;
    if (count < 4096) { // the names' bytes stay in cache; no keys needed
        std::sort(m_spans.begin() + std::ptrdiff_t(first), m_spans.end(), less);
        return;
    }
    // A big folder: each name's eight bytes past what all share, folded, as a key beside it. The
    // keys decide most comparisons in one array, without a visit to each name's bytes.
    const Span* spans = m_spans.data() + first;
    std::size_t shared = spans[0].length;
    for (std::size_t i = 1; i < count && shared > 0; ++i) {
        const char* a = base + spans[0].offset;
        const char* b = base + spans[i].offset;
        std::size_t k = 0;
        const std::size_t n = std::min(shared, spans[i].length);
        while (k < n && a[k] == b[k])
            ++k;
        shared = k;
    }
    struct Keyed {
        std::uint64_t key; // big-endian, so that it compares as the bytes do; 0 past the name's end
        Span span;
    };
    std::vector<Keyed, MappedAllocator<Keyed>> keyed(count);
    for (std::size_t i = 0; i < count; ++i) {
        const char* name = base + spans[i].offset;
        std::uint64_t key = 0;
        for (std::size_t k = shared; k < shared + 8; ++k)
            key = (key << 8) | (k < spans[i].length ? FoldAscii(static_cast<unsigned char>(name[k])) : 0u);
        keyed[i] = {key, spans[i]};
    }
    std::sort(keyed.begin(), keyed.end(), [&less](const Keyed& a, const Keyed& b) {
        return a.key != b.key ? a.key < b.key : less(a.span, b.span);
    });
    for (std::size_t i = 0; i < count; ++i)
        m_spans[first + i] = keyed[i].span;
}

void NameList::Truncate(Mark mark)
{
    m_spans.resize(mark.names);
    m_bytes.resize(mark.bytes);
}

WalkReader::WalkReader(const QByteArray& mask) : m_mask(mask), m_buffer(8192) {} // 64 KiB

// The longest record a folder reading can give: its head, a name of NAME_MAX bytes and the
// terminating zero, aligned to 8.
constexpr ssize_t kLongestEntry = (19 + NAME_MAX + 1 + 7) / 8 * 8;

void WalkReader::Read(int fd, NameList& files, NameList& folders, bool keepOpen, bool whole)
{
    files.Clear();
    if (fd < 0)
        return;
    const std::size_t firstFolder = folders.Size();
    char* buf = reinterpret_cast<char*>(m_buffer.data());
    const std::size_t size = m_buffer.size() * sizeof(std::uint64_t);
    for (;;) {
        const ssize_t got = ::getdents64(fd, buf, size);
        if (got <= 0)
            break; // the end, or a folder that cannot be read on: what was read stands
        for (ssize_t at = 0; at < got;) {
            // struct dirent64: inode and offset (8 bytes each), record length (2), type (1), name.
            const char* rec = buf + at;
            unsigned short reclen;
            std::memcpy(&reclen, rec + 16, sizeof reclen);
            at += reclen;
            unsigned char type = static_cast<unsigned char>(rec[18]);
            const char* name = rec + 19;
            if (name[0] == '.')
                continue; // hidden: neither scan takes it, and "." and ".." are among them
            if (type == DT_UNKNOWN) {
                struct stat st;
                if (::fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
                    continue; // gone meanwhile
                type = IFTODT(st.st_mode);
            }
            if (type == DT_REG) {
                const std::size_t len = std::strlen(name);
                if (m_mask.Matches(name, len))
                    files.Append(name, len);
            } else if (type == DT_DIR) {
                // Read-only ones among them too: the mode is judged when the walk comes to enter
                // it (EnterSubDir), from the handle it opens then.
                folders.Append(name, std::strlen(name));
            }
        }
        if (whole && ssize_t(size) - got >= kLongestEntry)
            break; // room was left for any entry: there is none more
    }
    if (!keepOpen)
        ::close(fd);
    files.SortFrom(0);
    folders.SortFrom(firstFolder);
}

} // namespace platform
