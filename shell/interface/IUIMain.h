#pragma once
#include "shell/interface/IVQInterface.h"

class QWidget;

// The main window's own interface (interface 13).
class IUIMain : public IVQInterface {
public:
    enum { kInterfaceId = 13 };

    // 0 the login page, 1 the main frame; other values change nothing.
    virtual void ShowPage(int page) = 0;
    // 1 while the main frame is shown, else 0.
    virtual int GetCurrentPage() = 0;
    // Does nothing.
    virtual void ReservedOperation() = 0;
    // The steps after a successful sign-in; the session is filled and page 1 shown.
    virtual void OnLoginSuccess() = 0;
    // The sign-out teardown; back on the login page. Does not ask the user.
    virtual void OnLogout() = 0;
    // The main window.
    virtual QWidget* GetMainWidget() = 0;
    // Shows the title-bar advertisement when the main frame is shown and one is ready.
    virtual void ShowMainTitleAd() = 0;
    // The once-after-sign-in advertisement, only over the welcome page of the right pane.
    virtual void ShowAdOnceAfterLogin() = 0;
    // True between the window being shown and hidden (minimised counts as hidden).
    virtual bool IsMainWindowShown() = 0;

protected:
    ~IUIMain() = default;
};
