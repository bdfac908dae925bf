// Feedback, the settings dialog and the advertisements inside the real main window on an X
// server: the Feedback and Settings tabs of the main frame, the title banner and the popup after
// sign-in as the advertising store hands them over. Screenshots go to screenshots/.
#include "tests/shell/shell_test_support.h"

#include "app/paths/DataPaths.h"
#include "app/region/LocationLanguage.h"
#include "auxiliary/ads/UIADAPPCenterShowOnceWhenLogin.h"
#include "auxiliary/ads/UIADMainTitle.h"
#include "auxiliary/feedback/UIFeedBack.h"
#include "auxiliary/settings/UIVQClientCommonSet.h"
#include "services/stores/ADSDataMgr.h"
#include "shell/ProgramMainWindowServices.h"
#include "shell/interface/IUIVQVideoShowMain.h"
#include "tests/support/BrowserCatcher.h"
#include "tests/support/CloudSimProcess.h"
#include "tests/support/DemoAccount.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QScreen>
#include <QStandardPaths>
#include <QTextEdit>
#include <QTimer>

static omdtest::TestMainSetup g_main([](omdtest::TestMainOptions& o) {
    o.beforeApp = [](const QString& root) { qputenv("HOME", root.toLocal8Bit()); };
    o.makeApp = omdtest::MakeApp<CGlobalApplication>;
});

namespace {

const QString kFixtures = QStringLiteral(OMD_AUXILIARY_FIXTURES);

// Grabs the whole primary screen (window id 0) rather than one widget, so modal dialogs and popups
// over the main window show in the picture too; the file lands in screenshots/ under the working
// directory, which is created first if needed.
void Shot(QWidget* w, const QString& name) {
    omdtest::Settle();  // what is due to be painted reaches the server before it is read back
    QDir().mkpath("screenshots");
    QGuiApplication::primaryScreen()->grabWindow(0).save("screenshots/" + name + ".png");
    (void)w;
}

class AuxiliaryProgramTest : public ::testing::Test {
protected:
    // The main-window services and the global window pointer are set before Init runs. TearDown
    // undoes them in reverse order: it clears the advertisement store, clears the pointer before
    // the window is deleted, and removes the services last.
    void SetUp() override {
        SetMainWindowServices(&services);
        window = new VQClient;
        g_pMainWindow = window;
        window->Init();
        window->setGeometry(20, 20, 1100, 700);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        Main()->ShowPage(1);
    }
    void TearDown() override {
        CADSShowMgr::GetInstance()->Clear();
        g_pMainWindow = nullptr;
        delete window;
        window = nullptr;
        SetMainWindowServices(nullptr);
    }
    IUIMain* Main() { return QueryInterface<IUIMain>(GetInterfaceMgr()); }
    // Builds an advertisement of the slot with id 200 + slot (slot 2 gives 202) and copies the
    // fixture to <slot>.gif in the advertisements' image folder. Any old copy is removed first,
    // because QFile::copy does not overwrite an existing file. A failed copy only fails the check;
    // the advertisement is still returned.
    static STRU_ADS_SHOW_INFO MakeAd(int slot, const QString& fixture, const QString& link) {
        STRU_ADS_SHOW_INFO ad;
        ad.id = 200 + slot;
        ad.position = slot;
        ad.adsUrl = link;
        ad.localImagePath = GetADSImageDirPath() + QString::number(slot) + ".gif";
        QDir().mkpath(GetADSImageDirPath());
        QFile::remove(ad.localImagePath);
        EXPECT_TRUE(QFile::copy(kFixtures + "/" + fixture, ad.localImagePath));
        return ad;
    }

    CProgramMainWindowServices services;
    VQClient* window = nullptr;
};

// The banner stays hidden until the store hands it slot 0's advertisement. It then shows at 160 x
// 50, and the test waits for the animation to leave its first frame. A click inside it goes to the
// browser catcher rather than a real browser.
TEST_F(AuxiliaryProgramTest, TitleBannerAndTheAdAfterSignIn) {
    omdtest::BrowserCatcher browser;
    auto* banner = window->findChild<CUIADMainTitle*>("widget_AD");
    ASSERT_NE(banner, nullptr);
    EXPECT_FALSE(banner->isVisible());
    CADSShowMgr::GetInstance()->SetAd(0, MakeAd(0, "ad_anim.gif", "https://example.com/title"));
    ASSERT_TRUE(banner->isVisible());
    EXPECT_EQ(banner->size(), QSize(160, 50));
    const int firstFrame = banner->Picture().CurrentFrame();
    ASSERT_TRUE(WaitFor([&] { return banner->Picture().CurrentFrame() != firstFrame; }));
    Shot(window, "title_banner");
    QTest::mouseClick(banner, Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
    EXPECT_EQ(browser.opened, QList<QUrl>{QUrl("https://example.com/title")});

    // with anything but the welcome page in the right-hand pane the popup after sign-in waits
    auto* pane = QueryInterface<IUIVQVideoShowMain>(GetInterfaceMgr());
    ASSERT_NE(pane, nullptr);
    pane->SetPage(1);
    // (no modal popup runs: a call posted before it is still queued when it returns)
    bool loopRan = false;
    // The zero-delay timer can only fire if an event loop runs. SetAd returning with it still
    // pending shows that no modal popup was started while another page was in the pane.
    QTimer::singleShot(0, [&] { loopRan = true; });
    CADSShowMgr::GetInstance()->SetAd(2, MakeAd(2, "ad_popup.gif", "https://example.com/welcome"));
    EXPECT_FALSE(loopRan) << "a popup ran modally";
    EXPECT_TRUE(CADSShowMgr::GetInstance()->GetAd(2, nullptr));
    pane->SetPage(0);

    // the popup after sign-in runs modally over the welcome page and ends by itself
    QPointer<CUIADAPPCenterShowOnceWhenLogin> seen;
    // This timer fires 1.2 s in, inside the modal loop of the popup that the SetAd below starts.
    // It finds the popup as the active modal widget, takes the screenshot and clicks the picture,
    // which opens the second link. The popup is then left to end by itself.
    QTimer::singleShot(1200, [&] {
        seen = qobject_cast<CUIADAPPCenterShowOnceWhenLogin*>(QApplication::activeModalWidget());
        if (!seen) return;
        Shot(window, "after_sign_in_advertisement");
        QTest::mouseClick(seen->findChild<QWidget*>("widget_main"), Qt::LeftButton, Qt::NoModifier, QPoint(80, 160));
    });
    QElapsedTimer clock;
    clock.start();
    CADSShowMgr::GetInstance()->SetAd(2, MakeAd(2, "ad_popup.gif", "https://example.com/welcome"));
    // SetAd returns only when the modal popup has ended, so the elapsed time covers the popup's
    // whole life.
    EXPECT_GE(clock.elapsed(), 4900);
    // The first link opened came from the banner click and the second from the popup's picture.
    EXPECT_EQ(browser.opened.size(), 2);
    ASSERT_EQ(browser.opened.size(), 2);
    EXPECT_EQ(browser.opened[1], QUrl("https://example.com/welcome"));

    // signing out hides and empties the banner
    Main()->OnLogout();
    EXPECT_FALSE(banner->isVisible());
    EXPECT_FALSE(banner->Picture().IsLoaded());
}

// Runs against a cloud simulator process. The API base is pointed at it, and the demo user is
// signed in before the Feedback tab is clicked. The dialog is found as a child of the main window
// and watched through a QPointer, which becomes null once the dialog deletes itself after the
// success tip.
TEST_F(AuxiliaryProgramTest, FeedbackTabSendsTheDocument) {
    CloudSimProcess sim;
    std::string error;
    ASSERT_TRUE(sim.Start(&error)) << error;
    ApiBaseUrl.set(sim.ApiBaseUrl());
    omdtest::SignInDemoUser();
    QTest::mouseClick(window->findChild<QPushButton*>("pushButton_feedback"), Qt::LeftButton);
    QPointer<CUIFeedBack> dialog = window->findChild<CUIFeedBack*>();
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
    EXPECT_EQ(dialog->size(), QSize(384, 480));
    Shot(window, "feedback_hint");
    dialog->findChild<QTextEdit*>("textEdit")->setFocus();
    QTest::keyClicks(dialog->findChild<QTextEdit*>("textEdit"), "The night picture is too dark");
    QTest::keyClicks(dialog->findChild<QLineEdit*>("lineEdit"), "me@example.com");
    QTest::mouseClick(dialog->findChild<QPushButton*>("pushButton_feedback"), Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return sim.FeedbackUploads().size() == 1; }));
    ASSERT_TRUE(WaitFor([&] { return dialog && dialog->findChild<QLabel*>("label")->isVisible(); }));
    Shot(window, "feedback_sent");
    ASSERT_TRUE(WaitFor([&] { return dialog.isNull(); }));
    EXPECT_TRUE(sim.FeedbackUploads()[0].contains("\nAdvice=The night picture is too dark\nContact=me@example.com\n"));
    // the tab opens a fresh dialog again
    QTest::mouseClick(window->findChild<QPushButton*>("pushButton_feedback"), Qt::LeftButton);
    ASSERT_TRUE(window->findChild<CUIFeedBack*>());
    QTest::mouseClick(window->findChild<CUIFeedBack*>()->findChild<QPushButton*>("pushButton_close"), Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return !window->findChild<CUIFeedBack*>(); }));
    // Signs the demo user out and restores the API base, so later tests do not reach the stopped
    // simulator.
    CVQUserInfoMgr::GetInstance()->SetVQUserInfo(STRU_VQ_USER_INFO());
    ApiBaseUrl.reset();
}

// Clicking Settings runs the dialog modally and blocks, so the OK click comes from a timer inside
// that loop. Before the click, the alert folder is set to an existing folder and the live folder
// is empty. After OK, the existing folder is kept, the empty one becomes home + "/Live", and the
// unset cloud folder takes the Movies location.
TEST_F(AuxiliaryProgramTest, SettingsTabKeepsTheFoldersInSetIni) {
    const QString alerts = QDir::homePath() + "/alert-videos";
    QDir().mkpath(alerts);
    WriteSetIni("AlertMsgVideoSavePath", alerts);
    WriteSetIni("LiveLocalRecordSavePath", QString());
    bool shown = false;
    QTimer::singleShot(300, [&] {
        auto* dlg = qobject_cast<CUIVQClientCommonSet*>(QApplication::activeModalWidget());
        if (!dlg) return;
        shown = true;
        Shot(window, "client_settings");
        QTest::mouseClick(dlg->findChild<QPushButton*>("pushButton_OK"), Qt::LeftButton);
    });
    QTest::mouseClick(window->findChild<QPushButton*>("pushButton_set"), Qt::LeftButton);
    EXPECT_TRUE(shown);
    QString value;
    ASSERT_TRUE(ReadSetIni("AlertMsgVideoSavePath", value));
    EXPECT_EQ(value, alerts);
    ASSERT_TRUE(ReadSetIni("LiveLocalRecordSavePath", value));
    EXPECT_EQ(value, QDir::homePath() + "/Live");
    ASSERT_TRUE(ReadSetIni("CloudStorageVideoSavePath", value));
    EXPECT_EQ(value, QStandardPaths::writableLocation(QStandardPaths::MoviesLocation));
}

}  // namespace

