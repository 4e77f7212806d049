// Natural order of names: digits by value, letters without case, a total order for ties. The
// list's items keep names as bytes and compare them without making strings: the same order.
#include "NaturalSort.h"
#include "ShellNamespace.h"

#include <QStringList>
#include <QTest>

#include <algorithm>

class TestShellSort : public QObject {
    Q_OBJECT
private slots:
    void pairs_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("sign");
        QTest::newRow("numbers by value") << "file9" << "file10" << -1;
        QTest::newRow("long numbers") << "x18446744073709551616" << "x18446744073709551617" << -1;
        QTest::newRow("longer number bigger") << "a100" << "a99" << 1;
        QTest::newRow("case ignored") << "Banana" << "apple" << 1;
        QTest::newRow("cyrillic case ignored") << "Яблуко" << "груша" << 1;
        QTest::newRow("cyrillic і after и") << "ікра" << "иній" << 1;
        QTest::newRow("prefix first") << "abc" << "abcd" << -1;
        QTest::newRow("leading zeros tie-break") << "a01" << "a1" << 1;
        QTest::newRow("leading zeros do not outweigh value") << "a002" << "a10" << -1;
        QTest::newRow("case-only tie is still ordered") << "readme" << "README" << 1;
        QTest::newRow("equal") << "same" << "same" << 0;
        QTest::newRow("digits before letters") << "1abc" << "abc" << -1;
        QTest::newRow("common start ends inside a number") << "file 0010" << "file 009" << 1;
        QTest::newRow("common start is a shorter number") << "file 123" << "file 1234" << -1;
        QTest::newRow("common start, then one number ends") << "file 1a" << "file 12" << -1;
        QTest::newRow("long common start, then numbers") << "a long common start 19.txt" << "a long common start 2.txt" << 1;
        QTest::newRow("long common start, then case") << "a long common start B" << "a long common start a" << 1;
        QTest::newRow("replacement char") << QString::fromUtf8("a\xef\xbf\xbd") << "ab" << 1;
        QTest::newRow("first difference inside a letter") << "Фото 1" << "Фата 2" << 1;
        QTest::newRow("cyrillic after a shared number") << "Звіт 12 Б" << "Звіт 12 а" << 1;
        QTest::newRow("beyond the basic plane") << "a\U0001F600" << "a\uFF5E" << -1;
        QTest::newRow("long names, number decides")
            << "a very long name that does not fit in the item 10.txt" << "a very long name that does not fit in the item 9.txt" << 1;
        QTest::newRow("long and short") << "Фото з відпустки на морі, день перший.jpg" << "Фото" << 1;
    }
    void pairs()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, sign);
        const int r = NaturalCompare(a, b);
        QCOMPARE((r > 0) - (r < 0), sign);
        const int back = NaturalCompare(b, a);
        QCOMPARE((back > 0) - (back < 0), -sign); // antisymmetric, or std::sort misbehaves

        Shell::Item x, y;
        x.SetRawName(a.toUtf8());
        y.SetRawName(b.toUtf8());
        const int items = Shell::CompareNames(x, y), itemsBack = Shell::CompareNames(y, x);
        QCOMPARE((items > 0) - (items < 0), sign);
        QCOMPARE((itemsBack > 0) - (itemsBack < 0), -sign);
    }

    // Names that are not UTF-8 sort as what they show (their replacement characters).
    void oddBytesSortAsShown_data()
    {
        QTest::addColumn<QByteArray>("a");
        QTest::addColumn<QByteArray>("b");
        QTest::newRow("stray byte against text") << QByteArray("a\xff") << QByteArray("ab");
        QTest::newRow("stray bytes differ, both shown alike") << QByteArray("x\xfe 1") << QByteArray("x\xff 1");
        QTest::newRow("cut letter against the whole one") << QByteArray("\xd0") << QByteArray("\xd0\xa4");
        QTest::newRow("encoded surrogate") << QByteArray("n\xed\xa0\x80") << QByteArray("n\xe2\x82\xac");
        QTest::newRow("stray byte after a shared number") << QByteArray("f 12\x80") << QByteArray("f 123");
    }
    void oddBytesSortAsShown()
    {
        QFETCH(QByteArray, a);
        QFETCH(QByteArray, b);
        Shell::Item x, y;
        x.SetRawName(a);
        y.SetRawName(b);
        const int shown = NaturalCompare(QString::fromUtf8(a), QString::fromUtf8(b));
        const int items = Shell::CompareNames(x, y);
        QCOMPARE((items > 0) - (items < 0), (shown > 0) - (shown < 0));
        QCOMPARE(x.RawName(), a);
    }

    void sortsAList()
    {
        QStringList names = {"img12.png", "IMG2.png", "img1.png", "img10.png", "Img3.png", "img02.png"};
        std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) { return NaturalLess(a, b); });
        QCOMPARE(names, QStringList({"img1.png", "IMG2.png", "img02.png", "Img3.png", "img10.png", "img12.png"}));
    }
};

QTEST_GUILESS_MAIN(TestShellSort)
#include "test_shell_sort.moc"
