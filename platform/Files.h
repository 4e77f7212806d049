#pragma once
// Files: the process's current directory, name patterns, and the reading of a folder for a tree
// walk. Names are bytes, as the file system holds them.
#include <QByteArray>
#include <QByteArrayView>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace platform {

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

// One step down a tree walk that keeps the path of the current directory itself: makes the
// subfolder `name` of the current directory the current one and opens it for reading. A symbolic
// link is refused, never followed. `pathLength` is the length of the absolute path the folder will
// have; one past PATH_MAX - 1 is refused with 206 before anything changes, so no step asks the
// system for the path. Returns 0 or the error code of SetCurrentDir (the seam applies); *fd gets
// the open folder, or -1 when it can be entered but not read. When `handle` is given, it gets a
// handle of the folder entered, for ReturnToDir from the folders below it, and the caller owns
// it: *fd is then the same handle when the folder can be read (to be read with keepOpen), and
// CloseDirHandle lets go of it. When `readOnly` is given, a folder whose mode has no write bit is
// not entered: 0 with *readOnly set, the seam not asked and nothing changed.
int EnterSubDir(const char* name, std::size_t pathLength, int* fd, int* handle = nullptr, bool* readOnly = nullptr);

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

// The current directory of a tree walk, kept by the walk itself: the steps down and back up change
// the process's current directory only where it can be seen or where the change could fail. A
// single-thread walk's current directory is seen only through the seam, the system's path of it
// (TruePath), and where the walk stops (Settle). A step is made without a change of directory when
// the change is sure to succeed: the folder's owner has its search bit, or the process may search
// any folder; on a file system that checks by the mode and with no security module that could
// refuse more. In every other case the change is made as a plain walk makes it, at the same point
// and with the same error. Each step checks what EnterSubDir and ReturnToDir check, except that a
// step back up right after the system found the folder left in the one above (with no seam
// between) needs no check that the one above is still there: it cannot go while it holds that.
class WalkPlace {
public:
    // `handle`: the folder the walk starts in, the current directory now (-1: none to hold).
    explicit WalkPlace(int handle);
    // EnterSubDir from the walk's folder; on success the walk is in the folder of *handle.
    int Enter(const char* name, std::size_t pathLength, int* fd, int* handle, bool* readOnly);
    // ReturnToDir to `handle`, the folder above; on failure the walk stays where it was, so the
    // caller keeps that folder's handle open until this succeeds.
    int Return(int handle);
    // Makes the process's current directory the walk's folder: 0 or the error code.
    int Settle();
    // TrueCurrentDir for the walk's folder.
    int TruePath(std::string& path, bool* changed = nullptr);
    // Whether the folder just entered lies on a file system whose reading fills the buffer while
    // entries are left (WalkReader's `whole`).
    bool ReadsWhole() const { return m_readsWhole; }

private:
    bool SureToEnter(const void* status, int fd);
    int m_here;          // the walk's folder
    int m_depth = 0;     // of m_here below the start
    int m_realDepth = 0; // the process's current directory, a folder on the walk's way; -1: elsewhere
    unsigned m_uid;
    bool m_searchAny;    // a capability to search every folder
    std::uint64_t m_device = ~std::uint64_t(0); // the last file system judged, and its verdict
    bool m_plainDevice = false;
    bool m_readsWhole = false;
    std::vector<bool> m_sure{false}; // each folder on the way: entered without a change of directory
    int m_proven = -1; // the depth whose folder the system last named at its kept path, with nothing since
};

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

// Whether every byte is below 0x80: such bytes are text as they are, in UTF-8 and in Latin-1.
bool IsAscii(QByteArrayView s);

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
    bool m_suffix = false; // a star and then plain ASCII: only the name's end decides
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
    // Puts the names from `first` on in name order: Latin letters without case, then bytes.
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
//   files:   the regular files that match the mask and are not hidden. A read-only file passes
//            as well as a writable one, so no status call is made for them.
//   folders: the folders that are not hidden (so no "." and ".."); read-only ones among them,
//            which EnterSubDir tells apart when the walk comes to them.
// Each in name order. Links and special files are neither.
class WalkReader {
public:
    explicit WalkReader(const QByteArray& mask);
    // Reads the folder open as `fd` and closes it (-1: an unreadable folder, nothing to read),
    // unless keepOpen: a walk that holds it as the way back closes it itself.
    // `files` is replaced; the folders are appended to `folders`.
    // `whole`: the file system fills each read while entries are left (WalkPlace::ReadsWhole), so
    // a read that leaves room for the longest entry was the last, and the empty read that would
    // say so is not made.
    void Read(int fd, NameList& files, NameList& folders, bool keepOpen = false, bool whole = false);

private:
    NameMask m_mask;
    std::vector<std::uint64_t> m_buffer; // aligned for the records the kernel writes
};

} // namespace platform
