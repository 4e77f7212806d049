// GIO first: its headers use the word that Qt defines as a macro.
#include <fontconfig/fontconfig.h>

#include "ShellNamespace.h"

#include "Gio.h"
#include "Printers.h"

#include "Files.h"
#include "NaturalSort.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QSet>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QUrl>
#include <QXmlStreamReader>

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Shell {

namespace {

// Upper limits passed to platform::ReadRegularFile: 64 KiB for one .trashinfo file and 16 << 20
// bytes, which is 16 MiB, for the list of recent files.
constexpr std::int64_t kMaxTrashInfoBytes = 64 * 1024;
constexpr std::int64_t kMaxRecentBytes = 16 << 20;

// Pairs a root name with the kind of folder it opens. The kind alone does not settle the location:
// Resolve adds a path for the desktop, the trash, autostart and documents, and the other kinds
// leave the path empty.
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

QByteArray Env(const char* name) { return qgetenv(name); }

// Base of the trash and of the recent files list. A relative XDG_DATA_HOME is ignored like an
// unset one, since it would make the result depend on the current directory; both then give
// ~/.local/share.
QByteArray DataHome()
{
    QByteArray d = Env("XDG_DATA_HOME");
    if (d.isEmpty() || d[0] != '/')
        d = QFile::encodeName(QDir::homePath()) + "/.local/share";
    return d;
}

// stat follows links, so a link to a folder counts as a folder. False also covers a missing or
// unreachable path, so a caller cannot tell the two from a plain file.
bool IsDir(const QByteArray& path)
{
    struct stat st;
    return ::stat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The part after the last slash: "/usr/lib" gives "lib", a name without a slash comes back whole,
// and a path that ends in a slash gives an empty name.
QByteArray BaseName(const QByteArray& path)
{
    const qsizetype slash = path.lastIndexOf('/');
    return slash < 0 ? path : path.mid(slash + 1);
}

// Text only, the disk is not asked: "/usr/lib" gives "/usr", "/usr" gives "/", and "usr" gives
// ".". A trailing slash counts as a separator, so "/usr/" gives "/usr"; ParentOf strips such
// slashes first.
QByteArray DirName(const QByteArray& path)
{
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return ".";
    return slash == 0 ? QByteArray("/") : path.left(slash);
}

// The check for a slash matters for the root folder: "/" and "etc" must become "/etc", not
// "//etc".
QByteArray Join(const QByteArray& dir, const QByteArray& name)
{
    return dir.endsWith('/') ? dir + name : dir + '/' + name;
}

// Display text of file-name bytes; the raw bytes are kept only when the text cannot give them back.
void SetName(Item& item, const char* raw, qsizetype len)
{
    item.name = QString::fromUtf8(raw, len);
    // Pure ASCII always survives the trip to QString and back, so most names skip the second
    // conversion below.
    bool ascii = true;
    for (qsizetype i = 0; i < len; ++i) {
        if (uchar(raw[i]) >= 0x80) {
            ascii = false;
            break;
        }
    }
    if (!ascii) {
        // Example: the bytes 'a', 0xFF show as "a" and U+FFFD, which turn back into four bytes
        // instead of two, so the raw bytes are kept. For a name that does survive, item.bytes is
        // left as it was, not cleared.
        const QByteArray back = item.name.toUtf8();
        if (back.size() != len || memcmp(back.constData(), raw, size_t(len)) != 0)
            item.bytes = QByteArray(raw, len);
    }
}

// Copies size, time and flags from a finished stat. It only adds flags, and it sets IfStated last
// so that ShellModel::Stated does not stat the item again.
void ApplyStat(Item& item, const struct stat& st)
{
    // Only a regular file has a size worth showing: a FIFO's 0 or a link's own length is none.
    item.size = S_ISREG(st.st_mode) ? qint64(st.st_size) : -1;
    item.mtime = qint64(st.st_mtim.tv_sec);
    // Read-only here means that no one has a write bit, neither owner, group nor others. It does
    // not tell whether the current user may write.
    if (!(st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)))
        item.flags |= IfReadOnly;
    item.flags |= IfStated;
}

// One hook for the whole process, made on first use and handed out by reference so that
// SetFolderReadFault can replace it. While it is empty, ReadFolder goes straight to the disk.
FolderReadFault& ReadFault()
{
    static FolderReadFault fault;
    return fault;
}

// Reads one real folder. d_type tells folders from files; fstatat runs only for links and
// unknown types, or for every entry when the columns need sizes and times.
void ReadFolder(const QByteArray& path, bool statAll, Listing& out)
{
    if (ReadFault() && ReadFault()(path) != 0)
        return; // as if open() had been refused
    // O_DIRECTORY makes open fail on anything but a folder. A failure leaves the listing as it was
    // and reports nothing, so the caller sees an unreadable folder as an empty one.
    const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    // On success the stream owns the descriptor and closedir closes both. Only when fdopendir
    // fails does the descriptor have to be closed here.
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return;
    }
    out.items.reserve(256);
    // readdir returns null both at the end and on an error, so a reading that breaks off midway
    // keeps the entries found so far.
    while (const dirent* e = ::readdir(dir)) {
        const char* n = e->d_name;
        // Skips exactly "." and ".."; other names that start with a dot go on and are marked
        // hidden below.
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
            // The name is looked up relative to the open descriptor, so the entry is found even if
            // the folder is renamed meanwhile. AT_SYMLINK_NOFOLLOW describes the link itself,
            // which lets the DT_LNK branch below recognise it.
            if (::fstatat(fd, n, &st, AT_SYMLINK_NOFOLLOW) == 0) {
                stated = true;
                // IFTODT shifts the file type bits down to a d_type value: S_IFDIR, octal 040000,
                // becomes 4, which is DT_DIR. From here on both sources of the type look the same.
                type = IFTODT(st.st_mode);
            } else {
                // The entry vanished or cannot be reached between readdir and the stat. It stays
                // in the list, marked as gone, and IfStated keeps the model from trying again.
                item.flags |= IfGone | IfStated;
            }
        }
        Special special = Special::None;
        if (type == DT_LNK) {
            item.flags |= IfLink;
            struct stat target;
            // A link is a folder when it points at one; the link itself is never walked further.
            if (::fstatat(fd, n, &target, 0) == 0) {
                // A target that is no folder counts as DT_REG even when it is a pipe or a device;
                // the special kind taken from its mode on the next line carries that difference.
                type = S_ISDIR(target.st_mode) ? DT_DIR : DT_REG;
                special = SpecialOfMode(target.st_mode);
                // When sizes and times are wanted, the target's data replace the link's own. A
                // broken link never gets here and keeps the link's data, so its size becomes -1 in
                // ApplyStat.
                if (statAll) {
                    st = target;
                    stated = true;
                }
            } else {
                // errno still belongs to the fstatat that failed above; a call put in between
                // could overwrite it and turn a link loop into a plain dangling link.
                special = SpecialOfBrokenLink(errno);
            }
        } else if (type != DT_DIR && type != DT_REG && type != DT_UNKNOWN) {
            special = SpecialOfMode(DTTOIF(type));
        }
        // There are only two kinds here: whatever is not a folder is a File, including pipes,
        // sockets and entries whose type stayed unknown.
        item.kind = type == DT_DIR ? ItemKind::Folder : ItemKind::File;
        item.SetSpecial(special);
        if (stated)
            ApplyStat(item, st);
        out.items.push_back(std::move(item));
    }
    ::closedir(dir);
}

// Containers come before the rest, and within each group names go in natural order. This is the
// folder's own order, the one that holds until a column is sorted.
bool ContainerFirst(const Item& a, const Item& b)
{
    const bool ca = a.IsContainer(), cb = b.IsContainer();
    if (ca != cb)
        return ca;
    return NaturalCompare(a.name, b.name) < 0;
}

// Items before from keep their places; ReadDesktop uses this to hold its fixed places at the top.
void SortItems(std::vector<Item>& items, size_t from = 0)
{
    std::sort(items.begin() + qsizetype(from), items.end(), ContainerFirst);
}

// Returns the new size of the vector, which is the index of the added entry plus one. Item::detail
// stores this number so that 0 can mean no detail; ShellModel::DetailOf subtracts the one again.
// Callers that set keys do so through details.back() before adding another detail.
int AddDetail(Listing& out, QStringList columns, QString icon = {})
{
    out.details.push_back(Detail{std::move(columns), std::move(icon), {}});
    return int(out.details.size());
}

// --- Desktop ---------------------------------------------------------------------------------

QByteArray DesktopFolder()
{
    return QFile::encodeName(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation));
}

QByteArray DocumentsFolder()
{
    return QFile::encodeName(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
}

// Puts the four fixed places first and the files of the desktop folder after them. The places
// carry their root name in bytes, which TargetOf later hands to Resolve when one is opened.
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
    for (const auto& p : places) {
        Item item;
        item.kind = ItemKind::Place;
        item.name = QString::fromUtf8(p.name);
        item.bytes = p.root;
        item.flags = IfStated;
        item.detail = quint32(AddDetail(out, {}, QString::fromLatin1(p.icon)));
        out.items.push_back(std::move(item));
    }
    // The sort starts after the places, so they stay in table order and no file or folder can sort
    // in between.
    const size_t first = out.items.size();
    if (!loc.path.isEmpty())
        ReadFolder(loc.path, statAll, out);
    SortItems(out.items, first);
}

// --- Volumes and network ---------------------------------------------------------------------

const QSet<QByteArray>& NetworkTypes()
{
    // Type names are compared exactly, so a FUSE file system needs its "fuse." form listed too.
    // The set serves two readers: ReadComputer labels a volume as a network drive by it, and
    // ReadNetwork picks its mounts by it.
    static const QSet<QByteArray> types = {"nfs", "nfs4", "cifs", "smb3", "smbfs", "fuse.sshfs", "sshfs", "davfs", "fuse.davfs2",
                                           "afs", "ceph", "glusterfs", "fuse.glusterfs", "9p", "fuse.rclone", "ncpfs", "coda"};
    return types;
}

// Types that ReadComputer leaves out because they are not disks a user would open. The one
// exception, overlay mounted at "/", is made there and not in this set.
const QSet<QByteArray>& PseudoTypes()
{
    static const QSet<QByteArray> types = {"tmpfs", "devtmpfs", "proc", "sysfs", "cgroup", "cgroup2", "devpts", "mqueue", "debugfs",
                                           "tracefs", "securityfs", "pstore", "bpf", "configfs", "fusectl", "hugetlbfs", "autofs",
                                           "binfmt_misc", "efivarfs", "ramfs", "squashfs", "nsfs", "rpc_pipefs", "selinuxfs",
                                           "fuse.gvfsd-fuse", "fuse.portal", "fuse.snapfuse", "fuse.lxcfs", "overlay", "rootfs", "none"};
    return types;
}

bool UnderSystemTree(const QByteArray& mount)
{
    for (const char* prefix : {"/proc", "/sys", "/dev", "/run", "/snap", "/var/lib/docker", "/var/snap"}) {
        // The prefix must match whole or be followed by a slash, so "/dev/shm" is under "/dev" but
        // "/devel" is not. "/run/media/anna/USB" matches "/run" and is then let through, as
        // removable disks are mounted there.
        const QByteArray p(prefix);
        if (mount == p || mount.startsWith(p + '/'))
            return !mount.startsWith("/run/media/");
    }
    return false;
}

// The name shown for a volume: a fixed text for the root, else the label, else the last part of
// the mount point, so "/mnt/data" without a label shows as "data".
QString VolumeName(const QByteArray& mount, const QString& label)
{
    if (mount == "/")
        return QStringLiteral("Коренева файлова система");
    if (!label.isEmpty())
        return label;
    return QString::fromUtf8(BaseName(mount));
}

// Goes through the mounted volumes, drops pseudo and system mounts, and keeps one item per mount
// point. The mount path in bytes is what ItemPath returns and what opening the item leads to.
void ReadComputer(Listing& out)
{
    QSet<QByteArray> seen;
    for (const QStorageInfo& v : QStorageInfo::mountedVolumes()) {
        if (!v.isValid() || !v.isReady())
            continue;
        const QByteArray mount = QFile::encodeName(v.rootPath());
        const QByteArray type = v.fileSystemType();
        const bool network = NetworkTypes().contains(type);
        // overlay holds the data of "/" in containers; elsewhere it is a pseudo mount.
        if (!network && PseudoTypes().contains(type) && !(mount == "/" && type == "overlay"))
            continue;
        // IsDir drops mounts laid over a single file, as containers have them, and seen drops
        // further mounts stacked on the same point, so a volume is not listed twice.
        if (UnderSystemTree(mount) || !IsDir(mount) || seen.contains(mount))
            continue;
        seen.insert(mount);
        // Judged by the mount point alone, not by the hardware: a disk mounted below /mnt counts
        // as removable. A network type takes precedence in both texts below.
        const bool removable = mount.startsWith("/media/") || mount.startsWith("/run/media/") || mount.startsWith("/mnt/");
        Item item;
        item.kind = ItemKind::Volume;
        item.bytes = mount;
        item.name = VolumeName(mount, v.name());
        item.flags = IfStated;
        const QString kindText = network ? QStringLiteral("Мережний диск") : removable ? QStringLiteral("Знімний диск") : QStringLiteral("Локальний диск");
        const QString icon = network ? QStringLiteral("folder-remote") : removable ? QStringLiteral("drive-removable-media") : QStringLiteral("drive-harddisk");
        item.detail = quint32(AddDetail(out, {kindText, FormatSize(v.bytesTotal()), FormatSize(v.bytesAvailable()), QString::fromUtf8(type)}, icon));
        // Sort keys by column role: 0 has no number, 1 is the total and 2 the free space in bytes.
        // This makes ShellModel::Order compare 900 MB and 2 GB by value instead of by their text.
        // Role 3 has no key and sorts as text.
        out.details.back().keys = {INT64_MIN, v.bytesTotal(), v.bytesAvailable()};
        out.items.push_back(std::move(item));
    }
    // The root file system first, then the others in natural order.
    std::sort(out.items.begin(), out.items.end(), [](const Item& a, const Item& b) {
        // Checked before the names because the displayed name of the root would otherwise place it
        // somewhere among the labels.
        if ((a.bytes == "/") != (b.bytes == "/"))
            return a.bytes == "/";
        return NaturalCompare(a.name, b.name) < 0;
    });
}

// "smb-share:server=nas,share=docs" -> "docs на nas"
QString GvfsName(const QByteArray& raw, QString& kind)
{
    const QString s = QString::fromUtf8(raw);
    const qsizetype colon = s.indexOf(u':');
    // The part before the first dash in capitals gives the kind: "smb-share" becomes "SMB", and
    // "sftp" without a dash becomes "SFTP". Without a colon the whole name is used in its place.
    kind = (colon > 0 ? s.left(colon) : s).section(u'-', 0, 0).toUpper();
    if (colon < 0)
        return s;
    QString server, share;
    for (const QString& kv : s.mid(colon + 1).split(u',')) {
        // section from 1 on keeps further equals signs in the value. Percent codes are decoded
        // only after the split at commas, so an encoded comma inside a value does not break it
        // apart.
        const QString key = kv.section(u'=', 0, 0), value = QUrl::fromPercentEncoding(kv.section(u'=', 1).toUtf8());
        if (key == u"server" || key == u"host")
            server = value;
        else if (key == u"share" || key == u"volume")
            share = value;
    }
    // A share is shown only together with its server. With a server alone, as in "sftp:host=box",
    // the result is "box"; without a server the whole raw text is shown.
    if (!share.isEmpty() && !server.isEmpty())
        return share + QStringLiteral(" на ") + server;
    return server.isEmpty() ? s : server;
}

// Collects network mounts from two sources: the kernel's mount table, and the folders that GVfs
// keeps under the user's runtime directory. The second part is skipped when XDG_RUNTIME_DIR is not
// set.
void ReadNetwork(Listing& out)
{
    QFile mounts(QStringLiteral("/proc/self/mounts"));
    if (mounts.open(QIODevice::ReadOnly)) {
        const QList<QByteArray> lines = mounts.readAll().split('\n');
        for (const QByteArray& line : lines) {
            const QList<QByteArray> f = line.split(' ');
            // A line holds device, mount point and type in this order, separated by single spaces;
            // the last, empty piece of the split fails the size check. Spaces inside a path are
            // escaped as \040, so splitting comes first and unescaping after.
            if (f.size() < 3 || !NetworkTypes().contains(f[2]))
                continue;
            const QByteArray device = UnescapeMountField(f[0]), mount = UnescapeMountField(f[1]);
            Item item;
            item.kind = ItemKind::NetMount;
            item.bytes = mount;
            SetName(item, BaseName(mount).constData(), BaseName(mount).size());
            // Set again because SetName puts the bare folder name into bytes when it is not valid
            // UTF-8; bytes has to hold the full mount path for the item to open.
            item.bytes = mount;
            item.flags = IfStated;
            item.detail = quint32(AddDetail(out, {QString::fromUtf8(f[2]).toUpper(), QString::fromUtf8(device)}, QStringLiteral("folder-remote")));
            out.items.push_back(std::move(item));
        }
    }
    const QByteArray runtime = Env("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty()) {
        const QByteArray gvfs = Join(runtime, "gvfs");
        Listing mountsDir;
        // Read without stat for each entry, since only names and kinds are needed here. A missing
        // gvfs folder simply gives no items.
        ReadFolder(gvfs, false, mountsDir);
        for (Item& m : mountsDir.items) {
            if (m.kind != ItemKind::Folder)
                continue;
            const QByteArray path = Join(gvfs, m.RawName());
            QString kind;
            Item item;
            item.kind = ItemKind::NetMount;
            // The friendly name is for display only; the real path goes into bytes on the next
            // line, because it cannot be rebuilt from a text such as "docs на nas".
            item.name = GvfsName(m.RawName(), kind);
            item.bytes = path;
            item.flags = IfStated;
            item.detail = quint32(AddDetail(out, {kind, QString::fromUtf8(path)}, QStringLiteral("folder-remote")));
            out.items.push_back(std::move(item));
        }
    }
    SortItems(out.items);
}

// --- Trash -----------------------------------------------------------------------------------

TrashInfo ReadTrashInfo(const QByteArray& file)
{
    // Opened by its bytes, and only when it is a small regular file: a FIFO put in its place
    // must not stall the list.
    QByteArray data;
    // A missing or unreadable info file gives an empty TrashInfo, and the item then keeps the name
    // it has in the trash.
    if (platform::ReadRegularFile(file, kMaxTrashInfoBytes, data) != 0)
        return {};
    return ParseTrashInfo(data);
}

// Reads the trashed files, then replaces the shown name of each by the original one from its info
// file. The names of the files on disk stay in bytes, since two deleted files may have had the
// same original name.
void ReadTrash(const Location& loc, bool statAll, Listing& out)
{
    ReadFolder(loc.path, statAll, out);
    // loc.path ends in "files", and the info folder lies beside it: ".../Trash/files" leads to
    // ".../Trash/info".
    const QByteArray infoDir = Join(DirName(loc.path), "info");
    for (Item& item : out.items) {
        const QByteArray raw = item.RawName();
        item.bytes = raw; // opened and shown by its name in files/, whatever the original was
        const TrashInfo info = ReadTrashInfo(Join(infoDir, raw + ".trashinfo"));
        QString location;
        if (!info.path.isEmpty()) {
            QByteArray base = BaseName(info.path);
            if (!base.isEmpty()) {
                Item shown;
                SetName(shown, base.constData(), base.size());
                // Only the shown text is taken over. Calling SetName on the item itself could
                // overwrite bytes, which must go on naming the file inside the trash.
                item.name = shown.name;
            }
            // Relative paths are relative to the top of the trash's volume; the home trash
            // stores absolute ones.
            location = QString::fromUtf8(info.path.startsWith('/') ? DirName(info.path) : QByteArray());
        }
        const QString deleted = info.deleted.isValid() ? QLocale(QLocale::Ukrainian).toString(info.deleted, QStringLiteral("dd.MM.yyyy HH:mm")) : QString();
        item.detail = quint32(AddDetail(out, {location, deleted}));
        // Role 1, the deletion date, sorts by seconds; its text begins with the day and would
        // order 02.01.2024 before 15.03.2020. INT64_MIN marks an item without a date.
        out.details.back().keys = {INT64_MIN, info.deleted.isValid() ? info.deleted.toSecsSinceEpoch() : INT64_MIN};
    }
    // Sorted only now, since ReadFolder gave the names in the trash and the loop has changed what
    // is shown.
    SortItems(out.items);
}

// --- Applications ----------------------------------------------------------------------------

struct MainCategory {
    const char* key;
    const char* name;
    const char* icon;
};
// The order here does not decide the order on screen, since ReadStartMenu sorts its items by name.
// "Other" takes the programs for which MainCategoryOf finds no match.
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

// The program's own order of categories decides: the first one known here wins.
// "Qt;Audio;Settings;" gives "AudioVideo", because "Qt" is unknown and "Audio" is mapped before
// "Settings" is reached. The empty piece after the last semicolon matches nothing.
QByteArray MainCategoryOf(const char* categories)
{
    if (!categories)
        return "Other";
    const QList<QByteArray> list = QByteArray(categories).split(';');
    for (const QByteArray& c : list) {
        if (c == "Audio" || c == "Video")
            return "AudioVideo";
        for (const auto& m : kCategories) {
            if (c == m.key)
                return c;
        }
    }
    return "Other";
}

// A copy of what the lists need from a desktop entry, so nothing points into GIO's objects once
// those are released. file is the path of the entry itself, not of the program it starts.
struct AppEntry {
    QString name, comment, icon;
    QByteArray file, category;
    bool settings = false;
};

// Gives either a theme name or a path. A path starts with a slash, by which ThemeIcon in the model
// tells the two apart. Other kinds of icon give an empty string.
QString IconNameOf(const Gio::Api& gio, GIcon* icon)
{
    if (!icon)
        return {};
    if (gio.Is(icon, gio.themed_icon_get_type)) {
        // A themed icon lists several names, the most specific first; only the first is used. The
        // array belongs to the icon and is not freed, unlike the path below, which g_free has to
        // release.
        const gchar* const* names = gio.themed_icon_get_names(reinterpret_cast<GThemedIcon*>(icon));
        return names && names[0] ? QString::fromUtf8(names[0]) : QString();
    }
    if (gio.Is(icon, gio.file_icon_get_type)) {
        gchar* path = gio.file_get_path(gio.file_icon_get_file(reinterpret_cast<GFileIcon*>(icon)));
        const QString s = path ? QString::fromUtf8(path) : QString();
        g_free(path);
        return s;
    }
    return {};
}

// The system menu's entries: only those of $XDG_DATA_DIRS when shared is set.
std::vector<AppEntry> Applications(bool shared)
{
    std::vector<QByteArray> systemDirs;
    // Join with "applications/" leaves a slash at the end, so the prefix test below cannot match a
    // sibling folder such as "applications-old".
    for (const gchar* const* d = g_get_system_data_dirs(); d && *d; ++d)
        systemDirs.push_back(Join(QByteArray(*d), "applications/"));
    std::vector<AppEntry> apps;
    const Gio::Api* gio = Gio::Load();
    if (!gio)
        return apps; // no application database: an empty menu, like an unreadable folder
    GList* all = gio->app_info_get_all();
    for (GList* l = all; l; l = l->next) {
        auto* info = static_cast<GAppInfo*>(l->data);
        // Entries that are no desktop files, or that ask not to be shown in this desktop, are
        // passed over.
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
        // Kept apart from category: with "System;Settings;" the program goes under System in the
        // menu and still appears in the control panel.
        e.settings = categories && QByteArray(categories).split(';').contains("Settings");
        const char* name = gio->app_info_get_display_name(info);
        // A missing display name falls back to the plain name, and an empty one to the name of the
        // desktop file, so that a row is not left blank.
        e.name = QString::fromUtf8(name ? name : gio->app_info_get_name(info));
        if (e.name.isEmpty())
            e.name = QString::fromUtf8(BaseName(e.file));
        const char* comment = gio->app_info_get_description(info);
        e.comment = comment ? QString::fromUtf8(comment) : QString();
        e.icon = IconNameOf(*gio, gio->app_info_get_icon(info));
        apps.push_back(std::move(e));
    }
    // Frees the list and drops the reference held on each entry. The strings were copied into
    // AppEntry before this, as GIO's own pointers end here.
    g_list_free_full(all, gio->object_unref);
    return apps;
}

void AddApp(Listing& out, const AppEntry& e)
{
    Item item;
    item.kind = ItemKind::App;
    item.name = e.name;
    item.bytes = e.file;
    item.flags = IfStated;
    item.detail = quint32(AddDetail(out, {e.comment}, e.icon));
    out.items.push_back(std::move(item));
}

// Shows only categories that have at least one program. The set of programs is the same as in
// ReadCategory, so a category shown here is not empty when opened, unless the programs change
// meanwhile.
void ReadStartMenu(Listing& out)
{
    QSet<QByteArray> used;
    for (const AppEntry& e : Applications(true))
        used.insert(e.category);
    for (const auto& c : kCategories) {
        if (!used.contains(c.key))
            continue;
        Item item;
        item.kind = ItemKind::Category;
        item.name = QString::fromUtf8(c.name);
        item.bytes = c.key;
        item.flags = IfStated;
        item.detail = quint32(AddDetail(out, {}, QString::fromLatin1(c.icon)));
        out.items.push_back(std::move(item));
    }
    SortItems(out.items);
}

// loc.path holds a key of kCategories, not a file path. The programs are read anew on each call
// and filtered by that key.
void ReadCategory(const Location& loc, Listing& out)
{
    for (const AppEntry& e : Applications(true)) {
        if (e.category == loc.path)
            AddApp(out, e);
    }
    SortItems(out.items);
}

// Takes the user's own entries as well as the shared ones, unlike the two menu readers, and goes
// by the settings flag rather than by the main category.
void ReadControlPanel(Listing& out)
{
    for (const AppEntry& e : Applications(false)) {
        if (e.settings)
            AddApp(out, e);
    }
    SortItems(out.items);
}

// --- Fonts, printers, recent files ----------------------------------------------------------

void ReadFonts(Listing& out)
{
    if (!FcInit())
        return;
    // An empty pattern matches every font; the object set limits the answer to the three
    // properties read below.
    FcPattern* pattern = FcPatternCreate();
    FcObjectSet* objects = FcObjectSetBuild(FC_FILE, FC_FAMILY, FC_STYLE, nullptr);
    FcFontSet* set = FcFontList(nullptr, pattern, objects);
    QSet<QByteArray> files;
    for (int i = 0; set && i < set->nfont; ++i) {
        FcChar8* file = nullptr;
        if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) != FcResultMatch || !file)
            continue;
        const QByteArray path(reinterpret_cast<const char*>(file));
        // A collection file holds several fonts and comes back once for each; the first one met
        // gives the item its name and style.
        if (files.contains(path))
            continue;
        files.insert(path);
        FcChar8* family = nullptr;
        FcChar8* style = nullptr;
        FcPatternGetString(set->fonts[i], FC_FAMILY, 0, &family);
        FcPatternGetString(set->fonts[i], FC_STYLE, 0, &style);
        Item item;
        item.kind = ItemKind::Font;
        item.bytes = path;
        const QByteArray base = BaseName(path);
        item.name = family ? QString::fromUtf8(reinterpret_cast<const char*>(family)) : QString::fromUtf8(base);
        const QString styleText = style ? QString::fromUtf8(reinterpret_cast<const char*>(style)) : QString();
        // "DejaVu Sans" with style "Bold" becomes "DejaVu Sans Bold", while "Regular" is left out
        // of the name. The style column still shows it.
        if (!styleText.isEmpty() && styleText.compare(u"Regular", Qt::CaseInsensitive) != 0)
            item.name += u' ' + styleText;
        struct stat st;
        if (::stat(path.constData(), &st) == 0)
            ApplyStat(item, st);
        // Set even when the stat failed, so the item counts as looked up either way.
        item.flags |= IfStated;
        item.detail = quint32(AddDetail(out, {styleText, QString::fromUtf8(base)}, QStringLiteral("font-x-generic")));
        out.items.push_back(std::move(item));
    }
    if (set)
        FcFontSetDestroy(set);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    SortItems(out.items);
}

void ReadPrinters(Listing& out)
{
    // No print system: no printers, as with an unreadable folder.
    for (const PrinterRecord& p : ListPrinters()) {
        Item item;
        item.kind = ItemKind::Printer;
        // The description is shown when there is one, but bytes keeps the name by which the print
        // system knows the printer.
        item.name = p.description.isEmpty() ? p.name : p.description;
        item.bytes = p.name.toUtf8();
        item.flags = IfStated;
        item.detail = quint32(AddDetail(out, {p.state, p.location, p.model}, QStringLiteral("printer")));
        out.items.push_back(std::move(item));
    }
    SortItems(out.items);
}

// Lists recent files with the latest use first. There is no SortItems at the end, as that would
// replace this order by one of folders and names.
void ReadRecent(Listing& out)
{
    QByteArray data;
    if (platform::ReadRegularFile(RecentFile(), kMaxRecentBytes, data) != 0)
        return;
    std::vector<RecentEntry> entries = ParseRecentXbel(data);
    // Sorted before duplicates are dropped: of several entries for one path, the loop below keeps
    // the first, which is then the most recent.
    std::stable_sort(entries.begin(), entries.end(), [](const RecentEntry& a, const RecentEntry& b) { return a.used > b.used; });
    QSet<QByteArray> seen;
    const QLocale uk(QLocale::Ukrainian);
    for (const RecentEntry& e : entries) {
        struct stat st;
        // Entries whose file no longer exists, or whose link is broken, are left out instead of
        // being shown as gone.
        if (seen.contains(e.path) || ::stat(e.path.constData(), &st) != 0)
            continue;
        seen.insert(e.path);
        Item item;
        const QByteArray base = BaseName(e.path);
        SetName(item, base.constData(), base.size());
        // Must follow SetName, which may put the bare name into bytes. For this folder ItemPath
        // returns bytes as the full path, since the items lie in different folders.
        item.bytes = e.path;
        item.kind = S_ISDIR(st.st_mode) ? ItemKind::Folder : ItemKind::File;
        item.SetSpecial(SpecialOfMode(st.st_mode));
        ApplyStat(item, st);
        item.detail = quint32(AddDetail(out, {QString::fromUtf8(DirName(e.path)), e.used.isValid() ? uk.toString(e.used.toLocalTime(), QStringLiteral("dd.MM.yyyy HH:mm")) : QString()}));
        out.details.back().keys = {INT64_MIN, e.used.isValid() ? e.used.toSecsSinceEpoch() : INT64_MIN};
        out.items.push_back(std::move(item));
    }
}

} // namespace

// --- Public ----------------------------------------------------------------------------------

QByteArray UnescapeMountField(const QByteArray& f)
{
    auto octal = [](char c) { return c >= '0' && c <= '7'; };
    QByteArray r;
    r.reserve(f.size());
    for (qsizetype i = 0; i < f.size(); ++i) {
        // Takes a backslash and three octal digits. The first digit is at most 3 so that the value
        // fits a byte: \377 is 255. Any other backslash is copied as it stands, including one too
        // near the end.
        if (f[i] == '\\' && i + 3 < f.size() && f[i + 1] >= '0' && f[i + 1] <= '3' && octal(f[i + 2]) && octal(f[i + 3])) {
            // For \040 this is 0 << 6 | 4 << 3 | 0 = 32, a space. The loop then jumps over the
            // three digits.
            r += char(((f[i + 1] - '0') << 6) | ((f[i + 2] - '0') << 3) | (f[i + 3] - '0'));
            i += 3;
        } else {
            r += f[i];
        }
    }
    return r;
}

// Reads the Path and DeletionDate keys of the [Trash Info] group and ignores other groups. A
// missing or invalid value leaves its field as it was made, so each field has to be checked by
// itself. If a key is repeated, the last one counts.
TrashInfo ParseTrashInfo(const QByteArray& data)
{
    TrashInfo info;
    bool inGroup = false, seenGroup = false;
    QByteArray path, date;
    for (QByteArray line : data.split('\n')) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        if (line.startsWith('[')) {
            inGroup = line == "[Trash Info]";
            seenGroup = seenGroup || inGroup;
            continue;
        }
        if (!inGroup)
            continue;
        if (line.startsWith("Path="))
            path = line.mid(5);
        else if (line.startsWith("DeletionDate="))
            date = line.mid(13);
    }
    if (!seenGroup)
        return info;
    // The path is decoded to bytes, not to text, so a name that is not UTF-8 survives. A decoded
    // zero byte would cut the path short in system calls, so such a path is dropped.
    const QByteArray decoded = QByteArray::fromPercentEncoding(path);
    if (!decoded.isEmpty() && !decoded.contains('\0'))
        info.path = decoded;
    const QDateTime when = QDateTime::fromString(QString::fromLatin1(date), Qt::ISODate);
    if (when.isValid())
        info.deleted = when;
    return info;
}

namespace {
// The latest valid one of the three times of a bookmark; missing or malformed ones are skipped,
// and with none valid the result is an invalid QDateTime.
QDateTime LatestOf(const QXmlStreamAttributes& a)
{
    QDateTime best;
    for (const char* key : {"added", "modified", "visited"}) {
        const QDateTime t = QDateTime::fromString(a.value(QLatin1String(key)).toString(), Qt::ISODate);
        if (t.isValid() && (!best.isValid() || t > best))
            best = t;
    }
    return best;
}
} // namespace

// Returns the local files named by the bookmarks, in the order of the document and with any
// duplicates; ReadRecent sorts and filters them.
std::vector<RecentEntry> ParseRecentXbel(const QByteArray& data)
{
    std::vector<RecentEntry> entries;
    // A damaged file keeps what was read before the damage.
    QXmlStreamReader xml(data);
    while (!xml.atEnd() && !xml.hasError()) {
        if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != u"bookmark")
            continue;
        const QXmlStreamAttributes a = xml.attributes();
        const QUrl url(a.value(QLatin1String("href")).toString(), QUrl::StrictMode);
        if (!url.isValid() || !url.isLocalFile() || (!url.host().isEmpty() && url.host() != u"localhost"))
            continue;
        // The encoded form is decoded straight to bytes: "/a%20b" gives "/a b", and "%FF" stays
        // the single byte 0xFF instead of being replaced on the way through QString.
        const QByteArray path = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
        if (path.isEmpty() || path[0] != '/' || path.contains('\0'))
            continue;
        entries.push_back({path, LatestOf(a)});
    }
    return entries;
}

QByteArray TrashFolder() { return Join(DataHome(), "Trash"); }

// Uses only the first folder of XDG_CONFIG_DIRS: "/opt/xdg:/etc/xdg" gives "/opt/xdg/autostart".
// An empty or relative first entry falls back to /etc/xdg.
QByteArray AutostartFolder()
{
    QByteArray dirs = Env("XDG_CONFIG_DIRS");
    QByteArray first = dirs.split(':').value(0);
    if (first.isEmpty() || first[0] != '/')
        first = "/etc/xdg";
    return Join(first, "autostart");
}

QByteArray RecentFile() { return Join(DataHome(), "recently-used.xbel"); }

// Roles from 0 up are indexes into Detail::columns and Detail::keys, so they must match the order
// in which the reader of that kind passes its strings to AddDetail. For Computer, role 2 is the
// third string, the free space. The Col roles are worked out by the model from the item itself.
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

// Turns a root name or a path into a location. out is written only on success, so a caller may
// keep its old location when this returns false.
bool Resolve(const QString& root, Location& out)
{
    // Special names are tried before paths, so a real folder called rfFonts in the current
    // directory has to be given as "./rfFonts".
    for (const SpecialName& s : kSpecial) {
        if (!SameLatinCase(root, QLatin1String(s.root)))
            continue;
        Location loc;
        loc.kind = s.kind;
        if (SameLatinCase(root, QLatin1String("rfDesktop"))) {
            loc.path = DesktopFolder();
        } else if (SameLatinCase(root, QLatin1String("rfRecycleBin"))) {
            loc.path = Join(TrashFolder(), "files");
        } else if (SameLatinCase(root, QLatin1String("rfCommonStartup"))) {
            loc.path = AutostartFolder();
            // Autostart and documents are refused when the folder is missing. The desktop and the
            // trash are accepted without a check and then list as empty.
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
    if (root.isEmpty() || root.contains(QChar(0)))
        return false;
    // A path: relative ones are taken from the current directory, as a shell user would expect.
    QString abs = QDir::isAbsolutePath(root) ? root : QDir::current().absoluteFilePath(root);
    // Removes ".", ".." and doubled or trailing slashes by text alone: "/usr/../etc/" becomes
    // "/etc". Links are not followed for this.
    abs = QDir::cleanPath(abs);
    const QByteArray path = QFile::encodeName(abs);
    if (!IsDir(path))
        return false;
    out = Location{FolderKind::FileSystem, path};
    return true;
}

// Hands the location to the reader of its kind. Nothing here reports an error: a folder that
// cannot be read gives an empty listing. statAll matters only to the three kinds that read real
// folders; the other readers fill in their data at once.
Listing Read(const Location& loc, bool statAll)
{
    Listing out;
    switch (loc.kind) {
    case FolderKind::FileSystem:
        ReadFolder(loc.path, statAll, out);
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

// The kinds whose files lie directly under loc.path, so that ItemPath can join folder and name and
// ShellModel::Stated can stat a row late. Recent is not among them, as its items carry full paths
// and are already stated.
bool IsFileSystemListing(FolderKind kind)
{
    return kind == FolderKind::FileSystem || kind == FolderKind::Desktop || kind == FolderKind::Trash;
}

// The path of an item on disk, or empty when it has none, as with places, menu categories and
// printers. Callers have to test for empty before using it.
QByteArray ItemPath(const Location& loc, const Item& item)
{
    switch (item.kind) {
    case ItemKind::Folder:
    case ItemKind::File:
        if (loc.kind == FolderKind::Recent)
            return item.bytes;
        return IsFileSystemListing(loc.kind) ? Join(loc.path, item.RawName()) : QByteArray();
    case ItemKind::Volume:
    case ItemKind::NetMount:
    case ItemKind::App:
    case ItemKind::Font:
        return item.bytes;
    case ItemKind::Place:
    case ItemKind::Category:
    case ItemKind::Printer:
        break;
    }
    return {};
}

// The late form of the stat that ReadFolder skips when statAll is false. ShellModel::Stated passes
// the same object as item and out, so whatever is read from item has to be read before out changes
// it.
void StatItem(const Location& loc, const Item& item, Item& out)
{
    // Set before anything can fail, so that an item without a path or one that is gone is not
    // looked up again at every repaint.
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
    // A broken link got its special kind just above while st still holds the link's own mode;
    // without this check a link loop would be overwritten as a dangling link.
    if (out.SpecialKind() == Special::None)
        out.SetSpecial(SpecialOfMode(st.st_mode));
    ApplyStat(out, st);
}

// Ordinary files and folders give None. S_IFLNK can only come from a link that was not followed,
// so it stands for a link whose target could not be reached.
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

// Where opening an item leads within the list; false means that the item is not a folder of any
// sort. For a Place it can also mean that its folder does not exist.
bool TargetOf(const Location& loc, const Item& item, Location& out)
{
    switch (item.kind) {
    case ItemKind::Folder:
    case ItemKind::Volume:
    case ItemKind::NetMount:
        out = Location{FolderKind::FileSystem, ItemPath(loc, item)};
        return !out.path.isEmpty();
    case ItemKind::Place:
        return Resolve(QString::fromLatin1(item.bytes), out);
    case ItemKind::Category:
        // bytes holds the category key here, which ReadCategory compares with the category of each
        // program.
        out = Location{FolderKind::MenuCategory, item.bytes};
        return true;
    default:
        return false;
    }
}

// One level up: "/usr/lib" leads to "/usr", "/" to Computer, a menu category to the start menu,
// and the other special folders to the desktop. The desktop is the top and returns false.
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
            // Without this, "/usr/" would give "/usr" as its own parent. The size check keeps a
            // path made of slashes alone from becoming empty.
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
        for (const auto& c : kCategories) {
            if (loc.path == c.key)
                return QString::fromUtf8(c.name);
        }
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

// Units are steps of 1024. Example: 1536 bytes is 1.5, shown as "1,5 КБ"; 5242880 is divided twice
// to 5 and shown as "5,0 МБ". A negative size means that there is none and gives an empty text.
QString FormatSize(qint64 bytes)
{
    if (bytes < 0)
        return {};
    const QLocale uk(QLocale::Ukrainian);
    if (bytes < 1024)
        return uk.toString(bytes) + QStringLiteral(" байт");
    static const char* const units[] = {"КБ", "МБ", "ГБ", "ТБ", "ПБ"};
    double v = double(bytes) / 1024.0;
    int u = 0;
    // The limit of 4 keeps u inside the five units; anything larger is still written in the last
    // one.
    while (v >= 1024.0 && u < 4) {
        v /= 1024.0;
        ++u;
    }
    return uk.toString(v, 'f', v < 10 ? 1 : 0) + u' ' + QString::fromUtf8(units[u]);
}

// INT64_MIN is the mark for no time, the same that the sort keys use. Zero is a real time and is
// shown as a date, in local time.
QString FormatTime(qint64 secs)
{
    if (secs == INT64_MIN)
        return {};
    return QLocale(QLocale::Ukrainian).toString(QDateTime::fromSecsSinceEpoch(secs), QStringLiteral("dd.MM.yyyy HH:mm"));
}

QString Quoted(const QString& s) { return u'«' + s + u'»'; }

// The texts begin in lower case and have no full stop, so they can follow other words in a
// message. Codes not listed here show their number.
QString ErrnoText(int err)
{
    switch (err) {
    case EEXIST:
    case ENOTEMPTY:
        return QStringLiteral("об’єкт з таким ім’ям уже існує");
    case ENOENT:
        return QStringLiteral("об’єкт не знайдено");
    case EACCES:
    case EPERM:
        return QStringLiteral("немає доступу");
    case ENAMETOOLONG:
        return QStringLiteral("ім’я задовге");
    case EROFS:
        return QStringLiteral("файлова система лише для читання");
    case EXDEV:
        return QStringLiteral("об’єкт лежить на іншому диску");
    case ENOTDIR:
        return QStringLiteral("шлях не веде до папки");
    case EBUSY:
        return QStringLiteral("об’єкт зайнятий");
    case ENOSPC:
        return QStringLiteral("на диску немає місця");
    case ELOOP:
        return QStringLiteral("символьні посилання утворюють петлю");
    case EINVAL:
        return QStringLiteral("неприпустиме ім’я");
    default:
        return QStringLiteral("системна помилка %1").arg(err);
    }
}

// Says "folder" where ErrnoText would speak of an object or a name; the codes it does not word
// anew go to ErrnoText.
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

// An empty function takes the hook away again. A hook that returns anything but 0 for a path makes
// ReadFolder leave that folder unread.
void SetFolderReadFault(FolderReadFault fault) { ReadFault() = std::move(fault); }

namespace {
// One body for both string types: each character is widened to UTF-16 before comparing. Only A to
// Z are folded, by adding 32 ('A' is 65, 'a' is 97), so the result does not depend on the locale
// and other letters must match exactly.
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

// Paths are compared exactly, since "/Data" and "/data" may be two folders. Case is ignored only
// when the text is one of the special names; checking a alone is enough, as b already equals it
// but for case.
bool SameRoot(const QString& a, const QString& b)
{
    if (a == b)
        return true;
    return SameLatinCase(a, b) && IsSpecialName(a);
}

bool SameLatinCase(QStringView a, QStringView b) { return SameLatinCaseOf(a, b); }
bool SameLatinCase(QStringView a, QLatin1String b) { return SameLatinCaseOf(a, b); }

} // namespace Shell
