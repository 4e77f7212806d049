#include "TForm.h"

#include "Controls.h"
#include "Prefetch.h"
#include "TApplication.h"
#include "Wayland.h"
#include "WindowSystem.h"

#include "Memory.h"
#include <QAbstractScrollArea>
#include <QBackingStore>
#include <QCloseEvent>
#include <QEventLoop>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHash>
#include <QLineEdit>
#include <QMetaProperty>
#include <QPushButton>
#include <QTimer>
#include <QScreen>
#include <QVariant>
#include <QWindow>
#include <QWindowStateChangeEvent>
#include <QStringList>

namespace {

// Frame and caption of a tool window where the window system does not tell us: a 22-pixel
// caption bar and 3-pixel borders.
constexpr int kToolDecorationHeight = 28;
constexpr int kToolDecorationWidth = 6;
constexpr int kSizeableDecorationHeight = 34;
constexpr int kSizeableDecorationWidth = 8;

// A layout's property of an element. QObject::property compares the name with every declared
// property of the class and its bases before it looks among the dynamic ones; an element with
// no dynamic property of that name is answered from the index its class was found to have.
QVariant LayoutProperty(const QWidget* w, const char* name)
{
    if (w->dynamicPropertyNames().contains(name))
        return w->property(name);
    static QHash<std::pair<const QMetaObject*, QByteArray>, int> declared; // built on the GUI thread only
    const QMetaObject* meta = w->metaObject();
    const auto key = std::make_pair(meta, QByteArray::fromRawData(name, qstrlen(name)));
    auto it = declared.constFind(key);
    if (it == declared.cend())
        it = declared.insert(std::make_pair(meta, QByteArray(name)), meta->indexOfProperty(name));
    return *it < 0 ? QVariant() : meta->property(*it).read(w);
}

bool IsWindowedControl(const QWidget* w)
{
    return w->inherits("QLineEdit") || w->inherits("QAbstractScrollArea") || w->inherits("QGroupBox")
           || w->inherits("QPushButton") || w->inherits("TShellListView") || w->inherits("TWebBrowser");
}

bool IsContainer(const QWidget* w) { return w->inherits("TForm") || w->inherits("QGroupBox"); }

void FinishChildren(QWidget* parent)
{
    std::vector<QWidget*> windowed;
    for (QObject* o : parent->children()) {
        auto* w = qobject_cast<QWidget*>(o);
        if (!w || w->isWindow())
            continue;
        w->setMouseTracking(true);
        const QVariant height = LayoutProperty(w, "FontHeight");
        if (height.isValid()) {
            QFont f = w->font();
            f.setPixelSize(qAbs(height.toInt()));
            w->setFont(f);
        }
        const QVariant colour = LayoutProperty(w, "FontColor");
        if (colour.isValid() && colour.canConvert<QColor>())
            SetFontColour(w, colour.value<QColor>());
        if (IsWindowedControl(w))
            windowed.push_back(w);
        if (IsContainer(w))
            FinishChildren(w);
    }
    for (QWidget* w : windowed)
        w->raise(); // creation order kept among them, all above the graphic elements
}

} // namespace

void FinishLayoutOf(QWidget* root)
{
    root->setMouseTracking(true);
    const QVariant height = LayoutProperty(root, "FontHeight");
    if (height.isValid()) {
        QFont f = root->font();
        f.setPixelSize(qAbs(height.toInt()));
        root->setFont(f);
    }
    FinishChildren(root);
}

TForm::TForm(QWidget* parent) : QWidget(parent, Qt::Window)
{
    // Until the form has a window of its own, every font an element takes asks which screen the
    // form is on, and Qt searches the screens for the form's place each time. With one screen
    // the answer is known.
    if (const QList<QScreen*> screens = QGuiApplication::screens(); screens.size() == 1)
        setScreen(screens.first());
    setAttribute(Qt::WA_DeleteOnClose, false);
    ApplyFlags();
}

TForm::~TForm()
{
    Prefetch::Drop(m_prefetched);
    if (m_modalLoop)
        m_modalLoop->quit();
}

void TForm::FinishLayout()
{
    FinishLayoutOf(this);
    // Elements keep their distance to the anchored edges when the client area changes size.
    m_designSize = size();
    m_anchored.clear();
    for (QWidget* w : findChildren<QWidget*>()) {
        const QVariant anchors = LayoutProperty(w, "Anchors");
        if (!anchors.isValid())
            continue;
        const QStringList edges = anchors.toString().split(QLatin1Char(','), Qt::SkipEmptyParts);
        auto has = [&](const char* edge) { return edges.contains(QLatin1String(edge)); };
        m_anchored.push_back({w, w->geometry(), has("left"), has("top"), has("right"), has("bottom")});
    }
    // Run shows the main window first: its pictures can be decoded while the rest is built.
    if (Application && Application->BuildingMainForm()) {
        m_prefetched << TakeEarlyPictures();
        QueuePictures();
    }
}

void TForm::QueuePictures() { m_prefetched << PrefetchPictures(this); }

void TForm::paintEvent(QPaintEvent* e)
{
    QWidget::paintEvent(e);
    if (m_prefetched.isEmpty())
        return;
    // The elements paint after the window itself: once they have, whatever they did not take
    // (a picture hidden or resized meanwhile, an icon never asked for) is of no more use.
    QTimer::singleShot(0, this, [this] {
        Prefetch::Drop(m_prefetched);
        m_prefetched.clear();
    });
}

void TForm::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    ApplyAnchors();
}

void TForm::ApplyAnchors()
{
    if (!m_designSize.isValid())
        return;
    const int dx = width() - m_designSize.width();
    const int dy = height() - m_designSize.height();
    for (const Anchored& a : m_anchored) {
        QRect r = a.design;
        if (a.right && a.left)
            r.setWidth(r.width() + dx);
        else if (a.right)
            r.translate(dx, 0);
        if (a.bottom && a.top)
            r.setHeight(r.height() + dy);
        else if (a.bottom)
            r.translate(0, dy);
        a.widget->setGeometry(r);
    }
}

void TForm::setBorderStyle(TBorderStyle style)
{
    m_border = style;
    ApplyFlags();
}

void TForm::setIcon(const QString& resource)
{
    m_icon = resource;
    // Our own reader knows the picture's kind; a plain QIcon file would probe every format.
    setWindowIcon(LayoutIcon(resource, 128, &m_prefetched));
}

void TForm::setStayOnTop(bool on)
{
    m_stayOnTop = on;
    ApplyFlags();
}

void TForm::ApplyFlags()
{
    Qt::WindowFlags f = Qt::Window;
    switch (m_border) {
    case bsNone: f |= Qt::FramelessWindowHint; break;
    case bsToolWindow: f |= Qt::CustomizeWindowHint | Qt::WindowTitleHint; break;
    case bsSizeable: break;
    }
    if (m_stayOnTop)
        f |= Qt::WindowStaysOnTopHint;
    const bool wasVisible = isVisible();
    setWindowFlags(f);
    if (m_border != bsSizeable && !size().isEmpty())
        setFixedSize(size());
    if (wasVisible)
        show();
}

void TForm::setClientSize(const QSize& s)
{
    if (m_border == bsSizeable) {
        setMinimumSize(0, 0);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        resize(s);
    } else {
        setFixedSize(s);
    }
    ApplyAnchors(); // a hidden window gets its resize event only when shown
}

void TForm::setWindowState(TWindowState state) { m_state = state; }

void TForm::setColor(const QColor& color)
{
    m_color = color;
    QPalette p = palette();
    p.setColor(QPalette::Window, color);
    setPalette(p);
    setAutoFillBackground(true);
}

void TForm::setPosition(TPosition position)
{
    const bool change = position != m_position;
    m_position = position;
    if (change && m_shownBefore && position != poDesigned) {
        ApplyPositionRule(position);
        m_position = poDesigned;
    }
}

int TForm::DecorationHeight() const
{
    // The window manager's own word first: Qt's measure of an unmapped window is a guess.
    if (m_frameKnown)
        return m_frame.top() + m_frame.bottom();
    const int measured = frameGeometry().height() - height();
    if (measured > 0)
        return measured;
    switch (m_border) {
    case bsNone: return 0;
    case bsToolWindow: return kToolDecorationHeight;
    case bsSizeable: return kSizeableDecorationHeight;
    }
    return 0;
}

int TForm::DecorationWidth() const
{
    if (m_frameKnown)
        return m_frame.left() + m_frame.right();
    const int measured = frameGeometry().width() - width();
    if (measured > 0)
        return measured;
    switch (m_border) {
    case bsNone: return 0;
    case bsToolWindow: return kToolDecorationWidth;
    case bsSizeable: return kSizeableDecorationWidth;
    }
    return 0;
}

int TForm::OuterHeight() const { return height() + DecorationHeight(); }
QSize TForm::OuterSize() const { return {width() + DecorationWidth(), OuterHeight()}; }

void TForm::SetOuterHeight(int outer)
{
    setClientSize(QSize(width(), qMax(0, outer - DecorationHeight())));
}

void TForm::MoveFrameTo(QPoint topLeft)
{
    if (!m_frameKnown) {
        move(topLeft);
        return;
    }
    // Placed by its client area: before the first mapping Qt does not know the frame yet.
    setGeometry(QRect(topLeft + QPoint(m_frame.left(), m_frame.top()), size()));
}

void TForm::CentreOnDesktop()
{
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect desk = screen->virtualGeometry();
    const QSize outer = OuterSize();
    MoveFrameTo({qMax(0, (desk.width() - outer.width()) / 2), qMax(0, (desk.height() - outer.height()) / 2)});
}

void TForm::ApplyPositionRule(TPosition rule)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QSize outer = OuterSize();
    switch (rule) {
    case poDesigned: break;
    case poDesktopCenter: CentreOnDesktop(); break;
    case poScreenCenter: {
        const QRect g = screen->geometry();
        MoveFrameTo({qMax(0, g.x() + (g.width() - outer.width()) / 2), qMax(0, g.y() + (g.height() - outer.height()) / 2)});
        break;
    }
    case poMainFormCenter: {
        QWidget* main = Application ? Application->MainForm() : nullptr;
        if (!main || main == this) {
            CentreOnDesktop();
            break;
        }
        const QRect m = main->frameGeometry();
        MoveFrameTo({qMax(0, m.x() + (m.width() - outer.width()) / 2), qMax(0, m.y() + (m.height() - outer.height()) / 2)});
        break;
    }
    }
}

void TForm::PrepareNativeWindow()
{
    QWindow* w = windowHandle();
    if (Wayland::Active())
        Wayland::PrepareWindow(this, Application ? Application->MainForm() : nullptr);
    if (!w || !WindowSystem::IsX11())
        return;
    WindowSystem::SkipTaskbar(w); // the application's entry is the program's one entry
    if (m_border == bsNone)
        return;
    if (!m_borderIcons)
        WindowSystem::NoBorderIcons(w);
    if (windowTitle().isEmpty())
        WindowSystem::SetCaption(w, QString());
}

void TForm::Show()
{
    QueuePictures();
    // Texts are measured and painted from here on; waiting for the font configuration, this
    // thread decodes the pictures just queued.
    Prefetch::FontsReady();
    if (!m_shownBefore) {
        m_shownBefore = true;
        if (WindowSystem::IsX11()) {
            // Centred on the frame the window manager will really draw, from the first showing.
            winId();
            PrepareNativeWindow();
            if (const auto frame = WindowSystem::FrameExtents(windowHandle())) {
                m_frame = *frame;
                m_frameKnown = true;
            }
        }
        if (m_state == wsNormal) {
            ApplyPositionRule(m_position);
            m_position = poDesigned; // read back after centring, so setting it again centres again
        } else if (m_restored.isValid()) {
            setGeometry(m_restored);
        }
    }
    // A window minimised through the window manager comes back.
    if (windowState() & Qt::WindowMinimized)
        QWidget::setWindowState(windowState() & ~Qt::WindowMinimized);
    if (m_state == wsMaximized && !isVisible())
        showMaximized();
    else
        show();
    raise();
    activateWindow();
}

int TForm::ShowModal()
{
    m_modalResult = mrNone;
    setWindowModality(Qt::ApplicationModal);
    // Kept above the window it blocks, and minimised and restored with it.
    TForm* main = Application ? Application->MainForm() : nullptr;
    if (main && main != this && main->windowHandle()) {
        winId();
        windowHandle()->setTransientParent(main->windowHandle());
    }
    Show();
    // Qt names a transient parent to the window manager for dialogs only.
    if (main && main != this)
        WindowSystem::SetTransientFor(windowHandle(), main->windowHandle());
    QEventLoop loop;
    m_modalLoop = &loop;
    if (isVisible())
        loop.exec(QEventLoop::DialogExec);
    m_modalLoop = nullptr;
    setWindowModality(Qt::NonModal);
    return m_modalResult;
}

void TForm::Close() { close(); }

void TForm::showEvent(QShowEvent* e)
{
    PrepareNativeWindow(); // before each mapping: the window manager forgets states on unmapping
    if (!m_shownBefore) { // shown by Qt directly rather than through Show()
        m_shownBefore = true;
        if (m_state == wsNormal) {
            ApplyPositionRule(m_position);
            m_position = poDesigned;
        }
    }
    QWidget::showEvent(e);
    PrepareBackingStore();
}

void TForm::PrepareBackingStore()
{
    // The window's first paint fills its whole picture in memory, touching each page of it for
    // the first time; made at its size now and mapped in at once, the paint finds it ready.
    // Only where the picture is made when the store is sized: on Wayland it is made, buffer by
    // buffer, as painting begins, and asking for it earlier reaches a buffer not yet there.
    static const bool sizedStore = WindowSystem::IsX11() || QGuiApplication::platformName() == u"offscreen";
    QBackingStore* store = backingStore();
    if (!sizedStore || !store || size().isEmpty())
        return;
    if (store->size() != size())
        store->resize(size());
    QPaintDevice* device = store->paintDevice();
    if (!device || device->devType() != QInternal::Image)
        return;
    const auto* image = static_cast<const QImage*>(device);
    platform::PopulateWritable(const_cast<uchar*>(image->constBits()), static_cast<unsigned long>(image->sizeInBytes()));
}

void TForm::hideEvent(QHideEvent* e)
{
    QWidget::hideEvent(e);
    const bool minimizing = Application && Application->Minimizing();
    if (m_modalLoop && !e->spontaneous() && !minimizing) {
        if (m_modalResult == mrNone)
            m_modalResult = mrCancel;
        m_modalLoop->quit();
    }
}

void TForm::changeEvent(QEvent* e)
{
    QWidget::changeEvent(e);
    if (e->type() != QEvent::WindowStateChange)
        return;
    const bool wasMinimized = static_cast<QWindowStateChangeEvent*>(e)->oldState() & Qt::WindowMinimized;
    const bool minimized = windowState() & Qt::WindowMinimized;
    if (Application && Application->MainForm() == this && wasMinimized && !minimized)
        Application->MainFormRestored();
    // Minimised by the window manager: the program goes into its entry, all its windows with it.
    if (minimized && !wasMinimized && Application && Application->ApplicationWindow() && !Application->Minimizing()) {
        Application->WindowMinimized();
        return;
    }
    // A modal window never stays minimised: the window it blocks would be left unusable.
    if (minimized && m_modalLoop)
        QTimer::singleShot(0, this, [this] {
            if (m_modalLoop && (windowState() & Qt::WindowMinimized)) {
                QWidget::setWindowState(windowState() & ~Qt::WindowMinimized);
                raise();
                activateWindow();
            }
        });
}

void TForm::closeEvent(QCloseEvent* e)
{
    e->accept();
    if (Application && Application->MainForm() == this)
        Application->Terminate();
}
