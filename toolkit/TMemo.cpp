#include "TMemo.h"

TMemo::TMemo(QWidget* parent) : QPlainTextEdit(parent)
{
    setMouseTracking(true);
    viewport()->setMouseTracking(true);
    setLineWrapMode(QPlainTextEdit::NoWrap);
}

void TMemo::AppendLine(const QString& line) { appendPlainText(line); }

void TMemo::Clear() { clear(); }

int TMemo::LineCount() const { return document()->isEmpty() ? 0 : document()->blockCount(); }

QStringList TMemo::Lines() const
{
    if (document()->isEmpty())
        return {};
    return toPlainText().split(QLatin1Char('\n'));
}

void TMemo::mouseMoveEvent(QMouseEvent* e)
{
    QPlainTextEdit::mouseMoveEvent(e);
    emit MouseMove();
}
