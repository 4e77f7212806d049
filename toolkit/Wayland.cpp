#include "Wayland.h"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

namespace Wayland {

bool Active()
{
    static const bool wayland = QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
    return wayland;
}

void PrepareWindow(QWidget* form, QWidget* mainForm)
{
    QWindow* w = form->windowHandle();
    if (!Active() || !w)
        return;
    QWindow* main = mainForm ? mainForm->windowHandle() : nullptr;
    if (main && w != main && !w->transientParent())
        w->setTransientParent(main);
    // Qt names an untitled window after the program; a blank title shows nothing.
    if (form->windowTitle().isEmpty())
        w->setTitle(QStringLiteral(" "));
}

void SetEntryTitle(QWidget* mainForm, const QString& title)
{
    if (!Active() || !mainForm || !mainForm->windowHandle())
        return;
    // Set on the window only: the form's own caption stays what its layout says.
    mainForm->windowHandle()->setTitle(title.isEmpty() ? mainForm->windowTitle() : title);
}

} // namespace Wayland
