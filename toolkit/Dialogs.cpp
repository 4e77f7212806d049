#include "Dialogs.h"

#include "PlainText.h"
#include "TApplication.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QWindow>

namespace {

TMsgHook& Hook()
{
    static TMsgHook hook;
    return hook;
}

void Show(TMsgKind kind, const QString& caption, const QString& text)
{
    if (Hook()) {
        Hook()({kind, caption, text});
        return;
    }
    QMessageBox box;
    box.setWindowTitle(caption);
    // A bare carriage return does not break a line on this platform.
    QString shown = text;
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    PlainText::SetMessageText(&box, shown);
    box.setIcon(kind == TMsgKind::Information ? QMessageBox::Information
                : kind == TMsgKind::Error     ? QMessageBox::Critical
                                              : QMessageBox::NoIcon);
    box.setStandardButtons(QMessageBox::Ok);
    box.setWindowModality(Qt::ApplicationModal);
    // Transient for the window it was opened from: closing it returns the user there.
    QWidget* from = QApplication::activeModalWidget();
    if (!from)
        from = QApplication::activeWindow();
    if (from && from->windowHandle()) {
        box.winId();
        box.windowHandle()->setTransientParent(from->windowHandle());
    }
    box.exec();
}

QString AppTitle() { return Application ? Application->Title() : QString(); }

TAskHook& AskHook()
{
    static TAskHook hook;
    return hook;
}

void MakeTransient(QMessageBox& box)
{
    QWidget* from = QApplication::activeModalWidget();
    if (!from)
        from = QApplication::activeWindow();
    if (from && from->windowHandle()) {
        box.winId();
        box.windowHandle()->setTransientParent(from->windowHandle());
    }
}

} // namespace

void SetMessageHook(TMsgHook hook) { Hook() = std::move(hook); }

void ShowInformation(const QString& text) { Show(TMsgKind::Information, QStringLiteral("Information"), text); }
void ShowPlainMessage(const QString& text) { Show(TMsgKind::Plain, AppTitle(), text); }
void ShowErrorBox(const QString& text) { Show(TMsgKind::Error, AppTitle(), text); }

QString ExceptionBoxText(const QString& message)
{
    if (!message.isEmpty() && message.back() > QLatin1Char('.'))
        return message + QLatin1Char('.');
    return message;
}

void SetAskHook(TAskHook hook) { AskHook() = std::move(hook); }

int AskQuestion(const QString& text, const QStringList& buttons, int defaultButton)
{
    const TAskRecord record{AppTitle(), text, buttons, defaultButton};
    if (AskHook())
        return AskHook()(record);
    QMessageBox box;
    box.setWindowTitle(record.caption);
    PlainText::SetMessageText(&box, text); // names come from outside
    box.setIcon(QMessageBox::Question);
    QList<QAbstractButton*> added;
    for (qsizetype i = 0; i < buttons.size(); ++i) {
        const bool last = i == buttons.size() - 1 && i > 0;
        added << box.addButton(PlainText::AsCaption(buttons[i]), last ? QMessageBox::RejectRole : QMessageBox::AcceptRole);
    }
    if (!added.isEmpty()) {
        box.setDefaultButton(qobject_cast<QPushButton*>(added.value(defaultButton, added.first())));
        box.setEscapeButton(added.last());
    }
    box.setWindowModality(Qt::ApplicationModal);
    MakeTransient(box);
    box.exec();
    const qsizetype chosen = added.indexOf(box.clickedButton());
    return chosen < 0 ? int(buttons.size()) - 1 : int(chosen);
}
