#pragma once
// Frameless window chrome: the answer of the frame hit test, the helper that moves and
// resizes a frameless window, the widgets that make up the main window's frame, and the
// eliding label.
//
// Without a system frame the window decides itself where the user grabs it: the main window
// runs its frame hit test on every press and hover (VQClient::HitTestFrame), popups drag by
// the background (CUIDlgPopupParentOwner). Every widget of the window is painted by Qt in the
// one native window, so no child has to pass the question on: the widgets below keep their
// roles as the named parts of the frame and draw their style-sheet backgrounds.

#include <QLabel>
#include <QList>
#include <QPointer>
#include <QRect>
#include <QStackedWidget>
#include <QWidget>

// Answers of the frame hit test.
enum EFrameHit {
    FrameHitTransparent = -1,
    FrameHitNone = 0,  // not decided here: the point belongs to whatever lies under it
    FrameHitClient = 1,
    FrameHitCaption = 2,
    FrameHitLeft = 10,
    FrameHitRight = 11,
    FrameHitTop = 12,
    FrameHitTopLeft = 13,
    FrameHitTopRight = 14,
    FrameHitBottom = 15,
    FrameHitBottomLeft = 16,
    FrameHitBottomRight = 17,
};

// The window edges of a border answer (empty for every other answer), and its cursor.
Qt::Edges FrameHitEdges(int hit);
Qt::CursorShape FrameHitCursor(int hit);

// Moves or resizes a frameless top-level window for the user: through the window manager
// when it offers interactive moves and resizes, otherwise by following the mouse until the
// button is released.
class CFramelessDrag {
public:
    void BeginMove(QWidget* window, const QPoint& pressGlobal);
    void BeginResize(QWidget* window, Qt::Edges edges, const QPoint& pressGlobal);
    // True while the drag follows the mouse itself.
    bool IsFollowing() const { return !m_window.isNull(); }
    // The mouse is at globalPos with the button still down.
    void Follow(const QPoint& globalPos);
    void End() { m_window.clear(); }

private:
    QPointer<QWidget> m_window;
    Qt::Edges m_edges;
    QPoint m_pressGlobal;
    QRect m_startGeometry;
    QPoint m_startPos;
};

// Paints its style-sheet background like a plain QWidget.
class CStyledWidget : public QWidget {
    Q_OBJECT
public:
    explicit CStyledWidget(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The main window's title bar.
class CMainTitle : public CStyledWidget {
    Q_OBJECT
public:
    explicit CMainTitle(QWidget* parent = nullptr) : CStyledWidget(parent) {}
};

// The main window's central widget.
class CMainCentralWidget : public CStyledWidget {
    Q_OBJECT
public:
    explicit CMainCentralWidget(QWidget* parent = nullptr) : CStyledWidget(parent) {}
};

// Widgets that fill the lower right of the main window (pages, the right pane). The main
// window's resize corner (10 x 10 px) lies over their own bottom-right corner.
class CWidgetBottomRightTransparent : public CStyledWidget {
    Q_OBJECT
public:
    explicit CWidgetBottomRightTransparent(QWidget* parent = nullptr) : CStyledWidget(parent) {}
};

class CStackedWidgetBottomRightTransparent : public QStackedWidget {
    Q_OBJECT
public:
    explicit CStackedWidgetBottomRightTransparent(QWidget* parent = nullptr) : QStackedWidget(parent) {}

protected:
    void paintEvent(QPaintEvent* event) override;
};

// Implemented by a frameless dialog that has a CCommonTitleContrl: the controls of its title
// bar that must stay clickable.
class IComonTitleContrlCallBack {
public:
    virtual void GetTitleControls(QList<QWidget*>* out) = 0;

protected:
    ~IComonTitleContrlCallBack() = default;
};

// The title bar of a frameless dialog. With a callback set, a press outside the listed
// controls drags the dialog; without one it is a plain widget.
class CCommonTitleContrl : public CStyledWidget {
    Q_OBJECT
public:
    explicit CCommonTitleContrl(QWidget* parent = nullptr) : CStyledWidget(parent) {}
    void SetCallBack(IComonTitleContrlCallBack* callBack) { m_callBack = callBack; }
    // True when a press at point (title-bar coordinates) drags the dialog.
    bool IsDragPoint(const QPoint& point);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    IComonTitleContrlCallBack* m_callBack = nullptr;
    CFramelessDrag m_drag;
};

// A label that never overflows: one line is elided on the right; several lines are all shown
// when they fit, otherwise only the first, elided.
class CLabelAutoClip : public QLabel {
    Q_OBJECT
public:
    explicit CLabelAutoClip(QWidget* parent = nullptr) : QLabel(parent) {}
    // What the label draws for text in the given width.
    static QString TextToDraw(const QFontMetrics& metrics, const QString& text, int width);

protected:
    void paintEvent(QPaintEvent* event) override;
};
