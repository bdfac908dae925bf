// Cloud playback end to end through the real program's windows on an X server, against the cloud
// simulator (with recordings and HLS media) and the camera simulator: from a camera's single
// page the cloud-videos button opens cloud playback, today's recording plays with picture and
// sound (SDL's disk driver), the speed menu and the calendar change what plays, full screen and
// back, a snapshot is saved, a delete window is confirmed and reaches the cloud, a download
// window is queued; and a camera whose plan has expired shows the renew prompt.
#include "camera/adapter/PBaseCameraStateMgr.h"
#include "camera/render/UICameraShowWidget.h"
#include "camera/showmgr/CameraShowMgr.h"
#include "cloud/logic/CloudStorageDownloadMgr.h"
#include "cloud/page/DlgCloudStorageWatchLeadBuy.h"
#include "cloud/overlay/CloudStorageWatchFailWidget.h"
#include "cloud/page/UICloudStorageWatchMain.h"
#include "cloud/pictures/UICloudStorageImageShow.h"
#include "cloud/timeline/CameraShowCloudStorageControl.h"
#include "devices/page/UISetDeviceList.h"
#include "devices/rows/ListWidgetItemShowDevice.h"
#include "devices/rows/ListWidgetShowDeviceList.h"
#include "app/paths/DataPaths.h"
#include "liveview/menus/MenuSelectValue.h"
#include "liveview/pane/UIVideoShowMainWidget.h"
#include "liveview/single/CameraShowOne.h"
#include "liveview/timeline/CameraShowSDCardControl.h"
#include "liveview/tips/UICameraShowTips.h"
#include "shell/calendar/UICalendarSelectValidDate.h"
#include "shell/calendar/UICalendarSelectValidDateDlg.h"
#include "shell/interface/ILogicCameraShowCloudStorage.h"
#include "shell/interface/IUIMainFrame.h"
#include "shell/popup/VQCommonShowDlg.h"
#include "tests/cloudplay/CloudPlayTestSupport.h"
#include "tests/e2e/CloudFromSinglePage.h"
#include "tests/support/HlsFixtures.h"
#include "tests/support/PcmMeasure.h"
#include "tests/support/ProgramWindowE2E.h"
#include "tests/support/TestMain.h"
#include "tests/support/WaitFor.h"
#include "tests/support/WhenModal.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QTranslator>
#include <QtTest/QTest>

namespace {

using omdtest::ScreenShot;
using omdtest::WaitFor;

QString g_speakerFile;
const QString kCamera = cloudplay::kCamera;                // service and recordings
const QString kExpired = QStringLiteral("TNPDEMO-000007-KLMNO");  // a plan that ended two days ago

QString ShotPath(const char* name) { return omdtest::E2EShotPath(QLatin1String(name)); }

// The demo data with kCamera's recordings and kExpired's ended plan.
std::string WriteData(const QString& dir, const cloudplay::Recordings& r) {
    const std::string base = cloudplay::WriteCloudData(dir, r);
    QFile file(QString::fromStdString(base));
    if (base.empty() || !file.open(QIODevice::ReadOnly)) return std::string();
    QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
    file.close();
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    QJsonArray cameras = root.value("cameras").toArray();
    for (int i = 0; i < cameras.size(); ++i) {
        QJsonObject camera = cameras[i].toObject();
        if (camera.value("uid").toString() != kExpired) continue;
        camera.insert("cloudStorage", QJsonObject{{"start", double(now - 60 * 86400)},
                                                  {"end", double(now - 2 * 86400)},
                                                  {"subType", 30},
                                                  {"recordings", QJsonArray()}});
        cameras[i] = camera;
    }
    root.insert("cameras", cameras);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return std::string();
    file.write(QJsonDocument(root).toJson());
    return base;
}

// The cloud's data set and media, made once for the suite.
struct CloudData {
    CloudData() { recordings.segments = 15; }  // 30 s each: a loaded machine cannot outrun a clip
    QTemporaryDir dir;
    cloudplay::Recordings recordings = cloudplay::MakeRecordings();
};
CloudData* g_data = nullptr;

class CloudPlaybackE2E : public ProgramWindowSuite<::testing::Test> {
protected:
    static void SetUpTestSuite() {
        g_data = new CloudData;
        const std::string media = HlsFixtureDir(30);  // the 15 segments of each recording
        ASSERT_FALSE(media.empty());
        cloudOptions_.dataPath = WriteData(g_data->dir.path(), g_data->recordings);
        ASSERT_FALSE(cloudOptions_.dataPath.empty());
        cloudOptions_.extraArgs = {"--hls-dir", media};
        ProgramWindowSuite::SetUpTestSuite();
    }
    static void TearDownTestSuite() {
        ProgramWindowSuite::TearDownTestSuite();
        cloudOptions_ = CloudSimProcess::Options();
        delete g_data;
        g_data = nullptr;
    }
    void TearDown() override {
        CCameraShowMgr::GetInstance()->CloseAllCameraShow(false);
        if (auto* cloud = Logic()) cloud->StopCloudPlay();
        ProgramWindowSuite::TearDown();
    }

    ILogicCameraShowCloudStorage* Logic() { return QueryInterface<ILogicCameraShowCloudStorage>(GetInterfaceMgr()); }
    int State() { return Logic() ? Logic()->GetState() : -1; }

    CUICloudStorageWatchMain* OpenCloudFromSinglePage(const QString& id) {
        return omdtest::OpenCloudFromSinglePage(window, id);
    }

};

TEST_F(CloudPlaybackE2E, FromTheSinglePageADayPlaysAndTheControlsWork) {
    ASSERT_NO_FATAL_FAILURE(SignInDemoAccount());
    CUICloudStorageWatchMain* page = OpenCloudFromSinglePage(kCamera);
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(page->isVisible());

    // today's latest recording plays: the state, the picture, the ruler's runs
    ASSERT_TRUE(WaitFor([&] { return State() == ILogicCameraShowCloudStorage::StatePlaying; }, 30000)) << State();
    CUICameraShowWidget* video = page->VideoWidget();
    ASSERT_TRUE(WaitFor([&] { return video->HasVideoFrame(); }, 10000));
    EXPECT_EQ(video->GrabVideoFrame().size(), QSize(1280, 720));
    EXPECT_EQ(Child<QStackedWidget>(page, "stackedWidget_video")->currentIndex(), 0);
    const uint64_t drawn = video->DrawnFrameCount();
    EXPECT_TRUE(WaitFor([&] { return video->DrawnFrameCount() > drawn + 2; }, 30000));
    omdtest::Pump(100);  // the video is presented by its own thread: a picture for people, it asserts nothing
    EXPECT_TRUE(ScreenShot(window).save(ShotPath("cloud_playing.png")));

    // sound: the unmute button sends the player's sound to the speaker
    QPushButton* unmute = Child<QPushButton>(page, "pushButton_mute");
    ASSERT_TRUE(unmute && unmute->isEnabled());
    QTest::mouseClick(unmute, Qt::LeftButton);
    EXPECT_TRUE(Child<QPushButton>(page, "pushButton_stopListen")->isVisible());
    // replay from the start of the recording so that it has time to be heard
    Logic()->SeekToTime(QDateTime::fromSecsSinceEpoch(g_data->recordings.second));
    const bool heard = WaitFor(
        [&] {
            const std::vector<int16_t> pcm = soundtest::readPcm(g_speakerFile.toStdString());
            return pcm.size() > 8000 && soundtest::rms(pcm.data(), pcm.size()) > 300.0;
        },
        20000);
    EXPECT_TRUE(heard) << g_speakerFile.toStdString();

    // speed: the menu's 4X plays the four-times playlist and turns the sound buttons off
    QPushButton* speed = Child<QPushButton>(page, "pushButton_CloudStoragePlaySelectSpeed");
    ASSERT_TRUE(WaitFor([&] { return State() == ILogicCameraShowCloudStorage::StatePlaying && speed->isEnabled(); }, 20000));
    QTest::mouseClick(speed, Qt::LeftButton);
    ASSERT_NE(page->SpeedMenu(), nullptr);
    EXPECT_TRUE(ScreenShot(window).save(ShotPath("cloud_speed_menu.png")));
    QTest::mouseClick(page->SpeedMenu()->pushButton_X4, Qt::LeftButton);
    EXPECT_EQ(Logic()->GetPlaySpeed(), 4);
    EXPECT_EQ(speed->text(), "4X");
    EXPECT_FALSE(Child<QPushButton>(page, "pushButton_stopListen")->isEnabled());
    EXPECT_TRUE(WaitFor([&] { return State() == ILogicCameraShowCloudStorage::StatePlaying; }, 20000));

    // full screen and back
    auto* pane = window->findChild<CUIVideoShowMainWidget*>();
    QTest::mouseClick(Child<QPushButton>(page, "pushButton_ShowFullScreen"), Qt::LeftButton);
    EXPECT_TRUE(pane->IsFullScreen());
    omdtest::Pump(300);  // the video is presented by its own thread: a picture for people, it asserts nothing
    EXPECT_TRUE(ScreenShot(page).save(ShotPath("cloud_fullscreen.png")));
    QTest::mouseClick(Child<QPushButton>(page, "pushButton_ShowNormal"), Qt::LeftButton);
    EXPECT_FALSE(pane->IsFullScreen());
    EXPECT_TRUE(Child<QPushButton>(page, "pushButton_ShowFullScreen")->isVisible());

    // back to 1X: at 4X the day's recordings can reach their end during the steps below on a slow
    // machine, and the buttons they use are off once nothing plays; from the day's first recording
    // both are still ahead (15 s at 4X), time enough to see it play and switch back to 1X
    Logic()->SeekToTime(QDateTime::fromSecsSinceEpoch(g_data->recordings.first));
    ASSERT_TRUE(WaitFor([&] { return State() == ILogicCameraShowCloudStorage::StatePlaying && speed->isEnabled(); }, 20000))
        << State();
    QTest::mouseClick(speed, Qt::LeftButton);
    ASSERT_NE(page->SpeedMenu(), nullptr);
    QTest::mouseClick(page->SpeedMenu()->pushButton_X1, Qt::LeftButton);
    EXPECT_EQ(Logic()->GetPlaySpeed(), 1);
    EXPECT_TRUE(WaitFor([&] { return State() == ILogicCameraShowCloudStorage::StatePlaying; }, 20000));

    // a snapshot into the stored folder, without the message
    QTemporaryDir shots;
    WriteSetIni("CloudStorageVideoSavePath", shots.path());
    WriteSetIni("SnapshotSuccessNotShowTip", "1");
    ASSERT_TRUE(WaitFor([&] { return Child<QPushButton>(page, "pushButton_snapCamera")->isEnabled(); }, 10000));
    QTest::mouseClick(Child<QPushButton>(page, "pushButton_snapCamera"), Qt::LeftButton);
    const QStringList saved = QDir(shots.path()).entryList({"*_CloudStorage_*_Snapshot.jpg"}, QDir::Files);
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(QImage(shots.path() + "/" + saved.first()).size(), QSize(1280, 720));

    // the calendar: yesterday's recording plays
    const QDate yesterday = QDate::currentDate().addDays(-1);
    QDate chosen;
    omdtest::WhenModal<CUICalendarSelectValidDateCloudStorage>([&](CUICalendarSelectValidDateCloudStorage* dialog) {
        CUICalendarSelectValidDate* calendar = dialog->Calendar();
        // on the first of a month yesterday lies in the month before the one shown
        if (yesterday < calendar->MonthStart()) QTest::mouseClick(calendar->PreMonthButton(), Qt::LeftButton);
        for (int i = 0; i < 42 && !chosen.isValid(); ++i) {
            CUIButtonSelectValidDate* cell = calendar->FindDayCell(i);
            if (cell->GetDate() == yesterday && cell->isEnabled()) {
                QTest::mouseClick(cell, Qt::LeftButton);
                chosen = yesterday;
            }
        }
        ScreenShot(dialog).save(ShotPath("cloud_calendar.png"));
        QTest::mouseClick(dialog->findChild<QPushButton*>("pushButton_Ok"), Qt::LeftButton);
    });
    QTest::mouseClick(Child<QPushButton>(page, "pushButton_CloudStorage_Calendar"), Qt::LeftButton);
    ASSERT_EQ(chosen, yesterday);
    EXPECT_TRUE(WaitFor([&] { return Logic()->GetPlayDay() == yesterday && State() == ILogicCameraShowCloudStorage::StatePlaying; }, 30000))
        << State();
    omdtest::Pump(200);  // the video is presented by its own thread: a picture for people, it asserts nothing
    EXPECT_TRUE(ScreenShot(window).save(ShotPath("cloud_yesterday.png")));

    // a download window without a save folder: the desktop's folder dialog asks for one, the
    // window is queued with the download manager and the main frame's download button shows
    // that a new download is there
    ASSERT_TRUE(Child<QPushButton>(page, "pushButton_CloudStorageSave")->isEnabled());
    QueryInterface<IUIMainFrame>(GetInterfaceMgr())->SetCloudStorageDownloadNew(false);
    QPushButton* downloads = window->findChild<QPushButton*>("pushButton_cloudstoragedownload");
    ASSERT_NE(downloads, nullptr);
    EXPECT_FALSE(downloads->styleSheet().contains("cloudstoragedownload_new"));
    WriteSetIni("CloudStorageVideoSavePath", QString());
    const size_t before = CCloudStorageDownloadMgr::GetInstance()->GetDownloadRecords().size();
    QTest::mouseClick(Child<QPushButton>(page, "pushButton_CloudStorageSave"), Qt::LeftButton);
    ASSERT_NE(page->SelectTimeTip(), nullptr);
    bool folderAsked = false;
    omdtest::WhenModal<QFileDialog>([&](QFileDialog* dialog) {
        folderAsked = dialog->testOption(QFileDialog::ShowDirsOnly);  // a folder, not a file
        dialog->selectFile(shots.path());  // the folder, typed into its name field
        ScreenShot(dialog).save(ShotPath("cloud_download_folder.png"));
        QMetaObject::invokeMethod(dialog, "accept");  // the Choose button
    });
    page->Timeline()->slot_selectTimeResultOK();
    EXPECT_TRUE(folderAsked);
    QString folder;
    ReadSetIni("CloudStorageVideoSavePath", folder);
    EXPECT_EQ(QDir(folder).canonicalPath(), QDir(shots.path()).canonicalPath());
    ASSERT_EQ(CCloudStorageDownloadMgr::GetInstance()->GetDownloadRecords().size(), before + 1);
    EXPECT_TRUE(CCloudStorageDownloadMgr::GetInstance()->GetDownloadRecords().back().filePath.startsWith(folder));
    EXPECT_TRUE(downloads->styleSheet().contains("cloudstoragedownload_new"));
    EXPECT_EQ(page->Timeline()->SelectTimeBar(), nullptr);
    ASSERT_TRUE(WaitFor([&] { return State() == ILogicCameraShowCloudStorage::StatePlaying; }, 30000)) << State();

    // a delete window around yesterday's recording: confirmed, it reaches the cloud
    QTest::mouseClick(Child<QPushButton>(page, "pushButton_CloudStorageDel"), Qt::LeftButton);
    ASSERT_NE(page->Timeline()->SelectTimeBar(), nullptr);
    ASSERT_NE(page->SelectTimeTip(), nullptr);
    omdtest::Pump(200);  // the video is presented by its own thread: a picture for people, it asserts nothing
    EXPECT_TRUE(ScreenShot(window).save(ShotPath("cloud_delete_window.png")));
    omdtest::WhenModal<CVQCommonShowDlg>(
        [](CVQCommonShowDlg* d) { QTest::mouseClick(d->findChild<QPushButton*>("pushButton_OK"), Qt::LeftButton); });
    QTest::mouseClick(page->SelectTimeTip()->findChild<QPushButton*>("pushButton_OK"), Qt::LeftButton);
    bool deleted = false;
    EXPECT_TRUE(WaitFor(
        [&] {
            for (const QJsonValue& v : sims_->cloud.RequestsTo("v5/cloud/videos"))
                if (v.toObject().value("method").toString() == "DELETE") deleted = true;
            return deleted;
        },
        10000));
    EXPECT_EQ(page->Timeline()->SelectTimeBar(), nullptr);
}

TEST_F(CloudPlaybackE2E, AnExpiredPlanShowsTheRenewPrompt) {
    ASSERT_NO_FATAL_FAILURE(SignInDemoAccount());
    CUICloudStorageWatchMain* page = OpenCloudFromSinglePage(kExpired);
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(WaitFor([&] { return page->LeadBuyDialog() != nullptr; }, 30000)) << State();
    EXPECT_TRUE(page->LeadBuyDialog()->isVisible());
    EXPECT_EQ(page->LeadBuyDialog()->Type(), 0);
    EXPECT_TRUE(page->LeadBuyDialog()->IsRenewVisible());
    EXPECT_TRUE(WaitFor([&] { return State() == ILogicCameraShowCloudStorage::StateNoRecordings; }, 20000)) << State();
    EXPECT_TRUE(ScreenShot(window).save(ShotPath("cloud_expired_renew.png")));
}

// At the main window's first size the cloud timeline has the room the SD-card page gives its
// own (the same pane, the same bar, as narrow a right part), less its own buttons; and a camera without videos, opened after another camera
// played, shows its message over its own picture, not the other camera's.
TEST_F(CloudPlaybackE2E, AtTheFirstWindowSizeTheTimelineIsAsWideAsTheSDCardPages) {
    // in the English catalogue, as an English user sees it
    QTranslator english;
    ASSERT_TRUE(english.load(QStringLiteral(":/QM/Resources/qm/EN.qm")));
    QCoreApplication::installTranslator(&english);
    struct Remove {
        QTranslator* t;
        ~Remove() { QCoreApplication::removeTranslator(t); }
    } remove{&english};
    window->resize(1024, 700);
    ASSERT_TRUE(WaitFor([&] { return window->size() == QSize(1024, 700); }));
    ASSERT_NO_FATAL_FAILURE(SignInDemoAccount());
    CUICloudStorageWatchMain* page = OpenCloudFromSinglePage(kCamera);
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(WaitFor([&] { return State() == ILogicCameraShowCloudStorage::StatePlaying; }, 30000)) << State();
    QWidget* cloudRuler = page->Timeline()->findChild<QWidget*>("widget_showRecord");
    ASSERT_NE(cloudRuler, nullptr);
    omdtest::Settle();
    const int cloudWidth = cloudRuler->width();
    EXPECT_TRUE(ScreenShot(window).save(ShotPath("cloud_1024_playing.png")));

    // the camera's SD-card page, in the same pane
    QTest::mouseClick(Child<QPushButton>(page, "pushButton_CloudStorageOff"), Qt::LeftButton);
    CCameraShowOne* single = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (single = window->findChild<CCameraShowOne*>()) && single->isVisible(); }, 20000));
    QPushButton* sdButton = Child<QPushButton>(single, "pushButton_SDCard");
    ASSERT_TRUE(WaitFor([&] { return sdButton->isVisible() && sdButton->isEnabled(); }, 30000));
    QTest::mouseClick(sdButton, Qt::LeftButton);
    CCameraShowSDCardControl* bar = single->SDCardControl();
    ASSERT_TRUE(WaitFor([&] { return bar->isVisible(); }, 20000));
    omdtest::Settle();
    QWidget* sdRuler = bar->findChild<QWidget*>("widget_showRecord");
    ASSERT_NE(sdRuler, nullptr);
    EXPECT_TRUE(ScreenShot(window).save(ShotPath("sdcard_1024.png")));
    // less what the cloud bar's own buttons (snapshot, download, delete: 68 pixels and their gaps)
    // take beyond the SD-card bar's resolution button (40)
    EXPECT_GE(cloudWidth, sdRuler->width() - 50) << "the cloud timeline is " << cloudWidth << " pixels wide, the SD-card page's "
                                                 << sdRuler->width();
    CCameraShowMgr::GetInstance()->CloseAllCameraShow(false);

    // a camera without videos after the one that played
    page = OpenCloudFromSinglePage(kExpired);
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(WaitFor([&] { return State() == ILogicCameraShowCloudStorage::StateNoRecordings; }, 30000)) << State();
    omdtest::Settle();
    const QImage behind = page->Overlay()->BackgroundImage();
    ASSERT_FALSE(behind.isNull());
    // the video widget still holds the last picture of the camera that played: not that, dimmed
    QImage other = page->VideoWidget()->GrabVideoFrame();
    if (!other.isNull()) {
        QPainter painter(&other);
        painter.drawImage(other.rect(), QImage(QStringLiteral(":/VQClient/Resources/videodefault_mask.png")));
    }
    EXPECT_TRUE(other.isNull() || behind != other) << "the other camera's picture is behind the message";
    EXPECT_TRUE(ScreenShot(window).save(ShotPath("cloud_1024_novideos_other_camera.png")));
}

// The picture viewer over cloud playback is modal; the main window's own close button, pressed
// as the pointer presses it (through the window system, where modality applies), still closes
// the main window and the viewer with it, and the program's event loop ends as the program's
// does when its last window closes.
TEST_F(CloudPlaybackE2E, TheMainWindowClosesWithThePictureViewerOpen) {
    ASSERT_NO_FATAL_FAILURE(SignInDemoAccount());
    CUICloudStorageWatchMain* page = OpenCloudFromSinglePage(kCamera);
    ASSERT_NE(page, nullptr);
    QPushButton* speed = Child<QPushButton>(page, "pushButton_CloudStoragePlaySelectSpeed");
    ASSERT_TRUE(WaitFor([&] { return State() == ILogicCameraShowCloudStorage::StatePlaying && speed->isEnabled(); }, 30000));
    QPushButton* pictures = Child<QPushButton>(page, "pushButton_showCloudImage");
    ASSERT_TRUE(WaitFor([&] { return pictures && pictures->isVisible() && pictures->isEnabled(); }, 30000));
    QTest::mouseClick(pictures, Qt::LeftButton);
    QPointer<CUICloudStorageImageShow> viewer(dynamic_cast<CUICloudStorageImageShow*>(page->GetImagesShow()));
    ASSERT_FALSE(viewer.isNull());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(viewer.data()));
    omdtest::Pump(200);  // for the picture only: the viewer paints after its first exposure
    EXPECT_TRUE(ScreenShot(window).save(ShotPath("cloud_pictures_open.png")));

    // the page under the viewer takes no press meanwhile: its speed button opens no menu
    ASSERT_TRUE(speed->isVisible() && speed->isEnabled());
    QSignalSpy speedPressed(speed, &QPushButton::pressed);
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, Qt::NoModifier, speed->mapTo(window, speed->rect().center()));
    omdtest::Pump(100);  // checks that the press reaches nothing in this time
    EXPECT_EQ(speedPressed.count(), 0);
    EXPECT_EQ(page->SpeedMenu(), nullptr);
    EXPECT_TRUE(viewer && viewer->isVisible());

    QPushButton* close = nullptr;
    for (QPushButton* b : window->findChildren<QPushButton*>(QStringLiteral("pushButton_close")))
        if (b->window() == window && b->isVisible()) close = b;
    ASSERT_NE(close, nullptr);
    // the program's own event loop, which ends when the last window closes
    QSignalSpy lastWindowClosed(qApp, &QGuiApplication::lastWindowClosed);
    const QPoint at = close->mapTo(window, close->rect().center());
    QTimer::singleShot(0, window, [this, at] { QTest::mouseClick(window->windowHandle(), Qt::LeftButton, Qt::NoModifier, at); });
    QTimer::singleShot(omdtest::ScaledTimeout(30000), qApp, &QCoreApplication::quit);  // when it never ends
    QApplication::exec();
    EXPECT_EQ(lastWindowClosed.count(), 1);
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(viewer.isNull() || !viewer->isVisible());
}

}  // namespace

// The speaker plays into a file; set before any sound device opens.
static omdtest::TestMainSetup g_main([](omdtest::TestMainOptions& o) {
    o.beforeApp = [](const QString& root) {
        g_speakerFile = root + "/speaker.raw";
        qputenv("SDL_AUDIODRIVER", "disk");
        qputenv("SDL_DISKAUDIOFILE", g_speakerFile.toLocal8Bit());
    };
});
