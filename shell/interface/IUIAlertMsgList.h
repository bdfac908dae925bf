#pragma once
#include "shell/interface/IVQInterface.h"

// The alert list of the side panel (interface 4).
class IUIAlertMsgList : public IVQInterface {
public:
    enum { kInterfaceId = 4 };

    virtual void ClearAlertMsgList() = 0;
    // With false: the alert list page is visible; with true: visible and with a current alert.
    // False by default.
    virtual bool HasCurrentAlertMsg(bool needSelection) {
        (void)needSelection;
        return false;
    }
    // Shows the alert list page (or its page for an account without cameras). Nothing by default.
    virtual void ShowAlertMsgPage() {}

protected:
    ~IUIAlertMsgList() = default;
};
