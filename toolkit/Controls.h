#pragma once
// The element classes of the layouts. Graphic elements (pictures, labels, speed buttons) and
// windowed controls (edit lines, group boxes, push buttons, browsers) keep the names the
// program's design gives them, each over the Qt widget that does the same job.
#include <QAction>
#include <QColor>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPixmap>
#include <QPushButton>
#include <QTextBrowser>
#include <QTimer>
#include <QToolButton>

#include <functional>

#include "WordWrap.h"

class TPopupMenu;

// Sets the colour of an element's text when it is enabled; disabled, it keeps the palette's
// greyed text, so that it looks disabled whatever its font's colour.
void SetFontColour(QWidget* w, const QColor& c);
// The colour of an element's text when it is enabled.
QColor FontColourOf(const QWidget* w, QPalette::ColorRole role);

// A picture of the layouts, decoded once and shared (an icon file gives its image nearest to
// iconSize).
QPixmap LayoutPicture(const QString& resource, int iconSize = 32);

// The same picture as an icon, decoded when first drawn (an icon file: its image nearest to the
// size drawn). Given queued, its decoding begins at once on the second thread and the key is
// added to *queued.
QIcon LayoutIcon(const QString& resource, int iconSize = 32, QStringList* queued = nullptr);

// Starts decoding, on the second thread, the pictures a window shows (those not yet decoded),
// so that they are ready when it is first painted. Returns the keys queued.
QStringList PrefetchPictures(const QWidget* window);
// The keys of pictures begun while the main window was being built, handed over once.
QStringList TakeEarlyPictures();

// A picture: JPEG, bitmap or icon from the resources, at its own size or stretched. With no
// picture it paints nothing but still takes mouse events over its rectangle (a hover zone).
// Pictures are decoded when first painted and shared between elements that show the same one,
// so windows that are built but never shown cost no decoding. It paints itself and holds no
// text: a plain widget, not a label (a window has dozens of them, all built at start).
class TImage : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString Picture READ Picture WRITE setPicture)
    Q_PROPERTY(bool Stretch READ Stretch WRITE setStretch)
    Q_PROPERTY(bool AutoSize READ AutoSize WRITE setAutoSize)
    Q_PROPERTY(bool Transparent READ Transparent WRITE setTransparent)
    Q_PROPERTY(int IconSize READ IconSize WRITE setIconSize)
public:
    explicit TImage(QWidget* parent = nullptr);
    ~TImage() override;

    QString Picture() const { return m_picture; }
    void setPicture(const QString& resource);
    bool Stretch() const { return m_stretch; }
    void setStretch(bool on);
    bool AutoSize() const { return m_autoSize; }
    void setAutoSize(bool on);
    bool Transparent() const { return m_transparent; }
    void setTransparent(bool on) { m_transparent = on; }
    // The image of an icon file that is shown (icons hold several sizes).
    int IconSize() const { return m_iconSize; }
    void setIconSize(int px);

    // The picture at its stored size (empty for a hover zone).
    QImage Image() const;
    // Whether the picture has been decoded yet.
    bool Decoded() const { return m_decoded; }

signals:
    void Click();
    void MouseDown();
    void MouseUp();
    void MouseMove();

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void changeEvent(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    friend QStringList PrefetchPictures(const QWidget* window);
    void Reset();
    QSize SourceSize() const; // the picture's own size
    bool Scaled() const;      // shown stretched to a size other than its own
    const QPixmap& Pixmap() const;

    QString m_picture;
    mutable QSize m_pictureSize;
    mutable bool m_sizeKnown = false;
    mutable QPixmap m_pixmap;
    mutable bool m_decoded = false;
    mutable qreal m_decodedRatio = 1; // the device pixel ratio m_pixmap was decoded for
    bool m_stretch = false;
    bool m_autoSize = false;
    bool m_transparent = false;
    bool m_leftDown = false;
    int m_iconSize = 32;
};

// A text label; transparent by default, or painting its own Color behind the text. With word
// wrap on it draws its text itself, wrapped by WrapText, because the layouts' texts are spaced
// for that wrap and Qt's own drops runs of spaces at line ends.
class TLabel : public QLabel {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ Caption WRITE setCaption)
    Q_PROPERTY(bool Transparent READ Transparent WRITE setTransparent)
    Q_PROPERTY(QColor Color READ Color WRITE setColor)
    Q_PROPERTY(QColor FontColor READ FontColor WRITE setFontColor)
    Q_PROPERTY(bool AutoSize READ AutoSize WRITE setAutoSize)
    Q_PROPERTY(int LineHeight READ LineHeight WRITE setLineHeight)
public:
    explicit TLabel(QWidget* parent = nullptr);

    // The distance between wrapped lines in pixels; 0 takes the font's own line height. Set
    // where a text is spaced for a face whose lines are closer than the installed face's.
    int LineHeight() const { return m_lineHeight; }
    void setLineHeight(int px)
    {
        m_lineHeight = px;
        update();
    }

    QString Caption() const { return text(); }
    void setCaption(const QString& caption);
    bool Transparent() const { return !autoFillBackground(); }
    void setTransparent(bool on) { setAutoFillBackground(!on); }
    QColor Color() const { return palette().color(QPalette::Window); }
    void setColor(const QColor& c);
    QColor FontColor() const { return FontColourOf(this, QPalette::WindowText); }
    void setFontColor(const QColor& c);
    bool AutoSize() const { return m_autoSize; }
    void setAutoSize(bool on);

    void SetPopupMenu(TPopupMenu* menu) { m_popup = menu; }

    // The font the text is drawn with: the layout's font as the installed face sets it.
    QFont PaintFont() const;
    // With word wrap on, the lines as they are painted, each with its box in the label's
    // coordinates (boxes may reach past the label; what does not fit is cut off).
    struct PaintedLine {
        QString text;
        QRectF box;
    };
    QList<PaintedLine> PaintedLines() const;

signals:
    void Click();
    void MouseDown();
    void MouseUp();
    void MouseMove();

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void changeEvent(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    QRect TextBox() const;

    bool m_autoSize = false;
    bool m_leftDown = false;
    int m_lineHeight = 0;
    TPopupMenu* m_popup = nullptr;
};

// A speed button: no keyboard focus; its mouse-up handler runs first, then the group rule
// among the buttons of the same parent with the same GroupIndex, then the click.
class TSpeedButton : public QToolButton {
    Q_OBJECT
    Q_PROPERTY(int GroupIndex READ GroupIndex WRITE setGroupIndex)
    Q_PROPERTY(bool AllowAllUp READ AllowAllUp WRITE setAllowAllUp)
    Q_PROPERTY(bool Flat READ Flat WRITE setFlat)
    Q_PROPERTY(QColor FontColor READ FontColor WRITE setFontColor)
    Q_PROPERTY(QString Picture READ Picture WRITE setPicture)
public:
    explicit TSpeedButton(QWidget* parent = nullptr);

    int GroupIndex() const { return m_groupIndex; }
    void setGroupIndex(int index);
    bool AllowAllUp() const { return m_allowAllUp; }
    void setAllowAllUp(bool on) { m_allowAllUp = on; }
    bool Flat() const { return autoRaise(); }
    void setFlat(bool on) { setAutoRaise(on); }
    QColor FontColor() const { return FontColourOf(this, QPalette::ButtonText); }
    void setFontColor(const QColor& c);
    QString Picture() const { return m_picture; }
    void setPicture(const QString& resource);

    bool Down() const { return isChecked(); }
    void SetDown(bool down);

signals:
    void Click();
    void MouseDown();
    void MouseUp();
    void MouseMove();

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void changeEvent(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    void ApplyGroupRule();

    int m_groupIndex = 0;
    bool m_allowAllUp = false;
    bool m_leftDown = false;
    QString m_picture;
};

class TGroupBox : public QGroupBox {
    Q_OBJECT
public:
    explicit TGroupBox(QWidget* parent = nullptr);

signals:
    void Click();
    void MouseMove();

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;

private:
    bool m_leftDown = false;
};

class TEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TEdit(QWidget* parent = nullptr);

signals:
    void Click();
    void MouseMove();

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;

private:
    bool m_leftDown = false;
};

class TButton : public QPushButton {
    Q_OBJECT
public:
    explicit TButton(QWidget* parent = nullptr);

signals:
    void Click();
};

// A browser control that loads nothing by itself: no network, no scripts.
// A browser pane. The browser in it is made when the pane is first shown or drawn: a browser's
// document and layout cost memory that a window never shown should not.
class TWebBrowser : public QWidget {
    Q_OBJECT
public:
    explicit TWebBrowser(QWidget* parent = nullptr);
    // The browser filling the pane, made when first asked for.
    QTextBrowser* Browser();

protected:
    bool event(QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    QTextBrowser* m_browser = nullptr;
};

class TPopupMenu : public QMenu {
    Q_OBJECT
public:
    explicit TPopupMenu(QWidget* parent = nullptr);
    void Popup(const QPoint& globalPos);

protected:
    void initStyleOption(QStyleOptionMenuItem* option, const QAction* action) const override;

private:
    void LoadBitmaps();
};

using TMenuItem = QAction;

class TTimer : public QTimer {
    Q_OBJECT
public:
    explicit TTimer(QObject* parent = nullptr, int interval = 1000, bool enabled = true);
    bool Enabled() const { return isActive(); }
    void SetEnabled(bool on);
    int Interval() const { return interval(); }

signals:
    void OnTimer();
};
