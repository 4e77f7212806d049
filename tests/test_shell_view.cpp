// The shell list view as the program drives it: root semantics, clear, view styles, keys,
// renaming, opening, and names and folders that misbehave.
#include "Accessibility.h"
#include "Controls.h"
#include "Dialogs.h"
#include "Exception.h"
#include "ShellOps.h"
#include "FakeDesktop.h"
#include "ShellNamespace.h"
#include "NameDelegate.h"
#include "ShellSeams.h"
#include "TestSeams.h"
#include "ShellModel.h"
#include "TShellListView.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QTextDocumentFragment>
#include <QClipboard>
#include <QLabel>
#include <QDir>
#include <QFileInfo>
#include <QDateTime>
#include <QScopeGuard>
#include <QHeaderView>
#include <QScrollBar>
#include <QFile>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMimeData>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <QTreeView>
#include <QVBoxLayout>
#include <QWindow>

#include <climits>
#include <optional>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/stat.h>
#include <unistd.h>

// As a static object it is built before main, and so before QTEST_MAIN creates the QApplication.
// The tests share it: what one leaves in the Trash or in the viewer's log is still there for the
// next. For that reason they count opened files from a remembered start, use their own names and
// clean up where leftovers could disturb others.
static FakeDesktop desktop; // before GLib or Qt read the environment

// Each test makes its own TShellListView on a folder it prepares, drives it by calls, keys or
// mouse events, and then checks both the list and the disk. Messages that would open a box are
// collected in m_boxes by the hook set in initTestCase, so the number of entries also proves that
// nothing more was reported.
class TestShellView : public QObject {
    Q_OBJECT

    QStringList m_boxes;
    QString m_scratch;

    // A name that ends in "/" makes a folder, any other a file whose content is its own name.
    // Tests count on this: "note.txt" has 8 bytes, and reading "b.txt" gives "b.txt" as long as
    // nothing overwrote it.
    QString Folder(const QStringList& names) { return desktop.Folder(QStringLiteral("scratch"), names); }
    static QByteArray Bytes(const QString& s) { return QFile::encodeName(s); }
    // Asks for View() at each call and keeps no pointer, because a change of style can put another
    // widget in its place. The key goes to the inner view, where the user's focus would be.
    static void Key(TShellListView& v, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QTest::keyClick(v.View(), key, mods);
    }
    // Makes the row current by its first column, which is what the key commands such as Return and
    // F2 act on. A row of -1, from a name that was not found, gives an invalid index and so no
    // current item.
    static void Select(TShellListView& v, int row) { v.View()->setCurrentIndex(v.View()->model()->index(row, 0)); }

private slots:
    void initTestCase()
    {
        // Stands in for the message box for the whole run; without it a message would open a modal
        // box and the test would wait for someone to close it. errorBoxShowsRootAsText takes the
        // hook out for a moment and has to put it back.
        SetMessageHook([this](const TMsgRecord& r) { m_boxes << r.text; });
    }
    // Qt Test calls this before each data row too, so a row starts with no messages and can
    // compare the count with an exact number.
    void init() { m_boxes.clear(); }

    void startsAtMyComputer()
    {
        // The constructor already reads the first folder, which makes the count 1 before any call.
        // Setting the same root again must not raise it.
        TShellListView v;
        QCOMPARE(v.Root(), QString("rfMyComputer"));
        QCOMPARE(v.FolderName(), QString("Мій компютер"));
        QCOMPARE(v.FillCount(), 1);
        v.setRoot("rfMyComputer"); // what the layout does next: no second read
        QCOMPARE(v.FillCount(), 1);
        QCOMPARE(v.ViewStyle(), TShellListView::vsIcon);
    }

    void sameRootFoldsSpecialNamesOnly_data()
    {
        // Only the special names are compared without case. Paths are compared as text, so another
        // case or a trailing slash counts as a new root, even where it leads to the same folder.
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<bool>("refills");
        QTest::newRow("special, other case") << "rfPersonal" << "RFPERSONAL" << false;
        QTest::newRow("path, latin case differs") << "Docs" << "docs" << true;
        QTest::newRow("path, cyrillic case differs") << "Документи" << "ДОКУМЕНТИ" << true;
        QTest::newRow("path, same text") << "Docs" << "Docs" << false;
        QTest::newRow("trailing slash is another text") << "/tmp" << "/tmp/" << true;
    }
    void sameRootFoldsSpecialNamesOnly()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(bool, refills);
        // "Docs" and "Документи" are relative paths, so the current folder decides what they mean.
        // The variants in other case are made as well, since a root that does not exist would
        // throw instead of refilling.
        QDir::setCurrent(desktop.Home());
        for (const char* name : {"/ДОКУМЕНТИ", "/Docs", "/docs"})
            QDir().mkpath(desktop.Home() + name);
        TShellListView v;
        v.setRoot(first);
        const int fills = v.FillCount();
        v.setRoot(second);
        QCOMPARE(v.FillCount(), fills + (refills ? 1 : 0));
        // When nothing is refilled, Root() keeps the first spelling: after "rfPersonal" and then
        // "RFPERSONAL" it still returns "rfPersonal". A comparison with the second text would fail
        // there.
        QCOMPARE(v.Root(), refills ? second : first);
    }

    void failingRootKeepsEverything_data()
    {
        QTest::addColumn<QString>("root");
        QTest::addColumn<QString>("message");
        QTest::newRow("missing folder") << "/no/such/folder" << "Error setting path: \"/no/such/folder\"";
        // The message does not repeat this root as typed: "C:" is reported as "C:\" with a
        // backslash added, while a longer path stays as it was.
        QTest::newRow("drive letter") << "C:" << "Error setting path: \"C:\\\"";
        QTest::newRow("windows path") << "C:\\WINDOWS\\Media" << "Error setting path: \"C:\\WINDOWS\\Media\"";
        QTest::newRow("a file") << desktop.Documents() + "/звіт 9.txt" << "Error setting path: \"" + desktop.Documents() + "/звіт 9.txt\"";
        QTest::newRow("empty") << "" << "Error setting path: \"\"";
    }
    void failingRootKeepsEverything()
    {
        QFETCH(QString, root);
        QFETCH(QString, message);
        TShellListView v;
        v.setRoot("rfPersonal");
        // The state is taken after a root that works, so that the checks after the exception can
        // show that the failed call changed none of it: root string, folder, items and read count.
        // A setRoot that stored the new text before resolving it would fail here.
        const QStringList before = v.ItemNames();
        const int fills = v.FillCount();
        try {
            v.setRoot(root);
            // Reached only if setRoot returns normally. Without it, a root that is wrongly
            // accepted would skip the check of the message.
            QFAIL("no exception");
        } catch (const Exception& e) {
            QCOMPARE(e.Message(), message);
        }
        QCOMPARE(v.Root(), QString("rfPersonal"));
        QCOMPARE(v.FolderName(), desktop.Documents());
        QCOMPARE(v.ItemNames(), before);
        QCOMPARE(v.FillCount(), fills);
    }

    void rootRefillsFromDisk()
    {
        const QString dir = Folder({"a"});
        TShellListView v;
        v.setRoot(dir);
        desktop.Write(dir + "/b", "b");
        v.setRoot(dir); // same root: not read again
        QCOMPARE(v.ItemNames(), QStringList({"a"}));
        // The detour is needed because an unchanged root is ignored. Going to another root and
        // back makes the second setRoot(dir) a real read, which then finds "b".
        v.setRoot("rfPersonal");
        v.setRoot(dir);
        QCOMPARE(v.ItemNames(), QStringList({"a", "b"}));
    }

    void clearKeepsRootAndFolder()
    {
        TShellListView v;
        v.setRoot("rfPersonal");
        QVERIFY(v.ItemCount() > 0);
        const int fills = v.FillCount();
        // Clear empties the items but leaves root, folder and read count alone. Since the root is
        // still the same, setRoot does nothing afterwards, even in other case, and only F5 brings
        // the four documents back.
        v.Clear();
        QCOMPARE(v.ItemCount(), 0);
        QCOMPARE(v.View()->model()->rowCount(), 0);
        QCOMPARE(v.Root(), QString("rfPersonal"));
        QCOMPARE(v.FolderName(), desktop.Documents());
        v.setRoot("rfpersonal");
        QCOMPARE(v.ItemCount(), 0); // the same root does not refill a cleared list
        QCOMPARE(v.FillCount(), fills);
        Key(v, Qt::Key_F5); // the user may read it again
        QCOMPARE(v.ItemCount(), 4);
    }

    // The update hold, on a view that shows "one" (item "1"); "two" holds "2"; "ONE" is "one" in
    // other Latin case; "gone" does not exist; "add" puts "3" into "two".
    void updateHold_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<int>("reads"); // folders read over all the steps
        QTest::addColumn<int>("errors");
        QTest::addColumn<QString>("root");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QStringList>("items");

        QTest::newRow("unheld: every root read") << QStringList{"two", "one", "two"} << 3 << 0 << "two" << "two" << QStringList{"2"};
        // Three roots are taken between begin and end, and one folder is read. The first row does
        // the same without the hold and costs three reads.
        QTest::newRow("held: the last root read once") << QStringList{"begin", "two", "one", "two", "end"} << 1 << 0 << "two" << "two"
                                                       << QStringList{"2"};
        // "3" is written after the root was set but before the hold ends. Finding it in the list
        // proves that the folder is read at the end and not when the root is assigned.
        QTest::newRow("held: read at the end, not before") << QStringList{"begin", "two", "add", "end"} << 1 << 0 << "two" << "two"
                                                           << QStringList{"2", "3"};
        QTest::newRow("still held: root taken, folder kept") << QStringList{"begin", "two"} << 0 << 0 << "two" << "one"
                                                             << QStringList{"1"};
        QTest::newRow("nested: inner end reads nothing") << QStringList{"begin", "begin", "two", "end"} << 0 << 0 << "two" << "one"
                                                         << QStringList{"1"};
        QTest::newRow("nested: outer end reads") << QStringList{"begin", "begin", "two", "end", "end"} << 1 << 0 << "two" << "two"
                                                 << QStringList{"2"};
        QTest::newRow("held: same root") << QStringList{"begin", "one", "end"} << 0 << 0 << "one" << "one" << QStringList{"1"};
        // A search whose last match lies in "One" beside "one" ends there.
        QTest::newRow("held: last root differs in case only") << QStringList{"begin", "two", "one", "One", "end"} << 1 << 0 << "One"
                                                               << "One" << QStringList{"1b"};
        QTest::newRow("unheld: other case is another folder") << QStringList{"One"} << 1 << 0 << "One" << "One" << QStringList{"1b"};
        // The last root is the one already on show, so the end of the hold has nothing to read,
        // though "two" was set in between.
        QTest::newRow("held: back to the first root") << QStringList{"begin", "two", "one", "end"} << 0 << 0 << "one" << "one"
                                                      << QStringList{"1"};
        QTest::newRow("cleared, same root, unheld") << QStringList{"clear", "one"} << 0 << 0 << "one" << "one" << QStringList{};
        QTest::newRow("cleared, same root, held") << QStringList{"clear", "begin", "one", "end"} << 0 << 0 << "one" << "one"
                                                  << QStringList{};
        QTest::newRow("cleared, other root, held") << QStringList{"clear", "begin", "two", "end"} << 1 << 0 << "two" << "two"
                                                   << QStringList{"2"};
        // Clearing during a hold drops the pending read but not the move: root and folder are both
        // "two", the list is empty and no folder has been read.
        QTest::newRow("cleared while held") << QStringList{"begin", "two", "clear", "end"} << 0 << 0 << "two" << "two"
                                            << QStringList{};
        QTest::newRow("failing root, unheld") << QStringList{"gone"} << 0 << 1 << "one" << "one" << QStringList{"1"};
        // The bad root throws at once, also during a hold, and must leave the pending "two" in
        // place, which the end then reads. That gives one read and one error.
        QTest::newRow("failing root while held") << QStringList{"begin", "two", "gone", "end"} << 1 << 1 << "two" << "two"
                                                 << QStringList{"2"};
        QTest::newRow("only a failing root while held") << QStringList{"begin", "gone", "end"} << 0 << 1 << "one" << "one"
                                                        << QStringList{"1"};
        // A surplus end must not push the hold count below zero. The root set after it is read at
        // once, as if the end had not been called.
        QTest::newRow("an end without a begin holds nothing") << QStringList{"end", "two"} << 1 << 0 << "two" << "two"
                                                              << QStringList{"2"};
    }
    void updateHold()
    {
        QFETCH(QStringList, steps);
        QFETCH(int, reads);
        QFETCH(int, errors);
        QFETCH(QString, root);
        QFETCH(QString, folder);
        QFETCH(QStringList, items);
        // "one" and "One" have to exist side by side, so the scratch folder must lie on a file
        // system that tells case apart.
        const QString base = Folder({"one/", "two/", "One/"});
        desktop.Write(base + "/one/1", "1");
        desktop.Write(base + "/One/1b", "1b");
        desktop.Write(base + "/two/2", "2");
        const auto path = [&](const QString& name) { return base + u'/' + name; };

        TShellListView v;
        v.setRoot(path("one"));
        // Taken after the first root is shown, so that the reads of the constructor and of "one"
        // do not count among those of the steps.
        const int fills = v.FillCount();
        int failed = 0;
        for (const QString& step : steps) {
            if (step == "begin") {
                v.BeginUpdate();
            } else if (step == "end") {
                v.EndUpdate();
            } else if (step == "clear") {
                v.Clear();
            } else if (step == "add") {
                desktop.Write(path("two/3"), "3");
            } else {
                // Only setRoot stands inside the try. An exception out of EndUpdate or Clear would
                // reach Qt Test and fail the row, so a pending root has to be reported when it is
                // set and not when the hold ends.
                try {
                    v.setRoot(path(step));
                } catch (const Exception& e) {
                    ++failed;
                    QCOMPARE(e.Message(), "Error setting path: \"" + path(step) + u'"');
                }
            }
        }
        QCOMPARE(v.FillCount() - fills, reads);
        QCOMPARE(failed, errors);
        QCOMPARE(v.Root(), path(root));
        QCOMPARE(v.FolderName(), path(folder));
        QCOMPARE(v.ItemNames(), items);
        // The model is asked as well as the list, because a count that is right in the control but
        // stale in the model would show wrong rows on screen.
        QCOMPARE(v.View()->model()->rowCount(), items.size());
    }

    void unreadableFolderIsEmptyWithoutMessage()
    {
        // Folder makes a file "secret" inside, and the next line adds "inside.txt", hence the 2
        // items after the refresh. While reading is refused the list is just empty, without a
        // message, and the root is accepted because the folder itself exists.
        const QString dir = Folder({"secret"});
        QFile(dir + QStringLiteral("/inside.txt")).open(QIODevice::WriteOnly);
        ::chmod(Bytes(dir).constData(), 0);
        // Root reads every folder: refuse it as the system refuses another user.
        const QByteArray refused = Bytes(dir);
        // The fault function gets the path as bytes and returns an errno value, with 0 meaning no
        // fault. It refuses this one folder only and holds its own copy of the path. It must be
        // cleared before Refresh, or the second read would fail too.
        Shell::SetFolderReadFault([refused](const QByteArray& path) { return path == refused ? EACCES : 0; });
        TShellListView v;
        v.setRoot(dir);
        Shell::SetFolderReadFault({});
        ::chmod(Bytes(dir).constData(), 0755);
        QCOMPARE(v.Root(), dir); // resolved: the folder exists
        QCOMPARE(v.ItemCount(), 0);
        QVERIFY(m_boxes.isEmpty());
        v.Refresh(); // readable again: F5 shows what is inside
        QCOMPARE(v.ItemCount(), 2);
    }

    void viewStyles_data()
    {
        QTest::addColumn<int>("style");
        QTest::addColumn<bool>("report");
        QTest::addColumn<int>("iconSize");
        QTest::newRow("icon") << int(TShellListView::vsIcon) << false << 32;
        QTest::newRow("small icon") << int(TShellListView::vsSmallIcon) << false << 16;
        QTest::newRow("list") << int(TShellListView::vsList) << false << 16;
        QTest::newRow("report") << int(TShellListView::vsReport) << true << 16;
    }
    void viewStyles()
    {
        QFETCH(int, style);
        QFETCH(bool, report);
        QFETCH(int, iconSize);
        TShellListView v;
        v.resize(578, 155);
        v.setRoot("rfPersonal");
        v.show();
        v.setViewStyle(TShellListView::TViewStyle(style));
        QCOMPARE(int(v.ViewStyle()), style);
        // The report style is shown by a QTreeView and the others by a QListView, so the inner
        // widget changes with the style. That is why the view is fetched again after setViewStyle.
        QCOMPARE(qobject_cast<QTreeView*>(v.View()) != nullptr, report);
        QVERIFY(v.View()->isVisible());
        QCOMPARE(v.View()->iconSize(), QSize(iconSize, iconSize));
        QCOMPARE(v.View()->model()->rowCount(), 4);
        if (auto* list = qobject_cast<QListView*>(v.View())) {
            QCOMPARE(list->viewMode(), style == TShellListView::vsIcon ? QListView::IconMode : QListView::ListMode);
            // Only the list style fills columns from top to bottom; the icon styles fill rows from
            // left to right. The three share one widget class, so flow and view mode are what tell
            // them apart.
            QCOMPARE(list->flow(), style == TShellListView::vsList ? QListView::TopToBottom : QListView::LeftToRight);
            QVERIFY(list->uniformItemSizes());
        }
        // Pictures are saved only when KV_TEST_OUTPUT names a folder. They are for looking at, and
        // no check depends on them.
        if (qEnvironmentVariableIsSet("KV_TEST_OUTPUT")) {
            QDir().mkpath(qEnvironmentVariable("KV_TEST_OUTPUT"));
            v.grab().save(qEnvironmentVariable("KV_TEST_OUTPUT") + QStringLiteral("/shell_view_%1.png").arg(QTest::currentDataTag()).replace(u' ', u'_'));
        }
    }

    void namesWrapOnTwoLines_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("lines");
        QTest::addColumn<bool>("cut");
        QTest::newRow("short") << "file1.md" << 1 << false;
        QTest::newRow("two words") << "Мережне оточення" << 2 << false;
        QTest::newRow("one long word") << "abcdefghijk" << 2 << false;
        QTest::newRow("too long") << "Дуже довга назва файлу, що ніяк не вміщується у два рядки.txt" << 2 << true;
        QTest::newRow("word longer than two lines") << QString(60, u'x') << 2 << true;
        QTest::newRow("line breaks of its own") << "a\nb\nc" << 1 << false;
        QTest::newRow("empty") << "" << 0 << false;
    }
    void namesWrapOnTwoLines()
    {
        QFETCH(QString, name);
        QFETCH(int, lines);
        QFETCH(bool, cut);
        QFont font;
        font.setPixelSize(12);
        const QFontMetrics fm(font);
        // The width is measured from the font so that the first word with its space just fits.
        // "Мережне оточення" then breaks after the first word whatever font the machine has, which
        // a fixed number of pixels would not ensure.
        const int width = fm.horizontalAdvance(QStringLiteral("Мережне ")) + 4;
        // WrapName returns the lines and a flag for a name that did not fit. The checks that
        // follow are rules and not fixed texts: no line is wider than allowed, and the lines put
        // together give the name back.
        const Shell::NameLines wrapped = Shell::WrapName(name, font, width);
        QCOMPARE(wrapped.lines.size(), lines);
        QCOMPARE(wrapped.cut, cut);
        for (const QString& line : wrapped.lines)
            QVERIFY2(fm.horizontalAdvance(line.trimmed()) <= width, qPrintable(line));
        QString joined = wrapped.lines.join(QString());
        // A cut name must end in the ellipsis U+2026, and what stands before it must be a
        // beginning of the real name. An uncut one must keep all its letters in order. Spaces and
        // line breaks are left out of that comparison, since wrapping may drop or change them.
        if (cut) {
            QVERIFY(joined.endsWith(QChar(0x2026)));
            joined.chop(1);
            QVERIFY(name.startsWith(joined.trimmed()));
        } else {
            joined.replace(u' ', QString());
            QCOMPARE(joined, QString(name).remove(u'\n').remove(u' '));
        }
    }

    // Each name shows whole where it fits (no longer cut to the width of another item); where it
    // is cut, in any view, its tooltip holds it whole.
    void cutNamesHaveTooltips_data()
    {
        QTest::addColumn<int>("style");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("cut");
        const QString long1 = "Дуже довга назва файлу, що ніяк не вміщується у два рядки під значком.txt";
        const QString long2 = "Звіт про роботу відділу за перший квартал дві тисячі двадцять шостого року, остаточний.odt";
        // Each style gets a short name, a short one beside long ones, and a long one. The two
        // extra rows belong to the icon style, which has two lines under the icon, so that two
        // words still fit there while a long name is cut.
        for (auto [style, tag] : {std::pair{TShellListView::vsIcon, "icon"}, {TShellListView::vsSmallIcon, "small icon"},
                                  {TShellListView::vsList, "list"}, {TShellListView::vsReport, "report"}}) {
            QTest::addRow("%s, short", tag) << int(style) << "file1.md" << false;
            QTest::addRow("%s, short after a long one", tag) << int(style) << "a" << false;
            QTest::addRow("%s, long", tag) << int(style) << long2 << true;
        }
        QTest::addRow("icon, two words") << int(TShellListView::vsIcon) << "Мережне оточення" << false;
        QTest::addRow("icon, long on two lines") << int(TShellListView::vsIcon) << long1 << true;
    }
    void cutNamesHaveTooltips()
    {
        QFETCH(int, style);
        QFETCH(QString, name);
        QFETCH(bool, cut);
        // All the names lie in one folder, so the short ones are laid out beside very long ones.
        // If the width of one item were used for the others, a short name could be cut and its row
        // would fail.
        const QStringList names{"a", "file1.md", "file30.md", "Мережне оточення",
                                "Дуже довга назва файлу, що ніяк не вміщується у два рядки під значком.txt",
                                "Звіт про роботу відділу за перший квартал дві тисячі двадцять шостого року, остаточний.odt"};
        TShellListView v;
        v.resize(576, 300);
        v.setRoot(Folder(names));
        v.setViewStyle(TShellListView::TViewStyle(style));
        v.show();
        QVERIFY(QTest::qWaitForWindowExposed(&v));
        QAbstractItemView* view = v.View();
        const QModelIndex index = view->model()->index(v.RowOf(name), 0);
        const QRect rect = view->visualRect(index);
        QVERIFY(!rect.isEmpty());
        // The tooltip is one for the whole application. One left from an earlier row would make a
        // name that fits look cut, so it is hidden before the check and again after it.
        QToolTip::hideText();
        const QPoint pos = rect.center();
        // The help event is sent directly to the viewport, in place of resting the mouse and
        // waiting for the tooltip's delay. It carries the item's centre both in the viewport's and
        // in the screen's coordinates.
        QHelpEvent help(QEvent::ToolTip, pos, view->viewport()->mapToGlobal(pos));
        QApplication::sendEvent(view->viewport(), &help);
        QCOMPARE(QToolTip::isVisible(), cut);
        if (cut)
            QCOMPARE(QTextDocumentFragment::fromHtml(QToolTip::text()).toPlainText(), name); // shown as plain text
        QToolTip::hideText();
        if (qEnvironmentVariableIsSet("KV_TEST_OUTPUT") && name == "file1.md") {
            QDir().mkpath(qEnvironmentVariable("KV_TEST_OUTPUT"));
            v.grab().save(qEnvironmentVariable("KV_TEST_OUTPUT")
                          + QStringLiteral("/shell_view_names_%1.png").arg(QString::fromLatin1(QTest::currentDataTag()).section(u',', 0, 0).replace(u' ', u'_')));
        }
    }

    void reportColumnsFollowTheFolder()
    {
        TShellListView v;
        v.setViewStyle(TShellListView::vsReport);
        // The same tree and model are asked again after each change of folder, so the columns must
        // change in place. Reading titles from a model kept from before would reveal one that was
        // replaced and not updated.
        auto* tree = qobject_cast<QTreeView*>(v.View());
        QVERIFY(tree);
        QCOMPARE(tree->model()->columnCount(), 5); // My Computer
        v.setRoot("rfRecycleBin");
        QCOMPARE(tree->model()->headerData(1, Qt::Horizontal).toString(), QString("Початкове розташування"));
        v.setRoot("rfDesktop");
        v.OpenItem(v.RowOf("Мій компютер")); // browsing changes the folder kind too
        QCOMPARE(tree->model()->headerData(2, Qt::Horizontal).toString(), QString("Загальний розмір"));
        // The folder changes while the icons are shown, so the report view has to learn of the new
        // columns when it comes back, without a read of its own.
        v.setViewStyle(TShellListView::vsIcon);
        v.setRoot("rfRecent");
        v.setViewStyle(TShellListView::vsReport);
        QCOMPARE(v.View()->model()->headerData(2, Qt::Horizontal).toString(), QString("Дата використання"));
    }

    // The list keeps the focus when its view is swapped: the path line below it must not take
    // it (all its text selected, the next Backspace would erase it).
    void focusStaysInTheListAcrossStyles()
    {
        // The line edit is the only other widget in the window that takes the focus. When the
        // focused view is hidden or replaced, Qt would pass the focus on, and the edit is where it
        // would land.
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* v = new TShellListView;
        auto* edit = new QLineEdit(QStringLiteral("C:\\WINDOWS"));
        layout->addWidget(v);
        layout->addWidget(edit);
        const QString dir = Folder({"inner/", "a.txt"});
        v->setRoot(dir + "/inner");
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        v->setFocus();
        QCOMPARE(QApplication::focusWidget(), v->View());
        // vsReport stands twice in a row at the start, since choosing the style already shown must
        // keep the focus too. The rest moves between the tree and the list in both directions.
        for (auto style : {TShellListView::vsReport, TShellListView::vsReport, TShellListView::vsIcon, TShellListView::vsList,
                           TShellListView::vsSmallIcon, TShellListView::vsReport, TShellListView::vsList}) {
            v->setViewStyle(style);
            QCOMPARE(QApplication::focusWidget(), v->View());
            QVERIFY(!edit->hasSelectedText());
        }
        // The key goes to whichever widget has the focus and not to the list by name. If the focus
        // had moved, the edit would lose its text; as it should be, the list goes up from "inner"
        // to its parent.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace);
        QCOMPARE(v->FolderName(), dir);
        QCOMPARE(edit->text(), QStringLiteral("C:\\WINDOWS"));
    }

    // Each choice of the report view builds its columns again, also when it is already shown.
    void reportChosenAgainRebuildsColumns()
    {
        TShellListView v;
        v.resize(576, 155);
        v.setRoot(Folder({"a.txt", "b/"}));
        v.show();
        v.setViewStyle(TShellListView::vsReport);
        QHeaderView* header = qobject_cast<QTreeView*>(v.View())->header();
        // The widths the control chose are remembered first, then two sections are changed as a
        // user would drag them. Choosing the report style again must bring back exactly the
        // remembered widths.
        QList<int> built;
        for (int c = 0; c < header->count(); ++c)
            built << header->sectionSize(c);
        header->resizeSection(1, built[1] + 150);
        header->resizeSection(0, 40);
        v.setViewStyle(TShellListView::vsReport);
        for (int c = 0; c < header->count(); ++c)
            QCOMPARE(header->sectionSize(c), built[c]);
    }

    // In the report view the name column takes what the others leave: no sideways scrolling
    // where the names fit, and no title or cell of the other columns cut.
    void reportColumnsFit_data()
    {
        QTest::addColumn<QString>("root");
        QTest::newRow("plain folder") << "";
        QTest::newRow("desktop") << "rfDesktop";
        QTest::newRow("my computer") << "rfMyComputer";
        QTest::newRow("trash") << "rfRecycleBin";
        QTest::newRow("recent") << "rfRecent";
        QTest::newRow("fonts") << "rfFonts";
        QTest::newRow("network") << "rfNetwork";
    }
    void reportColumnsFit()
    {
        QFETCH(QString, root);
        const QString dir = Folder({"report.odt", "notes.txt", "Фото 2024.jpg", "archive.tar.gz", "sub/"});
        TShellListView v;
        v.resize(576, 155);
        v.setRoot(root.isEmpty() ? dir : root);
        v.show();
        v.setViewStyle(TShellListView::vsReport);
        auto* tree = qobject_cast<QTreeView*>(v.View());
        QHeaderView* header = tree->header();
        QCoreApplication::processEvents();
        // The check runs twice, at two widths of the list. A failing QCOMPARE in a lambda leaves
        // only the lambda, so the caller asks currentTestFailed before it goes on.
        const auto check = [&] {
            int total = 0;
            for (int c = 0; c < header->count(); ++c)
                total += header->sectionSize(c);
            // The sections together must fill the viewport exactly. One pixel more would bring a
            // horizontal scroll bar, and less would leave a gap at the right.
            QCOMPARE(total, tree->viewport()->width());
            QCOMPARE(tree->horizontalScrollBar()->maximum(), 0);
            // The name column takes what is left over, but not less than 140 pixels, so that
            // narrow lists do not squeeze the names away.
            QVERIFY(header->sectionSize(0) >= 140);
            const QFontMetrics titles(header->font()), cells(tree->font());
            for (int c = 1; c < header->count(); ++c) {
                const QString title = tree->model()->headerData(c, Qt::Horizontal).toString();
                QVERIFY2(header->sectionSize(c) >= titles.horizontalAdvance(title) + 12, qPrintable(title));
                // Cell widths are checked only for the folder this test filled itself. The texts
                // of the special folders come from the desktop in use, so for them only the titles
                // are measured.
                if (root.isEmpty()) {
                    for (int r = 0; r < v.ItemCount(); ++r)
                        QVERIFY2(header->sectionSize(c) >= cells.horizontalAdvance(v.ItemText(r, c)) + 8, qPrintable(v.ItemText(r, c)));
                }
            }
        };
        check();
        if (QTest::currentTestFailed())
            return;
        if (qEnvironmentVariableIsSet("KV_TEST_OUTPUT") && root.isEmpty())
            v.grab().save(qEnvironmentVariable("KV_TEST_OUTPUT") + QStringLiteral("/shell_view_report_fit.png"));
        // The name column follows the list's width.
        v.resize(800, 155);
        QCoreApplication::processEvents();
        check();
    }

    // A click on a column title sorts by it, a second click reverses; folders stay first.
    void sortByColumnTitle_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("clicks");
        QTest::addColumn<QStringList>("order");
        // Folders stand before files in both directions, but are themselves reversed by a second
        // click. Their names sort naturally, with 2 before 10 and without case, so a2 comes before
        // A10.
        const QStringList folders{"a2", "A10", "b"};
        const QStringList reversed{"b", "A10", "a2"};
        QTest::newRow("name") << "Ім’я" << 1 << folders + QStringList{"file1.txt", "file2.txt", "File10.txt"};
        QTest::newRow("name, reversed") << "Ім’я" << 2 << reversed + QStringList{"File10.txt", "file2.txt", "file1.txt"};
        QTest::newRow("size, by bytes") << "Розмір" << 1 << folders + QStringList{"file2.txt", "file1.txt", "File10.txt"};
        QTest::newRow("size, reversed") << "Розмір" << 2 << reversed + QStringList{"File10.txt", "file1.txt", "file2.txt"};
        QTest::newRow("modified, by time") << "Змінено" << 1 << folders + QStringList{"File10.txt", "file2.txt", "file1.txt"};
        QTest::newRow("modified, reversed") << "Змінено" << 2 << reversed + QStringList{"file1.txt", "file2.txt", "File10.txt"};
        QTest::newRow("back to ascending") << "Розмір" << 3 << folders + QStringList{"file2.txt", "file1.txt", "File10.txt"};
    }
    void sortByColumnTitle()
    {
        QFETCH(QString, title);
        QFETCH(int, clicks);
        QFETCH(QStringList, order);
        // Sizes 9, 100, 1000 bytes; times: File10 oldest (2021), file2 (2024), file1 newest (2025),
        // so neither the text of the size nor of the date gives the right order.
        const QString dir = Folder({"b/", "A10/", "a2/"});
        const struct {
            const char* name;
            int bytes;
            QDateTime time;
        } files[] = {{"file1.txt", 100, QDateTime(QDate(2025, 1, 2), QTime(8, 0))},
                     {"file2.txt", 9, QDateTime(QDate(2024, 12, 31), QTime(8, 0))},
                     {"File10.txt", 1000, QDateTime(QDate(2021, 11, 3), QTime(8, 0))}};
        for (const auto& f : files) {
            QFile file(dir + u'/' + QLatin1String(f.name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QByteArray(f.bytes, 'x'));
            QVERIFY(file.flush()); // a later flush would set the time again
            // The time is set after the flush because a write that reaches the disk later would
            // replace it with the present time. The three years differ, so the order cannot depend
            // on how fast the files were made.
            QVERIFY(file.setFileTime(f.time, QFileDevice::FileModificationTime));
        }
        TShellListView v;
        v.resize(576, 200);
        v.setRoot(dir);
        v.setViewStyle(TShellListView::vsReport);
        v.show();
        QVERIFY(QTest::qWaitForWindowExposed(&v));
        auto* tree = qobject_cast<QTreeView*>(v.View());
        QHeaderView* header = tree->header();
        // The column is found by its title, as the folder kind decides which columns there are. A
        // title that is not there gives -1 and stops the test before it clicks somewhere else.
        const int column = v.ColumnTitles().indexOf(title);
        QVERIFY(column >= 0);
        Select(v, v.RowOf("file2.txt"));
        for (int i = 0; i < clicks; ++i) {
            // The click lands in the middle of the section, away from its edges, where a header
            // starts resizing instead of sorting.
            const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2, header->height() / 2);
            QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
        }
        QCOMPARE(v.ItemNames(), order);
        QVERIFY(header->isSortIndicatorShown());
        QCOMPARE(header->sortIndicatorSection(), column);
        // An odd number of clicks leaves the order ascending and an even one descending: 1 up, 2
        // down, 3 up again.
        QCOMPARE(header->sortIndicatorOrder(), clicks % 2 ? Qt::AscendingOrder : Qt::DescendingOrder);
        // The current item stays on the same file.
        QCOMPARE(tree->currentIndex().row(), v.RowOf("file2.txt"));
        if (qEnvironmentVariableIsSet("KV_TEST_OUTPUT") && clicks == 2 && title == "Розмір")
            v.grab().save(qEnvironmentVariable("KV_TEST_OUTPUT") + QStringLiteral("/shell_view_sorted_by_size.png"));
        // The order holds over F5 and in the other views; a folder of another kind has its own.
        Key(v, Qt::Key_F5);
        QCOMPARE(v.ItemNames(), order);
        // The order belongs to the list and not to the header that set it, so it must hold when a
        // view without column titles is shown.
        v.setViewStyle(TShellListView::vsIcon);
        QCOMPARE(v.ItemNames(), order);
        v.setRoot("rfMyComputer");
        v.setViewStyle(TShellListView::vsReport);
        // The tree from the beginning is still in use, so its header can be asked here. Section -1
        // means that no column is marked as sorted: My Computer does not take over the order of
        // the plain folder.
        QCOMPARE(header->sortIndicatorSection(), -1);
    }

    // Dates of a virtual folder sort by time, not by their text.
    void trashSortsByDeletionTime()
    {
        const QString trash = desktop.Trash();
        const struct {
            const char* name;
            const char* date;
        } items[] = {{"sorted-new.txt", "2025-01-02T08:00:00"}, {"sorted-old.txt", "2024-12-31T08:00:00"}, {"sorted-mid.txt", "2025-01-01T08:00:00"}};
        for (const auto& i : items) {
            desktop.Write(trash + "/files/" + i.name, "x");
            desktop.Write(trash + "/info/" + i.name + ".trashinfo",
                          QByteArray("[Trash Info]\nPath=/home/u/") + i.name + "\nDeletionDate=" + i.date + "\n");
        }
        // The Trash is shared by all the tests, and the guard removes the entries even when a
        // failing check leaves the function early. Otherwise they would turn up in later tests.
        const auto cleanup = qScopeGuard([&] {
            for (const auto& i : items) {
                QFile::remove(trash + "/files/" + i.name);
                QFile::remove(trash + "/info/" + i.name + ".trashinfo");
            }
        });
        TShellListView v;
        v.setRoot("rfRecycleBin");
        v.setViewStyle(TShellListView::vsReport);
        const int column = v.ColumnTitles().indexOf("Дата видалення");
        QVERIFY(column > 0);
        // Setting the indicator makes the header announce the change just as a click does, so
        // sorting starts without mouse events.
        qobject_cast<QTreeView*>(v.View())->header()->setSortIndicator(column, Qt::AscendingOrder);
        QStringList mine;
        // The Trash can hold entries of other tests, so only the names made here are picked out,
        // in the order the list shows them.
        for (const QString& name : v.ItemNames()) {
            if (name.startsWith("sorted-"))
                mine << name;
        }
        QCOMPARE(mine, QStringList({"sorted-old.txt", "sorted-mid.txt", "sorted-new.txt"}));
    }

    // The four places of the desktop each show their own picture where the theme has none.
    void desktopPlacesHaveTheirOwnIcons()
    {
        TShellListView v;
        v.setRoot("rfDesktop");
        const struct {
            const char* name;
            const char* theme;
            const char* own;
        } places[] = {{"Мій компютер", "computer", ":/art/dest_mycomputer.ico"},
                      {"Мої документи", "folder-documents", ":/art/dest_documents.ico"},
                      {"Мережне оточення", "network-workgroup", ":/art/dest_network.ico"},
                      {"Корзина", "user-trash", ":/art/dest_trash.ico"}};
        QList<QImage> shown;
        for (const auto& p : places) {
            const int row = v.RowOf(QString::fromUtf8(p.name));
            QVERIFY2(row >= 0, p.name);
            const QIcon icon = v.View()->model()->index(row, 0).data(Qt::DecorationRole).value<QIcon>();
            // Follows the rule under test: the theme's icon where the theme has one, otherwise the
            // program's own picture. The test can therefore run with any icon theme and still know
            // what to expect.
            const QIcon expected = QIcon::hasThemeIcon(QLatin1String(p.theme)) ? QIcon::fromTheme(QLatin1String(p.theme))
                                                                              : LayoutIcon(QLatin1String(p.own));
            QVERIFY2(!expected.isNull(), p.own);
            // Icons are compared as rendered images, because two QIcon objects with the same
            // picture do not compare as equal. The list of images seen so far proves that the
            // places also differ from one another.
            const QImage image = icon.pixmap(32).toImage();
            QCOMPARE(image, expected.pixmap(32).toImage());
            QVERIFY2(!shown.contains(image), p.name);
            shown << image;
        }
    }

    void navigationKeys()
    {
        const QString dir = Folder({"sub/", "file.txt"});
        desktop.Write(dir + "/sub/inner.txt", "x");
        TShellListView v;
        v.show();
        v.setRoot(dir);
        v.setFocus();
        Select(v, v.RowOf("sub"));
        Key(v, Qt::Key_Return);
        QCOMPARE(v.FolderName(), dir + "/sub");
        // The folder shown and the root string part ways here: opening a subfolder changes
        // FolderName() and leaves Root(). A program that reads Root() after browsing gets what it
        // set, not where the user is.
        QCOMPARE(v.Root(), dir); // browsing keeps the root string
        QCOMPARE(v.ItemNames(), QStringList({"inner.txt"}));
        desktop.Write(dir + "/sub/new.txt", "n");
        // The new file stays out until F5, since the control does not follow changes on disk.
        // Tests that write files after showing a folder must refresh or change the root.
        QCOMPARE(v.ItemCount(), 1); // not watched
        Key(v, Qt::Key_F5);
        QCOMPARE(v.ItemNames(), QStringList({"inner.txt", "new.txt"}));
        Key(v, Qt::Key_Backspace);
        QCOMPARE(v.FolderName(), dir);
        QCOMPARE(v.ItemNames(), QStringList({"sub", "file.txt"}));
        v.setRoot(dir); // same root: stays where browsing left it
        QCOMPARE(v.FolderName(), dir);
        // Up from "/" reaches My Computer, and from there the desktop.
        v.setRoot("/");
        Key(v, Qt::Key_Backspace);
        QCOMPARE(v.FolderName(), QString("Мій компютер"));
        Key(v, Qt::Key_Backspace);
        QCOMPARE(v.FolderName(), QString("Робочий стіл"));
        // The desktop is the top, so another Backspace changes nothing. The chain runs from "/" to
        // My Computer to the desktop and stops there.
        Key(v, Qt::Key_Backspace);
        QCOMPARE(v.FolderName(), QString("Робочий стіл"));
    }

    void altEnterShowsProperties()
    {
        const QString dir = Folder({"note.txt"});
        TShellListView v;
        v.show();
        v.setRoot(dir);
        Select(v, 0);
        Key(v, Qt::Key_Return, Qt::AltModifier);
        QWidget* props = nullptr;
        // The control does not hand out the window it opens, so it is searched for among the
        // top-level widgets by its object name.
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->objectName() == "ShellProperties" && w->isVisible())
                props = w;
        }
        QVERIFY(props);
        QCOMPARE(v.FolderName(), dir); // not opened
        const QString text = [&] {
            QStringList t;
            for (QLabel* l : props->findChildren<QLabel*>())
                t << l->text();
            return t.join(u'|');
        }();
        // The size shows twice, once in rounded and once in exact form. The file holds its own
        // name, "note.txt", which makes 8 bytes.
        QVERIFY2(text.contains("note.txt") && text.contains("Розташування:") && text.contains(dir) && text.contains("8 байтів (8 байтів)"), qPrintable(text));
        props->close();
    }

    void openFileGoesToTheDesktopByBytes()
    {
        const QString dir = Folder({});
        // FF and FE appear in no valid UTF-8 text, so this name cannot make the way through a
        // QString and back. The file is made with open() for the same reason: a QFile would need
        // the name as a string.
        const QByteArray raw = Bytes(dir) + "/bad-\xff\xfe-name.txt";
        QVERIFY(::close(::open(raw.constData(), O_CREAT | O_WRONLY, 0644)) == 0);
        const int opened = desktop.ViewerOpened().size();
        TShellListView v;
        v.setRoot(dir);
        QCOMPARE(v.ItemNames(), QStringList({QString::fromUtf8("bad-\xef\xbf\xbd\xef\xbf\xbd-name.txt")}));
        // The displayed name has two replacement characters, while ItemPath still returns the
        // original bytes. Opening must use the latter, for a path rebuilt from the displayed text
        // would name no file.
        QCOMPARE(v.ItemPath(0), raw);
        v.OpenItem(0);
        QVERIFY2(m_boxes.isEmpty(), qPrintable(m_boxes.join(u'\n')));
        // The desktop's program for text got the very bytes of the path.
        QTRY_COMPARE_WITH_TIMEOUT(desktop.ViewerOpened().size(), opened + 1, 20000);
        QFile log(desktop.ViewerLog());
        // The viewer writes the path it was given into its log. Comparing the bytes of the log,
        // and not a decoded string, shows that the name reached the other program unchanged.
        QVERIFY(log.open(QIODevice::ReadOnly));
        QVERIFY(log.readAll().endsWith(raw + "\n"));
    }

    void launchesDesktopEntryThroughGio()
    {
        const QString dir = Folder({});
        const QString mark = dir + "/launched";
        // The entry's command creates a file, and that file is the proof of the launch. The
        // program runs as a process of its own, so the test waits for the file to appear.
        desktop.Write(dir + "/tool.desktop", "[Desktop Entry]\nType=Application\nName=Tool\nExec=touch " + Bytes(mark) + "\n");
        QVERIFY(::chmod(Bytes(dir + "/tool.desktop").constData(), 0755) == 0); // executable, ours: trusted
        TShellListView v;
        v.setRoot(dir);
        v.OpenItem(v.RowOf("tool.desktop"));
        QVERIFY(m_boxes.isEmpty());
        QTRY_VERIFY(QFile::exists(mark));
    }

    // A desktop entry runs only when it can be trusted; any other opens as the text it is.
    void untrustedDesktopEntryOpensAsText_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("not executable") << "0644";
        QTest::newRow("executable, but not by its owner") << "0655";
        QTest::newRow("owned by someone else") << "chown";
        QTest::newRow("link to a trusted entry") << "link";
        QTest::newRow("in the Trash, shown as a picture") << "trash";
    }
    void untrustedDesktopEntryOpensAsText()
    {
        QFETCH(QString, how);
        static int n = 0;
        const QString dir = Folder({});
        const QString mark = dir + "/ran";
        // The counter gives each row another file name. The rows share one Trash and one viewer
        // log, where equal names could be taken for those of an earlier row.
        const QString name = QStringLiteral("readme%1.desktop").arg(++n);
        QString file = dir + u'/' + name;
        const QByteArray entry = "[Desktop Entry]\nType=Application\nName=Readme\nExec=touch " + Bytes(mark) + "\n";
        desktop.Write(file, entry);
        QString root = dir, shown = name;
        if (how.startsWith(u'0')) {
            // For these rows the text is the file mode itself, read as octal: "0655" gives the
            // owner read and write but no execute right, although group and others may execute.
            QVERIFY(::chmod(Bytes(file).constData(), mode_t(how.toUInt(nullptr, 8))) == 0);
        } else if (how == "chown") {
            QVERIFY(::chmod(Bytes(file).constData(), 0755) == 0);
            // Giving a file to another user takes privileges that an ordinary account lacks, so
            // there the row is skipped and does not fail.
            if (::chown(Bytes(file).constData(), 4242, 4242) != 0 && ::getuid() != 4242)
                QSKIP("cannot give the file away");
        } else if (how == "link") {
            // The real entry is executable and belongs to the user, so it could run by itself.
            // Only the way to it, a symbolic link, makes the difference in this row.
            const QString real = dir + "/real.desktop";
            QVERIFY(QFile::rename(file, real));
            QVERIFY(::chmod(Bytes(real).constData(), 0755) == 0);
            QVERIFY(::symlink(Bytes(real).constData(), Bytes(file).constData()) == 0);
        } else if (how == "trash") {
            const QString trashed = desktop.Trash() + "/files/" + name;
            QVERIFY(QFile::rename(file, trashed));
            QVERIFY(::chmod(Bytes(trashed).constData(), 0755) == 0);
            // The record claims the file was once holiday.jpg, so the list shows that name while
            // the file on disk is still an executable desktop entry. What opening does must follow
            // the file and not the name shown.
            desktop.Write(desktop.Trash() + "/info/" + name + ".trashinfo", "[Trash Info]\nPath=/home/user/holiday.jpg\nDeletionDate=2024-01-01T00:00:00\n");
            file = trashed;
            root = "rfRecycleBin";
            shown = "holiday.jpg";
        }
        const int opened = desktop.ViewerOpened().size();
        TShellListView v;
        v.setRoot(root);
        const int row = v.RowOf(shown);
        QVERIFY(row >= 0);
        v.OpenItem(row);
        QVERIFY2(m_boxes.isEmpty(), qPrintable(m_boxes.join(u'\n')));
        QTRY_COMPARE_WITH_TIMEOUT(desktop.ViewerOpened().size(), opened + 1, 20000);
        // The viewer must get the path that was listed: the link itself and not its target, and
        // the file inside the Trash and not the place it is said to come from.
        QCOMPARE(desktop.ViewerOpened().last(), file);
        QTest::qWait(300); // what was wrongly launched would have run by now
        QVERIFY(!QFile::exists(mark));
        if (how == "trash") {
            QFile::remove(file);
            QFile::remove(desktop.Trash() + "/info/" + name + ".trashinfo");
        }
    }

    void renameNeverOverwrites_data()
    {
        // The second column is a part of the message, enough to tell the reasons apart: a name
        // that is taken, a blank one, one with a slash and a reserved one.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("error");
        QTest::newRow("existing file") << "b.txt" << "уже існує";
        QTest::newRow("existing folder") << "dir" << "уже існує";
        QTest::newRow("empty") << "" << "порожнім";
        QTest::newRow("blank") << "   " << "порожнім";
        QTest::newRow("slash") << "x/y" << "«/»";
        QTest::newRow("dot dot") << ".." << "зарезервовані";
    }
    void renameNeverOverwrites()
    {
        QFETCH(QString, name);
        QFETCH(QString, error);
        const QString dir = Folder({"a.txt", "b.txt", "dir/"});
        TShellListView v;
        v.setRoot(dir);
        const QStringList before = v.ItemNames();
        QVERIFY(!v.RenameItem(v.RowOf("a.txt"), name));
        QCOMPARE(m_boxes.size(), 1);
        QVERIFY2(m_boxes[0].contains(error), qPrintable(m_boxes[0]));
        QVERIFY(m_boxes[0].endsWith(u'.')); // through the exception box
        QCOMPARE(v.ItemNames(), before);
        // Hidden entries are listed too, so a temporary name left behind by a failed rename would
        // also show up.
        QCOMPARE(QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name), QStringList({"a.txt", "b.txt", "dir"}));
        QFile b(dir + "/b.txt");
        QVERIFY(b.open(QIODevice::ReadOnly));
        // Folder wrote each file's own name into it, so "b.txt" as content proves that a.txt was
        // not moved over it.
        QCOMPARE(b.readAll(), QByteArray("b.txt"));
    }

    void renameThroughTheEditor()
    {
        const QString dir = Folder({"old.txt", "taken.txt"});
        TShellListView v;
        v.show();
        v.setRoot(dir);
        QVERIFY(QTest::qWaitForWindowExposed(&v));
        Select(v, v.RowOf("old.txt"));
        Key(v, Qt::Key_F2);
        // The editor is a child widget of the view and exists only while a name is being edited.
        // It is searched for again after the second F2, since the first one has been closed by
        // then.
        auto* editor = v.View()->findChild<QLineEdit*>();
        QVERIFY(editor);
        editor->selectAll();
        QTest::keyClicks(editor, "taken.txt");
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_COMPARE(m_boxes.size(), 1); // reported after the editor closed
        // The refused rename must leave the file under its old name. The second attempt starts
        // from there, and the box count of 1 at the end shows that it added no message.
        QVERIFY(QFile::exists(dir + "/old.txt"));
        Select(v, v.RowOf("old.txt"));
        Key(v, Qt::Key_F2);
        editor = v.View()->findChild<QLineEdit*>();
        QVERIFY(editor);
        editor->setText("нове ім’я.txt"); // typed text is not the point here
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_VERIFY(v.RowOf("нове ім’я.txt") >= 0);
        QVERIFY(QFile::exists(dir + "/нове ім’я.txt"));
        QVERIFY(!QFile::exists(dir + "/old.txt"));
        QCOMPARE(m_boxes.size(), 1);
    }

    void renameByBytes()
    {
        const QString dir = Folder({});
        // C0 and C1 are never valid in UTF-8. Renaming has to find the old file by its bytes, and
        // access() then confirms that no file has the old name.
        const QByteArray raw = Bytes(dir) + "/\xc0\xc1.dat";
        QVERIFY(::close(::open(raw.constData(), O_CREAT | O_WRONLY, 0644)) == 0);
        TShellListView v;
        v.setRoot(dir);
        QVERIFY(v.RenameItem(0, "fixed.dat"));
        QVERIFY(QFile::exists(dir + "/fixed.dat"));
        QVERIFY(::access(raw.constData(), F_OK) != 0);
        QCOMPARE(v.ItemNames(), QStringList({"fixed.dat"}));
    }

    void virtualItemsCannotBeRenamed()
    {
        TShellListView v;
        v.setRoot("rfDesktop");
        QVERIFY(!v.RenameItem(v.RowOf("Корзина"), "Смітник"));
        // The missing flag keeps the view from starting an editor on a place such as the Trash;
        // RenameItem refuses as well for calls that come another way. A real file on the same
        // desktop has the flag, so the answer depends on the item and not on the folder.
        QVERIFY(!(v.View()->model()->flags(v.View()->model()->index(v.RowOf("Корзина"), 0)) & Qt::ItemIsEditable));
        QVERIFY(v.View()->model()->flags(v.View()->model()->index(v.RowOf("readme.txt"), 0)) & Qt::ItemIsEditable);
    }

    void contextMenuOffersWhatApplies_data()
    {
        QTest::addColumn<QString>("root");
        QTest::addColumn<QString>("item");
        QTest::addColumn<QStringList>("actions");
        // The lists are exact and ordered. A place has no location to copy and cannot be renamed,
        // a Trash entry gets restore and delete instead of trash, and a recent file can be opened
        // but not renamed or trashed from there.
        QTest::newRow("file") << "rfPersonal" << "звіт 9.txt" << QStringList{"actOpen", "actRename", "actTrash", "actCopyLocation", "actProperties"};
        QTest::newRow("place") << "rfDesktop" << "Корзина" << QStringList{"actOpen", "actProperties"};
        QTest::newRow("trash entry") << "rfRecycleBin" << "orphan.dat" << QStringList{"actOpen", "actRestore", "actDeleteForever", "actProperties"};
        QTest::newRow("recent file") << "rfRecent" << "звіт 9.txt" << QStringList{"actOpen", "actCopyLocation", "actProperties"};
    }
    void contextMenuOffersWhatApplies()
    {
        QFETCH(QString, root);
        QFETCH(QString, item);
        QFETCH(QStringList, actions);
        TShellListView v;
        v.setRoot(root);
        // The menu is made without a parent, so the caller owns it and the unique_ptr deletes it.
        // The check stays with the menu's actions; nothing is shown on screen.
        std::unique_ptr<QMenu> menu(v.CreateContextMenu(v.RowOf(item), nullptr));
        QVERIFY(menu);
        QStringList ids;
        for (QAction* a : menu->actions()) {
            if (!a->isSeparator())
                ids << a->objectName();
        }
        QCOMPARE(ids, actions);
    }

    void trashAndCopyLocationFromTheMenu()
    {
        const QString dir = Folder({"keep.txt", "waste.txt"});
        TShellListView v;
        v.setRoot(dir);
        std::unique_ptr<QMenu> menu(v.CreateContextMenu(v.RowOf("keep.txt"), nullptr));
        menu->findChild<QAction*>("actCopyLocation")->trigger();
        QCOMPARE(QApplication::clipboard()->text(), dir + "/keep.txt");
        // reset deletes the first menu before the second is used. Each menu belongs to the item it
        // was made for, so a menu for keep.txt cannot be used for waste.txt.
        menu.reset(v.CreateContextMenu(v.RowOf("waste.txt"), nullptr));
        menu->findChild<QAction*>("actTrash")->trigger();
        QVERIFY2(m_boxes.isEmpty(), qPrintable(m_boxes.join(u'\n')));
        QCOMPARE(v.ItemNames(), QStringList({"keep.txt"}));
        QVERIFY(!QFile::exists(dir + "/waste.txt"));
        // An entry of the Trash is a pair: the file under "files" and a record of the same name
        // under "info". Without the record it could not be restored to its place.
        QVERIFY(QFile::exists(desktop.Trash() + "/files/waste.txt"));
        QVERIFY(QFile::exists(desktop.Trash() + "/info/waste.txt.trashinfo"));
    }

    void folderRemovedAfterItWasShown()
    {
        const QString dir = Folder({"sub/", "x.txt"});
        TShellListView v;
        v.setViewStyle(TShellListView::vsReport);
        v.setRoot(dir);
        // The folder disappears behind the control's back, so the list still shows both items.
        // From here on each action has to cope with paths that are gone.
        QDir(dir).removeRecursively();
        // Opening its subfolder says why and stays; reading the details shows blanks.
        v.OpenItem(v.RowOf("sub"));
        QCOMPARE(m_boxes.size(), 1);
        QVERIFY(m_boxes[0].contains("«sub»"));
        QCOMPARE(v.FolderName(), dir);
        QCOMPARE(v.ItemText(v.RowOf("x.txt"), 1), QString());
        v.OpenItem(v.RowOf("x.txt"));
        // Opening a missing file adds the second message. The F5 that follows empties the list and
        // adds none, which matches how an unreadable folder is treated.
        QCOMPARE(m_boxes.size(), 2);
        Key(v, Qt::Key_F5);
        QCOMPARE(v.ItemCount(), 0);
        QCOMPARE(m_boxes.size(), 2);
        // Going up still works.
        Key(v, Qt::Key_Backspace);
        QCOMPARE(v.FolderName(), desktop.Path("scratch"));
    }

    void symlinkLoopIsJustAnItem()
    {
        const QString dir = Folder({});
        // "loop" points to itself and can never be resolved, while "self" points to its own
        // folder. The first counts as a file and the second as a folder, so "self" is listed first
        // although it follows "loop" in the alphabet.
        QVERIFY(::symlink("loop", Bytes(dir + "/loop").constData()) == 0);
        QVERIFY(::symlink(".", Bytes(dir + "/self").constData()) == 0);
        TShellListView v;
        v.setViewStyle(TShellListView::vsReport);
        v.setRoot(dir);
        QCOMPARE(v.ItemNames(), QStringList({"self", "loop"})); // the link to a folder is a folder
        QCOMPARE(v.ItemText(1, 1), QString()); // no size: its target never resolves
        v.OpenItem(1);
        QCOMPARE(m_boxes.size(), 1);
    }

    static QWidget* PropertiesWindow()
    {
        // Visibility is checked too, because a window that was closed can stay among the top-level
        // widgets until it is deleted.
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->objectName() == "ShellProperties" && w->isVisible())
                return w;
        }
        return nullptr;
    }
    static QString LabelsOf(QWidget* w)
    {
        QStringList t;
        for (QLabel* l : w->findChildren<QLabel*>())
            t << l->text();
        return t.join(u'|');
    }

    // Special entries show as what they are, in the list and in the properties window.
    void specialEntriesShowTheirKind_data()
    {
        // The third column is the reason given when the entry is opened. An empty type marks the
        // control row, an ordinary file that is only read-only and must not be treated as special.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("opening"); // what opening it says
        QTest::newRow("fifo") << "pipe.txt" << "Іменований канал (FIFO)" << "це не звичайний файл (іменований канал (fifo))";
        QTest::newRow("socket") << "control.sock" << "Сокет" << "це не звичайний файл (сокет)";
        QTest::newRow("link to a device") << "null.dat" << "Символьний пристрій" << "це не звичайний файл (символьний пристрій)";
        QTest::newRow("link loop") << "loop.txt" << "Зациклене символьне посилання" << "символьні посилання утворюють петлю";
        QTest::newRow("dangling link") << "gone.txt" << "Розірване символьне посилання" << "об’єкт не знайдено";
        QTest::newRow("read-only file stays one") << "ro.txt" << "" << "";
    }
    void specialEntriesShowTheirKind()
    {
        QFETCH(QString, name);
        QFETCH(QString, type);
        QFETCH(QString, opening);
        const QString dir = Folder({});
        const QByteArray path = Bytes(dir + u'/' + name);
        if (name == "pipe.txt") {
            QVERIFY(::mkfifo(path.constData(), 0644) == 0);
        } else if (name == "control.sock") {
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un addr{};
            addr.sun_family = AF_UNIX;
            // The path must leave room for a closing zero in sun_path, hence >= and not >. A long
            // scratch path skips the row and is not cut. The structure starts zeroed, so the
            // copied path is terminated.
            if (path.size() >= qsizetype(sizeof addr.sun_path))
                QSKIP("socket path too long here");
            std::memcpy(addr.sun_path, path.constData(), size_t(path.size()));
            // Binding creates the socket's entry in the folder, and the entry stays after the
            // descriptor is closed. An item is therefore left to list though nobody listens on it.
            QVERIFY(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0);
            ::close(fd);
        } else if (name == "null.dat") {
            QVERIFY(::symlink("/dev/null", path.constData()) == 0);
        } else if (name == "loop.txt") {
            QVERIFY(::symlink("loop.txt", path.constData()) == 0);
        } else if (name == "gone.txt") {
            QVERIFY(::symlink("nowhere.txt", path.constData()) == 0);
        } else {
            desktop.Write(dir + u'/' + name, "read only");
            QVERIFY(::chmod(path.constData(), 0444) == 0);
        }
        TShellListView v;
        v.setViewStyle(TShellListView::vsReport);
        v.setRoot(dir);
        QCOMPARE(v.ItemCount(), 1);
        const bool regular = type.isEmpty();
        // The text "read only" has 9 characters, hence 9 bytes for the ordinary file. A special
        // entry leaves the size blank, since a number would be wrong or misleading for it.
        QCOMPARE(v.ItemText(0, 1), regular ? QString("9 байтів") : QString()); // size: none for a special entry
        if (!regular)
            QCOMPARE(v.ItemText(0, 2), type);
        v.ShowProperties(0);
        QWidget* props = PropertiesWindow();
        QVERIFY(props);
        // The texts are taken before the window is closed, as the labels may go away with it.
        const QString text = LabelsOf(props);
        props->close();
        QVERIFY2(text.contains(regular ? QString("байт") : type), qPrintable(text));
        if (qEnvironmentVariableIsSet("KV_TEST_OUTPUT") && name == "gone.txt") {
            QDir().mkpath(qEnvironmentVariable("KV_TEST_OUTPUT"));
            v.grab().save(qEnvironmentVariable("KV_TEST_OUTPUT") + QStringLiteral("/shell_view_dangling_link.png"));
        }
        if (regular)
            return;
        QVERIFY2(!text.contains("байт"), qPrintable(text));
        QVERIFY2(!text.contains("лише для читання"), qPrintable(text));
        // Opening it says why it cannot be, and hands nothing to another program.
        const int opened = desktop.ViewerOpened().size();
        v.OpenItem(0);
        QCOMPARE(m_boxes.size(), 1);
        // The message has to name the item and then give the reason, so the whole sequence of
        // quoted name, colon and reason is looked for, not just the reason.
        QVERIFY2(m_boxes[0].contains(Shell::Quoted(name) + ": " + opening), qPrintable(m_boxes[0]));
        QTest::qWait(200); // what was wrongly handed on would have started by now
        QCOMPARE(desktop.ViewerOpened().size(), opened);
    }

    // Outside text is shown as it is, never taken for markup: a link target that names a FIFO in
    // an <img> tag would hang the window, one that names /dev/zero would eat the memory.
    void propertiesShowOutsideTextPlain()
    {
        const QString dir = Folder({});
        QVERIFY(::mkfifo(Bytes(dir + "/fifo").constData(), 0644) == 0);
        // The target contains slashes, which a link's target may have but a file name may not. It
        // needs no existing file: the link is only displayed, and its text must come out letter by
        // letter.
        const QString target = "<img src=" + dir + "/fifo><b>x</b>";
        const QString name = "<b>жирне<i>[*].txt"; // no "/": it is a file name
        QVERIFY(::symlink(Bytes(target).constData(), Bytes(dir + u'/' + name).constData()) == 0);
        TShellListView v;
        v.setRoot(dir);
        v.ShowProperties(v.RowOf(name));
        QWidget* props = PropertiesWindow();
        QVERIFY(props);
        // Layout and painting are forced here, because rich text would load its image at that
        // point. If the labels took the target for markup, the window would try to read from the
        // FIFO.
        props->adjustSize();
        props->repaint();
        const QString text = LabelsOf(props);
        QVERIFY2(text.contains(name) && text.contains(target) && text.contains(dir), qPrintable(text));
        for (QLabel* l : props->findChildren<QLabel*>())
            QVERIFY2(l->textFormat() == Qt::PlainText, qPrintable(l->text()));
        // A window title treats "[*]" as the place of the mark for unsaved changes and removes it,
        // unless it is escaped. The name contains it on purpose, and the check reads the title the
        // native window got and not the text passed in.
        QVERIFY(props->windowHandle());
        QCOMPARE(props->windowHandle()->title(), "Властивості: " + name);
        if (qEnvironmentVariableIsSet("KV_TEST_OUTPUT")) {
            QDir().mkpath(qEnvironmentVariable("KV_TEST_OUTPUT"));
            props->grab().save(qEnvironmentVariable("KV_TEST_OUTPUT") + QStringLiteral("/shell_properties_markup.png"));
        }
        props->close();
    }

    // The error box of a root that cannot be set quotes the root as it was typed, as text.
    void errorBoxShowsRootAsText()
    {
        TShellListView v;
        const QString root = "<img src=/dev/zero><b>x";
        QString message;
        try {
            v.setRoot(root);
        } catch (const Exception& e) {
            message = e.Message();
        }
        QCOMPARE(message, "Error setting path: \"" + root + "\"");
        SetMessageHook({}); // the real box
        // Starts with the value that must not come out. If the box were never seen, the final
        // comparison would fail and not pass by accident.
        Qt::TextFormat format = Qt::RichText;
        QString shown;
        QTimer closer;
        // ShowErrorBox blocks in the box's own event loop, so something has to act from inside it.
        // The timer fires there every 10 ms, does nothing until the box is active, then notes its
        // text and format and closes it.
        QObject::connect(&closer, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            format = box->textFormat();
            shown = box->text();
            box->accept();
        });
        closer.start(10);
        ShowErrorBox(ExceptionBoxText(message));
        // Later tests count on the collected messages, and without the hook they would stop at a
        // real box.
        SetMessageHook([this](const TMsgRecord& r) { m_boxes << r.text; });
        QCOMPARE(shown, message);
        QCOMPARE(format, Qt::PlainText);
    }

    // Why a folder cannot be opened, in words that fit.
    void folderOpenErrorsSayWhy_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        QTest::newRow("link loop") << "loop" << "символьні посилання утворюють петлю";
        QTest::newRow("path too long") << "long" << "шлях задовгий";
        QTest::newRow("removed") << "gone" << "папку не знайдено";
    }
    void folderOpenErrorsSayWhy()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        const QString dir = Folder({"sub/"});
        TShellListView v;
        if (kind == "loop") {
            QVERIFY(::symlink("a", Bytes(dir + "/b").constData()) == 0);
            QVERIFY(::symlink("b", Bytes(dir + "/a").constData()) == 0);
            v.setRoot(dir);
            // A link that never resolves lists as a file; opened through its path it is a folder
            // request that cannot succeed.
            const int row = v.RowOf("sub");
            QVERIFY(row >= 0);
            QVERIFY(::rmdir(Bytes(dir + "/sub").constData()) == 0);
            // The list was read while "sub" was a folder, and now a looping link has its name. The
            // stored item still says folder, so opening it takes the path for folders and meets
            // the loop there.
            QVERIFY(::symlink("a", Bytes(dir + "/sub").constData()) == 0);
            v.OpenItem(row);
        } else if (kind == "long") {
            // Each level's name is short enough; the path as a whole is past the limit.
            QByteArray deep = Bytes(dir + "/sub");
            // A single name of 200 bytes is allowed, but the whole path grows by 201 with each
            // level. The folders are made one by one from within, as no single call could name the
            // deepest one. From a start of 96 bytes, with a PATH_MAX of 4096, 21 levels reach the
            // 4296 that ends the loop.
            const QByteArray part(200, 'd');
            QVERIFY(::chdir(deep.constData()) == 0);
            while (deep.size() < PATH_MAX + 200) {
                QVERIFY(::mkdir(part.constData(), 0755) == 0 && ::chdir(part.constData()) == 0);
                deep += '/' + part;
            }
            QVERIFY(::mkdir("last", 0755) == 0);
            QVERIFY(::chdir(Bytes(desktop.Home()).constData()) == 0);
            // Browse down by opening items, as a user would, until the next one is past the limit.
            v.setRoot(dir + "/sub");
            int levels = 0;
            // The loop ends at the first message, where the path is past the limit. The bound of
            // 40 only keeps the test from running on if no message ever comes.
            for (; levels < 40 && m_boxes.isEmpty(); ++levels) {
                QCOMPARE(v.ItemCount(), 1);
                v.OpenItem(0);
            }
            // Taken down bottom-up: the tree is deeper than a path can name.
            QVERIFY(::chdir(Bytes(dir + "/sub").constData()) == 0);
            int depth = 0;
            // Each level holds one folder of the same name, so entering it until that fails finds
            // the bottom and counts the depth. On the way back each folder is empty by the time it
            // is removed.
            while (::chdir(part.constData()) == 0)
                ++depth;
            QVERIFY(::rmdir("last") == 0);
            for (; depth > 0; --depth)
                QVERIFY(::chdir("..") == 0 && ::rmdir(part.constData()) == 0);
            // The process must not stay in a folder that other tests may remove, and relative
            // paths would start from there.
            QVERIFY(::chdir(Bytes(desktop.Home()).constData()) == 0);
        } else {
            v.setRoot(dir);
            QVERIFY(::rmdir(Bytes(dir + "/sub").constData()) == 0);
            v.OpenItem(v.RowOf("sub"));
        }
        QCOMPARE(m_boxes.size(), 1);
        QVERIFY2(m_boxes[0].contains(reason), qPrintable(m_boxes[0]));
    }

    // Where the file system refuses the no-replace flag, folders are renamed too, and nothing is
    // ever replaced.
    void renameWithoutNoReplaceFlag_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("error"); // empty: renamed
        QTest::newRow("folder to a free name") << "dir" << "нова папка" << "";
        // A plain rename() silently replaces an empty folder with another folder and a file with
        // another file. These are the cases in which a fallback without the flag would lose
        // something, so it has to look for the target itself.
        QTest::newRow("folder onto an empty folder") << "dir" << "empty" << "уже існує";
        QTest::newRow("folder onto a full folder") << "dir" << "full" << "уже існує";
        QTest::newRow("folder onto a file") << "dir" << "b.txt" << "уже існує";
        QTest::newRow("file to a free name") << "a.txt" << "c.txt" << "";
        QTest::newRow("file onto a file") << "a.txt" << "b.txt" << "уже існує";
        QTest::newRow("file onto an empty folder") << "a.txt" << "empty" << "уже існує";
    }
    void renameWithoutNoReplaceFlag()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QString, error);
        const QString dir = Folder({"a.txt", "b.txt", "dir/", "empty/", "full/"});
        desktop.Write(dir + "/dir/inside", "in");
        desktop.Write(dir + "/full/kept", "kept");
        // The switch acts on the whole process, so it is turned off right after the rename and
        // before any check that could leave the function early.
        platform::SetNoReplaceRenameRefused(true);
        TShellListView v;
        v.setRoot(dir);
        const bool ok = v.RenameItem(v.RowOf(from), to);
        platform::SetNoReplaceRenameRefused(false);
        const QStringList after = QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
        if (error.isEmpty()) {
            QVERIFY2(ok && m_boxes.isEmpty(), qPrintable(m_boxes.join(u'\n')));
            QVERIFY(after.contains(to) && !after.contains(from));
            // A renamed folder must bring its content along. Checking the file inside tells a real
            // rename from a new empty folder with the right name.
            if (from == "dir")
                QVERIFY(QFile::exists(dir + u'/' + to + "/inside"));
            return;
        }
        QVERIFY(!ok);
        QCOMPARE(m_boxes.size(), 1);
        QVERIFY2(m_boxes[0].contains(error), qPrintable(m_boxes[0]));
        QCOMPARE(after, QStringList({"a.txt", "b.txt", "dir", "empty", "full"}));
        QVERIFY(QFileInfo(dir + "/empty").isDir());
        // Both folders still have their own content, so the refused rename neither merged nor
        // emptied them.
        QVERIFY(QFile::exists(dir + "/full/kept") && QFile::exists(dir + "/dir/inside"));
        QFile b(dir + "/b.txt");
        QVERIFY(b.open(QIODevice::ReadOnly));
        QCOMPARE(b.readAll(), QByteArray("b.txt"));
    }

    // The user's own hand: clicks (with Ctrl for more), a right click that opens the menu where
    // the platform would, and a click on one of its commands.
    static QPoint CenterOf(TShellListView& v, int row)
    {
        QAbstractItemView* view = v.View();
        // Scrolling comes first, because an item outside the viewport has a rectangle outside it
        // as well, and a click there would hit nothing or another widget.
        view->scrollTo(view->model()->index(row, 0));
        return view->visualRect(view->model()->index(row, 0)).center();
    }
    // Through the window, as the platform delivers them.
    static QPoint InWindow(TShellListView& v, int row)
    {
        const QPoint at = CenterOf(v, row);
        return v.View()->viewport()->mapTo(v.window(), at);
    }
    static void ClickRow(TShellListView& v, int row, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QTest::mouseClick(v.window()->windowHandle(), Qt::LeftButton, mods, InWindow(v, row));
    }
    static void DoubleClickRow(TShellListView& v, int row)
    {
        // The spy makes sure that the event counted as a double click on an item. Without it a
        // missed click would only show later, as a folder that did not open.
        QSignalSpy opened(v.View(), &QAbstractItemView::doubleClicked);
        const QPoint at = InWindow(v, row);
        QTest::mouseDClick(v.window()->windowHandle(), Qt::LeftButton, {}, at);
        QCOMPARE(opened.count(), 1);
    }
    static QMenu* ShownMenu(QWidget* owner)
    {
        // The menu is a child of the list, and old hidden ones may still be there, so only a
        // visible one counts.
        for (QMenu* m : owner->findChildren<QMenu*>()) {
            if (m->isVisible())
                return m;
        }
        return nullptr;
    }
    static QMenu* RightClick(TShellListView& v, int row)
    {
        QWidget* viewport = v.View()->viewport();
        const QPoint at = CenterOf(v, row);
        // The press comes first, so that the view can settle the selection as it does for a user,
        // and only then the menu event. That event is sent by hand, since a simulated press does
        // not bring one along.
        QTest::mousePress(viewport, Qt::RightButton, {}, at);
        QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at));
        QApplication::sendEvent(viewport, &menuEvent);
        QTest::mouseRelease(viewport, Qt::RightButton, {}, at);
        return ShownMenu(&v);
    }
    static void ClickCommand(QMenu* menu, const char* id)
    {
        // RightClick returns null when no menu opened, so the pointer is checked here. A failure
        // leaves only this helper; the test goes on to its next check.
        QVERIFY(menu);
        QAction* a = menu->findChild<QAction*>(QLatin1String(id));
        QVERIFY2(a, id);
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(a).center());
    }
    static void SaveShot(QWidget* w, const QString& name)
    {
        if (qEnvironmentVariableIsSet("KV_TEST_OUTPUT")) {
            QDir().mkpath(qEnvironmentVariable("KV_TEST_OUTPUT"));
            w->grab().save(qEnvironmentVariable("KV_TEST_OUTPUT") + u'/' + name + QStringLiteral(".png"));
        }
    }

    // Every command of the context menu takes the whole selection the clicked item is in.
    void menuCommandsTakeTheSelection()
    {
        const QString dir = Folder({"a.txt", "b.txt", "c.txt", "d.txt"});
        TShellListView v;
        v.resize(576, 155);
        v.setViewStyle(TShellListView::vsReport);
        v.setRoot(dir);
        v.show();
        QVERIFY(QTest::qWaitForWindowExposed(&v));
        QList<TAskRecord> asked;
        int answer = 0;
        // The hook takes the place of the question box: it records the question and returns the
        // index of the chosen button, 0 to move and 1 to cancel. It refers to local variables, so
        // the guard below has to remove it before they are gone.
        SetAskHook([&](const TAskRecord& r) {
            asked << r;
            return answer;
        });
        const auto unhook = qScopeGuard([] { SetAskHook({}); });

        // Copy location: every path, one a line.
        ClickRow(v, v.RowOf("a.txt"));
        ClickRow(v, v.RowOf("c.txt"), Qt::ControlModifier);
        // The right click falls on an item that is already selected, so the selection of two must
        // survive it. The properties, rename and Trash steps below use the same selection.
        QMenu* menu = RightClick(v, v.RowOf("c.txt"));
        QVERIFY(menu);
        ClickCommand(menu, "actCopyLocation");
        QCOMPARE(QApplication::clipboard()->text(), dir + "/a.txt\n" + dir + "/c.txt");
        // The clipboard carries the paths as text for editors and also as URLs, which other
        // programs can take as files.
        QCOMPARE(QApplication::clipboard()->mimeData()->urls().size(), 2);

        // Properties: one window that sums them up.
        menu = RightClick(v, v.RowOf("a.txt"));
        QVERIFY(menu);
        ClickCommand(menu, "actProperties");
        QWidget* props = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->objectName() == "ShellProperties" && w->isVisible())
                props = w;
        }
        QVERIFY(props);
        QCOMPARE(props->windowTitle(), QString("Властивості: 2 елементи"));
        QStringList texts;
        for (QLabel* l : props->findChildren<QLabel*>())
            texts << l->text();
        // Each of the two files holds its own name of 5 characters, which gives the sum of 10
        // bytes.
        QVERIFY2(texts.contains("2 елементи") && texts.contains("2 файли") && texts.contains("10 байтів (10 байтів)"), qPrintable(texts.join(u'|')));
        props->close();

        // Rename: one item only, and it says so.
        menu = RightClick(v, v.RowOf("a.txt"));
        ClickCommand(menu, "actRename");
        QCOMPARE(m_boxes.size(), 1);
        QVERIFY2(m_boxes[0].contains("лише один елемент"), qPrintable(m_boxes[0]));
        // No editor may be open after the refusal. One that exists but is hidden is accepted, as
        // views can keep it until it is deleted later.
        QVERIFY(!v.View()->findChild<QLineEdit*>() || !v.View()->findChild<QLineEdit*>()->isVisible());

        // To the Trash: a question that names them, then both go; declined, nothing goes.
        answer = 1;
        menu = RightClick(v, v.RowOf("c.txt"));
        ClickCommand(menu, "actTrash");
        QCOMPARE(asked.size(), 1);
        // Cancelled, the files stay and so does the selection, for the next right click on c.txt
        // still stands for both.
        QCOMPARE(v.ItemNames(), QStringList({"a.txt", "b.txt", "c.txt", "d.txt"}));
        answer = 0;
        menu = RightClick(v, v.RowOf("c.txt"));
        ClickCommand(menu, "actTrash");
        QCOMPARE(asked.size(), 2);
        QVERIFY2(asked[1].text.contains("2 елементи") && asked[1].text.contains("«a.txt»") && asked[1].text.contains("«c.txt»"),
                 qPrintable(asked[1].text));
        QCOMPARE(asked[1].buttons, QStringList({"Перемістити до Корзини", "Скасувати"}));
        QCOMPARE(v.ItemNames(), QStringList({"b.txt", "d.txt"}));
        QVERIFY(!QFile::exists(dir + "/a.txt") && !QFile::exists(dir + "/c.txt"));
        QVERIFY(QFile::exists(desktop.Trash() + "/files/a.txt") && QFile::exists(desktop.Trash() + "/files/c.txt"));
        // Still the one message from the rename, so moving both files reported nothing.
        QCOMPARE(m_boxes.size(), 1);

        // A right click outside the selection acts on the item clicked alone, without a question.
        ClickRow(v, v.RowOf("b.txt"));
        menu = RightClick(v, v.RowOf("d.txt"));
        ClickCommand(menu, "actTrash");
        // b.txt was selected, but the click on d.txt replaced that selection. Only d.txt goes, and
        // the count of questions stays at 2, as a single file is moved without asking.
        QCOMPARE(asked.size(), 2);
        QCOMPARE(v.ItemNames(), QStringList({"b.txt"}));
    }

    // The question before several items go to the Trash, as the user sees it.
    void trashQuestionForSeveral()
    {
        const QString dir = Folder({"звіт 1.odt", "звіт 2.odt", "звіт 10.odt"});
        TShellListView v;
        v.resize(576, 155);
        v.setRoot(dir);
        v.show();
        QVERIFY(QTest::qWaitForWindowExposed(&v));
        v.View()->selectAll();
        QString shown;
        // The timer is started before TrashItems, which blocks while the question is open. It
        // fires inside the question's event loop, where the box can be read and closed.
        QTimer::singleShot(0, [&] {
            QTRY_VERIFY(QApplication::activeModalWidget());
            QWidget* box = QApplication::activeModalWidget();
            SaveShot(box, "shell_trash_question_several");
            // "qt_msgbox_label" is the name QMessageBox gives to the label with its text. A
            // missing label leaves the text empty, and the check after the call fails.
            shown = box->findChild<QLabel*>("qt_msgbox_label") ? box->findChild<QLabel*>("qt_msgbox_label")->text() : QString();
            box->close(); // the window's close button: the last answer, "Скасувати"
        });
        v.TrashItems({0, 1, 2});
        // The names appear in natural order, with 10 after 2. Closing the window counts as
        // cancelling, so all three files are still listed.
        QVERIFY2(shown.contains("3 елементи") && shown.contains("«звіт 1.odt», «звіт 2.odt», «звіт 10.odt»"), qPrintable(shown));
        QCOMPARE(v.ItemCount(), 3);
    }

    // A place newly shown starts at its top with nothing selected, whichever way the user came;
    // F5 keeps where the user was; Backspace shows the folder the user came from, chosen.
    void newPlaceStartsAtTheTop_data()
    {
        QTest::addColumn<int>("style");
        QTest::newRow("icons") << int(TShellListView::vsIcon);
        QTest::newRow("list") << int(TShellListView::vsList);
        QTest::newRow("report") << int(TShellListView::vsReport);
    }
    void newPlaceStartsAtTheTop()
    {
        QFETCH(int, style);
        QStringList many, some;
        for (int i = 0; i < 300; ++i)
            many << QStringLiteral("file %1.txt").arg(i);
        for (int i = 0; i < 60; ++i)
            some << QStringLiteral("item %1.txt").arg(i);
        some << "inner/";
        // Each of the folders has far more items than fit into 155 pixels of height. Without
        // scrolling, "starts at the top" would be true whatever the code did.
        const QString big = Folder(many);
        const QString other = Folder(some);
        for (int i = 0; i < 80; ++i)
            desktop.Write(other + QStringLiteral("/inner/deep %1.txt").arg(i), "x");
        TShellListView v;
        v.resize(576, 155);
        v.setViewStyle(TShellListView::TViewStyle(style));
        v.setRoot(big);
        v.show();
        QVERIFY(QTest::qWaitForWindowExposed(&v));
        v.setFocus();
        QAbstractItemView* view = v.View();
        // Events are processed first, because views put off their layout and would report old
        // scroll positions. A failure in here leaves only the lambda, so the caller checks for it.
        const auto atTop = [&](const char* where) {
            QCoreApplication::processEvents();
            QVERIFY2(view->verticalScrollBar()->value() == 0 && view->horizontalScrollBar()->value() == 0, where);
            QVERIFY2(view->selectionModel()->selectedIndexes().isEmpty(), where);
            QVERIFY2(view->visualRect(view->model()->index(0, 0)).intersects(view->viewport()->rect()), where);
        };
        const auto scrolled = [&] {
            // The list style scrolls sideways and the others downwards. The sum works for all of
            // them, as the bar that is not used stays at 0.
            return view->verticalScrollBar()->value() + view->horizontalScrollBar()->value();
        };
        Key(v, Qt::Key_End);
        QVERIFY(scrolled() > 0);
        v.setRoot(other); // a destination
        atTop("destination");
        SaveShot(&v, QStringLiteral("shell_view_new_place_%1").arg(style));
        if (QTest::currentTestFailed())
            return;

        // F5 keeps the position, the current item and the selection.
        Key(v, Qt::Key_End);
        // Shift with Up extends the selection from the last item, so F5 must bring back several
        // selected items and a current one that is not the last.
        Key(v, Qt::Key_Up, Qt::ShiftModifier);
        const int before = scrolled();
        const QModelIndexList chosen = view->selectionModel()->selectedIndexes();
        QVERIFY(before > 0 && !chosen.isEmpty());
        const int current = view->currentIndex().row();
        Key(v, Qt::Key_F5);
        QCoreApplication::processEvents();
        QCOMPARE(scrolled(), before);
        QCOMPARE(view->currentIndex().row(), current);
        QCOMPARE(view->selectionModel()->selectedIndexes().size(), chosen.size());

        // A folder opened in the list.
        const int inner = v.RowOf("inner");
        // The folder is opened by the mouse and not by setRoot, since both ways have to end at the
        // top. The double click also leaves "inner" selected, which must not carry over into the
        // new folder.
        DoubleClickRow(v, inner);
        QCOMPARE(v.FolderName(), other + "/inner");
        atTop("opened folder");

        // Backspace: the folder the user came from, chosen and in view.
        Key(v, Qt::Key_End);
        Key(v, Qt::Key_Backspace);
        QCOMPARE(v.FolderName(), other);
        QCoreApplication::processEvents();
        // The row is looked up by name after going back, as the folder has been read again. It
        // must be the current item, the only one selected and inside the viewport, even though End
        // had scrolled the other folder.
        const QModelIndex came = view->model()->index(v.RowOf("inner"), 0);
        QCOMPARE(view->currentIndex(), came);
        QVERIFY(view->selectionModel()->isSelected(came));
        QCOMPARE(view->selectionModel()->selectedRows().size(), 1);
        QVERIFY(view->viewport()->rect().contains(view->visualRect(came).center()));
        SaveShot(&v, QStringLiteral("shell_view_back_%1").arg(style));
    }

    // The report columns fit the list whatever was shown before (a few rows, then many: the
    // scroll bar that comes takes its room from the columns).
    void columnsFitAfterAnyPlace_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("then");
        // An empty second column stands for the big folder made in the test, whose path is not
        // known yet when the rows are written.
        QTest::newRow("my computer, then fonts") << "rfMyComputer" << "rfFonts";
        QTest::newRow("my computer, then a big folder") << "rfMyComputer" << "";
        QTest::newRow("a small folder, then a big one") << "small" << "";
    }
    void columnsFitAfterAnyPlace()
    {
        QFETCH(QString, first);
        QFETCH(QString, then);
        QStringList many;
        for (int i = 0; i < 40; ++i)
            many << QStringLiteral("документ з довгою назвою %1.odt").arg(i);
        const QString big = Folder(many);
        const QString small = Folder({"one.txt", "big/"});
        for (const QString& n : many)
            desktop.Write(small + "/big/" + n, "x");
        TShellListView v;
        v.resize(576, 155);
        v.setViewStyle(TShellListView::vsReport);
        v.setRoot(first == "small" ? small : first);
        v.show();
        QVERIFY(QTest::qWaitForWindowExposed(&v));
        QCoreApplication::processEvents();
        auto* tree = qobject_cast<QTreeView*>(v.View());
        // This row opens the subfolder by a double click, so the number of items changes while the
        // folder kind and its columns stay the same. The others change the root.
        if (first == "small") {
            DoubleClickRow(v, v.RowOf("big"));
            QCOMPARE(v.FolderName(), small + "/big");
        } else {
            v.setRoot(then.isEmpty() ? big : then);
        }
        // The number of fonts depends on the machine. With fewer than 12 the scroll bar may not
        // appear, and the test would wait for it in vain.
        if (then == "rfFonts" && v.ItemCount() < 12)
            QSKIP("too few fonts here for a scroll bar");
        QTRY_VERIFY(tree->verticalScrollBar()->isVisible());
        QCoreApplication::processEvents();
        QHeaderView* header = tree->header();
        int total = 0;
        for (int c = 0; c < header->count(); ++c)
            total += header->sectionSize(c);
        SaveShot(&v, QStringLiteral("shell_view_columns_%1").arg(QTest::currentDataTag()).replace(u' ', u'_').replace(u',', u'_'));
        // With the scroll bar visible the viewport is narrower. Columns still sized for the
        // earlier width would add up to more than it and turn on sideways scrolling.
        QCOMPARE(total, tree->viewport()->width());
        QCOMPARE(tree->horizontalScrollBar()->maximum(), 0);
        const QFontMetrics titles(header->font());
        for (int c = 1; c < header->count(); ++c) {
            const QString title = tree->model()->headerData(c, Qt::Horizontal).toString();
            QVERIFY2(header->sectionSize(c) >= titles.horizontalAdvance(title) + 12, qPrintable(title));
        }
    }

    // Shift+F10 and the Menu key open the context menu of the current item, beside it.
    void keyboardOpensTheContextMenu_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("mods");
        QTest::newRow("Shift+F10") << int(Qt::Key_F10) << int(Qt::ShiftModifier);
        QTest::newRow("Menu") << int(Qt::Key_Menu) << int(Qt::NoModifier);
    }
    void keyboardOpensTheContextMenu()
    {
        QFETCH(int, key);
        QFETCH(int, mods);
        const QString dir = Folder({"a.txt", "b.txt", "c.txt"});
        TShellListView v;
        v.resize(576, 155);
        v.setRoot(dir);
        v.show();
        QVERIFY(QTest::qWaitForWindowExposed(&v));
        // The click makes b.txt the current item, which is neither the first nor the last, so a
        // menu for a default row would be noticed.
        ClickRow(v, v.RowOf("b.txt"));
        Key(v, Qt::Key(key), Qt::KeyboardModifiers(mods));
        QMenu* menu = ShownMenu(&v);
        QVERIFY(menu);
        QVERIFY(menu->findChild<QAction*>("actRename"));
        // The item's rectangle is moved into screen coordinates, since a menu's position is given
        // in those. The menu must open on the item and not where the mouse happens to be.
        const QRect item = v.View()->visualRect(v.View()->currentIndex()).translated(v.View()->viewport()->mapToGlobal(QPoint(0, 0)));
        QVERIFY2(item.contains(menu->pos()), qPrintable(QStringLiteral("%1,%2").arg(menu->pos().x()).arg(menu->pos().y())));
        // It is the menu of b.txt: its location is copied.
        ClickCommand(menu, "actCopyLocation");
        QCOMPARE(QApplication::clipboard()->text(), dir + "/b.txt");
        // F10 alone is no menu key.
        Key(v, Qt::Key_F10);
        QVERIFY(!ShownMenu(&v));
    }

    // A volume's properties say what it is once.
    void volumePropertiesHaveOneType()
    {
        TShellListView v;
        v.resize(576, 155);
        v.setRoot("rfMyComputer");
        v.show();
        QVERIFY(QTest::qWaitForWindowExposed(&v));
        QVERIFY(v.ItemCount() > 0);
        QMenu* menu = RightClick(v, 0);
        QVERIFY(menu);
        ClickCommand(menu, "actProperties");
        QWidget* props = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->objectName() == "ShellProperties" && w->isVisible())
                props = w;
        }
        QVERIFY(props);
        QStringList labels;
        for (QLabel* l : props->findChildren<QLabel*>())
            labels << l->text();
        // The type can come from the general part of the window and from the volume's own details.
        // Exactly one label may carry the title.
        QCOMPARE(labels.count("Тип:"), 1);
        QVERIFY2(labels.contains(v.ItemText(0, 1)), qPrintable(labels.join(u'|'))); // the volume's own type
        SaveShot(props, "shell_volume_properties");
        props->close();
    }

    // A name that is not UTF-8, edited in the list: the bytes the user did not touch stay.
    void renameKeepsUntouchedBytes_data()
    {
        QTest::addColumn<QByteArray>("old");
        // The cursor counts the characters shown, where each stray byte here is one. In
        // "bad\xff\xfename.txt" position 4 lies after b, a, d and the first stray byte, so "ж",
        // the bytes D0 B6, goes between FF and FE.
        QTest::addColumn<int>("cursor"); // where the typing goes, -1: the whole text is replaced
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QByteArray>("expected"); // empty: refused, nothing changes
        QTest::newRow("letter at the start") << QByteArray("bad\xff\xfename.txt") << 0 << "Z" << QByteArray("Zbad\xff\xfename.txt");
        QTest::newRow("letter between stray bytes") << QByteArray("bad\xff\xfename.txt") << 4 << "ж" << QByteArray("bad\xff\xd0\xb6\xfename.txt");
        QTest::newRow("before the extension") << QByteArray("\xc0\xc1-\xe9t\xe9.dat") << 6 << " 2" << QByteArray("\xc0\xc1-\xe9t\xe9 2.dat");
        QTest::newRow("cut sequence kept") << QByteArray("f\xd0.txt") << 2 << "x" << QByteArray("f\xd0x.txt");
        QTest::newRow("all retyped") << QByteArray("bad\xff\xfename.txt") << -1 << "good.txt" << QByteArray("good.txt");
        // A replacement character typed by the user stands for no byte of the old name. Writing it
        // as such would put different bytes on disk, so the rename is refused and the message
        // shows the character.
        QTest::newRow("a replacement typed anew") << QByteArray("bad\xff\xfename.txt") << -1 << "new\uFFFD.txt" << QByteArray();
    }
    void renameKeepsUntouchedBytes()
    {
        QFETCH(QByteArray, old);
        QFETCH(int, cursor);
        QFETCH(QString, typed);
        QFETCH(QByteArray, expected);
        const QString dir = Folder({});
        const QByteArray folder = Bytes(dir);
        QVERIFY(::close(::open((folder + '/' + old).constData(), O_CREAT | O_WRONLY, 0644)) == 0);
        TShellListView v;
        v.setRoot(dir);
        v.show();
        QVERIFY(QTest::qWaitForWindowExposed(&v));
        ClickRow(v, 0);
        Key(v, Qt::Key_F2);
        auto* editor = v.View()->findChild<QLineEdit*>();
        QVERIFY(editor);
        if (cursor < 0) {
            editor->selectAll();
        } else {
            editor->deselect();
            editor->setCursorPosition(cursor);
        }
        for (const QChar c : typed) {
            // Key clicks can send ASCII characters only, so other letters are put in as text.
            if (c.unicode() < 0x80)
                QTest::keyClick(editor, char(c.unicode()));
            else
                editor->insert(QString(c)); // as an input method types it
        }
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents();
        // What the folder holds, by readdir.
        QList<QByteArray> names;
        // The folder is read with readdir because it returns names as bytes. QDir would give
        // decoded strings, in which different stray bytes look the same.
        DIR* d = ::opendir(folder.constData());
        QVERIFY(d);
        while (const dirent* e = ::readdir(d)) {
            if (std::strcmp(e->d_name, ".") && std::strcmp(e->d_name, ".."))
                names << QByteArray(e->d_name);
        }
        ::closedir(d);
        if (expected.isEmpty()) {
            QTRY_COMPARE(m_boxes.size(), 1);
            QVERIFY2(m_boxes[0].contains("\uFFFD"), qPrintable(m_boxes[0]));
            QCOMPARE(names, QList<QByteArray>({old}));
            return;
        }
        QVERIFY2(m_boxes.isEmpty(), qPrintable(m_boxes.join(u'\n')));
        QCOMPARE(names, QList<QByteArray>({expected}));
        // After the rename the item must hold the new bytes too, not only the disk, or the next
        // action on it would use an outdated path.
        QCOMPARE(v.ItemPath(0), folder + '/' + expected);
    }

    void editedNameTable_data()
    {
        QTest::addColumn<QByteArray>("old");
        QTest::addColumn<QString>("edited");
        QTest::addColumn<QByteArray>("raw"); // "-": none can be told
        QTest::newRow("utf-8 name") << QByteArray("звіт.txt") << "звіт 2.txt" << QByteArray("звіт 2.txt");
        // Two stray bytes were shown alike and one is gone. The rest is matched from the start, so
        // the one that stays is FF.
        QTest::newRow("one stray byte removed") << QByteArray("a\xff\xfe") << "a\uFFFD" << QByteArray("a\xff");
        // The emoji is four bytes in UTF-8 and two units in a QString. Matching old and new text
        // unit by unit must not split it, or the stray byte before it would be paired with the
        // wrong bytes.
        QTest::newRow("surrogate pair kept whole") << QByteArray("\xff\xf0\x9f\x98\x80") << "\uFFFD\U0001F600!" << QByteArray("\xff\xf0\x9f\x98\x80!");
        QTest::newRow("encoded surrogate") << QByteArray("n\xed\xa0\x80") << "N\uFFFD\uFFFD\uFFFD" << QByteArray("N\xed\xa0\x80");
        // Letters were changed on both sides, so neither the beginning nor the end of the old name
        // ties the character to its byte. The function returns nothing instead of a guess.
        QTest::newRow("replacement between new letters") << QByteArray("a\xff") << "x\uFFFDy" << QByteArray("-");
        QTest::newRow("nothing typed") << QByteArray("a\xff") << "a\uFFFD" << QByteArray("a\xff");
    }
    void editedNameTable()
    {
        QFETCH(QByteArray, old);
        QFETCH(QString, edited);
        QFETCH(QByteArray, raw);
        const std::optional<QByteArray> got = EditedName(old, edited);
        // "-" stands for no result. An empty array could not be told apart from an empty name.
        if (raw == "-") {
            QVERIFY(!got);
            return;
        }
        QVERIFY(got);
        QCOMPARE(*got, raw);
    }

    // A screen reader finds one item per row in the icon and list views, named as the row.
    void listRowsAreAccessibleItems_data()
    {
        QTest::addColumn<int>("style");
        QTest::newRow("icons") << int(TShellListView::vsIcon);
        QTest::newRow("list") << int(TShellListView::vsList);
    }
    void listRowsAreAccessibleItems()
    {
        QFETCH(int, style);
        InstallAccessibility();
        QStringList names;
        for (int i = 1; i <= 20; ++i)
            names << QStringLiteral("файл %1.txt").arg(i);
        const QString dir = Folder(names);
        TShellListView v;
        v.resize(576, 155);
        v.setViewStyle(TShellListView::TViewStyle(style));
        v.setRoot(dir);
        v.show();
        QVERIFY(QTest::qWaitForWindowExposed(&v));
        QAccessibleInterface* list = QAccessible::queryAccessibleInterface(v.View());
        QVERIFY(list);
        QCOMPARE(list->role(), QAccessible::List);
        // There is one child for each row, although the model also has further columns. Counting
        // cells would make a reader announce several items for one file.
        QCOMPARE(list->childCount(), 20);
        for (int i = 0; i < list->childCount(); ++i) {
            QAccessibleInterface* row = list->child(i);
            QVERIFY(row);
            QCOMPARE(row->role(), QAccessible::ListItem);
            QCOMPARE(row->text(QAccessible::Name), v.ItemNames()[i]);
            // Parent, child and index have to agree in both directions, because a screen reader
            // moves from a row up to the list and on to its neighbours.
            QCOMPARE(list->indexOfChild(row), i);
            QCOMPARE(row->parent(), list);
        }
        ClickRow(v, 3);
        QAccessibleInterface* focused = list->focusChild();
        QVERIFY(focused);
        QCOMPARE(focused->text(QAccessible::Name), v.ItemNames()[3]);
        QVERIFY(focused->state().selected);
        // childAt takes screen coordinates, as rect() returns them. The centre of the focused row
        // must lead back to that same row.
        QCOMPARE(list->childAt(focused->rect().center().x(), focused->rect().center().y()), focused);
        // The rows follow the folder.
        v.setRoot(Folder({"один.txt"}));
        // The interface fetched at the start is asked again, so it must read the current folder
        // and not a list of rows kept from before.
        QCOMPARE(list->childCount(), 1);
        QCOMPARE(list->child(0)->text(QAccessible::Name), QString("один.txt"));
    }

    void mouseMovesWithoutButtons()
    {
        TShellListView v;
        v.resize(300, 200);
        v.show();
        QVERIFY(QTest::qWaitForWindowExposed(&v));
        QSignalSpy spy(&v, &TShellListView::MouseMove);
        // The moves go to the inner viewport, yet the signal is the control's own, so it has to be
        // passed outwards. No button is held, and a widget gets such moves only with mouse
        // tracking on.
        QTest::mouseMove(v.View()->viewport(), QPoint(40, 40));
        QTest::mouseMove(v.View()->viewport(), QPoint(60, 50));
        QTRY_VERIFY(spy.count() >= 2);
    }
};

// This main creates a full QApplication, which widgets, focus and the clipboard need. The desktop
// object above already exists by then.
QTEST_MAIN(TestShellView)
#include "test_shell_view.moc"
