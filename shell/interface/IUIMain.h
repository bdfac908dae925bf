#pragma once
#include "shell/interface/IVQInterface.h"

class QWidget;

// The main window's own interface (interface 13).
class IUIMain : public IVQInterface {
public:
    enum { kInterfaceId = 13 };

    // The main window.
    virtual QWidget* GetMainWidget() = 0;

protected:
    ~IUIMain() = default;
};
