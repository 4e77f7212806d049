#pragma once
// What the readers of the namespace's places share; each place is read by its own unit, and
// ShellNamespace.cpp only resolves roots and dispatches to them.
#include "ShellNamespace.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <vector>

struct stat;

namespace Shell::detail {

QByteArray Env(const char* name);
QByteArray DataHome(); // $XDG_DATA_HOME, or ~/.local/share
bool IsDir(const QByteArray& path);
QByteArray DesktopFolder();
QByteArray DocumentsFolder();

// Display text of file-name bytes; the raw bytes are kept only when the text cannot give them back.
void SetName(Item& item, const char* raw, qsizetype len);
void ApplyStat(Item& item, const struct stat& st);
// The entries of one real folder, unsorted; nothing when it cannot be read.
// expected: how many entries the folder is known to hold; 0 has them counted first.
void ReadFolder(const QByteArray& path, bool statAll, Listing& out, size_t expected = 0);
// Containers first, then natural order of names, from the given index on.
void SortItems(std::vector<Item>& items, size_t from = 0);
// Adds a detail record and gives the value for Item::detail.
int AddDetail(Listing& out, QStringList columns, QString icon = {});
// A place of the namespace (not a file): its name, its root key as bytes and its icon, appended to out.
void AddPlace(Listing& out, ItemKind kind, const char* utf8Name, const QByteArray& key, const char* icon);
// The real path of an open folder, as the system knows it; empty when unknown or deleted.
QByteArray RealPathOf(int fd);

// ParseLauncher on a small regular file (a link to one is followed); false for anything else.
bool ReadLauncher(const QByteArray& path, Launcher& out);
// The folders whose desktop entries show their own names: the desktop and the autostart folders.
bool IsLauncherFolder(const QByteArray& dir);
// Gives the desktop entries among the items of dir, from the given index on, their own names and
// icons; each item still names its file (bytes), so renaming and the Trash act on the file.
void NameLaunchers(const QByteArray& dir, Listing& out, size_t from = 0);

// The readers, one per kind of place.
void ReadDesktop(const Location& loc, bool statAll, Listing& out); // Folders.cpp
void ReadComputer(Listing& out);                                   // Volumes.cpp
void ReadNetwork(Listing& out);                                    // Volumes.cpp
void ReadTrash(const Location& loc, bool statAll, Listing& out);   // Trash.cpp
void ReadStartMenu(Listing& out);                                  // Applications.cpp
void ReadCategory(const Location& loc, Listing& out);              // Applications.cpp
void ReadControlPanel(Listing& out);                               // Applications.cpp
QString CategoryName(const QByteArray& key);                       // empty when unknown
void ReadFonts(Listing& out);                                      // Fonts.cpp
void ReadPrinters(Listing& out);                                   // Printers.cpp
void ReadRecent(Listing& out);                                     // Recent.cpp

} // namespace Shell::detail
