#pragma once
#include <functional>
// The shell namespace on Linux: the special folders, how a root text resolves to a folder, and
// how a folder is read into items. No widgets here; the list view shows what this gives.
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include "ErrnoText.h"

#include <cstdint>
#include <vector>

namespace Shell {

enum class FolderKind : quint8 {
    FileSystem,   // a real folder; Location::path holds its bytes
    Desktop,      // namespace root: the four places, then the desktop folder (path)
    Computer,     // mounted volumes
    Network,      // network mounts and GVfs mounts
    Trash,        // the user's Trash (path: its files folder)
    StartMenu,    // the shared application menu: one item per category
    MenuCategory, // one category of the menu (path: the category key)
    ControlPanel, // settings applications
    Fonts,
    Printers,
    Recent,
};

struct Location {
    FolderKind kind = FolderKind::Computer;
    QByteArray path;
    bool operator==(const Location&) const = default;
};

enum class ItemKind : quint8 {
    Folder,   // a directory (or a link to one)
    File,
    Place,    // a special folder shown as an item; bytes: its root name
    Volume,   // bytes: mount point
    NetMount, // bytes: mount point
    Category, // bytes: category key
    App,      // bytes: desktop entry file
    Font,     // bytes: font file
    Printer,  // bytes: printer name (UTF-8)
};

enum ItemFlag : quint8 {
    IfHidden = 0x01,
    IfLink = 0x02,
    IfReadOnly = 0x04,
    IfStated = 0x08, // size and mtime are known (or known to be unreadable)
    IfGone = 0x10,   // the entry vanished when it was looked at again
    // 0xE0: what kind of special entry it is (Special), for entries that are neither folders nor
    // regular files, nor links to them
};

enum class Special : quint8 {
    None,
    Fifo,
    CharDevice,
    BlockDevice,
    Socket,
    LinkLoop,     // a symbolic link whose target never resolves
    DanglingLink, // a symbolic link to nothing
    Other,
};

// One listed item. Kept small: a folder of 1 000 000 files is 1 000 000 of these. Its name is
// kept as bytes (a file's own name bytes, or the UTF-8 of a shown name) beside its other bytes
// (see ItemKind), inside the item when both are short, else in one heap block of their own.
class Item {
public:
    qint64 size = -1;
    qint64 mtime = INT64_MIN; // seconds since the epoch
    quint32 detail = 0;     // 1 + index into Listing::details, 0 for none
    mutable quint16 type = 0; // filled by the view's type cache, 0 until looked up
    ItemKind kind = ItemKind::File;
    quint8 flags = 0;

    Item() = default;
    Item(const Item& other);
    Item(Item&& other) noexcept;
    Item& operator=(const Item& other);
    Item& operator=(Item&& other) noexcept;
    ~Item() { Free(); }

    // As shown; invalid UTF-8 bytes become replacement characters.
    QString Name() const;
    // The name's bytes as kept: for entries of a folder, the entry's own bytes.
    QByteArrayView NameBytes() const { return {Text(), m_nameLen}; }
    // See ItemKind; for Folder/File entries of a folder: the name's own bytes when they differ
    // from Name().toUtf8(), else empty.
    QByteArray Bytes() const;
    // The bytes of the entry on disk (or what ItemKind says for the others).
    QByteArray RawName() const;
    void SetName(const QString& name);
    // A folder entry's own name bytes, whatever they are (not UTF-8, stray bytes...).
    void SetRawName(QByteArrayView raw);
    void SetBytes(QByteArrayView bytes);

    // The name's bytes are not what Name() gives back as UTF-8 (stray bytes and the like).
    bool OddName() const { return m_odd != 0; }
    bool IsContainer() const { return kind != ItemKind::File && kind != ItemKind::App && kind != ItemKind::Font && kind != ItemKind::Printer; }
    Shell::Special SpecialKind() const { return Shell::Special(flags >> 5); }
    void SetSpecial(Shell::Special s) { flags = quint8((flags & 0x1F) | (quint8(s) << 5)); }

private:
    friend int CompareNames(const Item& a, const Item& b);
    static constexpr int kInline = 35;
    bool OnHeap() const { return m_nameLen + m_bytesLen > kInline; }
    const char* Text() const;
    void Store(QByteArrayView name, QByteArrayView bytes);
    void Free();

    quint16 m_nameLen = 0;
    quint16 m_bytesLen = 0;
    quint8 m_odd = 0;           // the name's bytes do not come back from Name().toUtf8()
    char m_text[kInline] = {};  // name then bytes; or a pointer to them on the heap
};

// The natural order of two items' names (as NaturalCompare of their Name()), without making
// strings for them.
int CompareNames(const Item& a, const Item& b);

// The kind of a special entry from its mode (st_mode); None for folders and regular files.
Special SpecialOfMode(unsigned mode);
// The special kind of a symbolic link whose target could not be looked at (errno of stat).
Special SpecialOfBrokenLink(int err);
// Its Ukrainian type text; empty for None.
QString SpecialText(Special s);

struct Detail {
    QStringList columns; // the folder kind's detail columns that are text
    QString icon;        // icon theme name, if the item has its own
    // Per detail column, the value it sorts by where its text would sort wrongly (bytes, seconds
    // since the epoch); INT64_MIN or missing: by its text.
    std::vector<qint64> keys;
    int face = 0;          // a font's face in its file (fontconfig's index)
    bool launcher = false; // a desktop entry shown by its own name; the item still names its file
};

struct Listing {
    std::vector<Item> items;
    std::vector<Detail> details;
};

// A report column: what it shows.
enum ColumnRole : int { ColName = -1, ColSize = -2, ColType = -3, ColModified = -4 }; // >= 0: detail index
struct Column {
    QString title;
    int role;
};
std::vector<Column> Columns(FolderKind kind);

// Root texts are the same when they differ at most in the case of the Latin letters a to z.
bool SameLatinCase(QStringView a, QStringView b);
bool SameLatinCase(QStringView a, QLatin1String b);

// The eleven special-folder names, Latin letters compared without case.
bool IsSpecialName(const QString& root);
// Two root texts name the same root: the same special name (Latin letters without case) or the
// same path, compared exactly (Linux tells "Docs" from "docs").
bool SameRoot(const QString& a, const QString& b);
// Resolves a root text. False when it names nothing this machine has.
bool Resolve(const QString& root, Location& out);

// Reads a folder; an unreadable one gives an empty listing. With statAll, file-system entries
// get their size and times now (else the view asks for them as rows are shown). expected: how
// many entries a caller that has just read the same folder saw there (0: not known).
Listing Read(const Location& loc, bool statAll, size_t expected = 0);

// Fills size, mtime and the read-only flag of a file-system item, once.
void StatItem(const Location& loc, const Item& item, Item& out);

// The path bytes an item stands for (empty for printers, categories and places).
QByteArray ItemPath(const Location& loc, const Item& item);
// Where opening a container item leads. False for items that are not containers.
bool TargetOf(const Location& loc, const Item& item, Location& out);
// One level up; false at the top of the namespace.
bool ParentOf(const Location& loc, Location& out);
// A readable text for a folder: its path, or the special folder's Ukrainian name.
QString DisplayName(const Location& loc);
bool IsFileSystemListing(FolderKind kind); // items are entries of Location::path

// Ukrainian texts shared by the view.
QString FormatSize(qint64 bytes);
QString FormatTime(qint64 secs);
using platform::ErrnoText; // the one Ukrainian text of a system error
// Why a folder cannot be opened: not found, not a folder, the path too long, links that loop...
QString FolderErrorText(int err);
QString Quoted(const QString& s); // «s»

// Readers of outside data, total on any input (also the fuzz targets' entry points).
// A mount table field with its octal escapes (\040 for a blank) decoded.
QByteArray UnescapeMountField(const QByteArray& field);
struct TrashInfo {
    QByteArray path; // original path bytes, empty when the file is missing or broken
    QDateTime deleted;
};
TrashInfo ParseTrashInfo(const QByteArray& data);
struct RecentEntry {
    QByteArray path; // a local absolute path
    QDateTime used;  // the latest of added, modified and visited; invalid when none is given
};
// The bookmarks of local files of an XBEL file, in file order.
std::vector<RecentEntry> ParseRecentXbel(const QByteArray& data);
struct Launcher {
    QString name; // plain text: no control characters, no direction overrides
    QString icon; // an icon theme name or a path, as the entry gives it
};
// An Icon= value as the list may look it up: an absolute path (read later only as a small regular
// file) or a plain theme name (no "/", no ".."), as given; anything else is empty, the generic
// icon. A theme lookup of "../../tmp/x" would leave the theme for any file of that name.
QString UsableIconName(const QString& value);
// A desktop entry's own name (Name[uk_UA] or Name[uk], else Name) and icon. False, and nothing
// taken, for data that is no desktop entry or gives no name.
bool ParseLauncher(const QByteArray& data, Launcher& out);

// Path bytes: the last name, the folder part ("." without a slash, "/" at the top), and one
// name added to a folder.
QByteArray BaseName(const QByteArray& path);
QByteArray DirName(const QByteArray& path);
QByteArray Join(const QByteArray& dir, const QByteArray& name);

// Environment-dependent folders, looked up each time (tests move HOME and XDG_* around).
QByteArray TrashFolder();      // $XDG_DATA_HOME/Trash
QByteArray AutostartFolder();  // first of $XDG_CONFIG_DIRS + /autostart
QByteArray RecentFile();       // $XDG_DATA_HOME/recently-used.xbel

} // namespace Shell
