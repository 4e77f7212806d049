// The real program on a virtual X display under Openbox, seen and driven as a user would: its
// taskbar entry and clock, minimising, border icons, captions, stacking, the first centring and
// disabled looks. Everything is read back from the window manager's properties and the screen.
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

} // namespace

class DesktopTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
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

private:
    xcb_window_t openSearch();
    xcb_window_t openAbout();
    xcb_window_t appEntry();
    bool above(xcb_window_t upper, xcb_window_t lower);
    void shot(const QString& file, xcb_window_t w);

    std::unique_ptr<XSession> m_x;
    std::unique_ptr<ProgramRun> m_run;
    QTemporaryDir m_home;
};

void DesktopTest::initTestCase()
{
    QVERIFY(m_home.isValid());
    for (const char* sub : {"Desktop", "Documents", ".config", ".local/share"})
        QDir(m_home.path()).mkpath(QLatin1String(sub));
    m_x = std::make_unique<XSession>();
    QVERIFY2(m_x->isOk(), qPrintable(m_x->error()));
}

void DesktopTest::init()
{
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
    const xcb_window_t other = m_x->createWindow(QRect(100, 100, 1000, 800), "other program");
    QVERIFY(other);
    m_x->activate(other);
    QVERIFY(XSession::waitFor([&] { return above(other, m_run->mainWindow()) && above(other, search); }));

    m_x->activate(entry); // a click on the taskbar entry
    QVERIFY(XSession::waitFor([&] { return above(m_run->mainWindow(), other) && above(search, other); }));
    QVERIFY(above(search, m_run->mainWindow())); // their own order kept
    QVERIFY(XSession::waitFor([&] { return m_x->activeWindow() == search; }));
    m_x->destroyWindow(other);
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
    // The click on its button had raised the main window: it comes back on top.
    QVERIFY(XSession::waitFor([&] { return above(m_run->mainWindow(), search); }));
    QVERIFY(XSession::waitFor([&] { return m_x->wmState(entry) == 1; }));

    // Minimised from the taskbar (the entry itself iconified) with the search window on top.
    m_x->activate(search);
    QVERIFY(XSession::waitFor([&] { return above(search, m_run->mainWindow()); }));
    m_x->iconify(entry);
    QVERIFY(XSession::waitFor([&] { return !m_x->viewable(m_run->mainWindow()) && !m_x->viewable(search); }));
    m_x->activate(entry);
    QVERIFY(XSession::waitFor([&] { return m_x->viewable(m_run->mainWindow()) && m_x->viewable(search); }));
    m_x->settle();
    QVERIFY(XSession::waitFor([&] { return above(search, m_run->mainWindow()); }));
}

void DesktopTest::windowMinimisedThroughTheManagerComesBackWhenShown()
{
    const xcb_window_t search = openSearch();
    QVERIFY(search);
    m_x->allowEverything(search);
    m_x->iconify(search);
    QVERIFY(XSession::waitFor([&] { return m_x->wmState(search) == 3; }));
    m_x->activate(m_run->mainWindow());
    QVERIFY(XSession::waitFor([&] { return m_x->activeWindow() == m_run->mainWindow(); }));

    m_x->click(m_run->at(40 + 51, 399 + 9)); // "Пощук файлів" again
    QVERIFY(XSession::waitFor([&] { return m_x->wmState(search) == 1 && m_x->viewable(search); }));
    QVERIFY(XSession::waitFor([&] { return above(search, m_run->mainWindow()) && m_x->activeWindow() == search; }));
}

void DesktopTest::modalAboutWindowNeverStaysMinimised()
{
    const xcb_window_t about = openAbout();
    QVERIFY(about);
    QVERIFY(XSession::waitFor([&] { return m_x->transientFor(about) == m_run->mainWindow(); }));
    m_x->allowEverything(about);
    m_x->iconify(about);
    // It comes back at once, above the main window it blocks.
    QVERIFY(XSession::waitFor([&] { return m_x->wmState(about) == 1 && m_x->viewable(about); }));
    QVERIFY(XSession::waitFor([&] { return m_x->viewable(m_run->mainWindow()) && above(about, m_run->mainWindow()); }));

    // Minimising the application with the modal window open brings both back together.
    const xcb_window_t entry = appEntry();
    QVERIFY(entry);
    m_x->settle();
    m_x->iconify(entry);
    QVERIFY(XSession::waitFor([&] { return !m_x->viewable(about) && !m_x->viewable(m_run->mainWindow()); }));
    m_x->activate(entry);
    QVERIFY(XSession::waitFor([&] { return m_x->viewable(about) && m_x->viewable(m_run->mainWindow()); }));
    QVERIFY(XSession::waitFor([&] { return above(about, m_run->mainWindow()) && m_x->activeWindow() == about; }));
    shot(QStringLiteral("desktop_about.png"), about);

    m_x->click(m_run->at(about, 24 + 36, 233 + 11)); // "Закрити"
    QVERIFY(XSession::waitFor([&] { return !m_x->viewable(about); }));
    QVERIFY(XSession::waitFor([&] { return m_x->activeWindow() == m_run->mainWindow(); }));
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

QTEST_GUILESS_MAIN(DesktopTest)
#include "test_desktop.moc"
