/*
 * Turns frame hit answers into window edges and cursors, and moves or resizes frameless windows
 * for the user. A press calls BeginMove or BeginResize. These either hand the drag to the window
 * system or record the pointer and the window's start state. While IsFollowing is true, each move
 * with the button down calls Follow, and a release calls End. The file also paints style-sheet
 * backgrounds for the frame widgets, lets a dialog's title bar drag the dialog outside its listed
 * controls, and shortens label text to its width.
 */
#include "shell/chrome/FramelessChrome.h"

#include "app/common/CommonHelpers.h"
#include "shell/chrome/WindowSystem.h"
#include "shell/common/ShellHelpers.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyleOption>
#include <QWindow>

Qt::Edges FrameHitEdges(int hit) {
    switch (hit) {
    case FrameHitLeft: return Qt::LeftEdge;
    case FrameHitRight: return Qt::RightEdge;
    case FrameHitTop: return Qt::TopEdge;
    case FrameHitBottom: return Qt::BottomEdge;
    case FrameHitTopLeft: return Qt::TopEdge | Qt::LeftEdge;
    case FrameHitTopRight: return Qt::TopEdge | Qt::RightEdge;
    case FrameHitBottomLeft: return Qt::BottomEdge | Qt::LeftEdge;
    case FrameHitBottomRight: return Qt::BottomEdge | Qt::RightEdge;
    // None, client, caption and transparent answers give no edges, so BeginResize returns without
    // starting anything.
    default: return {};
    }
}

Qt::CursorShape FrameHitCursor(int hit) {
    switch (hit) {
    case FrameHitLeft:
    case FrameHitRight: return Qt::SizeHorCursor;
    case FrameHitTop:
    case FrameHitBottom: return Qt::SizeVerCursor;
    case FrameHitTopLeft:
    case FrameHitBottomRight: return Qt::SizeFDiagCursor;
    case FrameHitTopRight:
    case FrameHitBottomLeft: return Qt::SizeBDiagCursor;
    default: return Qt::ArrowCursor;
    }
}

void CFramelessDrag::BeginMove(QWidget* window, const QPoint& pressGlobal) {
    // Clearing first leaves IsFollowing false when the drag is handed to the window system or has
    // no window, so later moves are not followed.
    m_window.clear();
    if (!window) return;
    // Where the program may place its windows (X11), the window follows the pointer itself,
    // with or without a window manager: a manager's own move starts from where the pointer is
    // when it is asked, past the drag threshold, and would leave the window behind by that much.
    QWindow* handle = window->windowHandle();
    if (!windowsystem::PlacesWindowsItself() && handle && handle->startSystemMove()) return;
    m_window = window;
    m_edges = {};
    m_pressGlobal = pressGlobal;
    m_startGeometry = window->geometry();
    // The move target is this start position plus the pointer's travel since the press.
    m_startPos = windowsystem::ServerPosition(window);
}

void CFramelessDrag::BeginResize(QWidget* window, Qt::Edges edges, const QPoint& pressGlobal) {
    m_window.clear();
    if (!window || !edges) return;
    QWindow* handle = window->windowHandle();
    // Unlike moves, resizes go to the window system on every platform whenever it accepts them.
    if (handle && handle->startSystemResize(edges)) return;
    m_window = window;
    m_edges = edges;
    m_pressGlobal = pressGlobal;
    m_startGeometry = window->geometry();
}

void CFramelessDrag::Follow(const QPoint& globalPos) {
    if (!m_window) return;
    const QPoint d = globalPos - m_pressGlobal;
    if (!m_edges) {
        m_window->move(m_startPos + d);
        return;
    }
    QRect g = m_startGeometry;
    const QSize minSize = m_window->minimumSize();
    const QSize maxSize = m_window->maximumSize();
    // The right edge stays fixed and the width stays within the minimum and maximum. Example: left
    // 0, right 499, minimum width 200, maximum 800 bound left to -300..300, so a drag of +400
    // stops at 300 (width 200).
    if (m_edges & Qt::LeftEdge)
        g.setLeft(qBound(g.right() + 1 - maxSize.width(), g.left() + d.x(), g.right() + 1 - minSize.width()));
    // The left edge stays fixed; only the width follows the pointer.
    if (m_edges & Qt::RightEdge) g.setWidth(qBound(minSize.width(), g.width() + d.x(), maxSize.width()));
    if (m_edges & Qt::TopEdge)
        g.setTop(qBound(g.bottom() + 1 - maxSize.height(), g.top() + d.y(), g.bottom() + 1 - minSize.height()));
    if (m_edges & Qt::BottomEdge) g.setHeight(qBound(minSize.height(), g.height() + d.y(), maxSize.height()));
    m_window->setGeometry(g);
}

CStyledWidget::CStyledWidget(QWidget* parent) : QWidget(parent) {}

// A QWidget subclass draws no style-sheet background unless it paints PE_Widget itself.
void CStyledWidget::paintEvent(QPaintEvent* event) {
    (void)event;
    QStyleOption opt;
    opt.initFrom(this);
    QPainter p(this);
    style()->drawPrimitive(QStyle::PE_Widget, &opt, &p, this);
}

void CStackedWidgetBottomRightTransparent::paintEvent(QPaintEvent* event) {
    (void)event;
    QStyleOption opt;
    opt.initFrom(this);
    QPainter p(this);
    style()->drawPrimitive(QStyle::PE_Widget, &opt, &p, this);
}

// Any point counts as a drag point unless it lies on a visible listed control; null and hidden
// controls are skipped.
bool CCommonTitleContrl::IsDragPoint(const QPoint& point) {
    if (!m_callBack) return false;
    QList<QWidget*> controls;
    m_callBack->GetTitleControls(&controls);
    for (QWidget* c : controls) {
        if (!c || !c->isVisible()) continue;
        // Control geometry is in its parent's coordinates, so the title-bar point is mapped there
        // first.
        const QPoint inParent = c->parentWidget() ? c->parentWidget()->mapFrom(this, point) : point;
        if (c->geometry().contains(inParent)) return false;
    }
    return true;
}

void CCommonTitleContrl::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && IsDragPoint(event->pos())) {
        m_drag.BeginMove(window(), event->globalPos());
        event->accept();
        return;
    }
    CStyledWidget::mousePressEvent(event);
}

void CCommonTitleContrl::mouseMoveEvent(QMouseEvent* event) {
    // Moves are followed only while the left button is held; other moves go to the default
    // handling.
    if (m_drag.IsFollowing() && (event->buttons() & Qt::LeftButton)) {
        m_drag.Follow(event->globalPos());
        return;
    }
    CStyledWidget::mouseMoveEvent(event);
}

void CCommonTitleContrl::mouseReleaseEvent(QMouseEvent* event) {
    // Any button release ends a followed drag.
    m_drag.End();
    CStyledWidget::mouseReleaseEvent(event);
}

QString CLabelAutoClip::TextToDraw(const QFontMetrics& metrics, const QString& text, int width) {
    if (!text.contains('\n')) return GetElidedText(metrics, text, width);
    const QStringList lines = text.split('\n');
    bool allFit = true;
    for (const QString& line : lines)
        if (metrics.horizontalAdvance(line) > width) allFit = false;
    if (allFit) return text;
    QString first = lines.first();
    while (metrics.horizontalAdvance(first + "...") > width && first.size() >= 2) first.chop(1);
    return first + "...";
}

void CLabelAutoClip::paintEvent(QPaintEvent* event) {
    (void)event;
    const QString t = text();
    // Only text is drawn; with empty text nothing is painted.
    if (t.isEmpty()) return;
    const QRect r = contentsRect();
    QPainter p(this);
    p.setPen(palette().color(foregroundRole()));
    p.drawText(r, static_cast<int>(alignment()), TextToDraw(fontMetrics(), t, r.width()));
}
