#include "PlainText.h"

#include <QApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QMessageBox>
#include <QToolTip>
#include <QWhatsThis>
#include <QWidget>

namespace PlainText {

QString AsMarkup(const QString& text)
{
    // The paragraph makes Qt take it as markup whatever it holds; inside it nothing is markup.
    QString escaped = text.toHtmlEscaped();
    escaped.replace(u'\n', QLatin1String("<br>"));
    return QLatin1String("<p style=\"white-space:pre-wrap\">") + escaped + QLatin1String("</p>");
}

QString AsCaption(const QString& text)
{
    QString caption = text;
    return caption.replace(u'&', QLatin1String("&&"));
}

void ShowToolTip(const QPoint& globalPos, const QString& text, QWidget* w, const QRect& rect)
{
    if (text.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(globalPos, AsMarkup(text), w, rect);
}

// Tooltips and "what's this" texts are kept as given (screen readers read them as text); the
// guard below shows them.
void SetToolTip(QWidget* w, const QString& text) { w->setToolTip(text); }
void SetStatusTip(QWidget* w, const QString& text) { w->setStatusTip(text); } // the status bar shows plain text
void SetWhatsThis(QWidget* w, const QString& text) { w->setWhatsThis(text); }

void SetLabelText(QLabel* label, const QString& text)
{
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
}

void SetMessageText(QMessageBox* box, const QString& text)
{
    box->setTextFormat(Qt::PlainText);
    box->setText(text);
}

void SetAccessibleName(QWidget* w, const QString& text) { w->setAccessibleName(text); }
void SetAccessibleDescription(QWidget* w, const QString& text) { w->setAccessibleDescription(text); }

namespace {

class Guard : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (type != QEvent::ToolTip && type != QEvent::WhatsThis)
            return false;
        auto* w = qobject_cast<QWidget*>(watched);
        if (!w)
            return false;
        auto* help = static_cast<QHelpEvent*>(event);
        if (type == QEvent::ToolTip) {
            // Item views show their cells' tooltips themselves (the delegate); a widget's own goes here.
            if (w->toolTip().isEmpty())
                return false;
            QToolTip::showText(help->globalPos(), AsMarkup(w->toolTip()), w, {}, w->toolTipDuration());
            return true;
        }
        if (w->whatsThis().isEmpty())
            return false;
        QWhatsThis::showText(help->globalPos(), AsMarkup(w->whatsThis()), w);
        return true;
    }
};

} // namespace

void Install()
{
    static Guard* guard = nullptr;
    if (guard || !qApp)
        return;
    guard = new Guard(qApp);
    qApp->installEventFilter(guard);
}

} // namespace PlainText
