#include "shell/popup/UIDlgPopupParentOwner.h"

#include "shell/common/WidgetHelpers.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWindow>

CUIDlgPopupParentOwner::CUIDlgPopupParentOwner(QWidget* parent, Qt::WindowFlags flags) : QDialog(parent, flags) {}

int CUIDlgPopupParentOwner::ExecCentered() {
    const QRect place = GetCenterShowRect(this);
    if (!place.isEmpty()) setGeometry(place);
    return exec();
}

bool CUIDlgPopupParentOwner::CloseDlg() {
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
        const QPoint p = parent ? parent->mapFrom(const_cast<CUIDlgPopupParentOwner*>(this), point) : point;
        if (c->geometry().contains(p)) return true;
    }
    return false;
}

void CUIDlgPopupParentOwner::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter: event->ignore(); return;
    default: QDialog::keyPressEvent(event);
    }
}

void CUIDlgPopupParentOwner::closeEvent(QCloseEvent* event) {
    if (m_bAllowClose) {
        QDialog::closeEvent(event);
        return;
    }
    event->ignore();
}

void CUIDlgPopupParentOwner::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    QWindow* w = windowHandle();
    if (w && w != m_filteredWindow) {
        w->installEventFilter(this);
        m_filteredWindow = w;
    }
}

bool CUIDlgPopupParentOwner::eventFilter(QObject* watched, QEvent* event) {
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
