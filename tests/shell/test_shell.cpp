// The shell without a display server: the lookup by number, the frame hit test, the
// eliding label, the popup base, the message box, the loading dots, the main frame and the
// main window's sign-in, sign-out and close steps.
#include "cloud/page/UICloudStorageWatchMain.h"
#include "shell_test_support.h"

#include "alertmsg/page/UIMainFrameAlertMsgList.h"
#include "app/common/CommonHelpers.h"
#include "app/paths/DataPaths.h"
#include "camera/showlogic/ShowLogicShared.h"
#include "camera/showmgr/CameraShowMgr.h"
#include "account/UIVQLogin.h"
#include "shell/ProgramParts.h"
#include "shell/VQClient.h"
#include "shell/chrome/FramelessChrome.h"
#include "shell/common/ShellHelpers.h"
#include "shell/interface/IUIMain.h"
#include "shell/interface/IUIMainFrame.h"
#include "shell/interface/IUIVQCameraVideoShowMain.h"
#include "shell/interface/IUIVQVideoShowMain.h"
#include "shell/mainframe/UIVQMainFrame.h"
#include "shell/popup/UIDlgPopupParentOwner.h"
#include "shell/popup/VQCommonShowLoadingWidget.h"
#include "tests/support/PrivateDataRoot.h"
#include "tests/support/WhenModal.h"

#include <gtest/gtest.h>

#include <set>

#include <QCheckBox>
#include <QDesktopServices>
#include <QDir>
#include <QDialog>
#include <QSettings>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTextBrowser>
#include <QTranslator>
#include <QImage>
#include <QImageReader>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QIcon>
#include <QWindow>

namespace {

// Tests the main window shell without a display server. Each MainWindowTest starts from a shown
// main window with CRecordingServices installed, and SetUp clears the service log so that each
// test compares only its own calls in order. The tests drive the window through its lookup by
// number, HitTestFrame, real presses on the window handle and the IUIMain page calls, then compare
// services.log with the expected sequence. Free-standing tests build their own widgets or a
// VQClient, install services and set g_pMainWindow themselves, then reset both at the end, because
// later tests expect no main window. AnswerNextMessageBox and WhenModal queue answers for modal
// boxes before the call that opens them.
QString DownloadFlag() {
    QString v;
    ReadSetIni("CloudStorageVideoSaveFlag", v);
    return v;
}

// A shown main window with an empty log of service calls.
class MainWindowTest : public ShownMainWindowTest {
protected:
    void SetUp() override {
        ShownMainWindowTest::SetUp();
        // Clearing after the base SetUp drops the calls made while the window was built and shown,
        // so tests that expect an exact log start from an empty one.
        services.log.clear();
    }
};

// Receives the URLs that QDesktopServices passes for a scheme. The slot is named as a string when
// it is registered, so it must stay a slot taking a const QUrl reference; Q_OBJECT is handled
// through the test_shell.moc include at the end of the file.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls << url; }
};

}  // namespace

// ---- lookup by number ------------------------------------------------------------------

TEST_F(MainWindowTest, LookupAnswersItsOwnNumbersAndNullForAbsentOrOutOfRange) {
    // The manager is the main window itself, reached through its IVQInterfaceMgr base.
    IVQInterfaceMgr* mgr = GetInterfaceMgr();
    ASSERT_EQ(mgr, static_cast<IVQInterfaceMgr*>(window));
    // the main frame is not built with the window; the first question for one of its pages builds it
    EXPECT_EQ(window->BuiltMainFrame(), nullptr);
    EXPECT_EQ(window->findChild<CUIVQMainFrame*>(), nullptr);
    // Asking for 12 builds the main frame on demand. The frame's own resolver then answers 12, and
    // building the frame attaches the cloud playback page.
    IVQInterface* deviceList = mgr->GetInterface(12);
    ASSERT_NE(window->BuiltMainFrame(), nullptr);
    EXPECT_EQ(deviceList, window->BuiltMainFrame()->GetInterface(12));
    EXPECT_EQ(window->findChildren<CUIVQMainFrame*>().size(), 1);
    EXPECT_TRUE(services.log.contains("AttachCloudPlaybackWatchUI"));
    EXPECT_EQ(Main()->GetCurrentPage(), 0);  // built, not shown
    // Numbers below 1 and from 25 up answer null. 13, 17 and 11 answer fixed objects, each cast to
    // the interface base that the lookup returns, because under multiple inheritance that pointer
    // can differ from the object pointer.
    struct Case {
        int id;
        IVQInterface* expected;
    } cases[] = {
        {-1, nullptr}, {0, nullptr}, {25, nullptr}, {1000, nullptr},
        {13, static_cast<IUIMain*>(window)},
        {17, static_cast<IUIMainFrame*>(window->MainFrame())},
        {11, static_cast<IUILogin*>(window->LoginWindow())},
    };
    for (const Case& c : cases) EXPECT_EQ(mgr->GetInterface(c.id), c.expected) << "id " << c.id;
    EXPECT_NE(mgr->GetInterface(1), nullptr);  // the sign-in logic
    // every number whose object is not part of the program answers null, along each chain
    for (int id = 1; id <= 24; ++id) {
        // 2: the device-list logic, 3: the alert logic, 4: the alert list page, 5: the binding logic,
        // 6: the add-camera wizard, 7: the registration logic, 8 and 9: the sign-up and
        // password-reset pages, 10: the last-picture loader, 12: the device-list page; 14 and 15:
        // the right-hand pane and its live-view page; 18: the cloud playback page; 19 and 20: cloud
        // playback and its requests;
        // 21: the cloud camera list; 23 and 24: the purchase requests and the web-picture cache
        static const std::set<int> kAnswered = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 17, 18, 19, 20, 21, 23, 24};
        // Between 1 and 24, only 16 and 22 are missing from the set, so those two are the numbers
        // expected to answer null here.
        if (kAnswered.count(id))
            continue;
        EXPECT_EQ(mgr->GetInterface(id), nullptr) << "id " << id;
    }
    // These numbers only need some answer; their concrete types are not checked.
    for (int id : {2, 3, 4, 5, 6, 7, 8, 9, 23, 24}) EXPECT_NE(mgr->GetInterface(id), nullptr) << "id " << id;
    EXPECT_NE(mgr->GetInterface(10), nullptr);
    EXPECT_NE(mgr->GetInterface(12), nullptr);
    ASSERT_NE(window->MainFrame()->CloudStorageWatchPage(), nullptr);
    EXPECT_EQ(mgr->GetInterface(18), static_cast<IUIVQCloudStorageWatch*>(window->MainFrame()->CloudStorageWatchPage()));
    // QueryInterface maps the interface type to its number. The dynamic_cast checks that the alert
    // list answer is the frame's alert list page.
    EXPECT_NE(dynamic_cast<CUIMainFrameAlertMsgList*>(QueryInterface<IUIAlertMsgList>(mgr)), nullptr);
    EXPECT_NE(mgr->GetInterface(19), nullptr);
    EXPECT_NE(mgr->GetInterface(20), nullptr);
    EXPECT_NE(mgr->GetInterface(21), nullptr);
    EXPECT_NE(QueryInterface<IUIVQVideoShowMain>(mgr), nullptr);
    EXPECT_NE(QueryInterface<IUIVQCameraVideoShowMain>(mgr), nullptr);
    // The live-view interface wraps the layout's widget of this name, so the lookup and the layout
    // agree.
    EXPECT_EQ(QueryInterface<IUIVQVideoShowMain>(mgr)->GetWidget()->objectName(), "widget_videoshowmain");
    // the interface part is not the object pointer, and converts back by number
    EXPECT_EQ(QueryInterface<IUIMain>(mgr)->GetMainWidget(), window);
    EXPECT_EQ(QueryInterface<IUIMainFrame>(mgr), static_cast<IUIMainFrame*>(window->MainFrame()));
    // the frame's own resolver leaves the main window's numbers alone
    for (int id : {1, 13, 23, 24, 0, 25}) EXPECT_EQ(window->MainFrame()->GetInterface(id), nullptr) << "id " << id;
    EXPECT_EQ(window->MainFrame()->GetInterface(17), static_cast<IUIMainFrame*>(window->MainFrame()));
    // the name bus connects nothing and is empty after start-up
    EXPECT_EQ(window->RegisteredSignalCount(), 0);
    EXPECT_EQ(window->findChildren<CUIVQMainFrame*>().size(), 1);  // built once
}

// Runs with no main window set: GetInterfaceMgr gives null, and QueryInterface given null gives
// null.
TEST(Lookup, NoMainWindowNoLookup) {
    ASSERT_EQ(g_pMainWindow, nullptr);
    EXPECT_EQ(GetInterfaceMgr(), nullptr);
    EXPECT_EQ(QueryInterface<IUIMain>(GetInterfaceMgr()), nullptr);
}

// ---- frame hit test --------------------------------------------------------------------

TEST_F(MainWindowTest, FrameHitTestOfANormalAndAMaximizedWindow) {
    // The points below assume the 1024 by 700 window that the fixture shows.
    ASSERT_EQ(window->size(), QSize(1024, 700));
    // A thin resize border lines each edge, for example x=1 on the left, x=1022 on the right and
    // y=698 at the bottom. The bottom-right square reaches in to 1016,695, while 1018,300 lies
    // inside the right margin, off the border, and hits nothing. The title band around y=40 is
    // caption, and the pages below it are client.
    struct Case {
        QPoint p;
        int hit;
    } normal[] = {
        {{1, 1}, FrameHitTopLeft},         {{500, 1}, FrameHitTop},          {{1022, 1}, FrameHitTopRight},
        {{1, 300}, FrameHitLeft},           {{1, 698}, FrameHitBottomLeft},   {{500, 698}, FrameHitBottom},
        {{1020, 695}, FrameHitBottomRight}, {{1016, 695}, FrameHitBottomRight}, {{1022, 698}, FrameHitBottomRight},
        {{1018, 300}, FrameHitNone},        {{1022, 300}, FrameHitRight},     {{300, 40}, FrameHitCaption},
        {{30, 30}, FrameHitCaption},        {{300, 300}, FrameHitClient},     {{1012, 688}, FrameHitClient},
    };
    for (const Case& c : normal)
        EXPECT_EQ(window->HitTestFrame(c.p), c.hit) << c.p.x() << "," << c.p.y();

    // the title-bar controls stay clickable; the ad counts only while visible
    QPushButton* close = window->findChild<QPushButton*>("pushButton_close");
    QPushButton* min = window->findChild<QPushButton*>("pushButton_min");
    QPushButton* restore = window->findChild<QPushButton*>("pushButton_restore");
    // The point 9,9 inside each button is mapped to window coordinates, so the test does not
    // depend on where the layout puts the buttons.
    const QPoint onClose = close->mapTo(window, QPoint(9, 9));
    const QPoint onMin = min->mapTo(window, QPoint(9, 9));
    EXPECT_EQ(window->HitTestFrame(onClose), FrameHitClient);
    EXPECT_EQ(window->HitTestFrame(onMin), FrameHitClient);
    EXPECT_EQ(window->HitTestFrame(onClose + QPoint(0, 20)), FrameHitCaption);  // below the button, still title
    EXPECT_FALSE(restore->isVisible());
    EXPECT_TRUE(window->IsPointOnTitleControl(restore->mapTo(window, QPoint(9, 9))));  // max button at the same place

    // Once maximized, the borders no longer resize: the same edge points report client, while the
    // title band still reports caption.
    window->showMaximized();
    // The window state changes through the platform window, so it is awaited rather than read at
    // once.
    EXPECT_TRUE(WaitFor([&] { return window->isMaximized(); }));
    EXPECT_EQ(window->HitTestFrame(QPoint(300, 40)), FrameHitCaption);
    EXPECT_EQ(window->HitTestFrame(QPoint(1, 1)), FrameHitClient);
    EXPECT_EQ(window->HitTestFrame(QPoint(1, 300)), FrameHitClient);
    EXPECT_EQ(window->HitTestFrame(QPoint(300, 300)), FrameHitClient);
    // maximized: the restore button replaces the max button
    EXPECT_TRUE(WaitFor([&] { return window->findChild<QPushButton*>("pushButton_restore")->isVisible(); }));
    EXPECT_FALSE(window->findChild<QPushButton*>("pushButton_max")->isVisible());
}

// Caption and None give no edges, so neither starts a resize. A corner gives two edges and a
// diagonal cursor: top-right and bottom-left share the SizeBDiag shape.
TEST(FrameHit, EdgesAndCursors) {
    EXPECT_EQ(FrameHitEdges(FrameHitBottomRight), Qt::BottomEdge | Qt::RightEdge);
    EXPECT_EQ(FrameHitEdges(FrameHitTopLeft), Qt::TopEdge | Qt::LeftEdge);
    EXPECT_EQ(FrameHitEdges(FrameHitCaption), Qt::Edges());
    EXPECT_EQ(FrameHitEdges(FrameHitNone), Qt::Edges());
    EXPECT_EQ(FrameHitCursor(FrameHitLeft), Qt::SizeHorCursor);
    EXPECT_EQ(FrameHitCursor(FrameHitBottom), Qt::SizeVerCursor);
    EXPECT_EQ(FrameHitCursor(FrameHitTopRight), Qt::SizeBDiagCursor);
    EXPECT_EQ(FrameHitCursor(FrameHitClient), Qt::ArrowCursor);
}

TEST_F(MainWindowTest, CornerPressResizesAndTitlePressMovesTheWindow) {
    // The presses go to the window handle, so they pass through the platform window as real
    // pointer input.
    QWindow* handle = window->windowHandle();
    const QRect before = window->geometry();
    // the bottom-right square resizes even over the pages
    QTest::mousePress(handle, Qt::LeftButton, {}, QPoint(1018, 695));
    // Moving by 40,40 from 1018,695 should grow the window from 1024 by 700 to 1064 by 740.
    QTest::mouseMove(handle, QPoint(1058, 735));
    QTest::mouseRelease(handle, Qt::LeftButton, {}, QPoint(1058, 735));
    EXPECT_TRUE(WaitFor([&] { return window->size() == QSize(1064, 740); })) << window->width() << "x" << window->height();
    // A bottom-right resize keeps the top-left corner in place.
    EXPECT_EQ(window->pos(), before.topLeft());
    // smaller than the minimum is refused
    QTest::mousePress(handle, Qt::LeftButton, {}, QPoint(1058, 735));
    // A move of -558,-435 would give 506 by 305, so the window stops at its minimum of 1024 by
    // 700.
    QTest::mouseMove(handle, QPoint(500, 300));
    QTest::mouseRelease(handle, Qt::LeftButton, {}, QPoint(500, 300));
    EXPECT_TRUE(WaitFor([&] { return window->size() == QSize(1024, 700); })) << window->width() << "x" << window->height();
    // The resize is reported to the services as user activity.
    EXPECT_TRUE(services.log.contains("NotifyUserActivity(1)"));

    // hovering a border shows the resize cursor; back inside, the page's own cursor returns
    QTest::mouseMove(handle, QPoint(1022, 300));
    EXPECT_EQ(handle->cursor().shape(), Qt::SizeHorCursor);
    QTest::mouseMove(handle, QPoint(1, 698));
    EXPECT_EQ(handle->cursor().shape(), Qt::SizeBDiagCursor);
    QTest::mouseMove(handle, QPoint(500, 400));
    EXPECT_EQ(handle->cursor().shape(), Qt::ArrowCursor);
}

// ---- pages, sign-in, sign-out, close ---------------------------------------------------

TEST_F(MainWindowTest, TestSignInShowsTheMainFrameAndLogoutReturns) {
    // The user id is echoed in the call that resumes downloads, so 4242 appears in the log.
    services.userId = 4242;
    IUIMain* main = Main();
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->GetCurrentPage(), 0);
    // While the login page is shown, any page number other than 0 or 1 is ignored.
    for (int bad : {2, -1}) {
        main->ShowPage(bad);
        EXPECT_EQ(main->GetCurrentPage(), 0);
    }
    // The rejected page changes make no service calls and do not build the frame.
    EXPECT_TRUE(services.log.isEmpty());
    EXPECT_EQ(window->BuiltMainFrame(), nullptr);

    // what the login logic does after a successful sign-in; the first one builds the main frame
    // (its right pane starts on the welcome page, which closes any live view, and the cloud
    // playback page is attached)
    main->ShowPage(1);
    main->OnLoginSuccess();
    EXPECT_EQ(main->GetCurrentPage(), 1);
    EXPECT_EQ(window->findChild<QStackedWidget*>("stackedWidget")->currentWidget(), window->BuiltMainFrame());
    EXPECT_EQ(services.log,
              QStringList({"CloseAllCameraShow(0)", "AttachCloudPlaybackWatchUI",
                           CRecordingServices::Usage(EShellUsage::HideLoginPage),
                           CRecordingServices::Usage(EShellUsage::ShowHomePage), "LoadUserGroups",
                           "LoadAndResumeDownloads(4242)", "LoadLastTipBuyUser",
                           CRecordingServices::Usage(EShellUsage::BeginHomePageOpen),
                           CRecordingServices::Usage(EShellUsage::EndLoginPageOpen)}));
    // Page 2 does not exist, so the main frame stays shown.
    main->ShowPage(2);
    EXPECT_EQ(main->GetCurrentPage(), 1);

    services.log.clear();
    main->OnLogout();
    EXPECT_EQ(main->GetCurrentPage(), 0);
    // Sign-out stops downloads and clears the title ad before closing live views and the session,
    // then reports its usage events and ends by uninitializing the camera states.
    EXPECT_EQ(services.log,
              QStringList({"SaveAndStopDownloads", "ClearTitleAd", "CloseAllCameraShow(0)", "ClearSession",
                           CRecordingServices::Usage(EShellUsage::EndHomePageOpen),
                           CRecordingServices::Usage(EShellUsage::BeginLoginPageOpen),
                           CRecordingServices::Usage(EShellUsage::ShowLoginPage),
                           CRecordingServices::Usage(EShellUsage::HideHomePage), "UnInitCameraStates"}));
    EXPECT_FALSE(window->findChild<QWidget*>("widget_AD")->isVisible());
}

TEST_F(MainWindowTest, TitleAdShowsOnlyOnTheMainFrameWhenOneIsReady) {
    // Overrides only LoadTitleAd, with a flag that decides whether an ad is ready. Installing it
    // replaces the fixture's services.
    struct AdServices : CRecordingServices {
        bool ready = true;
        bool LoadTitleAd(QWidget*) override { return ready; }
    } ads;
    ads.Install();
    QWidget* ad = window->findChild<QWidget*>("widget_AD");
    ad->setFixedSize(120, 40);  // the size of a loaded advertisement
    Main()->ShowMainTitleAd();
    EXPECT_FALSE(ad->isVisible());  // the login page is shown
    Main()->ShowPage(1);
    // A failed load keeps the ad hidden even on the main frame.
    ads.ready = false;
    Main()->ShowMainTitleAd();
    EXPECT_FALSE(ad->isVisible());
    ads.ready = true;
    Main()->ShowMainTitleAd();
    EXPECT_TRUE(ad->isVisible());
    // Lets the layout place the ad before its centre is mapped to window coordinates.
    QApplication::processEvents();
    // the ad is a title control: clickable, not a caption
    EXPECT_EQ(window->HitTestFrame(ad->mapTo(window, ad->rect().center())), FrameHitClient);
    Main()->OnLogout();
    EXPECT_FALSE(ad->isVisible());
    // The local services go out of scope when the test ends, so the fixture's services are put
    // back first.
    services.Install();
}

TEST_F(MainWindowTest, CloseRefusedByALiveViewChangesNothing) {
    // The canClose hook gives the live view's answer. A refused close stops before any shutdown
    // step, so only the query appears in the log.
    services.canClose = [] { return false; };
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(services.log, QStringList({"CanCloseCameraShow"}));

    services.canClose = nullptr;
    services.log.clear();
    EXPECT_TRUE(window->close());
    EXPECT_FALSE(window->isVisible());
    // Only narrows the log to entries that match these names, so other calls made during the close
    // do not disturb the order being checked.
    EXPECT_EQ(services.Only({"CanClose", "SaveAndStop", "usage", "CloseAll", "UnInit"}),
              QStringList({"CanCloseCameraShow", "SaveAndStopDownloads", CRecordingServices::Usage(EShellUsage::AppExit),
                           CRecordingServices::Usage(EShellUsage::SendAllOpenEvents), "CloseAllOnAppExit",
                           "UnInitCameraStates"}));
}

TEST_F(MainWindowTest, CloseDuringARecordingAsksAndCanBeRefused) {
    // a live view that records asks the user before it lets the window close
    services.canClose = [] {
        // A value of 3 shows both OK and Cancel, and only OK lets the close go on.
        return CVQCommonShowDlg::ShowMsg("A recording is running. Stop it and close?", 3) == CVQCommonShowDlg::ResultOK;
    };
    QString asked;
    // The answer is queued before close, so the modal box opened inside canClose is answered from
    // its own event loop, and its text is captured.
    AnswerNextMessageBox("pushButton_Cancel", &asked);
    EXPECT_FALSE(window->close());
    EXPECT_EQ(asked, "A recording is running. Stop it and close?");
    EXPECT_TRUE(window->isVisible());
    // A cancelled close skips the shutdown, so downloads are not stopped.
    EXPECT_FALSE(services.log.contains("SaveAndStopDownloads"));

    AnswerNextMessageBox("pushButton_OK");
    EXPECT_TRUE(window->close());
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(services.log.contains("UnInitCameraStates"));
}

TEST_F(MainWindowTest, HidingTakesOpenPopupsAlongAndShowingBringsOnlyThoseBack) {
    // Both dialogs are children of the window. The one hidden beforehand must stay hidden when the
    // window is shown again, while the open one comes back.
    auto* open = new QDialog(window);
    auto* closed = new QDialog(window);
    open->show();
    closed->show();
    closed->hide();  // a kept popup that was closed earlier
    EXPECT_TRUE(Main()->IsMainWindowShown());

    window->hide();
    EXPECT_FALSE(Main()->IsMainWindowShown());
    EXPECT_FALSE(open->isVisible());
    // Hiding is reported to the services with 1, and showing with 0.
    EXPECT_TRUE(services.log.contains("SetMainWindowHidden(1)"));

    window->show();
    EXPECT_TRUE(Main()->IsMainWindowShown());
    EXPECT_TRUE(open->isVisible());
    EXPECT_FALSE(closed->isVisible());
    EXPECT_TRUE(services.log.contains("SetMainWindowHidden(0)"));
}

TEST_F(MainWindowTest, ActivationRestoresUnlessDisabledAndSuspendReachesTheLiveViews) {
    window->showMinimized();
    EXPECT_TRUE(WaitFor([&] { return (window->windowState() & Qt::WindowMinimized) != 0; }));
    // While activation is disabled, a request from another instance leaves a minimized window
    // minimized; once enabled again, the same request restores and shows the window.
    window->SetActivateEnable(false);
    window->ActivateFromOtherInstance();
    EXPECT_TRUE(window->windowState() & Qt::WindowMinimized);
    window->SetActivateEnable(true);
    window->ActivateFromOtherInstance();
    EXPECT_FALSE(window->windowState() & Qt::WindowMinimized);
    EXPECT_TRUE(window->isVisible());

    window->OnSystemSuspend();
    // A system suspend is passed on to the live views.
    EXPECT_TRUE(services.log.contains("SuspendAllCameraShow"));
}

TEST_F(MainWindowTest, InitReportsTheStartPageByLoginKind) {
    // Each kind builds a fresh VQClient with its own services: kind 1 reports the home page as the
    // start page, and kind 0 the login page.
    for (int kind : {0, 1}) {
        CRecordingServices s;
        s.loginType = kind;
        s.Install();
        VQClient w;
        w.Init();
        EXPECT_TRUE(s.log.contains(CRecordingServices::Usage(kind ? EShellUsage::BeginHomePageOpen
                                                                   : EShellUsage::BeginLoginPageOpen)));
        // the cloud playback page is attached when the main frame is built
        EXPECT_FALSE(s.log.contains("AttachCloudPlaybackWatchUI"));
        // The first call to MainFrame builds the frame, and that is when the attach call appears
        // in the log.
        ASSERT_NE(w.MainFrame(), nullptr);
        EXPECT_TRUE(s.log.contains("AttachCloudPlaybackWatchUI"));
        // The loop's services are destroyed at the end of each round, so the fixture's services
        // are reinstalled before that.
        services.Install();
    }
}

// ---- main frame ------------------------------------------------------------------------

TEST_F(MainWindowTest, TabsSlideTheSidePanelAndKeepOneTabChecked) {
    // Page 1 builds and shows the frame. The side panel is 195 wide while open and slides to 0
    // when closed, so widths are awaited.
    Main()->ShowPage(1);
    CUIVQMainFrame* frame = window->MainFrame();
    QStackedWidget* panel = frame->SidePanel();
    auto* cameras = frame->findChild<QPushButton*>("pushButton_devicelist");
    auto* info = frame->findChild<QPushButton*>("pushButton_deviceset");
    auto* alerts = frame->findChild<QPushButton*>("pushButton_alertMsgList");
    EXPECT_TRUE(cameras->isChecked());
    EXPECT_EQ(panel->width(), 195);
    EXPECT_TRUE(frame->findChild<QPushButton*>("pushButton_cloudstoragelist")->isVisible());

    QTest::mouseClick(cameras, Qt::LeftButton);  // the open tab again: collapse
    EXPECT_FALSE(cameras->isChecked());
    EXPECT_TRUE(WaitFor([&] { return panel->width() == 0; })) << panel->width();

    // Pressing a closed tab opens the panel on that tab's page and slides it back to 195.
    QTest::mouseClick(info, Qt::LeftButton);
    EXPECT_TRUE(info->isChecked());
    EXPECT_EQ(panel->currentWidget()->objectName(), "page_deviceinfo");
    EXPECT_TRUE(WaitFor([&] { return panel->width() == 195; })) << panel->width();

    QTest::mouseClick(alerts, Qt::LeftButton);
    EXPECT_TRUE(alerts->isChecked());
    // Only one tab is checked at a time; the newly pressed tab unchecks the others.
    EXPECT_FALSE(info->isChecked());
    EXPECT_FALSE(cameras->isChecked());
    EXPECT_EQ(panel->currentWidget()->objectName(), "page_alertmsglist");

    QTest::mouseClick(alerts, Qt::LeftButton);
    EXPECT_TRUE(WaitFor([&] { return panel->width() == 0; })) << panel->width();

    // showing the frame again returns to the cameras tab at once
    Main()->ShowPage(1);
    // Equal minimum and maximum widths of 195 show that the panel was opened directly, without the
    // slide.
    EXPECT_EQ(panel->maximumWidth(), 195);
    EXPECT_EQ(panel->minimumWidth(), 195);
    EXPECT_TRUE(cameras->isChecked());
    EXPECT_FALSE(alerts->isChecked());
    EXPECT_EQ(panel->currentWidget()->objectName(), "page_set_devicelist");
}

TEST(MainFrame, DownloadBadgeFollowsSetIni) {
    // The badge follows the CloudStorageVideoSaveFlag setting, 1 or 0, which is read at
    // construction and written when the badge changes.
    WriteSetIni("CloudStorageVideoSaveFlag", "1");
    CUIVQMainFrame frame;
    EXPECT_TRUE(frame.IsDownloadBadgeShown());  // after a restart, at construction

    bool listShown = false;
    // The handler closes the download list as soon as it becomes modal, so
    // ShowCloudStorageDownload returns.
    omdtest::WhenModal<CUIDlgPopupParentOwner>([&](CUIDlgPopupParentOwner* list) {
        listShown = list->objectName() == "CUICloudStorageDownload";
        list->CloseDlg();
    });
    frame.ShowCloudStorageDownload();  // opening the list clears it
    EXPECT_TRUE(listShown);
    EXPECT_FALSE(frame.IsDownloadBadgeShown());
    EXPECT_EQ(DownloadFlag(), "0");

    frame.SetCloudStorageDownloadNew(true);
    EXPECT_TRUE(frame.IsDownloadBadgeShown());
    EXPECT_EQ(DownloadFlag(), "1");
    // Writing the setting directly does not change the badge until ResetToFirstTab reads it again.
    WriteSetIni("CloudStorageVideoSaveFlag", "0");
    frame.ResetToFirstTab();
    EXPECT_FALSE(frame.IsDownloadBadgeShown());
}

TEST(MainFrame, ShopOpensOverHttpsOnTheConfiguredHost) {
    UrlCatcher catcher;
    // Both schemes are caught, so a page opened over http would also be recorded and then fail the
    // comparison.
    QDesktopServices::setUrlHandler("https", &catcher, "open");
    QDesktopServices::setUrlHandler("http", &catcher, "open");
    CUIVQMainFrame frame;
    auto* shop = frame.findChild<QPushButton*>("pushButton_shop");

    // Only a host with an optional port is taken from the setting. A path, a query or a user part
    // makes the button use the default host, as an empty setting does.
    struct Case {
        QByteArray setting;
        QString expected;
    } cases[] = {
        {"", "https://www.omdesk.example/buynow/buynow.html"},
        {"shop.test:8443", "https://shop.test:8443/buynow/buynow.html"},
        {"evil.test/elsewhere?x=1", "https://www.omdesk.example/buynow/buynow.html"},
        {"user@evil.test", "https://www.omdesk.example/buynow/buynow.html"},
    };
    for (const Case& c : cases) {
        qputenv("OMDESK_SHOP_HOST", c.setting);
        catcher.urls.clear();
        QTest::mouseClick(shop, Qt::LeftButton);
        ASSERT_EQ(catcher.urls.size(), 1) << c.setting.constData();
        EXPECT_EQ(catcher.urls[0].toString(), c.expected) << c.setting.constData();
    }
    // The environment and the URL handlers belong to the whole process, so they are reset for
    // later tests.
    qunsetenv("OMDESK_SHOP_HOST");
    QDesktopServices::unsetUrlHandler("https");
    QDesktopServices::unsetUrlHandler("http");
}

// ---- chrome ----------------------------------------------------------------------------

TEST(LabelAutoClip, ElidesOneLineAndShowsSeveralOnlyWhenAllFit) {
    QFont font;
    font.setPixelSize(14);
    const QFontMetrics fm(font);
    const int wide = 400;
    // The narrow width fits exactly the text "a long first", so any longer line has to be cut.
    const int narrow = fm.horizontalAdvance("a long first");

    EXPECT_EQ(CLabelAutoClip::TextToDraw(fm, "", wide), "");
    EXPECT_EQ(CLabelAutoClip::TextToDraw(fm, "Front door", wide), "Front door");
    EXPECT_EQ(CLabelAutoClip::TextToDraw(fm, "ab\ncd", wide), "ab\ncd");
    EXPECT_EQ(CLabelAutoClip::TextToDraw(fm, "ab\n\ncd", wide), "ab\n\ncd");  // empty lines kept

    // A single line that is too wide is cut to end in three dots and still fits the width.
    const QString oneLine = CLabelAutoClip::TextToDraw(fm, "a long first line that does not fit", narrow);
    EXPECT_TRUE(oneLine.endsWith("...")) << oneLine.toStdString();
    EXPECT_LE(fm.horizontalAdvance(oneLine), narrow);

    // When the lines do not all fit, only the start of the first line is shown, cut with dots, and
    // the newline is dropped.
    const QString multi = CLabelAutoClip::TextToDraw(fm, "a long first line that does not fit\nb", narrow);
    EXPECT_TRUE(multi.endsWith("..."));
    EXPECT_FALSE(multi.contains('\n'));
    EXPECT_TRUE(multi.startsWith("a long"));
    EXPECT_LE(fm.horizontalAdvance(multi), narrow);

    // a first line of one character that is still too wide stays, with the dots
    EXPECT_EQ(CLabelAutoClip::TextToDraw(fm, "W\nx", 1), "W...");
}

TEST(CommonTitleContrl, DragsOnlyOutsideItsControlsAndOnlyWithACallback) {
    // The dialog is its own callback and lists its close button as a title control, so points on
    // that button do not drag.
    struct Dialog : QWidget, IComonTitleContrlCallBack {
        CCommonTitleContrl* title = new CCommonTitleContrl(this);
        QPushButton* close = new QPushButton(title);
        void GetTitleControls(QList<QWidget*>* out) override { out->append(close); }
    } dlg;
    dlg.resize(300, 200);
    dlg.title->setGeometry(0, 0, 300, 40);
    dlg.close->setGeometry(270, 10, 20, 20);
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    EXPECT_FALSE(dlg.title->IsDragPoint(QPoint(100, 20)));  // no callback: a plain widget
    dlg.title->SetCallBack(&dlg);
    EXPECT_TRUE(dlg.title->IsDragPoint(QPoint(100, 20)));
    EXPECT_FALSE(dlg.title->IsDragPoint(QPoint(280, 20)));
    // A hidden control no longer blocks dragging at its place.
    dlg.close->hide();
    EXPECT_TRUE(dlg.title->IsDragPoint(QPoint(280, 20)));

    const QPoint before = dlg.pos();
    QTest::mousePress(dlg.title, Qt::LeftButton, {}, QPoint(100, 20));
    QTest::mouseMove(dlg.title, QPoint(130, 45));
    // A move event whose buttons state holds the left button is sent straight to the title after
    // the QTest move, so the drag sees a held button.
    QMouseEvent move(QEvent::MouseMove, QPoint(130, 45), dlg.title->mapToGlobal(QPoint(130, 45)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(dlg.title, &move);
    QTest::mouseRelease(dlg.title, Qt::LeftButton, {}, QPoint(130, 45));
    // The widget moves by the pointer's change: 30 right and 25 down.
    EXPECT_EQ(dlg.pos(), before + QPoint(30, 25));
}

// ---- popups ----------------------------------------------------------------------------

TEST(PopupBase, IgnoresEscAndReturnAndClosesOnlyThroughCloseDlg) {
    CUIDlgPopupParentOwner popup(nullptr, Qt::FramelessWindowHint);
    popup.resize(200, 100);
    popup.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&popup));
    // The keys are cast back to Qt::Key because the braced list holds them as int.
    for (int key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter}) {
        QTest::keyClick(&popup, static_cast<Qt::Key>(key));
        EXPECT_TRUE(popup.isVisible()) << key;
    }
    EXPECT_FALSE(popup.close());  // a close from the system is refused
    EXPECT_TRUE(popup.isVisible());
    EXPECT_TRUE(popup.CloseDlg());
    EXPECT_FALSE(popup.isVisible());
    popup.show();
    EXPECT_TRUE(popup.close());  // once closed that way, every later close is accepted

    // without its own IsPointOnControl a popup cannot be dragged
    popup.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&popup));
    const QPoint before = popup.pos();
    // The presses go through the window handle, so they reach the popup as real pointer input, and
    // the position is expected to stay the same.
    QTest::mousePress(popup.windowHandle(), Qt::LeftButton, {}, QPoint(50, 50));
    QTest::mouseMove(popup.windowHandle(), QPoint(90, 80));
    QTest::mouseRelease(popup.windowHandle(), Qt::LeftButton, {}, QPoint(90, 80));
    EXPECT_EQ(popup.pos(), before);
    popup.CloseDlg();
}

// Modal over its window's content: that window's widgets take no press or key while the popup
// is shown (a press brings the popup to the front), the window's own controls still do, and
// everything works again once the popup is gone.
TEST(PopupBase, ModalOverWindowContentLeavesTheWindowControlsUsable) {
    QWidget window;
    window.resize(400, 300);
    auto* content = new QPushButton(QStringLiteral("content"), &window);
    content->setGeometry(20, 60, 120, 30);
    auto* edit = new QLineEdit(&window);
    edit->setGeometry(20, 120, 120, 30);
    auto* close = new QPushButton(QStringLiteral("x"), &window);
    close->setGeometry(360, 5, 30, 30);
    // The property marks the close button as a window control, which keeps taking clicks while the
    // popup covers the content.
    close->setProperty(kWindowControlProperty, true);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QSignalSpy contentClicks(content, &QPushButton::clicked);
    QSignalSpy closeClicks(close, &QPushButton::clicked);
    // pressed as the pointer presses: through the window system
    auto click = [&](QWidget* w) {
        QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, w->mapTo(&window, w->rect().center()));
    };

    auto* popup = new CUIDlgPopupParentOwner(&window, Qt::FramelessWindowHint);
    popup->SetModalOverWindowContent();
    popup->resize(100, 60);
    popup->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(popup));
    // The popup is not a modal dialog to Qt: the blocking covers only its parent window's content.
    EXPECT_FALSE(popup->isModal());
    click(content);
    // Keys typed into the line edit are dropped as well while the popup is shown.
    QTest::keyClicks(edit, "abc");
    EXPECT_EQ(contentClicks.count(), 0);
    EXPECT_EQ(edit->text(), QString());
    click(close);
    EXPECT_EQ(closeClicks.count(), 1);

    // hidden, the window takes input; shown again, it does not
    popup->hide();
    click(content);
    EXPECT_EQ(contentClicks.count(), 1);
    popup->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(popup));
    click(content);
    EXPECT_EQ(contentClicks.count(), 1);

    // deleted while shown: the window takes input again
    delete popup;
    click(content);
    QTest::keyClicks(edit, "abc");
    EXPECT_EQ(contentClicks.count(), 2);
    EXPECT_EQ(edit->text(), QStringLiteral("abc"));
}

TEST(MessageBox, ResultsOfShowMsgByButton) {
    CRecordingServices services;
    services.Install();
    VQClient window;
    // Message boxes are expected to take this window as their parent, so it is set as the main
    // window for the test.
    g_pMainWindow = &window;
    window.show();

    // The buttons value is a bit set: 1 shows OK, 2 shows Cancel, 3 both and 0 neither. OK returns
    // 0, Cancel 1 and the close button 2.
    struct Case {
        int buttons;
        const char* click;
        int result;
    } cases[] = {
        {1, "pushButton_OK", 0},
        {1, "pushButton_close", 2},
        {3, "pushButton_Cancel", 1},
        {3, "pushButton_OK", 0},
        {0, "pushButton_close", 2},
    };
    for (const Case& c : cases) {
        bool okShown = false, cancelShown = false;
        QWidget* parent = nullptr;
        // ShowMsg blocks until it is answered, so a 5 ms timer polls for the active modal box,
        // records its visible buttons and parent once, then stops and deletes itself.
        auto* probe = new QTimer;
        probe->setInterval(5);
        QObject::connect(probe, &QTimer::timeout, [&, probe] {
            auto* dlg = qobject_cast<CVQCommonShowDlg*>(QApplication::activeModalWidget());
            if (!dlg || !dlg->isVisible()) return;
            okShown = dlg->findChild<QPushButton*>("pushButton_OK")->isVisible();
            cancelShown = dlg->findChild<QPushButton*>("pushButton_Cancel")->isVisible();
            parent = dlg->parentWidget();
            probe->stop();
            probe->deleteLater();
        });
        probe->start();
        // The answer is queued before ShowMsg, and the box is answered from inside its own modal
        // loop.
        AnswerNextMessageBox(c.click);
        EXPECT_EQ(CVQCommonShowDlg::ShowMsg("Delete the camera?", c.buttons), c.result) << c.buttons << c.click;
        EXPECT_EQ(okShown, (c.buttons & 1) != 0);
        EXPECT_EQ(cancelShown, (c.buttons & 2) != 0);
        EXPECT_EQ(parent, &window);
    }
    g_pMainWindow = nullptr;
    SetMainWindowServices(nullptr);
}

TEST(MessageBox, RecordFieldsShapeTheBox) {
    STRU_COMMONSHOWDLG_PARAM html;
    html.strText = "<b>Storage</b> is full";
    html.strTitle = "Cloud";
    html.bPlainText = false;
    // The check box starts in state 2 from this field, and one click moves it to 1.
    html.nCheckState = 2;
    html.strCheckText = "Don't show again";
    html.strOKText = "Buy";
    html.nButtons = 3;
    CVQCommonShowDlg dlg(html);
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    auto* title = dlg.findChild<QLabel*>("label_title");
    EXPECT_TRUE(title->isVisible());
    EXPECT_TRUE(title->text().isEmpty());  // HTML: always an empty title line
    auto* browser = dlg.findChild<QTextBrowser*>("textBrowser");
    EXPECT_TRUE(browser->isVisible());
    // With bPlainText false the text is shown as rich text, so the tags are absent from the plain
    // text.
    EXPECT_EQ(browser->toPlainText(), "Storage is full");
    EXPECT_EQ(dlg.findChild<QPushButton*>("pushButton_OK")->text(), "Buy");
    // Only the OK text is replaced; Cancel keeps its own text.
    EXPECT_EQ(dlg.findChild<QPushButton*>("pushButton_Cancel")->text(), "Cancel");
    auto* check = dlg.findChild<QCheckBox*>("checkBox");
    EXPECT_TRUE(check->isVisible());
    EXPECT_EQ(dlg.GetCheckState(), 2);
    QTest::mouseClick(check, Qt::LeftButton, {}, QPoint(6, check->height() / 2));
    EXPECT_EQ(dlg.GetCheckState(), 1);
    EXPECT_EQ(dlg.GetResult(), 2);  // never answered
    // the text browser is a control; the space around it drags the box
    EXPECT_TRUE(dlg.IsPointOnControl(browser->mapTo(&dlg, browser->rect().center())));
    EXPECT_FALSE(dlg.IsPointOnControl(QPoint(10, 60)));
    dlg.CloseDlg();

    // With only the text set, the box has no title and no check box, a check state of 2, the plain
    // label and a fixed size of 384 by 250.
    STRU_COMMONSHOWDLG_PARAM plain;
    plain.strText = "Saved";
    CVQCommonShowDlg box(plain);
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    EXPECT_FALSE(box.findChild<QLabel*>("label_title")->isVisible());
    EXPECT_FALSE(box.findChild<QCheckBox*>("checkBox")->isVisible());
    EXPECT_EQ(box.GetCheckState(), 2);
    auto* label = box.findChild<QLabel*>("label");
    EXPECT_TRUE(label->isVisible());
    // In the plain box the label is not a control, so a press on it drags the box.
    EXPECT_FALSE(box.IsPointOnControl(label->mapTo(&box, label->rect().center())));
    EXPECT_EQ(box.size(), QSize(384, 250));

    // dragging by the text moves the box
    const QPoint before = box.pos();
    const QPoint start = label->mapTo(&box, label->rect().center());
    QTest::mousePress(box.windowHandle(), Qt::LeftButton, {}, start);
    QTest::mouseMove(box.windowHandle(), start + QPoint(25, 15));
    QTest::mouseRelease(box.windowHandle(), Qt::LeftButton, {}, start);  // the box went along with the pointer
    EXPECT_EQ(box.pos(), before + QPoint(25, 15));
    box.CloseDlg();
}

TEST(LoadingDots, StepRoundAndRestartFromTheFirstDot) {
    QWidget host;
    auto* dots = new CVQCommonShowLoadingWidget(&host);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    // Joins the picture number of each of the three dots, so "123" means dot 0 shows picture 1,
    // dot 1 picture 2 and dot 2 picture 3.
    auto pictures = [dots] { return QString("%1%2%3").arg(dots->DotPicture(0)).arg(dots->DotPicture(1)).arg(dots->DotPicture(2)); };
    EXPECT_TRUE(dots->IsRunning());
    EXPECT_EQ(pictures(), "123");
    // The grab is saved under screenshots in the working directory, and mkpath creates that folder
    // when it is missing.
    QDir().mkpath("screenshots");
    dots->grab().save("screenshots/loading_dots.png");
    // From "123" the first step gives "213", then the three states "213", "321" and "132" repeat;
    // "123" appears only at a start.
    const char* expected[] = {"213", "321", "132", "213"};
    for (const char* e : expected) {
        // The step is called by name, so slot_timeoutLoad has to stay an invokable slot.
        QMetaObject::invokeMethod(dots, "slot_timeoutLoad");
        EXPECT_EQ(pictures(), e);
    }
    // Hiding stops the stepping, and showing starts again from "123".
    dots->hide();
    EXPECT_FALSE(dots->IsRunning());
    dots->show();
    EXPECT_TRUE(dots->IsRunning());
    EXPECT_EQ(pictures(), "123");
}

// ---- resources ------------------------------------------------------------------------

TEST(Resources, PicturesStylesAndTranslationsAreCompiledIn) {
    const char* pictures[] = {
        ":/VQClient/Resources/vqlogo.ico", ":/VQClient/Resources/main_bk.png", ":/VQClient/Resources/login_bk.png",
        ":/VQClient/Resources/maintitle_logo.png", ":/VQClient/Resources/main_ScrollBarVer.png",
        ":/VQClient/Resources/maintitle_min.png", ":/VQClient/Resources/maintitle_max.png",
        ":/VQClient/Resources/maintitle_restore.png", ":/VQClient/Resources/maintitle_close.png",
        ":/VQClient/Resources/popwnd_btn_close.png", ":/VQClient/Resources/checkbox_common.png",
        ":/VQClient/Resources/round_mask.png",
        ":/VQClient/Resources/mainframe_button_devicelist_img.png",
        ":/VQClient/Resources/mainframe_button_alertmsglist_img.png",
        ":/VQClient/Resources/mainframe_button_deviceset_img.png",
        ":/VQClient/Resources/mainframe_button_cloudstoragedownload.png",
        ":/VQClient/Resources/mainframe_button_cloudstoragedownload_new.png",
        ":/VQClient/Resources/mainframe_button_feedback_img.png", ":/VQClient/Resources/mainframe_button_shop_img.png",
        ":/VQClient/Resources/mainframe_button_set_img.png",
        ":/VQClient/Resources/CloudStorageBuy/cloudstoragebuy_mainframbtn_normal.png",
        ":/VQClient/Resources/CloudStorageBuy/cloudstoragebuy_mainframbtn_hover.png",
        ":/VQClient/Resources/CloudStorageBuy/cloudstoragebuy_mainframbtn_pressed.png",
        ":/loadingstate_dot_imgs/Resources/loadingstate_dot_imgs/1.png",
        ":/loadingstate_dot_imgs/Resources/loadingstate_dot_imgs/2.png",
        ":/loadingstate_dot_imgs/Resources/loadingstate_dot_imgs/3.png",
    };
    for (const char* p : pictures) EXPECT_FALSE(QImage(p).isNull()) << p;
    // sprites: four 28 px states for tabs, three for plain buttons, two 18 px halves for title buttons
    EXPECT_EQ(QImage(":/VQClient/Resources/mainframe_button_devicelist_img.png").size(), QSize(112, 28));
    EXPECT_EQ(QImage(":/VQClient/Resources/mainframe_button_shop_img.png").size(), QSize(84, 28));
    EXPECT_EQ(QImage(":/VQClient/Resources/maintitle_close.png").size(), QSize(36, 18));
    EXPECT_EQ(QImage(":/VQClient/Resources/maintitle_logo.png").size(), QSize(28, 24));
    for (const char* qss : {":/VQClient/styles/vqclient.qss", ":/VQClient/styles/mainframe.qss",
                            ":/VQClient/styles/commonshowdlg.qss"})
        EXPECT_FALSE(omdshell::LoadStyleSheet(qss).isEmpty()) << qss;

    QTranslator chinese;
    // The catalogue is read from the resources, and each entry is looked up by its class context
    // and its source text.
    ASSERT_TRUE(chinese.load(":/QM/Resources/qm/zh-rCH.qm"));
    EXPECT_EQ(chinese.translate("CVQCommonShowDlg", "OK"), QString::fromUtf8("确定"));
    EXPECT_EQ(chinese.translate("CUIVQMainFrame", "Cameras"), QString::fromUtf8("摄像机"));
}

// The program's icon is the four pictures of vqlogo.ico, read from plain pictures.
TEST(Resources, ProgramIconHoldsThePicturesOfTheIconFile) {
    const QIcon icon = omdshell::ProgramIcon();
    // The sizes are expected in ascending order, one per picture of the icon file.
    EXPECT_EQ(icon.availableSizes(), QList<QSize>({{16, 16}, {32, 32}, {48, 48}, {256, 256}}));
    QImageReader file(":/VQClient/Resources/vqlogo.ico");
    // The icon file holds four pictures, one for each size listed above.
    ASSERT_EQ(file.imageCount(), 4);
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(file.jumpToImage(i));
        // both through a pixmap, as the window system gets them
        const QImage expected = QPixmap::fromImage(file.read()).toImage().convertToFormat(QImage::Format_ARGB32);
        ASSERT_FALSE(expected.isNull()) << i;
        EXPECT_EQ(icon.pixmap(expected.size()).toImage().convertToFormat(QImage::Format_ARGB32), expected)
            << expected.width();
    }
}

// The program's start-up wiring: the live view's logic reports through the common message box
// over the main window, and the live-view manager answers the process-wide lookup.
TEST(ProgramParts, StartUpInstallsTheCommonMessageBoxAndTheLiveViewManager) {
    // Cleared first, so the check proves that InstallProgramParts sets it.
    SetCameraShowMessageBox(nullptr);
    InstallProgramParts();
    EXPECT_EQ(GetCameraShowMessageBox(), &CVQCommonShowDlg::ShowMsg);
    EXPECT_EQ(GetCameraShowMgr(), CCameraShowMgr::GetInstance());

    CRecordingServices services;
    services.Install();
    VQClient window;
    g_pMainWindow = &window;
    window.show();
    QString seen;
    QWidget* parent = nullptr;
    AnswerNextMessageBox("pushButton_OK", &seen, [&](CVQCommonShowDlg* dlg) { parent = dlg->parentWidget(); });
    // A listen failure with code 7 goes through the installed message box, and its text carries
    // the code in parentheses.
    ReportCameraListenFailure(CCameraShowMgr::GetInstance(), "CAM-1", "CCameraShowOne", 7);
    EXPECT_EQ(seen, "Fail to audio(7)");
    EXPECT_EQ(parent, &window);
    g_pMainWindow = nullptr;
    SetMainWindowServices(nullptr);
}

// On a machine without a web browser the shop button (and every page the program opens in the
// browser) says so in the common message box over the main window, instead of doing nothing; an
// opener that is there and fails is told as such (it was told as no browser found), in the
// user's language.
TEST(ProgramParts, APageNotOpenedIsToldInTheMessageBoxWithItsReason) {
    InstallProgramParts();
    CRecordingServices services;
    services.Install();
    VQClient window;
    g_pMainWindow = &window;
    window.show();
    CUIVQMainFrame frame;
    auto* shop = frame.findChild<QPushButton*>("pushButton_shop");
    ASSERT_NE(shop, nullptr);
    // no browser to be found: an empty search path, no browser setting; an opener that fails:
    // first on the search path, exits with a failure
    QTemporaryDir nothing, failing;
    QFile opener(failing.path() + "/xdg-open");
    ASSERT_TRUE(opener.open(QIODevice::WriteOnly));
    opener.write("#!/bin/sh\nexit 4\n");
    opener.close();
    // The script needs the owner-execute bit to be run as a program.
    opener.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The variables are saved so that each case can put them back right after its click.
    const QByteArray path = qgetenv("PATH"), browser = qgetenv("BROWSER"), preferred = qgetenv("DEFAULT_BROWSER");
    struct Case {
        const char* what;
        QByteArray path;
        const char* catalogue;
        const char* text;
    };
    const Case cases[] = {
        {"no opener", nothing.path().toLocal8Bit(), nullptr,
         "The web page could not be opened:\nno web browser was found on this computer."},
        {"a failing opener", failing.path().toLocal8Bit() + ":" + path, nullptr,
         "The web page could not be opened:\nthe program that opens web pages on this computer reported a failure."},
        {"no opener, in English", nothing.path().toLocal8Bit(), ":/QM/Resources/qm/EN.qm",
         "The web page could not be opened:\nno web browser was found on this computer."},
        {"a failing opener, in English", failing.path().toLocal8Bit() + ":" + path, ":/QM/Resources/qm/EN.qm",
         "The web page could not be opened:\nthe program that opens web pages on this computer reported a failure."},
        {"no opener, in Chinese", nothing.path().toLocal8Bit(), ":/QM/Resources/qm/zh-rCH.qm",
         "无法打开网页：\n这台电脑上没有找到网页浏览器。"},
        {"a failing opener, in Chinese", failing.path().toLocal8Bit() + ":" + path, ":/QM/Resources/qm/zh-rCH.qm",
         "无法打开网页：\n这台电脑上打开网页的程序报告了错误。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTranslator translator;
        // A case with no catalogue runs with whatever translators are installed and expects the
        // English text.
        if (c.catalogue) {
            ASSERT_TRUE(translator.load(QString::fromLatin1(c.catalogue)));
            QCoreApplication::installTranslator(&translator);
        }
        qputenv("PATH", c.path);
        // The browser settings are cleared for the click, so only the PATH of each case decides
        // the outcome.
        qunsetenv("BROWSER");
        qunsetenv("DEFAULT_BROWSER");
        QString seen;
        QWidget* parent = nullptr;
        AnswerNextMessageBox("pushButton_OK", &seen, [&](CVQCommonShowDlg* dlg) { parent = dlg->parentWidget(); });
        QTest::mouseClick(shop, Qt::LeftButton);
        // The environment is restored right after the click and before the wait, because the box
        // is shown later from the event loop.
        qputenv("PATH", path);
        if (!browser.isNull()) qputenv("BROWSER", browser);
        if (!preferred.isNull()) qputenv("DEFAULT_BROWSER", preferred);
        // told from the event loop, once the click has been handled (and the opener has exited)
        EXPECT_TRUE(WaitFor([&] { return !seen.isEmpty(); }));
        EXPECT_EQ(seen.toStdString(), c.text);
        EXPECT_EQ(parent, &window);
        // Removal returns false and changes nothing when the case installed no translator.
        QCoreApplication::removeTranslator(&translator);
    }
    g_pMainWindow = nullptr;
    SetMainWindowServices(nullptr);
}

#include "test_shell.moc"
