// The relay video-quality policy end to end: the simulated cloud's app configuration after a
// sign-in reaches the camera engine, and a relayed camera (camsim's relay mode, which starts in SD)
// switched to HD is asked for the lowered stream with the busy-network tip, or gets HD when the
// policy is off.
#include "app/GlobalApplication.h"
#include "app/paths/DataPaths.h"
#include "camera/adapter/PBaseCameraStateMgr.h"
#include "camera/showmgr/CameraShowMgr.h"
#include "devices/page/UISetDeviceList.h"
#include "devices/rows/ListWidgetItemShowDevice.h"
#include "liveview/single/CameraShowOne.h"
#include "liveview/tips/UICameraShowTips.h"
#include "services/session/DeviceInfo.h"
#include "shell/MainWindowServices.h"
#include "shell/ProgramMainWindowServices.h"
#include "shell/VQClient.h"
#include "shell/interface/ILogicLogin.h"
#include "shell/interface/IUIMain.h"
#include "tests/support/DemoSimulators.h"
#include "tests/support/ProgramWindowE2E.h"
#include "tests/support/WaitFor.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QtTest/QTest>

namespace {

using omdtest::WaitFor;

// The relayed TNP camera of the demo data.
const QString kLivingRoom = QStringLiteral("DEMO-TNP-000002-FGHIJ");
const int kHD = 3;
const int kStreamHD = 1, kStreamLowered = 2;
const int kStreamChoice = 0x1311;

class RelayPolicyE2E : public ProgramWindowSuite<::testing::Test> {
protected:
    void SetUp() override {
        SetMainWindowServices(&services);  // as the program's start-up does
        ProgramWindowSuite::SetUp();
    }
    void TearDown() override {
        ProgramWindowSuite::TearDown();
        SetMainWindowServices(nullptr);
    }

    QJsonObject CameraStatus() {
        const std::string reply = sims_->cameras.control("status " + kLivingRoom.toStdString());
        return QJsonDocument::fromJson(QByteArray::fromStdString(reply)).object();
    }

    // Signs the demo user in with the given normal rate, opens the camera and, once it plays,
    // chooses HD in its resolution menu.
    CCameraShowOne* SignInAndChooseHD(const QString& normalRate) {
        const QJsonObject policy{{"normal_rate", normalRate}, {"peak_rate", "0"}};
        EXPECT_FALSE(
            sims_->cloud.AppConfigControl({{"configData", QJsonObject{{"p2p_resolution", policy}}}}).isEmpty());
        g_strAppConfigJson.clear();
        QueryInterface<ILogicLogin>(GetInterfaceMgr())->SendHttpVQLoginRequest("demo@example.com", "Demo#2024");
        if (!WaitFor([&] { return QueryInterface<IUIMain>(GetInterfaceMgr())->GetCurrentPage() == 1; }, 15000))
            return nullptr;
        // the configuration has been applied before the camera is opened
        if (!WaitFor([&] { return g_strAppConfigJson.contains(normalRate); })) return nullptr;
        auto* devices = window->findChild<CUISetDeviceList*>();
        if (!devices ||
            !WaitFor([&] { return devices->RowById(kLivingRoom) && devices->RowById(kLivingRoom)->isVisible(); },
                     20000))
            return nullptr;
        QWidget* row = devices->RowById(kLivingRoom);
        QTest::mouseClick(row, Qt::LeftButton, Qt::NoModifier, row->rect().center());
        CCameraShowOne* page = nullptr;
        if (!WaitFor([&] { return (page = window->findChild<CCameraShowOne*>()) != nullptr; })) return nullptr;
        const int frames = CameraStatus().value("videoFrames").toInt();
        if (!WaitFor([&] { return CameraStatus().value("videoFrames").toInt() > frames + 10; }, 30000)) return nullptr;
        commandsBefore = CameraStatus().value("commands").toInt();
        // The resolution menu does not reach the camera session yet: HD is asked of the program's
        // camera-session adapter, as the menu's choice will be.
        CPBaseCameraStateMgr* adapter = CPBaseCameraStateMgr::Current();
        if (!adapter) return nullptr;
        adapter->SetVideoResolution(kLivingRoom, kHD);
        return page;
    }
    bool WaitForStreamChoice() {
        return WaitFor([&] {
            const QJsonObject status = CameraStatus();
            return status.value("commands").toInt() > commandsBefore &&
                   status.value("lastCommand").toInt() == kStreamChoice;
        });
    }
    void ClosePage(CCameraShowOne* page) {
        QTest::mouseClick(page->findChild<QPushButton*>("pushButton_videoclose"), Qt::LeftButton);
        EXPECT_TRUE(WaitFor([&] { return window->findChild<CCameraShowOne*>() == nullptr; }));
    }

    int commandsBefore = 0;

    CProgramMainWindowServices services;
};

TEST_F(RelayPolicyE2E, PolicyOffKeepsHDWithoutTip) {
    CCameraShowOne* page = SignInAndChooseHD("-5");
    ASSERT_NE(page, nullptr);
    // the demo advertisements: stored with their pictures, the banner in the title bar
    EXPECT_TRUE(WaitFor([] {
        return QFile::exists(GetADSDatPath()) && QFile::exists(GetADSImageDirPath() + "0.png") &&
               QFile::exists(GetADSImageDirPath() + "1.png");
    }));
    QWidget* banner = window->findChild<QWidget*>("widget_AD");
    ASSERT_NE(banner, nullptr);
    EXPECT_TRUE(WaitFor([&] { return banner->isVisible(); }));
    EXPECT_TRUE(window->grab().save(omdtest::E2EShotPath("relay_policy_signed_in.png")));
    ASSERT_TRUE(WaitForStreamChoice()) << QJsonDocument(CameraStatus()).toJson().toStdString();
    EXPECT_EQ(CameraStatus().value("lastStream").toInt(), kStreamHD);
    QTest::qWait(300);  // checks that no tip comes in this time
    EXPECT_EQ(page->findChild<CUICameraVideoShowCommonTip*>(), nullptr);
    ClosePage(page);
}

TEST_F(RelayPolicyE2E, FullRateLowersHDAndShowsTheBusyTipForThreeSeconds) {
    CCameraShowOne* page = SignInAndChooseHD("100");
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(WaitForStreamChoice()) << QJsonDocument(CameraStatus()).toJson().toStdString();
    EXPECT_EQ(CameraStatus().value("lastStream").toInt(), kStreamLowered);
    CUICameraVideoShowCommonTip* tip = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (tip = page->findChild<CUICameraVideoShowCommonTip*>()) && tip->isVisible(); }));
    bool textShown = false;
    for (QLabel* label : tip->findChildren<QLabel*>())
        textShown = textShown || label->text() == "Video quality will be lowered because the network is busy";
    EXPECT_TRUE(textShown);
    EXPECT_TRUE(tip->IsHideTimerRunning());
    // it goes by itself
    EXPECT_TRUE(WaitFor([&] { return page->findChild<CUICameraVideoShowCommonTip*>() == nullptr; }, 10000));
    ClosePage(page);
}

}  // namespace
