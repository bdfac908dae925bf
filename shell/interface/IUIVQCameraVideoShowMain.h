#pragma once
#include "shell/interface/IVQInterface.h"

// The live-view page of the right-hand pane (interface 15).
class IUIVQCameraVideoShowMain : public IVQInterface {
public:
    enum { kInterfaceId = 15 };

    // True while the video pane is full screen.
    virtual bool IsFullScreen() = 0;
    // Enters (true) or leaves (false) full screen.
    virtual void SetFullScreen(bool fullScreen) = 0;

protected:
    ~IUIVQCameraVideoShowMain() = default;
};
