// The fifteen destinations and the navigation commands, through real mouse input on the window.
#include "Controls.h"
#include "Destinations.h"
#include "Program.h"
#include "TApplication.h"
#include "TShellListView.h"
#include "Unit1.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

namespace {

// Caption colours of the navigation buttons: blue marks the highlighted one, black the others.
const QColor kBlack(0, 0, 0);
const QColor kBlue(0, 0, 255);

// A home, XDG folders and fixed system folders of our own, so that every row resolves.
class FakeSystem {
public:
    // Folders come first, then the environment, then the prefix, so that nothing points at a
    // folder that is not there yet. The six variables belong to the whole process, and each new
    // FakeSystem overwrites them with its own temporary paths.
    FakeSystem()
    {
        const QString r = dir.path();
        // mkpath creates missing parents too, so home, etc and usr need no entries of their own.
        // The trash gets both files and info, the pair that the desktop trash layout consists of.
        for (const char* sub : {"home/Documents", "home/Desktop", "home/.local/share/Trash/files", "home/.local/share/Trash/info",
                                "home/.config", "etc/xdg/autostart", "usr/share/icons", "usr/share/sounds",
                                "usr/share/backgrounds", "usr/share/applications", "opt", "run"})
            QDir().mkpath(r + QLatin1Char('/') + QLatin1String(sub));
        // Lies in the folder that XDG_CONFIG_HOME names below. $HOME is written literally and is
        // replaced by whoever reads the file, so Desktop ends up as home/Desktop inside the
        // temporary folder.
        QFile dirs(r + QStringLiteral("/home/.config/user-dirs.dirs"));
        if (dirs.open(QIODevice::WriteOnly))
            dirs.write("XDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_DOCUMENTS_DIR=\"$HOME/Documents\"\n");
        // Flushes the text to disk before anything looks up the desktop or documents folder.
        dirs.close();
        touch(QStringLiteral("usr/share/icons/a-theme.txt"));
        touch(QStringLiteral("usr/share/sounds/ding.oga"));
        touch(QStringLiteral("opt/readme.txt"));
        qputenv("HOME", (r + QStringLiteral("/home")).toUtf8());
        qputenv("XDG_DATA_HOME", (r + QStringLiteral("/home/.local/share")).toUtf8());
        qputenv("XDG_CONFIG_HOME", (r + QStringLiteral("/home/.config")).toUtf8());
        qputenv("XDG_CONFIG_DIRS", (r + QStringLiteral("/etc/xdg")).toUtf8());
        qputenv("XDG_DATA_DIRS", (r + QStringLiteral("/usr/share")).toUtf8());
        qputenv("XDG_RUNTIME_DIR", (r + QStringLiteral("/run")).toUtf8());
        // Environment variables cannot move fixed folders such as /opt, so those are redirected by
        // a prefix. It carries no trailing slash.
        SetSystemFolderPrefix(r);
    }
    // The body runs before the members are destroyed, so the prefix is cleared while the temporary
    // folder still exists.
    ~FakeSystem() { SetSystemFolderPrefix(QString()); }
    // Creates or empties a file given relative to the temporary folder. The parent folder has to
    // exist, since opening a file does not create it; if opening fails, nothing is written and
    // nothing is reported.
    void touch(const QString& rel)
    {
        QFile f(dir.path() + QLatin1Char('/') + rel);
        if (f.open(QIODevice::WriteOnly))
            f.write("x");
    }
    // Deletes the folder with all its contents, which is how the tests make a destination fail. An
    // empty rel would delete the whole tree.
    void remove(const QString& rel) { QDir(dir.path() + QLatin1Char('/') + rel).removeRecursively(); }
    // Removes itself from disk on destruction, along with the files the tests have added.
    QTemporaryDir dir;
};

// Null if the form has no button of that name; catalogueIsConsistent() checks this for every row,
// the other tests take it for granted.
TSpeedButton* Button(const Destination& d) { return Form1->findChild<TSpeedButton*>(QLatin1String(d.Button)); }

// Searches the whole form, including the buttons of the hidden tab, so a highlight left behind on
// the other group is found too. The order is that of the object tree; the tests expect a single
// name.
QStringList BlueButtons()
{
    QStringList blue;
    for (TSpeedButton* b : Form1->findChildren<TSpeedButton*>())
        if (b->FontColor() == kBlue)
            blue << b->objectName();
    return blue;
}

QStringList PressedButtons()
{
    QStringList down;
    for (TSpeedButton* b : Form1->findChildren<TSpeedButton*>())
        if (b->Down())
            down << b->objectName();
    // Sorted as text so that two pressed buttons compare in a fixed order: SpeedButton33 comes
    // before SpeedButton9.
    down.sort();
    return down;
}

// Collects every visible destination icon instead of checking just the expected one, so an old
// icon that was not hidden shows up as a second entry.
QStringList VisibleIcons()
{
    QStringList shown;
    for (int i : {25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 43, 44})
        if (Form1->findChild<QWidget*>(QStringLiteral("Image%1").arg(i))->isVisible())
            shown << QStringLiteral("Image%1").arg(i);
    return shown;
}

// A button on the hidden tab cannot be hit by the mouse, so tests that click a row's button bring
// its group forward first: Label1 shows System, Label2 Environment.
void ShowTabOf(const Destination& d)
{
    ClickMouse(d.Group == TGroup::System ? static_cast<QWidget*>(Element<TLabel>(Form1, "Label1")) : Element<TLabel>(Form1, "Label2"));
}

// Right click on "Файл", then a left click on the item in the popup menu's own window.
void ChooseFromMenu(const Destination& d)
{
    TPopupMenu* menu = Element<TPopupMenu>(Form1, "PopupMenu1");
    ClickMouse(Element<TLabel>(Form1, "Label3"), Qt::RightButton);
    // The popup may take a few turns of the event loop to appear. On a timeout the macro returns
    // from this helper only; the calling test goes on, already marked as failed.
    QTRY_VERIFY(menu->isVisible());
    QAction* item = Form1->findChild<QAction*>(QLatin1String(d.MenuItem));
    // Item rectangles are in the menu's own coordinates and are dependable once it has been laid
    // out, hence after the wait.
    const QRect r = menu->actionGeometry(item);
    // The popup is a window of its own, so its events go to its own handle and not to Form1. The
    // move comes first to make the item current, as a real pointer would.
    QTest::mouseMove(menu->windowHandle(), r.center());
    QTest::mouseClick(menu->windowHandle(), Qt::LeftButton, Qt::NoModifier, r.center());
    // Callers check the result at once, so the menu has to be gone before this returns.
    QTRY_VERIFY(!menu->isVisible());
}

// A left click drops the picture menu, Image7; the right click in ChooseFromMenu() opens
// PopupMenu1 from the same label.
void OpenFileMenu() { ClickMouse(Element<TLabel>(Form1, "Label3")); }

} // namespace

// The tests keep three states apart: the destination shown (list root, icon, path line and
// caption), the blue highlight, and the pressed button of each group. A left click on a button
// moves all three. A menu item moves the first two. A right or middle release moves the highlight
// alone. When the folder is missing, a button still moves highlight and pressed state, while a
// menu item moves nothing.
class NavigationTest : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        // The fake folders must be in place before the program is built, so that it never sees the
        // real ones.
        fake = std::make_unique<FakeSystem>();
        program = std::make_unique<ProgramFixture>();
        ShowAndExpose(Form1);
    }
    void cleanup()
    {
        // The reverse of init(): the program goes while its folders and the prefix are still
        // there.
        program.reset();
        fake.reset();
    }

    void catalogueIsConsistent();
    void everyRowFromButtonAndMenu_data();
    void everyRowFromButtonAndMenu();
    void shownDestinationAgainIsNotReread();
    void firstCommandMyComputerKeepsTheList();
    void nonClicksMoveOnlyTheHighlight();
    void pressedButtonsOfBothGroupsSurviveTabSwitches();
    void menuMovesHighlightButNotPressedState();
    void failingRootFromButton();
    void failingRootFromMenu();
    void tabsSwitchOnlyTheGroup();
    void captionUnderTheIconIsReadable();
    void rightAndMiddleReleasesActUnderThePointer_data();
    void rightAndMiddleReleasesActUnderThePointer();
    void hoverFaceGoesBackAfterAMenuItem();
    void viewChoicesKeepTheFocusInTheList();

private:
    // Declared before program, so that even plain member destruction would take the program down
    // first.
    std::unique_ptr<FakeSystem> fake;
    std::unique_ptr<ProgramFixture> program;
};

// Checks every catalogue row against the form: that the named button and menu item exist and that
// their texts, hint, place, parent and cursor agree with the row. The other tests use rows without
// checking these links again.
void NavigationTest::catalogueIsConsistent()
{
    QSet<QString> buttons, items, icons;
    for (const Destination& d : Destinations) {
        TSpeedButton* b = Button(d);
        QVERIFY2(b, d.Button);
        QAction* item = Form1->findChild<QAction*>(QLatin1String(d.MenuItem));
        QVERIFY2(item, d.MenuItem);
        QCOMPARE(item->text(), QString::fromUtf8(d.Caption));
        QCOMPARE(b->text(), QString::fromUtf8(d.Caption));
        QCOMPARE(b->toolTip(), QString::fromUtf8(d.Hint));
        // Positions count from 1 over all actions of the menu. A missing item gives -1 + 1 = 0.
        QCOMPARE(Element<TPopupMenu>(Form1, "PopupMenu1")->actions().indexOf(item) + 1, d.MenuPosition);
        // Rows and columns count from 1 on a grid of 158 by 30 pixels: column 2, row 3 lies at
        // (169, 76).
        QCOMPARE(b->pos(), QPoint(11 + 158 * (d.Column - 1), 16 + 30 * (d.Row - 1)));
        QCOMPARE(b->parentWidget(), d.Group == TGroup::System ? static_cast<QWidget*>(Element<TGroupBox>(Form1, "GroupBox1")) : Element<TGroupBox>(Form1, "GroupBox2"));
        // Both group boxes use the same index, yet each keeps a pressed button of its own, as
        // pressedButtonsOfBothGroupsSurviveTabSwitches() shows.
        QCOMPARE(b->GroupIndex(), 1);
        QCOMPARE(b->cursor().shape(), Qt::PointingHandCursor);
        buttons << d.Button;
        items << d.MenuItem;
        icons << d.IconImage;
    }
    // A set drops duplicates, so two rows sharing a name would give 14 here.
    QCOMPARE(buttons.size(), 15);
    QCOMPARE(items.size(), 15);
    QCOMPARE(icons.size(), 15);
}

void NavigationTest::everyRowFromButtonAndMenu_data()
{
    QTest::addColumn<int>("row");
    // Only the index travels through the data table; the caption serves as the row's name in the
    // test output.
    for (int i = 0; i < 15; ++i)
        QTest::newRow(Destinations[std::size_t(i)].Caption) << i;
}

void NavigationTest::everyRowFromButtonAndMenu()
{
    QFETCH(int, row);
    const Destination& d = Destinations[std::size_t(row)];
    // The next row, wrapping round: row 14 is paired with row 0. It is never the same row, so
    // going back to d is a real change.
    const Destination& other = Destinations[std::size_t((row + 1) % 15)];
    BoxRecorder rec;
    // A failed check inside the lambda leaves only the lambda; the test carries on, but counts as
    // failed.
    auto checkShown = [&](const Destination& x) {
        // A message box means that setting the folder failed, and its text explains why. The
        // condition keeps front() from being called on an empty list.
        QVERIFY2(rec.boxes.empty(), rec.boxes.empty() ? "" : qPrintable(rec.boxes.front().text));
        QCOMPARE(Element<TShellListView>(Form1, "ShellListView1")->Root(), x.Root());
        QCOMPARE(VisibleIcons(), QStringList{QLatin1String(x.IconImage)});
        QCOMPARE(Element<TEdit>(Form1, "Edit1")->text(), x.PathText());
        QCOMPARE(Element<TLabel>(Form1, "Label6")->text(), QString::fromUtf8(x.IconCaption));
        // Any successful navigation closes the File drop-down, which is why it is opened before
        // the commands.
        QVERIFY(!Element<TImage>(Form1, "Image7")->isVisible());
        QCOMPARE(BlueButtons(), QStringList{QLatin1String(x.Button)});
    };

    // By the button, with the File menu open.
    ShowTabOf(d);
    OpenFileMenu();
    QVERIFY(Element<TImage>(Form1, "Image7")->isVisible());
    ClickMouse(Button(d));
    checkShown(d);
    QVERIFY(Button(d)->Down());

    // Another destination, then back to this one by the menu from the other group's tab.
    ShowTabOf(other);
    ClickMouse(Button(other));
    checkShown(other);
    // Row 9 belongs to Environment and row 0 to System, so d's own group is hidden and the menu
    // command has to bring it forward itself.
    ShowTabOf(d.Group == TGroup::System ? Destinations[9] : Destinations[0]);
    OpenFileMenu();
    ChooseFromMenu(d);
    checkShown(d);
    // Each group is a box of buttons with its own tab picture. All four are checked, since the two
    // pairs must switch together.
    QCOMPARE(Element<TGroupBox>(Form1, "GroupBox1")->isVisible(), d.Group == TGroup::System);
    QCOMPARE(Element<TGroupBox>(Form1, "GroupBox2")->isVisible(), d.Group == TGroup::Environment);
    QCOMPARE(Element<TImage>(Form1, "Image1")->isVisible(), d.Group == TGroup::System);
    QCOMPARE(Element<TImage>(Form1, "Image2")->isVisible(), d.Group == TGroup::Environment);
}

void NavigationTest::shownDestinationAgainIsNotReread()
{
    const Destination& sounds = Destinations[7];
    ClickMouse(Button(sounds));
    auto* list = Element<TShellListView>(Form1, "ShellListView1");
    // Taken after the first visit; the same destination again must leave both numbers alone.
    const int fills = list->FillCount();
    const int items = list->ItemCount();
    // Makes a second reading visible in the item count as well as in the fill count.
    fake->touch(QStringLiteral("usr/share/sounds/new.oga"));
    OpenFileMenu();
    ClickMouse(Button(sounds));
    QCOMPARE(list->FillCount(), fills);
    QCOMPARE(list->ItemCount(), items); // the new file does not appear
    QVERIFY(!Element<TImage>(Form1, "Image7")->isVisible());
    QVERIFY(Button(sounds)->Down()); // clicking the pressed button keeps it pressed

    // After another destination the same one is read again.
    ClickMouse(Button(Destinations[6]));
    // Row 6 was shown in between, so this click does read the folder and finds the one file added
    // above.
    ClickMouse(Button(sounds));
    QCOMPARE(list->ItemCount(), items + 1);

    // A double click acts as two clicks.
    ClickMouse(Button(Destinations[6]));
    const int before = list->FillCount();
    // Sent to the form's window, as real input is, so the button's centre has to be converted to
    // form coordinates.
    QTest::mouseDClick(Form1->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                       Button(sounds)->mapTo(Form1, Button(sounds)->rect().center()));
    // The first click reads the folder; the second finds it already shown and reads nothing, so
    // the count grows by one and not by two.
    QCOMPARE(list->FillCount(), before + 1);
    QCOMPARE(list->Root(), sounds.Root());
}

void NavigationTest::firstCommandMyComputerKeepsTheList()
{
    auto* list = Element<TShellListView>(Form1, "ShellListView1");
    // Counted before any command: the list has had its starting content since the program came up.
    const int fills = list->FillCount();
    ClickMouse(Element<TLabel>(Form1, "Label2"));
    ClickMouse(Element<TSpeedButton>(Form1, "SpeedButton7"));
    // The list already shows this destination, so the command fills nothing, yet it still has to
    // set the icon, the path line and the caption.
    QCOMPARE(list->FillCount(), fills);
    QCOMPARE(VisibleIcons(), QStringList{"Image28"});
    QCOMPARE(Element<TEdit>(Form1, "Edit1")->text(), QStringLiteral("Мій компютер"));
    QCOMPARE(Element<TLabel>(Form1, "Label6")->text(), QStringLiteral("Мій компютер"));
}

void NavigationTest::nonClicksMoveOnlyTheHighlight()
{
    // Gives the test a shown root and a pressed button that the other clicks could wrongly change.
    ClickMouse(Element<TSpeedButton>(Form1, "SpeedButton33")); // Курсори, pressed and shown
    const QString root = Element<TShellListView>(Form1, "ShellListView1")->Root();
    for (Qt::MouseButton button : {Qt::RightButton, Qt::MiddleButton}) {
        ClickMouse(Element<TSpeedButton>(Form1, "SpeedButton28"), button);
        QCOMPARE(BlueButtons(), QStringList{"SpeedButton28"});
        QCOMPARE(PressedButtons(), QStringList{"SpeedButton33"});
        QCOMPARE(Element<TShellListView>(Form1, "ShellListView1")->Root(), root);
    }
    // Left press on Шрифти, released outside it.
    MoveMouse(Element<TSpeedButton>(Form1, "SpeedButton30"));
    // Press and release are sent separately, with a move between them, so that the release falls
    // outside the button.
    PressMouse(Element<TSpeedButton>(Form1, "SpeedButton30"));
    MoveMouse(Form1, QPoint(400, 300));
    ReleaseMouse(Form1, Qt::LeftButton, QPoint(400, 300));
    // The release still moves the highlight to the pressed button, but it is no click, so neither
    // the pressed state nor the list follows.
    QCOMPARE(BlueButtons(), QStringList{"SpeedButton30"});
    QCOMPARE(PressedButtons(), QStringList{"SpeedButton33"});
    QCOMPARE(Element<TShellListView>(Form1, "ShellListView1")->Root(), root);
    QCOMPARE(Element<TEdit>(Form1, "Edit1")->text(), Destinations[6].PathText());
}

void NavigationTest::pressedButtonsOfBothGroupsSurviveTabSwitches()
{
    ClickMouse(Element<TSpeedButton>(Form1, "SpeedButton33")); // Курсори
    ClickMouse(Element<TLabel>(Form1, "Label2"));
    ClickMouse(Element<TSpeedButton>(Form1, "SpeedButton9")); // Корзина
    // SpeedButton9 lies in the other group, so pressing it does not release SpeedButton33.
    QCOMPARE(PressedButtons(), QStringList({"SpeedButton33", "SpeedButton9"}));
    ClickMouse(Element<TLabel>(Form1, "Label1"));
    QVERIFY(Element<TSpeedButton>(Form1, "SpeedButton33")->Down());
    // Down but no longer blue: there is one highlight for the whole form, and the later click took
    // it to the other group.
    QCOMPARE(Element<TSpeedButton>(Form1, "SpeedButton33")->FontColor(), kBlack);
    QCOMPARE(BlueButtons(), QStringList{"SpeedButton9"});
}

void NavigationTest::menuMovesHighlightButNotPressedState()
{
    ClickMouse(Element<TSpeedButton>(Form1, "SpeedButton33")); // Курсори pressed
    ChooseFromMenu(Destinations[5]); // Шрифти from the menu
    QCOMPARE(BlueButtons(), QStringList{"SpeedButton30"});
    // The list now shows this row, but a menu command does not press the row's button;
    // SpeedButton33 stays down although its destination is no longer shown.
    QVERIFY(!Element<TSpeedButton>(Form1, "SpeedButton30")->Down());
    QCOMPARE(PressedButtons(), QStringList{"SpeedButton33"});
    // Some roots are names and not paths, so this one does not depend on the fake folders.
    QCOMPARE(Element<TShellListView>(Form1, "ShellListView1")->Root(), QStringLiteral("rfFonts"));
    // An Environment item switches the group.
    ChooseFromMenu(Destinations[14]);
    QVERIFY(Element<TGroupBox>(Form1, "GroupBox2")->isVisible() && !Element<TGroupBox>(Form1, "GroupBox1")->isVisible());
    // Switching the group by a menu item does not touch the pressed state either.
    QCOMPARE(PressedButtons(), QStringList{"SpeedButton33"});
}

void NavigationTest::failingRootFromButton()
{
    ClickMouse(Element<TSpeedButton>(Form1, "SpeedButton33")); // Курсори shown and pressed
    // Removed while the program is running: the row resolved at start and fails only when it is
    // chosen.
    fake->remove(QStringLiteral("usr/share/sounds"));
    // Taken before the failing click, to prove that the old list is still there entry for entry
    // and not merely under the old root.
    const QStringList items = Element<TShellListView>(Form1, "ShellListView1")->ItemNames();
    OpenFileMenu();
    BoxRecorder rec;
    ClickMouse(Element<TSpeedButton>(Form1, "SpeedButton28")); // Звуки: its folder is gone
    QCOMPARE(rec.boxes.size(), std::size_t(1));
    QCOMPARE(rec.boxes[0].kind, TMsgKind::Error);
    QCOMPARE(rec.boxes[0].text, QStringLiteral("Error setting path: \"%1\"").arg(Destinations[7].Root()));
    // The mouse-up and the group rule have run; nothing else changed.
    QCOMPARE(BlueButtons(), QStringList{"SpeedButton28"});
    QCOMPARE(PressedButtons(), QStringList{"SpeedButton28"});
    // Row 6, Курсори, is still the one shown: the root, the entries, the icon, the path line and
    // the caption all belong to it, although the highlight and the pressed state have moved on to
    // row 7.
    QCOMPARE(Element<TShellListView>(Form1, "ShellListView1")->Root(), Destinations[6].Root());
    QCOMPARE(Element<TShellListView>(Form1, "ShellListView1")->ItemNames(), items);
    QCOMPARE(VisibleIcons(), QStringList{"Image33"});
    QCOMPARE(Element<TEdit>(Form1, "Edit1")->text(), Destinations[6].PathText());
    QCOMPARE(Element<TLabel>(Form1, "Label6")->text(), QStringLiteral("Курсори"));
    QVERIFY(Element<TImage>(Form1, "Image7")->isVisible()); // the open drop-down stays open
}

void NavigationTest::failingRootFromMenu()
{
    ClickMouse(Element<TSpeedButton>(Form1, "SpeedButton33"));
    fake->remove(QStringLiteral("opt"));
    BoxRecorder rec;
    // An Environment row chosen while the System tab is in front, so an unwanted switch of the
    // group would be noticed below.
    ChooseFromMenu(Destinations[13]); // Папка: Program Files, an Environment row
    QCOMPARE(rec.boxes.size(), std::size_t(1));
    QCOMPARE(rec.boxes[0].text, QStringLiteral("Error setting path: \"%1\"").arg(Destinations[13].Root()));
    // Unlike the failing button, a menu item has no mouse-up or group rule of its own, so even the
    // highlight stays where it was.
    QCOMPARE(BlueButtons(), QStringList{"SpeedButton33"});
    QVERIFY(Element<TGroupBox>(Form1, "GroupBox1")->isVisible() && !Element<TGroupBox>(Form1, "GroupBox2")->isVisible());
    QCOMPARE(Element<TShellListView>(Form1, "ShellListView1")->Root(), Destinations[6].Root());
}

void NavigationTest::tabsSwitchOnlyTheGroup()
{
    ClickMouse(Element<TSpeedButton>(Form1, "SpeedButton27"));
    const QString root = Element<TShellListView>(Form1, "ShellListView1")->Root();
    // Opened so that the tab click has a menu to close.
    OpenFileMenu();
    ClickMouse(Element<TLabel>(Form1, "Label2"));
    QVERIFY(Element<TGroupBox>(Form1, "GroupBox2")->isVisible() && Element<TImage>(Form1, "Image2")->isVisible());
    QVERIFY(!Element<TGroupBox>(Form1, "GroupBox1")->isVisible() && !Element<TImage>(Form1, "Image1")->isVisible());
    QVERIFY(!Element<TImage>(Form1, "Image7")->isVisible());
    QCOMPARE(Element<TShellListView>(Form1, "ShellListView1")->Root(), root);
    // The button is hidden with its group by now but keeps both highlight and pressed state, ready
    // for when the tab comes back.
    QCOMPARE(BlueButtons(), QStringList{"SpeedButton27"});
    QCOMPARE(PressedButtons(), QStringList{"SpeedButton27"});
    ClickMouse(Element<TLabel>(Form1, "Label1"));
    QVERIFY(Element<TGroupBox>(Form1, "GroupBox1")->isVisible() && !Element<TGroupBox>(Form1, "GroupBox2")->isVisible());
}

void NavigationTest::captionUnderTheIconIsReadable()
{
    auto* label = Element<TLabel>(Form1, "Label6");
    // An opaque background of its own keeps the black text legible over whatever lies behind the
    // label; word wrap lets a long caption run onto further lines.
    QCOMPARE(label->Color(), QColor(0xC0, 0xC0, 0xC0));
    QVERIFY(!label->Transparent());
    QCOMPARE(label->FontColor(), kBlack);
    QVERIFY(label->wordWrap());
}

void NavigationTest::rightAndMiddleReleasesActUnderThePointer_data()
{
    QTest::addColumn<int>("buttonCode");
    QTest::newRow("right") << int(Qt::RightButton);
    QTest::newRow("middle") << int(Qt::MiddleButton);
}

// Neither button captures the mouse: the release acts on the element under the pointer at the
// release, and on no other.
void NavigationTest::rightAndMiddleReleasesActUnderThePointer()
{
    QFETCH(int, buttonCode);
    const auto button = Qt::MouseButton(buttonCode);
    const QPoint background(622, 150); // the bare background beside the System group
    // The pointer moves while the button is held, and the release goes to the element it has
    // reached, not to the one that was pressed.
    auto pressAndRelease = [](QWidget* from, QPoint fromAt, QWidget* to, QPoint toAt, Qt::MouseButton b) {
        MoveMouse(from, fromAt);
        PressMouse(from, b, fromAt);
        MoveMouse(to, toAt);
        ReleaseMouse(to, b, toAt);
    };
    // The starting point for the three steps below: they may move the highlight, but the pressed
    // button and the root must stay as set here.
    ClickMouse(Element<TSpeedButton>(Form1, "SpeedButton27")); // Останні файли, pressed and blue
    const QString root = Element<TShellListView>(Form1, "ShellListView1")->Root();

    // Pressed on Курсори, released over the background: Курсори does not turn blue.
    pressAndRelease(Element<TSpeedButton>(Form1, "SpeedButton33"), QPoint(-1, -1), Form1, background, button);
    QCOMPARE(BlueButtons(), QStringList{"SpeedButton27"});

    // Pressed on the background, released over Звуки: Звуки turns blue, nothing else happens.
    pressAndRelease(Form1, background, Element<TSpeedButton>(Form1, "SpeedButton28"), QPoint(-1, -1), button);
    QCOMPARE(BlueButtons(), QStringList{"SpeedButton28"});
    QCOMPARE(PressedButtons(), QStringList{"SpeedButton27"});
    QCOMPARE(Element<TShellListView>(Form1, "ShellListView1")->Root(), root);

    // Pressed on Звуки, released over Курсори: only Курсори hears it.
    pressAndRelease(Element<TSpeedButton>(Form1, "SpeedButton28"), QPoint(-1, -1), Element<TSpeedButton>(Form1, "SpeedButton33"), QPoint(-1, -1), button);
    QCOMPARE(BlueButtons(), QStringList{"SpeedButton33"});
    QCOMPARE(PressedButtons(), QStringList{"SpeedButton27"});

    // Pressed on "Файл", released over the background: no menu.
    TPopupMenu* menu = Element<TPopupMenu>(Form1, "PopupMenu1");
    pressAndRelease(Element<TLabel>(Form1, "Label3"), QPoint(-1, -1), Form1, background, button);
    // Lets the event loop run for a moment, so that a menu opened with a delay would be caught as
    // well.
    QTest::qWait(20);
    QVERIFY(!menu->isVisible());

    // Pressed on the background, released over "Файл": the right button opens the menu there.
    const QPoint onLabel(10, 6);
    pressAndRelease(Form1, background, Element<TLabel>(Form1, "Label3"), onLabel, button);
    if (button == Qt::RightButton) {
        QTRY_VERIFY(menu->isVisible());
        // The popup opens exactly where the button was released, at (10, 6) inside the label, and
        // not at the label's corner.
        QCOMPARE(menu->pos(), Element<TLabel>(Form1, "Label3")->mapToGlobal(onLabel));
        // Closed by hand, since this test chooses nothing from it.
        menu->hide();
    } else {
        QTest::qWait(20);
        QVERIFY(!menu->isVisible());
    }
}

// A System item chosen where it lies over a System button: once the pointer moves off that
// button, its face is drawn as the others' again.
void NavigationTest::hoverFaceGoesBackAfterAMenuItem()
{
    TPopupMenu* menu = Element<TPopupMenu>(Form1, "PopupMenu1");
    ClickMouse(Element<TLabel>(Form1, "Label3"), Qt::RightButton);
    QTRY_VERIFY(menu->isVisible());
    QAction* chosen = nullptr;
    TSpeedButton* below = nullptr;
    QPoint at;
    // Looks for the first item whose right end lies over a System button. The place is worked out
    // at run time because item sizes depend on the font and style. Menu and buttons are in
    // different windows, so the point goes from menu to global to button coordinates.
    for (QAction* a : menu->actions()) {
        const QRect r = menu->actionGeometry(a);
        const QPoint inItem(r.right() - 10, r.center().y());
        for (TSpeedButton* b : Element<TGroupBox>(Form1, "GroupBox1")->findChildren<TSpeedButton*>())
            if (!chosen && !a->isSeparator() && b->rect().contains(b->mapFromGlobal(menu->mapToGlobal(inItem)))) {
                chosen = a;
                below = b;
                at = inItem;
            }
    }
    // With no overlap there would be nothing to test, so that counts as a failure and not as a
    // pass.
    QVERIFY(chosen);
    QTest::mouseMove(menu->windowHandle(), at);
    QTest::mouseClick(menu->windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
    QTRY_VERIFY(!menu->isVisible());
    QVERIFY(Element<TGroupBox>(Form1, "GroupBox1")->isVisible());

    // The pointer is over the button now, as the window system reports it after the popup.
    MoveMouse(below, QPoint(20, 5));
    QTRY_VERIFY(below->underMouse());
    // Then off it, onto the background.
    MoveMouse(Form1, QPoint(622, 150));
    QTRY_VERIFY(!below->underMouse());
    // Its face (away from the caption) as an untouched button's; both are up.
    TSpeedButton* other = below == Element<TSpeedButton>(Form1, "SpeedButton35") ? Element<TSpeedButton>(Form1, "SpeedButton26") : Element<TSpeedButton>(Form1, "SpeedButton35");
    // A pressed button is drawn differently, which would spoil the comparison of the faces.
    QVERIFY(!below->Down() && !other->Down());
    const QImage a = below->grab().toImage();
    const QImage b = other->grab().toImage();
    // Two points near the left edge and one near the right, where no caption text is drawn. QColor
    // built from a pixel ignores its alpha, so only the visible colours count.
    for (const QPoint p : {QPoint(5, 8), QPoint(5, 15), QPoint(below->width() - 6, 20)})
        QCOMPARE(QColor(a.pixel(p)), QColor(b.pixel(p)));
}

// Choosing a view from the View menu while the list has the focus leaves it there: the path line
// must not take it with all its text selected, or the next Backspace would erase the path.
void NavigationTest::viewChoicesKeepTheFocusInTheList()
{
    auto* list = Element<TShellListView>(Form1, "ShellListView1");
    Form1->activateWindow();
    // focusWidget() answers only for the active window, so the checks below need the activation to
    // have arrived.
    QVERIFY(QTest::qWaitForWindowActive(Form1));
    list->setFocus();
    // The list passes the focus on to its inner view, so that is the widget to expect.
    QCOMPARE(QApplication::focusWidget(), list->View());
    const QString path = Element<TEdit>(Form1, "Edit1")->text();
    ClickMouse(Element<TLabel>(Form1, "Label4"));
    // The report item comes twice on purpose: choosing the style already in use must not move the
    // focus either.
    for (const auto& [at, style] : {std::pair{QPoint(121, 72), TShellListView::vsReport}, {QPoint(121, 72), TShellListView::vsReport},
                                    {QPoint(121, 30), TShellListView::vsIcon}, {QPoint(121, 50), TShellListView::vsList}}) {
        // Two moves, one pixel apart, light the item before the click, just as Hover does in the
        // menu tests.
        MoveMouse(Form1, at - QPoint(1, 0));
        MoveMouse(Form1, at);
        ClickMouse(Form1, Qt::LeftButton, at);
        QCOMPARE(list->ViewStyle(), style);
        QCOMPARE(QApplication::focusWidget(), list->View());
        QVERIFY(!Element<TEdit>(Form1, "Edit1")->hasSelectedText());
    }
    // Sent to whatever holds the focus. Had the path line taken it with its text selected, this
    // key would empty the line and the comparison below would fail.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace);
    QCOMPARE(Element<TEdit>(Form1, "Edit1")->text(), path);
}

QTEST_MAIN(NavigationTest)
#include "test_navigation.moc"
