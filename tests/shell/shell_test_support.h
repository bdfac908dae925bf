#pragma once
// Helpers shared by the shell tests: a recorder of the main window's service calls, a
// private data root, and the message-box answering helper.

#include "app/GlobalApplication.h"
#include "camera/showmgr/ICameraShowMgr.h"
#include "shell/MainWindowServices.h"
#include "shell/VQClient.h"
#include "shell/interface/IUIMain.h"
#include "shell/popup/VQCommonShowDlg.h"
#include "tests/support/FakeMainWindow.h"
#include "tests/support/TestMain.h"
#include "tests/support/WaitFor.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest/QTest>

#include <functional>

#include <gtest/gtest.h>

// Records the calls of the main window into the services and the live-view manager;
// installs itself as both while it lives.
class CRecordingServices : public CMainWindowServices, public ICameraShowMgr {
public:
    CRecordingServices() {
        Current() = this;
        SetMainWindowServices(this);
        SetCameraShowMgrProvider(&Provide);
    }
    ~CRecordingServices() override {
        if (Current() == this) {
            Current() = nullptr;
            SetMainWindowServices(nullptr);
            SetCameraShowMgrProvider(nullptr);
        }
    }
    // Makes this recorder the installed one again.
    void Install() {
        Current() = this;
        SetMainWindowServices(this);
        SetCameraShowMgrProvider(&Provide);
    }
    static CRecordingServices*& Current() {
        static CRecordingServices* current = nullptr;
        return current;
    }
    static ICameraShowMgr* Provide() { return Current(); }

    QStringList log;
    qint64 userId = 0;
    int loginType = 0;
    std::function<bool()> canClose;

    bool CanCloseCameraShow() override {
        log << "CanCloseCameraShow";
        return canClose ? canClose() : true;
    }
    void CloseAllCameraShow(bool byUser) override { log << QString("CloseAllCameraShow(%1)").arg(byUser); }
    void CloseAllOnAppExit() override { log << "CloseAllOnAppExit"; }
    void SetMainWindowHidden(bool hidden) override { log << QString("SetMainWindowHidden(%1)").arg(hidden); }
    void SuspendAllCameraShow() override { log << "SuspendAllCameraShow"; }
    void NotifyUserActivity(bool fromMouse) override { log << QString("NotifyUserActivity(%1)").arg(fromMouse); }
    void DealKeyPress(int, bool) override {}
    void DealMouseMove(int, int) override {}
    void ToggleInfoOverlay() override {}
    void UnInitCameraStates() override { log << "UnInitCameraStates"; }
    qint64 GetUserId() override { return userId; }
    int GetLoginType() override { return loginType; }
    void ClearSession() override { log << "ClearSession"; }
    void LoadUserGroups() override { log << "LoadUserGroups"; }
    void LoadAndResumeDownloads(qint64 id) override { log << QString("LoadAndResumeDownloads(%1)").arg(id); }
    void SaveAndStopDownloads() override { log << "SaveAndStopDownloads"; }
    void LoadLastTipBuyUser() override { log << "LoadLastTipBuyUser"; }
    void ClearTitleAd(QWidget*) override { log << "ClearTitleAd"; }
    void AttachCloudPlaybackWatchUI() override { log << "AttachCloudPlaybackWatchUI"; }
    void SendUsage(EShellUsage usage) override { log << QString("usage %1").arg(static_cast<int>(usage)); }

    static QString Usage(EShellUsage usage) { return QString("usage %1").arg(static_cast<int>(usage)); }

    // Only the entries that name one of the given calls, in order.
    QStringList Only(const QStringList& names) const {
        QStringList out;
        for (const QString& e : log)
            for (const QString& n : names)
                if (e.startsWith(n)) out << e;
        return out;
    }
};

// (The QTRY_ macros of QtTest only return from the function on failure, which a gtest
// test would not notice.)
using omdtest::WaitFor;

// Clicks a button of the next message box that opens (by object name), once it is shown.
inline void AnswerNextMessageBox(const char* buttonName, QString* seenText = nullptr,
                                 std::function<void(CVQCommonShowDlg*)> onShown = nullptr) {
    auto* timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, buttonName, seenText, onShown] {
        auto* dlg = qobject_cast<CVQCommonShowDlg*>(QApplication::activeModalWidget());
        if (!dlg || !dlg->isVisible()) return;
        timer->stop();
        timer->deleteLater();
        if (seenText) {
            for (QLabel* l : dlg->findChildren<QLabel*>())
                if (l->objectName() == "label") *seenText = l->text();
        }
        if (onShown) onShown(dlg);
        auto* button = dlg->findChild<QPushButton*>(buttonName);
        if (button) QTest::mouseClick(button, Qt::LeftButton);
    });
    timer->start();
}

// A shown main window, published as the program's main window, over recorded services.
class ShownMainWindowTest : public ::testing::Test {
protected:
    void SetUp() override { OpenWindow(); }
    void TearDown() override {
        g_pMainWindow = nullptr;
        delete window;
        window = nullptr;
        SetMainWindowServices(nullptr);
    }
    // Builds the window, publishes and initialises it, and shows it (at `at` when given).
    void OpenWindow(const QPoint* at = nullptr) {
        services.Install();
        window = new VQClient;
        g_pMainWindow = window;
        window->Init();
        if (at) window->move(*at);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    }
    IUIMain* Main() { return QueryInterface<IUIMain>(GetInterfaceMgr()); }

    CRecordingServices services;
    VQClient* window = nullptr;
};
