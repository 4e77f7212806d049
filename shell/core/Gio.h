#pragma once
// GIO, loaded the first time it is needed. Only the menus of applications, opening, launching
// and the Trash use it; linking it would load it and its six dependencies at every start.
// Qt's "signals" keyword would clash with a field of GIO's headers.
#pragma push_macro("signals")
#undef signals
#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>
#pragma pop_macro("signals")

#include <QString>

#include <memory>

namespace Shell::Gio {

struct Api {
    // gio
    GFile* (*file_new_for_path)(const char*);
    gboolean (*file_trash)(GFile*, GCancellable*, GError**);
    char* (*file_get_path)(GFile*);
    GFileInfo* (*file_query_info)(GFile*, const char*, GFileQueryInfoFlags, GCancellable*, GError**);
    const char* (*file_info_get_content_type)(GFileInfo*);
    gchar* (*content_type_guess)(const gchar*, const guchar*, gsize, gboolean*);
    gchar* (*content_type_get_description)(const gchar*);
    gboolean (*content_type_is_a)(const gchar*, const gchar*);
    GFile* (*file_icon_get_file)(GFileIcon*);
    GType (*file_icon_get_type)();
    const gchar* const* (*themed_icon_get_names)(GThemedIcon*);
    GType (*themed_icon_get_type)();
    GList* (*app_info_get_all)();
    gboolean (*app_info_should_show)(GAppInfo*);
    const char* (*app_info_get_display_name)(GAppInfo*);
    const char* (*app_info_get_name)(GAppInfo*);
    const char* (*app_info_get_description)(GAppInfo*);
    GIcon* (*app_info_get_icon)(GAppInfo*);
    gboolean (*app_info_launch)(GAppInfo*, GList*, GAppLaunchContext*, GError**);
    gboolean (*app_info_launch_uris)(GAppInfo*, GList*, GAppLaunchContext*, GError**);
    GAppInfo* (*app_info_get_default_for_type)(const char*, gboolean);
    GDesktopAppInfo* (*desktop_app_info_new_from_keyfile)(GKeyFile*);
    GDesktopAppInfo* (*desktop_app_info_new_from_filename)(const char*);
    const char* (*desktop_app_info_get_filename)(GDesktopAppInfo*);
    const char* (*desktop_app_info_get_categories)(GDesktopAppInfo*);
    GType (*desktop_app_info_get_type)();
    // gobject, loaded with it
    void (*object_unref)(gpointer);
    gboolean (*type_check_instance_is_a)(GTypeInstance*, GType);

    template <typename T>
    bool Is(T* object, GType (*typeOf)()) const
    {
        return object && type_check_instance_is_a(reinterpret_cast<GTypeInstance*>(object), typeOf());
    }
};

// The bound library, or nullptr when it cannot be loaded (the reason in *why).
const Api* Load(QString* why = nullptr);

// Owners of what GLib and GIO hand out, let go of once on every way out (a throw as well).
struct ObjectUnref {
    void operator()(gpointer object) const; // g_object_unref of the bound library
};
struct ObjectListFree {
    void operator()(GList* list) const; // the list and a reference to each object in it
};
struct Free {
    void operator()(gpointer p) const { g_free(p); }
};
struct ErrorFree {
    void operator()(GError* e) const { g_error_free(e); }
};
struct KeyFileFree {
    void operator()(GKeyFile* k) const { g_key_file_free(k); }
};
template <typename T>
using ObjectPtr = std::unique_ptr<T, ObjectUnref>;
using ObjectListPtr = std::unique_ptr<GList, ObjectListFree>;
using CharPtr = std::unique_ptr<gchar, Free>;
using ErrorPtr = std::unique_ptr<GError, ErrorFree>;
using KeyFilePtr = std::unique_ptr<GKeyFile, KeyFileFree>;

// Takes what a call leaves at a GError** given as error.Out().
class ErrorOut {
public:
    GError** Out() { return &m_error; }
    // Our own words for the error (see ErrorText), and the error let go of; empty for none.
    QString Take();
    // The same for an error of the Trash.
    QString TakeTrash();
    ~ErrorOut()
    {
        if (m_error)
            g_error_free(m_error);
    }
    ErrorOut() = default;
    ErrorOut(const ErrorOut&) = delete;
    ErrorOut& operator=(const ErrorOut&) = delete;

private:
    GError* m_error = nullptr;
};
// Our own Ukrainian words for a GIO or GLib error, from its domain and code (GIO's messages are
// English). Frees the error; nullptr gives the words for an unknown cause.
QString ErrorText(GError* error);
// The same for an error of the Trash: GIO says "not supported" where a volume has no Trash.
QString TrashErrorText(GError* error);

} // namespace Shell::Gio
