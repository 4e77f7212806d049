#pragma once
// A window of the program: border kind, position rule, colour, client size from its layout.
#include <QColor>
#include <QMargins>
#include <QWidget>

#include <vector>

class QEventLoop;

class TForm : public QWidget {
    Q_OBJECT
    Q_PROPERTY(TBorderStyle BorderStyle READ BorderStyle WRITE setBorderStyle)
    Q_PROPERTY(TPosition Position READ Position WRITE setPosition)
    Q_PROPERTY(TWindowState WindowState READ WindowState WRITE setWindowState)
    Q_PROPERTY(QColor Color READ Color WRITE setColor)
    Q_PROPERTY(QSize ClientSize READ ClientSize WRITE setClientSize)
    Q_PROPERTY(QRect RestoredBounds READ RestoredBounds WRITE setRestoredBounds)
    Q_PROPERTY(bool StayOnTop READ StayOnTop WRITE setStayOnTop)
    Q_PROPERTY(QString Icon READ Icon WRITE setIcon)
    Q_PROPERTY(bool BorderIcons READ BorderIcons WRITE setBorderIcons)
public:
    enum TBorderStyle { bsNone, bsSizeable, bsToolWindow };
    Q_ENUM(TBorderStyle)
    enum TPosition { poDesigned, poDesktopCenter, poScreenCenter, poMainFormCenter };
    Q_ENUM(TPosition)
    enum TWindowState { wsNormal, wsMaximized };
    Q_ENUM(TWindowState)
    enum TModalResult { mrNone = 0, mrOk = 1, mrCancel = 2 };

    explicit TForm(QWidget* parent = nullptr);
    ~TForm() override;

    TBorderStyle BorderStyle() const { return m_border; }
    void setBorderStyle(TBorderStyle style);
    TPosition Position() const { return m_position; }
    // Setting a centring position again centres a shown window at once and then reads
    // poDesigned, so the next setting is again a change.
    void setPosition(TPosition position);
    TWindowState WindowState() const { return m_state; }
    void setWindowState(TWindowState state);
    QColor Color() const { return m_color; }
    void setColor(const QColor& color);
    QSize ClientSize() const { return size(); }
    void setClientSize(const QSize& size);
    QRect RestoredBounds() const { return m_restored; }
    void setRestoredBounds(const QRect& r) { m_restored = r; }
    bool StayOnTop() const { return m_stayOnTop; }
    void setStayOnTop(bool on);
    // The window's icon: a picture of the layouts, every image of it.
    QString Icon() const { return m_icon; }
    void setIcon(const QString& resource);
    // False: the caption bar carries no buttons and no window menu, and the window manager
    // offers no minimise, maximise or close either.
    bool BorderIcons() const { return m_borderIcons; }
    void setBorderIcons(bool on) { m_borderIcons = on; }

    void Show();
    int ShowModal();
    void Close();
    int ModalResult() const { return m_modalResult; }

    // Outer height: frame and caption bar included.
    int OuterHeight() const;
    void SetOuterHeight(int height);
    QSize OuterSize() const;

    // Centres the window's outer frame on the virtual desktop (negative results become 0).
    void CentreOnDesktop();

    // Height of frame and caption bar that the window system adds, measured when known.
    int DecorationHeight() const;
    int DecorationWidth() const;

    bool ShownBefore() const { return m_shownBefore; }

protected:
    // Call after the layout is built: mouse tracking everywhere, layout fonts and colours
    // applied, windowed controls raised above pictures, labels and speed buttons.
    void FinishLayout();

    void showEvent(QShowEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    struct Anchored {
        QWidget* widget;
        QRect design;
        bool left, top, right, bottom;
    };
    void ApplyFlags();
    void ApplyAnchors();
    void ApplyPositionRule(TPosition rule);
    // Puts the outer frame's top left corner there.
    void MoveFrameTo(QPoint topLeft);
    void QueuePictures();
    // What the window manager is told before each mapping: no taskbar entry of its own, border
    // icons, caption.
    void PrepareNativeWindow();
    void PrepareBackingStore();

    TBorderStyle m_border = bsSizeable;
    TPosition m_position = poDesigned;
    TWindowState m_state = wsNormal;
    QColor m_color;
    QRect m_restored;
    bool m_stayOnTop = false;
    QString m_icon;
    bool m_shownBefore = false;
    bool m_borderIcons = true;
    QMargins m_frame;          // the window manager's frame, asked before the first mapping
    bool m_frameKnown = false;
    int m_modalResult = mrNone;
    QEventLoop* m_modalLoop = nullptr;
    QSize m_designSize;
    std::vector<Anchored> m_anchored;
    QStringList m_prefetched; // pictures queued for the first paint, until it is over
};

// Applies the layouts' own properties to a built widget tree (used by FinishLayout).
void FinishLayoutOf(QWidget* root);
