#pragma once
// Every seam of the shell core through which tests make the system behave as they need: a
// folder that cannot be read, the volumes there are, a step of a Trash operation that fails,
// GIO missing. The program itself never calls these. The platform's own are in TestSeams.h.
#include <QByteArray>
#include <QString>

#include <functional>
#include <vector>

namespace Shell {

// Makes reading a folder fail as the system would for a user without the right (root reads
// every folder): the hook returns an errno for a path, or 0 to read it. Empty removes it.
using FolderReadFault = std::function<int(const QByteArray& path)>;
void SetFolderReadFault(FolderReadFault fault);

// The tops of the mounted volumes to look at instead of the mount table (each is taken as
// another volume). An empty function goes back to the mount table.
using TrashTopDirsSource = std::function<std::vector<QByteArray>()>;
void SetTrashTopDirsSource(TrashTopDirsSource source);

// The n-th file-system change of a Trash operation from now (creating, renaming, removing,
// copying a file's data) fails with EIO; 0 for none. TrashStepsTaken counts the changes since
// the last call.
void SetTrashStepFault(int n);
int TrashStepsTaken();

} // namespace Shell

namespace Shell::Gio {

// Acts as if GIO could not be loaded, for the reason given; empty undoes it.
void SetMissingForTests(const QString& why);

} // namespace Shell::Gio
