#pragma once
// The device-list page inside a stand-in main window: the live-view manager of the process
// wired to the recording doubles of the manager's own tests, a device-list logic and an alert
// list that record what reaches them, and the real frame-image loader.
#include "devices/frameimg/LogicLoadCameraFrameImg.h"
#include "devices/page/UISetDeviceList.h"
#include "devices/rows/ListWidgetShowDeviceList.h"
#include "devices/rows/ListWidgetItemShowDevice.h"
#include "services/stores/CameraGroupMgr.h"
#include "shell/interface/ILogicDeivceList.h"
#include "shell/interface/IUIAlertMsgList.h"
#include "tests/showmgr/ShowMgrTestSupport.h"
#include "tests/support/WaitFor.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QListWidget>

#include <functional>
#include <memory>

namespace devpage_test {

using namespace showmgr_test;

using omdtest::WaitFor;

// Keeps each request as a readable string in log, with the id appended where there is one;
// pin-code checks are not recorded.
class FakeDeviceLogic : public ILogicDeivceList {
public:
    std::vector<std::string> log;
    void SendGetDeviceList() override { log.push_back("SendGetDeviceList"); }
    void SendCheckPinCode(QString, QString) override {}
    void SendGetDeviceInfo(QString id) override { log.push_back("SendGetDeviceInfo:" + id.toStdString()); }
    void SendIsHavePinCode(QString id) override { log.push_back("SendIsHavePinCode:" + id.toStdString()); }
};

class FakeAlertList : public IUIAlertMsgList {
public:
    STRU_ALERT_FILTER_DEVICE filter;
    void ClearAlertMsgList() override {}
    // Hands back whatever a test stored in filter.
    void GetFilterDeviceId(STRU_ALERT_FILTER_DEVICE* out) override { *out = filter; }
};

class DevicePageFixture : public ::testing::Test {
protected:
    void SetUp() override {
        STRU_VQ_USER_INFO user;
        // Fixed user id, so state kept per user resolves to the same user in every test.
        user.userid = 4321;
        CVQUserInfoMgr::GetInstance()->SetVQUserInfo(user);
        RemoveAllGroups();
        CVQUserInfoMgr::GetInstance()->ClearDevices();
        window = std::make_unique<FakeMainWindow>();
        window->interfaces[IUIVQVideoShowMain::kInterfaceId] = &pane;
        window->interfaces[IUIVQCameraVideoShowMain::kInterfaceId] = &videoMain;
        window->interfaces[IUIMainFrame::kInterfaceId] = &mainFrame;
        window->interfaces[ILogicDeivceList::kInterfaceId] = &logic;
        window->interfaces[IUIAlertMsgList::kInterfaceId] = &alerts;
        loader = std::make_unique<CLogicLoadCameraFrameImg>();
        // Cast so the stored pointer is the loader's interface sub-object, the one a lookup under
        // this id expects.
        window->interfaces[ILogicLoadCameraFrameImg::kInterfaceId] = static_cast<ILogicLoadCameraFrameImg*>(loader.get());
        g_pMainWindow = window.get();
        SetCameraShowViewFactory(&factory);
        SetCameraShowBackend(&backend);
        SetCameraShowUsage(&usage);
        SetLogicTimerSource(&timers);
        g_strPinCode.clear();
        // The backend double is given the process's real live-view manager to act on.
        backend.mgr = Show();
        // Built last, once every interface, hook and the global window are in place.
        page = new CUISetDeviceList(window.get());
        window->interfaces[IUIDeviceList::kInterfaceId] = static_cast<IUIDeviceList*>(page);
        page->setGeometry(0, 0, 195, 584);
        window->resize(195, 584);
    }

    void TearDown() override {
        Show()->CloseAllCameraShow(false);
        // Unregistered before deletion so nothing can look up a dangling page.
        window->interfaces.remove(IUIDeviceList::kInterfaceId);
        delete page;
        page = nullptr;
        // The loader's thread stops before its interface is removed and the object freed.
        loader->StopThread();
        window->interfaces.remove(ILogicLoadCameraFrameImg::kInterfaceId);
        loader.reset();
        backend.mgr = nullptr;
        SetCameraShowViewFactory(nullptr);
        SetCameraShowBackend(nullptr);
        SetCameraShowUsage(nullptr);
        SetLogicTimerSource(nullptr);
        CListWidgetItemShowDevice::SetMenuRunner(nullptr);
        CVQUserInfoMgr::GetInstance()->ClearDevices();
        RemoveAllGroups();
        g_pMainWindow = nullptr;
        // The window goes last because the page and the interface entries above belong to it.
        window.reset();
    }

    static CCameraShowMgr* Show() { return CCameraShowMgr::GetInstance(); }

    static void RemoveAllGroups() {
        QList<STRU_CAMERA_GROUP> groups;
        // Collects the groups first, then deletes each by id.
        CCameraGroupMgr::GetInstance()->GetGroupsByName(QString(), &groups);
        for (const STRU_CAMERA_GROUP& g : groups) CCameraGroupMgr::GetInstance()->DeleteGroup(g.id);
    }

    static STRU_DEVICE_INFO Device(const QString& id, const QString& name, bool pin = false) {
        STRU_DEVICE_INFO device;
        device.uid = id;
        device.name = name;
        device.hasPincode = pin;
        return device;
    }

    // Goes through the pending-then-commit path the program uses. The map is keyed by uid, so a
    // repeated id keeps only its last entry.
    static void SetDevices(const std::vector<STRU_DEVICE_INFO>& devices) {
        DeviceInfoMap map;
        for (const STRU_DEVICE_INFO& d : devices) map[d.uid] = d;
        CVQUserInfoMgr* users = CVQUserInfoMgr::GetInstance();
        // Drops anything staged earlier so only these devices are committed.
        users->ClearPendingDevices();
        users->AddPendingDevices(map);
        users->CommitPendingDevices();
    }

    static int AddGroup(const QString& name, int gridType, const std::vector<QString>& cameras) {
        std::map<int, QString> cells;
        // Cameras fill cells in order: {"A","B"} gives cells {0:"A", 1:"B"}.
        for (size_t i = 0; i < cameras.size(); ++i) cells[int(i)] = cameras[i];
        return CCameraGroupMgr::GetInstance()->AddGroup(name, gridType, cells);
    }

    // The ids of the rows from the top.
    std::vector<std::string> RowIds() const {
        std::vector<std::string> ids;
        QListWidget* list = page->ListWidget();
        for (int i = 0; i < list->count(); ++i)
            if (auto* row = page->RowOf(list->item(i))) ids.push_back(row->GetDeviceId().toStdString());
        return ids;
    }
    QListWidgetItem* ItemOf(const QString& id) const {
        QListWidget* list = page->ListWidget();
        for (int i = 0; i < list->count(); ++i)
            if (auto* row = page->RowOf(list->item(i)); row && row->GetDeviceId() == id) return list->item(i);
        // No row carries that id.
        return nullptr;
    }
    std::string CurrentId() const {
        auto* row = page->RowOf(page->CurrentItem());
        // Empty when there is no current item or it has no device row.
        return row ? row->GetDeviceId().toStdString() : std::string();
    }

    // Owned here and reset explicitly in TearDown, after the page that was built on it is deleted.
    std::unique_ptr<FakeMainWindow> window;
    FakePane pane;
    FakeVideoMain videoMain;
    FakeMainFrame mainFrame;
    FakeDeviceLogic logic;
    FakeAlertList alerts;
    FakeFactory factory;
    FakeBackend backend;
    UsageRecorder usage;
    ManualTimers timers;
    std::unique_ptr<CLogicLoadCameraFrameImg> loader;
    CUISetDeviceList* page = nullptr;
};

}  // namespace devpage_test
