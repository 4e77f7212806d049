// The long time format read from a locale, the clock text made from it, and the clock seam.
#include "LocaleTime.h"
#include "TestSeams.h"

#include <QTest>

#include <ctime>

using platform::LongTimeFormat;

// Covers how a time of day becomes clock text and where that time comes from. The format tests run
// in stages: a pattern or a QLocale is turned into a LongTimeFormat, and Format turns a QTime into
// text using that format's fields. Each table slot takes its rows from the slot of the same name
// ending in _data. The clock tests share process-wide state, the source set by SetNowSource and
// the TZ variable, so both go back to the real clock with an empty source, and the zone test
// restores TZ before it judges the result.
class TestLocaleTime : public QObject {
    Q_OBJECT
private slots:
    void fromLocale_data();
    void fromLocale();
    void fromPattern_data();
    void fromPattern();
    void handMadeFormat_data();
    void handMadeFormat();
    void clockSeam();
    void localClockFollowsTheZone_data();
    void localClockFollowsTheZone();
};

void TestLocaleTime::fromLocale_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QTime>("time");
    QTest::addColumn<QString>("expected");

    // 12-hour, designator after the time ("h:mm:ss AP t")
    QTest::newRow("en_US morning") << "en_US" << QTime(9, 5, 7) << "9:05:07 AM";
    // On a 12-hour clock hour 0 is written as 12 and keeps the morning designator.
    QTest::newRow("en_US midnight") << "en_US" << QTime(0, 0, 0) << "12:00:00 AM";
    // Hour 12 stays 12 but already takes the afternoon designator, so the switch lies at 12:00:00
    // and not at 13:00:00.
    QTest::newRow("en_US noon") << "en_US" << QTime(12, 0, 0) << "12:00:00 PM";
    QTest::newRow("en_US afternoon") << "en_US" << QTime(13, 5, 7) << "1:05:07 PM";
    QTest::newRow("en_US last second") << "en_US" << QTime(23, 59, 59) << "11:59:59 PM";
    // 12-hour, designator before the time ("APh:mm:ss [t]")
    QTest::newRow("zh_HK morning") << "zh_HK" << QTime(9, 5, 7) << "上午 9:05:07";
    QTest::newRow("zh_HK midnight") << "zh_HK" << QTime(0, 0, 0) << "上午 12:00:00";
    QTest::newRow("zh_HK noon") << "zh_HK" << QTime(12, 0, 0) << "下午 12:00:00";
    // designator before; the long format writes words after the hours ("AP h시 m분 s초 t"),
    // so the separator comes from the short format "AP h:mm"
    QTest::newRow("ko_KR evening") << "ko_KR" << QTime(21, 30, 0) << "오후 9:30:00";
    // 24-hour with a leading zero ("HH:mm:ss t")
    QTest::newRow("de_DE morning") << "de_DE" << QTime(9, 5, 7) << "09:05:07";
    QTest::newRow("de_DE midnight") << "de_DE" << QTime(0, 0, 0) << "00:00:00";
    QTest::newRow("de_DE noon") << "de_DE" << QTime(12, 0, 0) << "12:00:00";
    QTest::newRow("uk_UA morning") << "uk_UA" << QTime(9, 5, 7) << "09:05:07";
    QTest::newRow("uk_UA evening") << "uk_UA" << QTime(23, 59, 59) << "23:59:59";
    // 24-hour without a leading zero ("H:mm:ss t")
    QTest::newRow("hu_HU morning") << "hu_HU" << QTime(9, 5, 7) << "9:05:07";
    QTest::newRow("hu_HU midnight") << "hu_HU" << QTime(0, 0, 0) << "0:00:00";
    // another separator ("H.mm.ss t")
    QTest::newRow("fi_FI morning") << "fi_FI" << QTime(9, 5, 7) << "9.05.07";
    // words between all fields in both formats ("HH 'h' mm 'min' ss 's' t"): ":"
    QTest::newRow("fr_CA morning") << "fr_CA" << QTime(9, 5, 7) << "09:05:07";
}

// Runs FromLocale and Format in one go, so a row can fail through either of them; fromPattern and
// handMadeFormat test the two halves apart.
void TestLocaleTime::fromLocale()
{
    QFETCH(QString, locale);
    QFETCH(QTime, time);
    QFETCH(QString, expected);
    const QLocale l(locale);
    // QLocale quietly falls back to another locale when it has no data for the requested one.
    // Without this check the row would then compare the text of the wrong locale.
    QVERIFY2(l.name() == locale, qPrintable("Qt has no data for " + locale));
    QCOMPARE(LongTimeFormat::FromLocale(l).Format(time), expected);
}

// Every row gives a pattern, the fallback pattern and the four fields expected from them.
void TestLocaleTime::fromPattern_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("fallback");
    QTest::addColumn<bool>("leadingZero");
    QTest::addColumn<bool>("twelveHour");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<bool>("designatorFirst");

    QTest::newRow("24h no zero") << "H:mm:ss" << "" << false << false << ":" << false;
    QTest::newRow("24h zero") << "HH:mm:ss t" << "" << true << false << ":" << false;
    QTest::newRow("12h two-digit after") << "hh:mm:ss AP" << "" << true << true << ":" << false;
    QTest::newRow("lower-case designator") << "h:mm:ss ap" << "" << false << true << ":" << false;
    QTest::newRow("one-letter designator") << "h:mm:ss a" << "" << false << true << ":" << false;
    // The separator is whatever stands between the hours and the minutes, here "-"; the space
    // after AP is not part of it.
    QTest::newRow("designator before") << "AP h-mm-ss" << "" << false << true << "-" << true;
    QTest::newRow("designator glued before") << "APhh.mm" << "" << true << true << "." << true;
    // Quotes around punctuation are dropped and the text inside still counts as a separator,
    // unlike a quoted word.
    QTest::newRow("quoted separator") << "HH'.'mm'.'ss" << "" << true << false << "." << false;
    QTest::newRow("spaced separator") << "H : mm : ss" << "" << false << false << " : " << false;
    // The quoted letter h is a word and so no separator; the fallback "H-mm" supplies "-" instead.
    QTest::newRow("word separator, short fallback") << "H'h'mm" << "H-mm" << false << false << "-" << false;
    // Both patterns have only words between the fields, which leaves ":" as the last resort.
    QTest::newRow("word separator, no fallback") << "HH 'h' mm" << "HH 'h' mm" << true << false << ":" << false;
    // No field follows the hours here and the fallback is empty, yet the separator must still come
    // out as ":".
    QTest::newRow("hours last") << "mm:ss H" << "" << false << false << ":" << false;
    // a quoted "AP" is literal text, not a designator
    QTest::newRow("quoted AP") << "H:mm 'AP'" << "" << false << false << ":" << false;
}

// The designator texts are handed in by the caller and must arrive unchanged, even for 24-hour
// patterns that do not show them.
void TestLocaleTime::fromPattern()
{
    QFETCH(QString, pattern);
    QFETCH(QString, fallback);
    const LongTimeFormat f = LongTimeFormat::FromPattern(pattern, "am", "pm", fallback);
    QTEST(f.leadingZero, "leadingZero");
    QTEST(f.twelveHour, "twelveHour");
    QTEST(f.separator, "separator");
    QTEST(f.designatorFirst, "designatorFirst");
    QCOMPARE(f.amText, QString("am"));
    QCOMPARE(f.pmText, QString("pm"));
}

// These rows set the fields by hand, so Format is tested without the pattern parser.
void TestLocaleTime::handMadeFormat_data()
{
    QTest::addColumn<bool>("leadingZero");
    QTest::addColumn<bool>("twelveHour");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<bool>("designatorFirst");
    QTest::addColumn<QTime>("time");
    QTest::addColumn<QString>("expected");

    QTest::newRow("plain 24h") << false << false << ":" << false << QTime(9, 5, 7) << "9:05:07";
    QTest::newRow("24h zero") << true << false << ":" << false << QTime(9, 5, 7) << "09:05:07";
    QTest::newRow("24h midnight") << false << false << ":" << false << QTime(0, 0, 0) << "0:00:00";
    // The separator is used whole in both gaps, spaces included, while minutes and seconds keep
    // two digits: 21:00:09 gives "21 - 00 - 09".
    QTest::newRow("24h long separator") << false << false << " - " << false << QTime(21, 0, 9) << "21 - 00 - 09";
    QTest::newRow("12h midnight") << false << true << ":" << false << QTime(0, 0, 1) << "12:00:01 DP";
    QTest::newRow("12h zero before noon") << true << true << ":" << false << QTime(11, 59, 59) << "11:59:59 DP";
    QTest::newRow("12h noon") << true << true << ":" << false << QTime(12, 0, 0) << "12:00:00 PP";
    // 13 becomes 1 on the 12-hour clock, and only then is the leading zero added: "01.01.02 PP".
    QTest::newRow("12h zero afternoon") << true << true << "." << false << QTime(13, 1, 2) << "01.01.02 PP";
    QTest::newRow("12h before") << false << true << ":" << true << QTime(18, 30, 0) << "PP 6:30:00";
    QTest::newRow("12h before morning") << false << true << ":" << true << QTime(6, 30, 0) << "DP 6:30:00";
}

void TestLocaleTime::handMadeFormat()
{
    LongTimeFormat f;
    QFETCH(bool, leadingZero);
    QFETCH(bool, twelveHour);
    QFETCH(QString, separator);
    QFETCH(bool, designatorFirst);
    QFETCH(QTime, time);
    f.leadingZero = leadingZero;
    f.twelveHour = twelveHour;
    f.separator = separator;
    f.designatorFirst = designatorFirst;
    // Neither text is the English AM or PM, so a row passes only if Format reads the designators
    // from these fields.
    f.amText = "DP";
    f.pmText = "PP";
    QTEST(f.Format(time), "expected");
}

void TestLocaleTime::clockSeam()
{
    const QDateTime fixed(QDate(2008, 6, 13), QTime(9, 5, 7));
    // The lambda holds its own copy of the fixed moment, so repeated readings give the same date
    // and time.
    platform::SetNowSource([fixed] { return fixed; });
    QCOMPARE(platform::NowLocal().date, fixed.date());
    QCOMPARE(platform::NowLocal().time, fixed.time());
    // An empty source brings back the system clock, which the checks below rely on.
    platform::SetNowSource({});
    // One reading is kept for both date and time; two calls around midnight could pair the old
    // date with the new time.
    const platform::LocalTime read = platform::NowLocal();
    const QDateTime now(read.date, read.time);
    // The two clocks are read one after the other, so a second may turn over between them.
    QVERIFY(qAbs(now.secsTo(QDateTime::currentDateTime())) <= 1);
    QVERIFY(now.date() != fixed.date());
}

void TestLocaleTime::localClockFollowsTheZone_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<int>("offsetSeconds");
    // POSIX zone strings: no zone database needed; the sign is west-positive
    QTest::newRow("UTC") << QByteArray("UTC0") << 0;
    // offsetSeconds counts east as positive, the reverse of the zone string: -5:30 in the string
    // means 19800 seconds ahead of UTC.
    QTest::newRow("half-hour east") << QByteArray("IST-5:30") << 5 * 3600 + 1800;
    QTest::newRow("west, across the date line from the east") << QByteArray("BIT12") << -12 * 3600;
    QTest::newRow("far east") << QByteArray("LINT-14") << 14 * 3600;
}

// The plain local reading matches the system's local time, and a zone changed while the program
// runs shows from the next second on.
void TestLocaleTime::localClockFollowsTheZone()
{
    QFETCH(QByteArray, zone);
    QFETCH(int, offsetSeconds);
    // qgetenv gives an empty array both for an unset and for an empty variable, so hadZone records
    // which of the two it was.
    const QByteArray saved = qgetenv("TZ");
    const bool hadZone = qEnvironmentVariableIsSet("TZ");
    // A fixed source left by another test would hide the system clock, so it is cleared first.
    platform::SetNowSource({});
    platform::NowLocal(); // a reading under the previous zone, in this very second
    // The test makes no tzset call before the next reading, so NowLocal has to notice the new zone
    // without help.
    qputenv("TZ", zone);
    // the next second: a reading is shared only within one second
    const qint64 second = QDateTime::currentSecsSinceEpoch();
    // Waits in steps of 10 ms, for about a second at most.
    while (QDateTime::currentSecsSinceEpoch() == second)
        QTest::qSleep(10);
    const QDateTime utc = QDateTime::currentDateTimeUtc();
    const platform::LocalTime local = platform::NowLocal();
    const QDateTime expected = utc.addSecs(offsetSeconds);
    // The local date and time are labelled as UTC so that Qt applies no zone of its own. With
    // "IST-5:30", 20:00 UTC is expected as 01:30 on the next day, and both sides are compared as
    // plain clock digits.
    const QDateTime read(local.date, local.time, Qt::UTC);
    // TZ is put back before the check, because a failing QVERIFY2 leaves the function at once and
    // would leave the test zone set for the rest of the process.
    if (hadZone)
        qputenv("TZ", saved);
    else
        qunsetenv("TZ");
    // Makes the C library read the restored TZ again.
    tzset();
    // UTC and local time are read separately, so they may lie on two sides of a second's end.
    QVERIFY2(qAbs(read.secsTo(expected)) <= 1, qPrintable(read.toString(Qt::ISODate) + " against "
                                                            + expected.toString(Qt::ISODate)));
}

// No widget is used here, so a core application is enough and the test needs no display.
QTEST_GUILESS_MAIN(TestLocaleTime)
#include "test_locale_time.moc"
