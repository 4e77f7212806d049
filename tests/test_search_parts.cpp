// The parts the search window is built from: the result memo and the folder dialog.
#include "FolderDialog.h"
#include "TMemo.h"
#include "test_files_tree.h"

#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <QWindow>

class TestSearchParts : public QObject {
    Q_OBJECT

private slots:
    void memoAppendsInOrder_data();
    void memoAppendsInOrder();
    void memoFlushesBeforeUserSeesIt();
    void memoClearDropsQueuedLines();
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
}

void TestSearchParts::memoFlushesBeforeUserSeesIt()
{
    TMemo memo;
    memo.AppendLine(QStringLiteral("first"));
    memo.AppendLine(QStringLiteral("second"));
    // Nothing reads through our API here: the event loop alone must bring the lines in.
    QCoreApplication::processEvents();
    QCOMPARE(memo.toPlainText(), QStringLiteral("first\nsecond"));
    // A user edit that comes before the queued lines goes into the text after them.
    memo.AppendLine(QStringLiteral("third"));
    QTest::keyClick(&memo, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(&memo, QStringLiteral("!"));
    QCOMPARE(memo.toPlainText(), QStringLiteral("first\nsecond\nthird!"));
    // Program output is not undone by the user's undo.
    memo.undo();
    QCOMPARE(memo.toPlainText(), QStringLiteral("first\nsecond\nthird"));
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
    QCOMPARE(memo.toPlainText(), QString());
    memo.AppendLine(QStringLiteral("new"));
    QCOMPARE(memo.Lines(), QStringList{QStringLiteral("new")});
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
