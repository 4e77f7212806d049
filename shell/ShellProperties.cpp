#include "ShellProperties.h"

#include "ShellModel.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Shell;

namespace {

QString StatxTime(const struct statx_timestamp& t) { return FormatTime(qint64(t.tv_sec)); }

QString LinkTarget(const QByteArray& path)
{
    QByteArray buf(4096, Qt::Uninitialized);
    const ssize_t n = ::readlink(path.constData(), buf.data(), size_t(buf.size()));
    return n < 0 ? QString() : QString::fromUtf8(buf.constData(), qsizetype(n));
}

} // namespace

QWidget* ShowShellProperties(QWidget* parent, const ShellModel& model, int row)
{
    const Item& item = model.ItemAt(row);
    const Location& loc = model.Location();
    auto* dialog = new QDialog(parent, Qt::Dialog);
    dialog->setObjectName(QStringLiteral("ShellProperties"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(QStringLiteral("Властивості: ") + item.name);
    auto* form = new QFormLayout;
    auto add = [&](const QString& label, const QString& value) {
        if (value.isEmpty())
            return;
        auto* text = new QLabel(value);
        text->setTextInteractionFlags(Qt::TextSelectableByMouse);
        text->setWordWrap(true);
        form->addRow(label, text);
    };
    add(QStringLiteral("Ім’я:"), item.name);
    add(QStringLiteral("Тип:"), model.TypeText(row));

    const QByteArray path = ItemPath(loc, item);
    struct statx sx;
    if (!path.isEmpty() && (item.kind == ItemKind::File || item.kind == ItemKind::Folder || item.kind == ItemKind::Font)) {
        const qsizetype slash = path.lastIndexOf('/');
        add(QStringLiteral("Розташування:"), QString::fromUtf8(slash <= 0 ? QByteArray("/") : path.left(slash)));
        if (::statx(AT_FDCWD, path.constData(), AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS | STATX_BTIME, &sx) == 0) {
            const bool link = S_ISLNK(sx.stx_mode);
            struct stat target;
            if (link && ::stat(path.constData(), &target) == 0 && !S_ISDIR(target.st_mode))
                add(QStringLiteral("Розмір:"), FormatSize(target.st_size) + QStringLiteral(" (%1 байт)").arg(target.st_size));
            else if (S_ISREG(sx.stx_mode))
                add(QStringLiteral("Розмір:"), FormatSize(qint64(sx.stx_size)) + QStringLiteral(" (%1 байт)").arg(sx.stx_size));
            if (sx.stx_mask & STATX_BTIME)
                add(QStringLiteral("Створено:"), StatxTime(sx.stx_btime));
            add(QStringLiteral("Змінено:"), StatxTime(sx.stx_mtime));
            add(QStringLiteral("Відкрито:"), StatxTime(sx.stx_atime));
            QStringList attributes;
            if (item.flags & IfHidden)
                attributes << QStringLiteral("прихований");
            if (::access(path.constData(), W_OK) != 0)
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
        const std::vector<Column> columns = Columns(loc.kind);
        for (size_t c = 1; c < columns.size(); ++c) {
            if (columns[c].role >= 0)
                add(columns[c].title + u':', model.Text(row, int(c)));
        }
    }
    auto* buttons = new QDialogButtonBox;
    QPushButton* close = buttons->addButton(QStringLiteral("Закрити"), QDialogButtonBox::AcceptRole);
    QObject::connect(close, &QPushButton::clicked, dialog, &QDialog::close);
    auto* layout = new QVBoxLayout(dialog);
    layout->addLayout(form);
    layout->addWidget(buttons);
    dialog->resize(qMax(360, dialog->sizeHint().width()), dialog->sizeHint().height());
    dialog->show();
    return dialog;
}
