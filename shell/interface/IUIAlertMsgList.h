#pragma once
#include "shell/interface/IVQInterface.h"

// The alert list of the side panel (interface 4).
class IUIAlertMsgList : public IVQInterface {
public:
    enum { kInterfaceId = 4 };

    virtual void ClearAlertMsgList() = 0;

protected:
    ~IUIAlertMsgList() = default;
};
