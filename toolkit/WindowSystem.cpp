#include "WindowSystem.h"

#include <QAbstractNativeEventFilter>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QHash>
#include <QThread>
#include <QWindow>

#include <xcb/shape.h>
#include <xcb/xcb.h>

#include <dlfcn.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace WindowSystem {

namespace {

// libxcb is bound when first needed: Qt's xcb platform has loaded it already, and the other
// platforms never need it.
struct Xcb {
    decltype(&xcb_intern_atom) intern_atom = nullptr;
    decltype(&xcb_intern_atom_reply) intern_atom_reply = nullptr;
    decltype(&xcb_change_property) change_property = nullptr;
    decltype(&xcb_get_property) get_property = nullptr;
    decltype(&xcb_get_property_reply) get_property_reply = nullptr;
    decltype(&xcb_get_property_value) get_property_value = nullptr;
    decltype(&xcb_get_property_value_length) get_property_value_length = nullptr;
    decltype(&xcb_send_event) send_event = nullptr;
    decltype(&xcb_get_window_attributes) get_window_attributes = nullptr;
    decltype(&xcb_get_window_attributes_reply) get_window_attributes_reply = nullptr;
    decltype(&xcb_change_window_attributes) change_window_attributes = nullptr;
    decltype(&xcb_unmap_window) unmap_window = nullptr;
    decltype(&xcb_get_input_focus) get_input_focus = nullptr;
    decltype(&xcb_get_input_focus_reply) get_input_focus_reply = nullptr;
    decltype(&xcb_flush) flush = nullptr;
    decltype(&xcb_get_setup) get_setup = nullptr;
    decltype(&xcb_setup_roots_iterator) setup_roots_iterator = nullptr;
    decltype(&xcb_shape_rectangles) shape_rectangles = nullptr;
    xcb_connection_t* connection = nullptr;
    xcb_window_t root = 0;
    QHash<QByteArray, xcb_atom_t> atoms;
};

void* Open(const char* name)
{
    if (void* h = dlopen(name, RTLD_LAZY | RTLD_NOLOAD))
        return h;
    return dlopen(name, RTLD_LAZY);
}

template <class F>
bool Bind(void* lib, const char* name, F& f)
{
    f = lib ? reinterpret_cast<F>(dlsym(lib, name)) : nullptr;
    return f != nullptr;
}

Xcb* Load()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection())
        return nullptr;
    auto x = std::make_unique<Xcb>();
    void* core = Open("libxcb.so.1");
    void* shape = Open("libxcb-shape.so.0");
    const bool ok = Bind(core, "xcb_intern_atom", x->intern_atom)
                    && Bind(core, "xcb_intern_atom_reply", x->intern_atom_reply)
                    && Bind(core, "xcb_change_property", x->change_property)
                    && Bind(core, "xcb_get_property", x->get_property)
                    && Bind(core, "xcb_get_property_reply", x->get_property_reply)
                    && Bind(core, "xcb_get_property_value", x->get_property_value)
                    && Bind(core, "xcb_get_property_value_length", x->get_property_value_length)
                    && Bind(core, "xcb_send_event", x->send_event) && Bind(core, "xcb_flush", x->flush)
                    && Bind(core, "xcb_get_window_attributes", x->get_window_attributes)
                    && Bind(core, "xcb_get_window_attributes_reply", x->get_window_attributes_reply)
                    && Bind(core, "xcb_change_window_attributes", x->change_window_attributes)
                    && Bind(core, "xcb_unmap_window", x->unmap_window)
                    && Bind(core, "xcb_get_input_focus", x->get_input_focus)
                    && Bind(core, "xcb_get_input_focus_reply", x->get_input_focus_reply)
                    && Bind(core, "xcb_get_setup", x->get_setup)
                    && Bind(core, "xcb_setup_roots_iterator", x->setup_roots_iterator);
    if (!ok)
        return nullptr;
    Bind(shape, "xcb_shape_rectangles", x->shape_rectangles); // optional
    x->connection = x11->connection();
    x->root = x->setup_roots_iterator(x->get_setup(x->connection)).data->root;
    return x.release();
}

Xcb* X()
{
    static Xcb* const x = Load(); // kept for the program's life, like the connection
    return x;
}

xcb_atom_t Atom(Xcb* x, const char* name)
{
    const QByteArray key(name);
    if (const auto it = x->atoms.constFind(key); it != x->atoms.constEnd())
        return *it;
    const auto cookie = x->intern_atom(x->connection, 0, uint16_t(key.size()), name);
    xcb_intern_atom_reply_t* reply = x->intern_atom_reply(x->connection, cookie, nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    x->atoms.insert(key, atom);
    return atom;
}

// A property's 32-bit values; empty when it is missing or of another type.
QList<quint32> Values32(Xcb* x, xcb_window_t w, xcb_atom_t property, xcb_atom_t type, quint32 longs = 4096)
{
    QList<quint32> values;
    const auto cookie = x->get_property(x->connection, 0, w, property, type, 0, longs);
    xcb_get_property_reply_t* reply = x->get_property_reply(x->connection, cookie, nullptr);
    if (reply && reply->format == 32 && reply->type == type) {
        const int n = x->get_property_value_length(reply) / 4;
        const auto* data = static_cast<const quint32*>(x->get_property_value(reply));
        values.reserve(n);
        for (int i = 0; i < n; ++i)
            values.push_back(data[i]);
    }
    std::free(reply);
    return values;
}

void SendToRoot(Xcb* x, xcb_window_t w, xcb_atom_t type, quint32 d0 = 0, quint32 d1 = 0, quint32 d2 = 0)
{
    xcb_client_message_event_t e;
    std::memset(&e, 0, sizeof e);
    e.response_type = XCB_CLIENT_MESSAGE;
    e.format = 32;
    e.window = w;
    e.type = type;
    e.data.data32[0] = d0;
    e.data.data32[1] = d1;
    e.data.data32[2] = d2;
    x->send_event(x->connection, 0, x->root,
                  XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                  reinterpret_cast<const char*>(&e));
}

bool Supported(Xcb* x, const char* name)
{
    return Values32(x, x->root, Atom(x, "_NET_SUPPORTED"), XCB_ATOM_ATOM).contains(Atom(x, name));
}

xcb_window_t Id(QWindow* w) { return w ? xcb_window_t(w->winId()) : 0; }

} // namespace

bool IsX11() { return X() != nullptr; }

void SkipTaskbar(QWindow* window)
{
    Xcb* x = X();
    if (!x || !window)
        return;
    const xcb_atom_t state = Atom(x, "_NET_WM_STATE");
    const xcb_atom_t skip = Atom(x, "_NET_WM_STATE_SKIP_TASKBAR");
    QList<quint32> atoms = Values32(x, Id(window), state, XCB_ATOM_ATOM);
    if (atoms.contains(skip))
        return;
    atoms.push_back(skip);
    x->change_property(x->connection, XCB_PROP_MODE_REPLACE, Id(window), state, XCB_ATOM_ATOM, 32,
                       uint32_t(atoms.size()), atoms.constData());
}

void NoBorderIcons(QWindow* window)
{
    Xcb* x = X();
    if (!x || !window)
        return;
    enum : quint32 { Functions = 1, Decorations = 2, FuncMove = 4, DecorBorder = 2, DecorTitle = 8 };
    const quint32 hints[5] = {Functions | Decorations, FuncMove, DecorBorder | DecorTitle, 0, 0};
    const xcb_atom_t motif = Atom(x, "_MOTIF_WM_HINTS");
    x->change_property(x->connection, XCB_PROP_MODE_REPLACE, Id(window), motif, motif, 32, 5, hints);
}

namespace {

// A window whose caption changes often (a clock in the taskbar). Each change of its name comes
// back as property events, each waking the program: its own two writes, then the window
// manager's copies of the name. While the window stays as it is, its property changes are not
// listened to; its state is read again whenever the window manager maps or unmaps it, as the X
// conventions have it do to minimise and restore.
struct Quiet {
    xcb_window_t id = 0;
    bool listening = true;
    QElapsedTimer sinceMapping; // since the window was last mapped or unmapped
    xcb_timestamp_t time = XCB_CURRENT_TIME; // the server's time in the last property event seen
};

Quiet& QuietWindow()
{
    static Quiet quiet;
    return quiet;
}

void ListenToProperties(Xcb* x, xcb_window_t w, bool on)
{
    const auto cookie = x->get_window_attributes(x->connection, w);
    xcb_get_window_attributes_reply_t* reply = x->get_window_attributes_reply(x->connection, cookie, nullptr);
    if (!reply)
        return;
    uint32_t mask = reply->your_event_mask; // what Qt selected, kept as it is
    std::free(reply);
    mask = on ? mask | XCB_EVENT_MASK_PROPERTY_CHANGE : mask & ~uint32_t(XCB_EVENT_MASK_PROPERTY_CHANGE);
    x->change_window_attributes(x->connection, w, XCB_CW_EVENT_MASK, &mask);
}

class MappingFilter : public QAbstractNativeEventFilter {
public:
    // A window the program has hidden stays so, whatever the window manager does: xfwm4 may map
    // back a modal window it was minimising when the program hid it meanwhile with its owner.
    static void WithdrawIfHidden(xcb_window_t w)
    {
        Xcb* x = X();
        QWindow* ours = nullptr;
        for (QWindow* window : QGuiApplication::allWindows())
            if (window->handle() && xcb_window_t(window->winId()) == w)
                ours = window;
        if (!x || !ours || ours->isVisible())
            return;
        xcb_get_window_attributes_reply_t* reply =
            x->get_window_attributes_reply(x->connection, x->get_window_attributes(x->connection, w), nullptr);
        const bool viewable = reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(reply);
        if (!viewable) // an old event: unmapped since
            return;
        // Withdrawn as the X conventions have it: the window manager hears of it either way.
        x->unmap_window(x->connection, w);
        xcb_unmap_notify_event_t e;
        std::memset(&e, 0, sizeof e);
        e.response_type = XCB_UNMAP_NOTIFY;
        e.event = x->root;
        e.window = w;
        x->send_event(x->connection, 0, x->root,
                      XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                      reinterpret_cast<const char*>(&e));
        x->flush(x->connection);
    }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        if (type != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        const uint8_t kind = event->response_type & 0x7f;
        Quiet& quiet = QuietWindow();
        xcb_window_t w = 0;
        if (kind == XCB_PROPERTY_NOTIFY && !(event->response_type & 0x80)) // the server's own
            quiet.time = reinterpret_cast<const xcb_property_notify_event_t*>(event)->time;
        else if (kind == XCB_MAP_NOTIFY) {
            w = reinterpret_cast<const xcb_map_notify_event_t*>(event)->window;
            WithdrawIfHidden(w);
        }
        else if (kind == XCB_UNMAP_NOTIFY)
            w = reinterpret_cast<const xcb_unmap_notify_event_t*>(event)->window;
        Xcb* x = X();
        if (!w || w != quiet.id || !x)
            return false;
        // Listening again until the state has settled: a window manager may write it just after
        // the mapping as well as just before.
        quiet.sinceMapping.start();
        if (!quiet.listening) {
            ListenToProperties(x, w, true);
            quiet.listening = true;
        }
        // Qt reads the state again on a change of WM_STATE: one is told to the program itself (an
        // event with no mask goes to the window's creator).
        xcb_property_notify_event_t e;
        std::memset(&e, 0, sizeof e);
        e.response_type = XCB_PROPERTY_NOTIFY;
        e.window = w;
        e.atom = Atom(x, "WM_STATE");
        e.time = quiet.time; // a time Qt has seen: it keeps the newest
        e.state = XCB_PROPERTY_NEW_VALUE;
        x->send_event(x->connection, 0, w, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&e));
        x->flush(x->connection);
        return false; // Qt handles it as ever
    }
};

} // namespace

void QuietCaption(QWindow* window)
{
    Xcb* x = X();
    if (!x || !window || !qGuiApp)
        return;
    static MappingFilter* filter = nullptr; // one for the program's life
    if (!filter) {
        filter = new MappingFilter;
        qGuiApp->installNativeEventFilter(filter);
    }
    Quiet& quiet = QuietWindow();
    if (quiet.id && !quiet.listening)
        ListenToProperties(x, quiet.id, true);
    quiet.id = Id(window);
    quiet.listening = true;
    quiet.sinceMapping.invalidate();
}

void SetCaption(QWindow* window, const QString& text)
{
    Xcb* x = X();
    if (!x || !window)
        return;
    // A second after the last mapping or unmapping the window manager has written the state.
    Quiet& quiet = QuietWindow();
    if (quiet.listening && quiet.id && quiet.id == Id(window) && quiet.sinceMapping.isValid()
        && quiet.sinceMapping.elapsed() >= 1000) {
        ListenToProperties(x, quiet.id, false);
        quiet.listening = false;
    }
    // One space: a caption with nothing to read, which no window manager replaces.
    const QByteArray utf8 = text.isEmpty() ? QByteArray(" ") : text.toUtf8();
    // The legacy name in UTF-8 too, as Qt writes its own: a STRING could hold Latin-1 only.
    for (xcb_atom_t property : {Atom(x, "_NET_WM_NAME"), xcb_atom_t(XCB_ATOM_WM_NAME)})
        x->change_property(x->connection, XCB_PROP_MODE_REPLACE, Id(window), property, Atom(x, "UTF8_STRING"), 8,
                           uint32_t(utf8.size()), utf8.constData());
}

std::optional<QMargins> FrameExtents(QWindow* window)
{
    Xcb* x = X();
    if (!x || !window)
        return std::nullopt;
    static const bool asks = Supported(x, "_NET_REQUEST_FRAME_EXTENTS");
    const xcb_atom_t extents = Atom(x, "_NET_FRAME_EXTENTS");
    QList<quint32> v = Values32(x, Id(window), extents, XCB_ATOM_CARDINAL, 4);
    if (v.size() != 4 && asks) {
        SendToRoot(x, Id(window), Atom(x, "_NET_REQUEST_FRAME_EXTENTS"));
        x->flush(x->connection);
        // The window manager answers at once; a bounded wait keeps a stalled one harmless.
        for (int i = 0; i < 100 && v.size() != 4; ++i) {
            QThread::usleep(i < 20 ? 200 : 1000);
            v = Values32(x, Id(window), extents, XCB_ATOM_CARDINAL, 4);
        }
    }
    if (v.size() != 4)
        return std::nullopt;
    return QMargins(int(v[0]), int(v[2]), int(v[1]), int(v[3])); // left, right, top, bottom
}

void EmptyShape(QWindow* window)
{
    Xcb* x = X();
    if (!x || !window || !x->shape_rectangles)
        return;
    for (xcb_shape_kind_t kind : {XCB_SHAPE_SK_BOUNDING, XCB_SHAPE_SK_INPUT})
        x->shape_rectangles(x->connection, XCB_SHAPE_SO_SET, kind, XCB_CLIP_ORDERING_UNSORTED, Id(window), 0, 0, 0,
                            nullptr);
}

QList<QWindow*> StackingOrder(QList<QWindow*> windows)
{
    Xcb* x = X();
    if (!x)
        return windows;
    const QList<quint32> stacking =
        Values32(x, x->root, Atom(x, "_NET_CLIENT_LIST_STACKING"), XCB_ATOM_WINDOW);
    if (stacking.isEmpty())
        return windows;
    std::stable_sort(windows.begin(), windows.end(), [&](QWindow* a, QWindow* b) {
        return stacking.indexOf(Id(a)) < stacking.indexOf(Id(b));
    });
    return windows;
}

void SetTransientFor(QWindow* window, QWindow* owner)
{
    Xcb* x = X();
    if (!x || !window || !owner || window == owner)
        return;
    const xcb_window_t id = Id(owner);
    const QList<quint32> now = Values32(x, Id(window), XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 1);
    if (now.size() == 1 && now.front() == id)
        return;
    x->change_property(x->connection, XCB_PROP_MODE_REPLACE, Id(window), XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW,
                       32, 1, &id);
    x->flush(x->connection);
}

bool Activate(QWindow* window)
{
    Xcb* x = X();
    if (!x || !window || !Supported(x, "_NET_ACTIVE_WINDOW"))
        return false;
    SendToRoot(x, Id(window), Atom(x, "_NET_ACTIVE_WINDOW"), 2, XCB_CURRENT_TIME);
    return true;
}

bool Minimised(QWindow* window)
{
    Xcb* x = X();
    if (!x || !window || !window->handle())
        return false;
    const xcb_atom_t state = Atom(x, "WM_STATE");
    const QList<quint32> v = Values32(x, Id(window), state, state, 1);
    if (!v.isEmpty() && v.front() == 3) // IconicState
        return true;
    return Values32(x, Id(window), Atom(x, "_NET_WM_STATE"), XCB_ATOM_ATOM).contains(Atom(x, "_NET_WM_STATE_HIDDEN"));
}

bool Settled(const QList<QWindow*>& bottomFirst, QWindow* active)
{
    Xcb* x = X();
    if (!x)
        return true;
    const QList<quint32> on = Values32(x, x->root, Atom(x, "_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW, 1);
    if (active && (on.isEmpty() || on.front() != Id(active)))
        return false;
    return StackingOrder(bottomFirst) == bottomFirst;
}

void Flush()
{
    if (Xcb* x = X())
        x->flush(x->connection);
}

namespace {

class FocusFilter : public QAbstractNativeEventFilter {
public:
    explicit FocusFilter(std::function<bool(QWindow*, bool, bool)> handler) : m_handler(std::move(handler)) {}

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        if (type != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        const uint8_t kind = event->response_type & 0x7f;
        if (kind != XCB_FOCUS_IN && kind != XCB_FOCUS_OUT)
            return false;
        const auto* focus = reinterpret_cast<const xcb_focus_in_event_t*>(event);
        // Only the focus itself moving: not the pointer's share of it, not keyboard grabs.
        if (focus->detail == XCB_NOTIFY_DETAIL_POINTER || focus->detail == XCB_NOTIFY_DETAIL_INFERIOR
            || focus->mode == XCB_NOTIFY_MODE_GRAB || focus->mode == XCB_NOTIFY_MODE_UNGRAB)
            return false;
        QWindow* window = Ours(focus->event);
        if (!window)
            return false;
        bool away = false;
        if (kind == XCB_FOCUS_OUT) {
            // Where the focus is now, asked of the server: on a window of another program, it left
            // the program; on one of ours, the move was straight (the server makes it in one step,
            // whatever the program's wakes). None or the root: on its way, the window manager decides.
            Xcb* x = X();
            xcb_get_input_focus_reply_t* now = x->get_input_focus_reply(x->connection, x->get_input_focus(x->connection), nullptr);
            const xcb_window_t to = now ? now->focus : XCB_NONE;
            std::free(now);
            away = to != XCB_NONE && to != XCB_INPUT_FOCUS_POINTER_ROOT && to != x->root && !Ours(to);
        }
        return m_handler(window, kind == XCB_FOCUS_IN, away); // else Qt handles it as ever
    }

private:
    static QWindow* Ours(xcb_window_t id)
    {
        for (QWindow* w : QGuiApplication::allWindows())
            if (w->handle() && xcb_window_t(w->winId()) == id)
                return w;
        return nullptr;
    }

    std::function<bool(QWindow*, bool, bool)> m_handler;
};

} // namespace

void WatchFocus(std::function<bool(QWindow* window, bool in, bool away)> handler)
{
    if (!X() || !qGuiApp)
        return;
    static FocusFilter* filter = nullptr; // one for the program's life
    if (filter)
        qGuiApp->removeNativeEventFilter(filter);
    delete filter;
    filter = new FocusFilter(std::move(handler));
    qGuiApp->installNativeEventFilter(filter);
}

} // namespace WindowSystem
