// Grid cells offscreen: the pages and texts of each view state, the hover toolbar and its
// buttons, pan-tilt by keyboard, selection, the overlay's PIN flow, the empty cell and the help
// tab. Cells and logics are real; the adapter, the page and the timers are test doubles.
#include "tests/liveview/cell_test_support.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "tests/render/VideoTestFrames.h"
#include "tests/support/WaitFor.h"

using namespace cell_test;

namespace {

const QString kA = QStringLiteral("CAM-A");
const QString kB = QStringLiteral("CAM-B");

class CellTest : public CellFixture {};

TEST_F(CellTest, EachStateShowsItsPageBadgeAndText) {
    OpenGroup({Device(kA)});
    CCameraShowGroupItem* cell = Cell(kA);
    ASSERT_NE(cell, nullptr);
    CVideoShowFailWidgetGroupItem* overlay = cell->Overlay();
    EXPECT_EQ(cell->findChild<QLabel*>("label_videocameraname")->text(), kA);
    // Started: connecting, no page yet.
    EXPECT_EQ(cell->findChild<QStackedWidget*>("stackedWidget_video")->currentIndex(), 1);
    EXPECT_EQ(overlay->CurrentPage(), -1);
    EXPECT_EQ(overlay->StatePage(0), nullptr);
    EXPECT_EQ(cell->findChild<QLabel*>("label_camerastate")->text(), "Connecting");

    struct Case {
        int state;
        bool offline;
        int code;
        int stack;
        int page;
        const char* badge;
        const char* text;
    };
    const Case cases[] = {
        {CameraShowWaitPinCode, false, 0, 1, 3, "disconnected", "Require PIN to access camera,enter your PIN"},
        {CameraShowConnectProgress, false, 0, 1, 0, "Connecting", ""},
        {CameraShowConnectFail, true, -3006, 1, 1, "Offline", "The camera is offline, please reconnect it(-3006)"},
        {CameraShowConnectFail, false, -3101, 1, 1, "Unable to connect",
         "Connection to this camera exceeded allowable limit\nPlease try again later(-3101)"},
        {CameraShowConnectFail, false, -1, 1, 1, "Unable to connect",
         "The camera connection failed\nplease reconnect it(-1)"},
        {CameraShowNotSupport, false, 0, 1, 2, "not support", ""},
        {CameraShowCameraOff, false, 0, 1, 1, "off", "The camera is off,please enable it in the VO Dedi Roz"},
        {CameraShowPaused, false, 0, 1, 4, "Pause", nullptr},
        {CameraShowPlaying, false, 0, 0, 4, "Pause", nullptr},  // video again, badge unchanged
        {CameraShowConnecting, false, 0, 1, -1, "Connecting", nullptr},
        {CameraShow4GNotPlayable, false, 0, 1, 0, "Unable to connect",
         "The PC Client does not support 4G camera live\nPlease watch it on the VO Dedi Roz"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        STRU_CAMERASHOW_STATE record;
        record.state = c.state;
        record.offline = c.offline;
        record.errorCode = c.code;
        cell->SetShowState(record);
        EXPECT_EQ(cell->findChild<QStackedWidget*>("stackedWidget_video")->currentIndex(), c.stack);
        if (c.stack == 1) { EXPECT_EQ(overlay->CurrentPage(), c.page); }
        EXPECT_EQ(cell->findChild<QLabel*>("label_camerastate")->text(), c.badge);
        if (c.text) { EXPECT_EQ(PageText(overlay, c.page), c.text); }
    }
    // The 4G warning: a still 120 x 96 picture, no animation.
    auto* connecting = static_cast<CCameraShowFailWidgetConnecting*>(overlay->StatePage(0));
    EXPECT_EQ(connecting->label_connect_img->minimumSize(), QSize(120, 96));
    EXPECT_TRUE(connecting->label_connect_img->styleSheet().contains("4g_camera_play_warning.png"));
    EXPECT_EQ(overlay->ConnectImgTimerId(), 0);
    // A later progress state animates again from frame 0 with its progress line.
    STRU_CAMERASHOW_STATE progress;
    progress.state = CameraShowConnectProgress;
    cell->SetShowState(progress);
    cell->ShowConnectProgress(35);
    EXPECT_NE(overlay->ConnectImgTimerId(), 0);
    EXPECT_EQ(overlay->ConnectImgIndex(), 0);
    EXPECT_EQ(PageText(overlay, 0), "Establishing a secure channel...35%");
    // States 8, 9 and 10 change nothing.
    for (int state : {8, 9, 10}) {
        STRU_CAMERASHOW_STATE record;
        record.state = state;
        cell->SetShowState(record);
        EXPECT_EQ(overlay->CurrentPage(), 0);
        EXPECT_EQ(cell->findChild<QLabel*>("label_camerastate")->text(), "Connecting");
    }
    // Badge styles.
    cell->ShowTip(1, "Online");
    EXPECT_TRUE(cell->findChild<QLabel*>("label_camerastate")->styleSheet().contains("rgb(29, 187, 173)"));
    cell->ShowTip(0, "Pause");
    EXPECT_TRUE(cell->findChild<QLabel*>("label_camerastate")->styleSheet().contains("rgb(255, 255, 255)"));
    cell->ShowTip(7, "x");
    EXPECT_TRUE(cell->findChild<QLabel*>("label_camerastate")->styleSheet().isEmpty());
    // Only the pages that were needed exist; the not-supported text comes from the logic.
    Callback(kA)->OnNotAuthorized(true);
    EXPECT_EQ(PageText(overlay, 2),
              "Authorization acquisition failed,\nIf you have been upgraded to the latest firmware version,\nplease "
              "turn the camera off and restart.");
}

TEST_F(CellTest, PinAskedInTheCellOnlyThenFramesFromTheDecoderShowTheVideo) {
    OpenGroup({Device(kA, [](STRU_DEVICE_INFO& d) { d.hasPincode = true; }), Device(kB)});
    CCameraShowGroupItem* cell = Cell(kA);
    CVideoShowFailWidgetGroupItem* overlay = cell->Overlay();
    ASSERT_EQ(overlay->CurrentPage(), 3);
    EXPECT_TRUE(frames.log.contains("Make(7)"));  // the PIN placeholder as background
    auto* pinPage = static_cast<CCameraShowFailWidgetPinCodeInput*>(overlay->StatePage(3));
    // A press on the boxes selects the cell; the digits go to the device-list logic.
    mgr->SetCurSelectGroupItem(kB, true);
    QTest::mousePress(pinPage->widget_pincode, Qt::LeftButton);
    EXPECT_EQ(mgr->GetSelectedGroupItem(), kA);
    QTest::keyClicks(pinPage->widget_pincode, "1234");
    EXPECT_EQ(deviceListLogic.checks, QStringList({"CAM-A:1234"}));
    EXPECT_FALSE(pinPage->widget_pincode->isEnabled());
    EXPECT_EQ(overlay->GetPinCode(), "1234");

    // A failed request keeps the digits and enables the boxes; another camera's answer is ignored.
    CellLogic(kA)->OnCheckPinCodeResult(kA, false, false, 28);
    EXPECT_EQ(PageText(overlay, 3), "Send Http Fail(28)");
    EXPECT_TRUE(pinPage->widget_pincode->isEnabled());
    CellLogic(kA)->OnCheckPinCodeResult(kB, true, true, 0);
    EXPECT_EQ(CellLogic(kA)->GetState(), CameraShowWaitPinCode);
    // Wrong: the attempt count.
    pinStore.entries[kA] = {1, 0};
    CellLogic(kA)->OnCheckPinCodeResult(kA, true, false, 0);
    EXPECT_EQ(PageText(overlay, 3), "Incorrect PIN. 1 attempted, 4 remaining.");
    EXPECT_TRUE(pinPage->widget_pincode_flag->isHidden());
    // Accepted: connecting; the PIN stays in this cell, never in the single view's.
    QTest::keyClicks(pinPage->widget_pincode, "4321");
    CellLogic(kA)->OnCheckPinCodeResult(kA, true, true, 0);
    EXPECT_EQ(CellLogic(kA)->GetState(), CameraShowConnecting);
    EXPECT_EQ(overlay->GetPinCode(), "4321");
    EXPECT_TRUE(g_strPinCode.isEmpty());
    EXPECT_EQ(overlay->CurrentPage(), -1);

    // A frame from the decode thread: the video widget holds it and the video page shows.
    Callback(kA)->OnConnectProgress(kA, 90);
    // (Two frames: the video widget settles on its drawing mode after the first turn of the loop.)
    ASSERT_TRUE(DeliverSolid(kA, 64, 36, 81, 90, 240));
    ASSERT_TRUE(DeliverSolid(kA, 64, 36, 81, 90, 240));
    EXPECT_EQ(cell->findChild<QStackedWidget*>("stackedWidget_video")->currentIndex(), 0);
    EXPECT_TRUE(cell->VideoWidget()->HasVideoFrame());
    EXPECT_EQ(cell->findChild<QLabel*>("label_camerastate")->text(), "Online");
    EXPECT_FALSE(cell->findChild<QLabel*>("label_time")->isHidden());
    EXPECT_TRUE(cell->findChild<QLabel*>("label_time")->text().endsWith(" live"));
    // Pausing captures the picture under the mask as background; a PIN camera's picture is
    // never stored.
    CellLogic(kA)->Pause();
    EXPECT_EQ(overlay->CurrentPage(), 4);
    EXPECT_EQ(overlay->BackgroundImage().size(), QSize(64, 36));
    cell->SaveLastFrame();
    EXPECT_TRUE(frames.saved.isEmpty());
    Cell(kB)->SaveLastFrame();  // no picture: nothing
    EXPECT_TRUE(frames.saved.isEmpty());
    Callback(kB)->OnConnectProgress(kB, 90);
    ASSERT_TRUE(DeliverSolid(kB, 32, 18, 81, 90, 240));
    ASSERT_TRUE(DeliverSolid(kB, 32, 18, 81, 90, 240));
    Cell(kB)->SaveLastFrame();
    ASSERT_EQ(frames.saved.size(), 1);
    EXPECT_TRUE(frames.saved[0].startsWith("CAM-B:"));

    // A decoded frame that shares the decoder's buffer: the cell's video keeps that buffer rather
    // than a copy, and shows it.
    auto shared = std::make_shared<std::vector<uint8_t>>(size_t(32 * 18), uint8_t(200));
    shared->resize(size_t(32 * 18 * 3 / 2), uint8_t(128));
    auto frame = MakeFrame("PB-" + kB.toStdString(), 32, 18);
    ASSERT_TRUE(frame->shareVideoData(shared->data(), static_cast<int>(shared->size()), shared));
    bool found = false;
    std::thread decoder([&] { found = DeliverFrame(mgr.get(), frame.get()); });
    decoder.join();
    frame.reset();
    omdtest::Settle();
    EXPECT_TRUE(found);
    EXPECT_GT(shared.use_count(), 1);
    const QImage shown = Cell(kB)->VideoWidget()->GrabVideoFrame();
    ASSERT_EQ(shown.size(), QSize(32, 18));
    EXPECT_GT(qGray(shown.pixel(16, 9)), 180);

    // A 1920 x 1080 picture as the decoder leaves it: its buffer holds the 8 rows coded below the
    // picture (4 below each chroma plane). The cell keeps the buffer and shows the picture alone,
    // every plane in its place.
    {
        using namespace rendertest;
        const int W = 1920, H = 1080;
        I420Layout layout;
        auto padded = std::make_shared<std::vector<uint8_t>>(
            PaddedFrame(QuadFrame(W, H, kRed, kGreen, kBlue, kWhite), W, H, 0, 8, layout, 0));
        ASSERT_EQ(layout.offset[1], W * 1088);
        auto big = MakeFrame("PB-" + kB.toStdString(), W, H);
        ASSERT_TRUE(big->shareVideoData(padded->data(), int(layout.Extent(W, H)), padded, layout));
        std::thread hd([&] { found = DeliverFrame(mgr.get(), big.get()); });
        hd.join();
        big.reset();
        omdtest::Settle();
        EXPECT_TRUE(found);
        EXPECT_GT(padded.use_count(), 1);
        CUICameraShowWidget* video = Cell(kB)->VideoWidget();
        const QImage full = video->GrabVideoFrame();
        ASSERT_EQ(full.size(), QSize(W, H));
        const struct {
            QPoint at;
            Yuv colour;
        } corners[] = {{{0, 0}, kRed}, {{W - 1, 0}, kGreen}, {{0, H - 1}, kBlue}, {{W - 1, H - 1}, kWhite},
                       {{W / 2 - 1, H / 2 - 1}, kRed}, {{W / 2, H / 2}, kWhite}};
        for (const auto& c : corners) EXPECT_EQ(full.pixel(c.at), Expected(c.colour)) << c.at.x() << "," << c.at.y();
        if (!video->IsD3DMode()) {
            // Painted at the cell's size: each quadrant in its colour.
            const QImage painted = video->grab().toImage();
            const QRect fit = video->FitRect();
            ASSERT_GE(fit.width(), 8);
            const int x0 = fit.left() + fit.width() / 4, x1 = fit.left() + fit.width() * 3 / 4;
            const int y0 = fit.top() + fit.height() / 4, y1 = fit.top() + fit.height() * 3 / 4;
            EXPECT_EQ(painted.pixel(x0, y0), Expected(kRed));
            EXPECT_EQ(painted.pixel(x1, y0), Expected(kGreen));
            EXPECT_EQ(painted.pixel(x0, y1), Expected(kBlue));
            EXPECT_EQ(painted.pixel(x1, y1), Expected(kWhite));
        }
    }
}

TEST_F(CellTest, ToolbarButtonsCallTheLogicAndTheManager) {
    OpenGroup({Device(kA), Device(kB)});
    CCameraShowGroupItem* cell = Cell(kA);
    cell->resize(480, 300);
    cell->show();
    // The play state before the first hover is kept for the toolbar.
    cell->SetPlayButtonState(false);
    EXPECT_EQ(cell->BottomPanel(), nullptr);
    Enter(cell);
    CCameraShowGroupItemBottomPanel* bar = cell->BottomPanel();
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->windowOpacity(), 0.0);
    omdtest::Settle();
    EXPECT_EQ(bar->windowOpacity(), 1.0);
    EXPECT_FALSE(bar->findChild<QPushButton*>("pushButton_videoPlay")->isHidden());
    EXPECT_TRUE(bar->findChild<QPushButton*>("pushButton_videoPause")->isHidden());
    EXPECT_TRUE(bar->findChild<QPushButton*>("pushButton_PTZDirection")->isHidden());  // not a pan-tilt model
    EXPECT_FALSE(bar->findChild<QPushButton*>("pushButton_mute")->isEnabled());  // connecting: everything off
    EXPECT_EQ(bar->geometry(), QRect(cell->mapToGlobal(QPoint(0, 260)), QSize(480, 40)));

    // Playing: pause, sound and size buttons work; a press on the toolbar selects the cell.
    Callback(kA)->OnConnectProgress(kA, 90);
    ASSERT_TRUE(Deliver(kA));
    Callback(kA)->OnCameraStateChanged(kA, 0, true, 0);
    EXPECT_FALSE(bar->findChild<QPushButton*>("pushButton_videoPause")->isHidden());
    EXPECT_TRUE(bar->findChild<QPushButton*>("pushButton_mute")->isEnabled());
    mgr->SetCurSelectGroupItem(kB, true);
    QTest::mouseClick(bar->findChild<QPushButton*>("pushButton_videoPause"), Qt::LeftButton);
    EXPECT_EQ(mgr->GetSelectedGroupItem(), kA);
    EXPECT_EQ(CellLogic(kA)->GetState(), CameraShowPaused);
    EXPECT_TRUE(ptzBackend.log.Has("PauseVideo:CAM-A"));
    Callback(kA)->OnCameraStateChanged(kA, 2, true, 0);
    EXPECT_FALSE(bar->findChild<QPushButton*>("pushButton_videoPlay")->isHidden());
    EXPECT_TRUE(bar->findChild<QPushButton*>("pushButton_mute")->isEnabled());  // sound stays on while paused
    EXPECT_FALSE(bar->findChild<QPushButton*>("pushButton_PTZDirection")->isEnabled());
    ptzBackend.log.Clear();
    QTest::mouseClick(bar->findChild<QPushButton*>("pushButton_videoPlay"), Qt::LeftButton);
    EXPECT_TRUE(ptzBackend.log.Has("StartVideo:CAM-A:2"));
    ASSERT_TRUE(Deliver(kA));

    QTest::mouseClick(bar->findChild<QPushButton*>("pushButton_mute"), Qt::LeftButton);
    EXPECT_TRUE(ptzBackend.log.Has("StartListen:CAM-A"));
    EXPECT_FALSE(bar->findChild<QPushButton*>("pushButton_mute")->isEnabled());  // until the result
    Callback(kA)->OnCameraStateChanged(kA, 1, true, 0);
    EXPECT_TRUE(bar->findChild<QPushButton*>("pushButton_mute")->isHidden());
    QTest::mouseClick(bar->findChild<QPushButton*>("pushButton_stopListen"), Qt::LeftButton);
    EXPECT_TRUE(ptzBackend.log.Has("StopListen:CAM-A"));

    QTest::mouseClick(bar->findChild<QPushButton*>("pushButton_ShowFullScreen"), Qt::LeftButton);
    EXPECT_TRUE(videoMain.log.Has("MaximizeCell:1"));
    EXPECT_TRUE(cell->IsMaximized());
    EXPECT_FALSE(bar->findChild<QPushButton*>("pushButton_ShowNormal")->isHidden());
    QTest::mouseClick(bar->findChild<QPushButton*>("pushButton_ShowNormal"), Qt::LeftButton);
    EXPECT_TRUE(videoMain.log.Has("MaximizeCell:0"));
    EXPECT_FALSE(cell->IsMaximized());
    // A double click on the video does the same.
    cell->slot_videoshowDoubleClick();
    EXPECT_TRUE(cell->IsMaximized());

    // The retry button of the failure page selects the cell and connects again.
    Callback(kA)->OnConnectFailed(kA, false, -1);
    mgr->SetCurSelectGroupItem(kB, true);
    auto* fail = static_cast<CCameraShowFailWidgetConnectFail*>(cell->Overlay()->StatePage(1));
    QTest::mouseClick(fail->pushButton_retry, Qt::LeftButton);
    EXPECT_EQ(mgr->GetSelectedGroupItem(), kA);
    EXPECT_TRUE(ptzBackend.log.Has("RestartVideo:CAM-A"));
    // A press anywhere on the overlay or the cell selects it.
    mgr->SetCurSelectGroupItem(kB, true);
    QTest::mousePress(cell->Overlay(), Qt::LeftButton);
    EXPECT_EQ(mgr->GetSelectedGroupItem(), kA);
    mgr->SetCurSelectGroupItem(kB, true);
    QTest::mousePress(cell->findChild<QWidget*>("widget_videotop"), Qt::LeftButton);
    EXPECT_EQ(mgr->GetSelectedGroupItem(), kA);

    // A second toast while one is up re-uses it.
    cell->ShowCommonTip("one", 3000);
    CUICameraVideoShowCommonTip* tip = cell->CommonTip();
    ASSERT_NE(tip, nullptr);
    cell->ShowCommonTip("two", 3000);
    EXPECT_EQ(cell->CommonTip(), tip);
    EXPECT_EQ(tip->width(), 480);
    cell->slot_DestoryUICommonTip();
    EXPECT_EQ(cell->CommonTip(), nullptr);
}

TEST_F(CellTest, PanTiltKeysRepeatEvery500msWhileHeld) {
    OpenGroup({Device(kA, [](STRU_DEVICE_INFO& d) { d.model = QStringLiteral("12"); }), Device(kB)});
    CCameraShowGroupItem* cell = Cell(kA);
    cell->resize(480, 300);
    cell->show();
    Enter(cell);
    CCameraShowGroupItemBottomPanel* bar = cell->BottomPanel();
    ASSERT_NE(bar, nullptr);
    EXPECT_FALSE(bar->findChild<QPushButton*>("pushButton_PTZDirection")->isHidden());
    EXPECT_FALSE(bar->findChild<QPushButton*>("pushButton_PTZDirection")->isEnabled());
    Callback(kA)->OnConnectProgress(kA, 90);
    ASSERT_TRUE(Deliver(kA));
    EXPECT_TRUE(bar->findChild<QPushButton*>("pushButton_PTZDirection")->isEnabled());
    mgr->SetCurSelectGroupItem(kA, true);

    // Keys do nothing until the switch is on; switching on shows the hint.
    mgr->DealKeyPress(0, true);
    mgr->DealKeyPress(0, false);
    EXPECT_FALSE(ptzBackend.log.Has("PTZ:CAM-A:1"));
    QTest::mouseClick(bar->findChild<QPushButton*>("pushButton_PTZDirection"), Qt::LeftButton);
    ASSERT_TRUE(bar->findChild<QPushButton*>("pushButton_PTZDirection")->isChecked());
    ASSERT_NE(cell->CommonTip(), nullptr);

    ptzBackend.log.Clear();
    mgr->DealKeyPress(0, true);  // up
    EXPECT_EQ(ptzBackend.log.Entries(), std::vector<std::string>({"PTZ:CAM-A:1"}));
    EXPECT_TRUE(cell->IsBottomPanelActive());
    ASSERT_TRUE(Running(bar->RepeatTimer()));
    EXPECT_EQ(timers.running[bar->RepeatTimer()].interval, 500);
    mgr->DealKeyPress(0, true);  // auto-repeat of the key: nothing more
    mgr->DealKeyPress(2, true);  // left meanwhile: nothing
    mgr->DealKeyPress(2, false);
    EXPECT_EQ(ptzBackend.log.Count("PTZ:CAM-A:1"), 1);
    Fire(bar->RepeatTimer());
    Fire(bar->RepeatTimer());
    EXPECT_EQ(ptzBackend.log.Count("PTZ:CAM-A:1"), 3);
    EXPECT_FALSE(ptzBackend.log.Has("PTZ:CAM-A:3"));
    mgr->DealKeyPress(0, false);
    EXPECT_EQ(ptzBackend.log.Count("PTZStop:CAM-A"), 1);
    EXPECT_EQ(bar->RepeatTimer(), 0);
    EXPECT_FALSE(cell->IsBottomPanelActive());

    // Unchecking while held: one stop, no more commands.
    mgr->DealKeyPress(1, true);
    const int timer = bar->RepeatTimer();
    bar->findChild<QPushButton*>("pushButton_PTZDirection")->setChecked(false);
    EXPECT_EQ(ptzBackend.log.Count("PTZStop:CAM-A"), 2);
    EXPECT_FALSE(Fire(timer));
    mgr->DealKeyPress(1, false);
    EXPECT_EQ(ptzBackend.log.Count("PTZStop:CAM-A"), 2);

    // Losing the selection while held unchecks the switch and stops.
    bar->findChild<QPushButton*>("pushButton_PTZDirection")->setChecked(true);
    mgr->DealKeyPress(3, true);
    cell->SetSelected(false, false);
    EXPECT_FALSE(bar->findChild<QPushButton*>("pushButton_PTZDirection")->isChecked());
    EXPECT_EQ(ptzBackend.log.Count("PTZStop:CAM-A"), 3);
    // Releasing the cell while held stops first.
    bar->findChild<QPushButton*>("pushButton_PTZDirection")->setChecked(true);
    mgr->DealKeyPress(3, true);
    mgr->CloseAllCameraShow(true);
    EXPECT_EQ(ptzBackend.log.Count("PTZStop:CAM-A"), 4);
}

TEST_F(CellTest, OverlayKeepsTheLargest16By9RectangleAndTheToolbarFollowsTheMouse) {
    OpenGroup({Device(kA)});
    CCameraShowGroupItem* cell = Cell(kA);
    videoMain.container.resize(900, 500);
    videoMain.container.show();
    for (auto c : {std::make_pair(QSize(500, 440), QRect(0, 59, 500, 281)),
                   std::make_pair(QSize(800, 340), QRect(133, 0, 533, 300))}) {
        cell->resize(c.first);
        omdtest::Settle();
        ASSERT_EQ(cell->findChild<QWidget*>("page_2")->size(), c.first - QSize(0, 40));
        EXPECT_EQ(cell->Overlay()->geometry(), c.second);
    }
    // Leaving the cell hides the toolbar unless the cursor went onto it.
    Enter(cell);
    ASSERT_TRUE(cell->BottomPanel()->isVisible());
    QCursor::setPos(cell->BottomPanel()->geometry().center());
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(cell, &leave);
    EXPECT_TRUE(cell->BottomPanel()->isVisible());
    QCursor::setPos(cell->mapToGlobal(QPoint(-50, -50)));
    cell->slot_mouseleaveBottomPanel();
    EXPECT_FALSE(cell->BottomPanel()->isVisible());
    Enter(cell);
    QCoreApplication::sendEvent(cell, &leave);
    EXPECT_FALSE(cell->BottomPanel()->isVisible());
}

TEST_F(CellTest, EmptyCellAndHelpTabPaint) {
    CCameraShowGroupItemEmpty empty;
    empty.resize(380, 176);
    empty.show();
    const QImage image = Render(&empty, "cell_empty");
    EXPECT_EQ(QColor(image.pixel(190, 20)), QColor(63, 55, 46));
    EXPECT_EQ(QColor(image.pixel(190, 120)), QColor(32, 28, 23));

    QWidget page;
    CCameraShowGroupTopHelp help(&page);
    EXPECT_EQ(CCameraShowGroupTopHelp::GetTabSize(), QSize(80, 10));
    EXPECT_TRUE(help.widget_main->styleSheet().contains(" 10 0 0 0"));
    help.SetTabState(1);
    EXPECT_TRUE(help.widget_main->styleSheet().contains(" 0 0 10 0"));
    std::vector<bool> presses;
    QObject::connect(&help, &CCameraShowGroupTopHelp::signal_mousePressMe, [&](bool s) { presses.push_back(s); });
    QTest::mousePress(&help, Qt::LeftButton);
    help.SetTabState(0);
    QTest::mousePress(&help, Qt::LeftButton);
    EXPECT_EQ(presses, std::vector<bool>({true, false}));

    // Resting: hidden at the first tick on which the cursor has not moved.
    help.resize(CCameraShowGroupTopHelp::GetTabSize());
    QCursor::setPos(10, 10);
    help.show();
    ASSERT_TRUE(Running(help.RestTimer()));
    EXPECT_EQ(timers.running[help.RestTimer()].interval, 1000);
    QCursor::setPos(20, 10);
    Fire(help.RestTimer());
    EXPECT_TRUE(help.isVisible());
    Fire(help.RestTimer());
    EXPECT_FALSE(help.isVisible());
    EXPECT_EQ(help.RestTimer(), 0);
    const QImage tab = Render(&help, "cell_help_tab");
    EXPECT_GT(qAlpha(tab.pixel(40, 5)), 0);
}

// A view whose picture is held (a lender or a painting that does not let go) keeps the decode
// thread of its camera going, and every other camera keeps receiving its pictures.
TEST_F(CellTest, AHeldPictureHoldsUpNoCamera) {
    OpenGroup({Device(kA), Device(kB)});
    for (const QString& id : {kA, kB}) {
        Callback(id)->OnConnectProgress(id, 90);
        ASSERT_TRUE(DeliverSolid(id, 64, 36, 81, 90, 240));
        ASSERT_TRUE(DeliverSolid(id, 64, 36, 81, 90, 240));
    }
    CUICameraShowWidget* held = Cell(kA)->VideoWidget();
    CUICameraShowWidget* other = Cell(kB)->VideoWidget();
    // The renderers have settled (a fallback to software stops a renderer, which waits for a
    // lender of its frame).
    for (CUICameraShowWidget* w : {held, other})
        ASSERT_TRUE(omdtest::WaitFor([&] { return !w->IsD3DMode() || w->Renderer().HasDevice(); }));
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> lent{false};
    std::thread lender([&] {
        int w = 0, h = 0, size = 0;
        bool yuv = false;
        held->LockVideoFrame(w, h, size, yuv);
        lent = true;
        released.wait();
        held->UnlockVideoFrame();
    });
    ASSERT_TRUE(omdtest::WaitFor([&] { return lent.load(); }));

    const auto frameA = MakeFrame("PB-" + kA.toStdString(), 64, 36);
    const auto frameB = MakeFrame("PB-" + kB.toStdString(), 64, 36);
    const uint64_t heldBefore = held->VideoFrameCount(), otherBefore = other->VideoFrameCount();
    std::atomic<bool> stop{false};
    // The held camera's decode thread, and the other camera's.
    std::thread decoderA([&] {
        for (int i = 0; i < 50 && !stop; ++i) DeliverFrame(mgr.get(), frameA.get());
    });
    std::thread decoderB([&] {
        for (int i = 0; i < 50 && !stop; ++i) {
            DeliverFrame(mgr.get(), frameB.get());
            std::this_thread::sleep_for(std::chrono::milliseconds(1));  // paces this camera's frames
        }
    });
    const bool otherFlows = omdtest::WaitFor([&] { return other->VideoFrameCount() >= otherBefore + 50; }, 5000);
    const bool heldFlows = omdtest::WaitFor([&] { return held->VideoFrameCount() >= heldBefore + 50; }, 5000);
    stop = true;
    release.set_value();
    decoderA.join();
    decoderB.join();
    lender.join();
    EXPECT_TRUE(otherFlows) << other->VideoFrameCount() - otherBefore;
    EXPECT_TRUE(heldFlows) << held->VideoFrameCount() - heldBefore;
    omdtest::Settle();
    EXPECT_TRUE(held->HasVideoFrame());
}

}  // namespace
