// The Trash's commands: restoring, deleting for good and emptying, on a fake home and fake
// volumes; the trash folders of other volumes and their safety checks; what the list offers.
#include "AsNobody.h"
#include "Dialogs.h"
#include "Exception.h"
#include "ShellNamespace.h"
#include "ShellSeams.h"
#include "TestSeams.h"
#include "TShellListView.h"
#include "ShellOps.h"
#include "TrashOps.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QAbstractButton>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>
#include <QTemporaryDir>
#include <QRegularExpression>
#include <QTest>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>

#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Shell;

namespace {

// The user that AsNobody stands for; it also becomes the owner of the trash folder that has to be
// refused as another user's.
constexpr uid_t kNobody = AsNobody::kNobody;

// What a tree holds: relative path -> "f:<data>", "d", "l:<target>".
using Snapshot = std::map<QByteArray, QByteArray>;

// Adds what lies under root + rel to out, with paths that start with a slash, such as
// "/files/a.txt". Entries are looked at with lstat, so a link is recorded and not followed. A
// folder that cannot be opened is listed without its contents, so snapshots are taken outside the
// blocks that run as another user. Rights and times are not recorded.
void Walk(const QByteArray& root, const QByteArray& rel, Snapshot& out)
{
    DIR* d = ::opendir((root + rel).constData());
    if (!d)
        return;
    while (const dirent* e = ::readdir(d)) {
        const QByteArray name = e->d_name;
        if (name == "." || name == "..")
            continue;
        const QByteArray path = rel + '/' + name;
        const QByteArray full = root + path;
        struct stat st;
        if (::lstat(full.constData(), &st) != 0)
            continue;
        if (S_ISDIR(st.st_mode)) {
            out[path] = "d";
            Walk(root, path, out);
        } else if (S_ISLNK(st.st_mode)) {
            char buf[4096];
            const ssize_t n = ::readlink(full.constData(), buf, sizeof buf);
            // readlink adds no closing zero, so the length it returns is used; a failure gives -1,
            // which counts as an empty target.
            out[path] = "l:" + QByteArray(buf, int(qMax<ssize_t>(n, 0)));
        } else {
            QByteArray data;
            // Without O_NONBLOCK, opening a named pipe for reading would wait for a writer.
            const int fd = ::open(full.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            char buf[4096];
            // A file that could not be opened skips the loop and is recorded as "f:" with no data.
            for (ssize_t n; fd >= 0 && (n = ::read(fd, buf, sizeof buf)) > 0;)
                data.append(buf, n);
            if (fd >= 0)
                ::close(fd);
            out[path] = "f:" + data;
        }
    }
    ::closedir(d);
}

// Nothing lies in the folder at dir (which may itself be there or not).
bool HoldsNothing(const Snapshot& s, const QByteArray& dir)
{
    // The added slash leaves out the folder's own entry and also names that merely begin alike:
    // for "/files", neither "/files" nor "/files2" counts, while "/files/a" does.
    return std::none_of(s.begin(), s.end(), [&](const auto& kv) { return kv.first.startsWith(dir + '/'); });
}

Snapshot Tree(const QByteArray& root)
{
    Snapshot s;
    Walk(root, "", s);
    return s;
}

// The entry at a prefix (key "") and what is under it, with the prefix taken off.
Snapshot Under(const Snapshot& s, const QByteArray& prefix)
{
    // Lets an item be compared at two places: with the prefix "/files/tree", the key
    // "/files/tree/sub" becomes "/sub", the same as after a restore to "/docs/Проєкт". An empty
    // result means that nothing is at the prefix.
    Snapshot out;
    for (const auto& [k, v] : s) {
        if (k == prefix || k.startsWith(prefix + '/'))
            out[k.mid(prefix.size())] = v;
    }
    return out;
}

// Makes the folders that are missing and replaces an old file's contents. A failed QVERIFY marks
// the test as failed but returns from this helper only, so the caller goes on.
void WriteFile(const QByteArray& path, const QByteArray& data)
{
    QDir().mkpath(QFile::decodeName(path.left(path.lastIndexOf('/'))));
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    QVERIFY(fd >= 0);
    QCOMPARE(::write(fd, data.constData(), size_t(data.size())), ssize_t(data.size()));
    ::close(fd);
}

// A fake home (XDG_DATA_HOME) with its Trash, and fake volume tops, all in one temporary folder.
class Fixture {
public:
    Fixture()
    {
        m_saved = qgetenv("XDG_DATA_HOME");
        root = QFile::encodeName(m_dir.path());
        ::chmod(root.constData(), 0755);
        // The data home is set before a test calls the trash code, so the home trash is the one in
        // the temporary folder and the user's own is left alone.
        qputenv("XDG_DATA_HOME", root + "/data");
        home = root + "/data/Trash";
        QDir().mkpath(QFile::decodeName(home + "/files"));
        QDir().mkpath(QFile::decodeName(home + "/info"));
        // The source reads tops at the time of each call, so a test can fill fx.tops after the
        // fixture is made. While it is set, the volumes of the machine running the test are not
        // looked at.
        SetTrashTopDirsSource([this] { return tops; });
    }
    ~Fixture()
    {
        // The source holds a pointer to this fixture and goes first. The step fault is cleared as
        // well, since a test that failed half-way returns without doing it.
        SetTrashTopDirsSource({});
        SetTrashStepFault(0);
        qputenv("XDG_DATA_HOME", m_saved);
        // What a test left unwritable goes too.
        ::nftw(root.constData(), [](const char* p, const struct stat* st, int, struct FTW*) {
            // Removing an entry needs write access to the folder that holds it, not to the entry,
            // so the folders alone are opened up, in a pass before the removal. FTW_PHYS keeps
            // both passes from following links out of the tree.
            if (S_ISDIR(st->st_mode))
                ::chmod(p, 0755);
            return 0;
        }, 16, FTW_PHYS);
        // Names that are not text are beyond QTemporaryDir.
        ::nftw(root.constData(), [](const char* p, const struct stat*, int, struct FTW*) {
            ::remove(p);
            // Zero means go on, so one entry that cannot be removed does not stop the rest.
            // FTW_DEPTH reports a folder after its contents, when remove() can succeed on it.
            return 0;
        },
               16, FTW_PHYS | FTW_DEPTH);
    }

    // An item in a trash folder: files/<name> (a file with data, or a folder with a file, a
    // subfolder and a link) and its info file giving infoPath.
    void Trash(const QByteArray& trash, const QByteArray& name, const QByteArray& infoPath, bool folder = false,
               const QByteArray& data = "data")
    {
        // The item and its info file share a name, which need not be the last part of infoPath:
        // the trash name "a.2.txt" may stand for an original "docs/a.txt".
        const QByteArray file = trash + "/files/" + name;
        if (folder) {
            WriteFile(file + "/inner.txt", data);
            WriteFile(file + "/sub/deep.txt", data + " deep");
            // A link to a file outside the tree: restoring must bring it back as a link, and
            // deleting must leave its target alone.
            QVERIFY(::symlink("/etc/hostname", (file + "/link").constData()) == 0);
        } else {
            WriteFile(file, data);
        }
        // The path is percent-encoded byte by byte with the slashes kept, so even bytes that are
        // not text can be written: \xff becomes %FF. The fixed date is the one
        // propertiesShowOriginAndDate expects to read.
        WriteFile(trash + "/info/" + name + ".trashinfo",
                  "[Trash Info]\nPath=" + infoPath.toPercentEncoding("/") + "\nDeletionDate=2024-03-05T10:20:30\n");
    }

    // Builds the entry with the program's own TrashEntryOf, so original and place come from the
    // info file and the trash's position. If the path is in no known trash this only warns; for a
    // volume's trash, tops must be set first.
    TrashEntry Entry(const QByteArray& trash, const QByteArray& name) const
    {
        TrashEntry e;
        if (!TrashEntryOf(trash + "/files/" + name, e))
            qWarning("not in a trash: %s", (trash + "/files/" + name).constData());
        return e;
    }

    // Every item has its info file and every info file its item.
    static QString Inconsistency(const QByteArray& trash)
    {
        // Returns an empty string when all agrees, otherwise the names that have no partner. What
        // lies in "/expunged" is not looked at here; tests check it with HoldsNothing.
        const Snapshot s = Tree(trash);
        QStringList wrong;
        for (const auto& [k, v] : s) {
            // Two slashes mean an item itself: "/files/tree" counts, "/files/tree/inner.txt" with
            // three does not. mid(7) drops "/files/".
            if (k.startsWith("/files/") && k.count('/') == 2 && !s.count("/info/" + k.mid(7) + ".trashinfo"))
                wrong << "item without info: " + QString::fromUtf8(k);
            // The other way round: mid(6) drops "/info/" and chopped(10) drops ".trashinfo", so
            // "/info/a.txt.trashinfo" is looked up as "/files/a.txt".
            if (k.startsWith("/info/") && k.endsWith(".trashinfo") && !s.count("/files/" + k.mid(6).chopped(10)))
                wrong << "info without item: " + QString::fromUtf8(k);
        }
        return wrong.join(QStringLiteral("; "));
    }

    // Paths are kept as bytes, because file names in these tests need not be valid text.
    QByteArray root, home;
    std::vector<QByteArray> tops;

private:
    // Destroyed after the destructor's body has run, so QTemporaryDir finds the tree already taken
    // away.
    QTemporaryDir m_dir;
    QByteArray m_saved;
};

// A tmpfs mounted for one test: another file system, where the machine lets us mount.
class TmpfsMount {
public:
    // Never fails the test by itself: without root, or when the mount is refused, Mounted() stays
    // false and Why() gives the reason for a skip. Declare it after the Fixture, so that it is
    // unmounted before the fixture removes the tree.
    explicit TmpfsMount(const QByteArray& at) : m_at(at)
    {
        QDir().mkpath(QFile::decodeName(at));
        if (::geteuid() != 0) {
            m_why = "mounting a tmpfs needs root";
            return;
        }
        if (::mount("tmpfs", at.constData(), "tmpfs", 0, "size=8m,mode=0755") != 0) {
            m_why = "mounting a tmpfs was refused: " + QByteArray(strerror(errno));
            return;
        }
        m_mounted = true;
    }
    ~TmpfsMount()
    {
        // MNT_DETACH takes the mount out of the tree at once, even if something on it is still
        // open. It works by the path used for mounting, so a mount that moved along with its
        // folder needs DetachMountsUnder.
        if (m_mounted)
            ::umount2(m_at.constData(), MNT_DETACH);
    }
    bool Mounted() const { return m_mounted; }
    QByteArray Why() const { return m_why; }

private:
    QByteArray m_at, m_why;
    bool m_mounted = false;
};

// Takes away every mount under a folder, wherever a test's operations moved it.
void DetachMountsUnder(const QByteArray& root)
{
    QFile mounts(QStringLiteral("/proc/self/mounts"));
    if (!mounts.open(QIODevice::ReadOnly))
        return;
    QList<QByteArray> points;
    for (const QByteArray& line : mounts.readAll().split('\n')) {
        // The fields of a line are separated by spaces and the second is the mount point. Spaces
        // inside it are written as escapes, so they do not break the split, and are turned back
        // before unmounting.
        const QList<QByteArray> f = line.split(' ');
        // The table lists mounts in the order they were made. Prepending turns that round, so a
        // mount inside another is taken away before the one around it.
        if (f.size() > 1 && f[1].startsWith(root + '/'))
            points.prepend(UnescapeMountField(f[1]));
    }
    for (const QByteArray& p : points)
        ::umount2(p.constData(), MNT_DETACH);
}

} // namespace

// The boxes and questions the program would show are caught by two hooks: texts gather in m_boxes,
// questions in m_asked, and m_answer is given back as the user's choice. Each test builds its own
// Fixture, so nothing on disk passes from one to the next, and asks the trash functions directly
// or through a TShellListView.
class TestTrash : public QObject {
    Q_OBJECT

    QStringList m_boxes;
    QList<TAskRecord> m_asked;
    // Index of the button the question hook presses. In the list's questions 0 carries the command
    // out and 1 cancels it.
    int m_answer = 0;

private slots:
    void initTestCase()
    {
        // Set once for the whole run, so a test that takes a hook away has to put it back, as
        // questionBoxAsShown does.
        SetMessageHook([this](const TMsgRecord& r) { m_boxes << r.text; });
        SetAskHook([this](const TAskRecord& r) {
            m_asked << r;
            return m_answer;
        });
    }
    // Qt Test calls this before each test function and each data row. The default answer is thus
    // 0, and tests that do not set m_answer confirm what they are asked.
    void init()
    {
        m_boxes.clear();
        m_asked.clear();
        m_answer = 0;
    }

    // An empty result means that the info file gives no usable place. A relative path needs a
    // volume's top to be joined to; steps of "..", empty steps, a closing slash and the bare root
    // are refused. An absolute path from a volume is kept as it is: whether it lies inside the
    // volume is decided when restoring, as volumeItemsRestoreOnlyInside shows.
    void originalPaths_data()
    {
        QTest::addColumn<QByteArray>("infoPath");
        QTest::addColumn<QByteArray>("topdir");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("home: absolute") << QByteArray("/home/u/a.txt") << QByteArray() << QByteArray("/home/u/a.txt");
        QTest::newRow("home: relative has no top") << QByteArray("u/a.txt") << QByteArray() << QByteArray();
        QTest::newRow("volume: relative to its top") << QByteArray("docs/a.txt") << QByteArray("/media/disk") << QByteArray("/media/disk/docs/a.txt");
        QTest::newRow("volume: absolute kept") << QByteArray("/media/disk/a.txt") << QByteArray("/media/disk") << QByteArray("/media/disk/a.txt");
        // Joined to its top and followed step by step, this would lead to /etc/passwd.
        QTest::newRow("climbing out of the top") << QByteArray("../../etc/passwd") << QByteArray("/media/disk") << QByteArray();
        QTest::newRow("dot-dot inside") << QByteArray("/home/u/../../etc/x") << QByteArray() << QByteArray();
        QTest::newRow("empty step") << QByteArray("/home//a") << QByteArray() << QByteArray();
        QTest::newRow("trailing slash") << QByteArray("/home/a/") << QByteArray() << QByteArray();
        QTest::newRow("the root itself") << QByteArray("/") << QByteArray() << QByteArray();
        QTest::newRow("nothing") << QByteArray() << QByteArray("/media/disk") << QByteArray();
    }
    void originalPaths()
    {
        QFETCH(QByteArray, infoPath);
        QFETCH(QByteArray, topdir);
        QFETCH(QByteArray, expected);
        QCOMPARE(TrashOriginalPath(infoPath, topdir), expected);
    }

    // Numbers start at 2 even when nothing is taken, so the function is for callers who already
    // know that the plain name is in use. For a file the number goes before the extension. For a
    // folder, or a name whose only dot is the first character, it goes at the end.
    void freeNames_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<bool>("folder");
        QTest::addColumn<QList<QByteArray>>("taken");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("file") << QByteArray("лист.txt") << false << QList<QByteArray>{} << QByteArray("лист (2).txt");
        QTest::newRow("next free number") << QByteArray("лист.txt") << false << QList<QByteArray>{"лист (2).txt", "лист (3).txt"} << QByteArray("лист (4).txt");
        // The @ marks a name to be made as a link to nowhere. A check that follows links would
        // find nothing there and take "a (2).txt" for free; the link still holds it, so 3 is next.
        QTest::newRow("a broken link takes a name") << QByteArray("a.txt") << false << QList<QByteArray>{"@a (2).txt"} << QByteArray("a (3).txt");
        QTest::newRow("folder with a dot") << QByteArray("Папка.v1") << true << QList<QByteArray>{} << QByteArray("Папка.v1 (2)");
        QTest::newRow("hidden file") << QByteArray(".bashrc") << false << QList<QByteArray>{} << QByteArray(".bashrc (2)");
        QTest::newRow("no extension") << QByteArray("README") << false << QList<QByteArray>{} << QByteArray("README (2)");
    }
    void freeNames()
    {
        QFETCH(QByteArray, name);
        QFETCH(bool, folder);
        QFETCH(QList<QByteArray>, taken);
        QFETCH(QByteArray, expected);
        Fixture fx;
        for (const QByteArray& t : taken) {
            if (t.startsWith('@'))
                QVERIFY(::symlink("/nonexistent", (fx.root + '/' + t.mid(1)).constData()) == 0);
            else
                WriteFile(fx.root + '/' + t, "x");
        }
        QCOMPARE(FreeName(fx.root, name, folder), expected);
    }

    // Restoring puts the very item back, makes the folders that are gone, and leaves no info file.
    void restores_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QByteArray>("original"); // relative to the fixture's root
        QTest::addColumn<bool>("folder");
        QTest::addColumn<bool>("parentExists");
        QTest::addColumn<bool>("flagRefused"); // a file system without the no-replace rename
        // The cases run twice: once with the rename that refuses to replace, and once with that
        // flag turned down, so that the other way of keeping a taken name is tested as well.
        for (const bool refused : {false, true}) {
            const char* fs = refused ? ", no-replace flag refused" : "";
            QTest::addRow("file to its folder%s", fs) << QByteArray("a.txt") << QByteArray("docs/a.txt") << false << true << refused;
            QTest::addRow("original folders gone%s", fs) << QByteArray("a.txt") << QByteArray("gone/deeper/a.txt") << false << false << refused;
            QTest::addRow("folder tree with a link%s", fs) << QByteArray("tree") << QByteArray("docs/Проєкт") << true << true << refused;
            // These bytes are not valid UTF-8, so a path that passed through a QString on its way
            // could come back changed.
            QTest::addRow("name that is not text%s", fs) << QByteArray("\xff\xfe.bin") << QByteArray("docs/\xff\xfe-\xc0.bin") << false << true << refused;
            QTest::addRow("trash name differs from original%s", fs) << QByteArray("a.2.txt") << QByteArray("docs/a.txt") << false << true << refused;
        }
    }
    void restores()
    {
        QFETCH(QByteArray, name);
        QFETCH(QByteArray, original);
        QFETCH(bool, folder);
        QFETCH(bool, parentExists);
        QFETCH(bool, flagRefused);
        platform::SetNoReplaceRenameRefused(flagRefused);
        // A failed check returns from the test at once; the guard makes sure that the refusal does
        // not last into the next row.
        const auto flag = qScopeGuard([] { platform::SetNoReplaceRenameRefused(false); });
        Fixture fx;
        if (parentExists)
            QDir().mkpath(QFile::decodeName(fx.root + "/docs"));
        fx.Trash(fx.home, name, fx.root + '/' + original, folder);
        // Taken before the restore, with the item's own path cut off, so it can be compared with
        // the same tree under its original name.
        const Snapshot before = Under(Tree(fx.home), "/files/" + name);
        const TrashEntry e = fx.Entry(fx.home, name);
        QCOMPARE(e.original, fx.root + '/' + original);
        RestoreTrashItem(e, e.original);
        // Equal snapshots mean the same names, contents and link targets, with nothing missing and
        // nothing added.
        QCOMPARE(Under(Tree(fx.root), '/' + original), before);
        const Snapshot trash = Tree(fx.home);
        QVERIFY(!trash.count("/files/" + name));
        QVERIFY(!trash.count("/info/" + name + ".trashinfo"));
        QCOMPARE(Fixture::Inconsistency(fx.home), QString());
    }

    // Whatever holds the original name stays as it is; the item stays in the Trash.
    void restoreNeverReplaces_data()
    {
        QTest::addColumn<QByteArray>("occupant"); // f: file, d: folder, l: broken link
        QTest::addColumn<bool>("folder");
        QTest::addColumn<bool>("flagRefused");
        for (const bool refused : {false, true}) {
            const char* fs = refused ? ", no-replace flag refused" : "";
            QTest::addRow("file over file%s", fs) << QByteArray("f") << false << refused;
            QTest::addRow("folder over file%s", fs) << QByteArray("f") << true << refused;
            QTest::addRow("file over folder%s", fs) << QByteArray("d") << false << refused;
            // Needs a row of its own, because a plain rename of a folder onto an empty folder
            // succeeds and replaces it.
            QTest::addRow("folder over empty folder%s", fs) << QByteArray("e") << true << refused;
            QTest::addRow("file over broken link%s", fs) << QByteArray("l") << false << refused;
        }
    }
    void restoreNeverReplaces()
    {
        QFETCH(QByteArray, occupant);
        QFETCH(bool, folder);
        QFETCH(bool, flagRefused);
        platform::SetNoReplaceRenameRefused(flagRefused);
        const auto flag = qScopeGuard([] { platform::SetNoReplaceRenameRefused(false); });
        Fixture fx;
        const QByteArray target = fx.root + "/docs/a.txt";
        if (occupant == "f")
            WriteFile(target, "theirs");
        else if (occupant == "d")
            WriteFile(target + "/theirs.txt", "theirs");
        else if (occupant == "e")
            QVERIFY(QDir().mkpath(QFile::decodeName(target)));
        else {
            QDir().mkpath(QFile::decodeName(fx.root + "/docs"));
            QVERIFY(::symlink("/nonexistent", target.constData()) == 0);
        }
        fx.Trash(fx.home, "a.txt", target, folder);
        // Covers the whole fixture, so the comparison after the refusal takes in the occupant, the
        // item and its info file together.
        const Snapshot before = Tree(fx.root);
        // True for the broken link as well: what counts is that the name is held, not that it
        // leads somewhere.
        QVERIFY(PathTaken(target));
        QVERIFY_THROWS_EXCEPTION(Exception, RestoreTrashItem(fx.Entry(fx.home, "a.txt"), target));
        QCOMPARE(Tree(fx.root), before);
        // Under the free name beside it, it goes back.
        const QByteArray free = fx.root + "/docs/" + FreeName(fx.root + "/docs", "a.txt", folder);
        // The free name depends on the kind of item: "a (2).txt" for the file, "a.txt (2)" for the
        // folder. The entry is read again and only the target differs from the refused call.
        RestoreTrashItem(fx.Entry(fx.home, "a.txt"), free);
        QCOMPARE(Under(Tree(fx.root), "/docs/" + free.mid(free.lastIndexOf('/') + 1)), Under(before, "/data/Trash/files/a.txt"));
        QCOMPARE(Under(Tree(fx.root), "/docs/a.txt"), Under(before, "/docs/a.txt"));
    }

    // Root may write into a folder whatever its mode says, so the restore runs as an ordinary
    // user.
    void restoreIntoReadOnlyFolder()
    {
        Fixture fx;
        const QByteArray docs = fx.root + "/docs";
        QDir().mkpath(QFile::decodeName(docs));
        fx.Trash(fx.home, "a.txt", docs + "/a.txt");
        QVERIFY(::chmod(docs.constData(), 0555) == 0);
        const Snapshot before = Tree(fx.root);
        QString message;
        {
            // The other user lasts to the end of this block. The snapshot further down is read
            // after that, with the test's own rights again.
            AsNobody user(fx.root);
            // AT_EACCESS asks for the effective user, the one just switched to. If the folder can
            // still be written, the failure under test cannot come about, so the test is skipped.
            if (::faccessat(AT_FDCWD, docs.constData(), W_OK, AT_EACCESS) == 0)
                QSKIP("the folder stays writable: running as root without the right to change user");
            try {
                RestoreTrashItem(fx.Entry(fx.home, "a.txt"), docs + "/a.txt");
            } catch (const Exception& e) {
                message = e.Message();
            }
        }
        QVERIFY2(message.startsWith("Не вдалося відновити «a.txt»: "), qPrintable(message));
        QCOMPARE(Tree(fx.root), before);
    }

    // Deleting removes links, never what they lead to, and unwritable folders of the user's own.
    void deletesForGood()
    {
        Fixture fx;
        WriteFile(fx.root + "/outside/keep.txt", "keep");
        fx.Trash(fx.home, "tree", fx.root + "/docs/tree", true);
        const QByteArray tree = fx.home + "/files/tree";
        // If deleting followed this link, outside/keep.txt would be lost; it is checked at the
        // end.
        QVERIFY(::symlink((fx.root + "/outside").constData(), (tree + "/to-folder").constData()) == 0);
        WriteFile(tree + "/locked/x.txt", "x");
        // Mode 0500 forbids taking x.txt out of the folder, so deleting has to give itself the
        // right first. This runs as an ordinary user, since root would not be held up.
        QVERIFY(::chmod((tree + "/locked").constData(), 0500) == 0);
        fx.Trash(fx.home, "other.txt", fx.root + "/docs/other.txt");
        {
            AsNobody user(fx.root);
            DeleteTrashItem(fx.Entry(fx.home, "tree"));
        }
        const Snapshot after = Tree(fx.root);
        QVERIFY(!after.count("/data/Trash/files/tree"));
        QVERIFY(!after.count("/data/Trash/info/tree.trashinfo"));
        // No rest of the item may stay behind in the trash's "expunged" folder either.
        QVERIFY(HoldsNothing(after, "/data/Trash/expunged"));
        QCOMPARE(after.at("/outside/keep.txt"), QByteArray("f:keep"));
        QVERIFY(after.count("/data/Trash/files/other.txt"));
        QCOMPARE(Fixture::Inconsistency(fx.home), QString());
    }

    // Other volumes' trash folders count only when they pass the checks of the Trash's rules.
    void volumeTrashChecks_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<bool>("listed");
        QTest::newRow(".Trash-uid, own folder") << "own" << true;
        QTest::newRow(".Trash-uid, a link") << "own-link" << false;
        QTest::newRow(".Trash-uid, another user's") << "own-foreign" << false;
        QTest::newRow(".Trash/uid under a sticky .Trash") << "shared" << true;
        QTest::newRow(".Trash without the sticky bit") << "shared-nosticky" << false;
        QTest::newRow(".Trash, a link to a sticky folder") << "shared-link" << false;
        QTest::newRow(".Trash/uid, a link") << "shared-uid-link" << false;
    }
    void volumeTrashChecks()
    {
        QFETCH(QString, setup);
        QFETCH(bool, listed);
        Fixture fx;
        const QByteArray top = fx.root + "/volume";
        const QByteArray uid = QByteArray::number(::getuid());
        // A folder that itself looks like a trash. The links lead here, so they are refused for
        // being links and not because a files folder is lacking.
        const QByteArray elsewhere = fx.root + "/elsewhere";
        QDir().mkpath(QFile::decodeName(elsewhere + "/files"));
        QDir().mkpath(QFile::decodeName(top));
        QByteArray dir;
        // The setup word's beginning chooses the layout: "own" for .Trash-<uid> straight in the
        // volume's top, "shared" for <uid> inside a common .Trash. The rest of the word says what
        // is wrong with it, if anything.
        if (setup.startsWith("own")) {
            dir = top + "/.Trash-" + uid;
            if (setup == "own-link") {
                QVERIFY(::symlink(elsewhere.constData(), dir.constData()) == 0);
            } else {
                QDir().mkpath(QFile::decodeName(dir + "/files"));
                if (setup == "own-foreign") {
                    if (::geteuid() != 0)
                        QSKIP("giving a folder to another user needs root");
                    // The folder is complete and has the right name; the owner alone differs from
                    // the user whose number it carries.
                    QVERIFY(::chown(dir.constData(), kNobody, kNobody) == 0);
                }
            }
        } else {
            const QByteArray shared = top + "/.Trash";
            if (setup == "shared-link") {
                QVERIFY(::mkdir((elsewhere + "/sticky").constData(), 01777) == 0);
                // mkdir takes the process's umask off the mode it is given, so chmod sets the
                // exact bits, the sticky one included.
                QVERIFY(::chmod((elsewhere + "/sticky").constData(), 01777) == 0);
                QDir().mkpath(QFile::decodeName(elsewhere + "/sticky/" + uid + "/files"));
                QVERIFY(::symlink((elsewhere + "/sticky").constData(), shared.constData()) == 0);
            } else {
                QVERIFY(::mkdir(shared.constData(), 0777) == 0);
                // The two modes differ in the sticky bit alone, so the shared-nosticky row tests
                // that one rule.
                QVERIFY(::chmod(shared.constData(), setup == "shared-nosticky" ? 0777 : 01777) == 0);
                if (setup == "shared-uid-link")
                    QVERIFY(::symlink(elsewhere.constData(), (shared + '/' + uid).constData()) == 0);
                else
                    QDir().mkpath(QFile::decodeName(shared + '/' + uid + "/files"));
            }
            dir = shared + '/' + uid;
        }
        fx.tops = {top};
        const std::vector<TrashPlace> places = TrashPlaces();
        // The home trash comes first and has an empty top, which marks its paths as absolute.
        QCOMPARE(places.front(), (TrashPlace{fx.home, {}}));
        const bool found = std::find(places.begin(), places.end(), TrashPlace{dir, top}) != places.end();
        QCOMPARE(found, listed);
        // The count shows that a refused folder has not slipped in under another path, for example
        // as the target of its link.
        QCOMPARE(int(places.size()), listed ? 2 : 1);
    }

    // The list shows the items of every trash; a volume's relative paths are under its top, and
    // restoring and deleting find the item's own trash.
    void volumeTrashListedAndUsed()
    {
        Fixture fx;
        const QByteArray top = fx.root + "/volume";
        const QByteArray vtrash = top + "/.Trash-" + QByteArray::number(::getuid());
        // A relative path in a volume's info file: the original place is <top>/Фото/photo.jpg, so
        // the list must show <top>/Фото as its folder.
        fx.Trash(vtrash, "photo.jpg", "Фото/photo.jpg");
        fx.Trash(vtrash, "old.txt", "old.txt");
        fx.Trash(fx.home, "a.txt", fx.root + "/docs/a.txt");
        fx.tops = {top};
        Location loc;
        QVERIFY(Resolve("rfRecycleBin", loc));
        const Listing listing = Read(loc, true);
        std::map<QString, std::pair<QByteArray, QString>> shown; // name -> (path, location)
        for (const Item& item : listing.items)
            shown[item.Name()] = {ItemPath(loc, item), listing.details[item.detail - 1].columns.value(0)};
        QCOMPARE(shown.size(), size_t(3));
        QCOMPARE(shown["photo.jpg"].first, vtrash + "/files/photo.jpg");
        QCOMPARE(shown["photo.jpg"].second, QString::fromUtf8(top + "/Фото"));
        QCOMPARE(shown["a.txt"].first, fx.home + "/files/a.txt");
        QCOMPARE(shown["a.txt"].second, QString::fromUtf8(fx.root + "/docs"));

        TrashEntry photo;
        QVERIFY(TrashEntryOf(shown["photo.jpg"].first, photo));
        // The path from the list is enough to find the item's own trash and its top, so restoring
        // and deleting do not fall back on the home trash.
        QCOMPARE(photo.place, (TrashPlace{vtrash, top}));
        RestoreTrashItem(photo, photo.original);
        QCOMPARE(Tree(top).at("/Фото/photo.jpg"), QByteArray("f:data"));
        TrashEntry old;
        QVERIFY(TrashEntryOf(shown["old.txt"].first, old));
        DeleteTrashItem(old);
        QVERIFY(HoldsNothing(Tree(vtrash), "/files"));
        QVERIFY(HoldsNothing(Tree(vtrash), "/info"));
        QVERIFY(Tree(fx.home).count("/files/a.txt"));
        // A path outside every trash is no entry.
        QVERIFY(!TrashEntryOf(fx.root + "/docs/files/a.txt", old));
    }

    void emptiesEveryTrash()
    {
        Fixture fx;
        const QByteArray top = fx.root + "/volume";
        const QByteArray vtrash = top + "/.Trash-" + QByteArray::number(::getuid());
        fx.Trash(fx.home, "a.txt", fx.root + "/docs/a.txt");
        fx.Trash(fx.home, "tree", fx.root + "/docs/tree", true);
        // Three leftovers that are not proper items: a file without an info file, an info file
        // without its item, and the rest of an earlier deletion in "expunged". Emptying has to
        // clear them too.
        WriteFile(fx.home + "/files/no-info.bin", "x");
        WriteFile(fx.home + "/info/ghost.trashinfo", "[Trash Info]\nPath=/x\n");
        WriteFile(fx.home + "/expunged/kv-1-1/left.txt", "left over");
        fx.Trash(vtrash, "v.txt", "v.txt");
        WriteFile(top + "/beside.txt", "mine");
        fx.tops = {top};
        EmptyTrash();
        // Both trashes are looked at, since one call empties the home trash and the volume's
        // together. The file beside the volume's trash has to survive.
        for (const QByteArray& trash : {fx.home, vtrash}) {
            const Snapshot s = Tree(trash);
            QVERIFY(HoldsNothing(s, "/files"));
            QVERIFY(HoldsNothing(s, "/info"));
            QVERIFY(HoldsNothing(s, "/expunged"));
        }
        QCOMPARE(Tree(top).at("/beside.txt"), QByteArray("f:mine"));
    }

    // Whichever step fails, the Trash stays consistent and nothing is lost: the item is whole
    // in the Trash or whole at its place (restore), or in the Trash whole or out of it (delete).
    void failureHalfWay_data()
    {
        QTest::addColumn<QString>("op");
        QTest::addColumn<bool>("folder");
        QTest::newRow("restore a file") << "restore" << false;
        QTest::newRow("restore a folder into folders that are gone") << "restore-gone" << true;
        QTest::newRow("restore a folder across file systems") << "restore-xdev" << true;
        QTest::newRow("delete a folder") << "delete" << true;
        QTest::newRow("empty the Trash") << "empty" << true;
    }
    void failureHalfWay()
    {
        QFETCH(QString, op);
        QFETCH(bool, folder);
        // Stays 0 if no run ever gets through without meeting the fault, and then the last check
        // fails.
        int steps = 0;
        // Each round builds everything anew and lets step n fail. The first n beyond the number of
        // steps gives an undisturbed run and ends the loop: an operation of 5 steps fails at 1 to
        // 5 in turn and runs clean at n = 6.
        for (int n = 1; n < 200; ++n) {
            Fixture fx;
            // Declared after the fixture, so it is unmounted before the fixture clears the folder
            // it is mounted in.
            std::unique_ptr<TmpfsMount> other;
            QByteArray target = fx.root + "/docs/item";
            if (op == "restore-xdev") {
                other = std::make_unique<TmpfsMount>(fx.root + "/other");
                if (!other->Mounted())
                    QSKIP(qPrintable("no second file system: " + other->Why()));
                target = fx.root + "/other/docs/item";
            } else if (op == "restore-gone") {
                target = fx.root + "/gone/deeper/item";
            } else {
                QDir().mkpath(QFile::decodeName(fx.root + "/docs"));
            }
            fx.Trash(fx.home, "item", target, folder);
            // A second item that the single-item operations are not asked to touch; the
            // consistency check covers it along with the first.
            fx.Trash(fx.home, "second", fx.root + "/docs/second");
            const Snapshot item = Under(Tree(fx.home), "/files/item");
            // Read before the fault is set, so the failure falls into the operation itself and not
            // into the preparation.
            const TrashEntry entry = fx.Entry(fx.home, "item");
            SetTrashStepFault(n);
            bool threw = false;
            try {
                if (op.startsWith("restore"))
                    RestoreTrashItem(entry, target);
                else if (op == "delete")
                    DeleteTrashItem(entry);
                else
                    EmptyTrash();
            } catch (const Exception&) {
                threw = true;
            }
            const int taken = TrashStepsTaken();
            // The fault is switched off before the checks, because the delete rows call EmptyTrash
            // again and that has to succeed.
            SetTrashStepFault(0);
            const bool reached = n <= taken;
            const QByteArray where = QByteArray(qPrintable(op)) + " failing at step " + QByteArray::number(n);
            // An exception in a run that never came to step n would be a real error and not the
            // planned one.
            QVERIFY2(reached || !threw, where.constData());
            QVERIFY2(Fixture::Inconsistency(fx.home).isEmpty(), qPrintable(where + ": " + Fixture::Inconsistency(fx.home)));
            const Snapshot trash = Tree(fx.home);
            const bool inTrash = trash.count("/files/item") > 0;
            if (op.startsWith("restore")) {
                // When the folders that were gone have not been made, the tree cannot be opened
                // and the snapshot is empty, which fits an item that is still in the Trash.
                const Snapshot back = Under(Tree(target.left(target.lastIndexOf('/'))), "/item");
                if (inTrash) {
                    QVERIFY2(Under(trash, "/files/item") == item, where.constData());
                    // PathTaken is asked as well as the snapshot, so that the name itself is known
                    // to be free.
                    QVERIFY2(back.empty() && !PathTaken(target), where.constData());
                } else {
                    QVERIFY2(back == item, where.constData());
                }
                QVERIFY2(inTrash == threw, where.constData()); // a failure after the item is back is no failure of the restore
                // No half copy under a hidden name beside it.
                const Snapshot beside = Tree(target.left(target.lastIndexOf('/')));
                // Names beginning with .kv-restore would be unfinished copies. They are looked for
                // whether the restore failed or not.
                for (const auto& [k, v] : beside)
                    QVERIFY2(!k.startsWith("/.kv-restore"), qPrintable(where + ": " + k));
            } else {
                // What is left of an item after a failure is back in the list with its info file:
                // some of it may be gone, nothing changed or added.
                if (inTrash) {
                    // One direction only: an item still listed means that the operation threw. The
                    // reverse does not hold, since a failure can also come when the item is
                    // already out of the list.
                    QVERIFY2(threw, where.constData());
                    // Each path that is left must have been there before with the same content, so
                    // the rest is a part of the old item. Names that are missing are allowed.
                    for (const auto& [k, v] : Under(trash, "/files/item"))
                        QVERIFY2(item.count(k) && item.at(k) == v, qPrintable(where + ": " + k));
                }
                // What a failure left out of the list goes with the next emptying.
                EmptyTrash();
                QVERIFY2(HoldsNothing(Tree(fx.home), "/expunged") && HoldsNothing(Tree(fx.home), "/files"), where.constData());
            }
            if (!reached) {
                steps = taken;
                break;
            }
        }
        // With fewer than two steps there would be hardly a half-way to fail at, and the loop
        // would have proved little.
        QVERIFY2(steps >= 2, "the clean run took too few steps to test");
    }

    // A folder deeper than the open files allowed is deleted whole; a failure half-way leaves what
    // is left of it in the Trash list, and emptying the Trash later still works.
    void deepFolderWithFewDescriptors()
    {
        Fixture fx;
        // Far more levels than the 64 descriptors allowed below, so code that kept a folder open
        // per level would run out.
        constexpr int kDepth = 1500;
        // Builds a chain of folders, each holding a file f and the next folder d. It works
        // relative to the folder it has open and closes that one before going on, so neither long
        // paths nor many descriptors are needed.
        auto makeDeep = [&](const QByteArray& name) {
            const QByteArray top = fx.home + "/files/" + name;
            QVERIFY(::mkdir(top.constData(), 0755) == 0);
            int fd = ::open(top.constData(), O_RDONLY | O_DIRECTORY);
            QVERIFY(fd >= 0);
            for (int i = 0; i < kDepth; ++i) {
                const int f = ::openat(fd, "f", O_WRONLY | O_CREAT, 0644);
                QVERIFY(f >= 0);
                ::close(f);
                QVERIFY(::mkdirat(fd, "d", 0755) == 0);
                const int next = ::openat(fd, "d", O_RDONLY | O_DIRECTORY);
                ::close(fd);
                fd = next;
                QVERIFY(fd >= 0);
            }
            ::close(fd);
            // Written by hand, since Fixture::Trash would make an item of its own kind; without an
            // info file the folder would be an inconsistency.
            WriteFile(fx.home + "/info/" + name + ".trashinfo", "[Trash Info]\nPath=" + fx.root + "/docs/" + name + "\n");
        };
        makeDeep("deep");
        makeDeep("again");
        struct rlimit saved;
        // Only the soft limit is lowered. The hard one stays, so the guard may raise the soft
        // limit again without special rights.
        QVERIFY(::getrlimit(RLIMIT_NOFILE, &saved) == 0);
        struct rlimit low = saved;
        low.rlim_cur = 64;
        QVERIFY(::setrlimit(RLIMIT_NOFILE, &low) == 0);
        // Set up after the fixture, so the limit is back before the fixture's destructor clears
        // the tree.
        const auto restore = qScopeGuard([&] { ::setrlimit(RLIMIT_NOFILE, &saved); });
        struct stat st;
        try {
            DeleteTrashItem(fx.Entry(fx.home, "deep"));
        } catch (const Exception& e) {
            QFAIL(qPrintable(e.Message()));
        }
        // ENOENT says that the folder is really gone; a call that failed for lack of descriptors,
        // say, would have a different errno.
        QVERIFY(::lstat((fx.home + "/files/deep").constData(), &st) != 0 && errno == ENOENT);
        QVERIFY(::lstat((fx.home + "/info/deep.trashinfo").constData(), &st) != 0);
        // Walk keeps a folder open per level, so under this limit it sees only the upper part of
        // "again". That is enough here, as anything in "expunged" would show at its first level.
        QVERIFY(HoldsNothing(Tree(fx.home), "/expunged"));

        // A step deep down fails: the rest of the item is back in the list, with its info file.
        SetTrashStepFault(kDepth);
        // The fault is set to step 1500, with 1500 folders and as many files still to remove, so
        // it comes with much of the item left.
        QVERIFY_THROWS_EXCEPTION(Exception, DeleteTrashItem(fx.Entry(fx.home, "again")));
        SetTrashStepFault(0);
        // The topmost d is still in its place: the item is listed under its own name again, not
        // left under another.
        QVERIFY(::lstat((fx.home + "/files/again/d").constData(), &st) == 0);
        QVERIFY(::lstat((fx.home + "/info/again.trashinfo").constData(), &st) == 0);
        QCOMPARE(Fixture::Inconsistency(fx.home), QString());
        // Runs with the low limit still in force, on a folder that is already partly deleted.
        EmptyTrash();
        QVERIFY(HoldsNothing(Tree(fx.home), "/files"));
        QVERIFY(HoldsNothing(Tree(fx.home), "/info"));
        QVERIFY(HoldsNothing(Tree(fx.home), "/expunged"));
    }

    // Another file system mounted inside a trashed folder is never touched: deleting stops
    // before anything goes, says where the mount is, and the item stays in the Trash.
    void deletingNeverCrossesAMount()
    {
        Fixture fx;
        fx.Trash(fx.home, "kit", fx.root + "/docs/kit", true);
        const QByteArray mountPoint = fx.home + "/files/kit/sub/mnt";
        TmpfsMount other(mountPoint);
        // The operations may rename the folder with the mount inside it, and then TmpfsMount's own
        // path no longer leads there. The guard is destroyed first, so no mount is left when the
        // fixture removes the tree.
        const auto detach = qScopeGuard([&] { DetachMountsUnder(fx.root); });
        if (!other.Mounted())
            QSKIP(qPrintable("no second file system: " + other.Why()));
        WriteFile(mountPoint + "/theirs.txt", "theirs");
        // Includes theirs.txt on the mounted file system, so losing it would show in the
        // comparison.
        const Snapshot before = Under(Tree(fx.home), "/files/kit");
        // Deleting the one item and emptying the whole Trash must refuse alike; the second round
        // finds the item as the first left it.
        for (const bool empty : {false, true}) {
            QString message;
            try {
                if (empty)
                    EmptyTrash();
                else
                    DeleteTrashItem(fx.Entry(fx.home, "kit"));
            } catch (const Exception& e) {
                message = e.Message();
            }
            // The message has to name the mount's path inside the Trash list's folder, where the
            // user can find it.
            QVERIFY2(message.contains("змонтовано іншу файлову систему («" + QString::fromUtf8(mountPoint) + "»)"), qPrintable(message));
            QCOMPARE(Under(Tree(fx.home), "/files/kit"), before);
            QCOMPARE(Fixture::Inconsistency(fx.home), QString());
        }
        // Unmounted, it goes as any folder does.
        QVERIFY(::umount2(mountPoint.constData(), MNT_DETACH) == 0);
        DeleteTrashItem(fx.Entry(fx.home, "kit"));
        QVERIFY(HoldsNothing(Tree(fx.home), "/files"));
    }

    // An item of a volume's trash goes back only inside that volume: its info file may name any
    // place (autostart, say), and a link on the volume may lead anywhere.
    void volumeItemsRestoreOnlyInside_data()
    {
        QTest::addColumn<QByteArray>("infoPath"); // "@" stands for the fixture's root, "^" for the volume's top
        QTest::addColumn<bool>("allowed");
        QTest::newRow("relative") << QByteArray("docs/a.desktop") << true;
        QTest::newRow("absolute under the top") << QByteArray("^/docs/a.desktop") << true;
        QTest::newRow("absolute elsewhere") << QByteArray("@/autostart/a.desktop") << false;
        // Becomes <root>/volume2/a.desktop. A test that only compared the beginning with
        // <root>/volume would let it through; the slash after the top has to be part of the
        // comparison.
        QTest::newRow("a sibling with the top's name as prefix") << QByteArray("^2/a.desktop") << false;
        // As text the path lies under the top, but "out" is a link to <root>/elsewhere, so the
        // file would land outside. This is noticed only when links are resolved.
        QTest::newRow("through a link on the volume") << QByteArray("out/autostart/a.desktop") << false;
    }
    void volumeItemsRestoreOnlyInside()
    {
        QFETCH(QByteArray, infoPath);
        QFETCH(bool, allowed);
        Fixture fx;
        const QByteArray top = fx.root + "/volume";
        const QByteArray vtrash = top + "/.Trash-" + QByteArray::number(::getuid());
        QDir().mkpath(QFile::decodeName(top + "/docs"));
        QDir().mkpath(QFile::decodeName(fx.root + "/elsewhere"));
        QVERIFY(::symlink((fx.root + "/elsewhere").constData(), (top + "/out").constData()) == 0);
        QByteArray path = infoPath;
        if (path.startsWith('@'))
            path = fx.root + path.mid(1);
        else if (path.startsWith('^'))
            path = top + path.mid(1);
        fx.Trash(vtrash, "a.desktop", path);
        fx.tops = {top};
        const Snapshot before = Tree(fx.root);
        const TrashEntry e = fx.Entry(vtrash, "a.desktop");
        // The entry itself is valid in each row, so a refusal comes from the restore and not from
        // reading the info file.
        QVERIFY(!e.original.isEmpty());
        QString message;
        try {
            RestoreTrashItem(e, e.original);
        } catch (const Exception& x) {
            message = x.Message();
        }
        if (allowed) {
            QVERIFY2(message.isEmpty(), qPrintable(message));
            QCOMPARE(Tree(top).at("/docs/a.desktop"), QByteArray("f:data"));
            return;
        }
        QVERIFY2(message.startsWith("Не вдалося відновити «a.desktop»: ") && message.contains("лежить поза диском «" + QString::fromUtf8(top) + "»"),
                 qPrintable(message));
        // Checked over the whole root: no folder such as autostart was made on the way to the
        // refusal.
        QCOMPARE(Tree(fx.root), before);
        // The list's command says the same and asks nothing, also where the name is taken there.
        WriteFile(e.original, "theirs");
        const Snapshot taken = Tree(fx.root);
        TShellListView view;
        view.setRoot("rfRecycleBin");
        view.RestoreFromTrash({view.RowOf("a.desktop")});
        // With the name now taken, a command that looked at that first would offer another name.
        // No question means that the place is judged before the name.
        QVERIFY(m_asked.isEmpty());
        QCOMPARE(m_boxes.size(), 1);
        QVERIFY2(m_boxes[0].contains("лежить поза диском"), qPrintable(m_boxes[0]));
        QCOMPARE(Tree(fx.root), taken);
    }

    // Every error a user reads says the cause in Ukrainian words, never a bare number.
    void errorTextsSayTheCause()
    {
        // Goes through the error numbers of Linux. For a number without a name strerrorname_np
        // returns null, which strcmp must not be given, so it becomes an empty string and the
        // number is skipped.
        for (int err = 1; err < 134; ++err) {
            if (!std::strcmp(strerrorname_np(err) ? strerrorname_np(err) : "", ""))
                continue; // no such error here
            const QString text = ErrnoText(err);
            // 100000 is no error number, so its text is the general one for unknown causes; a
            // known error has to have words of its own, without digits or Latin letters.
            QVERIFY2(text != ErrnoText(100000) && !text.contains(QRegularExpression("[0-9A-Za-z]")),
                     qPrintable(QString::number(err) + ": " + text));
        }
        QCOMPARE(ErrnoText(EMFILE), QStringLiteral("програма відкрила забагато файлів"));
        QCOMPARE(ErrnoText(ENAMETOOLONG), QStringLiteral("ім’я задовге"));
        QCOMPARE(ErrnoText(ENOSPC), QStringLiteral("на диску немає місця"));
        QCOMPARE(ErrnoText(EROFS), QStringLiteral("файлова система лише для читання"));
    }

    // Across file systems the item is copied whole, with its links as links, and then leaves the
    // Trash; the mount table's volumes are looked at for their trash folders.
    void otherFileSystem()
    {
        // A rename cannot cross from one file system to another, so this restore has to copy the
        // tree and then remove it from the Trash.
        Fixture fx;
        TmpfsMount other(fx.root + "/other");
        if (!other.Mounted())
            QSKIP(qPrintable("no second file system: " + other.Why()));
        const QByteArray target = fx.root + "/other/Проєкт";
        fx.Trash(fx.home, "tree", target, true);
        const Snapshot item = Under(Tree(fx.home), "/files/tree");
        struct stat before;
        QVERIFY(::lstat((fx.home + "/files/tree/inner.txt").constData(), &before) == 0);
        RestoreTrashItem(fx.Entry(fx.home, "tree"), target);
        QCOMPARE(Under(Tree(fx.root + "/other"), "/Проєкт"), item);
        struct stat after;
        QVERIFY(::lstat((target + "/inner.txt").constData(), &after) == 0);
        // A snapshot holds neither times nor rights, so those of one copied file are compared
        // here, the time in whole seconds.
        QCOMPARE(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
        QCOMPARE(after.st_mode, before.st_mode);
        QVERIFY(HoldsNothing(Tree(fx.home), "/files"));
        QVERIFY(HoldsNothing(Tree(fx.home), "/expunged"));

        // The real mount table: the tmpfs is another volume with its own trash folder.
        const QByteArray vtrash = fx.root + "/other/.Trash-" + QByteArray::number(::getuid());
        QVERIFY(QDir().mkpath(QFile::decodeName(vtrash + "/files")));
        // With an empty source the volumes come from the system's mount table again, where the
        // tmpfs now stands.
        SetTrashTopDirsSource({});
        const std::vector<TrashPlace> places = TrashPlaces();
        QVERIFY(std::find(places.begin(), places.end(), TrashPlace{vtrash, fx.root + "/other"}) != places.end());
        // The home trash must be listed once, even though the file system it lies on may be in the
        // table as well.
        QCOMPARE(std::count_if(places.begin(), places.end(), [&](const TrashPlace& p) { return p.dir == fx.home; }), 1);
    }

    // What the list offers for the Trash: restore (asking before a taken name), delete for good
    // and empty, each confirmed naming what goes, cancel changing nothing.
    void listCommands()
    {
        Fixture fx;
        QDir().mkpath(QFile::decodeName(fx.root + "/docs"));
        WriteFile(fx.root + "/docs/лист.txt", "theirs");
        fx.Trash(fx.home, "лист.txt", fx.root + "/docs/лист.txt", false, "mine");
        fx.Trash(fx.home, "b.txt", fx.root + "/gone/b.txt");
        fx.Trash(fx.home, "c.txt", fx.root + "/docs/c.txt");
        TShellListView view;
        view.setRoot("rfRecycleBin");
        QCOMPARE(view.ItemNames(), QStringList({"лист.txt", "b.txt", "c.txt"})); // Cyrillic first
        // Takes over the menu it is given and deletes it on return. Actions are found by object
        // name, so the wording of the menu can change without breaking the tests. A failed check
        // leaves only the lambda.
        auto trigger = [&](QMenu* menu, const char* id) {
            std::unique_ptr<QMenu> owned(menu);
            QVERIFY(menu);
            auto* action = menu->findChild<QAction*>(id);
            QVERIFY2(action, id);
            QVERIFY(action->isEnabled());
            action->trigger();
        };
        std::unique_ptr<QMenu> menu(view.CreateContextMenu(0, nullptr));
        // With KV_TEST_OUTPUT set, a picture of the menu is saved there to look at; the checks do
        // not depend on it.
        if (qEnvironmentVariableIsSet("KV_TEST_OUTPUT")) {
            QDir().mkpath(qEnvironmentVariable("KV_TEST_OUTPUT"));
            menu->grab().save(qEnvironmentVariable("KV_TEST_OUTPUT") + QStringLiteral("/trash_menu.png"));
        }
        // What is already in the Trash cannot be renamed or put into the Trash once more, so those
        // two commands must be missing.
        QVERIFY(!menu->findChild<QAction*>("actRename"));
        QVERIFY(!menu->findChild<QAction*>("actTrash"));
        menu.reset();

        // A taken name: the question offers the free name; cancel leaves all as it was.
        const Snapshot before = Tree(fx.root);
        m_answer = 1;
        // Rows are looked up by name each time, because they move up as items leave the list.
        trigger(view.CreateContextMenu(view.RowOf("лист.txt"), nullptr), "actRestore");
        QCOMPARE(m_asked.size(), 1);
        QVERIFY2(m_asked[0].text.contains("«лист (2).txt»"), qPrintable(m_asked[0].text));
        QCOMPARE(Tree(fx.root), before);
        m_answer = 0;
        trigger(view.CreateContextMenu(view.RowOf("лист.txt"), nullptr), "actRestore");
        QCOMPARE(Tree(fx.root).at("/docs/лист (2).txt"), QByteArray("f:mine"));
        // The file that held the name is unchanged; the restored one went in beside it under the
        // name the question offered.
        QCOMPARE(Tree(fx.root).at("/docs/лист.txt"), QByteArray("f:theirs"));
        QCOMPARE(view.ItemNames(), QStringList({"b.txt", "c.txt"}));

        // Delete for good: the question names the item; cancel keeps it.
        m_asked.clear();
        m_answer = 1;
        trigger(view.CreateContextMenu(view.RowOf("c.txt"), nullptr), "actDeleteForever");
        QCOMPARE(m_asked.size(), 1);
        QVERIFY2(m_asked[0].text.contains("«c.txt»"), qPrintable(m_asked[0].text));
        QCOMPARE(m_asked[0].defaultButton, 1); // the safe answer
        QVERIFY(Tree(fx.home).count("/files/c.txt"));
        m_answer = 0;
        trigger(view.CreateContextMenu(view.RowOf("c.txt"), nullptr), "actDeleteForever");
        QVERIFY(!Tree(fx.home).count("/files/c.txt"));
        QCOMPARE(view.ItemNames(), QStringList({"b.txt"}));

        // Restoring into folders that are gone makes them.
        trigger(view.CreateContextMenu(view.RowOf("b.txt"), nullptr), "actRestore");
        QCOMPARE(Tree(fx.root).at("/gone/b.txt"), QByteArray("f:data"));
        QCOMPARE(view.ItemCount(), 0);
        // None of the commands so far, cancelled or carried out, may have shown an error.
        QVERIFY2(m_boxes.isEmpty(), qPrintable(m_boxes.join(u'|')));

        // The empty area: "Очистити корзину", confirmed; disabled when there is nothing.
        std::unique_ptr<QMenu> none(view.CreateFolderMenu(nullptr));
        QVERIFY(!none->findChild<QAction*>("actEmptyTrash")->isEnabled());
        none.reset();
        fx.Trash(fx.home, "d.txt", fx.root + "/docs/d.txt");
        fx.Trash(fx.home, "e.txt", fx.root + "/docs/e.txt");
        // The files were written behind the list's back, so it has to read the Trash again before
        // the menu can know of them.
        view.Refresh();
        m_asked.clear();
        m_answer = 1;
        trigger(view.CreateFolderMenu(nullptr), "actEmptyTrash");
        QCOMPARE(m_asked.size(), 1);
        // Answer 1 cancels, so both items are still there; the same command with answer 0 empties
        // the list.
        QCOMPARE(view.ItemCount(), 2);
        m_answer = 0;
        trigger(view.CreateFolderMenu(nullptr), "actEmptyTrash");
        QCOMPARE(view.ItemCount(), 0);
        QVERIFY(HoldsNothing(Tree(fx.home), "/files"));

        // An item whose info file is gone cannot be restored, only deleted.
        WriteFile(fx.home + "/files/no-info.bin", "x");
        view.Refresh();
        std::unique_ptr<QMenu> orphan(view.CreateContextMenu(0, nullptr));
        // Without an info file the original place is unknown, so there is nowhere to restore to,
        // while deleting needs only the item itself.
        QVERIFY(!orphan->findChild<QAction*>("actRestore")->isEnabled());
        QVERIFY(orphan->findChild<QAction*>("actDeleteForever")->isEnabled());
        orphan.reset();

        // Elsewhere the empty area has no menu.
        view.setRoot(QString::fromUtf8(fx.root));
        QVERIFY(!view.CreateFolderMenu(nullptr));
    }

    // A right click beside the items of the Trash offers emptying it.
    void emptyAreaMenuPopsUp()
    {
        Fixture fx;
        fx.Trash(fx.home, "a.txt", fx.root + "/docs/a.txt");
        TShellListView view;
        view.resize(400, 300);
        view.setRoot("rfRecycleBin");
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        const QPoint empty(380, 280);
        // Makes sure that the point near the lower right corner of the 400 by 300 view is beside
        // the one item and not on it.
        QVERIFY(!view.View()->indexAt(empty).isValid());
        // The signal is sent directly in place of a right click. Its handler has to show the menu
        // without waiting for a choice, as the search below runs right after it.
        emit view.View()->customContextMenuRequested(empty);
        QMenu* shown = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* m = qobject_cast<QMenu*>(w); m && m->isVisible())
                shown = m;
        }
        QVERIFY(shown);
        QVERIFY(shown->findChild<QAction*>("actEmptyTrash"));
        shown->close();
    }

    // Several chosen items are deleted together after one question that names them.
    void deleteSeveralNamesThem()
    {
        Fixture fx;
        // Six items, one more than the question names, so that its shortened form is tested.
        for (const char* n : {"a.txt", "b.txt", "c.txt", "d.txt", "e.txt", "f.txt"})
            fx.Trash(fx.home, n, fx.root + "/docs/" + n);
        TShellListView view;
        view.setRoot("rfRecycleBin");
        view.View()->selectAll();
        // The menu is made for one row, but that row belongs to the selection, so the command
        // applies to all six.
        std::unique_ptr<QMenu> menu(view.CreateContextMenu(1, nullptr));
        menu->findChild<QAction*>("actDeleteForever")->trigger();
        QCOMPARE(m_asked.size(), 1);
        // The question gives the total, names the items up to e.txt and counts the remaining one
        // in "і ще 1". The answer is the default 0, so the deletion goes ahead.
        for (const char* n : {"6 елементів", "«a.txt»", "«b.txt»", "«c.txt»", "«e.txt»", "і ще 1"})
            QVERIFY2(m_asked[0].text.contains(n), qPrintable(m_asked[0].text));
        QCOMPARE(view.ItemCount(), 0);
        QVERIFY(HoldsNothing(Tree(fx.home), "/info"));
    }

    // A failure is told in the program's box and the item stays.
    void failureIsTold()
    {
        Fixture fx;
        fx.Trash(fx.home, "a.txt", fx.root + "/docs/a.txt");
        TShellListView view;
        view.setRoot("rfRecycleBin");
        // The very first step fails. The question itself is confirmed by the default answer 0, so
        // the one box expected is the error.
        SetTrashStepFault(1);
        std::unique_ptr<QMenu> menu(view.CreateContextMenu(0, nullptr));
        menu->findChild<QAction*>("actDeleteForever")->trigger();
        SetTrashStepFault(0);
        QCOMPARE(m_boxes.size(), 1);
        QVERIFY2(m_boxes[0].startsWith("Не вдалося видалити «a.txt» назавжди: "), qPrintable(m_boxes[0]));
        // The list still shows the item after the failed command.
        QCOMPARE(view.ItemNames(), QStringList({"a.txt"}));
    }

    // The real question box: names shown as plain text, the safe answer by default, Escape is
    // the last button.
    void questionBoxAsShown()
    {
        // Without a hook AskQuestion opens its real box and waits for the user.
        SetAskHook({});
        // initTestCase sets the hook once only, so it is put back here, also when a check fails
        // and the test returns early.
        const auto back = qScopeGuard([this] {
            SetAskHook([this](const TAskRecord& r) {
                m_asked << r;
                return m_answer;
            });
        });
        // Starts as the opposite of what is expected, so the check cannot pass if the box was
        // never seen.
        Qt::TextFormat format = Qt::RichText;
        QString text, defaultText;
        QStringList buttons;
        QTimer poll;
        // AskQuestion returns only when its box is closed, so the box is examined from a timer
        // that fires inside its modal loop. Until it is up there is no active modal box, and the
        // timer simply tries again 20 ms later.
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            // Stopped first, so that the texts are collected once.
            poll.stop();
            format = box->textFormat();
            text = box->text();
            for (QAbstractButton* b : box->buttons())
                buttons << b->text();
            defaultText = box->defaultButton() ? box->defaultButton()->text() : QString();
            if (qEnvironmentVariableIsSet("KV_TEST_OUTPUT")) {
                QDir().mkpath(qEnvironmentVariable("KV_TEST_OUTPUT"));
                box->grab().save(qEnvironmentVariable("KV_TEST_OUTPUT") + QStringLiteral("/trash_question.png"));
            }
            // Escape has to close the box with the last button, which is why the answer checked
            // below is 1.
            QTest::keyClick(box, Qt::Key_Escape);
        });
        poll.start(20);
        // The file name contains markup on purpose. As rich text it would appear in bold with its
        // tags gone, and the user would read a different name.
        const QString question = QStringLiteral("Видалити «<b>a</b>.txt» назавжди?");
        const int answer = AskQuestion(question, {QStringLiteral("Видалити назавжди"), QStringLiteral("Скасувати")}, 1);
        QCOMPARE(answer, 1);
        QCOMPARE(format, Qt::PlainText);
        QCOMPARE(text, question);
        QCOMPARE(defaultText, QStringLiteral("Скасувати"));
        QVERIFY2(buttons.contains("Видалити назавжди") && buttons.contains("Скасувати"), qPrintable(buttons.join(u'|')));
    }

    void propertiesShowOriginAndDate()
    {
        Fixture fx;
        fx.Trash(fx.home, "a.txt", fx.root + "/docs/a.txt");
        TShellListView view;
        view.setRoot("rfRecycleBin");
        view.ShowProperties(0);
        QWidget* props = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            // The window is found by its object name among the visible top-level windows, since
            // ShowProperties hands back no pointer here.
            if (w->objectName() == "ShellProperties" && w->isVisible())
                props = w;
        }
        QVERIFY(props);
        if (qEnvironmentVariableIsSet("KV_TEST_OUTPUT")) {
            QDir().mkpath(qEnvironmentVariable("KV_TEST_OUTPUT"));
            props->grab().save(qEnvironmentVariable("KV_TEST_OUTPUT") + QStringLiteral("/trash_properties.png"));
        }
        QStringList texts;
        for (QLabel* l : props->findChildren<QLabel*>())
            texts << l->text();
        const QString all = texts.join(u'|');
        // The date is the 2024-03-05T10:20:30 that Fixture::Trash writes, shown with the day first
        // and without seconds. The place is the folder of the original path, not the path of the
        // item in the Trash.
        for (const QString& text : {QStringLiteral("Початкове розташування:"), QString::fromUtf8(fx.root + "/docs"),
                                    QStringLiteral("Дата видалення:"), QStringLiteral("05.03.2024 10:20")})
            QVERIFY2(texts.contains(text), qPrintable(all));
        props->close();
    }
};

QTEST_MAIN(TestTrash)
#include "test_trash.moc"
