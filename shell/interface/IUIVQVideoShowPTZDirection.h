#pragma once
#include "shell/interface/IVQInterface.h"

// The pan-tilt pad of the single view (its child 2 while the pad is open).
class IUIVQVideoShowPTZDirection : public IVQInterface {
public:
    // The user is holding a direction down.
    virtual bool IsDirectionDown() = 0;

protected:
    ~IUIVQVideoShowPTZDirection() = default;
};
