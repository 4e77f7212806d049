#include "TShellListView.h"

#include "Dialogs.h"
#include "Exception.h"
#include "NameDelegate.h"
#include "ShellModel.h"
#include "ShellOps.h"
#include "ShellProperties.h"
#include "TApplication.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QKeyEvent>
#include <QListView>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QScopeGuard>
#include <QSignalBlocker>
#include <QStyle>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

#include <cerrno>
#include <sys/stat.h>

using namespace Shell;

namespace {

constexpr int kNameLeast = 140; // the name column never gets narrower than this when fitted

void Report(const QString& message)
{
    if (Application)
        Application->ShowException(Exception(message));
    else
        ShowErrorBox(ExceptionBoxText(message));
}

template <class F>
void Reported(F&& body)
{
    try {
        body();
    } catch (const Exception& e) {
        Report(e.Message());
    } catch (const std::exception& e) {
        Report(QString::fromLocal8Bit(e.what()));
    }
}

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
    : QWidget(parent), m_model(new ShellModel(this)), m_list(new QListView(this))
{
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
            RenameNoReplace(m_model->Location().path, m_model->ItemAt(row).RawName(), name);
            m_model->RenameItem(row, name.toUtf8());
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
    if (m_holds > 0) {
        m_pendingFolder = std::move(loc);
        m_fillPending = true;
        return;
    }
    Fill(loc);
}

void TShellListView::Clear()
{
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
    m_fillPending = false; // a folder read now replaces one a hold put off
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const auto restore = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
    m_model->SetListing(loc, Read(loc, false));
    ++m_fillCount;
    // A chosen order holds for the folders with the same columns; any other shows its own.
    if (m_sortColumn >= 0 && m_sortKind == loc.kind)
        m_model->sort(m_sortColumn, m_sortOrder);
    else if (m_sortColumn >= 0)
        ResetSort();
    if (m_style == vsReport)
        SizeColumns();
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
    Fill(loc);
    if (QAbstractItemView* view = View(); view->model() && ItemCount() > 0)
        view->setCurrentIndex(m_model->index(0, 0));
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
        default:
            if (IsDesktopEntryName(path))
                OpenDesktopEntryFile(path, item.Name(), here.kind == FolderKind::Trash);
            else
                OpenFile(path, item.Name());
        }
    });
}

void TShellListView::GoUp()
{
    Location parent;
    if (ParentOf(m_model->Location(), parent))
        Reported([&] { Navigate(parent); });
}

void TShellListView::Refresh()
{
    const int current = CurrentRow();
    Fill(m_model->Location());
    if (current >= 0 && current < ItemCount())
        View()->setCurrentIndex(m_model->index(current, 0));
}

void TShellListView::ShowProperties(int row)
{
    if (row >= 0 && row < ItemCount())
        ShowShellProperties(this, *m_model, row);
}

bool TShellListView::RenameItem(int row, const QString& name)
{
    if (row < 0 || row >= ItemCount() || !(m_model->flags(m_model->index(row, 0)) & Qt::ItemIsEditable))
        return false;
    bool ok = false;
    Reported([&] {
        RenameNoReplace(m_model->Location().path, m_model->ItemAt(row).RawName(), name);
        m_model->RenameItem(row, name.toUtf8());
        ok = true;
    });
    return ok;
}

void TShellListView::TrashItem(int row)
{
    if (row < 0 || row >= ItemCount())
        return;
    Reported([&] {
        const QString name = m_model->ItemAt(row).Name();
        MoveToTrash(ItemPath(row), name);
        m_model->RemoveItem(row);
    });
}

void TShellListView::CopyLocation(int row)
{
    const QByteArray path = ItemPath(row);
    auto* data = new QMimeData;
    if (path.isEmpty()) {
        data->setText(row >= 0 && row < ItemCount() ? m_model->ItemAt(row).Name() : FolderName());
    } else {
        data->setText(QString::fromUtf8(path));
        data->setUrls({FileUrl(path)});
    }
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
    auto add = [&](const char* id, const QString& text, auto slot) {
        QAction* a = menu->addAction(text);
        a->setObjectName(QLatin1String(id));
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    QAction* open = add("actOpen", item.kind == ItemKind::App ? QStringLiteral("Запустити") : QStringLiteral("Відкрити"), [this, row] { OpenItem(row); });
    menu->setDefaultAction(open);
    menu->addSeparator();
    if (m_model->flags(m_model->index(row, 0)) & Qt::ItemIsEditable) {
        add("actRename", QStringLiteral("Перейменувати"), [this, row] {
            View()->setCurrentIndex(m_model->index(row, 0));
            View()->edit(m_model->index(row, 0));
        });
        add("actTrash", QStringLiteral("Перемістити до Корзини"), [this, row] { TrashItem(row); });
    }
    if (!path.isEmpty() && kind != FolderKind::Trash)
        add("actCopyLocation", QStringLiteral("Копіювати розташування"), [this, row] { CopyLocation(row); });
    menu->addSeparator();
    add("actProperties", QStringLiteral("Властивості"), [this, row] { ShowProperties(row); });
    return menu;
}

void TShellListView::ShowMenu(const QPoint& pos)
{
    auto* view = qobject_cast<QAbstractItemView*>(sender());
    if (!view)
        return;
    const QModelIndex index = view->indexAt(pos);
    if (!index.isValid())
        return;
    QMenu* menu = CreateContextMenu(index.row(), this);
    if (!menu)
        return;
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(view->viewport()->mapToGlobal(pos));
}

bool TShellListView::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Resize && m_tree && watched == m_tree->viewport()) {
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
            if (key->modifiers() & Qt::AltModifier)
                ShowProperties(CurrentRow());
            else
                OpenItem(CurrentRow());
            return true;
        case Qt::Key_Backspace:
            GoUp();
            return true;
        case Qt::Key_F5:
            Refresh();
            return true;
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
