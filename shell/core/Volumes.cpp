/*
 * Fills two listings for the shell: the mounted storage volumes as Qt reports them, and the
 * network mounts, taken from the kernel's mount table and from the gvfs folder in the user's
 * runtime directory. ReadComputer and ReadNetwork append to the caller's Listing; each item keeps
 * the number AddDetail returns for its row of texts. The two type sets decide which mounts count
 * as network drives and which are left out. Both functions sort once at the end, after all items
 * are in.
 */
#include "ShellSources.h"

#include "NaturalSort.h"

#include <QFile>
#include <QSet>
#include <QStorageInfo>
#include <QUrl>

#include <algorithm>

// Mounted volumes ("Мій компютер") and network mounts ("Мережне оточення").
namespace Shell {

using namespace detail;

namespace {

// Matched exactly against the type field, so a FUSE file system needs its full name, "fuse.sshfs".
// Both listings use this set: a type added here turns up as a network drive and as a network
// mount.
const QSet<QByteArray>& NetworkTypes()
{
    static const QSet<QByteArray> types = {"nfs", "nfs4", "cifs", "smb3", "smbfs", "fuse.sshfs", "sshfs", "davfs", "fuse.davfs2",
                                           "afs", "ceph", "glusterfs", "fuse.glusterfs", "9p", "fuse.rclone", "ncpfs", "coda"};
    return types;
}

const QSet<QByteArray>& PseudoTypes()
{
    static const QSet<QByteArray> types = {"tmpfs", "devtmpfs", "proc", "sysfs", "cgroup", "cgroup2", "devpts", "mqueue", "debugfs",
                                           "tracefs", "securityfs", "pstore", "bpf", "configfs", "fusectl", "hugetlbfs", "autofs",
                                           "binfmt_misc", "efivarfs", "ramfs", "squashfs", "nsfs", "rpc_pipefs", "selinuxfs",
                                           "fuse.gvfsd-fuse", "fuse.portal", "fuse.snapfuse", "fuse.lxcfs", "overlay", "rootfs", "none"};
    return types;
}

// A prefix matches whole path steps only: "/dev" and "/dev/shm" match, "/devices" does not.
// "/run/media/user/disk" matches "/run" but still gives false, which keeps disks mounted there in
// the list.
bool UnderSystemTree(const QByteArray& mount)
{
    for (const char* prefix : {"/proc", "/sys", "/dev", "/run", "/snap", "/var/lib/docker", "/var/snap"}) {
        const QByteArray p(prefix);
        if (mount == p || mount.startsWith(p + '/'))
            return !mount.startsWith("/run/media/");
    }
    return false;
}

QString VolumeName(const QByteArray& mount, const QString& label)
{
    if (mount == "/")
        return QStringLiteral("Коренева файлова система");
    if (!label.isEmpty())
        return label;
    return QString::fromUtf8(BaseName(mount));
}

// "smb-share:server=nas,share=docs" -> "docs на nas"
QString GvfsName(const QByteArray& raw, QString& kind)
{
    const QString s = QString::fromUtf8(raw);
    const qsizetype colon = s.indexOf(u':');
    // "smb-share:..." gives the kind "SMB": the text before the colon, cut at its first hyphen.
    // Without a colon the whole name is used for this and is also the name returned.
    kind = (colon > 0 ? s.left(colon) : s).section(u'-', 0, 0).toUpper();
    if (colon < 0)
        return s;
    QString server, share;
    for (const QString& kv : s.mid(colon + 1).split(u',')) {
        // The commas are split before percent-decoding, so an encoded comma stays inside its
        // value. Everything after the first '=' belongs to the value, further '=' signs too.
        const QString key = kv.section(u'=', 0, 0), value = QUrl::fromPercentEncoding(kv.section(u'=', 1).toUtf8());
        if (key == u"server" || key == u"host")
            server = value;
        else if (key == u"share" || key == u"volume")
            share = value;
    }
    if (!share.isEmpty() && !server.isEmpty())
        return share + QStringLiteral(" на ") + server;
    // A server alone names the mount; a share without a server falls back to the raw text.
    return server.isEmpty() ? s : server;
}

} // namespace

namespace detail {

void ReadComputer(Listing& out)
{
    // A path can be mounted over more than once; the first volume reported for it wins.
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
        // A bind mount can sit on a single file, hence the folder check.
        if (UnderSystemTree(mount) || !IsDir(mount) || seen.contains(mount))
            continue;
        seen.insert(mount);
        // Judged by the mount point alone; a network type takes precedence over it below.
        const bool removable = mount.startsWith("/media/") || mount.startsWith("/run/media/") || mount.startsWith("/mnt/");
        Item item;
        item.kind = ItemKind::Volume;
        item.SetBytes(mount);
        item.SetName(VolumeName(mount, v.name()));
        item.flags = IfStated;
        const QString kindText = network ? QStringLiteral("Мережний диск") : removable ? QStringLiteral("Знімний диск") : QStringLiteral("Локальний диск");
        const QString icon = network ? QStringLiteral("folder-remote") : removable ? QStringLiteral("drive-removable-media") : QStringLiteral("drive-harddisk");
        item.detail = quint32(AddDetail(out, {kindText, FormatSize(v.bytesTotal()), FormatSize(v.bytesAvailable()), QString::fromUtf8(type)}, icon));
        // The plain byte counts go beside their formatted texts, in the same column positions.
        // back() is the row just added, so no other AddDetail may come between.
        out.details.back().keys = {INT64_MIN, v.bytesTotal(), v.bytesAvailable()};
        out.items.push_back(std::move(item));
    }
    // The root file system first, then the others in natural order.
    std::sort(out.items.begin(), out.items.end(), [](const Item& a, const Item& b) {
        if ((a.Bytes() == "/") != (b.Bytes() == "/"))
            return a.Bytes() == "/";
        return CompareNames(a, b) < 0;
    });
}

void ReadNetwork(Listing& out)
{
    // Each line holds device, mount point and type, parted by spaces. If the table can't be
    // opened, the gvfs part below still runs.
    QFile mounts(QStringLiteral("/proc/self/mounts"));
    if (mounts.open(QIODevice::ReadOnly)) {
        const QList<QByteArray> lines = mounts.readAll().split('\n');
        for (const QByteArray& line : lines) {
            const QList<QByteArray> f = line.split(' ');
            if (f.size() < 3 || !NetworkTypes().contains(f[2]))
                continue;
            // Unescaped only after the split: a space inside a path is written as \040 and would
            // otherwise cut the field in two.
            const QByteArray device = UnescapeMountField(f[0]), mount = UnescapeMountField(f[1]);
            Item item;
            item.kind = ItemKind::NetMount;
            SetName(item, BaseName(mount).constData(), BaseName(mount).size());
            item.SetBytes(mount);
            item.flags = IfStated;
            item.detail = quint32(AddDetail(out, {QString::fromUtf8(f[2]).toUpper(), QString::fromUtf8(device)}, QStringLiteral("folder-remote")));
            out.items.push_back(std::move(item));
        }
    }
    const QByteArray runtime = Env("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty()) {
        const QByteArray gvfs = Join(runtime, "gvfs");
        // Read into a listing of its own, so that plain folder items don't end up in out.
        Listing mountsDir;
        ReadFolder(gvfs, false, mountsDir);
        for (Item& m : mountsDir.items) {
            if (m.kind != ItemKind::Folder)
                continue;
            const QByteArray path = Join(gvfs, m.RawName());
            QString kind;
            Item item;
            item.kind = ItemKind::NetMount;
            item.SetName(GvfsName(m.RawName(), kind));
            item.SetBytes(path);
            item.flags = IfStated;
            item.detail = quint32(AddDetail(out, {kind, QString::fromUtf8(path)}, QStringLiteral("folder-remote")));
            out.items.push_back(std::move(item));
        }
    }
    SortItems(out.items);
}

} // namespace detail

// Turns "\040" into (0 << 6) | (4 << 3) | 0 = 32, a space. The first digit may be 3 at most, which
// keeps the value within one byte. A backslash without three fitting digits after it is kept as it
// is.
QByteArray UnescapeMountField(const QByteArray& f)
{
    auto octal = [](char c) { return c >= '0' && c <= '7'; };
    QByteArray r;
    r.reserve(f.size());
    for (qsizetype i = 0; i < f.size(); ++i) {
        if (f[i] == '\\' && i + 3 < f.size() && f[i + 1] >= '0' && f[i + 1] <= '3' && octal(f[i + 2]) && octal(f[i + 3])) {
            r += char(((f[i + 1] - '0') << 6) | ((f[i + 2] - '0') << 3) | (f[i + 3] - '0'));
            i += 3;
        } else {
            r += f[i];
        }
    }
    return r;
}

} // namespace Shell
