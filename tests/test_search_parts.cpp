// The parts the search window is built from: the result memo and the folder dialog.
#include "FolderDialog.h"
#include "TMemo.h"
#include "test_files_tree.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTreeWidget>
#include <QWindow>

#include <vector>

Q_DECLARE_METATYPE(TMemo::Pos)

class TestSearchParts : public QObject {
    Q_OBJECT

private slots:
    void memoAppendsInOrder_data();
    void memoAppendsInOrder();
    void memoFlushesBeforeUserSeesIt();
    void memoClearDropsQueuedLines();
    void memoLineBreaksInAppendedText_data();
    void memoLineBreaksInAppendedText();
    void memoFileNamesShowAsDecoded_data();
    void memoFileNamesShowAsDecoded();
    void memoFolderOfNamesShowsAsDecoded_data();
    void memoFolderOfNamesShowsAsDecoded();
    void memoEdits_data();
    void memoEdits();
    void memoSelectsAndCopies();
    void memoScrollsToEveryLine();
    void folderDialogConfirmsRealFoldersOnly();
    void folderDialogTopItems();
    void folderDialogOpensWithNothingChosen();
};

void TestSearchParts::memoAppendsInOrder_data()
{
    QTest::addColumn<QStringList>("before"); // already in the document
    QTest::addColumn<QStringList>("appended");

    QTest::newRow("into an empty memo") << QStringList{} << QStringList{"a", "b", "c"};
    QTest::newRow("after existing lines") << QStringList{"x", "y"} << QStringList{"a", "b"};
    QTest::newRow("empty lines kept") << QStringList{} << QStringList{"", "a", ""};
    QTest::newRow("one line") << QStringList{"x"} << QStringList{"a"};
    // The caret's column counts UTF-16 units: ASCII runs longer than eight bytes around letters
    // of two and three bytes and a character beyond the basic plane (two units).
    QTest::newRow("long lines, not only ASCII")
        << QStringList{QStringLiteral("/home/user/ASCII only, longer than eight")}
        << QStringList{QStringLiteral("/home/user/тека/файл.txt"), QStringLiteral("12345678\u20AC12345678\U0001F600abcdefgh"),
                       QStringLiteral("more than eight ASCII bytes, then \U0001F600\U0001F600")};
}

void TestSearchParts::memoAppendsInOrder()
{
    QFETCH(QStringList, before);
    QFETCH(QStringList, appended);
    TMemo memo;
    for (const QString& l : before) {
        memo.AppendLine(l);
        memo.Flush();
    }
    for (const QString& l : appended)
        memo.AppendLine(l);
    QCOMPARE(memo.LineCount(), before.size() + appended.size());
    QCOMPARE(memo.Lines(), before + appended);
    // The caret, at the end before, is at the end after.
    QCOMPARE(memo.CursorPosition(), (TMemo::Pos{memo.LineCount() - 1, memo.Lines().constLast().size()}));
}

void TestSearchParts::memoFlushesBeforeUserSeesIt()
{
    TMemo memo;
    memo.AppendLine(QStringLiteral("first"));
    memo.AppendLine(QStringLiteral("second"));
    // Nothing reads through our API here: the event loop alone brings the view up to date.
    QCoreApplication::processEvents();
    QCOMPARE(memo.Text(), QStringLiteral("first\nsecond"));
    // A user edit that comes before the queued lines goes into the text after them.
    memo.AppendLine(QStringLiteral("third"));
    QTest::keyClick(&memo, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(&memo, QStringLiteral("!"));
    QCOMPARE(memo.Text(), QStringLiteral("first\nsecond\nthird!"));
    // Program output is not undone by the user's undo.
    memo.Undo();
    QCOMPARE(memo.Text(), QStringLiteral("first\nsecond\nthird"));
    memo.Undo();
    QCOMPARE(memo.Text(), QStringLiteral("first\nsecond\nthird"));
}

void TestSearchParts::memoClearDropsQueuedLines()
{
    TMemo memo;
    memo.AppendLine(QStringLiteral("old"));
    memo.Flush();
    memo.AppendLine(QStringLiteral("queued"));
    memo.Clear();
    QCoreApplication::processEvents();
    QCOMPARE(memo.LineCount(), 0);
    QCOMPARE(memo.Text(), QString());
    memo.AppendLine(QStringLiteral("new"));
    QCOMPARE(memo.Lines(), QStringList{QStringLiteral("new")});
}

void TestSearchParts::memoLineBreaksInAppendedText_data()
{
    QTest::addColumn<QString>("appended");
    QTest::addColumn<QStringList>("lines");

    QTest::newRow("LF") << QStringLiteral("a\nb") << QStringList{"a", "b"};
    QTest::newRow("CR LF is one break") << QStringLiteral("a\r\nb") << QStringList{"a", "b"};
    QTest::newRow("CR") << QStringLiteral("a\rb\r") << QStringList{"a", "b", ""};
    QTest::newRow("paragraph separator") << QStringLiteral("a") + QChar(0x2029) + QStringLiteral("b") << QStringList{"a", "b"};
    QTest::newRow("byte order mark kept") << QChar(0xFEFF) + QStringLiteral("x") << QStringList{QChar(0xFEFF) + QStringLiteral("x")};
    QTest::newRow("no break, not ASCII") << QStringLiteral("Фото 😀.txt") << QStringList{QStringLiteral("Фото 😀.txt")};
}

// A line with breaks in it becomes several lines, as typing it would make them.
void TestSearchParts::memoLineBreaksInAppendedText()
{
    QFETCH(QString, appended);
    QFETCH(QStringList, lines);
    TMemo memo;
    memo.AppendLine(QStringLiteral("before"));
    memo.AppendLine(appended);
    memo.AppendLine(QStringLiteral("after"));
    const QStringList expected = QStringList{"before"} + lines + QStringList{"after"};
    QCOMPARE(memo.Lines(), expected);
    QCOMPARE(memo.LineCount(), expected.size());
    for (int i = 0; i < expected.size(); ++i)
        QCOMPARE(memo.Line(i), expected.at(i));
}

void TestSearchParts::memoFileNamesShowAsDecoded_data()
{
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<QByteArray>("tail");

    QTest::newRow("ASCII") << QByteArray("/tmp/dir/") << QByteArray("a.txt");
    QTest::newRow("Cyrillic") << QByteArray("/tmp/папка/") << QByteArray("файл.txt");
    QTest::newRow("invalid byte in the name") << QByteArray("/tmp/") << QByteArray("a\xff" "b.txt");
    QTest::newRow("invalid byte in the folder") << QByteArray("/tmp/\xc3/") << QByteArray("b.txt");
    QTest::newRow("name begins with a byte order mark") << QByteArray("/tmp/") << QByteArray("\xEF\xBB\xBF" "x.txt");
    QTest::newRow("LF in the name") << QByteArray("/tmp/") << QByteArray("a\nb.txt");
    QTest::newRow("CR LF in the name") << QByteArray("/tmp/") << QByteArray("a\r\nb.txt");
    QTest::newRow("paragraph separator in the name") << QByteArray("/tmp/") << QByteArray("a\xE2\x80\xA9" "b");
    QTest::newRow("encoded surrogate") << QByteArray("/tmp/") << QByteArray("\xED\xA0\x80.txt");
}

// A path handed over as bytes shows exactly as the text the file name decoding makes of it.
void TestSearchParts::memoFileNamesShowAsDecoded()
{
    QFETCH(QByteArray, head);
    QFETCH(QByteArray, tail);
    TMemo bytes, text;
    for (TMemo* m : {&bytes, &text})
        m->AppendLine(QStringLiteral("before"));
    bytes.AppendFileName(head, tail);
    text.AppendLine(QFile::decodeName(head) + QFile::decodeName(tail));
    QCOMPARE(bytes.Lines(), text.Lines());
    QCOMPARE(bytes.LineCount(), text.LineCount());
    QCOMPARE(bytes.CursorPosition(), text.CursorPosition());
}

void TestSearchParts::memoFolderOfNamesShowsAsDecoded_data()
{
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<QByteArrayList>("tails");

    const QByteArray wide(120, 'w');
    QTest::newRow("plain names, the widest last") << QByteArray("/tmp/dir/") << QByteArrayList{"a.txt", "bb.txt", wide};
    QTest::newRow("the widest needs decoding, plain ones after it")
        << QByteArray("/tmp/dir/") << QByteArrayList{"a.txt", "файл " + wide, "b.txt", QByteArray(60, 'm')};
    QTest::newRow("a line break among plain names")
        << QByteArray("/tmp/dir/") << QByteArrayList{"a.txt", "x\n" + wide, QByteArray(80, 'p'), "c.txt"};
    QTest::newRow("invalid bytes among plain names")
        << QByteArray("/tmp/") << QByteArrayList{"a\xff" + wide, "b.txt", QByteArray(40, 'q')};
    QTest::newRow("a line break in the folder") << QByteArray("/tmp/a\nb/") << QByteArrayList{"a.txt", wide};
    QTest::newRow("a tab and DEL are not plain ASCII") << QByteArray("/tmp/") << QByteArrayList{"a\tb", "c\x7f", wide};
}

// A folder's names handed over together show exactly as the decoded lines one at a time, and the
// widest of them sets the width.
void TestSearchParts::memoFolderOfNamesShowsAsDecoded()
{
    QFETCH(QByteArray, head);
    QFETCH(QByteArrayList, tails);
    TMemo bytes, text;
    for (TMemo* m : {&bytes, &text}) {
        m->resize(200, 120);
        m->AppendLine(QStringLiteral("before"));
    }
    std::vector<QByteArrayView> views(tails.cbegin(), tails.cend());
    bytes.AppendFileNames(head, views.data(), qsizetype(views.size()));
    for (const QByteArray& tail : tails)
        text.AppendLine(QFile::decodeName(head) + QFile::decodeName(tail));
    QCOMPARE(bytes.Lines(), text.Lines());
    QCOMPARE(bytes.CursorPosition(), text.CursorPosition());
    bytes.Flush();
    text.Flush();
    QCOMPARE(bytes.horizontalScrollBar()->maximum(), text.horizontalScrollBar()->maximum());
}

void TestSearchParts::memoEdits_data()
{
    using Pos = TMemo::Pos;
    QTest::addColumn<Pos>("anchor");
    QTest::addColumn<Pos>("cursor");
    QTest::addColumn<int>("key"); // Qt::Key, or 0 to type `typed`
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("after");
    QTest::addColumn<Pos>("cursorAfter");

    // The memo holds "abc", "Фото 😀", "xyz".
    QTest::newRow("type over a selection across lines") << Pos{0, 1} << Pos{2, 1} << 0 << QStringLiteral("Q")
                                                         << QStringLiteral("aQyz") << Pos{0, 2};
    QTest::newRow("backspace at a line start joins") << Pos{1, 0} << Pos{1, 0} << int(Qt::Key_Backspace) << QString()
                                                     << QStringLiteral("abcФото 😀\nxyz") << Pos{0, 3};
    QTest::newRow("delete at a line end joins") << Pos{1, 7} << Pos{1, 7} << int(Qt::Key_Delete) << QString()
                                                << QStringLiteral("abc\nФото 😀xyz") << Pos{1, 7};
    QTest::newRow("backspace takes a whole pair") << Pos{1, 7} << Pos{1, 7} << int(Qt::Key_Backspace) << QString()
                                                  << QStringLiteral("abc\nФото \nxyz") << Pos{1, 5};
    QTest::newRow("enter splits a line") << Pos{0, 1} << Pos{0, 1} << int(Qt::Key_Return) << QString()
                                         << QStringLiteral("a\nbc\nФото 😀\nxyz") << Pos{1, 0};
    QTest::newRow("typed text with breaks") << Pos{2, 3} << Pos{2, 3} << 0 << QStringLiteral("1\r\n2")
                                            << QStringLiteral("abc\nФото 😀\nxyz1\n2") << Pos{3, 1};
    QTest::newRow("delete everything") << Pos{0, 0} << Pos{2, 3} << int(Qt::Key_Delete) << QString() << QString()
                                       << Pos{0, 0};
}

// Each edit through the keyboard, then undone and done again.
void TestSearchParts::memoEdits()
{
    using Pos = TMemo::Pos;
    QFETCH(Pos, anchor);
    QFETCH(Pos, cursor);
    QFETCH(int, key);
    QFETCH(QString, typed);
    QFETCH(QString, after);
    QFETCH(Pos, cursorAfter);

    TMemo memo;
    for (const QString& l : {QStringLiteral("abc"), QStringLiteral("Фото 😀"), QStringLiteral("xyz")})
        memo.AppendLine(l);
    const QString before = memo.Text();
    memo.SetCursorPosition(anchor);
    memo.SetCursorPosition(cursor, true);
    if (key)
        QTest::keyClick(&memo, Qt::Key(key));
    else
        memo.InsertText(typed);
    QCOMPARE(memo.Text(), after);
    QCOMPARE(memo.CursorPosition(), cursorAfter);
    QCOMPARE(memo.LineCount(), after.isEmpty() ? 0 : int(after.count(u'\n') + 1));
    QCOMPARE(memo.Lines(), after.isEmpty() ? QStringList() : after.split(u'\n'));

    QTest::keyClick(&memo, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(memo.Text(), before);
    QCOMPARE(memo.Lines(), before.split(u'\n'));
    memo.Redo();
    QCOMPARE(memo.Text(), after);

    // Program output goes on after the user's text, into a new line.
    memo.AppendLine(QStringLiteral("next"));
    QCOMPARE(memo.Lines().constLast(), QStringLiteral("next"));
}

// What the user selects with the mouse or the keys is what goes to the clipboard, as text.
void TestSearchParts::memoSelectsAndCopies()
{
    TMemo memo;
    memo.resize(300, 160);
    for (const QString& l : {QStringLiteral("/tmp/перший.txt"), QStringLiteral("/tmp/другий.txt"), QStringLiteral("/tmp/третій.txt")})
        memo.AppendLine(l);
    memo.show();
    QVERIFY(QTest::qWaitForWindowExposed(&memo));
    QWidget* area = memo.viewport();
    const int lineHeight = QFontMetrics(memo.font()).lineSpacing();

    // Press left of the first line's text, drag to the middle of the second line's.
    QTest::mousePress(area, Qt::LeftButton, {}, QPoint(1, 4 + lineHeight / 2));
    QMouseEvent move(QEvent::MouseMove, QPointF(2000, 4 + lineHeight * 3 / 2), area->mapToGlobal(QPointF(2000, 4 + lineHeight * 3 / 2)),
                     Qt::NoButton, Qt::LeftButton, {});
    QCoreApplication::sendEvent(area, &move);
    QTest::mouseRelease(area, Qt::LeftButton, {}, QPoint(2000, 4 + lineHeight * 3 / 2));
    QCOMPARE(memo.SelectedText(), QStringLiteral("/tmp/перший.txt\n/tmp/другий.txt"));

    QTest::keyClick(&memo, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("/tmp/перший.txt\n/tmp/другий.txt"));

    // Shift with the arrows extends; a press without shift collapses the selection.
    QTest::keyClick(&memo, Qt::Key_Left, Qt::ShiftModifier);
    QCOMPARE(memo.SelectedText(), QStringLiteral("/tmp/перший.txt\n/tmp/другий.tx"));
    QTest::keyClick(&memo, Qt::Key_Right);
    QCOMPARE(memo.SelectedText(), QString());

    // Output that comes meanwhile leaves a selection as it is.
    QTest::keyClick(&memo, Qt::Key_Home, Qt::ShiftModifier);
    memo.AppendLine(QStringLiteral("/tmp/четвертий.txt"));
    QCOMPARE(memo.SelectedText(), QStringLiteral("/tmp/другий.tx"));

    QTest::keyClick(&memo, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(memo.SelectedText(), memo.Text());
    QTest::keyClick(&memo, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), memo.Lines().join(u'\n'));
}

// However many lines, the scroll bars reach the last one and the widest.
void TestSearchParts::memoScrollsToEveryLine()
{
    TMemo memo;
    memo.resize(200, 120);
    memo.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memo.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memo.show();
    QVERIFY(QTest::qWaitForWindowExposed(&memo));
    const int count = 5000;
    for (int i = 0; i < count; ++i)
        memo.AppendLine(i == 1234 ? QString(300, u'ш') : QStringLiteral("line %1").arg(i));
    QCoreApplication::processEvents();
    QScrollBar* v = memo.verticalScrollBar();
    const int visible = v->pageStep();
    QVERIFY(visible >= 1);
    QCOMPARE(v->maximum(), count - visible);
    // The longest line sets the width without being drawn.
    QVERIFY(memo.horizontalScrollBar()->maximum() >= QFontMetrics(memo.font()).horizontalAdvance(QString(300, u'ш')) - 200);

    memo.setFocus();
    QTest::keyClick(&memo, Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(memo.CursorPosition(), (TMemo::Pos{count - 1, 9}));
    QCOMPARE(v->value(), v->maximum());
    QTest::keyClick(&memo, Qt::Key_Home, Qt::ControlModifier);
    QCOMPARE(v->value(), 0);
    QTest::keyClick(&memo, Qt::Key_PageDown);
    QCOMPARE(memo.CursorPosition().line, qsizetype(visible));

    memo.Clear();
    QCOMPARE(v->maximum(), 0);
    QCOMPARE(memo.LineCount(), 0);
}

void TestSearchParts::folderDialogConfirmsRealFoldersOnly()
{
    testtree::TempTree tree;
    QVERIFY(tree.isValid());
    const QString root = tree.pathText();
    QVERIFY(QDir().mkpath(root + QStringLiteral("/папка/вкладена")));
    QVERIFY(QFile::link(root + QStringLiteral("/папка"), root + QStringLiteral("/посилання")));
    QFile(root + QStringLiteral("/файл")).open(QIODevice::WriteOnly);

    TFolderDialog dialog(QStringLiteral("Выберіть папку"));
    QCOMPARE(dialog.Prompt(), QStringLiteral("Выберіть папку"));
    QVERIFY(!dialog.OkButton()->isEnabled()); // nothing selected yet

    QVERIFY(dialog.SelectPath(root + QStringLiteral("/папка/вкладена")));
    QCOMPARE(dialog.SelectedPath(), root + QStringLiteral("/папка/вкладена"));
    QVERIFY(dialog.OkButton()->isEnabled());

    // Links and files are not in the tree at all.
    QVERIFY(!dialog.SelectPath(root + QStringLiteral("/посилання")));
    QVERIFY(!dialog.SelectPath(root + QStringLiteral("/файл")));

    // A folder that goes away after it was selected cannot be confirmed.
    QVERIFY(dialog.SelectPath(root + QStringLiteral("/папка/вкладена")));
    QVERIFY(QDir(root + QStringLiteral("/папка/вкладена")).removeRecursively());
    dialog.accept();
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QVERIFY(!dialog.OkButton()->isEnabled());

    QVERIFY(dialog.SelectPath(root + QStringLiteral("/папка")));
    dialog.accept();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
}

void TestSearchParts::folderDialogTopItems()
{
    TFolderDialog dialog(QStringLiteral("x"));
    QTreeWidget* tree = dialog.Tree();
    QVERIFY(tree->topLevelItemCount() >= 2);
    QStringList tops;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        tops << tree->topLevelItem(i)->data(0, Qt::UserRole).toString();
    QCOMPARE(tops.at(0), QDir::homePath());
    QCOMPARE(tops.at(1), QStringLiteral("/"));
    // The root's children come only when it is opened, and never include hidden folders.
    QTreeWidgetItem* fs = tree->topLevelItem(1);
    QCOMPARE(fs->childCount(), 0);
    fs->setExpanded(true);
    QVERIFY(fs->childCount() > 0);
    for (int i = 0; i < fs->childCount(); ++i)
        QVERIFY(!fs->child(i)->text(0).startsWith(QLatin1Char('.')));
}

// Shown as the user sees it: the tree has the focus and a current item, but nothing is chosen,
// so Enter does not confirm; a click or the arrow keys choose.
void TestSearchParts::folderDialogOpensWithNothingChosen()
{
    TFolderDialog dialog(QStringLiteral("Выберіть папку"));
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    QWindow* window = dialog.windowHandle();
    QTreeWidget* tree = dialog.Tree();
    QTRY_VERIFY(tree->hasFocus());
    QVERIFY(!dialog.OkButton()->isEnabled());
    QCOMPARE(dialog.SelectedPath(), QString());

    QTest::keyClick(window, Qt::Key_Return);
    QTest::keyClick(window, Qt::Key_Enter);
    QVERIFY(dialog.isVisible());
    QVERIFY(!dialog.OkButton()->isEnabled());

    // The arrow keys choose as they move.
    QTest::keyClick(window, Qt::Key_Down);
    QVERIFY(!dialog.SelectedPath().isEmpty());
    QVERIFY(dialog.OkButton()->isEnabled());

    // A click on "Домашня папка" chooses it; Enter then confirms it.
    QTreeWidgetItem* home = tree->topLevelItem(0);
    const QPoint at = tree->viewport()->mapTo(&dialog, tree->visualItemRect(home).center());
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, at);
    QCOMPARE(dialog.SelectedPath(), QDir::homePath());
    QVERIFY(dialog.OkButton()->isEnabled());
    QTest::keyClick(window, Qt::Key_Return);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
}

QTEST_MAIN(TestSearchParts)
#include "test_search_parts.moc"
