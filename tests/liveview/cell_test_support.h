#pragma once
// Real grid cells and their real logics opened through a live-view manager with the test
// doubles of the manager's suite (adapter, usage, timers fired by the test, live-view page)
// and of the live view's suite (device-list logic, frame images).
#include "camera/showlogic/CameraShowLogicGroupItem.h"
#include "liveview/cell/CameraShowGroupItem.h"
#include "liveview/cell/CameraShowGroupWidgets.h"
#include "liveview/cell/GroupCellShowMgr.h"
#include "liveview/cell/VideoShowFailWidgetGroupItem.h"
#include "tests/liveview/liveview_test_support.h"
#include "tests/showmgr/ShowMgrFixture.h"

#include "camera/render/UICameraShowWidget.h"
#include "liveview/overlay/CameraShowFailPages.h"
#include "liveview/pin/UIPinCodeInputWidget.h"
#include "liveview/tips/UICameraShowTips.h"
#include "shell/chrome/FramelessChrome.h"

#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>

namespace cell_test {

using namespace showmgr_test;

// Records the pan-tilt commands as well.
class PtzBackend : public FakeBackend {
public:
    void ctrlPTZDirection(QString deviceId, int direction) override {
        log.Add("PTZ:" + S(deviceId) + ":" + std::to_string(direction));
    }
    void stopCtrlPTZDirection(QString deviceId) override { log.Add("PTZStop:" + S(deviceId)); }
};

// Records the last frames handed over.
class SavingFrameImages : public CFakeFrameImages {
public:
    void SaveCameraOneFrame(QString id, QByteArray bytes, int w, int h, bool yuv) override {
        saved << QString("%1:%2:%3x%4:%5").arg(id).arg(bytes.size()).arg(w).arg(h).arg(yuv);
    }
    QStringList saved;
};

class CellFactory : public GroupLogicFactory {
public:
    std::map<QString, CCameraShowGroupItem*> cells;
    IUIVQVideoShowGroupItem* CreateGroupItem(QWidget* parent) override { return new CCameraShowGroupItem(parent); }
    void SetShowItem(const STRU_CAMERASHOW_ITEM& item) override {
        GroupLogicFactory::SetShowItem(item);
        auto* cell = static_cast<CCameraShowGroupItem*>(item.pShowGroupItem);
        cell->SetCameraShowParam(item);
        cells[item.pParam->deviceId] = cell;
    }
};

class CellFixture : public ShowMgrFixture {
protected:
    void SetUp() override {
        ShowMgrFixture::SetUp();
        window->interfaces[ILogicDeivceList::kInterfaceId] = &deviceListLogic;
        window->interfaces[ILogicLoadCameraFrameImg::kInterfaceId] = &frames;
        SetPinCodeErrorStore(&pinStore);
        cellFactory.mgr = mgr.get();
        SetCameraShowViewFactory(&cellFactory);
        SetCameraShowBackend(&ptzBackend);
        ptzBackend.mgr = mgr.get();
        SetGroupCellShowMgr(mgr.get());
        pane.page = 1;
    }
    void TearDown() override {
        mgr->CloseAllCameraShow(true);
        SetGroupCellShowMgr(nullptr);
        SetPinCodeErrorStore(nullptr);
        ptzBackend.mgr = nullptr;
        ShowMgrFixture::TearDown();
    }
    // Opens a group of the given cameras (order keys 0, 1, ...).
    void OpenGroup(const std::vector<STRU_DEVICE_INFO>& devices) { ShowMgrFixture::OpenGroup(devices, 5); }
    CCameraShowGroupItem* Cell(const QString& id) { return cellFactory.cells[id]; }
    CCameraShowLogicGroupItem* CellLogic(const QString& id) {
        return static_cast<CCameraShowLogicGroupItem*>(Item(id).pLogicGroupItem);
    }
    // Delivers a frame of one colour (I420 planes) on a thread of its own.
    bool DeliverSolid(const QString& id, int w, int h, uint8_t y, uint8_t u, uint8_t v) {
        auto frame = MakeFrame("PB-" + id.toStdString(), w, h);
        std::vector<unsigned char> i420(static_cast<size_t>(w * h * 3 / 2));
        std::fill(i420.begin(), i420.begin() + w * h, y);
        std::fill(i420.begin() + w * h, i420.begin() + w * h * 5 / 4, u);
        std::fill(i420.begin() + w * h * 5 / 4, i420.end(), v);
        frame->setVideoData(i420.data(), static_cast<int>(i420.size()));
        bool found = false;
        std::thread decoder([&] { found = DeliverFrame(mgr.get(), frame.get()); });
        decoder.join();
        omdtest::Settle();
        return found;
    }
    static QString PageText(CVideoShowFailWidgetGroupItem* overlay, int page) {
        QWidget* w = overlay->StatePage(page);
        if (!w) return QString();
        for (QLabel* label : w->findChildren<QLabel*>())
            if (label->objectName() == "label_4" || label->objectName() == "label_5" || label->objectName() == "label_7" ||
                label->objectName() == "label_pincode_msg")
                return label->text();
        return QString();
    }
    // Sends an enter event, as the mouse entering the cell does.
    static void Enter(QWidget* w) {
        QEvent enter(QEvent::Enter);
        QCoreApplication::sendEvent(w, &enter);
    }

    CFakeDeviceList deviceListLogic;
    SavingFrameImages frames;
    CMemoryPinCodeErrorStore pinStore;
    CellFactory cellFactory;
    PtzBackend ptzBackend;
};

}  // namespace cell_test
