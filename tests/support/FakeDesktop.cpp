/*
 * Builds a private home directory on disk and points the process environment at it, so that
 * desktop code under test finds known files instead of the user's own. The constructor saves the
 * environment, redirects it, then fills the tree with folders, trash, recent documents and program
 * entries, mostly through Write. The destructor deletes the tree and puts the environment back.
 * The environment is shared by the whole process, so two overlapping instances would redirect each
 * other.
 */
#include "FakeDesktop.h"
#include "ShellSeams.h"

#include "TrashOps.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The destructor restores just these names, so a variable the constructor starts to change must be
// added here too.
const char* const kVariables[] = {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_DIRS",
                                  "XDG_CONFIG_DIRS", "XDG_RUNTIME_DIR", "XDG_CURRENT_DESKTOP"};

// A null name or null categories leaves that line out, which is how the entry without a name is
// made. Text in extra must bring its own newlines.
QByteArray Entry(const char* name, const char* categories, const char* extra = "")
{
    QByteArray e = "[Desktop Entry]\nType=Application\n";
    if (name)
        e += QByteArray("Name=") + name + "\n";
    e += "Exec=true\n";
    if (categories)
        e += QByteArray("Categories=") + categories + "\n";
    return e + extra;
}

} // namespace

FakeDesktop::FakeDesktop()
{
    // Has to run before the first qputenv. The flag beside the value lets a variable that was
    // unset be unset again, not left empty.
    for (const char* v : kVariables)
        m_saved[v] = {qEnvironmentVariableIsSet(v), qgetenv(v)};
    const QString r = Root();
    const QByteArray root = QFile::encodeName(r);
    qputenv("HOME", root + "/home");
    qputenv("XDG_DATA_HOME", root + "/home/.local/share");
    qputenv("XDG_CONFIG_HOME", root + "/home/.config");
    qputenv("XDG_CACHE_HOME", root + "/home/.cache");
    // The system's data stays reachable (MIME types, icon themes) behind our own.
    qputenv("XDG_DATA_DIRS", root + "/usr/share:/usr/local/share:/usr/share");
    qputenv("XDG_CONFIG_DIRS", root + "/etc/xdg:/etc/xdg");
    qputenv("XDG_RUNTIME_DIR", root + "/run");
    qunsetenv("XDG_CURRENT_DESKTOP");
    // Only the fake home's Trash: the machine's volumes may hold trash folders of their own.
    Shell::SetTrashTopDirsSource([] { return std::vector<QByteArray>{}; });

    QDir().mkpath(RuntimeDir());
    // mkpath leaves the mode to the umask, while the XDG rules want a runtime directory open to
    // its owner alone, mode 0700.
    QFile::setPermissions(RuntimeDir(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QDir().mkpath(Path(QStringLiteral("run/gvfs/smb-share:server=nas,share=docs")));

    Write(QStringLiteral("home/.config/user-dirs.dirs"),
          "XDG_DESKTOP_DIR=\"$HOME/Стільниця\"\nXDG_DOCUMENTS_DIR=\"$HOME/Документи\"\n");
    Write(QStringLiteral("home/Стільниця/readme.txt"), "hello\n");
    Write(QStringLiteral("home/Стільниця/.прихований"), "");
    QDir().mkpath(Path(QStringLiteral("home/Стільниця/Проєкти")));
    // The names tell sorting methods apart: comparing character codes gives 100, 10, 9, because
    // the capital letter comes first and "1" precedes "9"; comparing numbers and ignoring case
    // gives 9, 10, 100.
    Write(QStringLiteral("home/Документи/звіт 9.txt"), "9");
    Write(QStringLiteral("home/Документи/звіт 10.txt"), "10");
    Write(QStringLiteral("home/Документи/Звіт 100.txt"), "100");
    QDir().mkpath(Path(QStringLiteral("home/Документи/Архів")));

    const QString trash = QStringLiteral("home/.local/share/Trash/");
    // Trash pairs files/X with info/X.trashinfo. This pair is complete, and its Path ends in a
    // different name from a.txt, so the original name can come only from the info file.
    Write(trash + QStringLiteral("files/a.txt"), "a");
    Write(trash + QStringLiteral("info/a.txt.trashinfo"),
          "[Trash Info]\nPath=/home/user/%D0%9B%D0%B8%D1%81%D1%82%D0%B8/%D0%BB%D0%B8%D1%81%D1%82.txt\nDeletionDate=2024-03-05T10:20:30\n");
    Write(trash + QStringLiteral("files/broken.bin"), "b");
    // "Path=" stands mid-line with no group header, so a reader that merely searches for that text
    // would be fooled.
    Write(trash + QStringLiteral("info/broken.bin.trashinfo"), "\x01\x02 not a trash info Path=/etc/passwd\n");
    // Has no info file; ghost below is the reverse, an info file with nothing under files.
    Write(trash + QStringLiteral("files/orphan.dat"), "o");
    QDir().mkpath(Path(trash + QStringLiteral("files/old")));
    Write(trash + QStringLiteral("info/old.trashinfo"), "[Trash Info]\nPath=/home/user/old\nDeletionDate=2023-12-31T23:59:00\n");
    Write(trash + QStringLiteral("info/ghost.trashinfo"), "[Trash Info]\nPath=/home/user/ghost\nDeletionDate=2023-01-01T00:00:00\n");

    Write(RecentFile(), DefaultRecent());

    Write(Applications() + QStringLiteral("/kvtest-editor.desktop"),
          Entry("Тестовий редактор", "Utility;TextEditor;", "Comment=Редагує тексти\n"));
    Write(Applications() + QStringLiteral("/kvtest-game.desktop"), Entry("Тестова гра", "Game;"));
    Write(Applications() + QStringLiteral("/kvtest-settings.desktop"),
          Entry("Тестові налаштування", "Settings;", "Comment=Налаштовує\n"));
    Write(Applications() + QStringLiteral("/kvtest-hidden.desktop"), Entry("Прихована програма", "Utility;", "NoDisplay=true\n"));
    Write(Applications() + QStringLiteral("/kvtest-noname.desktop"), Entry(nullptr, "Utility;"));
    // Empty items and an unknown category, so no part of the list names a standard one.
    Write(Applications() + QStringLiteral("/kvtest-odd.desktop"), Entry("Дивна програма", ";;Nonsense;;"));
    Write(Applications() + QStringLiteral("/kvtest-garbage.desktop"), "this is not a desktop entry\n\xff\xfe");
    Write(Autostart() + QStringLiteral("/kvtest-agent.desktop"), Entry("Тестовий агент", nullptr));

    // The desktop's program for plain text: notes each file it is asked to open.
    const QString viewer = Path(QStringLiteral("bin/kvtest-viewer"));
    // Appends its first argument as one line per run, the format ViewerOpened reads back.
    Write(viewer, "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + QFile::encodeName(ViewerLog()) + "'\n");
    ::chmod(QFile::encodeName(viewer).constData(), 0755);
    Write(Applications() + QStringLiteral("/kvtest-viewer.desktop"),
          "[Desktop Entry]\nType=Application\nName=Переглядач\nNoDisplay=true\nMimeType=text/plain;\nExec=\""
              + QFile::encodeName(viewer) + "\" %f\n");
    Write(QStringLiteral("home/.config/mimeapps.list"), "[Default Applications]\ntext/plain=kvtest-viewer.desktop\n");
}

// Paths come back in the order they were logged. A missing log means nothing was opened and gives
// an empty list.
QStringList FakeDesktop::ViewerOpened() const
{
    QFile f(ViewerLog());
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList opened;
    for (const QByteArray& line : f.readAll().split('\n')) {
        // The final newline leaves an empty last piece: "a\nb\n" splits into "a", "b" and "".
        if (!line.isEmpty())
            opened << QFile::decodeName(line);
    }
    return opened;
}

FakeDesktop::~FakeDesktop()
{
    // Removed by bytes: tests leave names that are not UTF-8, which QDir cannot delete.
    const QByteArray root = QFile::encodeName(Root());
    ::nftw(root.constData(), [](const char* p, const struct stat* st, int, FTW*) {
        // Entries cannot be removed from a directory that lacks write permission, so this walk
        // opens up the directories before the next one deletes. FTW_PHYS keeps both walks from
        // following links out of the tree.
        if (S_ISDIR(st->st_mode))
            ::chmod(p, 0700);
        return 0;
    }, 32, FTW_PHYS);
    ::nftw(root.constData(), [](const char* p, const struct stat*, int, FTW*) {
        ::remove(p);
        // FTW_DEPTH hands over contents before their directory, which must be empty to go.
        // Returning 0 continues the walk even after a failed removal.
        return 0;
    }, 32, FTW_PHYS | FTW_DEPTH);
    for (const auto& [name, saved] : m_saved) {
        if (saved.first)
            qputenv(name.constData(), saved.second);
        else
            qunsetenv(name.constData());
    }
}

QString FakeDesktop::Root() const { return m_dir.path(); }

// Absolute paths are used as they are, others go through Path. Missing parent folders are created
// and old content is replaced; if the file cannot be opened, nothing is written.
void FakeDesktop::Write(const QString& path, const QByteArray& data) const
{
    const QString full = QDir::isAbsolutePath(path) ? path : Path(path);
    QDir().mkpath(QFileInfo(full).absolutePath());
    QFile f(full);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(data);
}

QString FakeDesktop::Folder(const QString& group, const QStringList& names) const
{
    // Shared by all instances and groups, so each call gets a new number: if the first call is for
    // "sort" and the second for "copy", they get sort/1 and copy/2.
    static int n = 0;
    const QString dir = Path(group + u'/' + QString::number(++n));
    QDir().mkpath(dir);
    for (const QString& name : names) {
        // A trailing slash asks for a directory; any other name becomes a file holding its own
        // name as content.
        if (name.endsWith(u'/'))
            QDir().mkpath(dir + u'/' + name);
        else
            Write(dir + u'/' + name, name.toUtf8());
    }
    return dir;
}

// The first two bookmarks order differently by date: the first has the later visit, the second the
// later modification. The other two carry the newest dates but are a file the constructor never
// creates and a web address.
QByteArray FakeDesktop::DefaultRecent() const
{
    auto url = [&](const QString& p) { return QUrl::fromLocalFile(p).toEncoded(); };
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xbel version=\"1.0\">\n"
           "<bookmark href=\"" + url(Documents() + QStringLiteral("/звіт 9.txt")) + "\" added=\"2024-01-01T10:00:00Z\" modified=\"2024-01-01T10:00:00Z\" visited=\"2024-01-02T10:00:00Z\"/>\n"
           "<bookmark href=\"" + url(Documents() + QStringLiteral("/звіт 10.txt")) + "\" added=\"2024-01-01T10:00:00Z\" modified=\"2024-02-01T10:00:00Z\" visited=\"2024-01-01T10:00:00Z\"/>\n"
           "<bookmark href=\"" + url(Documents() + QStringLiteral("/видалений.txt")) + "\" added=\"2024-03-01T10:00:00Z\" modified=\"2024-03-01T10:00:00Z\" visited=\"2024-03-01T10:00:00Z\"/>\n"
           "<bookmark href=\"https://example.org/page\" added=\"2024-03-01T10:00:00Z\" modified=\"2024-03-01T10:00:00Z\" visited=\"2024-03-01T10:00:00Z\"/>\n"
           "</xbel>\n";
}
