/*
 * Holds the fixed table of destinations and turns a row into the root to open and the path text to
 * show, choosing the host or Windows column at compile time. Unit1.h supplies the TGroup
 * enumerators, which Destinations.h only forward-declares. The array size is fixed at 15: an extra
 * row fails to compile, but a dropped one leaves a last entry of null pointers. Menu positions
 * skip 10 between the two groups, so a row's index does not give its position.
 */
#include "Destinations.h"

#include "Unit1.h"

// clang-format off
const std::array<Destination, 15> Destinations = {{
    {TGroup::System, "rfCommonStartup", "rfCommonStartup", "Image31",
     "/etc/xdg/autostart", "C:\\Documents and Settings\\All Users\\Главное меню\\Программы\\Автозагрузка", "Авто- запуск",
     "SpeedButton26", 1, 1, "Автозапуск", "Папка автозапуску програм", "N1", 1},
    {TGroup::System, "rfControlPanel", "rfControlPanel", "Image34",
     "Мій компютер\\Панель управління", "Мій компютер\\Панель управління", "Панель управління",
     "SpeedButton31", 1, 2, "Панель управління", "Папка панелі управління", "N4", 2},
    {TGroup::System, "rfNetwork", "rfNetwork", "Image37",
     "Мій компютер\\Мережне оточення", "Мій компютер\\Мережне оточення", "Мережне оточення",
     "SpeedButton35", 1, 3, "Мережне оточення", "Папка мережного оточення", "N7", 3},
    {TGroup::System, "rfPrinters", "rfPrinters", "Image32",
     "Мій компютер\\Панель управління\\Принтери", "Мій компютер\\Панель управління\\Принтери", "Принтери",
     "SpeedButton29", 2, 1, "Принтери", "Папка принтерів", "N2", 4},
    {TGroup::System, "rfRecent", "rfRecent", "Image35",
     "Мій компютер\\Останні файли", "Мій компютер\\Останні файли", "Останні файли",
     "SpeedButton27", 2, 2, "Останні файли", "Папка останніх файлів з якими працював користувач", "N5", 5},
    {TGroup::System, "rfFonts", "rfFonts", "Image38",
     "/usr/share/fonts", "C:\\WINDOWS\\Fonts", "Шрифти",
     "SpeedButton30", 2, 3, "Шрифти", "Папка шрифтів Windows", "N8", 6},
    {TGroup::System, "/usr/share/icons", "C:\\WINDOWS\\Cursors", "Image33",
     "/usr/share/icons", "C:\\WINDOWS\\Cursors", "Курсори",
     "SpeedButton33", 3, 1, "Курсори", "Папка виду курсорів", "N3", 7},
    {TGroup::System, "/usr/share/sounds", "C:\\WINDOWS\\Media", "Image36",
     "/usr/share/sounds", "C:\\WINDOWS\\Media", "Звуки",
     "SpeedButton28", 3, 2, "Звуки", "Папка звуків Windows", "N6", 8},
    {TGroup::System, "/usr/share/backgrounds", "C:\\WINDOWS\\Web\\Wallpaper", "Image39",
     "/usr/share/backgrounds", "C:\\WINDOWS\\Web\\Wallpaper", "Картинка р.с.",
     "SpeedButton4", 3, 3, "Картинка робочого...", "Папка картинки робочого столу", "N9", 9},
    {TGroup::Environment, "rfDesktop", "rfDesktop", "Image25",
     "Мій компютер\\Робочий стіл", "Мій компютер\\Робочий стіл", "Робочий стіл",
     "SpeedButton6", 1, 1, "Робочий стіл", "Робочий стіл компютера", "N11", 11},
    {TGroup::Environment, "rfMyComputer", "rfMyComputer", "Image28",
     "Мій компютер", "Мій компютер", "Мій компютер",
     "SpeedButton7", 1, 2, "Мій компютер", "Папка мій компютер", "N13", 12},
    {TGroup::Environment, "rfPersonal", "rfPersonal", "Image26",
     "Мої документи", "Мої документи", "Мої документи",
     "SpeedButton15", 2, 1, "Мої документи", "Папка мої документи", "N12", 13},
    {TGroup::Environment, "rfCommonStartMenu", "rfCommonStartMenu", "Image29",
     "/usr/share/applications", "C:\\Documents and Settings\\All Users\\Главное меню", "Головне меню",
     "SpeedButton32", 2, 2, "Головне меню", "Папка головного меню програм", "N14", 14},
    {TGroup::Environment, "/opt", "C:\\Program Files", "Image27",
     "/opt", "C:\\Program Files", "Program Files",
     "SpeedButton5", 3, 1, "Папка: Program Files", "Папка установки програм \"Program Files\"", "ProgramFiles1", 15},
    {TGroup::Environment, "rfRecycleBin", "rfRecycleBin", "Image30",
     "Робочий стіл\\Корзина", "Робочий стіл\\Корзина", "Корзина",
     "SpeedButton9", 3, 2, "Корзина", "Корзина компютера", "N15", 16},
}};
// clang-format on

namespace {
// The one prefix shared by the setter and Root(). As a function-local static it is built on first
// use, so it is ready even for a call made during static initialisation.
QString& SystemFolderPrefix()
{
    static QString prefix;
    return prefix;
}
} // namespace

// Affects later Root() calls only; strings already returned keep the old prefix. Give it without a
// trailing slash, since it is joined as is.
void SetSystemFolderPrefix(const QString& prefix) { SystemFolderPrefix() = prefix; }

QString Destination::Root() const
{
#ifdef Q_OS_WIN
    return QString::fromUtf8(RootWindows);
#else
    const QString root = QString::fromUtf8(RootHost);
    // Only real paths move: with prefix "/tmp/t", "/opt" becomes "/tmp/t/opt", while "rfFonts" has
    // no leading slash and stays a special-folder name.
    return root.startsWith(QLatin1Char('/')) ? SystemFolderPrefix() + root : root;
#endif
}

// The prefix is left out here, so the text shown for "/opt" stays "/opt" even when Root() points
// below a test folder.
QString Destination::PathText() const
{
#ifdef Q_OS_WIN
    return QString::fromUtf8(PathTextWindows);
#else
    // The table's literals hold Cyrillic text, so they must be decoded as UTF-8; Latin-1 would
    // garble them.
    return QString::fromUtf8(PathTextHost);
#endif
}
