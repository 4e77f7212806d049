#pragma once
#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QByteArray>
#include <QStringList>

#include <vector>

class QTextLayout;

// A multi-line text; the program appends whole lines to it, the user reads, selects, copies and
// edits it like any memo. The text is held once, as UTF-8 with one offset per line, and only the
// lines in view are laid out, so a result of a million lines costs little more than its text and
// appending a line costs no document block, no layout and no repaint.
class TMemo : public QAbstractScrollArea {
    Q_OBJECT
public:
    // A place in the text: the line, and the column in UTF-16 units of that line.
    struct Pos {
        qsizetype line = 0;
        qsizetype column = 0;
        friend bool operator==(const Pos&, const Pos&) = default;
        friend auto operator<=>(const Pos&, const Pos&) = default;
    };

    explicit TMemo(QWidget* parent = nullptr);
    ~TMemo() override;

    // Program output: a new last line (line breaks inside it start further lines). Not undoable.
    void AppendLine(const QString& line);
    // The line QFile::decodeName(head) + QFile::decodeName(tail) makes, without making it when
    // the bytes are plain UTF-8: a path and a file name, as a file system holds them.
    void AppendFileName(QByteArrayView head, QByteArrayView tail);
    // The same for several names in one folder, in order, with the caret and the bars seen to once.
    void AppendFileNames(QByteArrayView head, const QByteArrayView* tails, qsizetype count);
    void Clear();
    int LineCount() const;
    QStringList Lines() const;
    QString Line(qsizetype index) const;
    QString Text() const;
    // Brings the scroll bars up to the lines appended so far (otherwise done when the event loop
    // comes back or the memo is looked at).
    void Flush() const;

    // The user's side: caret, selection and editing.
    Pos CursorPosition() const { return m_cursor; }
    Pos AnchorPosition() const { return m_anchor; }
    void SetCursorPosition(Pos pos, bool keepAnchor = false);
    void SelectAll();
    QString SelectedText() const;
    void Copy() const;
    void Cut();
    void Paste();
    // Replaces the selection with text, as typed.
    void InsertText(const QString& text);
    void Undo();
    void Redo();
    bool IsUndoAvailable() const { return !m_undo.empty(); }
    // The bytes the text takes in memory: text and line table (benchmarks).
    qsizetype StorageBytes() const;

signals:
    void MouseMove();

protected:
    bool event(QEvent* e) override;
    bool viewportEvent(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void changeEvent(QEvent* e) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void inputMethodEvent(QInputMethodEvent* e) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    void timerEvent(QTimerEvent* e) override;

private:
    struct Edit {
        Pos from;
        QString removed;
        QString inserted;
    };

    qsizetype LineTotal() const { return qsizetype(m_starts.size()); }
    QByteArray LineBytes(qsizetype index) const;
    qsizetype LineLength(qsizetype index) const; // in UTF-16 units
    qsizetype ByteOffset(Pos pos) const;
    Pos Clamped(Pos pos) const;
    QString TextBetween(Pos from, Pos to) const;
    Pos Replace(Pos from, Pos to, const QString& text);
    void UserReplace(const QString& text);
    void AppendBytes(const char* data, qsizetype size);
    bool FollowsEnd() const;
    void Appended(bool follow);

    void LayoutLine(QTextLayout& layout, qsizetype index) const;
    int LineHeight() const;
    int FirstLineY() const;
    int VisibleLines() const;
    Pos PosAt(const QPoint& viewportPoint) const;
    Pos MovedBy(Pos pos, int key) const;
    void EnsureCursorVisible();
    void UpdateScrollBars() const;
    void Changed(); // after the text changed: scroll bars and paint
    void RestartBlink();

    QByteArray m_text;               // the lines, joined by '\n'
    std::vector<qsizetype> m_starts; // where each line begins in m_text; at least one line
    bool m_blank = true;             // nothing in it: no line at all, even an empty one
    qsizetype m_longest = 0;         // the line with the most bytes
    mutable bool m_barsDirty = false;
    mutable int m_widest = 0;        // pixels: the widest line measured so far
    mutable bool m_widestKnown = false;
    bool m_updatePosted = false;

    Pos m_cursor;
    Pos m_anchor;
    int m_preferredX = -1; // kept while moving up and down
    bool m_caretOn = false;
    bool m_selecting = false;
    QBasicTimer m_blink;
    std::vector<Edit> m_undo;
    std::vector<Edit> m_redo;
};
