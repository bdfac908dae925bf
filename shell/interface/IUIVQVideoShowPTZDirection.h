#pragma once
#include "shell/interface/IVQInterface.h"

// The pan-tilt pad of the single-camera page, reached as child 2 of that page while it is open.
class IUIVQVideoShowPTZDirection : public IVQInterface {
public:
    // direction 1 up, 2 down, 3 left, 4 right.
    virtual void SetDirectionDown(bool pressed, int direction) = 0;
    // The user is holding a direction down.
    virtual bool IsDirectionDown() = 0;

protected:
    ~IUIVQVideoShowPTZDirection() = default;
};
