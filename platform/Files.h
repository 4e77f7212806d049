#pragma once
// Files: the process's current directory and the enumeration of a directory by name pattern with
// the attribute bits of the program's filters. Names are bytes, as the file system holds them.
#include <QByteArray>

#include <cstdint>
#include <functional>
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

// Wildcard matching of a name against a mask: case-insensitive, "*" any run, "?" one character,
// nothing else is special. A mask ending in ".*" also matches a name that has no dot there, so
// "*.*" matches every name; a mask ending in "." matches only names without a dot. Names and
// masks that are valid UTF-8 are compared by characters, others by bytes.
bool MatchesMask(const QByteArray& name, const QByteArray& mask);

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
