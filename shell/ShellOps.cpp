/*
 * Runs the file commands of the list as single calls that either succeed or throw Exception with a
 * message ready to show. The rename checks the typed name first and then works inside one opened
 * folder, while moving to the Trash and launching go through functions that Gio::Load supplies.
 * Paths travel as bytes; the separate shown name serves only the messages. Nothing is kept between
 * calls.
 */
#include "ShellOps.h"

#include "Exception.h"
#include "Gio.h"
#include "ShellNamespace.h"

#include <QDesktopServices>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Shell {

void CheckNewName(const QString& name)
{
    // Trimming is only for this test: a name of spaces alone is refused, but " a" passes and keeps
    // its space.
    if (name.trimmed().isEmpty())
        throw Exception(QStringLiteral("Ім’я не може бути порожнім"));
    if (name.contains(u'/'))
        throw Exception(QStringLiteral("Ім’я не може містити знак «/»"));
    // The system calls take zero-terminated strings, so "a", zero, "b" would otherwise arrive as
    // just "a".
    if (name.contains(QChar(0)))
        throw Exception(QStringLiteral("Ім’я містить неприпустимий знак"));
    if (name == u"." || name == u"..")
        throw Exception(QStringLiteral("Імена «.» і «..» зарезервовані"));
}

void RenameNoReplace(const QByteArray& dir, const QByteArray& oldName, const QString& newName)
{
    CheckNewName(newName);
    const QByteArray target = newName.toUtf8();
    // An unchanged name is a success. Passed on, it would collide with itself, since the
    // no-replace flag counts the entry's own name as taken.
    if (target == oldName)
        return;
    const QString shownOld = QString::fromUtf8(oldName);
    auto fail = [&](int err) {
        throw Exception(QStringLiteral("Не вдалося перейменувати %1 на %2: %3").arg(Quoted(shownOld), Quoted(newName), ErrnoText(err)));
    };
    // Both names are resolved against this descriptor, so the rename, the link and the unlinks all
    // act in the same folder even if its path changes meanwhile.
    const int fd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        fail(errno);
    int rc = ::renameat2(fd, oldName.constData(), fd, target.constData(), RENAME_NOREPLACE);
    int err = rc == 0 ? 0 : errno;
    if (rc != 0 && (err == EINVAL || err == ENOSYS || err == EOPNOTSUPP)) {
        // A file system without the no-replace flag: a hard link fails on an existing name just
        // as atomically. Folders cannot be linked; they are refused rather than raced.
        rc = ::linkat(fd, oldName.constData(), fd, target.constData(), 0);
        err = rc == 0 ? 0 : errno;
        // The file has both names now, and dropping the old one completes the rename. If that
        // fails, the new name is taken back, with the first error saved before the second unlinkat
        // can overwrite errno.
        if (rc == 0 && ::unlinkat(fd, oldName.constData(), 0) != 0) {
            err = errno;
            ::unlinkat(fd, target.constData(), 0);
            rc = -1;
        }
    }
    ::close(fd);
    // Thrown only after the descriptor is closed, with the error saved earlier, because close may
    // change errno.
    if (rc != 0)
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
        // The text is copied before g_error_free releases the message it comes from.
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

void OpenFile(const QByteArray& path, const QString& shownName)
{
    struct stat st;
    // openUrl tells only yes or no. Looking first gives a missing file or a broken link its own
    // reason from errno.
    if (::stat(path.constData(), &st) != 0)
        throw Exception(QStringLiteral("Не вдалося відкрити %1: %2").arg(Quoted(shownName), ErrnoText(errno)));
    if (!QDesktopServices::openUrl(FileUrl(path)))
        throw Exception(QStringLiteral("Не вдалося відкрити %1: немає програми для такого файлу").arg(Quoted(shownName)));
}

bool IsDesktopEntryFile(const QByteArray& path)
{
    struct stat st;
    // The suffix is tested first, so other names cost no disk access. stat follows links: a link
    // to a regular file counts, a folder named "x.desktop" does not.
    return path.endsWith(".desktop") && ::stat(path.constData(), &st) == 0 && S_ISREG(st.st_mode);
}

void LaunchDesktopEntry(const QByteArray& file, const QString& shownName)
{
    QString missing;
    const Gio::Api* gio = Gio::Load(&missing);
    if (!gio)
        throw Exception(QStringLiteral("Не вдалося запустити %1: %2").arg(Quoted(shownName), missing));
    GDesktopAppInfo* info = gio->desktop_app_info_new_from_filename(file.constData());
    if (!info)
        throw Exception(QStringLiteral("Не вдалося запустити %1: запис програми пошкоджений").arg(Quoted(shownName)));
    GError* error = nullptr;
    // The two nulls mean no files to open and no launch context.
    const bool ok = gio->app_info_launch(reinterpret_cast<GAppInfo*>(info), nullptr, nullptr, &error);
    gio->object_unref(info);
    if (!ok) {
        const QString why = error ? QString::fromUtf8(error->message) : QString();
        if (error)
            g_error_free(error);
        throw Exception(QStringLiteral("Не вдалося запустити %1: %2").arg(Quoted(shownName), why));
    }
}

} // namespace Shell
