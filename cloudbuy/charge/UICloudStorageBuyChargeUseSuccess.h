#pragma once
// The popup of a redeemed service code, run modally by the purchase window. GUI thread.
//
// Until the popup proper is part of the program it closes as soon as it shows.
#include "shell/popup/UIDlgPopupParentOwner.h"

#include <QTimer>

class CUICloudStorageBuyChargeUseSuccess : public CUIDlgPopupParentOwner {
    Q_OBJECT
public:
    explicit CUICloudStorageBuyChargeUseSuccess(QWidget* parent = nullptr) : CUIDlgPopupParentOwner(parent) {
        QTimer::singleShot(0, this, [this] { CloseDlg(); });
    }
};
