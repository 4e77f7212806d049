#pragma once
// What the list does to files: rename without overwriting, move to the Trash, open, launch.
// Every operation works on path bytes, so names that are not UTF-8 survive untouched.
// Failures throw Exception with a Ukrainian message.
#include <QByteArray>
#include <QString>
#include <QUrl>

namespace Shell {

// Checks a name the user typed; throws when it cannot be a file name.
void CheckNewName(const QString& name);
// Renames dir/oldName to dir/newName atomically, never replacing an existing entry.
void RenameNoReplace(const QByteArray& dir, const QByteArray& oldName, const QString& newName);
// The same to the bytes newRaw, which the user sees as shownNew (a name that is not UTF-8 keeps
// the bytes the user did not edit).
void RenameNoReplace(const QByteArray& dir, const QByteArray& oldName, const QByteArray& newRaw, const QString& shownNew);
// Moves a file or folder to the Trash (GIO: the home Trash, or the volume's own).
void MoveToTrash(const QByteArray& path, const QString& shownName);
// A file URL that keeps every byte of the path.
QUrl FileUrl(const QByteArray& path);
// Opens a file with the desktop's default application for its content type, through GIO (no
// helper program). Says why when it cannot: no application for the type (a font: no font
// viewer), GIO missing, the application failing to start. A desktop entry, by name or content,
// is opened as text, never handed to the default opener.
void OpenFile(const QByteArray& path, const QString& shownName);
// Opens a font file in the desktop's font viewer (the default application for its type).
void OpenFont(const QByteArray& path, const QString& shownName);
// Starts the application of a desktop entry of the application menus through GIO, never
// through a shell.
void LaunchDesktopEntry(const QByteArray& file, const QString& shownName);
// A desktop entry by its name. Such a file is never handed to the default opener, which may run it.
bool IsDesktopEntryName(const QByteArray& path);
// Opens a desktop entry lying in a folder. It is launched only when it can be trusted, as
// desktops decide it: a regular file (a symbolic link is not followed to decide), executable by
// its owner, owned by the user or by root; and what runs is the very file that was checked. Any
// other, and any that lies in a trash folder at any depth (see InTrash), opens as the text it is.
void OpenDesktopEntryFile(const QByteArray& path, const QString& shownName);
// The file lies in a trash folder, at any depth, by where it really is (links on the way followed):
// the user's Trash, a volume's .Trash-$uid or .Trash/$uid. Nothing there is ever launched.
bool InTrash(const QByteArray& path);
// Opens a file as plain text, with the desktop's program for text files.
void OpenAsText(const QByteArray& path, const QString& shownName);

} // namespace Shell
