// The single-camera page with a recording view logic and fake neighbours: view states, the
// badge, resolution, listening, the pan-tilt pad, full screen, close and cloud videos, the
// overlay's 16:9 place and the inactivity notice.

#include "camera/render/UICameraShowWidget.h"
#include "camera/showmgr/CameraShowMgr.h"
#include "liveview/menus/MenuSelectValue.h"
#include "liveview/overlay/VideoShowFailWidgetOne.h"
#include "liveview/ptz/UICameraPTZDirection.h"
#include "liveview/single/CameraShowOne.h"
#include "liveview/timeline/CameraShowSDCardControl.h"
#include "liveview/tips/UICameraShowTips.h"
#include "services/session/VQUserInfoMgr.h"
#include "liveview_test_support.h"
#include "single_test_support.h"
#include "tests/render/VideoTestFrames.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>

#include <memory>
#include <thread>
#include <vector>


namespace {

// Records a non-fatal failure naming the missing child and returns null, so the test goes on.
template <class T = QPushButton>
T* Find(QWidget* page, const char* name) {
    T* w = page->findChild<T*>(name);
    EXPECT_TRUE(w) << name;
    return w;
}

// Fixture for the single-camera page. The page reaches its neighbours through main.interfaces by
// index. item links the param, the recording logic and a model "3" device. Both windows are sized
// alike and the test waits until they are exposed, so the visibility and geometry checks run on a
// shown page.
class SinglePage : public ::testing::Test {
protected:
    void SetUp() override {
        // Slot 13 holds the fake main UI; other tests toggle its shown flag.
        main.interfaces[13] = &mainUi;
        param.deviceId = "CAM-7";
        item.pParam = &param;
        item.pLogicOne = &logic;
        item.isOne = true;
        item.deviceInfo.uid = "CAM-7";
        item.deviceInfo.name = "Front door";
        item.deviceInfo.model = "3";  // pan and tilt
        page = new CCameraShowOne(&main);
        page->SetCameraShowParam(item);
        page->SetCameraInfo(item.deviceInfo);
        // Resolution 2 makes the button read "SD", as ResolutionButtonAndMenu checks.
        page->SetResolution(2);
        main.resize(907, 417);
        page->resize(907, 417);
        main.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    }
    // Tests that release the page leave the QPointer null, and deleting null does nothing.
    void TearDown() override { delete page.data(); }

    // The defaults give an online state that uses the frame and has no text.
    void SetState(int state, bool offline = false, bool useFrame = true, QString text = QString()) {
        STRU_CAMERASHOW_STATE s;
        s.state = state;
        s.offline = offline;
        s.useFrame = useFrame;
        s.text = text;
        page->SetShowState(s);
    }
    QStackedWidget* VideoStack() { return Find<QStackedWidget>(page, "stackedWidget_video"); }
    QLabel* Badge() { return Find<QLabel>(page, "label_camerastate"); }
    // The video stack's rectangle in screen coordinates. The pan-tilt pad and the inactivity
    // notice are placed against it.
    QRect VideoAreaGlobal() {
        QWidget* v = VideoStack();
        return QRect(v->mapToGlobal(QPoint(0, 0)), v->size());
    }

    CRecordingBackend backend;
    CRecordingUsage usage;
    CFakeMainWindow main;
    CFakeMain mainUi;
    CRecordingLogicOne logic;
    STRU_CAMERASHOW_PARAM param;
    STRU_CAMERASHOW_ITEM item;
    QPointer<CCameraShowOne> page;
};

// Each case starts from playing with an "Online" badge in style 1. So a null badge proves the
// state leaves the badge alone, and a set badge must come in style 0. Stack index 0 is the video
// and 1 the overlay. For state 3, the offline flag alone picks "Offline" over "Unable to connect".
TEST_F(SinglePage, ViewStatesShowTheirOverlayAndBadge) {
    const struct {
        int state;
        bool offline;
        int stackIndex;
        int overlayPage;  // -1: not checked
        const char* badge;
    } cases[] = {
        {0, false, 1, ShowFailPageConnecting, "Connecting"},
        {1, false, 1, ShowFailPagePinCode, "disconnected"},
        {2, false, 1, ShowFailPageConnecting, "Connecting"},
        {3, true, 1, ShowFailPageConnectFail, "Offline"},
        {3, false, 1, ShowFailPageConnectFail, "Unable to connect"},
        {4, false, 1, ShowFailPageNotSupport, "not support"},
        {5, false, 1, ShowFailPageCameraOff, "off"},
        {6, false, 0, -1, nullptr},
        {7, false, 1, ShowFailPagePause, "Pause"},
        {8, false, 0, -1, nullptr},
        {9, false, 1, ShowFailPageSDCard, nullptr},
        {11, false, 1, ShowFailPageNotSupport, "Unable to connect"},
    };
    for (const auto& c : cases) {
        SetState(CameraShowPlaying);
        page->ShowTip(1, "Online");
        SetState(c.state, c.offline);
        EXPECT_EQ(VideoStack()->currentIndex(), c.stackIndex) << c.state;
        if (c.overlayPage >= 0) { EXPECT_EQ(page->Overlay()->CurrentPage(), c.overlayPage) << c.state; }
        if (c.badge) {
            EXPECT_EQ(Badge()->text(), c.badge) << c.state;
            EXPECT_TRUE(Badge()->styleSheet().contains("rgb(80,80,80)")) << c.state;  // style 0
        } else {
            EXPECT_EQ(Badge()->text(), "Online") << c.state;
        }
    }
    // 10 and values outside 0..11 change nothing.
    SetState(CameraShowConnecting);
    for (int state : {10, 12, -1}) {
        SetState(state);
        EXPECT_EQ(VideoStack()->currentIndex(), 1);
        EXPECT_EQ(Badge()->text(), "Connecting");
    }
    // State 8 keeps the video visible and opens the inactivity notice.
    SetState(CameraShowPauseCountdown, false, true, "10");
    EXPECT_TRUE(page->PauseNotice());
    SetState(CameraShowPlaying);
    EXPECT_FALSE(page->PauseNotice());
}

// The 4G state disables the six buttons and hides the SD-card playback controls together with the
// timeline.
TEST_F(SinglePage, FourGCameraDisablesWhatItCannotUse) {
    SetState(CameraShow4GNotPlayable);
    for (const char* name : {"pushButton_snapCamera", "pushButton_SDCard", "pushButton_CloudStorage", "pushButton_mute",
                             "pushButton_videoResolution", "pushButton_PTZDirection"})
        EXPECT_FALSE(Find(page, name)->isEnabled()) << name;
    for (const char* name : {"pushButton_SDCardBackOff", "pushButton_SDCard_Calendar", "pushButton_changeSpeed"})
        EXPECT_TRUE(Find(page, name)->isHidden()) << name;
    EXPECT_TRUE(page->SDCardTimelinePage()->isHidden());
}

// Styles 0 to 3 each set a text colour and a background. Style 5 clears the sheet but still sets
// the text.
TEST_F(SinglePage, BadgeStyles) {
    const struct {
        int style;
        const char* colour;
        const char* background;
    } cases[] = {{0, "rgb(80,80,80)", "rgb(255, 255, 255)"},
                 {1, "rgb(255,255,255)", "rgb(29, 187, 173)"},
                 {2, "rgb(255,255,255)", "rgb(255, 144, 29)"},
                 {3, "rgb(255,255,255)", "rgb(39, 149, 209)"}};
    for (const auto& c : cases) {
        page->ShowTip(c.style, "x");
        const QString sheet = Badge()->styleSheet();
        EXPECT_TRUE(sheet.contains(QString("color: %1;").arg(c.colour))) << sheet.toStdString();
        EXPECT_TRUE(sheet.contains(QString("background-color: %1;").arg(c.background))) << sheet.toStdString();
    }
    page->ShowTip(5, "y");
    EXPECT_TRUE(Badge()->styleSheet().isEmpty());
    EXPECT_EQ(Badge()->text(), "y");
}

// Resolution 4 hides the button and keeps its old text. Resolution 3 shows "HD" and is read back
// as 3.
TEST_F(SinglePage, ResolutionButtonAndMenu) {
    QPushButton* button = Find(page, "pushButton_videoResolution");
    EXPECT_EQ(button->text(), "SD");
    EXPECT_FALSE(button->isHidden());
    page->SetResolution(4);
    EXPECT_TRUE(button->isHidden());
    EXPECT_EQ(button->text(), "SD");
    page->SetResolution(3);
    EXPECT_EQ(button->text(), "HD");
    EXPECT_EQ(page->VideoResolution(), 3);

    QTest::mouseClick(button, Qt::LeftButton);
    QPointer<CMenuSelectVideoResolution> menu = page->ResolutionMenu();
    ASSERT_TRUE(menu);
    EXPECT_TRUE(menu->pushButton_HD->isChecked());
    EXPECT_FALSE(menu->pushButton_SD->isChecked());
    // The menu opens above the button, 5 px left of it and 80 px up, in global coordinates.
    EXPECT_EQ(menu->geometry().topLeft(), button->mapToGlobal(QPoint(-5, -80)));
    // Choosing Auto sends SetVideoResolution(1). The page drops its menu pointer at once, while
    // the menu object itself goes later, hence WaitFor.
    QTest::mouseClick(menu->pushButton_Auto, Qt::LeftButton);
    EXPECT_EQ(logic.log, QStringList{"SetVideoResolution(1)"});
    EXPECT_FALSE(page->ResolutionMenu());
    EXPECT_TRUE(WaitFor([&] { return menu.isNull(); }));

    // A second opening, then loss of activation: nothing changes.
    QTest::mouseClick(button, Qt::LeftButton);
    menu = page->ResolutionMenu();
    ASSERT_TRUE(menu);
    // Losing activation closes the menu with no call to the logic.
    QMetaObject::invokeMethod(menu, "slot_reportDeactivated");
    EXPECT_FALSE(page->ResolutionMenu());
    EXPECT_EQ(logic.log, QStringList{"SetVideoResolution(1)"});
}

// Clicks only ask the logic. The two buttons swap on SetListenState, not on the click.
TEST_F(SinglePage, ListenButtonsAskTheLogicAndSwapOnItsAnswer) {
    QPushButton* mute = Find(page, "pushButton_mute");
    QPushButton* stop = Find(page, "pushButton_stopListen");
    EXPECT_FALSE(mute->isHidden());
    EXPECT_TRUE(stop->isHidden());
    QTest::mouseClick(mute, Qt::LeftButton);
    EXPECT_EQ(logic.log, QStringList{"SetListen(1)"});
    EXPECT_FALSE(mute->isHidden());  // only the logic's answer swaps them
    page->SetListenState(true);
    EXPECT_TRUE(mute->isHidden());
    EXPECT_FALSE(stop->isHidden());
    QTest::mouseClick(stop, Qt::LeftButton);
    EXPECT_EQ(logic.log, (QStringList{"SetListen(1)", "SetListen(0)"}));
    page->SetListenState(false);
    EXPECT_FALSE(mute->isHidden());
}

// Before the pad opens, child interface 0 is the overlay and 1 and 2 are null.
TEST_F(SinglePage, PanTiltPadOpensOverTheVideoAndClosesWithItsButton) {
    QPushButton* ptz = Find(page, "pushButton_PTZDirection");
    EXPECT_FALSE(ptz->isHidden());
    EXPECT_EQ(page->GetChildInterface(2), nullptr);
    EXPECT_EQ(page->GetChildInterface(1), nullptr);
    EXPECT_EQ(page->GetChildInterface(0), static_cast<IVQInterface*>(static_cast<IUIVQVideoShowFailOne*>(page->Overlay())));

    QTest::mouseClick(ptz, Qt::LeftButton);
    QPointer<CUICameraPTZDirection> pad = page->PTZPad();
    ASSERT_TRUE(pad);
    EXPECT_TRUE(pad->isVisible());
    const QRect v = VideoAreaGlobal();
    // The pad sits 36 px in from the video area's left and bottom edges. QRect::bottom() is top +
    // height - 1, so v.bottom() + 1 is the lower edge. For example, an area at y 100 with height
    // 300 puts the pad top at 400 - 36 - 150 = 214.
    EXPECT_EQ(pad->geometry(), QRect(v.x() + 36, v.bottom() + 1 - 36 - 150, 150, 150));
    // Once open, the pad is child interface 2. Key presses sent through it move CAM-7.
    auto* child = static_cast<IUIVQVideoShowPTZDirection*>(page->GetChildInterface(2));
    ASSERT_EQ(child, static_cast<IUIVQVideoShowPTZDirection*>(pad.data()));
    child->SetDirectionDown(true, 4);  // the arrow keys reach it through the page
    EXPECT_EQ(backend.log, QStringList{"move(CAM-7,4)"});
    child->SetDirectionDown(false, 4);

    // Unchecking the button closes both the pad and the toast. The page forgets the pad at once,
    // while the pad is deleted later.
    page->ShowCommonTip("This is as far as I can go!", 3000);
    ASSERT_TRUE(page->Toast());
    QTest::mouseClick(ptz, Qt::LeftButton);  // unchecked
    EXPECT_FALSE(page->PTZPad());
    EXPECT_FALSE(page->Toast());
    EXPECT_TRUE(WaitFor([&] { return pad.isNull(); }));

    // A state change closes the pad, unchecks the button and closes the toast.
    QTest::mouseClick(ptz, Qt::LeftButton);
    ASSERT_TRUE(page->PTZPad());
    page->ShowCommonTip("tip", 3000);
    SetState(CameraShowConnecting);
    EXPECT_FALSE(page->PTZPad());
    EXPECT_FALSE(ptz->isChecked());
    EXPECT_FALSE(page->Toast());
}

// A model "2" hides the pan-tilt button and its separator. Enabling the controls still leaves that
// button disabled.
TEST_F(SinglePage, PanTiltButtonFollowsTheModel) {
    STRU_DEVICE_INFO plain = item.deviceInfo;
    plain.model = "2";
    page->SetCameraInfo(plain);
    EXPECT_TRUE(Find(page, "pushButton_PTZDirection")->isHidden());
    EXPECT_TRUE(Find<QWidget>(page, "widget_Line")->isHidden());
    page->SetControlsEnabled(true);
    EXPECT_FALSE(Find(page, "pushButton_PTZDirection")->isEnabled());
}

// Slot 15 is the live-view page. Without it, the double click neither calls anything nor swaps the
// buttons.
TEST_F(SinglePage, FullScreenAsksTheLiveViewPage) {
    QPushButton* full = Find(page, "pushButton_ShowFullScreen");
    QPushButton* normal = Find(page, "pushButton_ShowNormal");
    // Without the live-view page a double click changes nothing.
    emit page->VideoWidget()->signal_videoshowDoubleClick();
    EXPECT_FALSE(full->isHidden());
    EXPECT_TRUE(normal->isHidden());

    CFakeCameraVideoShowMain videoMain;
    main.interfaces[15] = &videoMain;
    QTest::mouseClick(full, Qt::LeftButton);
    EXPECT_EQ(videoMain.log, QStringList{"SetFullScreen(1)"});
    EXPECT_TRUE(full->isHidden());
    EXPECT_FALSE(normal->isHidden());
    QTest::mouseClick(normal, Qt::LeftButton);
    EXPECT_EQ(videoMain.log, (QStringList{"SetFullScreen(1)", "SetFullScreen(0)"}));
    EXPECT_FALSE(full->isHidden());
    // Double click on the overlay toggles.
    emit page->Overlay()->signal_videoshowDoubleClick();
    EXPECT_TRUE(videoMain.fullScreen);
    EXPECT_TRUE(full->isHidden());
    emit page->VideoWidget()->signal_videoshowDoubleClick();
    EXPECT_FALSE(videoMain.fullScreen);
    EXPECT_FALSE(full->isHidden());
    main.interfaces.remove(15);

    // showEvent follows the pane.
    CFakePane pane;
    pane.fullScreen = true;
    main.interfaces[14] = &pane;
    page->hide();
    page->show();
    EXPECT_TRUE(full->isHidden());
    EXPECT_FALSE(normal->isHidden());
    main.interfaces.remove(14);
}

// One fake fills slots 12 and 4, and the manager logs into the same list, so the order across all
// of them is checked. onCloseAll releases the page, as the manager would delete it, so the page is
// null after the click. alertPageVisible leads to the closing "ShowAlertMsgPage".
TEST_F(SinglePage, CloseButtonClosesEveryViewThenTellsTheNeighbours) {
    CFakeNeighbours neighbours;
    main.interfaces[12] = static_cast<IUIDeviceList*>(&neighbours);
    main.interfaces[4] = static_cast<IUIAlertMsgList*>(&neighbours);
    CFakeCameraShowMgr mgr;
    mgr.log = &neighbours.log;
    mgr.onCloseAll = [&] { page->Release(); };  // the manager deletes the page there
    neighbours.alertPageVisible = true;
    QTest::mouseClick(Find(page, "pushButton_videoclose"), Qt::LeftButton);
    EXPECT_TRUE(page.isNull());
    EXPECT_EQ(neighbours.log, (QStringList{"CloseAllCameraShow(0)", "ClearSelection", "HasCurrentAlertMsg(0)",
                                           "ShowAlertMsgPage"}));
    EXPECT_EQ(usage.log, (QStringList{"result:btnClickVideoStop=true"}));
}

// onSetPage releases the page if it is still alive. hasReceivedVideo makes the click set
// g_bLiveHadVideo. The log shows the cloud start and the list selection coming before the page
// switch, which closes every view.
TEST_F(SinglePage, CloudVideosButtonSwitchesToCloudPlayback) {
    CFakeNeighbours neighbours;
    CFakePane pane;
    main.interfaces[19] = static_cast<ILogicCameraShowCloudStorage*>(&neighbours);
    main.interfaces[21] = static_cast<IUICloudStorageList*>(&neighbours);
    main.interfaces[14] = &pane;
    CFakeCameraShowMgr mgr;
    mgr.log = &neighbours.log;
    pane.onSetPage = [&](int p) {
        neighbours.log << QString("SetPage(%1)").arg(p);
        if (page) page->Release();  // leaving the live view closes it
    };
    param.hasReceivedVideo = true;
    g_bLiveHadVideo = false;
    QTest::mouseClick(Find(page, "pushButton_CloudStorage"), Qt::LeftButton);
    EXPECT_TRUE(page.isNull());
    EXPECT_TRUE(g_bLiveHadVideo);
    EXPECT_EQ(neighbours.log, (QStringList{"StartForDevice(CAM-7,1)", "SelectCloudStorageItem(CAM-7)", "SetPage(3)",
                                           "CloseAllCameraShow(1)"}));
    EXPECT_EQ(usage.log, (QStringList{"send:btnClickCameraLiveToCloudStorageWatch="}));
}

TEST_F(SinglePage, OverlayKeepsTheLargest16By9RectangleCentred) {
    // The top bar and the toolbar take 64 pixels each.
    QWidget* page2 = Find<QWidget>(page, "page_2");
    SetState(CameraShowConnecting);
    // The main window is enlarged first so the page can take the larger sizes.
    main.resize(1200, 900);
    page->resize(1000, 400 + 128);
    QCoreApplication::processEvents();
    ASSERT_EQ(page2->size(), QSize(1000, 400));
    EXPECT_EQ(page->Overlay()->geometry(), QRect(144, 0, 711, 400));
    page->resize(800, 600 + 128);
    QCoreApplication::processEvents();
    ASSERT_EQ(page2->size(), QSize(800, 600));
    EXPECT_EQ(page->Overlay()->geometry(), QRect(0, 75, 800, 450));
}

// While the main UI is not shown, the notice is created hidden and the video stays at index 0.
// Hiding and showing the page runs its show handling again, which now shows the notice.
TEST_F(SinglePage, InactivityNoticeWaitsForAShownMainWindow) {
    mainUi.shown = false;
    SetState(CameraShowPauseCountdown, false, true, "10");
    CUICameraShowNotifyPauseVideo* notice = page->PauseNotice();
    ASSERT_TRUE(notice);
    EXPECT_FALSE(notice->isVisible());
    EXPECT_EQ(VideoStack()->currentIndex(), 0);
    mainUi.shown = true;
    page->hide();
    page->show();
    EXPECT_TRUE(notice->isVisible());
    const QRect v = VideoAreaGlobal();
    // The notice is top-aligned with the video area and centred on it horizontally.
    EXPECT_EQ(notice->geometry().top(), v.top());
    EXPECT_EQ(notice->geometry().center().x(), v.center().x());
    // The notice's buttons reach the logic.
    QTest::mouseClick(notice->findChild<QPushButton*>("pushButton_continuewatch"), Qt::LeftButton);
    EXPECT_EQ(logic.log, QStringList{"StopAutoPauseCountdown(0)"});
    // A toast stands below the notice.
    page->ShowCommonTip("tip", 3000);
    // The toast sits 5 px below the notice, not at the top of the video area.
    EXPECT_EQ(page->Toast()->geometry().top(), v.top() + 5 + notice->height());
}

// With no advertisement to show, the page keeps none, and the overlay shows the pause page.
TEST_F(SinglePage, PausedStateDropsTheAdvertisementWhenThereIsNone) {
    SetState(CameraShowPaused);
    EXPECT_FALSE(page->PauseAdvertisement());
    EXPECT_EQ(page->Overlay()->CurrentPage(), ShowFailPagePause);
}

TEST_F(SinglePage, PausedStateShowsTheLastPictureUnderTheOverlay) {
    // A grey I420 picture of 64 x 36: 2304 luma bytes plus two quarter-size chroma planes, 3456
    // bytes in all, every one 128.
    std::vector<uchar> i420(64 * 36 * 3 / 2, 128);
    // (Two frames: the video widget settles on its drawing mode after the first turn of the loop.)
    for (int i = 0; i < 2; ++i) {
        page->ShowVideoFrame(i420.data(), uint(i420.size()), 64, 36);
        QCoreApplication::processEvents();
    }
    ASSERT_TRUE(page->VideoWidget()->HasVideoFrame());
    // Without useFrame, the last picture does not become the overlay background. With it, the
    // background is that 64 x 36 picture.
    SetState(CameraShowPaused, false, false);
    EXPECT_TRUE(page->Overlay()->BackgroundImage().size() != QSize(64, 36));
    SetState(CameraShowPaused);
    EXPECT_EQ(page->Overlay()->BackgroundImage().size(), QSize(64, 36));
}

// A decoded 1920 x 1080 picture shared with the decoder, whose buffer holds the rows coded below
// the picture: the page keeps the buffer and shows the picture, every plane in its place.
TEST_F(SinglePage, SharedPictureWithCodedRowsBelowItShows) {
    using namespace rendertest;
    const int W = 1920, H = 1080;
    I420Layout layout;
    // The buffer is longer than the picture, and layout describes where each plane lies in it.
    auto padded = std::make_shared<std::vector<uint8_t>>(
        PaddedFrame(QuadFrame(W, H, kRed, kGreen, kBlue, kWhite), W, H, 0, 8, layout, 0));
    // (Two frames: the video widget settles on its drawing mode after the first turn of the loop.)
    for (int i = 0; i < 2; ++i) {
        // The frame arrives from another thread, as it would from a decoder. The thread is joined
        // before processEvents, so anything it posts to the GUI thread is handled there.
        std::thread decoder([&] {
            page->ShowSharedVideoFrame(padded->data(), uint(layout.Extent(W, H)), W, H, layout, padded);
        });
        decoder.join();
        QCoreApplication::processEvents();
    }
    ASSERT_TRUE(page->VideoWidget()->HasVideoFrame());
    // A use count above 1 shows that the page keeps a reference to the buffer after the call.
    EXPECT_GT(padded.use_count(), 1);
    const QImage full = page->VideoWidget()->GrabVideoFrame();
    ASSERT_EQ(full.size(), QSize(W, H));
    // Each corner must carry its own quadrant's colour, which fails if any plane is read from the
    // wrong place.
    EXPECT_EQ(full.pixel(0, 0), Expected(kRed));
    EXPECT_EQ(full.pixel(W - 1, 0), Expected(kGreen));
    EXPECT_EQ(full.pixel(0, H - 1), Expected(kBlue));
    EXPECT_EQ(full.pixel(W - 1, H - 1), Expected(kWhite));
}

TEST_F(SinglePage, TimeLabelAndControls) {
    // Live mode prints the time with "live".
    page->UpdateTimeLabel(true, QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9)));
    EXPECT_EQ(Find<QLabel>(page, "label_time")->text(), "07:08:09 live");
    EXPECT_FALSE(Find<QWidget>(page, "widget_TopLine")->isHidden());
    // Disabling the controls hides the time and the top line and disables listening. Enabling them
    // again enables the pan-tilt button for model "3", while the talk button stays hidden.
    page->SetControlsEnabled(false);
    EXPECT_TRUE(Find<QLabel>(page, "label_time")->isHidden());
    EXPECT_TRUE(Find<QWidget>(page, "widget_TopLine")->isHidden());
    EXPECT_FALSE(Find(page, "pushButton_mute")->isEnabled());
    page->SetControlsEnabled(true);
    EXPECT_TRUE(Find(page, "pushButton_PTZDirection")->isEnabled());
    EXPECT_TRUE(Find(page, "pushButton_duijiang")->isHidden());
    page->ShowConnectProgress(50);
    EXPECT_TRUE(page->Overlay()->findChild<QLabel*>("label_4")->text() == "Establishing a secure channel...50%");
}


// ---- SD-card playback mode ----

TEST_F(SinglePage, SDCardModeSwitchesTheToolbarAndBack) {
    // The user singleton keeps state between tests. It is cleared first, then this pan-tilt device
    // is committed so that returning to live shows the pan-tilt button again. The end of the test
    // clears it.
    STRU_DEVICE_INFO listed = item.deviceInfo;  // a pan-tilt model in the user's device list
    DeviceInfoMap devices;
    devices[listed.uid] = listed;
    CVQUserInfoMgr* users = CVQUserInfoMgr::GetInstance();
    users->ClearPendingDevices();
    users->AddPendingDevices(devices);
    users->CommitPendingDevices();

    QPushButton* sd = Find(page, "pushButton_SDCard");
    QTest::mouseClick(sd, Qt::LeftButton);
    EXPECT_EQ(logic.log, QStringList{"SetPlayMode(1)"});  // the logic switches the page

    // The click only asks the logic; the toolbar changes on SetPlayMode(1).
    page->SetPlayMode(1);
    const char* hidden[] = {"pushButton_localRecord", "pushButton_snapCamera", "pushButton_SDCard",
                            "pushButton_CloudStorage", "pushButton_videoclose", "pushButton_PTZDirection",
                            "pushButton_changeSpeed"};  // a model without playback speeds
    for (const char* name : hidden) EXPECT_TRUE(Find<QWidget>(page, name)->isHidden()) << name;
    EXPECT_TRUE(Find<QWidget>(page, "widget_Line")->isHidden());
    for (const char* name : {"pushButton_SDCard_Calendar", "pushButton_SDCardBackOff"})
        EXPECT_FALSE(Find<QWidget>(page, name)->isHidden()) << name;
    EXPECT_EQ(Find<QStackedWidget>(page, "stackedWidget_videobottom_left")->currentIndex(), 1);
    EXPECT_TRUE(page->SDCardControl()->isVisible());
    // The timeline opens at midnight today.
    EXPECT_EQ(page->SDCardControl()->GetShownTime(), QDateTime(QDate::currentDate(), QTime(0, 0)));
    page->UpdateTimeLabel(true, QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9)));
    EXPECT_EQ(Find<QLabel>(page, "label_time")->text(), "07:08:09 Playback");

    // The recording list reaches the timeline through the page.
    const QDate today = QDate::currentDate();
    EXPECT_TRUE(page->IsSDCardRecordListEmpty());
    // The day's start is the earliest record, 08:00. Its seconds add up: 600 + 60 = 660. A day
    // with no records gives an invalid time.
    page->SetSDCardRecordInfo({{QDateTime(today, QTime(8, 0)), 600}}, false);
    page->SetSDCardRecordInfo({{QDateTime(today, QTime(9, 0)), 60}}, true);
    EXPECT_FALSE(page->IsSDCardRecordListEmpty());
    EXPECT_EQ(page->GetSDCardDayStartTime(today), QDateTime(today, QTime(8, 0)));
    EXPECT_EQ(page->GetSDCardDayRecordSeconds(today), 660);
    EXPECT_FALSE(page->GetSDCardDayStartTime(today.addDays(-1)).isValid());
    page->SetSDCardCursorTime(QDateTime(today, QTime(8, 5)));
    EXPECT_EQ(page->SDCardControl()->GetPlayTime(), QDateTime(today, QTime(8, 5)));
    // SetButtonState with 0x4 disables the timeline control, then enables it again.
    page->SetButtonState(0x4, false);
    EXPECT_FALSE(page->SDCardControl()->isEnabled());
    page->SetButtonState(0x4, true);
    page->ClearSDCardRecordInfo();
    EXPECT_TRUE(page->IsSDCardRecordListEmpty());

    QTest::mouseClick(Find(page, "pushButton_SDCardBackOff"), Qt::LeftButton);
    EXPECT_EQ(logic.log.last(), "SetPlayMode(0)");
    page->SetPlayMode(0);
    for (const char* name : {"pushButton_localRecord", "pushButton_snapCamera", "pushButton_SDCard",
                             "pushButton_CloudStorage", "pushButton_videoclose", "pushButton_PTZDirection"})
        EXPECT_FALSE(Find<QWidget>(page, name)->isHidden()) << name;
    EXPECT_TRUE(Find<QWidget>(page, "pushButton_SDCard_Calendar")->isHidden());
    EXPECT_EQ(Find<QStackedWidget>(page, "stackedWidget_videobottom_left")->currentIndex(), 0);

    // Not in the signed-in user's list: the pan-tilt button stays hidden after the return.
    users->ClearDevices();
    page->SetPlayMode(1);
    page->SetPlayMode(0);
    EXPECT_TRUE(Find<QWidget>(page, "pushButton_PTZDirection")->isHidden());
}

TEST_F(SinglePage, SpeedMenuReachesTheLogicAndGatesTheListenButtons) {
    // A model "12" offers playback speeds. The param is set again so the page takes the new model.
    item.deviceInfo.model = "12";  // offers playback speeds
    page->SetCameraShowParam(item);
    page->SetCameraInfo(item.deviceInfo);
    page->SetPlayMode(1);
    QPushButton* speed = Find(page, "pushButton_changeSpeed");
    ASSERT_FALSE(speed->isHidden());
    EXPECT_TRUE(speed->isEnabled());
    EXPECT_EQ(speed->text(), "speed");
    struct Choice {
        int value;
        const char* text;
        bool listen;
    };
    for (const Choice& c : {Choice{4, "4X", false}, Choice{8, "8X", false}, Choice{1, "1X", true}}) {
        // Flushing deferred deletes removes the previous menu, so findChild finds only the new
        // one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // the last menu goes
        QTest::mouseClick(speed, Qt::LeftButton);
        auto* menu = page->findChild<CMenuSelectSDCardPlaySpeed*>();
        ASSERT_NE(menu, nullptr);
        QPushButton* button = c.value == 4 ? menu->pushButton_X4 : c.value == 8 ? menu->pushButton_X8 : menu->pushButton_X1;
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_EQ(logic.log.last(), QString("SetPlaySpeed(%1)").arg(c.value));
        EXPECT_EQ(speed->text(), c.text);
        // Speeds 4X and 8X disable listening, and 1X enables it again.
        EXPECT_EQ(Find(page, "pushButton_mute")->isEnabled(), c.listen) << c.text;
    }
    // A menu closed without a choice changes nothing.
    page->SetPlayMode(0);
    page->SetPlayMode(1);
    EXPECT_EQ(speed->text(), "speed");
}

TEST_F(SinglePage, ArrowKeysZoomAndStepTheTimelineOnlyInSDCardMode) {
    const QDate today = QDate::currentDate();
    // In live mode the key is ignored; the scale read next is the starting point.
    page->OnSDCardKeyboard(0, true);  // live mode: nothing
    const int scale = page->GetSDCardScale();
    page->SetPlayMode(1);
    page->SetSDCardRecordInfo({{QDateTime(today, QTime(8, 0)), 3600}}, true);
    page->SetSDCardCursorTime(QDateTime(today, QTime(8, 30)));
    // Key 0 pressed zooms one step in, key 0 released changes nothing, and key 1 pressed zooms
    // back out.
    page->OnSDCardKeyboard(0, true);
    EXPECT_EQ(page->GetSDCardScale(), scale - 1);
    page->OnSDCardKeyboard(0, false);
    EXPECT_EQ(page->GetSDCardScale(), scale - 1);
    page->OnSDCardKeyboard(1, true);
    EXPECT_EQ(page->GetSDCardScale(), scale);

    // Keys 2 and 3 log their usage count on release only, once per press and release.
    page->OnSDCardKeyboard(2, true);
    EXPECT_TRUE(usage.log.isEmpty());
    page->OnSDCardKeyboard(2, false);
    EXPECT_EQ(usage.log.count("count:SDCardControlKeyboard"), 1);
    page->OnSDCardKeyboard(3, true);
    page->OnSDCardKeyboard(3, false);
    EXPECT_EQ(usage.log.count("count:SDCardControlKeyboard"), 2);
}

}  // namespace
