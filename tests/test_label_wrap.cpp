// Word wrap of the labels: the line breaking of WrapText, how a wrapped TLabel paints it, and the
// about windows whose texts are spaced for that wrap.
#include "Controls.h"
#include "TApplication.h"
#include "Unit2.h"
#include "Unit3.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QRegularExpression>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>

namespace {

// Checks wrapping in two layers. WrapText is first run with a measure that counts characters, so
// each expected break can be worked out by hand and no font matters. Labels are then rendered with
// grab(), and the pixels are compared with the boxes that PaintedLines reports, first on a small
// test widget and then on the two about windows created in initTestCase. Tests that name a
// particular face skip when it is not installed, because the breaks and boxes depend on its
// widths.
QString Spaces(int n) { return QString(n, u' '); }

// Every character one unit wide, so that widths are character counts.
qreal Count(QStringView s) { return qreal(s.size()); }

// Keeps the texts and drops the offsets and widths, which the alignment test covers.
QStringList Texts(const QList<WrappedLine>& lines)
{
    QStringList texts;
    for (const WrappedLine& l : lines)
        texts << l.text;
    return texts;
}

// Accepts both "Name" and "Name [Foundry]", the form Qt uses when several foundries supply one
// family.
bool Installed(const QString& family)
{
    const QStringList families = QFontDatabase::families();
    return families.contains(family) || !families.filter(QRegularExpression("^" + family + " \\[")).isEmpty();
}

// The painted line of `label` whose visible text is `text`, in the window's coordinates.
std::optional<QRectF> LineBox(const TLabel* label, const QString& text)
{
    // Boxes are relative to the label, so they are moved by its position. The whole trimmed line
    // has to match: a text that was broken over two lines, or shares its line with another, gives
    // nullopt.
    for (const TLabel::PaintedLine& l : label->PaintedLines())
        if (l.text.trimmed() == text)
            return l.box.translated(label->pos());
    return std::nullopt;
}

// Compares heights only, since the texts stand side by side. The limits are strict, so lines at
// 0..20 and 20..40 touch without overlapping.
bool Overlap(const QRectF& a, const QRectF& b) { return a.top() < b.bottom() && b.top() < a.bottom(); }

// The area is clipped to the picture first, so a box that reaches outside is allowed and one
// wholly outside counts 0.
int CountPixels(const QImage& image, const QRect& area, const std::function<bool(QRgb)>& match)
{
    int n = 0;
    const QRect r = area.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (match(image.pixel(x, y)))
                ++n;
    return n;
}

// Low blue tells yellow from white, so the two colours of text can be counted apart in one
// picture.
bool IsYellow(QRgb c) { return qRed(c) > 200 && qGreen(c) > 200 && qBlue(c) < 90; }
bool IsWhite(QRgb c) { return qRed(c) > 200 && qGreen(c) > 200 && qBlue(c) > 200; }

} // namespace

// The slots share the two about windows but do not show them: every picture comes from grab(),
// which renders a hidden widget.
class TestLabelWrap : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();

    void lineBreaks_data();
    void lineBreaks();
    void alignment_data();
    void alignment();

    void wrappedLabelPaintsItsLines_data();
    void wrappedLabelPaintsItsLines();
    void unwrappedLabelPaintsAsQLabel();

    void aboutValuesBesideTheirCaptions_data();
    void aboutValuesBesideTheirCaptions();
    void purposeLinesStartInsideTheWindow();
    void aboutTextsShowWhole();

private:
    std::unique_ptr<TApplication> m_app;
};

void TestLabelWrap::initTestCase()
{
    m_app = std::make_unique<TApplication>();
    Application->CreateForm(AboutBox);
    Application->CreateForm(AboutBox1);
}

// The globals are cleared after the application is gone, so neither keeps pointing to a window
// from this run.
void TestLabelWrap::cleanupTestCase()
{
    m_app.reset();
    AboutBox = nullptr;
    AboutBox1 = nullptr;
}

void TestLabelWrap::lineBreaks_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("width");
    QTest::addColumn<QStringList>("lines");

    // An empty text gives no line at all, unlike a text that ends in a line break, which gives an
    // empty last line.
    QTest::newRow("empty text") << "" << 5 << QStringList();
    QTest::newRow("fits on one line") << "ab cd" << 5 << QStringList{"ab cd"};
    QTest::newRow("leading spaces take width") << "   ab" << 5 << QStringList{"   ab"};
    // Three blanks and three letters need 6 units of 5, so the word moves down. The blanks left
    // behind are trimmed, which makes the first line empty, but it still takes up a line.
    QTest::newRow("leading spaces push a word down") << "   abc" << 5 << QStringList{"", "abc"};
    QTest::newRow("space fits, next word goes down") << "abc def" << 5 << QStringList{"abc", "def"};
    QTest::newRow("space at the edge is the break") << "abcd ef" << 4 << QStringList{"abcd", "ef"};
    QTest::newRow("single spaces between lines") << "ab cd ef gh" << 5 << QStringList{"ab cd", "ef gh"};
    // 2 letters + 3 spaces fill the line, the 4th space is the break, 2 spaces carry on
    QTest::newRow("run of spaces crosses a line end") << "ab" + Spaces(6) + "cd" << 5 << QStringList{"ab", "  cd"};
    // The letter and four blanks fill the first line and the fifth blank is the break. Five more
    // fill the second line, the eleventh is the next break, and the twelfth leads the last line.
    QTest::newRow("run of spaces fills a whole line") << "a" + Spaces(12) + "b" << 5 << QStringList{"a", "", " b"};
    // Three blanks fill the first line, the fourth is the break and three carry over. With the
    // word they need 3 + 4 = 7 units of 5, so they stay behind as an empty line.
    QTest::newRow("carried spaces push a word down") << "ab" + Spaces(7) + "cdef" << 5 << QStringList{"ab", "", "cdef"};
    QTest::newRow("word wider than the box") << "abcdefgh" << 3 << QStringList{"abc", "def", "gh"};
    // A word too wide for any line is not started in the room left after "ab". It goes to a new
    // line first and is cut there.
    QTest::newRow("wide word starts a line of its own") << "ab cdefgh" << 4 << QStringList{"ab", "cdef", "gh"};
    // Each line takes at least one character even when nothing fits, which is what lets the
    // wrapping come to an end.
    QTest::newRow("box narrower than a letter") << "ab" << 0 << QStringList{"a", "b"};
    // The letter and its combining accent measure 2 units against a width of 1, yet they must not
    // be separated.
    QTest::newRow("accent stays on its letter") << QString("a\u0301bc") << 1 << QStringList{"a\u0301", "b", "c"};
    QTest::newRow("LF") << "ab\ncd" << 10 << QStringList{"ab", "cd"};
    // The pair counts as a single break. Taken as two, it would leave an empty line between the
    // texts.
    QTest::newRow("CR LF") << "ab\r\ncd" << 10 << QStringList{"ab", "cd"};
    QTest::newRow("CR") << "ab\rcd" << 10 << QStringList{"ab", "cd"};
    QTest::newRow("blank line") << "ab\n\ncd" << 10 << QStringList{"ab", "", "cd"};
    QTest::newRow("line break at the end") << "ab\n" << 10 << QStringList{"ab", ""};
    // Blanks are trimmed where the wrap breaks a line, but kept in front of a break that is in the
    // text.
    QTest::newRow("spaces before a line break stay") << "ab  \ncd" << 10 << QStringList{"ab  ", "cd"};
    // The break in the text follows directly after a wrapped line and must not add an empty one.
    QTest::newRow("line break after a wrap") << "ab cd\nef" << 3 << QStringList{"ab", "cd", "ef"};
}

void TestLabelWrap::lineBreaks()
{
    QFETCH(QString, text);
    QFETCH(int, width);
    QFETCH(QStringList, lines);
    QCOMPARE(Texts(WrapText(text, width, Qt::AlignLeft, Count)), lines);
}

// The expected values are the left offsets of the lines in the box, in the same character units as
// the width.
void TestLabelWrap::alignment_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("alignment");
    QTest::addColumn<QList<qreal>>("lefts");

    QTest::newRow("left") << "ab cde" << 5 << int(Qt::AlignLeft) << QList<qreal>{0, 0};
    // the space left at the end of "ab " does not count
    QTest::newRow("centre") << "ab cd" << 4 << int(Qt::AlignHCenter) << QList<qreal>{1, 1};
    // Two blanks fill the first line, the third is the break and the fourth carries over. The last
    // line " c" is therefore 2 wide, and (4 - 2) / 2 puts it at 1.
    QTest::newRow("centre, carried spaces count") << "ab" + Spaces(4) + "c" << 4 << int(Qt::AlignHCenter) << QList<qreal>{1, 1};
    // Offsets are not rounded: "abc" in 4 units gives 0.5. The added vertical flag must not
    // disturb the horizontal result.
    QTest::newRow("centre, odd room") << "abc de" << 4 << int(Qt::AlignHCenter | Qt::AlignTop) << QList<qreal>{0.5, 1};
    // Room minus text: 5 - 2 = 3 for "ab" and 5 - 3 = 2 for "cde".
    QTest::newRow("right") << "ab cde" << 5 << int(Qt::AlignRight) << QList<qreal>{3, 2};
}

void TestLabelWrap::alignment()
{
    QFETCH(QString, text);
    QFETCH(int, width);
    QFETCH(int, alignment);
    QFETCH(QList<qreal>, lefts);
    QList<qreal> got;
    for (const WrappedLine& l : WrapText(text, width, Qt::Alignment(alignment), Count)) {
        // The width must match the text that was kept. If the trimmed blank still counted, centred
        // and right-aligned lines would sit too far left.
        QCOMPARE(l.width, Count(l.text));
        got << l.left;
    }
    QCOMPARE(got, lefts);
}

void TestLabelWrap::wrappedLabelPaintsItsLines_data()
{
    QTest::addColumn<int>("alignment");
    QTest::addColumn<bool>("transparent");
    QTest::newRow("left, transparent") << int(Qt::AlignLeft | Qt::AlignTop) << true;
    QTest::newRow("centred, own colour") << int(Qt::AlignHCenter | Qt::AlignTop) << false;
    QTest::newRow("right, transparent") << int(Qt::AlignRight | Qt::AlignTop) << true;
}

// The letters land in the boxes PaintedLines gives, in the palette's text colour, over the
// parent's background or the label's own colour; nothing past the label's edge.
void TestLabelWrap::wrappedLabelPaintsItsLines()
{
    QFETCH(int, alignment);
    QFETCH(bool, transparent);
    if (!Installed("DejaVu Sans"))
        QSKIP("DejaVu Sans is not installed");

    QWidget parent;
    parent.resize(200, 100);
    // Makes the parent paint its black background, against which white letters and the label's
    // blue are easy to tell apart.
    parent.setAutoFillBackground(true);
    QPalette pp = parent.palette();
    pp.setColor(QPalette::Window, Qt::black);
    parent.setPalette(pp);

    auto* label = new TLabel(&parent);
    label->setGeometry(20, 10, 120, 60);
    QFont f("DejaVu Sans");
    f.setPixelSize(14);
    label->setFont(f);
    label->setFontColor(Qt::white);
    // Set in the transparent rows as well, so a label that painted its colour despite being
    // transparent would show up blue at the corner checked last.
    label->setColor(Qt::blue);
    label->setTransparent(transparent);
    label->setAlignment(Qt::Alignment(alignment));
    label->setWordWrap(true);
    // spaces for the rest of the first line, all the second and 30 pixels of the third
    const QFontMetricsF fm(label->PaintFont(), label);
    // 240 is two full lines of 120. The two extra blanks make up for the one that each of the two
    // breaks swallows. With "WWW" 42 wide and a blank 4.5 wide this is ceil(228 / 4.5) + 2 = 53.
    const int spaces = int(std::ceil((240 + 30 - fm.horizontalAdvance("WWW")) / fm.horizontalAdvance(u' '))) + 2;
    label->setCaption("WWW" + Spaces(spaces) + "MM");

    const QList<TLabel::PaintedLine> lines = label->PaintedLines();
    QCOMPARE(lines.size(), 3);
    for (int i = 1; i < lines.size(); ++i)
        QCOMPARE(lines[i].box.top(), lines[i - 1].box.bottom());
    QVERIFY(lines[1].text.trimmed().isEmpty());
    QVERIFY(lines[2].text.startsWith(u' ')); // the rest of the run, taking width
    QVERIFY(!lines[2].text.trimmed().isEmpty());

    const QImage shot = parent.grab().toImage();
    const QRect inLabel = label->geometry();
    // All three channels must be bright, so neither black nor pure blue passes as a letter.
    auto ink = [](QRgb c) { return qRed(c) > 150 && qGreen(c) > 150 && qBlue(c) > 150; };
    for (const TLabel::PaintedLine& l : lines) {
        const QString visible = l.text.trimmed();
        // The width of the blanks in front of the letters. For a blank line `visible` is empty,
        // indexOf gives 0 and so does the lead.
        const qreal lead = fm.horizontalAdvance(l.text.left(l.text.indexOf(visible)));
        const QRect box = l.box.translated(label->pos()).toAlignedRect() & inLabel;
        // Ends 2 pixels short of the letters, and the text area starts 2 pixels into them, so
        // anti-aliased edges do not decide either count.
        const QRect before(box.left(), box.top(), int(lead) - 2, box.height());
        const QRect text = box.adjusted(int(lead) + 2, 0, 0, 0);
        if (visible.isEmpty()) {
            // A blank line's box may be narrower than the label, so the full width of the row is
            // searched for ink.
            const QRect row = l.box.translated(label->pos()).toAlignedRect();
            const QRect band(inLabel.left(), row.top(), inLabel.width(), row.height());
            QCOMPARE(CountPixels(shot, band, ink), 0);
        } else {
            QVERIFY2(CountPixels(shot, text, ink) > 20, qPrintable(l.text));
            // Without leading blanks the width is 0 - 2 and there is nothing in front to check.
            if (before.width() > 0)
                QCOMPARE(CountPixels(shot, before, ink), 0);
        }
    }
    // nothing past the label's edge, and the background as set
    int inkOutside = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x)
            if (!inLabel.contains(x, y) && ink(shot.pixel(x, y)))
                ++inkOutside;
    QCOMPARE(inkOutside, 0);
    // The point (21, 68), just inside the lower left corner, where the label's background is
    // expected and no letters are.
    const QPoint corner = inLabel.bottomLeft() + QPoint(1, -1);
    QCOMPARE(QColor(shot.pixel(corner)), transparent ? QColor(Qt::black) : QColor(Qt::blue));
}

// Without word wrap a label is painted exactly as Qt's own.
void TestLabelWrap::unwrappedLabelPaintsAsQLabel()
{
    QWidget parent;
    parent.resize(200, 40);
    auto* ours = new TLabel(&parent);
    auto* plain = new QLabel(&parent);
    // Both labels get the same settings through the base class. The cast gives the list one
    // element type.
    for (QLabel* l : {static_cast<QLabel*>(ours), plain}) {
        l->setGeometry(0, 0, 200, 20);
        // Plain text keeps the run of blanks from being taken as markup and collapsed.
        l->setTextFormat(Qt::PlainText);
        l->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        l->setText("ab" + Spaces(30) + "cd ef");
    }
    // Has to equal a change of the WindowText colour in the palette, which is how the plain label
    // is coloured below.
    ours->setFontColor(Qt::darkRed);
    QPalette p = plain->palette();
    p.setColor(QPalette::WindowText, Qt::darkRed);
    plain->setPalette(p);
    // An empty list means that the label has no wrapped lines of its own to paint.
    QVERIFY(ours->PaintedLines().isEmpty());
    QCOMPARE(ours->grab().toImage(), plain->grab().toImage());
}

void TestLabelWrap::aboutValuesBesideTheirCaptions_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("caption");
    QTest::newRow("name") << "\"Кварлет\"" << "Назва програми:";
    QTest::newRow("version") << "1.2" << "Версія програмиу:";
    QTest::newRow("author") << "Лорвич Дорміл" << "Автор програми:";
}

// Each value of Label1 is whole on one line, and that line is beside its caption in Label2
// and no other caption; the letters are painted there.
void TestLabelWrap::aboutValuesBesideTheirCaptions()
{
    QFETCH(QString, value);
    QFETCH(QString, caption);
    if (!Installed("Z003"))
        QSKIP("Z003 is not installed");
    // The two labels know nothing of each other. A value meets its caption only because the blanks
    // in both texts wrap to matching heights, so a change to a text, a font or a width can break
    // the pairing.
    auto* values = AboutBox->findChild<TLabel*>("Label1");
    auto* captions = AboutBox->findChild<TLabel*>("Label2");
    QVERIFY(values && captions);

    const std::optional<QRectF> valueBox = LineBox(values, value);
    const std::optional<QRectF> captionBox = LineBox(captions, caption);
    QVERIFY2(valueBox, "the value is whole on one line");
    QVERIFY2(captionBox, "the caption is whole on one line");
    QVERIFY2(Overlap(*valueBox, *captionBox),
             qPrintable(QString("value at %1..%2, caption at %3..%4")
                            .arg(valueBox->top()).arg(valueBox->bottom()).arg(captionBox->top()).arg(captionBox->bottom())));
    // Overlapping the right caption is not enough, since a value placed half a line off would
    // touch two of them.
    for (const TLabel::PaintedLine& l : captions->PaintedLines()) {
        const QString other = l.text.trimmed();
        if (!other.isEmpty() && other != caption)
            QVERIFY2(!Overlap(*valueBox, l.box.translated(captions->pos())), qPrintable(other));
    }

    const QImage shot = AboutBox->grab().toImage();
    // The box is clipped to the label because letters are painted no further than its edge.
    QVERIFY(CountPixels(shot, valueBox->toAlignedRect() & values->geometry(), IsYellow) > 50);
    QVERIFY(CountPixels(shot, captionBox->toAlignedRect() & captions->geometry(), IsWhite) > 50);
}

// The purpose label begins left of the window; its leading spaces bring every line inside.
void TestLabelWrap::purposeLinesStartInsideTheWindow()
{
    if (!Installed("Z003"))
        QSKIP("Z003 is not installed");
    auto* label = AboutBox1->findChild<TLabel*>("Label1");
    QVERIFY(label);
    const QFontMetricsF fm(label->PaintFont(), label);
    QStringList seen;
    for (const TLabel::PaintedLine& l : label->PaintedLines()) {
        const QString visible = l.text.trimmed();
        if (visible.isEmpty())
            continue;
        seen << visible;
        // Adds the label's position, the line's offset and the leading blanks. With a label at
        // -10, an offset of 0 and blanks 35 wide, the letters would start at 25.
        const qreal start = label->x() + l.box.left() + fm.horizontalAdvance(l.text.left(l.text.indexOf(visible)));
        QVERIFY2(start >= 0, qPrintable(visible + " starts at " + QString::number(start)));
        QVERIFY2(start + fm.horizontalAdvance(visible) <= AboutBox1->width(), qPrintable(visible));
    }
    // The exact list also fixes where the text breaks and in which order, which the checks on the
    // edges would not notice.
    QCOMPARE(seen, (QStringList{"Основною метою створеної", "програми є надання", "можливості швидкого",
                                "дотупу до інформації", "системи."}));
}

// Every caption and value of the about window shows whole: its line lies inside its label and
// the window, clear of the "Закрити" button, and the letters drawn in each colour land only in
// the boxes of their own lines.
void TestLabelWrap::aboutTextsShowWhole()
{
    if (!Installed("Z003"))
        QSKIP("Z003 is not installed");
    auto* values = AboutBox->findChild<TLabel*>("Label1");
    auto* captions = AboutBox->findChild<TLabel*>("Label2");
    auto* close = AboutBox->findChild<QWidget*>("SpeedButton1");
    QVERIFY(values && captions && close);
    const QImage shot = AboutBox->grab().toImage();

    // Each label is paired with the test for its own colour, so the letters of one are not
    // mistaken for those of the other.
    for (auto [label, isInk] : {std::pair<TLabel*, bool (*)(QRgb)>{values, IsYellow}, {captions, IsWhite}}) {
        QList<QRect> boxes;
        int lines = 0;
        for (const TLabel::PaintedLine& l : label->PaintedLines()) {
            if (l.text.trimmed().isEmpty())
                continue;
            ++lines;
            const QRectF box = l.box.translated(label->pos());
            QVERIFY2(label->geometry().contains(box.toAlignedRect()), qPrintable(l.text.trimmed() + " is cut by its label"));
            QVERIFY2(AboutBox->rect().contains(box.toAlignedRect()), qPrintable(l.text.trimmed()));
            const QString visible = l.text.trimmed();
            // The leading blanks may run beneath the button without harm, so the check against it
            // uses the part of the box where letters stand.
            const qreal lead = QFontMetricsF(label->PaintFont(), label).horizontalAdvance(l.text.left(l.text.indexOf(visible)));
            const QRectF letters = box.adjusted(lead, 0, 0, 0);
            // The layout itself lets the values' label begin on the button's last column.
            QVERIFY2(!letters.intersects(close->geometry().adjusted(0, 0, -1, 0)), qPrintable(visible + " lies under the button"));
            // where its letters may land: from the line's top down to the face's descent
            const QFontMetricsF fm(label->PaintFont(), label);
            // The height here is the face's ascent plus descent and not the line box, because
            // letters may reach below the line's own box.
            boxes << QRectF(box.left(), box.top(), box.width(), fm.ascent() + fm.descent()).toAlignedRect();
            QVERIFY2(label->geometry().contains(boxes.back()), qPrintable(visible + "'s letters are cut by its label"));
            QVERIFY2(CountPixels(shot, box.toAlignedRect(), isInk) > 50, qPrintable(l.text.trimmed()));
        }
        // Guards against a pass with too few lines, since the checks above run just on the lines
        // that exist.
        QCOMPARE(lines, 3);
        // The ink of this colour inside the label: all of it in the line boxes.
        int stray = 0;
        const QRect area = label->geometry() & AboutBox->rect();
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x) {
                const QPoint p(x, y);
                // The button is drawn over the labels and has bright pixels of its own, so its
                // area is left out of the count.
                if (close->geometry().contains(p) || !isInk(shot.pixel(p)))
                    continue;
                if (std::none_of(boxes.cbegin(), boxes.cend(), [&](const QRect& b) { return b.contains(p); }))
                    ++stray;
            }
        // A small allowance is left for pixels that match the colour without belonging to a line.
        QVERIFY2(stray < 20, qPrintable(label->objectName() + QString(": %1 pixels of ink outside its lines").arg(stray)));
    }
}

// Supplies main() with a QApplication, which fonts and widgets need before the first slot runs.
QTEST_MAIN(TestLabelWrap)
#include "test_label_wrap.moc"
