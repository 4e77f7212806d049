// The order of names for people: the Ukrainian alphabet, digits by value, letters without case,
// a total order for ties. The list's items keep names as bytes and compare them without making
// strings: the same order. The collation of uk_UA (numeric) is the reference.
#include "NaturalSort.h"
#include "ShellNamespace.h"
#include "ShellSources.h"

#include <QCollator>
#include <QLocale>
#include <QRandomGenerator>
#include <QStringList>
#include <QTest>

#include <algorithm>
#include <cstring>

namespace {

// Reduces a comparison result to -1, 0 or 1, since a comparer promises a sign and not a size: 7
// gives 1 - 0 = 1, and -3 gives 0 - 1 = -1. Results of different comparers can then be tested for
// equality.
int Sign(int v) { return (v > 0) - (v < 0); }

// Ignoring case, this collator returns 0 for pairs such as "readme" and "README". The tests
// therefore read 0 as "no opinion" and skip the pair, instead of demanding 0 from the code under
// test.
QCollator Reference()
{
    QCollator c(QLocale(QLocale::Ukrainian, QLocale::Ukraine));
    c.setNumericMode(true);
    c.setCaseSensitivity(Qt::CaseInsensitive); // case only breaks ties, by the bytes
    return c;
}

// In the reference order (it leaves case, leading zeros and accents to the tie-break).
const QStringList kUkrainian = {
    "2 дні", "10 днів", "гусак", "Ґанок", "ґудзик", "дім", "Ель", "Євген", "єнот", "жук", "иній", "Іван", "ігри", "їжак",
    "йога", "м'ята", "м’ята", "мак", "мята", "Файл1", "файл2", "файл10", "Фото 9.jpg", "Фото 10.jpg", "фото.jpg", "Щука",
    "ьо", "Юля", "яблуко", "ялинка", "Ярослав", "a b", "a_b", "a-b", "a.b", "Ab", "Apple", "ǅemal", "eclair", "éclair",
    "ﬁle", "№5", "Photo", "photo 2", "README", "ẞtraße", "über", "Ubuntu", "x 9", "x1", "x2", "x10", "Zebra", "Ω", "日本",
};

// Fills default-made items in place, keeping the order of the names, so that a test can build them
// unsorted and leave the ordering to SortItems.
std::vector<Shell::Item> Items(const QList<QByteArray>& names)
{
    std::vector<Shell::Item> items(size_t(names.size()));
    for (qsizetype i = 0; i < names.size(); ++i)
        items[size_t(i)].SetRawName(names[i]);
    return items;
}

} // namespace

// Holds the string comparison, the UTF-8 comparison and the items' comparison to one order. Fixed
// pairs give exact signs, while the table, random and key tests measure the same functions against
// the collator.
class TestShellSort : public QObject {
    Q_OBJECT
private slots:
    void pairs_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("sign");
        QTest::newRow("numbers by value") << "file9" << "file10" << -1;
        // The first number is 2 to the power of 64, one more than a 64-bit unsigned integer can
        // hold, so the comparison has to work on the digits and not on a parsed value.
        QTest::newRow("long numbers") << "x18446744073709551616" << "x18446744073709551617" << -1;
        QTest::newRow("longer number bigger") << "a100" << "a99" << 1;
        QTest::newRow("case ignored") << "Banana" << "apple" << 1;
        QTest::newRow("cyrillic case ignored") << "Яблуко" << "груша" << 1;
        QTest::newRow("cyrillic і after и") << "ікра" << "иній" << 1;
        QTest::newRow("prefix first") << "abc" << "abcd" << -1;
        // Both numbers are worth 1, and the one with more zeros goes later. Plain bytes would say
        // the opposite, as '0' is below '1'.
        QTest::newRow("leading zeros tie-break") << "a01" << "a1" << 1;
        QTest::newRow("leading zeros do not outweigh value") << "a002" << "a10" << -1;
        QTest::newRow("case-only tie is still ordered") << "readme" << "README" << 1;
        QTest::newRow("equal") << "same" << "same" << 0;
        QTest::newRow("digits before letters") << "1abc" << "abc" << -1;
        // The names share "file 00" and then differ in '1' against '9'. Compared from there, 0010
        // would look smaller; the comparison must take the whole numbers, 10 against 9.
        QTest::newRow("common start ends inside a number") << "file 0010" << "file 009" << 1;
        QTest::newRow("common start is a shorter number") << "file 123" << "file 1234" << -1;
        // After the shared "file 1" the next characters are 'a' and '2'. A digit sorts before a
        // letter, yet here the number 1 has ended and 12 goes on, so 1 < 12 decides.
        QTest::newRow("common start, then one number ends") << "file 1a" << "file 12" << -1;
        QTest::newRow("long common start, then numbers") << "a long common start 19.txt" << "a long common start 2.txt" << 1;
        QTest::newRow("long common start, then case") << "a long common start B" << "a long common start a" << 1;
        QTest::newRow("replacement char") << QString::fromUtf8("a\xef\xbf\xbd") << "ab" << 1;
        // In UTF-8 "о" is D0 BE and "а" is D0 B0, so the first differing byte is the second half
        // of a letter. A byte-wise search for the common start must step back to the letter's
        // beginning.
        QTest::newRow("first difference inside a letter") << "Фото 1" << "Фата 2" << 1;
        QTest::newRow("cyrillic after a shared number") << "Звіт 12 Б" << "Звіт 12 а" << 1;
        QTest::newRow("beyond the basic plane") << "a\U0001F600" << "a\uFF5E" << 1; // a wide ~ is a ~
        // If ґ were only a variant of г, the second letters would decide, and "а" before "я" would
        // give -1. The expected 1 shows that ґ is a letter of its own.
        QTest::newRow("ґ after г, before д") << "ґава" << "гядь" << 1;
        QTest::newRow("є after е") << "єва" << "ехо" << 1;
        QTest::newRow("ї after і") << "їжак" << "ігри" << 1;
        // The code points run the other way, й being U+0439 and ї U+0457, so this pair fails if
        // letters are ordered by their codes.
        QTest::newRow("й after ї") << "йод" << "їжа" << 1;
        QTest::newRow("ь before ю") << "ьа" << "юа" << -1;
        QTest::newRow("Cyrillic before Latin") << "Zebra" << "ялинка" << 1;
        QTest::newRow("accent beside its letter") << "éclair" << "Zebra" << -1;
        QTest::newRow("accent only: by the bytes") << "éclair" << "eclair" << 1;
        QTest::newRow("apostrophe before letters") << "м'ята" << "мак" << -1;
        QTest::newRow("typographic apostrophe after the plain one") << "м’ята" << "м'ята" << 1;
        QTest::newRow("punctuation before digits") << "a_1" << "a1" << -1;
        QTest::newRow("space before punctuation") << "a b" << "a-b" << -1;
        // With ß read as "ss", the names are "strasse" and "strasz", and the sixth letters, s
        // against z, give -1. The raw bytes would give 1, as ß starts with C3.
        QTest::newRow("ß is ss") << "straße" << "strasz" << -1;
        QTest::newRow("control characters are skipped") << "ab\x01c" << "abd" << -1;
        QTest::newRow("long names, number decides")
            << "a very long name that does not fit in the item 10.txt" << "a very long name that does not fit in the item 9.txt" << 1;
        QTest::newRow("long and short") << "Фото з відпустки на морі, день перший.jpg" << "Фото" << 1;
    }
    // Sends each pair through NaturalCompare, NaturalCompareUtf8 and CompareNames, which must give
    // the sign of the row. The collator is asked last and counts only where it does not return 0,
    // so the rows for ties rest on the expected sign alone.
    void pairs()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, sign);
        const int r = NaturalCompare(a, b);
        QCOMPARE((r > 0) - (r < 0), sign);
        const int back = NaturalCompare(b, a);
        QCOMPARE((back > 0) - (back < 0), -sign); // antisymmetric, or std::sort misbehaves
        QCOMPARE(Sign(NaturalCompareUtf8(a.toUtf8(), b.toUtf8())), sign);

        Shell::Item x, y;
        x.SetRawName(a.toUtf8());
        y.SetRawName(b.toUtf8());
        const int items = Shell::CompareNames(x, y), itemsBack = Shell::CompareNames(y, x);
        QCOMPARE((items > 0) - (items < 0), sign);
        QCOMPARE((itemsBack > 0) - (itemsBack < 0), -sign);
        // Where the reference tells the two apart, it agrees.
        if (const int ref = Sign(Reference().compare(a, b)))
            QCOMPARE(sign, ref);
    }

    // A shuffled table sorts into the reference order, as strings, as items, and every pair of
    // it compares as the reference does wherever the reference tells them apart.
    void ukrainianOrder()
    {
        // The table itself is checked first. Each neighbour must be strictly smaller, so no two
        // entries tie, and a sort of any shuffle has exactly one right result. That keeps the
        // randomly seeded shuffles below from making the test unsteady.
        const QCollator ref = Reference();
        for (qsizetype i = 0; i + 1 < kUkrainian.size(); ++i)
            QVERIFY2(ref.compare(kUkrainian[i], kUkrainian[i + 1]) < 0, qPrintable(kUkrainian[i] + " / " + kUkrainian[i + 1]));
        QStringList names = kUkrainian;
        std::shuffle(names.begin(), names.end(), *QRandomGenerator::global());
        std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) { return NaturalLess(a, b); });
        QCOMPARE(names, kUkrainian);

        QList<QByteArray> raw;
        for (const QString& n : kUkrainian)
            raw << n.toUtf8();
        std::vector<Shell::Item> items = Items(raw);
        std::shuffle(items.begin(), items.end(), *QRandomGenerator::global());
        // Items go through SortItems and not std::sort with CompareNames, so this also covers
        // whatever SortItems does besides comparing pairs.
        Shell::detail::SortItems(items);
        QStringList sorted;
        for (const Shell::Item& i : items)
            sorted << i.Name();
        QCOMPARE(sorted, kUkrainian);

        for (const QString& a : kUkrainian) {
            for (const QString& b : kUkrainian) {
                const int want = Sign(ref.compare(a, b));
                if (want)
                    QVERIFY2(Sign(NaturalCompare(a, b)) == want, qPrintable(a + " / " + b));
            }
        }
    }

    // Random names of letters that matter here, against the reference (ties of case and accent
    // aside): the hand-made weights agree with the collation.
    void randomNamesAgreeWithReference()
    {
        const QCollator ref = Reference();
        const QString pool = QStringLiteral("aAbzZ019 -_.'’ґҐєЄіІїЇйЙиИгГеЕяЯьщЩжЖ");
        // The fixed seed gives the same 20000 pairs in each run, so a failure can be repeated.
        // bounded(5) yields 0 to 4, which makes names of 1 to 5 characters, short enough for many
        // pairs to differ late or not at all.
        QRandomGenerator rng(20);
        for (int t = 0; t < 20000; ++t) {
            QString a, b;
            for (int i = 1 + rng.bounded(5); i > 0; --i)
                a += pool[rng.bounded(int(pool.size()))];
            for (int i = 1 + rng.bounded(5); i > 0; --i)
                b += pool[rng.bounded(int(pool.size()))];
            if (const int want = Sign(ref.compare(a, b)))
                QVERIFY2(Sign(NaturalCompare(a, b)) == want, qPrintable(a + " / " + b));
        }
    }

    // Big folders of names sharing a start are sorted by keys of the next character: the same
    // order as the comparison, for every ASCII character that can follow.
    void keysAgreeWithComparison()
    {
        QList<QByteArray> raw;
        // The loop covers the printable ASCII characters, 0x20 to 0x7E, without "/", which no file
        // name can hold. That is 94 characters with two names each, one going on after the
        // character and one ending with it.
        for (int c = 0x20; c < 0x7F; ++c) {
            if (c == '/')
                continue;
            raw << QByteArray("shared ") + char(c) + "x";
            raw << QByteArray("shared ") + char(c);
        }
        // These two meet "shared 7" and "shared 7x" from the loop: all four hold the number 7, so
        // a key made from it cannot separate them and the rest of the name must.
        raw << QByteArray("shared 007") << QByteArray("shared 7b");
        std::vector<Shell::Item> items = Items(raw);
        Shell::detail::SortItems(items);
        // Strictly below 0 also proves that no two different names compare equal. The collator
        // further down may return 0, since it does not tell "shared A" from "shared a".
        for (size_t i = 0; i + 1 < items.size(); ++i)
            QVERIFY2(Shell::CompareNames(items[i], items[i + 1]) < 0, items[i].RawName() + " / " + items[i + 1].RawName());
        const QCollator ref = Reference();
        for (size_t i = 0; i + 1 < items.size(); ++i)
            QVERIFY2(ref.compare(items[i].Name(), items[i + 1].Name()) <= 0, items[i].RawName() + " / " + items[i + 1].RawName());
    }

    // Names that are not UTF-8 sort as what they show (their replacement characters); names
    // shown alike by their bytes.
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
        // The displayed text decides first. Only when both show alike do the bytes count, as with
        // FE and FF, which both show as a replacement character: memcmp gives -1. It looks at the
        // shorter length only, so a row where one name begins the other would yield 0 and is
        // refused by the next check.
        const int want = shown ? Sign(shown) : Sign(std::memcmp(a.constData(), b.constData(), size_t(qMin(a.size(), b.size()))));
        QVERIFY(want != 0);
        QCOMPARE(Sign(items), want);
        QCOMPARE(Sign(Shell::CompareNames(y, x)), -want);
        QCOMPARE(x.RawName(), a);
    }

    void sortsAList()
    {
        QStringList names = {"img12.png", "IMG2.png", "img1.png", "img10.png", "Img3.png", "img02.png"};
        std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) { return NaturalLess(a, b); });
        // IMG2 and img02 have the same value, 2, so the leading zero puts img02 after IMG2. Case
        // does not matter for Img3, which stays between 2 and 10.
        QCOMPARE(names, QStringList({"img1.png", "IMG2.png", "img02.png", "Img3.png", "img10.png", "img12.png"}));
    }
};

// The guiless main creates only a QCoreApplication, so these tests need no display. The moc file
// is included because the Q_OBJECT class lives in this source file.
QTEST_GUILESS_MAIN(TestShellSort)
#include "test_shell_sort.moc"
