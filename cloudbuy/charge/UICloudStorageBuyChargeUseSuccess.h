#pragma once
// The popup after a service code was redeemed: "服务码兑换成功" with a close button and "现在体验";
// both close it (the purchase window then starts cloud playback of the camera either way).
// GUI thread.
#include "shell/popup/UIDlgPopupParentOwner.h"

namespace Ui {
class CUICloudStorageBuyChargeUseSuccess;
}

class CUICloudStorageBuyChargeUseSuccess : public CUIDlgPopupParentOwner {
    Q_OBJECT
public:
    explicit CUICloudStorageBuyChargeUseSuccess(QWidget* parent = nullptr);
    ~CUICloudStorageBuyChargeUseSuccess() override;

    bool IsPointOnControl(const QPoint& point) override;

public slots:
    void slot_btnClickClose();
    void slot_btnClickToWatch();

private:
    Ui::CUICloudStorageBuyChargeUseSuccess* ui;
};
