#pragma once
#include "shell/interface/IVQInterface.h"

// The right-hand pane of the main frame (interface 14).
class IUIVQVideoShowMain : public IVQInterface {
public:
    enum { kInterfaceId = 14 };

    // 0 the welcome page.
    virtual int GetPage() = 0;
    virtual void SetPage(int page) = 0;

protected:
    ~IUIVQVideoShowMain() = default;
};
