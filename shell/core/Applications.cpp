// GIO first: its headers use the word that Qt defines as a macro.
#include "Gio.h"

#include "ShellSources.h"

#include <QSet>

#include <algorithm>

// The application menu ("Головне меню" and its categories) and the settings applications
// ("Панель управління"), read through GIO's application database.
namespace Shell {

using namespace detail;

namespace {

// The key is matched against the category list of a desktop file and also becomes the path of the
// category's place in the menu, so one spelling has to serve both. The name is read as UTF-8 and
// the icon as Latin-1.
struct MainCategory {
    const char* key;
    const char* name;
    const char* icon;
};
// MainCategoryOf falls back to "Other", so that row has to stay: ReadStartMenu shows only keys
// found here, and applications under a key with no row would drop out of the menu. The order of
// the rows does not reach the screen, since the places are sorted afterwards.
constexpr MainCategory kCategories[] = {
    {"AudioVideo", "Мультимедіа", "applications-multimedia"},
    {"Development", "Програмування", "applications-development"},
    {"Education", "Освіта", "applications-science"},
    {"Game", "Ігри", "applications-games"},
    {"Graphics", "Графіка", "applications-graphics"},
    {"Network", "Інтернет", "applications-internet"},
    {"Office", "Офіс", "applications-office"},
    {"Science", "Наука", "applications-science"},
    {"Settings", "Налаштування", "preferences-system"},
    {"System", "Системні", "applications-system"},
    {"Utility", "Стандартні", "applications-utilities"},
    {"Other", "Інші", "applications-other"},
};

// The application's own order decides, not the table's: "GTK;Utility;Network;" gives "Utility",
// because "GTK" has no row and "Utility" is met before "Network".
QByteArray MainCategoryOf(const char* categories)
{
    if (!categories)
        return "Other";
    const QList<QByteArray> list = QByteArray(categories).split(';');
    for (const QByteArray& c : list) {
        // Neither word is a key of the table, so either one alone is folded into "AudioVideo"
        // here.
        if (c == "Audio" || c == "Video")
            return "AudioVideo";
        for (const auto& m : kCategories) {
            if (c == m.key)
                return c;
        }
    }
    return "Other";
}

// The category is the single one chosen for the menu, while settings is set apart from it, so an
// application can stand both in a menu category and in the control panel.
struct AppEntry {
    QString name, comment, icon;
    QByteArray file, category;
    bool settings = false;
};

// Gives a theme name, a file path or an empty string; an icon of another type counts as none.
QString IconNameOf(const Gio::Api& gio, GIcon* icon)
{
    if (!icon)
        return {};
    if (gio.Is(icon, gio.themed_icon_get_type)) {
        const gchar* const* names = gio.themed_icon_get_names(reinterpret_cast<GThemedIcon*>(icon));
        return names && names[0] ? QString::fromUtf8(names[0]) : QString();
    }
    if (gio.Is(icon, gio.file_icon_get_type)) {
        const Gio::CharPtr path(gio.file_get_path(gio.file_icon_get_file(reinterpret_cast<GFileIcon*>(icon))));
        return path ? QString::fromUtf8(path.get()) : QString();
    }
    return {};
}

// The system menu's entries: only those of $XDG_DATA_DIRS when shared is set.
std::vector<AppEntry> Applications(bool shared)
{
    // The slash at the end makes the prefix test below stop at a folder's border:
    // "/usr/share/applications/" does not match "/usr/share/applications-old/a.desktop".
    std::vector<QByteArray> systemDirs;
    for (const gchar* const* d = g_get_system_data_dirs(); d && *d; ++d)
        systemDirs.push_back(Join(QByteArray(*d), "applications/"));
    std::vector<AppEntry> apps;
    const Gio::Api* gio = Gio::Load();
    if (!gio)
        return apps; // no application database: an empty menu, like an unreadable folder
    // The list owns a reference to each application until this function returns, so the strings
    // borrowed from them below are copied into the entry.
    const Gio::ObjectListPtr all(gio->app_info_get_all());
    for (GList* l = all.get(); l; l = l->next) {
        auto* info = static_cast<GAppInfo*>(l->data);
        // The type has to be checked before the cast to GDesktopAppInfo below.
        if (!gio->Is(info, gio->desktop_app_info_get_type) || !gio->app_info_should_show(info))
            continue;
        auto* desktop = reinterpret_cast<GDesktopAppInfo*>(info);
        const char* file = gio->desktop_app_info_get_filename(desktop);
        if (!file)
            continue;
        AppEntry e;
        e.file = file;
        if (shared && std::none_of(systemDirs.begin(), systemDirs.end(), [&](const QByteArray& d) { return e.file.startsWith(d); }))
            continue;
        const char* categories = gio->desktop_app_info_get_categories(desktop);
        e.category = MainCategoryOf(categories);
        // Looks through the whole list, not just the chosen category: "Office;Settings;" goes
        // under "Office" and still sets this.
        e.settings = categories && QByteArray(categories).split(';').contains("Settings");
        const char* name = gio->app_info_get_display_name(info);
        // The display name comes first, then the plain name, then the file's base name, so that a
        // row is not left blank.
        e.name = QString::fromUtf8(name ? name : gio->app_info_get_name(info));
        if (e.name.isEmpty())
            e.name = QString::fromUtf8(BaseName(e.file));
        const char* comment = gio->app_info_get_description(info);
        e.comment = comment ? QString::fromUtf8(comment) : QString();
        e.icon = UsableIconName(IconNameOf(*gio, gio->app_info_get_icon(info)));
        apps.push_back(std::move(e));
    }
    return apps;
}

void AddApp(Listing& out, const AppEntry& e)
{
    Item item;
    item.kind = ItemKind::App;
    item.SetName(e.name);
    item.SetBytes(e.file);
    item.flags = IfStated;
    item.detail = quint32(AddDetail(out, {e.comment}, e.icon));
    out.items.push_back(std::move(item));
}

} // namespace

namespace detail {

// Lists a category only when some shared application falls into it.
void ReadStartMenu(Listing& out)
{
    QSet<QByteArray> used;
    for (const AppEntry& e : Applications(true))
        used.insert(e.category);
    for (const auto& c : kCategories) {
        if (used.contains(c.key))
            AddPlace(out, ItemKind::Category, c.name, c.key, c.icon);
    }
    SortItems(out.items);
}

// Here loc.path is a category key, such as "Office", and not a folder. The database is read anew,
// so the listing follows programs installed since the menu was read.
void ReadCategory(const Location& loc, Listing& out)
{
    for (const AppEntry& e : Applications(true)) {
        if (e.category == loc.path)
            AddApp(out, e);
    }
    SortItems(out.items);
}

// Unlike the menu, this also takes in applications from outside the system data folders, such as
// the user's own.
void ReadControlPanel(Listing& out)
{
    for (const AppEntry& e : Applications(false)) {
        if (e.settings)
            AddApp(out, e);
    }
    SortItems(out.items);
}

// An unknown key gives an empty string.
QString CategoryName(const QByteArray& key)
{
    for (const auto& c : kCategories) {
        if (key == c.key)
            return QString::fromUtf8(c.name);
    }
    return {};
}

} // namespace detail

} // namespace Shell
