// The cloud playback page on an X server: where the overlay stands, the states it shows, the
// button groups, the PIN lock's minutes on an injected clock, the selection bar's drags and
// places, the speed menu, snapshot names, the renew prompt; and a picture of each state.
#include "cloud/overlay/CloudStorageWatchFailWidget.h"
#include "cloud/page/DlgCloudStorageWatchLeadBuy.h"
#include "cloud/page/UICloudStorageWatchMain.h"
#include "cloud/timeline/CameraShowCloudStorageControl.h"
#include "cloud/timeline/UICloudStorageSelectTime.h"
#include "camera/render/UICameraShowWidget.h"
#include "camera/render/VideoShowD3D.h"
#include "services/session/AcceptedPinCodes.h"
#include "liveview/menus/MenuSelectValue.h"
#include "liveview/pin/PinCodeLockState.h"
#include "liveview/pin/PinCodePageController.h"
#include "liveview/pin/UIPinCodeInputWidget.h"
#include "liveview/tips/UICameraShowTips.h"
#include "services/session/DeviceInfo.h"
#include "shell/interface/ILogicCameraShowCloudStorage.h"
#include "shell/interface/IUIVQVideoShowMain.h"
#include "app/paths/DataPaths.h"
#include "tests/support/FakeMainWindow.h"
#include "tests/support/FolderDialogProbe.h"
#include "tests/support/TestMain.h"
#include "tests/support/WaitFor.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QGuiApplication>
#include <QScreen>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTextDocument>
#include <QTranslator>
#include <QtTest/QTest>

#include <map>

namespace {

using omdtest::WaitFor;

// The camera the fixture shows. It is also the key the PIN-error store is filled under.
const QString kCamera = QStringLiteral("DEMO-TNP-000001-ABCDE");

// Stands in for the playback logic. It records what the page asks of it: speeds set, reloads and
// seeks. It hands out the device the test set, and GetCurrentDevice always succeeds.
struct FakeLogic : ILogicCameraShowCloudStorage {
    STRU_DEVICE_INFO device;
    int speed = 1;
    int reloads = 0;
    std::vector<int> speeds;
    // The day the page treats as shown. Tests move it to make the page think another day is
    // loaded.
    QDate playDay = QDate::currentDate();
    std::vector<QDateTime> seeks;
    QDate GetPlayDay() const override { return playDay; }
    void SeekToTime(const QDateTime& time) override { seeks.push_back(time); }
    void OnCheckPinCodeResult(QString, bool, bool, int) override {}
    void StopCloudPlay() override {}
    void UpdateServiceState(QString, int, QString) override {}
    QString GetCurrentDeviceId() const override { return device.uid; }
    bool GetCurrentDevice(STRU_DEVICE_INFO& out) const override {
        out = device;
        return true;
    }
    int GetPlaySpeed() const override { return speed; }
    void SetPlaySpeed(int s) override {
        speed = s;
        speeds.push_back(s);
    }
    void ReloadService() override { ++reloads; }
};

// Stands in for the main pane. The tests read page and fullScreen to see where the page switched
// to.
struct FakePane : IUIVQVideoShowMain {
    bool fullScreen = false;
    int page = PageCloudPlayback;
    QWidget* GetWidget() override { return nullptr; }
    void SetPage(int p) override { page = p; }
    int GetPage() override { return page; }
    void SetFullScreen(bool on) override { fullScreen = on; }
    bool IsFullScreen() override { return fullScreen; }
};

// The store of wrong PINs, in memory.
struct MemoryPinStore : IPinCodeErrorStore {
    // Camera id → (count of wrong PINs, time of the last one in ms since the epoch). The time is
    // read against the injected clock.
    std::map<QString, std::pair<int, qint64>> entries;
    // Returns false when the camera has no entry. count and time are written only when an entry
    // exists.
    bool GetErrorInfo(const QString& id, int* count, qint64* time) override {
        auto it = entries.find(id);
        if (it == entries.end()) return false;
        *count = it->second.first;
        *time = it->second.second;
        return true;
    }
    // Removal is how the test sees the lock end: the entry disappears from the map.
    void RemoveErrorInfo(const QString& id) override { entries.erase(id); }
};

QString ShotPath(const QString& name) {
    // OMD_BINARY_DIR, or the current directory when it is unset. mkpath also succeeds when the
    // folder already exists, so every call may create it.
    const QString dir = qEnvironmentVariable("OMD_BINARY_DIR", ".") + "/tests/cloudplay/shots";
    QDir().mkpath(dir);
    return dir + "/" + name;
}

class WatchPage : public ::testing::Test {
protected:
    // The logic, pane and main UI are registered before the page is built. The page is registered
    // as the watch interface after AttachLogic. Camera info is set only once the window is
    // exposed.
    void SetUp() override {
        logic.device.uid = kCamera;
        logic.device.name = QStringLiteral("Front door");
        window.Add<ILogicCameraShowCloudStorage>(&logic);
        window.Add<IUIVQVideoShowMain>(&pane);
        window.Add<IUIMain>(&mainUi);
        page = std::make_unique<CUICloudStorageWatchMain>();
        page->AttachLogic();
        window.Add<IUIVQCloudStorageWatch>(page.get());
        page->resize(960, 620);
        page->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));
        page->SetCameraInfo(logic.device);
    }
    // The PIN store and clock are global settings. They are reset here because the store points at
    // a test-local object, and other tests expect the defaults.
    void TearDown() override {
        page.reset();
        SetPinCodeErrorStore(nullptr);
        SetPinCodeClock(PinCodeClock());
    }
    void Show(int state) {
        // The record's first field is the state. The page reads it through the pointer.
        const STRU_CLOUDSTORAGE_SHOW_STATE record{state};
        page->SetShowState(&record);
    }
    template <class T>
    T* Child(const char* name) {
        // Looks the widget up by object name. A missing name is reported, and the caller gets
        // null.
        T* w = page->findChild<T*>(QLatin1String(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    QStackedWidget* VideoStack() { return Child<QStackedWidget>("stackedWidget_video"); }
    QStackedWidget* OverlayStack() { return Child<QStackedWidget>("stackedWidget_videoconnectstate"); }
    QString StatusText() { return Child<QLabel>("label_camerastate")->text(); }
    // A grey 16:9 frame with a bright square, as the player hands it over.
    void FeedFrame() {
        // The renderer has settled: a fallback to the software painter (the path on a software
        // rasterizer) drops what the renderer held.
        CUICameraShowWidget* video = page->VideoWidget();
        // Wait until the widget is either not in D3D mode or its renderer has a device. A frame
        // fed before then could be dropped.
        ASSERT_TRUE(WaitFor([&] { return !video->IsD3DMode() || video->Renderer().HasDevice(); }));
        const int w = 320, h = 180;
        // The buffer holds a w×h luma plane followed by half as much chroma: 320×180×3/2 = 86400
        // bytes. All are 128, mid grey with neutral colour.
        std::vector<uchar> frame(size_t(w) * h * 3 / 2, 128);
        // Writes only into the luma plane: a 100×80 square at x 100–199, y 40–119, set to 235.
        for (int y = 40; y < 120; ++y)
            for (int x = 100; x < 200; ++x) frame[size_t(y) * w + x] = 235;
        page->ShowVideoFrame(frame.data(), int(frame.size()), w, h);
        ASSERT_TRUE(WaitFor([&] { return page->VideoWidget()->HasVideoFrame(); }));
    }
    void Shot(const char* name) {
        // Settle first, so the picture shows the state after pending layout and paints.
        omdtest::Settle();
        page->grab().save(ShotPath(QLatin1String(name)));
    }

    omdtest::FakeMainWindow window;
    omdtest::FakeMainUi mainUi;
    FakeLogic logic;
    FakePane pane;
    std::unique_ptr<CUICloudStorageWatchMain> page;
};

TEST(WatchPageGeometry, TheOverlayTakesTheLargestCentredSixteenByNine) {
    struct Case {
        QSize area;
        QRect overlay;
    };
    // Height-limited 1000×400: width 400×16/9 = 711, x = (1000−711)/2 = 144. Width-limited
    // 800×600: height 800×9/16 = 450, y = (600−450)/2 = 75. A zero-width area gives an empty
    // rectangle.
    const Case cases[] = {
        {{1000, 400}, {144, 0, 711, 400}},
        {{800, 600}, {0, 75, 800, 450}},
        {{1600, 900}, {0, 0, 1600, 900}},
        {{16, 9}, {0, 0, 16, 9}},
        {{0, 300}, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(CUICloudStorageWatchMain::OverlayRect(c.area), c.overlay) << c.area.width() << "x" << c.area.height();
}

TEST(WatchPageFiles, SnapshotNamesKeepOnlySafeCharacters) {
    const QDateTime when(QDate(2024, 3, 5), QTime(14, 7, 9));
    // The pattern is the name, then "_CloudStorage_", then yyyyMMddhhmmss, then "_Snapshot.jpg".
    // Non-ASCII letters and spaces stay as they are.
    EXPECT_EQ(CUICloudStorageWatchMain::SnapshotFileName("Door", when), "Door_CloudStorage_20240305140709_Snapshot.jpg");
    EXPECT_EQ(CUICloudStorageWatchMain::SnapshotFileName(QString::fromUtf8("前门 Door"), when),
              QString::fromUtf8("前门 Door_CloudStorage_20240305140709_Snapshot.jpg"));
    // Slashes become underscores and leading dots are replaced: "../../etc/x" → ".._.._etc_x" →
    // "___.._etc_x". So ".." alone becomes "__".
    EXPECT_EQ(CUICloudStorageWatchMain::SnapshotFileName("../../etc/x", when), "___.._etc_x_CloudStorage_20240305140709_Snapshot.jpg");
    EXPECT_EQ(CUICloudStorageWatchMain::SnapshotFileName("..", when), "___CloudStorage_20240305140709_Snapshot.jpg");
}

// Without a save folder the snapshot asks the program's folder dialog, started in a folder that
// exists (Videos, or the home folder where there is none), and saves into the folder chosen.
TEST_F(WatchPage, ASnapshotWithoutAFolderAsksFromAFolderThatExists) {
    // A frame is fed so the snapshot has a picture to save.
    FeedFrame();
    QTemporaryDir chosen;
    // An empty save path forces the folder dialog. Both keys are cleared again at the end, so the
    // settings do not carry into other tests.
    WriteSetIni("CloudStorageVideoSavePath", QString());
    WriteSetIni("SnapshotSuccessNotShowTip", "1");
    // The probe answers the program's folder dialog with the temporary folder and records every
    // start folder it is opened with.
    omdtest::FolderDialogProbe dialog(chosen.path());
    QTest::mouseClick(Child<QPushButton>("pushButton_snapCamera"), Qt::LeftButton);
    const QString movies = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
    // Exactly one dialog was opened, and it started in the Videos folder if that is a directory,
    // else in the home folder.
    EXPECT_EQ(dialog.starts, QStringList{QFileInfo(movies).isDir() ? movies : QDir::homePath()});
    EXPECT_EQ(QDir(chosen.path()).entryList({"*_Snapshot.jpg"}, QDir::Files).size(), 1);
    QString folder;
    // The chosen folder is written back as the save path.
    ReadSetIni("CloudStorageVideoSavePath", folder);
    EXPECT_EQ(folder, chosen.path());
    WriteSetIni("CloudStorageVideoSavePath", QString());
    WriteSetIni("SnapshotSuccessNotShowTip", QString());
}

TEST_F(WatchPage, TheOverlayFollowsTheVideoArea) {
    // page_2 is the video area. The overlay must equal OverlayRect of that area, both before and
    // after the page is resized.
    QWidget* area = Child<QWidget>("page_2");
    EXPECT_EQ(page->Overlay()->geometry(), CUICloudStorageWatchMain::OverlayRect(area->size()));
    page->resize(700, 620);
    omdtest::Settle();
    EXPECT_EQ(page->Overlay()->geometry(), CUICloudStorageWatchMain::OverlayRect(area->size()));
}

TEST_F(WatchPage, EachStateShowsItsPageTextAndPicture) {
    FeedFrame();
    struct Case {
        int state;
        // Null means the status label keeps the text it had before this state.
        const char* status;  // null: unchanged
        int videoIndex;
        int overlayPage;
        const char* text;  // contained in the overlay's shown text
        const char* shot;
    };
    using W = CCloudStorageWatchFailWidget;
    // The states run in this order and share one page, so each case starts from the state before
    // it.
    const Case cases[] = {
        {11, nullptr, 0, -1, nullptr, "state11_playing.png"},
        {4, "Connecting", 1, W::PageConnecting, "Videos download in progress...", "state04_loading.png"},
        {5, "Connecting", 1, W::PageConnecting, "Secured download in progress...", "state05_opening.png"},
        {1, "disconnected", 1, W::PagePinCode, "Require PIN to access camera", "state01_pin.png"},
        {2, "Connecting", 1, W::PageConnecting, "Videos download in progress...", "state02_version.png"},
        {3, "Not Support", 1, W::PageLinkText, "Your firmware does not support cloud storage", "state03_firmware.png"},
        {6, "Not purchased", 1, W::PageMessage, "is not currently activated on this camera", "state06_notpurchased.png"},
        {7, "Expired", 1, W::PageMessage, "Current service has expired", "state07_expired.png"},
        {8, "Unable to connect", 1, W::PageMessage, "Fail to play", "state08_failed.png"},
        {9, "Unable to connect", 1, W::PageMessage, "Fail to play", "state09_failed.png"},
        {10, "Unable to connect", 1, W::PageLinkText, "No videos uploaded to RI Divad today", "state10_novideo.png"},
        {12, "Pause", 1, W::PagePause, nullptr, "state12_paused.png"},
        {13, "Pause", 1, W::PagePause, nullptr, "state13_selecting.png"},
        {14, "Pause", 1, W::PageLinkText, "No more videos from today", "state14_dayended.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        const QString before = StatusText();
        Show(c.state);
        EXPECT_EQ(StatusText(), c.status ? QString::fromLatin1(c.status) : before);
        EXPECT_EQ(VideoStack()->currentIndex(), c.videoIndex);
        // -1 marks playing, where the overlay page is not checked.
        if (c.overlayPage >= 0) {
            EXPECT_EQ(page->Overlay()->CurrentPage(), c.overlayPage);
        }
        if (c.text) {
            // Which label holds the text depends on the overlay page: the message label, the link
            // label, or for the PIN and connecting pages a label found by name.
            const QString shown = page->Overlay()->CurrentPage() == W::PageMessage ? page->Overlay()->MessageLabel()->text()
                                  : page->Overlay()->CurrentPage() == W::PageLinkText
                                      ? page->Overlay()->LinkLabel()->text()
                                      : page->Overlay()->findChild<QLabel*>(c.state == 1 ? "label_pincode_msg" : "label_4")->text();
            EXPECT_TRUE(shown.contains(QLatin1String(c.text))) << shown.toStdString();
        }
        // behind every state but playing: the last frame, dimmed
        if (c.state != 11 && c.state != 1 && c.state != 6 && c.state != 7) {
            EXPECT_FALSE(page->Overlay()->BackgroundImage().isNull());
        }
        Shot(c.shot);
    }
    // the end of the day also turns the speed button off; values outside 1..14 change nothing
    EXPECT_FALSE(Child<QPushButton>("pushButton_CloudStoragePlaySelectSpeed")->isEnabled());
    // Values 0 and 15 must leave the overlay on the link-text page that state 14 left behind.
    Show(0);
    Show(15);
    EXPECT_EQ(page->Overlay()->CurrentPage(), W::PageLinkText);
    // a shared camera's texts carry no purchase link
    logic.device.category = 1;
    // For category 1, the not-purchased message must carry no link.
    Show(6);
    EXPECT_FALSE(page->Overlay()->MessageLabel()->text().contains("href"));
}

TEST_F(WatchPage, LinksReloadOpenThePurchasePageAndRetry) {
    Show(6);
    // Only the purchase link name switches the pane to the purchase page. An unknown name leaves
    // the pane where it is.
    page->slot_connectingLinkActived("cloudstoragewatchnoneleadtobuy");
    EXPECT_EQ(pane.page, IUIVQVideoShowMain::PageCloudBuy);
    pane.page = IUIVQVideoShowMain::PageCloudPlayback;
    page->slot_connectingLinkActived("nothing");
    EXPECT_EQ(pane.page, IUIVQVideoShowMain::PageCloudPlayback);
    // Retry asks the logic to reload the service exactly once.
    QTest::mouseClick(Child<QPushButton>("pushButton_retry"), Qt::LeftButton);
    EXPECT_EQ(logic.reloads, 1);
}

TEST_F(WatchPage, ButtonGroupsFollowSpeedOwnershipAndModel) {
    QPushButton* mute = Child<QPushButton>("pushButton_mute");
    QPushButton* del = Child<QPushButton>("pushButton_CloudStorageDel");
    QPushButton* pictures = Child<QPushButton>("pushButton_showCloudImage");
    logic.speed = 4;
    // Group 0x01 contains mute. It stays off at speed 4 even when enabled, and turns on at speed
    // 1.
    page->SetButtonsEnabled(0x01, true);
    EXPECT_FALSE(mute->isEnabled());
    logic.speed = 1;
    page->SetButtonsEnabled(0x01, true);
    EXPECT_TRUE(mute->isEnabled());
    logic.device.category = 1;
    // Group 0x08 contains delete. It stays off for a category-1 camera and turns on for category
    // 0.
    page->SetButtonsEnabled(0x08, true);
    EXPECT_FALSE(del->isEnabled());
    logic.device.category = 0;
    page->SetButtonsEnabled(0x08, true);
    EXPECT_TRUE(del->isEnabled());
    // The pictures button in 0x40 stays off even though the group is enabled.
    page->SetButtonsEnabled(0x40, true);
    EXPECT_FALSE(pictures->isEnabled());
    // 0x7F covers every group bit used above. Disabling it turns off the bottom-left widget and
    // the calendar too.
    page->SetButtonsEnabled(0x7F, false);
    EXPECT_FALSE(Child<QWidget>("widget_videobottom_left")->isEnabled());
    EXPECT_FALSE(Child<QPushButton>("pushButton_CloudStorage_Calendar")->isEnabled());
}

TEST_F(WatchPage, StatusLabelStylesAndTheSpeedMenu) {
    // Kind 3 colours the status label. Kind 5 clears the style but still sets the text.
    page->ShowTip(3, "In use");
    EXPECT_TRUE(Child<QLabel>("label_camerastate")->styleSheet().contains("rgb(39, 149, 209)"));
    page->ShowTip(5, "odd");
    EXPECT_TRUE(Child<QLabel>("label_camerastate")->styleSheet().isEmpty());
    EXPECT_EQ(StatusText(), "odd");

    QPushButton* speed = Child<QPushButton>("pushButton_CloudStoragePlaySelectSpeed");
    EXPECT_EQ(speed->text(), "speed");
    page->slot_btnClickCloudStoragePlaySelectSpeed();
    ASSERT_NE(page->SpeedMenu(), nullptr);
    Shot("speed_menu.png");
    // Choosing 16X closes the menu, sets speed 16 exactly once and labels the button "16X". Mute
    // goes off because the speed is no longer 1.
    QTest::mouseClick(page->SpeedMenu()->pushButton_X16, Qt::LeftButton);
    EXPECT_EQ(page->SpeedMenu(), nullptr);
    EXPECT_EQ(logic.speeds, std::vector<int>{16});
    EXPECT_EQ(speed->text(), "16X");
    EXPECT_FALSE(Child<QPushButton>("pushButton_mute")->isEnabled());
    page->slot_cloudStoragePlaySelectSpeedResult(0);  // focus lost: nothing chosen
    EXPECT_EQ(logic.speeds.size(), 1u);
    // Setting the camera again resets the speed button's label.
    page->SetCameraInfo(logic.device);
    EXPECT_EQ(speed->text(), "speed");
}

TEST_F(WatchPage, FullScreenButtonsAndDoubleClick) {
    QPushButton* full = Child<QPushButton>("pushButton_ShowFullScreen");
    QPushButton* normal = Child<QPushButton>("pushButton_ShowNormal");
    // Each button hides itself and shows the other one. A double click on the overlay leaves full
    // screen too.
    QTest::mouseClick(full, Qt::LeftButton);
    EXPECT_TRUE(pane.fullScreen);
    EXPECT_TRUE(normal->isVisible() && !full->isVisible());
    QTest::mouseDClick(page->Overlay(), Qt::LeftButton);
    EXPECT_FALSE(pane.fullScreen);
    EXPECT_TRUE(full->isVisible() && !normal->isVisible());
}

TEST_F(WatchPage, TheRenewPromptKeepsItsFirstTypeAndClosesToThePurchasePage) {
    // The first call creates the prompt with type 0. Its geometry is a 24 px strip, as wide as the
    // video stack, along the stack's bottom edge, in screen coordinates.
    page->ShowLeadBuyDialog("Current service has expired.Renew immediately", 0, true);
    CDlgCloudStorageWatchLeadBuy* prompt = page->LeadBuyDialog();
    ASSERT_NE(prompt, nullptr);
    EXPECT_TRUE(prompt->isVisible());
    EXPECT_TRUE(prompt->IsRenewVisible());
    const QWidget* video = VideoStack();
    EXPECT_EQ(prompt->geometry(), QRect(video->mapToGlobal(QPoint(0, video->height() - 24)), QSize(video->width(), 24)));
    Shot("renew_prompt_page.png");
    QGuiApplication::primaryScreen()->grabWindow(0).save(ShotPath("renew_prompt_screen.png"));
    // A second call reuses the same prompt. It takes the new text but keeps type 0.
    page->ShowLeadBuyDialog("2 days left", 1, true);
    EXPECT_EQ(page->LeadBuyDialog(), prompt);
    EXPECT_EQ(prompt->Type(), 0);
    EXPECT_EQ(prompt->PromptText(), "2 days left");
    // The to-buy button closes the prompt and switches the pane to the purchase page.
    QTest::mouseClick(prompt->findChild<QPushButton*>("pushButton_tobuy"), Qt::LeftButton);
    EXPECT_EQ(page->LeadBuyDialog(), nullptr);
    EXPECT_EQ(pane.page, IUIVQVideoShowMain::PageCloudBuy);
}

TEST_F(WatchPage, ThePinLockCountsDownItsMinutesOnTheClock) {
    MemoryPinStore store;
    // A fixed clock that the test moves by hand, so the minutes shown are exact.
    qint64 now = QDateTime(QDate(2026, 6, 1), QTime(12, 0)).toMSecsSinceEpoch();
    SetPinCodeErrorStore(&store);
    SetPinCodeClock([&] { return now; });
    logic.device.hasPincode = true;
    QLabel* message = Child<QLabel>("label_pincode_msg");
    CUIPinCodeInputWidget* input = Child<CUIPinCodeInputWidget>("widget_pincode");
    struct Case {
        int count;
        qint64 agoMs;
        const char* text;
        bool enabled;
        bool kept;  // the store still holds the camera
    };
    const qint64 min = 60000;
    // Five wrong PINs lock entry for 30 minutes. After 10 min, 20 remain. At 29:10 the 50 s left
    // round to 1 minute, and at 29:20 the 40 s left round to 0. From 30 min on the lock is over
    // and the entry is removed.
    const Case cases[] = {
        {0, 0, "Require PIN to access camera,enter your PIN", true, false},
        {3, 5 * min, "Incorrect PIN. 3 attempted, 2 remaining.", true, true},
        {5, 10 * min, "Please try again in 20 minutes", false, true},
        {5, 29 * min + 10000, "Please try again in 1 minutes", false, true},
        {5, 29 * min + 20000, "Please try again in 0 minutes", false, true},
        {5, 30 * min, "Require PIN to access camera,enter your PIN", true, false},
        {7, 45 * min, "Require PIN to access camera,enter your PIN", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        store.entries.clear();
        // A count of 0 leaves the store without an entry for the camera.
        if (c.count > 0) store.entries[kCamera] = {c.count, now - c.agoMs};
        Show(0);  // nothing
        // Going through state 4 before state 1 makes the page enter the PIN state afresh, so it
        // reads the store again each case.
        Show(4);
        Show(1);
        EXPECT_TRUE(message->text().contains(QLatin1String(c.text))) << message->text().toStdString();
        EXPECT_EQ(input->isEnabled(), c.enabled);
        EXPECT_EQ(store.entries.count(kCamera) == 1, c.kept);
        // The lock timer runs exactly while the input is disabled.
        EXPECT_EQ(page->Overlay()->PinController()->IsLockTimerRunning(), !c.enabled);
        if (c.count == 5 && c.agoMs == 10 * min) Shot("state01_pin_locked.png");
    }
    // while locked, the text counts down and the entry unlocks by itself at the end
    store.entries[kCamera] = {5, now - 29 * min};
    // Locked 29 minutes ago, so 1 minute is left. Moving the clock on 60 s passes the 30 minutes,
    // and one update unlocks the input and removes the entry.
    Show(4);
    Show(1);
    EXPECT_TRUE(message->text().contains("in 1 minutes"));
    now += min;
    page->Overlay()->PinController()->UpdatePinCodeState();  // as the minute's timer does
    EXPECT_TRUE(input->isEnabled());
    EXPECT_TRUE(store.entries.empty());
}

TEST_F(WatchPage, AnAcceptedPinIsKeptForTheCameraItWasEnteredFor) {
    const QString other = QStringLiteral("DEMO-TNP-000002-FGHIJ");
    CAcceptedPinCodes::Clear();
    logic.device.hasPincode = true;
    Show(1);
    page->Overlay()->slot_PinCodeInputComplete(QStringLiteral("1234"));
    // the page moves to another camera before the answer arrives: the digits are not its PIN
    logic.device.uid = other;
    page->OnCheckPinCodeResult(true, true, 0);
    EXPECT_TRUE(CAcceptedPinCodes::Get(other).isEmpty());
    EXPECT_TRUE(CAcceptedPinCodes::Get(kCamera).isEmpty());
    // entered and accepted for the shown camera: kept for it alone
    logic.device.uid = kCamera;
    Show(1);
    page->Overlay()->slot_PinCodeInputComplete(QStringLiteral("1234"));
    page->OnCheckPinCodeResult(true, true, 0);
    EXPECT_EQ(CAcceptedPinCodes::Get(kCamera), "1234");
    EXPECT_TRUE(CAcceptedPinCodes::Get(other).isEmpty());
    CAcceptedPinCodes::Clear();
}

TEST_F(WatchPage, SelectionBarDragsAndPlaces) {
    CCameraShowCloudStorageControl* timeline = page->Timeline();
    QPushButton* del = Child<QPushButton>("pushButton_CloudStorageDel");
    QPushButton* save = Child<QPushButton>("pushButton_CloudStorageSave");
    // 0x0C enables the delete and save buttons.
    page->SetButtonsEnabled(0x0C, true);
    omdtest::Settle();  // the ruler has the width the bar's buttons leave it
    QTest::mouseClick(del, Qt::LeftButton);
    CUICloudStorageSelectTime* bar = timeline->SelectTimeBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_FALSE(del->isEnabled());
    EXPECT_FALSE(save->isEnabled());
    ASSERT_NE(page->SelectTimeTip(), nullptr);
    const int axis = timeline->Ruler()->width();
    // The window starts 60 px wide, centred on the ruler: x = axis/2 − 30.
    EXPECT_EQ(bar->m_x, axis / 2 - 30);
    EXPECT_EQ(bar->m_width, 60);
    // the bar's frame lies 6 px outside the window on the ruler
    EXPECT_EQ(bar->mapTo(timeline, QPoint(6, 0)).x(), timeline->Ruler()->mapTo(timeline, QPoint(bar->m_x, 0)).x());
    // The bar is the window plus 6 px on each side: 60 + 12 = 72 wide, and 36 high.
    EXPECT_EQ(bar->size(), QSize(72, 36));
    EXPECT_TRUE(bar->PicturePath().endsWith("selecttime_delete_bk.png"));
    EXPECT_TRUE(bar->LeftLabel()->isVisible());
    Shot("selection_delete.png");
    QGuiApplication::primaryScreen()->grabWindow(0).save(ShotPath("selection_delete_screen.png"));

    // drags: the edge, the pixels, and the window after it
    struct Drag {
        int x, width, edge, delta;
        int wantX, wantWidth;
    };
    const Drag drags[] = {
        {100, 60, 1, -120, 0, 160},  // past the left end: the right edge stays
        {100, 60, 1, 56, 100, 60},   // narrower than 6: ignored
        {100, 60, 1, 54, 154, 6},
        {100, 60, 1, -20, 80, 80},
        {100, 60, 2, -70, 100, 6},   // at least 6
        {100, 60, 2, 25, 100, 85},
        {axis - 70, 60, 2, 50, axis - 70, 70},  // never past the axis's end
    };
    for (const Drag& d : drags) {
        SCOPED_TRACE(testing::Message() << d.edge << " " << d.delta);
        timeline->EndTimeSelection();
        timeline->BeginTimeSelection(0);
        // the window as the case starts it: moved there by drags of its own edges, a step at a
        // time (an edge dragged past the other stops at the narrowest window)
        for (int i = 0; i < 100 && (timeline->SelectionLeft() != d.x || timeline->SelectionWidth() != d.width); ++i) {
            auto step = [](int delta) { return std::max(-50, std::min(50, delta)); };
            const int rightDelta = d.x + d.width - timeline->SelectionLeft() - timeline->SelectionWidth();
            if (rightDelta > 0) {
                timeline->OnSelectTimeDrag(2, step(rightDelta));
                timeline->OnSelectTimeDrag(1, step(d.x - timeline->SelectionLeft()));
            } else {
                timeline->OnSelectTimeDrag(1, step(d.x - timeline->SelectionLeft()));
                timeline->OnSelectTimeDrag(2, step(d.x + d.width - timeline->SelectionLeft() - timeline->SelectionWidth()));
            }
        }
        ASSERT_EQ(timeline->SelectionLeft(), d.x);
        ASSERT_EQ(timeline->SelectionWidth(), d.width);
        timeline->OnSelectTimeDrag(d.edge, d.delta);
        EXPECT_EQ(timeline->SelectionLeft(), d.wantX);
        EXPECT_EQ(timeline->SelectionWidth(), d.wantWidth);
        EXPECT_EQ(timeline->SelectTimeBar()->m_x, d.wantX);
        // The bar stays 12 px wider than the window after every drag.
        EXPECT_EQ(timeline->SelectTimeBar()->width(), d.wantWidth + 12);
    }

    // labels: 34 px is narrow (outside, pointing in), 35 px wide (centred)
    bar = timeline->SelectTimeBar();
    struct Width {
        int width;
        QPoint left, right;
        bool centred;
    };
    // At 34 px the labels sit outside and point in: left at −31, right at 39. At 35 px both are
    // centred: left at −17, right at 26. All positions are mapped to the screen from the bar.
    const Width widths[] = {{34, {-31, -16}, {39, -16}, false}, {35, {-17, -16}, {26, -16}, true}};
    for (const Width& w : widths) {
        timeline->OnSelectTimeDrag(2, w.width - timeline->SelectionWidth());
        ASSERT_EQ(bar->width(), w.width + 12);
        EXPECT_EQ(bar->LeftLabel()->pos(), bar->mapToGlobal(w.left)) << w.width;
        EXPECT_EQ(bar->RightLabel()->pos(), bar->mapToGlobal(w.right)) << w.width;
        EXPECT_EQ(bar->LeftLabel()->IsCentered(), w.centred);
        EXPECT_TRUE(bar->LeftLabel()->PicturePath().endsWith(w.centred ? "delete_center.png" : "delete_left.png"));
        EXPECT_TRUE(bar->RightLabel()->PicturePath().endsWith(w.centred ? "delete_center.png" : "delete_right.png"));
    }
    Shot("selection_narrow.png");

    // a press left of the middle drags the left edge, from the middle on the right one
    timeline->OnSelectTimeDrag(2, 60 - timeline->SelectionWidth());
    ASSERT_EQ(bar->width(), 72);
    const int left = timeline->SelectionLeft();
    QTest::mousePress(bar, Qt::LeftButton, Qt::NoModifier, QPoint(35, 10));
    EXPECT_EQ(bar->DragEdge(), 1);
    QTest::mouseMove(bar, QPoint(45, 10));
    omdtest::Settle();
    QTest::mouseRelease(bar, Qt::LeftButton, Qt::NoModifier, QPoint(45, 10));
    QTest::mousePress(bar, Qt::LeftButton, Qt::NoModifier, QPoint(36, 10));
    EXPECT_EQ(bar->DragEdge(), 2);
    QTest::mouseRelease(bar, Qt::LeftButton, Qt::NoModifier, QPoint(36, 10));
    // Dragging the left edge 10 px right must not move the window's left end leftward.
    EXPECT_GE(timeline->SelectionLeft(), left);

    // the times on the labels
    bar->SetTimeRange(QDateTime(QDate(2026, 1, 2), QTime(9, 5)), QDateTime(QDate(2026, 1, 2), QTime(9, 6)));
    EXPECT_EQ(bar->LeftLabel()->TimeText(), "09:05:00");
    EXPECT_EQ(bar->RightLabel()->TimeText(), "09:06:00");

    // the calendar drops the selection; the download bar has its own pictures
    timeline->EndTimeSelection();
    EXPECT_EQ(timeline->SelectTimeBar(), nullptr);
    EXPECT_EQ(page->SelectTimeTip(), nullptr);
    // Ending the selection removes the bar and its tip, and turns delete and save back on.
    EXPECT_TRUE(del->isEnabled() && save->isEnabled());
    QTest::mouseClick(save, Qt::LeftButton);
    ASSERT_NE(timeline->SelectTimeBar(), nullptr);
    EXPECT_TRUE(timeline->SelectTimeBar()->PicturePath().endsWith("selecttime_download_bk.png"));
    EXPECT_TRUE(timeline->SelectTimeBar()->LeftLabel()->PicturePath().contains("download"));
    Shot("selection_download.png");
    QGuiApplication::primaryScreen()->grabWindow(0).save(ShotPath("selection_download_screen.png"));
    // Cancel on the download tip removes the bar as well.
    QTest::mouseClick(page->SelectTimeTip()->findChild<QPushButton*>("pushButton_Cancel"), Qt::LeftButton);
    EXPECT_EQ(timeline->SelectTimeBar(), nullptr);
}

TEST_F(WatchPage, KeysStepTheRulerAndToastsReuseOneTip) {
    // A second toast reuses the same tip. ResetView removes it.
    page->ShowCommonTipText("one");
    CUICameraVideoShowCommonTip* tip = page->CommonTip();
    ASSERT_NE(tip, nullptr);
    page->ShowCommonTipText("two");
    EXPECT_EQ(page->CommonTip(), tip);
    page->ResetView();
    EXPECT_EQ(page->CommonTip(), nullptr);
    // Keys 0 and 1 show no tip and never seek.
    page->OnKeyboardControl(0, true);
    page->OnKeyboardControl(1, true);
    EXPECT_EQ(page->CommonTip(), nullptr);
    EXPECT_TRUE(logic.seeks.empty());

    // Left held steps the ruler back with the seek tip and seeks once when released; Right forward
    const QDate day = QDate::currentDate().addDays(-1);
    logic.playDay = day;
    CCameraShowCloudStorageControl* ruler = page->Timeline();
    // Runs at 10:00 for 600 s and at 14:00 for 3600 s. With the cursor at 14:30, one press of key
    // 2 moves the centre back 5 minutes to 14:25. The seek happens only on release.
    const CloudStorageRuns runs{{QDateTime(day, QTime(10, 0)), 600u}, {QDateTime(day, QTime(14, 0)), 3600u}};
    ruler->SetDayRecords(day, &runs);
    ruler->SetCursorTime(QDateTime(day, QTime(14, 30)), false);
    page->OnKeyboardControl(2, true);
    EXPECT_EQ(ruler->GetCentreTime(), QDateTime(day, QTime(14, 25)));
    EXPECT_NE(page->CommonTip(), nullptr);
    EXPECT_TRUE(logic.seeks.empty());
    page->OnKeyboardControl(2, false);
    ASSERT_EQ(logic.seeks.size(), 1u);
    EXPECT_EQ(logic.seeks[0], QDateTime(day, QTime(14, 25)));
    // Key 3 steps forward by the same 5 minutes, back to 14:30, and seeks once more on release.
    page->OnKeyboardControl(3, true);
    EXPECT_EQ(ruler->GetCentreTime(), QDateTime(day, QTime(14, 30)));
    page->OnKeyboardControl(3, false);
    ASSERT_EQ(logic.seeks.size(), 2u);
    EXPECT_EQ(logic.seeks[1], QDateTime(day, QTime(14, 30)));
}

// Behind a message the overlay shows the page's own last picture, dimmed, or none: never the
// picture another camera left in the video widget, nor this camera's picture of another day.
TEST_F(WatchPage, AMessageCoversOnlyThisCamerasPictureOfTheDayShown) {
    // The background before any frame, so the masked picture can be told apart from it.
    const QImage before = page->Overlay()->BackgroundImage();
    FeedFrame();
    Show(11);
    Show(12);
    const QImage masked = page->Overlay()->BackgroundImage();
    ASSERT_FALSE(masked.isNull());
    ASSERT_NE(masked, before);

    // another day of the same camera, loaded and without videos
    const QDate today = logic.playDay;
    logic.playDay = today.addDays(-1);
    // Another day of the same camera, in states 4 and 10, must not show the masked picture.
    for (int state : {4, 10}) {
        Show(state);
        EXPECT_NE(page->Overlay()->BackgroundImage(), masked) << "state " << state;
    }
    // another camera
    logic.playDay = today;
    logic.device.uid = QStringLiteral("TNPDEMO-000007-KLMNO");
    logic.device.name = QStringLiteral("Kitchen");
    page->SetCameraInfo(logic.device);
    for (int state : {4, 10, 14}) {
        Show(state);
        EXPECT_NE(page->Overlay()->BackgroundImage(), masked) << "state " << state;
    }
    Shot("novideo_other_camera.png");
    // back on the first camera's day, its own picture is the one masked again
    logic.device.uid = kCamera;
    logic.device.name = QStringLiteral("Front door");
    page->SetCameraInfo(logic.device);
    // Back on the first camera and day, state 12 must show exactly the masked picture again.
    Show(12);
    EXPECT_EQ(page->Overlay()->BackgroundImage(), masked);
}

// The English catalogue's words for the overlay's texts and the picture viewer's toast.
TEST_F(WatchPage, EnglishTextsSayWhatTheyMean) {
    QTranslator english;
    // Loaded from the program's resources. It is removed at the end so other tests keep the source
    // texts.
    ASSERT_TRUE(english.load(QStringLiteral(":/QM/Resources/qm/EN.qm")));
    QCoreApplication::installTranslator(&english);
    // Turns the label's HTML into plain text. Line separators from line breaks become '\n', so the
    // expected strings can be compared whole.
    auto plain = [](const QString& html) {
        QTextDocument doc;
        doc.setHtml(html);
        return doc.toPlainText().replace(QChar::LineSeparator, QLatin1Char('\n'));
    };
    Show(10);
    EXPECT_EQ(plain(page->Overlay()->LinkLabel()->text()),
              "No videos were uploaded to RI Divad on this day\nChoose another date or go back to the live video");
    Show(14);
    EXPECT_EQ(plain(page->Overlay()->LinkLabel()->text()),
              "No more videos on this day\nChoose another date or go back to the live video");
    // the links still lead where they did
    EXPECT_TRUE(page->Overlay()->LinkLabel()->text().contains("href=\"cloudstorageSelectDay\""));
    EXPECT_TRUE(page->Overlay()->LinkLabel()->text().contains("href=\"cloudstorageGoBackToLive\""));
    // Closing the picture viewer with a time in seconds since the epoch, here 09:30 on the shown
    // day, shows this toast.
    page->slot_cloudimageshowCloseMe(uint(QDateTime(logic.playDay, QTime(9, 30)).toSecsSinceEpoch()));
    ASSERT_NE(page->CommonTip(), nullptr);
    EXPECT_EQ(page->CommonTip()->findChild<QLabel*>("label")->text(), "Playing the video from the selected time");
    QCoreApplication::removeTranslator(&english);
}

}  // namespace
