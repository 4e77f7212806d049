// Ukrainian plural forms after a number, and the messages that count things using them.
#include "Plural.h"
#include "ShellNamespace.h"

#include <QTest>

// Both tests are table-driven: Qt runs each slot once per row of its _data function, so a new case
// is one more row.
class TestPlural : public QObject {
    Q_OBJECT
private slots:
    void forms_data()
    {
        QTest::addColumn<qint64>("n");
        QTest::addColumn<QString>("word");
        const auto row = [](qint64 n, const char* word) { QTest::addRow("%lld", n) << n << QString::fromUtf8(word); };
        // The last digit is 1 but the last two are not 11: 121 belongs here, 111 does not.
        for (const qint64 n : {1, 21, 31, 101, 121, 1001, 1000001})
            row(n, "елемент");
        for (const qint64 n : {2, 3, 4, 22, 23, 24, 102, 1004, 1000002})
            row(n, "елементи");
        // Last two digits from 11 to 14 outrank the last digit, so 1011 and 112 land here beside 0
        // and 5.
        for (const qint64 n : {0, 5, 6, 9, 10, 11, 12, 13, 14, 15, 19, 20, 25, 100, 111, 112, 113, 114, 211, 1011, 1000000})
            row(n, "елементів");
        // The sign does not affect the form: -12 goes with 12, not with 2.
        row(-1, "елемент");
        row(-3, "елементи");
        row(-12, "елементів");
        row(std::numeric_limits<qint64>::max(), "елементів"); // ...807
        // This value has no positive counterpart in qint64, so negating it before taking the
        // remainder would overflow.
        row(std::numeric_limits<qint64>::min(), "елементів"); // ...808
    }
    void forms()
    {
        QFETCH(qint64, n);
        QFETCH(QString, word);
        QCOMPARE(platform::Plural(n, "елемент", "елементи", "елементів"), word);
        QCOMPARE(platform::Counted(n, "елемент", "елементи", "елементів"), QString::number(n) + u' ' + word);
    }

    // Sizes below a kilobyte count their bytes.
    void sizes_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("1") << qint64(1) << "1 байт";
        QTest::newRow("2") << qint64(2) << "2 байти";
        QTest::newRow("0") << qint64(0) << "0 байтів";
        QTest::newRow("11") << qint64(11) << "11 байтів";
        QTest::newRow("22") << qint64(22) << "22 байти";
        QTest::newRow("101") << qint64(101) << "101 байт";
        // Ends in 12, so it takes the form of 11, not of 2 or 22.
        QTest::newRow("512") << qint64(512) << "512 байтів";
    }
    void sizes()
    {
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        QCOMPARE(Shell::FormatSize(bytes), text);
    }
};

QTEST_GUILESS_MAIN(TestPlural)
#include "test_plural.moc"
