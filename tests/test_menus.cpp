// The picture menus of the title bar and the hover feedback, through real mouse moves and clicks.
#include "Controls.h"
#include "Program.h"
#include "TApplication.h"
#include "TShellListView.h"
#include "Unit1.h"
#include "Unit2.h"
#include "Unit7.h"

#include <QSignalSpy>
#include <QTest>
#include <QTimer>

namespace {

// Returns the numbers in ascending order, so the tests can compare against fixed lists.
// isVisible() is also false for a picture whose parent is hidden, so the form must be on screen
// first, which init() sees to. The lookup result is used without a null check: each of Image7 to
// Image20 has to exist on Form1.
QStringList ShownMenuPictures()
{
    QStringList shown;
    for (int i = 7; i <= 20; ++i)
        if (Form1->findChild<QWidget*>(QStringLiteral("Image%1").arg(i))->isVisible())
            shown << QString::number(i);
    return shown;
}

// Moves onto a point of the window twice: the first move may show a lit picture there, the
// second then reaches it, as a real mouse does.
void Hover(QPoint p)
{
    MoveMouse(Form1, p);
    // The step of one pixel makes this a real move. The pointer ends at p + (1, 0), so a click at
    // either point still falls on the same item.
    MoveMouse(Form1, p + QPoint(1, 0));
}

// Silver is the resting colour of the tab captions and white their lit one; red is the lit search
// button, black the same button put out.
const QColor kSilver(0xC0, 0xC0, 0xC0);
const QColor kWhite(0xFF, 0xFF, 0xFF);
const QColor kRed(0xFF, 0, 0);
const QColor kBlack(0, 0, 0);

} // namespace

// Each test opens a menu by clicking its caption label, moves the pointer over the form and
// compares the whole set of visible pictures. One comparison therefore shows both what lit up and
// what went out. The pictures that stay in each list of a menu are the menu itself; the ones that
// come and go are its lit items.
class MenusTest : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        // cleanup() has already emptied the pointer, so two fixtures never live at once.
        program = std::make_unique<ProgramFixture>();
        ShowAndExpose(Form1);
    }
    // Qt Test calls this after a failed test too, so no menu or window state leaks into the next
    // one.
    void cleanup() { program.reset(); }

    void fileMenuLightsAndCloses();
    void viewMenuItemsLightAndSetTheViewStyle();
    void captionReopensItsOwnMenuUnlit();
    void oneMenuAtATime();
    void aboutItemsOpenTheirWindowsAndCloseTheMenu();
    void hoverPutsOutOrClosesMenus();
    void clicksThatLeaveAMenuOpen();
    void tabCaptionsAndSearchButtonHover();

private:
    std::unique_ptr<ProgramFixture> program;
};

void MenusTest::fileMenuLightsAndCloses()
{
    // A spy records only what is emitted after its construction, so it has to stand before the
    // clicks.
    QSignalSpy ended(Application, &TApplication::Terminated);
    ClickMouse(Element<TLabel>(Form1, "Label3"));
    QCOMPARE(ShownMenuPictures(), QStringList{"7"});
    Hover(QPoint(60, 30));
    QCOMPARE(ShownMenuPictures(), QStringList({"7", "8"}));
    ClickMouse(Form1, Qt::LeftButton, QPoint(60, 30));
    QCOMPARE(ended.count(), 1);
}

void MenusTest::viewMenuItemsLightAndSetTheViewStyle()
{
    ClickMouse(Element<TLabel>(Form1, "Label4"));
    // These four stay for as long as the menu is open. The items at y = 30, 50 and 72 add 11, 13
    // and 15 respectively.
    QCOMPARE(ShownMenuPictures(), QStringList({"9", "10", "12", "14"}));
    Hover(QPoint(120, 30)); // "Плитка"
    QCOMPARE(ShownMenuPictures(), QStringList({"9", "10", "11", "12", "14"}));
    // Down into "Список", below the lit picture's edge: for one move both are lit.
    MoveMouse(Form1, QPoint(120, 50));
    QCOMPARE(ShownMenuPictures(), QStringList({"9", "10", "11", "12", "13", "14"}));
    // One more move inside the same row is enough to put picture 11 out.
    MoveMouse(Form1, QPoint(121, 50));
    QCOMPARE(ShownMenuPictures(), QStringList({"9", "10", "12", "13", "14"}));
    ClickMouse(Form1, Qt::LeftButton, QPoint(121, 50));
    QCOMPARE(Element<TShellListView>(Form1, "ShellListView1")->ViewStyle(), TShellListView::vsList);
    QCOMPARE(ShownMenuPictures(), QStringList({"9", "10", "12", "13", "14"})); // stays open, lit
    Hover(QPoint(120, 72)); // "Таблиця"
    QCOMPARE(ShownMenuPictures(), QStringList({"9", "10", "12", "14", "15"}));
    ClickMouse(Form1, Qt::LeftButton, QPoint(121, 72));
    QCOMPARE(Element<TShellListView>(Form1, "ShellListView1")->ViewStyle(), TShellListView::vsReport);
    Hover(QPoint(120, 30));
    ClickMouse(Form1, Qt::LeftButton, QPoint(121, 30));
    // The style was just confirmed as vsReport, so this passes only if the last click really
    // changed it.
    QCOMPARE(Element<TShellListView>(Form1, "ShellListView1")->ViewStyle(), TShellListView::vsIcon);
}

void MenusTest::captionReopensItsOwnMenuUnlit()
{
    ClickMouse(Element<TLabel>(Form1, "Label4"));
    Hover(QPoint(120, 30));
    // Without a lit item first, the final comparison would prove nothing about putting it out.
    QVERIFY(Element<TImage>(Form1, "Image11")->isVisible());
    ClickMouse(Element<TLabel>(Form1, "Label4"));
    QCOMPARE(ShownMenuPictures(), QStringList({"9", "10", "12", "14"}));
}

void MenusTest::oneMenuAtATime()
{
    ClickMouse(Element<TLabel>(Form1, "Label3"));
    ClickMouse(Element<TLabel>(Form1, "Label5"));
    // Each list holds the new menu's pictures only, so it also proves that the previous menu has
    // closed.
    QCOMPARE(ShownMenuPictures(), QStringList({"16", "17", "19"}));
    ClickMouse(Element<TLabel>(Form1, "Label4"));
    QCOMPARE(ShownMenuPictures(), QStringList({"9", "10", "12", "14"}));
    ClickMouse(Element<TLabel>(Form1, "Label3"));
    QCOMPARE(ShownMenuPictures(), QStringList{"7"});
}

void MenusTest::aboutItemsOpenTheirWindowsAndCloseTheMenu()
{
    // The y coordinate tells the two items apart: 30 expects lit picture 18 and AboutBox, 50
    // expects 20 and AboutBox1.
    for (const QPoint item : {QPoint(300, 30), QPoint(300, 50)}) {
        ClickMouse(Element<TLabel>(Form1, "Label5"));
        Hover(item);
        QCOMPARE(ShownMenuPictures(), item.y() == 30 ? QStringList({"16", "17", "18", "19"}) : QStringList({"16", "17", "19", "20"}));
        bool wasModal = false;
        QWidget* shown = nullptr;
        QTimer closer; // waits for the modal window, then closes it as its button would
        connect(&closer, &QTimer::timeout, [&] {
            // Null until the modal window is up; the lambda then returns and tries again at the
            // next 10 ms tick.
            shown = QApplication::activeModalWidget();
            if (!shown)
                return;
            // Stopped before Close(), so that no later tick runs this again.
            closer.stop();
            // Must be read before Close(), after which the window is no longer visible.
            wasModal = shown->isVisible() && shown->isModal();
            static_cast<TForm*>(shown)->Close();
        });
        // Started before the click because the modal window opens and closes within it; the checks
        // below read what the timer has recorded by then.
        closer.start(10);
        ClickMouse(Form1, Qt::LeftButton, item);
        QVERIFY(wasModal);
        // If no window appeared, the check of wasModal has already left the test, so shown is not
        // null here. The form object has to outlive its Close() for its name to be read.
        QCOMPARE(shown->objectName(), item.y() == 30 ? QStringLiteral("AboutBox") : QStringLiteral("AboutBox1"));
        QVERIFY(ShownMenuPictures().isEmpty());
    }
}

void MenusTest::hoverPutsOutOrClosesMenus()
{
    ClickMouse(Element<TLabel>(Form1, "Label5"));
    Hover(QPoint(300, 30));
    QVERIFY(Element<TImage>(Form1, "Image18")->isVisible());
    MoveMouse(Form1, QPoint(450, 10)); // up onto the title bar: still lit
    QCOMPARE(ShownMenuPictures(), QStringList({"16", "17", "18", "19"}));
    MoveMouse(Form1, QPoint(300, 205)); // the background: put out, menu open
    QCOMPARE(ShownMenuPictures(), QStringList({"16", "17", "19"}));
    // Lights the second item, so that the tab strip has something to put out.
    Hover(QPoint(300, 50));
    MoveMouse(Form1, QPoint(500, 70)); // the tab strip
    QCOMPARE(ShownMenuPictures(), QStringList({"16", "17", "19"}));
    MoveMouse(Element<TShellListView>(Form1, "ShellListView1")); // the list closes the menu
    QVERIFY(ShownMenuPictures().isEmpty());
}

void MenusTest::clicksThatLeaveAMenuOpen()
{
    // Has to exist before the clicks, as one of them raises a message box.
    BoxRecorder rec;
    ClickMouse(Element<TLabel>(Form1, "Label4"));
    // The menu is not reopened inside the loop, so every click in turn must leave exactly these
    // pictures.
    const QStringList open = ShownMenuPictures();
    for (QWidget* w : QList<QWidget*>{Element<TImage>(Form1, "Image6"), Element<TEdit>(Form1, "Edit1"), Element<TLabel>(Form1, "Label7"), Element<TImage>(Form1, "Image43"), Element<TLabel>(Form1, "Label6")}) {
        ClickMouse(w);
        QCOMPARE(ShownMenuPictures(), open);
    }
    QCOMPARE(rec.boxes.size(), std::size_t(1)); // the title-bar icon's message
    QCOMPARE(rec.boxes[0].kind, TMsgKind::Plain);
    ClickMouse(Element<TSpeedButton>(Form1, "SpeedButton1"));
    QCOMPARE(ShownMenuPictures(), open);
    QVERIFY(Form7->isVisible());
    // Put away before the clicks on Form1 go on.
    Form7->hide();
    ClickMouse(Element<TGroupBox>(Form1, "GroupBox3"), Qt::LeftButton, QPoint(5, 10)); // bare surface of the icon panel
    QVERIFY(ShownMenuPictures().isEmpty());
    const QList<QPair<QWidget*, QPoint>> closers = {{Element<TImage>(Form1, "Image40"), QPoint(272, 111)}, {Element<TImage>(Form1, "Image45"), QPoint(300, 24)},
                                                    {Element<TImage>(Form1, "Image4"), QPoint(14, 200)},   {Element<TImage>(Form1, "Image3"), QPoint(450, 25)},
                                                    {Element<TGroupBox>(Form1, "GroupBox1"), QPoint(490, 108)}, {Element<TImage>(Form1, "Image1"), QPoint(470, 30)}};
    for (const auto& [w, at] : closers) {
        ClickMouse(Element<TLabel>(Form1, "Label4"));
        // Confirms that the menu was reopened; otherwise a closer that does nothing could pass on
        // an already closed menu.
        QVERIFY(!ShownMenuPictures().isEmpty());
        ClickMouse(w, Qt::LeftButton, at);
        // All six closers share this line, so the message names the one that failed.
        QVERIFY2(ShownMenuPictures().isEmpty(), qPrintable(w->objectName()));
    }
}

void MenusTest::tabCaptionsAndSearchButtonHover()
{
    MoveMouse(Element<TLabel>(Form1, "Label1"));
    QCOMPARE(Element<TLabel>(Form1, "Label1")->FontColor(), kWhite);
    MoveMouse(Form1, QPoint(450, 10)); // left towards the title bar: stays white
    QCOMPARE(Element<TLabel>(Form1, "Label1")->FontColor(), kWhite);
    MoveMouse(Element<TLabel>(Form1, "Label2"));
    QCOMPARE(Element<TLabel>(Form1, "Label2")->FontColor(), kWhite);
    // Label1 is still white although the pointer has since been on Label2, so one move here has to
    // reset both captions.
    MoveMouse(Form1, QPoint(500, 70)); // the tab strip puts both back
    QCOMPARE(Element<TLabel>(Form1, "Label1")->FontColor(), kSilver);
    QCOMPARE(Element<TLabel>(Form1, "Label2")->FontColor(), kSilver);

    for (QWidget* reset : QList<QWidget*>{Element<TImage>(Form1, "Image45"), Element<TLabel>(Form1, "Label7"), Element<TImage>(Form1, "Image46"), Element<TImage>(Form1, "Image4"), Element<TShellListView>(Form1, "ShellListView1")}) {
        MoveMouse(Element<TSpeedButton>(Form1, "SpeedButton1"));
        QCOMPARE(Element<TSpeedButton>(Form1, "SpeedButton1")->FontColor(), kRed);
        MoveMouse(Form1, QPoint(300, 205)); // a jump onto the background keeps it red
        QCOMPARE(Element<TSpeedButton>(Form1, "SpeedButton1")->FontColor(), kRed);
        // The pointer comes from the background, so it is entering this element, not leaving the
        // button, that turns the caption black.
        MoveMouse(reset);
        QVERIFY2(Element<TSpeedButton>(Form1, "SpeedButton1")->FontColor() == kBlack, qPrintable(reset->objectName()));
    }
    MoveMouse(Element<TSpeedButton>(Form1, "SpeedButton1"));
    ClickMouse(Element<TSpeedButton>(Form1, "SpeedButton30"), Qt::RightButton); // any highlight resets it
    QCOMPARE(Element<TSpeedButton>(Form1, "SpeedButton1")->FontColor(), kBlack);
}

// Supplies main() with a QApplication. The moc output is included below because the Q_OBJECT class
// is declared in a .cpp file.
QTEST_MAIN(MenusTest)
#include "test_menus.moc"
