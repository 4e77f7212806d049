#pragma once
// Files: the process's current directory and the enumeration of a directory by name pattern with
// the attribute bits of the program's filters. Names are bytes, as the file system holds them.
#include <QByteArray>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace platform {

// Attribute bits of an enumerated entry.
enum FileAttr : std::uint32_t {
    faReadOnly = 0x01,  // the mode has no write bit
    faHidden = 0x02,    // the name begins with "."
    faSysFile = 0x04,   // never set here
    faVolumeId = 0x08,  // never set here
    faDirectory = 0x10,
    faArchive = 0x20,   // a regular file
    faDevice = 0x40,    // fifo, socket, character or block device
    faSymLink = 0x400,  // a symbolic link, never followed
};

// Error codes of a failed change of directory.
constexpr int kErrFileNotFound = 2;
constexpr int kErrPathNotFound = 3;
constexpr int kErrTooManyOpenFiles = 4;
constexpr int kErrAccessDenied = 5;
constexpr int kErrFilenameExcedRange = 206;
constexpr int kErrCantResolveFilename = 1921;
constexpr int kErrGenFailure = 31;

// The code reported for a system errno.
int ErrorCodeFor(int err);

// The absolute path of the current directory, without a trailing "/" except for the root.
// Empty on failure (for instance when the directory was removed); *error gets the code.
QByteArray GetCurrentDir(int* error = nullptr);

// Changes the current directory to a path that is absolute or relative to the current one.
// Returns 0 or the error code. A change whose resulting path would not fit in PATH_MAX - 1
// bytes is refused with 206 and leaves the current directory where it was.
int SetCurrentDir(const QByteArray& path);

// Test seam: called before every change of directory with the path asked for. Returning an errno
// makes the change fail with that errno (nothing changes); returning 0 lets it go on.
// An empty function removes the seam.
using ChangeDirFault = std::function<int(const QByteArray& path)>;
void SetChangeDirFault(ChangeDirFault fault);

// One step down a tree walk that keeps the path of the current directory itself: makes the
// subfolder `name` of the current directory the current one and opens it for reading. A symbolic
// link is refused, never followed. `pathLength` is the length of the absolute path the folder will
// have; one past PATH_MAX - 1 is refused with 206 before anything changes, so no step asks the
// system for the path. Returns 0 or the error code of SetCurrentDir (the seam applies); *fd gets
// the open folder, or -1 when it can be entered but not read. When `handle` is given, it gets a
// handle of the folder entered, for ReturnToDir from the folders below it, and the caller owns
// it: *fd is then the same handle when the folder can be read (to be read with keepOpen), and
// CloseDirHandle lets go of it.
int EnterSubDir(const char* name, std::size_t pathLength, int* fd, int* handle = nullptr);

// A handle of the current directory, for ReturnToDir (-1 with errno on failure).
int CurrentDirHandle();

// One step back up a tree walk: makes the folder of `handle` (from EnterSubDir) the current one
// again, so that the walk returns to the folder it came from even when the folder it leaves was
// moved meanwhile. The seam is asked with "..". A folder that was removed meanwhile is not
// entered: 2, and the current directory stays. The handle stays open.
int ReturnToDir(int handle);
// Lets go of a handle from EnterSubDir or CurrentDirHandle.
void CloseDirHandle(int handle);

// The path of the current directory as the system knows it, for a walk that keeps the path
// itself: `path` (absolute, ending in "/") stays when it is the system's, else it becomes the
// system's (a folder on the way was moved; *changed is then set). Returns 0, or the error code
// when the system can give no path (2 for a folder removed meanwhile), and `path` stays.
int TrueCurrentDir(std::string& path, bool* changed = nullptr);

// Which folder a handle holds, to tell later whether a path still leads to it.
struct DirId {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
};
bool IdOfDirHandle(int handle, DirId& id);
// Whether `path` leads to that folder now, through links too, as a reader of the path would go.
bool PathLeadsTo(const std::string& path, const DirId& id);

// Reads an outside data file whole, only when it is a regular file of at most maxBytes bytes. It
// is opened without blocking and without taking a terminal, so a FIFO or a device in its place
// never stalls the program. Returns 0, or an errno: EINVAL for anything but a regular file,
// EFBIG for one that is too big. `facts` (optional) gets what the open file is.
struct FileFacts {
    std::uint32_t mode = 0;
    std::uint32_t uid = 0;
    std::int64_t size = 0;
};
enum ReadFlag : int {
    rfNoFollow = 1, // a symbolic link in the last place is refused (ELOOP), never followed
};
int ReadRegularFile(const QByteArray& path, std::int64_t maxBytes, QByteArray& out, int flags = 0, FileFacts* facts = nullptr);

// The current directory open for reading (for WalkReader), or -1 when it cannot be read.
int OpenCurrentDir();

// Wildcard matching of a name against a mask: case-insensitive, "*" any run, "?" one character,
// nothing else is special. A mask ending in ".*" also matches a name that has no dot there, so
// "*.*" matches every name; a mask ending in "." matches only names without a dot. Names and
// masks that are valid UTF-8 are compared by characters, others by bytes.
bool MatchesMask(const QByteArray& name, const QByteArray& mask);

// A mask prepared once for many names, with the rules of MatchesMask.
class NameMask {
public:
    explicit NameMask(const QByteArray& mask);
    bool Matches(const char* name, std::size_t length) const;

private:
    bool m_all = false;
    bool m_asciiMask = true;
    bool m_maskUtf8 = false;
    std::string m_bytes;
    std::u32string m_points;
    mutable std::string m_nameBytes;
    mutable std::u32string m_namePoints;
};

// Names kept back to back, each followed by a NUL, without an allocation per name. Names added
// last can be dropped again down to a mark, so one list serves as the stack of a walk.
class NameList {
public:
    struct Mark {
        std::size_t names = 0;
        std::size_t bytes = 0;
    };
    std::size_t Size() const { return m_spans.size(); }
    const char* Name(std::size_t i) const { return m_bytes.data() + m_spans[i].offset; }
    std::size_t Length(std::size_t i) const { return m_spans[i].length; }
    void Append(const char* name, std::size_t length);
    // Puts the names from `first` on in name order, the order of FindScan.
    void SortFrom(std::size_t first);
    Mark Top() const { return {m_spans.size(), m_bytes.size()}; }
    void Truncate(Mark mark);
    void Clear() { Truncate({}); }

private:
    struct Span {
        std::size_t offset;
        std::size_t length;
    };
    std::string m_bytes;
    std::vector<Span> m_spans;
};

// Both scans a tree walk makes of each folder, from one reading of it:
//   files:   what FindScan(mask, faArchive) yields with no bit outside 0x3F, that is the regular
//            files that match and are not hidden. A read-only file passes as well as a writable
//            one, so no status call is made for them.
//   folders: what FindScan("*", faDirectory) yields with no bit but faDirectory, that is the
//            folders that are neither hidden (so no "." and "..") nor read-only.
// Each in name order. Links and special files are neither.
class WalkReader {
public:
    explicit WalkReader(const QByteArray& mask);
    // Reads the folder open as `fd` and closes it (-1: an unreadable folder, nothing to read),
    // unless keepOpen: a walk that holds it as the way back closes it itself.
    // `files` is replaced; the folders are appended to `folders`.
    void Read(int fd, NameList& files, NameList& folders, bool keepOpen = false);

private:
    NameMask m_mask;
    std::vector<std::uint64_t> m_buffer; // aligned for the records the kernel writes
};

struct FindEntry {
    QByteArray name;
    std::uint32_t attr = 0;
};

// One enumeration of the current directory: the entries whose names match the mask, minus those
// that carry any of hidden, system, volume label or directory that the allowance does not
// include, in name order. The directory is read whole on construction and closed at once, so a
// walk holds no open handle per level. A directory that cannot be read yields no entries.
// `keep` lets a caller that would drop every entry with a bit outside it say so up front: such
// entries are then left out before they cost a status call.
class FindScan {
public:
    FindScan(const QByteArray& mask, std::uint32_t allowance, std::uint32_t keep = ~0u);
    bool Next(FindEntry& out);
    // How many entries it read from the directory, matching or not (benchmarks, tests).
    std::size_t EntriesSeen() const { return m_seen; }

private:
    struct Item {
        std::uint32_t offset;
        std::uint32_t length;
        std::uint32_t attr;
    };
    QByteArray m_names; // all kept names back to back
    std::vector<Item> m_items;
    std::size_t m_next = 0;
    std::size_t m_seen = 0;
};

} // namespace platform
