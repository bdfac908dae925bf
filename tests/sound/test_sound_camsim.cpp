// End to end with tools/camsim over the P2P layer: a listened camera's tone comes out of the
// speaker thread (SDL's disk driver) at its own pitch, and talk captured from the disk driver's
// input reaches the camera, which decodes it (FFmpeg) to the tone that was sent. AAC and G.726.
#include "camera/sound/AudioCaptureDSoundThread.h"
#include "camera/sound/AudioPlayDSoundThread.h"
#include "pbase/PBase.h"
#include "tests/pbase/PBaseFakes.h"
#include "tests/sound/SoundTestSupport.h"
#include "tests/support/TestMain.h"
#include "tests/support/CamSimProcess.h"
#include "tests/support/WaitFor.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <regex>
#include <thread>

namespace {


const char* kDataSet = R"({
  "authUser": "omdeskuser",
  "cameras": [
    {"id": "SOUND-TNP-000001-AACAA", "family": "pppp", "password": "Kp4Wz8Qm2Xr6Tn1", "tnpVersion": 2,
     "video": {"codec": "h264", "width": 320, "height": 180, "fps": 10},
     "audio": {"codec": "aac", "sampleRate": 16000}},
    {"id": "SOUND-TNP-000002-AACBB", "family": "pppp", "password": "Ve7Lc3Hs9Bd5Yg0", "tnpVersion": 2,
     "video": {"codec": "h264", "width": 320, "height": 180, "fps": 10},
     "audio": {"codec": "aac", "sampleRate": 22050}}
  ]
})";

std::string temp(const std::string& name) { return (omdtest::DataRoot() + "/").toStdString() + name; }

double jsonNumber(const std::string& json, const std::string& key) {
    std::smatch m;
    if (!std::regex_search(json, m, std::regex("\"" + key + "\":\\s*(-?[0-9.eE+-]+)"))) return -1;
    return std::stod(m[1].str());
}

class SoundWithCamSim : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        sim = new CamSimProcess();
        ASSERT_TRUE(CamSimProcess::writeFile(temp("sound.json"), kDataSet));
        ASSERT_TRUE(sim->start(temp("sound.json"))) << sim->error();
        handler = new pbase_test::RecordingHandler();  // the process-wide engine keeps it
        engine = pbase::PBase::getInstance(handler);
        ASSERT_EQ(engine->start(), 0);
    }
    static void TearDownTestSuite() {
        delete sim;
        sim = nullptr;
    }

    void connect(const std::string& id, const std::string& password) {
        engine->registerCamera(id, 0, "admin", password, 0, sim->rendezvous(), "");
        ASSERT_EQ(engine->connectCamera(id, true), 0);
        ASSERT_TRUE(omdtest::PollUntil([&] { return !handler->eventsStarting("connect:" + id + ":").empty(); }));
        const std::string result = handler->eventsStarting("connect:" + id + ":").front();
        ASSERT_GE(std::stoi(result.substr(result.find(':', 8) + 1)), 0) << result;
    }

    static CamSimProcess* sim;
    static pbase_test::RecordingHandler* handler;
    static pbase::PBase* engine;
};

CamSimProcess* SoundWithCamSim::sim = nullptr;
pbase_test::RecordingHandler* SoundWithCamSim::handler = nullptr;
pbase::PBase* SoundWithCamSim::engine = nullptr;

}  // namespace

TEST_F(SoundWithCamSim, ListenedCameraPlaysItsToneAtItsOwnPitch) {
    struct Case {
        const char* id;
        const char* password;
        int decodedRate;  // the decoder doubles AAC of 24 kHz and below
    } cases[] = {{"SOUND-TNP-000001-AACAA", "Kp4Wz8Qm2Xr6Tn1", 32000}, {"SOUND-TNP-000002-AACBB", "Ve7Lc3Hs9Bd5Yg0", 44100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        connect(c.id, c.password);
        const std::string out = temp(std::string(c.id) + ".speaker.raw");
        setenv("SDL_DISKAUDIOFILE", out.c_str(), 1);
        ASSERT_EQ(engine->startListen(c.id, nullptr), 0);
        CAudioPlayDSoundThread speaker;
        speaker.StartPlay(c.id);
        // A chunk holds one decoded frame (64 ms at 16000 Hz, 46 ms at 22050 Hz): over a second of
        // sound, of which all but the last three chunks reached the device.
        EXPECT_TRUE(omdtest::PollUntil([&] { return speaker.PlayedChunks() - speaker.SilentChunks() >= 25; }));
        speaker.StopPlay();
        engine->stopListen(c.id);
        engine->disconnectCamera(c.id);

        std::printf("%s: %lld chunks played, %lld of them silence\n", c.id, speaker.PlayedChunks(),
                    speaker.SilentChunks());
        const dsound::WaveFormat format = speaker.CurrentFormat();
        EXPECT_EQ(format.sampleRate, c.decodedRate);
        ASSERT_GT(format.channels, 0);
        const auto pcm = soundtest::readPcm(out);
        size_t first = 0;
        while (first < pcm.size() && pcm[first] == 0) ++first;
        const size_t frames = (pcm.size() - first) / size_t(format.channels);
        ASSERT_GT(frames, size_t(format.sampleRate / 2)) << "at least half a second of sound";
        // camsim sends a 440 Hz tone. Where a frame came late the speaker filled its chunk with
        // silence (how often depends on the machine's load): the pitch is measured over the
        // stretches of sound.
        EXPECT_NEAR(soundtest::frequencyOfSound(pcm.data() + first, frames, format.sampleRate, format.channels), 440,
                    4.4);
    }
}

TEST_F(SoundWithCamSim, TalkFromTheMicrophoneReachesTheCameraAsTheSentTone) {
    const std::string id = "SOUND-TNP-000001-AACAA";
    connect(id, "Kp4Wz8Qm2Xr6Tn1");
    struct Case {
        bool aac;
        int rate;
        const char* codec;
    } cases[] = {{true, 16000, "aac"}, {false, 8000, "g726"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.codec);
        const std::string in = temp(std::string("mic-") + c.codec + ".raw");
        const auto tone = soundtest::tone(600, c.rate, c.rate * 4, 9000);
        {
            std::ofstream f(in, std::ios::binary | std::ios::trunc);
            f.write(reinterpret_cast<const char*>(tone.data()), std::streamsize(tone.size() * 2));
        }
        setenv("SDL_DISKAUDIOFILEIN", in.c_str(), 1);
        setenv("SDL_DISKAUDIOFILE", temp("unused.raw").c_str(), 1);
        ASSERT_GE(engine->startTalk(id, 0, c.aac, nullptr), 0);
        ASSERT_TRUE(omdtest::PollUntil([&] { return sim->control("talk " + id).find("\"talking\":true") != std::string::npos; }));
        CAudioCaptureDSoundThread mic;
        ASSERT_TRUE(mic.StartCapture(c.aac));
        // until the camera has decoded over a second of this talk (it starts again at a new codec)
        std::string talk;
        omdtest::PollUntil([&] {
            talk = sim->control("talk " + id);
            return talk.find(std::string("\"codec\":\"") + c.codec + "\"") != std::string::npos &&
                   jsonNumber(talk, "decodedSamples") > c.rate;
        });
        mic.StopCapture();
        engine->stopTalk(id);
        EXPECT_NE(talk.find(std::string("\"codec\":\"") + c.codec + "\""), std::string::npos) << talk;
        EXPECT_EQ(jsonNumber(talk, "decodedRate"), c.rate) << talk;
        EXPECT_GT(jsonNumber(talk, "decodedSamples"), c.rate) << talk;
        EXPECT_NEAR(jsonNumber(talk, "toneHz"), 600, 6) << talk;
        omdtest::PollUntil([&] { return sim->control("talk " + id).find("\"talking\":false") != std::string::npos; });
    }
    engine->disconnectCamera(id);
}

// Sound goes through SDL's disk driver into files under the data root.
static omdtest::TestMainSetup g_main([](omdtest::TestMainOptions& o) {
    o.beforeApp = [](const QString&) { setenv("SDL_AUDIODRIVER", "disk", 1); };
    o.makeApp = omdtest::MakeApp<QCoreApplication>;
});
