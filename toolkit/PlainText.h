#pragma once
// Outside text (file names, the names and comments of desktop entries, paths from the Trash's
// info files) is shown as plain text wherever it goes. Qt guesses that text which looks like
// markup is rich text in tooltips, "what's this" texts, labels and message boxes, and loads the
// images it names: an <img> of a FIFO hangs the program, one of /dev/zero eats its memory. Every
// place that shows text goes through here, so no guess is ever made on outside text.
#include <QRect>
#include <QString>

class QLabel;
class QMessageBox;
class QPoint;
class QWidget;

namespace PlainText {

// Markup that Qt shows as exactly this text, spaces and line breaks kept (for the places that
// always guess: tooltips, "what's this").
QString AsMarkup(const QString& text);
// A button's or a menu item's text with its "&" shown, not taken as a mnemonic.
QString AsCaption(const QString& text);

void ShowToolTip(const QPoint& globalPos, const QString& text, QWidget* w, const QRect& rect = {});
void SetToolTip(QWidget* w, const QString& text);
void SetStatusTip(QWidget* w, const QString& text);
void SetWhatsThis(QWidget* w, const QString& text);
// A label that may show outside text: never rich text.
void SetLabelText(QLabel* label, const QString& text);
// A message box's text: plain before it is set, so that it is never once taken as markup.
void SetMessageText(QMessageBox* box, const QString& text);
// Screen readers take these as text; a label's own text they get as it is shown.
void SetAccessibleName(QWidget* w, const QString& text);
void SetAccessibleDescription(QWidget* w, const QString& text);

// The application's guard (installed once by the application object): the tooltip and the "what's
// this" text of every widget are shown as plain text, whoever set them and however.
void Install();

} // namespace PlainText
