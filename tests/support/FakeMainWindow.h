#pragma once
// A main window for tests: the interface lookup by number over a table the test fills, and
// the process's main window while it lives. FakeMainUi is the main window's own interface
// (number 13) with nothing behind it; a test overrides what it watches.
#include "app/GlobalApplication.h"
#include "shell/interface/IUIMain.h"
#include "shell/interface/IVQInterface.h"

#include <QMap>
#include <QWidget>

namespace omdtest {

class FakeMainWindow : public QWidget, public IVQInterfaceMgr {
public:
    FakeMainWindow() { g_pMainWindow = this; }
    ~FakeMainWindow() override {
        if (g_pMainWindow == this) g_pMainWindow = nullptr;
    }
    IVQInterface* GetInterface(int id) override { return interfaces.value(id, nullptr); }

    // Registers an object under its interface's number.
    template <class I>
    void Add(I* object) {
        interfaces[I::kInterfaceId] = object;
    }

    QMap<int, IVQInterface*> interfaces;
};

class FakeMainUi : public IUIMain {
public:
    explicit FakeMainUi(QWidget* window = nullptr) : m_window(window) {}
    void ShowPage(int page) override { m_page = page; }
    int GetCurrentPage() override { return m_page; }
    void ReservedOperation() override {}
    void OnLoginSuccess() override {}
    void OnLogout() override {}
    QWidget* GetMainWidget() override { return m_window; }
    void ShowMainTitleAd() override {}
    void ShowAdOnceAfterLogin() override {}
    bool IsMainWindowShown() override { return true; }

protected:
    QWidget* m_window;
    int m_page = 1;
};

}  // namespace omdtest
