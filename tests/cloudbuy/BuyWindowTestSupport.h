#pragma once
// A purchase page for tests: the pane's purchase host under a stand-in of the right-hand pane
// (interface 14), a main window whose lookup finds the current purchase window (22), doubles of
// the cloud playback logic (19) and the cloud list (21), and an answerer of the window's modal
// messages that records what they said.
#include "liveview/pane/UICloudStorageBuyMain.h"
#include "shell/interface/ILogicCameraShowCloudStorage.h"
#include "shell/interface/IUICloudStorageList.h"
#include "shell/interface/IUIVQVideoShowMain.h"
#include "shell/popup/VQCommonShowDlg.h"
#include "services/session/DeviceInfo.h"
#include "tests/support/FakeMainWindow.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QStringList>
#include <QTimer>

// The pane: page 4 creates the purchase window, leaving it (or choosing it again) releases it.
class BuyPaneDouble : public IUIVQVideoShowMain {
public:
    CUICloudStorageBuyMain host;
    int page = 0;
    QList<int> pages;

    QWidget* GetWidget() override { return &host; }
    void SetPage(int p) override {
        pages << p;
        if (page == PageCloudBuy) host.ReleaseBuyWidget();
        if (p == PageCloudBuy) host.CreateBuyWidget();
        page = p;
    }
    int GetPage() override { return page; }
    void SetFullScreen(bool) override {}
    bool IsFullScreen() override { return false; }
};

class CloudPlayDouble : public ILogicCameraShowCloudStorage {
public:
    QStringList started;
    void OnCheckPinCodeResult(QString, bool, bool, int) override {}
    void StopCloudPlay() override {}
    void UpdateServiceState(QString, int, QString) override {}
    void StartForDevice(const STRU_DEVICE_INFO& device, bool fromLiveView) override {
        started << QString("%1 %2").arg(device.uid).arg(fromLiveView);
    }
};

class CloudListDouble : public IUICloudStorageList {
public:
    QStringList refreshed;
    void RequestCloudDeviceList() override {}
    void RefreshIfVisible(const QString& deviceId) override { refreshed << deviceId; }
};

class BuyMainWindow : public omdtest::FakeMainWindow {
public:
    BuyPaneDouble pane;
    CloudPlayDouble cloud;
    CloudListDouble list;
    BuyMainWindow() {
        Add<IUIVQVideoShowMain>(&pane);
        Add<ILogicCameraShowCloudStorage>(&cloud);
        Add<IUICloudStorageList>(&list);
    }
    IVQInterface* GetInterface(int id) override {
        if (id == 22) return pane.host.GetInterface(id);
        return FakeMainWindow::GetInterface(id);
    }
    CUICloudStorageBuy* Window() const { return pane.host.BuyWidget(); }
};

// Answers every common message box that opens while it lives: records "text|ok text" and
// presses OK, or Cancel while cancel is set.
class MessageAnswerer : public QObject {
public:
    QStringList messages;
    bool cancel = false;
    MessageAnswerer() {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, this, [this] {
            auto* dlg = qobject_cast<CVQCommonShowDlg*>(QApplication::activeModalWidget());
            if (!dlg || dlg->property("answered").toBool()) return;
            dlg->setProperty("answered", true);
            auto* label = dlg->findChild<QLabel*>("label");
            auto* ok = dlg->findChild<QPushButton*>("pushButton_OK");
            messages << QString("%1|%2").arg(label ? label->text() : QString(), ok ? ok->text() : QString());
            auto* button = dlg->findChild<QPushButton*>(cancel ? "pushButton_Cancel" : "pushButton_OK");
            if (button) button->click();
        });
        timer_.start();
    }

private:
    QTimer timer_;
};
