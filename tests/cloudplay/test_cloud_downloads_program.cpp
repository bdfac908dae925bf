// Cloud downloads in the real main window with the program's own wiring and main-window
// services, against cloudsim: a download running at sign-out is saved, resumes after the next
// sign-in through the login window and ends in a playable file; the main frame's download
// button opens the list with its row, whose speed is the rate a throttled cloud sends.
#include "cloud/logic/CloudStorageDownloadMgr.h"
#include "app/GlobalApplication.h"
#include "app/paths/DataPaths.h"
#include "camera/adapter/PBaseCameraStateMgr.h"
#include "shell/MainWindowServices.h"
#include "shell/ProgramMainWindowServices.h"
#include "shell/mainframe/UIVQMainFrame.h"
#include "tests/cloudplay/CloudPlayTestSupport.h"
#include "tests/support/HlsFixtures.h"
#include "tests/support/ProgramWindowE2E.h"
#include "tests/support/TestMain.h"
#include "tests/support/WaitFor.h"
#include "tests/support/WhenModal.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QListWidget>
#include <QProcess>
#include <QTemporaryDir>

using namespace cloudplay;
using omdtest::WaitFor;

namespace {

static omdtest::TestMainSetup g_main([](omdtest::TestMainOptions& o) {
    o.makeApp = omdtest::MakeApp<CGlobalApplication>;
    o.afterTests = [] {
        if (CPBaseCameraStateMgr* cameras = CPBaseCameraStateMgr::Current()) cameras->Shutdown();
    };
});

using Record = STRU_CLOUDSTORAGEDOWNLOAD_CACHE;

class ProgramDownloads : public ProgramWindowFixture<::testing::Test> {
protected:
    static void SetUpTestSuite() {
        const std::string media = HlsFixtureDir(8);
        ASSERT_FALSE(media.empty());
        cloud_ = new CloudWithRecordings();
        std::string error;
        ASSERT_TRUE(cloud_->Start(media, &error)) << error;
        InstallProgramParts();
        SetMainWindowServices(&services_);
    }
    static void TearDownTestSuite() {
        SetMainWindowServices(nullptr);
        delete cloud_;
        cloud_ = nullptr;
    }
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        WriteSetIni("CloudStorageVideoSavePath", folder.path());
        ProgramWindowFixture::SetUp();
    }
    void TearDown() override {
        if (window) window->close();  // saves and stops the downloads as closing the program does
        ProgramWindowFixture::TearDown();
    }

    static CloudWithRecordings* cloud_;
    static CProgramMainWindowServices services_;
    QTemporaryDir folder;
};

CloudWithRecordings* ProgramDownloads::cloud_ = nullptr;
CProgramMainWindowServices ProgramDownloads::services_;

TEST_F(ProgramDownloads, ADownloadRunningAtSignOutResumesAfterSignInAndShowsInTheList) {
    CCloudStorageDownloadMgr* mgr = CCloudStorageDownloadMgr::GetInstance();
    CloudSimProcess* sim = cloud_->sim.get();
    ASSERT_TRUE(sim->Reset());
    ASSERT_GE(sim->AddFault({{"path", "cloudts/*"}, {"kind", "delay"}, {"delayMs", 500}}), 0);
    SignInDemoAccount();
    ASSERT_FALSE(HasFatalFailure());

    // The selection bar of cloud playback queues a window.
    const qint64 start = cloud_->recordings.first;
    const STRU_CLOUDSTORAGEDOWNLOAD_KEY key{kCamera, uint(start - 1), uint(start + 7)};
    ASSERT_TRUE(mgr->AddDownload(key, QString(), 8));
    ASSERT_TRUE(WaitFor([&] { return mgr->GetDownloadProgress(key) > 0; }, 30000));

    // Sign-out as the user-information popup does it: saved as waiting, nothing runs.
    QueryInterface<IUIMain>(GetInterfaceMgr())->OnLogout();
    EXPECT_TRUE(mgr->GetDownloadRecords().empty());
    EXPECT_TRUE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());

    ASSERT_TRUE(sim->ClearFaults());
    SignInDemoAccount();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(1u, mgr->GetDownloadRecords().size());
    ASSERT_TRUE(WaitFor(
        [&] {
            Record r;
            return mgr->GetDownloadRecord(key, &r) && r.state == Record::StateFinished;
        },
        60000));
    Record record;
    ASSERT_TRUE(mgr->GetDownloadRecord(key, &record));
    EXPECT_TRUE(record.filePath.startsWith(folder.path()));
    QProcess probe;
    probe.start("ffprobe", {"-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", record.filePath});
    ASSERT_TRUE(probe.waitForFinished(30000));
    EXPECT_NEAR(8.0, probe.readAllStandardOutput().trimmed().toDouble(), 0.2);

    // The main frame's download button opens the list with the finished row.
    QString shown;
    omdtest::WhenModal<QDialog>([&](QDialog* dialog) {
        auto* list = dialog->findChild<QListWidget*>("listWidget");
        if (list && list->count() == 1)
            shown = list->itemWidget(list->item(0))->findChild<QLabel*>("label_downloadState")->text();
        omdtest::ScreenShot(dialog).save(omdtest::E2EShotPath("cloud_download_list_program.png"));
        QMetaObject::invokeMethod(dialog, "slot_btnClickClose");
    });
    auto* frame = window->findChild<CUIVQMainFrame*>();
    ASSERT_NE(nullptr, frame);
    QTest::mouseClick(frame->findChild<QPushButton*>("pushButton_cloudstoragedownload"), Qt::LeftButton);
    EXPECT_EQ("Download complete", shown);
}

// With the cloud's segments throttled to a steady 5000 bytes a second, the list row shows that
// rate (4.9 KB/s: "4KB/s" or "5KB/s") once the download has run 5 s, second after second.
TEST_F(ProgramDownloads, TheListShowsTheRateTheCloudSends) {
    CCloudStorageDownloadMgr* mgr = CCloudStorageDownloadMgr::GetInstance();
    CloudSimProcess* sim = cloud_->sim.get();
    ASSERT_TRUE(sim->Reset());
    ASSERT_GE(sim->AddFault({{"path", "cloudts/*"}, {"kind", "throttle"}, {"bytesPerSecond", 5000}}), 0);
    SignInDemoAccount();
    ASSERT_FALSE(HasFatalFailure());
    const qint64 start = cloud_->recordings.second;
    const STRU_CLOUDSTORAGEDOWNLOAD_KEY key{kCamera, uint(start - 1), uint(start + 7)};
    ASSERT_TRUE(mgr->AddDownload(key, QString(), 8));
    ASSERT_TRUE(WaitFor(
        [&] {
            for (const QJsonValue& request : sim->Requests())
                if (request.toObject().value("route").toString() == "cloudts/*") return true;
            return false;
        },
        30000));
    QElapsedTimer running;
    running.start();

    QStringList shown;
    omdtest::WhenModal<QDialog>([&](QDialog* dialog) {
        auto* list = dialog->findChild<QListWidget*>("listWidget");
        QLabel* speed = nullptr;
        for (int i = 0; list && i < list->count() && !speed; ++i) {
            QWidget* row = list->itemWidget(list->item(i));
            if (row->findChild<QLabel*>("label_downloadState")->text() == "Download in progress")
                speed = row->findChild<QLabel*>("label_downloadSpeed");
        }
        while (speed && shown.size() < 3) {
            omdtest::Pump(1000);  // the row sets its text once a second
            if (running.elapsed() >= 6000) shown << speed->text();
        }
        omdtest::ScreenShot(dialog).save(omdtest::E2EShotPath("cloud_download_list_speed.png"));
        QMetaObject::invokeMethod(dialog, "slot_btnClickClose");
    });
    auto* frame = window->findChild<CUIVQMainFrame*>();
    ASSERT_NE(nullptr, frame);
    QTest::mouseClick(frame->findChild<QPushButton*>("pushButton_cloudstoragedownload"), Qt::LeftButton);
    ASSERT_EQ(shown.size(), 3);
    // the rate is 4.9 KB/s; a busy machine moves a reading by up to half (the downloads test)
    const QStringList near = {"3KB/s", "4KB/s", "5KB/s", "6KB/s", "7KB/s"};
    for (const QString& text : shown) EXPECT_TRUE(near.contains(text)) << text.toStdString();
    mgr->StopDownload(key);
    mgr->ClearFinishedDownloads();
}

}  // namespace
