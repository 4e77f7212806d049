#pragma once
// What can be done to the items of the Trash: restore, delete for good, empty. Works on path
// bytes; every failure throws Exception with a Ukrainian message, and a failure half-way leaves
// each trash consistent: no item without its info file, no info file without its item.
//
// Besides the user's own Trash ($XDG_DATA_HOME/Trash) every mounted volume may hold one for the
// user, $topdir/.Trash/$uid (only under a real folder with the sticky bit) or $topdir/.Trash-$uid
// (a real folder owned by the user). Their info files give paths relative to $topdir.
#include <QByteArray>
#include <QDateTime>
#include <QString>

#include "ShellNamespace.h"

#include <functional>
#include <vector>

namespace Shell {

struct TrashPlace {
    QByteArray dir;    // the trash folder: files/ and info/ are in it
    QByteArray topdir; // the volume's top for relative paths; empty for the home trash
    bool operator==(const TrashPlace&) const = default;
};

// The user's trash folders: the home trash first, then those of other volumes that pass the
// safety checks.
std::vector<TrashPlace> TrashPlaces();

// The original absolute path an info file's Path gives, in a trash whose volume top is topdir
// (empty for the home trash, which takes absolute paths only). Empty when the path is unusable: a
// relative one where none is allowed, or one with ".", ".." or empty steps.
QByteArray TrashOriginalPath(const QByteArray& infoPath, const QByteArray& topdir);

// Where an item of a trash may go back: its original path when that lies inside the trash's
// volume (under topdir; any absolute path for the home trash, whose topdir is empty), else empty.
// An info file of a volume's trash is anyone's bytes: it must not send an item elsewhere.
QByteArray TrashRestoreTarget(const QByteArray& original, const QByteArray& topdir);

// Reads an info file, only when it is a small regular file (a FIFO in its place never blocks).
TrashInfo ReadTrashInfoFile(const QByteArray& file);

struct TrashEntry {
    TrashPlace place;
    QByteArray name;     // in files/
    QByteArray original; // absolute; empty when the info file is missing or unusable
    QDateTime deleted;   // invalid when not known
    QByteArray File() const;
    QByteArray InfoFile() const;
};

// The entry of a path in the files folder of one of TrashPlaces() (or of the places given, for
// many items at once); false for any other path.
bool TrashEntryOf(const QByteArray& path, TrashEntry& out);
bool TrashEntryOf(const QByteArray& path, const std::vector<TrashPlace>& places, TrashEntry& out);

// Something, even a broken link, is at the path.
bool PathTaken(const QByteArray& path);

// A name for a file that is free in dir: "name (2).ext", "name (3).ext"... A folder or a file
// without an extension gets the number at the end. Empty when none can be found.
QByteArray FreeName(const QByteArray& dir, const QByteArray& name, bool folder);

// Throws, saying why, when target is no place for the item to go back to: an item of a volume's
// trash goes back only inside that volume (no link on the way leading out of it either).
void CheckRestoreTarget(const TrashEntry& entry, const QByteArray& target);

// Puts the item back at target (its original path, or a free name beside it), making the
// folders on the way that are gone. Never replaces: a taken name throws and changes nothing.
// Across file systems it is copied and then removed from the Trash.
void RestoreTrashItem(const TrashEntry& entry, const QByteArray& target);
// Deletes the item (a folder with all it holds, at any depth; links are removed, never followed)
// and its info file. It never crosses into another file system mounted in it: that stops it
// before anything is deleted, naming the mount. A failure at any step leaves the item (what is
// left of it) in the Trash with its info file.
void DeleteTrashItem(const TrashEntry& entry);
// Deletes every item of every trash folder, and info files left without their items.
void EmptyTrash();

} // namespace Shell
