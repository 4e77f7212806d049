// The clock in the application title, the date line and the about windows' frame animation,
// with the time fixed through the clock seam and the timer ticks driven rather than slept.
#include "Controls.h"
#include "LocaleTime.h"
#include "Program.h"
#include "TApplication.h"
#include "TestSeams.h"
#include "TShellListView.h"
#include "Unit1.h"
#include "Unit2.h"
#include "Unit3.h"

#include <QApplication>
#include <QLocale>
#include <QTest>

namespace {

// The default locale is set before the event goes out, so a handler that builds a QLocale during
// the event already sees the new one. sendEvent delivers synchronously, so the handlers have run
// by the time this returns.
void SetUserLocale(const QLocale& locale)
{
    QLocale::setDefault(locale);
    QEvent change(QEvent::LocaleChange); // what the desktop sends when its settings change
    QApplication::sendEvent(qApp, &change);
}

// The lambda keeps its own copy of the time, so the caller may pass a temporary. The clock then
// stands still at that value until the source is replaced, which cleanup() does with an empty one.
void FixNow(const QDateTime& t)
{
    platform::SetNowSource([t] { return t; });
}

// Which frame both about windows show: 'A' plain on top, 'B' the second frame on top.
QChar Phase()
{
    // isVisibleTo() asks whether the picture would be visible if the window itself were shown, so
    // the phase can be read while both windows are closed.
    const bool a1 = Element<TImage>(AboutBox, "Image1")->isVisibleTo(AboutBox);
    const bool a3 = Element<TImage>(AboutBox, "Image3")->isVisibleTo(AboutBox);
    const bool b2 = Element<TImage>(AboutBox1, "Image2")->isVisibleTo(AboutBox1);
    const bool b3 = Element<TImage>(AboutBox1, "Image3")->isVisibleTo(AboutBox1);
    // This comes first and ignores Image1 and Image2: with the upper picture shown, whatever lies
    // below does not matter. At program start everything is shown and the answer is 'B'.
    if (a3 && b3)
        return QLatin1Char('B'); // the upper picture covers the plain one
    if (a1 && !a3 && b2 && !b3)
        return QLatin1Char('A');
    // The two windows disagree or show neither frame. The comparison in the test then fails on
    // this value.
    return QLatin1Char('?');
}

// Runs the animation timers on a virtual clock: each enabled timer ticks every interval from
// the moment it was enabled, in time order.
class TimerDriver {
public:
    // m_due runs parallel to m_timers and holds the virtual time of each timer's next tick, with
    // -1 for a disabled one. The virtual clock starts at 0 here, so the driver has to be built
    // before any tick is emitted.
    explicit TimerDriver(std::vector<TTimer*> timers) : m_timers(std::move(timers))
    {
        for (TTimer* t : m_timers)
            m_due.push_back(t->Enabled() ? t->Interval() : -1);
    }
    // Handles every tick due up to and including `until` (ms); returns the handled ticks' names.
    QStringList AdvanceTo(qint64 until)
    {
        QStringList fired;
        for (;;) {
            int next = -1;
            // Picks the earliest due time that is not past the limit. The comparison is strict, so
            // of two timers due at the same moment the one earlier in the list ticks first.
            for (std::size_t i = 0; i < m_timers.size(); ++i)
                if (m_due[i] >= 0 && m_due[i] <= until && (next < 0 || m_due[i] < m_due[std::size_t(next)]))
                    next = int(i);
            if (next < 0)
                return fired;
            const std::size_t n = std::size_t(next);
            // The clock moves to the tick's own time, not to `until`, so intervals started by this
            // tick are counted from the right moment.
            m_now = m_due[n];
            // The enabled states are noted before the handler runs, because only the comparison
            // afterwards shows which timers the handler has switched on.
            std::vector<bool> before;
            for (TTimer* t : m_timers)
                before.push_back(t->Enabled());
            emit m_timers[n]->OnTimer();
            fired << m_timers[n]->objectName();
            // A disabled timer loses its due time. The one that ticked, or one just switched on,
            // gets a full interval from now. A timer that was already running keeps its due time,
            // since another timer's tick does not restart it.
            for (std::size_t i = 0; i < m_timers.size(); ++i) {
                if (!m_timers[i]->Enabled())
                    m_due[i] = -1;
                else if (!before[i] || i == n)
                    m_due[i] = m_now + m_timers[i]->Interval();
            }
        }
    }

private:
    std::vector<TTimer*> m_timers;
    std::vector<qint64> m_due;
    qint64 m_now = 0;
};

} // namespace

// Each test, and each data row, runs against a freshly built program, so titles and labels start
// out empty. The tests fix the time, emit a timer's signal by hand and read what the forms then
// show.
class ClockTest : public QObject {
    Q_OBJECT
private slots:
    void init() { program = std::make_unique<ProgramFixture>(); }
    void cleanup()
    {
        // The program is destroyed while the test's time and locale still hold. Only then are both
        // put back, so that the next test starts from the same state.
        program.reset();
        platform::SetNowSource({});
        SetUserLocale(QLocale::c());
    }

    void titleClock_data();
    void titleClock();
    void localeChangeShowsAtTheNextTick();
    void dateLine_data();
    void dateLine();
    void messageBoxKeepsTheTitleOfTheLastTick();
    void frameAnimationTimeline();

private:
    std::unique_ptr<ProgramFixture> program;
};

void ClockTest::titleClock_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QTime>("time");
    QTest::addColumn<QString>("title");
    // The designators are asked of QLocale instead of being spelled out, because their text comes
    // from Qt's locale data.
    const QString am = QLocale(QStringLiteral("en_US")).amText(), pm = QLocale(QStringLiteral("en_US")).pmText();
    const QString koAm = QLocale(QStringLiteral("ko_KR")).amText(), koPm = QLocale(QStringLiteral("ko_KR")).pmText();
    QTest::newRow("24-hour, leading zero") << "de_DE" << QTime(9, 5, 7) << "Кварлет   09:05:07";
    QTest::newRow("24-hour, evening") << "de_DE" << QTime(21, 5, 7) << "Кварлет   21:05:07";
    QTest::newRow("24-hour, no leading zero") << "hu_HU" << QTime(9, 5, 7) << "Кварлет   9:05:07";
    QTest::newRow("12-hour, designator after") << "en_US" << QTime(9, 5, 7) << "Кварлет   9:05:07 " + am;
    QTest::newRow("12-hour, noon") << "en_US" << QTime(12, 0, 0) << "Кварлет   12:00:00 " + pm;
    // Hour 0 has to read as 12 with the morning designator, as hour 12 in the row above reads as
    // 12 with the afternoon one.
    QTest::newRow("12-hour, midnight") << "en_US" << QTime(0, 0, 9) << "Кварлет   12:00:09 " + am;
    QTest::newRow("12-hour, designator before") << "ko_KR" << QTime(21, 5, 7) << "Кварлет   " + koPm + " 9:05:07";
    QTest::newRow("designator before, morning") << "ko_KR" << QTime(9, 5, 7) << "Кварлет   " + koAm + " 9:05:07";
}

void ClockTest::titleClock()
{
    QFETCH(QString, locale);
    QFETCH(QTime, time);
    QFETCH(QString, title);
    SetUserLocale(QLocale(locale));
    FixNow(QDateTime(QDate(2008, 6, 13), time));
    QVERIFY(Application->Title().isEmpty()); // until the first tick
    // Emitting the signal runs the connected handler at once, with no event loop and no waiting.
    emit Form1->Timer4->OnTimer();
    QCOMPARE(Application->Title(), title);
}

void ClockTest::localeChangeShowsAtTheNextTick()
{
    SetUserLocale(QLocale(QStringLiteral("de_DE")));
    FixNow(QDateTime(QDate(2008, 6, 13), QTime(15, 4, 3)));
    emit Form1->Timer4->OnTimer();
    QCOMPARE(Application->Title(), QStringLiteral("Кварлет   15:04:03"));
    // The time stays fixed, so a difference between the two titles can come only from the locale.
    SetUserLocale(QLocale(QStringLiteral("en_US")));
    QCOMPARE(Application->Title(), QStringLiteral("Кварлет   15:04:03")); // nothing until the tick
    emit Form1->Timer4->OnTimer();
    QCOMPARE(Application->Title(), QStringLiteral("Кварлет   3:04:03 ") + QLocale(QStringLiteral("en_US")).pmText());
}

void ClockTest::dateLine_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("text");
    // The blank in front and the two at the end belong to the expected text.
    QTest::newRow("1 January") << QDate(2008, 1, 1) << " Сьогодні: 1 число, 1-го місяця, 2008 року  ";
    QTest::newRow("13 June") << QDate(2008, 6, 13) << " Сьогодні: 13 число, 6-го місяця, 2008 року  ";
    QTest::newRow("31 December") << QDate(2026, 12, 31) << " Сьогодні: 31 число, 12-го місяця, 2026 року  ";
}

void ClockTest::dateLine()
{
    QFETCH(QDate, date);
    QFETCH(QString, text);
    QVERIFY(Element<TLabel>(Form1, "Label7")->text().isEmpty()); // blank until the first tick
    // The last second of the day, so the next fixed time lies one second later and on another
    // date.
    FixNow(QDateTime(date, QTime(23, 59, 59)));
    emit Form1->Timer5->OnTimer();
    QCOMPARE(Element<TLabel>(Form1, "Label7")->text(), text);
    // The first tick after midnight shows the new day.
    FixNow(QDateTime(date.addDays(1), QTime(0, 0, 0)));
    emit Form1->Timer5->OnTimer();
    // The blank before the number matters: after 31 December the new day is 1, and "1 число" alone
    // would also be found in the old "31 число".
    QVERIFY(Element<TLabel>(Form1, "Label7")->text().contains(QStringLiteral(" %1 число").arg(date.addDays(1).day())));
}

void ClockTest::messageBoxKeepsTheTitleOfTheLastTick()
{
    // The recorder has to exist before the first click, since both boxes are checked from its
    // list.
    BoxRecorder rec;
    SetUserLocale(QLocale(QStringLiteral("de_DE")));
    ShowAndExpose(Form1);
    ClickMouse(Element<TImage>(Form1, "Image6"));
    FixNow(QDateTime(QDate(2008, 6, 13), QTime(10, 0, 0)));
    emit Form1->Timer4->OnTimer();
    // The clock moves on by a second without a tick. The second box must still say 10:00:00, which
    // shows that the caption is the stored title and not a time formatted on opening.
    FixNow(QDateTime(QDate(2008, 6, 13), QTime(10, 0, 1)));
    ClickMouse(Element<TImage>(Form1, "Image6"));
    QCOMPARE(rec.boxes.size(), std::size_t(2));
    QCOMPARE(rec.boxes[0].caption, QString()); // before the first tick the title is empty
    QCOMPARE(rec.boxes[1].caption, QStringLiteral("Кварлет   10:00:00"));
    QCOMPARE(rec.boxes[1].kind, TMsgKind::Plain);
    QCOMPARE(rec.boxes[1].text, QStringLiteral("Програма \"Кварлет\" розроблена в пятницю 13 червня 2008 року, в с. "
                                               "Гайоплесові (Тихоплин). Приємного користування."));
}

void ClockTest::frameAnimationTimeline()
{
    TimerDriver driver({Form1->Timer1, Form1->Timer2, Form1->Timer3});
    QCOMPARE(Phase(), QLatin1Char('B')); // every frame picture shown, the upper one on top
    // `at` is an absolute virtual time, while `ticks` lists only what was handled since the
    // previous step. `phase` is the frame after the last of those ticks.
    struct Step {
        qint64 at;
        QStringList ticks;
        char phase;
    };
    // The steps at 999 and 1000 pin down the first tick to the millisecond. The last step covers
    // five ticks in one advance, so it checks their order and only the final frame.
    const Step steps[] = {
        {999, {}, 'B'},
        {1000, {"Timer3"}, 'B'},
        {2000, {"Timer1"}, 'A'},
        {3000, {"Timer2"}, 'B'},
        {4000, {"Timer1"}, 'A'},
        {5000, {"Timer2"}, 'B'},
        {6000, {"Timer1"}, 'A'},
        {7500, {"Timer2"}, 'B'},
        {12000, {"Timer1", "Timer2", "Timer1", "Timer2", "Timer1"}, 'A'},
    };
    for (const Step& s : steps) {
        QCOMPARE(driver.AdvanceTo(s.at), s.ticks);
        QCOMPARE(Phase(), QLatin1Char(s.phase));
    }
    // Timer3 ticked once and must have been switched off. The last tick was Timer1's, so Timer2
    // has to be running for the alternation to go on.
    QVERIFY(!Form1->Timer3->Enabled());
    QVERIFY(Form1->Timer2->Enabled());
}

// Builds the application object the forms need before running the tests. The moc output is
// included below because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(ClockTest)
#include "test_clock.moc"
