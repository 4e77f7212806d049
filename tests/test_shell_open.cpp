// Opening files with the desktop's applications (through GIO, with fake applications that note
// what they were started for), launchers shown by their own names, and fonts one item per face
// (from a font folder of our own, with a collection file).
#include "Dialogs.h"
#include "Exception.h"
#include "FakeDesktop.h"
#include "ShellNamespace.h"
#include "ShellOps.h"
#include "ShellSeams.h"
#include "TShellListView.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QScopeGuard>
#include <QThread>
#include <QTest>
#include <QtEndian>

#include <atomic>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

static FakeDesktop desktop; // before GLib, fontconfig or Qt read the environment

namespace {

QByteArray Bytes(const QString& s) { return QFile::encodeName(s); }

QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A font collection (.ttc) holding the given TrueType fonts: their tables copied after the
// collection's header and directories, each directory pointing at its own copies.
QByteArray MakeCollection(const QList<QByteArray>& fonts)
{
    auto u16 = [](const QByteArray& b, qsizetype at) { return qFromBigEndian<quint16>(b.constData() + at); };
    auto u32 = [](const QByteArray& b, qsizetype at) { return qFromBigEndian<quint32>(b.constData() + at); };
    auto put32 = [](QByteArray& b, quint32 v) {
        char c[4];
        qToBigEndian(v, c);
        b.append(c, 4);
    };
    QByteArray head = "ttcf";
    put32(head, 0x00010000);
    put32(head, quint32(fonts.size()));
    QList<qsizetype> dirOffsets;
    qsizetype at = 12 + 4 * fonts.size();
    for (const QByteArray& f : fonts) {
        dirOffsets << at;
        at += 12 + 16 * u16(f, 4);
    }
    const qsizetype dataStart = at;
    for (const qsizetype o : dirOffsets)
        put32(head, quint32(o));
    QByteArray dirs, data;
    for (const QByteArray& f : fonts) {
        const int tables = u16(f, 4);
        dirs += f.left(12);
        for (int t = 0; t < tables; ++t) {
            const qsizetype rec = 12 + 16 * t;
            const quint32 offset = u32(f, rec + 8), length = u32(f, rec + 12);
            dirs += f.mid(rec, 8); // tag, checksum
            put32(dirs, quint32(dataStart + data.size()));
            put32(dirs, length);
            data += f.mid(offset, length);
            while (data.size() % 4)
                data += '\0';
        }
    }
    return head + dirs + data;
}

const char* const kDejaVu = "/usr/share/fonts/truetype/dejavu/";

// Made before GIO and fontconfig first look: fake applications for some types, each noting
// "<what> <path>" in one log, and a font folder that is all fontconfig sees.
struct Fixture {
    QString log = desktop.Path(QStringLiteral("opened.log"));
    QString fonts = desktop.Path(QStringLiteral("fonts"));
    bool haveFonts = false;

    Fixture()
    {
        const QString recorder = desktop.Path(QStringLiteral("bin/kvtest-record"));
        desktop.Write(recorder, "#!/bin/sh\nprintf '%s %s\\n' \"$1\" \"$2\" >> '" + Bytes(log) + "'\n");
        ::chmod(Bytes(recorder).constData(), 0755);
        auto app = [&](const char* id, const char* type, const QByteArray& what, const QByteArray& extra = {}) {
            desktop.Write(desktop.Applications() + u'/' + QLatin1String(id),
                          "[Desktop Entry]\nType=Application\nName=" + QByteArray(id) + "\nNoDisplay=true\nMimeType=" + type
                              + ";\nExec=\"" + Bytes(recorder) + "\" " + what + " %f\n" + extra);
        };
        app("kvtest-pictures.desktop", "image/png", "picture");
        app("kvtest-fonts.desktop", "font/ttf", "font");
        // Its working folder is missing: starting it fails.
        app("kvtest-broken.desktop", "image/gif", "broken", "Path=/nonexistent/kvtest-folder\n");
        desktop.Write(QStringLiteral("home/.config/mimeapps.list"),
                      "[Default Applications]\ntext/plain=kvtest-viewer.desktop\nimage/png=kvtest-pictures.desktop\n"
                      "font/ttf=kvtest-fonts.desktop\nimage/gif=kvtest-broken.desktop\n");

        const QByteArray sans = ReadAll(QString::fromLatin1(kDejaVu) + "DejaVuSans.ttf");
        const QByteArray bold = ReadAll(QString::fromLatin1(kDejaVu) + "DejaVuSans-Bold.ttf");
        const QByteArray serif = ReadAll(QString::fromLatin1(kDejaVu) + "DejaVuSerif.ttf");
        haveFonts = !sans.isEmpty() && !bold.isEmpty() && !serif.isEmpty();
        if (haveFonts) {
            desktop.Write(fonts + "/pair.ttc", MakeCollection({sans, bold}));
            desktop.Write(fonts + "/serif.ttf", serif);
            const QString conf = desktop.Path(QStringLiteral("fonts.conf"));
            desktop.Write(conf, "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n<dir>" + Bytes(fonts)
                                    + "</dir>\n<cachedir>" + Bytes(desktop.Path(QStringLiteral("fc-cache"))) + "</cachedir>\n</fontconfig>\n");
            qputenv("FONTCONFIG_FILE", Bytes(conf));
        }
    }
    // The lines of the log, each "<what> <path>".
    QList<QByteArray> Opened() const
    {
        QList<QByteArray> lines = ReadAll(log).split('\n');
        lines.removeAll(QByteArray());
        return lines;
    }
};
Fixture fixture;

} // namespace

class TestShellOpen : public QObject {
    Q_OBJECT

    QStringList m_boxes;

    QString Folder()
    {
        static int n = 0;
        const QString dir = desktop.Path(QStringLiteral("scratch/%1").arg(++n));
        QDir().mkpath(dir);
        return dir;
    }

private slots:
    void initTestCase()
    {
        SetMessageHook([this](const TMsgRecord& r) { m_boxes << r.text; });
    }
    void init() { m_boxes.clear(); }

    // A file opens with the default application for its content type, started through GIO; when
    // it cannot, the box says why, and nothing is started.
    void opensWithTheDefaultApplication_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QByteArray>("logged"); // what the application notes, empty: none starts
        QTest::addColumn<QString>("error");     // the box's reason, empty: no box
        const QByteArray png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
        QTest::newRow("picture") << QByteArray("фото.png") << png << QByteArray("picture") << QString();
        QTest::newRow("name that is not UTF-8") << QByteArray("\xff\xfe-знімок.png") << png << QByteArray("picture") << QString();
        QTest::newRow("type by content, no extension") << QByteArray("picture") << png << QByteArray("picture") << QString();
        QTest::newRow("no application for the type") << QByteArray("копія.bak") << QByteArray("x")
                                                     << QByteArray() << QString("немає програми для файлів типу «резервна копія»");
        QTest::newRow("the application cannot start") << QByteArray("анімація.gif") << QByteArray("GIF89a")
                                                      << QByteArray() << QString("робочої папки програми немає або до неї немає доступу");
    }
    void opensWithTheDefaultApplication()
    {
        QFETCH(QByteArray, name);
        QFETCH(QByteArray, content);
        QFETCH(QByteArray, logged);
        QFETCH(QString, error);
        const QString dir = Folder();
        const QByteArray path = Bytes(dir) + '/' + name;
        const int fd = ::open(path.constData(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
        QVERIFY(fd >= 0);
        QCOMPARE(::write(fd, content.constData(), size_t(content.size())), ssize_t(content.size()));
        ::close(fd);
        const int before = fixture.Opened().size();
        TShellListView v;
        v.setRoot(dir);
        QCOMPARE(v.ItemCount(), 1);
        QCOMPARE(v.ItemPath(0), path);
        v.OpenItem(0);
        if (error.isEmpty()) {
            QVERIFY2(m_boxes.isEmpty(), qPrintable(m_boxes.join(u'\n')));
            QTRY_COMPARE_WITH_TIMEOUT(fixture.Opened().size(), before + 1, 20000);
            QCOMPARE(fixture.Opened().last(), logged + ' ' + path);
        } else {
            QCOMPARE(m_boxes.size(), 1);
            QVERIFY2(m_boxes[0].startsWith("Не вдалося відкрити " + Shell::Quoted(v.ItemNames()[0]) + ": "), qPrintable(m_boxes[0]));
            QVERIFY2(m_boxes[0].contains(error), qPrintable(m_boxes[0]));
            QTest::qWait(200);
            QCOMPARE(fixture.Opened().size(), before);
        }
    }

    // A desktop entry is never handed to the default opener, even under another name: it could
    // run. It opens as the text it is.
    void desktopEntryByContentOpensAsText()
    {
        const QString dir = Folder();
        const QString file = dir + "/notes";
        const QString mark = dir + "/ran";
        desktop.Write(file, "[Desktop Entry]\nType=Application\nName=Notes\nExec=touch " + Bytes(mark) + "\n");
        QVERIFY(::chmod(Bytes(file).constData(), 0755) == 0);
        const int viewed = desktop.ViewerOpened().size();
        TShellListView v;
        v.setRoot(dir);
        v.OpenItem(v.RowOf("notes"));
        QVERIFY2(m_boxes.isEmpty(), qPrintable(m_boxes.join(u'\n')));
        QTRY_COMPARE_WITH_TIMEOUT(desktop.ViewerOpened().size(), viewed + 1, 20000);
        QCOMPARE(desktop.ViewerOpened().last(), file);
        QTest::qWait(200);
        QVERIFY(!QFile::exists(mark));
    }

    void withoutGioEveryOpeningSaysSo()
    {
        const QString dir = Folder();
        desktop.Write(dir + "/a.png", "x");
        desktop.Write(dir + "/b.txt", "x");
        TShellListView v;
        v.setRoot(dir);
        Shell::Gio::SetMissingForTests("libgio-2.0.so.0: cannot open shared object file");
        auto restore = qScopeGuard([] { Shell::Gio::SetMissingForTests({}); });
        v.OpenItem(v.RowOf("a.png"));
        v.OpenItem(v.RowOf("b.txt"));
        QCOMPARE(m_boxes.size(), 2);
        for (const QString& box : m_boxes)
            QVERIFY2(box.contains("бібліотека GIO недоступна (libgio-2.0.so.0: cannot open shared object file)"), qPrintable(box));
    }

    // A desktop entry on the desktop or in an autostart folder shows its own name and icon; one
    // that cannot be read as such shows its file name.
    void launchersShowTheirNames_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("content"); // "link:", "fifo", or the entry itself
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("icon");
        const QByteArray head = "[Desktop Entry]\nType=Application\nExec=true\n";
        QTest::newRow("Ukrainian name") << "org.kvtest.Editor.desktop"
                                        << head + "Name=Text Editor\nName[uk]=Текстовий редактор\nName[de]=Texteditor\nIcon=accessories-text-editor\n"
                                        << "Текстовий редактор" << "accessories-text-editor";
        QTest::newRow("Ukrainian name of Ukraine") << "org.kvtest.Regional.desktop" << head + "Name=Regional\nName[ru]=Региональный\nName[uk_UA]=Регіональна\n"
                                                  << "Регіональна" << "";
        QTest::newRow("default name") << "org.kvtest.Plain.desktop" << head + "Name=Plain Tool\nName[fr]=Outil\n" << "Plain Tool" << "";
        QTest::newRow("icon by path") << "pic.desktop" << head + "Name=Picture\nIcon=/usr/share/pixmaps/kvtest.png\n"
                                      << "Picture" << "/usr/share/pixmaps/kvtest.png";
        QTest::newRow("control characters and direction overrides")
            << "spoof.desktop" << head + "Name=Two\\nLines \xe2\x80\xaetxt.exe\n" << "Two Lines txt.exe" << "";
        QTest::newRow("link to an entry") << "linked.desktop" << QByteArray("link:target.entry") << "Linked" << "";
        QTest::newRow("dangling link") << "dangling.desktop" << QByteArray("link:nowhere") << "dangling.desktop" << "";
        QTest::newRow("FIFO") << "fifo.desktop" << QByteArray("fifo") << "fifo.desktop" << "";
        QTest::newRow("not an entry") << "broken.desktop" << QByteArray("\x01\x02 garbage Name=Evil\n") << "broken.desktop" << "";
        QTest::newRow("no name") << "nameless.desktop" << head << "nameless.desktop" << "";
        QTest::newRow("another group only") << "other.desktop" << QByteArray("[Other]\nName=Other\n") << "other.desktop" << "";
        // 254 letters, then characters outside the BMP: cut whole, never half of one.
        QTest::newRow("long name") << "long.desktop" << head + "Name=" + QByteArray(254, 'a') + QByteArray("\xf0\x9f\x98\x80").repeated(4) + "\n"
                                   << QString(254, u'a') + u'…' << "";
        QTest::newRow("huge") << "huge.desktop" << head + "Name=Huge\nComment=" + QByteArray(200000, 'x') + "\n" << "huge.desktop" << "";
    }
    void launchersShowTheirNames()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, content);
        QFETCH(QString, shown);
        QFETCH(QString, icon);
        for (const QString& where : {desktop.Desktop(), desktop.Autostart(), desktop.Home() + "/.config/autostart"}) {
            const QString path = where + u'/' + file;
            QDir().mkpath(where);
            auto cleanup = qScopeGuard([&] {
                QFile::remove(path);
                QFile::remove(where + "/target.entry");
            });
            if (content.startsWith("link:")) {
                desktop.Write(where + "/target.entry", "[Desktop Entry]\nType=Application\nName=Linked\nExec=true\n");
                QVERIFY(::symlink(content.mid(5).constData(), Bytes(path).constData()) == 0);
            } else if (content == "fifo") {
                QVERIFY(::mkfifo(Bytes(path).constData(), 0644) == 0);
            } else {
                desktop.Write(path, content);
            }
            // The desktop as the namespace's root, and each folder as a plain path.
            for (const QString& root : {where == desktop.Desktop() ? QString("rfDesktop") : QString(), where}) {
                if (root.isEmpty())
                    continue;
                TShellListView v;
                v.setRoot(root);
                const int row = v.RowOf(shown);
                QVERIFY2(row >= 0, qPrintable(root + ": " + v.ItemNames().join(u'|')));
                QCOMPARE(v.ItemPath(row), Bytes(path));
                QVERIFY2(!v.ItemNames().contains(file) || file == shown, qPrintable(v.ItemNames().join(u'|')));
            }
            Shell::Location loc;
            QVERIFY(Shell::Resolve(where, loc));
            const Shell::Listing listing = Shell::Read(loc, false);
            const auto it = std::find_if(listing.items.begin(), listing.items.end(), [&](const Shell::Item& i) { return i.Name() == shown; });
            QVERIFY(it != listing.items.end());
            const Shell::Detail* detail = it->detail ? &listing.details[it->detail - 1] : nullptr;
            QCOMPARE(detail ? detail->icon : QString(), icon);
        }
    }

    // The launcher's own picture is the one the list draws.
    void launcherIconIsDrawn()
    {
        const QString picture = desktop.Path("kvtest-red.png");
        QImage red(32, 32, QImage::Format_RGB32);
        red.fill(Qt::red);
        QVERIFY(red.save(picture));
        const QString file = desktop.Desktop() + "/kvtest-red.desktop";
        desktop.Write(file, "[Desktop Entry]\nType=Application\nName=Червоний\nName[uk]=Червона програма\nExec=true\nIcon=" + Bytes(picture) + "\n");
        auto cleanup = qScopeGuard([&] { QFile::remove(file); });
        TShellListView v;
        v.resize(480, 320);
        v.setRoot("rfDesktop");
        const int row = v.RowOf("Червона програма");
        QVERIFY(row >= 0);
        const QIcon icon = v.View()->model()->index(row, 0).data(Qt::DecorationRole).value<QIcon>();
        QCOMPARE(icon.pixmap(32, 32).toImage().pixelColor(16, 16), QColor(Qt::red));
        // Typed by its file's name, as a desktop entry in any other folder is.
        const int typeColumn = v.ColumnTitles().indexOf("Тип");
        QVERIFY(typeColumn > 0);
        const QString plainDir = Folder();
        desktop.Write(plainDir + "/other.desktop", "[Desktop Entry]\nName=Other\n");
        TShellListView other;
        other.setRoot(plainDir);
        QCOMPARE(v.ItemText(row, typeColumn), other.ItemText(0, typeColumn));
        // A plain file's icon is not taken for it.
        const QIcon plain = v.View()->model()->index(v.RowOf("readme.txt"), 0).data(Qt::DecorationRole).value<QIcon>();
        QVERIFY(plain.pixmap(32, 32).toImage().pixelColor(16, 16) != QColor(Qt::red));
        if (qEnvironmentVariableIsSet("KV_TEST_OUTPUT")) {
            QDir().mkpath(qEnvironmentVariable("KV_TEST_OUTPUT"));
            v.show();
            QVERIFY(QTest::qWaitForWindowExposed(&v));
            v.grab().save(qEnvironmentVariable("KV_TEST_OUTPUT") + QStringLiteral("/shell_open_desktop_launcher.png"));
        }
    }

    // Other folders show desktop entries by their file names.
    void launcherNamesOnlyWhereLaunchersLive()
    {
        const QString dir = Folder();
        desktop.Write(dir + "/tool.desktop", "[Desktop Entry]\nType=Application\nName=Tool\nExec=true\n");
        TShellListView v;
        v.setRoot(dir);
        QCOMPARE(v.ItemNames(), QStringList({"tool.desktop"}));
    }

    // Renaming a launcher renames its file, which keeps showing the launcher's name; the editor
    // starts with the file's name.
    void renamingALauncherRenamesItsFile()
    {
        const QString file = desktop.Desktop() + "/kvtest-rename.desktop";
        desktop.Write(file, "[Desktop Entry]\nType=Application\nName=Перейменовуваний\nExec=true\n");
        auto cleanup = qScopeGuard([&] {
            QFile::remove(file);
            QFile::remove(desktop.Desktop() + "/renamed.desktop");
            QFile::remove(desktop.Desktop() + "/renamed.txt");
        });
        TShellListView v;
        v.setRoot("rfDesktop");
        int row = v.RowOf("Перейменовуваний");
        QVERIFY(row >= 0);
        QCOMPARE(v.View()->model()->index(row, 0).data(Qt::EditRole).toString(), QString("kvtest-rename.desktop"));
        QVERIFY(v.RenameItem(row, "renamed.desktop"));
        QVERIFY(!QFile::exists(file));
        QVERIFY(QFile::exists(desktop.Desktop() + "/renamed.desktop"));
        row = v.RowOf("Перейменовуваний");
        QVERIFY(row >= 0);
        QCOMPARE(v.ItemPath(row), Bytes(desktop.Desktop() + "/renamed.desktop"));
        // No longer an entry by its name: it shows as the file it has become.
        QVERIFY(v.RenameItem(row, "renamed.txt"));
        QVERIFY(v.RowOf("renamed.txt") >= 0);
        QCOMPARE(v.RowOf("Перейменовуваний"), -1);
        QVERIFY(m_boxes.isEmpty());
    }

    // Opening a launcher by its shown name keeps the trust rule: a trusted one runs, a link to
    // one opens as text.
    void openingALauncherKeepsTheTrustRule()
    {
        const QString mark = desktop.Path("launcher-ran");
        const QString real = desktop.Desktop() + "/kvtest-run.desktop";
        const QString link = desktop.Desktop() + "/kvtest-link.desktop";
        desktop.Write(real, "[Desktop Entry]\nType=Application\nName=Запускач\nExec=touch " + Bytes(mark) + "\n");
        QVERIFY(::chmod(Bytes(real).constData(), 0755) == 0);
        const QString other = desktop.Path("elsewhere.desktop");
        desktop.Write(other, "[Desktop Entry]\nType=Application\nName=Посилання\nExec=touch " + Bytes(mark) + "-link\n");
        QVERIFY(::chmod(Bytes(other).constData(), 0755) == 0);
        QVERIFY(::symlink(Bytes(other).constData(), Bytes(link).constData()) == 0);
        auto cleanup = qScopeGuard([&] {
            QFile::remove(real);
            QFile::remove(link);
        });
        TShellListView v;
        v.setRoot("rfDesktop");
        v.OpenItem(v.RowOf("Запускач"));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(mark), 20000);
        const int viewed = desktop.ViewerOpened().size();
        v.OpenItem(v.RowOf("Посилання"));
        QVERIFY2(m_boxes.isEmpty(), qPrintable(m_boxes.join(u'\n')));
        QTRY_COMPARE_WITH_TIMEOUT(desktop.ViewerOpened().size(), viewed + 1, 20000);
        QCOMPARE(desktop.ViewerOpened().last(), link);
        QVERIFY(!QFile::exists(mark + "-link"));
    }

    // Nothing that lies in a trash folder runs, at any depth and by whatever path or view it is
    // reached: where the file is decides. A trusted launcher (0755, the user's own) opens as text.
    void nothingInATrashLaunches_data()
    {
        QTest::addColumn<QString>("folder"); // where the launcher lies, relative to the fake root
        QTest::addColumn<QString>("root");   // what the list is set to ("" for the folder itself)
        QTest::addColumn<QString>("via");    // a folder of the list to open on the way ("" for none)
        const QString home = "home/.local/share/Trash/files";
        const QString uid = QString::number(::getuid());
        QTest::newRow("Trash, a trashed folder, its launcher") << home + "/kit" << "rfRecycleBin" << "kit";
        QTest::newRow("the Trash's files folder browsed by path") << home << "" << "";
        QTest::newRow("deep in a trashed folder, by path") << home + "/kit/a/b" << "" << "";
        QTest::newRow("a volume's .Trash-uid") << "volume/.Trash-" + uid + "/files/kit" << "" << "";
        QTest::newRow("a volume's .Trash/uid") << "volume/.Trash/" + uid + "/files" << "" << "";
        QTest::newRow("through a link to the Trash") << "@home/.local/share/Trash/files/kit" << "" << "";
    }
    void nothingInATrashLaunches()
    {
        QFETCH(QString, folder);
        QFETCH(QString, root);
        QFETCH(QString, via);
        const bool link = folder.startsWith(u'@');
        const QString real = desktop.Path(link ? folder.mid(1) : folder);
        const QString mark = desktop.Path("trash-launcher-ran");
        const QString file = real + "/inner.desktop";
        desktop.Write(file, "[Desktop Entry]\nType=Application\nName=Inner\nExec=touch " + Bytes(mark) + "\n");
        QVERIFY(::chmod(Bytes(file).constData(), 0755) == 0);
        QString shown = real;
        if (link) {
            shown = desktop.Path("to-trash");
            QVERIFY(::symlink(Bytes(real).constData(), Bytes(shown).constData()) == 0);
        }
        auto cleanup = qScopeGuard([&] {
            QFile::remove(file);
            QFile::remove(desktop.Path("to-trash"));
        });
        TShellListView v;
        v.setRoot(root.isEmpty() ? shown : root);
        if (!via.isEmpty()) {
            v.OpenItem(v.RowOf(via));
            QVERIFY2(m_boxes.isEmpty(), qPrintable(m_boxes.join(u'\n')));
        }
        const int row = v.RowOf("inner.desktop");
        QVERIFY2(row >= 0, qPrintable(v.ItemNames().join(u'|')));
        const int viewed = desktop.ViewerOpened().size();
        v.OpenItem(row);
        QVERIFY2(m_boxes.isEmpty(), qPrintable(m_boxes.join(u'\n')));
        QTRY_COMPARE_WITH_TIMEOUT(desktop.ViewerOpened().size(), viewed + 1, 20000);
        QTest::qWait(300);
        QVERIFY2(!QFile::exists(mark), "a launcher in a trash folder ran");
        QVERIFY2(Shell::InTrash(Bytes(shown + "/inner.desktop")), qPrintable(shown));
    }

    // Folders that only look like a trash's are no trash: a launcher there keeps the trust rule.
    void trashByPlaceNotByName()
    {
        for (const QString dir : {"scratch/files", "scratch/Trash/files", "scratch/Trash-x/files"}) {
            QDir().mkpath(desktop.Path(dir));
            QVERIFY2(!Shell::InTrash(Bytes(desktop.Path(dir + "/x.desktop"))), qPrintable(dir));
        }
        QVERIFY(!Shell::InTrash(Bytes(desktop.Desktop() + "/x.desktop")));
    }

    // An icon is an absolute path or a plain theme name: a name that climbs out of the theme to a
    // FIFO gets the generic icon, and nothing opens the FIFO (it would block painting for good).
    void iconNameCannotClimbOutOfTheTheme_data()
    {
        QTest::addColumn<QString>("icon");
        QTest::addColumn<QString>("kept");
        const QString evil = desktop.Path("X/evil").mid(1);
        QTest::newRow("climbing out") << QString("../").repeated(40) + evil << "";
        QTest::newRow("a path inside the theme") << "apps/../../" + evil << "";
        QTest::newRow("dot-dot alone") << ".." << "";
        QTest::newRow("a plain theme name") << "kvtest-plain" << "kvtest-plain";
        QTest::newRow("an absolute path (a FIFO: read as a file only)") << "/" + evil + ".png" << "/" + evil + ".png";
    }
    void iconNameCannotClimbOutOfTheTheme()
    {
        QFETCH(QString, icon);
        QFETCH(QString, kept);
        QDir().mkpath(desktop.Path("X"));
        const QByteArray fifo = Bytes(desktop.Path("X/evil.png"));
        if (!QFile::exists(QString::fromUtf8(fifo)))
            QVERIFY(::mkfifo(fifo.constData(), 0644) == 0);
        // A theme of our own, where every lookup happens.
        const QString theme = desktop.Path("icons/kvtest");
        desktop.Write(theme + "/index.theme", "[Icon Theme]\nName=kvtest\nDirectories=48x48/apps\n\n[48x48/apps]\nSize=48\nType=Fixed\n");
        QDir().mkpath(theme + "/48x48/apps");
        QImage plain(48, 48, QImage::Format_RGB32);
        plain.fill(Qt::blue);
        QVERIFY(plain.save(theme + "/48x48/apps/kvtest-plain.png"));
        const QStringList savedPaths = QIcon::themeSearchPaths();
        const QString savedName = QIcon::themeName();
        QIcon::setThemeSearchPaths({desktop.Path("icons")});
        QIcon::setThemeName("kvtest");
        auto restore = qScopeGuard([&] {
            QIcon::setThemeSearchPaths(savedPaths);
            QIcon::setThemeName(savedName);
        });
        // Opening the FIFO for reading is seen from here; the reader is let go at once.
        std::atomic<bool> stop{false}, opened{false};
        std::thread watch([&] {
            while (!stop) {
                const int fd = ::open(fifo.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (fd >= 0) {
                    opened = true;
                    ::close(fd);
                }
                QThread::msleep(20);
            }
        });
        auto join = qScopeGuard([&] {
            stop = true;
            watch.join();
        });
        const QString file = desktop.Desktop() + "/kvtest-icon.desktop";
        desktop.Write(file, "[Desktop Entry]\nType=Application\nName=Значок\nExec=true\nIcon=" + icon.toUtf8() + "\n");
        auto cleanup = qScopeGuard([&] { QFile::remove(file); });
        TShellListView v;
        v.resize(480, 320);
        v.setRoot("rfDesktop");
        const int row = v.RowOf("Значок");
        QVERIFY(row >= 0);
        const QIcon shown = v.View()->model()->index(row, 0).data(Qt::DecorationRole).value<QIcon>();
        const QImage picture = shown.pixmap(48, 48).toImage();
        v.show();
        QVERIFY(QTest::qWaitForWindowExposed(&v));
        v.grab();
        QTest::qWait(100);
        QVERIFY2(!opened, "the FIFO was opened");
        Shell::Launcher launcher;
        QVERIFY(Shell::ParseLauncher(ReadAll(file), launcher));
        QCOMPARE(launcher.icon, kept);
        if (kept == "kvtest-plain")
            QCOMPARE(picture.pixelColor(24, 24), QColor(Qt::blue));
    }

    // Moving to the Trash says why it cannot in our words, not GIO's English.
    void trashErrorsInUkrainian()
    {
        const QString dir = Folder();
        const QByteArray name = QByteArray(250, 'n') + ".txt"; // its info file's name is too long
        desktop.Write(dir + u'/' + QString::fromUtf8(name), "x");
        QString message;
        try {
            Shell::MoveToTrash(Bytes(dir) + '/' + name, "довге");
        } catch (const Exception& e) {
            message = e.Message();
        }
        QVERIFY2(message == "Не вдалося перемістити «довге» до Корзини: ім’я задовге", qPrintable(message));
        QVERIFY(QFile::exists(dir + u'/' + QString::fromUtf8(name)));
    }

    // A trusted launcher that cannot be started says why.
    void brokenLauncherSaysWhy_data()
    {
        QTest::addColumn<QByteArray>("entry");
        QTest::addColumn<QString>("reason");
        QTest::newRow("no command") << QByteArray("Type=Application\n") << "запис програми пошкоджений (немає команди запуску)";
        QTest::newRow("a link, not a program") << QByteArray("Type=Link\nURL=https://example.org/\n") << "запис описує не програму (тип «Link»)";
        QTest::newRow("no type") << QByteArray("Exec=true\n") << "запис програми пошкоджений."; // the box ends it
    }
    void brokenLauncherSaysWhy()
    {
        QFETCH(QByteArray, entry);
        QFETCH(QString, reason);
        const QString file = desktop.Desktop() + "/kvtest-broken.desktop";
        desktop.Write(file, "[Desktop Entry]\nName=Зламаний\n" + entry);
        QVERIFY(::chmod(Bytes(file).constData(), 0755) == 0);
        auto cleanup = qScopeGuard([&] { QFile::remove(file); });
        TShellListView v;
        v.setRoot("rfDesktop");
        v.OpenItem(v.RowOf("Зламаний"));
        QCOMPARE(m_boxes.size(), 1);
        QVERIFY2(m_boxes[0] == "Не вдалося запустити «Зламаний»: " + reason, qPrintable(m_boxes[0]));
    }

    // Fonts: one item per face, a collection giving one per font it holds, named by family and
    // style (the plain style by the family alone).
    void fontsOnePerFace()
    {
        if (!fixture.haveFonts)
            QSKIP("the DejaVu fonts are not installed here");
        TShellListView v;
        v.setViewStyle(TShellListView::vsReport);
        v.setRoot("rfFonts");
        QCOMPARE(v.ItemNames(), QStringList({"DejaVu Sans", "DejaVu Sans Bold", "DejaVu Serif"}));
        const QByteArray ttc = Bytes(fixture.fonts + "/pair.ttc");
        QCOMPARE(v.ItemPath(0), ttc);
        QCOMPARE(v.ItemPath(1), ttc);
        QCOMPARE(v.ItemPath(2), Bytes(fixture.fonts + "/serif.ttf"));
        QCOMPARE(v.ItemText(1, 1), QString("Bold"));
        QCOMPARE(v.ItemText(1, 2), QString("pair.ttc"));
        Shell::Location fonts;
        QVERIFY(Shell::Resolve("rfFonts", fonts));
        const Shell::Listing listing = Shell::Read(fonts, false);
        QList<int> faces;
        for (const Shell::Item& item : listing.items)
            faces << listing.details[item.detail - 1].face;
        QCOMPARE(faces, QList<int>({0, 1, 0}));
        if (qEnvironmentVariableIsSet("KV_TEST_OUTPUT")) {
            QDir().mkpath(qEnvironmentVariable("KV_TEST_OUTPUT"));
            v.resize(576, 200);
            v.show();
            QVERIFY(QTest::qWaitForWindowExposed(&v));
            v.grab().save(qEnvironmentVariable("KV_TEST_OUTPUT") + QStringLiteral("/shell_open_fonts.png"));
        }
    }

    // A font opens in the desktop's font viewer; where there is none for its type, the box says so.
    void fontsOpenInTheFontViewer()
    {
        if (!fixture.haveFonts)
            QSKIP("the DejaVu fonts are not installed here");
        TShellListView v;
        v.setRoot("rfFonts");
        const int before = fixture.Opened().size();
        v.OpenItem(v.RowOf("DejaVu Serif"));
        QVERIFY2(m_boxes.isEmpty(), qPrintable(m_boxes.join(u'\n')));
        QTRY_COMPARE_WITH_TIMEOUT(fixture.Opened().size(), before + 1, 20000);
        QCOMPARE(fixture.Opened().last(), "font " + Bytes(fixture.fonts + "/serif.ttf"));
        // Nothing here views collections.
        v.OpenItem(v.RowOf("DejaVu Sans Bold"));
        QCOMPARE(m_boxes.size(), 1);
        QVERIFY2(m_boxes[0] == "Не вдалося відкрити «DejaVu Sans Bold»: немає програми для перегляду шрифтів.", qPrintable(m_boxes[0]));
        QTest::qWait(200);
        QCOMPARE(fixture.Opened().size(), before + 1);
    }
};

QTEST_MAIN(TestShellOpen)
#include "test_shell_open.moc"
