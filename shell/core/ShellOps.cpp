#include "ShellOps.h"

#include "Exception.h"
#include "Files.h"
#include "Gio.h"
#include "ShellNamespace.h"

#include <QLocale>
#include <QMimeDatabase>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Shell {

void CheckNewName(const QString& name)
{
    if (name.trimmed().isEmpty())
        throw Exception(QStringLiteral("Ім’я не може бути порожнім"));
    if (name.contains(u'/'))
        throw Exception(QStringLiteral("Ім’я не може містити знак «/»"));
    if (name.contains(QChar(0)))
        throw Exception(QStringLiteral("Ім’я містить неприпустимий знак"));
    if (name == u"." || name == u"..")
        throw Exception(QStringLiteral("Імена «.» і «..» зарезервовані"));
}

namespace {

bool& NoReplaceRefused()
{
    static bool refused = false;
    return refused;
}

int RenameAt2(int fd, const char* from, const char* to)
{
    if (NoReplaceRefused()) {
        errno = EINVAL;
        return -1;
    }
    return ::renameat2(fd, from, fd, to, RENAME_NOREPLACE);
}

// Where the no-replace flag is refused (some network file systems). The new name is taken
// first with an entry of our own that cannot exist already (mkdir and O_EXCL fail on any existing
// entry); the rename then can only replace that placeholder, which is ours and empty. A file is
// first tried with a hard link, which fails on an existing name by itself.
int RenameByPlaceholder(int fd, const char* from, const char* to)
{
    struct stat st;
    if (::fstatat(fd, from, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno;
    const bool folder = S_ISDIR(st.st_mode);
    if (!folder) {
        if (::linkat(fd, from, fd, to, 0) == 0) {
            if (::unlinkat(fd, from, 0) == 0)
                return 0;
            const int err = errno;
            ::unlinkat(fd, to, 0);
            return err;
        }
        if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS && errno != EMLINK && errno != EXDEV)
            return errno;
    }
    if (folder) {
        if (::mkdirat(fd, to, 0700) != 0)
            return errno;
    } else {
        const int placeholder = ::openat(fd, to, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (placeholder < 0)
            return errno;
        ::close(placeholder);
    }
    if (::renameat(fd, from, fd, to) == 0)
        return 0;
    const int err = errno;
    // Only our own, still empty, placeholder is taken away again.
    if (folder)
        ::unlinkat(fd, to, AT_REMOVEDIR);
    else if (::fstatat(fd, to, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) && st.st_size == 0)
        ::unlinkat(fd, to, 0);
    return err;
}

} // namespace

void SetNoReplaceRenameRefused(bool refused) { NoReplaceRefused() = refused; }
bool NoReplaceRenameRefused() { return NoReplaceRefused(); }

void RenameNoReplace(const QByteArray& dir, const QByteArray& oldName, const QString& newName)
{
    RenameNoReplace(dir, oldName, newName.toUtf8(), newName);
}

void RenameNoReplace(const QByteArray& dir, const QByteArray& oldName, const QByteArray& target, const QString& newName)
{
    CheckNewName(newName);
    if (target.isEmpty() || target.contains('/') || target.contains('\0'))
        throw Exception(QStringLiteral("Ім’я містить неприпустимий знак"));
    if (target == oldName)
        return;
    const QString shownOld = QString::fromUtf8(oldName);
    auto fail = [&](int err) {
        throw Exception(QStringLiteral("Не вдалося перейменувати %1 на %2: %3").arg(Quoted(shownOld), Quoted(newName), ErrnoText(err)));
    };
    const int fd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        fail(errno);
    int err = RenameAt2(fd, oldName.constData(), target.constData()) == 0 ? 0 : errno;
    if (err == EINVAL || err == ENOSYS || err == EOPNOTSUPP)
        err = RenameByPlaceholder(fd, oldName.constData(), target.constData());
    ::close(fd);
    if (err != 0)
        fail(err);
}

void MoveToTrash(const QByteArray& path, const QString& shownName)
{
    QString missing;
    const Gio::Api* gio = Gio::Load(&missing);
    if (!gio)
        throw Exception(QStringLiteral("Не вдалося перемістити %1 до Корзини: %2").arg(Quoted(shownName), missing));
    GFile* file = gio->file_new_for_path(path.constData());
    GError* error = nullptr;
    const bool ok = gio->file_trash(file, nullptr, &error);
    gio->object_unref(file);
    if (!ok) {
        const QString why = error ? QString::fromUtf8(error->message) : QString();
        if (error)
            g_error_free(error);
        throw Exception(QStringLiteral("Не вдалося перемістити %1 до Корзини: %2").arg(Quoted(shownName), why));
    }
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

QString GErrorText(GError* error)
{
    const QString why = error ? QString::fromUtf8(error->message) : QString();
    if (error)
        g_error_free(error);
    return why;
}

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
    GFile* file = gio.file_new_for_path(path.constData());
    if (GFileInfo* info = gio.file_query_info(file, G_FILE_ATTRIBUTE_STANDARD_CONTENT_TYPE, G_FILE_QUERY_INFO_NONE, nullptr, nullptr)) {
        if (const char* t = gio.file_info_get_content_type(info))
            type = t;
        gio.object_unref(info);
    }
    gio.object_unref(file);
    if (type.isEmpty()) {
        gchar* guessed = gio.content_type_guess(path.constData(), nullptr, 0, nullptr);
        type = guessed ? QByteArray(guessed) : QByteArray("application/octet-stream");
        g_free(guessed);
    }
    return type;
}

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
        const QLocale saved;
        QLocale::setDefault(QLocale(QLocale::Ukrainian, QLocale::Ukraine));
        const QString comment = mime.comment();
        QLocale::setDefault(saved);
        if (!comment.isEmpty())
            return comment;
    }
    if (mime.isDefault())
        return QStringLiteral("невідомі дані");
    gchar* d = gio.content_type_get_description(type.constData());
    const QString text = d ? QString::fromUtf8(d) : QString::fromLatin1(type);
    g_free(d);
    return text;
}

void LaunchWith(const Gio::Api& gio, GAppInfo* app, const QByteArray& path, const QString& shownName)
{
    const QByteArray uri = FileUrl(path).toEncoded();
    GList uris{const_cast<char*>(uri.constData()), nullptr, nullptr};
    GError* error = nullptr;
    const bool ok = gio.app_info_launch_uris(app, &uris, nullptr, &error);
    gio.object_unref(app);
    if (!ok)
        throw Exception(QStringLiteral("Не вдалося відкрити %1: %2").arg(Quoted(shownName), GErrorText(error)));
}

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
    if (gio.content_type_is_a(type.constData(), "application/x-desktop")) {
        OpenAsText(path, shownName);
        return;
    }
    GAppInfo* app = gio.app_info_get_default_for_type(type.constData(), FALSE);
    if (!app) {
        if (font || IsFontType(gio, type))
            throw Exception(QStringLiteral("Не вдалося відкрити %1: немає програми для перегляду шрифтів").arg(Quoted(shownName)));
        throw Exception(QStringLiteral("Не вдалося відкрити %1: немає програми для файлів типу «%2»").arg(Quoted(shownName), TypeDescription(gio, type)));
    }
    LaunchWith(gio, app, path, shownName);
}

} // namespace

void SetGioMissingForTests(const QString& why) { Gio::SetMissingForTests(why); }

void OpenFile(const QByteArray& path, const QString& shownName) { OpenWithDefault(path, shownName, false); }

void OpenFont(const QByteArray& path, const QString& shownName) { OpenWithDefault(path, shownName, true); }

namespace {

constexpr std::int64_t kMaxEntryBytes = 1 << 20;

bool Trusted(const platform::FileFacts& f)
{
    return S_ISREG(f.mode) && (f.mode & S_IXUSR) && (f.uid == ::getuid() || f.uid == 0);
}

// Launches what was read from the file, so that what was checked is what runs.
void LaunchEntryData(const Gio::Api& gio, const QByteArray& data, const QString& shownName)
{
    GKeyFile* keys = g_key_file_new();
    GError* error = nullptr;
    GDesktopAppInfo* info = nullptr;
    QString why;
    if (g_key_file_load_from_data(keys, data.constData(), gsize(data.size()), G_KEY_FILE_KEEP_TRANSLATIONS, &error)) {
        // GIO would take these and fail only when asked to start them, in English.
        gchar* type = g_key_file_get_string(keys, G_KEY_FILE_DESKTOP_GROUP, G_KEY_FILE_DESKTOP_KEY_TYPE, nullptr);
        gchar* exec = g_key_file_get_string(keys, G_KEY_FILE_DESKTOP_GROUP, G_KEY_FILE_DESKTOP_KEY_EXEC, nullptr);
        if (type && qstrcmp(type, G_KEY_FILE_DESKTOP_TYPE_APPLICATION) != 0)
            why = QStringLiteral("запис описує не програму (тип «%1»)").arg(QString::fromUtf8(type));
        else if (!exec || !*exec)
            why = QStringLiteral("запис програми пошкоджений (немає команди запуску)");
        g_free(type);
        g_free(exec);
        if (why.isEmpty())
            info = gio.desktop_app_info_new_from_keyfile(keys);
    }
    g_key_file_free(keys);
    if (error)
        g_error_free(error);
    if (!why.isEmpty())
        throw Exception(QStringLiteral("Не вдалося запустити %1: %2").arg(Quoted(shownName), why));
    if (!info)
        throw Exception(QStringLiteral("Не вдалося запустити %1: запис програми пошкоджений").arg(Quoted(shownName)));
    error = nullptr;
    const bool ok = gio.app_info_launch(reinterpret_cast<GAppInfo*>(info), nullptr, nullptr, &error);
    gio.object_unref(info);
    if (!ok)
        throw Exception(QStringLiteral("Не вдалося запустити %1: %2").arg(Quoted(shownName), GErrorText(error)));
}

} // namespace

void OpenAsText(const QByteArray& path, const QString& shownName)
{
    CheckOpenable(path, shownName);
    const Gio::Api& gio = GioFor(shownName);
    GAppInfo* viewer = gio.app_info_get_default_for_type("text/plain", FALSE);
    if (!viewer)
        throw Exception(QStringLiteral("Не вдалося відкрити %1: немає програми для текстових файлів").arg(Quoted(shownName)));
    LaunchWith(gio, viewer, path, shownName);
}

void OpenDesktopEntryFile(const QByteArray& path, const QString& shownName, bool inTrash)
{
    if (inTrash) {
        OpenAsText(path, shownName);
        return;
    }
    QByteArray data;
    platform::FileFacts facts;
    const int err = platform::ReadRegularFile(path, kMaxEntryBytes, data, platform::rfNoFollow, &facts);
    if (err == ENOENT)
        throw Exception(QStringLiteral("Не вдалося відкрити %1: %2").arg(Quoted(shownName), ErrnoText(err)));
    if (err != 0 || !Trusted(facts)) {
        OpenAsText(path, shownName);
        return;
    }
    LaunchEntryData(GioFor(shownName, "запустити"), data, shownName);
}

void LaunchDesktopEntry(const QByteArray& file, const QString& shownName)
{
    const Gio::Api& gio = GioFor(shownName, "запустити");
    GDesktopAppInfo* info = gio.desktop_app_info_new_from_filename(file.constData());
    if (!info)
        throw Exception(QStringLiteral("Не вдалося запустити %1: запис програми пошкоджений").arg(Quoted(shownName)));
    GError* error = nullptr;
    const bool ok = gio.app_info_launch(reinterpret_cast<GAppInfo*>(info), nullptr, nullptr, &error);
    gio.object_unref(info);
    if (!ok)
        throw Exception(QStringLiteral("Не вдалося запустити %1: %2").arg(Quoted(shownName), GErrorText(error)));
}

} // namespace Shell
