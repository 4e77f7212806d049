#pragma once
#include <QPlainTextEdit>
#include <QStringList>

// A multi-line text; the program appends whole lines to it. Appended lines are queued and go
// into the document in one insertion when the memo is next looked at (read, painted, shown,
// touched) or when the event loop comes back, so a run of appends costs linear time and no
// repaint per line.
class TMemo : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit TMemo(QWidget* parent = nullptr);

    void AppendLine(const QString& line);
    void Clear();
    int LineCount() const;
    QStringList Lines() const;
    // Puts the queued lines into the document now.
    void Flush() const;

signals:
    void MouseMove();

protected:
    bool event(QEvent* e) override;
    bool viewportEvent(QEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;

private:
    mutable QStringList m_pending;
    bool m_flushPosted = false;
};
