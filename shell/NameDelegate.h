#pragma once
// Draws the names of the shell list: in the large-icon view on up to two lines under the icon,
// cut with an ellipsis only after that; in every view the whole text in a tooltip where it is cut.
#include <QStringList>
#include <QStyledItemDelegate>

class QFont;

namespace Shell {

struct NameLines {
    QStringList lines;
    bool cut = false; // some of the text did not fit
};
// Breaks a name into at most maxLines lines of width pixels, at word boundaries where it can and
// anywhere else where it must; the last line ends in an ellipsis when text is left over.
NameLines WrapName(const QString& name, const QFont& font, int width, int maxLines = 2);

} // namespace Shell

class NameDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Every row of a list view takes its grid cell, so the view asks no row for its size.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option, const QModelIndex& index) override;

    // The text of a cell as it is drawn, and whether it is cut.
    Shell::NameLines ShownText(const QStyleOptionViewItem& option, const QModelIndex& index) const;
};
