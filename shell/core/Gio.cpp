#include "Gio.h"
#include "ShellSeams.h"

#include <QLibrary>

#include <utility>

namespace Shell::Gio {

namespace {

struct Binding {
    Api api{};
    QString error;
    bool ok = false;
};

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
    QLibrary lib(QStringLiteral("gio-2.0"), 0);
    // Resolved symbols stay valid for the life of the process.
    lib.setLoadHints(QLibrary::PreventUnloadHint);
    if (!lib.load()) {
        b.error = lib.errorString();
        return b;
    }
    Api& a = b.api;
    QString& e = b.error;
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

QString& MissingForTests()
{
    static QString why;
    return why;
}

const Binding& Bound()
{
    static const Binding binding = Open();
    return binding;
}

} // namespace

void SetMissingForTests(const QString& why) { MissingForTests() = why; }

const Api* Load(QString* why)
{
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

void ObjectListFree::operator()(GList* list) const { g_list_free_full(list, Bound().api.object_unref); }

QString ErrorOut::Take()
{
    const ErrorPtr error(std::exchange(m_error, nullptr));
    return error ? QString::fromUtf8(error->message) : QString();
}

} // namespace Shell::Gio
