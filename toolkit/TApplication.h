#pragma once
// The application object: owns every window, knows the main one, holds the title and shows
// errors that handlers raise.
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <exception>
#include <vector>

class QWidget;
class QWindow;
class TForm;

class TApplication : public QObject {
    Q_OBJECT
public:
    TApplication();
    ~TApplication() override; // destroys every owned window, newest first

    void Initialize();

    // Builds a window owned by the application. The first one built while there is no main
    // window becomes the main window, and its native window is created at once.
    template <class T>
    void CreateForm(T*& reference)
    {
        m_buildingMain = !m_mainForm;
        T* form = new T();
        m_buildingMain = false;
        Adopt(form);
        if (!m_mainForm) {
            m_mainForm = form;
            MainFormCreated();
        }
        reference = form;
    }

    // Takes ownership of a window built directly (it does not become the main window).
    void Adopt(TForm* form);
    // Destroys an owned window at once.
    void Free(TForm* form);

    int Run();
    void Terminate();
    // Hides every shown window of the program into its taskbar entry; restoring the entry
    // brings the same windows back in the same stacking.
    void Minimize();
    // Brings the program's shown windows to the front (what activating its entry does).
    void BringToFront();
    // True while the application's own minimising hides or shows windows back.
    bool Minimizing() const { return m_minimizing; }
    // A shown window was minimised by the window manager: the whole program goes into its entry.
    void WindowMinimized();
    // The window of the program's taskbar entry, where the display server allows one (X11).
    QWindow* ApplicationWindow() const { return m_appWindow; }

    QString Title() const { return m_title; }
    void SetTitle(const QString& title);

    TForm* MainForm() const { return m_mainForm; }
    // True while CreateForm builds the window that will be the main window.
    bool BuildingMainForm() const { return m_buildingMain; }
    // Owned windows, oldest first.
    const std::vector<TForm*>& Forms() const { return m_forms; }
    // Class names of the windows as they were built ("~" before a class destroyed by Free).
    const QStringList& CreationLog() const { return m_log; }

    // The main window went back from minimised (where it carries the entry itself).
    void MainFormRestored();

    // The default exception box.
    void ShowException(const std::exception& e);

signals:
    void TitleChanged(const QString& title);
    void Terminated();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void MainFormCreated();
    void CreateApplicationWindow();
    void AppWindowStateChanged(int state);
    void AppWindowActivated();
    bool FocusMoved(QWindow* window, bool in, bool away);
    void HideForms();
    void ShowHiddenForms();
    // Raises the windows in this order and activates the top one (or the modal window), which it
    // returns.
    QWindow* Restack(const std::vector<QWidget*>& bottomFirst);
    // The program's window shown anew: out of the taskbar, owned by its opener or the entry.
    void PrepareShowing(QWidget* window);
    void ShownWindow(QWidget* window);

    std::vector<TForm*> m_forms;
    TForm* m_mainForm = nullptr;
    bool m_buildingMain = false;
    QString m_title;
    QStringList m_log;
    QWindow* m_appWindow = nullptr;
    std::vector<QPointer<QWidget>> m_hidden; // hidden (or minimised) by minimising, bottom first
    bool m_minimizing = false;
    QPointer<QWindow> m_focusLeft; // the shown window of the program the focus last left, for no other program's
    bool m_toggled = false;         // the entry's click is minimising the program
    bool m_minimizeQueued = false;
};

extern TApplication* Application;

// Runs a handler body; an exception it raises goes to the exception box and the loop goes on.
template <class F>
void Guarded(F&& body)
{
    try {
        body();
    } catch (const std::exception& e) {
        if (Application)
            Application->ShowException(e);
    }
}
