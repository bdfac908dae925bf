// The single-camera page with its real view logic under a live-view manager with test doubles
// (adapter, usage, timers): SD-card playback at each speed and back to live, driven by clicks on
// the page's buttons. The way back gives live video its normal speed and every live control.
#include "camera/showlogic/CameraShowLogicOne.h"
#include "liveview/menus/MenuSelectValue.h"
#include "liveview/single/CameraShowOne.h"
#include "tests/liveview/cell_test_support.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QtTest/QTest>

namespace {

using namespace cell_test;

const QString kCam = QStringLiteral("CAM-SPEED");

// Makes real single-camera pages, as the program's factory does.
class SingleFactory : public CellFactory {
public:
    IUIVQVideoShowOne* CreateShowOne(QWidget* parent, QWidget** widget) override {
        auto* page = new CCameraShowOne(parent);
        if (widget) *widget = page;
        return page;
    }
    void SetShowItem(const STRU_CAMERASHOW_ITEM& item) override {
        if (auto* page = dynamic_cast<CCameraShowOne*>(item.pShowOne)) page->SetCameraShowParam(item);
    }
};

class SingleSDCardSpeed : public CellFixture {
protected:
    void SetUp() override {
        CellFixture::SetUp();
        singleFactory.mgr = mgr.get();
        SetCameraShowViewFactory(&singleFactory);
    }

    CCameraShowOne* ShownPage() { return dynamic_cast<CCameraShowOne*>(Item(kCam).pShowOne); }
    QPushButton* Button(const char* name) {
        QPushButton* button = ShownPage()->findChild<QPushButton*>(name);
        EXPECT_NE(button, nullptr) << name;
        return button;
    }

    // A camera of a model with playback speeds, playing live, with recordings today on its card.
    void OpenPlayingWithRecordings() {
        ptzBackend.linkInfo[kCam] = {QStringLiteral("P2P"), 0};
        SetDevices({Device(kCam, [](STRU_DEVICE_INFO& d) { d.model = QStringLiteral("12"); })});
        mgr->OpenCameraShowOne(kCam, false);
        ASSERT_NE(ShownPage(), nullptr);
        Callback(kCam)->OnConnectProgress(kCam, 90);
        ASSERT_TRUE(Deliver(kCam));
        ASSERT_EQ(Logic(kCam)->GetState(), CameraShowPlaying);
        ShownPage()->SetSDCardRecordInfo({{QDateTime(today, QTime(1, 0)), 600}}, true);
        Callback(kCam)->OnSDCardStateChanged(2);
        ASSERT_TRUE(Button("pushButton_SDCard")->isEnabled());
    }

    void ChooseSpeed(int speed) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // an earlier menu goes
        QTest::mouseClick(Button("pushButton_changeSpeed"), Qt::LeftButton);
        auto* menu = ShownPage()->findChild<CMenuSelectSDCardPlaySpeed*>();
        ASSERT_NE(menu, nullptr);
        QPushButton* choice = speed == 4 ? menu->pushButton_X4 : speed == 8 ? menu->pushButton_X8 : menu->pushButton_X1;
        QTest::mouseClick(choice, Qt::LeftButton);
        ASSERT_EQ(Logic(kCam)->GetPlaySpeed(), speed);
    }

    SingleFactory singleFactory;
    const QDate today = QDate::currentDate();
};

TEST_F(SingleSDCardSpeed, BackToLiveRestoresTheSpeedAndEveryLiveControl) {
    struct Case {
        const char* name;
        int speed;   // chosen in playback; 0: none chosen
        bool ended;  // the playback reached the end of the recordings before the way back
    };
    const Case cases[] = {
        {"no speed chosen", 0, false}, {"1X", 1, false}, {"4X", 4, false},
        {"8X", 8, false},              {"4X, then 1X", -4, false}, {"4X, playback ended", 4, true},
        {"8X, playback ended", 8, true},
    };
    const uint32_t first = static_cast<uint32_t>(QDateTime(today, QTime(1, 0)).toSecsSinceEpoch());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(OpenPlayingWithRecordings());
        QTest::mouseClick(Button("pushButton_SDCard"), Qt::LeftButton);
        ASSERT_EQ(Logic(kCam)->GetPlayMode(), 1);
        ASSERT_TRUE(ptzBackend.log.Has("showVideoRecord:" + S(kCam) + ":" + std::to_string(first)));
        Deliver(kCam, 64, 48, false, 1, first);  // the playback's stream runs
        Deliver(kCam, 64, 48, false, 1, first + 1);
        if (c.speed != 0) {
            ASSERT_NO_FATAL_FAILURE(ChooseSpeed(c.speed < 0 ? -c.speed : c.speed));
        }
        if (c.speed < 0) {
            ASSERT_NO_FATAL_FAILURE(ChooseSpeed(1));
        }
        if (c.ended) {
            Deliver(kCam, 64, 48, true, 1, first + 2);  // a live frame: the card has nothing more
            ASSERT_EQ(Logic(kCam)->GetState(), CameraShowSDCardCannotPlay);
        }
        const bool wasFast = c.speed > 1;
        ptzBackend.log.Clear();

        QPushButton* back = Button("pushButton_SDCardBackOff");
        ASSERT_TRUE(back->isEnabled());
        QTest::mouseClick(back, Qt::LeftButton);
        EXPECT_EQ(Logic(kCam)->GetPlayMode(), 0);
        EXPECT_TRUE(ptzBackend.log.Has("StartVideo:" + S(kCam) + ":2"));
        // Live video at normal speed; the camera is told when it played faster.
        EXPECT_EQ(Logic(kCam)->GetPlaySpeed(), 1);
        EXPECT_EQ(ptzBackend.log.Has("SendCameraSetting:" + S(kCam) + ":1"), wasFast);
        Deliver(kCam, 64, 48, true, 2, first + 10);  // the live stream's first frame ends the switch
        Deliver(kCam, 64, 48, true, 2, first + 11);
        EXPECT_EQ(Logic(kCam)->GetState(), CameraShowPlaying);
        Callback(kCam)->OnSDCardStateChanged(2);  // the camera tells of its card again

        // Every live control is there and usable.
        for (const char* name : {"pushButton_mute", "pushButton_snapCamera", "pushButton_localRecord",
                                 "pushButton_SDCard", "pushButton_CloudStorage", "pushButton_videoclose"}) {
            EXPECT_FALSE(Button(name)->isHidden()) << name;
            EXPECT_TRUE(Button(name)->isEnabled()) << name;
        }
        for (const char* name : {"pushButton_stopListen", "pushButton_videoResolution", "pushButton_videoPause"})
            EXPECT_TRUE(Button(name)->isEnabled()) << name;
        EXPECT_TRUE(Button("pushButton_changeSpeed")->isHidden());
        EXPECT_TRUE(Button("pushButton_SDCardBackOff")->isHidden());
        ptzBackend.log.Clear();
        QTest::mouseClick(Button("pushButton_mute"), Qt::LeftButton);
        EXPECT_TRUE(ptzBackend.log.Has("StartListen:" + S(kCam)));
        Logic(kCam)->SetListen(false);

        // The next playback starts at normal speed with the speed button unchosen.
        QTest::mouseClick(Button("pushButton_SDCard"), Qt::LeftButton);
        EXPECT_EQ(Logic(kCam)->GetPlaySpeed(), 1);
        EXPECT_EQ(Button("pushButton_changeSpeed")->text(), QStringLiteral("speed"));
        EXPECT_TRUE(Button("pushButton_changeSpeed")->isEnabled());
        mgr->CloseAllCameraShow(false);
        omdtest::Settle();
        ptzBackend.log.Clear();
    }
}

}  // namespace
