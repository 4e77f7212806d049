#pragma once
// What the toolkit tells the window manager beyond what Qt says: taskbar entries, border icons,
// blank captions, frame extents before the first mapping, stacking order. X11 only; on any
// other platform (Wayland, offscreen) every call does nothing and every question has no answer.
#include <QList>
#include <QMargins>
#include <QString>

#include <functional>
#include <optional>

class QWindow;

namespace WindowSystem {

// True when the program talks to an X server (the xcb platform).
bool IsX11();

// Keeps a window out of the taskbar. Call before each mapping: the window manager forgets a
// window's states when it is unmapped.
void SkipTaskbar(QWindow* window);

// Asks the window manager for a caption bar with no buttons and no window menu, offering only
// to move the window (no minimise, maximise, resize or close).
void NoBorderIcons(QWindow* window);

// Shows the caption text; an empty text shows a blank caption (Qt would put the program's name
// there, and some window managers a placeholder of their own).
void SetCaption(QWindow* window, const QString& text);

// For a window whose caption changes often (a clock): the program is not woken by the echoes of
// each change. Its state (minimised or not) is still followed, read again whenever the window
// manager maps or unmaps it. Call once the native window exists, before it is shown.
void QuietCaption(QWindow* window);

// The frame the window manager will draw around the window, asked before the window is first
// mapped; nothing where no window manager answers.
std::optional<QMargins> FrameExtents(QWindow* window);

// Nothing of the window is drawn and it takes no input: a window that exists for the taskbar.
void EmptyShape(QWindow* window);

// The windows given, bottom first, in the order the window manager stacks them; windows it does
// not list keep their order at the bottom. Unchanged where there is no such list.
QList<QWindow*> StackingOrder(QList<QWindow*> windows);

// Tells the window manager that the window belongs to another (kept above it, minimised with it,
// and a taskbar shows the owner's entry for it). Qt drops the hint of a plain window at each
// mapping: call after it.
void SetTransientFor(QWindow* window, QWindow* owner);

// Raises and focuses the window as the taskbar does when the user picks it; false where there
// is no window manager to ask.
bool Activate(QWindow* window);

// Whether the window manager holds the window minimised now, asked of the server: Qt learns it
// only a moment later, after what the window manager did meanwhile (such as handing the focus on).
bool Minimised(QWindow* window);

// Whether the window manager has done what was asked of it: the windows given stacked in this
// order (bottom first) and the active window the one given (any when none), asked of the server.
bool Settled(const QList<QWindow*>& bottomFirst, QWindow* active);

// Sends what is queued to the display server at once, with or without input.
void Flush();

// Calls the handler as the X input focus enters or leaves one of the program's windows, as
// the server reports it (Qt reports a focus leaving the program only a while later). On leaving,
// away tells that the server already has the focus on a window of another program. A handler that
// returns true keeps the event from Qt.
void WatchFocus(std::function<bool(QWindow* window, bool in, bool away)> handler);

} // namespace WindowSystem
