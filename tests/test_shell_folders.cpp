// The special folders of the shell list, read from a fake desktop, and what they do with
// damaged sources (trash info, recently-used.xbel, desktop entries).
#include "FakeDesktop.h"
#include "NaturalSort.h"
#include "ShellNamespace.h"
#include "TShellListView.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QLabel>
#include <QFileInfo>
#include "Printers.h"

#include <QPrinterInfo>
#include <QMap>
#include <QSet>
#include <QStorageInfo>
#include <QUrl>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

// Opens the shell list's folders by name and compares their titles, rows and paths with files
// planted in one FakeDesktop shared by the whole program. Folder tests go through At, which
// returns a list already filled for its root; a few tests call Shell functions directly, with no
// list at all. The computer, fonts and printers tests read the real machine instead. Tests that
// damage the trash or the recent file put it back afterwards, since later tests read the same
// tree. As a static, the desktop is built before main, so before QApplication exists.
static FakeDesktop desktop; // before GLib or Qt read the environment

// A settings entry whose icon path is a FIFO and whose comment is markup that names it, made
// before GIO first reads the application folders.
static const bool hostileEntry = [] {
    // Relies on desktop being built already: statics of one source file are initialised in the
    // order they are defined. A FIFO with no writer makes an ordinary open for reading wait, so
    // code that opens this icon as a file would hang the test.
    const QByteArray fifo = QFile::encodeName(desktop.Path("icon.fifo"));
    ::mkfifo(fifo.constData(), 0644);
    // The Settings category puts the entry into rfControlPanel, where fifoDataFilesNeverBlock
    // looks for it. The entry stays for the whole run, so a test of that folder cannot expect an
    // exact list of names.
    desktop.Write(desktop.Applications() + "/kvtest-hostile.desktop",
                  "[Desktop Entry]\nType=Application\nName=Ворожий запис\nExec=true\nCategories=Settings;\nIcon=" + fifo
                      + "\nComment=<img src=" + fifo + "><b>жирний</b>\n");
    return true;
}();

// Qt Test runs the private slots in the order they are declared, and a slot ending in _data fills
// the table for the slot of the same name. The static helpers are not slots, so they are not run
// as tests.
class TestShellFolders : public QObject {
    Q_OBJECT

    // A fresh list at the given root, in the report style so every column is live.
    static std::unique_ptr<TShellListView> At(const QString& root)
    {
        auto view = std::make_unique<TShellListView>();
        view->setViewStyle(TShellListView::vsReport);
        // The root is one of the rf names or a plain path, such as "/" in the last row of
        // columnsOfEachFolder_data.
        view->setRoot(root);
        return view;
    }
    static QStringList Column(const TShellListView& v, int column)
    {
        // One text per row, in the order shown; an empty folder gives an empty list.
        QStringList texts;
        for (int i = 0; i < v.ItemCount(); ++i)
            texts << v.ItemText(i, column);
        return texts;
    }

private slots:
    // An item keeps its name and its other bytes together, in itself when short, else on the
    // heap; each survives copies, moves and the change of the other.
    void itemKeepsNameAndBytes_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("short, no bytes") << QByteArray("a.txt") << QByteArray();
        // The edge of the room inside the item: 35 bytes still fit, 36 in the next row do not.
        QTest::newRow("fills the item") << QByteArray(35, 'n') << QByteArray();
        QTest::newRow("one over") << QByteArray(36, 'n') << QByteArray();
        // Name and bytes share the same room: 30 bytes of name and 6 of "/tmp/x" make 36, one more
        // than fits, though either alone would.
        QTest::newRow("together one over") << QByteArray(30, 'n') << QByteArray("/tmp/x");
        QTest::newRow("name of 255 bytes") << QByteArray(255, 'z') << QByteArray();
        QTest::newRow("cyrillic with a path") << QByteArray("Фото 1.jpg") << QByteArray("/home/u/Фото 1.jpg");
        QTest::newRow("odd bytes") << QByteArray("a\xff\xfe") << QByteArray();
        // Forty bytes that are not valid UTF-8, so a raw name that must be kept apart from the
        // shown one is also too long for the item itself.
        QTest::newRow("odd bytes, long") << QByteArray("\x80").repeated(40) << QByteArray();
        QTest::newRow("empty") << QByteArray() << QByteArray();
    }
    void itemKeepsNameAndBytes()
    {
        QFETCH(QByteArray, name);
        QFETCH(QByteArray, bytes);
        const QString shown = QString::fromUtf8(name);
        // Decoding puts U+FFFD in place of invalid bytes, so encoding again gives other bytes.
        // "a\xff\xfe" comes back with three bytes for each of the two bad ones, which marks it as
        // odd.
        const bool odd = shown.toUtf8() != name;
        // What an item made from these gives back: the shown name, the raw name and the bytes.
        const auto check = [&](const Shell::Item& item, const char* how) {
            // QVERIFY2 inside a lambda returns only from the lambda: a failure is recorded, but
            // the test goes on to its next step. The text in how tells which step failed.
            QVERIFY2(item.Name() == shown, how);
            QVERIFY2(item.NameBytes() == name, how);
            // The raw name is the separate bytes when there are some, else the name. For the row
            // with a path it is therefore the whole path, not the file name.
            QVERIFY2(item.RawName() == (bytes.isEmpty() ? name : bytes), how);
            // An odd name without bytes of its own is still found in Bytes(), as the shown text
            // alone could not give it back.
            QVERIFY2(item.Bytes() == (bytes.isEmpty() && odd ? name : bytes), how);
            QVERIFY2(item.size == 42 && item.kind == Shell::ItemKind::Folder, how);
        };
        Shell::Item item;
        item.size = 42;
        item.kind = Shell::ItemKind::Folder;
        // These 44 bytes exceed the 35 that fit, so the item starts on the heap and the next two
        // calls must each rebuild it without losing the other part.
        item.SetBytes("an old path that is long enough for the heap");
        item.SetRawName(name); // the bytes stay while the name changes
        item.SetBytes(bytes);  // and the name while the bytes do
        check(item, "made");
        const Shell::Item copy = item;
        check(copy, "copied");
        // Looks at the source again, since a copy that took over or shared its heap block would
        // show up here and not in the copy.
        check(item, "copied from");
        Shell::Item assigned;
        // Sixty bytes put the target on the heap first, so the assignment has to replace a block
        // that is already owned.
        assigned.SetRawName(QByteArray(60, 'o'));
        assigned = copy;
        check(assigned, "assigned over a long name");
        const Shell::Item& self = assigned;
        // An assignment that released its old block before reading the source would lose the data
        // here, because both are the same object.
        assigned = self;
        check(assigned, "assigned to itself");
        std::vector<Shell::Item> many(100, item);
        // Growing past the capacity moves the items only if their move constructor is declared not
        // to throw; otherwise std::vector copies them. The check holds in both cases.
        many.resize(1000); // moved to a new block
        check(many[99], "moved in a vector");
        Shell::Item moved = std::move(many[0]);
        check(moved, "moved");
        many[1] = std::move(moved);
        check(many[1], "move-assigned");

        Shell::Item renamed = item;
        renamed.SetName(QStringLiteral("Новий"));
        QCOMPARE(renamed.Name(), QStringLiteral("Новий"));
        // For an odd name this expects empty bytes: the raw bytes kept for the old name must go
        // with it, or the renamed item would still point at the old file name.
        QCOMPARE(renamed.Bytes(), bytes); // a shown name from text is never odd
        check(item, "the copy renamed");
    }

    void columnsOfEachFolder_data()
    {
        QTest::addColumn<QString>("root");
        QTest::addColumn<QStringList>("titles");
        const QStringList folder = {"Ім’я", "Розмір", "Тип", "Змінено"};
        QTest::newRow("desktop") << "rfDesktop" << folder;
        QTest::newRow("computer") << "rfMyComputer" << QStringList{"Ім’я", "Тип", "Загальний розмір", "Вільне місце", "Файлова система"};
        QTest::newRow("network") << "rfNetwork" << QStringList{"Ім’я", "Тип", "Розташування"};
        QTest::newRow("trash") << "rfRecycleBin" << QStringList{"Ім’я", "Початкове розташування", "Дата видалення", "Розмір", "Тип"};
        QTest::newRow("start menu") << "rfCommonStartMenu" << QStringList{"Ім’я", "Коментар"};
        QTest::newRow("autostart") << "rfCommonStartup" << folder;
        QTest::newRow("control panel") << "rfControlPanel" << QStringList{"Ім’я", "Коментар"};
        QTest::newRow("fonts") << "rfFonts" << QStringList{"Ім’я", "Накреслення", "Ім’я файлу", "Розмір"};
        QTest::newRow("documents") << "rfPersonal" << folder;
        QTest::newRow("printers") << "rfPrinters" << QStringList{"Ім’я", "Стан", "Розташування", "Модель"};
        QTest::newRow("recent") << "rfRecent" << QStringList{"Ім’я", "Розташування", "Дата використання"};
        QTest::newRow("a path") << "/" << folder;
    }
    void columnsOfEachFolder()
    {
        QFETCH(QString, root);
        QFETCH(QStringList, titles);
        auto view = At(root);
        QCOMPARE(view->ColumnTitles(), titles);
        // The header of the report shows exactly these.
        auto* model = view->View()->model();
        // The count is compared first, so an extra column in the model fails even when the leading
        // titles agree.
        QCOMPARE(model->columnCount(), titles.size());
        for (int c = 0; c < titles.size(); ++c)
            QCOMPARE(model->headerData(c, Qt::Horizontal).toString(), titles[c]);
    }

    void desktopHasPlacesThenItsFolder()
    {
        auto view = At("rfDesktop");
        // The exact list fixes the order of the four places ahead of the folder's own items, and
        // shows that a name beginning with a dot is listed here.
        QCOMPARE(view->ItemNames(),
                 QStringList({"Мій компютер", "Мої документи", "Мережне оточення", "Корзина", "Проєкти", ".прихований", "readme.txt"}));
        // A place opens inside the list.
        view->OpenItem(view->RowOf("Корзина"));
        QCOMPARE(view->FolderName(), QString("Корзина"));
        // Opening a place changes the current folder only; the root stays what setRoot was given.
        QCOMPARE(view->Root(), QString("rfDesktop"));
    }

    void documentsInNaturalOrder()
    {
        auto view = At("rfPersonal");
        // Ordering by character codes would put 10 before 9 and the capital "Звіт 100.txt" before
        // the small letters. Natural order compares the numbers as 9, 10, 100 and puts the folder
        // first.
        QCOMPARE(view->ItemNames(), QStringList({"Архів", "звіт 9.txt", "звіт 10.txt", "Звіт 100.txt"}));
        QCOMPARE(view->ItemText(1, 1), QString("1 байт"));
        QVERIFY(!view->ItemText(1, 3).isEmpty());
        QVERIFY(view->ItemText(0, 1).isEmpty()); // folders have no size
    }

    // A folder's items come in natural order, folders first, whatever shortcut the sort takes
    // for names that share a start and differ in a number.
    void folderInNaturalOrder_data()
    {
        QTest::addColumn<QByteArrayList>("files");
        QTest::addColumn<QByteArrayList>("folders");
        // Names such as "file 9.txt", "file 009.txt" and "file 9.TXT" differ only in zeros or
        // case. The test asks for a strict order, so NaturalCompare must never call two of them
        // equal.
        QTest::newRow("numbered, shared start")
            << QByteArrayList{"file 10.txt", "file 9.txt", "file 009.txt", "file 9.TXT", "file ", "file 1", "File 2", "file 09"}
            << QByteArrayList{"file 3", "file 20"};
        // A number of 21 digits does not fit in 64 bits, and the one with many leading zeros is
        // just 1, so neither a fixed-size integer nor the count of digits gives the value.
        QTest::newRow("number longer than a key holds")
            << QByteArrayList{"x 123456789012345678901", "x 2", "x 99999999999999999", "x 0000000000000000000000001"} << QByteArrayList{};
        QTest::newRow("letters beyond ASCII after the shared start")
            << QByteArrayList{"a Я", "a б", "a 1", "a Б 2", "a z"} << QByteArrayList{"a Ж"};
        QTest::newRow("nothing shared")
            << QByteArrayList{"b", "A", "_x", "1", " 2", "~", "10", "Фото 3"} << QByteArrayList{"z", "0"};
        QTest::newRow("numbers against other signs")
            << QByteArrayList{"v-1", "v 1", "v1", "v.1", "v_1", "va", "vZ", "v~"} << QByteArrayList{};
        // The literal is split so that the digit 1 is not read as part of the hex escape. Names in
        // one group must still differ after decoding to U+FFFD, as the order is checked on the
        // decoded text.
        QTest::newRow("odd bytes") << QByteArrayList{"n\xff" "1", "n2", "n\xd0", "n1"} << QByteArrayList{"n\xfe"};
        QTest::newRow("many numbered") << [] {
            QByteArrayList names;
            // 7919 shares no factor with 1000, so the 300 numbers are all different yet scattered:
            // i = 0, 1, 2 give IMG_0.JPG, IMG_919.jpg and IMG_838.jpg.
            for (int i = 0; i < 300; ++i)
                names << "IMG_" + QByteArray::number((i * 7919) % 1000) + (i % 3 ? ".jpg" : ".JPG");
            return names;
        }() << QByteArrayList{"IMG_5", "IMG_50"};
    }
    void folderInNaturalOrder()
    {
        QFETCH(QByteArrayList, files);
        QFETCH(QByteArrayList, folders);
        // The row's tag names its folder, so rows do not see each other's files. A repeated tag,
        // or one with a slash in it, would make mkdir fail.
        const QByteArray dir = QFile::encodeName(desktop.Path("order-" + QString::fromLatin1(QTest::currentDataTag())));
        QVERIFY(::mkdir(dir.constData(), 0755) == 0);
        for (const QByteArray& f : files) {
            const int fd = ::open((dir + '/' + f).constData(), O_CREAT | O_WRONLY, 0644);
            QVERIFY2(fd >= 0, f.constData());
            ::close(fd);
        }
        for (const QByteArray& f : folders)
            QVERIFY(::mkdir((dir + '/' + f).constData(), 0755) == 0);

        const Shell::Listing listing = Shell::Read(Shell::Location{Shell::FolderKind::FileSystem, dir}, false);
        QByteArrayList got;
        for (const Shell::Item& item : listing.items) {
            got << item.RawName();
            // The files made here are empty, so 0 would be a real size; an item that was not
            // examined must say -1 instead.
            QVERIFY2((item.flags & Shell::IfStated) || item.size == -1, item.RawName().constData()); // not looked at yet
        }
        // Both lists are sorted by bytes to compare them as sets, which tells a lost or doubled
        // entry from one merely out of place.
        QByteArrayList all = files + folders;
        std::sort(all.begin(), all.end());
        QByteArrayList sortedGot = got;
        std::sort(sortedGot.begin(), sortedGot.end());
        QCOMPARE(sortedGot, all); // every entry once
        for (qsizetype i = 1; i < got.size(); ++i) {
            const QByteArray &a = got[i - 1], &b = got[i];
            const bool fa = folders.contains(a), fb = folders.contains(b);
            // When just one of the two neighbours is a folder, it has to be the first; otherwise
            // the names decide, and equality counts as a failure.
            const bool inOrder = fa != fb ? fa : NaturalCompare(QString::fromUtf8(a), QString::fromUtf8(b)) < 0;
            QVERIFY2(inOrder, (a + " before " + b).constData());
        }
        // A caller's count of the entries sizes the reading; a wrong one never loses or adds any.
        for (const size_t expected : {size_t(1), size_t(all.size()), size_t(all.size()) * 10}) {
            // For the first row, with ten entries, the hints are 1, 10 and 100. The order must
            // match too, not only the set of names.
            const Shell::Listing hinted = Shell::Read(Shell::Location{Shell::FolderKind::FileSystem, dir}, false, expected);
            QByteArrayList again;
            for (const Shell::Item& item : hinted.items)
                again << item.RawName();
            QCOMPARE(again, got);
        }
    }

    void computerListsRootVolumeOnly()
    {
        auto view = At("rfMyComputer");
        QVERIFY(view->ItemCount() >= 1);
        QCOMPARE(view->ItemNames().first(), QString("Коренева файлова система"));
        QCOMPARE(view->ItemPath(0), QByteArray("/"));
        // Column 4 is the file system type, the last title of rfMyComputer in
        // columnsOfEachFolder_data.
        const QStringList types = Column(*view, 4);
        for (const char* pseudo : {"proc", "sysfs", "tmpfs", "devtmpfs", "cgroup", "cgroup2", "devpts"})
            QVERIFY2(!types.contains(pseudo), pseudo);
        QVERIFY(!view->ItemText(0, 2).isEmpty()); // total size
        QCOMPARE(view->ItemText(0, 2), Shell::FormatSize(QStorageInfo::root().bytesTotal()));
    }

    void networkShowsGvfsMount()
    {
        auto view = At("rfNetwork");
        // The shown name is put together from the share and the server in the mount's folder name:
        // server=nas,share=docs reads as "docs на nas".
        const int row = view->RowOf("docs на nas");
        QVERIFY(row >= 0);
        QCOMPARE(view->ItemText(row, 1), QString("SMB"));
        view->OpenItem(row);
        QCOMPARE(view->FolderName(), desktop.Path("run/gvfs/smb-share:server=nas,share=docs"));
    }

    void trashShowsOriginalsAndSurvivesBrokenInfo()
    {
        auto view = At("rfRecycleBin");
        // "old" is a folder; a valid info gives the original name; broken and missing infos
        // leave the name in the Trash; an info without a file shows nothing.
        QCOMPARE(view->ItemNames(), QStringList({"old", "лист.txt", "broken.bin", "orphan.dat"})); // Cyrillic first
        const int letter = view->RowOf("лист.txt");
        QCOMPARE(view->ItemText(letter, 1), QString("/home/user/Листи"));
        QCOMPARE(view->ItemText(letter, 2), QString("05.03.2024 10:20"));
        QCOMPARE(view->ItemText(letter, 3), QString("1 байт"));
        // The row is named after the original file, but its path must lead to the file in the
        // Trash, which is stored as a.txt.
        QCOMPARE(view->ItemPath(letter), QFile::encodeName(desktop.Trash() + "/files/a.txt"));
        const int broken = view->RowOf("broken.bin");
        // Broken info leaves the location and date empty while the row itself stays, so the file
        // can still be reached.
        QCOMPARE(view->ItemText(broken, 1), QString());
        QCOMPARE(view->ItemText(broken, 2), QString());
        QCOMPARE(view->ItemText(view->RowOf("old"), 2), QString("31.12.2023 23:59"));
    }

    // Outside data files are read only when they are regular files: a FIFO in their place
    // never blocks the list.
    void fifoDataFilesNeverBlock_data()
    {
        QTest::addColumn<QString>("which");
        QTest::newRow("trash info") << "trashinfo";
        QTest::newRow("recently-used.xbel") << "xbel";
        QTest::newRow("icon named by a path") << "icon";
    }
    void fifoDataFilesNeverBlock()
    {
        QFETCH(QString, which);
        std::unique_ptr<TShellListView> view;
        if (which == "trashinfo") {
            desktop.Write(desktop.Trash() + "/files/piped.txt", "p");
            const QByteArray info = QFile::encodeName(desktop.Trash() + "/info/piped.txt.trashinfo");
            // The info file belongs to a trashed file by its name plus ".trashinfo", so the FIFO
            // stands exactly where the list looks for the details of piped.txt.
            QVERIFY(::mkfifo(info.constData(), 0644) == 0);
            view = At("rfRecycleBin");
            const int row = view->RowOf("piped.txt");
            QVERIFY(row >= 0);
            QCOMPARE(view->ItemText(row, 1), QString());
            QFile::remove(desktop.Trash() + "/files/piped.txt");
            QVERIFY(::unlink(info.constData()) == 0);
        } else if (which == "xbel") {
            const QByteArray xbel = QFile::encodeName(desktop.RecentFile());
            // The real file has to go first, because mkfifo fails on a name that exists.
            QVERIFY(::unlink(xbel.constData()) == 0 && ::mkfifo(xbel.constData(), 0644) == 0);
            view = At("rfRecent");
            QCOMPARE(view->ItemCount(), 0);
            // The FIFO is removed before the file is written again; opening it for writing would
            // wait for a reader.
            QVERIFY(::unlink(xbel.constData()) == 0);
            desktop.Write(desktop.RecentFile(), desktop.DefaultRecent());
        } else {
            view = At("rfControlPanel");
            const int row = view->RowOf("Ворожий запис");
            QVERIFY(row >= 0);
            view->resize(500, 300);
            view->show();
            QVERIFY(QTest::qWaitForWindowExposed(view.get()));
            (void)view->grab(); // paints the icons
            view->ShowProperties(row);
            QWidget* props = nullptr;
            for (QWidget* w : QApplication::topLevelWidgets()) {
                // The properties window is not handed back, so it is found by its object name
                // among the top-level widgets, and only a visible one counts.
                if (w->objectName() == "ShellProperties" && w->isVisible())
                    props = w;
            }
            QVERIFY(props);
            (void)props->grab();
            QStringList texts;
            for (QLabel* l : props->findChildren<QLabel*>()) {
                // With automatic text format Qt would take the comment for rich text and try to
                // load the image it names, which is the FIFO. Plain text also keeps the tags
                // readable, as the next check expects.
                QVERIFY2(l->textFormat() == Qt::PlainText, qPrintable(l->text()));
                texts << l->text();
            }
            QVERIFY2(texts.join(u'|').contains("<b>жирний</b>"), qPrintable(texts.join(u'|')));
            props->close();
        }
    }

    // A trashed file whose name is not text keeps its original location and date.
    void trashInfoOfNameNotText()
    {
        // Paths here are built and opened as bytes, since a QString could not carry this name to
        // the file system and back.
        const QByteArray files = QFile::encodeName(desktop.Trash() + "/files/");
        const QByteArray info = QFile::encodeName(desktop.Trash() + "/info/");
        const QByteArray name = "\xff\xfe-\xc0.txt";
        const int fd = ::open((files + name).constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
        QVERIFY(fd >= 0);
        ::close(fd);
        // The percent codes give the same three invalid bytes as the file's name, after a folder
        // that decodes to "Папка" in UTF-8.
        const QByteArray text = "[Trash Info]\nPath=/home/user/%D0%9F%D0%B0%D0%BF%D0%BA%D0%B0/%FF%FE-%C0.txt\nDeletionDate=2024-02-02T02:02:00\n";
        const int ifd = ::open((info + name + ".trashinfo").constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
        QVERIFY(ifd >= 0 && ::write(ifd, text.constData(), size_t(text.size())) == text.size());
        ::close(ifd);
        auto view = At("rfRecycleBin");
        // The row is looked up by its shown name, with U+FFFD for the bad bytes, while the path
        // checked below keeps the original bytes.
        const int row = view->RowOf(QString::fromUtf8(name));
        QVERIFY(row >= 0);
        QCOMPARE(view->ItemText(row, 1), QString("/home/user/Папка"));
        QCOMPARE(view->ItemText(row, 2), QString("02.02.2024 02:02"));
        QCOMPARE(view->ItemPath(row), files + name);
        ::unlink((files + name).constData());
        ::unlink((info + name + ".trashinfo").constData());
    }

    void mountFieldsDecoded_data()
    {
        QTest::addColumn<QByteArray>("field");
        QTest::addColumn<QByteArray>("decoded");
        // Three octal digits make one byte: 040 is 32, a blank.
        QTest::newRow("blank") << QByteArray("/media/My\\040Disk") << QByteArray("/media/My Disk");
        QTest::newRow("backslash, tab, newline") << QByteArray("a\\134b\\011c\\012") << QByteArray("a\\b\tc\n");
        // 9 and 8 are not octal digits, so neither group is an escape and the backslashes stay as
        // they are.
        QTest::newRow("not octal digits stay") << QByteArray("x\\09y\\0a8") << QByteArray("x\\09y\\0a8");
        QTest::newRow("cut short at the end") << QByteArray("x\\04") << QByteArray("x\\04");
        // Octal 477 is 4*64 + 7*8 + 7 = 319, which does not fit in a byte, so the text is left
        // alone rather than cut down to a wrong character.
        QTest::newRow("above a byte stays") << QByteArray("\\477") << QByteArray("\\477");
    }
    void mountFieldsDecoded()
    {
        QFETCH(QByteArray, field);
        QFETCH(QByteArray, decoded);
        QCOMPARE(Shell::UnescapeMountField(field), decoded);
    }

    void startMenuByCategory()
    {
        auto view = At("rfCommonStartMenu");
        const QStringList categories = view->ItemNames();
        QVERIFY(categories.contains("Стандартні"));
        QVERIFY(categories.contains("Ігри"));
        QVERIFY(categories.contains("Інші")); // the entry with nonsense categories
        view->OpenItem(view->RowOf("Стандартні"));
        QCOMPARE(view->FolderName(), QString("Стандартні"));
        QCOMPARE(view->Root(), QString("rfCommonStartMenu"));
        const int editor = view->RowOf("Тестовий редактор");
        QVERIFY(editor >= 0);
        QCOMPARE(view->ItemText(editor, 1), QString("Редагує тексти"));
        QCOMPARE(view->ItemPath(editor), QFile::encodeName(desktop.Applications() + "/kvtest-editor.desktop"));
        // Hidden, nameless and garbage entries do not show anywhere.
        const QStringList apps = view->ItemNames();
        QVERIFY(!apps.contains("Прихована програма"));
        QVERIFY(!apps.contains("kvtest-noname.desktop"));
        QVERIFY(!apps.contains("kvtest-garbage.desktop"));
        // RowOf looks in the folder being shown, so the list must go back up before "Інші" can be
        // found.
        view->GoUp();
        QCOMPARE(view->FolderName(), QString("Головне меню"));
        view->OpenItem(view->RowOf("Інші"));
        QVERIFY(view->ItemNames().contains("Дивна програма"));
    }

    void controlPanelHasSettingsOnly()
    {
        auto view = At("rfControlPanel");
        QVERIFY(view->ItemNames().contains("Тестові налаштування"));
        QVERIFY(!view->ItemNames().contains("Тестовий редактор"));
        QCOMPARE(view->ItemText(view->RowOf("Тестові налаштування"), 1), QString("Налаштовує"));
    }

    void autostartIsTheFirstConfigDir()
    {
        auto view = At("rfCommonStartup");
        QCOMPARE(view->FolderName(), desktop.Autostart());
        // A launcher there shows its own name, and still stands for its file.
        QCOMPARE(view->ItemNames(), QStringList({"Тестовий агент"}));
        QCOMPARE(view->ItemPath(0), QFile::encodeName(desktop.Autostart() + "/kvtest-agent.desktop"));
    }

    // The installed fonts, one item per face, named by family and style.
    void fontsOnePerFace()
    {
        auto view = At("rfFonts");
        QVERIFY2(view->ItemCount() > 0, "fontconfig lists no fonts on this machine");
        Shell::Location fonts;
        // Resolves the same root name the view was given, so the listing can be read directly and
        // its face numbers compared, which the view's texts do not show.
        QVERIFY(Shell::Resolve("rfFonts", fonts));
        const Shell::Listing listing = Shell::Read(fonts, false);
        QCOMPARE(int(listing.items.size()), view->ItemCount());
        // A font file may hold several faces, so the file alone may repeat; only file and face
        // together must be unique.
        QSet<QPair<QByteArray, int>> faces;
        QMap<QByteArray, QString> names; // file name -> item name, for the plain checks below
        for (const Shell::Item& item : listing.items) {
            QVERIFY(item.detail > 0);
            // The detail number counts from 1, and the check above keeps 0 from turning into an
            // index of -1.
            const int face = listing.details[item.detail - 1].face;
            QVERIFY2(!faces.contains({item.Bytes(), face}), item.Bytes().constData());
            faces.insert({item.Bytes(), face});
            QVERIFY(QFile::exists(QFile::decodeName(item.Bytes())));
            // Keyed by file name alone, so a later face or a file of the same name elsewhere
            // replaces the earlier one.
            names[QFileInfo(QFile::decodeName(item.Bytes())).fileName().toUtf8()] = item.Name();
        }
        for (int i = 0; i < view->ItemCount(); ++i)
            QCOMPARE(view->ItemText(i, 2), QFileInfo(QFile::decodeName(view->ItemPath(i))).fileName());
        // Only the checks by exact name need DejaVu; those above have already run on whatever
        // fonts are installed.
        if (!names.contains("DejaVuSans.ttf"))
            QSKIP("the DejaVu fonts are not installed here");
        // "Book" is DejaVu's plain style: the family alone. Other styles follow the family.
        QCOMPARE(names["DejaVuSans.ttf"], QString("DejaVu Sans"));
        QCOMPARE(names["DejaVuSans-Bold.ttf"], QString("DejaVu Sans Bold"));
        QCOMPARE(names["DejaVuSansMono-BoldOblique.ttf"], QString("DejaVu Sans Mono Bold Oblique"));
        if (names.contains("DejaVuSansCondensed-Bold.ttf")) // a family with two names: the first, then the style
            QCOMPARE(names["DejaVuSansCondensed-Bold.ttf"], QString("DejaVu Sans Condensed Bold"));
    }

    void printersResolveEvenWithoutAny()
    {
        auto view = At("rfPrinters");
        QCOMPARE(view->FolderName(), QString("Принтери"));
        QCOMPARE(view->ItemCount(), QPrinterInfo::availablePrinters().size());
        // The list comes from the print support module, which must be found and loaded.
        QString why;
        // An empty list alone does not tell a machine without printers from a module that failed
        // to load, so the reason is asked for as text.
        Shell::ListPrinters(&why);
        QVERIFY2(why.isEmpty(), qPrintable(why));
    }

    void recentNewestFirstExistingOnly()
    {
        // Written afresh so that the result does not depend on what an earlier test left in the
        // file.
        desktop.Write(desktop.RecentFile(), desktop.DefaultRecent());
        auto view = At("rfRecent");
        QCOMPARE(view->ItemNames(), QStringList({"звіт 10.txt", "звіт 9.txt"}));
        QCOMPARE(view->ItemText(0, 1), desktop.Documents());
        QVERIFY(view->ItemText(0, 2).startsWith("01.02.2024"));
    }

    void recentFromDamagedXbel_data()
    {
        QTest::addColumn<QByteArray>("xbel");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("not xml") << QByteArray("\x89PNG\r\n\x1a\n garbage <<<") << QStringList();
        QTest::newRow("empty") << QByteArray() << QStringList();
        QTest::newRow("no href") << QByteArray("<xbel><bookmark visited=\"2024-01-01T00:00:00Z\"/></xbel>") << QStringList();
        // This bookmark has no visited date and the root element is left open, yet the file it
        // names must still be listed.
        const QByteArray good = "<xbel><bookmark href=\"" + QUrl::fromLocalFile(desktop.Documents() + "/звіт 9.txt").toEncoded() + "\"/>";
        QTest::newRow("truncated keeps what came first") << good + "<bookmark href=\"file:///x" << QStringList{"звіт 9.txt"};
        // The paths name a file that exists on an ordinary system, so a reader that ignored the
        // scheme, or took the relative address as a path from the root, would list it.
        QTest::newRow("remote and relative urls") << QByteArray("<xbel><bookmark href=\"sftp://h/etc/passwd\"/><bookmark href=\"etc/passwd\"/></xbel>") << QStringList();
    }
    void recentFromDamagedXbel()
    {
        QFETCH(QByteArray, xbel);
        QFETCH(QStringList, names);
        desktop.Write(desktop.RecentFile(), xbel);
        auto view = At("rfRecent");
        QCOMPARE(view->ItemNames(), names);
        desktop.Write(desktop.RecentFile(), desktop.DefaultRecent());
    }
};

// The QApplication is created inside this main, after the static desktop and the entry with the
// FIFO icon are in place.
QTEST_MAIN(TestShellFolders)
#include "test_shell_folders.moc"
