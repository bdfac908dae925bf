#pragma once
// A live-view manager wired to the doubles of ShowMgrTestSupport.h, with helpers to open views
// and to deliver frames the way the adapter's frame path does.
#include "camera/showlogic/CameraShowLogicGroupItem.h"
#include "camera/showlogic/CameraShowLogicOne.h"
#include "tests/showmgr/ShowMgrTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace showmgr_test {

inline std::vector<std::string> g_messages;
inline int RecordMessage(const QString& text, int) {
    g_messages.push_back(text.toStdString());
    return 0;
}

// A view factory that gives grid cells their real logic under mgr; tests make the cells.
class GroupLogicFactory : public ICameraShowViewFactory {
public:
    CCameraShowMgr* mgr = nullptr;
    IUIVQVideoShowOne* CreateShowOne(QWidget*, QWidget**) override { return nullptr; }
    ILogicCameraShowGroupItem* CreateGroupItemLogic() override {
        auto* logic = new CCameraShowLogicGroupItem;
        logic->SetShowMgr(mgr);
        return logic;
    }
    void SetShowItem(const STRU_CAMERASHOW_ITEM& item) override {
        static_cast<CCameraShowLogicGroupItem*>(item.pLogicGroupItem)->SetShowItem(item);
    }
};

class ShowMgrFixture : public ::testing::Test {
protected:
    void SetUp() override {
        window = std::make_unique<FakeMainWindow>();
        window->interfaces[IUIVQVideoShowMain::kInterfaceId] = &pane;
        window->interfaces[IUIVQCameraVideoShowMain::kInterfaceId] = &videoMain;
        window->interfaces[IUIMainFrame::kInterfaceId] = &mainFrame;
        window->interfaces[IUIDeviceList::kInterfaceId] = &deviceList;
        window->interfaces[IUIVQVideoShowAlertMsg::kInterfaceId] = &alert;
        window->interfaces[ILogicCameraShowCloudStorage::kInterfaceId] = &cloud;
        g_pMainWindow = window.get();
        SetCameraShowViewFactory(&factory);
        SetCameraShowBackend(&backend);
        SetCameraShowUsage(&usage);
        SetLogicTimerSource(&timers);
        SetCameraShowMessageBox(&RecordMessage);
        g_messages.clear();
        g_strPinCode.clear();
        g_strPinCodeDeviceId.clear();
        g_bCloudStorageFromLive = false;
        CVQUserInfoMgr::GetInstance()->ClearDevices();
        mgr = std::make_unique<CCameraShowMgr>();
        backend.mgr = mgr.get();
    }

    void TearDown() override {
        mgr.reset();
        omdtest::Settle();
        backend.mgr = nullptr;
        SetCameraShowViewFactory(nullptr);
        SetCameraShowBackend(nullptr);
        SetCameraShowUsage(nullptr);
        SetLogicTimerSource(nullptr);
        SetCameraShowMessageBox(nullptr);
        CVQUserInfoMgr::GetInstance()->ClearDevices();
        g_pMainWindow = nullptr;
    }

    // Puts cameras into the user's device list (replacing it).
    void SetDevices(const std::vector<STRU_DEVICE_INFO>& devices) {
        DeviceInfoMap map;
        for (const STRU_DEVICE_INFO& device : devices) map[device.uid] = device;
        CVQUserInfoMgr* users = CVQUserInfoMgr::GetInstance();
        users->ClearPendingDevices();
        users->AddPendingDevices(map);
        users->CommitPendingDevices();
    }
    // Puts the cameras into the device list and opens them as a 2x2 group of that id (order
    // keys 0, 1, ...).
    void OpenGroup(const std::vector<STRU_DEVICE_INFO>& devices, int groupId) {
        SetDevices(devices);
        STRU_CAMERA_GROUP group;
        group.id = groupId;
        group.gridType = 0;
        int key = 0;
        for (const auto& d : devices) group.cameras[key++] = d.uid;
        mgr->OpenCameraShowGroup(QString::number(groupId), group);
    }
    static STRU_DEVICE_INFO Device(const QString& id, const std::function<void(STRU_DEVICE_INFO&)>& change = {}) {
        STRU_DEVICE_INFO device;
        device.uid = id;
        device.name = id;
        if (change) change(device);
        return device;
    }

    STRU_CAMERASHOW_ITEM Item(const QString& id) {
        STRU_CAMERASHOW_ITEM item;
        mgr->FindCameraShowItem(id, &item);
        return item;
    }
    ILogicCameraShowOne* Logic(const QString& id) { return Item(id).pLogicOne; }
    CCameraShowLogicOne* One(const QString& id) { return static_cast<CCameraShowLogicOne*>(Logic(id)); }
    // Whether the logic's timer of that id runs at the timer source; firing it delivers its event.
    bool Running(int timerId) const { return timerId != 0 && timers.running.count(timerId) == 1; }
    bool Fire(int timerId) {
        auto it = timers.running.find(timerId);
        if (timerId == 0 || it == timers.running.end()) return false;
        QTimerEvent event(timerId);
        QCoreApplication::sendEvent(it->second.owner, &event);
        return true;
    }
    IPBaseAdpaterCameraCallBack* Callback(const QString& id) { return Item(id).pCallBack; }
    FakePage* Page() { return factory.registry.Page(); }

    // The adapter's frame path: under the manager's lock, find the view by engine id and hand it
    // the frame. False when no view has that engine id.
    bool DeliverFrame(CCameraShowMgr* manager, pbase::PBVideoFrame* frame) {
        manager->Lock();
        STRU_CAMERASHOW_ITEM item;
        const bool found = manager->FindCameraShowItemByPBaseID(frame->cameraID, &item);
        if (found && item.pCallBack) item.pCallBack->OnVideoFrame(frame);
        manager->Unlock();
        return found;
    }
    bool Deliver(const QString& id, int width = 64, int height = 48, bool live = true, uint8_t session = 0,
                 uint32_t timestamp = 1700000000, int runMode = 0, int bytes = 1024) {
        auto frame = MakeFrame("PB-" + id.toStdString(), width, height, live, session, timestamp, runMode, bytes);
        bool found = false;
        // On a thread of its own, as the engine's decode thread does.
        std::thread decoder([&] { found = DeliverFrame(mgr.get(), frame.get()); });
        decoder.join();
        omdtest::Settle();
        return found;
    }

    std::unique_ptr<FakeMainWindow> window;
    FakePane pane;
    FakeVideoMain videoMain;
    FakeMainFrame mainFrame;
    FakeDeviceList deviceList;
    FakeAlert alert;
    FakeCloud cloud;
    FakeFactory factory;
    FakeBackend backend;
    UsageRecorder usage;
    ManualTimers timers;
    std::unique_ptr<CCameraShowMgr> mgr;
};

}  // namespace showmgr_test
