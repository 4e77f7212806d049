#include "TMemo.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTextCursor>
#include <QTextDocument>

namespace {
const QEvent::Type kFlushEvent = static_cast<QEvent::Type>(QEvent::registerEventType());
}

TMemo::TMemo(QWidget* parent) : QPlainTextEdit(parent)
{
    setMouseTracking(true);
    viewport()->setMouseTracking(true);
    setLineWrapMode(QPlainTextEdit::NoWrap);
}

void TMemo::AppendLine(const QString& line)
{
    m_pending.append(line);
    if (!m_flushPosted) {
        m_flushPosted = true;
        QCoreApplication::postEvent(this, new QEvent(kFlushEvent));
    }
}

void TMemo::Flush() const
{
    if (m_pending.isEmpty())
        return;
    QTextDocument* doc = document();
    QString text = m_pending.join(QLatin1Char('\n'));
    m_pending.clear();
    // Like appending paragraphs: an empty document takes the first line into its first block.
    if (!doc->isEmpty())
        text.prepend(QLatin1Char('\n'));
    // Program output is no user edit: keeping it undoable would cost memory per line.
    const bool undo = doc->isUndoRedoEnabled();
    doc->setUndoRedoEnabled(false);
    QTextCursor cursor(doc);
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(text);
    doc->setUndoRedoEnabled(undo);
}

void TMemo::Clear()
{
    m_pending.clear();
    clear();
}

int TMemo::LineCount() const
{
    Flush();
    return document()->isEmpty() ? 0 : document()->blockCount();
}

QStringList TMemo::Lines() const
{
    Flush();
    if (document()->isEmpty())
        return {};
    return toPlainText().split(QLatin1Char('\n'));
}

bool TMemo::event(QEvent* e)
{
    if (e->type() == kFlushEvent) {
        m_flushPosted = false;
        Flush();
        return true;
    }
    Flush(); // whatever comes next sees every line
    return QPlainTextEdit::event(e);
}

bool TMemo::viewportEvent(QEvent* e)
{
    Flush();
    return QPlainTextEdit::viewportEvent(e);
}

void TMemo::mouseMoveEvent(QMouseEvent* e)
{
    QPlainTextEdit::mouseMoveEvent(e);
    emit MouseMove();
}
