#include "ShellSources.h"

#include "Files.h"

#include <QLocale>

// The user's Trash: its files with what their info files tell.
namespace Shell {

using namespace detail;

namespace {

constexpr std::int64_t kMaxTrashInfoBytes = 64 * 1024;

TrashInfo ReadTrashInfo(const QByteArray& file)
{
    // Opened by its bytes, and only when it is a small regular file: a FIFO put in its place
    // must not stall the list.
    QByteArray data;
    if (platform::ReadRegularFile(file, kMaxTrashInfoBytes, data) != 0)
        return {};
    return ParseTrashInfo(data);
}

} // namespace

namespace detail {

void ReadTrash(const Location& loc, bool statAll, Listing& out)
{
    ReadFolder(loc.path, statAll, out);
    const QByteArray infoDir = Join(DirName(loc.path), "info");
    for (Item& item : out.items) {
        const QByteArray raw = item.RawName();
        item.SetBytes(raw); // opened and shown by its name in files/, whatever the original was
        const TrashInfo info = ReadTrashInfo(Join(infoDir, raw + ".trashinfo"));
        QString location;
        if (!info.path.isEmpty()) {
            QByteArray base = BaseName(info.path);
            if (!base.isEmpty()) {
                item.SetRawName(base);
            }
            // Relative paths are relative to the top of the trash's volume; the home trash
            // stores absolute ones.
            location = QString::fromUtf8(info.path.startsWith('/') ? DirName(info.path) : QByteArray());
        }
        const QString deleted = info.deleted.isValid() ? QLocale(QLocale::Ukrainian).toString(info.deleted, QStringLiteral("dd.MM.yyyy HH:mm")) : QString();
        item.detail = quint32(AddDetail(out, {location, deleted}));
        out.details.back().keys = {INT64_MIN, info.deleted.isValid() ? info.deleted.toSecsSinceEpoch() : INT64_MIN};
    }
    SortItems(out.items);
}

} // namespace detail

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
    const QByteArray decoded = QByteArray::fromPercentEncoding(path);
    if (!decoded.isEmpty() && !decoded.contains('\0'))
        info.path = decoded;
    const QDateTime when = QDateTime::fromString(QString::fromLatin1(date), Qt::ISODate);
    if (when.isValid())
        info.deleted = when;
    return info;
}

QByteArray TrashFolder() { return Join(DataHome(), "Trash"); }

} // namespace Shell
