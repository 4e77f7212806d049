#include "TShellListView.h"

#include "Dialogs.h"
#include "Exception.h"
#include "FolderWatch.h"
#include "NameDelegate.h"
#include "Reported.h"
#include "ShellModel.h"
#include "ShellOps.h"
#include "ShellProperties.h"
#include "Plural.h"
#include "TApplication.h"
#include "TrashOps.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QKeyEvent>
#include <QListView>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyle>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

#include <QUrl>

#include <algorithm>
#include <optional>
#include <utility>
#include <cerrno>
#include <sys/stat.h>

using namespace Shell;
using ShellView::Report;
using ShellView::Reported;

namespace {

constexpr int kNameLeast = 140; // the name column never gets narrower than this when fitted
// Changes on disk are shown this long after the last one, and at least this often while they go on.
constexpr int kQuietMs = 150;
constexpr int kMostOftenMs = 1000;

// 0 when the path leads to a folder, else why not.
int FolderError(const QByteArray& path)
{
    struct stat st;
    if (::stat(path.constData(), &st) != 0)
        return errno;
    return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
}

} // namespace

TShellListView::TShellListView(QWidget* parent)
    : QWidget(parent), m_model(new ShellModel(this)), m_list(new QListView(this)), m_watch(new platform::FolderWatch(this)),
      m_retry(new QTimer(this))
{
    connect(m_watch, &platform::FolderWatch::Changed, this, &TShellListView::FollowChanges);
    m_watch->SetDelays(kQuietMs, kMostOftenMs);
    m_retry->setSingleShot(true);
    m_retry->setInterval(250);
    connect(m_retry, &QTimer::timeout, this, [this] {
        if (m_updateDeferred)
            FollowChanges();
    });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_list);
    SetupView(m_list);
    setMouseTracking(true);
    setFocusProxy(m_list);
    m_model->renamer = [this](int row, const QString& name) {
        // The editor is closing: tell the user once it is gone.
        QString error;
        try {
            RenameRow(row, name);
            return true;
        } catch (const Exception& e) {
            error = e.Message();
        }
        QTimer::singleShot(0, this, [error] { Report(error); });
        return false;
    };
    ApplyStyle();
    Location start;
    m_root = QStringLiteral("rfMyComputer");
    if (Resolve(m_root, start))
        Fill(start);
}

TShellListView::~TShellListView() = default;

QString TShellListView::Root() const { return m_root; }

void TShellListView::setRoot(const QString& root)
{
    if (SameRoot(root, m_root))
        return;
    QString text = root;
    if (!IsSpecialName(text) && text.endsWith(u':'))
        text += u'\\';
    Location loc;
    if (!Resolve(text, loc))
        throw Exception(QStringLiteral("Error setting path: \"%1\"").arg(text));
    m_root = text;
    m_expected = 0;
    if (m_holds > 0) {
        m_pendingFolder = std::move(loc);
        m_fillPending = true;
        return;
    }
    Fill(loc);
}

void TShellListView::Clear()
{
    m_watch->Stop(); // emptied on purpose: changes on disk must not fill it again
    m_updateDeferred = false;
    if (!m_fillPending) {
        m_model->ClearItems();
        return;
    }
    // Unheld, the root taken meanwhile would have been shown and then emptied: show it empty.
    m_fillPending = false;
    m_model->SetListing(m_pendingFolder, Listing{});
    if (m_style == vsReport)
        SizeColumns();
}

void TShellListView::BeginUpdate()
{
    if (m_holds++ == 0) {
        m_heldRoot = m_root;
        m_fillPending = false;
    }
}

void TShellListView::EndUpdate() noexcept
{
    if (m_holds == 0 || --m_holds > 0)
        return;
    const bool read = m_fillPending && m_root != m_heldRoot;
    m_fillPending = false;
    if (!read)
        return;
    try {
        Fill(m_pendingFolder);
    } catch (...) {
        // Out of memory while reading: the list keeps what it had, as an unreadable folder would.
    }
}

TShellListView::TViewStyle TShellListView::ViewStyle() const { return m_style; }

void TShellListView::setViewStyle(TViewStyle style)
{
    if (style == m_style && m_style == vsReport && m_tree) {
        // Chosen again: the columns are built afresh, as for a new folder.
        SizeColumns();
        return;
    }
    if (style == m_style && style != vsReport)
        return;
    m_style = style;
    ApplyStyle();
}

int TShellListView::ItemCount() const { return m_model->rowCount(); }

QStringList TShellListView::ItemNames() const
{
    QStringList names;
    names.reserve(ItemCount());
    for (int i = 0; i < ItemCount(); ++i)
        names << m_model->ItemAt(i).Name();
    return names;
}

int TShellListView::FillCount() const { return m_fillCount; }

void TShellListView::ExpectItems(size_t count)
{
    // Only a reading still to come can use it; a later one may find the folder changed.
    m_expected = m_fillPending ? count : 0;
}

int TShellListView::UpdateCount() const { return m_updateCount; }

bool TShellListView::Following() const { return m_watch->Watched() > 0; }

bool TShellListView::AutoRefresh() const { return m_autoRefresh; }

void TShellListView::setAutoRefresh(bool on)
{
    if (on == m_autoRefresh)
        return;
    m_autoRefresh = on;
    m_updateDeferred = false;
    WatchFolder(m_model->Location());
}

const Location& TShellListView::Folder() const { return m_model->Location(); }

QString TShellListView::FolderName() const { return DisplayName(m_model->Location()); }

QStringList TShellListView::ColumnTitles() const
{
    QStringList titles;
    for (const Column& c : Columns(m_model->Location().kind))
        titles << c.title;
    return titles;
}

QString TShellListView::ItemText(int row, int column) const { return m_model->Text(row, column); }

QByteArray TShellListView::ItemPath(int row) const
{
    return row >= 0 && row < ItemCount() ? Shell::ItemPath(m_model->Location(), m_model->ItemAt(row)) : QByteArray();
}

int TShellListView::RowOf(const QString& name) const
{
    for (int i = 0; i < ItemCount(); ++i) {
        if (m_model->ItemAt(i).Name() == name)
            return i;
    }
    return -1;
}

QAbstractItemView* TShellListView::View() const
{
    if (m_style == vsReport && m_tree)
        return m_tree;
    return m_list;
}

void TShellListView::Fill(const Location& loc)
{
    Fill(loc, true);
}

void TShellListView::Fill(const Location& loc, bool fresh)
{
    m_fillPending = false; // a folder read now replaces one a hold put off
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const auto restore = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
    WatchFolder(loc); // before the reading, so that nothing done meanwhile is missed
    m_updateDeferred = false;
    const size_t expected = std::exchange(m_expected, 0);
    m_model->SetListing(loc, Read(loc, false, expected));
    ++m_fillCount;
    // A chosen order holds for the folders with the same columns; any other shows its own.
    if (m_sortColumn >= 0 && m_sortKind == loc.kind)
        m_model->sort(m_sortColumn, m_sortOrder);
    else if (m_sortColumn >= 0)
        ResetSort();
    if (m_style == vsReport)
        SizeColumns();
    if (fresh)
        StartAtTop();
}

void TShellListView::StartAtTop()
{
    // A place newly shown starts at its top with nothing chosen; the keyboard starts at its first item.
    QAbstractItemView* view = View();
    if (!view->model() || !view->selectionModel())
        return;
    view->selectionModel()->clearSelection();
    if (ItemCount() > 0)
        view->selectionModel()->setCurrentIndex(m_model->index(0, 0), QItemSelectionModel::NoUpdate);
    else
        view->selectionModel()->clearCurrentIndex();
    view->scrollToTop();
    view->horizontalScrollBar()->setValue(0);
    view->verticalScrollBar()->setValue(0);
}

void TShellListView::WatchFolder(const Location& loc)
{
    std::vector<platform::WatchTarget> targets;
    switch (loc.kind) {
    case FolderKind::FileSystem:
    case FolderKind::Desktop:
        targets.push_back({loc.path, {}});
        break;
    case FolderKind::Trash:
        targets.push_back({loc.path, {}});
        if (const qsizetype slash = loc.path.lastIndexOf('/'); slash > 0)
            targets.push_back({loc.path.left(slash) + "/info", {}});
        break;
    case FolderKind::Recent:
        // Rewritten by renaming a new file over it: its folder is followed, for its name.
        if (const QByteArray file = RecentFile(); file.lastIndexOf('/') > 0)
            targets.push_back({file.left(file.lastIndexOf('/')), file.mid(file.lastIndexOf('/') + 1)});
        break;
    default:
        break; // read from services that tell nothing; F5 reads them again
    }
    if (!m_autoRefresh)
        targets.clear();
    m_watch->Watch(targets);
    m_watch->SetDelays(kQuietMs, kMostOftenMs); // until this folder has been read again
    m_watch->Discard(); // what happened so far is in the reading about to be made
}

bool TShellListView::Busy() const
{
    if (m_holds > 0)
        return true;
    // An open name editor is a shown child of the viewport.
    const QList<QWidget*> children = View()->viewport()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    if (std::any_of(children.begin(), children.end(), [](const QWidget* w) { return !w->isHidden(); }))
        return true;
    // A context menu or a dialog acts on the rows it was opened for.
    const QList<QMenu*> menus = findChildren<QMenu*>(Qt::FindDirectChildrenOnly);
    if (std::any_of(menus.begin(), menus.end(), [](const QMenu* m) { return m->isVisible(); }))
        return true;
    return QApplication::activeModalWidget() != nullptr;
}

void TShellListView::FollowChanges()
{
    // While the rows are in use they stay as they are; the list follows once they are free.
    if (Busy()) {
        m_updateDeferred = true;
        m_retry->start();
        return;
    }
    m_updateDeferred = false;
    const Location loc = m_model->Location();
    WatchFolder(loc); // a folder made or removed meanwhile is followed from now on
    Listing fresh;
    QElapsedTimer took;
    took.start();
    try {
        fresh = Read(loc, false);
    } catch (const std::bad_alloc&) {
        return; // the list keeps what it shows, as F5 would
    }
    // A folder that is slow to read and never stops changing is read less often, so that
    // following it never takes more than a fifth of the time.
    m_watch->SetDelays(kQuietMs, int(qBound(qint64(kMostOftenMs), 5 * took.elapsed(), qint64(10 * kMostOftenMs))));
    ++m_updateCount;
    KeepRows(std::move(fresh));
}

void TShellListView::ResetSort()
{
    m_sortColumn = -1;
    if (m_tree) {
        const QSignalBlocker quiet(m_tree->header());
        m_tree->header()->setSortIndicator(-1, Qt::AscendingOrder);
    }
}

void TShellListView::Navigate(const Location& loc)
{
    Fill(loc, true);
}

void TShellListView::SetupView(QAbstractItemView* view)
{
    view->setAccessibleName(QStringLiteral("Список папки")); // what a screen reader calls it
    view->setItemDelegate(new NameDelegate(view));
    view->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
    view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    view->setMouseTracking(true);
    view->viewport()->setMouseTracking(true);
    view->installEventFilter(this);
    view->viewport()->installEventFilter(this);
    // The selection stays marked when the list loses the focus.
    QPalette pal = view->palette();
    pal.setColor(QPalette::Inactive, QPalette::Highlight, pal.color(QPalette::Active, QPalette::Highlight));
    pal.setColor(QPalette::Inactive, QPalette::HighlightedText, pal.color(QPalette::Active, QPalette::HighlightedText));
    view->setPalette(pal);
    connect(view, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        if (index.isValid())
            OpenItem(index.row());
    });
    connect(view, &QWidget::customContextMenuRequested, this, &TShellListView::ShowMenu);
    // Changes put off while a name was edited are taken once the editor has gone.
    connect(view->itemDelegate(), &QAbstractItemDelegate::closeEditor, this, [this] {
        QTimer::singleShot(0, this, [this] {
            if (m_updateDeferred)
                FollowChanges();
        });
    });
}

void TShellListView::ApplyStyle()
{
    const int current = CurrentRow();
    // Hiding the focused view would hand the focus to the next control (the path line, all
    // selected, where Backspace erases it): the new view takes it first.
    QWidget* focus = QApplication::focusWidget();
    const bool hadFocus = focus && (focus == this || isAncestorOf(focus));
    if (m_style == vsReport) {
        if (!m_tree) {
            m_tree = new QTreeView(this);
            m_tree->setRootIsDecorated(false);
            m_tree->setItemsExpandable(false);
            m_tree->setUniformRowHeights(true);
            m_tree->setAllColumnsShowFocus(true);
            m_tree->setIconSize(QSize(16, 16));
            m_tree->header()->setStretchLastSection(false);
            // A click on a title sorts by it, a second one reverses; the arrow shows which.
            m_tree->header()->setSectionsClickable(true);
            m_tree->header()->setSortIndicatorShown(true);
            m_tree->header()->setSortIndicator(-1, Qt::AscendingOrder);
            connect(m_tree->header(), &QHeaderView::sortIndicatorChanged, this, [this](int column, Qt::SortOrder order) {
                if (column < 0 || column >= m_model->columnCount())
                    return;
                m_sortColumn = column;
                m_sortOrder = order;
                m_sortKind = m_model->Location().kind;
                m_model->sort(column, order);
            });
            m_tree->header()->setSectionsMovable(false);
            m_tree->header()->viewport()->setMouseTracking(true);
            m_tree->header()->viewport()->installEventFilter(this);
            layout()->addWidget(m_tree);
            SetupView(m_tree);
        }
        m_tree->setModel(m_model);
        m_tree->show();
        SizeColumns();
        setFocusProxy(m_tree);
        if (hadFocus)
            m_tree->setFocus(Qt::OtherFocusReason);
        m_list->setModel(nullptr);
        m_list->hide();
    } else {
        m_list->setModel(nullptr);
        // Fixed cells: the layout never asks the rows for their sizes.
        if (m_style == vsIcon) {
            m_list->setViewMode(QListView::IconMode);
            m_list->setMovement(QListView::Static);
            m_list->setFlow(QListView::LeftToRight);
            m_list->setIconSize(QSize(32, 32));
            // Room for two lines of name under the icon.
            m_list->setGridSize(QSize(96, qMax(68, 32 + 2 * m_list->fontMetrics().lineSpacing() + 14)));
            m_list->setWordWrap(true);
        } else {
            m_list->setViewMode(QListView::ListMode);
            m_list->setFlow(m_style == vsList ? QListView::TopToBottom : QListView::LeftToRight);
            m_list->setIconSize(QSize(16, 16));
            m_list->setGridSize(QSize(m_style == vsList ? 200 : 170, 20));
            m_list->setWordWrap(false);
        }
        m_list->setWrapping(true);
        m_list->setResizeMode(QListView::Adjust);
        m_list->setUniformItemSizes(true);
        m_list->setTextElideMode(Qt::ElideRight);
        m_list->setModel(m_model);
        m_list->show();
        setFocusProxy(m_list);
        if (hadFocus)
            m_list->setFocus(Qt::OtherFocusReason);
        if (m_tree) {
            m_tree->setModel(nullptr);
            m_tree->hide();
        }
    }
    if (current >= 0 && current < ItemCount())
        View()->setCurrentIndex(m_model->index(current, 0));
}

void TShellListView::SizeColumns()
{
    if (!m_tree || !m_tree->model())
        return;
    // The other columns take what their titles and the first rows need (measuring 100 000 rows
    // would cost more than reading them); the name column takes the rest.
    QHeaderView* header = m_tree->header();
    const QFontMetrics titleFm(header->font());
    const QFontMetrics cellFm(m_tree->font());
    const int columns = m_model->columnCount();
    const int sampled = qMin(ItemCount(), 64);
    std::vector<int> least(static_cast<size_t>(columns)), wanted(static_cast<size_t>(columns));
    int total = 0, slack = 0;
    for (int c = 1; c < columns; ++c) {
        least[size_t(c)] = titleFm.horizontalAdvance(m_model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString()) + 24;
        int w = least[size_t(c)];
        const int role = m_model->ColumnRole(c);
        if (role == ColSize || role == ColModified) {
            // Known shapes, so that no file is looked at before it is shown.
            for (const QString& sample : role == ColSize ? QStringList{FormatSize(1023), FormatSize(1023LL << 30)} : QStringList{FormatTime(0)})
                w = qMax(w, cellFm.horizontalAdvance(sample) + 16);
        } else {
            for (int r = 0; r < sampled; ++r)
                w = qMax(w, cellFm.horizontalAdvance(m_model->Text(r, c)) + 16);
        }
        wanted[size_t(c)] = qMin(w, 260);
        wanted[size_t(c)] = qMax(wanted[size_t(c)], least[size_t(c)]);
        total += wanted[size_t(c)];
        slack += wanted[size_t(c)] - least[size_t(c)];
    }
    // Too wide for the list: the long cells give way first, never below their titles.
    const int room = ListWidth() - kNameLeast;
    if (total > room && slack > 0) {
        const int cut = qMin(total - room, slack);
        int left = cut;
        for (int c = 1; c < columns; ++c) {
            const int part = int(qint64(cut) * (wanted[size_t(c)] - least[size_t(c)]) / slack);
            wanted[size_t(c)] -= part;
            left -= part;
        }
        for (int c = 1; c < columns && left > 0; ++c) { // what the rounding left over
            const int part = qMin(left, wanted[size_t(c)] - least[size_t(c)]);
            wanted[size_t(c)] -= part;
            left -= part;
        }
    }
    for (int c = 1; c < columns; ++c)
        header->resizeSection(c, wanted[size_t(c)]);
    FitNameColumn();
}

int TShellListView::ListWidth() const
{
    if (!m_tree)
        return 0;
    // Before the first showing the viewport has no size yet: the view's own size less its frame
    // and a vertical scroll bar stands in for it.
    if (m_tree->isVisible() && m_tree->viewport()->width() > 0)
        return m_tree->viewport()->width();
    const int frame = 2 * m_tree->frameWidth();
    return qMax(0, width() - frame - m_tree->style()->pixelMetric(QStyle::PM_ScrollBarExtent));
}

void TShellListView::FitNameColumn()
{
    if (!m_tree || !m_tree->model() || m_model->columnCount() == 0)
        return;
    QHeaderView* header = m_tree->header();
    int others = 0;
    for (int c = 1; c < m_model->columnCount(); ++c)
        others += header->sectionSize(c);
    header->resizeSection(0, qMax(kNameLeast, ListWidth() - others));
}

int TShellListView::CurrentRow() const
{
    QAbstractItemView* view = View();
    if (!view || !view->model() || !view->selectionModel())
        return -1;
    const QModelIndex index = view->currentIndex();
    return index.isValid() ? index.row() : -1;
}

void TShellListView::OpenItem(int row)
{
    if (row < 0 || row >= ItemCount())
        return;
    const Item item = m_model->ItemAt(row); // a copy: opening a folder replaces the rows
    const Location here = m_model->Location();
    Reported([&] {
        Location target;
        if (TargetOf(here, item, target)) {
            if (target.kind == FolderKind::FileSystem) {
                if (const int err = FolderError(target.path))
                    throw Exception(QStringLiteral("Не вдалося відкрити %1: %2").arg(Quoted(item.Name()), FolderErrorText(err)));
            }
            Navigate(target);
            return;
        }
        if (item.kind == ItemKind::Place)
            throw Exception(QStringLiteral("Не вдалося відкрити %1: папки немає на цьому комп’ютері").arg(Quoted(item.Name())));
        const QByteArray path = Shell::ItemPath(here, item);
        switch (item.kind) {
        case ItemKind::App:
            LaunchDesktopEntry(path, item.Name());
            break;
        case ItemKind::Printer:
            ShowProperties(row);
            break;
        case ItemKind::Font:
            OpenFont(path, item.Name());
            break;
        default:
            if (IsDesktopEntryName(path))
                OpenDesktopEntryFile(path, item.Name());
            else
                OpenFile(path, item.Name());
        }
    });
}

void TShellListView::GoUp()
{
    const Location child = m_model->Location();
    Location parent;
    if (!ParentOf(child, parent))
        return;
    Reported([&] {
        Navigate(parent);
        // The folder the user came from is chosen and shown, as file managers do.
        const int row = RowLeadingTo(child);
        if (row < 0)
            return;
        QAbstractItemView* view = View();
        const QModelIndex index = m_model->index(row, 0);
        view->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        view->scrollTo(index);
    });
}

int TShellListView::RowLeadingTo(const Location& target) const
{
    const Location& here = m_model->Location();
    if (here.kind == FolderKind::FileSystem && target.kind == FolderKind::FileSystem) {
        // A folder of the folder: by its name, without making a path for every row.
        QByteArray path = target.path;
        while (path.size() > 1 && path.endsWith('/'))
            path.chop(1);
        const QByteArray base = path.mid(path.lastIndexOf('/') + 1);
        for (int r = 0; r < ItemCount(); ++r) {
            const Item& item = m_model->ItemAt(r);
            if (item.kind == ItemKind::Folder && item.RawName() == base)
                return r;
        }
    }
    for (int r = 0; r < ItemCount(); ++r) {
        const Item& item = m_model->ItemAt(r);
        if (item.kind == ItemKind::File || item.kind == ItemKind::Folder)
            continue;
        Location to;
        if (TargetOf(here, item, to) && to == target)
            return r;
    }
    return -1;
}

void TShellListView::Refresh()
{
    // The same folder read again: the position, the current item and the selection stay.
    const Location loc = m_model->Location();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const auto restore = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
    WatchFolder(loc);
    m_updateDeferred = false;
    Listing fresh;
    try {
        fresh = Read(loc, false);
    } catch (const std::bad_alloc&) {
        return; // the list keeps what it shows
    }
    ++m_fillCount;
    KeepRows(std::move(fresh));
    if (m_style == vsReport)
        SizeColumns();
}

void TShellListView::KeepRows(Listing&& fresh)
{
    QAbstractItemView* view = View();
    const int current = CurrentRow();
    const bool sorted = m_sortColumn >= 0 && m_sortKind == m_model->Location().kind;
    // Rows move as a layout change: the scroll position stays where it was.
    if (m_model->Update(std::move(fresh), sorted ? m_sortColumn : -1, m_sortOrder)) {
        // The current item went away: the row where it stood takes its place.
        if (!view->currentIndex().isValid() && current >= 0 && ItemCount() > 0)
            view->selectionModel()->setCurrentIndex(m_model->index(qMin(current, ItemCount() - 1), 0), QItemSelectionModel::NoUpdate);
    }
}

void TShellListView::ShowProperties(int row)
{
    if (row >= 0 && row < ItemCount())
        ShowShellProperties(this, *m_model, {row});
}

void TShellListView::ShowProperties(const QList<int>& rows)
{
    QList<int> valid;
    for (const int r : rows) {
        if (r >= 0 && r < ItemCount())
            valid << r;
    }
    if (!valid.isEmpty())
        ShowShellProperties(this, *m_model, valid);
}

void TShellListView::OpenItems(const QList<int>& rows)
{
    if (rows.size() == 1) {
        OpenItem(rows.front());
        return;
    }
    // The list shows one folder at a time: of several, the files are opened, the folders not.
    QStringList folders;
    std::vector<std::pair<QByteArray, Item>> files;
    for (const int r : rows) {
        if (r < 0 || r >= ItemCount())
            continue;
        const Item& item = m_model->ItemAt(r);
        Location target;
        if (TargetOf(m_model->Location(), item, target) || item.kind == ItemKind::Place)
            folders << item.Name();
        else
            files.emplace_back(Shell::ItemPath(m_model->Location(), item), item);
    }
    for (const auto& [path, item] : files) {
        Reported([&] {
            switch (item.kind) {
            case ItemKind::App:
                LaunchDesktopEntry(path, item.Name());
                break;
            case ItemKind::Font:
                OpenFont(path, item.Name());
                break;
            case ItemKind::Printer:
                break; // its properties are its page
            default:
                if (IsDesktopEntryName(path))
                    OpenDesktopEntryFile(path, item.Name());
                else
                    OpenFile(path, item.Name());
            }
        });
    }
    if (!folders.isEmpty())
        Report(QStringLiteral("Папки відкриваються по одній: %1 не відкрито. Відкрийте папку саму, без інших елементів.")
                   .arg(NamesText(folders)));
}

bool TShellListView::RenameItem(int row, const QString& name)
{
    if (row < 0 || row >= ItemCount() || !(m_model->flags(m_model->index(row, 0)) & Qt::ItemIsEditable))
        return false;
    bool ok = false;
    Reported([&] {
        RenameRow(row, name);
        ok = true;
    });
    return ok;
}

void TShellListView::RenameRow(int row, const QString& name)
{
    const QByteArray old = m_model->ItemAt(row).RawName();
    const std::optional<QByteArray> raw = EditedName(old, name);
    if (!raw)
        throw Exception(QStringLiteral("Не вдалося перейменувати %1: у новому імені залишився знак «\uFFFD» на місці байтів, "
                                       "які змінено, і їх не можна відновити. Змініть ім’я без цього знака.")
                            .arg(Quoted(QString::fromUtf8(old))));
    RenameNoReplace(m_model->Location().path, old, *raw, name);
    m_model->RenameItem(row, *raw);
}

void TShellListView::TrashItem(int row)
{
    if (row >= 0 && row < ItemCount())
        TrashItems({row});
}

void TShellListView::TrashItems(const QList<int>& rows)
{
    struct Chosen {
        int row;
        QByteArray path;
        QString name;
    };
    std::vector<Chosen> chosen;
    QStringList names;
    for (const int r : rows) {
        if (r < 0 || r >= ItemCount() || !(m_model->flags(m_model->index(r, 0)) & Qt::ItemIsEditable))
            continue;
        chosen.push_back({r, ItemPath(r), m_model->ItemAt(r).Name()});
        names << chosen.back().name;
    }
    if (chosen.empty())
        return;
    // Several at once are named before they go: the user sees what the command takes.
    if (chosen.size() > 1) {
        const QString question = QStringLiteral("Перемістити до Корзини %1: %2?")
                                     .arg(platform::Counted(qint64(chosen.size()), QStringLiteral("елемент"), QStringLiteral("елементи"),
                                                            QStringLiteral("елементів")),
                                          NamesText(names));
        if (AskQuestion(question, {QStringLiteral("Перемістити до Корзини"), QStringLiteral("Скасувати")}, 1) != 0)
            return;
    }
    // The rows stay as they are meanwhile (changes on disk wait while a box is open): the last
    // go first, so that the rows before them keep their places.
    std::sort(chosen.begin(), chosen.end(), [](const Chosen& a, const Chosen& b) { return a.row > b.row; });
    for (const Chosen& c : chosen) {
        Reported([&] {
            MoveToTrash(c.path, c.name);
            m_model->RemoveItem(c.row);
        });
    }
}

void TShellListView::CopyLocation(int row) { CopyLocations({row}); }

void TShellListView::CopyLocations(const QList<int>& rows)
{
    QStringList texts;
    QList<QUrl> urls;
    for (const int row : rows) {
        const QByteArray path = ItemPath(row);
        if (path.isEmpty()) {
            texts << (row >= 0 && row < ItemCount() ? m_model->ItemAt(row).Name() : FolderName());
        } else {
            texts << QString::fromUtf8(path);
            urls << FileUrl(path);
        }
    }
    auto* data = new QMimeData;
    data->setText(texts.join(u'\n'));
    if (!urls.isEmpty())
        data->setUrls(urls);
    QApplication::clipboard()->setMimeData(data);
}

QMenu* TShellListView::CreateContextMenu(int row, QWidget* parent)
{
    if (row < 0 || row >= ItemCount())
        return nullptr;
    auto* menu = new QMenu(parent);
    const Item& item = m_model->ItemAt(row);
    const FolderKind kind = m_model->Location().kind;
    const QByteArray path = ItemPath(row);
    // Every command takes the whole selection when the row is in it.
    const QList<int> rows = MenuRows(row);
    auto add = [&](const char* id, const QString& text, auto slot) {
        QAction* a = menu->addAction(text);
        a->setObjectName(QLatin1String(id));
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    QAction* open = add("actOpen", item.kind == ItemKind::App ? QStringLiteral("Запустити") : QStringLiteral("Відкрити"), [this, rows] { OpenItems(rows); });
    menu->setDefaultAction(open);
    menu->addSeparator();
    if (m_model->flags(m_model->index(row, 0)) & Qt::ItemIsEditable) {
        add("actRename", QStringLiteral("Перейменувати"), [this, row, rows] {
            if (rows.size() > 1) {
                Report(QStringLiteral("Перейменувати можна лише один елемент: виберіть один і знову виберіть «Перейменувати»."));
                return;
            }
            View()->setCurrentIndex(m_model->index(row, 0));
            View()->edit(m_model->index(row, 0));
        });
        add("actTrash", QStringLiteral("Перемістити до Корзини"), [this, rows] { TrashItems(rows); });
    }
    if (kind == FolderKind::Trash && !path.isEmpty()) {
        QAction* restore = add("actRestore", QStringLiteral("Відновити"), [this, rows] { RestoreFromTrash(rows); });
        // One item whose origin its info file does not tell cannot go back.
        TrashEntry entry;
        if (rows.size() == 1 && TrashEntryOf(path, entry) && entry.original.isEmpty())
            restore->setEnabled(false);
        add("actDeleteForever", QStringLiteral("Видалити назавжди"), [this, rows] { DeleteFromTrash(rows); });
    }
    if (!path.isEmpty() && kind != FolderKind::Trash)
        add("actCopyLocation", QStringLiteral("Копіювати розташування"), [this, rows] { CopyLocations(rows); });
    menu->addSeparator();
    add("actProperties", QStringLiteral("Властивості"), [this, rows] { ShowProperties(rows); });
    return menu;
}

void TShellListView::ShowMenu(const QPoint& pos)
{
    if (auto* view = qobject_cast<QAbstractItemView*>(sender()))
        ShowMenuAt(view, pos);
}

void TShellListView::ShowMenuForCurrent()
{
    // From the keyboard: at the current item, as a right click on it would.
    QAbstractItemView* view = View();
    QModelIndex index = view->currentIndex();
    if (!index.isValid() && ItemCount() > 0)
        index = m_model->index(0, 0);
    if (!index.isValid()) {
        ShowMenuAt(view, QPoint(4, 4));
        return;
    }
    view->scrollTo(index);
    const QRect r = view->visualRect(index);
    ShowMenuAt(view, QPoint(r.left() + qMin(r.width() / 2, 24), r.center().y()));
}

void TShellListView::ShowMenuAt(QAbstractItemView* view, const QPoint& pos)
{
    const QModelIndex index = view->indexAt(pos);
    QMenu* menu = index.isValid() ? CreateContextMenu(index.row(), this) : CreateFolderMenu(this);
    if (!menu)
        return;
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(view->viewport()->mapToGlobal(pos));
}

QList<int> TShellListView::MenuRows(int row) const
{
    QAbstractItemView* view = View();
    QList<int> rows;
    if (view && view->selectionModel() && view->selectionModel()->isSelected(m_model->index(row, 0))) {
        for (const QModelIndex& index : view->selectionModel()->selectedIndexes()) {
            if (index.column() == 0)
                rows << index.row();
        }
        std::sort(rows.begin(), rows.end());
    } else {
        rows << row;
    }
    return rows;
}

bool TShellListView::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Resize && m_tree && watched == m_tree->viewport()) {
        // A scroll bar that came with the rows takes room the columns were given: fit them anew.
        int total = 0;
        for (int c = 0; c < m_model->columnCount(); ++c)
            total += m_tree->header()->sectionSize(c);
        if (total > ListWidth())
            SizeColumns();
        else
            FitNameColumn();
        return QWidget::eventFilter(watched, event);
    }
    if (event->type() == QEvent::MouseMove) {
        emit MouseMove();
        return QWidget::eventFilter(watched, event);
    }
    if (event->type() == QEvent::KeyPress && (watched == m_list || watched == m_tree)) {
        auto* key = static_cast<QKeyEvent*>(event);
        auto* view = static_cast<QAbstractItemView*>(watched);
        // Keys an open name editor lets through are not commands.
        if (QWidget* focus = QApplication::focusWidget(); focus && focus != view && view->isAncestorOf(focus))
            return false;
        switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (key->modifiers() & Qt::AltModifier) {
                if (const int row = CurrentRow(); row >= 0)
                    ShowProperties(MenuRows(row));
            }
            else
                OpenItem(CurrentRow());
            return true;
        case Qt::Key_Backspace:
            GoUp();
            return true;
        case Qt::Key_F5:
            Refresh();
            return true;
        case Qt::Key_Menu:
            ShowMenuForCurrent();
            return true;
        case Qt::Key_F10:
            if (key->modifiers() & Qt::ShiftModifier) {
                ShowMenuForCurrent();
                return true;
            }
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TShellListView::mouseMoveEvent(QMouseEvent* event)
{
    emit MouseMove();
    QWidget::mouseMoveEvent(event);
}
