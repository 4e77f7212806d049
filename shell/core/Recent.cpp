/*
 * Turns the desktop's XBEL list into a listing with the newest use first. ParseRecentXbel collects
 * the local paths with their times, then ReadRecent sorts them, drops repeats and files that stat
 * cannot reach, and builds an item and its detail texts for each one left. A list that cannot be
 * read gives an empty listing.
 */
#include "ShellSources.h"

#include "Files.h"

#include <QDateTime>
#include <QLocale>
#include <QSet>
#include <QUrl>
#include <QXmlStreamReader>

#include <algorithm>
#include <sys/stat.h>

// Recently used files, from the XBEL list the desktop keeps.
namespace Shell {

using namespace detail;

namespace {

constexpr std::int64_t kMaxRecentBytes = 16 << 20;

// A missing or unreadable attribute gives an invalid time and is passed over; with none valid, the
// result is invalid too.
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

namespace detail {

void ReadRecent(Listing& out)
{
    QByteArray data;
    if (platform::ReadRegularFile(RecentFile(), kMaxRecentBytes, data) != 0)
        return;
    std::vector<RecentEntry> entries = ParseRecentXbel(data);
    // Sorting comes before the check for repeats, so a path listed twice keeps its latest use.
    std::stable_sort(entries.begin(), entries.end(), [](const RecentEntry& a, const RecentEntry& b) { return a.used > b.used; });
    QSet<QByteArray> seen;
    const QLocale uk(QLocale::Ukrainian);
    for (const RecentEntry& e : entries) {
        struct stat st;
        if (seen.contains(e.path) || ::stat(e.path.constData(), &st) != 0)
            continue;
        seen.insert(e.path);
        Item item;
        const QByteArray base = BaseName(e.path);
        SetName(item, base.constData(), base.size());
        // The whole path, which ItemPath returns for recent files; the name alone would not tell
        // their folder.
        item.SetBytes(e.path);
        item.kind = S_ISDIR(st.st_mode) ? ItemKind::Folder : ItemKind::File;
        item.SetSpecial(SpecialOfMode(st.st_mode));
        ApplyStat(item, st);
        item.detail = quint32(AddDetail(out, {QString::fromUtf8(DirName(e.path)), e.used.isValid() ? uk.toString(e.used.toLocalTime(), QStringLiteral("dd.MM.yyyy HH:mm")) : QString()}));
        // One key for each of the two texts above; INT64_MIN stands where there is no time.
        out.details.back().keys = {INT64_MIN, e.used.isValid() ? e.used.toSecsSinceEpoch() : INT64_MIN};
        out.items.push_back(std::move(item));
    }
}

} // namespace detail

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
        // Decoded to bytes rather than to a QString, so a name that is not UTF-8 survives: %FF
        // becomes the byte FF. A %00 would end the path early in stat, hence the check below.
        const QByteArray path = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
        if (path.isEmpty() || path[0] != '/' || path.contains('\0'))
            continue;
        entries.push_back({path, LatestOf(a)});
    }
    return entries;
}

QByteArray RecentFile() { return Join(DataHome(), "recently-used.xbel"); }

} // namespace Shell
