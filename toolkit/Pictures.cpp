#include "Pictures.h"

#include "Controls.h"
#include "Memory.h"
#include "Prefetch.h"

#include <QHash>
#include <QIconEngine>
#include <QImageReader>
#include <QPainter>
#include <QResource>
#include <QFile>
#include <QMutex>

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>
#include <vector>


using namespace Pictures;

namespace {

// A picture's bytes where they can be read in place (a resource stored as it is).
QByteArrayView StoredBytes(const QString& resource)
{
    if (!resource.startsWith(QLatin1Char(':')))
        return {};
    const QResource r(resource);
    if (!r.isValid() || r.compressionAlgorithm() != QResource::Compression::NoCompression)
        return {};
    return QByteArrayView(reinterpret_cast<const char*>(r.data()), r.size());
}

// The head of a picture: its first bytes in place, or read from its file.
QByteArray Head(const QString& resource, qsizetype bytes)
{
    const QByteArrayView stored = StoredBytes(resource);
    if (!stored.isNull())
        return QByteArray::fromRawData(stored.data(), qMin(bytes, stored.size()));
    QFile file(resource);
    return file.open(QIODevice::ReadOnly) ? file.read(bytes) : QByteArray();
}

// The image of an icon file nearest to the size asked for, chosen from the icon's directory
// (read directly: asking the image reader for each entry's size decodes every image); -1 when
// the file is no icon with several images.
int IconImageIndex(const QString& resource, int iconSize, QSize* chosenSize = nullptr)
{
    QByteArray head = Head(resource, 6);
    if (head.size() < 6 || head[0] != 0 || head[1] != 0 || head[2] != 1 || head[3] != 0)
        return -1; // not an icon
    const int count = uchar(head[4]) | (uchar(head[5]) << 8);
    if (count <= 1)
        return -1;
    const QByteArray dir = Head(resource, 6 + 16 * count).mid(6);
    int best = -1;
    QSize bestSize;
    for (int i = 0; i < count && 16 * i + 16 <= dir.size(); ++i) {
        const int w = uchar(dir[16 * i]) ? uchar(dir[16 * i]) : 256; // 0 stands for 256
        const int h = uchar(dir[16 * i + 1]) ? uchar(dir[16 * i + 1]) : 256;
        if (best < 0 || qAbs(w - iconSize) < qAbs(bestSize.width() - iconSize)) {
            best = i;
            bestSize = QSize(w, h);
        }
    }
    if (chosenSize)
        *chosenSize = bestSize;
    return best;
}

// The sizes of one line of the listing, "WxH[,WxH...]" in decimal digits; false where one is
// not a size. Read byte by byte, without a copy: every line is checked once at start, and only
// the lines asked for are read.
bool ReadSizes(QByteArrayView rest, QList<QSize>* sizes)
{
    const char* at = rest.data();
    const char* const end = at + rest.size();
    const auto number = [&](int& value) {
        const char* first = at;
        value = 0;
        while (at < end && *at >= '0' && *at <= '9' && at - first < 6)
            value = value * 10 + (*at++ - '0');
        return at > first && value > 0;
    };
    while (true) {
        int w = 0, h = 0;
        if (!number(w) || at == end || *at++ != 'x' || !number(h))
            return false;
        if (sizes)
            *sizes << QSize(w, h);
        if (at == end)
            return true;
        if (*at++ != ',')
            return false;
    }
}

// "NAME WxH[,WxH...]" a line; a line of any other shape, or with a size that is not one, is left
// out. Indexed in place, by the name's bytes: the listing is read once at start, for the first
// picture laid out, and most of its lines are never asked for.
QHash<QByteArrayView, QByteArrayView> IndexListedSizes(QByteArrayView text)
{
    const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; };
    QHash<QByteArrayView, QByteArrayView> listed;
    while (!text.isEmpty()) {
        qsizetype end = text.indexOf('\n');
        if (end < 0)
            end = text.size();
        const QByteArrayView line = text.first(end).trimmed();
        text = text.sliced(qMin(end + 1, text.size()));
        qsizetype gap = 0;
        while (gap < line.size() && !isSpace(line[gap]))
            ++gap;
        const QByteArrayView name = line.first(gap);
        const QByteArrayView rest = line.sliced(gap).trimmed();
        if (name.isEmpty() || rest.isEmpty() || std::any_of(rest.begin(), rest.end(), isSpace) || !ReadSizes(rest, nullptr))
            continue;
        listed.insert(name, rest);
    }
    return listed;
}

} // namespace

// One "name WxH[,WxH...]" line a picture. Reading the sizes from each picture's header instead
// would bring every picture's pages (and their neighbours') into memory while the windows are
// laid out.
QList<QSize> Pictures::ListedSizes(const QString& resource)
{
    struct Listing {
        QByteArray bytes; // held where the listing could not be read in place
        QHash<QByteArrayView, QByteArrayView> lines;
    };
    static QMutex mutex;
    static std::vector<std::pair<QString, Listing>> folders; // a folder or two

    const qsizetype slash = resource.lastIndexOf(QLatin1Char('/'));
    if (!resource.startsWith(QLatin1Char(':')) || slash < 1)
        return {};
    const QStringView folder = QStringView(resource).first(slash);
    const QMutexLocker lock(&mutex);
    auto it = std::find_if(folders.begin(), folders.end(), [&](const auto& f) { return folder == f.first; });
    if (it == folders.end()) {
        Listing listing;
        QFile index(folder.toString() + QStringLiteral(".sizes"));
        if (index.open(QIODevice::ReadOnly)) {
            // An uncompressed resource is mapped: read where it lies.
            if (const uchar* at = index.map(0, index.size())) {
                listing.lines = IndexListedSizes(QByteArrayView(at, index.size()));
            } else {
                listing.bytes = index.readAll();
                listing.lines = IndexListedSizes(listing.bytes);
            }
        }
        folders.emplace_back(folder.toString(), std::move(listing));
        it = folders.end() - 1;
    }
    const QByteArray name = QStringView(resource).sliced(slash + 1).toUtf8();
    QList<QSize> sizes;
    if (const auto line = it->second.lines.constFind(name); line != it->second.lines.cend())
        ReadSizes(*line, &sizes);
    return sizes;
}

namespace {

// The size written in a JPEG's frame header or a BMP's information header; invalid for
// anything else, which the image reader then sizes.
QSize HeaderSize(QByteArrayView d)
{
    auto byte = [&](qsizetype i) { return int(uchar(d[i])); };
    if (d.size() >= 26 && d[0] == 'B' && d[1] == 'M') {
        auto le32 = [&](qsizetype i) { return qint32(quint32(byte(i)) | quint32(byte(i + 1)) << 8 | quint32(byte(i + 2)) << 16 | quint32(byte(i + 3)) << 24); };
        return QSize(le32(18), qAbs(le32(22))); // a negative height is a top-down image
    }
    if (d.size() < 4 || byte(0) != 0xFF || byte(1) != 0xD8)
        return {};
    qsizetype pos = 2;
    while (pos + 4 <= d.size()) {
        if (byte(pos) != 0xFF)
            return {};
        const int marker = byte(pos + 1);
        if (marker == 0xFF) { // fill byte
            ++pos;
            continue;
        }
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) { // markers without a length
            pos += 2;
            continue;
        }
        const int length = byte(pos + 2) << 8 | byte(pos + 3);
        const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame && pos + 9 <= d.size())
            return QSize(byte(pos + 7) << 8 | byte(pos + 8), byte(pos + 5) << 8 | byte(pos + 6));
        if (marker == 0xDA || length < 2)
            return {}; // image data before any frame header
        pos += 2 + length;
    }
    return {};
}

// A reader for a picture of ours: its kind is its suffix, so only that format's plugin is
// loaded (content sniffing would load every image plugin there is).
std::unique_ptr<QImageReader> PictureReader(const QString& resource)
{
    const QByteArray kind = resource.mid(resource.lastIndexOf(QLatin1Char('.')) + 1).toLatin1().toLower();
    auto reader = std::make_unique<QImageReader>(resource, kind == "jpg" ? QByteArray("jpeg") : kind);
    reader->setAutoDetectImageFormat(false);
    return reader;
}

} // namespace

namespace Pictures {

namespace {

// Pictures drawn in place from the program's pages, by their first row: how many bytes they span.
QMutex inPlaceMutex;
QHash<const uchar*, qsizetype> inPlace;

QImage PixelsAt(const QString& stored, QSize scaledTo);

// The picture as a window shows it at start, where the build stored it ready to draw (listed
// beside its folder: ":/art.shown/name@WxH.bmp" for ":/art/name.jpg" stretched to WxH, or for an
// icon's image of WxH): drawn straight from the program's mapped pages, with no decoding and no
// copy. Null where there is none.
QImage StoredPixels(const QString& resource, QSize scaledTo)
{
    const qsizetype slash = resource.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = resource.lastIndexOf(QLatin1Char('.'));
    if (!resource.startsWith(QLatin1Char(':')) || slash < 1 || dot <= slash)
        return {};
    QString name = resource.left(slash) + QLatin1String(".shown") + resource.mid(slash, dot - slash);
    if (scaledTo.isValid())
        name += QStringLiteral("@%1x%2").arg(scaledTo.width()).arg(scaledTo.height());
    return PixelsAt(name + QLatin1String(".bmp"), scaledTo);
}

// Stored pixels by their own name, of the size asked for where one is.
QImage PixelsAt(const QString& stored, QSize scaledTo)
{
    const QByteArrayView d = StoredBytes(stored);
    // 'BM', then a top-down image with its rows at the offset the header gives: opaque in three
    // bytes a pixel (red, green, blue, as bit fields (3) say), or in four with alpha bit fields
    // (6), premultiplied as a pixmap holds it.
    auto le32 = [&](qsizetype i) { return qint32(quint32(uchar(d[i])) | quint32(uchar(d[i + 1])) << 8 | quint32(uchar(d[i + 2])) << 16 | quint32(uchar(d[i + 3])) << 24); };
    if (d.size() < 66 || d[0] != 'B' || d[1] != 'M')
        return {};
    const bool alpha = le32(26) == (32 << 16 | 1) && le32(30) == 6;
    const bool opaque = le32(26) == (24 << 16 | 1) && le32(30) == 3 && le32(54) == 0x0000ff && le32(58) == 0x00ff00
                        && le32(62) == 0xff0000;
    if (!alpha && !opaque)
        return {};
    const qint32 offset = le32(10), w = le32(18), h = -le32(22);
    if (w <= 0 || h <= 0 || w > (1 << 16) || h > (1 << 16) || offset < 66 || (scaledTo.isValid() && scaledTo != QSize(w, h)))
        return {};
    const qsizetype stride = alpha ? qsizetype(w) * 4 : (qsizetype(w) * 3 + 3) & ~qsizetype(3);
    if (qint64(offset) + stride * h > d.size())
        return {};
    const auto* rows = reinterpret_cast<const uchar*>(d.data()) + offset;
    const QImage image(rows, w, h, stride, alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB888);
    // Rows off a four-byte boundary cannot be drawn in place.
    if (reinterpret_cast<quintptr>(rows) % 4 != 0)
        return image.copy();
    const QMutexLocker lock(&inPlaceMutex);
    inPlace.insert(rows, stride * h);
    return image;
}

// Of a listed icon's images, the one nearest to the size asked for, the first of equals, as
// decoding picks; the one size of any other listed picture.
QSize NearestListed(const QString& resource, int iconSize)
{
    const QList<QSize> listed = ListedSizes(resource);
    if (listed.isEmpty())
        return {};
    QSize best = listed.first();
    for (const QSize& s : listed)
        if (qAbs(s.width() - iconSize) < qAbs(best.width() - iconSize))
            best = s;
    return best;
}

QImage LoadAtOwnRatio(const QString& resource, int iconSize, QSize scaledTo)
{
    // A picture stored ready to draw is found without reading the picture's own file (its pages
    // stay out of memory); an icon's by its chosen image's size.
    const bool icon = resource.endsWith(QLatin1String(".ico"));
    if (icon) {
        const QSize own = NearestListed(resource, iconSize);
        if (own.isValid() && (!scaledTo.isValid() || scaledTo == own))
            if (QImage stored = StoredPixels(resource, own); !stored.isNull())
                return stored;
    } else if (QImage stored = StoredPixels(resource, scaledTo); !stored.isNull()) {
        return stored;
    }
    // The kind is the suffix: only an icon file has images to choose from.
    const int index = icon ? IconImageIndex(resource, iconSize) : -1;
    auto readerOwner = PictureReader(resource);
    QImageReader& reader = *readerOwner;
    if (index < 0 && scaledTo.isValid()) {
        // A stretched picture is decoded straight to the size it is shown at: the full-size
        // image never has to be kept beside its scaled copy.
        reader.setScaledSize(scaledTo);
        return reader.read();
    }
    if (index >= 0) {
        reader.jumpToImage(index); // decode only the image that is shown
        return reader.read();
    }
    return reader.read();
}

} // namespace

QImage StoredCopy(const QString& resource, const QString& stored)
{
    const QByteArrayView original = StoredBytes(resource), copy = StoredBytes(stored);
    if (original.isNull() || copy.size() < 8
        || quint16(uchar(copy[6]) | uchar(copy[7]) << 8) != qChecksum(original))
        return {};
    return PixelsAt(stored, QSize());
}

QPixmap ToPixmap(QImage image)
{
    if (image.isNull())
        return {};
    const Qt::ImageConversionFlags flags = image.format() == QImage::Format_RGB888 ? Qt::NoFormatConversion : Qt::AutoColor;
    return QPixmap::fromImage(std::move(image), flags);
}

QString DoubleSizeVariant(const QString& resource)
{
    const qsizetype dot = resource.lastIndexOf(QLatin1Char('.'));
    if (dot <= resource.lastIndexOf(QLatin1Char('/')))
        return {};
    QString variant = resource;
    variant.insert(dot, QLatin1String("@2x"));
    return QFile::exists(variant) ? variant : QString();
}

QImage LoadPicture(const QString& resource, int iconSize, QSize scaledTo, qreal ratio)
{
    if (resource.isEmpty())
        return {};
    const QString variant = ratio > 1 ? DoubleSizeVariant(resource) : QString();
    if (variant.isEmpty())
        return LoadAtOwnRatio(resource, iconSize, scaledTo);
    // The size on screen in device pixels: a stretched picture's shown size, or its own size
    // (half the variant's), times the ratio. At 2 an unstretched variant is taken as it is.
    const QSize device = scaledTo.isValid() ? (QSizeF(scaledTo) * ratio).toSize() : QSize();
    // An icon's own image is the stored icon's nearest (a variant holds none above 256).
    QSize own;
    if (device.isValid() || IconImageIndex(resource, iconSize, &own) < 0)
        own = QSize();
    QImage image = LoadAtOwnRatio(variant, iconSize * 2, device);
    if (image.isNull())
        return image;
    const QSize wanted = device.isValid() ? device
                         : own.isValid()  ? (QSizeF(own) * ratio).toSize()
                                          : (QSizeF(image.size()) * (ratio / 2)).toSize();
    if (image.size() != wanted)
        image = image.scaled(wanted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    image.setDevicePixelRatio(ratio);
    return image;
}

} // namespace Pictures

namespace Pictures {

// Decoded pictures by resource and icon size, shared by every element that shows them.
QHash<QString, QPixmap>& PictureCache()
{
    static QHash<QString, QPixmap> cache;
    return cache;
}

// Drops the pictures that no element holds any more (the splash's, once it is gone).
void ReleaseUnusedPictures()
{
    auto& cache = PictureCache();
    for (auto it = cache.begin(); it != cache.end();) {
        if (!it->isDetached()) {
            ++it;
            continue;
        }
        // A picture drawn in place leaves its pages in memory when dropped: give them back (they
        // are read again from the program file should it be shown once more), so that the
        // splash's pictures and the main window's are not resident together.
        const uchar* rows = it->toImage().constBits();
        it = cache.erase(it);
        const QMutexLocker lock(&inPlaceMutex);
        const auto span = inPlace.constFind(rows);
        if (span == inPlace.cend())
            continue;
        // With them go the pages read in beside them, up to the largest block of a file the
        // kernel maps in at once (a huge page's worth): the splash's pictures lie apart from the
        // main window's, so those are no one else's at the time.
        platform::ReleaseFilePages(rows, static_cast<unsigned long>(*span), 2ul << 20);
    }
}

QString PictureKey(const QString& resource, int iconSize, QSize scaledTo, qreal ratio)
{
    QString key = resource + QLatin1Char('@') + QString::number(iconSize);
    if (scaledTo.isValid())
        key += QStringLiteral("@%1x%2").arg(scaledTo.width()).arg(scaledTo.height());
    if (ratio > 1 && !DoubleSizeVariant(resource).isEmpty())
        key += QStringLiteral("@r") + QString::number(ratio);
    return key;
}

// Starts decoding a picture on the second thread, under the key SharedPicture will ask for.
void QueueDecoding(const QString& resource, int iconSize, QSize scaledTo, qreal ratio)
{
    Prefetch::QueuePicture(PictureKey(resource, iconSize, scaledTo, ratio),
                           [resource, iconSize, scaledTo, ratio] { return LoadPicture(resource, iconSize, scaledTo, ratio); });
}

QPixmap SharedPicture(const QString& resource, int iconSize, QSize scaledTo, qreal ratio)
{
    auto& cache = PictureCache();
    const QString key = PictureKey(resource, iconSize, scaledTo, ratio);
    auto it = cache.find(key);
    if (it == cache.end()) {
        std::optional<QImage> img = Prefetch::TakePicture(key);
        if (!img)
            img = LoadPicture(resource, iconSize, scaledTo, ratio);
        it = cache.insert(key, ToPixmap(std::move(*img)));
    }
    return *it;
}

} // namespace Pictures

namespace Pictures {

// The size a picture will have, from its header where that is enough.
QSize PictureSize(const QString& resource, int iconSize)
{
    if (const QSize listed = NearestListed(resource, iconSize); listed.isValid())
        return listed;
    QSize size;
    if (IconImageIndex(resource, iconSize, &size) < 0) {
        size = HeaderSize(StoredBytes(resource));
        if (!size.isValid())
            size = PictureReader(resource)->size();
    }
    return size.isValid() ? size : SharedPicture(resource, iconSize).size();
}

} // namespace Pictures

QPixmap LayoutPicture(const QString& resource, int iconSize) { return Pictures::SharedPicture(resource, iconSize); }

namespace {

// An icon whose picture is decoded when it is first drawn, not when it is set.
class PictureIconEngine : public QIconEngine {
public:
    PictureIconEngine(const QString& resource, int iconSize) : m_resource(resource), m_iconSize(iconSize) {}

    QPixmap pixmap(const QSize& size, QIcon::Mode, QIcon::State) override
    {
        // An icon file gives its image nearest to the size drawn.
        const QPixmap picture = SharedPicture(m_resource, size.isEmpty() ? m_iconSize : size.width());
        if (picture.isNull() || picture.size() == size || size.isEmpty())
            return picture;
        return picture.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        painter->drawPixmap(rect, pixmap(rect.size(), mode, state));
    }
    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override
    {
        const QSize own = OwnSize();
        return own.isValid() ? own.scaled(size.boundedTo(own), Qt::KeepAspectRatio) : QSize();
    }
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override
    {
        const QSize own = OwnSize();
        return own.isValid() ? QList<QSize>{own} : QList<QSize>{};
    }
    bool isNull() override { return !OwnSize().isValid(); }
    QString key() const override { return QStringLiteral("KvPicture"); }
    QIconEngine* clone() const override { return new PictureIconEngine(m_resource, m_iconSize); }

private:
    QSize OwnSize()
    {
        if (!m_ownSize)
            m_ownSize = PictureSize(m_resource, m_iconSize);
        return *m_ownSize;
    }

    QString m_resource;
    int m_iconSize;
    std::optional<QSize> m_ownSize;
};

} // namespace

QIcon LayoutIcon(const QString& resource, int iconSize, QStringList* queued)
{
    if (resource.isEmpty())
        return {};
    const QString key = PictureKey(resource, iconSize, QSize());
    if (queued && !PictureCache().contains(key)) {
        QueueDecoding(resource, iconSize, QSize());
        *queued << key;
    }
    return QIcon(new PictureIconEngine(resource, iconSize));
}

QStringList PrefetchPictures(const QWidget* window)
{
    struct Wanted {
        QString key, resource;
        int iconSize;
        QSize scaledTo;
        qint64 cost;
    };
    std::vector<Wanted> wanted;
    const auto& cache = PictureCache();
    const qreal ratio = window->devicePixelRatioF();
    for (const TImage* image : window->findChildren<TImage*>()) {
        if (image->m_picture.isEmpty() || image->m_decoded || !image->isVisibleTo(window))
            continue;
        const QSize scaledTo = image->Scaled() ? image->size() : QSize();
        QString key = PictureKey(image->m_picture, image->m_iconSize, scaledTo, ratio);
        if (cache.contains(key))
            continue;
        // Only a stretched picture's own size is read; the others are shown at their own size.
        const QSize source = image->m_stretch && image->SourceSize().isValid() ? image->SourceSize() : image->size();
        wanted.push_back({std::move(key), image->m_picture, image->m_iconSize, scaledTo, qint64(source.width()) * source.height()});
    }
    // The dearest first: the window paints from the bottom up and takes what is not yet begun.
    std::stable_sort(wanted.begin(), wanted.end(), [](const Wanted& a, const Wanted& b) { return a.cost > b.cost; });
    QStringList keys;
    for (const Wanted& w : wanted) {
        QueueDecoding(w.resource, w.iconSize, w.scaledTo, ratio);
        keys << w.key;
    }
    return keys;
}

namespace Pictures {

QStringList& EarlyPictures()
{
    static QStringList keys;
    return keys;
}

} // namespace Pictures

QStringList TakeEarlyPictures() { return std::exchange(Pictures::EarlyPictures(), {}); }
