#pragma once
// A main window that does nothing, shows page 1 and is shown: a base for test doubles that care
// about a few calls.
#include "shell/interface/IUIMain.h"

class NullUIMain : public IUIMain {
public:
    void ShowPage(int) override {}
    int GetCurrentPage() override { return 1; }
    void ReservedOperation() override {}
    void OnLoginSuccess() override {}
    void OnLogout() override {}
    QWidget* GetMainWidget() override { return nullptr; }
    void ShowMainTitleAd() override {}
    void ShowAdOnceAfterLogin() override {}
    bool IsMainWindowShown() override { return true; }
};
