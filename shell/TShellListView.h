#pragma once
// A list of the items of one shell folder: a special folder of the desktop or a file-system
// folder. Setting the root resolves and fills it synchronously, unless an update hold defers the fill.
#include "ShellNamespace.h"

#include <QString>
#include <QStringList>
#include <QWidget>

class QAbstractItemView;
class QListView;
class QMenu;
class QTimer;
class QTreeView;
class ShellModel;
namespace platform {
class FolderWatch;
}

class TShellListView : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString Root READ Root WRITE setRoot)
    Q_PROPERTY(TViewStyle ViewStyle READ ViewStyle WRITE setViewStyle)
    Q_PROPERTY(bool AutoRefresh READ AutoRefresh WRITE setAutoRefresh)
public:
    enum TViewStyle { vsIcon, vsSmallIcon, vsList, vsReport };
    Q_ENUM(TViewStyle)

    explicit TShellListView(QWidget* parent = nullptr);
    ~TShellListView() override;

    QString Root() const;
    // Same root (a special name in any Latin case, or the same path exactly): nothing happens. Otherwise resolves
    // and refills; on failure keeps the old root, folder and items and throws
    // Exception("Error setting path: \"<root>\"").
    void setRoot(const QString& root);
    // Empties the list; the root string and the shown folder stay.
    void Clear();

    // Holds back the reading of folders while a command changes the root many times and nothing
    // repaints. Holds nest. While held, setRoot keeps every rule above (it still resolves, and
    // still throws keeping the old root) but does not read the folder; the last EndUpdate reads
    // the final folder once, and only when the root string differs from the one at the first
    // BeginUpdate.
    void BeginUpdate();
    void EndUpdate() noexcept;

    TViewStyle ViewStyle() const;
    void setViewStyle(TViewStyle style);

    int ItemCount() const;
    QStringList ItemNames() const; // in display order
    // How many times a folder has been read into the list (tests check nothing is read in vain).
    int FillCount() const;
    // The root just given holds about this many entries (its caller has just read it): the
    // reading that fills the list for that root takes it instead of counting them again.
    void ExpectItems(size_t count);
    // How many times the list followed changes on disk by reading its folder again.
    int UpdateCount() const;
    // Whether changes on disk are being followed for the shown folder.
    bool Following() const;
    // On: the list follows changes on disk in the folders that can be watched.
    // Off (the default): only F5, navigation and the list's own commands read the folder.
    bool AutoRefresh() const;
    void setAutoRefresh(bool on);

    // The shown folder (it differs from the root after browsing inside the list).
    const Shell::Location& Folder() const;
    QString FolderName() const; // a path, or the special folder's name
    // Report columns of the shown folder, and the text of one cell.
    QStringList ColumnTitles() const;
    QString ItemText(int row, int column) const;
    QByteArray ItemPath(int row) const; // bytes of the file an item stands for, if any
    int RowOf(const QString& name) const; // -1 when absent
    QAbstractItemView* View() const;       // the view of the current style

    // The commands of the keyboard and the context menu. Failures go to the exception box.
    void OpenItem(int row);   // Enter, double click
    void OpenItems(const QList<int>& rows); // several: the files, not the folders
    void GoUp();              // Backspace
    void Refresh();           // F5: the position, the current item and the selection stay
    void ShowProperties(int row); // Alt+Enter
    void ShowProperties(const QList<int>& rows); // several: a summary
    // Bytes of the old name the user did not edit stay as they were.
    bool RenameItem(int row, const QString& name);
    void TrashItem(int row);
    void TrashItems(const QList<int>& rows); // asks first when they are several
    void CopyLocation(int row);
    void CopyLocations(const QList<int>& rows);
    // The context menu of a row, as the right click shows it (the caller owns it); its commands
    // act on the selection when the row is in it. Shift+F10 and the Menu key show it for the
    // current item.
    QMenu* CreateContextMenu(int row, QWidget* parent);
    // The menu of the list's empty area: in the Trash, emptying it; nullptr elsewhere.
    QMenu* CreateFolderMenu(QWidget* parent);
    // The Trash's commands, for the rows given; each asks what it must and refreshes the list.
    void RestoreFromTrash(const QList<int>& rows);
    void DeleteFromTrash(const QList<int>& rows);
    void EmptyTheTrash();

signals:
    void MouseMove();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void Fill(const Shell::Location& loc);
    // fresh: a place newly shown, at its top with nothing selected.
    void Fill(const Shell::Location& loc, bool fresh);
    void StartAtTop();
    void KeepRows(Shell::Listing&& fresh);
    int RowLeadingTo(const Shell::Location& target) const;
    void RenameRow(int row, const QString& name);
    void ShowMenuAt(QAbstractItemView* view, const QPoint& pos);
    void ShowMenuForCurrent();
    static QString NamesText(const QStringList& names);
    void Navigate(const Shell::Location& loc);
    void ApplyStyle();
    void SetupView(QAbstractItemView* view);
    void SizeColumns();
    void ResetSort();
    void FitNameColumn();
    int ListWidth() const;
    int CurrentRow() const;
    void ShowMenu(const QPoint& pos);
    QList<int> MenuRows(int row) const; // the selection when the row is in it, else the row
    void WatchFolder(const Shell::Location& loc);
    void FollowChanges();
    bool Busy() const; // something holds on to rows: changes on disk wait

    QString m_root;
    TViewStyle m_style = vsIcon;
    int m_fillCount = 0;
    size_t m_expected = 0; // entries the pending root is known to hold, 0: not known
    int m_holds = 0;
    QString m_heldRoot;              // the root string when the hold began
    bool m_fillPending = false;      // a root was taken while held and not yet read
    Shell::Location m_pendingFolder; // what it resolved to
    ShellModel* m_model;
    QListView* m_list;
    QTreeView* m_tree = nullptr;
    int m_sortColumn = -1; // none chosen: the folder's own order
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    Shell::FolderKind m_sortKind = Shell::FolderKind::FileSystem;
    platform::FolderWatch* m_watch;
    int m_updateCount = 0;
    bool m_autoRefresh = false;
    bool m_updateDeferred = false; // a change came while the rows were busy
    QTimer* m_retry;               // looks again whether they still are
};
