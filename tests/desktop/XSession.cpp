/*
 * Runs a private X display for desktop tests and drives it over one xcb connection: reading window
 * properties, faking mouse and keyboard input, grabbing pixels. The XSession constructor starts
 * the server, a session bus and the window manager in that order, as each needs what the step
 * before gave; on a failure it sets m_error and returns, leaving the later steps undone. Queries
 * are round trips to the server, while what other processes do in their own time is polled for
 * with waitFor. ProgramRun starts the tested program on that display and finds its windows by
 * process id through the session.
 */
#include "XSession.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>

#include <xcb/xtest.h>

#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace {

// Owns a reply that xcb allocated with malloc and frees it at the end of the scope; a copy would
// free it twice. The pointer is null when the request failed, so test it before using the arrow.
template <class T>
struct Reply {
    T* p;
    explicit Reply(T* r) : p(r) {}
    ~Reply() { std::free(p); }
    Reply(const Reply&) = delete;
    Reply& operator=(const Reply&) = delete;
    T* operator->() const { return p; }
    explicit operator bool() const { return p != nullptr; }
};

} // namespace

XSession::XSession(WindowManager wm)
{
    // The server picks a display number no other server holds and tells it on its standard output.
    m_xvfb.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // With -displayfd 1 the number arrives on standard output, which is why only the error channel
    // is forwarded. -noreset keeps the server from resetting when its last client leaves. The
    // 24-bit depth matters to grab, which counts on four bytes a pixel.
    m_xvfb.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                          QStringLiteral("0"), QStringLiteral("1280x1024x24"), QStringLiteral("-nolisten"),
                                          QStringLiteral("tcp"), QStringLiteral("-noreset")});
    if (!m_xvfb.waitForStarted(10000)) {
        m_error = QStringLiteral("Xvfb does not start: ") + m_xvfb.errorString();
        return;
    }
    QByteArray number;
    // The output may come in pieces, so it is collected up to the newline: "1" could be the start
    // of "12". A server that has ended stops the wait early.
    waitFor([&] {
        m_xvfb.waitForReadyRead(100);
        number += m_xvfb.readAllStandardOutput();
        return number.contains('\n') || m_xvfb.state() == QProcess::NotRunning;
    }, 15000);
    bool ok = false;
    const int n = number.trimmed().toInt(&ok);
    if (!ok) {
        m_error = QStringLiteral("Xvfb gave no display number");
        return;
    }
    m_display = QStringLiteral(":%1").arg(n);
    const QByteArray name = m_display.toLatin1();
    // xcb_connect returns an object even when it fails, and that must be disconnected too, or each
    // failed try would leak one.
    waitFor([&] {
        xcb_connection_t* c = xcb_connect(name.constData(), nullptr);
        if (xcb_connection_has_error(c)) {
            xcb_disconnect(c);
            return false;
        }
        m_connection = c;
        return true;
    }, 15000);
    if (!m_connection) {
        m_error = QStringLiteral("no X server on ") + m_display;
        return;
    }
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
    m_root = screen->root;
    m_screen = QSize(screen->width_in_pixels, screen->height_in_pixels);

    // Must be set before environment() is called, which adds the settings folder only when it is
    // known.
    m_configHome = m_configDir.path();
    {
        // Xfce and MATE keep their settings in a service of the session bus: a bus of the
        // display's own.
        QProcess bus;
        bus.setProcessEnvironment(environment());
        // With --fork the started process ends once the daemon runs in the background, so waiting
        // for it to finish is enough. It prints the address on the first line and the process id
        // on the second; the id is kept because QProcess has no hold on the daemon itself.
        bus.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--fork"),
                                                  QStringLiteral("--print-address=1"), QStringLiteral("--print-pid=1")});
        bus.waitForFinished(10000);
        const QList<QByteArray> lines = bus.readAllStandardOutput().split('\n');
        if (lines.size() < 2 || lines[0].isEmpty()) {
            m_error = QStringLiteral("no session bus");
            return;
        }
        m_busAddress = QString::fromLatin1(lines[0]);
        m_busPid = lines[1].trimmed().toInt();
    }
    // Asked for anew: the bus address is known only now, and the window manager has to get it.
    m_wm.setProcessEnvironment(environment());
    m_wm.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const QString program = wm == WindowManager::Openbox ? QStringLiteral("openbox") : QStringLiteral("xfwm4");
    // xfwm4 draws no frames without its compositor's help on some setups; ours wants none.
    m_wm.start(program, wm == WindowManager::Openbox ? QStringList{QStringLiteral("--sm-disable")}
                                                      : QStringList{QStringLiteral("--compositor=off"), QStringLiteral("--sm-client-disable")});
    if (!m_wm.waitForStarted(10000)) {
        m_error = program + QStringLiteral(" does not start: ") + m_wm.errorString();
        return;
    }
    // A window manager that follows EWMH sets this property on the root window once it is in
    // charge. The client list, the stacking order and the active window are its work as well, so
    // the queries for them mean nothing earlier.
    m_wmReady = waitFor([&] { return !values32(m_root, "_NET_SUPPORTING_WM_CHECK", XCB_ATOM_WINDOW).isEmpty(); }, 15000);
    if (!m_wmReady)
        m_error = program + QStringLiteral(" did not take the display");
}

// The result grows with the constructor's progress: the settings folder and the bus address go in
// only once they are set, so a process started earlier gets less. WAYLAND_DISPLAY is taken out
// because a toolkit that finds it may open its windows on the Wayland session instead of this
// display.
QProcessEnvironment XSession::environment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), m_display);
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    if (!m_configHome.isEmpty())
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_configHome);
    if (!m_busAddress.isEmpty())
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_busAddress);
    if (!m_configHome.isEmpty()) // no system-wide defaults: only the panels and settings given here
        env.insert(QStringLiteral("XDG_CONFIG_DIRS"), m_configHome + QStringLiteral("/none"));
    return env;
}

namespace {

// A panel whose task buttons are plain colours, so a test reads the panel's view from its pixels:
// blue a task, red the active task, green a minimised one.
const char kTint2Config[] = R"(
rounded = 0
border_width = 0
background_color = #202020 100
border_color = #000000 0

rounded = 0
border_width = 0
background_color = #2040c0 100
border_color = #000000 0

rounded = 0
border_width = 0
background_color = #e02020 100
border_color = #000000 0

rounded = 0
border_width = 0
background_color = #20c020 100
border_color = #000000 0

panel_items = T
panel_monitor = all
panel_position = bottom center horizontal
panel_size = 100% 30
panel_margin = 0 0
panel_padding = 2 2 4
panel_background_id = 1
panel_layer = top
panel_dock = 0
wm_menu = 0
strut_policy = follow_size
taskbar_mode = single_desktop
taskbar_padding = 0 0 4
taskbar_background_id = 0
task_text = 1
task_icon = 0
task_centered = 1
task_maximum_size = 260 26
task_padding = 4 2 4
task_font = DejaVu Sans 9
task_font_color = #ffffff 100
task_active_font_color = #ffffff 100
task_iconified_font_color = #ffffff 100
task_background_id = 2
task_active_background_id = 3
task_iconified_background_id = 4
task_tooltip = 0
mouse_left = toggle_iconify
mouse_middle = none
mouse_right = close
mouse_scroll_up = none
mouse_scroll_down = none
)";

// One panel at the bottom holding only a task list, one button per window, with labels.
const char kXfcePanelConfig[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<channel name="xfce4-panel" version="1.0">
  <property name="configver" type="int" value="2"/>
  <property name="panels" type="array">
    <value type="int" value="1"/>
    <property name="panel-1" type="empty">
      <property name="position" type="string" value="p=8;x=640;y=1010"/>
      <property name="length" type="uint" value="100"/>
      <property name="position-locked" type="bool" value="true"/>
      <property name="size" type="uint" value="30"/>
      <property name="plugin-ids" type="array">
        <value type="int" value="1"/>
      </property>
    </property>
  </property>
  <property name="plugins" type="empty">
    <property name="plugin-1" type="string" value="tasklist">
      <property name="grouping" type="uint" value="0"/>
      <property name="show-labels" type="bool" value="true"/>
      <property name="flat-buttons" type="bool" value="false"/>
    </property>
  </property>
</channel>
)";

// Makes the missing folders and replaces an old file. The data is flushed when f goes out of
// scope, thus before the caller starts the panel that reads it.
bool WriteFile(const QString& path, const QByteArray& data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(data) == data.size();
}

} // namespace

// Writes the panel's settings first and starts it after, since it reads them as it comes up. True
// only when its window has appeared at the bottom of the screen; false when the settings can't be
// stored, the program doesn't start or 20 seconds pass.
bool XSession::startPanel(Panel panel)
{
    if (!m_configDir.isValid())
        return false;
    m_panel.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_panel.setProcessEnvironment(environment());
    if (panel == Panel::Tint2) {
        const QString rc = m_configHome + QStringLiteral("/tint2/tint2rc");
        if (!WriteFile(rc, kTint2Config))
            return false;
        m_panel.start(QStringLiteral("tint2"), {QStringLiteral("-c"), rc});
    } else if (panel == Panel::XfcePanel) {
        // xfconf keeps one XML file per channel in this folder, so the file's name has to match
        // the channel name inside it.
        if (!WriteFile(m_configHome + QStringLiteral("/xfce4/xfconf/xfce-perchannel-xml/xfce4-panel.xml"), kXfcePanelConfig))
            return false;
        m_panel.start(QStringLiteral("xfce4-panel"), {QStringLiteral("--disable-wm-check")});
    } else {
        // One panel at the bottom holding only libwnck's own task list, set where the panel reads
        // its layout (the settings service of the display's bus).
        const QString top = QStringLiteral("org.mate.panel.toplevel:/org/mate/panel/toplevels/bottom/");
        // These schemas have no fixed path, so gsettings takes them as "schema:path". The last
        // step of each path is the id put in the lists below, 'bottom' and 'tasks'; the two must
        // agree.
        const QString tasks = QStringLiteral("org.mate.panel.object:/org/mate/panel/objects/tasks/");
        const QList<QStringList> settings = {
            {QStringLiteral("org.mate.panel"), QStringLiteral("toplevel-id-list"), QStringLiteral("['bottom']")},
            {QStringLiteral("org.mate.panel"), QStringLiteral("object-id-list"), QStringLiteral("['tasks']")},
            {top, QStringLiteral("orientation"), QStringLiteral("bottom")},
            {top, QStringLiteral("size"), QStringLiteral("30")},
            {top, QStringLiteral("expand"), QStringLiteral("true")},
            {tasks, QStringLiteral("object-type"), QStringLiteral("applet")},
            {tasks, QStringLiteral("applet-iid"), QStringLiteral("WnckletFactory::WindowListApplet")},
            {tasks, QStringLiteral("toplevel-id"), QStringLiteral("bottom")},
            {tasks, QStringLiteral("position"), QStringLiteral("0")},
        };
        // Each call runs to its end before the next, so all settings are in place when the panel
        // starts. One that fails, for instance because the schema isn't installed, ends the whole
        // attempt.
        for (const QStringList& s : settings) {
            QProcess set;
            set.setProcessEnvironment(environment());
            set.start(QStringLiteral("gsettings"), QStringList{QStringLiteral("set")} + s);
            if (!set.waitForFinished(10000) || set.exitCode() != 0)
                return false;
        }
        m_panel.start(QStringLiteral("mate-panel"), {});
    }
    if (!m_panel.waitForStarted(10000))
        return false;
    // Up once its dock window at the bottom of the screen is managed.
    return waitFor([&] {
        // QRect::bottom() is top + height - 1: a panel 30 high at y = 994 on a screen of 1024
        // gives 1023, the last row. A dock window that is still elsewhere or not yet shown doesn't
        // count.
        for (xcb_window_t w : clients())
            if (atoms(w, "_NET_WM_WINDOW_TYPE").contains(atom("_NET_WM_WINDOW_TYPE_DOCK")) && viewable(w)
                && geometry(w).bottom() == m_screen.height() - 1) {
                m_panelWindow = w;
                return true;
            }
        return false;
    }, 20000);
}

// Empty until startPanel has found the panel's window; after that the server is asked each time,
// so a moved panel is followed.
QRect XSession::panelGeometry() { return m_panelWindow ? geometry(m_panelWindow) : QRect(); }

// Finds the task buttons by colour: one row of pixels, near the upper edge of the buttons, is cut
// into runs of the same kind. It works only with the colours of kTint2Config. Without a panel or
// an image the list is empty.
QList<XSession::PanelButton> XSession::tint2Buttons()
{
    QList<PanelButton> buttons;
    const QRect panel = panelGeometry();
    if (panel.isEmpty())
        return buttons;
    const QImage row = grab(QRect(panel.left(), panel.top() + 4, panel.width(), 1));
    // The limits are wide around the configured colours. #2040c0 is (32, 64, 192) and passes as
    // blue, #e02020 is (224, 32, 32) and passes as red, #20c020 as green; the panel's own #202020
    // passes none.
    const auto kind = [](QRgb c) {
        const int r = qRed(c), g = qGreen(c), b = qBlue(c);
        if (b > 150 && r < 80 && g < 100)
            return PanelButton::Normal;
        if (r > 180 && g < 80 && b < 80)
            return PanelButton::Active;
        if (g > 150 && r < 80 && b < 80)
            return PanelButton::Iconified;
        return PanelButton::None;
    };
    for (int x = 0; x < row.width();) {
        const auto k = kind(row.pixel(x, 0));
        int end = x + 1;
        while (end < row.width() && kind(row.pixel(end, 0)) == k)
            ++end;
        // Runs of eight pixels or less are dropped. Neighbouring buttons of one kind stay apart
        // because the gap between them shows the panel's background. The rectangle is in screen
        // coordinates and as high as the panel, not as the button.
        if (k != PanelButton::None && end - x > 8)
            buttons.push_back({k, QRect(panel.left() + x, panel.top(), end - x, panel.height())});
        x = end;
    }
    return buttons;
}

// The server goes last, because the panel and the window manager are its clients and would lose
// their display under them. Each process is first asked to end and is killed after five seconds.
// After a constructor that returned early, the parts that never started are skipped.
XSession::~XSession()
{
    if (m_connection)
        xcb_disconnect(m_connection);
    for (QProcess* p : {&m_panel, &m_wm, &m_xvfb}) {
        if (p->state() == QProcess::NotRunning)
            continue;
        p->terminate();
        if (!p->waitForFinished(5000)) {
            p->kill();
            p->waitForFinished(2000);
        }
    }
    // The check is needed: kill with 0 would signal the test's own process group, and an id that
    // couldn't be read as a number is 0.
    if (m_busPid > 0)
        ::kill(m_busPid, SIGTERM); // the bus and the services it started go with it
}

// The server handles a client's requests in order, so once this reply is back, all earlier ones
// have been sent and carried out. It says nothing about other clients: the window manager may
// still have to react.
void XSession::sync()
{
    Reply<xcb_get_input_focus_reply_t> r(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
}

// The 0 asks for the atom to be made if it doesn't exist yet, so XCB_ATOM_NONE comes back only
// when the request fails.
xcb_atom_t XSession::atom(const char* name)
{
    Reply<xcb_intern_atom_reply_t> r(
        xcb_intern_atom_reply(m_connection, xcb_intern_atom(m_connection, 0, uint16_t(std::strlen(name)), name), nullptr));
    return r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// Gives an empty list for a property that is missing, has another type or isn't made of 32-bit
// values, so callers can't tell these apart. At most 4096 values are read; a longer property is
// cut there.
QList<quint32> XSession::values32(xcb_window_t w, const char* property, xcb_atom_t type)
{
    QList<quint32> v;
    Reply<xcb_get_property_reply_t> r(xcb_get_property_reply(
        m_connection, xcb_get_property(m_connection, 0, w, atom(property), type, 0, 4096), nullptr));
    if (!r || r->format != 32 || (type != XCB_ATOM_ANY && r->type != type))
        return v;
    const auto* data = static_cast<const quint32*>(xcb_get_property_value(r.p));
    // The length is in bytes, hence the division.
    const int count = xcb_get_property_value_length(r.p) / 4;
    for (int i = 0; i < count; ++i)
        v << data[i];
    return v;
}

// Takes a property of any type as long as it is made of bytes. The limit of 4096 counts units of
// four bytes, so up to 16384 bytes are read.
QByteArray XSession::bytes(xcb_window_t w, const char* property)
{
    Reply<xcb_get_property_reply_t> r(xcb_get_property_reply(
        m_connection, xcb_get_property(m_connection, 0, w, atom(property), XCB_ATOM_ANY, 0, 4096), nullptr));
    if (!r || r->format != 8)
        return {};
    return QByteArray(static_cast<const char*>(xcb_get_property_value(r.p)), xcb_get_property_value_length(r.p));
}

QString XSession::name(xcb_window_t w) { return QString::fromUtf8(bytes(w, "_NET_WM_NAME")); }

// The window manager sets this property when the title it shows differs from the one the program
// gave; without it the two are the same.
QString XSession::visibleName(xcb_window_t w)
{
    const QByteArray visible = bytes(w, "_NET_WM_VISIBLE_NAME");
    return visible.isEmpty() ? name(w) : QString::fromUtf8(visible);
}

bool XSession::hasState(xcb_window_t w, const char* state) { return atoms(w, "_NET_WM_STATE").contains(atom(state)); }

// Gives -1 when the window has no such property; otherwise 0 is withdrawn, 1 normal and 3 iconic.
// The type of the property is the same atom as its name.
int XSession::wmState(xcb_window_t w)
{
    const QList<quint32> v = values32(w, "WM_STATE", atom("WM_STATE"));
    return v.isEmpty() ? -1 : int(v[0]);
}

// Stricter than mapped: every parent must be mapped too, so a window inside a hidden frame gives
// false, as does one that no longer exists.
bool XSession::viewable(xcb_window_t w)
{
    Reply<xcb_get_window_attributes_reply_t> r(
        xcb_get_window_attributes_reply(m_connection, xcb_get_window_attributes(m_connection, w), nullptr));
    return r && r->map_state == XCB_MAP_STATE_VIEWABLE;
}

xcb_window_t XSession::transientFor(xcb_window_t w)
{
    const QList<quint32> v = values32(w, "WM_TRANSIENT_FOR", XCB_ATOM_WINDOW);
    return v.isEmpty() ? 0 : v[0];
}

// The first of the nine values holds the flags, and bit 6 says that the last one, the group's
// window, is set. Without that bit the last value has no meaning and 0 is returned.
xcb_window_t XSession::windowGroup(xcb_window_t w)
{
    const QList<quint32> v = values32(w, "WM_HINTS", XCB_ATOM_WM_HINTS);
    return v.size() >= 9 && (v[0] & (1u << 6)) ? v[8] : 0;
}

// The property's type picks the decoding: STRING is Latin-1, anything else is read as UTF-8.
// typeName may be null, and it is left untouched when there is no such property or it isn't made
// of bytes.
QString XSession::text(xcb_window_t w, const char* property, QString* typeName)
{
    Reply<xcb_get_property_reply_t> r(xcb_get_property_reply(
        m_connection, xcb_get_property(m_connection, 0, w, atom(property), XCB_ATOM_ANY, 0, 4096), nullptr));
    if (!r || r->format != 8)
        return {};
    if (typeName)
        *typeName = atomNames({r->type}).value(0);
    const QByteArray raw(static_cast<const char*>(xcb_get_property_value(r.p)), xcb_get_property_value_length(r.p));
    return r->type == XCB_ATOM_STRING ? QString::fromLatin1(raw) : QString::fromUtf8(raw);
}

// Programs set this property themselves; 0 stands for a window that carries none.
quint32 XSession::pid(xcb_window_t w)
{
    const QList<quint32> v = values32(w, "_NET_WM_PID", XCB_ATOM_CARDINAL);
    return v.isEmpty() ? 0 : v[0];
}

// Only windows the window manager has taken over are listed, the oldest first.
QList<xcb_window_t> XSession::clients() { return values32(m_root, "_NET_CLIENT_LIST", XCB_ATOM_WINDOW); }
// The same windows from the bottom of the stack to the top.
QList<xcb_window_t> XSession::stacking() { return values32(m_root, "_NET_CLIENT_LIST_STACKING", XCB_ATOM_WINDOW); }

xcb_window_t XSession::activeWindow()
{
    const QList<quint32> v = values32(m_root, "_NET_ACTIVE_WINDOW", XCB_ATOM_WINDOW);
    return v.isEmpty() ? 0 : v[0];
}

// The size is that of the window without its frame. Its own x and y count from the parent, which
// is usually the window manager's frame, so the place on the screen comes from translating the
// window's corner to the root. A window that is gone gives an empty rectangle.
QRect XSession::geometry(xcb_window_t w)
{
    Reply<xcb_get_geometry_reply_t> g(xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, w), nullptr));
    Reply<xcb_translate_coordinates_reply_t> t(
        xcb_translate_coordinates_reply(m_connection, xcb_translate_coordinates(m_connection, w, m_root, 0, 0), nullptr));
    if (!g || !t)
        return {};
    return QRect(t->dst_x, t->dst_y, g->width, g->height);
}

QMargins XSession::frameExtents(xcb_window_t w)
{
    const QList<quint32> v = values32(w, "_NET_FRAME_EXTENTS", XCB_ATOM_CARDINAL);
    // The property lists left, right, top, bottom, while QMargins takes left, top, right, bottom:
    // {1, 2, 20, 3} becomes QMargins(1, 20, 2, 3).
    return v.size() == 4 ? QMargins(int(v[0]), int(v[2]), int(v[1]), int(v[3])) : QMargins();
}

// The 0 after the event type makes the coordinates absolute. sync covers only the server; the
// pause gives the window manager and the programs time to handle the event.
void XSession::move(QPoint p)
{
    xcb_test_fake_input(m_connection, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, m_root, int16_t(p.x()), int16_t(p.y()), 0);
    sync();
    QThread::msleep(60);
}

// A button event carries no place and happens where the pointer is, so the move has to come first.
// The press and the release are sent apart, with a pause between them, as from a real mouse.
void XSession::click(QPoint p, int button)
{
    move(p);
    xcb_test_fake_input(m_connection, XCB_BUTTON_PRESS, uint8_t(button), XCB_CURRENT_TIME, m_root, 0, 0, 0);
    sync();
    QThread::msleep(40);
    xcb_test_fake_input(m_connection, XCB_BUTTON_RELEASE, uint8_t(button), XCB_CURRENT_TIME, m_root, 0, 0, 0);
    sync();
    QThread::msleep(60);
}

// Presses and releases the first key whose mapping holds the symbol; without such a key nothing is
// sent. No modifier is pressed along with it.
void XSession::key(quint32 keysym)
{
    const xcb_setup_t* setup = xcb_get_setup(m_connection);
    const int count = setup->max_keycode - setup->min_keycode + 1;
    Reply<xcb_get_keyboard_mapping_reply_t> map(xcb_get_keyboard_mapping_reply(
        m_connection, xcb_get_keyboard_mapping(m_connection, setup->min_keycode, uint8_t(count)), nullptr));
    if (!map)
        return;
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map.p);
    const int per = map->keysyms_per_keycode;
    for (int i = 0; i < count * per; ++i) {
        if (syms[i] != keysym)
            continue;
        // The table has a fixed number of symbols for each key. With 7 a key and the lowest code
        // 8, index 200 belongs to key 200 / 7 = 28, code 36.
        const auto code = uint8_t(setup->min_keycode + i / per);
        xcb_test_fake_input(m_connection, XCB_KEY_PRESS, code, XCB_CURRENT_TIME, m_root, 0, 0, 0);
        xcb_test_fake_input(m_connection, XCB_KEY_RELEASE, code, XCB_CURRENT_TIME, m_root, 0, 0, 0);
        sync();
        QThread::msleep(60);
        return;
    }
}

// Works because the key symbols of printable Latin-1 characters equal their character codes: 'a'
// is 0x61 in both.
void XSession::type(const QString& text)
{
    for (QChar c : text)
        key(c.unicode());
}

// Requests to the window manager go to the root window, under the two event masks it listens with
// there; e.window names the window they are about. The values not given here stay zero from the
// memset.
void XSession::sendToRoot(xcb_window_t w, const char* type, quint32 d0, quint32 d1, quint32 d2)
{
    xcb_client_message_event_t e;
    std::memset(&e, 0, sizeof e);
    e.response_type = XCB_CLIENT_MESSAGE;
    e.format = 32;
    e.window = w;
    e.type = atom(type);
    e.data.data32[0] = d0;
    e.data.data32[1] = d1;
    e.data.data32[2] = d2;
    xcb_send_event(m_connection, 0, m_root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&e));
    sync();
}

void XSession::allowEverything(xcb_window_t w)
{
    // The first 1 is the flag that says the functions field counts; the fields after it are not
    // flagged and have no effect.
    const quint32 hints[5] = {1, 1, 0, 0, 0}; // functions: all
    xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, w, atom("_MOTIF_WM_HINTS"), atom("_MOTIF_WM_HINTS"), 32, 5,
                        hints);
    sync();
    // The window manager takes up the new hints in its own time and then publishes the allowed
    // actions again. When the wait runs out, the function returns all the same.
    waitFor([&] { return atoms(w, "_NET_WM_ALLOWED_ACTIONS").contains(atom("_NET_WM_ACTION_MINIMIZE")); });
}

// An atom the server can't name is skipped, so the result may be shorter than the list and its
// positions may shift.
QStringList XSession::atomNames(const QList<quint32>& list)
{
    QStringList names;
    for (quint32 a : list) {
        Reply<xcb_get_atom_name_reply_t> r(xcb_get_atom_name_reply(m_connection, xcb_get_atom_name(m_connection, a), nullptr));
        if (r)
            names << QString::fromLatin1(xcb_get_atom_name_name(r.p), xcb_get_atom_name_name_length(r.p));
    }
    return names;
}

// The rectangle is first cut to the screen, because the server refuses an image that reaches
// beyond it. The picture of the root window includes the windows shown on it.
QImage XSession::grab(QRect r)
{
    r &= QRect(QPoint(0, 0), m_screen);
    Reply<xcb_get_image_reply_t> img(xcb_get_image_reply(
        m_connection,
        xcb_get_image(m_connection, XCB_IMAGE_FORMAT_Z_PIXMAP, m_root, int16_t(r.x()), int16_t(r.y()),
                      uint16_t(r.width()), uint16_t(r.height()), ~0u),
        nullptr));
    // A reply with less than four bytes a pixel can't be read as RGB32 and gives a null image.
    if (!img || xcb_get_image_data_length(img.p) < r.width() * r.height() * 4)
        return {};
    const QImage view(xcb_get_image_data(img.p), r.width(), r.height(), r.width() * 4, QImage::Format_RGB32);
    // The view only points into the reply, which is freed on return, so the pixels have to be
    // copied.
    return view.copy();
}

// Gives 0 when the window isn't both managed and visible in time. The title and the size hints are
// set before the window is mapped, because the window manager reads them as it takes the window
// over and places it.
xcb_window_t XSession::createWindow(QRect r, const QByteArray& title)
{
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
    const xcb_window_t w = xcb_generate_id(m_connection);
    const quint32 values[] = {screen->white_pixel};
    xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, w, m_root, int16_t(r.x()), int16_t(r.y()), uint16_t(r.width()),
                      uint16_t(r.height()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL,
                      values);
    xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, w, atom("_NET_WM_NAME"), atom("UTF8_STRING"), 8,
                        uint32_t(title.size()), title.constData());
    // Placed where it asks to be, as a program that remembers its place.
    quint32 hints[18] = {};
    hints[0] = 1 | 2; // USPosition | USSize
    hints[1] = quint32(r.x());
    hints[2] = quint32(r.y());
    hints[3] = quint32(r.width());
    hints[4] = quint32(r.height());
    xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 32, 18,
                        hints);
    xcb_map_window(m_connection, w);
    sync();
    if (!waitFor([&] { return clients().contains(w) && viewable(w); }))
        return 0;
    return w;
}

// On return the server has destroyed the window, but the client list changes only when the window
// manager notices.
void XSession::destroyWindow(xcb_window_t w)
{
    xcb_destroy_window(m_connection, w);
    sync();
}

// Waits until the stacking order and the active window have stayed the same for eight checks in a
// row. With 30 ms here and 20 ms between the checks in waitFor, that is about 380 ms of quiet; a
// change starts the count again. After five seconds it gives up without a sign.
void XSession::settle()
{
    auto state = [&] { return std::make_pair(stacking(), activeWindow()); };
    auto last = state();
    int same = 0;
    waitFor([&] {
        QThread::msleep(30);
        const auto now = state();
        same = now == last ? same + 1 : 0;
        last = now;
        return same >= 8;
    }, 5000);
}

// The condition is tested before the clock, so it runs at least once and returns without a pause
// when it already holds. A condition that is slow itself can make the wait longer than ms.
bool XSession::waitFor(const std::function<bool()>& condition, int ms)
{
    QElapsedTimer t;
    t.start();
    while (true) {
        if (condition())
            return true;
        if (t.elapsed() > ms)
            return false;
        QThread::msleep(20);
    }
}

// ---- the program

ProgramRun::ProgramRun(XSession& x, const QString& binary, const QString& home) : m_x(x)
{
    // Starts from the test's own environment and not from XSession::environment(): settings and
    // data go under the given home, apart from those of the panel and the window manager.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), x.display());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    m_process.setProcessEnvironment(env);
    m_process.setProcessChannelMode(QProcess::ForwardedChannels);
    m_process.start(binary, {});
    if (!m_process.waitForStarted(10000)) {
        m_error = QStringLiteral("the program does not start: ") + m_process.errorString();
        return;
    }
    m_pid = quint32(m_process.processId());
    const QString caption = QStringLiteral("Кварлет (основні середовища Windows XP)");
    // The caption has to match the program's title to the letter; a change there must be made here
    // too. m_pid has to be set before this, as windows() picks the windows by it.
    XSession::waitFor([&] {
        for (xcb_window_t w : windows())
            if (x.name(w) == caption && x.viewable(w)) {
                m_main = w;
                return true;
            }
        return false;
    }, 30000);
    if (!m_main)
        m_error = QStringLiteral("the main window did not appear");
}

ProgramRun::~ProgramRun()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(10000)) {
        m_process.kill();
        m_process.waitForFinished(3000);
    }
}

// Waits up to ms for the end. -1 means that the program still runs or that it crashed; after a
// normal end its own code is returned.
int ProgramRun::exitCode(int ms)
{
    if (m_process.state() != QProcess::NotRunning && !m_process.waitForFinished(ms))
        return -1;
    return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
}

// A window without a process id is left out. The order is that of the client list.
QList<xcb_window_t> ProgramRun::windows()
{
    QList<xcb_window_t> ours;
    const quint32 pid = m_pid; // kept: the process's own is gone once it ends
    for (xcb_window_t w : m_x.clients())
        if (m_x.pid(w) == pid)
            ours << w;
    return ours;
}

// Compares the size without the frame. Of several windows that fit, the first in the client list
// is returned; 0 means none.
xcb_window_t ProgramRun::windowOfSize(QSize client)
{
    for (xcb_window_t w : windows())
        if (m_x.geometry(w).size() == client)
            return w;
    return 0;
}

// The program's windows that should have a button on a task bar: those that don't ask to be left
// out and don't belong to another window, as a dialog does.
QList<xcb_window_t> ProgramRun::taskbarEntries()
{
    QList<xcb_window_t> entries;
    for (xcb_window_t w : windows())
        if (!m_x.hasState(w, "_NET_WM_STATE_SKIP_TASKBAR") && !m_x.transientFor(w))
            entries << w;
    return entries;
}
