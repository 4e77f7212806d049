// Build-time renderer: turns the SVG sources named in the art manifest into the exact file kinds
// and pixel sizes the window layouts use (JPEG, BMP of a given depth, multi-image ICO, PNG).
//
//   kv_artgen <manifest> <source dir> <output dir>
//
// Manifest lines: <output> <kind> <size> <source.svg> [option=value ...]; '#' starts a comment.
// Kinds: jpg, png, bmp24, bmp8, bmp32 (size WxH) and ico (size: comma-separated square sizes).
// Options: noise=N adds a fixed-seed grain of +-N levels (textured surfaces); quality=Q for JPEG;
// backdrop=RRGGBB is the colour that kinds without alpha show where the artwork is transparent.
// pixels[=WxH] also writes pixels/<name>[@WxH].bmp: the picture as the program shows it at start
// (decoded from the written file, stretched to WxH where given; for an icon, its image of WxH),
// stored so that it can be drawn in place with no decoding at all. later: that picture is shown
// only after start (a lit state, another tab); apart: it is shown at start only for a moment (the
// splash's), its pages given back after; the build stores both apart (see resources/).
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QApplication>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QSaveFile>
#include <QSvgRenderer>
#include <QTextStream>

#include <cstdio>
#include <map>
#include <optional>

namespace {

struct Entry {
    QString output;
    QString kind;
    QList<QSize> sizes;
    QString source;
    std::map<QString, QString> options;
    int line = 0;
};

[[noreturn]] void fail(const QString &message)
{
    std::fprintf(stderr, "kv_artgen: %s\n", qPrintable(message));
    std::exit(1);
}

std::optional<QSize> parseSize(const QString &text)
{
    const auto parts = text.split(u'x');
    if (parts.size() == 1) {
        bool ok = false;
        const int n = parts[0].toInt(&ok);
        return ok && n > 0 ? std::optional<QSize>(QSize(n, n)) : std::nullopt;
    }
    if (parts.size() != 2)
        return std::nullopt;
    bool okw = false, okh = false;
    const int w = parts[0].toInt(&okw), h = parts[1].toInt(&okh);
    if (!okw || !okh || w <= 0 || h <= 0)
        return std::nullopt;
    return QSize(w, h);
}

QList<Entry> readManifest(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        fail(QStringLiteral("cannot read manifest %1").arg(path));
    QList<Entry> entries;
    QTextStream in(&file);
    int lineNo = 0;
    while (!in.atEnd()) {
        ++lineNo;
        QString line = in.readLine();
        if (const auto hash = line.indexOf(u'#'); hash >= 0)
            line.truncate(hash);
        const auto fields = line.split(u' ', Qt::SkipEmptyParts);
        if (fields.isEmpty())
            continue;
        if (fields.size() < 4)
            fail(QStringLiteral("%1:%2: expected <output> <kind> <size> <source>").arg(path).arg(lineNo));
        Entry e;
        e.line = lineNo;
        e.output = fields[0];
        e.kind = fields[1];
        for (const auto &s : fields[2].split(u',')) {
            const auto size = parseSize(s);
            if (!size)
                fail(QStringLiteral("%1:%2: bad size '%3'").arg(path).arg(lineNo).arg(s));
            e.sizes << *size;
        }
        e.source = fields[3];
        for (qsizetype i = 4; i < fields.size(); ++i) {
            const auto eq = fields[i].indexOf(u'=');
            if (eq == 0 || (eq < 0 && fields[i] != u"pixels" && fields[i] != u"later" && fields[i] != u"apart"))
                fail(QStringLiteral("%1:%2: bad option '%3'").arg(path).arg(lineNo).arg(fields[i]));
            if (eq < 0)
                e.options[fields[i]] = QString();
            else
                e.options[fields[i].left(eq)] = fields[i].mid(eq + 1);
        }
        static const QStringList kinds{"jpg", "png", "bmp24", "bmp8", "bmp32", "ico"};
        if (!kinds.contains(e.kind))
            fail(QStringLiteral("%1:%2: unknown kind '%3'").arg(path).arg(lineNo).arg(e.kind));
        if (e.kind != u"ico" && e.sizes.size() != 1)
            fail(QStringLiteral("%1:%2: one size expected").arg(path).arg(lineNo));
        entries << e;
    }
    return entries;
}

QImage render(QSvgRenderer &svg, QSize size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform | QPainter::TextAntialiasing);
    svg.render(&p, QRectF(QPointF(0, 0), QSizeF(size)));
    p.end();
    return image.convertToFormat(QImage::Format_ARGB32);
}

// Grain with a fixed seed, so that every build writes the same bytes.
void addNoise(QImage &image, int amount)
{
    quint32 state = 0x9e3779b9u;
    for (int y = 0; y < image.height(); ++y) {
        auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            const int d = int(state % quint32(2 * amount + 1)) - amount;
            const QRgb c = row[x];
            row[x] = qRgba(qBound(0, qRed(c) + d, 255), qBound(0, qGreen(c) + d, 255),
                           qBound(0, qBlue(c) + d, 255), qAlpha(c));
        }
    }
}

void put16(QByteArray &b, quint16 v) { b.append(char(v & 0xff)).append(char(v >> 8)); }
void put32(QByteArray &b, quint32 v) { put16(b, quint16(v & 0xffff)); put16(b, quint16(v >> 16)); }

// BITMAPINFOHEADER (40 bytes); ICO entries store twice the height (colour rows plus mask rows).
void putInfoHeader(QByteArray &b, int w, int h, int bits, quint32 compression, quint32 imageBytes,
                   quint32 colours)
{
    put32(b, 40);
    put32(b, quint32(w));
    put32(b, quint32(h));
    put16(b, 1);
    put16(b, quint16(bits));
    put32(b, compression);
    put32(b, imageBytes);
    put32(b, 3780); // 96 dpi
    put32(b, 3780);
    put32(b, colours);
    put32(b, 0);
}

QByteArray bmpFile(const QByteArray &info, const QByteArray &pixels)
{
    QByteArray b;
    b.append("BM");
    put32(b, quint32(14 + info.size() + pixels.size()));
    put32(b, 0);
    put32(b, quint32(14 + info.size()));
    return b + info + pixels;
}

QByteArray bmp24(const QImage &image)
{
    const int w = image.width(), h = image.height(), stride = (w * 3 + 3) & ~3;
    QByteArray pixels;
    for (int y = h - 1; y >= 0; --y) {
        const auto *row = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < w; ++x)
            pixels.append(char(qBlue(row[x]))).append(char(qGreen(row[x]))).append(char(qRed(row[x])));
        pixels.append(QByteArray(stride - w * 3, '\0'));
    }
    QByteArray info;
    putInfoHeader(info, w, h, 24, 0, quint32(pixels.size()), 0);
    return bmpFile(info, pixels);
}

QByteArray bmp8(const QImage &image)
{
    const QImage indexed = image.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither | Qt::AvoidDither);
    const auto table = indexed.colorTable();
    const int w = indexed.width(), h = indexed.height(), stride = (w + 3) & ~3;
    QByteArray pixels;
    for (int y = h - 1; y >= 0; --y) {
        pixels.append(reinterpret_cast<const char *>(indexed.constScanLine(y)), w);
        pixels.append(QByteArray(stride - w, '\0'));
    }
    QByteArray info;
    putInfoHeader(info, w, h, 8, 0, quint32(pixels.size()), 256);
    for (int i = 0; i < 256; ++i) {
        const QRgb c = i < table.size() ? table[i] : 0;
        info.append(char(qBlue(c))).append(char(qGreen(c))).append(char(qRed(c))).append('\0');
    }
    return bmpFile(info, pixels);
}

QByteArray bgraRows(const QImage &image)
{
    QByteArray pixels;
    for (int y = image.height() - 1; y >= 0; --y) {
        const auto *row = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            pixels.append(char(qBlue(row[x]))).append(char(qGreen(row[x])))
                  .append(char(qRed(row[x]))).append(char(qAlpha(row[x])));
    }
    return pixels;
}

// 32-bit with a BITMAPV5HEADER and bit-field masks, so readers keep the alpha channel.
QByteArray bmp32(const QImage &image)
{
    const QByteArray pixels = bgraRows(image);
    QByteArray info;
    put32(info, 124);
    put32(info, quint32(image.width()));
    put32(info, quint32(image.height()));
    put16(info, 1);
    put16(info, 32);
    put32(info, 3); // BI_BITFIELDS
    put32(info, quint32(pixels.size()));
    put32(info, 3780);
    put32(info, 3780);
    put32(info, 0);
    put32(info, 0);
    put32(info, 0x00ff0000u); // red
    put32(info, 0x0000ff00u); // green
    put32(info, 0x000000ffu); // blue
    put32(info, 0xff000000u); // alpha
    put32(info, 0x73524742u); // 'sRGB'
    info.append(QByteArray(36 + 12, '\0')); // endpoints, gamma
    put32(info, 4); // LCS_GM_IMAGES
    put32(info, 0);
    put32(info, 0);
    put32(info, 0);
    return bmpFile(info, pixels);
}

// One DIB entry of an icon: BGRA rows bottom up, then the 1-bit AND mask (set where transparent).
QByteArray icoEntry(const QImage &image)
{
    const int w = image.width(), h = image.height();
    const int maskStride = ((w + 31) / 32) * 4;
    QByteArray mask;
    for (int y = h - 1; y >= 0; --y) {
        const auto *row = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        QByteArray bits(maskStride, '\0');
        for (int x = 0; x < w; ++x)
            if (qAlpha(row[x]) == 0)
                bits[x / 8] = char(bits[x / 8] | (0x80 >> (x % 8)));
        mask += bits;
    }
    const QByteArray pixels = bgraRows(image);
    QByteArray dib;
    putInfoHeader(dib, w, h * 2, 32, 0, quint32(pixels.size() + mask.size()), 0);
    return dib + pixels + mask;
}

QByteArray ico(const QList<QImage> &images)
{
    QByteArray head, body;
    put16(head, 0);
    put16(head, 1); // icon
    put16(head, quint16(images.size()));
    quint32 offset = quint32(6 + 16 * images.size());
    for (const auto &image : images) {
        const QByteArray entry = icoEntry(image);
        head.append(char(image.width() >= 256 ? 0 : image.width()));
        head.append(char(image.height() >= 256 ? 0 : image.height()));
        head.append('\0'); // no palette
        head.append('\0');
        put16(head, 1);  // planes
        put16(head, 32); // bits per pixel
        put32(head, quint32(entry.size()));
        put32(head, offset);
        offset += quint32(entry.size());
        body += entry;
    }
    return head + body;
}

// Rows top down (a negative height), as the image the program draws lies in memory. An opaque
// picture: three bytes a pixel, red, green and blue in that order (bit fields say so), each row
// padded to a multiple of four bytes. One with transparency: BGRA premultiplied, as a pixmap
// holds it, marked by alpha bit fields. Two bytes after the headers put the rows at a multiple
// of four from the file's start.
QByteArray shownPixels(const QImage &shown)
{
    const bool alpha = shown.hasAlphaChannel();
    const QImage image = shown.convertToFormat(alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB888);
    const int rowBytes = image.width() * (alpha ? 4 : 3), stride = (rowBytes + 3) & ~3;
    QByteArray pixels;
    for (int y = 0; y < image.height(); ++y) {
        pixels.append(reinterpret_cast<const char *>(image.constScanLine(y)), rowBytes);
        pixels.append(QByteArray(stride - rowBytes, '\0'));
    }
    QByteArray info;
    putInfoHeader(info, image.width(), -image.height(), alpha ? 32 : 24, alpha ? 6 : 3, quint32(pixels.size()), 0);
    if (alpha) { // BI_ALPHABITFIELDS: red, green, blue and alpha masks
        put32(info, 0x00ff0000);
        put32(info, 0x0000ff00);
        put32(info, 0x000000ff);
        put32(info, 0xff000000);
    } else { // BI_BITFIELDS: red in the first byte, blue in the last
        put32(info, 0x000000ff);
        put32(info, 0x0000ff00);
        put32(info, 0x00ff0000);
    }
    info.append(QByteArray(2, '\0'));
    return bmpFile(info, pixels);
}

QImage flatten(const QImage &image, const QColor &backdrop)
{
    QImage out(image.size(), QImage::Format_RGB32);
    out.fill(backdrop);
    QPainter p(&out);
    p.drawImage(0, 0, image);
    return out;
}

void writeFile(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit())
        fail(QStringLiteral("cannot write %1").arg(path));
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv); // with the widgets' own pictures among the resources
    const auto args = app.arguments();
    if (args.size() != 4)
        fail(QStringLiteral("usage: kv_artgen <manifest> <source dir> <output dir>"));
    const QDir sources(args[2]);
    const QString outDir = args[3];

    for (const auto &e : readManifest(args[1])) {
        const QString src = sources.filePath(e.source);
        QSvgRenderer svg(src);
        if (!svg.isValid())
            fail(QStringLiteral("%1: not a valid SVG (manifest line %2)").arg(src).arg(e.line));
        const QString out = QDir(outDir).filePath(e.output);
        const int noise = e.options.count("noise") ? e.options.at("noise").toInt() : 0;

        QList<QImage> images;
        for (const QSize size : e.sizes) {
            QImage image = render(svg, size);
            if (noise > 0)
                addNoise(image, noise);
            images << image;
        }
        const QImage &first = images.first();
        // by default the skin's dark steel shows where the artwork leaves a gap
        QColor backdrop(0x2a, 0x33, 0x40);
        if (e.options.count("backdrop")) {
            backdrop = QColor(u'#' + e.options.at("backdrop"));
            if (!backdrop.isValid())
                fail(QStringLiteral("manifest line %1: bad backdrop colour").arg(e.line));
        }

        if (e.kind == u"ico") {
            writeFile(out, ico(images));
        } else if (e.kind == u"bmp32") {
            writeFile(out, bmp32(first));
        } else if (e.kind == u"bmp24") {
            writeFile(out, bmp24(flatten(first, backdrop)));
        } else if (e.kind == u"bmp8") {
            writeFile(out, bmp8(flatten(first, backdrop)));
        } else if (e.kind == u"png") {
            QDir().mkpath(QFileInfo(out).absolutePath());
            if (!first.save(out, "PNG"))
                fail(QStringLiteral("cannot write %1").arg(out));
        } else { // jpg
            const int quality = e.options.count("quality") ? e.options.at("quality").toInt() : 92;
            QDir().mkpath(QFileInfo(out).absolutePath());
            if (!flatten(first, backdrop).save(out, "JPEG", quality))
                fail(QStringLiteral("cannot write %1").arg(out));
        }

        if (e.options.count("pixels")) {
            // Read back the way the program reads the picture, so that what it shows is unchanged.
            const QString shownAt = e.options.at("pixels");
            QImageReader reader(out);
            QString name = QFileInfo(e.output).completeBaseName();
            std::optional<QSize> size;
            if (!shownAt.isEmpty()) {
                size = parseSize(shownAt);
                if (!size)
                    fail(QStringLiteral("manifest line %1: bad pixels size").arg(e.line));
                name += u'@' + shownAt;
            }
            QImage shown;
            if (e.kind == u"ico") {
                // An icon's image of that size, as the program picks it from the icon file.
                if (!size)
                    fail(QStringLiteral("manifest line %1: an icon's pixels need the image's size").arg(e.line));
                for (int i = 0; i < reader.imageCount() && shown.isNull(); ++i) {
                    QImageReader one(out, "ico");
                    one.jumpToImage(i);
                    const QImage image = one.read();
                    if (image.size() == *size)
                        shown = image;
                }
            } else {
                if (size)
                    reader.setScaledSize(*size);
                shown = reader.read();
            }
            if (shown.isNull())
                fail(QStringLiteral("cannot read back %1").arg(out));
            writeFile(QDir(outDir).filePath(QStringLiteral("pixels/%1.bmp").arg(name)), shownPixels(shown));
        }
    }

    // The picture the style draws group frames from, stored ready to draw like ours, under the
    // same name; the checksum of the file it came from in the header's reserved bytes, so that a
    // different picture in another Qt is never drawn from a stale copy.
    const QString frame = QStringLiteral(":/qt-project.org/styles/commonstyle/images/fusion_groupbox.png");
    QFile source(frame);
    if (source.open(QIODevice::ReadOnly)) {
        const QByteArray png = source.readAll();
        const QImage image = QImage::fromData(png, "png");
        if (image.isNull())
            fail(QStringLiteral("cannot read %1").arg(frame));
        QByteArray pixels = shownPixels(image);
        const quint16 sum = qChecksum(png);
        pixels[6] = char(sum & 0xff);
        pixels[7] = char(sum >> 8);
        writeFile(QDir(outDir).filePath(QStringLiteral("pixels/fusion_groupbox.bmp")), pixels);
    } else {
        writeFile(QDir(outDir).filePath(QStringLiteral("pixels/fusion_groupbox.bmp")), QByteArray());
    }
    return 0;
}
