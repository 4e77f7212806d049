/*
 * Builds a window of label and value rows from the model and the disk, then shows it without
 * waiting for it to close. Several rows lead to a summary with counts and a total size; a single
 * one leads to details, read with statx for files, folders and fonts and taken from the folder's
 * columns for other items. Both paths add their rows through one helper that drops empty values.
 * The model is read only while the window is being built, so later changes to the list do not
 * alter it.
 */
#include "ShellProperties.h"

#include "PlainText.h"
#include "ShellModel.h"
#include "Plural.h"
#include "TrashOps.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Shell;

namespace {

// Whole seconds only; the nanoseconds are dropped.
QString StatxTime(const struct statx_timestamp& t) { return FormatTime(qint64(t.tv_sec)); }

QString LinkTarget(const QByteArray& path)
{
    QByteArray buf(4096, Qt::Uninitialized);
    const ssize_t n = ::readlink(path.constData(), buf.data(), size_t(buf.size()));
    // readlink writes no terminating zero, so the length must come from its result. A failure
    // gives an empty text.
    return n < 0 ? QString() : QString::fromUtf8(buf.constData(), qsizetype(n));
}

// The bytes of a regular file (or of one a link leads to), -1 for anything else.
qint64 FileBytes(const QByteArray& path)
{
    struct stat st;
    if (path.isEmpty() || ::stat(path.constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return -1;
    return qint64(st.st_size);
}

QString BytesText(qint64 size)
{
    return FormatSize(size) + QStringLiteral(" (") + platform::Counted(size, QStringLiteral("байт"), QStringLiteral("байти"), QStringLiteral("байтів")) + u')';
}

} // namespace

QWidget* ShowShellProperties(QWidget* parent, const ShellModel& model, const QList<int>& rows)
{
    // Rows must already be in range for the model: TShellListView::ShowProperties filters them
    // before calling. An empty list gives no window.
    if (rows.isEmpty())
        return nullptr;
    const int row = rows.front();
    const Item& item = model.ItemAt(row);
    const Location& loc = model.Location();
    auto* dialog = new QDialog(parent, Qt::Dialog);
    dialog->setObjectName(QStringLiteral("ShellProperties"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    const QString count = platform::Counted(rows.size(), QStringLiteral("елемент"), QStringLiteral("елементи"), QStringLiteral("елементів"));
    // "[*]" in a title is Qt's mark of unsaved changes; doubled it shows as itself.
    QString title = rows.size() > 1 ? count : item.Name();
    dialog->setWindowTitle(QStringLiteral("Властивості: ") + title.replace(QLatin1String("[*]"), QLatin1String("[*][*]")));
    auto* form = new QFormLayout;
    // Names, paths, link targets and comments come from outside: shown as plain text, never
    // guessed to be markup (an <img> in a link target would be loaded).
    auto plain = [](const QString& text) {
        auto* label = new QLabel;
        PlainText::SetLabelText(label, text);
        return label;
    };
    // Callers rely on the empty check: a value that could not be found makes its whole row
    // disappear, label included.
    auto add = [&](const QString& label, const QString& value) {
        if (value.isEmpty())
            return;
        QLabel* text = plain(value);
        text->setTextInteractionFlags(Qt::TextSelectableByMouse);
        text->setWordWrap(true);
        form->addRow(plain(label), text);
    };
    if (rows.size() > 1) {
        // Several: a summary of them.
        int folders = 0, files = 0, others = 0;
        qint64 bytes = 0;
        for (const int r : rows) {
            const Item& it = model.ItemAt(r);
            // Only files and fonts are measured. Folders, virtual items and files that lead to no
            // regular file get -1 and are sorted out by IsContainer below. Two files of 1000 and
            // 500 bytes with one folder give files 2, bytes 1500, folders 1.
            const qint64 size = it.kind == ItemKind::File || it.kind == ItemKind::Font ? FileBytes(ItemPath(loc, it)) : -1;
            if (size >= 0) {
                ++files;
                bytes += size;
            } else if (it.IsContainer()) {
                ++folders;
            } else {
                ++others;
            }
        }
        add(QStringLiteral("Вибрано:"), count);
        QStringList kinds;
        if (files)
            kinds << platform::Counted(files, QStringLiteral("файл"), QStringLiteral("файли"), QStringLiteral("файлів"));
        if (folders)
            kinds << platform::Counted(folders, QStringLiteral("папка"), QStringLiteral("папки"), QStringLiteral("папок"));
        if (others)
            kinds << platform::Counted(others, QStringLiteral("інший елемент"), QStringLiteral("інші елементи"), QStringLiteral("інших елементів"));
        add(QStringLiteral("Склад:"), kinds.join(QStringLiteral(", ")));
        add(QStringLiteral("Розташування:"), DisplayName(loc));
        // Tested by count, not by bytes, so a choice of empty files still shows a size of zero.
        if (files)
            add(QStringLiteral("Розмір файлів:"), BytesText(bytes));
    } else {
    add(QStringLiteral("Ім’я:"), item.Name());
    // A folder's own "Тип" column says more than the kind of item: shown once, in its place.
    const std::vector<Column> columns = Columns(loc.kind);
    const auto ownType = std::find_if(columns.begin(), columns.end(), [](const Column& c) { return c.role >= 0 && c.title == u"Тип"; });
    // The position in columns is also the column number the model expects. Without such a column,
    // or with an empty cell, the model's general type text is used.
    const QString ownTypeText = ownType != columns.end() ? model.Text(row, int(ownType - columns.begin())) : QString();
    add(QStringLiteral("Тип:"), ownTypeText.isEmpty() ? model.TypeText(row) : ownTypeText);

    const QByteArray path = ItemPath(loc, item);
    struct statx sx;
    if (!path.isEmpty() && (item.kind == ItemKind::File || item.kind == ItemKind::Folder || item.kind == ItemKind::Font)) {
        // The parent is what stands before the last slash: "/home/u/a.txt" has it at 7 and gives
        // "/home/u". For "/a.txt" it is at 0, where the cut would be empty and the row would
        // vanish, so "/" is shown instead.
        const qsizetype slash = path.lastIndexOf('/');
        TrashEntry trashed;
        if (loc.kind == FolderKind::Trash && TrashEntryOf(path, trashed)) {
            // Where it came from and when, as its info file tells.
            add(QStringLiteral("Розташування:"), DisplayName(loc));
            const qsizetype origSlash = trashed.original.lastIndexOf('/');
            // An empty original path is reported as unknown, and must be tested before the slash,
            // which would otherwise turn it into "/".
            add(QStringLiteral("Початкове розташування:"),
                trashed.original.isEmpty() ? QStringLiteral("невідоме")
                                           : QString::fromUtf8(origSlash <= 0 ? QByteArray("/") : trashed.original.left(origSlash)));
            add(QStringLiteral("Дата видалення:"), trashed.deleted.isValid() ? FormatTime(trashed.deleted.toSecsSinceEpoch()) : QStringLiteral("невідома"));
        } else {
            add(QStringLiteral("Розташування:"), QString::fromUtf8(slash <= 0 ? QByteArray("/") : path.left(slash)));
        }
        // The link itself is read, not its target, so for a link the dates below are its own.
        if (::statx(AT_FDCWD, path.constData(), AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS | STATX_BTIME, &sx) == 0) {
            const bool link = S_ISLNK(sx.stx_mode);
            struct stat target;
            // target is filled only when this is true; the lines below read it under the same
            // condition.
            const bool resolves = link && ::stat(path.constData(), &target) == 0;
            // What the item is, looked at whole: a link to a regular file or folder counts as
            // one; a FIFO, a device, a socket or a broken link has no size and no write state.
            const unsigned mode = resolves ? target.st_mode : link ? unsigned(S_IFLNK) : unsigned(sx.stx_mode);
            const bool plainKind = S_ISREG(mode) || S_ISDIR(mode);
            if (S_ISREG(mode)) {
                // A link to a file of 2048 bytes shows 2048, not the length of the link's text.
                const qint64 size = resolves ? qint64(target.st_size) : qint64(sx.stx_size);
                add(QStringLiteral("Розмір:"), BytesText(size));
            }
            // The mask tells which fields were really filled in. Not every file system records a
            // creation time, and then the row is left out.
            if (sx.stx_mask & STATX_BTIME)
                add(QStringLiteral("Створено:"), StatxTime(sx.stx_btime));
            add(QStringLiteral("Змінено:"), StatxTime(sx.stx_mtime));
            add(QStringLiteral("Відкрито:"), StatxTime(sx.stx_atime));
            QStringList attributes;
            if (item.flags & IfHidden)
                attributes << QStringLiteral("прихований");
            // access asks for the current user and follows links. Only a refusal marks the item
            // read-only; another error, such as the file having just vanished, says nothing about
            // its write state.
            if (plainKind && ::access(path.constData(), W_OK) != 0 && (errno == EACCES || errno == EROFS || errno == EPERM))
                attributes << QStringLiteral("лише для читання");
            if (link)
                attributes << QStringLiteral("символьне посилання на ") + LinkTarget(path);
            add(QStringLiteral("Атрибути:"), attributes.isEmpty() ? QStringLiteral("немає") : attributes.join(QStringLiteral(", ")));
        } else {
            add(QStringLiteral("Стан:"), QStringLiteral("об’єкт більше не існує"));
        }
    } else {
        // A virtual item: what the folder's columns say about it.
        add(QStringLiteral("Розташування:"), path.isEmpty() ? DisplayName(loc) : QString::fromUtf8(path));
        // Starts at 1 because the name is already shown, and skips the type column used above so
        // that it does not appear twice.
        for (size_t c = 1; c < columns.size(); ++c) {
            if (columns[c].role >= 0 && columns.begin() + qsizetype(c) != ownType)
                add(columns[c].title + u':', model.Text(row, int(c)));
        }
    }
    }
    auto* buttons = new QDialogButtonBox;
    QPushButton* close = buttons->addButton(QStringLiteral("Закрити"), QDialogButtonBox::AcceptRole);
    // The button box does not close the dialog by itself. Closing it also deletes it, by the
    // attribute set at the start.
    QObject::connect(close, &QPushButton::clicked, dialog, &QDialog::close);
    auto* layout = new QVBoxLayout(dialog);
    // Joining the dialog's layout makes the labels and buttons its children, so they are deleted
    // with it.
    layout->addLayout(form);
    layout->addWidget(buttons);
    // Asked for after the layout is filled, as the hint depends on the rows. A hint 300 wide is
    // raised to 360.
    dialog->resize(qMax(360, dialog->sizeHint().width()), dialog->sizeHint().height());
    dialog->show();
    // The pointer is good only until the user closes the window; a caller that keeps it must watch
    // for that.
    return dialog;
}
