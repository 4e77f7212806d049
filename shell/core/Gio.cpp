/*
 * Binds the GIO functions the shell uses at run time, so that the program can start without the
 * library, and turns GLib errors into Ukrainian text. Load opens the library on first need and
 * hands out one shared table of functions, or null with a reason. The outcome of that first
 * attempt, good or bad, is kept for the life of the process. The deleters call through the same
 * table, so they may run only on objects obtained after a successful Load. The error functions
 * take ownership of the GError they are given and free it.
 */
#include "Gio.h"
#include "ShellSeams.h"

#include "ErrnoText.h"

#include <QLibrary>

#include <utility>
#include <cerrno>

namespace Shell::Gio {

namespace {

// The outcome of the one attempt to load. When ok is false the table may be partly filled, which
// is why Load hands it out only when ok is true.
struct Binding {
    Api api{};
    QString error;
    bool ok = false;
};

// F is deduced from the slot, so the resolved address is cast to exactly the pointer type the
// table declares. Only the first missing symbol is written to error; later ones leave it as it is.
template <typename F>
bool Bind(QLibrary& lib, F& slot, const char* symbol, QString& error)
{
    slot = reinterpret_cast<F>(lib.resolve(symbol));
    if (!slot && error.isEmpty())
        error = QStringLiteral("у бібліотеці GIO немає %1").arg(QLatin1String(symbol));
    return slot != nullptr;
}

Binding Open()
{
    Binding b;
    // With version 0 the loader looks for libgio-2.0.so.0, the run-time name, and not just the
    // unversioned link that usually comes with development packages.
    QLibrary lib(QStringLiteral("gio-2.0"), 0);
    // Resolved symbols stay valid for the life of the process.
    lib.setLoadHints(QLibrary::PreventUnloadHint);
    if (!lib.load()) {
        b.error = QStringLiteral("бібліотеку libgio-2.0 не встановлено або її не вдалося завантажити");
        return b;
    }
    Api& a = b.api;
    QString& e = b.error;
    // The table is all or nothing: one missing symbol makes the whole binding fail, so callers
    // need not test single slots. The &= does not short-circuit, so the lookups go on after a
    // failure. A function added to Api needs its line here too, or its slot stays null while ok is
    // still true.
    bool ok = true;
    ok &= Bind(lib, a.file_new_for_path, "g_file_new_for_path", e);
    ok &= Bind(lib, a.file_trash, "g_file_trash", e);
    ok &= Bind(lib, a.file_get_path, "g_file_get_path", e);
    ok &= Bind(lib, a.file_query_info, "g_file_query_info", e);
    ok &= Bind(lib, a.file_info_get_content_type, "g_file_info_get_content_type", e);
    ok &= Bind(lib, a.content_type_guess, "g_content_type_guess", e);
    ok &= Bind(lib, a.content_type_get_description, "g_content_type_get_description", e);
    ok &= Bind(lib, a.content_type_is_a, "g_content_type_is_a", e);
    ok &= Bind(lib, a.file_icon_get_file, "g_file_icon_get_file", e);
    ok &= Bind(lib, a.file_icon_get_type, "g_file_icon_get_type", e);
    ok &= Bind(lib, a.themed_icon_get_names, "g_themed_icon_get_names", e);
    ok &= Bind(lib, a.themed_icon_get_type, "g_themed_icon_get_type", e);
    ok &= Bind(lib, a.app_info_get_all, "g_app_info_get_all", e);
    ok &= Bind(lib, a.app_info_should_show, "g_app_info_should_show", e);
    ok &= Bind(lib, a.app_info_get_display_name, "g_app_info_get_display_name", e);
    ok &= Bind(lib, a.app_info_get_name, "g_app_info_get_name", e);
    ok &= Bind(lib, a.app_info_get_description, "g_app_info_get_description", e);
    ok &= Bind(lib, a.app_info_get_icon, "g_app_info_get_icon", e);
    ok &= Bind(lib, a.app_info_launch, "g_app_info_launch", e);
    ok &= Bind(lib, a.app_info_launch_uris, "g_app_info_launch_uris", e);
    ok &= Bind(lib, a.app_info_get_default_for_type, "g_app_info_get_default_for_type", e);
    ok &= Bind(lib, a.desktop_app_info_new_from_keyfile, "g_desktop_app_info_new_from_keyfile", e);
    ok &= Bind(lib, a.desktop_app_info_new_from_filename, "g_desktop_app_info_new_from_filename", e);
    ok &= Bind(lib, a.desktop_app_info_get_filename, "g_desktop_app_info_get_filename", e);
    ok &= Bind(lib, a.desktop_app_info_get_categories, "g_desktop_app_info_get_categories", e);
    ok &= Bind(lib, a.desktop_app_info_get_type, "g_desktop_app_info_get_type", e);
    ok &= Bind(lib, a.object_unref, "g_object_unref", e);
    ok &= Bind(lib, a.type_check_instance_is_a, "g_type_check_instance_is_a", e);
    b.ok = ok;
    return b;
}

// A text that is not empty makes Load fail with it as the reason.
QString& MissingForTests()
{
    static QString why;
    return why;
}

// The static is initialised once, on the first call, even when several threads arrive together. A
// failure is kept as well, so a library installed later is not noticed until the program restarts.
const Binding& Bound()
{
    static const Binding binding = Open();
    return binding;
}

} // namespace

namespace {

// The errno a GIO error code stands for, 0 where it has none.
int ErrnoOfIoError(int code)
{
    switch (code) {
    case G_IO_ERROR_NOT_FOUND: return ENOENT;
    case G_IO_ERROR_EXISTS: return EEXIST;
    case G_IO_ERROR_IS_DIRECTORY: return EISDIR;
    case G_IO_ERROR_NOT_DIRECTORY: return ENOTDIR;
    case G_IO_ERROR_NOT_EMPTY: return ENOTEMPTY;
    case G_IO_ERROR_FILENAME_TOO_LONG: return ENAMETOOLONG;
    case G_IO_ERROR_INVALID_FILENAME: return EILSEQ;
    case G_IO_ERROR_TOO_MANY_LINKS: return ELOOP;
    case G_IO_ERROR_NO_SPACE: return ENOSPC;
    case G_IO_ERROR_INVALID_ARGUMENT: return EINVAL;
    case G_IO_ERROR_PERMISSION_DENIED: return EACCES;
    case G_IO_ERROR_NOT_SUPPORTED: return EOPNOTSUPP;
    case G_IO_ERROR_CANCELLED: return ECANCELED;
    case G_IO_ERROR_READ_ONLY: return EROFS;
    case G_IO_ERROR_TIMED_OUT: return ETIMEDOUT;
    case G_IO_ERROR_BUSY: return EBUSY;
    case G_IO_ERROR_WOULD_BLOCK: return EAGAIN;
    case G_IO_ERROR_TOO_MANY_OPEN_FILES: return EMFILE;
    case G_IO_ERROR_ADDRESS_IN_USE: return EADDRINUSE;
    case G_IO_ERROR_HOST_UNREACHABLE: return EHOSTUNREACH;
    case G_IO_ERROR_NETWORK_UNREACHABLE: return ENETUNREACH;
    case G_IO_ERROR_CONNECTION_REFUSED: return ECONNREFUSED;
    case G_IO_ERROR_BROKEN_PIPE: return EPIPE;
    case G_IO_ERROR_NOT_CONNECTED: return ENOTCONN;
    case G_IO_ERROR_MESSAGE_TOO_LARGE: return EMSGSIZE;
    // Zero is no error's number, so it tells IoErrorText to look for a sentence of its own.
    default: return 0;
    }
}

// Codes with an errno share the wording of system errors: G_IO_ERROR_NOT_FOUND becomes ENOENT and
// goes to ErrnoText. G_IO_ERROR_CLOSED has none, gives 0 and falls through to the second switch.
QString IoErrorText(int code)
{
    if (const int err = ErrnoOfIoError(code))
        return platform::ErrnoText(err);
    switch (code) {
    case G_IO_ERROR_NOT_REGULAR_FILE: return QStringLiteral("це не звичайний файл");
    case G_IO_ERROR_NOT_SYMBOLIC_LINK: return QStringLiteral("це не символьне посилання");
    case G_IO_ERROR_NOT_MOUNTABLE_FILE:
    case G_IO_ERROR_NOT_MOUNTED: return QStringLiteral("том не змонтовано");
    case G_IO_ERROR_ALREADY_MOUNTED: return QStringLiteral("том уже змонтовано");
    case G_IO_ERROR_CLOSED: return QStringLiteral("файл уже закрито");
    case G_IO_ERROR_PENDING: return QStringLiteral("попередня дія ще триває");
    case G_IO_ERROR_WOULD_RECURSE: return QStringLiteral("папку не можна скопіювати в неї саму");
    case G_IO_ERROR_WOULD_MERGE: return QStringLiteral("папки довелося б злити");
    case G_IO_ERROR_HOST_NOT_FOUND: return QStringLiteral("віддалений комп’ютер не знайдено");
    case G_IO_ERROR_PARTIAL_INPUT:
    case G_IO_ERROR_INVALID_DATA: return QStringLiteral("дані пошкоджені");
    case G_IO_ERROR_DBUS_ERROR: return QStringLiteral("служба робочого столу не відповіла");
    case G_IO_ERROR_PROXY_FAILED:
    case G_IO_ERROR_PROXY_AUTH_FAILED:
    case G_IO_ERROR_PROXY_NEED_AUTH:
    case G_IO_ERROR_PROXY_NOT_ALLOWED: return QStringLiteral("проксі-сервер не пропустив з’єднання");
    default: return QStringLiteral("невідома причина");
    }
}

// Failures to start a program. A missing program or a refused right gets its own sentence here, so
// that the user reads about the program and not about some file; the codes with a plain system
// meaning go through ErrnoText.
QString SpawnErrorText(int code)
{
    switch (code) {
    case G_SPAWN_ERROR_FORK:
    case G_SPAWN_ERROR_NOMEM: return platform::ErrnoText(ENOMEM);
    case G_SPAWN_ERROR_READ:
    case G_SPAWN_ERROR_IO: return platform::ErrnoText(EIO);
    case G_SPAWN_ERROR_CHDIR: return QStringLiteral("робочої папки програми немає або до неї немає доступу");
    case G_SPAWN_ERROR_ACCES:
    case G_SPAWN_ERROR_PERM: return QStringLiteral("немає права запускати програму");
    case G_SPAWN_ERROR_TOO_BIG: return platform::ErrnoText(E2BIG);
    case G_SPAWN_ERROR_NOEXEC: return platform::ErrnoText(ENOEXEC);
    case G_SPAWN_ERROR_NAMETOOLONG: return platform::ErrnoText(ENAMETOOLONG);
    case G_SPAWN_ERROR_NOENT: return QStringLiteral("програму не знайдено");
    case G_SPAWN_ERROR_NOTDIR: return platform::ErrnoText(ENOTDIR);
    case G_SPAWN_ERROR_LOOP: return platform::ErrnoText(ELOOP);
    case G_SPAWN_ERROR_TXTBUSY: return platform::ErrnoText(ETXTBSY);
    case G_SPAWN_ERROR_NFILE: return platform::ErrnoText(ENFILE);
    case G_SPAWN_ERROR_MFILE: return platform::ErrnoText(EMFILE);
    case G_SPAWN_ERROR_INVAL: return platform::ErrnoText(EINVAL);
    case G_SPAWN_ERROR_ISDIR: return platform::ErrnoText(EISDIR);
    case G_SPAWN_ERROR_LIBBAD: return platform::ErrnoText(ELIBBAD);
    default: return QStringLiteral("програма не запустилася");
    }
}

} // namespace

// Takes ownership: the error is freed here, and the caller must not touch it afterwards. A null
// error is allowed and gives the text for an unknown reason.
QString ErrorText(GError* error)
{
    if (!error)
        return QStringLiteral("невідома причина");
    // GIO's own quark, by name: the library is loaded at run time, not linked.
    const GQuark io = g_quark_from_static_string("g-io-error-quark");
    // Codes are unique only within their domain, so the domain is settled before the code is read.
    QString text;
    if (error->domain == io)
        text = IoErrorText(error->code);
    else if (error->domain == G_SPAWN_ERROR)
        text = SpawnErrorText(error->code);
    else if (error->domain == G_FILE_ERROR)
        text = platform::ErrnoText(error->code == G_FILE_ERROR_NOENT ? ENOENT : error->code == G_FILE_ERROR_ACCES ? EACCES : 0);
    else if (error->domain == G_KEY_FILE_ERROR)
        text = QStringLiteral("запис програми пошкоджений");
    else
        text = QStringLiteral("невідома причина");
    // Freed only now, because the branches above still read its domain and code.
    g_error_free(error);
    return text;
}

// Owns the error just as ErrorText does. "Not supported" is singled out because for a move to the
// trash it means that the place has none, which the general text would not say. The other errors,
// and null, pass on to ErrorText, which frees them, so each path frees the error once.
QString TrashErrorText(GError* error)
{
    const GQuark io = g_quark_from_static_string("g-io-error-quark");
    if (error && error->domain == io && error->code == G_IO_ERROR_NOT_SUPPORTED) {
        g_error_free(error);
        return QStringLiteral("на цьому диску немає Корзини");
    }
    return ErrorText(error);
}

// An empty string lets Load work again. The binding itself is not touched, so a table handed out
// earlier stays usable.
void SetMissingForTests(const QString& why) { MissingForTests() = why; }

// The pointer leads into the static binding, so it stays valid for the life of the process and is
// not the caller's to free. The reason is written only on failure; on success the caller's string
// keeps what it held.
const Api* Load(QString* why)
{
    // Checked before Bound, so a simulated absence does not open the library.
    if (!MissingForTests().isEmpty()) {
        if (why)
            *why = MissingForTests();
        return nullptr;
    }
    const Binding& binding = Bound();
    if (!binding.ok && why)
        *why = binding.error;
    return binding.ok ? &binding.api : nullptr;
}

// Only objects the bound library made come here, so it is bound.
void ObjectUnref::operator()(gpointer object) const { Bound().api.object_unref(object); }

// Drops one reference to each object and then frees the list's own nodes, which suits lists whose
// elements belong to the caller, like the one from app_info_get_all.
void ObjectListFree::operator()(GList* list) const { g_list_free_full(list, Bound().api.object_unref); }

// Empty means that no error was reported. The member is cleared before ErrorText frees the error,
// so no dangling pointer stays behind and a second call gives an empty string.
QString ErrorOut::Take()
{
    GError* error = std::exchange(m_error, nullptr);
    return error ? ErrorText(error) : QString();
}

// The same hand-over as Take, but worded for a failed move to the trash.
QString ErrorOut::TakeTrash()
{
    GError* error = std::exchange(m_error, nullptr);
    return error ? TrashErrorText(error) : QString();
}

} // namespace Shell::Gio
