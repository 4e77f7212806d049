#include "Destinations.h"

#include "Unit1.h"

// clang-format off
const std::array<Destination, 15> Destinations = {{
    {TGroup::System, "rfCommonStartup", "rfCommonStartup", "Image31",
     "/etc/xdg/autostart", "C:\\Documents and Settings\\All Users\\Главное меню\\Программы\\Автозагрузка", "Авто- запуск",
     "SpeedButton26", 1, 1, "Автозапуск", "Папка автозапуску програм", "SpeedButton19Click", "N1", 1, "N1Click"},
    {TGroup::System, "rfControlPanel", "rfControlPanel", "Image34",
     "Мій компютер\\Панель управління", "Мій компютер\\Панель управління", "Панель управління",
     "SpeedButton31", 1, 2, "Панель управління", "Папка панелі управління", "SpeedButton13Click", "N4", 2, "N4Click"},
    {TGroup::System, "rfNetwork", "rfNetwork", "Image37",
     "Мій компютер\\Мережне оточення", "Мій компютер\\Мережне оточення", "Мережне оточення",
     "SpeedButton35", 1, 3, "Мережне оточення", "Папка мережного оточення", "SpeedButton35Click", "N7", 3, "N7Click"},
    {TGroup::System, "rfPrinters", "rfPrinters", "Image32",
     "Мій компютер\\Панель управління\\Принтери", "Мій компютер\\Панель управління\\Принтери", "Принтери",
     "SpeedButton29", 2, 1, "Принтери", "Папка принтерів", "SpeedButton16Click", "N2", 4, "N2Click"},
    {TGroup::System, "rfRecent", "rfRecent", "Image35",
     "Мій компютер\\Останні файли", "Мій компютер\\Останні файли", "Останні файли",
     "SpeedButton27", 2, 2, "Останні файли", "Папка останніх файлів з якими працював користувач", "SpeedButton18Click", "N5", 5, "N5Click"},
    {TGroup::System, "rfFonts", "rfFonts", "Image38",
     "/usr/share/fonts", "C:\\WINDOWS\\Fonts", "Шрифти",
     "SpeedButton30", 2, 3, "Шрифти", "Папка шрифтів Windows", "SpeedButton14Click", "N8", 6, "N8Click"},
    {TGroup::System, "/usr/share/icons", "C:\\WINDOWS\\Cursors", "Image33",
     "/usr/share/icons", "C:\\WINDOWS\\Cursors", "Курсори",
     "SpeedButton33", 3, 1, "Курсори", "Папка виду курсорів", "SpeedButton11Click", "N3", 7, "N3Click"},
    {TGroup::System, "/usr/share/sounds", "C:\\WINDOWS\\Media", "Image36",
     "/usr/share/sounds", "C:\\WINDOWS\\Media", "Звуки",
     "SpeedButton28", 3, 2, "Звуки", "Папка звуків Windows", "SpeedButton17Click", "N6", 8, "N6Click"},
    {TGroup::System, "/usr/share/backgrounds", "C:\\WINDOWS\\Web\\Wallpaper", "Image39",
     "/usr/share/backgrounds", "C:\\WINDOWS\\Web\\Wallpaper", "Картинка р.с.",
     "SpeedButton4", 3, 3, "Картинка робочого...", "Папка картинки робочого столу", "SpeedButton4Click", "N9", 9, "N9Click"},
    {TGroup::Environment, "rfDesktop", "rfDesktop", "Image25",
     "Мій компютер\\Робочий стіл", "Мій компютер\\Робочий стіл", "Робочий стіл",
     "SpeedButton6", 1, 1, "Робочий стіл", "Робочий стіл компютера", "SpeedButton6Click", "N11", 11, "N11Click"},
    {TGroup::Environment, "rfMyComputer", "rfMyComputer", "Image28",
     "Мій компютер", "Мій компютер", "Мій компютер",
     "SpeedButton7", 1, 2, "Мій компютер", "Папка мій компютер", "SpeedButton7Click", "N13", 12, "N13Click"},
    {TGroup::Environment, "rfPersonal", "rfPersonal", "Image26",
     "Мої документи", "Мої документи", "Мої документи",
     "SpeedButton15", 2, 1, "Мої документи", "Папка мої документи", "SpeedButton15Click", "N12", 13, "N12Click"},
    {TGroup::Environment, "rfCommonStartMenu", "rfCommonStartMenu", "Image29",
     "/usr/share/applications", "C:\\Documents and Settings\\All Users\\Главное меню", "Головне меню",
     "SpeedButton32", 2, 2, "Головне меню", "Папка головного меню програм", "SpeedButton12Click", "N14", 14, "N14Click"},
    {TGroup::Environment, "/opt", "C:\\Program Files", "Image27",
     "/opt", "C:\\Program Files", "Program Files",
     "SpeedButton5", 3, 1, "Папка: Program Files", "Папка установки програм \"Program Files\"", "SpeedButton5Click", "ProgramFiles1", 15, "ProgramFiles1Click"},
    {TGroup::Environment, "rfRecycleBin", "rfRecycleBin", "Image30",
     "Робочий стіл\\Корзина", "Робочий стіл\\Корзина", "Корзина",
     "SpeedButton9", 3, 2, "Корзина", "Корзина компютера", "SpeedButton9Click", "N15", 16, "N15Click"},
}};
// clang-format on

namespace {
QString& SystemFolderPrefix()
{
    static QString prefix;
    return prefix;
}
} // namespace

void SetSystemFolderPrefix(const QString& prefix) { SystemFolderPrefix() = prefix; }

QString Destination::Root() const
{
#ifdef Q_OS_WIN
    return QString::fromUtf8(RootWindows);
#else
    const QString root = QString::fromUtf8(RootHost);
    return root.startsWith(QLatin1Char('/')) ? SystemFolderPrefix() + root : root;
#endif
}

QString Destination::PathText() const
{
#ifdef Q_OS_WIN
    return QString::fromUtf8(PathTextWindows);
#else
    return QString::fromUtf8(PathTextHost);
#endif
}
