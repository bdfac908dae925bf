// The single view's state overlay: every view state's page with its texts (rendered to
// screenshots/), the PIN flow with its five tries and 30-minute lock under an injected clock,
// the connecting animation, the buttons, and the background picture.

#include "liveview/overlay/VideoShowFailWidgetOne.h"
#include "liveview/pin/PinCodePageController.h"
#include "liveview/pin/UIPinCodeInputWidget.h"
#include "liveview_test_support.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTimerEvent>

namespace {

// The device id placed in the show item's parameter. The PIN store entries, the accepted-PIN
// globals, the device-list check strings and the frame requests are all expected to carry exactly
// this id.
const QString kCamera = "DEMO-TNP-000001-AAAAA";
// The PIN message expected whenever the camera is not locked, both on the first showing of the PIN
// page and after a lock has run out.
const QString kPrompt = "Require PIN to access camera,enter your PIN";
// In milliseconds, the unit of clock.now, so the lock tests can move the injected clock by whole
// minutes.
constexpr qint64 kMinute = 60 * 1000;

// Builds a fresh overlay for each test, wired to fakes through one show item. All fakes are
// members, so they outlive the overlay, which TearDown deletes first.
class Overlay : public ::testing::Test {
protected:
    // The accepted PIN and its device id are process-wide, so they are cleared here; otherwise a
    // PIN accepted in one test would carry into the next.
    void SetUp() override {
        g_strPinCode.clear();
        g_strPinCodeDeviceId.clear();
        // The in-memory store is installed before any overlay exists, so every PIN page built
        // below reads this test's entries.
        SetPinCodeErrorStore(&store);
        // The fake window's interface table: slot 2 gives the device list used for PIN checks and
        // slot 10 the frame-image source for the background. Two tests remove one of these slots
        // to cover the paths where it is absent.
        window.interfaces[2] = &deviceList;
        window.interfaces[10] = &frames;
        param.deviceId = kCamera;
        item.pParam = &param;
        item.pLogicOne = &logic;
        item.pShowOne = &view;
        item.isOne = true;
        // The overlay is sized, shown and made the active window so that isVisible, hasFocus and
        // simulated key clicks behave as they would on screen.
        overlay = new CVideoShowFailWidgetOne;
        overlay->SetCameraShowItem(item);
        overlay->resize(761, 460);
        overlay->show();
        QApplication::setActiveWindow(overlay);
    }
    // delete on nullptr does nothing, so tests that already deleted the overlay and set it to
    // nullptr end cleanly here. The store is unhooked only after the overlay is gone.
    void TearDown() override {
        delete overlay;
        SetPinCodeErrorStore(nullptr);
    }

    template <class T>
    T* Child(const char* name) {
        // EXPECT rather than ASSERT because gtest's ASSERT macros only work in functions returning
        // void; the failure names the missing child and the test goes on.
        T* w = overlay->findChild<T*>(name);
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    CUIPinCodeInputWidget* Pin() { return Child<CUIPinCodeInputWidget>("widget_pincode"); }
    QString PinMessage() { return Child<QLabel>("label_pincode_msg")->text(); }
    // isVisibleTo(overlay) judges only the chain from the flag up to the overlay, so the answer
    // does not depend on whether the overlay window itself is on screen.
    bool FlagShown() { return Child<QWidget>("widget_pincode_flag")->isVisibleTo(overlay); }

    // The texts a user sees on the current page, in layout order (labels and buttons).
    QStringList VisibleTexts() {
        // Only QLabel and QAbstractButton texts are collected. Widgets hidden within the overlay
        // and empty texts are skipped, so a page holding only pictures, such as the paused page,
        // gives an empty list.
        QStringList out;
        auto* stack = Child<QStackedWidget>("stackedWidget_videoconnectstate");
        for (QWidget* w : stack->currentWidget()->findChildren<QWidget*>()) {
            if (!w->isVisibleTo(overlay)) continue;
            QString text;
            if (auto* l = qobject_cast<QLabel*>(w)) text = l->text();
            else if (auto* b = qobject_cast<QAbstractButton*>(w)) text = b->text();
            if (!text.isEmpty()) out << text;
        }
        return out;
    }

    void Type(const QString& digits) {
        // Each digit is turned into its key code, for example '4' into Qt::Key_0 + 4 = Qt::Key_4,
        // and clicked into the PIN widget one at a time.
        for (QChar c : digits) QTest::keyClick(Pin(), static_cast<Qt::Key>(Qt::Key_0 + c.digitValue()));
    }
    // What the device-list logic does with a wrong PIN before it reports the result.
    void WrongPin() {
        // The first wrong try creates the entry with count 1 and each later one adds 1, stamped
        // with the current clock time. The result call then passes true and false, the combination
        // these tests treat as a wrong PIN.
        auto it = store.entries.find(kCamera);
        const int count = it == store.entries.end() ? 1 : it->second.count + 1;
        store.entries[kCamera] = {count, clock.now};
        overlay->OnCheckPinCodeResult(true, false, 0);
    }
    void LockTick() {
        // The ASSERT requires a lock timer to be armed. The event carries that timer's id and is
        // sent straight to the controller, so one refresh runs at once instead of after a real
        // minute.
        ASSERT_NE(overlay->PinLockTimerId(), 0);
        QTimerEvent tick(overlay->PinLockTimerId());
        // The refresh timer belongs to the overlay's PIN controller.
        auto* controller = overlay->findChild<CPinCodePageController*>();
        ASSERT_NE(controller, nullptr);
        QApplication::sendEvent(controller, &tick);
    }

    // The lock arithmetic reads clock.now, which the tests set by hand.
    CTestClock clock;
    CMemoryPinCodeErrorStore store;
    CFakeMainWindow window;
    CFakeDeviceList deviceList;
    CFakeFrameImages frames;
    CFakeLogicOne logic;
    CFakeViewOne view;
    STRU_CAMERASHOW_PARAM param;
    STRU_CAMERASHOW_ITEM item;
    CVideoShowFailWidgetOne* overlay = nullptr;
};

// No view state has been shown yet, so these are the overlay's defaults.
TEST_F(Overlay, AfterConstructionTheCameraOffPageAndNoSDCardNoticeAreCurrent) {
    EXPECT_EQ(overlay->CurrentPage(), ShowFailPageCameraOff);
    EXPECT_EQ(overlay->CurrentSDCardReason(), SDCardReasonNoCard);
    EXPECT_EQ(overlay->windowTitle(), "CVideoShowFailWidgetOne");
}

struct StateCase {
    const char* name;
    STRU_CAMERASHOW_STATE state;
    // For -1, CurrentPage must stay whatever the previous case left, and neither the texts nor a
    // screenshot are checked.
    int page;  // -1: the view shows its video or nothing changes
    CVideoShowFailWidgetOne::EViewUse use;
    bool capture;
    QStringList texts;
};

// Defaults to an online state with error 0, SD page 0 (the no-card notice) and frame use on. For
// example, State(3, true, -90) is an offline failure with code -90.
STRU_CAMERASHOW_STATE State(int s, bool offline = false, int code = 0, int sdPage = 0, bool useFrame = true) {
    STRU_CAMERASHOW_STATE st;
    st.state = s;
    st.offline = offline;
    st.errorCode = code;
    st.sdPage = sdPage;
    st.useFrame = useFrame;
    return st;
}

// The cases run in order on one overlay, so a case with page -1 keeps the page left by the case
// before it. For example, 6_playing follows 5_camera_off and must leave page 4, and 10_no_change
// follows 9_sd_all_played and must leave page 6.
TEST_F(Overlay, EveryViewStateShowsItsPageAndTexts) {
    using V = CVideoShowFailWidgetOne;
    const QString notAuthorized =
        "Not authorized, please upgrade to the latest firmware version,\nIf you have installed the latest "
        "version,\nplease turn the camera off and restart.";
    const QString back = "Back to the live video", reselect = "Re-select the date";
    const StateCase cases[] = {
        {"0_connecting", State(0), 0, V::ViewShowsOverlay, true, {}},
        {"0_connecting_no_frame", State(0, false, 0, 0, false), 0, V::ViewShowsOverlay, false, {}},
        {"1_pincode", State(1), 3, V::ViewShowsOverlay, false, {kPrompt}},
        {"2_progress", State(2), 0, V::ViewShowsOverlay, true, {"Connecting 40%"}},
        {"3_offline", State(3, true, -90), 1, V::ViewShowsOverlay, true, {"The camera is offline, please reconnect it(-90)"}},
        {"3_too_many", State(3, false, -3029), 1, V::ViewShowsOverlay, true,
         {"Connection to this camera exceeded allowable limit\nPlease try again later(-3029)"}},
        {"3_failed", State(3, false, 0), 1, V::ViewShowsOverlay, true, {"The camera connection failed\nplease reconnect it(0)"}},
        {"4_not_authorized", State(4), 2, V::ViewShowsOverlay, true, {notAuthorized}},
        {"5_camera_off", State(5), 4, V::ViewShowsOverlay, true, {"The camera is off,please enable it in the VO Dedi Roz"}},
        {"6_playing", State(6), -1, V::ViewShowsVideo, false, {}},
        {"7_paused", State(7), 5, V::ViewShowsOverlay, true, {}},
        {"8_countdown", State(8), -1, V::ViewShowsVideo, false, {}},
        {"9_sd_no_card", State(9, false, 0, 0), 6, V::ViewShowsOverlay, true, {"Please insert a micro SD card for storage", back}},
        {"9_sd_no_record", State(9, false, 0, 1), 6, V::ViewShowsOverlay, true, {"No video found in the MicroSD card", back}},
        {"9_sd_no_record_today", State(9, false, 0, 2), 6, V::ViewShowsOverlay, true,
         {"No stored videos today", reselect, "or", back}},
        {"9_sd_all_played", State(9, false, 0, 3), 6, V::ViewShowsOverlay, true,
         {"All video in the MicroSD card have been played", reselect, "or", back}},
        {"10_no_change", State(10), -1, V::ViewUnchanged, false, {}},
        {"11_4g", State(11), 2, V::ViewShowsOverlay, true,
         {"The PC Client does not support 4G camera live\nPlease watch it on the VO Dedi Roz"}},
    };
    // A known background is set first, so each screenshot shows the pages painted over the same
    // frame.
    QImage frame(160, 90, QImage::Format_RGB32);
    frame.fill(QColor(30, 60, 90));
    overlay->SetBackgroundImage(frame);
    for (const StateCase& c : cases) {
        const int before = overlay->CurrentPage();
        // These texts appear in the expected lists, so each must be in place before VisibleTexts
        // runs; the not-authorized text goes in before the switch and the progress line after it.
        if (c.state.state == 4) overlay->SetStateText(notAuthorized);  // as the view logic does
        const V::STRU_VIEW_STATE_RESULT r = overlay->ShowViewState(c.state);
        if (c.state.state == 2) overlay->SetConnectingText("Connecting 40%");  // the view's progress line
        EXPECT_EQ(r.use, c.use) << c.name;
        EXPECT_EQ(r.captureFrame, c.capture) << c.name;
        // Cases with page -1 compare against the page captured before the call.
        EXPECT_EQ(overlay->CurrentPage(), c.page < 0 ? before : c.page) << c.name;
        if (c.page < 0) continue;
        EXPECT_EQ(VisibleTexts(), c.texts) << c.name;
        Render(overlay, QString("overlay_state_%1").arg(c.name));
    }
}

TEST_F(Overlay, PageLayoutSizes) {
    // processEvents lets the layouts assign real geometry before sizes and positions are measured.
    overlay->ShowStatePage(ShowFailPageConnectFail);
    QApplication::processEvents();
    auto* retry = Child<QPushButton>("pushButton_retry");
    EXPECT_EQ(retry->size(), QSize(80, 80));
    const QPoint centre = retry->mapTo(overlay, retry->rect().center());
    // Centred within one pixel, since half of the overlay's 761-pixel width is not a whole number.
    EXPECT_NEAR(centre.x(), overlay->width() / 2, 1);

    overlay->ShowStatePage(ShowFailPagePinCode);
    QApplication::processEvents();
    EXPECT_EQ(Pin()->size(), QSize(197, 50));
    EXPECT_NEAR(Pin()->mapTo(overlay, Pin()->rect().center()).x(), overlay->width() / 2, 1);
    EXPECT_EQ(Child<QWidget>("widget_pincode_flag")->size(), QSize(18, 16));
    // The message row stands 10 pixels above the boxes.
    auto* row = Child<QWidget>("widget");
    // The gap is measured from the bottom edge of the message row to the top edge of the PIN
    // boxes, both mapped into overlay coordinates.
    EXPECT_EQ(Pin()->mapTo(overlay, QPoint()).y() - (row->mapTo(overlay, QPoint()).y() + row->height()), 10);

    // State 11 shows page 2, whose label holds the 4G warning picture checked below.
    overlay->ShowViewState(State(11));
    QApplication::processEvents();
    EXPECT_EQ(Child<QLabel>("label")->size(), QSize(210, 168)) << "the 4G warning picture";
}

TEST_F(Overlay, ConnectFailMessages) {
    // The rule these cases pin down: an offline camera always gets the offline text, whatever the
    // code. Otherwise -3101, -3029 and -48 give the limit text, while -47 and 0 give the general
    // failure. The code always follows in parentheses.
    struct {
        bool offline;
        int code;
        QString text;
    } cases[] = {
        {true, -3101, "The camera is offline, please reconnect it(-3101)"},
        {true, 0, "The camera is offline, please reconnect it(0)"},
        {false, -3101, "Connection to this camera exceeded allowable limit\nPlease try again later(-3101)"},
        {false, -3029, "Connection to this camera exceeded allowable limit\nPlease try again later(-3029)"},
        {false, -48, "Connection to this camera exceeded allowable limit\nPlease try again later(-48)"},
        {false, -47, "The camera connection failed\nplease reconnect it(-47)"},
        {false, 0, "The camera connection failed\nplease reconnect it(0)"},
    };
    overlay->ShowStatePage(ShowFailPageConnectFail);
    for (const auto& c : cases) {
        // The retry button is hidden before each call, to show that SetConnectFailText makes it
        // visible again itself.
        Child<QPushButton>("pushButton_retry")->hide();
        overlay->SetConnectFailText(c.offline, c.code);
        EXPECT_EQ(Child<QLabel>("label_5")->text(), c.text);
        EXPECT_TRUE(Child<QPushButton>("pushButton_retry")->isVisible());
    }
}

TEST_F(Overlay, ConnectingAnimation) {
    auto* img = Child<QLabel>("label_connect_img");
    // State 0 is the connecting page without the progress picture or text, and nothing animates.
    overlay->ShowViewState(State(0));
    EXPECT_FALSE(img->isVisible());
    EXPECT_FALSE(Child<QLabel>("label_4")->isVisible());
    EXPECT_FALSE(overlay->IsConnectingAnimationRunning());

    overlay->ShowViewState(State(2));
    EXPECT_TRUE(img->isVisible());
    ASSERT_TRUE(overlay->IsConnectingAnimationRunning());
    EXPECT_EQ(overlay->ConnectImgIndex(), 0);
    EXPECT_TRUE(img->styleSheet().contains("zp_jizai_00000.png"));
    // A timer event with the overlay's own animation timer id, delivered directly, advances one
    // frame per event.
    QTimerEvent tick(overlay->ConnectImgTimerId());
    // 39 ticks from frame 0 reach frame 39. The 40th tick below wraps back to 0, so the animation
    // has 40 frames.
    for (int i = 0; i < 39; ++i) QApplication::sendEvent(overlay, &tick);
    EXPECT_TRUE(img->styleSheet().contains("zp_jizai_00039.png"));
    QApplication::sendEvent(overlay, &tick);
    EXPECT_TRUE(img->styleSheet().contains("zp_jizai_00000.png")) << "wraps";

    // The real timer runs every 100 ms.
    ASSERT_TRUE(WaitFor([&] { return overlay->ConnectImgIndex() >= 2; }));

    // Switching away stops the animation, and coming back to state 2 restarts it from frame 0
    // rather than resuming.
    overlay->ShowViewState(State(3));
    EXPECT_FALSE(overlay->IsConnectingAnimationRunning()) << "stops when another page is current";
    overlay->ShowViewState(State(2));
    EXPECT_TRUE(overlay->IsConnectingAnimationRunning());
    EXPECT_EQ(overlay->ConnectImgIndex(), 0) << "restarts at the first frame";
    overlay->hide();
    EXPECT_FALSE(overlay->IsConnectingAnimationRunning()) << "stops while the overlay is hidden";
}

// Each of the first four wrong PINs reports tries used and tries left. The fifth locks the boxes
// for 30 minutes, counted from the fifth entry's stamp in the store.
TEST_F(Overlay, FiveWrongPinsLockTheCameraForThirtyMinutes) {
    overlay->ShowViewState(State(1));
    EXPECT_EQ(PinMessage(), kPrompt);
    EXPECT_FALSE(FlagShown());
    EXPECT_TRUE(Pin()->isEnabled());
    EXPECT_TRUE(Pin()->hasFocus());

    for (int attempt = 1; attempt <= 4; ++attempt) {
        // Four digits submit the check by themselves. The check is recorded as "camera:1234", and
        // the boxes stay disabled until the result arrives.
        Type("1234");
        EXPECT_EQ(deviceList.checks.size(), attempt);
        EXPECT_EQ(deviceList.checks.last(), kCamera + ":1234");
        EXPECT_FALSE(Pin()->isEnabled()) << "disabled while the check runs";
        EXPECT_EQ(overlay->PinCode(), "1234");
        WrongPin();
        // For example, attempt 3 gives "Incorrect PIN. 3 attempted, 2 remaining."
        EXPECT_EQ(PinMessage(), QString("Incorrect PIN. %1 attempted, %2 remaining.").arg(attempt).arg(5 - attempt));
        EXPECT_FALSE(FlagShown());
        EXPECT_TRUE(Pin()->isEnabled());
        EXPECT_EQ(Pin()->EnteredCount(), 0);
        EXPECT_TRUE(Pin()->hasFocus());
        EXPECT_FALSE(overlay->IsPinLockTimerRunning());
    }
    Render(overlay, "overlay_pin_4_wrong");

    // WrongPin stamps the entry with clock.now, so this is the moment the lock is measured from.
    const qint64 fifth = clock.now;
    Type("1234");
    WrongPin();
    const QString lock = "You have entered an incorrect PIN code 5 times\nPlease try again in %1 minutes or reset the camera";
    EXPECT_EQ(PinMessage(), lock.arg(30));
    EXPECT_TRUE(FlagShown());
    EXPECT_FALSE(Pin()->isEnabled());
    EXPECT_TRUE(overlay->IsPinLockTimerRunning());
    Render(overlay, "overlay_pin_locked");

    // Each minute the message is refreshed from the clock.
    clock.now = fifth + 10 * 1000;  // 29:50 left
    LockTick();
    EXPECT_EQ(PinMessage(), lock.arg(30));
    clock.now = fifth + 11 * 1000;  // 29:49 left
    LockTick();
    EXPECT_EQ(PinMessage(), lock.arg(29));
    clock.now = fifth + kMinute;
    LockTick();
    EXPECT_EQ(PinMessage(), lock.arg(29));
    clock.now = fifth + 29 * kMinute;
    LockTick();
    EXPECT_EQ(PinMessage(), lock.arg(1));
    EXPECT_FALSE(Pin()->isEnabled());

    // The lock closes and opens again with the view: it lives in the store.
    delete overlay;
    overlay = new CVideoShowFailWidgetOne;
    overlay->SetCameraShowItem(item);
    overlay->resize(761, 460);
    overlay->show();
    overlay->ShowViewState(State(1));
    EXPECT_EQ(PinMessage(), lock.arg(1));
    EXPECT_FALSE(Pin()->isEnabled());
    EXPECT_TRUE(FlagShown());

    // After 30 minutes the prompt returns by itself and the entry is gone.
    clock.now = fifth + 30 * kMinute;
    LockTick();
    EXPECT_EQ(PinMessage(), kPrompt);
    EXPECT_FALSE(FlagShown());
    EXPECT_TRUE(Pin()->isEnabled());
    EXPECT_FALSE(overlay->IsPinLockTimerRunning());
    EXPECT_EQ(store.entries.count(kCamera), 0u);
}

TEST_F(Overlay, PinPageAfterTheLockRanOutShowsThePrompt) {
    // A lock stamped 31 minutes ago has already run out, so showing the page erases this entry.
    // The entry of the other id is left untouched.
    store.entries[kCamera] = {5, clock.now - 31 * kMinute};
    store.entries["other"] = {5, clock.now};
    overlay->ShowStatePage(ShowFailPagePinCode);
    EXPECT_EQ(PinMessage(), kPrompt);
    EXPECT_TRUE(Pin()->isEnabled());
    EXPECT_FALSE(overlay->IsPinLockTimerRunning());
    EXPECT_EQ(store.entries.count(kCamera), 0u);
    EXPECT_EQ(store.entries.count("other"), 1u) << "held per camera";
}

TEST_F(Overlay, LockTimerStopsOnEveryOtherPage) {
    // While the lock is active, each showing of the PIN page starts the refresh timer again. Every
    // other page from 0 to 6 stops it.
    store.entries[kCamera] = {5, clock.now};
    for (int page : {0, 1, 2, 4, 5, 6}) {
        overlay->ShowStatePage(ShowFailPagePinCode);
        ASSERT_TRUE(overlay->IsPinLockTimerRunning());
        overlay->ShowStatePage(page);
        EXPECT_FALSE(overlay->IsPinLockTimerRunning()) << page;
    }
    // 7 is outside the pages, so the page stays at 6, the last one the loop showed.
    overlay->ShowStatePage(7);
    EXPECT_EQ(overlay->CurrentPage(), 6) << "other values do nothing";
}

TEST_F(Overlay, FailedCheckRequestKeepsTheDigits) {
    overlay->ShowViewState(State(1));
    Type("0042");
    EXPECT_EQ(deviceList.checks, QStringList{kCamera + ":0042"});
    // A failed request keeps all four digits and shows the flag with the code. No PIN is stored
    // globally.
    overlay->OnCheckPinCodeResult(false, false, 99);
    EXPECT_EQ(PinMessage(), "Send Http Fail(99)");
    EXPECT_TRUE(FlagShown());
    EXPECT_TRUE(Pin()->isEnabled());
    EXPECT_EQ(Pin()->EnteredCount(), 4);
    Render(overlay, "overlay_pin_send_fail");
    // A cloud reply without success comes with error 0.
    overlay->OnCheckPinCodeResult(false, true, 0);
    EXPECT_EQ(PinMessage(), "Send Http Fail(0)");
    EXPECT_TRUE(g_strPinCode.isEmpty());
}

TEST_F(Overlay, AcceptedPinIsKeptForTheProcess) {
    overlay->ShowViewState(State(1));
    Type("2580");
    // An accepted PIN is stored in the globals together with its device id. The overlay keeps its
    // page until the logic sends a new state.
    overlay->OnCheckPinCodeResult(true, true, 0);
    EXPECT_EQ(g_strPinCode, "2580");
    EXPECT_EQ(g_strPinCodeDeviceId, kCamera) << "the PIN opens only its own camera";
    EXPECT_EQ(overlay->CurrentPage(), ShowFailPagePinCode) << "the logic's next state replaces the page";
    // Showing the PIN page again empties the overlay's PIN and the boxes.
    overlay->ShowStatePage(ShowFailPagePinCode);
    EXPECT_TRUE(overlay->PinCode().isEmpty());
    EXPECT_EQ(Pin()->EnteredCount(), 0);
    EXPECT_EQ(g_strPinCode, "2580");
}

TEST_F(Overlay, WithoutDeviceListTheBoxesStayDisabled) {
    // Without slot 2 no check can be sent, so the boxes disabled by the fourth digit stay
    // disabled. Only showing state 1 again enables them.
    window.interfaces.remove(2);
    overlay->ShowViewState(State(1));
    Type("1234");
    EXPECT_FALSE(Pin()->isEnabled());
    overlay->ShowViewState(State(1));
    EXPECT_TRUE(Pin()->isEnabled());
}

TEST_F(Overlay, FocusPinInputOnlyWhenVisible) {
    overlay->ShowStatePage(ShowFailPageConnectFail);
    overlay->FocusPinInput();
    EXPECT_FALSE(Pin()->hasFocus());
    overlay->ShowStatePage(ShowFailPagePinCode);
    Child<QPushButton>("pushButton_retry")->setFocus();  // somewhere else
    // Focusing the overlay itself does not pass focus on to the boxes. Only FocusPinInput does
    // that, and only while the PIN page is current.
    overlay->setFocus();
    EXPECT_FALSE(Pin()->hasFocus());
    overlay->FocusPinInput();
    EXPECT_TRUE(Pin()->hasFocus());
}

TEST_F(Overlay, ButtonsReachTheLogicAndTheView) {
    overlay->ShowStatePage(ShowFailPageConnectFail);
    // Each retry button calls ResetState on the logic once and does not change the page.
    QTest::mouseClick(Child<QPushButton>("pushButton_retry"), Qt::LeftButton);
    overlay->ShowStatePage(ShowFailPageCameraOff);
    QTest::mouseClick(Child<QPushButton>("pushButton_retry_cameraOff"), Qt::LeftButton);
    EXPECT_EQ(logic.log, QStringList({"ResetState", "ResetState"}));
    EXPECT_EQ(overlay->CurrentPage(), ShowFailPageCameraOff) << "a retry leaves the overlay alone";

    logic.log.clear();
    overlay->ShowStatePage(ShowFailPageSDCard);
    // Reasons 0 to 3 each show exactly one back-to-live button, logged as SetPlayMode(0), for 4
    // calls in all. A re-select-date button shows only for reasons 2 and 3, so the calendar opens
    // twice.
    for (int reason = 0; reason < 4; ++reason) {
        overlay->ShowSDCardReason(reason);
        for (const char* name : {"pushButton_gobacktolive", "pushButton_gobacktolive_2", "pushButton_gobacktolive_3",
                                 "pushButton_gobacktolive_4", "pushButton_ReselectDate", "pushButton_ReselectDate2"}) {
            auto* b = Child<QPushButton>(name);
            if (b->isVisible()) QTest::mouseClick(b, Qt::LeftButton);
        }
    }
    EXPECT_EQ(logic.log, QStringList({"SetPlayMode(0)", "SetPlayMode(0)", "SetPlayMode(0)", "SetPlayMode(0)"}));
    EXPECT_EQ(view.calendarOpened, 2);

    // 4 is not a reason, so the notice stays at 3, the last reason shown in the loop.
    overlay->ShowSDCardReason(4);
    EXPECT_EQ(overlay->CurrentSDCardReason(), 3) << "an unknown reason leaves the notice";

    // An item without logic or view: the buttons do nothing.
    overlay->SetCameraShowItem(STRU_CAMERASHOW_ITEM());
    Child<QPushButton>("pushButton_ReselectDate2")->click();
    Child<QPushButton>("pushButton_gobacktolive_4")->click();
    Child<QPushButton>("pushButton_retry")->click();
    EXPECT_EQ(view.calendarOpened, 2);
    EXPECT_EQ(logic.log.size(), 4);
}

TEST_F(Overlay, PauseTextChangesNothing) {
    overlay->ShowViewState(State(7));
    // Render returns the picture, so the pixels before and after SetPauseText can be compared.
    const QImage before = Render(overlay);
    overlay->SetPauseText("The video has been suspended.  Press \"Play\" to resume");
    EXPECT_TRUE(VisibleTexts().isEmpty());
    EXPECT_EQ(Render(overlay), before);
}

TEST_F(Overlay, BackgroundPicture) {
    // A camera with a PIN: the PIN background.
    overlay->LoadBackgroundImage(true);
    EXPECT_EQ(frames.log, QStringList{"Make(7)"});
    EXPECT_EQ(overlay->BackgroundImage().pixelColor(0, 0), QColor(10, 70, 10));

    // A cached last frame is used at once.
    frames.log.clear();
    QImage cached(16, 9, QImage::Format_RGB32);
    cached.fill(Qt::blue);
    frames.cached[kCamera] = cached;
    // A cached frame for this camera is used as the background with a single lookup and no
    // request.
    overlay->LoadBackgroundImage(false);
    EXPECT_EQ(frames.log, QStringList{"Cached(5," + kCamera + ")"});
    EXPECT_EQ(overlay->BackgroundImage(), cached);

    // Otherwise the placeholder, and the frame is asked for.
    frames.log.clear();
    frames.cached.clear();
    // With no cached frame, the order is: lookup, placeholder, connect, then a request for this
    // camera. Only an answer carrying this camera's id replaces the placeholder.
    overlay->LoadBackgroundImage(false);
    EXPECT_EQ(frames.log, QStringList({"Cached(5," + kCamera + ")", "Make(5)", "Connect(5)", "Request(5," + kCamera + ")"}));
    EXPECT_EQ(overlay->BackgroundImage().pixelColor(0, 0), QColor(70, 10, 10));
    QImage other(8, 8, QImage::Format_RGB32);
    other.fill(Qt::yellow);
    frames.Answer("another camera", other);
    EXPECT_EQ(overlay->BackgroundImage().pixelColor(0, 0), QColor(70, 10, 10)) << "another camera's frame is ignored";
    frames.Answer(kCamera, other);
    EXPECT_EQ(overlay->BackgroundImage(), other);

    // Painted scaled over the whole overlay, behind the pages.
    overlay->ShowStatePage(ShowFailPagePause);
    const QImage shot = Render(overlay, "overlay_background");
    EXPECT_EQ(shot.pixelColor(5, 5), QColor(Qt::yellow));
    EXPECT_EQ(shot.pixelColor(overlay->width() - 5, overlay->height() - 5), QColor(Qt::yellow));

    frames.log.clear();
    delete overlay;
    // Set to nullptr so that TearDown's delete does nothing. Destroying the overlay logs a single
    // Disconnect.
    overlay = nullptr;
    EXPECT_EQ(frames.log, QStringList{"Disconnect(5)"});
}

TEST_F(Overlay, WithoutFrameImagesNoBackgroundIsLoaded) {
    // Without slot 10 there is no frame source, so no background is made at all.
    window.interfaces.remove(10);
    overlay->LoadBackgroundImage(true);
    EXPECT_TRUE(overlay->BackgroundImage().isNull());
}

TEST_F(Overlay, DoubleClickAsksForFullScreen) {
    QSignalSpy spy(overlay, &CVideoShowFailWidgetOne::signal_videoshowDoubleClick);
    // A left double-click anywhere on the overlay emits the full-screen request exactly once.
    QTest::mouseDClick(overlay, Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
    EXPECT_EQ(spy.count(), 1);
}

TEST_F(Overlay, IsTheSingleViewsChildInterface) {
    // The overlay converts to the single view's interface, and SetStateText through it writes
    // label_7.
    IUIVQVideoShowFailOne* iface = overlay;
    iface->SetStateText("abc");
    EXPECT_EQ(Child<QLabel>("label_7")->text(), "abc");
}

}  // namespace
