#pragma once
// A reference enumeration of the current directory with the attribute bits of the program's
// filters, for the tests of the walk's own reading of folders (WalkReader) and of the name order.
// Plain where the program is fast (its order is written out again here); it shares only the
// name mask with the program, which has a reference of its own. Nothing in the program uses it.
#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace refscan {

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

struct FindEntry {
    QByteArray name;
    std::uint32_t attr = 0;
};

// The entries whose names match the mask, minus those that carry any of hidden, system, volume
// label or directory that the allowance does not include, in name order. The directory is read
// whole on construction. A directory that cannot be read yields no entries. Entries with a bit
// outside `keep` are left out before they cost a status call.
class FindScan {
public:
    FindScan(const QByteArray& mask, std::uint32_t allowance, std::uint32_t keep = ~0u);
    bool Next(FindEntry& out);
    // How many entries it read from the directory, matching or not.
    std::size_t EntriesSeen() const { return m_seen; }

private:
    std::vector<FindEntry> m_entries;
    std::size_t m_next = 0;
    std::size_t m_seen = 0;
};

} // namespace refscan
