#pragma once
#include "shell/interface/IVQInterface.h"

// The alert-video page of the right pane (interface 16).
class IUIVQVideoShowAlertMsg : public IVQInterface {
public:
    enum { kInterfaceId = 16 };

    virtual void ClearAlertMsg() = 0;

protected:
    ~IUIVQVideoShowAlertMsg() = default;
};
