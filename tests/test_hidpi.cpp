// Pictures on screens of 1, 1.5 and 2 device pixels per point (ctest runs this once per ratio
// through QT_SCALE_FACTOR). At 1 a picture is shown exactly as stored and its double-size variant
// is never read; above 1 it is drawn from the variant, as sharp as the screen allows, and is
// clearly not the stored picture blown up.
#include "Controls.h"
#include "Pictures.h"
#include "Program.h"
#include "TApplication.h"
#include "Unit1.h"

#include <QImageReader>
#include <QPainter>
#include <QTest>

namespace {

// A picture as the window shows it: over the window's face (icons have transparent parts), an
// icon file's image nearest to iconSize.
QImage Read(const QString& path, QColor face, QSize scaledTo = QSize(), int iconSize = 32)
{
    QImageReader reader(path);
    if (scaledTo.isValid())
        reader.setScaledSize(scaledTo);
    QImage picture;
    for (int i = 0; i < qMax(1, reader.imageCount()); ++i) {
        reader.jumpToImage(i);
        const QImage image = reader.read();
        if (picture.isNull() || qAbs(image.width() - iconSize) < qAbs(picture.width() - iconSize))
            picture = image;
    }
    picture.setDevicePixelRatio(1); // the reader gives a name@2x file a ratio of 2: compared in pixels here
    QImage shown(picture.size(), QImage::Format_RGB32);
    shown.fill(face);
    QPainter(&shown).drawImage(0, 0, picture);
    return shown;
}

// Mean difference per channel of two images of one size (255 where the sizes differ).
double MeanDifference(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return 255;
    qint64 sum = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto* ra = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* rb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x)
            sum += qAbs(qRed(ra[x]) - qRed(rb[x])) + qAbs(qGreen(ra[x]) - qGreen(rb[x])) + qAbs(qBlue(ra[x]) - qBlue(rb[x]));
    }
    return double(sum) / (3.0 * a.width() * a.height());
}

QString DoubleName(const QString& resource)
{
    QString s = resource;
    return s.insert(s.lastIndexOf(QLatin1Char('.')), QLatin1String("@2x"));
}

} // namespace

class HiDpiTest : public QObject {
    Q_OBJECT
private slots:
    void pictureAtScreenRatio_data();
    void pictureAtScreenRatio();
    void startUpDecodesVariantsOnlyAboveOne();
};

void HiDpiTest::pictureAtScreenRatio_data()
{
    QTest::addColumn<QString>("resource");
    QTest::addColumn<QSize>("stretchedTo"); // invalid: shown at its own size
    QTest::newRow("menu with text") << QStringLiteral(":/art/menu_about.jpg") << QSize();
    QTest::newRow("title bar") << QStringLiteral(":/art/title_bar.jpg") << QSize();
    QTest::newRow("bitmap") << QStringLiteral(":/art/menu_bitmap_a.bmp") << QSize();
    QTest::newRow("stretched backdrop") << QStringLiteral(":/art/background.jpg") << QSize(301, 200);
    QTest::newRow("icon") << QStringLiteral(":/art/dest_desktop.ico") << QSize();
}

void HiDpiTest::pictureAtScreenRatio()
{
    QFETCH(QString, resource);
    QFETCH(QSize, stretchedTo);
    const qreal ratio = qApp->devicePixelRatio();
    QVERIFY2(QFile::exists(DoubleName(resource)), qPrintable(DoubleName(resource)));

    QWidget window;
    auto* image = new TImage(&window);
    image->setPicture(resource);
    if (stretchedTo.isValid()) {
        image->setStretch(true);
        image->resize(stretchedTo);
    } else {
        image->setAutoSize(true);
    }
    window.resize(image->size());
    ShowAndExpose(&window);
    const QSize shown = image->size();
    QImage shot = image->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(shot.size(), (QSizeF(shown) * ratio).toSize());
    shot.setDevicePixelRatio(1);
    SaveShot(image, QStringLiteral("hidpi_%1_%2.png").arg(ratio).arg(QFileInfo(resource).baseName()));

    // The stored picture, blown up to the screen's pixels as a plain stretch would show it.
    const QColor face = image->palette().color(QPalette::Window);
    const QImage stored = Read(resource, face, stretchedTo, 32);
    const QImage blownUp = stored.scaled(shot.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (ratio == 1) {
        QCOMPARE(shot, stored); // pixel for pixel as before
        return;
    }
    // The variant at the screen's pixels (exact at 2; at 1.5 scaled down smoothly).
    const QSize device = shot.size();
    const QImage variant = stretchedTo.isValid() ? Read(DoubleName(resource), face, device)
                                                 : Read(DoubleName(resource), face, QSize(), 64).scaled(device, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const double toVariant = MeanDifference(shot, variant), toBlownUp = MeanDifference(shot, blownUp);
    qInfo("ratio %g: mean difference to the variant %.2f, to the stored picture blown up %.2f", ratio, toVariant, toBlownUp);
    if (ratio == 2 && !stretchedTo.isValid())
        QCOMPARE(shot, variant);
    QVERIFY2(toVariant < 1.0, qPrintable(QString::number(toVariant)));
    QVERIFY2(toBlownUp > 2 * toVariant + 0.5, qPrintable(QString::number(toBlownUp)));
}

// The whole start-up and a painted main window: at 1 nothing is decoded for another ratio (the
// variants cost nothing there); above 1 the window's pictures are decoded for the screen's ratio.
void HiDpiTest::startUpDecodesVariantsOnlyAboveOne()
{
    const qreal ratio = qApp->devicePixelRatio();
    ProgramFixture program;
    ShowAndExpose(Form1);
    Form1->grab();
    SaveShot(Form1, QStringLiteral("hidpi_%1_main_window.png").arg(ratio));
    QStringList forRatio;
    const QStringList keys = Pictures::PictureCache().keys();
    for (const QString& key : keys)
        if (key.contains(QLatin1String("@r")))
            forRatio << key;
    QVERIFY(!keys.isEmpty());
    if (ratio == 1)
        QVERIFY2(forRatio.isEmpty(), qPrintable(forRatio.join(QLatin1String(", "))));
    else
        QVERIFY2(forRatio.size() * 2 > keys.size(), qPrintable(keys.join(QLatin1String(", "))));
}

QTEST_MAIN(HiDpiTest)
#include "test_hidpi.moc"
