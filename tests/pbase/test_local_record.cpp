// The local recorder fed with camera-like frames encoded at test time; ffprobe reads the files.
#include "pbase/PBAudioFrame.h"
#include "pbase/media/PBMediaLocalRecord.h"
#include "pbase/video/PBVideoFrame.h"
#include "tests/pbase/LocalRecordSupport.h"
#include "tests/support/TestMain.h"
#include "tests/support/WaitFor.h"
#include "tests/video/VideoFixtures.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

using namespace pbase;
using localrecord_test::Reports;
using video_test::EncodedFrame;

namespace {

const std::string kCam = "REC-CAM";

std::string dir() {
    const QString d = omdtest::DataRoot() + "/recordings";
    QDir().mkpath(d);
    return d.toStdString();
}

std::vector<EncodedFrame> stream(uint16_t codec, int width, int height, int frames, int gop, bool busy = false) {
    video_test::StreamSpec spec;
    spec.codec = codec;
    spec.width = width;
    spec.height = height;
    spec.frames = frames;
    spec.gop = gop;
    spec.busy = busy;
    return video_test::encodeStream(spec);
}

struct Feeder {
    PBMediaLocalRecordManagerImpl& manager;
    uint16_t seq = 0;
    int64_t timeMs = 7000000;  // camera clock, seconds and milliseconds

    void frame(const EncodedFrame& f, int width, int height, uint16_t codec, int64_t stepMs = 40) {
        timeMs += stepMs;
        std::unique_ptr<PBVideoFrame> v(
            video_test::makeFrame(kCam, f, ++seq, uint32_t(timeMs), width, height, codec));
        manager.inputVideoFrame(kCam, v.get());
    }
};

// Until the recording thread has taken every frame given (a video frame taken is written before
// a stop takes effect; the sound of the last audio frames may still wait in the encoder).
void waitDrained(PBMediaLocalRecordManagerImpl& manager) {
    EXPECT_TRUE(omdtest::WaitFor([&] {
        PBMediaLocalRecord* r = manager.acquire(kCam);
        const size_t left = r ? r->queuedVideoFrames() + r->queuedAudioFrames() : 0;
        if (r) r->release();
        return left == 0;
    }));
}

// Waits for the queue, stops (the file must be complete) and reads the file.
localrecord_test::Probe stopAndProbe(PBMediaLocalRecordManagerImpl& manager, const std::string& file,
                                     Reports* reports = nullptr) {
    waitDrained(manager);
    EXPECT_TRUE(manager.stopLocalRecord(kCam));
    if (reports) {
        EXPECT_EQ(reports->errors(), 0);
    }
    localrecord_test::Probe probe = localrecord_test::probe(file);
    EXPECT_TRUE(probe.ok) << probe.raw;
    return probe;
}

}  // namespace

TEST(LocalRecord, FileStartsWithAKeyFrameAtZeroAndReportsWholeSeconds) {
    const auto frames = stream(video_test::kH264, 320, 240, 100, 25);
    PBMediaLocalRecordManagerImpl manager;
    Reports reports;
    const std::string file = dir() + "/first.mp4";
    ASSERT_TRUE(manager.startLocalRecord(kCam, file.c_str(), &reports));
    Feeder feed{manager};
    for (int i = 1; i < 100; ++i) feed.frame(frames[size_t(i)], 320, 240, video_test::kH264);  // 1..24 come before a key
    const auto probe = stopAndProbe(manager, file, &reports);
    EXPECT_FALSE(manager.stopLocalRecord(kCam));  // gone from the map
    EXPECT_EQ(reports.seconds(), (std::vector<long long>{0, 1, 2}));
    EXPECT_FALSE(localrecord_test::exists(PBMediaLocalRecord::partialPath(file)));
    ASSERT_TRUE(probe.ok);
    EXPECT_EQ(probe.videoCodec, "h264");
    EXPECT_EQ(probe.width, 320);
    EXPECT_EQ(probe.height, 240);
    EXPECT_EQ(probe.videoPackets, 75);
    EXPECT_TRUE(probe.firstVideoKey);
    EXPECT_DOUBLE_EQ(probe.firstVideoTime, 0.0);
}

TEST(LocalRecord, ListenedSoundBecomesMonoAacOnTheVideosTimeLine) {
    const auto frames = stream(video_test::kH264, 160, 120, 75, 25);
    const auto sound = localrecord_test::aacToneFrames(60);
    ASSERT_EQ(sound.size(), 60u);
    PBMediaLocalRecordManagerImpl manager;
    Reports reports;
    const std::string file = dir() + "/sound.mp4";
    ASSERT_TRUE(manager.startLocalRecord(kCam, file.c_str(), &reports));
    Feeder feed{manager};
    // Sound from 200 ms before the first picture; after 2 s its clock jumps ahead by 1.5 s.
    int64_t soundMs = feed.timeMs + 40 - 200;
    size_t next = 0;
    for (size_t i = 0; i < frames.size(); ++i) {
        feed.frame(frames[i], 160, 120, video_test::kH264);
        while (next < sound.size() && soundMs <= feed.timeMs) {
            PBAudioFrame a;
            a.setData(sound[next].data(), int(sound[next].size()));
            const int64_t t = soundMs + (next >= 32 ? 1500 : 0);
            a.timestamp = uint32_t(t / 1000);
            a.timestamp_ms = uint32_t(t % 1000);
            manager.inputAudioFrame(kCam, &a);
            ++next;
            soundMs += 64;
        }
    }
    const auto probe = stopAndProbe(manager, file, &reports);
    ASSERT_TRUE(probe.ok);
    EXPECT_EQ(probe.audioCodec, "aac");
    EXPECT_EQ(probe.audioChannels, 1);
    EXPECT_EQ(probe.audioRate, 16000);
    EXPECT_GT(probe.audioPackets, 40);
    ASSERT_FALSE(probe.audioTimes.empty());
    EXPECT_GT(probe.audioTimes.front(), 0.0);  // what lay before the first picture is gone
    EXPECT_LT(probe.audioTimes.front(), 0.2);
    for (size_t i = 1; i < probe.audioTimes.size(); ++i) EXPECT_GT(probe.audioTimes[i], probe.audioTimes[i - 1]) << i;
    EXPECT_GT(probe.audioTimes.back(), 3.3);  // the jump moved the sound on
}

TEST(LocalRecord, StopBeforeAnyKeyFrameLeavesTheOldFileAndReportsNothing) {
    const auto frames = stream(video_test::kH264, 160, 120, 10, 10);
    PBMediaLocalRecordManagerImpl manager;
    Reports reports;
    const std::string file = dir() + "/nokey.mp4";
    {
        QFile old(QString::fromStdString(file));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("earlier recording");
    }
    ASSERT_TRUE(manager.startLocalRecord(kCam, file.c_str(), &reports));
    Feeder feed{manager};
    for (int i = 1; i < 10; ++i) feed.frame(frames[size_t(i)], 160, 120, video_test::kH264);
    waitDrained(manager);  // the recording thread has looked at every frame and let it go
    EXPECT_FALSE(manager.stopLocalRecord(kCam));
    EXPECT_EQ(reports.errors(), 0);
    EXPECT_TRUE(reports.seconds().empty());
    EXPECT_FALSE(localrecord_test::exists(PBMediaLocalRecord::partialPath(file)));
    QFile old(QString::fromStdString(file));
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("earlier recording"));
}

TEST(LocalRecord, StartIsRefusedWhenNoFileCouldBeWritten) {
    const std::string readOnly = dir() + "/readonly";
    QDir().mkpath(QString::fromStdString(readOnly));
    QFile::setPermissions(QString::fromStdString(readOnly), QFile::ReadOwner | QFile::ExeOwner);
    struct Case {
        std::string id, path;
        bool rootCanWrite;
    } cases[] = {
        {kCam, dir() + "/clip.notacontainer", false},
        {kCam, dir() + "/missing/clip.mp4", false},
        {kCam, readOnly + "/clip.mp4", true},
        {"", dir() + "/clip.mp4", false},
        {kCam, "", false},
    };
    PBMediaLocalRecordManagerImpl manager;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        if (c.rootCanWrite && geteuid() == 0) continue;  // root writes into read-only folders
        Reports reports;
        EXPECT_FALSE(manager.startLocalRecord(c.id, c.path.c_str(), &reports));
        EXPECT_FALSE(manager.stopLocalRecord(c.id));
    }
}

TEST(LocalRecord, CameraTimeStepsOutsideTheRegularRangeBecomeTheirMean) {
    // Steps of 21..99 ms are kept; 20, 100, a jump back and a gap become the mean so far.
    const std::vector<int64_t> steps = {40, 30, 20, 100, -5000, 60000, 50};
    const std::vector<double> expected = {0, 0.040, 0.070, 0.105, 0.140, 0.175, 0.210, 0.260};
    const auto frames = stream(video_test::kH264, 160, 120, 8, 50);
    PBMediaLocalRecordManagerImpl manager;
    const std::string file = dir() + "/steps.mp4";
    ASSERT_TRUE(manager.startLocalRecord(kCam, file.c_str(), nullptr));
    Feeder feed{manager};
    feed.frame(frames[0], 160, 120, video_test::kH264);
    for (size_t i = 0; i < steps.size(); ++i) feed.frame(frames[i + 1], 160, 120, video_test::kH264, steps[i]);
    const auto probe = stopAndProbe(manager, file);
    ASSERT_EQ(probe.videoTimes.size(), expected.size()) << probe.raw;
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(probe.videoTimes[i], expected[i], 0.0015) << i;
}

TEST(LocalRecord, TheLastFrameIsKeptWhenItFollowsAKeyFrame) {
    // Key frames at 0 and 10: the recording stops one frame after the second.
    const auto frames = stream(video_test::kH264, 160, 120, 12, 10);
    PBMediaLocalRecordManagerImpl manager;
    const std::string file = dir() + "/last.mp4";
    ASSERT_TRUE(manager.startLocalRecord(kCam, file.c_str(), nullptr));
    Feeder feed{manager};
    for (const EncodedFrame& f : frames) feed.frame(f, 160, 120, video_test::kH264);
    const auto probe = stopAndProbe(manager, file);
    ASSERT_EQ(probe.videoTimes.size(), frames.size()) << probe.raw;
    EXPECT_NEAR(probe.videoTimes.back(), 0.440, 0.0015);
}

TEST(LocalRecord, SizeAndCodecChangesAreEncodedAgainToTheFirstOnes) {
    const auto big = stream(video_test::kH264, 320, 240, 30, 10);
    const auto small = stream(video_test::kH265, 160, 120, 20, 10);
    PBMediaLocalRecordManagerImpl manager;
    Reports reports;
    const std::string file = dir() + "/change.mp4";
    ASSERT_TRUE(manager.startLocalRecord(kCam, file.c_str(), &reports));
    Feeder feed{manager};
    for (int i = 0; i < 20; ++i) feed.frame(big[size_t(i)], 320, 240, video_test::kH264);
    for (int i = 0; i < 20; ++i) feed.frame(small[size_t(i)], 160, 120, video_test::kH265);
    for (int i = 20; i < 30; ++i) feed.frame(big[size_t(i)], 320, 240, video_test::kH264);
    const auto probe = stopAndProbe(manager, file, &reports);
    ASSERT_TRUE(probe.ok);
    EXPECT_EQ(probe.videoCodec, "h264");
    EXPECT_EQ(probe.width, 320);
    EXPECT_EQ(probe.height, 240);
    EXPECT_EQ(probe.videoPackets, 50);  // every frame, copied or encoded again
    for (size_t i = 1; i < probe.videoTimes.size(); ++i) EXPECT_GT(probe.videoTimes[i], probe.videoTimes[i - 1]) << i;
}

TEST(LocalRecord, ANewRecordingOfTheCameraFinishesTheOldFileFirst) {
    const auto frames = stream(video_test::kH264, 160, 120, 20, 10);
    PBMediaLocalRecordManagerImpl manager;
    const std::string first = dir() + "/again1.mp4";
    const std::string second = dir() + "/again2.mp4";
    ASSERT_TRUE(manager.startLocalRecord(kCam, first.c_str(), nullptr));
    Feeder feed{manager};
    for (int i = 0; i < 10; ++i) feed.frame(frames[size_t(i)], 160, 120, video_test::kH264);
    waitDrained(manager);
    ASSERT_TRUE(manager.startLocalRecord(kCam, second.c_str(), nullptr));
    const auto probe = localrecord_test::probe(first);
    ASSERT_TRUE(probe.ok) << probe.raw;
    EXPECT_EQ(probe.videoPackets, 10);
    for (int i = 10; i < 20; ++i) feed.frame(frames[size_t(i)], 160, 120, video_test::kH264);
    waitDrained(manager);
    EXPECT_TRUE(manager.stopLocalRecord(kCam));
    EXPECT_EQ(localrecord_test::probe(second).videoPackets, 10);
}

// A disk that, once armed, holds the recording thread in its next write: the frames coming on
// meanwhile stay bounded.
class StalledDisk {
public:
    void arm() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_armed = true;
    }
    // Called by the recording thread after each write.
    void wrote() {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (!m_armed) return;
        m_holding = !m_released;
        m_cond.notify_all();
        m_cond.wait(lock, [this] { return m_released; });
    }
    bool holding() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_holding;
    }
    void release() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_released = true;
        m_cond.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cond;
    bool m_armed = false;
    bool m_holding = false;
    bool m_released = false;
};

TEST(LocalRecord, AStalledDiskKeepsTheBacklogBoundedAndTheFileDecodable) {
    const auto frames = stream(video_test::kH264, 160, 120, 400, 25, true);
    StalledDisk disk;
    LocalRecordOptions options;
    options.maxVideoFrames = 40;
    options.afterWrite = [&disk](size_t) { disk.wrote(); };
    PBMediaLocalRecordManagerImpl manager(options);
    struct ReleaseOnExit {
        StalledDisk& disk;
        ~ReleaseOnExit() { disk.release(); }  // before the manager joins the recording thread
    } releaseOnExit{disk};
    Reports reports;
    const std::string file = dir() + "/slow.mp4";
    ASSERT_TRUE(manager.startLocalRecord(kCam, file.c_str(), &reports));
    Feeder feed{manager};
    PBMediaLocalRecord* recorder = manager.acquire(kCam);
    ASSERT_NE(recorder, nullptr);
    // The file is opened with the first frame (its header is written with the queue locked) ...
    feed.frame(frames[0], 160, 120, video_test::kH264);
    ASSERT_TRUE(omdtest::WaitFor([&] { return !reports.seconds().empty(); }));
    disk.arm();
    // ... then frame by frame until a write of the file holds the recording thread ...
    size_t next = 1;
    while (next < frames.size() && !disk.holding()) {
        feed.frame(frames[next++], 160, 120, video_test::kH264);
        ASSERT_TRUE(omdtest::WaitFor([&] { return disk.holding() || recorder->queuedVideoFrames() == 0; }));
    }
    ASSERT_TRUE(disk.holding());
    const size_t held = next;
    // ... and the camera goes on while nothing is written.
    size_t most = 0;
    for (; next < frames.size(); ++next) {
        feed.frame(frames[next], 160, 120, video_test::kH264);
        most = std::max(most, recorder->queuedVideoFrames());
    }
    EXPECT_LE(most, options.maxVideoFrames);
    EXPECT_GE(recorder->droppedFrames(), frames.size() - held - options.maxVideoFrames);
    recorder->release();
    disk.release();
    const auto probe = stopAndProbe(manager, file, &reports);
    ASSERT_TRUE(probe.ok);
    EXPECT_TRUE(probe.firstVideoKey);
    EXPECT_GE(probe.videoPackets, int(held));
    for (size_t i = 1; i < probe.videoTimes.size(); ++i) EXPECT_GT(probe.videoTimes[i], probe.videoTimes[i - 1]) << i;
}

// The camera thread clears a full backlog while the file thread takes frames from it: what the
// file thread looked at is what it takes, and the file stays decodable.
TEST(LocalRecord, BacklogClearedUnderTheFileThreadKeepsTheFileDecodable) {
    const auto frames = stream(video_test::kH264, 160, 120, 50, 5);
    LocalRecordOptions options;
    options.maxVideoFrames = 3;
    PBMediaLocalRecordManagerImpl manager(options);
    const std::string file = dir() + "/cleared.mp4";
    ASSERT_TRUE(manager.startLocalRecord(kCam, file.c_str(), nullptr));
    Feeder feed{manager};
    for (int round = 0; round < 40; ++round)
        for (const auto& f : frames) feed.frame(f, 160, 120, video_test::kH264);
    // The flood may have left nothing in the file; one group of pictures, each taken before the
    // next comes, does.
    waitDrained(manager);
    for (size_t i = 0; i < 5; ++i) {
        feed.frame(frames[i], 160, 120, video_test::kH264);
        waitDrained(manager);
    }
    const auto probe = stopAndProbe(manager, file);
    ASSERT_TRUE(probe.ok);
    EXPECT_TRUE(probe.firstVideoKey);
    EXPECT_GT(probe.videoPackets, 0);
    for (size_t i = 1; i < probe.videoTimes.size(); ++i) EXPECT_GT(probe.videoTimes[i], probe.videoTimes[i - 1]) << i;
}

static omdtest::TestMainSetup g_main([](omdtest::TestMainOptions& o) { o.makeApp = omdtest::MakeApp<QCoreApplication>; });
