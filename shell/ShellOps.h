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
// Moves a file or folder to the Trash (GIO: the home Trash, or the volume's own).
void MoveToTrash(const QByteArray& path, const QString& shownName);
// A file URL that keeps every byte of the path.
QUrl FileUrl(const QByteArray& path);
// Opens a file with the desktop's default application.
void OpenFile(const QByteArray& path, const QString& shownName);
// Starts the application of a desktop entry through GIO, never through a shell.
void LaunchDesktopEntry(const QByteArray& file, const QString& shownName);
bool IsDesktopEntryFile(const QByteArray& path);

} // namespace Shell
