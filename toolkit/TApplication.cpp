#include "TApplication.h"

#include "Accessibility.h"
#include "Dialogs.h"
#include "Exception.h"
#include "FontMapping.h"
#include "Prefetch.h"
#include "TForm.h"
#include "Wayland.h"
#include "WindowSystem.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QStyle>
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

} // namespace

TApplication::TApplication()
{
    Application = this;
    if (qApp) {
        qApp->setQuitOnLastWindowClosed(false); // only the main window ends the program
        QApplication::setStyle(QStringLiteral("Fusion")); // the same look on every desktop
        QApplication::setPalette(FixedPalette());
    }
    InstallFontSubstitutions();
    InstallAccessibility();
    // The layouts' own face is the default too: boxes, menus and tips look like the windows, and
    // elements made before their layout font is set measure with a face already loaded.
    if (qApp)
        QApplication::setFont(LayoutFont(QStringLiteral("MS Sans Serif"), -11));
}

TApplication::~TApplication()
{
    Prefetch::Finish(); // no decoding left running while the windows go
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
    auto* w = new QWindow();
    w->setFlags(Qt::Window | Qt::FramelessWindowHint);
    w->setGeometry(0, 0, 1, 1);
    if (m_mainForm)
        w->setIcon(m_mainForm->windowIcon());
    w->create();
    WindowSystem::EmptyShape(w);
    WindowSystem::SetCaption(w, m_title);
    connect(w, &QWindow::windowStateChanged, this, [this](Qt::WindowState s) { AppWindowStateChanged(s); });
    connect(w, &QWindow::activeChanged, this, [this, w] {
        if (w->isActive())
            BringToFront();
    });
    m_appWindow = w;
    if (m_mainForm)
        m_mainForm->setWindowIconText(QString());
    w->show();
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

// The forms given, bottom first as the window manager stacks them.
std::vector<TForm*> Stacked(const std::vector<TForm*>& forms)
{
    QList<QWindow*> windows;
    for (TForm* f : forms)
        if (f->windowHandle())
            windows << f->windowHandle();
    std::vector<TForm*> ordered;
    for (QWindow* w : WindowSystem::StackingOrder(windows))
        for (TForm* f : forms)
            if (f->windowHandle() == w)
                ordered.push_back(f);
    return ordered;
}

} // namespace

void TApplication::HideForms()
{
    std::vector<TForm*> shown;
    for (TForm* f : m_forms)
        if (f->isVisible() && (m_appWindow || f != m_mainForm))
            shown.push_back(f);
    m_hidden = Stacked(shown);
    m_minimizing = true;
    for (TForm* f : m_hidden)
        f->hide();
    m_minimizing = false;
}

void TApplication::ShowHiddenForms()
{
    const std::vector<TForm*> forms = std::move(m_hidden);
    m_hidden.clear();
    std::vector<TForm*> shown;
    m_minimizing = true;
    for (TForm* f : forms) {
        if (std::find(m_forms.begin(), m_forms.end(), f) == m_forms.end())
            continue;
        f->show();
        shown.push_back(f);
    }
    // The window manager stacks windows as it maps them, not always in the order asked; once
    // they are on screen (or a moment has passed) they are raised bottom first.
    QElapsedTimer waited;
    waited.start();
    const auto exposed = [&] {
        return std::all_of(shown.begin(), shown.end(),
                           [](TForm* f) { return !f->windowHandle() || f->windowHandle()->isExposed(); });
    };
    while (!exposed() && waited.elapsed() < 1500)
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 10);
    m_minimizing = false;
    Restack(shown);
}

void TApplication::Restack(const std::vector<TForm*>& bottomFirst)
{
    QWindow* modal = QGuiApplication::modalWindow();
    // Each one brought forward as the taskbar would: the window manager's own heuristics for
    // windows just mapped would otherwise decide their order.
    for (TForm* f : bottomFirst)
        if (f->windowHandle() != modal && !WindowSystem::Activate(f->windowHandle()))
            f->raise();
    QWindow* target = modal;
    if (!target && !bottomFirst.empty())
        target = bottomFirst.back()->windowHandle();
    if (target && !WindowSystem::Activate(target))
        target->requestActivate();
    WindowSystem::Flush();
}

void TApplication::Minimize()
{
    if (m_appWindow) {
        if (m_appWindow->windowStates() & Qt::WindowMinimized)
            return;
        HideForms();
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

void TApplication::BringToFront()
{
    if (m_minimizing)
        return;
    // Windows minimised on their own stay so: the entry also takes the focus the window manager
    // hands back when one of them goes.
    std::vector<TForm*> shown;
    for (TForm* f : m_forms)
        if (f->isVisible() && !(f->windowState() & Qt::WindowMinimized))
            shown.push_back(f);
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
