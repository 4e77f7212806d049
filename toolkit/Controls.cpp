#include "Controls.h"
#include "Pictures.h"

#include "FontMapping.h"
#include "Prefetch.h"
#include "TApplication.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QImageReader>

#include <algorithm>
#include <memory>
#include <utility>
#include <QFile>
#include <QHash>
#include <QIconEngine>
#include <QResource>
#include <QMouseEvent>
#include <QPointer>
#include <QSet>
#include <QPainter>
#include <qdrawutil.h>
#include <QStyleOptionGroupBox>
#include <QStylePainter>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOptionMenuItem>

namespace {

// A disabled graphic element lets the mouse through to what lies below it.
void PassMouseWhenDisabled(QWidget* w, QEvent* e)
{
    if (e->type() == QEvent::EnabledChange)
        w->setAttribute(Qt::WA_TransparentForMouseEvents, !w->isEnabled());
}

// A left press remembered, so that a left release inside the element counts as its click.
void NoteLeftPress(const QMouseEvent* e, bool& leftDown)
{
    if (e->button() == Qt::LeftButton)
        leftDown = true;
}

bool IsClickRelease(const QWidget* w, const QMouseEvent* e, bool& leftDown)
{
    if (e->button() != Qt::LeftButton)
        return false;
    const bool click = leftDown && w->rect().contains(e->position().toPoint());
    leftDown = false;
    return click;
}

// The right and middle buttons do not capture the mouse: their release belongs to the element
// under the pointer at that moment, whichever element took the press. True when that is another
// element: the release has then been handed to it (nothing, over no window of ours or one that a
// modal window blocks), and `self` must not act on it.
bool ReleaseBelongsElsewhere(QWidget* self, QMouseEvent* e)
{
    if (e->button() != Qt::RightButton && e->button() != Qt::MiddleButton)
        return false;
    static bool handing = false;
    if (handing)
        return false; // this is the element under the pointer
    const QPointF global = e->globalPosition();
    QWidget* under = QApplication::widgetAt(global.toPoint());
    if (under == self)
        return false;
    if (under) {
        const QWidget* modal = QApplication::activeModalWidget();
        if (modal && under->window() != modal && !modal->isAncestorOf(under))
            under = nullptr;
    }
    if (under) {
        QMouseEvent handed(QEvent::MouseButtonRelease, under->mapFromGlobal(global), under->window()->mapFromGlobal(global),
                           global, e->button(), e->buttons(), e->modifiers(), e->pointingDevice());
        handing = true;
        QCoreApplication::sendEvent(under, &handed);
        handing = false;
    }
    return true;
}


} // namespace

// ---- TImage

using namespace Pictures;

TImage::TImage(QWidget* parent) : QWidget(parent) { setMouseTracking(true); }

TImage::~TImage()
{
    if (m_pixmap.isNull())
        return;
    m_pixmap = QPixmap();
    ReleaseUnusedPictures();
}

void TImage::setPicture(const QString& resource)
{
    m_picture = resource;
    Reset();
}

void TImage::setIconSize(int px)
{
    m_iconSize = px;
    Reset();
}

void TImage::Reset()
{
    m_pixmap = QPixmap();
    m_decoded = false;
    m_sizeKnown = false; // read from the picture's header when first needed
    if (m_autoSize && SourceSize().isValid())
        resize(SourceSize());
    update();
}

QSize TImage::SourceSize() const
{
    if (!m_sizeKnown) {
        m_sizeKnown = true;
        m_pictureSize = m_picture.isEmpty() ? QSize() : PictureSize(m_picture, m_iconSize);
    }
    return m_pictureSize;
}

bool TImage::Scaled() const
{
    return m_stretch && SourceSize().isValid() && size() != SourceSize() && !size().isEmpty();
}

const QPixmap& TImage::Pixmap() const
{
    const bool scaled = Scaled();
    // A screen above 1 device pixel per point takes the picture's double-size variant.
    const qreal ratio = devicePixelRatioF();
    if (!m_decoded || (scaled && m_pixmap.deviceIndependentSize().toSize() != size()) || m_decodedRatio != ratio) {
        m_decoded = true;
        m_decodedRatio = ratio;
        if (!m_picture.isEmpty())
            m_pixmap = SharedPicture(m_picture, m_iconSize, scaled ? size() : QSize(), ratio);
    }
    return m_pixmap;
}


QImage TImage::Image() const
{
    // The picture as stored, whatever size it is shown at.
    return m_picture.isEmpty() ? QImage() : SharedPicture(m_picture, m_iconSize).toImage();
}


void TImage::setStretch(bool on)
{
    m_stretch = on;
    update();
    // A stretched picture of the window that Run will show first is the dearest to decode:
    // it is begun as soon as its size is known rather than when the whole layout is built.
    if (on && Application && Application->BuildingMainForm() && !m_picture.isEmpty() && !isHidden() && Scaled()) {
        const QSize shown = size();
        const qreal ratio = devicePixelRatioF();
        const QString key = PictureKey(m_picture, m_iconSize, shown, ratio);
        if (PictureCache().contains(key))
            return;
        QueueDecoding(m_picture, m_iconSize, shown, ratio);
        EarlyPictures() << key;
    }
}

void TImage::setAutoSize(bool on)
{
    m_autoSize = on;
    if (on && SourceSize().isValid())
        resize(SourceSize());
}

void TImage::paintEvent(QPaintEvent* e)
{
    const QPixmap& pm = Pixmap();
    if (pm.isNull())
        return;
    QPainter painter(this);
    if (m_stretch && pm.deviceIndependentSize().toSize() != size()) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawPixmap(rect(), pm);
        return;
    }
    // At its own size; what falls outside is cut off. Three-byte pixels have no blit of their own:
    // drawn whole, Qt hands a tall picture's rows to its thread pool, starting threads and waiting
    // for them, which costs more than the rows. Bands short enough to stay on this thread do not.
    constexpr int kBand = 64;
    const QRect shown = e->rect() & QRect(QPoint(0, 0), pm.deviceIndependentSize().toSize());
    if (pm.depth() != 24 || pm.devicePixelRatio() != 1 || shown.height() <= kBand) {
        painter.drawPixmap(0, 0, pm);
        return;
    }
    for (int top = shown.top(); top <= shown.bottom(); top += kBand) {
        const QRect band(shown.left(), top, shown.width(), std::min(kBand, shown.bottom() + 1 - top));
        painter.drawPixmap(band, pm, band);
    }
}

void TImage::mousePressEvent(QMouseEvent* e)
{
    NoteLeftPress(e, m_leftDown);
    emit MouseDown();
}

void TImage::mouseReleaseEvent(QMouseEvent* e)
{
    if (ReleaseBelongsElsewhere(this, e))
        return;
    const bool click = IsClickRelease(this, e, m_leftDown);
    if (click)
        emit Click();
    emit MouseUp();
}

void TImage::mouseMoveEvent(QMouseEvent*) { emit MouseMove(); }

void TImage::changeEvent(QEvent* e)
{
    PassMouseWhenDisabled(this, e);
    QWidget::changeEvent(e);
}


void SetFontColour(QWidget* w, const QColor& c)
{
    // Layouts and hover handlers often give a widget the colour it already holds as its own: a
    // new palette would be copied, resolved against the parent's and sent to every child for
    // nothing. One it only inherits is still set, so that it stays when the parent's changes.
    const QPalette& now = w->palette();
    bool same = w->testAttribute(Qt::WA_SetPalette);
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive})
        for (QPalette::ColorRole r : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
            same = same && now.isBrushSet(g, r) && now.color(g, r) == c;
    if (same)
        return;
    QPalette p = now;
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive})
        for (QPalette::ColorRole r : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
            p.setColor(g, r, c);
    w->setPalette(p);
}

QColor FontColourOf(const QWidget* w, QPalette::ColorRole role) { return w->palette().color(QPalette::Active, role); }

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

void TLabel::setFontColor(const QColor& c) { SetFontColour(this, c); }

void TLabel::setAutoSize(bool on)
{
    m_autoSize = on;
    if (on)
        adjustSize();
}

void TLabel::mousePressEvent(QMouseEvent* e)
{
    NoteLeftPress(e, m_leftDown);
    emit MouseDown();
}

void TLabel::mouseReleaseEvent(QMouseEvent* e)
{
    if (ReleaseBelongsElsewhere(this, e))
        return;
    const bool click = IsClickRelease(this, e, m_leftDown);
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

QFont TLabel::PaintFont() const { return DrawingFont(font()); }

QRect TLabel::TextBox() const
{
    const int m = margin();
    return contentsRect().adjusted(m, m, -m, -m);
}

QList<TLabel::PaintedLine> TLabel::PaintedLines() const
{
    QList<PaintedLine> painted;
    if (!wordWrap())
        return painted;
    const QFontMetricsF fm(PaintFont(), this);
    const QRect box = TextBox();
    const QList<WrappedLine> lines =
        WrapText(text(), box.width(), alignment(), [&fm](QStringView s) { return fm.horizontalAdvance(s.toString()); });
    const qreal lineHeight = m_lineHeight > 0 ? m_lineHeight : fm.height();
    const qreal total = lineHeight * lines.size();
    qreal top = box.top();
    if (alignment() & Qt::AlignBottom)
        top = box.bottom() + 1 - total;
    else if (alignment() & Qt::AlignVCenter)
        top = box.top() + (box.height() - total) / 2;
    for (const WrappedLine& l : lines) {
        painted.push_back({l.text, QRectF(box.left() + l.left, top, l.width, lineHeight)});
        top += lineHeight;
    }
    return painted;
}

void TLabel::paintEvent(QPaintEvent* e)
{
    if (!wordWrap()) {
        QLabel::paintEvent(e);
        return;
    }
    QFrame::paintEvent(e);
    QPainter p(this);
    p.setClipRect(TextBox());
    p.setFont(PaintFont());
    p.setPen(palette().color(foregroundRole()));
    const qreal ascent = QFontMetricsF(p.font(), this).ascent();
    for (const PaintedLine& l : PaintedLines())
        if (!l.text.isEmpty())
            p.drawText(QPointF(l.box.left(), l.box.top() + ascent), l.text);
}

// ---- TSpeedButton

namespace {

// The hover face follows the pointer. The window system's enter and leave can miss a button:
// a popup menu closing over it enters it, and the next move away may then be reported as
// leaving some other element. So every move of the pointer, wherever it goes, puts out the
// face of a button that is no longer under it.
class HoverWatch : public QObject {
public:
    static HoverWatch& Instance()
    {
        static QPointer<HoverWatch> watch;
        if (!watch) {
            watch = new HoverWatch;
            watch->setParent(qApp);
            qApp->installEventFilter(watch);
        }
        return *watch;
    }
    void Lit(TSpeedButton* b) { m_lit.insert(b); }
    void Out(TSpeedButton* b) { m_lit.remove(b); }

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() != QEvent::MouseMove || m_lit.isEmpty())
            return false;
        const QPoint global = static_cast<QMouseEvent*>(e)->globalPosition().toPoint();
        QWidget* under = QApplication::widgetAt(global);
        for (TSpeedButton* b : QSet<TSpeedButton*>(m_lit)) {
            if (b == under)
                continue;
            m_lit.remove(b);
            if (!b->underMouse())
                continue;
            b->setAttribute(Qt::WA_UnderMouse, false);
            QHoverEvent leave(QEvent::HoverLeave, QPointF(-1, -1), QPointF(-1, -1), b->mapFromGlobal(QPointF(global)));
            QCoreApplication::sendEvent(b, &leave);
            b->update();
        }
        return false;
    }

private:
    QSet<TSpeedButton*> m_lit;
};

} // namespace

TSpeedButton::TSpeedButton(QWidget* parent) : QToolButton(parent)
{
    HoverWatch::Instance();
    connect(this, &QObject::destroyed, qApp, [this] { HoverWatch::Instance().Out(this); });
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

void TSpeedButton::setFontColor(const QColor& c) { SetFontColour(this, c); }

void TSpeedButton::setPicture(const QString& resource)
{
    m_picture = resource;
    QImage img = LoadPicture(resource, 32);
    setIcon(img.isNull() ? QIcon() : QIcon(Pictures::ToPixmap(img)));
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
        if (!ReleaseBelongsElsewhere(this, e))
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

void TSpeedButton::enterEvent(QEnterEvent* e)
{
    HoverWatch::Instance().Lit(this);
    QToolButton::enterEvent(e);
}

void TSpeedButton::leaveEvent(QEvent* e)
{
    HoverWatch::Instance().Out(this);
    QToolButton::leaveEvent(e);
}

void TSpeedButton::changeEvent(QEvent* e)
{
    PassMouseWhenDisabled(this, e);
    QToolButton::changeEvent(e);
}

void TSpeedButton::keyPressEvent(QKeyEvent* e) { QWidget::keyPressEvent(e); }

namespace {

// One palette for every button whose colours are equal. The style keeps a drawn button face per
// palette (by its key, which each element's own palette makes unique): buttons of one size and
// colours then share one face instead of each holding its own copy.
const QPalette& SharedPalette(const QPalette& own)
{
    static QList<QPalette> shared;
    for (const QPalette& p : std::as_const(shared))
        if (p == own)
            return p;
    if (shared.size() >= 16) // colours changed at run time: not worth keeping every one
        return own;
    shared.append(own);
    return shared.constLast();
}

} // namespace

void TSpeedButton::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionToolButton option;
    initStyleOption(&option);
    const QPalette::ColorGroup group = option.palette.currentColorGroup();
    option.palette = SharedPalette(option.palette);
    option.palette.setCurrentColorGroup(group); // not part of the palette's equality
    painter.drawComplexControl(QStyle::CC_ToolButton, option);
}

// ---- TGroupBox

TGroupBox::TGroupBox(QWidget* parent) : QGroupBox(parent) { setMouseTracking(true); }

namespace {

// The picture the style draws group frames from. The style loads it by name alone, which makes
// the image reader load every image format plugin there is to learn its kind; taken here from
// the copy the build stored ready to draw (no image reader at all), else read with its kind.
// Null where the style has no such picture (then the style draws the frame itself).
const QPixmap& GroupFramePicture()
{
    static const QPixmap picture = [] {
        const QString name = QStringLiteral(":/qt-project.org/styles/commonstyle/images/fusion_groupbox.png");
        if (QImage stored = Pictures::StoredCopy(name, QStringLiteral(":/art.shown/fusion_groupbox.bmp")); !stored.isNull())
            return QPixmap::fromImage(std::move(stored));
        QImageReader reader(name, "png");
        reader.setAutoDetectImageFormat(false);
        const QImage image = reader.read();
        return image.isNull() ? QPixmap() : QPixmap::fromImage(image);
    }();
    return picture;
}

constexpr int kFrameEdge = 6; // the picture's border parts, kept unstretched at the corners

// The colour of the picture's middle where it is one colour throughout (invalid otherwise).
// The style stretches that middle over the whole inside of the box, pixel by pixel, blending
// each; a fill of the same colour blends the same pixels the same way at a fraction of the cost.
const QColor& GroupFrameMiddle()
{
    static const QColor middle = [] {
        const QImage image = GroupFramePicture().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        if (image.width() <= 2 * kFrameEdge || image.height() <= 2 * kFrameEdge)
            return QColor();
        const QRgb first = reinterpret_cast<const QRgb*>(image.constScanLine(kFrameEdge))[kFrameEdge];
        for (int y = kFrameEdge; y < image.height() - kFrameEdge; ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            for (int x = kFrameEdge; x < image.width() - kFrameEdge; ++x)
                if (line[x] != first)
                    return QColor();
        }
        // Only a colour that a fill turns back into exactly that pixel.
        const QRgb straight = qUnpremultiply(first);
        return qPremultiply(straight) == first ? QColor::fromRgba(straight) : QColor();
    }();
    return middle;
}

// The frame as the style lays its nine-part picture into `target`: corners as they are, edges
// stretched along, the middle stretched over the rest.
void DrawGroupFrame(QPainter& painter, const QRect& target, const QPixmap& frame)
{
    constexpr int e = kFrameEdge;
    const QColor& middle = GroupFrameMiddle();
    const int sourceWidth = frame.width() - 2 * e, sourceHeight = frame.height() - 2 * e;
    const int width = target.width() - 2 * e, height = target.height() - 2 * e;
    if (!middle.isValid() || width <= 0 || height <= 0 || painter.testRenderHint(QPainter::Antialiasing)) {
        qDrawBorderPixmap(&painter, target, QMargins(e, e, e, e), frame);
        return;
    }
    // The same parts, places and scales the style's drawing gives each, but the middle.
    const qreal left = target.left() + e / 2.0, right = target.left() + target.width() - e / 2.0;
    const qreal top = target.top() + e / 2.0, bottom = target.top() + target.height() - e / 2.0;
    const qreal centreX = target.left() + e + width / 2.0, centreY = target.top() + e + height / 2.0;
    const qreal alongX = qreal(width) / sourceWidth, alongY = qreal(height) / sourceHeight;
    const int far = frame.width() - e, low = frame.height() - e;
    using F = QPainter::PixmapFragment;
    const F parts[] = {
        F::create({left, top}, QRectF(0, 0, e, e)),
        F::create({right, top}, QRectF(far, 0, e, e)),
        F::create({left, bottom}, QRectF(0, low, e, e)),
        F::create({right, bottom}, QRectF(far, low, e, e)),
        F::create({centreX, top}, QRectF(e, 0, sourceWidth, e), alongX, 1),
        F::create({centreX, bottom}, QRectF(e, low, sourceWidth, e), alongX, 1),
        F::create({left, centreY}, QRectF(0, e, e, sourceHeight), 1, alongY),
        F::create({right, centreY}, QRectF(far, e, e, sourceHeight), 1, alongY),
    };
    painter.drawPixmapFragments(parts, int(std::size(parts)), frame);
    painter.fillRect(QRect(target.left() + e, target.top() + e, width, height), middle);
}

} // namespace

void TGroupBox::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionGroupBox option;
    initStyleOption(&option);
    const QPixmap& frame = GroupFramePicture();
    if (!frame.isNull() && (option.subControls & QStyle::SC_GroupBoxFrame)
        && style()->name().compare(QLatin1String("fusion"), Qt::CaseInsensitive) == 0) {
        // Where and how the style lays its frame: below the title line, from a nine-part picture.
        constexpr int kFrameTop = 3;
        const int titleLine = title().isEmpty() && !isCheckable()
                                  ? 0
                                  : qMax(style()->pixelMetric(QStyle::PM_ExclusiveIndicatorHeight, &option, this), option.fontMetrics.height());
        const QRect box = style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxFrame, this);
        DrawGroupFrame(painter, box.adjusted(0, titleLine + kFrameTop, 0, 0), frame);
        option.subControls &= ~QStyle::SC_GroupBoxFrame;
    }
    painter.drawComplexControl(QStyle::CC_GroupBox, option);
}

void TGroupBox::mousePressEvent(QMouseEvent* e)
{
    NoteLeftPress(e, m_leftDown);
    QGroupBox::mousePressEvent(e);
}

void TGroupBox::mouseReleaseEvent(QMouseEvent* e)
{
    if (ReleaseBelongsElsewhere(this, e))
        return;
    const bool click = IsClickRelease(this, e, m_leftDown);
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
    NoteLeftPress(e, m_leftDown);
    QLineEdit::mousePressEvent(e);
}

void TEdit::mouseReleaseEvent(QMouseEvent* e)
{
    const bool click = IsClickRelease(this, e, m_leftDown);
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

namespace {

// Links are not followed and nothing a page names is fetched.
class BrowserView : public QTextBrowser {
public:
    explicit BrowserView(QWidget* parent) : QTextBrowser(parent)
    {
        setOpenLinks(false);
        setOpenExternalLinks(false);
    }
    QVariant loadResource(int, const QUrl&) override { return {}; }
};

} // namespace

TWebBrowser::TWebBrowser(QWidget* parent) : QWidget(parent) {}

QTextBrowser* TWebBrowser::Browser()
{
    if (!m_browser) {
        m_browser = new BrowserView(this);
        m_browser->setGeometry(rect());
        setFocusPolicy(m_browser->focusPolicy());
        setFocusProxy(m_browser);
        if (isVisible())
            m_browser->show();
    }
    return m_browser;
}

bool TWebBrowser::event(QEvent* e)
{
    // Drawn without being shown (a window's picture taken while hidden): the browser made now is
    // drawn right after the pane, polished and laid out as showing it would have.
    if (!m_browser && (e->type() == QEvent::Show || e->type() == QEvent::Paint)) {
        Browser()->ensurePolished();
        QResizeEvent laidOut(m_browser->size(), QSize());
        QCoreApplication::sendEvent(m_browser, &laidOut);
        m_browser->setAttribute(Qt::WA_PendingResizeEvent, false);
    }
    return QWidget::event(e);
}

void TWebBrowser::resizeEvent(QResizeEvent* e)
{
    if (m_browser)
        m_browser->setGeometry(rect());
    QWidget::resizeEvent(e);
}

// ---- TPopupMenu

namespace {

// Menu item pictures at their own size: the style asks for one icon size for every menu, and the
// items' bitmaps (26 x 27, 22 x 22) would be shrunk to it. A picture is never enlarged.
class MenuPictureStyle : public QProxyStyle {
public:
    explicit MenuPictureStyle(const TPopupMenu* menu)
        : QProxyStyle(QStyleFactory::create(QApplication::style()->name())), m_menu(menu)
    {
    }

    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override
    {
        const int size = QProxyStyle::pixelMetric(metric, option, widget);
        // Asked with and without the widget: this style serves the one menu only.
        if (metric != PM_SmallIconSize)
            return size;
        int largest = 0;
        for (const QAction* item : m_menu->actions())
            for (const QSize own : item->icon().availableSizes())
                largest = qMax(largest, qMax(own.width(), own.height()));
        return largest > 0 ? largest : size;
    }

private:
    const TPopupMenu* m_menu;
};

} // namespace

TPopupMenu::TPopupMenu(QWidget* parent) : QMenu(parent)
{
    auto* style = new MenuPictureStyle(this);
    style->setParent(this);
    setStyle(style);
    connect(this, &QMenu::aboutToShow, this, &TPopupMenu::LoadBitmaps);
}

void TPopupMenu::Popup(const QPoint& globalPos)
{
    // Before the menu measures its items: their height follows their pictures.
    LoadBitmaps();
    popup(globalPos);
}

void TPopupMenu::LoadBitmaps()
{
    // Item pictures are decoded when the menu first opens, not when the window is built.
    for (QAction* item : actions()) {
        const QString bitmap = item->property("Bitmap").toString();
        if (!bitmap.isEmpty() && item->icon().isNull())
            item->setIcon(QIcon(SharedPicture(bitmap, 0)));
    }
}

void TPopupMenu::initStyleOption(QStyleOptionMenuItem* option, const QAction* action) const
{
    QMenu::initStyleOption(option, action);
    // A separator is a line: the style would draw its caption ("-") at its left.
    if (option->menuItemType == QStyleOptionMenuItem::Separator)
        option->text.clear();
}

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
