/*
 * Builds the position 1 advertisement popup, which is deleted on close. Its close button and a
 * dropped picture both emit signal_closeMe; a picture press logs an analytics event and opens the
 * link.
 */
#include "auxiliary/ads/UIADVideoPauseDlg.h"

#include "services/analytics/VQClientDAMgr.h"

#include <QPushButton>

CUIADVideoPauseDlg::CUIADVideoPauseDlg(QWidget* parent) : CUIADPopup(1, parent) {
    setAttribute(Qt::WA_DeleteOnClose);
    connect(CloseButton(), &QPushButton::clicked, this, &CUIADVideoPauseDlg::slot_btnClickClose);
}

void CUIADVideoPauseDlg::slot_btnClickClose() {
    // The event is logged before the owner is asked to close the popup.
    CVQClientDAMgr::GetInstance()->AddEventResult("btnClickADCloseVideoPause", true);
    emit signal_closeMe();
}

void CUIADVideoPauseDlg::OnPictureClicked() {
    CVQClientDAMgr::GetInstance()->AddEventResult("btnClickADVideoPause", true);
    OpenLink();
}
