#include "Controls.h"

#include <QApplication>
#include <QImageReader>
#include <QMouseEvent>

namespace {

// A disabled graphic element lets the mouse through to what lies below it.
void PassMouseWhenDisabled(QWidget* w, QEvent* e)
{
    if (e->type() == QEvent::EnabledChange)
        w->setAttribute(Qt::WA_TransparentForMouseEvents, !w->isEnabled());
}

QImage LoadPicture(const QString& resource, int iconSize)
{
    if (resource.isEmpty())
        return {};
    QImageReader reader(resource);
    if (reader.format() == "ico" && reader.imageCount() > 1) {
        QImage best;
        for (int i = 0; i < reader.imageCount(); ++i) {
            if (!reader.jumpToImage(i))
                break;
            QImage img = reader.read();
            if (img.isNull())
                continue;
            if (img.width() == iconSize)
                return img;
            if (best.isNull() || qAbs(img.width() - iconSize) < qAbs(best.width() - iconSize))
                best = img;
        }
        return best;
    }
    return reader.read();
}

} // namespace

// ---- TImage

TImage::TImage(QWidget* parent) : QLabel(parent)
{
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setMouseTracking(true);
}

void TImage::setPicture(const QString& resource)
{
    m_picture = resource;
    Reload();
}

void TImage::setIconSize(int px)
{
    m_iconSize = px;
    Reload();
}

void TImage::Reload()
{
    m_image = LoadPicture(m_picture, m_iconSize);
    setPixmap(m_image.isNull() ? QPixmap() : QPixmap::fromImage(m_image));
    if (m_autoSize && !m_image.isNull())
        resize(m_image.size());
}

void TImage::setStretch(bool on) { setScaledContents(on); }

void TImage::setAutoSize(bool on)
{
    m_autoSize = on;
    if (on && !m_image.isNull())
        resize(m_image.size());
}

void TImage::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton)
        m_leftDown = true;
    emit MouseDown();
}

void TImage::mouseReleaseEvent(QMouseEvent* e)
{
    const bool click = e->button() == Qt::LeftButton && m_leftDown && rect().contains(e->position().toPoint());
    if (e->button() == Qt::LeftButton)
        m_leftDown = false;
    if (click)
        emit Click();
    emit MouseUp();
}

void TImage::mouseMoveEvent(QMouseEvent*) { emit MouseMove(); }

void TImage::changeEvent(QEvent* e)
{
    PassMouseWhenDisabled(this, e);
    QLabel::changeEvent(e);
}

// ---- TLabel

TLabel::TLabel(QWidget* parent) : QLabel(parent)
{
    setMouseTracking(true);
    setAutoFillBackground(false);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setTextFormat(Qt::PlainText);
}

void TLabel::setCaption(const QString& caption)
{
    setText(caption);
    if (m_autoSize)
        adjustSize();
}

void TLabel::setColor(const QColor& c)
{
    QPalette p = palette();
    p.setColor(QPalette::Window, c);
    setPalette(p);
}

void TLabel::setFontColor(const QColor& c)
{
    QPalette p = palette();
    p.setColor(QPalette::WindowText, c);
    setPalette(p);
}

void TLabel::setAutoSize(bool on)
{
    m_autoSize = on;
    if (on)
        adjustSize();
}

void TLabel::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton)
        m_leftDown = true;
    emit MouseDown();
}

void TLabel::mouseReleaseEvent(QMouseEvent* e)
{
    const bool click = e->button() == Qt::LeftButton && m_leftDown && rect().contains(e->position().toPoint());
    if (e->button() == Qt::LeftButton)
        m_leftDown = false;
    if (click)
        emit Click();
    emit MouseUp();
    if (e->button() == Qt::RightButton && m_popup)
        m_popup->Popup(e->globalPosition().toPoint());
}

void TLabel::mouseMoveEvent(QMouseEvent*) { emit MouseMove(); }

void TLabel::changeEvent(QEvent* e)
{
    PassMouseWhenDisabled(this, e);
    QLabel::changeEvent(e);
    if (e->type() == QEvent::FontChange && m_autoSize)
        adjustSize();
}

// ---- TSpeedButton

TSpeedButton::TSpeedButton(QWidget* parent) : QToolButton(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setMouseTracking(true);
    setCheckable(false);
    setToolButtonStyle(Qt::ToolButtonTextOnly);
}

void TSpeedButton::setGroupIndex(int index)
{
    m_groupIndex = index;
    setCheckable(index != 0);
}

void TSpeedButton::setFontColor(const QColor& c)
{
    QPalette p = palette();
    p.setColor(QPalette::ButtonText, c);
    p.setColor(QPalette::WindowText, c);
    setPalette(p);
}

void TSpeedButton::setPicture(const QString& resource)
{
    m_picture = resource;
    QImage img = LoadPicture(resource, 32);
    setIcon(img.isNull() ? QIcon() : QIcon(QPixmap::fromImage(img)));
    if (!img.isNull()) {
        setIconSize(img.size());
        setToolButtonStyle(text().isEmpty() ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextUnderIcon);
    }
}

void TSpeedButton::SetDown(bool down)
{
    if (m_groupIndex == 0)
        return;
    setChecked(down);
}

void TSpeedButton::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton) {
        m_leftDown = true;
        setDown(true); // drawn pressed while held over it
    }
    emit MouseDown();
}

void TSpeedButton::mouseMoveEvent(QMouseEvent* e)
{
    if (m_leftDown)
        setDown(rect().contains(e->position().toPoint()));
    emit MouseMove();
}

void TSpeedButton::mouseDoubleClickEvent(QMouseEvent* e)
{
    // A double click is a second press.
    mousePressEvent(e);
}

void TSpeedButton::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton) {
        // A right or middle release belongs to the button under the pointer.
        QWidget* under = QApplication::widgetAt(e->globalPosition().toPoint());
        auto* target = qobject_cast<TSpeedButton*>(under);
        if (target && target != this && target->isEnabled()) {
            emit target->MouseUp();
            return;
        }
        if (rect().contains(e->position().toPoint()) || !target)
            emit MouseUp();
        return;
    }
    const bool click = m_leftDown && rect().contains(e->position().toPoint());
    m_leftDown = false;
    setDown(false);
    QPointer<TSpeedButton> self(this);
    emit MouseUp();
    if (!self || !click)
        return;
    ApplyGroupRule();
    emit Click();
}

void TSpeedButton::ApplyGroupRule()
{
    if (m_groupIndex == 0)
        return;
    if (isChecked()) {
        if (m_allowAllUp)
            setChecked(false);
        return; // all-up not allowed: a pressed button stays pressed
    }
    setChecked(true);
    if (!parentWidget())
        return;
    for (QObject* o : parentWidget()->children()) {
        auto* other = qobject_cast<TSpeedButton*>(o);
        if (other && other != this && other->m_groupIndex == m_groupIndex)
            other->setChecked(false);
    }
}

void TSpeedButton::changeEvent(QEvent* e)
{
    PassMouseWhenDisabled(this, e);
    QToolButton::changeEvent(e);
}

void TSpeedButton::keyPressEvent(QKeyEvent* e) { QWidget::keyPressEvent(e); }

// ---- TGroupBox

TGroupBox::TGroupBox(QWidget* parent) : QGroupBox(parent) { setMouseTracking(true); }

void TGroupBox::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton)
        m_leftDown = true;
    QGroupBox::mousePressEvent(e);
}

void TGroupBox::mouseReleaseEvent(QMouseEvent* e)
{
    const bool click = e->button() == Qt::LeftButton && m_leftDown && rect().contains(e->position().toPoint());
    if (e->button() == Qt::LeftButton)
        m_leftDown = false;
    QGroupBox::mouseReleaseEvent(e);
    if (click)
        emit Click();
}

void TGroupBox::mouseMoveEvent(QMouseEvent* e)
{
    QGroupBox::mouseMoveEvent(e);
    emit MouseMove();
}

// ---- TEdit

TEdit::TEdit(QWidget* parent) : QLineEdit(parent) { setMouseTracking(true); }

void TEdit::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton)
        m_leftDown = true;
    QLineEdit::mousePressEvent(e);
}

void TEdit::mouseReleaseEvent(QMouseEvent* e)
{
    const bool click = e->button() == Qt::LeftButton && m_leftDown && rect().contains(e->position().toPoint());
    if (e->button() == Qt::LeftButton)
        m_leftDown = false;
    QLineEdit::mouseReleaseEvent(e);
    if (click)
        emit Click();
}

void TEdit::mouseMoveEvent(QMouseEvent* e)
{
    QLineEdit::mouseMoveEvent(e);
    emit MouseMove();
}

// ---- TButton

TButton::TButton(QWidget* parent) : QPushButton(parent)
{
    connect(this, &QPushButton::clicked, this, &TButton::Click);
}

// ---- TWebBrowser

TWebBrowser::TWebBrowser(QWidget* parent) : QTextBrowser(parent)
{
    setOpenLinks(false);
    setOpenExternalLinks(false);
}

QVariant TWebBrowser::loadResource(int, const QUrl&) { return {}; }

// ---- TPopupMenu

TPopupMenu::TPopupMenu(QWidget* parent) : QMenu(parent) {}

// ---- TTimer

TTimer::TTimer(QObject* parent, int interval, bool enabled) : QTimer(parent)
{
    setInterval(interval);
    connect(this, &QTimer::timeout, this, &TTimer::OnTimer);
    if (enabled)
        start();
}

void TTimer::SetEnabled(bool on)
{
    if (on == isActive())
        return;
    if (on)
        start();
    else
        stop();
}
