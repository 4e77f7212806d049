#include "Project1.h"

#include "LabR.h"
#include "Memory.h"
#include "PrakR.h"
#include "Prefetch.h"
#include "SoR.h"
#include "TApplication.h"
#include "UVuhid.h"
#include "Unit1.h"
#include "Unit2.h"
#include "Unit3.h"
#include "Unit7.h"
#include "uBrouser.h"
#include "uTitle.h"

#include <QApplication>

void StartUp()
{
    new TApplication;
    Application->Initialize();

    // The splash is owned by the application but built directly, so it does not become the
    // main window. It must reach the screen now, before the loop runs: let the window system
    // expose and paint it, taking no user input.
    fmTitle = new TfmTitle();
    Application->Adopt(fmTitle);
    fmTitle->Show();
    fmTitle->repaint();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);

    Application->SetTitle(QString());
    Application->CreateForm(Form1);
    Application->CreateForm(fmBrouser);
    Application->CreateForm(AboutBox2);
    Application->Free(fmTitle);
    fmTitle = nullptr;
    Application->CreateForm(AboutBox);
    Application->CreateForm(AboutBox1);
    Application->CreateForm(fmBrouser); // a second instance; the first stays, hidden
    Application->CreateForm(Form4);
    Application->CreateForm(Form5);
    Application->CreateForm(Form6);
    Application->CreateForm(Form7);
    Form1->AttachSearch(Form7);
    Application->CreateForm(fmTitle); // a second splash, never shown
}

int RunProgram() { return Application->Run(); }

void ShutDown()
{
    delete Application;
}

int ProgramMain(int argc, char** argv, const std::function<void()>& afterStartUp)
{
    platform::ShareOneArena();
    // Start-up allocates well over this before the first paint; its pages mapped in at once
    // spare a trap into the kernel for each.
    platform::PrepareHeap(768ul << 10);
    Prefetch::StartFontConfiguration(); // meanwhile the application object is made
    // Qt's GLib loop is woken by a system call for every event posted to it, some two hundred
    // while the windows are built; nothing here runs on GLib's loop (GIO is called and answers
    // at once), and Qt's own loop is woken once until it runs. Asked for only while the
    // application is made, so that no program started from here inherits it.
    const bool ownLoop = !qEnvironmentVariableIsSet("QT_NO_GLIB");
    if (ownLoop)
        qputenv("QT_NO_GLIB", "1");
    QApplication qapp(argc, argv);
    if (ownLoop)
        qunsetenv("QT_NO_GLIB");
    QApplication::setApplicationName(QStringLiteral("kvarlet"));
    QApplication::setApplicationVersion(QStringLiteral("1.2.0.0"));
    QApplication::setDesktopFileName(QStringLiteral("kvarlet"));
    StartUp();
    if (afterStartUp)
        afterStartUp();
    const int code = RunProgram();
    ShutDown();
    return code;
}
