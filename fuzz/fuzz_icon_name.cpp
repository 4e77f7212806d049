// An Icon= value is anyone's text: what the list may look up must be an absolute path (read only
// as a small regular file) or a plain theme name that cannot climb out of the theme (no "/", no
// ".."), and anything else nothing. The same holds for what the launcher reader gives.
#include "FuzzInput.h"
#include "ShellNamespace.h"

#include <cstdlib>

namespace {

// What a theme lookup may be given, by the rule stated whole.
bool Usable(const QString& icon)
{
    if (icon.isEmpty())
        return true;
    if (icon.contains(QChar(0)))
        return false;
    if (icon.startsWith(u'/'))
        return true;
    return !icon.contains(u'/') && !icon.contains(QLatin1String("..")) && icon != u".";
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzInput in(data, size);
    const QString value = QString::fromUtf8(in.Part(255));
    const QString icon = Shell::UsableIconName(value);
    // Either the value as given, or nothing; never a changed value.
    if (!icon.isEmpty() && icon != value)
        std::abort();
    if (!Usable(icon) || Shell::UsableIconName(icon) != icon)
        std::abort();
    // A value the rule allows is never refused.
    if (icon.isEmpty() && !value.isEmpty() && Usable(value))
        std::abort();
    // Through a whole desktop entry: the icon the reader gives keeps the rule.
    const QByteArray entry = "[Desktop Entry]\nName=x\nIcon=" + in.Rest(4096);
    Shell::Launcher launcher;
    if (Shell::ParseLauncher(entry, launcher) && !Usable(launcher.icon))
        std::abort();
    return 0;
}
