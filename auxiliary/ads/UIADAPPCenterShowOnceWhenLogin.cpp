/*
 * Runs the after-sign-in popup of position 2. The showing is reported to analytics only when the
 * base load succeeds. A picture press is reported before the link opens. The popup closes by its
 * button or when its own timer fires.
 */
#include "auxiliary/ads/UIADAPPCenterShowOnceWhenLogin.h"

#include "services/analytics/VQClientDAMgr.h"

#include <QPushButton>
#include <QTimerEvent>

namespace {
constexpr int kShowMs = 5000;
}  // namespace

CUIADAPPCenterShowOnceWhenLogin::CUIADAPPCenterShowOnceWhenLogin(QWidget* parent) : CUIADPopup(2, parent) {
    connect(CloseButton(), &QPushButton::clicked, this, &CUIADAPPCenterShowOnceWhenLogin::slot_btnClickClose);
    // The timer is counted from construction, not from showing; a precise timer keeps the close
    // near 5000 ms.
    m_nCloseTimer = startTimer(kShowMs, Qt::PreciseTimer);
}

bool CUIADAPPCenterShowOnceWhenLogin::LoadAD() {
    if (!CUIADPopup::LoadAD()) return false;
    CVQClientDAMgr::GetInstance()->SendEventWithParam("ShowADUI", "position", "ShowOnceAfterLogin", QString());
    return true;
}

void CUIADAPPCenterShowOnceWhenLogin::slot_btnClickClose() { CloseDlg(); }

void CUIADAPPCenterShowOnceWhenLogin::OnPictureClicked() {
    CVQClientDAMgr::GetInstance()->SendEvent("btnClickADShowOnceAfterLogin", QString());
    OpenLink();
}

void CUIADAPPCenterShowOnceWhenLogin::timerEvent(QTimerEvent* event) {
    // Other timers, such as the base popup's, are passed on untouched.
    if (event->timerId() != m_nCloseTimer) {
        CUIADPopup::timerEvent(event);
        return;
    }
    // The timer is killed so it fires once; the zeroed id then matches no later event.
    killTimer(m_nCloseTimer);
    m_nCloseTimer = 0;
    CloseDlg();
}
