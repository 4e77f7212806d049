#pragma once
// The rows of the shell list: one plain struct per item, no per-row Qt objects. Icons and type
// names are looked up once per type and only for rows that are shown.
#include "ShellNamespace.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QIcon>

#include <functional>
#include <optional>

// The bytes of a name after its shown form was edited: the bytes the user did not touch stay as
// they were (a name that is not UTF-8 shows stray bytes as U+FFFD), what was typed is UTF-8.
// nullopt when the edited part still holds a U+FFFD: no bytes can be told for it.
std::optional<QByteArray> EditedName(QByteArrayView old, const QString& edited);

class ShellModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit ShellModel(QObject* parent = nullptr);

    void SetListing(const Shell::Location& loc, Shell::Listing&& listing);
    void ClearItems(); // the location stays
    const Shell::Location& Location() const { return m_loc; }
    const Shell::Item& ItemAt(int row) const { return m_listing.items[size_t(row)]; }
    const Shell::Detail* DetailOf(const Shell::Item& item) const;
    void RemoveItem(int row);
    void RenameItem(int row, const QByteArray& raw);
    // What the editor of a name starts with: the file's name (a launcher's too).
    QString EditText(int row) const;
    QString Text(int row, int column) const;
    int ColumnRole(int column) const { return m_columns[size_t(column)].role; }
    QString TypeText(int row) const;
    QIcon Icon(int row) const;

    // Asked to rename a row; returns false after telling the user why it failed.
    std::function<bool(int row, const QString& name)> renamer;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    // Folders stay first in either order; names in natural order, sizes by bytes, dates by time.
    // Rows keep their selection and current state.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    // Takes a fresh reading of the shown folder in place of the rows. Rows are known by their raw
    // name, so the selection, the current row and other persistent indexes follow their items;
    // items that went away lose theirs. With sortColumn >= 0 the fresh rows come in that order,
    // else in the folder's own. Returns false when no row came, went or moved (the cells are
    // still refreshed: sizes and times may have changed).
    bool Update(Shell::Listing&& fresh, int sortColumn, Qt::SortOrder order);

private:
    struct TypeEntry {
        QString comment;
        QIcon icon;
    };
    quint16 TypeOf(const Shell::Item& item) const;
    quint16 AddType(const QString& key, const QString& comment, const QIcon& icon) const;
    const Shell::Item& Stated(int row) const;
    // The order of the rows by a column: entry i is the row that goes to place i.
    std::vector<int> Order(int column, Qt::SortOrder order) const;

    Shell::Location m_loc;
    mutable Shell::Listing m_listing;
    std::vector<Shell::Column> m_columns;
    mutable std::vector<TypeEntry> m_types;
    mutable QHash<QString, quint16> m_typeIndex;
};
