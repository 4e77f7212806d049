// Desktop entries on the desktop are anyone's bytes: the reader must take them all, and give back
// a name and an icon that show as plain text on one line (no control characters, no direction
// overrides), or nothing at all.
#include "ShellNamespace.h"

#include <cstdlib>

namespace {

bool Plain(const QString& s)
{
    if (s.size() > 256 || s != s.trimmed())
        return false;
    for (const QChar c : s) {
        const char16_t u = c.unicode();
        if ((u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069) || u == 0x200E || u == 0x200F)
            return false;
        const auto cat = c.category();
        if (cat == QChar::Other_Control || cat == QChar::Separator_Line || cat == QChar::Separator_Paragraph)
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray text(reinterpret_cast<const char*>(data), qsizetype(size));
    Shell::Launcher launcher;
    const bool ok = Shell::ParseLauncher(text, launcher);
    if (ok && (launcher.name.isEmpty() || !Plain(launcher.name) || !Plain(launcher.icon)))
        std::abort();
    if (!ok && (!launcher.name.isEmpty() || !launcher.icon.isEmpty()))
        std::abort();
    // Without the group header nothing is taken.
    if (ok && !text.contains("[Desktop Entry]"))
        std::abort();
    return 0;
}
