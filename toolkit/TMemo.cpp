/*
 * Edits plain text in a scroll area. The text is one UTF-8 byte array with "\n" between lines, and
 * a table of byte offsets says where each line starts; carets, selections and undo records speak
 * in line and UTF-16 column and are turned into bytes when the text is cut. Appending extends both
 * stores at the end and posts a single update event, however many lines come before the event loop
 * runs again. User edits go through UserReplace, which records them for undo, and Replace, which
 * rewrites text and table. Lines are decoded and laid out when they are painted, measured or hit.
 * The scroll bars are put right late: a change marks them dirty, and Flush has to run before
 * anything relies on their ranges.
 */
#include "TMemo.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStringDecoder>
#include <QTextBoundaryFinder>
#include <QTextLayout>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

// Registered at run time, so the number clashes with no other custom event, but it cannot serve as
// a case label.
const QEvent::Type kUpdateEvent = static_cast<QEvent::Type>(QEvent::registerEventType());
constexpr int kMargin = 4;             // around the text, as a plain text editor leaves it
constexpr qreal kNoWrapWidth = 1.0e7;  // wider than any line

bool HasBreaks(QStringView s)
{
    for (const QChar c : s)
        if (c == u'\n' || c == u'\r' || c.unicode() == 0x2029)
            return true;
    return false;
}

// Line breaks as a typed or pasted text brings them: "\r\n", "\r", "\n" and the paragraph
// separator each end a line; the memo keeps them as "\n".
QString NormalizedBreaks(const QString& s)
{
    // A text whose breaks are "\n" already comes back as it is, sharing its data.
    if (!s.contains(u'\r') && !s.contains(QChar(0x2029)))
        return s;
    QString out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        if (c == u'\r') {
            // The pair counts as one break: "a\r\nb" becomes "a\nb", while "a\r\rb" becomes
            // "a\n\nb".
            if (i + 1 < s.size() && s[i + 1] == u'\n')
                ++i;
            out += u'\n';
        } else if (c.unicode() == 0x2029) {
            out += u'\n';
        } else {
            out += c;
        }
    }
    return out;
}

// The text of stored bytes, a leading byte order mark kept as the character it is.
QString Decoded(QByteArrayView utf8)
{
    // Each call stands alone, so nothing left over from one line can leak into the next. The byte
    // order mark has to stay: Utf16Length counts its three bytes as one unit, and columns would be
    // off by one without it.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    return decoder(utf8);
}

// The length in UTF-16 units of valid UTF-8.
qsizetype Utf16Length(const QByteArray& utf8)
{
    qsizetype n = 0;
    qsizetype i = 0;
    // Eight ASCII bytes at a time, one unit each: the usual line is all of them.
    for (; i + 8 <= utf8.size(); i += 8) {
        std::uint64_t v;
        std::memcpy(&v, utf8.constData() + i, 8);
        // A high bit in any of the eight bytes means a character beyond ASCII. The byte loop below
        // takes over from this block and goes on to the end.
        if (v & 0x8080808080808080ull)
            break;
        n += 8;
    }
    for (; i < utf8.size(); ++i) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        // Continuation bytes (10xxxxxx) add nothing. "é" (C3 A9) gives 1 + 0 = 1; a character of
        // four bytes such as F0 9F 98 80 gives 2 for its first byte and 0 for the others, the two
        // halves of its surrogate pair.
        n += (b & 0xC0) != 0x80; // one for each character's first byte
        n += b >= 0xF0;          // and its second half beyond the basic plane
    }
    return n;
}

// Where a text inserted at `from` ends.
TMemo::Pos EndOf(TMemo::Pos from, const QString& text)
{
    const qsizetype breaks = text.count(u'\n');
    if (breaks == 0)
        return {from.line, from.column + text.size()};
    return {from.line + breaks, text.size() - text.lastIndexOf(u'\n') - 1};
}

} // namespace

TMemo::TMemo(QWidget* parent) : QAbstractScrollArea(parent), m_starts{0}
{
    setMouseTracking(true);
    viewport()->setMouseTracking(true);
    viewport()->setCursor(Qt::IBeamCursor);
    setFocusPolicy(Qt::StrongFocus);
    // Without this attribute Qt sends the widget no input method events.
    setAttribute(Qt::WA_InputMethodEnabled);
    m_barsDirty = true;
}

TMemo::~TMemo() = default;

// Adds a line at the end without an undo record. Whether the caret follows has to be asked before
// the text grows, because FollowsEnd compares the caret with the current end.
void TMemo::AppendLine(const QString& line)
{
    const bool follow = FollowsEnd();
    if (!m_blank) {
        m_text.append('\n');
        m_starts.push_back(m_text.size());
    }
    m_blank = false;
    // Such a text becomes several lines: AppendBytes enters a start for each "\n" it meets.
    if (Q_UNLIKELY(HasBreaks(line))) {
        const QByteArray bytes = NormalizedBreaks(line).toUtf8();
        AppendBytes(bytes.constData(), bytes.size());
    } else {
        const QByteArray bytes = line.toUtf8();
        AppendBytes(bytes.constData(), bytes.size());
    }
    Appended(follow);
}

// A caret at the end of the text stays at its end, as with any insertion at the caret.
bool TMemo::FollowsEnd() const
{
    return m_cursor == m_anchor && m_cursor.line == LineTotal() - 1 && m_cursor.column == Utf16Length(LineBytes(m_cursor.line));
}

// Closes an append, or a whole run of them. The caret is moved at once, while scroll bars and
// painting wait for the posted event; m_updatePosted keeps a burst of a thousand lines down to one
// event, and event() clears it.
void TMemo::Appended(bool follow)
{
    if (follow) {
        m_cursor.line = LineTotal() - 1;
        m_cursor.column = Utf16Length(LineBytes(m_cursor.line));
        m_anchor = m_cursor;
    }
    m_barsDirty = true;
    if (!m_updatePosted) {
        m_updatePosted = true;
        QCoreApplication::postEvent(this, new QEvent(kUpdateEvent));
    }
}

namespace {
// Printable ASCII only, eight bytes at a time: the usual file name, plain and without a break.
bool PrintableAscii(QByteArrayView s)
{
    // Tests eight bytes in one step. 0x20 * ones puts 0x20 into each byte, and highs picks each
    // byte's top bit, where the sums below leave their verdict.
    constexpr std::uint64_t ones = 0x0101010101010101ull, highs = 0x8080808080808080ull;
    qsizetype i = 0;
    for (; i + 8 <= s.size(); i += 8) {
        std::uint64_t v;
        std::memcpy(&v, s.data() + i, 8);
        // For 0x09 the subtraction gives 0xE9, and the top bit is clear in the byte itself, so the
        // first part reports it. 0x7F + 1 = 0x80 and bytes from 0x80 up show in the second part.
        // "A" (0x41) gives 0x21 and 0x42 and passes. A borrow or carry into a neighbour starts
        // only at a byte that fails anyway, so it cannot spoil the answer.
        if (((v - 0x20 * ones) & ~v & highs) | (((v + ones) | v) & highs)) // below 0x20, or 0x7F and above
            return false;
    }
    for (; i < s.size(); ++i) {
        const auto b = static_cast<unsigned char>(s[i]);
        if (b < 0x20 || b >= 0x7F)
            return false;
    }
    // An empty view passes too, so an empty head or tail counts as plain.
    return true;
}

// Names that are plain UTF-8 go in as they are; anything the decoding changes (invalid bytes,
// a leading byte order mark, breaks other than "\n") goes the long way.
bool PlainName(QByteArrayView s)
{
    if (PrintableAscii(s)) // the usual folder path: none of what follows can be in it
        return true;
    // The three bytes E2 80 A9 are the paragraph separator in UTF-8. A "\n" is let through, so a
    // plain name can still make more than one line. Validity matters later: Utf16Length counts
    // correctly on valid UTF-8 only.
    return !s.startsWith("\xEF\xBB\xBF") && !s.contains('\r') && !s.contains("\xE2\x80\xA9") && s.isValidUtf8();
}

} // namespace

// Appends head + tail as a line for each tail, with the result of calling AppendFileName in a
// loop. The head is checked once, the caret question is asked once, and Appended runs once for a
// run of plain names.
void TMemo::AppendFileNames(QByteArrayView head, const QByteArrayView* tails, qsizetype count)
{
    if (count <= 0)
        return;
    if (!PlainName(head)) {
        for (qsizetype i = 0; i < count; ++i)
            AppendFileName(head, tails[i]);
        return;
    }
    // Appending keeps a caret that follows the end following it, and one that does not where it
    // is: asked once, it holds for every line.
    const bool follow = FollowsEnd();
    // True while lines have gone in for which Appended has not been called yet.
    bool added = false;
    // A head without a line break: a printable ASCII name makes one line of exactly both.
    const bool headUnbroken = !head.contains('\n');
    // Kept in a local so that the fast path need not look the longest line up each time. Calls
    // that may change m_longest are followed by a fresh reading.
    qsizetype longest = LineBytes(m_longest).size();
    for (qsizetype i = 0; i < count; ++i) {
        if (headUnbroken && PrintableAscii(tails[i])) {
            // The break and both parts in one step: one check for room per line, not three.
            const qsizetype at = m_text.size();
            const qsizetype gap = m_blank ? 0 : 1;
            // Room for break, head and tail at once; the new bytes are not initialised, so each of
            // them has to be written below. With 10 bytes of text, a head of 5 and a tail of 1 the
            // size becomes 17: the break goes to byte 10 and the line starts at 11.
            m_text.resize(at + gap + head.size() + tails[i].size());
            // Taken after the resize, which may have moved the buffer.
            char* out = m_text.data() + at;
            if (gap) {
                *out++ = '\n';
                m_starts.push_back(at + 1);
            }
            m_blank = false;
            // An empty view may hold a null pointer, which memcpy must not be given even for zero
            // bytes.
            if (!head.isEmpty())
                std::memcpy(out, head.data(), std::size_t(head.size()));
            if (!tails[i].isEmpty())
                std::memcpy(out + head.size(), tails[i].data(), std::size_t(tails[i].size()));
            // Length is compared in bytes, the break left out. The new line's start is in the
            // table by now, so the last index is this line.
            if (const qsizetype length = head.size() + tails[i].size(); length > longest) {
                longest = length;
                m_longest = LineTotal() - 1;
                m_widestKnown = false;
            }
            added = true;
            continue;
        }
        if (!PlainName(tails[i])) {
            // The pending run has to be closed first: AppendFileName asks FollowsEnd itself, and a
            // caret not yet moved to the new end would seem to have stopped following.
            if (added)
                Appended(follow);
            added = false;
            AppendFileName(head, tails[i]);
            longest = LineBytes(m_longest).size();
            continue;
        }
        // A name with characters beyond ASCII, or with a break in it or in the head: AppendBytes
        // looks for the breaks.
        if (!m_blank) {
            m_text.append('\n');
            m_starts.push_back(m_text.size());
        }
        m_blank = false;
        AppendBytes(head.data(), head.size());
        AppendBytes(tails[i].data(), tails[i].size());
        longest = LineBytes(m_longest).size();
        added = true;
    }
    if (added)
        Appended(follow);
}

// Both parts plain: their bytes are stored unchanged. Otherwise they are decoded as file names,
// and AppendLine normalises the breaks and encodes the result as valid UTF-8.
void TMemo::AppendFileName(QByteArrayView head, QByteArrayView tail)
{
    if (!PlainName(head) || !PlainName(tail)) {
        AppendLine(QFile::decodeName(head.toByteArray()) + QFile::decodeName(tail.toByteArray()));
        return;
    }
    const bool follow = FollowsEnd();
    if (!m_blank) {
        m_text.append('\n');
        m_starts.push_back(m_text.size());
    }
    m_blank = false;
    AppendBytes(head.data(), head.size());
    AppendBytes(tail.data(), tail.size());
    Appended(follow);
}

// Extends the last line of the table; the caller has already opened it with a break and a start if
// a new one was wanted. The bytes must be valid UTF-8 with "\n" as their only break, because they
// are stored without a check.
void TMemo::AppendBytes(const char* data, qsizetype size)
{
    const qsizetype base = m_text.size();
    m_text.append(data, size);
    qsizetype longest = LineBytes(m_longest).size();
    qsizetype lineStart = m_starts.back();
    // Takes the last entry of the table as the line it judges, so it has to run before the next
    // line's start is pushed.
    auto consider = [&](qsizetype start, qsizetype end) {
        if (end - start > longest) {
            longest = end - start;
            m_longest = qsizetype(m_starts.size()) - 1;
            m_widestKnown = false;
        }
    };
    for (const char* p = data; const void* hit = std::memchr(p, '\n', std::size_t(data + size - p));) {
        const qsizetype at = base + (static_cast<const char*>(hit) - data);
        consider(lineStart, at);
        lineStart = at + 1;
        m_starts.push_back(lineStart);
        p = static_cast<const char*>(hit) + 1;
    }
    consider(lineStart, m_text.size());
}

void TMemo::Clear()
{
    // Fresh objects instead of clear() calls, so that the memory of a long text is given back as
    // well.
    m_text = QByteArray();
    m_starts = std::vector<qsizetype>{0};
    m_blank = true;
    m_longest = 0;
    m_widest = 0;
    // Nothing to measure: the one empty line is 0 wide.
    m_widestKnown = true;
    m_cursor = m_anchor = Pos{};
    m_preferredX = -1;
    // The recorded edits name positions in the text that has just gone.
    m_undo.clear();
    m_redo.clear();
    m_barsDirty = true;
    Flush();
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
    viewport()->update();
}

int TMemo::LineCount() const { return m_blank ? 0 : int(std::min<qsizetype>(LineTotal(), INT_MAX)); }

QStringList TMemo::Lines() const
{
    // Splitting an empty text would give a list with one empty string, not an empty list.
    if (m_blank)
        return {};
    return Text().split(u'\n');
}

QString TMemo::Line(qsizetype index) const { return Decoded(LineBytes(index)); }

QString TMemo::Text() const { return Decoded(m_text); }

// Counts what is reserved, not just what is used, for the text and the line table.
qsizetype TMemo::StorageBytes() const
{
    return m_text.capacity() + qsizetype(m_starts.capacity() * sizeof(qsizetype));
}

// A view into m_text, not a copy: it must not be used after the text changes. An index outside the
// table gives an empty result.
QByteArray TMemo::LineBytes(qsizetype index) const
{
    if (index < 0 || index >= LineTotal())
        return {};
    const qsizetype start = m_starts[std::size_t(index)];
    const qsizetype end = index + 1 < LineTotal() ? m_starts[std::size_t(index) + 1] - 1 : m_text.size();
    return QByteArray::fromRawData(m_text.constData() + start, end - start);
}

qsizetype TMemo::LineLength(qsizetype index) const { return Line(index).size(); }

// Brings a position into the text: a line or column too large becomes the last one, which
// SelectAll uses to name the end.
TMemo::Pos TMemo::Clamped(Pos pos) const
{
    pos.line = std::clamp<qsizetype>(pos.line, 0, LineTotal() - 1);
    const QString line = Line(pos.line);
    pos.column = std::clamp<qsizetype>(pos.column, 0, line.size());
    if (pos.column > 0 && pos.column < line.size() && line[pos.column].isLowSurrogate())
        --pos.column; // never between the halves of a character
    return pos;
}

// The column counts UTF-16 units, so the part before it is encoded again to learn its bytes: in
// "éa" starting at byte 10, column 1 is byte 12. Clamping first keeps half a surrogate pair out of
// that encoding.
qsizetype TMemo::ByteOffset(Pos pos) const
{
    pos = Clamped(pos);
    const QString line = Line(pos.line);
    return m_starts[std::size_t(pos.line)] + QStringView(line).left(pos.column).toUtf8().size();
}

QString TMemo::TextBetween(Pos from, Pos to) const
{
    const qsizetype a = ByteOffset(std::min(from, to));
    const qsizetype b = ByteOffset(std::max(from, to));
    return Decoded(QByteArrayView(m_text.constData() + a, b - a));
}

// Swaps a range for another text and returns where the new text ends. It touches neither caret,
// undo lists nor display; its callers do that. The text must have "\n" as its only break, since
// the line table is built from those.
TMemo::Pos TMemo::Replace(Pos from, Pos to, const QString& text)
{
    from = Clamped(from);
    to = Clamped(to);
    if (to < from)
        std::swap(from, to);
    // Both offsets are worked out before the bytes change, as they rely on the old text and table.
    const qsizetype b0 = ByteOffset(from);
    const qsizetype b1 = ByteOffset(to);
    const QByteArray inserted = text.toUtf8();
    m_text.replace(b0, b1 - b0, inserted);
    const qsizetype delta = inserted.size() - (b1 - b0);

    // The line table: the lines after `from` up to `to` go, the breaks inserted come in, and the
    // lines after them move by the change in length.
    std::vector<qsizetype> added;
    for (qsizetype i = inserted.indexOf('\n'); i >= 0; i = inserted.indexOf('\n', i + 1))
        added.push_back(b0 + i + 1);
    // The start of from.line itself stays, because it lies at or before the cut. Example:
    // "ab\ncd\nef" has starts 0, 3, 6; replacing "b\nc" by "X" drops the 3, and delta = 1 - 3 = -2
    // moves the 6 to 4, where "ef" begins in "aXd\nef".
    const auto first = m_starts.begin() + std::ptrdiff_t(from.line) + 1;
    const auto rest = m_starts.erase(first, m_starts.begin() + std::ptrdiff_t(to.line) + 1);
    const auto moved = m_starts.insert(rest, added.begin(), added.end()) + std::ptrdiff_t(added.size());
    for (auto it = moved; it != m_starts.end(); ++it)
        *it += delta;

    m_blank = m_text.isEmpty();
    // The longest line may be the one just shortened or removed, so the whole table is searched
    // again: each edit costs time in proportion to the number of lines.
    m_longest = 0;
    qsizetype longest = -1;
    for (qsizetype i = 0; i < LineTotal(); ++i) {
        const qsizetype end = i + 1 < LineTotal() ? m_starts[std::size_t(i) + 1] - 1 : m_text.size();
        if (end - m_starts[std::size_t(i)] > longest) {
            longest = end - m_starts[std::size_t(i)];
            m_longest = i;
        }
    }
    // UpdateScrollBars keeps the larger of old and new width, so the old one must go for the range
    // to be able to shrink.
    m_widest = 0;
    m_widestKnown = false;
    return EndOf(from, text);
}

// The path of each user edit: typing, pasting, deleting and committed input. The text takes the
// place of the selection, an empty one deletes it, and nothing is recorded if neither exists.
void TMemo::UserReplace(const QString& typed)
{
    const QString text = NormalizedBreaks(typed);
    const Pos from = std::min(m_cursor, m_anchor);
    const Pos to = std::max(m_cursor, m_anchor);
    if (from == to && text.isEmpty())
        return;
    // The removed text is read before Replace destroys it; with the start and the inserted text it
    // is enough to go both ways.
    Edit edit{from, TextBetween(from, to), text};
    const Pos end = Replace(from, to, text);
    m_undo.push_back(std::move(edit));
    // Undone edits fit the text as it was before this one, so they cannot be redone any more.
    m_redo.clear();
    m_cursor = m_anchor = end;
    m_preferredX = -1;
    Changed();
}

void TMemo::InsertText(const QString& text) { UserReplace(text); }

void TMemo::Undo()
{
    if (m_undo.empty())
        return;
    Edit edit = std::move(m_undo.back());
    m_undo.pop_back();
    // The range to take out is not stored but follows from the start and the inserted text.
    const Pos end = Replace(edit.from, EndOf(edit.from, edit.inserted), edit.removed);
    // Text that comes back is selected. If the edit had removed nothing, both ends fall together
    // and there is just a caret.
    m_anchor = edit.from;
    m_cursor = end;
    m_redo.push_back(std::move(edit));
    Changed();
}

void TMemo::Redo()
{
    if (m_redo.empty())
        return;
    Edit edit = std::move(m_redo.back());
    m_redo.pop_back();
    // The mirror of Undo, with the same record: the removed text is replaced by the inserted one,
    // and the caret goes behind it without a selection.
    m_cursor = m_anchor = Replace(edit.from, EndOf(edit.from, edit.removed), edit.inserted);
    m_undo.push_back(std::move(edit));
    Changed();
}

void TMemo::Changed()
{
    m_barsDirty = true;
    // The ranges must fit the new text before the caret is brought into view, or the scroll bars
    // would cap the values at the old limits.
    Flush();
    EnsureCursorVisible();
    RestartBlink();
    viewport()->update();
}

// Keeping the anchor stretches the selection to the new caret; otherwise the selection is dropped.
void TMemo::SetCursorPosition(Pos pos, bool keepAnchor)
{
    m_cursor = Clamped(pos);
    if (!keepAnchor)
        m_anchor = m_cursor;
    EnsureCursorVisible();
    RestartBlink();
    viewport()->update();
}

void TMemo::SelectAll()
{
    m_anchor = Pos{};
    m_cursor = Clamped({LineTotal() - 1, LLONG_MAX});
    viewport()->update();
}

QString TMemo::SelectedText() const { return TextBetween(m_anchor, m_cursor); }

void TMemo::Copy() const
{
    if (m_anchor != m_cursor)
        QGuiApplication::clipboard()->setText(SelectedText());
}

void TMemo::Cut()
{
    if (m_anchor == m_cursor)
        return;
    // Has to come before the deletion, which takes the selection away.
    Copy();
    UserReplace(QString());
}

void TMemo::Paste()
{
    const QString text = QGuiApplication::clipboard()->text();
    if (!text.isEmpty())
        UserReplace(text);
}

// Does the put-off scroll bar work, and costs next to nothing when none is pending.
void TMemo::Flush() const
{
    UpdateScrollBars();
}

// At least 1, because VisibleLines and PosAt divide by it.
int TMemo::LineHeight() const { return std::max(1, QFontMetrics(font()).lineSpacing()); }

int TMemo::FirstLineY() const { return kMargin; }

// Whole lines only: a viewport 104 high with lines of 16 gives (104 - 4) / 16 = 6. Never 0, so a
// page step always moves.
int TMemo::VisibleLines() const { return std::max(1, (viewport()->height() - kMargin) / LineHeight()); }

// Builds the single unwrapped line that painting, hit tests and caret moves share, so their x
// values agree. An empty line gets a line as well, so lineAt(0) can be used without a check.
void TMemo::LayoutLine(QTextLayout& layout, qsizetype index) const
{
    layout.setText(Line(index));
    layout.setFont(font());
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    // Blanks at the end count towards the width, so a caret behind them is within the scroll
    // range.
    option.setFlags(QTextOption::IncludeTrailingSpaces);
    layout.setTextOption(option);
    layout.setCacheEnabled(true);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(kNoWrapWidth);
    line.setPosition(QPointF(0, 0));
    layout.endLayout();
}

void TMemo::UpdateScrollBars() const
{
    if (!m_barsDirty)
        return;
    // Cleared before the ranges are set: a new range may show or hide a bar, and the resize this
    // brings marks the bars dirty again. Clearing at the end would lose that mark.
    m_barsDirty = false;
    if (!m_widestKnown) {
        // The line with the most bytes stands for the width until wider ones are drawn.
        QTextLayout layout;
        LayoutLine(layout, m_longest);
        m_widest = std::max(m_widest, int(std::ceil(layout.lineAt(0).naturalTextWidth())));
        m_widestKnown = true;
    }
    const int visible = VisibleLines();
    QScrollBar* v = verticalScrollBar();
    // The vertical bar counts lines, its value being the first line shown: 100 lines with 20
    // visible give 0 to 80.
    v->setRange(0, int(std::min<qsizetype>(INT_MAX, std::max<qsizetype>(0, LineTotal() - visible))));
    v->setPageStep(visible);
    v->setSingleStep(1);
    QScrollBar* h = horizontalScrollBar();
    const int width = viewport()->width();
    // The horizontal bar counts pixels: a widest line of 500 in a viewport of 300 gives 500 + 8 -
    // 300 = 208.
    h->setRange(0, std::max(0, m_widest + 2 * kMargin - width));
    h->setPageStep(width);
    h->setSingleStep(std::max(1, QFontMetrics(font()).averageCharWidth() * 2));
}

void TMemo::EnsureCursorVisible()
{
    Flush();
    QScrollBar* v = verticalScrollBar();
    const int visible = VisibleLines();
    if (m_cursor.line < v->value())
        v->setValue(int(m_cursor.line));
    else if (m_cursor.line >= v->value() + visible)
        v->setValue(int(m_cursor.line - visible + 1));
    QTextLayout layout;
    LayoutLine(layout, m_cursor.line);
    const int x = int(layout.lineAt(0).cursorToX(int(m_cursor.column)));
    if (x > m_widest) { // a line wider than any measured: make room for its caret
        m_widest = x;
        m_barsDirty = true;
        Flush();
    }
    QScrollBar* h = horizontalScrollBar();
    // The bar's maximum is m_widest less this room, so with x no larger than m_widest the value x
    // - room is within the range.
    const int room = viewport()->width() - 2 * kMargin;
    if (x < h->value())
        h->setValue(x);
    else if (x > h->value() + room)
        h->setValue(x - room);
}

TMemo::Pos TMemo::PosAt(const QPoint& point) const
{
    const int row = (point.y() - FirstLineY());
    // Division rounds towards zero, so a point just above the text would land on the first visible
    // line. The -1 names the line before it, which lets a drag past the top edge scroll upwards.
    const qsizetype offset = row < 0 ? -1 : row / LineHeight();
    const qsizetype line = std::clamp<qsizetype>(verticalScrollBar()->value() + offset, 0, LineTotal() - 1);
    QTextLayout layout;
    LayoutLine(layout, line);
    // Undoes the shift that paintEvent applies through x0.
    const qreal x = point.x() - kMargin + horizontalScrollBar()->value();
    return {line, layout.lineAt(0).xToCursor(x)};
}

// Lays out just the lines that meet the viewport, including one cut off at the bottom, so the cost
// does not depend on the length of the text.
void TMemo::paintEvent(QPaintEvent*)
{
    Flush();
    QPainter painter(viewport());
    const QPalette::ColorGroup group = !isEnabled() ? QPalette::Disabled
        : isActiveWindow()                         ? QPalette::Active
                                                   : QPalette::Inactive;
    const QPalette pal = palette();
    painter.setPen(pal.color(group, QPalette::Text));
    painter.setFont(font());

    const Pos s = std::min(m_cursor, m_anchor);
    const Pos e = std::max(m_cursor, m_anchor);
    const int height = LineHeight();
    const int bottom = viewport()->height();
    const qreal x0 = kMargin - horizontalScrollBar()->value();
    const bool caret = hasFocus() && m_caretOn && isEnabled();
    int widest = m_widest;
    int y = FirstLineY();
    for (qsizetype i = verticalScrollBar()->value(); i < LineTotal() && y < bottom; ++i, y += height) {
        QTextLayout layout;
        LayoutLine(layout, i);
        const QTextLine line = layout.lineAt(0);
        QList<QTextLayout::FormatRange> selection;
        if (s != e && i >= s.line && i <= e.line) {
            QTextLayout::FormatRange range;
            range.start = int(i == s.line ? s.column : 0);
            range.length = int((i == e.line ? e.column : layout.text().size()) - range.start);
            range.format.setBackground(pal.brush(group, QPalette::Highlight));
            range.format.setForeground(pal.brush(group, QPalette::HighlightedText));
            selection.append(range);
            if (i < e.line) { // the line's end is selected too
                const qreal end = x0 + line.naturalTextWidth();
                painter.fillRect(QRectF(end, y, QFontMetrics(font()).horizontalAdvance(u' '), height),
                                 pal.brush(group, QPalette::Highlight));
            }
        }
        layout.draw(&painter, QPointF(x0, y), selection);
        if (caret && i == m_cursor.line)
            layout.drawCursor(&painter, QPointF(x0, y), int(m_cursor.column), 1);
        widest = std::max(widest, int(std::ceil(line.naturalTextWidth())));
    }
    if (widest > m_widest) { // wider than the longest by bytes: the scroll range grows after this
        m_widest = widest;
        m_barsDirty = true;
        // Posted instead of done here, because changing the bars may resize the viewport while it
        // is being painted.
        if (!m_updatePosted) {
            m_updatePosted = true;
            QCoreApplication::postEvent(this, new QEvent(kUpdateEvent));
        }
    }
}

bool TMemo::event(QEvent* e)
{
    if (e->type() == kUpdateEvent) {
        // Cleared first, so that lines appended from now on post an event of their own.
        m_updatePosted = false;
        Flush();
        viewport()->update();
        return true;
    }
    if (e->type() == QEvent::ShortcutOverride) {
        // Editing keys belong to the memo, not to shortcuts of the window.
        auto* key = static_cast<QKeyEvent*>(e);
        const bool editing = key == QKeySequence::Copy || key == QKeySequence::Cut || key == QKeySequence::Paste
            || key == QKeySequence::SelectAll || key == QKeySequence::Undo || key == QKeySequence::Redo
            || (!key->text().isEmpty() && key->text().at(0).isPrint() && !(key->modifiers() & Qt::ControlModifier));
        // Accepting the override makes Qt deliver the key as an ordinary key press, which
        // keyPressEvent then handles.
        if (editing) {
            e->accept();
            return true;
        }
    }
    Flush(); // whatever comes next sees every line
    return QAbstractScrollArea::event(e);
}

// Mouse, paint and resize events of the viewport arrive here and not in event(), so the pending
// work has to be done here too.
bool TMemo::viewportEvent(QEvent* e)
{
    Flush();
    return QAbstractScrollArea::viewportEvent(e);
}

void TMemo::resizeEvent(QResizeEvent* e)
{
    QAbstractScrollArea::resizeEvent(e);
    m_barsDirty = true;
    Flush();
}

void TMemo::changeEvent(QEvent* e)
{
    QAbstractScrollArea::changeEvent(e);
    if (e->type() == QEvent::FontChange) {
        // Widths measured in the old font say nothing about the new one.
        m_widest = 0;
        m_widestKnown = false;
        m_barsDirty = true;
    }
    viewport()->update();
}

// Painting reads the scroll bars' values itself, so a repaint is enough and no pixels need
// shifting.
void TMemo::scrollContentsBy(int, int) { viewport()->update(); }

void TMemo::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(e);
        return;
    }
    m_preferredX = -1;
    m_selecting = true;
    // Shift keeps the anchor, so the click extends the selection.
    SetCursorPosition(PosAt(e->position().toPoint()), e->modifiers() & Qt::ShiftModifier);
}

void TMemo::mouseMoveEvent(QMouseEvent* e)
{
    if (m_selecting && (e->buttons() & Qt::LeftButton))
        SetCursorPosition(PosAt(e->position().toPoint()), true);
    // Sent for each move, with or without a button down; the mouse tracking set in the constructor
    // makes the latter arrive.
    emit MouseMove();
}

void TMemo::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton) {
        m_selecting = false;
        QClipboard* clipboard = QGuiApplication::clipboard();
        // Fills the selection clipboard where the platform has one (X11's middle-click paste),
        // once at the end of a drag and not at every step of it.
        if (m_anchor != m_cursor && clipboard->supportsSelection())
            clipboard->setText(SelectedText(), QClipboard::Selection);
        e->accept();
        return;
    }
    QAbstractScrollArea::mouseReleaseEvent(e);
}

void TMemo::mouseDoubleClickEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton)
        return;
    // The word under the pointer.
    const Pos at = PosAt(e->position().toPoint());
    const QString line = Line(at.line);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Word, line);
    finder.setPosition(at.column);
    qsizetype start = at.column, end = at.column;
    // Inside a word or at its start the end moves to the next boundary; right behind a word it
    // stays. In "foo bar" column 5 gives 4 to 7, and column 3 gives 0 to 3.
    if (!finder.isAtBoundary() || (finder.boundaryReasons() & QTextBoundaryFinder::StartOfItem))
        end = std::max<qsizetype>(finder.toNextBoundary(), at.column);
    // The search for the end has moved the finder, so it is put back before looking the other way.
    finder.setPosition(at.column);
    if (!finder.isAtBoundary() || (finder.boundaryReasons() & QTextBoundaryFinder::EndOfItem))
        start = std::max<qsizetype>(0, finder.toPreviousBoundary());
    m_anchor = {at.line, start};
    m_cursor = {at.line, end < 0 ? line.size() : end};
    // Moving the pointer before the button is let go then leaves the selected word alone.
    m_selecting = false;
    EnsureCursorVisible();
    viewport()->update();
}

// Says where a caret move leads without making it. The values of op are the numbers in
// keyPressEvent's table and its delete branches, so the order of this enum and those numbers must
// change together.
TMemo::Pos TMemo::MovedBy(Pos pos, int op) const
{
    enum { NextChar, PrevChar, NextWord, PrevWord, NextLine, PrevLine, LineStart, LineEnd, DocStart, DocEnd, NextPage, PrevPage };
    QTextLayout layout;
    LayoutLine(layout, pos.line);
    const qsizetype length = layout.text().size();
    const qsizetype last = LineTotal() - 1;
    auto vertical = [&](qsizetype lines) {
        const qsizetype target = std::clamp<qsizetype>(pos.line + lines, 0, last);
        // Up and down aim at the remembered x, if there is one, and not at the caret's own. Past
        // the first or last line the target is clamped, and the caret stays on that line.
        const qreal x = m_preferredX >= 0 ? m_preferredX : layout.lineAt(0).cursorToX(int(pos.column));
        QTextLayout other;
        LayoutLine(other, target);
        return Pos{target, other.lineAt(0).xToCursor(x)};
    };
    switch (op) {
    case NextChar:
    case NextWord:
        if (pos.column < length)
            return {pos.line, layout.nextCursorPosition(int(pos.column), op == NextWord ? QTextLayout::SkipWords : QTextLayout::SkipCharacters)};
        // At the end of a line the break counts as one step, to the start of the next line; at the
        // end of the text the position comes back unchanged.
        return pos.line < last ? Pos{pos.line + 1, 0} : pos;
    case PrevChar:
    case PrevWord:
        if (pos.column > 0)
            return {pos.line, layout.previousCursorPosition(int(pos.column), op == PrevWord ? QTextLayout::SkipWords : QTextLayout::SkipCharacters)};
        return pos.line > 0 ? Pos{pos.line - 1, LineLength(pos.line - 1)} : pos;
    case NextLine: return vertical(1);
    case PrevLine: return vertical(-1);
    case NextPage: return vertical(VisibleLines());
    case PrevPage: return vertical(-VisibleLines());
    case LineStart: return {pos.line, 0};
    case LineEnd: return {pos.line, length};
    case DocStart: return {0, 0};
    case DocEnd: return {last, LineLength(last)};
    }
    return pos;
}

void TMemo::keyPressEvent(QKeyEvent* e)
{
    struct Move {
        QKeySequence::StandardKey key;
        int op;
        bool select;
    };
    // The second number is MovedBy's op. Which keys these are is Qt's choice for the platform, and
    // the first entry that matches wins.
    static const Move moves[] = {
        {QKeySequence::MoveToNextChar, 0, false}, {QKeySequence::SelectNextChar, 0, true},
        {QKeySequence::MoveToPreviousChar, 1, false}, {QKeySequence::SelectPreviousChar, 1, true},
        {QKeySequence::MoveToNextWord, 2, false}, {QKeySequence::SelectNextWord, 2, true},
        {QKeySequence::MoveToPreviousWord, 3, false}, {QKeySequence::SelectPreviousWord, 3, true},
        {QKeySequence::MoveToNextLine, 4, false}, {QKeySequence::SelectNextLine, 4, true},
        {QKeySequence::MoveToPreviousLine, 5, false}, {QKeySequence::SelectPreviousLine, 5, true},
        {QKeySequence::MoveToStartOfLine, 6, false}, {QKeySequence::SelectStartOfLine, 6, true},
        {QKeySequence::MoveToEndOfLine, 7, false}, {QKeySequence::SelectEndOfLine, 7, true},
        {QKeySequence::MoveToStartOfDocument, 8, false}, {QKeySequence::SelectStartOfDocument, 8, true},
        {QKeySequence::MoveToEndOfDocument, 9, false}, {QKeySequence::SelectEndOfDocument, 9, true},
        {QKeySequence::MoveToNextPage, 10, false}, {QKeySequence::SelectNextPage, 10, true},
        {QKeySequence::MoveToPreviousPage, 11, false}, {QKeySequence::SelectPreviousPage, 11, true},
    };
    for (const Move& m : moves) {
        if (e != m.key)
            continue;
        const bool vertical = m.op == 4 || m.op == 5 || m.op == 10 || m.op == 11;
        Pos to;
        // Left and right go to the near edge of the selection rather than one step from the caret.
        if (!m.select && m_anchor != m_cursor && (m.op == 0 || m.op == 1)) // a selection collapses first
            to = m.op == 0 ? std::max(m_anchor, m_cursor) : std::min(m_anchor, m_cursor);
        else
            to = MovedBy(m_cursor, m.op);
        // The first vertical move notes the x it started from. From x 200 over a short line ending
        // at 40 to another long line, the caret comes back to 200; a move that is not vertical
        // forgets the value.
        if (vertical && m_preferredX < 0) {
            QTextLayout layout;
            LayoutLine(layout, m_cursor.line);
            m_preferredX = int(layout.lineAt(0).cursorToX(int(m_cursor.column)));
        }
        const int keepX = vertical ? m_preferredX : -1;
        SetCursorPosition(to, m.select);
        m_preferredX = keepX;
        return;
    }
    if (e == QKeySequence::SelectAll) {
        SelectAll();
    } else if (e == QKeySequence::Copy) {
        Copy();
    } else if (e == QKeySequence::Cut) {
        Cut();
    } else if (e == QKeySequence::Paste) {
        Paste();
    } else if (e == QKeySequence::Undo) {
        Undo();
    } else if (e == QKeySequence::Redo) {
        Redo();
    } else if (e == QKeySequence::DeleteStartOfWord || e == QKeySequence::DeleteEndOfWord) {
        // Without a selection the word is selected first, so that UserReplace has one thing to
        // delete in both cases.
        if (m_anchor == m_cursor)
            m_anchor = MovedBy(m_cursor, e == QKeySequence::DeleteStartOfWord ? 3 : 2);
        UserReplace(QString());
    } else if (e->key() == Qt::Key_Backspace || e->key() == Qt::Key_Delete) {
        if (m_anchor == m_cursor) {
            if (e->key() == Qt::Key_Delete) {
                // At the end of a line this reaches the start of the next one, so the break is
                // deleted and the lines join.
                m_anchor = MovedBy(m_cursor, 0);
            } else if (m_cursor.column > 0) {
                // One character back, both halves of a pair.
                const QString line = Line(m_cursor.line);
                // Takes one code point, where MovedBy steps over whole clusters: a combining
                // accent goes alone and leaves its letter.
                qsizetype c = m_cursor.column - 1;
                if (c > 0 && line[c].isLowSurrogate() && line[c - 1].isHighSurrogate())
                    --c;
                m_anchor = {m_cursor.line, c};
            } else {
                // At column 0 the previous line's end becomes the anchor and the break goes. At
                // the very start nothing is selected, and UserReplace returns without an undo
                // record.
                m_anchor = MovedBy(m_cursor, 1);
            }
        }
        UserReplace(QString());
    } else if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        UserReplace(QStringLiteral("\n"));
    } else if (!e->text().isEmpty() && e->text().at(0).isPrint()
               && !(e->modifiers() & (Qt::ControlModifier | Qt::MetaModifier))) {
        UserReplace(e->text());
    } else {
        e->ignore(); // Tab and the rest: the window's
    }
}

void TMemo::inputMethodEvent(QInputMethodEvent* e)
{
    if (!e->commitString().isEmpty())
        UserReplace(e->commitString());
    e->accept();
}

QVariant TMemo::inputMethodQuery(Qt::InputMethodQuery query) const
{
    switch (query) {
    case Qt::ImEnabled:
        return true;
    case Qt::ImCursorRectangle: {
        QTextLayout layout;
        LayoutLine(layout, m_cursor.line);
        const qreal x = kMargin - horizontalScrollBar()->value() + layout.lineAt(0).cursorToX(int(m_cursor.column));
        const qreal y = FirstLineY() + (m_cursor.line - verticalScrollBar()->value()) * LineHeight();
        // Worked out in the viewport's coordinates, then moved into those of the memo, which is
        // the widget being asked.
        return QRectF(x, y, 1, LineHeight()).translated(viewport()->pos());
    }
    case Qt::ImSurroundingText:
        // The caret's line stands for the whole text here, so the positions reported below are
        // columns in it.
        return Line(m_cursor.line);
    case Qt::ImCursorPosition:
        return int(m_cursor.column);
    case Qt::ImAnchorPosition:
        // An anchor on another line has no place in that one line, so the caret's column is given
        // instead.
        return int(m_anchor.line == m_cursor.line ? m_anchor.column : m_cursor.column);
    case Qt::ImCurrentSelection:
        return SelectedText();
    default:
        return QAbstractScrollArea::inputMethodQuery(query);
    }
}

void TMemo::focusInEvent(QFocusEvent* e)
{
    QAbstractScrollArea::focusInEvent(e);
    RestartBlink();
    viewport()->update();
}

void TMemo::focusOutEvent(QFocusEvent* e)
{
    QAbstractScrollArea::focusOutEvent(e);
    m_blink.stop();
    m_caretOn = false;
    viewport()->update();
}

// Shows the caret at once, so it stays visible while it is being moved, and starts the rhythm
// anew. A flash time of 1000 ms toggles it every 500; with 0 or less it stays on without blinking.
void TMemo::RestartBlink()
{
    m_caretOn = true;
    const int flash = QApplication::cursorFlashTime();
    if (hasFocus() && flash > 0)
        m_blink.start(flash / 2, this);
    else
        m_blink.stop();
}

void TMemo::timerEvent(QTimerEvent* e)
{
    // The base class may run timers of its own.
    if (e->timerId() != m_blink.timerId()) {
        QAbstractScrollArea::timerEvent(e);
        return;
    }
    m_caretOn = !m_caretOn;
    viewport()->update();
}

// Which entries are enabled is settled when the menu is built; exec then returns only once it has
// been closed.
void TMemo::contextMenuEvent(QContextMenuEvent* e)
{
    QMenu menu(this);
    const bool selected = m_anchor != m_cursor;
    menu.addAction(QStringLiteral("Скасувати"), this, &TMemo::Undo)->setEnabled(!m_undo.empty());
    menu.addAction(QStringLiteral("Повторити"), this, &TMemo::Redo)->setEnabled(!m_redo.empty());
    menu.addSeparator();
    menu.addAction(QStringLiteral("Вирізати"), this, &TMemo::Cut)->setEnabled(selected);
    menu.addAction(QStringLiteral("Копіювати"), this, &TMemo::Copy)->setEnabled(selected);
    menu.addAction(QStringLiteral("Вставити"), this, &TMemo::Paste)->setEnabled(!QGuiApplication::clipboard()->text().isEmpty());
    menu.addAction(QStringLiteral("Видалити"), this, [this] { UserReplace(QString()); })->setEnabled(selected);
    menu.addSeparator();
    menu.addAction(QStringLiteral("Виділити все"), this, &TMemo::SelectAll)->setEnabled(!m_blank);
    menu.exec(e->globalPos());
}
