// The demo as scripts/demo.sh sets it up, through the real program's main window on an X server:
// both simulators with the demo data sets, the cloud's second (HTTPS) listener signed by a
// throw-away certificate authority and its update offer signed by a throw-away Ed25519 key, both
// made with openssl as scripts/start-simulators.sh makes them, and the client's settings as that
// script exports them (the authority through OMDESK_EXTRA_CA_FILE, the key through
// OMDESK_UPDATE_PUBLIC_KEY). What the demo data set must let a user reach: the update prompt,
// a completed partner sign-in through the browser page, a playing alert clip, a playing cloud
// recording, the cloud pictures viewer with a picture, and a finished cloud download in the
// download list. Pictures of each go to the build's tests/e2e/demo_*.png.
#include "alertmsg/page/AlertMsgListView.h"
#include "alertmsg/page/UIMainFrameAlertMsgList.h"
#include "alertmsg/ui/UIVideoShowAlertMsg.h"
#include "app/paths/DataPaths.h"
#include "auxiliary/update/LogicUpdate.h"
#include "auxiliary/update/UIUpdateDialogs.h"
#include "account/VQLoginOAuth.h"
#include "camera/adapter/PBaseCameraStateMgr.h"
#include "camera/render/UICameraShowWidget.h"
#include "camera/render/UICameraShowWidgetDDraw.h"
#include "camera/showmgr/CameraShowMgr.h"
#include "cloud/logic/CloudStorageDownloadMgr.h"
#include "cloud/page/UICloudStorageWatchMain.h"
#include "cloud/pictures/UICloudStorageImageShow.h"
#include "cloud/timeline/CameraShowCloudStorageControl.h"
#include "devices/page/UISetDeviceList.h"
#include "devices/rows/ListWidgetItemShowDevice.h"
#include "devices/rows/ListWidgetShowDeviceList.h"
#include "liveview/pane/UIVideoShowMainWidget.h"
#include "liveview/single/CameraShowOne.h"
#include "services/http/CloudRequest.h"
#include "services/http/ExtraAuthorities.h"
#include "services/http/ProviderEndpoints.h"
#include "services/session/VQUserInfoMgr.h"
#include "shell/CefWebView/CefApp.h"
#include "shell/CefWebView/CefWebViewBase.h"
#include "shell/interface/ILogicCameraShowCloudStorage.h"
#include "shell/mainframe/UIVQMainFrame.h"
#include "shell/popup/UIDlgPopupParentOwner.h"
#include "tests/e2e/CloudFromSinglePage.h"
#include "tests/support/ProgramWindowE2E.h"
#include "tests/support/TestMain.h"
#include "tests/support/WaitFor.h"
#include "tests/support/WhenModal.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QWebEngineView>
#include <QtTest/QTest>

namespace {

using omdtest::ScreenShot;
using omdtest::WaitFor;

const QString kFront = QStringLiteral("DEMO-TNP-000001-ABCDE");  // the demo's camera with a running plan

QString ShotPath(const QString& name) { return omdtest::E2EShotPath("demo_" + name + ".png"); }

// Runs a command line; its standard output, or a null text when it failed.
QByteArray RunTool(const QString& program, const QStringList& args) {
    QProcess process;
    process.start(program, args);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return QByteArray();
    const QByteArray out = process.readAllStandardOutput();
    return out.isNull() ? QByteArray("") : out;
}

// The demo's throw-away keys, made as scripts/start-simulators.sh makes them: a certificate
// authority (ca.pem, ca.key) and an Ed25519 update key (update.key); the update key's public
// half (Base64 of the raw 32 bytes), empty on failure.
QString MakeDemoKeys(const QString& dir) {
    if (RunTool("openssl", {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                        "-days", "2", "-subj", "/CN=OMDesk demo authority", "-addext",
                        "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign,cRLSign",
                        "-keyout", dir + "/ca.key", "-out", dir + "/ca.pem"})
            .isNull() ||
        RunTool("openssl", {"genpkey", "-algorithm", "ed25519", "-out", dir + "/update.key"}).isNull())
        return QString();
    const QByteArray der = RunTool("openssl", {"pkey", "-in", dir + "/update.key", "-pubout", "-outform", "DER"});
    return der.size() >= 32 ? QString::fromLatin1(der.right(32).toBase64()) : QString();
}

QTemporaryDir* g_keys = nullptr;

class DemoTourE2E : public ProgramWindowSuite<::testing::Test> {
protected:
    static void SetUpTestSuite() {
        g_keys = new QTemporaryDir;
        const QString dir = g_keys->path();
        const QString updateKey = MakeDemoKeys(dir);
        ASSERT_FALSE(updateKey.isEmpty()) << "openssl";
        // the recordings' media the build made for the demo (a capped rate: downloads of minutes stay small)
        const QString media = QString::fromLocal8Bit(qgetenv("OMD_BINARY_DIR")) + "/demo-media/hls-400k";
        ASSERT_TRUE(QFileInfo(media + "/main/index.m3u8").isFile()) << media.toStdString();
        cloudOptions_ = CloudSimProcess::Options();  // the demo data set
        cloudOptions_.extraArgs = {"--https-port-file", (dir + "/https-port").toStdString(),
                                   "--ca-cert", (dir + "/ca.pem").toStdString(),
                                   "--ca-key", (dir + "/ca.key").toStdString(),
                                   "--update-key", (dir + "/update.key").toStdString(), "--update-type", "2",
                                   "--hls-dir", media.toStdString()};
        ProgramWindowSuite::SetUpTestSuite();
        if (HasFatalFailure()) return;

        s_offeredType = sims_->cloud.UpdateControl(QJsonObject()).value("updateType").toInt(-9);
        // the client's settings as the demo exports them
        QFile portFile(dir + "/https-port");
        ASSERT_TRUE(portFile.open(QIODevice::ReadOnly));
        const QByteArray https = "https://127.0.0.1:" + portFile.readAll().trimmed();
        qputenv("OMDESK_PARTNER_ACCOUNT_BASE", https + "/partner/account");
        qputenv("OMDESK_FACEBOOK_GRAPH_BASE", https + "/facebook");
        qputenv("OMDESK_OAUTH_REDIRECT_BASE", https + "/oauth");
        qputenv("OMDESK_FACEBOOK_REDIRECT_BASE", https + "/oauth");
        qputenv("OMDESK_PARTNER_OPENAPI_BASE", sims_->cloud.PartnerOpenApiBaseUrl().toUtf8());
        qputenv("OMDESK_PARTNER_CLIENT_ID", sims_->cloud.PartnerClientId().toUtf8());
        qputenv("OMDESK_EXTRA_CA_FILE", (dir + "/ca.pem").toLocal8Bit());
        qputenv("OMDESK_UPDATE_PUBLIC_KEY", updateKey.toLatin1());
        ReloadProviderEndpoints();
        ReloadPartnerSettings();
        // what the program does at start with that setting
        ASSERT_EQ(InstallExtraCertificateAuthorities(), 1);
    }
    static inline int s_offeredType = -9;  // the offer as the simulator started
    static void TearDownTestSuite() {
        ProgramWindowSuite::TearDownTestSuite();
        cloudOptions_ = CloudSimProcess::Options();
        delete g_keys;
        g_keys = nullptr;
    }
    void SetUp() override {
        // The window's own update check after a sign-in would prompt too: the offer is on only
        // where the prompt is the subject.
        ASSERT_EQ(sims_->cloud.UpdateControl(QJsonObject{{"updateType", -1}}).value("updateType").toInt(), -1);
        ProgramWindowSuite::SetUp();
    }
    void TearDown() override {
        CCameraShowMgr::GetInstance()->CloseAllCameraShow(false);
        if (auto* cloud = CloudLogic()) cloud->StopCloudPlay();
        ProgramWindowSuite::TearDown();
    }

    void Shot(const QString& name, QWidget* w = nullptr) { EXPECT_TRUE(ScreenShot(w ? w : window).save(ShotPath(name))); }

    ILogicCameraShowCloudStorage* CloudLogic() {
        return QueryInterface<ILogicCameraShowCloudStorage>(GetInterfaceMgr());
    }
    int CloudState() { return CloudLogic() ? CloudLogic()->GetState() : -1; }

    CUICloudStorageWatchMain* OpenCloudFromSinglePage(const QString& id) {
        return omdtest::OpenCloudFromSinglePage(window, id);
    }
};

// The demo cloud's signed offer, checked with the key the demo hands to the client: the optional
// prompt comes up on the login window and "Remind me later" puts it off.
TEST_F(DemoTourE2E, TheUpdateOfferPromptsAndCanBePutOff) {
    EXPECT_EQ(s_offeredType, 2);  // the demo's start offers an optional update
    ASSERT_EQ(sims_->cloud.UpdateControl(QJsonObject{{"updateType", 2}}).value("updateType").toInt(), 2);
    CLogicUpdate update(qApp, window);
    bool prompted = false, putOff = false;
    omdtest::WhenModal<CUIUpdateAffirm>([&](CUIUpdateAffirm* prompt) {
        prompted = true;
        omdtest::Settle();
        ScreenShot(prompt).save(ShotPath("update_prompt"));
        auto* later = prompt->findChild<QPushButton*>("pushButton_RemindLater");
        putOff = later && later->isVisible();
        if (later) QTest::mouseClick(later, Qt::LeftButton);
        else prompt->reject();
    });
    update.SendUpgrade();
    ASSERT_TRUE(WaitFor([&] { return prompted; }, 30000));
    EXPECT_TRUE(putOff);
    EXPECT_EQ(update.UpdateType(), 2);  // optional
    EXPECT_TRUE(WaitFor([] { return QApplication::activeModalWidget() == nullptr; }));
    EXPECT_EQ(sims_->cloud.UpdateControl(QJsonObject()).value("downloads").toInt(), 0);
}

// The partner's sign-in page over HTTPS (certificate of the demo's authority), typed into and
// submitted: the redirect, the profile and v2/auth/login reach the main frame.
TEST_F(DemoTourE2E, PartnerSignInThroughTheBrowserPageCompletes) {
    auto* partner = window->LoginWindow()->findChild<QPushButton*>("pushButton_loginBrindle");
    ASSERT_TRUE(partner && partner->isVisible());
    auto js = [](QWebEngineView* view, const QString& script) {
        QString result;
        bool done = false;
        view->page()->runJavaScript(script, [&](const QVariant& v) {
            result = v.toString();
            done = true;
        });
        WaitFor([&] { return done; }, 10000);
        return result;
    };
    bool typed = false;
    // types into the form and submits it; false when the form never comes (the dialog is then closed)
    auto signIn = [&](CVQLoginOAuth* dialog) {
        auto* view = qobject_cast<QWebEngineView*>(dialog->GetWebView()->GetPageWidget());
        if (!view || !WaitFor([&] { return js(view, "document.getElementById('username') ? 'y' : 'n'") == "y"; }, 30000))
            return false;
        omdtest::Pump(500);  // a picture for people, it asserts nothing
        ScreenShot(dialog).save(ShotPath("partner_page"));
        js(view, "document.getElementById('username').focus(); 'ok'");
        QWidget* input = view->focusProxy();
        if (!input) return false;
        QTest::keyClicks(input, "partner@example.com");
        QTest::keyClick(input, Qt::Key_Tab);
        QTest::keyClicks(input, "Partner#2024");
        if (!WaitFor([&] { return js(view, "document.getElementById('password').value") == "Partner#2024"; })) return false;
        QTest::keyClick(input, Qt::Key_Return);
        return true;
    };
    omdtest::WhenModal<CVQLoginOAuth>([&](CVQLoginOAuth* dialog) {
        typed = signIn(dialog);
        if (!typed) QTest::mouseClick(dialog->findChild<QPushButton*>("pushButton_close"), Qt::LeftButton);
    });
    QTest::mouseClick(partner, Qt::LeftButton);
    ASSERT_TRUE(typed);
    ASSERT_TRUE(WaitFor([&] { return MainPage() == 1; }, 30000));
    EXPECT_EQ(CVQUserInfoMgr::GetInstance()->GetLoginType(), 2);
    EXPECT_EQ(QString::fromStdWString(CVQUserInfoMgr::GetInstance()->GetBROAuthToken().access_token),
              "partnerDemoAccessToken01");
    const QJsonArray login = sims_->cloud.RequestsTo("v2/auth/login");
    ASSERT_FALSE(login.isEmpty());
    EXPECT_EQ(login.last().toObject().value("verdict").toString(), "ok");
    Shot("partner_signed_in");
}

// Today's demo alerts in the alert tab; the newest one's clip plays.
TEST_F(DemoTourE2E, AnAlertOfTheDemoPlaysItsClip) {
    ASSERT_TRUE(omdtest::WaitClearOfMidnight(40, 100));
    QFile::remove(GetAlertMsgDbPath(1234));
    ASSERT_TRUE(sims_->cloud.Reset());  // the alerts' times count from the data set's loading
    ASSERT_EQ(sims_->cloud.UpdateControl(QJsonObject{{"updateType", -1}}).value("updateType").toInt(), -1);
    ASSERT_NO_FATAL_FAILURE(SignInDemoAccount());
    auto* frame = window->findChild<CUIVQMainFrame*>();
    ASSERT_NE(frame, nullptr);
    CUIMainFrameAlertMsgList* list = frame->AlertMsgListPage();
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(WaitFor([] { return !CVQUserInfoMgr::GetInstance()->GetDeviceMap()->empty(); }, 20000));
    QTest::mouseClick(Child<QPushButton>(frame, "pushButton_alertMsgList"), Qt::LeftButton);
    auto* stack = Child<QStackedWidget>(list, "stackedWidget");
    ASSERT_TRUE(WaitFor([&] { return !list->IsWaiting() && stack->currentIndex() != 1; }, 20000));
    ASSERT_GE(list->ListModel()->rowCount(), 1);  // 240 s old: today, however late
    Shot("alert_list");

    CAlertMsgListView* view = list->ListView();
    const QModelIndex first = list->ListModel()->IndexAt(0);
    view->scrollTo(first);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, view->visualRect(first).center());
    auto* player = window->findChild<CUIVideoShowAlertMsg*>();
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->GetCurrentAlertMsg().deviceId, kFront);
    ASSERT_TRUE(WaitFor([&] { return player->State() == 4 && player->IsPlaying(); }, 30000));
    auto* video = Child<CUICameraShowWidgetDDraw>(player, "widget_video");
    ASSERT_TRUE(WaitFor([&] { return video->DrawnFrameCount() >= 2; }, 20000));  // it plays
    ASSERT_NE(player->Strip(), nullptr);
    EXPECT_EQ(player->Strip()->Thumbnails().size(), 3);  // its three pictures
    Shot("alert_playing");
}

// The camera with a running plan: a recording plays, its pictures open in the viewer, and a
// download of a window of it finishes and is listed.
TEST_F(DemoTourE2E, ACloudRecordingPlaysItsPicturesShowAndADownloadFinishes) {
    // The page opens on today, and the newest recording and its pictures are on the day of the
    // data set's loading: kept clear of midnight, and loaded again now.
    ASSERT_TRUE(omdtest::WaitClearOfMidnight(40, 300));
    ASSERT_TRUE(sims_->cloud.Reset());
    ASSERT_EQ(sims_->cloud.UpdateControl(QJsonObject{{"updateType", -1}}).value("updateType").toInt(), -1);
    ASSERT_NO_FATAL_FAILURE(SignInDemoAccount());
    CUICloudStorageWatchMain* page = OpenCloudFromSinglePage(kFront);
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(WaitFor([&] { return CloudState() == ILogicCameraShowCloudStorage::StatePlaying; }, 30000)) << CloudState();
    CUICameraShowWidget* video = page->VideoWidget();
    ASSERT_TRUE(WaitFor([&] { return video->HasVideoFrame(); }, 20000));
    const uint64_t drawn = video->DrawnFrameCount();
    EXPECT_TRUE(WaitFor([&] { return video->DrawnFrameCount() > drawn + 2; }, 30000));
    omdtest::Pump(100);  // the video is presented by its own thread: a picture for people, it asserts nothing
    Shot("cloud_playing");

    // the pictures viewer: the day's pictures arrive and one of them is decoded
    QPushButton* pictures = Child<QPushButton>(page, "pushButton_showCloudImage");
    ASSERT_TRUE(WaitFor([&] { return pictures && pictures->isVisible() && pictures->isEnabled(); }, 30000));
    QTest::mouseClick(pictures, Qt::LeftButton);
    QPointer<CUICloudStorageImageShow> viewer(dynamic_cast<CUICloudStorageImageShow*>(page->GetImagesShow()));
    ASSERT_FALSE(viewer.isNull());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(viewer.data()));
    auto decoded = [&] {
        if (!viewer) return false;
        for (QGraphicsItem* item : viewer->Scene()->items())
            if (auto* tile = dynamic_cast<CUICloudStorageImageShowItemImage*>(item))
                if (!tile->Image().isNull()) return true;
        return false;
    };
    ASSERT_TRUE(WaitFor(decoded, 30000));
    omdtest::Pump(100);  // a picture for people, it asserts nothing
    Shot("cloud_pictures");
    QTest::mouseClick(viewer->findChild<QPushButton*>("pushButton_close"), Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return viewer.isNull() || !viewer->isVisible(); }));

    // a download window around the cursor: queued, copied, finished, its file written
    QTemporaryDir saves;
    WriteSetIni("CloudStorageVideoSavePath", saves.path());
    ASSERT_TRUE(WaitFor([&] { return CloudState() == ILogicCameraShowCloudStorage::StatePlaying; }, 30000)) << CloudState();
    QPushButton* save = Child<QPushButton>(page, "pushButton_CloudStorageSave");
    ASSERT_TRUE(WaitFor([&] { return save->isEnabled(); }, 20000));
    CCloudStorageDownloadMgr* downloads = CCloudStorageDownloadMgr::GetInstance();
    const size_t before = downloads->GetDownloadRecords().size();
    QTest::mouseClick(save, Qt::LeftButton);
    ASSERT_NE(page->SelectTimeTip(), nullptr);
    omdtest::Pump(100);  // a picture for people, it asserts nothing
    Shot("cloud_download_window");
    page->Timeline()->slot_selectTimeResultOK();
    ASSERT_EQ(downloads->GetDownloadRecords().size(), before + 1);
    const STRU_CLOUDSTORAGEDOWNLOAD_CACHE queued = downloads->GetDownloadRecords().back();
    STRU_CLOUDSTORAGEDOWNLOAD_CACHE record;
    ASSERT_TRUE(WaitFor(
        [&] {
            return downloads->GetDownloadRecord(queued.key, &record) &&
                   (record.state == STRU_CLOUDSTORAGEDOWNLOAD_CACHE::StateFinished ||
                    record.state == STRU_CLOUDSTORAGEDOWNLOAD_CACHE::StateStopped);
        },
        120000));
    EXPECT_EQ(record.state, uint(STRU_CLOUDSTORAGEDOWNLOAD_CACHE::StateFinished));
    EXPECT_TRUE(record.filePath.startsWith(saves.path())) << record.filePath.toStdString();
    EXPECT_GT(QFileInfo(record.filePath).size(), 0);

    // the download list shows it
    auto* frame = window->findChild<CUIVQMainFrame*>();
    ASSERT_NE(frame, nullptr);
    bool listed = false;
    omdtest::WhenModal<CUIDlgPopupParentOwner>([&](CUIDlgPopupParentOwner* dialog) {
        listed = dialog->objectName() == "CUICloudStorageDownload";
        omdtest::Pump(200);  // a picture for people, it asserts nothing
        ScreenShot(dialog).save(ShotPath("cloud_download_list"));
        dialog->CloseDlg();
    });
    frame->ShowCloudStorageDownload();
    EXPECT_TRUE(listed);
}

}  // namespace

// the browser engine shares OpenGL contexts: asked for before the application exists; it goes
// after the tests
static omdtest::TestMainSetup g_main([](omdtest::TestMainOptions& o) {
    o.beforeApp = [](const QString&) { InitCef(0, nullptr); };
    o.afterTests = [] { UnInitCef(); };
});
