#pragma once
// A virtual X display with a real window manager, and what a test needs to see and drive the
// program there as a user would: window properties, stacking, screen pixels, XTest input.
#include <QImage>
#include <QList>
#include <QMargins>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <xcb/xcb.h>

#include <functional>

class XSession {
public:
    enum class WindowManager { Openbox, Xfwm4 };
    enum class Panel { Tint2, XfcePanel, MatePanel };
    struct PanelButton {
        enum Kind { None, Normal, Active, Iconified } kind;
        QRect where;
    };

    // Starts Xvfb on a display it picks itself and the window manager on it; isOk() tells whether
    // both came up.
    explicit XSession(WindowManager wm = WindowManager::Openbox);
    ~XSession();
    XSession(const XSession&) = delete;
    XSession& operator=(const XSession&) = delete;

    bool isOk() const { return m_connection != nullptr && m_wmReady; }
    QString error() const { return m_error; }
    QString display() const { return m_display; }
    QSize screenSize() const { return m_screen; }

    // Starts a real taskbar at the bottom of the screen; true once its window is managed.
    bool startPanel(Panel panel);
    QRect panelGeometry();
    // The task buttons tint2 shows, left to right, read from its pixels (see the panel's colours).
    QList<PanelButton> tint2Buttons();
    // What programs started on the display get.
    QProcessEnvironment environment() const;

    xcb_atom_t atom(const char* name);
    QList<quint32> values32(xcb_window_t w, const char* property, xcb_atom_t type);
    QList<quint32> atoms(xcb_window_t w, const char* property) { return values32(w, property, XCB_ATOM_ATOM); }
    QByteArray bytes(xcb_window_t w, const char* property);
    QString name(xcb_window_t w);        // _NET_WM_NAME
    QString visibleName(xcb_window_t w); // what the window manager shows (its visible name, else the name)
    bool hasState(xcb_window_t w, const char* state);
    int wmState(xcb_window_t w);          // ICCCM: -1 none, 0 withdrawn, 1 normal, 3 iconic
    bool viewable(xcb_window_t w);
    xcb_window_t transientFor(xcb_window_t w);
    xcb_window_t windowGroup(xcb_window_t w); // WM_HINTS: 0 where none is given
    // A text property as a reader of its type decodes it (STRING as Latin-1, UTF8_STRING), with
    // the name of that type.
    QString text(xcb_window_t w, const char* property, QString* type = nullptr);
    quint32 pid(xcb_window_t w);
    QList<xcb_window_t> clients();        // _NET_CLIENT_LIST
    QList<xcb_window_t> stacking();       // _NET_CLIENT_LIST_STACKING, bottom first
    xcb_window_t activeWindow();
    QRect geometry(xcb_window_t w);       // the client area on the screen
    QMargins frameExtents(xcb_window_t w);
    QRect frame(xcb_window_t w) { return geometry(w).marginsAdded(frameExtents(w)); }

    void move(QPoint p);
    void click(QPoint p, int button = 1);
    void key(quint32 keysym);
    void type(const QString& text); // characters with keys of their own (no shift)
    void sendToRoot(xcb_window_t w, const char* type, quint32 d0 = 0, quint32 d1 = 0, quint32 d2 = 0);
    void activate(xcb_window_t w) { sendToRoot(w, "_NET_ACTIVE_WINDOW", 2, XCB_CURRENT_TIME); }
    void iconify(xcb_window_t w) { sendToRoot(w, "WM_CHANGE_STATE", 3); }
    // Lets the window manager minimise a window that asked it not to, as managers that ignore
    // such requests do.
    void allowEverything(xcb_window_t w);
    QStringList atomNames(const QList<quint32>& atoms);

    QImage grab(QRect r);

    // A plain managed window of the test itself (an "other program"), mapped; 0 on failure.
    xcb_window_t createWindow(QRect r, const QByteArray& title);
    void destroyWindow(xcb_window_t w);

    // Waits until stacking and focus have stayed the same for a while: the window manager and the
    // program answer each other asynchronously.
    void settle();

    // Polls until the condition holds or the time is up.
    static bool waitFor(const std::function<bool()>& condition, int ms = 8000);

    void sync();

private:
    QProcess m_xvfb;
    QProcess m_wm;
    QProcess m_panel;
    QTemporaryDir m_configDir;
    QString m_configHome;
    QString m_busAddress;
    int m_busPid = 0;
    xcb_window_t m_panelWindow = 0;
    QString m_display;
    QString m_error;
    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_root = 0;
    QSize m_screen;
    bool m_wmReady = false;
};

// The program running on the session's display.
class ProgramRun {
public:
    ProgramRun(XSession& x, const QString& binary, const QString& home);
    ~ProgramRun();
    bool started() const { return m_main != 0; }
    // Waits for the end; the exit code, or -1 for a crash or no end.
    int exitCode(int ms = 10000);
    bool running() { return m_process.state() != QProcess::NotRunning && !m_process.waitForFinished(0); }
    QString error() const { return m_error; }

    xcb_window_t mainWindow() const { return m_main; }
    // The program's clients now, and the one of them with this client size (0: none).
    QList<xcb_window_t> windows();
    xcb_window_t windowOfSize(QSize client);
    // Its clients that a taskbar lists: not skipped, not transient.
    QList<xcb_window_t> taskbarEntries();
    // A point of the main window's client area on the screen.
    QPoint at(int x, int y) { return m_x.geometry(m_main).topLeft() + QPoint(x, y); }
    QPoint at(xcb_window_t w, int x, int y) { return m_x.geometry(w).topLeft() + QPoint(x, y); }

private:
    XSession& m_x;
    QProcess m_process;
    quint32 m_pid = 0;
    xcb_window_t m_main = 0;
    QString m_error;
};
