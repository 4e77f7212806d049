/*
 * Lets the user choose one existing directory from a tree that is read from disk one level at a
 * time. The constructor puts in the top items; opening an item, or walking down with SelectPath,
 * goes through Populate, which lists that one folder. Items carry their path in a data role, and
 * the selection, the state of OK and the result are worked out from it. BrowseForFolder is the
 * entry for callers: it asks the installed answer function if there is one, and otherwise runs the
 * dialog and returns the selected path.
 */
#include "FolderDialog.h"
#include "NaturalSort.h"

#include "PlainText.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QStorageInfo>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The item's path is kept apart from its caption, as a top item's caption can be a title or "name
// (path)".
constexpr int kPathRole = Qt::UserRole;
// Set once an item's children have been read, so closing and reopening a folder does not add them
// twice.
constexpr int kFilledRole = Qt::UserRole + 1;

// Built on the first call, so it exists even if a static initialiser elsewhere installs an answer.
FolderDialogAnswer& Answer()
{
    static FolderDialogAnswer answer;
    return answer;
}

// Volumes that hold real data: block devices and network mounts, not the root itself.
bool IsDataVolume(const QStorageInfo& s)
{
    // "/" has its own top item, and letting it through here would show it twice.
    if (!s.isValid() || !s.isReady() || s.rootPath() == QLatin1String("/"))
        return false;
    const QByteArray type = s.fileSystemType();
    static const QByteArrayList network = {"nfs", "nfs4", "cifs", "smb3", "fuse.sshfs", "davfs", "fuse.davfs2"};
    // Virtual file systems such as proc have no device under /dev/ and drop out. A share like
    // "host:/export" has none either, so it gets in by its type.
    return s.device().startsWith("/dev/") || network.contains(type);
}

} // namespace

TFolderDialog::TFolderDialog(const QString& prompt, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Огляд папок"));
    setWindowModality(Qt::ApplicationModal);
    auto* layout = new QVBoxLayout(this);
    m_prompt = new QLabel(this);
    m_prompt->setWordWrap(true);
    PlainText::SetLabelText(m_prompt, prompt);
    layout->addWidget(m_prompt);

    m_tree = new QTreeWidget(this);
    m_tree->setHeaderHidden(true);
    m_tree->setColumnCount(1);
    m_tree->setUniformRowHeights(true);
    m_tree->setSelectionMode(QAbstractItemView::SingleSelection);
    layout->addWidget(m_tree, 1);

    m_buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    m_buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Скасувати"));
    layout->addWidget(m_buttons);
    connect(m_buttons, &QDialogButtonBox::accepted, this, &TFolderDialog::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &TFolderDialog::reject);

    AddTop(QStringLiteral("Домашня папка"), QDir::homePath());
    AddTop(QStringLiteral("Файлова система"), QStringLiteral("/"));
    for (const QStorageInfo& s : QStorageInfo::mountedVolumes()) {
        // A volume named "Data" at /mnt/data is captioned "Data (/mnt/data)"; one without a name
        // of its own shows just the path.
        if (IsDataVolume(s))
            AddTop(s.displayName() == s.rootPath() ? s.rootPath()
                                                   : QStringLiteral("%1 (%2)").arg(s.displayName(), s.rootPath()),
                   s.rootPath());
    }

    connect(m_tree, &QTreeWidget::itemExpanded, this, &TFolderDialog::Populate);
    // Only a folder the user picked counts: the view makes its first item current when it
    // takes the focus, without selecting it, and that must not let Enter confirm it.
    connect(m_tree, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateOk(); });
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        if (item->childCount() == 0 && CanConfirm())
            accept();
    });
    resize(340, 420);
    // Nothing is selected yet, so this disables OK until the first pick.
    UpdateOk();
}

void TFolderDialog::AddTop(const QString& caption, const QString& path)
{
    auto* item = new QTreeWidgetItem(m_tree, QStringList(caption));
    item->setData(0, kPathRole, path);
    item->setIcon(0, style()->standardIcon(path == QDir::homePath() ? QStyle::SP_DirHomeIcon : QStyle::SP_DriveHDIcon));
    // The item has no children until Populate runs, so the arrow must be forced; without it the
    // user would have nothing to open.
    item->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
}

void TFolderDialog::Populate(QTreeWidgetItem* item)
{
    if (item->data(0, kFilledRole).toBool())
        return;
    // The mark stays for the life of the dialog: subfolders made later do not appear, and a folder
    // that could not be read, which lists as empty, is not tried again.
    item->setData(0, kFilledRole, true);
    const QString path = item->data(0, kPathRole).toString();
    // Hidden folders and links stay out, as in a file manager's default view; links could loop.
    QFileInfoList dirs = QDir(path).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Unsorted);
    // In the order of the list's names, whatever the process's locale.
    std::sort(dirs.begin(), dirs.end(), [](const QFileInfo& a, const QFileInfo& b) { return NaturalLess(a.fileName(), b.fileName()); });
    const QIcon icon = style()->standardIcon(QStyle::SP_DirIcon);
    for (const QFileInfo& fi : dirs) {
        auto* child = new QTreeWidgetItem(item, QStringList(fi.fileName()));
        child->setData(0, kPathRole, fi.absoluteFilePath());
        child->setIcon(0, icon);
        child->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    }
    // The arrow was put up before the folder was read; with no subfolders found it is taken away.
    if (dirs.isEmpty())
        item->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicator);
}

QString TFolderDialog::SelectedPath() const
{
    const QList<QTreeWidgetItem*> picked = m_tree->selectedItems();
    return picked.size() == 1 ? picked.front()->data(0, kPathRole).toString() : QString();
}

bool TFolderDialog::SelectPath(const QString& wanted)
{
    // Only absolute paths can match below, since the top items' paths start with "/"; an empty or
    // relative one ends in false.
    const QString target = QDir::cleanPath(wanted);
    // The longest top item that holds the path is where the way down starts.
    QTreeWidgetItem* best = nullptr;
    QString bestPath;
    for (int i = 0; i < m_tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* top = m_tree->topLevelItem(i);
        const QString p = top->data(0, kPathRole).toString();
        // The closing slash keeps "/home/user2" from matching the top item "/home/user"; "/"
        // already has one and must not become "//".
        const QString prefix = p.endsWith(QLatin1Char('/')) ? p : p + QLatin1Char('/');
        if ((target == p || target.startsWith(prefix)) && p.size() > bestPath.size()) {
            best = top;
            bestPath = p;
        }
    }
    if (!best)
        return false;
    QTreeWidgetItem* item = best;
    // For "/home/user/docs" both "/" and a home of "/home/user" match; the longer wins and leaves
    // the single step "docs". A path equal to a top item leaves no steps, so that item itself is
    // selected.
    const QStringList steps = target.mid(bestPath.size()).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString& step : steps) {
        // The children must exist before they are searched. If expanding then triggers Populate
        // again, the mark makes that call return at once.
        Populate(item);
        item->setExpanded(true);
        QTreeWidgetItem* next = nullptr;
        for (int i = 0; i < item->childCount() && !next; ++i)
            if (item->child(i)->text(0) == step)
                next = item->child(i);
        // Hidden folders and links are not in the tree, so a path through one stops here, with the
        // levels above left open and the selection unchanged.
        if (!next)
            return false;
        item = next;
    }
    // Selecting, and not just making the item current, is what SelectedPath reads and what updates
    // OK.
    m_tree->setCurrentItem(item, 0, QItemSelectionModel::ClearAndSelect);
    return true;
}

bool TFolderDialog::IsRealDirectory(const QString& path)
{
    if (path.isEmpty())
        return false;
    const QFileInfo fi(path);
    // isDir follows links, so a link to a directory passes the first test and needs the second to
    // be refused.
    return fi.isDir() && !fi.isSymLink();
}

bool TFolderDialog::CanConfirm() const { return IsRealDirectory(SelectedPath()); }

QPushButton* TFolderDialog::OkButton() const { return m_buttons->button(QDialogButtonBox::Ok); }

QString TFolderDialog::Prompt() const { return m_prompt->text(); }

void TFolderDialog::UpdateOk() { OkButton()->setEnabled(CanConfirm()); }

void TFolderDialog::accept()
{
    // The folder may have gone since it was selected.
    if (!CanConfirm()) {
        // The dialog stays open with OK disabled, so another folder can be picked.
        UpdateOk();
        return;
    }
    QDialog::accept();
}

void SetFolderDialogAnswer(FolderDialogAnswer answer) { Answer() = std::move(answer); }

std::optional<QString> BrowseForFolder(const QString& prompt, QWidget* owner)
{
    if (Answer())
        return Answer()(prompt);
    if (!owner)
        owner = QApplication::activeWindow();
    TFolderDialog dialog(prompt, owner);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.SelectedPath();
}
