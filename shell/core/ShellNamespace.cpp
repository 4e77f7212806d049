/*
 * Turns what the user names as a root into a Location, reads that place, and answers where its
 * items lead. Resolve makes the Location from a special name or a path, and Read hands it to the
 * reader for its kind. ItemPath and TargetOf then take an item together with the Location it was
 * read from, as the same kind of item keeps its path differently from place to place. The rest
 * gives the texts for columns, titles, sizes, times and errors.
 */
#include "ShellSources.h"
#include "Plural.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLocale>

#include <algorithm>
#include <cerrno>

// Roots, the places' columns and names, and dispatch to the readers of each kind of place.
namespace Shell {

using namespace detail;

namespace {

// Ties a root's name to the kind of place it opens; letter case in the name does not matter.
struct SpecialName {
    const char* root;
    FolderKind kind;
};
// Documents and autostart are real folders; the others are built here.
constexpr SpecialName kSpecial[] = {
    {"rfDesktop", FolderKind::Desktop},
    {"rfMyComputer", FolderKind::Computer},
    {"rfNetwork", FolderKind::Network},
    {"rfRecycleBin", FolderKind::Trash},
    {"rfCommonStartMenu", FolderKind::StartMenu},
    {"rfCommonStartup", FolderKind::FileSystem},
    {"rfControlPanel", FolderKind::ControlPanel},
    {"rfFonts", FolderKind::Fonts},
    {"rfPersonal", FolderKind::FileSystem},
    {"rfPrinters", FolderKind::Printers},
    {"rfRecent", FolderKind::Recent},
};

} // namespace

// Takes the first folder of XDG_CONFIG_DIRS: /opt/xdg:/etc/xdg gives /opt/xdg/autostart. An empty
// or relative first entry falls back to /etc/xdg, without trying the later ones.
QByteArray AutostartFolder()
{
    QByteArray dirs = Env("XDG_CONFIG_DIRS");
    QByteArray first = dirs.split(':').value(0);
    if (first.isEmpty() || first[0] != '/')
        first = "/etc/xdg";
    return Join(first, "autostart");
}

// The number beside a title is either one of the Col values or the index of a text in the item's
// detail. The indexes must follow the order in which the reader passes its texts to AddDetail: for
// printers state, location and model are 0, 1 and 2.
std::vector<Column> Columns(FolderKind kind)
{
    const QString name = QStringLiteral("Ім’я");
    switch (kind) {
    case FolderKind::FileSystem:
    case FolderKind::Desktop:
        return {{name, ColName}, {QStringLiteral("Розмір"), ColSize}, {QStringLiteral("Тип"), ColType}, {QStringLiteral("Змінено"), ColModified}};
    case FolderKind::Computer:
        return {{name, ColName}, {QStringLiteral("Тип"), 0}, {QStringLiteral("Загальний розмір"), 1}, {QStringLiteral("Вільне місце"), 2}, {QStringLiteral("Файлова система"), 3}};
    case FolderKind::Network:
        return {{name, ColName}, {QStringLiteral("Тип"), 0}, {QStringLiteral("Розташування"), 1}};
    case FolderKind::Trash:
        return {{name, ColName}, {QStringLiteral("Початкове розташування"), 0}, {QStringLiteral("Дата видалення"), 1}, {QStringLiteral("Розмір"), ColSize}, {QStringLiteral("Тип"), ColType}};
    case FolderKind::StartMenu:
    case FolderKind::MenuCategory:
    case FolderKind::ControlPanel:
        return {{name, ColName}, {QStringLiteral("Коментар"), 0}};
    case FolderKind::Fonts:
        return {{name, ColName}, {QStringLiteral("Накреслення"), 0}, {QStringLiteral("Ім’я файлу"), 1}, {QStringLiteral("Розмір"), ColSize}};
    case FolderKind::Printers:
        return {{name, ColName}, {QStringLiteral("Стан"), 0}, {QStringLiteral("Розташування"), 1}, {QStringLiteral("Модель"), 2}};
    case FolderKind::Recent:
        return {{name, ColName}, {QStringLiteral("Розташування"), 0}, {QStringLiteral("Дата використання"), 1}};
    }
    return {{name, ColName}};
}

bool IsSpecialName(const QString& root)
{
    return std::any_of(std::begin(kSpecial), std::end(kSpecial), [&](const SpecialName& s) { return SameLatinCase(root, QLatin1String(s.root)); });
}

// Special names win over paths, so a folder called rfFonts in the current directory has to be
// given as ./rfFonts. out is written only on success, so a caller keeps its old place after a
// failure.
bool Resolve(const QString& root, Location& out)
{
    for (const SpecialName& s : kSpecial) {
        if (!SameLatinCase(root, QLatin1String(s.root)))
            continue;
        // Places built here, such as the fonts, keep an empty path; only those backed by a folder
        // get one below.
        Location loc;
        loc.kind = s.kind;
        if (SameLatinCase(root, QLatin1String("rfDesktop"))) {
            loc.path = DesktopFolder();
        } else if (SameLatinCase(root, QLatin1String("rfRecycleBin"))) {
            loc.path = Join(TrashFolder(), "files");
        } else if (SameLatinCase(root, QLatin1String("rfCommonStartup"))) {
            loc.path = AutostartFolder();
            if (!IsDir(loc.path))
                return false;
        } else if (SameLatinCase(root, QLatin1String("rfPersonal"))) {
            loc.path = DocumentsFolder();
            if (loc.path.isEmpty() || !IsDir(loc.path))
                return false;
        }
        out = loc;
        return true;
    }
    // An empty root would otherwise become the current directory, and a null character would cut
    // the path short in system calls.
    if (root.isEmpty() || root.contains(QChar(0)))
        return false;
    // A path: relative ones are taken from the current directory, as a shell user would expect.
    QString abs = QDir::isAbsolutePath(root) ? root : QDir::current().absoluteFilePath(root);
    // Gives one spelling to a folder however it was typed: /usr//share/ becomes /usr/share.
    abs = QDir::cleanPath(abs);
    const QByteArray path = QFile::encodeName(abs);
    if (!IsDir(path))
        return false;
    out = Location{FolderKind::FileSystem, path};
    return true;
}

// statAll reaches only the readers of the file system, the desktop and the Trash, and expected
// only ReadFolder. Apart from plain folders, sorting is left to the reader: ReadPrinters sorts by
// itself, while ReadRecent keeps its order by time.
Listing Read(const Location& loc, bool statAll, size_t expected)
{
    Listing out;
    switch (loc.kind) {
    case FolderKind::FileSystem:
        ReadFolder(loc.path, statAll, out, expected);
        // Launchers are named before sorting, because the order depends on the names.
        if (IsLauncherFolder(loc.path))
            NameLaunchers(loc.path, out);
        SortItems(out.items);
        break;
    case FolderKind::Desktop:
        ReadDesktop(loc, statAll, out);
        break;
    case FolderKind::Computer:
        ReadComputer(out);
        break;
    case FolderKind::Network:
        ReadNetwork(out);
        break;
    case FolderKind::Trash:
        ReadTrash(loc, statAll, out);
        break;
    case FolderKind::StartMenu:
        ReadStartMenu(out);
        break;
    case FolderKind::MenuCategory:
        ReadCategory(loc, out);
        break;
    case FolderKind::ControlPanel:
        ReadControlPanel(out);
        break;
    case FolderKind::Fonts:
        ReadFonts(out);
        break;
    case FolderKind::Printers:
        ReadPrinters(out);
        break;
    case FolderKind::Recent:
        ReadRecent(out);
        break;
    }
    return out;
}

// The kinds whose files and folders ItemPath can find by joining the place's path and the item's
// raw name.
bool IsFileSystemListing(FolderKind kind)
{
    return kind == FolderKind::FileSystem || kind == FolderKind::Desktop || kind == FolderKind::Trash;
}

// Gives an empty path for items that are not files, such as printers and categories, and for files
// in a place that has no folder of its own.
QByteArray ItemPath(const Location& loc, const Item& item)
{
    switch (item.kind) {
    case ItemKind::Folder:
    case ItemKind::File:
        // Recent files and items of the Trash (which may lie in another volume's trash) keep
        // their whole path.
        if (loc.kind == FolderKind::Recent || (loc.kind == FolderKind::Trash && item.Bytes().startsWith('/')))
            return item.Bytes();
        // RawName and not Name: the shown name may differ from the one on disk, or hold bytes that
        // are not UTF-8.
        return IsFileSystemListing(loc.kind) ? Join(loc.path, item.RawName()) : QByteArray();
    case ItemKind::Volume:
    case ItemKind::NetMount:
    case ItemKind::App:
    case ItemKind::Font:
        return item.Bytes();
    case ItemKind::Place:
    case ItemKind::Category:
    case ItemKind::Printer:
        break;
    }
    return {};
}

// Tells whether the item opens as a place. out may be overwritten even when the answer is false,
// as with a folder whose path is empty, so only the result counts.
bool TargetOf(const Location& loc, const Item& item, Location& out)
{
    switch (item.kind) {
    case ItemKind::Folder:
    case ItemKind::Volume:
    case ItemKind::NetMount:
        out = Location{FolderKind::FileSystem, ItemPath(loc, item)};
        return !out.path.isEmpty();
    case ItemKind::Place:
        // A place keeps a root in its bytes, so it goes through the same checks as a typed one and
        // fails if its folder is gone.
        return Resolve(QString::fromLatin1(item.Bytes()), out);
    case ItemKind::Category:
        out = Location{FolderKind::MenuCategory, item.Bytes()};
        return true;
    default:
        return false;
    }
}

// Going up from a folder ends at /, then leads to the computer and from there to the desktop,
// which has no parent. A menu category goes to the start menu first; the other places go straight
// to the desktop.
bool ParentOf(const Location& loc, Location& out)
{
    switch (loc.kind) {
    case FolderKind::Desktop:
        return false;
    case FolderKind::MenuCategory:
        out = Location{FolderKind::StartMenu, {}};
        return true;
    case FolderKind::FileSystem:
        if (loc.path != "/") {
            QByteArray p = loc.path;
            // Trailing slashes go first, or the last one would be taken as the end of the parent's
            // path; a lone / is kept.
            while (p.size() > 1 && p.endsWith('/'))
                p.chop(1);
            out = Location{FolderKind::FileSystem, DirName(p)};
            return true;
        }
        out = Location{FolderKind::Computer, {}};
        return true;
    default:
        return Resolve(QStringLiteral("rfDesktop"), out);
    }
}

QString DisplayName(const Location& loc)
{
    switch (loc.kind) {
    case FolderKind::FileSystem:
        return QString::fromUtf8(loc.path);
    case FolderKind::Desktop:
        return QStringLiteral("Робочий стіл");
    case FolderKind::Computer:
        return QStringLiteral("Мій компютер");
    case FolderKind::Network:
        return QStringLiteral("Мережне оточення");
    case FolderKind::Trash:
        return QStringLiteral("Корзина");
    case FolderKind::StartMenu:
        return QStringLiteral("Головне меню");
    case FolderKind::MenuCategory:
        // A category without a name of its own is shown by its identifier.
        if (const QString name = CategoryName(loc.path); !name.isEmpty())
            return name;
        return QString::fromUtf8(loc.path);
    case FolderKind::ControlPanel:
        return QStringLiteral("Панель управління");
    case FolderKind::Fonts:
        return QStringLiteral("Шрифти");
    case FolderKind::Printers:
        return QStringLiteral("Принтери");
    case FolderKind::Recent:
        return QStringLiteral("Останні файли");
    }
    return {};
}

// 1536 bytes are 1536 / 1024 = 1.5 and give "1,5 КБ"; from 10 units up the fraction is dropped, so
// 10240 gives "10 КБ". A negative size gives an empty text.
QString FormatSize(qint64 bytes)
{
    if (bytes < 0)
        return {};
    const QLocale uk(QLocale::Ukrainian);
    if (bytes < 1024)
        return uk.toString(bytes) + u' ' + platform::Plural(bytes, QStringLiteral("байт"), QStringLiteral("байти"), QStringLiteral("байтів"));
    static const char* const units[] = {"КБ", "МБ", "ГБ", "ТБ", "ПБ"};
    double v = double(bytes) / 1024.0;
    int u = 0;
    // Stops at the last of the five units, so a larger size only grows in number and u stays
    // within the array.
    while (v >= 1024.0 && u < 4) {
        v /= 1024.0;
        ++u;
    }
    return uk.toString(v, 'f', v < 10 ? 1 : 0) + u' ' + QString::fromUtf8(units[u]);
}

// INT64_MIN stands for no time and gives an empty text; other values are shown in local time.
QString FormatTime(qint64 secs)
{
    if (secs == INT64_MIN)
        return {};
    return QLocale(QLocale::Ukrainian).toString(QDateTime::fromSecsSinceEpoch(secs), QStringLiteral("dd.MM.yyyy HH:mm"));
}

QString Quoted(const QString& s) { return u'«' + s + u'»'; }

// Words the errors that have a special meaning for a folder and leaves the rest to ErrnoText.
QString FolderErrorText(int err)
{
    switch (err) {
    case ENOENT:
        return QStringLiteral("папку не знайдено");
    case ENOTDIR:
        return QStringLiteral("це не папка");
    case ENAMETOOLONG:
        return QStringLiteral("шлях задовгий");
    case ELOOP:
        return QStringLiteral("символьні посилання утворюють петлю");
    default:
        return ErrnoText(err);
    }
}

namespace {
// Shared by both overloads, as QChar can be made from a character of either view. Only A to Z are
// folded, by adding 32, so the result does not depend on the locale and Cyrillic letters must
// match exactly.
template <class A, class B>
bool SameLatinCaseOf(A a, B b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        char16_t c = QChar(a[i]).unicode(), d = QChar(b[i]).unicode();
        if (c >= u'A' && c <= u'Z')
            c += 32;
        if (d >= u'A' && d <= u'Z')
            d += 32;
        if (c != d)
            return false;
    }
    return true;
}
} // namespace

// Case is ignored only for special names: RFFONTS and rfFonts are one root, /Home and /home are
// two. Testing a alone is enough, since b has just been found equal to it but for case.
bool SameRoot(const QString& a, const QString& b)
{
    if (a == b)
        return true;
    return SameLatinCase(a, b) && IsSpecialName(a);
}

bool SameLatinCase(QStringView a, QStringView b) { return SameLatinCaseOf(a, b); }
bool SameLatinCase(QStringView a, QLatin1String b) { return SameLatinCaseOf(a, b); }

} // namespace Shell
