#include "ShellSources.h"

#include "TrashOps.h"

#include <QLocale>

// The user's Trash, with those of other volumes: their files with what their info files tell.
namespace Shell {

using namespace detail;

namespace detail {

void ReadTrash(const Location& loc, bool statAll, Listing& out)
{
    // The home trash (the location's own) and those of other volumes, as one list. Each item
    // keeps the whole path of its file in the trash it lies in, so actions find its trash.
    std::vector<TrashPlace> places = TrashPlaces();
    if (!places.empty() && Join(places.front().dir, "files") != loc.path)
        places.front() = TrashPlace{DirName(loc.path), {}};
    for (const TrashPlace& place : places) {
        const QByteArray files = Join(place.dir, "files");
        const QByteArray infoDir = Join(place.dir, "info");
        const size_t first = out.items.size();
        ReadFolder(files, statAll, out);
        for (size_t i = first; i < out.items.size(); ++i) {
            Item& item = out.items[i];
            const QByteArray raw = item.RawName();
            item.SetBytes(Join(files, raw)); // opened and shown by its name in files/, whatever the original was
            const TrashInfo info = ReadTrashInfoFile(Join(infoDir, raw + ".trashinfo"));
            const QByteArray original = TrashOriginalPath(info.path, place.topdir);
            QString location;
            if (!original.isEmpty()) {
                const QByteArray base = BaseName(original);
                item.SetRawName(base); // the shown name; the item's bytes still lead to its file
                location = QString::fromUtf8(DirName(original));
            }
            const QString deleted = info.deleted.isValid() ? QLocale(QLocale::Ukrainian).toString(info.deleted, QStringLiteral("dd.MM.yyyy HH:mm")) : QString();
            item.detail = quint32(AddDetail(out, {location, deleted}));
            out.details.back().keys = {INT64_MIN, info.deleted.isValid() ? info.deleted.toSecsSinceEpoch() : INT64_MIN};
        }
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
