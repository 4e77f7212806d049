#include "Dialogs.h"

#include "PlainText.h"
#include "TApplication.h"
#include "WindowSystem.h"

#include <QApplication>
#include <QGridLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QWindow>

namespace {

// A box as wide as its whole caption needs and, where asked, centred on the screen.
class TMessageBox : public QMessageBox {
public:
    explicit TMessageBox(bool screenCentre) : m_screenCentre(screenCentre) {}

    // Room for the whole caption: the window manager's caption face is a bold one a little
    // larger than ours, beside its icon and buttons. Call once the box is set up (setting the
    // icon or texts lays it out anew).
    void FitCaption()
    {
        QFont caption = font();
        caption.setPointSize(qMax(10, caption.pointSize()));
        caption.setBold(true);
        const int needed = QFontMetrics(caption).horizontalAdvance(windowTitle()) + 120;
        if (auto* grid = qobject_cast<QGridLayout*>(layout()))
            grid->addItem(new QSpacerItem(needed, 0, QSizePolicy::Fixed, QSizePolicy::Minimum), grid->rowCount(), 0, 1,
                          grid->columnCount());
    }

protected:
    void showEvent(QShowEvent* e) override
    {
        QMessageBox::showEvent(e); // sizes the box to its contents
        if (e->spontaneous())
            return;
        if (!m_screenCentre)
            return;
        QScreen* screen = QGuiApplication::primaryScreen();
        if (!screen)
            return;
        QMargins frame;
        if (WindowSystem::IsX11()) {
            winId();
            frame = WindowSystem::FrameExtents(windowHandle()).value_or(QMargins());
        }
        const QRect g = screen->geometry();
        const QSize outer = size().grownBy(frame);
        const QPoint corner(g.x() + qMax(0, (g.width() - outer.width()) / 2), g.y() + qMax(0, (g.height() - outer.height()) / 2));
        setGeometry(QRect(corner + QPoint(frame.left(), frame.top()), size())); // placed by its client area
    }

private:
    bool m_screenCentre;
};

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
    TMessageBox box(true); // centred on the screen, as the platform's message boxes are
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
    box.FitCaption();
    box.exec();
}

QString AppTitle() { return Application ? Application->Title() : QString(); }

TAskHook& AskHook()
{
    static TAskHook hook;
    return hook;
}

void MakeTransient(TMessageBox& box)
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
    TMessageBox box(false); // over the window that asks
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
    box.FitCaption();
    box.exec();
    const qsizetype chosen = added.indexOf(box.clickedButton());
    return chosen < 0 ? int(buttons.size()) - 1 : int(chosen);
}
