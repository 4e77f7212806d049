#pragma once
// The one place where a system error becomes words a user reads: Ukrainian, saying the cause
// (too many open files, the name too long, no room on the disk...), never a bare number.
#include <QString>

namespace platform {

QString ErrnoText(int err);

} // namespace platform
