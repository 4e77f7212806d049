// Start-up and the main window's own chrome: the registry, the layout, hover and clicks on the
// title bar, expanding and collapsing.
#include "Controls.h"
#include "Program.h"
#include "TApplication.h"
#include "TShellListView.h"
#include "Unit1.h"
#include "Unit7.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

// Drives the whole program through simulated mouse input and checks what the main window then
// shows: geometry, visibility, colours and drawn pixels. A new ProgramFixture is built and Form1
// shown before every test, and the fixture is destroyed afterwards, so each test begins from the
// start-up state and may change the windows freely. Elements are looked up by object name, which
// ties the tests to the names used in the layout. Whatever depends on the window system, such as
// minimising or opening a menu, is waited for, while the other effects are checked at once.
class MainWindowTest : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        program = std::make_unique<ProgramFixture>();
        ShowAndExpose(Form1);
    }
    // Qt Test runs this after a failed test as well, so a test that stops half way does not pass
    // its windows on to the next one.
    void cleanup() { program.reset(); }

    void registryAndCreationOrder();
    void startUpState();
    void layoutPlacesEveryElement_data();
    void layoutPlacesEveryElement();
    void titleBarHover();
    void minimiseAndClose();
    void expandAndCollapse();
    void dropDownsCloseTogether();
    void lightPaletteAndDisabledLooks();
    void screenshot();
    void popupMenuLooksAsDesigned();

private:
    // The position expected of a centred window. It uses the size with the frame and the area of
    // all screens together: 658 by 476 on a 1024 by 768 desktop gives (183, 146). When the window
    // is larger than the desktop the difference is negative, and 0 keeps the top left corner in
    // view.
    static QPoint CentredOrigin(const TForm* f)
    {
        const QRect desk = QGuiApplication::primaryScreen()->virtualGeometry();
        const QSize outer = f->OuterSize();
        return {qMax(0, (desk.width() - outer.width()) / 2), qMax(0, (desk.height() - outer.height()) / 2)};
    }
    std::unique_ptr<ProgramFixture> program;
};

// The log lists creations and, with a leading "~", destructions, in the order they happened, so
// moving one window in the start-up sequence fails here.
void MainWindowTest::registryAndCreationOrder()
{
    QCOMPARE(Application->CreationLog(),
             QStringList({"TfmTitle", "TForm1", "TfmBrouser", "TAboutBox2", "~TfmTitle", "TAboutBox", "TAboutBox1",
                          "TfmBrouser", "TForm4", "TForm5", "TForm6", "TForm7", "TfmTitle"}));
    QStringList classes;
    for (TForm* f : Application->Forms())
        classes << QString::fromLatin1(f->metaObject()->className());
    // The log holds 12 creations and 1 destruction, which leaves 11 windows.
    QCOMPARE(classes.size(), 11);
    // One class fewer than windows, because TfmBrouser is the only class with two living windows;
    // TfmTitle was created twice as well, but its first window is gone.
    QCOMPARE(QSet<QString>(classes.begin(), classes.end()).size(), 10);
    QCOMPARE(Application->MainForm(), static_cast<TForm*>(Form1)); // although the splash came first
    QVERIFY(Application->Title().isEmpty());
    // Only the main window is on screen; the second splash and both browser windows stay hidden.
    for (TForm* f : Application->Forms())
        QCOMPARE(f->isVisible(), f == Form1);
    QCOMPARE(classes.count("TfmBrouser"), 2);
}

void MainWindowTest::startUpState()
{
    QCOMPARE(Form1->size(), QSize(658, 444));
    QCOMPARE(Form1->windowTitle(), QStringLiteral("Кварлет (основні середовища Windows XP)"));
    // The system frame must not offer its own minimise and close buttons; the images on the drawn
    // title bar do that work.
    QVERIFY(!(Form1->windowFlags() & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(Form1->windowFlags() & Qt::WindowCloseButtonHint));
    // For a top-level window pos() is the corner of the frame, which is why CentredOrigin works
    // with the outer size.
    QCOMPARE(Form1->pos(), CentredOrigin(Form1));
    QCOMPARE(Element<TShellListView>(Form1, "ShellListView1")->Root(), QStringLiteral("rfMyComputer"));
    QCOMPARE(Element<TEdit>(Form1, "Edit1")->text(), QStringLiteral("Мій компютер"));
    QCOMPARE(Element<TLabel>(Form1, "Label6")->text(), QStringLiteral("Кварлет"));
    QVERIFY(Element<TImage>(Form1, "Image43")->isVisible());
    QVERIFY(Element<TGroupBox>(Form1, "GroupBox1")->isVisible());
    QVERIFY(!Element<TGroupBox>(Form1, "GroupBox2")->isVisible());
    QVERIFY(!Element<TSpeedButton>(Form1, "SpeedButton2")->isEnabled());
    const QList<TSpeedButton*> buttons = Form1->findChildren<TSpeedButton*>();
    QCOMPARE(buttons.size(), 17);
    for (TSpeedButton* b : buttons) {
        QVERIFY2(!b->Down(), qPrintable(b->objectName()));
        QCOMPARE(b->FontColor(), QColor(Qt::black));
    }
    // Among these are Image23 and Image24, the lit title bar buttons that appear on hover, and
    // Image41, the collapse button that appears after expanding.
    for (const char* hidden : {"Image2", "Image7", "Image20", "Image23", "Image24", "Image41", "Image25", "Image39", "Image44"})
        QVERIFY2(!Form1->findChild<QWidget*>(hidden)->isVisible(), hidden);
    QVERIFY(Form1->Timer1->Enabled() && !Form1->Timer2->Enabled() && Form1->Timer3->Enabled());
    QVERIFY(Form1->Timer4->Enabled() && Form1->Timer5->Enabled());
    QCOMPARE(Form1->Timer1->Interval(), 2000);
    // 9 System items, the separator at index 9 and 6 Environment items make 16.
    QCOMPARE(Element<TPopupMenu>(Form1, "PopupMenu1")->actions().size(), 16);
    QVERIFY(Element<TPopupMenu>(Form1, "PopupMenu1")->actions().at(9)->isSeparator());
    // Item pictures arrive when the menu first opens: System items the 26 x 27 folder on a
    // ball, Environment items the 22 x 22 one on a square.
    ClickMouse(Element<TLabel>(Form1, "Label3"), Qt::RightButton);
    // The menu opens through the event loop, so the check is repeated until it shows or the time
    // runs out.
    QTRY_VERIFY(Element<TPopupMenu>(Form1, "PopupMenu1")->isVisible());
    const QList<QAction*> items = Element<TPopupMenu>(Form1, "PopupMenu1")->actions();
    for (int i = 0; i < items.size(); ++i) {
        if (i == 9)
            continue;
        // A single size means that the icon holds just the one picture and no scaled variant
        // beside it.
        const QList<QSize> sizes = items[i]->icon().availableSizes();
        QCOMPARE(sizes.size(), 1);
        QCOMPARE(sizes.front(), i < 9 ? QSize(26, 27) : QSize(22, 22));
    }
    // An open popup takes the mouse input, so it is closed before the test ends.
    Element<TPopupMenu>(Form1, "PopupMenu1")->hide();
}

// The rectangles are relative to each element's parent, as geometry() reports them, so an element
// inside a group is measured from that group's corner and not from the window's.
void MainWindowTest::layoutPlacesEveryElement_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("bounds");
    QTest::newRow("title bar") << "Image3" << QRect(0, 0, 658, 41);
    // 41 + 405 = 446, which is 2 pixels below the end of the 444-pixel client area; the overhang
    // is part of the expected layout.
    QTest::newRow("left border") << "Image4" << QRect(0, 41, 28, 405);
    QTest::newRow("right border") << "Image5" << QRect(630, 41, 28, 405);
    QTest::newRow("system tabs") << "Image1" << QRect(28, 39, 602, 55);
    QTest::newRow("background") << "Image40" << QRect(28, 94, 602, 352);
    QTest::newRow("bottom bar") << "Image45" << QRect(28, 396, 602, 49);
    QTest::newRow("date line") << "Label7" << QRect(40, 429, 225, 13);
    QTest::newRow("left corner") << "Image46" << QRect(1, 379, 26, 66);
    QTest::newRow("right corner") << "Image47" << QRect(631, 379, 26, 66);
    QTest::newRow("expand") << "Image42" << QRect(630, 401, 23, 24);
    QTest::newRow("search button") << "SpeedButton1" << QRect(40, 399, 102, 19);
    QTest::newRow("list") << "ShellListView1" << QRect(39, 240, 578, 155);
    QTest::newRow("path line") << "Edit1" << QRect(40, 209, 577, 21);
    QTest::newRow("system group") << "GroupBox1" << QRect(120, 88, 497, 113);
    QTest::newRow("icon panel") << "GroupBox3" << QRect(40, 96, 73, 105);
    // Ends exactly at the right edge, 624 + 34 = 658, and begins where the minimise zone stops,
    // 607 + 17 = 624.
    QTest::newRow("lit close") << "Image24" << QRect(624, 0, 34, 22);
    QTest::newRow("minimise zone") << "Image21" << QRect(607, 0, 17, 17);
    QTest::newRow("view zone") << "Image14" << QRect(76, 62, 93, 17);
    QTest::newRow("cursors button") << "SpeedButton33" << QRect(327, 16, 158, 30);
    QTest::newRow("search reopen") << "SpeedButton2" << QRect(11, 76, 158, 30);
    QTest::newRow("caption under icon") << "Label6" << QRect(2, 64, 70, 33);
    QTest::newRow("program icon") << "Image43" << QRect(19, 24, 32, 32);
    QTest::newRow("magnifier") << "Image44" << QRect(18, 24, 32, 32);
}

void MainWindowTest::layoutPlacesEveryElement()
{
    QFETCH(QString, name);
    QFETCH(QRect, bounds);
    // Looked up as a plain QWidget because the rows mix images, labels, buttons and groups; a
    // wrong name gives null and stops the row.
    auto* w = Form1->findChild<QWidget*>(name);
    QVERIFY(w);
    QCOMPARE(w->geometry(), bounds);
}

// Image21 and Image22 are the zones that react to the pointer, Image23 and Image24 the lit
// pictures that they bring up. At most one picture may be lit, even when the pointer jumps between
// zones without crossing the bare bar.
void MainWindowTest::titleBarHover()
{
    const QPoint minZone = Element<TImage>(Form1, "Image21")->geometry().center();
    const QPoint closeZone = Element<TImage>(Form1, "Image22")->geometry().center();
    // Straight from the minimise zone to the close zone, and back: one lit button each time.
    MoveMouse(Form1, minZone);
    // The extra pixel guarantees a real change of position, even if the pointer already stood at
    // the centre of the zone.
    MoveMouse(Form1, minZone + QPoint(1, 0));
    QVERIFY(Element<TImage>(Form1, "Image23")->isVisible());
    MoveMouse(Form1, closeZone);
    MoveMouse(Form1, closeZone + QPoint(1, 0));
    QVERIFY(Element<TImage>(Form1, "Image24")->isVisible());
    QVERIFY(!Element<TImage>(Form1, "Image23")->isVisible());
    MoveMouse(Form1, minZone);
    MoveMouse(Form1, minZone + QPoint(1, 0));
    QVERIFY(Element<TImage>(Form1, "Image23")->isVisible());
    QVERIFY(!Element<TImage>(Form1, "Image24")->isVisible());
    // The bare title bar puts both out.
    MoveMouse(Form1, QPoint(400, 30));
    QVERIFY(!Element<TImage>(Form1, "Image23")->isVisible() && !Element<TImage>(Form1, "Image24")->isVisible());
    QCOMPARE(Element<TImage>(Form1, "Image24")->toolTip(), QStringLiteral("Закрити програму"));
    QCOMPARE(Element<TImage>(Form1, "Image23")->toolTip(), QStringLiteral("Згорнути"));
}

// Minimising must hide the other windows without ending the program, and closing must end it. The
// first half also checks that a window open before minimising returns with the main one.
void MainWindowTest::minimiseAndClose()
{
    // The spy has to be connected before the first click, or an early Terminated signal would go
    // uncounted.
    QSignalSpy ended(Application, &TApplication::Terminated);
    Form7->Show(); // every shown window goes with the application
    QVERIFY(QTest::qWaitForWindowExposed(Form7));
    // The lit button is hidden until the pointer enters its zone, so the hover has to come before
    // the click.
    MoveMouse(Form1, Element<TImage>(Form1, "Image21")->geometry().center());
    ClickMouse(Element<TImage>(Form1, "Image23"));
    // The window system may answer a minimise request later, so the state is polled.
    QTRY_VERIFY(Form1->isMinimized());
    QVERIFY(!Form7->isVisible());
    QCOMPARE(ended.count(), 0);
    Form1->showNormal(); // the entry restored: the same windows come back
    QVERIFY(QTest::qWaitForWindowExposed(Form1));
    QTRY_VERIFY(Form7->isVisible());
    MoveMouse(Form1, Element<TImage>(Form1, "Image22")->geometry().center());
    ClickMouse(Element<TImage>(Form1, "Image24"));
    QCOMPARE(ended.count(), 1); // at once, without a question
    QVERIFY(!Form1->isVisible());
}

namespace {

// The darkest and the brightest grey level of a picture.
std::pair<int, int> GreyRange(const QImage& img)
{
    // The limits start reversed so that the first pixel sets both of them; a picture without
    // pixels would return 255 and 0.
    int lo = 255, hi = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const int g = qGray(img.pixel(x, y));
            lo = qMin(lo, g);
            hi = qMax(hi, g);
        }
    return {lo, hi};
}
// One dark pixel is enough to find dark text on a light ground, where an average would be ruled by
// the background.
int Darkest(const QImage& img) { return GreyRange(img).first; }
int Brightest(const QImage& img) { return GreyRange(img).second; }

// A dark desktop theme's palette.
QPalette DarkTheme()
{
    QPalette p;
    for (int g = 0; g < QPalette::NColorGroups; ++g)
        for (int r = 0; r < QPalette::NColorRoles; ++r)
            p.setColor(QPalette::ColorGroup(g), QPalette::ColorRole(r), QColor(r % 2 ? 0x20 : 0x40, 0x20, 0x20));
    // These two roles are set after the loop, which would otherwise overwrite them. With black
    // text on dark grounds, a theme colour that got through would change the result.
    p.setColor(QPalette::Text, Qt::black);
    p.setColor(QPalette::ButtonText, Qt::black);
    return p;
}

} // namespace

// Checks the palette by its values and then the drawn widgets by their pixels, since correct
// colours alone do not prove that the disabled look is painted.
void MainWindowTest::lightPaletteAndDisabledLooks()
{
    // Qt fills the application's palette from the theme's wherever a colour is left unset: ours
    // leaves none, so a dark theme changes nothing.
    const QPalette ours = QApplication::palette();
    // resolve keeps the colours that our palette sets itself and takes the others from the theme,
    // so any difference below points to a colour left unset.
    const QPalette withTheme = ours.resolve(DarkTheme());
    for (int g = 0; g < QPalette::NColorGroups; ++g)
        for (int r = 0; r < QPalette::NColorRoles; ++r)
            QCOMPARE(withTheme.color(QPalette::ColorGroup(g), QPalette::ColorRole(r)),
                     ours.color(QPalette::ColorGroup(g), QPalette::ColorRole(r)));
    QVERIFY(qGray(ours.color(QPalette::Base).rgb()) > 200);       // lists: light ground
    QVERIFY(qGray(ours.color(QPalette::Button).rgb()) > 200);     // buttons: light face
    QVERIFY(qGray(ours.color(QPalette::Text).rgb()) < 60);        // dark text

    // "Файли пошуку\Пошук" is disabled at start: greyed, where an enabled neighbour is black.
    ShowGroup(TGroup::Environment);
    QVERIFY(!Element<TSpeedButton>(Form1, "SpeedButton2")->isEnabled());
    // The strip lies inside the 158 by 30 button, 20 pixels in from the sides and 9 from top and
    // bottom, so the edges do not count as dark text.
    const QRect text(20, 9, 118, 12);
    // Disabled text must stay above grey level 100 and enabled text must fall below 60; the gap
    // between the limits leaves room for differences in font rendering.
    QVERIFY2(Darkest(Element<TSpeedButton>(Form1, "SpeedButton2")->grab().copy(text).toImage()) > 100, "disabled looks enabled");
    QVERIFY(Darkest(Element<TSpeedButton>(Form1, "SpeedButton4")->grab().copy(text).toImage()) < 60);
    // The button is enabled first because the disabled look would cover the font colour set next.
    Element<TSpeedButton>(Form1, "SpeedButton2")->setEnabled(true);
    Element<TSpeedButton>(Form1, "SpeedButton2")->setFontColor(Qt::red);
    const QImage red = Element<TSpeedButton>(Form1, "SpeedButton2")->grab().copy(text).toImage();
    // High red alone would also fit white, so green must be low too: (255, 255, 255) fails and
    // (255, 0, 0) passes. The search stops at the first match.
    bool sawRed = false;
    for (int y = 0; y < red.height() && !sawRed; ++y)
        for (int x = 0; x < red.width() && !sawRed; ++x)
            sawRed = QColor(red.pixel(x, y)).red() > 200 && QColor(red.pixel(x, y)).green() < 80;
    QVERIFY(sawRed);

    // The search window's instruction: white while enabled, greyed once disabled.
    Form7->Show();
    QVERIFY(QTest::qWaitForWindowExposed(Form7));
    TLabel* label = Form7->findChild<TLabel*>(QStringLiteral("Label2"));
    QVERIFY(label);
    const QRect lines(label->x(), label->y(), label->width(), 28); // above the mask field
    // Exactly 255 needs at least one pixel of pure white, so text drawn in a lighter grey would
    // not do.
    QCOMPARE(Brightest(Form7->grab(lines).toImage()), 255);
    label->setEnabled(false);
    QVERIFY(Brightest(Form7->grab(lines).toImage()) < 230);
    QCOMPARE(label->FontColor(), QColor(Qt::white)); // its font keeps its colour for when enabled
}

// Runs expand, collapse and expand again, moving the window before the first two clicks so that
// the centring must come from the click and not from the old position.
void MainWindowTest::expandAndCollapse()
{
    QVERIFY(!Element<TImage>(Form1, "Image41")->isVisible());
    Form1->move(3, 7); // the user dragged it
    ClickMouse(Element<TImage>(Form1, "Image42"));
    QCOMPARE(Form1->OuterHeight(), 737);
    QCOMPARE(Form1->width(), 658);
    QCOMPARE(Form1->pos(), CentredOrigin(Form1));
    QVERIFY(Element<TImage>(Form1, "Image41")->isVisible());
    QVERIFY(!Element<TImage>(Form1, "Image42")->isVisible());
    // Only the outer height is fixed, so the growth of the client area depends on the frame. With
    // a frame of 32 pixels the client area is 737 - 32 = 705 high and d is 261.
    const int d = Form1->height() - 444;
    QVERIFY(d > 0);
    // The list, the borders and the background keep their top and grow by d; with d = 261 the list
    // becomes 416 high.
    QCOMPARE(Element<TShellListView>(Form1, "ShellListView1")->geometry(), QRect(39, 240, 578, 155 + d));
    QCOMPARE(Element<TImage>(Form1, "Image4")->geometry(), QRect(0, 41, 28, 405 + d));
    QCOMPARE(Element<TImage>(Form1, "Image40")->geometry(), QRect(28, 94, 602, 352 + d));
    // The bottom bar, date line, corners and search button keep their size and move down by d
    // instead.
    QCOMPARE(Element<TImage>(Form1, "Image45")->geometry(), QRect(28, 396 + d, 602, 49));
    QCOMPARE(Element<TLabel>(Form1, "Label7")->geometry(), QRect(40, 429 + d, 225, 13));
    QCOMPARE(Element<TImage>(Form1, "Image47")->geometry(), QRect(631, 379 + d, 26, 66));
    QCOMPARE(Element<TSpeedButton>(Form1, "SpeedButton1")->geometry(), QRect(40, 399 + d, 102, 19));
    QCOMPARE(Element<TImage>(Form1, "Image41")->geometry(), QRect(630, 666, 22, 24)); // keeps its place
    // The collapse button lies on the moved corner.
    QVERIFY(Element<TImage>(Form1, "Image47")->geometry().intersects(Element<TImage>(Form1, "Image41")->geometry()));

    Form1->move(40, 2);
    ClickMouse(Element<TImage>(Form1, "Image41"));
    // Collapsing sets the outer height too, so the client area gets what the frame leaves of 476.
    QCOMPARE(Form1->OuterHeight(), 476);
    QCOMPARE(Form1->pos(), CentredOrigin(Form1));
    QVERIFY(Element<TImage>(Form1, "Image42")->isVisible() && !Element<TImage>(Form1, "Image41")->isVisible());
    // A second expansion shows that collapsing left the expand button working.
    ClickMouse(Element<TImage>(Form1, "Image42"));
    QCOMPARE(Form1->OuterHeight(), 737);
}

void MainWindowTest::dropDownsCloseTogether()
{
    // The names are compared as text, and there "Image2" also lies between "Image10" and
    // "Image20". The length of 7 keeps it out and leaves the names with two digits.
    for (QWidget* w : Form1->findChildren<TImage*>())
        if (w->objectName() >= "Image10" && w->objectName() <= "Image20" && w->objectName().size() == 7)
            w->show();
    // As text "Image7" sorts after "Image20", so the three names with one digit are shown
    // separately.
    Element<TImage>(Form1, "Image7")->show();
    Element<TImage>(Form1, "Image8")->show();
    Element<TImage>(Form1, "Image9")->show();
    HideDropDowns();
    // Goes by number through all 14 images from 7 to 20, whether the lines above showed them or
    // not.
    for (int i = 7; i <= 20; ++i)
        QVERIFY(!Form1->findChild<QWidget*>(QStringLiteral("Image%1").arg(i))->isVisible());
    QVERIFY(Element<TImage>(Form1, "Image3")->isVisible()); // the title bar is no drop-down
}

// The picture is read back from the saved file, so a failed write gives a null image and a wrong
// size.
void MainWindowTest::screenshot()
{
    const QString path = SaveShot(Form1, QStringLiteral("main_window.png"));
    QImage shot(path);
    // A grab is measured in device pixels: at a ratio of 2 the file must be 1316 by 888.
    QCOMPARE(shot.size(), QSize(658, 444) * Form1->devicePixelRatio());
}

namespace {

// Where `picture` lies in `shot` pixel for pixel (within a few levels, for the menu's own
// painting), searched inside `area`; a null point when it is nowhere at its own size.
QPoint FindPicture(const QImage& shot, const QImage& picture, const QRect& area)
{
    // Brings the picture to the format that the caller also uses for the shot, so that both sides
    // compare as opaque colours.
    const QImage p = picture.convertToFormat(QImage::Format_RGB32);
    const QRect r = area.intersected(shot.rect());
    // bottom() is the last row inside the rectangle, hence the + 1: a 27-pixel picture in a
    // 27-pixel row is tried once, at the top. A picture larger than the area is not tried at all.
    for (int y = r.top(); y + p.height() <= r.bottom() + 1; ++y)
        for (int x = r.left(); x + p.width() <= r.right() + 1; ++x) {
            bool same = true;
            for (int py = 0; py < p.height() && same; ++py)
                for (int px = 0; px < p.width() && same; ++px) {
                    const QRgb a = shot.pixel(x + px, y + py);
                    const QRgb b = p.pixel(px, py);
                    // Each channel may differ by up to 3 levels; the first pixel beyond that ends
                    // this position through the loop conditions.
                    same = qAbs(qRed(a) - qRed(b)) <= 3 && qAbs(qGreen(a) - qGreen(b)) <= 3 && qAbs(qBlue(a) - qBlue(b)) <= 3;
                }
            if (same)
                return QPoint(x, y);
        }
    // QPoint() is (0, 0), the value that isNull() reports and the caller takes as not found.
    return QPoint();
}

} // namespace

// The popup menu as drawn: each item's bitmap at its own size, a bare separator line.
void MainWindowTest::popupMenuLooksAsDesigned()
{
    TPopupMenu* menu = Element<TPopupMenu>(Form1, "PopupMenu1");
    ShowAndExpose(Form1);
    ClickMouse(Element<TLabel>(Form1, "Label3"), Qt::RightButton);
    QTRY_VERIFY(menu->isVisible());
    // Visible does not yet mean painted, so the menu has to be exposed before it is grabbed.
    QVERIFY(QTest::qWaitForWindowExposed(menu));
    const QImage shot = menu->grab().toImage().convertToFormat(QImage::Format_RGB32);
    SaveShot(menu, QStringLiteral("popup_menu.png"));
    const QImage bitmapA = LayoutPicture(QStringLiteral(":/art/menu_bitmap_a.bmp"), 0).toImage();
    const QImage bitmapB = LayoutPicture(QStringLiteral(":/art/menu_bitmap_b.bmp"), 0).toImage();
    // The two sizes make sure that the reference pictures are unscaled; otherwise the pixel search
    // would look for the wrong image.
    QCOMPARE(bitmapA.size(), QSize(26, 27));
    QCOMPARE(bitmapB.size(), QSize(22, 22));

    const QList<QAction*> items = menu->actions();
    for (int i = 0; i < items.size(); ++i) {
        const QRect r = menu->actionGeometry(items[i]);
        if (i == 9) {
            QCOMPARE(items[i], Element<QAction>(Form1, "N10"));
            // A line only: nothing as dark as text anywhere in the row, and no room for text.
            int dark = 0;
            // The row is scanned over its full width, so a caption would be found wherever it
            // stood; a separator line lighter than 120 is not counted.
            for (int y = r.top(); y <= r.bottom(); ++y)
                for (int x = r.left(); x <= r.right(); ++x)
                    if (qGray(shot.pixel(x, y)) < 120)
                        ++dark;
            QCOMPARE(dark, 0);
            // A row lower than one line of the menu's font cannot hold text.
            QVERIFY2(r.height() < QFontMetrics(menu->font()).height(), qPrintable(QString::number(r.height())));
            continue;
        }
        const QImage& own = i < 9 ? bitmapA : bitmapB;
        // A lower row would cut the bitmap, and the search below stays inside the row.
        QVERIFY2(r.height() >= own.height(), qPrintable(items[i]->text()));
        // Only the first 48 pixels of the row are searched, where the icon stands; a 26-pixel
        // picture has 23 possible columns there.
        const QPoint at = FindPicture(shot, own, QRect(r.left(), r.top(), 48, r.height()));
        QVERIFY2(!at.isNull(), qPrintable(items[i]->text() + " shows its bitmap at its own size"));
    }
    menu->hide();
}

// Widgets need a full QApplication, which this macro creates before the tests run.
QTEST_MAIN(MainWindowTest)
#include "test_main_window.moc"
