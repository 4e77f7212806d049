#include "TApplication.h"

#include "Accessibility.h"
#include "Dialogs.h"
#include "Exception.h"
#include "FontMapping.h"
#include "PlainText.h"
#include "Prefetch.h"
#include "TForm.h"
#include "Wayland.h"
#include "WindowSystem.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QElapsedTimer>
#include <QStyle>
#include <QTimer>
#include <QWindow>
#include <algorithm>

TApplication* Application = nullptr;

namespace {

// The skin's colours are the program's own: one light palette whatever the desktop theme, every
// role of every group set, so that no theme fills in a colour of its own.
QPalette FixedPalette()
{
    const QPalette base = QApplication::style()->standardPalette();
    QPalette p;
    for (int g = 0; g < QPalette::NColorGroups; ++g) {
        const auto group = QPalette::ColorGroup(g);
        for (int r = 0; r < QPalette::NColorRoles; ++r) {
            const auto role = QPalette::ColorRole(r);
            p.setBrush(group, role, base.brush(group, role));
        }
    }
    return p;
}

// The window of the program's taskbar entry. Closing the entry closes the main window, which
// ends the program as its own close button does.
class AppWindow : public QWindow {
public:
    using QWindow::QWindow;

protected:
    bool event(QEvent* e) override
    {
        if (e->type() == QEvent::Close) {
            e->ignore(); // the entry stays until the program ends
            QTimer::singleShot(0, Application, [] {
                if (Application && Application->MainForm())
                    Application->MainForm()->Close();
            });
            return true;
        }
        return QWindow::event(e);
    }
};

// A window of the program that a window manager manages: not a menu, tip or splash of Qt's.
bool IsManagedWindow(const QWidget* w)
{
    if (!w->isWindow())
        return false;
    const Qt::WindowType type = w->windowType();
    return type == Qt::Window || type == Qt::Dialog || type == Qt::Sheet || type == Qt::Tool;
}

} // namespace

TApplication::TApplication()
{
    Application = this;
    if (qApp) {
        qApp->installEventFilter(this); // every window of the program, the toolkit's or Qt's
        qApp->setQuitOnLastWindowClosed(false); // only the main window ends the program
        QApplication::setStyle(QStringLiteral("Fusion")); // the same look on every desktop
        QApplication::setPalette(FixedPalette());
    }
    InstallFontSubstitutions();
    InstallAccessibility();
    PlainText::Install(); // outside text is never taken as markup
    // The layouts' own face is the default too: boxes, menus and tips look like the windows, and
    // elements made before their layout font is set measure with a face already loaded.
    if (qApp)
        QApplication::setFont(LayoutFont(QStringLiteral("MS Sans Serif"), -11));
}

TApplication::~TApplication()
{
    Prefetch::Finish(); // no decoding left running while the windows go
    if (qApp)
        qApp->removeEventFilter(this);
    delete m_appWindow;
    m_appWindow = nullptr;
    while (!m_forms.empty()) {
        TForm* form = m_forms.back();
        m_forms.pop_back();
        delete form;
    }
    if (Application == this)
        Application = nullptr;
}

void TApplication::Initialize()
{
    // No component object system to start on this platform.
}

void TApplication::Adopt(TForm* form)
{
    m_forms.push_back(form);
    m_log << QString::fromLatin1(form->metaObject()->className());
    QObject::connect(form, &QObject::destroyed, this, [this, form] {
        m_forms.erase(std::remove(m_forms.begin(), m_forms.end(), form), m_forms.end());
        if (m_mainForm == form)
            m_mainForm = nullptr;
    });
}

void TApplication::Free(TForm* form)
{
    m_log << QLatin1Char('~') + QString::fromLatin1(form->metaObject()->className());
    delete form; // the destroyed() connection drops it from the list
}

void TApplication::MainFormCreated()
{
    m_mainForm->winId();
    // Every other window and box shows the program's picture, not the icon theme's generic one.
    if (QApplication::windowIcon().isNull() && !m_mainForm->windowIcon().isNull())
        QApplication::setWindowIcon(m_mainForm->windowIcon());
    if (!m_title.isEmpty())
        m_mainForm->setWindowIconText(m_title);
    Wayland::SetEntryTitle(m_mainForm, m_title);
    if (Wayland::Active())
        connect(qApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* w) {
            // No compositor tells a program that its minimised window came back; the main
            // window's getting the focus again does.
            if (!m_hidden.empty() && m_mainForm && w == m_mainForm->windowHandle())
                ShowHiddenForms();
        });
}

void TApplication::CreateApplicationWindow()
{
    if (m_appWindow || !WindowSystem::IsX11())
        return;
    // The program's one taskbar entry: listed by the window manager, never drawn.
    auto* w = new AppWindow();
    w->setFlags(Qt::Window | Qt::FramelessWindowHint);
    w->setGeometry(0, 0, 1, 1);
    if (m_mainForm)
        w->setIcon(m_mainForm->windowIcon());
    w->create();
    WindowSystem::EmptyShape(w);
    WindowSystem::QuietCaption(w); // the clock ticks in its caption
    WindowSystem::SetCaption(w, m_title);
    connect(w, &QWindow::windowStateChanged, this, [this](Qt::WindowState s) { AppWindowStateChanged(s); });
    WindowSystem::WatchFocus([this](QWindow* window, bool in, bool away) { return FocusMoved(window, in, away); });
    m_appWindow = w;
    if (m_mainForm)
        m_mainForm->setWindowIconText(QString());
    w->show();
    // Windows shown before the entry existed are owned by it from now on.
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->isVisible() && IsManagedWindow(top))
            ShownWindow(top);
}

bool TApplication::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FontChange) {
        // The font a layout sets on an element, renamed before any text is measured with it:
        // its parts hear of the new font first, and some measure at once.
        auto* w = qobject_cast<QWidget*>(watched);
        while (w && !w->testAttribute(Qt::WA_SetFont) && !w->isWindow())
            w = w->parentWidget();
        if (w && w->testAttribute(Qt::WA_SetFont)) {
            QFont f = w->font();
            if (NameSubstituteFaces(f))
                w->setFont(f);
        }
    }
    if (event->type() == QEvent::Show || event->type() == QEvent::ShowToParent) {
        auto* w = qobject_cast<QWidget*>(watched);
        if (w && IsManagedWindow(w) && w->windowHandle() && WindowSystem::IsX11()) {
            if (event->type() == QEvent::Show)
                PrepareShowing(w); // before the window is mapped
            else
                ShownWindow(w); // just after: Qt rewrites the owner of a plain window at mapping
        }
    }
    return QObject::eventFilter(watched, event);
}

void TApplication::PrepareShowing(QWidget* window)
{
    // Every window but the entry's own stays out of the taskbar, dialogs and boxes included.
    WindowSystem::SkipTaskbar(window->windowHandle());
}

void TApplication::ShownWindow(QWidget* window)
{
    if (!m_appWindow)
        return;
    // Owned by the window it was opened over, else by the entry: a taskbar shows the entry as
    // the program's while any of them is active, and the window manager minimises them with it.
    QWindow* owner = window->windowHandle()->transientParent();
    if (!owner || owner == window->windowHandle() || !owner->isVisible())
        owner = m_appWindow;
    WindowSystem::SetTransientFor(window->windowHandle(), owner);
}

int TApplication::Run()
{
    CreateApplicationWindow();
    if (m_mainForm)
        m_mainForm->Show();
    return qApp->exec();
}

void TApplication::Terminate()
{
    emit Terminated();
    qApp->quit();
}

namespace {

// The windows given, bottom first as the window manager stacks them.
std::vector<QWidget*> Stacked(const std::vector<QWidget*>& widgets)
{
    QList<QWindow*> windows;
    for (QWidget* f : widgets)
        if (f->windowHandle())
            windows << f->windowHandle();
    std::vector<QWidget*> ordered;
    for (QWindow* w : WindowSystem::StackingOrder(windows))
        for (QWidget* f : widgets)
            if (f->windowHandle() == w)
                ordered.push_back(f);
    return ordered;
}

// A dialog in its own modal loop: hiding it would end the loop, so it is minimised instead.
bool InModalLoop(const QWidget* w) { return qobject_cast<const QDialog*>(w) && w->isModal(); }

} // namespace

void TApplication::HideForms()
{
    std::vector<QWidget*> shown;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && IsManagedWindow(w) && (m_appWindow || w != m_mainForm))
            shown.push_back(w);
    m_hidden.clear();
    for (QWidget* w : Stacked(shown))
        m_hidden.emplace_back(w);
    m_minimizing = true;
    m_focusLeft = nullptr;
    for (QWidget* w : Stacked(shown)) {
        if (InModalLoop(w))
            w->setWindowState(w->windowState() | Qt::WindowMinimized);
        else
            w->hide();
    }
    m_minimizing = false;
}

void TApplication::ShowHiddenForms()
{
    const std::vector<QPointer<QWidget>> hidden = std::move(m_hidden);
    m_hidden.clear();
    std::vector<QWidget*> shown;
    m_minimizing = true;
    for (const QPointer<QWidget>& w : hidden) {
        if (!w)
            continue;
        // Shown back as it was, however the window manager had minimised it meanwhile.
        if (w->windowState() & Qt::WindowMinimized)
            w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
        // Mapped without taking the focus (xfwm4 would focus each one a moment later, over the
        // order asked below): the activations below give it.
        if (QWindow* handle = w->windowHandle())
            handle->setProperty("_q_showWithoutActivating", true);
        w->show();
        if (QWindow* handle = w->windowHandle())
            handle->setProperty("_q_showWithoutActivating", QVariant());
        shown.push_back(w);
    }
    // The window manager stacks windows as it maps them, not always in the order asked; once
    // they are on screen (or a moment has passed) they are raised bottom first.
    QElapsedTimer waited;
    waited.start();
    const auto exposed = [&] {
        return std::all_of(shown.begin(), shown.end(),
                           [](QWidget* f) { return !f->windowHandle() || f->windowHandle()->isExposed(); });
    };
    while (!exposed() && waited.elapsed() < 1500)
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 10);
    QWindow* target = Restack(shown);
    // Until the window manager has stacked and activated them as asked (or a moment has passed): the
    // entry's own activation, which comes with its restoring, must not restack them from an order
    // the window manager has not yet made.
    QList<QWindow*> order;
    for (QWidget* f : shown)
        if (f->windowHandle())
            order << f->windowHandle();
    waited.restart();
    while (!WindowSystem::Settled(order, target) && waited.elapsed() < 1000)
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 10);
    m_focusLeft = nullptr;
    m_minimizing = false;
}

QWindow* TApplication::Restack(const std::vector<QWidget*>& bottomFirst)
{
    QWindow* modal = QGuiApplication::modalWindow();
    // Each one brought forward as the taskbar would: the window manager's own heuristics for
    // windows just mapped would otherwise decide their order.
    for (QWidget* f : bottomFirst)
        if (f->windowHandle() != modal && !WindowSystem::Activate(f->windowHandle()))
            f->raise();
    QWindow* target = modal;
    if (!target && !bottomFirst.empty())
        target = bottomFirst.back()->windowHandle();
    if (target && !WindowSystem::Activate(target))
        target->requestActivate();
    WindowSystem::Flush();
    return target;
}

void TApplication::Minimize()
{
    m_minimizeQueued = false;
    if (m_appWindow) {
        if (m_appWindow->windowStates() & Qt::WindowMinimized)
            return;
        HideForms();
        if (WindowSystem::Minimised(m_appWindow))
            return; // the window manager minimised it itself
        m_appWindow->showMinimized();
        WindowSystem::Flush();
        return;
    }
    // Where the main window carries the entry, it is minimised and the others go with it.
    if (!m_mainForm)
        return;
    HideForms();
    m_mainForm->showMinimized();
}

void TApplication::WindowMinimized()
{
    if (!m_appWindow || m_minimizing || m_minimizeQueued)
        return;
    // Once the window manager is done with its own minimising (it may take the other windows
    // down with the one it was asked for).
    m_minimizeQueued = true;
    QTimer::singleShot(0, this, [this] {
        if (m_minimizeQueued)
            Minimize();
    });
}

void TApplication::MainFormRestored()
{
    // Wayland reports a minimised window as restored at once: the focus says when it is back.
    if (!m_appWindow && !m_hidden.empty() && !Wayland::Active())
        ShowHiddenForms();
}

void TApplication::AppWindowStateChanged(int state)
{
    if (state & Qt::WindowMinimized) {
        if (m_hidden.empty())
            HideForms(); // the entry was minimised from the taskbar
    } else if (!m_hidden.empty()) {
        ShowHiddenForms();
    }
}

bool TApplication::FocusMoved(QWindow* window, bool in, bool away)
{
    if (window != m_appWindow) {
        // Remembered only when it left a window still shown, for a place the server has not yet
        // given to another program: a window the program hides or closes hands the focus on.
        const bool shown = window->isVisible() && !(window->windowStates() & Qt::WindowMinimized);
        m_focusLeft = in || away || !shown ? nullptr : window;
        return false;
    }
    // The entry's focus is the program's alone: Qt would hand it on to a modal window, and bring
    // that back while the window manager is minimising it.
    if (!in)
        return true;
    // The focus went straight from a shown window of the program to its entry. Either a taskbar
    // that knows no owners activated the entry of the active program (a click on it minimises the
    // program, as on any other entry) or the window manager is minimising that window and handed
    // the focus on first (xfwm4 does so before it unmaps the window): the program goes into its
    // entry either way. Both are told from the server's own answers, whatever the wakes.
    QWindow* was = m_focusLeft;
    m_focusLeft = nullptr;
    if (was && was->isVisible() && m_hidden.empty() && !m_minimizing) {
        m_toggled = true;
        QTimer::singleShot(0, this, [this] {
            // Not when the window manager minimised the entry itself meanwhile (it hands the
            // focus to it first too): the program is in its entry already.
            if (!m_minimizing && m_hidden.empty())
                Minimize();
            m_toggled = false;
        });
    } else {
        QTimer::singleShot(0, this, [this] { AppWindowActivated(); });
    }
    return true;
}

void TApplication::AppWindowActivated()
{
    if (m_minimizing || m_toggled || !m_hidden.empty())
        return;
    BringToFront();
}

void TApplication::BringToFront()
{
    if (m_minimizing)
        return;
    // Windows minimised on their own stay so: the entry also takes the focus the window manager
    // hands back when one of them goes, before Qt knows it went (activating it would bring it back).
    std::vector<QWidget*> shown;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && IsManagedWindow(w) && !(w->windowState() & Qt::WindowMinimized)
            && !WindowSystem::Minimised(w->windowHandle()))
            shown.push_back(w);
    Restack(Stacked(shown));
}

void TApplication::SetTitle(const QString& title)
{
    if (title == m_title)
        return;
    m_title = title;
    if (m_appWindow) {
        WindowSystem::SetCaption(m_appWindow, title);
        WindowSystem::Flush(); // the clock ticks on screen with or without input
    } else if (m_mainForm) {
        m_mainForm->setWindowIconText(title);
        Wayland::SetEntryTitle(m_mainForm, title);
    }
    emit TitleChanged(title);
}

void TApplication::ShowException(const std::exception& e)
{
    const auto* ours = dynamic_cast<const Exception*>(&e);
    const QString message = ours ? ours->Message() : QString::fromLocal8Bit(e.what());
    ShowErrorBox(ExceptionBoxText(message));
}
