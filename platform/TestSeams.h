#pragma once
// Every seam of the platform layer through which tests make the system behave as they need:
// fail a step, refuse a flag, fix the clocks. The program itself never calls these.
#include <QByteArray>
#include <QDateTime>

#include <cstdint>
#include <functional>

namespace platform {

// Called before every change of directory with the path asked for. Returning an errno makes the
// change fail with that errno (nothing changes); returning 0 lets it go on. An empty function
// removes the seam.
using ChangeDirFault = std::function<int(const QByteArray& path)>;
void SetChangeDirFault(ChangeDirFault fault);

// Acts as a file system that refuses the no-replace flag of renameat2 (RenameNoReplaceAt then
// takes the name with a link or a placeholder first).
void SetNoReplaceRenameRefused(bool refused);

// The source of NowLocal(); an empty source restores the system clock.
using NowSource = std::function<QDateTime()>;
void SetNowSource(NowSource source);

// The source of GetTickCount(); an empty source restores the monotonic clock.
using TickSource = std::function<std::uint32_t()>;
void SetTickSource(TickSource source);

} // namespace platform
