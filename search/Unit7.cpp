#include "Unit7.h"

#include "Dialogs.h"
#include "Exception.h"
#include "FolderDialog.h"
#include "Files.h"
#include "TApplication.h"
#include "TMemo.h"
#include "TShellListView.h"
#include "ui_Unit7.h"

#include <cstdint>
#include <cstring>

#include <QApplication>
#include <QFile>
#include <QGuiApplication>
#include <QScopeGuard>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

TForm7* Form7 = nullptr;

QString SearchMask;
QString SearchDir;
qint32 FoundCount = 0;

namespace {

void ChangeDir(const QByteArray& path)
{
    if (const int code = platform::SetCurrentDir(path))
        throw EInOutError(code);
}

// No window repaints while the walk runs, so the list view need only read the folder it names
// when the command ends, also when it ends in an error.
class ListViewHold {
public:
    explicit ListViewHold(TShellListView* view) : m_view(view) { m_view->BeginUpdate(); }
    ~ListViewHold() { m_view->EndUpdate(); }
    ListViewHold(const ListViewHold&) = delete;
    ListViewHold& operator=(const ListViewHold&) = delete;

private:
    TShellListView* m_view;
};

class WaitCursor {
public:
    WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
};

// Characters that would break the line or change how it reads. The C0 controls, DEL and the C1
// controls (NEL among them) are all controls; U+2028 and U+2029 break lines; the bidirectional
// controls could make a path read backwards.
bool NeedsStandIn(char16_t c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029 || c == 0x061C || c == 0x200E
           || c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

// The same test on UTF-8 bytes, so that the usual name goes in without being decoded here.
bool BytesNeedStandIn(QByteArrayView s)
{
    const auto at = [&](qsizetype i) { return i < s.size() ? uchar(s[i]) : 0u; };
    qsizetype i = 0;
    // Eight printable ASCII bytes at a time: the usual name is all of them.
    constexpr std::uint64_t ones = 0x0101010101010101ull, highs = 0x8080808080808080ull;
    for (; i + 8 <= s.size(); i += 8) {
        std::uint64_t v;
        std::memcpy(&v, s.data() + i, 8);
        const std::uint64_t control = (v - 0x20 * ones) & ~v & highs; // a byte below 0x20
        const std::uint64_t high = ((v + ones) | v) & highs;          // a byte of 0x7F or above
        if (control | high)
            break;
    }
    for (; i < s.size(); ++i) {
        const uchar b = uchar(s[i]);
        if (b < 0x20 || b == 0x7F)
            return true;
        if (b == 0xC2 && at(i + 1) >= 0x80 && at(i + 1) <= 0x9F) // C1
            return true;
        if (b == 0xD8 && at(i + 1) == 0x9C) // U+061C
            return true;
        if (b == 0xE2) {
            const uint b1 = at(i + 1), b2 = at(i + 2);
            if (b1 == 0x80 && (b2 == 0x8E || b2 == 0x8F || (b2 >= 0xA8 && b2 <= 0xAE))) // U+200E/F, U+2028-202E
                return true;
            if (b1 == 0x81 && b2 >= 0xA6 && b2 <= 0xA9) // U+2066-2069
                return true;
        }
    }
    return false;
}

// A stand-in in angle brackets, which no name from a Windows system holds. The C0 controls go by
// the names their control pictures show; those pictures themselves (U+2400...) are in none of the
// usual desktop fonts, so they would be drawn as empty boxes.
void AppendStandIn(QString& line, char16_t c)
{
    static constexpr const char* kC0[32] = {"NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL",
                                            "BS",  "TAB", "LF",  "VT",  "FF",  "CR",  "SO",  "SI",
                                            "DLE", "DC1", "DC2", "DC3", "DC4", "NAK", "SYN", "ETB",
                                            "CAN", "EM",  "SUB", "ESC", "FS",  "GS",  "RS",  "US"};
    line.append(QLatin1Char('<'));
    if (c < 0x20)
        line.append(QLatin1String(kC0[c]));
    else if (c == 0x7F)
        line.append(QLatin1String("DEL"));
    else if (c == 0x2028)
        line.append(QLatin1String("LSEP"));
    else if (c == 0x2029)
        line.append(QLatin1String("PSEP"));
    else
        line.append(QStringLiteral("U+%1").arg(uint(c), 4, 16, QLatin1Char('0')).toUpper());
    line.append(QLatin1Char('>'));
}

} // namespace

QString ResultLine(const QString& path)
{
    const auto plain = std::find_if(path.cbegin(), path.cend(), [](QChar c) { return NeedsStandIn(c.unicode()); });
    if (plain == path.cend())
        return path; // the usual case: no copy
    QString line;
    line.reserve(path.size() + 8);
    line.append(QStringView(path.cbegin(), plain));
    for (auto it = plain; it != path.cend(); ++it) {
        if (NeedsStandIn(it->unicode()))
            AppendStandIn(line, it->unicode());
        else
            line.append(*it);
    }
    return line;
}

void SearchTree(TMemo* memo, TShellListView* view)
{
    platform::WalkReader reader(QFile::encodeName(SearchMask));

    // The walk asks for the current directory at the start and then keeps its path itself: every
    // step is one name down (never through a link) or back up to the folder it came from. Before
    // a folder's path is shown, the system is asked where the walk really is: a folder on the way
    // may have been moved meanwhile, and its old path may lead somewhere else by now.
    int error = 0;
    const QByteArray start = platform::GetCurrentDir(&error);
    const bool asked = error == 0;
    std::string path = (asked ? start : QFile::encodeName(SearchDir)).toStdString();
    if (path.empty() || path.back() != '/')
        path += '/';
    std::string last;       // the folder scanned last: SearchDir however the walk ends
    bool relocated = false; // the kept path was found wrong once: ask again on every way back

    // The last folder with matches, which the list ends pointed at: its path, how many items it
    // held, and the folder itself, held open by its level or, once the walk has left it, here.
    // The list is held while the walk runs and reads only the folder it names at the end, so it
    // is pointed there once, when the walk ends, not at every folder on the way.
    bool rootGiven = false;
    std::string rootPath;
    std::size_t rootItems = 0;
    int rootHandle = -1;
    int keptRoot = -1;

    // The folders still to enter, of every open level, on the heap: depth costs no stack.
    platform::NameList folders;
    platform::NameList files;
    // Plain names go to the memo in batches: a million-name folder needs no second list of them.
    constexpr std::size_t kPlainBatch = 4096;
    std::vector<QByteArrayView> plain;
    plain.reserve(kPlainBatch);
    struct Level {
        platform::NameList::Mark mark; // where its folders begin
        std::size_t next;
        std::size_t pathLength; // of its own path
        int handle;             // the folder itself, held open: the way back from below it
    };
    std::vector<Level> levels;
    const auto closeAll = qScopeGuard([&] {
        for (const Level& level : levels)
            platform::CloseDirHandle(level.handle);
        platform::CloseDirHandle(keptRoot);
    });

    // Where the walk is: the process's current directory follows it where that can be seen.
    std::optional<platform::WalkPlace> place;

    // Both scans of the folder just entered, from one reading of it.
    auto scanHere = [&](int fd, int handle, bool whole) {
        last = path;
        const platform::NameList::Mark mark = folders.Top();
        levels.push_back({mark, mark.names, path.size(), handle});
        reader.Read(fd, files, folders, true, whole);
        if (files.Size() == 0)
            return;
        if (asked) {
            bool moved = false;
            if (const int code = place->TruePath(path, &moved))
                throw EInOutError(code);
            if (moved) {
                relocated = true;
                levels.back().pathLength = path.size();
                last = path;
            }
        }
        const QByteArray bytes = QByteArray::fromRawData(path.data(), qsizetype(path.size()));
        // The folder's path as text only where it is needed: SearchDir is set from `last` when
        // the walk ends, the list's root when it is pointed, and the shown path for a name that
        // needs a stand-in.
        const bool plainDir = !BytesNeedStandIn(bytes);
        QString shownDir;
        bool shownDirMade = false;
        // The list view takes text: a folder whose name is not text cannot be its root. A plain
        // ASCII path is text as it is.
        const bool rootable = asked && (platform::IsAscii(bytes) || QFile::encodeName(QFile::decodeName(bytes)) == bytes);
        // Names that need no stand-in go to the list together: dir + the name, as their bytes.
        plain.clear();
        const auto flush = [&] {
            memo->AppendFileNames(bytes, plain.data(), qsizetype(plain.size()));
            plain.clear();
        };
        for (std::size_t i = 0; i < files.Size(); ++i) {
            const QByteArrayView name(files.Name(i), qsizetype(files.Length(i)));
            if (plainDir && !BytesNeedStandIn(name)) {
                plain.push_back(name);
                if (plain.size() == kPlainBatch)
                    flush();
            } else {
                flush();
                if (!shownDirMade) {
                    shownDir = ResultLine(QFile::decodeName(bytes));
                    shownDirMade = true;
                }
                memo->AppendLine(shownDir + ResultLine(QFile::decodeName(name.toByteArray())));
            }
            if (rootable && i == 0) {
                platform::CloseDirHandle(keptRoot);
                keptRoot = -1;
                rootHandle = handle;
                rootGiven = true;
                rootPath = path;
                rootItems = files.Size() + (folders.Size() - mark.names);
            }
            ++FoundCount;
        }
        flush();
    };
    // The list reads its folder by path when the command ends: a path that no longer leads to the
    // folder the walk found must not show what is there now.
    const auto listStaysTrue = [&] {
        if (!rootGiven)
            return true;
        bool pointed = true;
        try {
            view->setRoot(QFile::decodeName(QByteArray::fromStdString(rootPath)));
            view->ExpectItems(rootItems);
        } catch (const Exception&) {
            pointed = false; // gone since the system named it
        }
        platform::DirId id;
        const int held = keptRoot >= 0 ? keptRoot : rootHandle;
        if (pointed && (held < 0 || !platform::IdOfDirHandle(held, id) || platform::PathLeadsTo(rootPath, id)))
            return true;
        view->Clear();
        return false;
    };

    try {
        const int start = platform::OpenCurrentDir();
        const int startHandle = start >= 0 ? start : platform::CurrentDirHandle();
        place.emplace(startHandle);
        scanHere(start, startHandle, false);
        while (!levels.empty()) {
            Level& level = levels.back();
            if (level.next == folders.Size()) {
                folders.Truncate(level.mark);
                // Back to the folder the walk came from, not to whatever ".." is now. Until that
                // step is made the walk is still here, and this folder's handle stays open.
                if (levels.size() > 1) {
                    if (const int code = place->Return(levels[levels.size() - 2].handle))
                        throw EInOutError(code);
                } else {
                    (void)place->Settle(); // the walk ends in the folder it began in
                }
                if (level.handle == rootHandle) {
                    keptRoot = rootHandle; // still wanted when the walk ends
                    rootHandle = -1;
                } else {
                    platform::CloseDirHandle(level.handle);
                }
                levels.pop_back();
                if (!levels.empty()) {
                    if (!relocated || place->TruePath(path) != 0)
                        path.resize(std::min(path.size(), levels.back().pathLength));
                    else
                        levels.back().pathLength = path.size();
                }
                continue;
            }
            const std::size_t i = level.next++;
            const std::size_t length = folders.Length(i);
            int fd = -1;
            int handle = -1;
            bool readOnly = false;
            if (const int code = place->Enter(folders.Name(i), path.size() + length, &fd, &handle, &readOnly))
                throw EInOutError(code);
            if (readOnly)
                continue; // not entered
            path.append(folders.Name(i), length).push_back('/');
            scanHere(fd, handle, place->ReadsWhole());
        }
    } catch (...) {
        if (place)
            (void)place->Settle(); // the walk stops in the folder it was in
        SearchDir = QFile::decodeName(QByteArray::fromStdString(last));
        listStaysTrue();
        throw;
    }
    SearchDir = QFile::decodeName(QByteArray::fromStdString(last));
    if (!listStaysTrue())
        throw EInOutError(platform::kErrFileNotFound);
}

QString SelectFolder(const QString& prompt)
{
    const std::optional<QString> chosen = BrowseForFolder(prompt, Form7); // over the search window, which it returns to
    if (!chosen)
        return QString();
    QString path = *chosen;
    // A bare Windows drive names its root.
    if (path.size() == 2 && path[1] == QLatin1Char(':') && path[0].isLetter() && path[0].unicode() < 0x80)
        path += QLatin1Char('\\');
    return path;
}

TForm7::TForm7(QWidget* parent) : TForm(parent), ui(std::make_unique<Ui::TForm7>())
{
    ui->setupUi(this);
    FinishLayout();
}

TForm7::~TForm7() = default;

void TForm7::SetResultList(TShellListView* list) { m_list = list; }

void TForm7::ClearResults()
{
    ui->Memo1->Clear();
    ui->Edit2->clear();
    ui->Label4->setCaption(QString());
}

void TForm7::SpeedButton1Click()
{
    Guarded([this] {
        const QString mask = ui->Edit1->text();
        const QString dir = ui->Edit2->text();
        if (mask.isEmpty() && dir.isEmpty()) {
            ShowInformation(QStringLiteral("Задайте параметри пошуку:\r\rПерше поле:   Введіть імя або розширення "
                                           "файла пошуку\rДруге поле:   Задайте шлях пошуку файлів."));
            return;
        }
        if (mask.isEmpty()) {
            ShowInformation(QStringLiteral("Введіть імя або розширення файла пошуку."));
            return;
        }
        if (dir.isEmpty()) {
            ShowInformation(QStringLiteral("Задайте шлях пошуку файлів."));
            return;
        }
        ui->Memo1->Clear();
        m_list->Clear();
        ui->Label4->setCaption(QString());
        SearchMask = mask;
        SearchDir = dir;
        FoundCount = 0;
        {
            WaitCursor busy;
            ListViewHold hold(m_list);
            ChangeDir(QFile::encodeName(SearchDir));
            SearchTree(ui->Memo1, m_list);
        }
        if (FoundCount == 0)
            ShowPlainMessage(QStringLiteral("Файлів, які б відповідали критеріям пошуку немає.\rСпробуйте змінити "
                                            "параметри пошуку."));
        else
            ui->Label4->setCaption(QStringLiteral("Знайдено файлів: ") + QString::number(FoundCount));
        emit SearchFinished();
        ui->Label2->setEnabled(false);
    });
}

void TForm7::Button2Click()
{
    Guarded([this] {
        const QString path = SelectFolder(QStringLiteral("Выберіть папку"));
        if (!path.isEmpty())
            ui->Edit2->setText(path);
        ui->SpeedButton1->setEnabled(true);
    });
}

void TForm7::Edit2Click() { ui->SpeedButton1->setEnabled(true); }

namespace {
void FocusOnMove(QWidget* w)
{
    if (!w->window()->isActiveWindow())
        w->window()->activateWindow();
    w->setFocus(Qt::MouseFocusReason);
}
} // namespace

void TForm7::Edit1MouseMove() { FocusOnMove(ui->Edit1); }
void TForm7::Edit2MouseMove() { FocusOnMove(ui->Edit2); }
void TForm7::Memo1MouseMove() { FocusOnMove(ui->Memo1); }

void TForm7::Button1Click() { Close(); }
