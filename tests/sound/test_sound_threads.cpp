// Speaker and microphone threads over SDL's disk driver: what the speaker writes is the
// camera's sound at its own rate (silence where nothing arrived, the buffer rebuilt on a format
// change), and the microphone hands over exact chunks of what the input file holds.
#include "app/paths/DataPaths.h"
#include "camera/sound/AudioCaptureDSoundThread.h"
#include "camera/sound/AudioPlayDSoundThread.h"
#include "camera/sound/SoundEngineAccess.h"
#include "logdll/VQLog.h"
#include "pbase/PBAudioFrame.h"
#include "tests/sound/SoundTestSupport.h"
#include "tests/support/TestMain.h"

#include <QCoreApplication>
#include <QDir>
#include <QSaveFile>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <thread>

namespace {


std::string tempFile(const std::string& name) { return (omdtest::DataRoot() + "/").toStdString() + name; }

// Frames made on demand by a generator; null once it says so.
class FakeEngine : public ISoundEngineAccess {
public:
    std::function<pbase::PBAudioFrame*(int index)> make;
    pbase::PBAudioFrame* GetAudioFrame(const std::string& id) override {
        std::lock_guard<std::mutex> lk(m);
        lastId = id;
        if (!make) return nullptr;
        pbase::PBAudioFrame* f = make(pulled);
        if (f) ++pulled;
        return f;
    }
    void SendTalkAudio(int64_t, const void* pcm, int length) override {
        std::lock_guard<std::mutex> lk(m);
        sizes.push_back(length);
        auto* s = static_cast<const int16_t*>(pcm);
        talk.insert(talk.end(), s, s + length / 2);
    }
    std::mutex m;
    int pulled = 0;
    std::string lastId;
    std::vector<int> sizes;
    std::vector<int16_t> talk;
};

pbase::PBAudioFrame* pcmFrame(const std::vector<int16_t>& samples, int rate, int channels) {
    auto* f = new pbase::PBAudioFrame("cam", samples.data(), int(samples.size() * 2), nullptr);
    f->sampleRate = rate;
    f->channels = channels;
    f->bitsPerSample = 16;
    return f;
}

class SoundThreads : public ::testing::Test {
protected:
    void SetUp() override { SetSoundEngineAccess(&engine); }
    void TearDown() override { SetSoundEngineAccess(nullptr); }
    FakeEngine engine;
};

}  // namespace

TEST_F(SoundThreads, SpeakerPlaysEachFrameAtItsOwnRateAndSilenceWhenNothingArrives) {
    const std::string out = tempFile("speaker.raw");
    setenv("SDL_DISKAUDIOFILE", out.c_str(), 1);
    // 2048 stereo frames at 32 kHz per chunk (as 16 kHz AAC decodes); 12 frames, then nothing.
    engine.make = [](int i) -> pbase::PBAudioFrame* {
        if (i >= 12) return nullptr;
        return pcmFrame(soundtest::tone(440, 32000, 2048, 8000, 2, int64_t(i) * 2048), 32000, 2);
    };
    CAudioPlayDSoundThread speaker;
    speaker.StartPlay("cam");
    // until every frame has played and several silent chunks followed (slow machines take longer).
    // A chunk is written three ahead of the one the device enters: with 9 silent chunks
    // written, at least 5 have been played.
    for (int i = 0; i < 1000 && !(speaker.PlayedChunks() - speaker.SilentChunks() >= 11 && speaker.SilentChunks() >= 9);
         ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    speaker.StopPlay();
    EXPECT_EQ(engine.lastId, "cam");
    EXPECT_EQ(speaker.CurrentFormat().sampleRate, 32000);
    EXPECT_EQ(speaker.CurrentFormat().channels, 2);
    EXPECT_EQ(speaker.CurrentChunkSize(), 2048 * 2 * 2);

    const auto pcm = soundtest::readPcm(out);
    ASSERT_GT(pcm.size(), size_t(12 * 2048 * 2));
    // The tone part: from the first sound to the last.
    size_t first = 0, last = pcm.size();
    while (first < pcm.size() && pcm[first] == 0) ++first;
    while (last > first && pcm[last - 1] == 0) --last;
    const size_t frames = (last - first) / 2;
    EXPECT_NEAR(double(frames), 12 * 2048, 2048 + 1) << "each frame played once";
    EXPECT_NEAR(soundtest::frequency(pcm.data() + first, frames, 32000, 2, 0), 440, 4.4);
    EXPECT_NEAR(soundtest::frequency(pcm.data() + first, frames, 32000, 2, 1), 440, 4.4);
    // After the frames ran out only silence was written (no stale chunk played again).
    EXPECT_GE(pcm.size() - last, size_t(4 * 2048 * 2));
    EXPECT_GE(speaker.SilentChunks(), 4);
    EXPECT_EQ(speaker.PlayedChunks() - speaker.SilentChunks(), 11) << "the first frame primes the buffer";
}

TEST_F(SoundThreads, SpeakerRebuildsForANewFormatAndPlaysTheChangingFrameFirst) {
    const std::string out = tempFile("change.raw");
    setenv("SDL_DISKAUDIOFILE", out.c_str(), 1);
    engine.make = [](int i) -> pbase::PBAudioFrame* {
        if (i < 4) return pcmFrame(std::vector<int16_t>(1024, 1000), 16000, 1);
        if (i == 4) return pcmFrame(std::vector<int16_t>(4096, 3000), 32000, 2);  // the changing frame
        if (i < 8) return pcmFrame(std::vector<int16_t>(4096, 2000), 32000, 2);
        return nullptr;
    };
    CAudioPlayDSoundThread speaker;
    speaker.StartPlay("cam");
    for (int i = 0; i < 200 && speaker.CurrentFormat().sampleRate != 32000; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    speaker.StopPlay();
    ASSERT_EQ(speaker.CurrentFormat().sampleRate, 32000);
    // The output was reopened for the new format: its first sound is the changing frame.
    const auto pcm = soundtest::readPcm(out);
    size_t first = 0;
    while (first < pcm.size() && pcm[first] == 0) ++first;
    ASSERT_LT(first + 4096 + 4096, pcm.size());
    EXPECT_EQ(pcm[first], 3000);
    EXPECT_EQ(pcm[first + 4095], 3000);
    EXPECT_EQ(pcm[first + 4096], 2000);
}

TEST_F(SoundThreads, SpeakerWithoutFramesKeepsAskingAndStopsPromptly) {
    CAudioPlayDSoundThread speaker;
    speaker.StartPlay("one");
    speaker.StartPlay("two");  // running: only the id changes
    std::this_thread::sleep_for(std::chrono::milliseconds(120));
    const auto t0 = std::chrono::steady_clock::now();
    speaker.StopPlay();
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(500));
    EXPECT_EQ(engine.lastId, "two");
    EXPECT_FALSE(speaker.isRunning());
}

TEST_F(SoundThreads, SpeakerWithoutAnOutputDeviceReportsOnceAndEnds) {
    // A driver that does not exist: the audio subsystem cannot start, as on a machine without
    // sound output.
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    engine.make = [](int i) -> pbase::PBAudioFrame* {
        return pcmFrame(std::vector<int16_t>(1024, int16_t(i)), 16000, 1);
    };
    std::atomic<int> reports{0};
    std::string reported;
    CAudioPlayDSoundThread speaker;
    QObject::connect(
        &speaker, &CAudioPlayDSoundThread::signal_OutputUnavailable, &speaker,
        [&](QString id) {
            reported = id.toStdString();
            ++reports;
        },
        Qt::DirectConnection);
    speaker.StartPlay("cam");
    for (int i = 0; i < 500 && speaker.isRunning(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(speaker.isRunning()) << "it gave up instead of retrying";
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(reports.load(), 1);
    EXPECT_EQ(reported, "cam");
    EXPECT_EQ(speaker.PlayedChunks(), 0);
    speaker.StopPlay();
    // One line in the sound log, however long the view stays open.
    std::ifstream log(tempFile("logs/sound.log"));
    const std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    size_t lines = 0;
    for (size_t at = text.find("output device cannot be opened"); at != std::string::npos;
         at = text.find("output device cannot be opened", at + 1))
        ++lines;
    EXPECT_EQ(lines, 1u) << text;

    // With a driver again, the next start plays.
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", tempFile("after.raw").c_str(), 1);
    speaker.StartPlay("cam");
    for (int i = 0; i < 500 && speaker.PlayedChunks() < 2; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    speaker.StopPlay();
    EXPECT_GE(speaker.PlayedChunks(), 2);
    EXPECT_EQ(reports.load(), 1);
}

TEST(CaptureDevice, ChosenByNameElseTheFirst) {
    const std::vector<dsound::CaptureDeviceInfo> devices = {{"Built-in", false}, {"USB headset", false}};
    EXPECT_EQ(CAudioCaptureDSoundThread::ChooseCaptureDevice(devices, "USB headset"), 1);
    EXPECT_EQ(CAudioCaptureDSoundThread::ChooseCaptureDevice(devices, "usb headset"), 0);
    EXPECT_EQ(CAudioCaptureDSoundThread::ChooseCaptureDevice(devices, "Gone"), 0);
    EXPECT_EQ(CAudioCaptureDSoundThread::ChooseCaptureDevice(devices, ""), 0);
    EXPECT_EQ(CAudioCaptureDSoundThread::ChooseCaptureDevice({}, "Built-in"), -1);
}

TEST_F(SoundThreads, MicrophoneHandsOverExactChunksOfTheInput) {
    struct Case {
        bool wideband;
        int rate, chunk;
    } cases[] = {{false, 8000, 320}, {true, 16000, 2048}};
    for (const Case& c : cases) {
        const std::string in = tempFile("mic.raw");
        const auto tone = soundtest::tone(440, c.rate, c.rate * 2, 8000);
        {
            std::ofstream f(in, std::ios::binary | std::ios::trunc);
            f.write(reinterpret_cast<const char*>(tone.data()), std::streamsize(tone.size() * 2));
        }
        setenv("SDL_DISKAUDIOFILEIN", in.c_str(), 1);
        setenv("SDL_DISKAUDIOFILE", tempFile("unused.raw").c_str(), 1);
        {
            std::lock_guard<std::mutex> lk(engine.m);
            engine.sizes.clear();
            engine.talk.clear();
        }
        CAudioCaptureDSoundThread mic;
        ASSERT_TRUE(mic.StartCapture(c.wideband));
        EXPECT_EQ(mic.ChunkSize(), c.chunk);
        for (int i = 0; i < 500; ++i) {  // at least four chunks, however slow the machine
            {
                std::lock_guard<std::mutex> lk(engine.m);
                if (engine.sizes.size() >= 6) break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        mic.StopCapture();
        std::lock_guard<std::mutex> lk(engine.m);
        ASSERT_GE(engine.sizes.size(), size_t(4));
        for (int s : engine.sizes) EXPECT_EQ(s, c.chunk);
        EXPECT_NEAR(soundtest::frequency(engine.talk, c.rate), 440, 4.4) << c.rate;
        // The chunks follow one another: the captured stream is the start of the file.
        ASSERT_LE(engine.talk.size(), tone.size());
        EXPECT_TRUE(std::equal(engine.talk.begin(), engine.talk.end(), tone.begin())) << c.rate;
    }
}

// Sound goes through SDL's disk driver into files under the data root; warnings reach the
// per-module logs in its logs folder.
static omdtest::TestMainSetup g_main([](omdtest::TestMainOptions& o) {
    o.beforeApp = [](const QString&) { setenv("SDL_AUDIODRIVER", "disk", 1); };
    o.makeApp = omdtest::MakeApp<QCoreApplication>;
    o.afterApp = [] {
        const std::string exeDir = QCoreApplication::applicationDirPath().toStdString();
        QDir().mkpath(QString::fromStdString(exeDir + "/set"));
        // replaced in one step: another copy of this program may be reading it right now
        QSaveFile config(QString::fromStdString(exeDir + "/set/config.ini"));
        if (config.open(QIODevice::WriteOnly)) {
            config.write("[Config]\nLogLevel=waring\nLogDifferent=1\n");
            config.commit();
        }
        QDir().mkpath(omdtest::DataRoot() + "/logs");
        LogInit((omdtest::DataRoot() + "/logs/").toStdWString());
    };
});
