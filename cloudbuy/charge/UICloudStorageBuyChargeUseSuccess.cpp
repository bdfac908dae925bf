/*
 * Shows the frameless, window-modal popup that follows a redeemed code. Both buttons simply close
 * it, and IsPointOnControl tells the popup base whether a point lies on either button.
 */
#include "cloudbuy/charge/UICloudStorageBuyChargeUseSuccess.h"

#include "cloudbuy/CloudBuyResources.h"
#include "ui_UICloudStorageBuyChargeUseSuccess.h"

CUICloudStorageBuyChargeUseSuccess::CUICloudStorageBuyChargeUseSuccess(QWidget* parent)
    : CUIDlgPopupParentOwner(parent, Qt::Dialog | Qt::FramelessWindowHint), ui(new Ui::CUICloudStorageBuyChargeUseSuccess) {
    InitCloudBuyResources();
    ui->setupUi(this);
    // Window-modal: it blocks input only to its parent's window while open.
    setWindowModality(Qt::WindowModal);
    setAttribute(Qt::WA_TranslucentBackground);
    connect(ui->pushButton_close, &QPushButton::clicked, this, &CUICloudStorageBuyChargeUseSuccess::slot_btnClickClose);
    connect(ui->pushButton_towatch, &QPushButton::clicked, this,
            &CUICloudStorageBuyChargeUseSuccess::slot_btnClickToWatch);
}

CUICloudStorageBuyChargeUseSuccess::~CUICloudStorageBuyChargeUseSuccess() { delete ui; }

bool CUICloudStorageBuyChargeUseSuccess::IsPointOnControl(const QPoint& point) {
    return IsPointOnAnyOf(point, {ui->pushButton_close, ui->pushButton_towatch});
}

void CUICloudStorageBuyChargeUseSuccess::slot_btnClickClose() { CloseDlg(); }

// Closes exactly like the close button; any further step is left to whoever opened the popup.
void CUICloudStorageBuyChargeUseSuccess::slot_btnClickToWatch() { CloseDlg(); }
