// Stores and covers when the disk refuses writes: every save fails, says so, leaves the older
// file byte for byte as it was and leaves no temporary file behind. Two ways to fail: a small
// tmpfs filled to the last byte (needs the right to mount; skipped without it), and the
// preloaded FailWriteShim failing write() or fsync() for the data root.
#include "devices/frameimg/LogicLoadCameraFrameImg.h"
#include "logdll/VQLog.h"
#include "services/session/VQUserInfoMgr.h"
#include "services/stores/ADSDataMgr.h"
#include "services/stores/CameraGroupMgr.h"
#include "services/stores/CloudStorageStores.h"
#include "services/stores/LastFramesMgr.h"
#include "services/stores/LoginDatStore.h"
#include "services/stores/PerCameraStores.h"
#include "tests/stores/StoreTestSupport.h"
#include "tests/support/WaitFor.h"

#include <QApplication>
#include <QBuffer>
#include <QDirIterator>
#include <QImage>

#include <atomic>
#include <fstream>
#include <map>

#include <cerrno>
#include <cstring>
#include <sys/mount.h>
#include <unistd.h>

namespace {

// The user id made current in SetUp and handed to every per-user path function and to the loader's
// Reload, so the per-user stores and covers all sit under one user.
const qint64 kUser = 4242;

// Encodes a 16x9 picture of one colour as PNG in memory; Populate saves red and ChangeEverything
// blue, so the two advertisement pictures differ in bytes and a picture that got through would
// show up in the snapshot.
QByteArray pngBytes(QColor color) {
    QImage image(16, 9, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A frame of w*h four-byte pixels all set to level; 64x36 gives 9216 bytes, and the levels 0x40
// and 0xC0 make the two covers differ.
QByteArray rgbFrame(int w, int h, quint8 level) { return QByteArray(w * h * 4, char(level)); }

class WriteFailureTest : public StoreTest {
protected:
    // The log folder is made and opened before anything is saved, because ExpectReportedInLog
    // reads filestore.log from it, and the user is set so that stores keyed on the current user
    // resolve to kUser.
    void SetUp() override {
        StoreTest::SetUp();
        logDir = root.path() + "/log/";
        QDir().mkpath(logDir);
        LogInit(logDir.toStdWString());
        dataRoot = root.path() + "/data";
        STRU_VQ_USER_INFO user;
        user.userid = kUser;
        user.token = L"token-1";
        CVQUserInfoMgr::GetInstance()->SetVQUserInfo(user);
    }
    // The loader goes first so that its thread stops before the next test, and both shim variables
    // are cleared here too, so a test that stopped early leaves no writes failing.
    void TearDown() override {
        loader.reset();
        qunsetenv("OMD_FAIL_WRITES_UNDER");
        qunsetenv("OMD_FAIL_WRITES_CALL");
    }

    // Everything a user has on the disk: stores of every kind and the covers of a camera.
    void Populate() {
        tnp.SetTnpInfo("cam-1", "DID-1", "LICENSE", "INIT");
        CVideoResolutionMgr::GetInstance()->SetResolution("cam-1", 2);
        CPinCodeErrorCountMgr::GetInstance()->SetErrorInfo("cam-1", 1, 1000);
        CCameraGroupMgr::GetInstance()->LoadUserGroups();
        CCameraGroupMgr::GetInstance()->AddGroup("Garden", 0, {{0, "cam-1"}});
        STRU_CLOUDSTORAGEDOWNLOAD_CACHE download;
        download.key = {"cam-1", 100, 200};
        // An ASSERT inside this helper returns only from Populate, not from the test.
        ASSERT_TRUE(SaveCloudStorageDownloadInfo({download}));
        STRU_VQ_USER_INFO user = CVQUserInfoMgr::GetInstance()->GetVQUserInfo();
        ASSERT_TRUE(SaveLoginDatVQ(user));
        STRU_ADS_INFO ad;
        ad.id = 1;
        ad.imgUrl = "https://cdn.example/banner.png";
        ad.startDate = "2000-01-01 00:00:00";
        ad.expireDate = "2999-01-01 00:00:00";
        ads.SetAd(0, ad);
        ads.SaveAdImage(0, pngBytes(Qt::red));
        // The loader is made and reloaded for kUser before SaveFrame, which needs it to write the
        // cover, its thumbnail and the last-frames data.
        loader = std::make_unique<CLogicLoadCameraFrameImg>();
        loader->Reload(kUser);
        SaveFrame(0x40);
    }

    // The same things changed, with writes failing.
    void ChangeEverything() {
        tnp.SetTnpInfo("cam-2", "DID-2", "LICENSE-2", "INIT-2");
        CVideoResolutionMgr::GetInstance()->SetResolution("cam-1", 3);
        CPinCodeErrorCountMgr::GetInstance()->SetErrorInfo("cam-1", 2, 2000);
        CCameraGroupMgr::GetInstance()->AddGroup("Porch", 1, {{0, "cam-1"}});
        STRU_CLOUDSTORAGEDOWNLOAD_CACHE download;
        download.key = {"cam-2", 300, 400};
        // Only these two stores return whether they saved; every other change here is checked by
        // comparing snapshots.
        EXPECT_FALSE(SaveCloudStorageDownloadInfo({download}));
        STRU_VQ_USER_INFO user = CVQUserInfoMgr::GetInstance()->GetVQUserInfo();
        user.token = L"token-2";
        EXPECT_FALSE(SaveLoginDatVQ(user));
        ads.SaveAdImage(0, pngBytes(Qt::blue));
        SaveFrame(0xC0);
    }

    // A cover goes through the loader's own thread; its thumbnail result says it is done.
    void SaveFrame(quint8 level) {
        // Atomic because the lambda, connected without a context object, runs in whichever thread
        // emits the signal, here the loader's own.
        std::atomic<int> done{0};
        auto connection = QObject::connect(loader.get(), &CLogicLoadCameraFrameImg::signal_updateDeviceListItemBKImg,
                                           [&](QString, QImage) { ++done; });
        loader->SaveCameraOneFrame("cam-1", rgbFrame(64, 36, level), 64, 36, false);
        EXPECT_TRUE(omdtest::WaitFor([&] { return done.load() > 0; }));
        // Disconnected before returning because the lambda holds a reference to the local done,
        // which dies with this call.
        QObject::disconnect(connection);
    }

    std::map<QString, QByteArray> Snapshot() const {
        std::map<QString, QByteArray> files;
        // Hidden files are included so that a dot-named temporary file left behind still changes
        // the count.
        QDirIterator it(dataRoot, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            files[path] = readFile(path);
        }
        return files;
    }

    // What must be on the disk before the failing writes: one file of each kind.
    void ExpectEveryKindPresent(const std::map<QString, QByteArray>& files) {
        for (const QString& path :
             {GetCameraTnpInfoPath(), GetVideoResolutionPath(), GetPinCodeErrorCountPath(), GetCameraGroupsPath(kUser),
              GetCloudStorageDownloadInfoPath(kUser), GetLoginDatPath(), GetLastFramesDatPath(kUser),
              GetLastFrameImagePath(kUser, "cam-1"), GetLastFrameThumbPath(kUser, "cam-1"), GetADSDatPath()})
            EXPECT_TRUE(files.count(path)) << path.toStdString();
    }

    // Needs at least atLeast non-empty lines in filestore.log, and a line containing "<path> kept"
    // for each of three sample stores.
    void ExpectReportedInLog(int atLeast) {
        const QStringList lines = QString::fromUtf8(readFile(logDir + "filestore.log")).split('\n', Qt::SkipEmptyParts);
        EXPECT_GE(lines.size(), atLeast);
        for (const QString& path : {GetCameraTnpInfoPath(), GetLoginDatPath(), GetLastFrameImagePath(kUser, "cam-1")})
            EXPECT_TRUE(lines.filter(path + " kept").size() >= 1) << path.toStdString();
    }

    // Order matters: everything is saved while writes work, snapshotted, writes are made to fail,
    // every store is changed, writes work again and a second snapshot must match the first file
    // for file, byte for byte.
    void RunWithWritesFailing(const std::function<void()>& failOn, const std::function<void()>& failOff) {
        Populate();
        const auto before = Snapshot();
        ExpectEveryKindPresent(before);
        failOn();
        ChangeEverything();
        failOff();
        const auto after = Snapshot();
        // One file more means a temporary file was left; one fewer means a file was lost.
        EXPECT_EQ(before.size(), after.size()) << "a file was lost or a temporary file was left";
        for (const auto& file : before) {
            const auto found = after.find(file.first);
            ASSERT_NE(found, after.end()) << file.first.toStdString();
            EXPECT_TRUE(found->second == file.second) << "changed: " << file.first.toStdString();
        }
        ExpectReportedInLog(8);
        // The disk works again: the next save goes through.
        tnp.SetTnpInfo("cam-3", "DID-3", "L", QString::number(++afterwards));
        EXPECT_NE(readFile(GetCameraTnpInfoPath()), before.at(GetCameraTnpInfoPath()));
    }

    QString logDir, dataRoot;
    int afterwards = 0;
    // Declared before ads because members are built in declaration order and ads is given a
    // pointer to show.
    CCameraTnpInfoMgr tnp;
    CADSShowMgr show;
    CADSDataMgr ads{&show};
    std::unique_ptr<CLogicLoadCameraFrameImg> loader;
};

TEST_F(WriteFailureTest, AFullDiskKeepsEveryStoreAndCover) {
    // The data root becomes a tmpfs of its own, filled up once everything is saved.
    if (::mount("tmpfs", QFile::encodeName(dataRoot).constData(), "tmpfs", 0, "size=2m,mode=0700") != 0)
        GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
    // Declared right after the mount, so the tmpfs is detached when the test ends whatever the
    // outcome; MNT_DETACH lets it go even while files on it are still open.
    struct Unmount {
        QByteArray at;
        ~Unmount() { ::umount2(at.constData(), MNT_DETACH); }
    } unmount{QFile::encodeName(dataRoot)};
    const QString filler = dataRoot + "/filler";
    RunWithWritesFailing(
        [&] {
            QFile fill(filler);
            ASSERT_TRUE(fill.open(QIODevice::WriteOnly));
            const QByteArray block(4096, 'x');
            // Writes 4096-byte blocks until a write comes up short or a flush fails, which leaves
            // the 2 MB tmpfs with no free byte.
            while (fill.write(block) == block.size() && fill.flush()) {
            }
            fill.close();
        },
        [&] { QFile::remove(filler); });
}

TEST_F(WriteFailureTest, FailingWritesAndFailingFlushesKeepEveryStoreAndCover) {
    // The shim must be loaded into the process before it starts, so without it in LD_PRELOAD there
    // is nothing to test.
    if (qgetenv("LD_PRELOAD").indexOf("FailWriteShim") < 0) GTEST_SKIP() << "runs with FailWriteShim preloaded";
    for (const char* call : {"write", "fsync"}) {
        SCOPED_TRACE(call);
        // Each round starts from an empty data root and an empty log, so the files and the eight
        // log lines of one round are not counted in the next.
        QDir(dataRoot).removeRecursively();
        QDir().mkpath(dataRoot);
        QFile::remove(logDir + "filestore.log");
        RunWithWritesFailing(
            [&] {
                qputenv("OMD_FAIL_WRITES_CALL", call);
                qputenv("OMD_FAIL_WRITES_UNDER", QFile::encodeName(dataRoot));
            },
            [] { qunsetenv("OMD_FAIL_WRITES_UNDER"); });
        // The old loader and its thread end before the next round removes the data root.
        loader.reset();
    }
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // Warnings of the stores reach their log files.
    const QString exeDir = QCoreApplication::applicationDirPath();
    QDir().mkpath(exeDir + "/set");
    // The config file is written before any test runs so that the stores' warnings reach their log
    // files.
    std::ofstream(QFile::encodeName(exeDir + "/set/config.ini").constData())
        << "[Config]\nLogLevel=waring\nLogDifferent=1\n";
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
