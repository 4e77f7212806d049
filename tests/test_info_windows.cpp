// The about windows, the splash and the auxiliary windows: texts, window kinds, pictures,
// closing by the "Закрити" button, where they open, and that the auxiliary ones never show.
#include "Controls.h"
#include "LabR.h"
#include "PrakR.h"
#include "Program.h"
#include "SoR.h"
#include "TApplication.h"
#include "UVuhid.h"
#include "Unit2.h"
#include "Unit3.h"
#include "uBrouser.h"
#include "uTitle.h"


#include <QDir>
#include <QFontDatabase>
#include <QFontInfo>
#include <QPointer>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include <functional>
#include <memory>

namespace {

// Runs one set of windows, built once in initTestCase, through data-driven checks that read their
// properties, grab their pixels and click their buttons. Rows name a window as a string, which
// Window() resolves to the shared instance. Tests that need a window on screen go through
// RunModal, which queues a callback before entering the modal loop, and the callback ends the
// showing with ClickOn. State carries over between slots: the modal tests show and place the about
// windows, reopensWhereLeft needs that, and the last slot reads what m_watcher has collected since
// start-up. The order of the slots is therefore part of the test.
QString Spaces(int n) { return QString(n, u' '); }

// Records every showing of the windows that nothing may show.
class ShowWatcher : public QObject {
public:
    // A QPointer turns null when its widget is destroyed, so the last test can tell a destroyed
    // window from a hidden one.
    std::vector<QPointer<QWidget>> watched;
    // Object names in the order of their Show events. A window shown twice appears twice, and an
    // empty list means no watched window was shown.
    QStringList shown;

    // Installed on the application object, so it sees events bound for other objects before they
    // get them. Windows are matched by pointer and not by name, which keeps a second instance of
    // the same form from being recorded.
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::Show)
            for (const auto& w : watched)
                if (w == o)
                    shown << o->objectName();
        // False passes the event on. Returning true would swallow it and change how the windows
        // behave under test.
        return false;
    }
};

// Saves a picture for people to look at.
void SaveShot(const QImage& image, const QString& name)
{
    // The variable names the output directory. Unset or empty turns picture saving off, and the
    // checks do not depend on the files.
    const QString dir = qEnvironmentVariable("KV_TEST_OUTPUT");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    image.save(dir + u'/' + name);
}

// Shows `form` modally; `whileOpen` runs inside the modal loop. A guard hides the window after
// a few seconds so that a broken close button fails the test instead of hanging it.
struct ModalRun {
    // Stays -1 until ShowModal returns, so a run that never got that far cannot be taken for a
    // modal result.
    int result = -1;
    bool guardFired = false;
};

// ShowModal blocks, so `whileOpen` has to be queued first; the zero timer fires once the modal
// loop processes events. The callback must close the form itself. A QVERIFY that fails inside it
// returns from the lambda alone, the click after it is skipped, and the guard ends the showing.
ModalRun RunModal(TForm* form, const std::function<void()>& whileOpen)
{
    ModalRun run;
    QTimer::singleShot(0, form, whileOpen);
    // A local timer, so it dies with this call and cannot fire later on a reference to `run` that
    // no longer exists.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, form, [&run, form] {
        run.guardFired = true;
        form->hide();
    });
    // Five seconds have to cover the wait for exposure, the grabs and the click of a callback.
    guard.start(5000);
    run.result = form->ShowModal();
    return run;
}

// A real left click at the centre of `w`, through the window system layer.
void ClickOn(QWidget* w)
{
    // The handle exists only once the native window has been created, so the form must have been
    // shown. A failing QVERIFY leaves this helper but not its caller, which then runs on without a
    // click.
    QWindow* handle = w->window()->windowHandle();
    QVERIFY(handle);
    // The event goes to the top-level window, so the centre is mapped into its coordinates. A 97
    // by 29 button placed at (480, 672) has its own centre at (48, 14) and is clicked at (528,
    // 686).
    QTest::mouseClick(handle, Qt::LeftButton, Qt::NoModifier, w->mapTo(w->window(), w->rect().center()));
}

// The desktop rule centres over all screens joined together, and any other rule passed here over
// the primary screen alone. With a single screen the two areas are the same.
QRect CentringArea(TForm::TPosition rule)
{
    QScreen* s = QGuiApplication::primaryScreen();
    return rule == TForm::poDesktopCenter ? s->virtualGeometry() : s->geometry();
}

// Tolerance in pixels on each axis for the centre of a framed window. The splash has no frame and
// is held to one pixel instead.
constexpr int kFrameSlack = 16;

// The low limit on blue is what separates yellow from white. Pure yellow (255, 255, 0) passes,
// while anti-aliased edges blended far into the background do not count.
bool IsYellow(QRgb c) { return qRed(c) > 200 && qGreen(c) > 200 && qBlue(c) < 90; }
bool IsWhite(QRgb c) { return qRed(c) > 225 && qGreen(c) > 225 && qBlue(c) > 225; }

} // namespace

// Qt Test runs the private slots in the order they are declared, with initTestCase first and
// cleanupTestCase last, and calls each `_data` slot to fill the rows of its namesake. Moving a
// slot can therefore change which windows have already been shown when it runs.
class TestInfoWindows : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();

    void labelTexts_data();
    void labelTexts();
    void labelFonts_data();
    void labelFonts();
    void windowKinds_data();
    void windowKinds();
    void stackingAndPictures_data();
    void stackingAndPictures();
    void labelsWrapTransparentOverPictures_data();
    void labelsWrapTransparentOverPictures();
    void framePhasesDifferInTheBand_data();
    void framePhasesDifferInTheBand();
    void closeButtonEndsModalShowing_data();
    void closeButtonEndsModalShowing();
    void reopensWhereLeft_data();
    void reopensWhereLeft();
    void splashShowsCentredOnTop();
    void worksWindows_data();
    void worksWindows();
    // last: nothing above showed one of them
    void auxiliaryWindowsNeverShown();

private:
    // Gives null for an unknown name, so a new data row must use an object name that is in the
    // list or the special key "firstBrouser".
    TForm* Window(const QString& name) const;

    std::unique_ptr<TApplication> m_app;
    // A plain form created first so that it takes the place of the main form, and none of the
    // windows under test does.
    TForm* m_main = nullptr;
    // Keeps the first instance reachable after the second CreateForm overwrites the global
    // fmBrouser.
    TfmBrouser* m_firstBrouser = nullptr;
    ShowWatcher m_watcher;
};

void TestInfoWindows::initTestCase()
{
    // The windows of this subsystem in their order of creation, after a main window of their own.
    m_app = std::make_unique<TApplication>();
    // The first form created becomes the main one, as the comparison with MainForm() below
    // confirms, so this call has to stay ahead of the others.
    Application->CreateForm(m_main);
    Application->CreateForm(fmBrouser);
    // Must be copied before fmBrouser is created again a few lines down, since that call replaces
    // the pointer.
    m_firstBrouser = fmBrouser;
    Application->CreateForm(AboutBox2);
    Application->CreateForm(AboutBox);
    Application->CreateForm(AboutBox1);
    Application->CreateForm(fmBrouser);
    Application->CreateForm(Form4);
    Application->CreateForm(Form5);
    Application->CreateForm(Form6);
    Application->CreateForm(fmTitle);
    QCOMPARE(Application->MainForm(), m_main);
    // Two separate instances are expected, not one that is reused.
    QVERIFY(fmBrouser != m_firstBrouser);

    // AboutBox, AboutBox1 and fmTitle are left out because tests here show them on purpose. Adding
    // one of those would fail the last slot.
    m_watcher.watched = {Form4, Form5, Form6, m_firstBrouser, fmBrouser, AboutBox2};
    // The filter goes in after creation, so a showing during construction is not recorded. The
    // loop below covers that gap by checking that no form is visible yet.
    qApp->installEventFilter(&m_watcher);
    for (TForm* f : Application->Forms())
        QVERIFY2(!f->isVisible(), qPrintable(f->objectName()));
}

// The filter comes off first so that tearing down the windows is not watched. The globals are
// cleared after the application is gone, which leaves none of them pointing to a window from this
// run.
void TestInfoWindows::cleanupTestCase()
{
    qApp->removeEventFilter(&m_watcher);
    m_app.reset();
    AboutBox = nullptr;
    AboutBox1 = nullptr;
    AboutBox2 = nullptr;
    fmBrouser = nullptr;
    Form4 = nullptr;
    Form5 = nullptr;
    Form6 = nullptr;
    fmTitle = nullptr;
}

TForm* TestInfoWindows::Window(const QString& name) const
{
    // This key is no object name. It exists for the tests, because the name "fmBrouser" is used
    // for the later instance.
    if (name == "firstBrouser")
        return m_firstBrouser;
    // The first browser window is passed over, so "fmBrouser" gives the second instance whatever
    // the order of the list.
    for (TForm* f : Application->Forms())
        if (f->objectName() == name && f != m_firstBrouser)
            return f;
    return nullptr;
}

// The blanks are part of the expected text, because the labels rely on them to place words when
// wrapping. The first row comes to 125 characters, of which 10 + 54 + 36 = 100 are padding, so
// losing one blank fails the row.
void TestInfoWindows::labelTexts_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("text");

    QTest::newRow("name, version, author")
        << "AboutBox" << "Label1"
        << Spaces(10) + "\"Кварлет\"" + Spaces(54) + "1.2" + Spaces(36) + "Лорвич Дорміл";
    QTest::newRow("their captions")
        << "AboutBox" << "Label2"
        << "Назва програми:" + Spaces(71) + "Версія програмиу:" + Spaces(65) + "Автор програми:";
    QTest::newRow("purpose")
        << "AboutBox1" << "Label1"
        << Spaces(7) + "Основною метою створеної" + Spaces(16) + "програми є надання" + Spaces(22)
               + "можливості швидкого" + Spaces(20) + "дотупу до інформації" + Spaces(30) + "системи.";
    QTest::newRow("splash") << "fmTitle" << "Label1" << "Загрузка програмного продукту ...";
}

void TestInfoWindows::labelTexts()
{
    QFETCH(QString, window);
    QFETCH(QString, label);
    QFETCH(QString, text);
    auto* l = Window(window)->findChild<TLabel*>(label);
    QVERIFY(l);
    QCOMPARE(l->text(), text);
}

// One column serves both bold and italic, so a row cannot describe a face that has just one of
// them.
void TestInfoWindows::labelFonts_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("face"); // installed face the layout's font maps to
    QTest::addColumn<int>("pixelSize");
    QTest::addColumn<bool>("boldItalic");
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<bool>("wrap");

    QTest::newRow("AboutBox name") << "AboutBox" << "Label1" << "Z003" << 35 << true << QColor(Qt::yellow) << true;
    QTest::newRow("AboutBox captions") << "AboutBox" << "Label2" << "Z003" << 24 << true << QColor(Qt::white) << true;
    QTest::newRow("AboutBox1 purpose") << "AboutBox1" << "Label1" << "Z003" << 27 << true << QColor(Qt::white) << true;
    QTest::newRow("splash") << "fmTitle" << "Label1" << "Liberation Sans" << 11 << false << QColor(Qt::white) << false;
}

void TestInfoWindows::labelFonts()
{
    QFETCH(QString, window);
    QFETCH(QString, label);
    QFETCH(QString, face);
    QFETCH(int, pixelSize);
    QFETCH(bool, boldItalic);
    QFETCH(QColor, colour);
    QFETCH(bool, wrap);
    auto* l = Window(window)->findChild<TLabel*>(label);
    QVERIFY(l);
    // Qt may list a family as "Name [Foundry]" when more than one foundry supplies it, so both
    // spellings count as installed. Without the face Qt would substitute another one, and the size
    // and family checks would say nothing about the label; the row is skipped instead.
    const QStringList installed = QFontDatabase::families();
    if (!installed.contains(face) && installed.filter(QRegularExpression("^" + face + " \\[")).isEmpty())
        QSKIP(qPrintable(face + " is not installed"));
    // QFontInfo describes the font that was really matched, while l->font() is the one requested.
    // Family and pixel size are checked on the match, bold and italic on the request.
    const QFontInfo info(l->font());
    QVERIFY2(info.family() == face || info.family().startsWith(face + " ["), qPrintable(info.family()));
    QCOMPARE(info.pixelSize(), pixelSize);
    QCOMPARE(l->font().bold(), boldItalic);
    QCOMPARE(l->font().italic(), boldItalic);
    QCOMPARE(l->FontColor(), colour);
    QCOMPARE(l->wordWrap(), wrap);
    QVERIFY(l->Transparent());
}

// The enum values travel as int, so a mismatch is printed as two numbers. The client size is the
// size without the window frame.
void TestInfoWindows::windowKinds_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<int>("border");
    QTest::addColumn<QSize>("client");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("state");

    QTest::newRow("AboutBox") << "AboutBox" << int(TForm::bsToolWindow) << QSize(363, 284) << ""
                              << int(TForm::poDesktopCenter) << int(TForm::wsNormal);
    QTest::newRow("AboutBox1") << "AboutBox1" << int(TForm::bsToolWindow) << QSize(361, 284) << ""
                               << int(TForm::poScreenCenter) << int(TForm::wsNormal);
    QTest::newRow("AboutBox2") << "AboutBox2" << int(TForm::bsToolWindow) << QSize(199, 64) << ""
                               << int(TForm::poScreenCenter) << int(TForm::wsNormal);
    QTest::newRow("fmBrouser") << "fmBrouser" << int(TForm::bsToolWindow) << QSize(198, 71) << ""
                               << int(TForm::poDesktopCenter) << int(TForm::wsNormal);
    QTest::newRow("first fmBrouser") << "firstBrouser" << int(TForm::bsToolWindow) << QSize(198, 71) << ""
                                     << int(TForm::poDesktopCenter) << int(TForm::wsNormal);
    QTest::newRow("Form4") << "Form4" << int(TForm::bsSizeable) << QSize(1024, 712) << "Лаболаторні роботи"
                           << int(TForm::poDesigned) << int(TForm::wsMaximized);
    QTest::newRow("Form5") << "Form5" << int(TForm::bsSizeable) << QSize(1024, 712) << "Практичні роботи"
                           << int(TForm::poDesigned) << int(TForm::wsMaximized);
    QTest::newRow("Form6") << "Form6" << int(TForm::bsSizeable) << QSize(251, 60) << ""
                           << int(TForm::poDesigned) << int(TForm::wsMaximized);
    QTest::newRow("splash") << "fmTitle" << int(TForm::bsNone) << QSize(363, 284) << ""
                            << int(TForm::poDesktopCenter) << int(TForm::wsNormal);
}

// The flags and size limits expected follow from the border style of the row, so the switch checks
// what each style means for the window system and not just the stored property.
void TestInfoWindows::windowKinds()
{
    QFETCH(QString, window);
    QFETCH(int, border);
    QFETCH(QSize, client);
    QFETCH(QString, caption);
    QFETCH(int, position);
    QFETCH(int, state);
    TForm* f = Window(window);
    QVERIFY(f);
    QCOMPARE(int(f->BorderStyle()), border);
    // A widget's size() excludes the frame, which makes it comparable with the designed client
    // area. The windows designed as maximized still have their designed size here because these
    // instances have not been shown.
    QCOMPARE(f->size(), client);
    QCOMPARE(f->windowTitle(), caption);
    if (!f->ShownBefore()) // after the first showing the rule reads poDesigned
        QCOMPARE(int(f->Position()), position);
    QCOMPARE(int(f->WindowState()), state);
    const Qt::WindowFlags flags = f->windowFlags();
    switch (TForm::TBorderStyle(border)) {
    case TForm::bsToolWindow:
        // a caption bar with no buttons, fixed size
        QVERIFY(flags & Qt::CustomizeWindowHint);
        QVERIFY(flags & Qt::WindowTitleHint);
        // The mask joins close, system menu, minimize and maximize, and the test fails if even one
        // of those bits is set.
        QVERIFY(!(flags & (Qt::WindowCloseButtonHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint)));
        // Equal minimum and maximum sizes are what stop the user from resizing the window.
        QCOMPARE(f->minimumSize(), client);
        QCOMPARE(f->maximumSize(), client);
        break;
    case TForm::bsNone:
        QVERIFY(flags & Qt::FramelessWindowHint);
        QCOMPARE(f->maximumSize(), client);
        break;
    case TForm::bsSizeable:
        QVERIFY(!(flags & (Qt::FramelessWindowHint | Qt::CustomizeWindowHint)));
        // The maximum has to exceed the designed width, or the window could not grow when
        // maximized.
        QVERIFY(f->maximumSize().width() > client.width());
        break;
    }
}

void TestInfoWindows::stackingAndPictures_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QStringList>("bottomToTop");
    QTest::addColumn<QString>("image");
    QTest::addColumn<QRect>("box");
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<bool>("stretch");

    // The same role has different names in the two about windows: the lowest frame is Image1 in
    // AboutBox and Image2 in AboutBox1. The rows cannot share one list.
    const QStringList about = {"Image1", "Image3", "Image2", "Label1", "Label2", "SpeedButton1"};
    const QStringList about1 = {"Image2", "Image3", "Image1", "Label1", "SpeedButton1"};
    const QStringList splash = {"Image2", "Image1", "Label1"};
    QTest::newRow("AboutBox plain frame") << "AboutBox" << about << "Image1" << QRect(0, 0, 363, 284) << QSize(363, 284) << false;
    QTest::newRow("AboutBox sheen frame") << "AboutBox" << about << "Image3" << QRect(0, 0, 363, 284) << QSize(363, 284) << false;
    // The 389 by 279 picture is fitted into 328 by 240. In a window of 363 by 284 that leaves a
    // band of frame 16 pixels wide at the left, 19 at the right and 22 at the top and bottom.
    QTest::newRow("AboutBox blue") << "AboutBox" << about << "Image2" << QRect(16, 22, 328, 240) << QSize(389, 279) << true;
    // the frames of AboutBox1 are cut two columns short, not squeezed
    QTest::newRow("AboutBox1 plain frame") << "AboutBox1" << about1 << "Image2" << QRect(0, 0, 361, 284) << QSize(363, 284) << false;
    QTest::newRow("AboutBox1 reflection frame") << "AboutBox1" << about1 << "Image3" << QRect(0, 0, 361, 284) << QSize(363, 284) << false;
    QTest::newRow("AboutBox1 blue") << "AboutBox1" << about1 << "Image1" << QRect(16, 22, 328, 240) << QSize(389, 279) << true;
    QTest::newRow("splash frame") << "fmTitle" << splash << "Image2" << QRect(0, 0, 363, 284) << QSize(363, 284) << false;
    QTest::newRow("splash logo") << "fmTitle" << splash << "Image1" << QRect(17, 24, 330, 238) << QSize(448, 336) << true;
}

void TestInfoWindows::stackingAndPictures()
{
    QFETCH(QString, window);
    QFETCH(QStringList, bottomToTop);
    QFETCH(QString, image);
    QFETCH(QRect, box);
    QFETCH(QSize, picture);
    QFETCH(bool, stretch);
    TForm* f = Window(window);
    QStringList order;
    // Qt keeps child widgets in stacking order, with the topmost last. Children that are not
    // widgets, such as timers, are left out. Comparing the whole list also catches a missing or an
    // extra widget.
    for (QObject* o : f->children())
        if (o->isWidgetType())
            order << o->objectName();
    QCOMPARE(order, bottomToTop);
    auto* img = f->findChild<TImage*>(image);
    QVERIFY(img);
    QCOMPARE(img->geometry(), box);
    // This is the size of the source picture, before any stretching to the box.
    QCOMPARE(img->Image().size(), picture);
    QCOMPARE(img->Stretch(), stretch);
}

// The `lines` column is a lower bound for the wrap, not an exact count, because the test measures
// how far the ink reaches from top to bottom.
void TestInfoWindows::labelsWrapTransparentOverPictures_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("label");
    QTest::addColumn<bool>("yellow");
    QTest::addColumn<int>("lines");

    QTest::newRow("AboutBox name") << "AboutBox" << "Label1" << true << 3;
    QTest::newRow("AboutBox captions") << "AboutBox" << "Label2" << false << 3;
    QTest::newRow("AboutBox1 purpose") << "AboutBox1" << "Label1" << false << 5;
}

// The labels draw only their letters over the blue picture, on several lines.
void TestInfoWindows::labelsWrapTransparentOverPictures()
{
    QFETCH(QString, window);
    QFETCH(QString, label);
    QFETCH(bool, yellow);
    QFETCH(int, lines);
    TForm* f = Window(window);
    auto* l = f->findChild<TLabel*>(label);
    QVERIFY(l);

    // Hide the other labels so that only this one's letters differ from the pictures.
    std::vector<TLabel*> others;
    // The form is hidden at this point, so isVisible() would be false for every label.
    // isVisibleTo(f) asks whether the label would show if the form did, which also keeps labels
    // that were hidden already from being shown again later.
    for (TLabel* o : f->findChildren<TLabel*>())
        if (o != l && o->isVisibleTo(f)) {
            o->hide();
            others.push_back(o);
        }
    l->hide();
    // grab() renders a form that is not on screen, so nothing is shown here. This picture without
    // the label is the base for the comparison.
    const QImage without = f->grab().toImage();
    l->show();
    const QImage with = f->grab().toImage();
    // The window is shared with later tests, so its labels have to be put back.
    for (TLabel* o : others)
        o->show();

    // Clipping keeps pixel() inside the picture, since a label may reach past the edge of its
    // window.
    const QRect area = l->geometry().intersected(f->rect());
    int changed = 0;
    int inked = 0;
    int firstRow = -1;
    int lastRow = -1;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb a = without.pixel(x, y);
            const QRgb b = with.pixel(x, y);
            // An unchanged pixel is background showing through. Skipping it also keeps white or
            // yellow parts of the pictures from counting as letters.
            if (a == b)
                continue;
            ++changed;
            if (yellow ? IsYellow(b) : IsWhite(b)) {
                ++inked;
                // Rows are scanned from the top, so the first hit fixes firstRow for good while
                // lastRow keeps moving down.
                if (firstRow < 0)
                    firstRow = y;
                lastRow = y;
            }
        }
    const int total = area.width() * area.height();
    QVERIFY2(inked > 200, "the text is drawn in its colour");
    // A label that filled its background would change nearly its whole area, whereas letters alone
    // stay well under a third of it.
    QVERIFY2(changed < total / 3, "the label's background lets the pictures through");
    // word-wrapped: the inked rows span at least (lines - 1) line heights and a bit
    const int lineHeight = QFontMetrics(l->font()).height();
    // The last line's ink need not fill its height, hence one line less than expected. With three
    // lines and a line height of 30 the ink has to span more than 60 rows; text left on one or two
    // lines would fall short.
    QVERIFY2(lastRow - firstRow > (lines - 1) * lineHeight,
             qPrintable(QString("ink spans %1 px, line height %2").arg(lastRow - firstRow).arg(lineHeight)));
}

void TestInfoWindows::framePhasesDifferInTheBand_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("plain");
    QTest::addColumn<QString>("second");
    QTest::addColumn<QString>("blue");
    QTest::newRow("AboutBox") << "AboutBox" << "Image1" << "Image3" << "Image2";
    QTest::newRow("AboutBox1") << "AboutBox1" << "Image2" << "Image3" << "Image1";
}

// The two frame pictures take turns; in the band of frame that the blue picture leaves showing,
// the shown window's pixels change plainly between the two phases.
void TestInfoWindows::framePhasesDifferInTheBand()
{
    QFETCH(QString, window);
    QFETCH(QString, plain);
    QFETCH(QString, second);
    QFETCH(QString, blue);
    TForm* f = Window(window);
    auto* a = f->findChild<TImage*>(plain);
    auto* b = f->findChild<TImage*>(second);
    auto* inner = f->findChild<TImage*>(blue);
    // Checked before the modal run, because the callback uses the first two pointers without
    // further tests.
    QVERIFY(a && b && inner);
    // Both stay null if the callback leaves early, and the size comparison after the run then
    // fails.
    QImage phaseA, phaseB;
    const ModalRun run = RunModal(f, [&] {
        QVERIFY(QTest::qWaitForWindowExposed(f));
        // as Timer1Timer and Timer2Timer set them
        a->setVisible(true);
        b->setVisible(false);
        // Visibility is set and grabbed with no event processing in between, so the window's own
        // timers cannot switch the phase before the picture is taken. A fixed pixel format makes
        // the two grabs comparable.
        phaseA = f->grab().toImage().convertToFormat(QImage::Format_RGB32);
        b->setVisible(true);
        a->setVisible(false);
        phaseB = f->grab().toImage().convertToFormat(QImage::Format_RGB32);
        SaveShot(phaseA, window + "_phase_A.png");
        ClickOn(f->findChild<TSpeedButton*>("SpeedButton1"));
    });
    QVERIFY(!run.guardFired);
    QCOMPARE(phaseA.size(), f->size());

    int changed = 0;
    int band = 0;
    for (int y = 0; y < f->height(); ++y)
        for (int x = 0; x < f->width(); ++x) {
            const QPoint p(x, y);
            bool covered = inner->geometry().contains(p);
            for (QWidget* w : f->findChildren<QWidget*>())
                if (!qobject_cast<TImage*>(w) && w->isVisible() && w->geometry().contains(p))
                    covered = true;
            if (covered)
                continue;
            ++band;
            const QRgb pa = phaseA.pixel(p);
            const QRgb pb = phaseB.pixel(p);
            // The largest difference among the three channels decides. (200, 200, 200) against
            // (120, 190, 200) gives 80 and counts, while a shift of 30 in every channel does not.
            if (qMax(qAbs(qRed(pa) - qRed(pb)), qMax(qAbs(qGreen(pa) - qGreen(pb)), qAbs(qBlue(pa) - qBlue(pb)))) >= 80)
                ++changed;
        }
    // Guards against a comparison over almost nothing. For AboutBox the frame outside the blue
    // picture is at most 363 * 284 - 328 * 240 = 24372 pixels.
    QVERIFY(band > 10000);
    QVERIFY2(changed > 500, qPrintable(QString("%1 of %2 band pixels change plainly").arg(changed).arg(band)));
}

void TestInfoWindows::closeButtonEndsModalShowing_data()
{
    QTest::addColumn<QString>("window");
    QTest::newRow("AboutBox") << "AboutBox";
    QTest::newRow("AboutBox1") << "AboutBox1";
}

void TestInfoWindows::closeButtonEndsModalShowing()
{
    QFETCH(QString, window);
    TForm* f = Window(window);
    auto* button = f->findChild<TSpeedButton*>("SpeedButton1");
    QVERIFY(button);
    QCOMPARE(button->text(), QString("Закрити"));
    // A raised button with a text and no icon, unlike the flat pill of the works windows, which
    // has a picture and no text.
    QVERIFY(!button->Flat());
    QCOMPARE(button->cursor().shape(), Qt::PointingHandCursor);
    QVERIFY(button->icon().isNull());

    bool wasModal = false;
    bool hiddenByClick = false;
    QString shot;
    const ModalRun run = RunModal(f, [&] {
        QVERIFY(QTest::qWaitForWindowExposed(f));
        // Sampled inside the loop, since both conditions are over by the time RunModal returns.
        wasModal = f->isVisible() && QApplication::activeModalWidget() == f;
        const QImage image = f->grab().toImage();
        SaveShot(image, window + ".png");
        ClickOn(button);
        // Read straight after the click, so that hiding by the click is told apart from hiding by
        // the guard.
        hiddenByClick = !f->isVisible();
    });
    QVERIFY(wasModal);
    QVERIFY(!run.guardFired);
    QVERIFY(hiddenByClick);
    // Closing by the button counts as cancelling, and this is the value that callers of ShowModal
    // receive.
    QCOMPARE(run.result, int(TForm::mrCancel));
    QVERIFY(!f->isVisible());
    QVERIFY(!QApplication::activeModalWidget());
}

void TestInfoWindows::reopensWhereLeft_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<int>("rule");
    QTest::newRow("AboutBox on the desktop") << "AboutBox" << int(TForm::poDesktopCenter);
    QTest::newRow("AboutBox1 on the screen") << "AboutBox1" << int(TForm::poScreenCenter);
}

// Run after closeButtonEndsModalShowing: the first showing there centred the window.
void TestInfoWindows::reopensWhereLeft()
{
    QFETCH(QString, window);
    QFETCH(int, rule);
    TForm* f = Window(window);
    auto* button = f->findChild<TSpeedButton*>("SpeedButton1");
    // A precondition, not a result: run on its own, this slot fails here because no earlier slot
    // has shown the window.
    QVERIFY(f->ShownBefore());

    // where the first showing put it: centred, give or take the window frame, which the window
    // system may only report once the window is up
    const QRect area = CentringArea(TForm::TPosition(rule));
    // pos() is the corner of the frame, so it is paired with the outer size. Using the client size
    // would shift the centre by half of the frame.
    const QRect outer(f->pos(), f->OuterSize());
    QVERIFY2(qAbs(outer.center().x() - area.center().x()) <= kFrameSlack
                 && qAbs(outer.center().y() - area.center().y()) <= kFrameSlack,
             qPrintable(QString("window at %1,%2 outer %3x%4 in %5x%6").arg(f->x()).arg(f->y()).arg(outer.width())
                            .arg(outer.height()).arg(area.width()).arg(area.height())));

    // the user moves it, closes it, opens it again
    const QPoint moved(37, 41);
    // Filled during the second showing. The target (37, 41) is far from a centred place: AboutBox
    // on a screen of 1024 by 768 would open near (330, 242), so centring again would be noticed.
    QPoint reopenedAt;
    ModalRun run = RunModal(f, [&] {
        f->move(moved);
        ClickOn(button);
    });
    QVERIFY(!run.guardFired);
    run = RunModal(f, [&] {
        QVERIFY(QTest::qWaitForWindowExposed(f));
        // Read after exposure, when the window system has placed the window.
        reopenedAt = f->pos();
        ClickOn(button);
    });
    QVERIFY(!run.guardFired);
    QCOMPARE(reopenedAt, moved);
}

void TestInfoWindows::splashShowsCentredOnTop()
{
    TForm* f = fmTitle;
    QVERIFY(f->StayOnTop());
    QVERIFY(f->windowFlags() & Qt::WindowStaysOnTopHint);
    auto* label = f->findChild<TLabel*>("Label1");
    QCOMPARE(label->geometry(), QRect(24, 266, 321, 13));
    // The mask drops the vertical flags, which this check leaves open.
    QCOMPARE(label->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);

    f->Show();
    QVERIFY(QTest::qWaitForWindowExposed(f));
    const QRect desk = QGuiApplication::primaryScreen()->virtualGeometry();
    QCOMPARE(f->frameGeometry().size(), QSize(363, 284)); // no frame at all
    // One pixel of slack per axis absorbs the rounding when the sizes of window and desktop differ
    // in parity.
    const QPoint centre = QRect(f->pos(), f->OuterSize()).center();
    QVERIFY(qAbs(centre.x() - desk.center().x()) <= 1 && qAbs(centre.y() - desk.center().y()) <= 1); // no frame
    const QImage image = f->grab().toImage();
    SaveShot(image, "fmTitle.png");
    // The picture is already taken, so the pixel checks below work on the hidden window's image
    // and a failure in them does not leave the splash on top of later tests.
    f->hide();

    // the white caption (anti-aliased, the dots grey) sits in the middle of its dark bar
    int left = label->width();
    // The start values are crossed over, so the first bright pixel sets both ends. If none is
    // found, right stays below left and the check after the loop fails.
    int right = -1;
    for (int y = label->y(); y < label->y() + label->height(); ++y)
        for (int x = label->x(); x < label->x() + label->width(); ++x)
            if (qGray(image.pixel(x, y)) > 140) {
                left = qMin(left, x - label->x());
                right = qMax(right, x - label->x());
            }
    QVERIFY(right > left);
    // Compares the free columns on both sides. In a label 321 wide, ink from column 70 to 251
    // leaves 70 and 320 - 251 = 69, a difference of 1.
    QVERIFY2(qAbs(left - (label->width() - 1 - right)) <= 4, qPrintable(QString("margins %1 and %2").arg(left).arg(label->width() - 1 - right)));
}

void TestInfoWindows::worksWindows_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QRect>("button");
    QTest::addColumn<QRect>("browser");
    QTest::newRow("Form4") << "Form4" << QRect(480, 672, 97, 29) << QRect(16, 16, 993, 641);
    QTest::newRow("Form5") << "Form5" << QRect(480, 677, 97, 29) << QRect(16, 24, 985, 641);
}

// On windows of our own, since the program's instances must never show.
void TestInfoWindows::worksWindows()
{
    QFETCH(QString, window);
    QFETCH(QRect, button);
    QFETCH(QRect, browser);
    // Owns the extra instance, so it is destroyed even when a check fails half way. The watcher
    // compares pointers and ignores this window.
    std::unique_ptr<TForm> f;
    TImage* wood = nullptr;
    TSpeedButton* pill = nullptr;
    TWebBrowser* web = nullptr;
    // The forms are different classes, so each branch creates its own type and looks up the
    // elements through it before the shared checks run on common pointers.
    if (window == "Form4") {
        auto* w = new TForm4;
        f.reset(w);
        wood = Element<TImage>(w, "Image1");
        pill = Element<TSpeedButton>(w, "SpeedButton1");
        web = Element<TWebBrowser>(w, "WebBrowser1");
    } else {
        auto* w = new TForm5;
        f.reset(w);
        wood = Element<TImage>(w, "Image1");
        pill = Element<TSpeedButton>(w, "SpeedButton1");
        web = Element<TWebBrowser>(w, "WebBrowser1");
    }
    // built with the window: the browser, the stretched wood, the flat pill without a caption
    QVERIFY(web);
    QCOMPARE(web->geometry(), browser);
    QCOMPARE(wood->Image().size(), QSize(1208, 906));
    QVERIFY(wood->Stretch());
    QCOMPARE(wood->cursor().shape(), Qt::CrossCursor);
    QCOMPARE(pill->geometry(), button);
    QVERIFY(pill->Flat());
    QVERIFY(pill->text().isEmpty());
    // One pixel smaller than the 97 by 29 button on every side.
    QCOMPARE(pill->iconSize(), QSize(95, 27));

    // the wood follows the client area; button and browser keep their places
    f->setWindowState(TForm::wsNormal);
    // The state was set to normal first, since this form is designed to open maximized and the
    // exact sizes below need a window that can be resized freely.
    f->Show();
    QVERIFY(QTest::qWaitForWindowExposed(f.get()));
    // Smaller than the design, so the button at y 672 or 677 now lies below the visible area. It
    // still must not move.
    f->resize(800, 600);
    QCOMPARE(wood->geometry(), QRect(0, 0, 800, 600));
    QCOMPARE(pill->geometry(), button);
    QCOMPARE(web->geometry(), browser);
    // Besides testing growth, this brings the button back inside the window. At a height of 600
    // the click further down would have landed outside.
    f->resize(1280, 900);
    QCOMPARE(wood->geometry(), QRect(0, 0, 1280, 900));

    // the pill closes the window, which only hides it
    ClickOn(pill);
    QVERIFY(!f->isVisible());
}

void TestInfoWindows::auxiliaryWindowsNeverShown()
{
    // A showing that was only posted to the event queue would otherwise come after the check.
    QTest::qWait(50); // let anything queued run
    // Comparing with an empty list makes a failure report the recorded names.
    QCOMPARE(m_watcher.shown, QStringList());
    for (const auto& w : m_watcher.watched) {
        // A null pointer means the window was destroyed during the run, which would make the
        // visibility check meaningless.
        QVERIFY(w);
        QVERIFY2(!w->isVisible(), qPrintable(w->objectName()));
    }
}

// Creates the QApplication before the test object and runs the slots. The include of the moc
// output after it is needed because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(TestInfoWindows)
#include "test_info_windows.moc"
