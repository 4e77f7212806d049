#include "TApplication.h"

#include "Dialogs.h"
#include "Exception.h"
#include "Fonts.h"
#include "Prefetch.h"
#include "TForm.h"

#include <QApplication>
#include <algorithm>

TApplication* Application = nullptr;

TApplication::TApplication()
{
    Application = this;
    if (qApp) {
        qApp->setQuitOnLastWindowClosed(false); // only the main window ends the program
        QApplication::setStyle(QStringLiteral("Fusion")); // the same look on every desktop
    }
    InstallFontSubstitutions();
    // The layouts' own face is the default too: boxes, menus and tips look like the windows, and
    // elements made before their layout font is set measure with a face already loaded.
    if (qApp)
        QApplication::setFont(LayoutFont(QStringLiteral("MS Sans Serif"), -11));
}

TApplication::~TApplication()
{
    Prefetch::Finish(); // no decoding left running while the windows go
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
}

int TApplication::Run()
{
    if (m_mainForm)
        m_mainForm->Show();
    return qApp->exec();
}

void TApplication::Terminate()
{
    emit Terminated();
    qApp->quit();
}

void TApplication::Minimize()
{
    if (m_mainForm)
        m_mainForm->showMinimized();
}

void TApplication::SetTitle(const QString& title)
{
    if (title == m_title)
        return;
    m_title = title;
    if (m_mainForm)
        m_mainForm->setWindowIconText(title);
    emit TitleChanged(title);
}

void TApplication::ShowException(const std::exception& e)
{
    const auto* ours = dynamic_cast<const Exception*>(&e);
    const QString message = ours ? ours->Message() : QString::fromLocal8Bit(e.what());
    ShowErrorBox(ExceptionBoxText(message));
}
