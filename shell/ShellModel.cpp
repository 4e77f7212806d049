#include "ShellModel.h"

#include "Controls.h"
#include "Files.h"
#include "NaturalSort.h"

#include <QFile>
#include <QFileInfo>
#include <QPixmap>
#include <QLocale>
#include <QMimeDatabase>
#include <QVarLengthArray>

#include <algorithm>
#include <numeric>

using namespace Shell;

namespace {

constexpr qint64 kMaxIconBytes = 4 << 20;

// fallback: one of the program's own icons, drawn in its style, for when the desktop's icon
// theme has none (the style's standard icons would each decode three sizes on first use).
QIcon ThemeIcon(const QString& given, const char* fallback)
{
    const QString name = UsableIconName(given); // never a theme lookup that climbs out of the theme
    if (name.startsWith(u'/')) {
        // An icon named by a path is read here, only from a regular file of a sane size: a FIFO
        // or a device in its place would stall the list when it paints.
        QByteArray data;
        QPixmap picture;
        if (platform::ReadRegularFile(QFile::encodeName(name), kMaxIconBytes, data) == 0 && picture.loadFromData(data))
            return QIcon(picture);
    } else if (!name.isEmpty() && QIcon::hasThemeIcon(name)) {
        return QIcon::fromTheme(name);
    }
    return LayoutIcon(QString::fromLatin1(fallback));
}

// Type names come from the MIME database in Ukrainian whatever the process locale is.
QString UkrainianComment(const QMimeType& mime)
{
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::Ukrainian, QLocale::Ukraine));
    const QString comment = mime.comment();
    QLocale::setDefault(saved);
    return comment;
}

QString KindText(ItemKind kind)
{
    switch (kind) {
    case ItemKind::Place:
        return QStringLiteral("Системна папка");
    case ItemKind::Volume:
        return QStringLiteral("Диск");
    case ItemKind::NetMount:
        return QStringLiteral("Мережна папка");
    case ItemKind::Category:
        return QStringLiteral("Папка меню");
    case ItemKind::App:
        return QStringLiteral("Програма");
    case ItemKind::Font:
        return QStringLiteral("Шрифт");
    case ItemKind::Printer:
        return QStringLiteral("Принтер");
    case ItemKind::Folder:
        return QStringLiteral("Папка з файлами");
    case ItemKind::File:
        break;
    }
    return QStringLiteral("Файл");
}

const char* FallbackOf(ItemKind kind)
{
    switch (kind) {
    case ItemKind::Place:
        return ":/art/dest_mycomputer.ico";
    case ItemKind::Volume:
        return ":/art/kind_drive.ico";
    case ItemKind::NetMount:
        return ":/art/dest_network.ico";
    case ItemKind::Category:
    case ItemKind::Folder:
        return ":/art/kind_folder.ico";
    case ItemKind::Printer:
        return ":/art/dest_printers.ico";
    default:
        return ":/art/kind_file.ico";
    }
}

// The program's own pictures for the places of the desktop, for themes that lack them.
const char* FallbackOf(const QString& iconName, ItemKind kind)
{
    static const struct {
        const char* icon;
        const char* file;
    } own[] = {
        {"computer", ":/art/dest_mycomputer.ico"},
        {"folder-documents", ":/art/dest_documents.ico"},
        {"network-workgroup", ":/art/dest_network.ico"},
        {"user-trash", ":/art/dest_trash.ico"},
    };
    for (const auto& o : own) {
        if (iconName == QLatin1String(o.icon))
            return o.file;
    }
    return FallbackOf(kind);
}

// The length of the well-formed UTF-8 character at p, 0 where the bytes are not one.
int CharLength(const uchar* p, const uchar* end)
{
    const qsizetype left = end - p;
    const uchar c = p[0];
    if (c < 0x80)
        return 1;
    auto cont = [&](int i) { return i < left && (p[i] & 0xC0) == 0x80; };
    if (c >= 0xC2 && c <= 0xDF)
        return cont(1) ? 2 : 0;
    if (c >= 0xE0 && c <= 0xEF) {
        if (!cont(1) || !cont(2))
            return 0;
        if ((c == 0xE0 && p[1] < 0xA0) || (c == 0xED && p[1] >= 0xA0))
            return 0; // too long a form, or a surrogate
        return 3;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        if (!cont(1) || !cont(2) || !cont(3))
            return 0;
        if ((c == 0xF0 && p[1] < 0x90) || (c == 0xF4 && p[1] >= 0x90))
            return 0;
        return 4;
    }
    return 0;
}

} // namespace

std::optional<QByteArray> EditedName(QByteArrayView old, const QString& edited)
{
    if (!edited.contains(QChar::ReplacementCharacter))
        return edited.toUtf8(); // nothing shown in place of other bytes is kept
    // Where each shown character's bytes start (-1 inside a surrogate pair); stray bytes show as
    // one U+FFFD each.
    const auto* begin = reinterpret_cast<const uchar*>(old.data());
    const uchar* end = begin + old.size();
    QString shown;
    std::vector<qsizetype> at;
    for (const uchar* p = begin; p < end;) {
        const int n = CharLength(p, end);
        at.push_back(p - begin);
        if (n == 0) {
            shown += QChar::ReplacementCharacter;
            ++p;
            continue;
        }
        const QString c = QString::fromUtf8(reinterpret_cast<const char*>(p), n);
        shown += c;
        if (c.size() == 2)
            at.push_back(-1);
        p += n;
    }
    at.push_back(old.size());
    if (shown != QString::fromUtf8(old))
        return std::nullopt; // shown otherwise than this reckons: nothing can be told for sure
    // What the edit left alone: the shared start and the shared end, on whole characters.
    const qsizetype most = std::min(shown.size(), edited.size());
    qsizetype head = 0;
    while (head < most && shown[head] == edited[head])
        ++head;
    while (head > 0 && at[size_t(head)] < 0)
        --head;
    qsizetype tail = 0;
    while (tail < most - head && shown[shown.size() - 1 - tail] == edited[edited.size() - 1 - tail])
        ++tail;
    while (tail > 0 && at[size_t(shown.size() - tail)] < 0)
        --tail;
    const QStringView typed = QStringView(edited).mid(head, edited.size() - head - tail);
    if (typed.contains(QChar::ReplacementCharacter))
        return std::nullopt;
    QByteArray raw = old.first(at[size_t(head)]).toByteArray();
    raw += typed.toUtf8();
    raw += old.sliced(at[size_t(shown.size() - tail)]);
    return raw;
}

ShellModel::ShellModel(QObject* parent) : QAbstractTableModel(parent), m_columns(Columns(m_loc.kind)) {}

void ShellModel::SetListing(const Shell::Location& loc, Shell::Listing&& listing)
{
    beginResetModel();
    m_loc = loc;
    m_listing = std::move(listing);
    m_columns = Columns(loc.kind);
    endResetModel();
}

void ShellModel::ClearItems()
{
    beginResetModel();
    m_listing = {};
    endResetModel();
}

const Detail* ShellModel::DetailOf(const Item& item) const
{
    return item.detail ? &m_listing.details[item.detail - 1] : nullptr;
}

void ShellModel::RemoveItem(int row)
{
    beginRemoveRows({}, row, row);
    m_listing.items.erase(m_listing.items.begin() + row);
    endRemoveRows();
}

QString ShellModel::EditText(int row) const
{
    // A launcher shows its own name, but renaming it renames its file.
    const Item& item = ItemAt(row);
    const Detail* detail = DetailOf(item);
    return detail && detail->launcher ? QString::fromUtf8(item.RawName()) : item.Name();
}

void ShellModel::RenameItem(int row, const QByteArray& raw)
{
    Item& item = m_listing.items[size_t(row)];
    if (Detail* d = item.detail ? &m_listing.details[item.detail - 1] : nullptr; d && d->launcher) {
        if (raw.toLower().endsWith(".desktop")) {
            item.SetBytes(raw); // still the same launcher, under its own name
            item.flags = quint8(item.flags & ~(IfStated | IfHidden)) | (raw.startsWith('.') ? IfHidden : 0);
            emit dataChanged(index(row, 0), index(row, columnCount() - 1));
            return;
        }
        item.detail = 0; // no longer a desktop entry by its name: shown as the file it is
    }
    item.SetBytes({}); // a launcher kept its file's name there
    item.SetRawName(raw);
    item.type = 0;
    item.flags = quint8(item.flags & ~(IfStated | IfHidden)) | (raw.startsWith('.') ? IfHidden : 0);
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

quint16 ShellModel::AddType(const QString& key, const QString& comment, const QIcon& icon) const
{
    m_types.push_back({comment, icon});
    const auto id = quint16(m_types.size());
    m_typeIndex.insert(key, id);
    return id;
}

quint16 ShellModel::TypeOf(const Item& item) const
{
    if (item.type)
        return item.type;
    QString key;
    if (const Special special = item.SpecialKind(); special != Special::None && item.kind == ItemKind::File) {
        // What it is, not what its name suggests: a FIFO named "x.txt" is no text file.
        static const char* const icons[] = {"", "inode-fifo", "inode-chardevice", "inode-blockdevice", "inode-socket",
                                            "inode-symlink", "inode-symlink", "application-octet-stream"};
        key = QStringLiteral("special|") + QString::number(int(special));
        if (const quint16 id = m_typeIndex.value(key))
            return item.type = id;
        return item.type = AddType(key, SpecialText(special), ThemeIcon(QLatin1String(icons[int(special)]), FallbackOf(ItemKind::File)));
    }
    if (item.kind == ItemKind::File) {
        static const QMimeDatabase db;
        // By the name only: reading contents of 100 000 files would cost more than listing them.
        // A launcher is typed by its file's name, and drawn with its own icon where it names one.
        const Detail* detail = DetailOf(item);
        const bool launcher = detail && detail->launcher;
        const QMimeType mime = db.mimeTypeForFile(launcher ? QString::fromUtf8(item.RawName()) : item.Name(), QMimeDatabase::MatchExtension);
        const QString own = launcher ? detail->icon : QString();
        key = own.isEmpty() ? mime.name() : mime.name() + u'|' + own;
        if (const quint16 id = m_typeIndex.value(key))
            return item.type = id;
        QIcon icon = !own.isEmpty() ? ThemeIcon(own, FallbackOf(ItemKind::File))
            : QIcon::hasThemeIcon(mime.iconName()) ? QIcon::fromTheme(mime.iconName())
                                                   : ThemeIcon(mime.genericIconName(), FallbackOf(ItemKind::File));
        QString comment = mime.isDefault() ? KindText(ItemKind::File) : UkrainianComment(mime);
        return item.type = AddType(key, comment, icon);
    }
    const Detail* detail = DetailOf(item);
    const QString iconName = detail ? detail->icon : QString();
    key = QString::number(int(item.kind)) + u'|' + iconName;
    if (const quint16 id = m_typeIndex.value(key))
        return item.type = id;
    QString name = iconName;
    if (name.isEmpty())
        name = item.kind == ItemKind::Folder ? QStringLiteral("folder") : item.kind == ItemKind::App ? QStringLiteral("application-x-executable") : QString();
    return item.type = AddType(key, KindText(item.kind), ThemeIcon(name, FallbackOf(name, item.kind)));
}

const Item& ShellModel::Stated(int row) const
{
    Item& item = m_listing.items[size_t(row)];
    if (!(item.flags & IfStated) && IsFileSystemListing(m_loc.kind))
        StatItem(m_loc, item, item);
    return item;
}

QString ShellModel::TypeText(int row) const { return m_types[TypeOf(ItemAt(row)) - 1].comment; }

QIcon ShellModel::Icon(int row) const { return m_types[TypeOf(ItemAt(row)) - 1].icon; }

QString ShellModel::Text(int row, int column) const
{
    if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount())
        return {};
    const int role = m_columns[size_t(column)].role;
    switch (role) {
    case ColName:
        return ItemAt(row).Name();
    case ColSize: {
        const Item& item = Stated(row);
        return item.kind == ItemKind::File || item.kind == ItemKind::Font ? FormatSize(item.size) : QString();
    }
    case ColType:
        return TypeText(row);
    case ColModified:
        return ItemAt(row).kind == ItemKind::Place ? QString() : FormatTime(Stated(row).mtime);
    default: {
        const Detail* detail = DetailOf(ItemAt(row));
        return detail ? detail->columns.value(role) : QString();
    }
    }
}

int ShellModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_listing.items.size());
}

int ShellModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant ShellModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return Text(index.row(), index.column());
    case Qt::EditRole:
        return index.column() == 0 ? QVariant(EditText(index.row())) : QVariant();
    case Qt::DecorationRole:
        return index.column() == 0 ? QVariant(Icon(index.row())) : QVariant();
    case Qt::TextAlignmentRole:
        if (m_columns[size_t(index.column())].role == ColSize)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    default:
        return {};
    }
}

QVariant ShellModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount())
        return {};
    if (role == Qt::DisplayRole)
        return m_columns[size_t(section)].title;
    if (role == Qt::TextAlignmentRole && m_columns[size_t(section)].role == ColSize)
        return int(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

Qt::ItemFlags ShellModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    const Item& item = ItemAt(index.row());
    const bool renamable = (m_loc.kind == FolderKind::FileSystem || m_loc.kind == FolderKind::Desktop)
        && (item.kind == ItemKind::File || item.kind == ItemKind::Folder);
    if (renamable && index.column() == 0)
        f |= Qt::ItemIsEditable;
    return f;
}

bool ShellModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || !index.isValid() || index.column() != 0 || !(flags(index) & Qt::ItemIsEditable))
        return false;
    const QString name = value.toString();
    if (name == EditText(index.row()))
        return false; // left as it was: nothing to do, even for a name shown with replacements
    return renamer ? renamer(index.row(), name) : false;
}

std::vector<int> ShellModel::Order(int column, Qt::SortOrder order) const
{
    const int role = m_columns[size_t(column)].role;
    const int rows = rowCount();
    // One key per row, looked up once: a comparison must not stat a file.
    std::vector<qint64> numbers;
    QStringList texts;
    const bool numeric = role == ColSize || role == ColModified || [&] {
        if (role < 0)
            return false;
        for (const Detail& d : m_listing.details) {
            if (size_t(role) < d.keys.size() && d.keys[size_t(role)] != INT64_MIN)
                return true;
        }
        return false;
    }();
    if (numeric) {
        numbers.resize(size_t(rows));
        for (int r = 0; r < rows; ++r) {
            if (role == ColSize || role == ColModified) {
                const Item& item = Stated(r);
                const bool sized = item.kind == ItemKind::File || item.kind == ItemKind::Font;
                numbers[size_t(r)] = role == ColModified ? item.mtime : sized ? item.size : INT64_MIN;
            } else {
                const Detail* d = DetailOf(ItemAt(r));
                numbers[size_t(r)] = d && size_t(role) < d->keys.size() ? d->keys[size_t(role)] : INT64_MIN;
            }
        }
    } else if (role != ColName) {
        texts.reserve(rows);
        for (int r = 0; r < rows; ++r)
            texts << Text(r, column);
    }
    const bool down = order == Qt::DescendingOrder;
    std::vector<int> perm(static_cast<size_t>(rows));
    std::iota(perm.begin(), perm.end(), 0);
    std::stable_sort(perm.begin(), perm.end(), [&](int a, int b) {
        const Item& x = ItemAt(a);
        const Item& y = ItemAt(b);
        if (x.IsContainer() != y.IsContainer())
            return x.IsContainer();
        int c = 0;
        if (numeric) {
            const qint64 p = numbers[size_t(a)], q = numbers[size_t(b)];
            c = p < q ? -1 : p > q ? 1 : 0;
        } else if (role != ColName) {
            c = NaturalCompare(texts[a], texts[b]);
        }
        if (c == 0)
            c = CompareNames(x, y);
        return down ? c > 0 : c < 0;
    });
    return perm;
}

namespace {

std::vector<Item> Permuted(std::vector<Item>& items, const std::vector<int>& perm)
{
    std::vector<Item> sorted;
    sorted.reserve(items.size());
    for (const int from : perm)
        sorted.push_back(std::move(items[size_t(from)]));
    return sorted;
}

// What an item is known by across readings of its folder: its raw name (a place of the desktop
// by its root, which no file name can be mistaken for).
struct Identity {
    QByteArray name;
    QByteArray bytes;
    bool place;
    explicit Identity(const Item& item) : name(item.NameBytes().toByteArray()), bytes(item.Bytes()), place(item.kind == ItemKind::Place) {}
    bool operator==(const Identity&) const = default;
};

size_t qHash(const Identity& id, size_t seed = 0) { return qHashMulti(seed, id.name, id.bytes, id.place); }

} // namespace

void ShellModel::sort(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= columnCount() || rowCount() < 2)
        return;
    const std::vector<int> perm = Order(column, order);
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    std::vector<int> newRow(perm.size());
    for (size_t i = 0; i < perm.size(); ++i)
        newRow[size_t(perm[i])] = int(i);
    m_listing.items = Permuted(m_listing.items, perm);
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex& i : before)
        after << index(newRow[size_t(i.row())], i.column());
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

bool ShellModel::Update(Listing&& fresh, int sortColumn, Qt::SortOrder order)
{
    if (sortColumn >= 0 && sortColumn < columnCount() && fresh.items.size() > 1) {
        // Sorted as the rows are now; the order needs the model's own lookups, so the fresh
        // listing stands in for a moment (nothing is told to the views).
        std::swap(m_listing, fresh);
        const std::vector<int> perm = Order(sortColumn, order);
        m_listing.items = Permuted(m_listing.items, perm);
        std::swap(m_listing, fresh);
    }
    const size_t rows = m_listing.items.size();
    bool same = rows == fresh.items.size();
    for (size_t r = 0; same && r < rows; ++r)
        same = Identity(m_listing.items[r]) == Identity(fresh.items[r]);
    if (same) {
        for (size_t r = 0; r < rows; ++r) {
            const Item& was = m_listing.items[r];
            Item& now = fresh.items[r];
            // A file's type follows from its name and kind alone; others may carry their own icon.
            const bool plain = now.kind == ItemKind::File || (now.kind == ItemKind::Folder && !now.detail && !was.detail);
            if (plain && was.kind == now.kind && was.SpecialKind() == now.SpecialKind())
                now.type = was.type;
        }
        m_listing = std::move(fresh);
        if (rows > 0)
            emit dataChanged(index(0, 0), index(int(rows) - 1, columnCount() - 1));
        return false;
    }
    emit layoutAboutToBeChanged();
    const QModelIndexList before = persistentIndexList();
    // Only the rows something holds on to are looked for in the fresh listing.
    QHash<Identity, QVarLengthArray<int, 1>> wanted;
    wanted.reserve(before.size());
    for (int j = 0; j < before.size(); ++j)
        wanted[Identity(m_listing.items[size_t(before[j].row())])].append(j);
    std::vector<int> target(size_t(before.size()), -1);
    if (!wanted.isEmpty()) {
        for (size_t r = 0; r < fresh.items.size(); ++r) {
            const auto it = wanted.constFind(Identity(fresh.items[r]));
            if (it == wanted.cend())
                continue;
            for (const int j : *it)
                target[size_t(j)] = int(r);
        }
    }
    m_listing = std::move(fresh);
    QModelIndexList after;
    after.reserve(before.size());
    for (int j = 0; j < before.size(); ++j)
        after << (target[size_t(j)] >= 0 ? index(target[size_t(j)], before[j].column()) : QModelIndex());
    changePersistentIndexList(before, after);
    emit layoutChanged();
    return true;
}
