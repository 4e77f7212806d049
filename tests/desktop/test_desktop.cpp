// The real program on a virtual X display, seen and driven as a user would: under Openbox with
// the tint2 panel, and under xfwm4 with the Xfce panel. Its taskbar entry and clock, minimising,
// border icons, captions, stacking, the first centring and disabled looks. Everything is read
// back from the window manager's properties, the panel and the screen.
#include "XSession.h"

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <memory>

namespace {

const QString kMainCaption = QStringLiteral("Кварлет (основні середовища Windows XP)");
const QSize kMainClient(658, 444);
const QSize kSearchClient(363, 355);
const QSize kAboutClient(363, 284);

constexpr quint32 kEscape = 0xff1b;
constexpr quint32 kReturn = 0xff0d;

QString OutputDir()
{
    const QString dir = qEnvironmentVariable("KV_TEST_OUTPUT", QStringLiteral("test-output"));
    QDir().mkpath(dir);
    return dir;
}

// The darkest grey level of a picture's pixels.
int Darkest(const QImage& img)
{
    int darkest = 255;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            darkest = qMin(darkest, qGray(img.pixel(x, y)));
    return darkest;
}

// A window of another program, gone at the end of the scope however the test ends.
struct OtherProgram {
    XSession& x;
    xcb_window_t w;
    OtherProgram(XSession& session, QRect r) : x(session), w(session.createWindow(r, "other program")) {}
    ~OtherProgram()
    {
        if (w)
            x.destroyWindow(w);
    }
};

} // namespace

class DesktopTest : public QObject {
    Q_OBJECT

public:
    DesktopTest(XSession::WindowManager wm, XSession::Panel panel)
        : m_wm(wm), m_panel(panel), m_panelKnowsOwners(panel != XSession::Panel::XfcePanel)
    {
    }

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void oneTaskbarEntryCarriesTheTitleAndTheFormsTheirCaptions();
    void clockTicksWithoutInput();
    void activatingTheEntryBringsTheWindowsToTheFront();
    void minimiseHidesEveryWindowAndRestoresTheSameStacking();
    void windowMinimisedThroughTheManagerComesBackWhenShown();
    void modalAboutWindowNeverStaysMinimised();
    void noBorderIconsAndBlankCaptions();
    void closingThroughTheManagerHidesOrEnds();
    void dialogsAndBoxesReturnToTheSearchWindow();
    void firstCentringUsesTheRealFrame();
    void disabledElementsLookDisabled();

    void everyDialogStaysOutOfTheTaskbar();
    void boxesCentredOnTheScreenWithTheirWholeCaption();
    void restoringAfterTheManagersOwnMinimise();
    void clickOnTheActiveEntryMinimisesAndRestores();
    void closingTheEntryEndsTheProgram();
    void noMaximiseOfferedOrDrawn();
    void legacyNameReadsAsTheTitle();
    void minimisingFollowedWhileTheClockTicks();

private:
    bool openbox() const { return m_wm == XSession::WindowManager::Openbox; }
    QString tag() const
    {
        return (openbox() ? QStringLiteral("openbox") : QStringLiteral("xfwm4"))
               + (m_panel == XSession::Panel::MatePanel ? QStringLiteral("_mate") : QString());
    }
    // The program's one entry as a panel sees it, the windows it has open, and checks that each
    // of those is out of the taskbar, owned by a window of the program, in the entry's group.
    void checkOneEntry(const char* step);
    // The window of the program now open besides the ones given.
    xcb_window_t newWindow(const QList<xcb_window_t>& known);
    // A point on the program's task button of the panel.
    QPoint entryButton();
    xcb_window_t openSecondAbout();
    // How the panel draws the program's entry (tint2 and libwnck's task list).
    XSession::PanelButton::Kind entryLooks();

    xcb_window_t openSearch();
    xcb_window_t openAbout();
    // The window manager's own minimise of the window, as its frame button, its keys or a pager
    // ask for it.
    void managerMinimises(xcb_window_t w);
    // Opens the search window, has the window manager minimise the main or the search window and
    // checks that the whole program went into its one entry.
    void minimiseThroughTheManager(bool searchWindow, xcb_window_t* search, xcb_window_t* entry);
    xcb_window_t appEntry();
    bool above(xcb_window_t upper, xcb_window_t lower);
    void shot(const QString& file, xcb_window_t w);

    XSession::WindowManager m_wm;
    XSession::Panel m_panel;
    bool m_panelKnowsOwners; // shows the entry as active while an owned window is, and minimises on a click
    std::unique_ptr<XSession> m_x;
    std::unique_ptr<ProgramRun> m_run;
    QTemporaryDir m_home;
    QString m_emptyFolder; // a folder with nothing in it, whose path types without shift
};

void DesktopTest::initTestCase()
{
    QVERIFY(m_home.isValid());
    for (const char* sub : {"Desktop", "Documents", ".config", ".local/share"})
        QDir(m_home.path()).mkpath(QLatin1String(sub));
    m_emptyFolder = QStringLiteral("/tmp/kvdesk%1").arg(QCoreApplication::applicationPid());
    QDir().mkpath(m_emptyFolder);
    m_x = std::make_unique<XSession>(m_wm);
    QVERIFY2(m_x->isOk(), qPrintable(m_x->error()));
    QVERIFY2(m_x->startPanel(m_panel), "the panel did not come up");
}

void DesktopTest::cleanupTestCase()
{
    m_run.reset();
    m_x.reset();
    QDir(m_emptyFolder).removeRecursively();
}

void DesktopTest::init()
{
    // With the third panel only what a panel shows and does: the rest is the window manager's.
    static const QList<QByteArray> panelTests = {"clickOnTheActiveEntryMinimisesAndRestores",
                                                 "restoringAfterTheManagersOwnMinimise"};
    if (m_panel == XSession::Panel::MatePanel && !panelTests.contains(QTest::currentTestFunction()))
        QSKIP("checked with the other panels");
    m_run = std::make_unique<ProgramRun>(*m_x, QStringLiteral(KV_PROGRAM), m_home.path());
    QVERIFY2(m_run->started(), qPrintable(m_run->error()));
    // The program has settled once its main window is the active one.
    QVERIFY(XSession::waitFor([&] { return m_x->activeWindow() == m_run->mainWindow(); }));
}

void DesktopTest::cleanup() { m_run.reset(); }

xcb_window_t DesktopTest::appEntry()
{
    const QList<xcb_window_t> entries = m_run->taskbarEntries();
    return entries.size() == 1 ? entries.front() : 0;
}

bool DesktopTest::above(xcb_window_t upper, xcb_window_t lower)
{
    const QList<xcb_window_t> s = m_x->stacking();
    return s.contains(upper) && s.contains(lower) && s.indexOf(upper) > s.indexOf(lower);
}

void DesktopTest::shot(const QString& file, xcb_window_t w)
{
    const QRect r = w ? m_x->frame(w) : QRect(QPoint(0, 0), m_x->screenSize());
    m_x->grab(r).save(OutputDir() + QLatin1Char('/') + file);
}

xcb_window_t DesktopTest::openSearch()
{
    m_x->click(m_run->at(40 + 51, 399 + 9)); // "Пощук файлів"
    xcb_window_t search = 0;
    XSession::waitFor([&] {
        search = m_run->windowOfSize(kSearchClient);
        return search && m_x->viewable(search) && m_x->activeWindow() == search;
    });
    return search;
}

xcb_window_t DesktopTest::openAbout()
{
    m_x->click(m_run->at(259, 8));  // "Про програму"
    m_x->move(m_run->at(296, 32));  // over the first item: it lights
    m_x->click(m_run->at(296, 32)); // the lit item
    xcb_window_t about = 0;
    XSession::waitFor([&] {
        about = m_run->windowOfSize(kAboutClient);
        return about && m_x->viewable(about);
    });
    return about;
}

void DesktopTest::oneTaskbarEntryCarriesTheTitleAndTheFormsTheirCaptions()
{
    const xcb_window_t search = openSearch();
    QVERIFY(search);
    // Exactly one entry, and it is not the main window: every form is left out of the taskbar.
    const QList<xcb_window_t> entries = m_run->taskbarEntries();
    QCOMPARE(entries.size(), 1);
    const xcb_window_t entry = entries.front();
    QVERIFY(entry != m_run->mainWindow() && entry != search);
    QVERIFY(m_x->hasState(m_run->mainWindow(), "_NET_WM_STATE_SKIP_TASKBAR"));
    QVERIFY(m_x->hasState(search, "_NET_WM_STATE_SKIP_TASKBAR"));
    QVERIFY(XSession::waitFor([&] {
        return QRegularExpression(QStringLiteral("^Кварлет   \\S*\\d{1,2}:\\d\\d:\\d\\d")).match(m_x->name(entry)).hasMatch();
    }));
    QCOMPARE(m_x->name(m_run->mainWindow()), kMainCaption);
    // The entry's window shows nothing: the screen under it is the bare desktop.
    const QRect where = m_x->geometry(entry);
    QVERIFY(where.width() <= 1 && where.height() <= 1);
    const QImage under = m_x->grab(QRect(where.topLeft(), QSize(1, 1)));
    QCOMPARE(under.pixel(0, 0) & 0xffffff, m_x->grab(QRect(where.topLeft() + QPoint(3, 3), QSize(1, 1))).pixel(0, 0) & 0xffffff);
    shot(QStringLiteral("desktop_screen.png"), 0);
}

void DesktopTest::clockTicksWithoutInput()
{
    const xcb_window_t entry = appEntry();
    QVERIFY(entry);
    QVERIFY(XSession::waitFor([&] { return m_x->name(entry).startsWith(QStringLiteral("Кварлет   ")); }));
    const QString first = m_x->name(entry);
    QThread::msleep(2200); // no input of any kind meanwhile
    const QString second = m_x->name(entry);
    QVERIFY2(first != second, qPrintable(first + QStringLiteral(" / ") + second));
    QVERIFY(second.startsWith(QStringLiteral("Кварлет   ")));
}

void DesktopTest::activatingTheEntryBringsTheWindowsToTheFront()
{
    const xcb_window_t search = openSearch();
    QVERIFY(search);
    const xcb_window_t entry = appEntry();
    QVERIFY(entry);
    // Another program's window comes over both.
    const OtherProgram otherProgram(*m_x, QRect(100, 100, 1000, 800));
    const xcb_window_t other = otherProgram.w;
    QVERIFY(other);
    m_x->activate(other);
    QVERIFY(XSession::waitFor([&] { return above(other, m_run->mainWindow()) && above(other, search); }));
    m_x->settle();

    m_x->activate(entry); // a click on the taskbar entry
    QVERIFY(XSession::waitFor([&] { return above(m_run->mainWindow(), other) && above(search, other); }));
    QVERIFY(XSession::waitFor([&] { return above(search, m_run->mainWindow()); })); // their own order kept
    QVERIFY(XSession::waitFor([&] { return m_x->activeWindow() == search; }));
}

void DesktopTest::minimiseHidesEveryWindowAndRestoresTheSameStacking()
{
    const xcb_window_t search = openSearch();
    QVERIFY(search);
    QVERIFY(above(search, m_run->mainWindow()));
    const xcb_window_t entry = appEntry();
    QVERIFY(entry);

    m_x->move(m_run->at(615, 8));  // over the minimise glyph: the lit button shows
    m_x->click(m_run->at(612, 8)); // the lit minimise button
    QVERIFY(XSession::waitFor([&] { return !m_x->viewable(m_run->mainWindow()) && !m_x->viewable(search); }));
    QVERIFY(XSession::waitFor([&] { return m_x->wmState(entry) == 3; })); // the entry is minimised
    QVERIFY(m_run->taskbarEntries().contains(entry));

    m_x->activate(entry); // restored from the taskbar
    QVERIFY(XSession::waitFor([&] { return m_x->viewable(m_run->mainWindow()) && m_x->viewable(search); }));
    m_x->settle();
    QVERIFY(XSession::waitFor([&] { return m_x->wmState(entry) == 1; }));
    // The click on its button had raised the main window: it comes back on top.
    QVERIFY(XSession::waitFor([&] { return above(m_run->mainWindow(), search); }));

    // Minimised from the taskbar (the entry itself iconified) with the search window on top.
    m_x->activate(search);
    QVERIFY(XSession::waitFor([&] { return above(search, m_run->mainWindow()); }));
    m_x->iconify(entry);
    QVERIFY(XSession::waitFor([&] { return !m_x->viewable(m_run->mainWindow()) && !m_x->viewable(search); }));
    // xfwm4 hands the focus to the entry before it minimises it, and the program answers that too:
    // a user's click comes once the program is in its entry, not milliseconds after.
    QVERIFY(XSession::waitFor([&] { return m_x->wmState(entry) == 3; }));
    m_x->settle();
    m_x->activate(entry);
    QVERIFY(XSession::waitFor([&] { return m_x->viewable(m_run->mainWindow()) && m_x->viewable(search); }));
    m_x->settle();
    QVERIFY(XSession::waitFor([&] { return above(search, m_run->mainWindow()); }));
}

void DesktopTest::managerMinimises(xcb_window_t w)
{
    // Openbox minimises only what offers it; xfwm4 takes the request from any client whatever the
    // window offers (its frame and keys offer no minimise for a window owned by another).
    if (openbox())
        m_x->allowEverything(w);
    m_x->iconify(w);
}

void DesktopTest::minimiseThroughTheManager(bool searchWindow, xcb_window_t* search, xcb_window_t* entry)
{
    *search = openSearch();
    QVERIFY(*search);
    *entry = appEntry();
    QVERIFY(*entry);
    const xcb_window_t main = m_run->mainWindow();
    if (!searchWindow) {
        m_x->activate(main); // the main window on top, the search window under it
        QVERIFY(XSession::waitFor([&] { return above(main, *search); }));
    }
    m_x->settle();
    // One window minimised on its own: the program goes into its entry, all of it.
    managerMinimises(searchWindow ? *search : main);
    QVERIFY(XSession::waitFor([&] { return !m_x->viewable(*search) && !m_x->viewable(main); }));
    QVERIFY(XSession::waitFor([&] { return m_x->wmState(*entry) == 3; }));
    checkOneEntry("minimised by the window manager");
    m_x->settle(); // a user's click comes after the program has gone into its entry, not during it
}

void DesktopTest::windowMinimisedThroughTheManagerComesBackWhenShown()
{
    xcb_window_t search = 0, entry = 0;
    minimiseThroughTheManager(true, &search, &entry);
    if (QTest::currentTestFailed())
        return;
    m_x->activate(entry);
    QVERIFY(XSession::waitFor([&] { return m_x->viewable(search) && m_x->viewable(m_run->mainWindow()); }));
    QVERIFY(XSession::waitFor([&] { return above(search, m_run->mainWindow()) && m_x->activeWindow() == search; }));
    m_x->settle(); // the restoring is over before the user turns to the main window

    m_x->activate(m_run->mainWindow());
    QVERIFY(XSession::waitFor([&] { return m_x->activeWindow() == m_run->mainWindow(); }));
    m_x->click(m_run->at(40 + 51, 399 + 9)); // "Пощук файлів" again brings it to the front
    QVERIFY(XSession::waitFor([&] { return above(search, m_run->mainWindow()) && m_x->activeWindow() == search; }));
}

void DesktopTest::modalAboutWindowNeverStaysMinimised()
{
    const xcb_window_t about = openAbout();
    QVERIFY(about);
    QVERIFY(XSession::waitFor([&] { return m_x->transientFor(about) == m_run->mainWindow(); }));
    const xcb_window_t entry = appEntry();
    QVERIFY(entry);
    m_x->settle();
    managerMinimises(about);
    // Never left minimised alone over the window it blocks: the program goes with it, and the
    // entry brings both back together.
    QVERIFY(XSession::waitFor([&] { return !m_x->viewable(about) && !m_x->viewable(m_run->mainWindow()); }));
    QVERIFY(XSession::waitFor([&] { return m_x->wmState(entry) == 3; }));
    m_x->settle(); // a user's click comes after the program has gone into its entry, not during it
    m_x->activate(entry);
    QVERIFY(XSession::waitFor([&] { return m_x->viewable(about) && m_x->viewable(m_run->mainWindow()); }));
    QVERIFY(XSession::waitFor([&] { return above(about, m_run->mainWindow()) && m_x->activeWindow() == about; }));

    // Minimising the application with the modal window open brings both back together.
    m_x->settle();
    m_x->iconify(entry);
    QVERIFY(XSession::waitFor([&] { return !m_x->viewable(about) && !m_x->viewable(m_run->mainWindow()); }));
    QVERIFY(XSession::waitFor([&] { return m_x->wmState(entry) == 3; }));
    m_x->settle();
    m_x->activate(entry);
    QVERIFY(XSession::waitFor([&] { return m_x->viewable(about) && m_x->viewable(m_run->mainWindow()); }));
    QVERIFY(XSession::waitFor([&] { return above(about, m_run->mainWindow()) && m_x->activeWindow() == about; }));
    shot(QStringLiteral("desktop_about.png"), about);

    m_x->click(m_run->at(about, 24 + 36, 233 + 11)); // "Закрити"
    QVERIFY(XSession::waitFor([&] { return !m_x->viewable(about); }));
    QVERIFY2(XSession::waitFor([&] { return m_x->activeWindow() == m_run->mainWindow(); }),
             qPrintable(QStringLiteral("active: 0x%1 \"%2\" (entry 0x%3)")
                            .arg(m_x->activeWindow(), 0, 16)
                            .arg(m_x->name(m_x->activeWindow()))
                            .arg(entry, 0, 16)));
}

void DesktopTest::noBorderIconsAndBlankCaptions()
{
    const xcb_window_t search = openSearch();
    QVERIFY(search);
    shot(QStringLiteral("desktop_search.png"), search);
    m_x->key(kEscape);
    m_x->activate(m_run->mainWindow());
    QVERIFY(XSession::waitFor([&] { return m_x->activeWindow() == m_run->mainWindow(); }));
    shot(QStringLiteral("desktop_main.png"), m_run->mainWindow());
    const xcb_window_t about = openAbout();
    QVERIFY(about);

    struct Case {
        const char* what;
        xcb_window_t w;
        bool blank;
    };
    const Case cases[] = {{"main window", m_run->mainWindow(), false}, {"search window", search, true}, {"about window", about, true}};
    // Openbox keeps minimise and close whatever the hints say; maximise and resize it drops.
    const QList<quint32> forbidden = {m_x->atom("_NET_WM_ACTION_MAXIMIZE_HORZ"), m_x->atom("_NET_WM_ACTION_MAXIMIZE_VERT"),
                                      m_x->atom("_NET_WM_ACTION_RESIZE")};
    for (const Case& c : cases) {
        const QList<quint32> motif = m_x->values32(c.w, "_MOTIF_WM_HINTS", m_x->atom("_MOTIF_WM_HINTS"));
        QVERIFY2(motif.size() >= 3, c.what);
        QVERIFY2((motif[0] & 3) == 3, c.what);       // functions and decorations both given
        QVERIFY2(motif[1] == 4, c.what);             // move only
        QVERIFY2((motif[2] & ~0xAu) == 0, c.what);   // border and title, no menu or buttons
        const QList<quint32> allowed = m_x->atoms(c.w, "_NET_WM_ALLOWED_ACTIONS");
        QVERIFY2(!allowed.isEmpty(), c.what);
        for (quint32 a : forbidden)
            QVERIFY2(!allowed.contains(a), qPrintable(QLatin1String(c.what) + QLatin1Char(' ') + m_x->atomNames(allowed).join(QLatin1Char(','))));
        QVERIFY2(m_x->frameExtents(c.w).top() > 1, c.what); // a caption bar all the same
        const QString shown = m_x->visibleName(c.w);
        if (c.blank) {
            QVERIFY2(shown.trimmed().isEmpty(), qPrintable(QLatin1String(c.what) + QStringLiteral(": ") + shown));
            QVERIFY2(m_x->name(c.w).trimmed().isEmpty(), c.what);
        } else {
            QCOMPARE(shown, kMainCaption);
        }
    }
    m_x->click(m_run->at(about, 24 + 36, 233 + 11)); // "Закрити"
    QVERIFY(XSession::waitFor([&] { return !m_x->viewable(about); }));
}

void DesktopTest::closingThroughTheManagerHidesOrEnds()
{
    // What a window manager offers in spite of the hints does what the program's own buttons do.
    const xcb_window_t search = openSearch();
    QVERIFY(search);
    m_x->sendToRoot(search, "_NET_CLOSE_WINDOW", XCB_CURRENT_TIME, 2);
    QVERIFY(XSession::waitFor([&] { return !m_x->viewable(search); }));
    QVERIFY(m_run->running() && m_x->viewable(m_run->mainWindow()));

    const xcb_window_t about = openAbout();
    QVERIFY(about);
    m_x->sendToRoot(about, "_NET_CLOSE_WINDOW", XCB_CURRENT_TIME, 2);
    QVERIFY(XSession::waitFor([&] { return !m_x->viewable(about); }));
    QVERIFY(XSession::waitFor([&] { return m_x->activeWindow() == m_run->mainWindow(); }));
    QVERIFY(openSearch()); // the main window takes input again (a closed window comes back anew)

    m_x->sendToRoot(m_run->mainWindow(), "_NET_CLOSE_WINDOW", XCB_CURRENT_TIME, 2);
    QVERIFY(XSession::waitFor([&] { return !m_run->running(); }));
}

void DesktopTest::dialogsAndBoxesReturnToTheSearchWindow()
{
    const xcb_window_t search = openSearch();
    QVERIFY(search);
    const auto dialogOpen = [&](xcb_window_t* dialog) {
        for (xcb_window_t w : m_run->windows())
            if (w != search && w != m_run->mainWindow() && w != appEntry() && m_x->viewable(w)) {
                *dialog = w;
                return true;
            }
        return false;
    };
    for (quint32 answer : {kEscape, kReturn}) {
        m_x->click(m_run->at(search, 21 + 55, 304 + 11)); // "Відкрити папку"
        xcb_window_t dialog = 0;
        QVERIFY(XSession::waitFor([&] { return dialogOpen(&dialog); }));
        QCOMPARE(m_x->transientFor(dialog), search);
        QVERIFY(XSession::waitFor([&] { return m_x->activeWindow() == dialog; }));
        m_x->key(answer); // Cancel, or OK (which nothing chosen may refuse)
        if (answer == kReturn && m_x->viewable(dialog))
            m_x->key(kEscape);
        QVERIFY(XSession::waitFor([&] { return !m_x->viewable(dialog); }));
        QVERIFY(XSession::waitFor([&] { return m_x->activeWindow() == search && above(search, m_run->mainWindow()); }));
    }

    // A box the search window opens: "Знайти файли" with no start folder.
    m_x->click(m_run->at(search, 136 + 100, 70 + 10)); // the folder field enables the command
    m_x->click(m_run->at(search, 144 + 55, 305 + 10));
    xcb_window_t box = 0;
    QVERIFY(XSession::waitFor([&] { return dialogOpen(&box); }));
    QCOMPARE(m_x->transientFor(box), search);
    m_x->key(kReturn);
    QVERIFY(XSession::waitFor([&] { return !m_x->viewable(box); }));
    QVERIFY(XSession::waitFor([&] { return m_x->activeWindow() == search && above(search, m_run->mainWindow()); }));
}

void DesktopTest::firstCentringUsesTheRealFrame()
{
    const xcb_window_t main = m_run->mainWindow();
    const QSize screen = m_x->screenSize();
    const auto centred = [&](QSize outer) {
        return QPoint((screen.width() - outer.width()) / 2, (screen.height() - outer.height()) / 2);
    };
    const QRect first = m_x->frame(main);
    QVERIFY(m_x->frameExtents(main).top() > 0);
    QVERIFY2((first.topLeft() - centred(first.size())).manhattanLength() <= 1,
             qPrintable(QStringLiteral("frame at %1,%2").arg(first.x()).arg(first.y())));

    m_x->click(m_run->at(630 + 11, 401 + 12)); // expand
    QVERIFY(XSession::waitFor([&] { return m_x->frame(main).height() == 737; }));
    QVERIFY(XSession::waitFor([&] { return (m_x->frame(main).topLeft() - centred(QSize(first.width(), 737))).manhattanLength() <= 1; }));
    m_x->click(m_run->at(630 + 11, 666 + 12)); // collapse
    QVERIFY(XSession::waitFor([&] { return m_x->frame(main).height() == 476; }));
    QVERIFY(XSession::waitFor([&] { return (m_x->frame(main).topLeft() - centred(QSize(first.width(), 476))).manhattanLength() <= 1; }));
    QCOMPARE(m_x->frame(main).x(), first.x()); // no sideways jump
}

void DesktopTest::disabledElementsLookDisabled()
{
    // The Environment group: "Файли пошуку\Пошук" is disabled until a search, its neighbours not.
    m_x->click(m_run->at(281 + 44, 63 + 6));
    const QPoint group = m_run->at(120, 88);
    QImage disabled, enabled;
    QVERIFY(XSession::waitFor([&] {
        disabled = m_x->grab(QRect(group + QPoint(11 + 20, 76 + 9), QSize(118, 12)));
        enabled = m_x->grab(QRect(group + QPoint(327 + 20, 76 + 9), QSize(118, 12)));
        return Darkest(enabled) < 60;
    }));
    QVERIFY2(Darkest(disabled) > 100, qPrintable(QString::number(Darkest(disabled))));

    // The search window's "Знайти файли": greyed until the folder field is clicked, then black.
    const xcb_window_t search = openSearch();
    QVERIFY(search);
    const QRect command(m_run->at(search, 144 + 15, 305 + 4), QSize(80, 12));
    QVERIFY(XSession::waitFor([&] { return Darkest(m_x->grab(command)) > 100; }));
    m_x->click(m_run->at(search, 136 + 100, 70 + 10));
    QVERIFY(XSession::waitFor([&] { return Darkest(m_x->grab(command)) < 60; }));
}

xcb_window_t DesktopTest::newWindow(const QList<xcb_window_t>& known)
{
    xcb_window_t found = 0;
    XSession::waitFor([&] {
        for (xcb_window_t w : m_run->windows())
            if (!known.contains(w) && m_x->viewable(w)) {
                found = w;
                return true;
            }
        return false;
    });
    return found;
}

void DesktopTest::checkOneEntry(const char* step)
{
    const QString where = tag() + QStringLiteral(", ") + QLatin1String(step);
    // What a panel reads: one client of the program listed, the rest out of the taskbar and owned.
    const QList<xcb_window_t> entries = m_run->taskbarEntries();
    QVERIFY2(entries.size() == 1, qPrintable(where + QStringLiteral(": %1 entries").arg(entries.size())));
    const xcb_window_t entry = entries.front();
    // The title is empty until the clock's first tick.
    QVERIFY2(XSession::waitFor([&] {
        return QRegularExpression(QStringLiteral("^Кварлет   \\S*\\d{1,2}:\\d\\d:\\d\\d")).match(m_x->name(entry)).hasMatch();
    }, 3000), qPrintable(where + QStringLiteral(": ") + m_x->name(entry)));
    const xcb_window_t group = m_x->windowGroup(entry);
    QVERIFY2(group, qPrintable(where));
    const QList<xcb_window_t> ours = m_run->windows();
    for (xcb_window_t w : ours) {
        if (w == entry || !m_x->viewable(w))
            continue;
        const QString which = where + QStringLiteral(": ") + m_x->name(w);
        QVERIFY2(m_x->hasState(w, "_NET_WM_STATE_SKIP_TASKBAR"), qPrintable(which));
        QVERIFY2(ours.contains(m_x->transientFor(w)), qPrintable(which));
        QVERIFY2(m_x->windowGroup(w) == group, qPrintable(which));
    }
    // What the panel shows: the one button, wherever the focus is.
    if (m_panel == XSession::Panel::Tint2) {
        QList<XSession::PanelButton> buttons;
        QVERIFY2(XSession::waitFor([&] {
            buttons = m_x->tint2Buttons();
            return buttons.size() == 1;
        }, 3000), qPrintable(where + QStringLiteral(": %1 buttons on the panel").arg(buttons.size())));
    }
}

QPoint DesktopTest::entryButton()
{
    if (m_panel == XSession::Panel::Tint2) {
        const QList<XSession::PanelButton> buttons = m_x->tint2Buttons(); // the program's entry came first
        return buttons.isEmpty() ? QPoint() : buttons.front().where.center();
    }
    // The Xfce and MATE task lists put their buttons from the left end of the panel.
    const QRect panel = m_x->panelGeometry();
    return panel.isEmpty() ? QPoint() : QPoint(panel.left() + 60, panel.center().y());
}

xcb_window_t DesktopTest::openSecondAbout()
{
    m_x->click(m_run->at(259, 8));  // "Про програму"
    m_x->move(m_run->at(296, 50));  // over the second item: it lights
    m_x->click(m_run->at(296, 50));
    return newWindow({m_run->mainWindow(), appEntry()});
}

void DesktopTest::everyDialogStaysOutOfTheTaskbar()
{
    checkOneEntry("at the start");
    const xcb_window_t search = openSearch();
    QVERIFY(search);
    checkOneEntry("search window");
    const QList<xcb_window_t> base = {m_run->mainWindow(), search, appEntry()};

    // The folder picker.
    m_x->click(m_run->at(search, 21 + 55, 304 + 11)); // "Відкрити папку"
    const xcb_window_t picker = newWindow(base);
    QVERIFY(picker);
    QCOMPARE(m_x->transientFor(picker), search);
    checkOneEntry("folder picker");
    m_x->key(kEscape);
    QVERIFY(XSession::waitFor([&] { return !m_x->viewable(picker); }));

    // The information box: "Знайти файли" with no start folder.
    m_x->click(m_run->at(search, 136 + 100, 70 + 10)); // the folder field enables the command
    m_x->click(m_run->at(search, 144 + 55, 305 + 10));
    xcb_window_t box = newWindow(base);
    QVERIFY(box);
    checkOneEntry("information box");
    shot(QStringLiteral("desktop_%1_panel_with_box.png").arg(tag()), 0);
    m_x->key(kReturn);
    QVERIFY(XSession::waitFor([&] { return !m_x->viewable(box); }));

    // The error box: a start folder that is not there.
    m_x->click(m_run->at(search, 136 + 100, 70 + 10));
    m_x->type(m_emptyFolder + QStringLiteral("-none"));
    m_x->click(m_run->at(search, 144 + 55, 305 + 10));
    box = newWindow(base);
    QVERIFY(box);
    checkOneEntry("error box");
    m_x->key(kReturn);
    QVERIFY(XSession::waitFor([&] { return !m_x->viewable(box); }));

    // The plain box: nothing found in an empty folder.
    m_x->click(m_run->at(search, 136 + 100, 70 + 10));
    for (int i = 0; i < 5; ++i)
        m_x->key(0xff08); // BackSpace: "-none" goes
    m_x->click(m_run->at(search, 144 + 55, 305 + 10));
    box = newWindow(base);
    QVERIFY(box);
    checkOneEntry("nothing found box");
    // Its caption stands still (the title when it opened) while the entry ticks on.
    m_x->key(kReturn);
    QVERIFY(XSession::waitFor([&] { return !m_x->viewable(box); }));
    m_x->sendToRoot(search, "_NET_CLOSE_WINDOW", XCB_CURRENT_TIME, 2); // the search window goes
    QVERIFY(XSession::waitFor([&] { return !m_x->viewable(search); }));

    // Both about windows, modal over the main window.
    const xcb_window_t about = openAbout();
    QVERIFY(about);
    checkOneEntry("first about window");
    m_x->click(m_run->at(about, 24 + 36, 233 + 11)); // "Закрити"
    QVERIFY(XSession::waitFor([&] { return !m_x->viewable(about); }));
    const xcb_window_t about1 = openSecondAbout();
    QVERIFY(about1);
    checkOneEntry("second about window");
    m_x->sendToRoot(about1, "_NET_CLOSE_WINDOW", XCB_CURRENT_TIME, 2);
    QVERIFY(XSession::waitFor([&] { return !m_x->viewable(about1); }));
    checkOneEntry("at the end");
}

void DesktopTest::boxesCentredOnTheScreenWithTheirWholeCaption()
{
    const xcb_window_t search = openSearch();
    QVERIFY(search);
    const QList<xcb_window_t> base = {m_run->mainWindow(), search, appEntry()};
    const QSize screen = m_x->screenSize();
    const auto centredOnScreen = [&](xcb_window_t w) {
        const QRect f = m_x->frame(w);
        return qAbs(f.center().x() - screen.width() / 2) <= 2 && qAbs(f.center().y() - screen.height() / 2) <= 2;
    };
    // The information box, and the box a search that finds nothing shows.
    m_x->click(m_run->at(search, 136 + 100, 70 + 10));
    m_x->click(m_run->at(search, 144 + 55, 305 + 10));
    xcb_window_t box = newWindow(base);
    QVERIFY(box);
    QVERIFY2(XSession::waitFor([&] { return centredOnScreen(box); }, 3000),
             qPrintable(QStringLiteral("information box at %1,%2").arg(m_x->frame(box).x()).arg(m_x->frame(box).y())));
    m_x->key(kReturn);
    QVERIFY(XSession::waitFor([&] { return !m_x->viewable(box); }));

    m_x->click(m_run->at(search, 136 + 100, 70 + 10));
    m_x->type(m_emptyFolder);
    m_x->click(m_run->at(search, 144 + 55, 305 + 10));
    box = newWindow(base);
    QVERIFY(box);
    QVERIFY2(XSession::waitFor([&] { return centredOnScreen(box); }, 3000),
             qPrintable(QStringLiteral("plain box at %1,%2").arg(m_x->frame(box).x()).arg(m_x->frame(box).y())));
    const QString caption = m_x->name(box);
    QVERIFY2(caption.startsWith(QStringLiteral("Кварлет   ")), qPrintable(caption));
    shot(QStringLiteral("desktop_%1_nothing_found.png").arg(tag()), 0);
    m_x->key(kReturn);
    QVERIFY(XSession::waitFor([&] { return !m_x->viewable(box); }));

    // The narrowest box: a short message under the running title. Its frame leaves room for the
    // whole caption in a bold caption face (wider than 8 pixels a character) and the buttons.
    m_x->click(m_run->at(search, 136 + 100, 70 + 10));
    m_x->type(QStringLiteral("-none"));
    m_x->click(m_run->at(search, 144 + 55, 305 + 10));
    box = newWindow(base);
    QVERIFY(box);
    const QString title = m_x->name(box);
    QVERIFY2(title.startsWith(QStringLiteral("Кварлет   ")), qPrintable(title));
    QVERIFY2(m_x->frame(box).width() >= title.size() * 8 + 100,
             qPrintable(QStringLiteral("%1 pixels for \"%2\"").arg(m_x->frame(box).width()).arg(title)));
    shot(QStringLiteral("desktop_%1_error_box.png").arg(tag()), box);
    m_x->key(kReturn);
    QVERIFY(XSession::waitFor([&] { return !m_x->viewable(box); }));
}

void DesktopTest::restoringAfterTheManagersOwnMinimise()
{
    // The window manager's own minimise on the main window (Openbox's frame button does the same).
    xcb_window_t search = 0, entry = 0;
    minimiseThroughTheManager(false, &search, &entry);
    if (QTest::currentTestFailed())
        return;

    // One click on the entry brings both back, in their stacking.
    const QPoint button = entryButton();
    QVERIFY(!button.isNull());
    m_x->click(button);
    QVERIFY(XSession::waitFor([&] { return m_x->viewable(m_run->mainWindow()) && m_x->viewable(search); }));
    QVERIFY(XSession::waitFor([&] { return above(m_run->mainWindow(), search) && m_x->activeWindow() == m_run->mainWindow(); }));
    QCOMPARE(m_x->wmState(m_run->mainWindow()), 1);
    QCOMPARE(m_x->wmState(search), 1);
    shot(QStringLiteral("desktop_%1_restored.png").arg(tag()), 0);
}

void DesktopTest::clickOnTheActiveEntryMinimisesAndRestores()
{
    if (!m_panelKnowsOwners)
        QSKIP("the Xfce panel shows an entry as active only for the active window itself, and its click on the "
              "active program's entry activates the entry's window: the program is raised");
    const xcb_window_t search = openSearch();
    QVERIFY(search);
    const xcb_window_t entry = appEntry();
    QVERIFY(entry);
    m_x->settle();
    // The panel shows the entry as active while a window of the program is.
    QVERIFY2(XSession::waitFor([&] { return entryLooks() == XSession::PanelButton::Active; }),
             qPrintable(QStringLiteral("the entry looks %1").arg(entryLooks())));
    shot(QStringLiteral("desktop_%1_entry_active.png").arg(tag()), 0);
    const QPoint button = entryButton();
    QVERIFY(!button.isNull());
    for (int round = 0; round < 2; ++round) {
        m_x->click(button); // minimises the program, all of it
        QVERIFY(XSession::waitFor([&] { return !m_x->viewable(m_run->mainWindow()) && !m_x->viewable(search); }));
        QVERIFY(XSession::waitFor([&] { return m_x->wmState(entry) == 3; }));
        QVERIFY(XSession::waitFor([&] { return entryLooks() != XSession::PanelButton::Active; }));
        m_x->settle();
        m_x->click(button); // and the next click brings it back, as it was
        QVERIFY(XSession::waitFor([&] { return m_x->viewable(m_run->mainWindow()) && m_x->viewable(search); }));
        QVERIFY(XSession::waitFor([&] { return above(search, m_run->mainWindow()) && m_x->activeWindow() == search; }));
        QVERIFY(XSession::waitFor([&] { return entryLooks() == XSession::PanelButton::Active; }));
        m_x->settle();
    }
    // A box of the program active (owned by the search window, not by the entry): still the
    // program's entry is the active one, and a click minimises the program with the box.
    m_x->click(m_run->at(search, 136 + 100, 70 + 10));
    m_x->click(m_run->at(search, 144 + 55, 305 + 10)); // "Знайти файли" with no start folder
    const xcb_window_t box = newWindow({m_run->mainWindow(), search, entry});
    QVERIFY(box);
    QVERIFY(XSession::waitFor([&] { return m_x->activeWindow() == box; }));
    QVERIFY(XSession::waitFor([&] { return entryLooks() == XSession::PanelButton::Active; }));
    m_x->settle();
    m_x->click(button);
    QVERIFY(XSession::waitFor([&] { return !m_x->viewable(box) && !m_x->viewable(search); }));
    QVERIFY(XSession::waitFor([&] { return m_x->wmState(entry) == 3; }));
    m_x->settle();
    m_x->click(button);
    QVERIFY(XSession::waitFor([&] { return m_x->viewable(box) && m_x->viewable(search) && m_x->activeWindow() == box; }));
    m_x->settle(); // the user answers the box once the program is back
    m_x->key(kReturn);
    // The program keeps the focus (which of its windows takes it is the window manager's choice).
    QVERIFY(XSession::waitFor([&] { return !m_x->viewable(box) && m_run->windows().contains(m_x->activeWindow()); }));
    m_x->settle();

    // Another program active: the entry is not, and a click brings the program to the front.
    const OtherProgram otherProgram(*m_x, QRect(50, 50, 1100, 850));
    const xcb_window_t other = otherProgram.w;
    QVERIFY(other);
    m_x->activate(other);
    QVERIFY(XSession::waitFor([&] { return m_x->activeWindow() == other; }));
    QVERIFY(XSession::waitFor([&] { return entryLooks() == XSession::PanelButton::Normal; }));
    m_x->settle();
    m_x->click(entryButton());
    // libwnck's list activates the entry's newest owned window itself, not the entry: that one
    // comes to the front.
    QVERIFY(XSession::waitFor([&] { return above(search, other); }));
    if (m_panel == XSession::Panel::Tint2)
        QVERIFY(XSession::waitFor([&] { return above(m_run->mainWindow(), other); }));
    QVERIFY(m_x->viewable(search) && m_x->viewable(m_run->mainWindow()));
}

XSession::PanelButton::Kind DesktopTest::entryLooks()
{
    if (m_panel == XSession::Panel::Tint2) {
        const QList<XSession::PanelButton> b = m_x->tint2Buttons(); // the program's entry comes first
        return b.isEmpty() ? XSession::PanelButton::None : b.front().kind;
    }
    // libwnck's task list draws the active task's button pressed in, darker than the panel.
    const QRect panel = m_x->panelGeometry();
    const QImage spot = m_x->grab(QRect(entryButton().x(), panel.top() + 3, 1, 1));
    if (spot.isNull())
        return XSession::PanelButton::None;
    return qGray(spot.pixel(0, 0)) < 230 ? XSession::PanelButton::Active : XSession::PanelButton::Normal;
}

void DesktopTest::closingTheEntryEndsTheProgram()
{
    const xcb_window_t search = openSearch();
    QVERIFY(search);
    const xcb_window_t entry = appEntry();
    QVERIFY(entry);
    if (m_panel == XSession::Panel::Tint2) {
        m_x->click(entryButton(), 3); // the panel's "close" on the entry
    } else {
        m_x->sendToRoot(entry, "_NET_CLOSE_WINDOW", XCB_CURRENT_TIME, 2);
    }
    // The program ends as through its own close button: a normal exit, every window gone.
    QCOMPARE(m_run->exitCode(), 0);
    QVERIFY(XSession::waitFor([&] { return m_run->windows().isEmpty(); }, 3000));
}

void DesktopTest::noMaximiseOfferedOrDrawn()
{
    const xcb_window_t search = openSearch();
    QVERIFY(search);
    m_x->key(kEscape);
    m_x->activate(m_run->mainWindow());
    const xcb_window_t about = openAbout();
    QVERIFY(about);
    struct Case {
        const char* what;
        xcb_window_t w;
    };
    for (const Case& c : {Case{"main window", m_run->mainWindow()}, Case{"search window", search}, Case{"about window", about}}) {
        // A fixed size (the least and the most the same) and no maximise in the Motif hints.
        const QList<quint32> size = m_x->values32(c.w, "WM_NORMAL_HINTS", XCB_ATOM_WM_SIZE_HINTS);
        QVERIFY2(size.size() >= 9, c.what);
        QVERIFY2((size[0] & (16 | 32)) == (16 | 32), c.what); // PMinSize | PMaxSize
        QVERIFY2(size[5] == size[7] && size[6] == size[8], c.what);
        const QList<quint32> motif = m_x->values32(c.w, "_MOTIF_WM_HINTS", m_x->atom("_MOTIF_WM_HINTS"));
        QVERIFY2(motif.size() >= 3 && !(motif[1] & 1) && !(motif[1] & 16) && !(motif[2] & 1) && !(motif[2] & 64), c.what);
        QVERIFY2(!m_x->atoms(c.w, "_NET_WM_ALLOWED_ACTIONS").contains(m_x->atom("_NET_WM_ACTION_MAXIMIZE_HORZ")), c.what);
    }
    shot(QStringLiteral("desktop_%1_about_frame.png").arg(tag()), about);
    if (openbox()) {
        // Openbox keeps a button's place while a button between it and the caption is shown: the
        // maximise button stays drawn beside minimise, disabled. A click there changes nothing.
        const QRect before = m_x->frame(about);
        m_x->click(before.topRight() + QPoint(-26, 10));
        m_x->settle();
        QCOMPARE(m_x->frame(about), before);
        QVERIFY(!m_x->hasState(about, "_NET_WM_STATE_MAXIMIZED_HORZ") && !m_x->hasState(about, "_NET_WM_STATE_MAXIMIZED_VERT"));
        QVERIFY(m_x->viewable(about) && m_x->wmState(about) == 1);
    }
    // Asked to maximise all the same, the window keeps its size.
    const QSize before = m_x->geometry(m_run->mainWindow()).size();
    m_x->sendToRoot(m_run->mainWindow(), "_NET_WM_STATE", 1, m_x->atom("_NET_WM_STATE_MAXIMIZED_HORZ"),
                    m_x->atom("_NET_WM_STATE_MAXIMIZED_VERT"));
    m_x->settle();
    QCOMPARE(m_x->geometry(m_run->mainWindow()).size(), before);
    m_x->click(m_run->at(about, 24 + 36, 233 + 11)); // "Закрити"
    QVERIFY(XSession::waitFor([&] { return !m_x->viewable(about); }));
}

void DesktopTest::legacyNameReadsAsTheTitle()
{
    const xcb_window_t entry = appEntry();
    QVERIFY(entry);
    QVERIFY(XSession::waitFor([&] { return m_x->name(entry).startsWith(QStringLiteral("Кварлет   ")); }));
    // Read as a reader of the legacy name decodes its type: the same text, never "???".
    QString type;
    QString legacy, current;
    QVERIFY(XSession::waitFor([&] {
        legacy = m_x->text(entry, "WM_NAME", &type);
        current = m_x->name(entry);
        return legacy == current;
    }, 3000));
    QVERIFY2(type == QLatin1String("UTF8_STRING") || type == QLatin1String("COMPOUND_TEXT"), qPrintable(type));
    QVERIFY2(!legacy.contains(QLatin1Char('?')), qPrintable(legacy));
}

void DesktopTest::minimisingFollowedWhileTheClockTicks()
{
    const xcb_window_t search = openSearch();
    QVERIFY(search);
    const xcb_window_t entry = appEntry();
    QVERIFY(entry);
    // The clock ticks in the entry's caption; after a few ticks the program no longer hears its
    // own echoes, yet every way of minimising and restoring is still seen.
    const auto ticks = [&](int n) {
        for (int i = 0; i < n; ++i) {
            const QString before = m_x->name(entry);
            if (!XSession::waitFor([&] { return m_x->name(entry) != before; }, 4000))
                return false;
        }
        return true;
    };
    struct Case {
        const char* what;
        std::function<void()> minimise;
    };
    const Case cases[] = {
        {"the entry minimised from the taskbar", [&] { m_x->iconify(entry); }},
        {"the program's own minimise button",
         [&] {
             m_x->move(m_run->at(615, 8));
             m_x->click(m_run->at(612, 8));
         }},
        {"the manager's minimise of the main window", [&] { managerMinimises(m_run->mainWindow()); }},
    };
    for (const Case& c : cases) {
        QVERIFY2(ticks(3), c.what);
        m_x->activate(m_run->mainWindow());
        QVERIFY2(XSession::waitFor([&] { return m_x->activeWindow() == m_run->mainWindow(); }), c.what);
        m_x->settle();
        c.minimise();
        QVERIFY2(XSession::waitFor([&] { return !m_x->viewable(m_run->mainWindow()) && !m_x->viewable(search); }),
                 c.what);
        QVERIFY2(XSession::waitFor([&] { return m_x->wmState(entry) == 3; }), c.what);
        QVERIFY2(ticks(3), c.what); // the entry goes on ticking while the program is minimised
        QVERIFY2(!m_x->viewable(m_run->mainWindow()) && !m_x->viewable(search), c.what);
        m_x->activate(entry); // restored from the taskbar
        QVERIFY2(XSession::waitFor([&] { return m_x->viewable(m_run->mainWindow()) && m_x->viewable(search); }),
                 c.what);
        QVERIFY2(XSession::waitFor([&] { return m_x->wmState(entry) == 1; }), c.what);
        m_x->settle();
    }
    // Both names still written, and equal.
    QVERIFY(XSession::waitFor([&] { return m_x->text(entry, "WM_NAME") == m_x->name(entry); }, 3000));
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int failed = 0;
    // Openbox with tint2, a panel that knows owners; xfwm4 with the Xfce panel, which does not;
    // Openbox with MATE's panel, libwnck's own task list, for what a panel shows and does.
    for (const auto& [wm, panel] : {std::pair{XSession::WindowManager::Openbox, XSession::Panel::Tint2},
                                    std::pair{XSession::WindowManager::Xfwm4, XSession::Panel::XfcePanel},
                                    std::pair{XSession::WindowManager::Openbox, XSession::Panel::MatePanel}}) {
        // KV_DESKTOP_SESSIONS=openbox,xfwm4,mate runs only the sessions named (a quicker turn).
        const QStringList only = qEnvironmentVariable("KV_DESKTOP_SESSIONS").split(QLatin1Char(','), Qt::SkipEmptyParts);
        const QString name = panel == XSession::Panel::MatePanel ? QStringLiteral("mate")
                             : wm == XSession::WindowManager::Openbox ? QStringLiteral("openbox")
                                                                       : QStringLiteral("xfwm4");
        if (!only.isEmpty() && !only.contains(name))
            continue;
        DesktopTest test(wm, panel);
        failed += QTest::qExec(&test, argc, argv);
    }
    return failed ? 1 : 0;
}
#include "test_desktop.moc"
