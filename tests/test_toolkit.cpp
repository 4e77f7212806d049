// The component layer's behaviours that the program relies on, through real mouse events.
#include "Controls.h"
#include "Pictures.h"
#include "Dialogs.h"
#include "Exception.h"
#include "Program.h"
#include "TApplication.h"
#include "TestSeams.h"
#include "TForm.h"
#include "FontMapping.h"
#include "Ticks.h"

#include <QBackingStore>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QMessageBox>
#include <QFontInfo>
#include <QPainter>
#include <QPointer>
#include <QResource>
#include <QSignalSpy>
#include <QTest>
#include <QTextBrowser>
#include <QToolButton>

#include <memory>
#include <vector>

namespace {

// The tests compare the whole list with an expected one, so a missing signal, an extra one or a
// changed order fails alike. A step that starts afresh clears the list first.
struct Log {
    QStringList events;
};

// How many of the pages from `first` to `last` are mapped into this process now.
int ResidentPages(quintptr first, quintptr last)
{
    // The kernel keeps one 8-byte entry here for each virtual page, so page N is read at byte N *
    // 8. Unbuffered keeps Qt from reading ahead and answering later pages from old data.
    QFile pagemap(QStringLiteral("/proc/self/pagemap"));
    // A failed read gives -1, which is neither zero nor a page count nor more than half of one, so
    // the comparisons made by the callers fail instead of passing by accident.
    if (!pagemap.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return -1;
    int resident = 0;
    // Both ends are counted, so a single page is asked for with first equal to last.
    for (quintptr page = first; page <= last; ++page) {
        quint64 entry = 0;
        if (!pagemap.seek(qint64(page * 8)) || pagemap.read(reinterpret_cast<char*>(&entry), 8) != 8)
            return -1;
        // Bit 63 of an entry is set when the page is in memory, so the shift leaves 1 for a mapped
        // page and 0 otherwise.
        resident += int(entry >> 63);
    }
    return resident;
}

// How many pages of a stored picture's pixels are mapped in now.
int ResidentPages(const QResource& r)
{
    const auto at = reinterpret_cast<quintptr>(r.data());
    // Rounds outward, so pages only partly covered at either end count too. With 5000 bytes
    // starting 100 into page 10, the last byte is 5099 past that page's start, which gives pages
    // 10 to 11.
    return ResidentPages(at / 4096, (at + quintptr(r.size()) - 1) / 4096);
}

// Draws pictures as a window does: every one of their pixels is read.
void Draw(const QList<QPixmap>& pictures)
{
    // Must be at least as large as the pictures, since parts clipped away would not be read. The
    // background at 602 by 352 and the borders at 28 by 405 both fit.
    QImage canvas(700, 500, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&canvas);
    for (const QPixmap& p : pictures)
        painter.drawPixmap(0, 0, p);
}

// The button belongs to its parent, and the log is captured by reference, so it has to live as
// long as the button can still receive mouse events.
TSpeedButton* MakeButton(QWidget* parent, const QString& name, QRect r, Log& log)
{
    auto* b = new TSpeedButton(parent);
    b->setObjectName(name);
    b->setGeometry(r);
    // Every button gets the same index, so when two of them do not affect each other it is the
    // parent that separates them.
    b->setGroupIndex(1);
    // The pressed state is read while the signal runs, so an entry such as "a1:up:raised" shows
    // what a handler would see at that moment, not the state after the whole click.
    QObject::connect(b, &TSpeedButton::MouseUp, [&log, b] {
        log.events << b->objectName() + QStringLiteral(":up:") + (b->Down() ? QStringLiteral("down") : QStringLiteral("raised"));
    });
    QObject::connect(b, &TSpeedButton::Click, [&log, b] {
        log.events << b->objectName() + QStringLiteral(":click:") + (b->Down() ? QStringLiteral("down") : QStringLiteral("raised"));
    });
    return b;
}

} // namespace

// Qt Test runs the private slots in the order they are declared, and a slot ending in _data
// supplies the rows for the test of the same name. The tests share the global Application, so one
// that changes its title or replaces it must put it back before it ends.
class ToolkitTest : public QObject {
    Q_OBJECT
private slots:
    // The new object is not stored here: the tests and cleanupTestCase reach it through the global
    // Application, which construction has to set.
    void initTestCase() { new TApplication; }
    void cleanupTestCase() { delete Application; }

    void exceptionBoxText_data();
    void exceptionBoxText();
    void guardedShowsTheErrorBox();
    void boxesCarryTheirCaptions();
    void ioErrorTexts_data();
    void ioErrorTexts();
    void startUpWait_data();
    void startUpWait();
    void speedButtonsFollowTheGroupRulePerParent();
    void speedButtonNonClicksOnlyReleaseTheMouse();
    void topmostShownEnabledElementGetsTheMouse();
    void windowedControlsLieAboveGraphicOnes();
    void fontColourStaysTheElementsOwn_data();
    void fontColourStaysTheElementsOwn();
    void busyThreadHandlesAMissedTickOnce();
    void anchorsFollowTheClientHeight();
    void ticksAreHandledInsideModalLoops();
    void autoSizedPicturesTakeTheirDecodedSize();
    void splashPicturesLeaveMemoryOnceGone();
    void windowPictureIsMappedInWhenShown();
    void groupFramesLookAsTheStyleDrawsThem();
    void speedButtonsLookAsTheStyleDrawsThem();
    void browserIsMadeWhenFirstShownOrDrawn();
    void layoutFontsMapToInstalledFaces_data();
    void layoutFontsMapToInstalledFaces();
    void closingOnlyTheMainWindowEndsTheProgram();
};

// The rows pin down a rule by character order: a full stop is added when the last character sorts
// after '.', which is 0x2E. The quote (0x22), '!' (0x21) and ')' (0x29) sort before it and stay as
// they are, while '/' (0x2F), digits and letters get one. An empty message stays empty.
void ToolkitTest::exceptionBoxText_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");
    QTest::newRow("quote ends it") << "Error setting path: \"/nowhere\"" << "Error setting path: \"/nowhere\"";
    QTest::newRow("letter") << "File not found" << "File not found.";
    QTest::newRow("full stop") << "Done." << "Done.";
    QTest::newRow("exclamation sorts before") << "Stop!" << "Stop!";
    QTest::newRow("bracket sorts before") << "code (5)" << "code (5)";
    QTest::newRow("slash sorts after") << "in /tmp/" << "in /tmp/.";
    QTest::newRow("digit") << "I/O error 31" << "I/O error 31.";
    QTest::newRow("cyrillic") << "Помилка" << "Помилка.";
    QTest::newRow("empty") << "" << "";
}

void ToolkitTest::exceptionBoxText()
{
    QFETCH(QString, message);
    QFETCH(QString, shown);
    QCOMPARE(ExceptionBoxText(message), shown);
}

void ToolkitTest::guardedShowsTheErrorBox()
{
    BoxRecorder rec;
    Application->SetTitle(QStringLiteral("Кварлет   12:00:00"));
    bool after = false;
    // Code 5 gives "File access denied", whose last letter sorts after the full stop, so the box
    // shows it with one added. The caption is the application's title at the time of the error.
    Guarded([&] {
        throw EInOutError(5);
        after = true; // never reached
    });
    // Running on to this line shows that the exception did not escape the first call. A body that
    // does not throw adds no box, so the count below is still one.
    Guarded([&] { after = true; });
    QVERIFY(after);
    QCOMPARE(rec.boxes.size(), std::size_t(1));
    QCOMPARE(rec.boxes[0].kind, TMsgKind::Error);
    QCOMPARE(rec.boxes[0].caption, QStringLiteral("Кварлет   12:00:00"));
    QCOMPARE(rec.boxes[0].text, QStringLiteral("File access denied."));
    // Application outlives this test, so the title is emptied again for those that follow.
    Application->SetTitle(QString());
}

void ToolkitTest::boxesCarryTheirCaptions()
{
    BoxRecorder rec;
    Application->SetTitle(QStringLiteral("T"));
    // The carriage return must arrive in the box unchanged. An information box has a fixed
    // caption, whereas the plain message takes the application's title.
    ShowInformation(QStringLiteral("a\rb"));
    ShowPlainMessage(QStringLiteral("c"));
    QCOMPARE(rec.boxes.size(), std::size_t(2));
    QCOMPARE(rec.boxes[0].kind, TMsgKind::Information);
    QCOMPARE(rec.boxes[0].caption, QStringLiteral("Information"));
    QCOMPARE(rec.boxes[0].text, QStringLiteral("a\rb"));
    QCOMPARE(rec.boxes[1].kind, TMsgKind::Plain);
    QCOMPARE(rec.boxes[1].caption, QStringLiteral("T"));
    Application->SetTitle(QString());
}

void ToolkitTest::ioErrorTexts_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");
    QTest::newRow("2") << 2 << "File not found";
    QTest::newRow("3") << 3 << "Invalid filename";
    QTest::newRow("4") << 4 << "Too many open files";
    QTest::newRow("5") << 5 << "File access denied";
    QTest::newRow("100") << 100 << "Read beyond end of file";
    QTest::newRow("101") << 101 << "Disk full";
    QTest::newRow("106") << 106 << "Invalid numeric input";
    // Codes without a text of their own fall back to "I/O error" and the number, as here and in
    // the next row.
    QTest::newRow("206") << 206 << "I/O error 206";
    QTest::newRow("1921") << 1921 << "I/O error 1921";
}

void ToolkitTest::ioErrorTexts()
{
    QFETCH(int, code);
    QFETCH(QString, text);
    const EInOutError e(code);
    QCOMPARE(e.Message(), text);
    QCOMPARE(e.ErrorCode(), code);
}

// The expected wait is what remains of the current second: 1000 - 12999 % 1000 = 1. Near the top
// of the 32-bit range the wrap at 4294967296 comes sooner, so from 4294967000 the wait is 296 ms
// rather than 1000.
void ToolkitTest::startUpWait_data()
{
    QTest::addColumn<quint32>("start");
    QTest::addColumn<quint32>("waitedMs");
    QTest::newRow("12 999 waits 1 ms") << quint32(12999) << quint32(1);
    QTest::newRow("12 000 waits 1000 ms") << quint32(12000) << quint32(1000);
    QTest::newRow("12 500 waits 500 ms") << quint32(12500) << quint32(500);
    // The last whole second before the wrap: its next second is never reached, the wrap ends it.
    QTest::newRow("last second before the wrap") << quint32(4294967000u) << quint32(296);
    QTest::newRow("last tick before the wrap") << quint32(4294967295u) << quint32(1);
}

void ToolkitTest::startUpWait()
{
    QFETCH(quint32, start);
    QFETCH(quint32, waitedMs);
    std::uint32_t now = start;
    std::uint64_t reads = 0;
    platform::SetTickSource([&] {
        ++reads;
        // The first read must return the start itself, since it fixes the second being waited out.
        // From 12999 the second read gives 13000 and ends the wait with a difference of 1.
        // Stepping before the first read would shift every row by one.
        return reads == 1 ? now : ++now; // a millisecond passes between reads
    });
    platform::WaitForNextWholeSecond();
    // The source refers to this function's locals, so it has to be taken out before they go, or a
    // later tick read would use dead variables.
    platform::SetTickSource({});
    QCOMPARE(quint32(now - start), waitedMs); // unsigned difference: the wrap counts right
}

// The left box holds two buttons and the right box one, all with the same group index, so a press
// may raise a neighbour in the same box but not a button in the other.
void ToolkitTest::speedButtonsFollowTheGroupRulePerParent()
{
    TForm form;
    form.setClientSize(QSize(400, 200));
    auto* left = new TGroupBox(&form);
    left->setGeometry(0, 0, 200, 200);
    auto* right = new TGroupBox(&form);
    right->setGeometry(200, 0, 200, 200);
    Log log;
    TSpeedButton* a1 = MakeButton(left, "a1", {10, 20, 100, 30}, log);
    TSpeedButton* a2 = MakeButton(left, "a2", {10, 60, 100, 30}, log);
    TSpeedButton* b1 = MakeButton(right, "b1", {10, 20, 100, 30}, log);
    ShowAndExpose(&form);

    ClickMouse(a1);
    ClickMouse(a2);
    // Mouse-up comes first, the pressed state follows the group rule, then the click.
    QCOMPARE(log.events, QStringList({"a1:up:raised", "a1:click:down", "a2:up:raised", "a2:click:down"}));
    QVERIFY(!a1->Down());
    QVERIFY(a2->Down());

    // Starts a fresh list, because the comparison below covers everything logged since.
    log.events.clear();
    ClickMouse(a2); // all-up not allowed: stays down, still clicks
    QCOMPARE(log.events, QStringList({"a2:up:down", "a2:click:down"}));
    QVERIFY(a2->Down());

    ClickMouse(b1); // the other group box is a group of its own
    QVERIFY(b1->Down());
    QVERIFY(a2->Down());

    right->hide();
    ClickMouse(a1);
    QVERIFY(b1->Down()); // a hidden group box keeps its pressed button
    QVERIFY(a1->Down());
    QVERIFY(!a2->Down());
    // The buttons take no keyboard focus, so clicking one leaves the focus where it was.
    QCOMPARE(a1->focusPolicy(), Qt::NoFocus);
}

void ToolkitTest::speedButtonNonClicksOnlyReleaseTheMouse()
{
    TForm form;
    form.setClientSize(QSize(300, 200));
    Log log;
    TSpeedButton* a = MakeButton(&form, "a", {10, 10, 100, 30}, log);
    TSpeedButton* b = MakeButton(&form, "b", {10, 100, 100, 30}, log);
    ShowAndExpose(&form);

    // The other mouse buttons report their release but neither press the button nor click it, so
    // the state stays raised and no click entry appears.
    ClickMouse(a, Qt::RightButton);
    ClickMouse(a, Qt::MiddleButton);
    QCOMPARE(log.events, QStringList({"a:up:raised", "a:up:raised"}));

    // A left press captures the mouse: the release outside goes to the same button, no click.
    log.events.clear();
    MoveMouse(a);
    PressMouse(a);
    // This point lies outside both buttons, which end at x = 110, so only the capture made by the
    // press can bring the release back to the first one.
    MoveMouse(&form, QPoint(250, 180));
    ReleaseMouse(&form, Qt::LeftButton, QPoint(250, 180));
    QCOMPARE(log.events, QStringList({"a:up:raised"}));
    QVERIFY(!a->Down());

    // Pressed on one, released over another: only the first hears it.
    log.events.clear();
    MoveMouse(a);
    PressMouse(a);
    MoveMouse(b);
    ReleaseMouse(b);
    QCOMPARE(log.events, QStringList({"a:up:raised"}));
    QVERIFY(!b->Down());
}

void ToolkitTest::topmostShownEnabledElementGetsTheMouse()
{
    TForm form;
    form.setClientSize(QSize(200, 200));
    auto* lower = new TImage(&form);
    lower->setGeometry(0, 0, 100, 100);
    // Made second with the same parent and rectangle, so it is stacked over the first image and
    // covers it completely.
    auto* upper = new TImage(&form); // a hover zone: no picture, still takes the mouse
    upper->setGeometry(0, 0, 100, 100);
    int lowerMoves = 0, upperMoves = 0, lowerClicks = 0, upperClicks = 0;
    connect(lower, &TImage::MouseMove, [&] { ++lowerMoves; });
    connect(upper, &TImage::MouseMove, [&] { ++upperMoves; });
    connect(lower, &TImage::Click, [&] { ++lowerClicks; });
    connect(upper, &TImage::Click, [&] { ++upperClicks; });
    ShowAndExpose(&form);

    MoveMouse(upper, {50, 50});
    ClickMouse(upper, Qt::LeftButton, {50, 50});
    QVERIFY(upperMoves > 0);
    QCOMPARE(upperClicks, 1);
    // Neither count can be negative, so a zero sum means the covered image saw no move and no
    // click.
    QCOMPARE(lowerMoves + lowerClicks, 0);

    // A disabled element is passed over, so the click reaches the image beneath it.
    upper->setEnabled(false);
    ClickMouse(lower, Qt::LeftButton, {40, 40});
    QCOMPARE(lowerClicks, 1);
    // Enabled again before it is hidden, so that being hidden is the only reason left for the next
    // click to pass it by.
    upper->setEnabled(true);
    upper->hide();
    ClickMouse(lower, Qt::LeftButton, {60, 60});
    QCOMPARE(lowerClicks, 2);
    QCOMPARE(upperClicks, 1);
}

// A font colour set on an element is its own, whatever it held before: one it only inherited
// does not follow its container's later, and a colour set back after a hover shows again.
void ToolkitTest::fontColourStaysTheElementsOwn_data()
{
    QTest::addColumn<QList<QColor>>("onLabel");
    QTest::addColumn<QColor>("containerBefore");
    QTest::addColumn<QColor>("expected");
    // The label is given the blue it already shows by inheritance. Skipping the call because
    // nothing seems to change would let the label turn red along with its container later.
    QTest::newRow("set to what it inherits") << QList<QColor>{Qt::blue} << QColor(Qt::blue) << QColor(Qt::blue);
    QTest::newRow("set twice") << QList<QColor>{Qt::blue, Qt::blue} << QColor(Qt::black) << QColor(Qt::blue);
    QTest::newRow("lit and back") << QList<QColor>{Qt::gray, Qt::white, Qt::gray} << QColor(Qt::black) << QColor(Qt::gray);
    QTest::newRow("back to the inherited") << QList<QColor>{Qt::white, Qt::blue} << QColor(Qt::blue) << QColor(Qt::blue);
}

void ToolkitTest::fontColourStaysTheElementsOwn()
{
    QFETCH(QList<QColor>, onLabel);
    QFETCH(QColor, containerBefore);
    QFETCH(QColor, expected);
    QWidget container;
    SetFontColour(&container, containerBefore);
    auto* label = new TLabel(&container);
    label->setCaption(QStringLiteral("Текст"));
    for (const QColor& c : onLabel)
        SetFontColour(label, c);
    // Red is not expected in any row, so a colour that was still inherited shows up at once in
    // each group and role checked below.
    SetFontColour(&container, Qt::red);
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive})
        for (QPalette::ColorRole r : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
            QCOMPARE(label->palette().color(g, r), expected);
    QCOMPARE(FontColourOf(label, QPalette::WindowText), expected);
}

void ToolkitTest::windowedControlsLieAboveGraphicOnes()
{
    struct LayeredForm : TForm {
        // Members are built in the order they are declared, after the form itself, so the picture
        // really is created later and plain creation order would put it over the edit.
        TEdit* edit = new TEdit(this);    // made first...
        TImage* image = new TImage(this); // ...but a picture made later lies below it
        LayeredForm()
        {
            setClientSize(QSize(200, 200));
            edit->setGeometry(0, 0, 150, 30);
            image->setGeometry(0, 0, 150, 150);
            // Comes last because both controls must exist with their geometry before the layers
            // are settled.
            FinishLayout();
        }
    } form;
    int imageClicks = 0, editClicks = 0;
    connect(form.image, &TImage::Click, [&] { ++imageClicks; });
    connect(form.edit, &TEdit::Click, [&] { ++editClicks; });
    ShowAndExpose(&form);
    // The edit covers y 0 to 29 and the picture y 0 to 149, so this point at y = 10 lies in both.
    // The later click at y = 100 lies in the picture alone.
    ClickMouse(form.edit, Qt::LeftButton, {20, 10});
    QCOMPARE(editClicks, 1);
    QCOMPARE(imageClicks, 0);
    ClickMouse(form.image, Qt::LeftButton, {20, 100});
    QCOMPARE(imageClicks, 1);
}

void ToolkitTest::busyThreadHandlesAMissedTickOnce()
{
    TTimer timer(nullptr, 10, true);
    int ticks = 0;
    connect(&timer, &TTimer::OnTimer, [&] { ++ticks; });
    QElapsedTimer busy;
    busy.start();
    // Spins without returning to the event loop, so the timer falls due while nobody can handle
    // it.
    while (busy.elapsed() < 120) {
    } // ten periods pass with no events handled
    // One pass over the events must deliver the overdue tick once. A timer that queued every
    // missed period would give about 12 here, for 120 ms at 10 ms each.
    QCoreApplication::processEvents();
    QCOMPARE(ticks, 1);
    timer.SetEnabled(false);
    QVERIFY(!timer.Enabled());
}

void ToolkitTest::anchorsFollowTheClientHeight()
{
    struct AnchoredForm : TForm {
        TImage* grow = new TImage(this);
        TImage* move = new TImage(this);
        TImage* stay = new TImage(this);
        AnchoredForm()
        {
            setBorderStyle(bsToolWindow);
            setClientSize(QSize(300, 200));
            grow->setGeometry(10, 10, 50, 150);
            grow->setProperty("Anchors", "left,top,bottom");
            move->setGeometry(10, 170, 50, 20);
            move->setProperty("Anchors", "left,bottom");
            stay->setGeometry(100, 100, 20, 20);
            // The geometry above is meant for a client height of 200, so the layout is finished at
            // that height and later changes are measured from it.
            FinishLayout();
        }
    } form;
    // The client area grows by 60. The image anchored at top and bottom goes from 150 to 210 high,
    // the one anchored only at the bottom moves from y 170 to 230, and the one without the
    // property stays.
    form.setClientSize(QSize(300, 260));
    QCOMPARE(form.grow->geometry(), QRect(10, 10, 50, 210));
    QCOMPARE(form.move->geometry(), QRect(10, 230, 50, 20));
    QCOMPARE(form.stay->geometry(), QRect(100, 100, 20, 20));
    // Going back to the first height must restore the first geometry exactly, so repeated resizing
    // does not add up to a drift.
    form.setClientSize(QSize(300, 200));
    QCOMPARE(form.grow->geometry(), QRect(10, 10, 50, 150));
}

void ToolkitTest::ticksAreHandledInsideModalLoops()
{
    TForm dialog;
    dialog.setBorderStyle(TForm::bsToolWindow);
    dialog.setClientSize(QSize(100, 50));
    TTimer timer(nullptr, 5, true);
    int ticks = 0;
    // Only the third tick closes the dialog. No events are handled between the return of ShowModal
    // and the check of the count, so it is still exactly 3 although the timer is running.
    connect(&timer, &TTimer::OnTimer, [&] {
        if (++ticks == 3)
            dialog.Close();
    });
    QElapsedTimer limit;
    limit.start();
    const int result = dialog.ShowModal(); // returns only when the ticks closed it
    QCOMPARE(ticks, 3);
    QCOMPARE(result, int(TForm::mrCancel));
    QVERIFY(!dialog.isVisible());
    // Three ticks of 5 ms need about 15 ms, so the limit leaves ample room for a slow machine and
    // still catches a loop that starves the timer.
    QVERIFY(limit.elapsed() < 5000);
}

// The splash's pictures are drawn in place from the program's pages; once no element holds them
// those pages leave memory, and drawing the main window's pictures does not bring them back
// (the kernel maps in whole cached blocks of the file around each page read).
void ToolkitTest::splashPicturesLeaveMemoryOnceGone()
{
    // These handles serve only to find where the stored pixels lie in memory; the pictures drawn
    // are fetched separately through their own names.
    const QResource frame(QStringLiteral(":/art.shown/frame_plain.bmp")), logo(QStringLiteral(":/art.shown/splash_logo@330x238.bmp"));
    QVERIFY(frame.isValid() && logo.isValid());
    {
        // The list lives only in this inner block, so the test's hold on both pictures has ended
        // before unused ones are released.
        const QList<QPixmap> splash = {LayoutPicture(QStringLiteral(":/art/frame_plain.jpg"), 32),
                                       Pictures::SharedPicture(QStringLiteral(":/art/splash_logo.jpg"), 32, QSize(330, 238))};
        Draw(splash);
        // Shows that drawing really reads the stored pixels in place. Without it the zero counts
        // further down would also hold for pictures that were copied elsewhere or never touched.
        QVERIFY(ResidentPages(frame) > frame.size() / 4096 / 2);
        QVERIFY(ResidentPages(logo) > logo.size() / 4096 / 2);
    }
    // Has to follow the end of the block above, since a picture still held by someone counts as
    // used.
    Pictures::ReleaseUnusedPictures();
    QCOMPARE(ResidentPages(frame), 0);
    QCOMPARE(ResidentPages(logo), 0);
    const QList<QPixmap> main = {LayoutPicture(QStringLiteral(":/art/title_bar.jpg"), 32),
                                 LayoutPicture(QStringLiteral(":/art/tabs_system.jpg"), 32),
                                 LayoutPicture(QStringLiteral(":/art/bottom_bar.jpg"), 32),
                                 Pictures::SharedPicture(QStringLiteral(":/art/background.jpg"), 32, QSize(602, 352)),
                                 Pictures::SharedPicture(QStringLiteral(":/art/border_left.jpg"), 32, QSize(28, 405)),
                                 Pictures::SharedPicture(QStringLiteral(":/art/border_right.jpg"), 32, QSize(28, 405)),
                                 LayoutPicture(QStringLiteral(":/art/corner_left.jpg"), 32),
                                 LayoutPicture(QStringLiteral(":/art/corner_right.jpg"), 32)};
    Draw(main);
    // Partly covered pages at the ends are counted too, so even reading a neighbour that shares an
    // end page with a splash picture would fail here.
    QCOMPARE(ResidentPages(frame), 0);
    QCOMPARE(ResidentPages(logo), 0);
}

// A window's picture in memory is made and mapped in whole when the window is shown, before its
// first paint writes every page of it; the paint then fills that same picture.
void ToolkitTest::windowPictureIsMappedInWhenShown()
{
    TForm form;
    form.resize(640, 480);
    form.show();
    QBackingStore* store = form.backingStore();
    QVERIFY(store && store->paintDevice());
    // Checked before the cast below, which is valid only if the paint device really is an image.
    QCOMPARE(store->paintDevice()->devType(), int(QInternal::Image));
    const auto* image = static_cast<const QImage*>(store->paintDevice());
    // The picture is measured in device pixels, so a 640 by 480 window at a ratio of 2 needs 1280
    // by 960.
    QCOMPARE(image->size(), form.size() * form.devicePixelRatio());
    const uchar* bits = image->constBits();
    const auto at = reinterpret_cast<quintptr>(bits);
    // Rounds inward to pages lying wholly inside the picture, as the ends may share a page with
    // other data. For 20000 bytes at address 10000 this gives pages 3 to 6, bytes 12288 to 28671.
    const quintptr first = (at + 4095) / 4096, last = (at + quintptr(image->sizeInBytes())) / 4096 - 1;
    // Must come before the wait for exposure, because painting would map the pages in itself and
    // hide a missing preparation.
    QCOMPARE(ResidentPages(first, last), int(last - first + 1));
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.repaint();
    // The same address means the paint went into the prepared picture and not into a newly made
    // one. constBits is used because bits could detach a shared image and so move it.
    QCOMPARE(static_cast<const QImage*>(store->paintDevice())->constBits(), bits);
}

void ToolkitTest::autoSizedPicturesTakeTheirDecodedSize()
{
    // Sizes come from the listing beside the pictures (a picture left out of it would be
    // read for its header); each must be the size the picture decodes to.
    int seen = 0;
    for (QDirIterator it(QStringLiteral(":/art")); it.hasNext();) {
        const QString resource = it.next();
        QVERIFY2(!Pictures::ListedSizes(resource).isEmpty(), qPrintable(resource));
        // The size is checked for each icon size, since one icon resource can hold several
        // pictures and the listing has to agree with the one that is decoded.
        for (const int iconSize : {16, 32, 48}) {
            TImage image;
            image.setIconSize(iconSize);
            image.setAutoSize(true);
            image.setPicture(resource);
            QCOMPARE(image.size(), LayoutPicture(resource, iconSize).size());
            QVERIFY2(!image.size().isEmpty(), qPrintable(resource));
        }
        ++seen;
    }
    // An empty or missing directory would let the loop pass without checking anything, so a
    // minimum number of pictures is required.
    QVERIFY(seen > 40);
}

void ToolkitTest::speedButtonsLookAsTheStyleDrawsThem()
{
    // Buttons of equal colours share the style's drawn face; each must still come out as the
    // style draws it for that one button, whatever was drawn before it.
    struct Look {
        bool enabled;
        QColor text;
        bool down;
    };
    // An invalid colour means that the button keeps its default text colour. The looks differ in
    // pairs by one property, so a shared face that ignored that property would show in the
    // comparison.
    const QList<Look> looks{{true, QColor(), false}, {false, QColor(), false}, {true, Qt::red, false},
                            {false, Qt::red, false},  {true, QColor(), true},   {false, QColor(), true}};
    std::vector<std::unique_ptr<TSpeedButton>> ours;
    std::vector<std::unique_ptr<QToolButton>> theirs;
    for (const Look& look : looks) {
        auto our = std::make_unique<TSpeedButton>();
        auto their = std::make_unique<QToolButton>();
        // Gives the plain tool button the focus and text settings of a speed button, so that any
        // difference left is in the drawing.
        their->setFocusPolicy(Qt::NoFocus);
        their->setToolButtonStyle(Qt::ToolButtonTextOnly);
        their->setCheckable(look.down);
        their->setChecked(look.down);
        // A button needs a group to stay pressed, so the index is set before the pressed state.
        // Those shown raised stay outside any group.
        our->setGroupIndex(look.down ? 1 : 0);
        our->SetDown(look.down);
        for (QToolButton* b : {static_cast<QToolButton*>(our.get()), their.get()}) {
            b->setText(QStringLiteral("Принтери"));
            b->setFont(LayoutFont(QStringLiteral("MS Sans Serif"), -11, true));
            b->resize(158, 30);
            b->setEnabled(look.enabled);
            if (look.text.isValid())
                SetFontColour(b, look.text);
        }
        ours.push_back(std::move(our));
        theirs.push_back(std::move(their));
    }
    // The second round runs in reverse, so the buttons are drawn after different predecessors and
    // a face wrongly left over from another look shows in at least one direction.
    for (const bool backwards : {false, true}) {
        for (std::size_t i = 0; i < ours.size(); ++i) {
            // With six buttons the backward round visits 5, 4, 3, 2, 1 and 0.
            const std::size_t at = backwards ? ours.size() - 1 - i : i;
            QCOMPARE(ours[at]->grab().toImage(), theirs[at]->grab().toImage());
        }
    }
}

void ToolkitTest::browserIsMadeWhenFirstShownOrDrawn()
{
    // Each way of drawing gets a window of its own, because a browser made in the first round
    // would already be there in the second.
    for (const bool shown : {false, true}) {
        QWidget window;
        window.resize(320, 240);
        auto* pane = new TWebBrowser(&window);
        pane->setGeometry(10, 10, 240, 160);
        QCoreApplication::sendPostedEvents(); // the polish every new window gets at start
        // Creating, placing and polishing the pane must not be enough to make the browser.
        QVERIFY(!pane->findChild<QTextBrowser*>());
        QImage drawn;
        if (shown) {
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            drawn = pane->grab().toImage();
        } else {
            // The window is never shown here; grabbing it draws the children as well, and the
            // pane's part is then cut out of the result.
            drawn = window.grab().toImage().copy(pane->geometry());
        }
        auto* browser = pane->findChild<QTextBrowser*>();
        QVERIFY(browser);
        QCOMPARE(browser->geometry(), pane->rect());
        // A browser made only for a drawing stays invisible because its window is, though it
        // already has its size and takes the pane's focus.
        QCOMPARE(browser->isVisible(), shown);
        QCOMPARE(pane->focusProxy(), browser);
        QVERIFY(!browser->openLinks());
        // drawn as a browser of that size on its own
        QTextBrowser plain;
        plain.resize(pane->size());
        // Drops the alpha channel, so the comparison is about colours and not about how each grab
        // stores transparency.
        const auto opaque = [](const QImage& i) { return i.convertToFormat(QImage::Format_RGB32); };
        QCOMPARE(opaque(drawn), opaque(plain.grab().toImage()));
        pane->resize(120, 90);
        window.grab(); // a hidden pane's new size is taken when it is next drawn
        // The geometry is relative to the pane, so it starts at 0, 0 whatever the pane's place in
        // the window.
        QCOMPARE(browser->geometry(), QRect(0, 0, 120, 90));
    }
}

void ToolkitTest::groupFramesLookAsTheStyleDrawsThem()
{
    // Our group box draws its frame itself; it must come out exactly as the style's own.
    for (const QString& title : {QStringLiteral("Система"), QString()}) {
        // Several font heights are tried because the title's height decides where the frame's top
        // edge runs. The empty title covers a frame without a gap for text.
        for (const int height : {-11, -8, -20}) {
            const QFont font = LayoutFont(QStringLiteral("MS Sans Serif"), height, true);
            QGroupBox theirs(title);
            TGroupBox ours;
            ours.setTitle(title);
            for (QGroupBox* box : {&theirs, static_cast<QGroupBox*>(&ours)}) {
                box->setFont(font);
                box->resize(240, 90);
            }
            QCOMPARE(ours.grab().toImage(), theirs.grab().toImage());
        }
    }
}

void ToolkitTest::layoutFontsMapToInstalledFaces_data()
{
    QTest::addColumn<QString>("layoutFamily");
    QTest::addColumn<QString>("installed");
    // The faces named in these rows have to be installed on the machine that runs the test, as the
    // check looks at the font really chosen.
    QTest::newRow("sans serif") << "MS Sans Serif" << "Liberation Sans";
    QTest::newRow("chancery") << "Monotype Corsiva" << "Z003";
    QTest::newRow("small") << "Small Fonts" << "DejaVu Sans";
}

void ToolkitTest::layoutFontsMapToInstalledFaces()
{
    QFETCH(QString, layoutFamily);
    QFETCH(QString, installed);
    const QFont font = LayoutFont(layoutFamily, -11, true);
    QVERIFY2(QFontInfo(font).family().startsWith(installed), qPrintable(QFontInfo(font).family())); // a foundry may follow
    // QFontInfo reports the font that was matched, not the one asked for. The negative layout
    // height of -11 must come out as 11 pixels.
    QCOMPARE(QFontInfo(font).pixelSize(), 11);
    QVERIFY(QFontMetrics(font).inFont(QChar(0x0457))); // Cyrillic yi
}

namespace {
// CreateForm gets only a pointer to fill in, so a form with an icon needs a type of its own that
// sets the icon while it is being built.
struct IconForm : TForm {
    IconForm() { setIcon(QStringLiteral(":/art/window_icon.ico")); }
};
} // namespace

void ToolkitTest::closingOnlyTheMainWindowEndsTheProgram()
{
    // The local application below takes over the global pointer, so the first one is remembered
    // and put back at the end for cleanupTestCase to delete.
    TApplication* previous = Application;
    {
        TApplication app;
        IconForm* main = nullptr;
        TForm* other = nullptr;
        // The form created first becomes the main form, so the order of these two calls matters.
        app.CreateForm(main);
        app.CreateForm(other);
        QCOMPARE(app.MainForm(), main);
        // A window without a picture of its own, and a box, carry the program's picture.
        const QImage own = main->windowIcon().pixmap(32, 32).toImage();
        // Two missing icons would compare equal as empty images, so the main window's picture must
        // be a real one first.
        QVERIFY(!own.isNull());
        QCOMPARE(other->windowIcon().pixmap(32, 32).toImage(), own);
        QCOMPARE(QMessageBox().windowIcon().pixmap(32, 32).toImage(), own);
        // Attached before any window is closed, so the count covers both closings: zero after the
        // other window and one after the main window.
        QSignalSpy ended(&app, &TApplication::Terminated);
        other->Show();
        other->Close();
        QCOMPARE(ended.count(), 0);
        QVERIFY(!other->isVisible());
        QCOMPARE(app.Forms().size(), std::size_t(2)); // hidden, not destroyed
        main->Show();
        main->Close();
        QCOMPARE(ended.count(), 1);
        // The title also becomes the main window's icon text, and this still works after that
        // window has been closed.
        app.SetTitle(QStringLiteral("Кварлет   1:02:03"));
        QCOMPARE(main->windowIconText(), QStringLiteral("Кварлет   1:02:03"));
    }
    Application = previous;
}

// Supplies the main routine with a QApplication, which the widgets need. The moc file has to be
// included below because the test class is declared in this source file and not in a header.
QTEST_MAIN(ToolkitTest)
#include "test_toolkit.moc"
