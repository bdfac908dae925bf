// The device-list page end to end: the device list of tools/cloudsim through the real
// device-list logic, online checks and video of tools/camsim through the real camera-session
// adapter, and last frames saved by the real loader and shown as row covers, also by a new
// loader over the same user folder.
#include "app/paths/DataPaths.h"
#include "camera/adapter/PBaseCameraStateMgr.h"
#include "camera/showmgr/AdapterCameraShowBackend.h"
#include "devices/logic/AdapterCameraSessions.h"
#include "devices/logic/DeviceListHooks.h"
#include "devices/logic/LogicDeviceList.h"
#include "tests/devices/DevicePageFixture.h"
#include "tests/support/DemoSimulators.h"

#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>

namespace devpage_test {
namespace {

const QString kFrontDoor = QStringLiteral("DEMO-TNP-000001-ABCDE");
const QString kGarage = QStringLiteral("DEMO-TNP-000004-PQRST");  // offline in the camera data set

class DeviceListCamSim : public DemoSimulatorsSuite<DevicePageFixture> {
protected:
    void SetUp() override {
        DevicePageFixture::SetUp();
        DemoSimulators::SignInDemoUser();
        userId = CVQUserInfoMgr::GetInstance()->GetVQUserInfo().userid;
        engine_ = DemoSimulators::MakeEngine(video_);
        adapter_ = std::make_unique<CPBaseCameraStateMgr>(engine_.get());
        engine_->setHandler(adapter_.get());
        CCameraShowMgr::InstallProvider();
        InstallAdapterCameraShowBackend();
        SetDeviceListCameraSessions(&sessions_);
        deviceLogic_ = std::make_unique<CLogicDeviceList>();
        window->interfaces[ILogicDeivceList::kInterfaceId] = static_cast<ILogicDeivceList*>(deviceLogic_.get());
        loader->Reload(userId);
    }
    void TearDown() override {
        Show()->CloseAllCameraShow(true);
        adapter_->UnInit();
        window->interfaces.remove(ILogicDeivceList::kInterfaceId);
        deviceLogic_.reset();
        SetDeviceListCameraSessions(nullptr);
        SetCameraShowMgrProvider(nullptr);
        DevicePageFixture::TearDown();
        adapter_.reset();
        engine_.reset();
        video_.reset();
    }

    qint64 userId = 0;
    CAdapterCameraSessions sessions_;
    std::unique_ptr<CLogicDeviceList> deviceLogic_;
    std::unique_ptr<pbase::VideoEngine> video_;
    std::unique_ptr<pbase::PBaseImpl> engine_;
    std::unique_ptr<CPBaseCameraStateMgr> adapter_;
};

TEST_F(DeviceListCamSim, SignInListsTheCamerasAndTheirCoversSurviveARestart) {
    // The answers are emitted on the checks' pool threads: collected through a queued
    // connection, on this thread only (a signal spy would record them on the pool threads).
    QList<QList<QVariant>> online;
    QObject collector;
    QObject::connect(adapter_.get(), &CPBaseCameraStateMgr::signal_CheckOnlineRes, &collector,
                     [&online](bool isOnline, const QString& id, int last) { online.append({isOnline, id, last}); },
                     Qt::QueuedConnection);
    deviceLogic_->SendGetDeviceList();
    EXPECT_TRUE(page->IsLoadingAnimationRunning());
    ASSERT_TRUE(WaitFor([&] { return page->RowCount() > 0; }, 30000));
    EXPECT_FALSE(page->IsLoadingAnimationRunning());

    // Every camera of the session has its row, in device-id order, with its name.
    std::vector<std::string> expected;
    for (const auto& entry : *CVQUserInfoMgr::GetInstance()->GetDeviceMap()) {
        expected.push_back(entry.first.toStdString());
        EXPECT_EQ(page->RowById(entry.first)->GetItemType(), 1);
    }
    EXPECT_EQ(RowIds(), expected);
    ASSERT_NE(page->RowById(kFrontDoor), nullptr);
    ASSERT_NE(page->RowById(kGarage), nullptr);

    // Online checks: each result the adapter reports reaches the camera's row; the offline
    // camera shows its mark.
    ASSERT_TRUE(WaitFor([&] { return !page->RowById(kGarage)->findChild<QWidget*>("widget_unline")->isHidden(); },
                        60000));
    // never seen online: the mark without a time
    EXPECT_TRUE(page->RowById(kGarage)->findChild<QLabel*>("label_unlineTime")->isHidden());
    ASSERT_TRUE(WaitFor([&] {
        for (const QList<QVariant>& args : online)
            if (args.at(1).toString() == kFrontDoor) return true;
        return false;
    }));
    omdtest::Settle();
    for (const QList<QVariant>& args : online) {
        CListWidgetItemShowDevice* row = page->RowById(args.at(1).toString());
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->findChild<QWidget*>("widget_unline")->isHidden(), args.at(0).toBool())
            << args.at(1).toString().toStdString();
    }

    // A click opens the camera; its decoded video reaches the view.
    const QImage placeholder = loader->MakeFrameImage(2);
    EXPECT_EQ(page->RowById(kFrontDoor)->GetCoverImage(), placeholder);
    page->slot_itemClicked(ItemOf(kFrontDoor));
    ASSERT_EQ(Show()->GetCurShowID(), kFrontDoor);
    FakePage* view = factory.registry.Page();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(WaitFor([&] { return view->framesShown.load() >= 3; }, 60000));

    // The view's last frame (a real frame from the camera) handed to the loader, as a view does.
    Show()->Lock();
    const QByteArray frame(reinterpret_cast<const char*>(view->lastFrame.data()), int(view->lastFrame.size()));
    Show()->Unlock();
    ASSERT_EQ(frame.size(), 640 * 360 * 3 / 2);
    loader->SaveCameraOneFrame(kFrontDoor, frame, 640, 360, true);
    ASSERT_TRUE(WaitFor([&] { return page->RowById(kFrontDoor)->GetCoverImage() != placeholder; }));
    EXPECT_EQ(page->RowById(kFrontDoor)->GetCoverImage().size(), QSize(174, 98));
    EXPECT_EQ(QImage(GetLastFrameImagePath(userId, kFrontDoor)).size(), QSize(640, 360));
    EXPECT_EQ(QImage(GetLastFrameThumbPath(userId, kFrontDoor)).size(), QSize(174, 98));

    // The refresh button asks the open view for its picture and fetches the list again; the
    // rebuilt row reads its cover from disk and the shown camera is marked again.
    page->findChild<QPushButton*>("pushButton_refresh")->click();
    EXPECT_TRUE(view->log.Has("SaveLastFrame"));
    ASSERT_TRUE(WaitFor([&] { return page->RowById(kFrontDoor) != nullptr; }, 30000));
    ASSERT_TRUE(WaitFor([&] { return page->RowById(kFrontDoor)->GetCoverImage() != placeholder; }));
    EXPECT_EQ(CurrentId(), kFrontDoor.toStdString());
    Show()->CloseAllCameraShow(false);

    // A new loader over the same user folder finds the frame again.
    window->interfaces.remove(ILogicLoadCameraFrameImg::kInterfaceId);
    loader->StopThread();
    loader = std::make_unique<CLogicLoadCameraFrameImg>();
    window->interfaces[ILogicLoadCameraFrameImg::kInterfaceId] = static_cast<ILogicLoadCameraFrameImg*>(loader.get());
    loader->Reload(userId);
    page->FillDeviceList();
    EXPECT_EQ(page->RowById(kFrontDoor)->GetCoverImage(), loader->MakeFrameImage(2));
    ASSERT_TRUE(WaitFor([&] { return page->RowById(kFrontDoor)->GetCoverImage() != loader->MakeFrameImage(2); }));
    EXPECT_TRUE(QFileInfo::exists(GetLastFramesDatPath(userId)));
}

// The TUTK engine has no online check: its cameras are never marked offline by one, neither at
// sign-in nor after the refresh button registers them again (with the check) while the TNP
// cameras around them are checked.
TEST_F(DeviceListCamSim, TutkCamerasKeepTheirStateOverARefresh) {
    const QStringList tutk = {QStringLiteral("DEMOIOTC00000002YZAB"), QStringLiteral("DEMOIOTC00000009HIJK")};
    const QString kitchen = QStringLiteral("TNPDEMO-000007-KLMNO");  // checked after the TUTK cameras
    QList<QString> answered;
    QObject collector;
    QObject::connect(adapter_.get(), &CPBaseCameraStateMgr::signal_CheckOnlineRes, &collector,
                     [&answered](bool, const QString& id, int) { answered.append(id); }, Qt::QueuedConnection);
    deviceLogic_->SendGetDeviceList();
    ASSERT_TRUE(WaitFor([&] { return page->RowCount() > 0; }, 30000));
    // the TUTK cameras are known as such (their TNP information was refused) and registered
    for (const QString& id : tutk)
        ASSERT_TRUE(WaitFor([&] {
            STRU_CAMERA_STATE* state = adapter_->GetCameraStateByDeviceID(id);
            return state && state->m_eP2PType == 1 && adapter_->GetRegisteredP2PType(id.toStdString()) == 1;
        }, 30000)) << id.toStdString();
    ASSERT_TRUE(WaitFor([&] { return answered.contains(kFrontDoor) && answered.contains(kitchen); }, 60000));

    answered.clear();
    page->findChild<QPushButton*>("pushButton_refresh")->click();
    ASSERT_TRUE(WaitFor([&] { return answered.contains(kFrontDoor) && answered.contains(kitchen); }, 60000));
    omdtest::Settle();
    for (const QString& id : tutk) {
        EXPECT_FALSE(answered.contains(id)) << id.toStdString();
        CListWidgetItemShowDevice* row = page->RowById(id);
        ASSERT_NE(row, nullptr) << id.toStdString();
        EXPECT_TRUE(row->findChild<QWidget*>("widget_unline")->isHidden()) << id.toStdString() << " is shown offline";
    }
    // the offline TNP camera still is
    ASSERT_TRUE(WaitFor([&] { return !page->RowById(kGarage)->findChild<QWidget*>("widget_unline")->isHidden(); }, 60000));
}

}  // namespace
}  // namespace devpage_test
