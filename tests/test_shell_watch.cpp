// The list follows changes on disk by itself: items made, removed and renamed by others show up
// in place, with the selection, the current item, the scroll position and an open name editor
// left as they were, and a burst of changes read once.
#include "FakeDesktop.h"
#include "ShellNamespace.h"
#include "TShellListView.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QScrollBar>
#include <QTest>
#include <QThread>
#include <QTreeView>
#include <QUrl>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

static FakeDesktop desktop; // before GLib or Qt read the environment

namespace {

constexpr int kWait = 15000; // generous: the machine may be busy; a pass takes well under a second

QByteArray Bytes(const QString& s) { return QFile::encodeName(s); }

bool Made(const QByteArray& path)
{
    const int fd = ::open(path.constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    return fd >= 0 && ::close(fd) == 0;
}

void Touch(const QByteArray& path) { QVERIFY2(Made(path), path.constData()); }

QStringList Selected(const TShellListView& v)
{
    QStringList names;
    for (const QModelIndex& i : v.View()->selectionModel()->selectedIndexes()) {
        if (i.column() == 0)
            names << v.ItemNames().value(i.row());
    }
    names.sort();
    return names;
}

QString Current(const TShellListView& v)
{
    const QModelIndex i = v.View()->currentIndex();
    return i.isValid() ? v.ItemNames().value(i.row()) : QString();
}

} // namespace

class TestShellWatch : public QObject {
    Q_OBJECT

    QString Folder(const QStringList& names) { return desktop.Folder(QStringLiteral("watch"), names); }

    static void Show(TShellListView& v, TShellListView::TViewStyle style, const QString& root)
    {
        v.resize(578, 155);
        v.setAutoRefresh(true);
        v.setViewStyle(style);
        v.show();
        v.setRoot(root);
        QVERIFY(v.Following());
    }

private slots:
    // Changes made by others in the shown folder, in every way a name can come and go.
    void followsChanges_data()
    {
        QTest::addColumn<int>("style");
        QTest::addColumn<QString>("change");
        QTest::addColumn<QStringList>("comes");
        QTest::addColumn<QStringList>("goes");
        for (const int style : {int(TShellListView::vsIcon), int(TShellListView::vsReport)}) {
            const char* s = style == TShellListView::vsIcon ? "icons" : "report";
            QTest::addRow("%s: file made", s) << style << "make new.txt" << QStringList{"new.txt"} << QStringList{};
            QTest::addRow("%s: folder made", s) << style << "mkdir Нова" << QStringList{"Нова"} << QStringList{};
            QTest::addRow("%s: file removed", s) << style << "remove b.txt" << QStringList{} << QStringList{"b.txt"};
            QTest::addRow("%s: folder removed", s) << style << "rmdir sub" << QStringList{} << QStringList{"sub"};
            QTest::addRow("%s: renamed", s) << style << "rename a.txt z.txt" << QStringList{"z.txt"} << QStringList{"a.txt"};
            QTest::addRow("%s: moved away", s) << style << "away c.txt" << QStringList{} << QStringList{"c.txt"};
            QTest::addRow("%s: moved in", s) << style << "in d.txt" << QStringList{"d.txt"} << QStringList{};
            // Names that are no UTF-8 come and go by their bytes.
            QTest::addRow("%s: odd bytes made", s) << style << "raw" << QStringList{QString::fromUtf8("x\xff.bin")} << QStringList{};
            QTest::addRow("%s: odd bytes removed", s) << style << "unraw" << QStringList{} << QStringList{QString::fromUtf8("y\xfe.bin")};
        }
    }
    void followsChanges()
    {
        QFETCH(int, style);
        QFETCH(QString, change);
        QFETCH(QStringList, comes);
        QFETCH(QStringList, goes);
        const QString dir = Folder({"a.txt", "b.txt", "c.txt", "sub/"});
        const QByteArray d = Bytes(dir);
        const QString elsewhere = Folder({"d.txt"});
        Touch(d + "/y\xfe.bin");
        TShellListView v;
        Show(v, TShellListView::TViewStyle(style), dir);
        const int fills = v.FillCount();
        for (const QString& name : goes)
            QVERIFY2(v.RowOf(name) >= 0, qPrintable(name));
        const QStringList op = change.split(u' ');
        if (op[0] == u"make")
            Touch(d + '/' + Bytes(op[1]));
        else if (op[0] == u"mkdir")
            QVERIFY(QDir(dir).mkdir(op[1]));
        else if (op[0] == u"remove")
            QVERIFY(QFile::remove(dir + u'/' + op[1]));
        else if (op[0] == u"rmdir")
            QVERIFY(QDir(dir).rmdir(op[1]));
        else if (op[0] == u"rename")
            QVERIFY(::rename(Bytes(dir + u'/' + op[1]).constData(), Bytes(dir + u'/' + op[2]).constData()) == 0);
        else if (op[0] == u"away")
            QVERIFY(::rename(Bytes(dir + u'/' + op[1]).constData(), Bytes(elsewhere + QStringLiteral("/gone")).constData()) == 0);
        else if (op[0] == u"in")
            QVERIFY(::rename(Bytes(elsewhere + u'/' + op[1]).constData(), Bytes(dir + u'/' + op[1]).constData()) == 0);
        else if (op[0] == u"raw")
            Touch(d + "/x\xff.bin");
        else if (op[0] == u"unraw")
            QVERIFY(::unlink(d + "/y\xfe.bin") == 0);
        for (const QString& name : comes)
            QTRY_VERIFY2_WITH_TIMEOUT(v.RowOf(name) >= 0, qPrintable(name), kWait);
        for (const QString& name : goes)
            QTRY_VERIFY2_WITH_TIMEOUT(v.RowOf(name) < 0, qPrintable(name), kWait);
        QCOMPARE(v.FillCount(), fills); // followed in place, not filled anew
        QVERIFY(v.UpdateCount() >= 1);
        // What is shown is what is there: as F5 would read it.
        const QStringList followed = v.ItemNames();
        v.Refresh();
        QCOMPARE(followed, v.ItemNames());
    }

    // The selection, the current item and the scroll position belong to items, not to rows:
    // rows coming and going above them move nothing the user sees, in every order.
    void keepsSelectionAndPlace_data()
    {
        QTest::addColumn<int>("style");
        QTest::addColumn<int>("sortColumn"); // -1: the folder's own order
        QTest::addColumn<int>("sortOrder");
        QTest::newRow("icons") << int(TShellListView::vsIcon) << -1 << int(Qt::AscendingOrder);
        QTest::newRow("list") << int(TShellListView::vsList) << -1 << int(Qt::AscendingOrder);
        QTest::newRow("report") << int(TShellListView::vsReport) << -1 << int(Qt::AscendingOrder);
        QTest::newRow("report, names reversed") << int(TShellListView::vsReport) << 0 << int(Qt::DescendingOrder);
        QTest::newRow("report, by size") << int(TShellListView::vsReport) << 1 << int(Qt::AscendingOrder);
    }
    void keepsSelectionAndPlace()
    {
        QFETCH(int, style);
        QFETCH(int, sortColumn);
        QFETCH(int, sortOrder);
        QStringList names;
        for (int i = 0; i < 200; ++i)
            names << QStringLiteral("m%1.txt").arg(i, 3, 10, QLatin1Char('0'));
        const QString dir = Folder(names);
        TShellListView v;
        Show(v, TShellListView::TViewStyle(style), dir);
        if (sortColumn >= 0) {
            auto* tree = qobject_cast<QTreeView*>(v.View());
            QVERIFY(tree);
            tree->header()->setSortIndicator(sortColumn, Qt::SortOrder(sortOrder));
        }
        QAbstractItemView* view = v.View();
        QApplication::processEvents();
        const int current = v.RowOf(QStringLiteral("m120.txt"));
        view->setCurrentIndex(view->model()->index(current, 0));
        view->selectionModel()->select(view->model()->index(v.RowOf(QStringLiteral("m100.txt")), 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
        QScrollBar* bar = style == TShellListView::vsList ? view->horizontalScrollBar() : view->verticalScrollBar();
        QVERIFY(bar->maximum() > 0);
        bar->setValue(bar->maximum() / 2);
        const int scroll = bar->value();
        const QStringList selected = Selected(v);
        QCOMPARE(selected, (QStringList{"m100.txt", "m120.txt"}));
        const QStringList before = v.ItemNames();

        // Names before and after the selected ones in any order, one selected-less item gone.
        for (const char* n : {"a1.txt", "a2.txt", "m110b.txt", "z9.txt"})
            Touch(Bytes(dir) + '/' + n);
        QVERIFY(QFile::remove(dir + QStringLiteral("/m050.txt")));
        QTRY_VERIFY_WITH_TIMEOUT(v.RowOf(QStringLiteral("z9.txt")) >= 0 && v.RowOf(QStringLiteral("m050.txt")) < 0, kWait);

        QCOMPARE(Selected(v), selected);
        QCOMPARE(Current(v), QStringLiteral("m120.txt"));
        QApplication::processEvents(); // the view lays itself out again
        QCOMPARE(bar->value(), scroll);
        // The order chosen holds for the new rows too: as F5 would show it.
        const QStringList followed = v.ItemNames();
        QCOMPARE(followed.size(), before.size() + 3);
        v.Refresh();
        QCOMPARE(followed, v.ItemNames());
    }

    // The current item removed: the row where it stood takes over, nothing is selected anew.
    void currentGoneLeavesANeighbour()
    {
        const QString dir = Folder({"a.txt", "b.txt", "c.txt", "d.txt"});
        TShellListView v;
        Show(v, TShellListView::vsReport, dir);
        v.View()->setCurrentIndex(v.View()->model()->index(v.RowOf(QStringLiteral("c.txt")), 0));
        QVERIFY(QFile::remove(dir + QStringLiteral("/c.txt")));
        QTRY_VERIFY_WITH_TIMEOUT(v.RowOf(QStringLiteral("c.txt")) < 0, kWait);
        QCOMPARE(Current(v), QStringLiteral("d.txt"));
        QVERIFY(QFile::remove(dir + QStringLiteral("/d.txt")));
        QTRY_VERIFY_WITH_TIMEOUT(v.RowOf(QStringLiteral("d.txt")) < 0, kWait);
        QCOMPARE(Current(v), QStringLiteral("b.txt")); // the last row went: the one above it
        QCOMPARE(Selected(v), QStringList{});
    }

    // 10 000 files made at once are read in one go, not once each: made while the list's
    // program is busy elsewhere, or by another program while the list goes on.
    void burstIsReadOnce_data()
    {
        QTest::addColumn<bool>("meanwhile");
        QTest::newRow("while busy") << false;
        QTest::newRow("meanwhile") << true;
    }
    void burstIsReadOnce()
    {
        QFETCH(bool, meanwhile);
        const QString dir = Folder({"first.txt"});
        TShellListView v;
        Show(v, TShellListView::vsIcon, dir);
        const int updates = v.UpdateCount();
        const int fills = v.FillCount();
        const QByteArray d = Bytes(dir);
        QElapsedTimer took;
        int failed = 0;
        auto make = [d, &took, &failed] {
            took.start();
            for (int i = 0; i < 10000; ++i)
                failed += Made(d + "/burst " + QByteArray::number(i) + ".dat") ? 0 : 1;
            return took.elapsed();
        };
        qint64 ms = 0;
        if (meanwhile) {
            QThread* maker = QThread::create([&] { ms = make(); });
            maker->start();
            while (!maker->wait(QDeadlineTimer(5)))
                QApplication::processEvents();
            delete maker;
        } else {
            ms = make();
        }
        QCOMPARE(failed, 0);
        QTRY_COMPARE_WITH_TIMEOUT(v.ItemCount(), 10001, kWait);
        QTest::qWait(400); // longer than the quiet time: a late reading would show now
        // One reading after the burst and about one a second while it lasts (room is left for a
        // busy machine stalling the maker longer than the quiet time); once per event would be
        // thousands, once per batch of events read dozens.
        const int reads = v.UpdateCount() - updates;
        const int most = 2 + int(ms / 250);
        QVERIFY2(reads >= 1 && reads <= most, qPrintable(QStringLiteral("%1 readings for a burst of %2 ms").arg(reads).arg(ms)));
        QCOMPARE(v.FillCount(), fills);
    }

    // Changes that never stop are still shown, about once a second, not only when they end.
    void endlessChangesStillShow()
    {
        const QString dir = Folder({});
        TShellListView v;
        Show(v, TShellListView::vsIcon, dir);
        const QByteArray d = Bytes(dir);
        QElapsedTimer t;
        t.start();
        int made = 0, shownWhileGoing = 0;
        while (t.elapsed() < 4000 && shownWhileGoing == 0) {
            Touch(d + "/s" + QByteArray::number(made++));
            QTest::qWait(25); // far shorter than the quiet time
            shownWhileGoing = v.ItemCount();
        }
        QVERIFY2(shownWhileGoing > 0, "nothing was shown while the changes went on");
        QTRY_COMPARE_WITH_TIMEOUT(v.ItemCount(), made, kWait);
    }

    // Each kind of place follows the files it is read from.
    void placesFollow_data()
    {
        QTest::addColumn<QString>("root");
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("shows");
        QTest::newRow("desktop") << "rfDesktop" << "desktop" << "на столі.txt";
        QTest::newRow("documents") << "rfPersonal" << "documents" << "новий звіт.txt";
        QTest::newRow("autostart") << "rfCommonStartup" << "autostart" << "нотатка.txt";
        QTest::newRow("recent files") << "rfRecent" << "recent" << "Звіт 100.txt";
        // Trashed by another program: the file, then its info file, as the Trash rules have it.
        QTest::newRow("trash") << "rfRecycleBin" << "trash" << "лист2.txt";
    }
    void placesFollow()
    {
        QFETCH(QString, root);
        QFETCH(QString, change);
        QFETCH(QString, shows);
        TShellListView v;
        Show(v, TShellListView::vsReport, root);
        QCOMPARE(v.RowOf(shows), -1);
        QString made;
        if (change == u"desktop")
            desktop.Write(made = desktop.Desktop() + u'/' + shows, "x");
        else if (change == u"documents")
            desktop.Write(made = desktop.Documents() + u'/' + shows, "x");
        else if (change == u"autostart")
            desktop.Write(made = desktop.Autostart() + u'/' + shows, "x");
        if (change == u"recent") {
            QByteArray xbel = desktop.DefaultRecent();
            const QByteArray url = QUrl::fromLocalFile(desktop.Documents() + u'/' + shows).toEncoded();
            xbel.replace("</xbel>", "<bookmark href=\"" + url + "\" added=\"2025-01-01T10:00:00Z\"/>\n</xbel>");
            // Rewritten the way GLib does: a new file renamed over the old one.
            desktop.Write(desktop.RecentFile() + QStringLiteral(".tmp"), xbel);
            QVERIFY(::rename(Bytes(desktop.RecentFile() + QStringLiteral(".tmp")).constData(), Bytes(desktop.RecentFile()).constData()) == 0);
        } else if (change == u"trash") {
            const QString source = Folder({shows}) + u'/' + shows;
            desktop.Write(desktop.Trash() + QStringLiteral("/info/") + shows + QStringLiteral(".trashinfo"),
                          "[Trash Info]\nPath=" + QUrl::toPercentEncoding(source, "/") + "\nDeletionDate=2025-01-02T03:04:05\n");
            QVERIFY(::rename(Bytes(source).constData(), Bytes(desktop.Trash() + QStringLiteral("/files/") + shows).constData()) == 0);
            made = desktop.Trash() + QStringLiteral("/files/") + shows;
        }
        QTRY_VERIFY_WITH_TIMEOUT(v.RowOf(shows) >= 0, kWait);
        if (change == u"trash") // its info file was read too
            QTRY_COMPARE_WITH_TIMEOUT(v.ItemText(v.RowOf(shows), 2), QStringLiteral("02.01.2025 03:04"), kWait);

        // And going away again.
        if (change == u"recent") {
            desktop.Write(desktop.RecentFile(), desktop.DefaultRecent());
        } else {
            QVERIFY(QFile::remove(made));
            if (change == u"trash")
                QVERIFY(QFile::remove(desktop.Trash() + QStringLiteral("/info/") + shows + QStringLiteral(".trashinfo")));
        }
        QTRY_COMPARE_WITH_TIMEOUT(v.RowOf(shows), -1, kWait);
    }

    // Other files beside the recent-files list are none of its business.
    void recentIgnoresItsNeighbours()
    {
        TShellListView v;
        Show(v, TShellListView::vsReport, QStringLiteral("rfRecent"));
        const int updates = v.UpdateCount();
        for (int i = 0; i < 20; ++i)
            desktop.Write(desktop.Path(QStringLiteral("home/.local/share/neighbour%1").arg(i)), "x");
        QTest::qWait(1500); // past the quiet time and the cap
        QCOMPARE(v.UpdateCount(), updates);
        desktop.Write(desktop.RecentFile(), desktop.DefaultRecent()); // the file itself: read again
        QTRY_VERIFY_WITH_TIMEOUT(v.UpdateCount() > updates, kWait);
    }

    // Only the folder shown is followed: one left behind, or a list emptied, stays quiet.
    void followsOnlyWhatIsShown()
    {
        const QString first = Folder({"a.txt", "inner/"});
        TShellListView v;
        Show(v, TShellListView::vsIcon, first);
        v.OpenItem(v.RowOf(QStringLiteral("inner")));
        QCOMPARE(v.Folder().path, Bytes(first + QStringLiteral("/inner")));
        const int updates = v.UpdateCount();
        desktop.Write(first + QStringLiteral("/b.txt"), "x");
        QTest::qWait(1500);
        QCOMPARE(v.UpdateCount(), updates);
        desktop.Write(first + QStringLiteral("/inner/c.txt"), "x");
        QTRY_VERIFY_WITH_TIMEOUT(v.RowOf(QStringLiteral("c.txt")) >= 0, kWait);

        // Emptied while a change waits for an open menu: the change goes with the rows.
        QAbstractItemView* view = v.View();
        emit view->customContextMenuRequested(view->visualRect(view->model()->index(0, 0)).center());
        QMenu* menu = v.findChild<QMenu*>();
        QVERIFY(menu);
        QTRY_VERIFY(menu->isVisible());
        desktop.Write(first + QStringLiteral("/inner/d.txt"), "x");
        QTest::qWait(1500);
        v.Clear();
        menu->hide();
        QVERIFY(!v.Following());
        desktop.Write(first + QStringLiteral("/inner/e.txt"), "x");
        QTest::qWait(1500);
        QCOMPARE(v.ItemCount(), 0);
    }

    // With AutoRefresh off only F5 reads the folder; turned on again, the list follows again.
    void autoRefreshOff()
    {
        const QString dir = Folder({"a.txt"});
        TShellListView v;
        QVERIFY(!v.AutoRefresh()); // a list watches only when asked to
        Show(v, TShellListView::vsReport, dir);
        QVERIFY(v.AutoRefresh());
        v.setAutoRefresh(false);
        QVERIFY(!v.Following());
        desktop.Write(dir + QStringLiteral("/b.txt"), "x");
        QTest::qWait(1500);
        QCOMPARE(v.RowOf(QStringLiteral("b.txt")), -1);
        v.setRoot(desktop.Documents()); // navigation does not turn it on
        v.setRoot(dir);
        QVERIFY(!v.Following());
        QVERIFY(v.RowOf(QStringLiteral("b.txt")) >= 0);
        v.setAutoRefresh(true);
        desktop.Write(dir + QStringLiteral("/c.txt"), "x");
        QTRY_VERIFY_WITH_TIMEOUT(v.RowOf(QStringLiteral("c.txt")) >= 0, kWait);
    }

    // A shown folder that is removed empties the list; made again, it is followed again.
    void folderRemovedAndMadeAgain()
    {
        const QString dir = Folder({"a.txt"});
        TShellListView v;
        Show(v, TShellListView::vsIcon, dir);
        QVERIFY(QDir(dir).removeRecursively());
        QTRY_COMPARE_WITH_TIMEOUT(v.ItemCount(), 0, kWait);
        QVERIFY(v.Following()); // through the folder above it
        desktop.Write(dir + QStringLiteral("/b.txt"), "x");
        QTRY_VERIFY_WITH_TIMEOUT(v.RowOf(QStringLiteral("b.txt")) >= 0, kWait);
        desktop.Write(dir + QStringLiteral("/c.txt"), "x");
        QTRY_VERIFY_WITH_TIMEOUT(v.RowOf(QStringLiteral("c.txt")) >= 0, kWait);
    }

    // A context menu acts on the item it was opened for, whatever came meanwhile; the list
    // follows once it is closed.
    void menuKeepsItsItem()
    {
        const QString dir = Folder({"b.txt", "c.txt"});
        TShellListView v;
        Show(v, TShellListView::vsReport, dir);
        QAbstractItemView* view = v.View();
        const QModelIndex index = view->model()->index(v.RowOf(QStringLiteral("c.txt")), 0);
        emit view->customContextMenuRequested(view->visualRect(index).center());
        QMenu* menu = v.findChild<QMenu*>();
        QVERIFY(menu);
        QTRY_VERIFY(menu->isVisible());
        const int updates = v.UpdateCount();
        desktop.Write(dir + QStringLiteral("/a.txt"), "x"); // comes before it
        QTest::qWait(1500);
        QCOMPARE(v.UpdateCount(), updates);
        QAction* copy = menu->findChild<QAction*>(QStringLiteral("actCopyLocation"));
        QVERIFY(copy);
        menu->hide(); // as a chosen entry does, before it acts
        copy->trigger();
        QCOMPARE(QApplication::clipboard()->text(), dir + QStringLiteral("/c.txt"));
        QTRY_VERIFY_WITH_TIMEOUT(v.RowOf(QStringLiteral("a.txt")) >= 0, kWait);
    }

    // A name being typed is not thrown away by a change on disk; the list follows once it is done.
    void editInProgressIsKept_data()
    {
        QTest::addColumn<int>("style");
        QTest::addColumn<bool>("commit");
        QTest::newRow("icons, committed") << int(TShellListView::vsIcon) << true;
        QTest::newRow("report, committed") << int(TShellListView::vsReport) << true;
        QTest::newRow("report, cancelled") << int(TShellListView::vsReport) << false;
    }
    void editInProgressIsKept()
    {
        QFETCH(int, style);
        QFETCH(bool, commit);
        const QString dir = Folder({"b.txt", "c.txt"});
        TShellListView v;
        Show(v, TShellListView::TViewStyle(style), dir);
        v.activateWindow();
        QAbstractItemView* view = v.View();
        const QModelIndex index = view->model()->index(v.RowOf(QStringLiteral("c.txt")), 0);
        view->setCurrentIndex(index);
        view->edit(index);
        QPointer<QLineEdit> editor = view->findChild<QLineEdit*>();
        QVERIFY(editor);
        editor->setText(QStringLiteral("нова назва.txt"));
        const int updates = v.UpdateCount();
        // A row before the edited one comes, and the edited file's neighbour goes.
        desktop.Write(dir + QStringLiteral("/a.txt"), "x");
        QVERIFY(QFile::remove(dir + QStringLiteral("/b.txt")));
        QTest::qWait(1500);
        QVERIFY(editor);
        QCOMPARE(editor->text(), QStringLiteral("нова назва.txt"));
        QCOMPARE(v.UpdateCount(), updates);
        QVERIFY(!editor->isHidden());

        QTest::keyClick(editor, commit ? Qt::Key_Return : Qt::Key_Escape);
        const QString named = commit ? QStringLiteral("нова назва.txt") : QStringLiteral("c.txt");
        // Cyrillic names come before Latin ones.
        const QStringList expected = commit ? QStringList{named, "a.txt"} : QStringList{"a.txt", named};
        QTRY_COMPARE_WITH_TIMEOUT(v.ItemNames(), expected, kWait);
        QVERIFY(QFile::exists(dir + u'/' + named));
        QCOMPARE(Current(v), named);
    }
};

QTEST_MAIN(TestShellWatch)
#include "test_shell_watch.moc"
