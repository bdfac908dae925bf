// The cloud-video download manager against cloudsim, with the real cloud-video requests and the
// engine's HLS downloader: windows run one after another into MP4 files that ffprobe reads,
// failures end failed with the new-download mark, stop, retry and clear, a download running at
// sign-out resumes after the next sign-in, the speed of a throttled download, and the names of
// the files.
#include "cloud/logic/CloudStorageDownloadMgr.h"
#include "cloud/logic/LogicCameraShowCloudStorage.h"
#include "app/paths/DataPaths.h"
#include "shell/interface/IUIMainFrame.h"
#include "tests/cloudplay/CloudPlayTestSupport.h"
#include "tests/support/FakeMainWindow.h"
#include "tests/support/HlsFixtures.h"
#include "tests/support/TestMain.h"
#include "tests/support/WaitFor.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <thread>

using namespace cloudplay;
using omdtest::WaitFor;

namespace {

// The movies folder of the tests lies inside the private data root.
static omdtest::TestMainSetup g_main([](omdtest::TestMainOptions& o) {
    o.beforeApp = [](const QString& root) { qputenv("HOME", root.toLocal8Bit()); };
});

using Key = STRU_CLOUDSTORAGEDOWNLOAD_KEY;
using Record = STRU_CLOUDSTORAGEDOWNLOAD_CACHE;

struct FakeFrame : IUIMainFrame {
    int marks = 0;
    void SetUserPhoto(const QPixmap&) override {}
    void CloseFeedBack() override {}
    void UpdateDeviceInfoPanel() override {}
    void OnFeedBackResult(bool) override {}
    void UpdateDeviceInfoItem(const QString&, const QString&) override {}
    void SetCloudStorageDownloadNew(bool isNew) override { marks += isNew ? 1 : 0; }
    void ShowCloudStorageDownload() override {}
};

// What ffprobe says of a file: "<codec names> <duration>".
QString Probe(const QString& path) {
    QProcess probe;
    probe.start("ffprobe", {"-v", "error", "-show_entries", "stream=codec_name:format=duration", "-of", "csv=p=0",
                            path});
    probe.waitForFinished(30000);
    return QString::fromUtf8(probe.readAllStandardOutput()).simplified();
}

double ProbedSeconds(const QString& path) {
    const QStringList words = Probe(path).split(' ');
    return words.isEmpty() ? -1 : words.last().toDouble();
}

CloudWithRecordings* g_cloud = nullptr;

class CloudDownloads : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        const std::string media = HlsFixtureDir(8);  // four 2 s segments
        ASSERT_FALSE(media.empty());
        g_cloud = new CloudWithRecordings();
        std::string error;
        ASSERT_TRUE(g_cloud->Start(media, &error)) << error;
    }
    static void TearDownTestSuite() {
        delete g_cloud;
        g_cloud = nullptr;
    }
    void SetUp() override {
        ASSERT_TRUE(sim()->Reset());
        SignIn();
        STRU_DEVICE_INFO camera = Device(kCamera);
        camera.name = QStringLiteral("Front door");
        CVQUserInfoMgr* session = CVQUserInfoMgr::GetInstance();
        session->ClearPendingDevices();
        session->AddPendingDevices({{kCamera, camera}});
        session->CommitPendingDevices();
        QFile::remove(GetCloudStorageDownloadInfoPath(1234));
        ASSERT_TRUE(folder.isValid());
        WriteSetIni("CloudStorageVideoSavePath", folder.path());
        window.Add<IUIVQVideoShowMain>(&pane);
        window.Add<IUIMainFrame>(&frame);
        requests = std::make_unique<CLogicCameraShowCloudStorage>();
        window.Add<ILogicCameraShowCloudStorageHttp>(requests.get());
        mgr->LoadAndResume();  // the user's empty list
        connect = QObject::connect(mgr, &CCloudStorageDownloadMgr::signal_downloadItemCacheChagne,
                                   [this](const Record& record) {
                                       changes.push_back(record);
                                       int running = 0;
                                       for (const Record& r : mgr->GetDownloadRecords())
                                           running += r.state == Record::StateDownloading ? 1 : 0;
                                       maxRunning = qMax(maxRunning, running);
                                   });
        progress = QObject::connect(mgr, &CCloudStorageDownloadMgr::signal_downloadItemDownloadingChange,
                                    [this](const Key& key, const STRU_CLOUDSTORAGEDOWNLOAD_DOWNLOADING_INFO& info) {
                                        progressOf[key.startTime].push_back(info.progress);
                                        urlOf[key.startTime] = info.playlistUrl;
                                    });
    }
    void TearDown() override {
        QObject::disconnect(connect);
        QObject::disconnect(progress);
        mgr->SaveAndStopAll();
        requests.reset();
    }
    static CloudSimProcess* sim() { return g_cloud->sim.get(); }

    // The window of the four segments of the recording starting at start.
    static Key Window(qint64 start) { return Key{kCamera, uint(start - 1), uint(start + 7)}; }
    uint State(const Key& key) const {
        Record record;
        return mgr->GetDownloadRecord(key, &record) ? record.state : 99u;
    }
    Record Get(const Key& key) const {
        Record record;
        mgr->GetDownloadRecord(key, &record);
        return record;
    }
    bool WaitState(const Key& key, uint state, int ms = 60000) {
        return WaitFor([&] { return State(key) == state; }, ms);
    }
    int VideoRequests() const { return sim()->RequestsTo("v5/cloud/videos").size(); }
    QStringList FolderFiles() const { return QDir(folder.path()).entryList(QDir::Files | QDir::Hidden); }
    void SlowSegments() {
        ASSERT_GE(sim()->AddFault({{"path", "cloudts/*"}, {"kind", "delay"}, {"delayMs", 400}}), 0);
    }

    CCloudStorageDownloadMgr* mgr = CCloudStorageDownloadMgr::GetInstance();
    omdtest::FakeMainWindow window;
    FakePane pane;
    FakeFrame frame;
    QTemporaryDir folder;
    std::unique_ptr<CLogicCameraShowCloudStorage> requests;
    QMetaObject::Connection connect, progress;
    std::vector<Record> changes;
    std::map<uint, std::vector<int>> progressOf;
    std::map<uint, QString> urlOf;
    int maxRunning = 0;
};

TEST_F(CloudDownloads, ThreeWindowsRunOneAfterAnotherIntoPlayableFiles) {
    const Recordings& r = g_cloud->recordings;
    const Key a = Window(r.first), b = Window(r.second), c = Window(r.yesterday);
    EXPECT_TRUE(mgr->AddDownload(a, QString(), 8));
    EXPECT_TRUE(mgr->AddDownload(b, QString(), 8));
    EXPECT_TRUE(mgr->AddDownload(c, QString(), 8));
    EXPECT_FALSE(mgr->AddDownload(b, QString(), 8));  // already listed
    EXPECT_EQ(3u, mgr->GetDownloadRecords().size());
    EXPECT_EQ(Record::StateDownloading, State(a));
    EXPECT_EQ(Record::StateWaiting, State(b));
    EXPECT_EQ(Record::StateWaiting, State(c));

    ASSERT_TRUE(WaitState(c, Record::StateFinished));
    EXPECT_EQ(Record::StateFinished, State(a));
    EXPECT_EQ(Record::StateFinished, State(b));
    EXPECT_EQ(1, maxRunning);
    // In list order: a ends before b starts, b before c.
    std::vector<uint> finished;
    for (const Record& change : changes)
        if (change.state == Record::StateFinished) finished.push_back(change.key.startTime);
    EXPECT_EQ((std::vector<uint>{a.startTime, b.startTime, c.startTime}), finished);
    EXPECT_EQ(6, VideoRequests());  // the address and the confirmation of each
    EXPECT_EQ(0, frame.marks);

    for (const Key& key : {a, b, c}) {
        const QString path = Get(key).filePath;
        const QString expected = QString("Front door(%1-%2).mp4")
                                     .arg(QDateTime::fromSecsSinceEpoch(key.startTime).toString("MMdd_hhmmss"),
                                          QDateTime::fromSecsSinceEpoch(key.endTime).toString("MMdd_hhmmss"));
        EXPECT_EQ(QDir(folder.path()).filePath(expected), QDir::cleanPath(path));
        EXPECT_TRUE(Probe(path).startsWith("h264 aac")) << Probe(path).toStdString();
        EXPECT_NEAR(8.0, ProbedSeconds(path), 0.2);
        const std::vector<int>& steps = progressOf[key.startTime];
        ASSERT_FALSE(steps.empty());
        for (size_t i = 1; i < steps.size(); ++i) EXPECT_NE(steps[i - 1], steps[i]);  // only changes
    }
    EXPECT_EQ(3, FolderFiles().size());  // no temporary file left

    // The list is saved as it is.
    CloudStorageDownloadList saved;
    ASSERT_TRUE(LoadCloudStorageDownloadInfo(saved));
    ASSERT_EQ(3u, saved.size());
    for (const Record& record : saved) EXPECT_EQ(Record::StateFinished, record.state);

    // Clearing removes them; the same window again gets the next free name.
    mgr->ClearFinishedDownloads();
    EXPECT_TRUE(mgr->GetDownloadRecords().empty());
    ASSERT_TRUE(mgr->AddDownload(a, QString(), 8));
    EXPECT_TRUE(Get(a).filePath.endsWith(")1.mp4")) << Get(a).filePath.toStdString();
    ASSERT_TRUE(WaitState(a, Record::StateFinished));
    EXPECT_NEAR(8.0, ProbedSeconds(Get(a).filePath), 0.2);
}

// Every failure ends in state 3 with the main frame's mark, leaves no partial file, and a retry
// starts the window again.
TEST_F(CloudDownloads, FailuresEndFailedWithTheMarkAndRetryStartsAgain) {
    const Key a = Window(g_cloud->recordings.first);
    struct Case {
        const char* what;
        QJsonObject fault;
        bool fileWritten;
    };
    const Case cases[] = {
        {"address refused", {{"path", "v5/cloud/videos"}, {"kind", "code"}, {"code", "20281"}, {"times", 1}}, false},
        {"address not JSON", {{"path", "v5/cloud/videos"}, {"kind", "nonjson"}, {"times", 1}}, false},
        {"middle segment missing",
         {{"path", "cloudts/*"}, {"kind", "status"}, {"status", 404}, {"skip", 1}, {"times", 2}},
         false},
        {"confirmation refused",
         {{"path", "v5/cloud/videos"}, {"kind", "code"}, {"code", "20281"}, {"skip", 1}, {"times", 1}},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(sim()->Reset());
        mgr->ClearFinishedDownloads();
        for (const QString& name : FolderFiles()) QFile::remove(QDir(folder.path()).filePath(name));
        const int marks = frame.marks;
        ASSERT_GE(sim()->AddFault(c.fault), 0);
        mgr->AddDownload(a, QString(), 8);
        ASSERT_TRUE(WaitState(a, Record::StateStopped));
        EXPECT_EQ(marks + 1, frame.marks);
        EXPECT_EQ(c.fileWritten ? 1 : 0, FolderFiles().size());
        CloudStorageDownloadList saved;
        ASSERT_TRUE(LoadCloudStorageDownloadInfo(saved));
        ASSERT_EQ(1u, saved.size());
        EXPECT_EQ(Record::StateStopped, saved.front().state);

        mgr->RetryDownload(a);
        EXPECT_EQ(Record::StateDownloading, State(a));
        ASSERT_TRUE(WaitState(a, Record::StateFinished));
        EXPECT_NEAR(8.0, ProbedSeconds(Get(a).filePath), 0.2);
        EXPECT_EQ(marks + 1, frame.marks);
    }
}

// Stop ends the running download at once (no mark) and starts the next; reports the stopped
// download made before it was stopped change nothing, also when the window runs again; a retry
// waits while another one runs; clear keeps waiting and running records.
TEST_F(CloudDownloads, StopRetryAndClear) {
    SlowSegments();
    const Recordings& r = g_cloud->recordings;
    const Key a = Window(r.first), b = Window(r.second), c = Window(r.yesterday);
    mgr->AddDownload(a, QString(), 8);
    mgr->AddDownload(b, QString(), 8);
    mgr->AddDownload(c, QString(), 8);
    ASSERT_TRUE(WaitFor([&] { return !urlOf[a.startTime].isEmpty(); }, 30000));

    // The downloader of a reports on its thread just before the stop; the reports are queued.
    const QByteArray url = urlOf[a.startTime].toUtf8();
    std::thread late([&] {
        mgr->onDownloadProgress(url.constData(), 77);
        mgr->onDownloadState(url.constData(), -5);
    });
    late.join();
    const size_t reportedBeforeStop = progressOf[a.startTime].size();
    mgr->StopDownload(a);
    EXPECT_EQ(Record::StateStopped, State(a));
    EXPECT_EQ(Record::StateDownloading, State(b));
    EXPECT_EQ(0, frame.marks);
    EXPECT_TRUE(FolderFiles().isEmpty());  // the stopped copy left nothing
    // A waiting window can be stopped as well.
    mgr->StopDownload(c);
    EXPECT_EQ(Record::StateStopped, State(c));

    mgr->RetryDownload(a);  // b runs: a waits
    EXPECT_EQ(Record::StateWaiting, State(a));
    mgr->RetryDownload(b);  // not failed: nothing
    EXPECT_EQ(Record::StateDownloading, State(b));

    mgr->ClearFinishedDownloads();  // c goes; the running b and the waiting a stay
    ASSERT_EQ(2u, mgr->GetDownloadRecords().size());
    EXPECT_EQ(a, mgr->GetDownloadRecords().front().key);  // the list keeps its order
    EXPECT_EQ(b, mgr->GetDownloadRecords().back().key);

    ASSERT_TRUE(WaitState(a, Record::StateFinished));
    EXPECT_EQ(Record::StateFinished, State(b));
    EXPECT_EQ(0, frame.marks);
    // The next progress of a is the first of its new run.
    ASSERT_GT(progressOf[a.startTime].size(), reportedBeforeStop);
    EXPECT_LT(progressOf[a.startTime][reportedBeforeStop], 10);
    EXPECT_NEAR(8.0, ProbedSeconds(Get(a).filePath), 0.2);
    // Adding a stopped window again restarts it; a finished one stays as it is.
    EXPECT_FALSE(mgr->AddDownload(a, QString(), 8));
    EXPECT_EQ(Record::StateFinished, State(a));
}

// The cloud-video requests, with the serial of each request of the manager kept aside; a held
// request is not sent (the test answers it).
struct SerialTap : ILogicCameraShowCloudStorageHttp {
    ILogicCameraShowCloudStorageHttp* real = nullptr;
    uint lastSerial = 0;
    bool holdNext = false;
    void SendV5CloudStats(QString uid) override { real->SendV5CloudStats(uid); }
    void SendV5CloudVideosQuickview(QString uid, int daysBack) override {
        real->SendV5CloudVideosQuickview(uid, daysBack);
    }
    void SendV5CloudVideos(QString uid, QDateTime start, QDateTime end, QString pinCode, int purpose, int value1,
                           int value2, uint value3) override {
        lastSerial = value3;
        if (holdNext) {
            holdNext = false;
            return;
        }
        real->SendV5CloudVideos(uid, start, end, pinCode, purpose, value1, value2, value3);
    }
    void SetDownloadSegments(QString uid, QVector<QString> urls) override { real->SetDownloadSegments(uid, urls); }
    void SendDeleteV5CloudVideos(QString uid, QDateTime start, QDateTime end, uint tag) override {
        real->SendDeleteV5CloudVideos(uid, start, end, tag);
    }
    ILogicCloudStorageImage* GetCloudStorageImage() override { return real->GetCloudStorageImage(); }
};

// The speed is the rate the network delivers: with the cloud's segments throttled to a steady
// 5000 bytes a second, the readings of a once-a-second poll (as the list row makes) stay within
// half of it either way once the copy has run 5 s, although the playlist reader takes the
// segments in reads of 32 KiB and the copy writes nothing for long stretches (a speed taken from
// those reads or writes would be 0 or over six times the rate). The margin is what a busy machine
// needs: a second's stall of the simulator's sender or of this program moves a reading by a
// fifth or more.
TEST_F(CloudDownloads, TheSpeedIsTheRateTheCloudSends) {
    const int rate = 5000;
    ASSERT_GE(sim()->AddFault({{"path", "cloudts/*"}, {"kind", "throttle"}, {"bytesPerSecond", rate}}), 0);
    const Key a = Window(g_cloud->recordings.first);
    ASSERT_TRUE(mgr->AddDownload(a, QString(), 8));
    auto segmentAsked = [&] {
        for (const QJsonValue& request : sim()->Requests())
            if (request.toObject().value("route").toString() == "cloudts/*") return true;
        return false;
    };
    ASSERT_TRUE(WaitFor(segmentAsked, 30000));
    QElapsedTimer running;
    running.start();
    std::vector<int> readings;
    while (readings.size() < 3) {
        omdtest::Pump(1000);  // the list row's poll, once a second
        const int speed = mgr->GetDownloadSpeed(a);
        if (running.elapsed() >= 5000) readings.push_back(speed);
    }
    ASSERT_EQ(Record::StateDownloading, State(a));  // a segment takes minutes at this rate
    for (int speed : readings) {
        EXPECT_GE(speed, rate / 2);
        EXPECT_LE(speed, rate * 3 / 2);
    }
    mgr->StopDownload(a);
    EXPECT_EQ(0, mgr->GetDownloadSpeed(a));
}

// The stopped downloader's last reports are still queued when the same window starts again and
// its new copy runs from the same playlist address: they neither fail nor move the new run.
TEST_F(CloudDownloads, LateReportsOfAStoppedDownloadLeaveItsNextRunAlone) {
    SlowSegments();
    SerialTap tap;
    tap.real = requests.get();
    window.Add<ILogicCameraShowCloudStorageHttp>(&tap);
    const Key a = Window(g_cloud->recordings.first);
    mgr->AddDownload(a, QString(), 8);
    ASSERT_TRUE(WaitFor([&] { return !urlOf[a.startTime].isEmpty(); }, 30000));
    const QString url = urlOf[a.startTime];

    // Made on the downloader's thread just before the stop; handled after the restart below.
    const QByteArray bytes = url.toUtf8();
    std::thread late([&] {
        mgr->onDownloadProgress(bytes.constData(), 77);
        mgr->onDownloadState(bytes.constData(), -5);
    });
    late.join();
    mgr->StopDownload(a);
    const size_t reportedBeforeStop = progressOf[a.startTime].size();
    tap.holdNext = true;
    mgr->RetryDownload(a);  // nothing else waits: it starts again at once
    EXPECT_EQ(Record::StateDownloading, State(a));
    EXPECT_FALSE(tap.holdNext);
    // The cloud answers the new start with the same address before the queued reports are handled.
    mgr->OnV5CloudVideosResult(kCamera, QDateTime::fromSecsSinceEpoch(a.startTime),
                               QDateTime::fromSecsSinceEpoch(a.endTime), true, url,
                               CCloudStorageDownloadMgr::PurposePlaylist, tap.lastSerial);
    omdtest::Settle();  // now the queued reports
    EXPECT_EQ(Record::StateDownloading, State(a));
    EXPECT_EQ(0, frame.marks);
    for (size_t i = reportedBeforeStop; i < progressOf[a.startTime].size(); ++i)
        EXPECT_NE(77, progressOf[a.startTime][i]);

    ASSERT_TRUE(WaitState(a, Record::StateFinished));
    EXPECT_EQ(0, frame.marks);
    EXPECT_NEAR(8.0, ProbedSeconds(Get(a).filePath), 0.2);
    EXPECT_EQ(1, FolderFiles().size());
    window.Add<ILogicCameraShowCloudStorageHttp>(requests.get());
}

TEST_F(CloudDownloads, ADownloadRunningAtSignOutResumesAfterTheNextSignIn) {
    SlowSegments();
    const Key a = Window(g_cloud->recordings.first), b = Window(g_cloud->recordings.second);
    mgr->AddDownload(a, QString(), 8);
    mgr->AddDownload(b, QString(), 8);
    ASSERT_TRUE(WaitFor([&] { return !urlOf[a.startTime].isEmpty(); }, 30000));
    mgr->SaveAndStopAll();
    EXPECT_TRUE(mgr->GetDownloadRecords().empty());
    EXPECT_EQ(0, mgr->GetDownloadProgress(a));
    EXPECT_TRUE(FolderFiles().isEmpty());
    CloudStorageDownloadList saved;
    ASSERT_TRUE(LoadCloudStorageDownloadInfo(saved));
    ASSERT_EQ(2u, saved.size());
    EXPECT_EQ(Record::StateWaiting, saved.front().state);  // it was running
    EXPECT_EQ(Record::StateWaiting, saved.back().state);

    ASSERT_TRUE(sim()->ClearFaults());
    const int before = VideoRequests();
    mgr->LoadAndResume();
    EXPECT_EQ(Record::StateDownloading, State(a));
    EXPECT_EQ(Record::StateWaiting, State(b));
    ASSERT_TRUE(WaitState(b, Record::StateFinished));
    EXPECT_EQ(Record::StateFinished, State(a));
    EXPECT_EQ(before + 4, VideoRequests());  // a fresh address for a, then b
    EXPECT_NEAR(8.0, ProbedSeconds(Get(a).filePath), 0.2);
    EXPECT_NEAR(8.0, ProbedSeconds(Get(b).filePath), 0.2);
}

TEST_F(CloudDownloads, FileNames) {
    const uint start = uint(QDateTime(QDate(2026, 5, 31), QTime(9, 30, 0)).toSecsSinceEpoch());
    const uint end = start + 15 * 60;
    auto name = [&](const QString& uid) {
        return QFileInfo(CCloudStorageDownloadMgr::MakeDownloadFilePath(Key{uid, start, end})).fileName();
    };
    STRU_DEVICE_INFO cam = Device(QStringLiteral("CAM"));
    cam.name = QStringLiteral("Cam");
    STRU_DEVICE_INFO odd = Device(QStringLiteral("ODD"));
    odd.name = QStringLiteral("../up\\a:b*?\x01\n.mp4");
    STRU_DEVICE_INFO wide = Device(QStringLiteral("WIDE"));
    wide.name = QString::fromUtf8("前门 camera");
    CVQUserInfoMgr* session = CVQUserInfoMgr::GetInstance();
    session->AddPendingDevices({{cam.uid, cam}, {odd.uid, odd}, {wide.uid, wide}});
    session->CommitPendingDevices();

    EXPECT_EQ("Cam(0531_093000-0531_094500).mp4", name("CAM"));
    QFile(QDir(folder.path()).filePath(name("CAM"))).open(QIODevice::WriteOnly);
    EXPECT_EQ("Cam(0531_093000-0531_094500)1.mp4", name("CAM"));
    QFile(QDir(folder.path()).filePath(name("CAM"))).open(QIODevice::WriteOnly);
    EXPECT_EQ("Cam(0531_093000-0531_094500)2.mp4", name("CAM"));
    // An unknown camera: the default camera name.
    EXPECT_EQ("lang_keyword_defaultcameraname(0531_093000-0531_094500).mp4", name("GONE"));
    // A name from the cloud never leaves the folder or hides the file.
    const QString path = CCloudStorageDownloadMgr::MakeDownloadFilePath(Key{"ODD", start, end});
    EXPECT_EQ(QDir(folder.path()).absolutePath(), QFileInfo(path).absolutePath());
    EXPECT_EQ("___up_a_b____.mp4(0531_093000-0531_094500).mp4", QFileInfo(path).fileName());
    // The name as shown: spaces and every script stay.
    EXPECT_EQ(QString::fromUtf8("前门 camera(0531_093000-0531_094500).mp4"), name("WIDE"));

    // A save folder that no longer exists is forgotten; the movies folder takes its place.
    WriteSetIni("CloudStorageVideoSavePath", folder.path() + "/gone");
    const QString movies = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
    EXPECT_EQ(QDir(movies).absolutePath(),
              QFileInfo(CCloudStorageDownloadMgr::MakeDownloadFilePath(Key{"CAM", start, end})).absolutePath());
    QString stored = "unset";
    ReadSetIni("CloudStorageVideoSavePath", stored);
    EXPECT_TRUE(stored.isEmpty());
    EXPECT_TRUE(movies.startsWith(omdtest::DataRoot()));
}

}  // namespace
