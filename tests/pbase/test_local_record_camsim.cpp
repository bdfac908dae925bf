// Local recording end to end with tools/camsim over the P2P layer: a 720p/25 camera with AAC
// sound, listened to, recorded for ten seconds through the process-wide engine; ffprobe reads
// the file as the camera's video plus mono AAC at 16 kHz, starting with a key frame at 0 (the
// camera sends one every 0.4 s: the recording starts at the first).
#include "pbase/PBase.h"
#include "pbase/media/PBMediaLocalRecord.h"
#include "tests/pbase/LocalRecordSupport.h"
#include "tests/pbase/PBaseFakes.h"
#include "tests/support/CamSimProcess.h"
#include "tests/support/TestMain.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <regex>
#include <thread>

namespace {

const char* kDataSet = R"({
  "authUser": "omdeskuser",
  "cameras": [
    {"id": "RECD-TNP-000001-HAVCA", "family": "pppp", "password": "Kp4Wz8Qm2Xr6Tn1", "tnpVersion": 2,
     "video": {"codec": "h264", "width": 1280, "height": 720, "fps": 25, "keyInterval": 10},
     "audio": {"codec": "aac", "sampleRate": 16000}},
    {"id": "RECD-TNP-000002-HEVCB", "family": "pppp", "password": "Ve7Lc3Hs9Bd5Yg0", "tnpVersion": 2,
     "video": {"codec": "h265", "width": 1280, "height": 720, "fps": 25, "keyInterval": 10},
     "audio": {"codec": "aac", "sampleRate": 16000}}
  ]
})";

std::string temp(const std::string& name) { return (omdtest::DataRoot() + "/").toStdString() + name; }

bool waitUntil(const std::function<bool()>& done, int ms) {
    for (int i = 0; i < ms / 20; ++i) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return done();
}

int videoFramesSent(CamSimProcess& sim, const std::string& id) {
    std::smatch m;
    const std::string status = sim.control("status " + id);
    return std::regex_search(status, m, std::regex("\"videoFrames\":\\s*([0-9]+)")) ? std::stoi(m[1].str()) : 0;
}

}  // namespace

TEST(LocalRecordCamSim, TenSecondsOfLiveVideoAndSoundBecomeAnMp4) {
    CamSimProcess sim;
    ASSERT_TRUE(CamSimProcess::writeFile(temp("record.json"), kDataSet));
    ASSERT_TRUE(sim.start(temp("record.json"))) << sim.error();
    auto* handler = new pbase_test::RecordingHandler();  // the process-wide engine keeps it
    pbase::PBase* engine = pbase::PBase::getInstance(handler);
    ASSERT_EQ(engine->start(), 0);

    struct Case {
        const char* id;
        const char* password;
        const char* codec;
    } cases[] = {{"RECD-TNP-000001-HAVCA", "Kp4Wz8Qm2Xr6Tn1", "h264"}, {"RECD-TNP-000002-HEVCB", "Ve7Lc3Hs9Bd5Yg0", "hevc"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        engine->registerCamera(c.id, 0, "admin", c.password, 0, sim.rendezvous(), "");
        ASSERT_EQ(engine->connectCamera(c.id, true), 0);
        ASSERT_TRUE(waitUntil([&] { return !handler->eventsStarting(std::string("connect:") + c.id + ":").empty(); },
                              15000));
        ASSERT_EQ(engine->startVideo(c.id, 0, 1, nullptr), 0);
        ASSERT_TRUE(waitUntil([&] { return !handler->eventsStarting(std::string("render:") + c.id).empty(); }, 15000));
        ASSERT_EQ(engine->startListen(c.id, nullptr), 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));

        const std::string file = temp(std::string(c.id) + ".mp4");
        localrecord_test::Reports reports;
        const int sentBefore = videoFramesSent(sim, c.id);
        ASSERT_TRUE(engine->startLocalRecord(c.id, file.c_str(), &reports));
        std::this_thread::sleep_for(std::chrono::milliseconds(10000));
        EXPECT_TRUE(engine->stopLocalRecord(c.id));
        const int sent = videoFramesSent(sim, c.id) - sentBefore;
        engine->stopListen(c.id);
        engine->stopVideo(c.id);
        engine->disconnectCamera(c.id);

        EXPECT_EQ(reports.errors(), 0);
        // The simulated camera encodes in real time; on a machine too busy for 25 pictures a
        // second it sends fewer, and the recording is as long as the pictures it got.
        const bool keptItsRate = sent >= 245;
        std::printf("%s: %d pictures sent in 10 s\n", c.id, sent);
        const std::vector<long long> seconds = reports.seconds();
        ASSERT_GE(seconds.size(), keptItsRate ? 9u : 1u);
        for (size_t i = 0; i < seconds.size(); ++i) EXPECT_EQ(seconds[i], (long long)i);
        EXPECT_FALSE(localrecord_test::exists(pbase::PBMediaLocalRecord::partialPath(file)));

        const localrecord_test::Probe probe = localrecord_test::probe(file);
        ASSERT_TRUE(probe.ok) << probe.raw;
        EXPECT_EQ(probe.videoCodec, c.codec);
        EXPECT_EQ(probe.width, 1280);
        EXPECT_EQ(probe.height, 720);
        EXPECT_EQ(probe.audioCodec, "aac");
        EXPECT_EQ(probe.audioChannels, 1);
        EXPECT_EQ(probe.audioRate, 16000);
        EXPECT_TRUE(probe.firstVideoKey);
        EXPECT_NEAR(probe.firstVideoTime, 0.0, 1e-6);
        // The file's time line is the camera's: the simulated camera stamps a picture with the
        // time it sends it, 40 ms apart, longer where it skipped one (a step stays within 99 ms)
        // and shorter where it catches up after the machine held it back. A busy machine gets
        // its pictures late, and what the transport still held at the start is recorded too, so
        // the clock's ten seconds are a lower bound only.
        EXPECT_LE(probe.duration, probe.videoPackets * 0.099 + 0.1);
        if (keptItsRate) {
            EXPECT_GE(probe.duration, 9.5);
        }
        EXPECT_GT(probe.audioPackets, keptItsRate ? 100 : 10);
    }
}

static omdtest::TestMainSetup g_main([](omdtest::TestMainOptions& o) { o.makeApp = omdtest::MakeApp<QCoreApplication>; });
