#include "Gio.h"
#include "ShellSeams.h"
#include "ShellSources.h"

#include "Files.h"
#include "NaturalSort.h"
#include "UniqueFd.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Plain folders and the desktop, and what every reader of real folders shares.
namespace Shell {

namespace {

FolderReadFault& ReadFault()
{
    static FolderReadFault fault;
    return fault;
}

bool ContainerFirst(const Item& a, const Item& b)
{
    const bool ca = a.IsContainer(), cb = b.IsContainer();
    if (ca != cb)
        return ca;
    return CompareNames(a, b) < 0;
}

} // namespace

QByteArray BaseName(const QByteArray& path)
{
    const qsizetype slash = path.lastIndexOf('/');
    return slash < 0 ? path : path.mid(slash + 1);
}

QByteArray DirName(const QByteArray& path)
{
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return ".";
    return slash == 0 ? QByteArray("/") : path.left(slash);
}

QByteArray Join(const QByteArray& dir, const QByteArray& name)
{
    return dir.endsWith('/') ? dir + name : dir + '/' + name;
}

namespace detail {

QByteArray Env(const char* name) { return qgetenv(name); }

QByteArray DataHome()
{
    QByteArray d = Env("XDG_DATA_HOME");
    if (d.isEmpty() || d[0] != '/')
        d = QFile::encodeName(QDir::homePath()) + "/.local/share";
    return d;
}

bool IsDir(const QByteArray& path)
{
    struct stat st;
    return ::stat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

void SetName(Item& item, const char* raw, qsizetype len) { item.SetRawName(QByteArrayView(raw, len)); }

void ApplyStat(Item& item, const struct stat& st)
{
    // Only a regular file has a size worth showing: a FIFO's 0 or a link's own length is none.
    item.size = S_ISREG(st.st_mode) ? qint64(st.st_size) : -1;
    item.mtime = qint64(st.st_mtim.tv_sec);
    if (!(st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)))
        item.flags |= IfReadOnly;
    item.flags |= IfStated;
}

QByteArray DesktopFolder()
{
    return QFile::encodeName(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation));
}

QByteArray DocumentsFolder()
{
    return QFile::encodeName(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
}

// d_type tells folders from files; fstatat runs only for links and
// unknown types, or for every entry when the columns need sizes and times.
void ReadFolder(const QByteArray& path, bool statAll, Listing& out, size_t expected)
{
    if (ReadFault() && ReadFault()(path) != 0)
        return; // as if open() had been refused
    platform::UniqueFd fd(::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd.Valid())
        return;
    DIR* dir = ::fdopendir(fd);
    if (!dir)
        return;
    const int dirFd = fd.Release(); // the stream owns it now
    // Counted first, so that the items are made once in place: growing the vector as entries come
    // would hold the old and the new block at once, half again the listing's size at its peak.
    // A caller that has just read the folder already knows, and saves a second reading of it.
    size_t count = expected;
    if (count == 0) {
        while (::readdir(dir))
            ++count;
        ::rewinddir(dir);
    }
    out.items.reserve(out.items.size() + count + count / 64 + 16); // room for a few that appear meanwhile
    while (const dirent* e = ::readdir(dir)) {
        const char* n = e->d_name;
        if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0)))
            continue;
        Item item;
        SetName(item, n, qsizetype(strlen(n)));
        if (n[0] == '.')
            item.flags |= IfHidden;
        unsigned char type = e->d_type;
        struct stat st;
        bool stated = false;
        if (type == DT_UNKNOWN || statAll) {
            if (::fstatat(dirFd, n, &st, AT_SYMLINK_NOFOLLOW) == 0) {
                stated = true;
                type = IFTODT(st.st_mode);
            } else {
                item.flags |= IfGone | IfStated;
            }
        }
        Special special = Special::None;
        if (type == DT_LNK) {
            item.flags |= IfLink;
            struct stat target;
            // A link is a folder when it points at one; the link itself is never walked further.
            if (::fstatat(dirFd, n, &target, 0) == 0) {
                type = S_ISDIR(target.st_mode) ? DT_DIR : DT_REG;
                special = SpecialOfMode(target.st_mode);
                if (statAll) {
                    st = target;
                    stated = true;
                }
            } else {
                special = SpecialOfBrokenLink(errno);
            }
        } else if (type != DT_DIR && type != DT_REG && type != DT_UNKNOWN) {
            special = SpecialOfMode(DTTOIF(type));
        }
        item.kind = type == DT_DIR ? ItemKind::Folder : ItemKind::File;
        item.SetSpecial(special);
        if (stated)
            ApplyStat(item, st);
        out.items.push_back(std::move(item));
    }
    ::closedir(dir);
}

namespace {

constexpr quint64 kNoKey = ~quint64(0);

// A key that orders the items as ContainerFirst does wherever two keys differ (equal keys leave it
// to ContainerFirst), from the name's bytes past `at`, where every name's shared start ends: the
// place in the order of the first character there, and the value of the number there. In a big
// folder of numbered names the keys alone decide. kNoKey where none can be made (a letter beyond ASCII, a number too long).
quint64 OrderKey(const Item& item, qsizetype at)
{
    const QByteArrayView n = item.NameBytes();
    quint64 lead = 0, value = 0; // a name that is all shared start comes before any longer one
    if (at < n.size()) {
        const uchar c = uchar(n[at]);
        if (c >= 0x80)
            return kNoKey;
        const uchar rank = natural::AsciiRanks()[c];
        if (!rank)
            return kNoKey; // skipped by the order: what follows decides
        if (rank == natural::kDigit) {
            qsizetype d = at;
            while (d < n.size() && n[d] == '0')
                ++d;
            const qsizetype start = d;
            for (; d < n.size() && n[d] >= '0' && n[d] <= '9'; ++d) {
                if (d - start == 16)
                    return kNoKey; // beyond 55 bits
                value = value * 10 + quint64(n[d] - '0');
            }
        }
        lead = rank;
    }
    return (quint64(!item.IsContainer()) << 63) | (lead << 55) | value;
}

// Where the keys start, or -1 where some item has none.
qsizetype KeyStart(const std::vector<Item>& items, size_t from)
{
    QByteArrayView shared = items[from].NameBytes();
    for (size_t i = from; i < items.size(); ++i) {
        if (items[i].OddName())
            return -1;
        const QByteArrayView n = items[i].NameBytes();
        qsizetype k = 0;
        const qsizetype m = std::min(shared.size(), n.size());
        while (k < m && shared[k] == n[k])
            ++k;
        shared.truncate(k);
    }
    qsizetype at = shared.size();
    while (at > 0 && (uchar(shared[at - 1]) >= 0x80 || (shared[at - 1] >= '0' && shared[at - 1] <= '9')))
        --at; // a shared number, or a letter beyond ASCII, is compared whole
    for (size_t i = from; i < items.size(); ++i) {
        if (OrderKey(items[i], at) == kNoKey)
            return -1;
    }
    return at;
}

} // namespace

void SortItems(std::vector<Item>& items, size_t from)
{
    if (items.size() - from < 2)
        return;
    const auto first = items.begin() + qsizetype(from);
    const qsizetype at = KeyStart(items, from);
    if (at < 0) {
        std::sort(first, items.end(), ContainerFirst);
        return;
    }
    // A table of keys would add to the listing's peak. An item not yet looked at has no size
    // (-1) until the view asks: its key waits there, made once; the others' keys are made anew
    // at each comparison.
    const bool park = std::all_of(first, items.end(), [](const Item& i) { return (i.flags & IfStated) || i.size == -1; });
    if (park) {
        for (auto it = first; it != items.end(); ++it) {
            if (!(it->flags & IfStated))
                it->size = qint64(OrderKey(*it, at));
        }
    }
    const auto key = [at, park](const Item& i) { return park && !(i.flags & IfStated) ? quint64(i.size) : OrderKey(i, at); };
    std::sort(first, items.end(), [&key](const Item& a, const Item& b) {
        const quint64 ka = key(a), kb = key(b);
        return ka != kb ? ka < kb : ContainerFirst(a, b);
    });
    if (park) {
        for (auto it = first; it != items.end(); ++it) {
            if (!(it->flags & IfStated))
                it->size = -1;
        }
    }
}

int AddDetail(Listing& out, QStringList columns, QString icon)
{
    out.details.push_back(Detail{.columns = std::move(columns), .icon = std::move(icon), .keys = {}});
    return int(out.details.size());
}

void AddPlace(Listing& out, ItemKind kind, const char* utf8Name, const QByteArray& key, const char* icon)
{
    Item item;
    item.kind = kind;
    item.SetName(QString::fromUtf8(utf8Name));
    item.SetBytes(key);
    item.flags = IfStated;
    item.detail = quint32(AddDetail(out, {}, QString::fromLatin1(icon)));
    out.items.push_back(std::move(item));
}

QByteArray RealPathOf(int fd)
{
    QByteArray buf(PATH_MAX, Qt::Uninitialized);
    const QByteArray link = "/proc/self/fd/" + QByteArray::number(fd);
    const ssize_t n = ::readlink(link.constData(), buf.data(), size_t(buf.size()));
    if (n <= 0 || n >= buf.size())
        return {};
    buf.truncate(n);
    return buf.endsWith(" (deleted)") ? QByteArray() : buf;
}

namespace {

constexpr std::int64_t kMaxLauncherBytes = 64 << 10;
constexpr qsizetype kMaxLauncherName = 255;

// What a name may hold to be shown as it is: no control characters (a new line would break the
// row) and no direction overrides (they would make "txt.exe" read as "exe.txt").
QString PlainName(const QString& raw)
{
    QString s;
    s.reserve(raw.size());
    for (const QChar c : raw) {
        const char16_t u = c.unicode();
        if ((u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069) || u == 0x200E || u == 0x200F)
            continue;
        const auto cat = c.category();
        s += (cat == QChar::Other_Control || cat == QChar::Separator_Line || cat == QChar::Separator_Paragraph) ? QChar(u' ') : c;
    }
    s = s.simplified();
    if (s.size() > kMaxLauncherName) {
        qsizetype keep = kMaxLauncherName;
        if (s[keep - 1].isHighSurrogate())
            --keep; // never half a character
        s = s.left(keep).trimmed() + u'…';
    }
    return s;
}

QString KeyText(GKeyFile* keys, const char* key, const char* locale)
{
    const Gio::CharPtr v(locale ? g_key_file_get_locale_string(keys, "Desktop Entry", key, locale, nullptr)
                                : g_key_file_get_string(keys, "Desktop Entry", key, nullptr));
    return v ? QString::fromUtf8(v.get()) : QString();
}

QByteArray WithoutTrailingSlash(QByteArray p)
{
    while (p.size() > 1 && p.endsWith('/'))
        p.chop(1);
    return p;
}

} // namespace

} // namespace detail

QString UsableIconName(const QString& value)
{
    if (value.isEmpty() || value.contains(QChar(0)))
        return {};
    if (value.startsWith(u'/'))
        return value;
    if (value.contains(u'/') || value.contains(QLatin1String("..")) || value == u".")
        return {};
    return value;
}

bool ParseLauncher(const QByteArray& data, Launcher& out)
{
    out = {};
    const Gio::KeyFilePtr keys(g_key_file_new());
    bool ok = g_key_file_load_from_data(keys.get(), data.constData(), gsize(data.size()), G_KEY_FILE_KEEP_TRANSLATIONS, nullptr)
        && g_key_file_has_group(keys.get(), "Desktop Entry");
    if (ok) {
        out.name = detail::PlainName(detail::KeyText(keys.get(), "Name", "uk_UA")); // Name[uk_UA], Name[uk], Name
        out.icon = UsableIconName(detail::PlainName(detail::KeyText(keys.get(), "Icon", nullptr)));
        ok = !out.name.isEmpty();
    }
    if (!ok)
        out = {};
    return ok;
}

namespace detail {

bool ReadLauncher(const QByteArray& path, Launcher& out)
{
    QByteArray data;
    return platform::ReadRegularFile(path, kMaxLauncherBytes, data) == 0 && ParseLauncher(data, out);
}

bool IsLauncherFolder(const QByteArray& dir)
{
    if (dir.isEmpty())
        return false;
    const QByteArray d = WithoutTrailingSlash(dir);
    QByteArray configHome = Env("XDG_CONFIG_HOME");
    if (configHome.isEmpty() || configHome[0] != '/')
        configHome = QFile::encodeName(QDir::homePath()) + "/.config";
    for (const QByteArray& f : {DesktopFolder(), AutostartFolder(), Join(configHome, "autostart")}) {
        if (!f.isEmpty() && WithoutTrailingSlash(f) == d)
            return true;
    }
    return false;
}

void NameLaunchers(const QByteArray& dir, Listing& out, size_t from)
{
    for (size_t i = from; i < out.items.size(); ++i) {
        Item& item = out.items[i];
        if (item.kind != ItemKind::File || item.SpecialKind() != Special::None)
            continue;
        const QByteArray raw = item.RawName();
        if (!raw.toLower().endsWith(".desktop"))
            continue;
        Launcher launcher;
        if (!ReadLauncher(Join(dir, raw), launcher))
            continue;
        item.SetBytes(raw);
        item.SetName(launcher.name);
        item.detail = quint32(AddDetail(out, {}, std::move(launcher.icon)));
        out.details.back().launcher = true;
    }
}

void ReadDesktop(const Location& loc, bool statAll, Listing& out)
{
    static const struct {
        const char* root;
        const char* name;
        const char* icon;
    } places[] = {
        {"rfMyComputer", "Мій компютер", "computer"},
        {"rfPersonal", "Мої документи", "folder-documents"},
        {"rfNetwork", "Мережне оточення", "network-workgroup"},
        {"rfRecycleBin", "Корзина", "user-trash"},
    };
    for (const auto& p : places)
        AddPlace(out, ItemKind::Place, p.name, p.root, p.icon);
    const size_t first = out.items.size();
    if (!loc.path.isEmpty()) {
        ReadFolder(loc.path, statAll, out);
        NameLaunchers(loc.path, out, first);
    }
    SortItems(out.items, first);
}

} // namespace detail

using namespace detail;

void SetFolderReadFault(FolderReadFault fault) { ReadFault() = std::move(fault); }

void StatItem(const Location& loc, const Item& item, Item& out)
{
    out.flags |= IfStated;
    const QByteArray path = ItemPath(loc, item);
    struct stat st;
    if (path.isEmpty())
        return;
    if (::lstat(path.constData(), &st) != 0) {
        out.flags |= IfGone;
        return;
    }
    if (S_ISLNK(st.st_mode)) {
        struct stat target;
        if (::stat(path.constData(), &target) == 0)
            st = target;
        else
            out.SetSpecial(SpecialOfBrokenLink(errno));
    }
    if (out.SpecialKind() == Special::None)
        out.SetSpecial(SpecialOfMode(st.st_mode));
    ApplyStat(out, st);
}

Special SpecialOfMode(unsigned mode)
{
    switch (mode & S_IFMT) {
    case S_IFDIR:
    case S_IFREG:
        return Special::None;
    case S_IFIFO:
        return Special::Fifo;
    case S_IFCHR:
        return Special::CharDevice;
    case S_IFBLK:
        return Special::BlockDevice;
    case S_IFSOCK:
        return Special::Socket;
    case S_IFLNK:
        return Special::DanglingLink;
    default:
        return Special::Other;
    }
}

Special SpecialOfBrokenLink(int err) { return err == ELOOP ? Special::LinkLoop : Special::DanglingLink; }

QString SpecialText(Special s)
{
    switch (s) {
    case Special::None:
        return {};
    case Special::Fifo:
        return QStringLiteral("Іменований канал (FIFO)");
    case Special::CharDevice:
        return QStringLiteral("Символьний пристрій");
    case Special::BlockDevice:
        return QStringLiteral("Блоковий пристрій");
    case Special::Socket:
        return QStringLiteral("Сокет");
    case Special::LinkLoop:
        return QStringLiteral("Зациклене символьне посилання");
    case Special::DanglingLink:
        return QStringLiteral("Розірване символьне посилання");
    case Special::Other:
        break;
    }
    return QStringLiteral("Особливий файл");
}

} // namespace Shell
