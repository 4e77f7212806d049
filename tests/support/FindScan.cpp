/*
 * Reads the current directory in one pass during construction, drops entries by attribute and then
 * by name mask, and sorts what is left. Next only walks that finished list, so later changes in
 * the folder do not show. Attribute bits are gathered step by step and tested against one barred
 * set after each step, which leaves the status call for entries that passed everything cheaper.
 */
#include "FindScan.h"

#include "Files.h"
#include "UniqueFd.h"

#include <algorithm>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace refscan {

namespace {

// Returning unsigned char makes bytes above 0x7F sort after ASCII, even where char is signed.
unsigned char Fold(char c) { return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c - 'A' + 'a') : static_cast<unsigned char>(c); }

// The name order, written plainly: Latin letters without case, then the shorter name, then bytes.
bool NameLess(const QByteArray& a, const QByteArray& b)
{
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        if (Fold(a[i]) != Fold(b[i]))
            return Fold(a[i]) < Fold(b[i]);
    }
    if (a.size() != b.size())
        return a.size() < b.size();
    // The sizes are equal here, so n covers both names. This settles names that differ only in
    // case: "Ab" comes before "aB".
    return std::memcmp(a.constData(), b.constData(), size_t(n)) < 0;
}

} // namespace

FindScan::FindScan(const QByteArray& mask, std::uint32_t allowance, std::uint32_t keep)
{
    platform::UniqueFd fd(::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    DIR* dir = fd.Valid() ? ::fdopendir(fd) : nullptr;
    if (!dir)
        return;
    fd.Release(); // the stream owns it now
    const int dfd = ::dirfd(dir);
    const platform::NameMask matcher(mask);
    // With allowance faDirectory and the default keep this is 0x1E & ~0x10 = 0x0E, so folders pass
    // and dot names do not.
    const std::uint32_t barred = ((faHidden | faSysFile | faVolumeId | faDirectory) & ~allowance) | ~keep;

    while (const dirent* e = ::readdir(dir)) {
        // Counted before any filter, so "." and ".." are included.
        ++m_seen;
        const char* name = e->d_name;
        std::uint32_t attr = name[0] == '.' ? std::uint32_t(faHidden) : 0u;
        if (attr & barred)
            continue;
        unsigned char type = e->d_type;
        struct stat st;
        bool haveStat = false;
        if (type == DT_UNKNOWN) {
            if (::fstatat(dfd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
                continue; // gone meanwhile
            haveStat = true;
            type = IFTODT(st.st_mode);
        }
        switch (type) {
        case DT_DIR: attr |= faDirectory; break;
        case DT_REG: attr |= faArchive; break;
        case DT_LNK: attr |= faSymLink; break;
        default: attr |= faDevice; break;
        }
        if (attr & barred)
            continue;
        const std::size_t len = std::strlen(name);
        if (!matcher.Matches(name, len))
            continue;
        // Links are never followed.
        if (type == DT_DIR || type == DT_REG) {
            // Reached only after the mask matched; a status already fetched for DT_UNKNOWN is
            // reused.
            if (!haveStat && ::fstatat(dfd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
                continue;
            if (!(st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)))
                attr |= faReadOnly;
            if (attr & barred)
                continue;
        }
        m_entries.push_back({QByteArray(name, qsizetype(len)), attr});
    }
    ::closedir(dir);
    std::sort(m_entries.begin(), m_entries.end(), [](const FindEntry& a, const FindEntry& b) { return NameLess(a.name, b.name); });
}

bool FindScan::Next(FindEntry& out)
{
    if (m_next >= m_entries.size())
        return false;
    out = m_entries[m_next++];
    return true;
}

} // namespace refscan
