#pragma once
// A native Wayland session, where no program may have a taskbar entry of its own: the main
// window carries the program's one entry and shows the application's title (a Wayland window
// has one text, which the taskbar and the caption both show); every other window is a child of
// the main window, so the compositor keeps it above the main window and minimises and restores
// it with it; and a window whose design gives no caption gets a blank one, not the program's
// name. On any other platform every call does nothing.
class QString;
class QWidget;

namespace Wayland {

bool Active();

// Before each mapping of a window of the program.
void PrepareWindow(QWidget* form, QWidget* mainForm);

// The text of the program's entry: the main window's title.
void SetEntryTitle(QWidget* mainForm, const QString& title);

} // namespace Wayland
