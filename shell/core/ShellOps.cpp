/*
 * Carries out what a user asks of a listed file: renames it, moves it to the Trash, opens it or
 * starts the program it describes. Paths stay byte arrays down to the system and GIO calls, while
 * the shown name serves only for messages, and failures leave as exceptions with Ukrainian text.
 * Opening goes through OpenWithDefault, which finds the content type, picks the default
 * application and passes it a URL. Desktop entries are turned aside to OpenAsText there; they
 * start a program only through OpenDesktopEntryFile or LaunchDesktopEntry, and both first look at
 * whether the real folder is a trash folder.
 */
#include "ShellOps.h"

#include "Exception.h"
#include "Files.h"
#include "Gio.h"
#include "Rename.h"
#include "ShellNamespace.h"
#include "UniqueFd.h"
#include "ShellSources.h"

#include <QLocale>
#include <QMimeDatabase>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Shell {


// Tests run on the text as typed: blanks at the ends are not cut off, a name made only of blanks
// is refused, and "..." passes because only the exact names "." and ".." are taken.
void CheckNewName(const QString& name)
{
    if (name.trimmed().isEmpty())
        throw Exception(QStringLiteral("Ім’я не може бути порожнім"));
    if (name.contains(u'/'))
        throw Exception(QStringLiteral("Ім’я не може містити знак «/»"));
    // The name later travels as a C string, which would end at the first zero character.
    if (name.contains(QChar(0)))
        throw Exception(QStringLiteral("Ім’я містить неприпустимий знак"));
    if (name == u"." || name == u"..")
        throw Exception(QStringLiteral("Імена «.» і «..» зарезервовані"));
}

void RenameNoReplace(const QByteArray& dir, const QByteArray& oldName, const QString& newName)
{
    RenameNoReplace(dir, oldName, newName.toUtf8(), newName);
}

// newName is what messages show and target is what reaches the disk, so each is checked on its
// own: the bytes need not be the UTF-8 of the text.
void RenameNoReplace(const QByteArray& dir, const QByteArray& oldName, const QByteArray& target, const QString& newName)
{
    CheckNewName(newName);
    if (target.isEmpty() || target.contains('/') || target.contains('\0'))
        throw Exception(QStringLiteral("Ім’я містить неприпустимий знак"));
    // An unchanged name is a success without touching the disk; a rename that never replaces would
    // otherwise find the old entry itself in the way.
    if (target == oldName)
        return;
    const QString shownOld = QString::fromUtf8(oldName);
    // Both names go into one arg() call, so a file name that contains "%2" is not taken for a
    // placeholder.
    auto fail = [&](int err) {
        throw Exception(QStringLiteral("Не вдалося перейменувати %1 на %2: %3").arg(Quoted(shownOld), Quoted(newName), ErrnoText(err)));
    };
    // One descriptor serves as both the old and the new folder, so the two names are looked up in
    // the same directory even if its path is moved meanwhile.
    const platform::UniqueFd fd(::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd.Valid())
        fail(errno);
    if (const int err = platform::RenameNoReplaceAt(fd, oldName.constData(), fd, target.constData()))
        fail(err);
}

void MoveToTrash(const QByteArray& path, const QString& shownName)
{
    QString missing;
    const Gio::Api* gio = Gio::Load(&missing);
    if (!gio)
        throw Exception(QStringLiteral("Не вдалося перемістити %1 до Корзини: %2").arg(Quoted(shownName), missing));
    const Gio::ObjectPtr<GFile> file(gio->file_new_for_path(path.constData()));
    Gio::ErrorOut error;
    if (!gio->file_trash(file.get(), nullptr, error.Out()))
        throw Exception(QStringLiteral("Не вдалося перемістити %1 до Корзини: %2").arg(Quoted(shownName), error.TakeTrash()));
}

QUrl FileUrl(const QByteArray& path)
{
    return QUrl::fromEncoded("file://" + path.toPercentEncoding("/"), QUrl::StrictMode);
}

namespace {

// Only files and folders are handed to another program: a FIFO would stall it, a device is no
// document, a socket cannot be read.
void CheckOpenable(const QByteArray& path, const QString& shownName)
{
    // stat follows links, so a link to a regular file passes and a dangling one fails with the
    // system's error text.
    struct stat st;
    if (::stat(path.constData(), &st) != 0)
        throw Exception(QStringLiteral("Не вдалося відкрити %1: %2").arg(Quoted(shownName), ErrnoText(errno)));
    if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode))
        throw Exception(QStringLiteral("Не вдалося відкрити %1: це не звичайний файл (%2)").arg(Quoted(shownName), SpecialText(SpecialOfMode(st.st_mode)).toLower()));
}

} // namespace

bool IsDesktopEntryName(const QByteArray& path)
{
    return path.toLower().endsWith(".desktop");
}

namespace {

// Never returns without a usable table: a failed load throws, so callers need no null check. The
// verb is put into the message, "open" by default and "launch" for desktop entries.
const Gio::Api& GioFor(const QString& shownName, const char* verb = "відкрити")
{
    QString missing;
    const Gio::Api* gio = Gio::Load(&missing);
    if (!gio)
        throw Exception(QStringLiteral("Не вдалося %1 %2: бібліотека GIO недоступна (%3)").arg(QString::fromUtf8(verb), Quoted(shownName), missing));
    return *gio;
}

// The file's content type as GIO decides it: by name, and by content where the name is unsure.
QByteArray ContentTypeOf(const Gio::Api& gio, const QByteArray& path)
{
    QByteArray type;
    const Gio::ObjectPtr<GFile> file(gio.file_new_for_path(path.constData()));
    if (const Gio::ObjectPtr<GFileInfo> info{gio.file_query_info(file.get(), G_FILE_ATTRIBUTE_STANDARD_CONTENT_TYPE, G_FILE_QUERY_INFO_NONE, nullptr, nullptr)}) {
        if (const char* t = gio.file_info_get_content_type(info.get()))
            type = t;
    }
    // When the query fails or names no type, the guess gets no data and works from the file name
    // alone; the generic binary type is the last resort, so the result is never empty.
    if (type.isEmpty()) {
        const Gio::CharPtr guessed(gio.content_type_guess(path.constData(), nullptr, 0, nullptr));
        type = guessed ? QByteArray(guessed.get()) : QByteArray("application/octet-stream");
    }
    return type;
}

// The prefixes settle the common types without asking GIO; the list then catches types registered
// under another name as an alias or subtype of a font type. Used only to choose an error message.
bool IsFontType(const Gio::Api& gio, const QByteArray& type)
{
    static const char* const fonts[] = {"font/ttf", "font/otf", "font/collection", "font/woff", "font/woff2",
                                        "application/x-font-type1", "application/x-font-pcf", "application/x-font-bdf"};
    if (type.startsWith("font/") || type.startsWith("application/x-font"))
        return true;
    for (const char* f : fonts) {
        if (gio.content_type_is_a(type.constData(), f))
            return true;
    }
    return false;
}

// The type's name for people, in Ukrainian where the MIME database has it.
QString TypeDescription(const Gio::Api& gio, const QByteArray& type)
{
    static const QMimeDatabase db;
    const QMimeType mime = db.mimeTypeForName(QString::fromLatin1(type));
    if (mime.isValid() && !mime.isDefault()) {
        // comment() picks its language from the process-wide default locale, so that is switched
        // to Ukrainian for this one call and put back at once.
        const QLocale saved;
        QLocale::setDefault(QLocale(QLocale::Ukrainian, QLocale::Ukraine));
        const QString comment = mime.comment();
        QLocale::setDefault(saved);
        if (!comment.isEmpty())
            return comment;
    }
    if (mime.isDefault())
        return QStringLiteral("невідомі дані");
    const Gio::CharPtr d(gio.content_type_get_description(type.constData()));
    return d ? QString::fromUtf8(d.get()) : QString::fromLatin1(type);
}

void LaunchWith(const Gio::Api& gio, const Gio::ObjectPtr<GAppInfo>& app, const QByteArray& path, const QString& shownName)
{
    // The list node below points straight into this buffer, so it has to outlive the launch call.
    const QByteArray uri = FileUrl(path).toEncoded();
    // A one-element list on the stack: the data, then no next and no previous node. It must not be
    // freed with the GLib list functions.
    GList uris{const_cast<char*>(uri.constData()), nullptr, nullptr};
    Gio::ErrorOut error;
    if (!gio.app_info_launch_uris(app.get(), &uris, nullptr, error.Out()))
        throw Exception(QStringLiteral("Не вдалося відкрити %1: %2").arg(Quoted(shownName), error.Take()));
}

// The font flag changes only the message shown when no application is found; the way the file is
// opened is the same.
void OpenWithDefault(const QByteArray& path, const QString& shownName, bool font)
{
    CheckOpenable(path, shownName);
    // Whatever its name says, a desktop entry handed to the default opener might run.
    if (IsDesktopEntryName(path)) {
        OpenAsText(path, shownName);
        return;
    }
    const Gio::Api& gio = GioFor(shownName);
    const QByteArray type = ContentTypeOf(gio, path);
    // Catches an entry whose name lacks the .desktop ending but whose content type gives it away.
    // It must come before the default application is looked up.
    if (gio.content_type_is_a(type.constData(), "application/x-desktop")) {
        OpenAsText(path, shownName);
        return;
    }
    const Gio::ObjectPtr<GAppInfo> app(gio.app_info_get_default_for_type(type.constData(), FALSE));
    if (!app) {
        if (font || IsFontType(gio, type))
            throw Exception(QStringLiteral("Не вдалося відкрити %1: немає програми для перегляду шрифтів").arg(Quoted(shownName)));
        throw Exception(QStringLiteral("Не вдалося відкрити %1: немає програми для файлів типу «%2»").arg(Quoted(shownName), TypeDescription(gio, type)));
    }
    LaunchWith(gio, app, path, shownName);
}

} // namespace

void OpenFile(const QByteArray& path, const QString& shownName) { OpenWithDefault(path, shownName, false); }

void OpenFont(const QByteArray& path, const QString& shownName) { OpenWithDefault(path, shownName, true); }

namespace {

// Upper limit for a desktop entry read into memory: 1 << 20 is 1048576 bytes.
constexpr std::int64_t kMaxEntryBytes = 1 << 20;

// Owner's execute bit, not anyone's: mode 0755 owned by root passes, 0644 fails, and so does 0655,
// where only group and others may execute.
bool Trusted(const platform::FileFacts& f)
{
    return S_ISREG(f.mode) && (f.mode & S_IXUSR) && (f.uid == ::getuid() || f.uid == 0);
}

// Launches what was read from the file, so that what was checked is what runs.
void LaunchEntryData(const Gio::Api& gio, const QByteArray& data, const QString& shownName)
{
    const Gio::KeyFilePtr keys(g_key_file_new());
    Gio::ObjectPtr<GDesktopAppInfo> info;
    QString why;
    // Data that does not parse leaves both why and info empty, and so ends in the general "damaged
    // entry" message below.
    if (g_key_file_load_from_data(keys.get(), data.constData(), gsize(data.size()), G_KEY_FILE_KEEP_TRANSLATIONS, nullptr)) {
        // GIO would take these and fail only when asked to start them, in English.
        const Gio::CharPtr type(g_key_file_get_string(keys.get(), G_KEY_FILE_DESKTOP_GROUP, G_KEY_FILE_DESKTOP_KEY_TYPE, nullptr));
        const Gio::CharPtr exec(g_key_file_get_string(keys.get(), G_KEY_FILE_DESKTOP_GROUP, G_KEY_FILE_DESKTOP_KEY_EXEC, nullptr));
        // A missing Type is not refused here and is left to GIO; only a Type that is present and
        // differs from Application is. Exec has to be there and not be empty.
        if (type && qstrcmp(type.get(), G_KEY_FILE_DESKTOP_TYPE_APPLICATION) != 0)
            why = QStringLiteral("запис описує не програму (тип «%1»)").arg(QString::fromUtf8(type.get()));
        else if (!exec || !*exec)
            why = QStringLiteral("запис програми пошкоджений (немає команди запуску)");
        if (why.isEmpty())
            info.reset(gio.desktop_app_info_new_from_keyfile(keys.get()));
    }
    if (!why.isEmpty())
        throw Exception(QStringLiteral("Не вдалося запустити %1: %2").arg(Quoted(shownName), why));
    if (!info)
        throw Exception(QStringLiteral("Не вдалося запустити %1: запис програми пошкоджений").arg(Quoted(shownName)));
    Gio::ErrorOut error;
    // GDesktopAppInfo implements the GAppInfo interface, and in GObject an interface pointer is
    // the object's own pointer, hence the plain cast.
    if (!gio.app_info_launch(reinterpret_cast<GAppInfo*>(info.get()), nullptr, nullptr, error.Out()))
        throw Exception(QStringLiteral("Не вдалося запустити %1: %2").arg(Quoted(shownName), error.Take()));
}

} // namespace

// The viewer is chosen for text/plain whatever the file's own type is, which is what keeps a
// desktop entry from reaching a program that would run it. The kind of file is checked again
// because callers also come here directly.
void OpenAsText(const QByteArray& path, const QString& shownName)
{
    CheckOpenable(path, shownName);
    const Gio::Api& gio = GioFor(shownName);
    const Gio::ObjectPtr<GAppInfo> viewer(gio.app_info_get_default_for_type("text/plain", FALSE));
    if (!viewer)
        throw Exception(QStringLiteral("Не вдалося відкрити %1: немає програми для текстових файлів").arg(Quoted(shownName)));
    LaunchWith(gio, viewer, path, shownName);
}

namespace {

// A trash folder, by its real path: the user's own ($XDG_DATA_HOME/Trash), any .local/share/Trash,
// a volume's .Trash-$uid or .Trash/$uid (of any user).
bool IsTrashFolder(const QByteArray& real, const QByteArray& homeTrash)
{
    // With real /mnt/usb/.Trash/1000 the parent's name matches; /mnt/usb/.Trash-1000 matches by
    // its own name. The folder /mnt/usb/.Trash itself does not count.
    const QByteArray name = BaseName(real), parent = DirName(real);
    return real == homeTrash || name.startsWith(".Trash-") || BaseName(parent) == ".Trash"
        || (name == "Trash" && parent.endsWith("/.local/share"));
}

bool InTrashFolder(const QByteArray& real)
{
    if (!real.startsWith('/'))
        return true; // not known where: taken as the worst case
    // Stays empty when the home Trash does not exist; the walk below never tests an empty path, so
    // the comparison then matches nothing.
    QByteArray homeTrash;
    if (char* r = ::realpath(TrashFolder().constData(), nullptr)) {
        homeTrash = r;
        std::free(r);
    }
    // Climbs one level at a time up to the root: /home/u/.local/share/Trash/files/a is tested
    // first, then files, then Trash, which matches.
    for (QByteArray at = real; at != "/" && !at.isEmpty(); at = DirName(at)) {
        if (IsTrashFolder(at, homeTrash))
            return true;
    }
    return false;
}

} // namespace

bool InTrash(const QByteArray& path)
{
    // O_PATH is enough to learn where the folder is and needs no right to read it. Links in the
    // folder part are followed; the last name is not resolved.
    const int dir = ::open(DirName(path).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return false; // nothing there to launch
    const bool in = InTrashFolder(detail::RealPathOf(dir));
    ::close(dir);
    return in;
}

void OpenDesktopEntryFile(const QByteArray& path, const QString& shownName)
{
    // Where the file really is decides, whichever view shows it and by whatever path: the folder
    // is looked at once, and the entry is read through that very folder.
    const int dir = ::open(DirName(path).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        throw Exception(QStringLiteral("Не вдалося відкрити %1: %2").arg(Quoted(shownName), ErrnoText(errno)));
    const bool inTrash = InTrashFolder(detail::RealPathOf(dir));
    QByteArray data;
    platform::FileFacts facts;
    // The starting value is never reported: outside a trash folder the read replaces it, and
    // inside one the function returns before looking at it.
    int err = ENOENT;
    if (!inTrash)
        err = platform::ReadRegularFile("/proc/self/fd/" + QByteArray::number(dir) + '/' + BaseName(path), kMaxEntryBytes, data,
                                        platform::rfNoFollow, &facts);
    ::close(dir);
    if (inTrash) {
        OpenAsText(path, shownName);
        return;
    }
    // Only a vanished entry is reported at once. Other read errors, such as a link or a file over
    // the size limit, fall through to the text viewer, which makes its own check of the file.
    if (err == ENOENT)
        throw Exception(QStringLiteral("Не вдалося відкрити %1: %2").arg(Quoted(shownName), ErrnoText(err)));
    if (err != 0 || !Trusted(facts)) {
        OpenAsText(path, shownName);
        return;
    }
    LaunchEntryData(GioFor(shownName, "запустити"), data, shownName);
}

// Decides by the folder alone: the mode and owner that OpenDesktopEntryFile asks for play no part
// here, and GIO reads the entry from its file name.
void LaunchDesktopEntry(const QByteArray& file, const QString& shownName)
{
    if (InTrash(file)) {
        OpenAsText(file, shownName);
        return;
    }
    const Gio::Api& gio = GioFor(shownName, "запустити");
    const Gio::ObjectPtr<GDesktopAppInfo> info(gio.desktop_app_info_new_from_filename(file.constData()));
    if (!info)
        throw Exception(QStringLiteral("Не вдалося запустити %1: запис програми пошкоджений").arg(Quoted(shownName)));
    Gio::ErrorOut error;
    if (!gio.app_info_launch(reinterpret_cast<GAppInfo*>(info.get()), nullptr, nullptr, error.Out()))
        throw Exception(QStringLiteral("Не вдалося запустити %1: %2").arg(Quoted(shownName), error.Take()));
}

} // namespace Shell
