/*
 * Gives frameless popups three behaviours from one event filter: closing only after CloseDlg sets
 * m_bAllowClose, dragging by background presses on the popup's own native window, and, after
 * SetModalOverWindowContent, dropping input aimed at the parent's top-level window. showEvent puts
 * the filter on the popup's native window and, when the modal flag is set, on the whole
 * application through WatchBlockedWindow. hideEvent and the destructor take the application filter
 * off again. eventFilter checks blocking first, so blocked input never reaches the drag code, and
 * IsPointOnControl decides which presses drag.
 */
#include "shell/popup/UIDlgPopupParentOwner.h"

#include "shell/common/WidgetHelpers.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWindow>

namespace {

// The widget itself or one of its ancestors inside its window is one of the window's controls.
bool IsWindowControl(const QWidget* widget) {
    // The walk stops after the top-level widget (isWindow), so a marked widget in another window
    // never counts; a null widget gives false.
    for (const QWidget* w = widget; w; w = w->isWindow() ? nullptr : w->parentWidget())
        if (w->property(kWindowControlProperty).toBool()) return true;
    return false;
}

bool IsMouseButton(QEvent::Type type) {
    return type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease ||
           type == QEvent::MouseButtonDblClick;
}

// What the user does with the pointer, the keyboard or a touch; with drops: dragging in and
// dropping too (a widget sees those, the native window does not pass them on as such).
bool IsUserInput(QEvent::Type type, bool withDrops) {
    switch (type) {
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd: return true;
    // Drag entry and drops are only dropped when seen on a widget; for the native window the
    // caller passes false.
    case QEvent::DragEnter:
    case QEvent::Drop: return withDrops;
    default: return IsMouseButton(type);
    }
}

}  // namespace

CUIDlgPopupParentOwner::CUIDlgPopupParentOwner(QWidget* parent, Qt::WindowFlags flags) : QDialog(parent, flags) {}

CUIDlgPopupParentOwner::~CUIDlgPopupParentOwner() { WatchBlockedWindow(false); }

void CUIDlgPopupParentOwner::SetModalOverWindowContent() {
    m_bModalOverWindowContent = true;
    // The popup is made non-modal so that only the parent's window is blocked, and only by the
    // filter, not the whole application. showEvent reads the flag, so this must run before the
    // popup is shown.
    setModal(false);
}

void CUIDlgPopupParentOwner::WatchBlockedWindow(bool watch) {
    // This is null when stopping or when there is no parent. The early return keeps the
    // application filter from being installed twice; a change of window removes the filter and
    // then reinstalls it.
    QWidget* window = watch && parentWidget() ? parentWidget()->window() : nullptr;
    if (window == m_pBlockedWindow) return;
    if (m_pBlockedWindow) qApp->removeEventFilter(this);
    m_pBlockedWindow = window;
    if (m_pBlockedWindow) qApp->installEventFilter(this);
}

bool CUIDlgPopupParentOwner::IsBlockedInput(QObject* watched, QEvent* event) const {
    QWidget* window = m_pBlockedWindow;
    if (!window) return false;
    QWidget* target = nullptr;
    // The native window reports a button press by its position, and childAt finds the widget
    // there. A press over a marked window control lets the input through; a press over empty space
    // falls back to the window itself and is dropped.
    if (watched == window->windowHandle()) {
        // the window's native window sees the input first: what lies under the pointer decides
        if (!IsUserInput(event->type(), false)) return false;
        if (IsMouseButton(event->type())) target = window->childAt(static_cast<QMouseEvent*>(event)->pos());
        if (!target) target = window;
    } else if (watched->isWidgetType()) {
        target = static_cast<QWidget*>(watched);
        if (target->window() != window) return false;
        if (!IsUserInput(event->type(), true)) return false;
    } else {
        return false;
    }
    // Keys are dropped even when a window control has focus, so only pointer and touch input reach
    // those controls.
    const bool key = event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease ||
                     event->type() == QEvent::ShortcutOverride;
    return key || !IsWindowControl(target);
}

int CUIDlgPopupParentOwner::ExecCentered() {
    const QRect place = GetCenterShowRect(this);
    // An empty rectangle from GetCenterShowRect leaves the geometry unchanged. exec() then blocks
    // until the popup closes, which needs CloseDlg.
    if (!place.isEmpty()) setGeometry(place);
    return exec();
}

bool CUIDlgPopupParentOwner::CloseDlg() {
    // The flag is set before close() so that closeEvent lets this close through. It stays set, so
    // any later close request is accepted too.
    m_bAllowClose = true;
    return close();
}

bool CUIDlgPopupParentOwner::IsPointOnControl(const QPoint& point) {
    (void)point;
    return true;
}

bool CUIDlgPopupParentOwner::IsPointOnAnyOf(const QPoint& point, std::initializer_list<QWidget*> controls) const {
    for (QWidget* c : controls) {
        if (!c || !c->isVisible()) continue;
        QWidget* parent = c->parentWidget();
        // Each control's geometry is in its parent's coordinates, so the dialog point is mapped
        // into that parent. For example, a button at (5,5) sized 80x30 inside a frame placed at
        // (100,200) turns dialog point (120,215) into (20,15), which is inside it.
        const QPoint p = parent ? parent->mapFrom(const_cast<CUIDlgPopupParentOwner*>(this), point) : point;
        if (c->geometry().contains(p)) return true;
    }
    return false;
}

void CUIDlgPopupParentOwner::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Return:
    // These keys are ignored before QDialog sees them, so Escape never rejects the popup and
    // Return never presses a default button.
    case Qt::Key_Enter: event->ignore(); return;
    default: QDialog::keyPressEvent(event);
    }
}

void CUIDlgPopupParentOwner::closeEvent(QCloseEvent* event) {
    if (m_bAllowClose) {
        QDialog::closeEvent(event);
        return;
    }
    // Without CloseDlg every close request, including one from the system, is refused.
    event->ignore();
}

void CUIDlgPopupParentOwner::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    QWindow* w = windowHandle();
    // m_filteredWindow keeps the filter from being installed again when the popup is shown
    // repeatedly on the same native window.
    if (w && w != m_filteredWindow) {
        w->installEventFilter(this);
        m_filteredWindow = w;
    }
    if (m_bModalOverWindowContent) WatchBlockedWindow(true);
}

void CUIDlgPopupParentOwner::hideEvent(QHideEvent* event) {
    WatchBlockedWindow(false);
    QDialog::hideEvent(event);
}

bool CUIDlgPopupParentOwner::eventFilter(QObject* watched, QEvent* event) {
    // Blocked input is consumed. A press there also raises and activates the popup, so it comes to
    // the front.
    if (m_pBlockedWindow && IsBlockedInput(watched, event)) {
        if (event->type() == QEvent::MouseButtonPress) {
            raise();
            activateWindow();
        }
        return true;
    }
    // Past this point only events on the popup's own native window drive the drag. A left press
    // off the controls starts it, moves with the left button held follow the cursor, and the
    // release ends it; each of these is consumed.
    if (watched != m_filteredWindow) return QDialog::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* me = static_cast<QMouseEvent*>(event);
        if (me->button() == Qt::LeftButton && !IsPointOnControl(me->pos())) {
            m_drag.BeginMove(this, me->globalPos());
            return true;
        }
        break;
    }
    case QEvent::MouseMove: {
        auto* me = static_cast<QMouseEvent*>(event);
        if (m_drag.IsFollowing() && (me->buttons() & Qt::LeftButton)) {
            m_drag.Follow(me->globalPos());
            return true;
        }
        break;
    }
    case QEvent::MouseButtonRelease:
        if (m_drag.IsFollowing()) {
            m_drag.End();
            return true;
        }
        break;
    default: break;
    }
    return QDialog::eventFilter(watched, event);
}
