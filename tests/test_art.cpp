// The pictures embedded under :/art/: kinds, pixel sizes, icon images and bitmap depths that the
// window layouts rely on, and the few properties of their drawing that the layouts lean on
// (text placed over them must read, lit pieces must line up with what they cover).
#include <QBuffer>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QSet>
#include <QThreadPool>
#include <QtEndian>
#include <QResource>
#include <QtTest>

#include "Controls.h"
#include "Pictures.h"

#include <cmath>
#include <list>

namespace {

enum class Kind { Jpeg, Bmp, Ico };

struct Picture {
    const char *name;
    Kind kind;
    int width;          // Jpeg, Bmp
    int height;
    int bmpBits = 0;    // Bmp: bits per pixel in the file header
    QList<int> icoSizes = {};
};

const QList<int> kIcon = {48, 32, 16};

// The pictures as the layouts state them.
const QList<Picture> &designed()
{
    static const QList<Picture> list = {
        {"frame_plain.jpg", Kind::Jpeg, 363, 284},
        {"frame_sheen.jpg", Kind::Jpeg, 363, 284},
        {"frame_reflection.jpg", Kind::Jpeg, 363, 284},
        {"blue_inner.jpg", Kind::Jpeg, 389, 279},
        {"splash_logo.jpg", Kind::Jpeg, 448, 336},
        {"title_bar.jpg", Kind::Jpeg, 658, 41},
        {"btn_minimize_lit.jpg", Kind::Jpeg, 17, 22},
        {"btn_close_lit.jpg", Kind::Jpeg, 34, 22},
        {"tabs_system.jpg", Kind::Jpeg, 602, 55},
        {"tabs_environment.jpg", Kind::Jpeg, 602, 55},
        {"border_left.jpg", Kind::Jpeg, 28, 713},
        {"border_right.jpg", Kind::Jpeg, 28, 713},
        {"background.jpg", Kind::Jpeg, 602, 610},
        {"bottom_bar.jpg", Kind::Jpeg, 602, 49},
        {"corner_left.jpg", Kind::Jpeg, 26, 66},
        {"corner_right.jpg", Kind::Jpeg, 26, 66},
        {"btn_expand.jpg", Kind::Jpeg, 23, 24},
        {"btn_collapse.jpg", Kind::Jpeg, 22, 24},
        {"menu_file.jpg", Kind::Jpeg, 121, 25},
        {"menu_file_lit.jpg", Kind::Jpeg, 121, 25},
        {"menu_view.jpg", Kind::Jpeg, 98, 63},
        {"menu_view_tile_lit.jpg", Kind::Jpeg, 98, 23},
        {"menu_view_list_lit.jpg", Kind::Jpeg, 98, 22},
        {"menu_view_table_lit.jpg", Kind::Jpeg, 98, 24},
        {"menu_about.jpg", Kind::Jpeg, 181, 44},
        {"menu_about_author_lit.jpg", Kind::Jpeg, 181, 22},
        {"menu_about_purpose_lit.jpg", Kind::Jpeg, 181, 23},
        {"title_icon.ico", Kind::Ico, 0, 0, 0, {48, 32, 24, 16}},
        {"dest_desktop.ico", Kind::Ico, 0, 0, 0, kIcon},
        {"dest_documents.ico", Kind::Ico, 0, 0, 0, kIcon},
        {"dest_programfiles.ico", Kind::Ico, 0, 0, 0, kIcon},
        {"dest_mycomputer.ico", Kind::Ico, 0, 0, 0, kIcon},
        {"dest_startmenu.ico", Kind::Ico, 0, 0, 0, kIcon},
        {"dest_trash.ico", Kind::Ico, 0, 0, 0, kIcon},
        {"dest_autostart.ico", Kind::Ico, 0, 0, 0, kIcon},
        {"dest_printers.ico", Kind::Ico, 0, 0, 0, kIcon},
        {"dest_cursors.ico", Kind::Ico, 0, 0, 0, kIcon},
        {"dest_controlpanel.ico", Kind::Ico, 0, 0, 0, kIcon},
        {"dest_recent.ico", Kind::Ico, 0, 0, 0, kIcon},
        {"dest_sounds.ico", Kind::Ico, 0, 0, 0, kIcon},
        {"dest_network.ico", Kind::Ico, 0, 0, 0, kIcon},
        {"dest_fonts.ico", Kind::Ico, 0, 0, 0, kIcon},
        {"dest_wallpaper.ico", Kind::Ico, 0, 0, 0, kIcon},
        {"program_icon.ico", Kind::Ico, 0, 0, 0, {256, 48, 32, 16}},
        {"magnifier.ico", Kind::Ico, 0, 0, 0, kIcon},
        {"window_icon.ico", Kind::Ico, 0, 0, 0, {128}},
        {"kind_folder.ico", Kind::Ico, 0, 0, 0, {32, 16}},
        {"kind_drive.ico", Kind::Ico, 0, 0, 0, {32, 16}},
        {"kind_file.ico", Kind::Ico, 0, 0, 0, {32, 16}},
        {"menu_bitmap_a.bmp", Kind::Bmp, 26, 27, 24},
        {"menu_bitmap_b.bmp", Kind::Bmp, 22, 22, 8},
        {"search_panel.jpg", Kind::Jpeg, 389, 163},
        {"search_strip.jpg", Kind::Jpeg, 361, 25},
        {"search_frame.jpg", Kind::Jpeg, 363, 284},
        {"wood.jpg", Kind::Jpeg, 1208, 906},
        {"close_pill.bmp", Kind::Bmp, 95, 27, 32},
    };
    return list;
}

// Each designed picture followed by its double-size variant (name@2x.ext: twice the width and
// height, an icon's every image twice as large up to 256, the same kind and depth).
const QList<Picture> &pictures()
{
    static std::list<QByteArray> names;
    static const QList<Picture> list = [] {
        QList<Picture> all;
        for (const Picture &p : designed()) {
            all << p;
            QByteArray name(p.name);
            names.push_back(name.insert(name.lastIndexOf('.'), "@2x"));
            Picture twice = p;
            twice.name = names.back().constData();
            twice.width *= 2;
            twice.height *= 2;
            for (int &n : twice.icoSizes)
                n = qMin(n * 2, 256); // an icon holds no larger image
            all << twice;
        }
        return all;
    }();
    return list;
}

// The pictures the windows show at start, also stored ready to draw beside the folder
// (:/art.shown/NAME[@WxH].bmp): at their own size, or at the one size they are stretched to then.
struct Shown {
    const char *name;
    QSize stretchedTo;
};

const QList<Shown> &shownAtStart()
{
    static const QList<Shown> list{
        {"frame_plain.jpg", {}},          {"splash_logo.jpg", {330, 238}},   {"title_bar.jpg", {}},
        {"btn_minimize_lit.jpg", {}},     {"btn_close_lit.jpg", {}},         {"tabs_system.jpg", {}},
        {"tabs_environment.jpg", {}},     {"border_left.jpg", {28, 405}},    {"border_right.jpg", {28, 405}},
        {"background.jpg", {602, 352}},   {"bottom_bar.jpg", {}},            {"corner_left.jpg", {}},
        {"corner_right.jpg", {}},         {"btn_expand.jpg", {}},            {"btn_collapse.jpg", {}},
        {"menu_file.jpg", {}},            {"menu_file_lit.jpg", {}},         {"menu_view.jpg", {}},
        {"menu_view_tile_lit.jpg", {}},   {"menu_view_list_lit.jpg", {}},    {"menu_view_table_lit.jpg", {}},
        {"menu_about.jpg", {}},           {"menu_about_author_lit.jpg", {}}, {"menu_about_purpose_lit.jpg", {}},
        {"close_pill.bmp", {}},
        // an icon's image of that size, with its transparency
        {"title_icon.ico", {32, 32}},     {"program_icon.ico", {32, 32}},    {"kind_drive.ico", {32, 32}},
        {"window_icon.ico", {128, 128}},
    };
    return list;
}

QString storedPixelsName(const Shown &s)
{
    QString name = QLatin1String(s.name);
    name.truncate(name.lastIndexOf(u'.'));
    if (s.stretchedTo.isValid())
        name += QStringLiteral("@%1x%2").arg(s.stretchedTo.width()).arg(s.stretchedTo.height());
    return QStringLiteral(":/art.shown/") + name + QStringLiteral(".bmp");
}

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

QImage image(const char *name)
{
    return QImage(QStringLiteral(":/art/") + QLatin1String(name)).convertToFormat(QImage::Format_ARGB32);
}

double luminance(QRgb c)
{
    auto lin = [](int v) {
        const double s = v / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * lin(qRed(c)) + 0.7152 * lin(qGreen(c)) + 0.0722 * lin(qBlue(c));
}

QRgb meanColour(const QImage &img, const QRect &r)
{
    qint64 red = 0, green = 0, blue = 0, n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QRgb c = img.pixel(x, y);
            red += qRed(c), green += qGreen(c), blue += qBlue(c), ++n;
        }
    return qRgb(int(red / n), int(green / n), int(blue / n));
}

double contrast(QRgb a, QRgb b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

} // namespace

class TestArt : public QObject {
    Q_OBJECT
private slots:
    void everyPictureIsEmbedded();
    void storedPixelsAreTheShownPicture_data();
    void storedPixelsAreTheShownPicture();
    void otherSizesAreDecoded();
    void tallPictureDrawnOnItsOwnThread();
    void groupFrameIsTheStylesPicture();
    void kindAndSize_data();
    void kindAndSize();
    void iconImages_data();
    void iconImages();
    void bitmapDepth_data();
    void bitmapDepth();
    void textReadsOnItsBackground_data();
    void textReadsOnItsBackground();
    void activeTabIsTheDarkOne();
    void litPieceMatchesWhatItCovers_data();
    void litPieceMatchesWhatItCovers();
    void litMenuItemLinesUpWithItsMenu_data();
    void litMenuItemLinesUpWithItsMenu();
};

// Exactly the listed pictures are under :/art/: none missing, no stray file.
void TestArt::everyPictureIsEmbedded()
{
    QSet<QString> expected, found;
    for (const auto &p : pictures())
        expected.insert(QLatin1String(p.name));
    QDirIterator it(QStringLiteral(":/art"), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        found.insert(it.next().mid(QStringLiteral(":/art/").size()));
    const auto missing = expected - found, extra = found - expected;
    QVERIFY2(missing.isEmpty(), qPrintable("missing: " + QStringList(missing.values()).join(", ")));
    QVERIFY2(extra.isEmpty(), qPrintable("not expected: " + QStringList(extra.values()).join(", ")));

    // and beside them, the pictures shown at start ready to draw, no more
    QSet<QString> shown, stored;
    for (const auto &s : shownAtStart())
        shown.insert(storedPixelsName(s));
    shown.insert(QStringLiteral(":/art.shown/fusion_groupbox.bmp")); // the style's group frame
    for (QDirIterator at(QStringLiteral(":/art.shown"), QDir::Files, QDirIterator::Subdirectories); at.hasNext();)
        stored.insert(at.next());
    QCOMPARE(stored, shown);
}

void TestArt::storedPixelsAreTheShownPicture_data()
{
    QTest::addColumn<QString>("picture");
    QTest::addColumn<QString>("pixels");
    QTest::addColumn<QSize>("stretchedTo");
    for (const auto &s : shownAtStart())
        QTest::newRow(s.name) << QStringLiteral(":/art/") + QLatin1String(s.name) << storedPixelsName(s)
                              << s.stretchedTo;
}

// What the stored pixels show is exactly the picture decoded (and stretched) the way it was
// before they existed, and the program draws them in place: no decoded copy in memory.
void TestArt::storedPixelsAreTheShownPicture()
{
    QFETCH(QString, picture);
    QFETCH(QString, pixels);
    QFETCH(QSize, stretchedTo);
    const QString kind = picture.mid(picture.lastIndexOf(u'.') + 1);
    const bool icon = kind == u"ico";
    QImage decoded;
    if (icon) { // the icon's image of the stored size, as the icon file gives it
        for (int i = 0; decoded.isNull() && i < 8; ++i) {
            QImageReader reader(picture, "ico");
            if (!reader.jumpToImage(i))
                break;
            if (const QImage image = reader.read(); image.size() == stretchedTo)
                decoded = image;
        }
    } else {
        QImageReader reader(picture, kind == u"jpg" ? "jpeg" : kind.toLatin1());
        if (stretchedTo.isValid())
            reader.setScaledSize(stretchedTo);
        decoded = reader.read();
    }
    QVERIFY(!decoded.isNull());
    // premultiplied where it has transparency, as a pixmap holds it; an opaque one in three
    // bytes a pixel, which the pixmap keeps as it is
    const bool alpha = decoded.hasAlphaChannel();
    const QImage::Format format = alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB888;
    decoded = decoded.convertToFormat(alpha ? format : QImage::Format_RGB32);

    const QImage shown = Pictures::LoadPicture(picture, icon ? stretchedTo.width() : 32, icon ? QSize() : stretchedTo);
    QCOMPARE(shown.format(), format);
    QCOMPARE(shown.convertToFormat(decoded.format()), decoded);
    const QResource r(pixels);
    const auto *begin = r.data(), *end = r.data() + r.size();
    QVERIFY2(shown.constBits() > begin && shown.constBits() + shown.sizeInBytes() <= end, "a decoded copy, not the stored pixels");
    QCOMPARE(quintptr(shown.constBits()) % 4, quintptr(0));
    const int rowBytes = shown.width() * (alpha ? 4 : 3);
    QCOMPARE(shown.bytesPerLine(), (rowBytes + 3) / 4 * 4);
    QVERIFY(r.size() < shown.sizeInBytes() + 80); // the pixels and a header, nothing more
    // drawn as it is, no copy made for the pixmap
    const QPixmap pixmap = Pictures::ToPixmap(shown);
    QCOMPARE(pixmap.toImage().constBits(), shown.constBits());
    QCOMPARE(pixmap.toImage().convertToFormat(decoded.format()), decoded);
}

// The style's group frame is drawn from the copy stored at build time, in place, only while it
// was made from the picture this Qt holds.
void TestArt::groupFrameIsTheStylesPicture()
{
    const QString picture = QStringLiteral(":/qt-project.org/styles/commonstyle/images/fusion_groupbox.png");
    const QString stored = QStringLiteral(":/art.shown/fusion_groupbox.bmp");
    if (!QFile::exists(picture))
        QSKIP("this Qt has no group frame picture");
    const QImage copy = Pictures::StoredCopy(picture, stored);
    QVERIFY(!copy.isNull());
    QCOMPARE(copy, QImage(picture, "png").convertToFormat(QImage::Format_ARGB32_Premultiplied));
    const QResource r(stored);
    QVERIFY(copy.constBits() > r.data() && copy.constBits() + copy.sizeInBytes() <= r.data() + r.size());
    // made from another file: not taken
    QVERIFY(Pictures::StoredCopy(QStringLiteral(":/art.sizes"), stored).isNull());
    QVERIFY(Pictures::StoredCopy(picture, QStringLiteral(":/art.shown/none.bmp")).isNull());
}

// A tall opaque picture, three bytes a pixel, is drawn where it is painted: whole, Qt hands its
// rows to threads it starts for them, which costs a start-up more than the rows do.
void TestArt::tallPictureDrawnOnItsOwnThread()
{
    const QString background = QStringLiteral(":/art/background.jpg");
    const QImage stored = Pictures::LoadPicture(background, 32, QSize(602, 352));
    QCOMPARE(stored.format(), QImage::Format_RGB888);
    TImage image;
    image.setStretch(true);
    image.resize(stored.size());
    image.setPicture(background);
    QThreadPool::globalInstance()->waitForDone(); // no idle threads left to take the rows unseen
    const auto threads = [] {
        return QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size();
    };
    // A thread just joined can still be listed for a moment, so the count may only fall; a pool
    // thread started for the rows stays, idle, for many seconds.
    const qsizetype before = threads();
    const QImage drawn = image.grab().toImage();
    QCOMPARE_LE(threads(), before);
    QCOMPARE(drawn.convertToFormat(QImage::Format_RGB32), stored.convertToFormat(QImage::Format_RGB32));
    // a part exposed again is drawn the same
    QImage part(stored.size(), QImage::Format_RGB32);
    part.fill(Qt::black);
    image.render(&part, QPoint(0, 100), QRegion(0, 100, 602, 150));
    QCOMPARE(part.copy(0, 100, 602, 150), stored.convertToFormat(QImage::Format_RGB32).copy(0, 100, 602, 150));
}

// Only the size stored is drawn from the stored pixels; a window stretched otherwise (the main
// window expanded) gets its picture decoded at that size as before.
void TestArt::otherSizesAreDecoded()
{
    const QString background = QStringLiteral(":/art/background.jpg");
    const QResource r(QStringLiteral(":/art.shown/background@602x352.bmp"));
    QVERIFY(r.isValid());
    for (const QSize size : {QSize(602, 610), QSize(602, 500), QSize()}) {
        const QImage shown = Pictures::LoadPicture(background, 32, size);
        QCOMPARE(shown.size(), size.isValid() ? size : QSize(602, 610));
        QVERIFY(shown.constBits() < r.data() || shown.constBits() >= r.data() + r.size());
        QImageReader reader(background, "jpeg");
        if (size.isValid())
            reader.setScaledSize(size);
        QCOMPARE(shown.convertToFormat(QImage::Format_RGB32), reader.read().convertToFormat(QImage::Format_RGB32));
    }
}

void TestArt::kindAndSize_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<QSize>("size");
    for (const auto &p : pictures()) {
        const QByteArray format = p.kind == Kind::Jpeg ? "jpeg" : p.kind == Kind::Bmp ? "bmp" : "ico";
        const QSize size = p.kind == Kind::Ico ? QSize(p.icoSizes.first(), p.icoSizes.first()) : QSize(p.width, p.height);
        QTest::newRow(p.name) << QStringLiteral(":/art/") + QLatin1String(p.name) << format << size;
    }
}

// The reader recognises the kind from the content (not the name) and reads the stated size.
void TestArt::kindAndSize()
{
    QFETCH(QString, path);
    QFETCH(QByteArray, format);
    QFETCH(QSize, size);
    const QByteArray bytes = fileBytes(path);
    QVERIFY2(!bytes.isEmpty(), qPrintable(path));
    QBuffer buffer(const_cast<QByteArray *>(&bytes));
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    QCOMPARE(reader.format(), format);
    const QImage img = reader.read();
    QVERIFY2(!img.isNull(), qPrintable(reader.errorString()));
    QCOMPARE(img.size(), size);
}

void TestArt::iconImages_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QList<int>>("sizes");
    for (const auto &p : pictures())
        if (p.kind == Kind::Ico)
            QTest::newRow(p.name) << QStringLiteral(":/art/") + QLatin1String(p.name) << p.icoSizes;
}

// Every image of an icon: listed in the directory as 32-bit, read back at its size with an alpha
// channel, transparent at the corners (icons are shown over the skin) and opaque somewhere.
void TestArt::iconImages()
{
    QFETCH(QString, path);
    QFETCH(QList<int>, sizes);
    const QByteArray bytes = fileBytes(path);
    QVERIFY(bytes.size() > 6 + 16 * sizes.size());
    const auto *d = reinterpret_cast<const uchar *>(bytes.constData());
    QCOMPARE(qFromLittleEndian<quint16>(d + 2), quint16(1));
    QCOMPARE(int(qFromLittleEndian<quint16>(d + 4)), sizes.size());

    QImageReader reader(path, "ico");
    QCOMPARE(reader.imageCount(), sizes.size());
    for (int i = 0; i < sizes.size(); ++i) {
        const uchar *entry = d + 6 + 16 * i;
        const int n = sizes[i];
        QCOMPARE(int(entry[0]), n >= 256 ? 0 : n);
        QCOMPARE(qFromLittleEndian<quint16>(entry + 6), quint16(32));
        const quint32 offset = qFromLittleEndian<quint32>(entry + 12);
        QVERIFY(offset + 40 <= quint32(bytes.size()));
        QCOMPARE(qFromLittleEndian<quint16>(d + offset + 14), quint16(32)); // DIB bit count

        QVERIFY(reader.jumpToImage(i));
        const QImage img = reader.read().convertToFormat(QImage::Format_ARGB32);
        QVERIFY2(!img.isNull(), qPrintable(QStringLiteral("image %1: %2").arg(i).arg(reader.errorString())));
        QCOMPARE(img.size(), QSize(n, n));
        QVERIFY(img.hasAlphaChannel());
        QCOMPARE(qAlpha(img.pixel(0, 0)), 0);
        QCOMPARE(qAlpha(img.pixel(n - 1, 0)), 0);
        QVERIFY(qAlpha(img.pixel(n / 2, n / 2)) > 200 || qAlpha(img.pixel(n / 2, n / 3)) > 200);
    }
}

void TestArt::bitmapDepth_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("bits");
    for (const auto &p : pictures())
        if (p.kind == Kind::Bmp)
            QTest::newRow(p.name) << QStringLiteral(":/art/") + QLatin1String(p.name) << p.bmpBits;
}

void TestArt::bitmapDepth()
{
    QFETCH(QString, path);
    QFETCH(int, bits);
    const QByteArray bytes = fileBytes(path);
    QVERIFY(bytes.size() > 54);
    QVERIFY(bytes.startsWith("BM"));
    const auto *d = reinterpret_cast<const uchar *>(bytes.constData());
    QCOMPARE(int(qFromLittleEndian<quint32>(d + 2)), bytes.size());
    QCOMPARE(int(qFromLittleEndian<quint16>(d + 28)), bits);
    const QImage img(path);
    QVERIFY(!img.isNull());
    if (bits == 8) {
        QCOMPARE(img.format(), QImage::Format_Indexed8);
        QVERIFY(img.colorCount() <= 256);
    }
    if (bits == 32) {
        // the pill's rounded ends are see-through, its middle is not
        const QImage argb = img.convertToFormat(QImage::Format_ARGB32);
        QVERIFY(argb.hasAlphaChannel());
        QCOMPARE(qAlpha(argb.pixel(0, 0)), 0);
        QCOMPARE(qAlpha(argb.pixel(argb.width() - 1, argb.height() - 1)), 0);
        QCOMPARE(qAlpha(argb.pixel(argb.width() / 2, argb.height() / 2)), 255);
    }
}

void TestArt::textReadsOnItsBackground_data()
{
    QTest::addColumn<QString>("picture");
    QTest::addColumn<QRect>("textBox");  // in the picture's own pixels
    QTest::addColumn<QRgb>("textColour");
    const QRgb white = qRgb(255, 255, 255), silver = qRgb(0xc0, 0xc0, 0xc0);
    QTest::newRow("splash line on the frame's bottom band") << "frame_plain.jpg" << QRect(24, 266, 321, 13) << white;
    QTest::newRow("menu captions on the title bar") << "title_bar.jpg" << QRect(34, 2, 267, 13) << silver;
    QTest::newRow("Система, system strip") << "tabs_system.jpg" << QRect(145, 24, 84, 13) << silver;
    QTest::newRow("Довкілля, system strip") << "tabs_system.jpg" << QRect(253, 24, 88, 13) << silver;
    QTest::newRow("Система, environment strip") << "tabs_environment.jpg" << QRect(145, 24, 84, 13) << silver;
    QTest::newRow("Довкілля, environment strip") << "tabs_environment.jpg" << QRect(253, 24, 88, 13) << silver;
    QTest::newRow("date line on the bottom bar") << "bottom_bar.jpg" << QRect(12, 33, 225, 10) << silver;
    QTest::newRow("count line on the search strip") << "search_strip.jpg" << QRect(16, 6, 329, 13) << white;
    QTest::newRow("instructions on the search panel") << "search_panel.jpg" << QRect(17, 8, 353, 20) << white;
    QTest::newRow("labels on the search panel") << "search_panel.jpg" << QRect(17, 26, 120, 22) << silver;
}

// Labels drawn by the program over a picture need a background that leaves them legible.
void TestArt::textReadsOnItsBackground()
{
    QFETCH(QString, picture);
    QFETCH(QRect, textBox);
    QFETCH(QRgb, textColour);
    const QImage img = image(qPrintable(picture));
    QVERIFY(img.rect().contains(textBox));
    const double ratio = contrast(textColour, meanColour(img, textBox));
    QVERIFY2(ratio >= 3.0, qPrintable(QStringLiteral("contrast %1").arg(ratio)));
}

// Each strip darkens the tab of its own group and keeps the other light.
void TestArt::activeTabIsTheDarkOne()
{
    const QRect system(150, 20, 74, 20), environment(258, 20, 78, 20);
    const QImage s = image("tabs_system.jpg"), e = image("tabs_environment.jpg");
    QVERIFY(luminance(meanColour(s, system)) * 2 < luminance(meanColour(s, environment)));
    QVERIFY(luminance(meanColour(e, environment)) * 2 < luminance(meanColour(e, system)));
    // outside the two tabs the strips are the same picture
    for (const QRect &r : {QRect(0, 0, 120, 55), QRect(370, 0, 232, 55)}) {
        const QRgb a = meanColour(s, r), b = meanColour(e, r);
        QVERIFY(std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b)) <= 6);
    }
}

void TestArt::litPieceMatchesWhatItCovers_data()
{
    QTest::addColumn<QString>("piece");
    QTest::addColumn<QString>("under");
    QTest::addColumn<QPoint>("placedAt");
    QTest::addColumn<QRect>("blendBox"); // in the piece's pixels: must equal what lies under it
    QTest::newRow("close button's curved end") << "btn_close_lit.jpg" << "title_bar.jpg" << QPoint(624, 0) << QRect(19, 0, 15, 22);
    QTest::newRow("close button's lower rows") << "btn_close_lit.jpg" << "title_bar.jpg" << QPoint(624, 0) << QRect(0, 18, 34, 4);
    QTest::newRow("minimise button's lower rows") << "btn_minimize_lit.jpg" << "title_bar.jpg" << QPoint(605, 0) << QRect(0, 18, 17, 4);
}

// A lit title-bar button replaces a piece of the bar: around the button itself it must be the
// bar, or a seam shows when it appears.
void TestArt::litPieceMatchesWhatItCovers()
{
    QFETCH(QString, piece);
    QFETCH(QString, under);
    QFETCH(QPoint, placedAt);
    QFETCH(QRect, blendBox);
    const QImage p = image(qPrintable(piece)), u = image(qPrintable(under));
    double total = 0;
    for (int y = blendBox.top(); y <= blendBox.bottom(); ++y)
        for (int x = blendBox.left(); x <= blendBox.right(); ++x) {
            const QRgb a = p.pixel(x, y), b = u.pixel(x + placedAt.x(), y + placedAt.y());
            total += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
        }
    const double mean = total / (3.0 * blendBox.width() * blendBox.height());
    QVERIFY2(mean < 8, qPrintable(QStringLiteral("mean difference %1").arg(mean)));
}

void TestArt::litMenuItemLinesUpWithItsMenu_data()
{
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QString>("lit");
    QTest::addColumn<int>("offset");  // rows below the menu's top where the lit picture is placed
    QTest::addColumn<int>("itemTop"); // the item's band in menu rows
    QTest::addColumn<int>("itemBottom");
    QTest::newRow("Закрити") << "menu_file.jpg" << "menu_file_lit.jpg" << 0 << 2 << 23;
    QTest::newRow("Плитка") << "menu_view.jpg" << "menu_view_tile_lit.jpg" << 0 << 2 << 22;
    QTest::newRow("Список") << "menu_view.jpg" << "menu_view_list_lit.jpg" << 21 << 21 << 41;
    QTest::newRow("Таблиця") << "menu_view.jpg" << "menu_view_table_lit.jpg" << 40 << 40 << 61;
    QTest::newRow("Програму розробив") << "menu_about.jpg" << "menu_about_author_lit.jpg" << 0 << 2 << 21;
    QTest::newRow("Програма призначена") << "menu_about.jpg" << "menu_about_purpose_lit.jpg" << 21 << 21 << 42;
}

// Placed over its menu, a lit picture turns exactly its item blue and leaves the menu's frame
// where it was; its text stays legible (white on the band, the same words as the menu's).
void TestArt::litMenuItemLinesUpWithItsMenu()
{
    QFETCH(QString, menu);
    QFETCH(QString, lit);
    QFETCH(int, offset);
    QFETCH(int, itemTop);
    QFETCH(int, itemBottom);
    const QImage m = image(qPrintable(menu)), l = image(qPrintable(lit));
    QCOMPARE(m.width(), l.width());
    auto isBlue = [](QRgb c) { return qBlue(c) > qRed(c) + 60 && qBlue(c) > 120; };
    auto isPale = [](QRgb c) { return qRed(c) > 200 && qGreen(c) > 200 && qBlue(c) > 200; };
    const int x = m.width() - 8; // right of the text, inside the band
    for (int y = itemTop + 3; y <= itemBottom - 3; ++y) {
        QVERIFY2(isBlue(l.pixel(x, y - offset)), qPrintable(QStringLiteral("row %1 of the lit item").arg(y)));
        QVERIFY2(isPale(m.pixel(x, y)), qPrintable(QStringLiteral("row %1 of the menu").arg(y)));
    }
    // the menu's outer frame column lines up
    for (int y = itemTop + 3; y <= itemBottom - 3; ++y) {
        // brightness only: JPEG shares colour between neighbouring pixels, so the blue band tints it
        const int a = qGray(m.pixel(0, y)), b = qGray(l.pixel(0, y - offset));
        QVERIFY2(std::abs(a - b) <= 20, qPrintable(QStringLiteral("row %1: %2 vs %3").arg(y).arg(a).arg(b)));
    }
    // lit text is white on the band: the band holds bright pixels that the menu's row does not
    int bright = 0;
    for (int y = itemTop + 4; y <= itemBottom - 4; ++y)
        for (int xx = 27; xx < m.width() / 2; ++xx)
            bright += qGray(l.pixel(xx, y - offset)) > 220;
    QVERIFY(bright > 10);
}

QTEST_MAIN(TestArt)
#include "test_art.moc"
