/*
 * Draws item names and shows a tooltip for those that do not fit. In a list in icon mode, WrapName
 * breaks a name into at most two lines; elsewhere the base class paints it. ShownText measures the
 * room and tells whether the name is cut: paint takes its lines in icon mode, and helpEvent goes
 * by the same result, so in icon mode the tip agrees with what is drawn.
 */
#include "NameDelegate.h"

#include "PlainText.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QListView>
#include <QStyle>
#include <QTextLayout>
#include <QToolTip>

namespace Shell {

NameLines WrapName(const QString& name, const QFont& font, int width, int maxLines)
{
    NameLines out;
    if (name.isEmpty() || maxLines < 1)
        return out;
    // A name may hold line breaks of its own: laid out as spaces, they cannot add lines.
    QString text = name;
    for (QChar& c : text) {
        if (c == u'\n' || c == u'\r' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            c = u' ';
    }
    const QFontMetrics fm(font);
    // Subtracting margins can leave a narrow item with zero or negative width.
    width = qMax(width, 1);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    QTextLayout layout(text, font);
    layout.setTextOption(option);
    layout.beginLayout();
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        // The last allowed line takes all the text that is left, not just its own wrapped part, so
        // the ellipsis stands for everything dropped. With maxLines 2, the first line wraps
        // normally and the second is elided.
        if (out.lines.size() + 1 == maxLines) {
            const QString rest = text.mid(line.textStart());
            const QString shown = fm.elidedText(rest, Qt::ElideRight, width);
            out.cut = shown != rest;
            out.lines << shown;
            break;
        }
        out.lines << text.mid(line.textStart(), line.textLength());
    }
    layout.endLayout();
    return out;
}

} // namespace Shell

namespace {

// False for a null widget and for views other than QListView, which then get the one-line
// treatment.
bool IconMode(const QWidget* widget)
{
    auto* list = qobject_cast<const QListView*>(widget);
    return list && list->viewMode() == QListView::IconMode;
}

} // namespace

QSize NameDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // Stays a little inside the cell: a grid of 100 by 80 gives 96 by 78. Without a grid set, the
    // base class decides.
    if (auto* list = qobject_cast<const QListView*>(option.widget); list && list->gridSize().isValid())
        return list->gridSize() - QSize(4, 2);
    return QStyledItemDelegate::sizeHint(option, index);
}

Shell::NameLines NameDelegate::ShownText(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem opt = option;
    // Fills in the text, font and icon from the index; the style needs them to work out the text
    // rectangle.
    initStyleOption(&opt, index);
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    // The room the style gives the text, less the margins it keeps inside it.
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    // The margin comes off both sides: a rectangle of 100 with a margin of 3 leaves 94.
    const int width = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, widget).width() - 2 * margin;
    if (IconMode(widget))
        return Shell::WrapName(opt.text, opt.font, width, 2);
    Shell::NameLines out;
    out.lines << opt.text;
    out.cut = QFontMetrics(opt.font).horizontalAdvance(opt.text) > width;
    return out;
}

void NameDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if (!IconMode(option.widget)) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    // The separator forces the breaks where WrapName put them.
    opt.text = ShownText(option, index).lines.join(QChar::LineSeparator);
    opt.textElideMode = Qt::ElideNone; // each line already fits
    opt.displayAlignment = Qt::AlignHCenter | Qt::AlignTop; // one-line names level with two-line ones
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
}

bool NameDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option, const QModelIndex& index)
{
    if (!event || !view || event->type() != QEvent::ToolTip)
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    const Shell::NameLines shown = ShownText(option, index);
    // The tip takes the whole name from the model, as the shown lines may end in an ellipsis.
    if (shown.cut) {
        // Names, comments and paths are outside text: never guessed to be markup.
        PlainText::ShowToolTip(event->globalPos(), index.data(Qt::DisplayRole).toString(), view, view->visualRect(index));
    } else {
        // The name is fully visible, so a tip still up from another item is taken down.
        QToolTip::hideText();
        event->ignore();
    }
    return true;
}
