// On a real X server: the single-camera page with a solid test frame, the dimmed last picture
// behind the overlay, and the resolution menu and pan-tilt pad open over it. Screenshots of
// the whole screen go to screenshots/.

#include "camera/render/UICameraShowWidget.h"
#include "liveview/menus/MenuSelectValue.h"
#include "liveview/overlay/VideoShowFailWidgetOne.h"
#include "liveview/ptz/UICameraPTZDirection.h"
#include "liveview/single/CameraShowOne.h"
#include "auxiliary/ads/UIADVideoPauseDlg.h"
#include "services/stores/ADSDataMgr.h"
#include "liveview_test_support.h"
#include "single_test_support.h"
#include "tests/support/BrowserCatcher.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QPushButton>
#include <QScreen>

#include <algorithm>
#include <thread>

namespace {

QImage GrabScreen(const QString& name) {
    omdtest::Settle();  // what is due to be painted reaches the server before it is read back
    QImage image = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    QDir().mkpath("screenshots");
    image.save("screenshots/" + name + ".png");
    return image;
}

// The single-camera page of "Front door" (CAM-7) in a frameless window at 40, 40 of 907 x 517,
// with recording neighbours; not yet shown.
struct OnScreenPage {
    explicit OnScreenPage(const QString& model) {
        main.interfaces[13] = &mainUi;
        param.deviceId = "CAM-7";
        item.pParam = &param;
        item.pLogicOne = &logic;
        item.deviceInfo.uid = "CAM-7";
        item.deviceInfo.name = "Front door";
        item.deviceInfo.model = model;
        main.setWindowFlags(Qt::FramelessWindowHint);
        main.setGeometry(40, 40, 907, 417 + 100);
        page = new CCameraShowOne(&main);
        page->SetCameraShowParam(item);
        page->SetCameraInfo(item.deviceInfo);
    }
    CRecordingBackend backend;
    CRecordingUsage usage;
    CFakeMainWindow main;
    CFakeMain mainUi;
    CRecordingLogicOne logic;
    STRU_CAMERASHOW_PARAM param;
    STRU_CAMERASHOW_ITEM item;
    CCameraShowOne* page = nullptr;
};

TEST(SinglePageOnX11, PageWithFrameMenuAndPad) {
    OnScreenPage screen("3");
    CFakeMainWindow& main = screen.main;
    CRecordingLogicOne& logic = screen.logic;
    CCameraShowOne* page = screen.page;
    page->SetResolution(3);
    page->SetPlayState(true);
    page->ShowTip(1, "Online");
    page->UpdateTimeLabel(true, QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9)));
    page->setGeometry(0, 0, 907, 417 + 100);
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));

    STRU_CAMERASHOW_STATE playing;
    playing.state = CameraShowPlaying;
    page->SetShowState(playing);
    const int w = 320, h = 180;
    QByteArray i420(w * h * 3 / 2, char(90));  // U = V = 90: a blue-green tint
    std::fill(i420.begin(), i420.begin() + w * h, char(150));  // Y; fill(ch, size) would cut the chroma off
    std::thread decoder(
        [&] { page->ShowVideoFrame(reinterpret_cast<const uchar*>(i420.constData()), uint(i420.size()), w, h); });
    decoder.join();
    ASSERT_TRUE(WaitFor([&] { return page->VideoWidget()->HasVideoFrame(); }));
    const QImage shot = GrabScreen("single_page_playing");
    // The top bar and the toolbar in their colour.
    EXPECT_EQ(shot.pixelColor(40 + 400, 40 + 5), QColor(63, 55, 46));
    EXPECT_EQ(shot.pixelColor(40 + 400, 40 + 517 - 5), QColor(63, 55, 46));

    // Menu and pad over the video.
    page->findChild<QPushButton*>("pushButton_PTZDirection")->click();
    ASSERT_TRUE(page->PTZPad());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(page->PTZPad()));
    QTest::mouseClick(page->findChild<QPushButton*>("pushButton_videoResolution"), Qt::LeftButton);
    ASSERT_TRUE(page->ResolutionMenu());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(page->ResolutionMenu()));
    GrabScreen("single_page_menu_and_pad");
    // Closing the menu by clicking the page reports 0 and changes nothing.
    main.activateWindow();
    ASSERT_TRUE(WaitFor([&] { return !page->ResolutionMenu(); }));
    EXPECT_TRUE(logic.log.isEmpty());

    // The connection fails: the overlay shows the last picture, dimmed.
    STRU_CAMERASHOW_STATE failed;
    failed.state = CameraShowConnectFail;
    failed.useFrame = true;
    page->SetShowState(failed);
    EXPECT_FALSE(page->PTZPad());
    const QImage bk = page->Overlay()->BackgroundImage();
    ASSERT_EQ(bk.size(), QSize(w, h));
    const QColor c = bk.pixelColor(w / 2, h / 2);
    EXPECT_LT(c.green(), 150);  // darker than the frame's own colour
    GrabScreen("single_page_connect_fail");
    delete page;
}

// Pausing with a ready advertisement: the popup shows its animated picture centred over the
// video, a press on it opens the link (web addresses only), and its close button ends it.
TEST(SinglePageOnX11, PauseShowsTheAdvertisementOverTheVideo) {
    OnScreenPage screen("");
    CFakeMainWindow& main = screen.main;
    CCameraShowOne* page = screen.page;
    page->setGeometry(0, 0, 907, 517);
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));

    STRU_ADS_SHOW_INFO ad;
    ad.position = 1;
    ad.adsUrl = "https://example.com/pause-offer";
    QFile gif(QStringLiteral(OMD_AUXILIARY_FIXTURES) + "/ad_popup.gif");
    ASSERT_TRUE(gif.open(QIODevice::ReadOnly));
    ad.imageBytes = gif.readAll();  // no image file: shown from memory
    CADSShowMgr::GetInstance()->SetAd(1, ad);

    STRU_CAMERASHOW_STATE paused;
    paused.state = CameraShowPaused;
    page->SetShowState(paused);
    CUIADVideoPauseDlg* popup = page->PauseAdvertisement();
    ASSERT_TRUE(popup);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(popup));
    EXPECT_EQ(popup->size(), QSize(360, 200));
    const QRect video(page->findChild<QWidget*>("stackedWidget_video")->mapToGlobal(QPoint(0, 0)),
                      page->findChild<QWidget*>("stackedWidget_video")->size());
    EXPECT_LE((popup->geometry().center() - video.center()).manhattanLength(), 2);
    // the first frame is decoded on the picture's own thread; with it the picture knows it moves
    ASSERT_TRUE(WaitFor([&] { return popup->Picture().CurrentFrame() >= 0; }));
    EXPECT_TRUE(popup->Picture().IsAnimated());
    const int firstFrame = popup->Picture().CurrentFrame();
    ASSERT_TRUE(WaitFor([&] { return popup->Picture().CurrentFrame() != firstFrame; }));
    GrabScreen("single_page_pause_advertisement");

    omdtest::BrowserCatcher browser;
    QTest::mouseClick(popup->findChild<QWidget*>("widget_main"), Qt::LeftButton, Qt::NoModifier, QPoint(60, 150));
    EXPECT_EQ(browser.opened, QList<QUrl>{QUrl("https://example.com/pause-offer")});
    EXPECT_EQ(page->PauseAdvertisement(), popup);
    QTest::mouseClick(popup->findChild<QPushButton*>("pushButton_close"), Qt::LeftButton);
    EXPECT_FALSE(page->PauseAdvertisement());
    CADSShowMgr::GetInstance()->Clear();
    delete page;
}

}  // namespace

