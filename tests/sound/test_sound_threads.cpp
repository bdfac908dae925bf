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
#include "tests/support/WaitFor.h"

#include <QCoreApplication>
#include <QDir>
#include <QSaveFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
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

using omdtest::WaitFor;

std::string tempFile(const std::string& name) { return (omdtest::DataRoot() + "/").toStdString() + name; }

// Frames made on demand by a generator; null once it says so.
class FakeEngine : public ISoundEngineAccess {
public:
    std::function<pbase::PBAudioFrame*(int index)> make;
    pbase::PBAudioFrame* GetAudioFrame(const std::string& id) override {
        std::unique_lock<std::mutex> lk(m);
        lastId = id;
        if (!make) return nullptr;
        pbase::PBAudioFrame* f = make(pulled);
        if (f) ++pulled;
        if (f && pulled == 6 && holdUpMs > 0) {
            lk.unlock();
            // as a busy machine may: the speaker's thread is held up on the sixth frame
            std::this_thread::sleep_for(std::chrono::milliseconds(holdUpMs));
        }
        return f;
    }
    void SendTalkAudio(int64_t, const void* pcm, int length) override {
        std::unique_lock<std::mutex> lk(m);
        sizes.push_back(length);
        auto* s = static_cast<const int16_t*>(pcm);
        talk.insert(talk.end(), s, s + length / 2);
        if (sizes.size() == 2 && holdUpMs > 0) {
            lk.unlock();
            // as a busy machine may: the microphone's thread is held up on the second chunk
            std::this_thread::sleep_for(std::chrono::milliseconds(holdUpMs));
        }
    }
    std::mutex m;
    int pulled = 0;
    std::string lastId;
    std::vector<int> sizes;
    std::vector<int16_t> talk;
    int holdUpMs = 0;  // how long the speaker's or the microphone's thread is held up once
};

pbase::PBAudioFrame* pcmFrame(const std::vector<int16_t>& samples, int rate, int channels) {
    auto* f = new pbase::PBAudioFrame("cam", samples.data(), int(samples.size() * 2), nullptr);
    f->sampleRate = rate;
    f->channels = channels;
    f->bitsPerSample = 16;
    return f;
}

// SDL's disk output into a pipe that the test reads only as far as the speaker has written:
// the device never plays a chunk before the speaker thread has written it. A device does not
// wait for its writer: one held up for three chunks hears a chunk of the lap before again, which
// on a busy machine would make what is checked the machine's pace. The pipe holds one page, so
// the device runs at most that and two of its periods (of 4096 bytes here) ahead of the reading,
// less than two chunks.
class GatedOutput {
public:
    // limit: how many bytes may be read now (the gate); read freely once open() is called.
    GatedOutput(const std::string& path, std::function<size_t()> limit) : m_path(path), m_limit(std::move(limit)) {
        ::unlink(path.c_str());
        if (::mkfifo(path.c_str(), 0600) != 0) return;
        // read-write, so that the driver's opening for writing does not wait for a reader
        m_fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        if (m_fd < 0) return;
        ::fcntl(m_fd, F_SETPIPE_SZ, 4096);
        m_thread = std::thread([this] { Run(); });
    }
    ~GatedOutput() {
        Finish();
        if (m_fd >= 0) ::close(m_fd);
        ::unlink(m_path.c_str());
    }
    bool ok() const { return m_fd >= 0; }
    void open() { m_open = true; }
    // Everything the device wrote (after the device was closed).
    std::vector<int16_t> Finish() {
        m_done = true;
        if (m_thread.joinable()) m_thread.join();
        std::vector<int16_t> pcm(m_bytes.size() / 2);
        if (!pcm.empty()) std::memcpy(pcm.data(), m_bytes.data(), pcm.size() * 2);
        return pcm;
    }

private:
    void Run() {
        char buffer[4096];
        for (;;) {
            const bool last = m_done;  // the device is closed: take what is left, then end
            size_t room = sizeof buffer;
            if (!m_open && !last) room = std::min(room, m_limit() > m_bytes.size() ? m_limit() - m_bytes.size() : 0);
            const ssize_t n = room > 0 ? ::read(m_fd, buffer, room) : 0;
            if (n > 0) {
                m_bytes.insert(m_bytes.end(), buffer, buffer + n);
                continue;
            }
            if (last) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));  // nothing to read or not yet allowed
        }
    }
    std::string m_path;
    std::function<size_t()> m_limit;
    int m_fd = -1;
    std::atomic<bool> m_open{false}, m_done{false};
    std::vector<char> m_bytes;
    std::thread m_thread;
};

class SoundThreads : public ::testing::Test {
protected:
    void SetUp() override { SetSoundEngineAccess(&engine); }
    void TearDown() override { SetSoundEngineAccess(nullptr); }
    FakeEngine engine;
};

}  // namespace

TEST_F(SoundThreads, SpeakerPlaysEachFrameAtItsOwnRateAndSilenceWhenNothingArrives) {
    // 2048 stereo frames at 32 kHz per chunk (as 16 kHz AAC decodes); 12 frames, then nothing.
    constexpr size_t kChunkBytes = 2048 * 2 * 2;
    engine.holdUpMs = 1500;  // the device would run through the buffer (256 ms) several times
    engine.make = [](int i) -> pbase::PBAudioFrame* {
        if (i >= 12) return nullptr;
        return pcmFrame(soundtest::tone(440, 32000, 2048, 8000, 2, int64_t(i) * 2048), 32000, 2);
    };
    CAudioPlayDSoundThread speaker;
    // The device may play up to two chunks short of what the speaker has written (the first
    // chunk, which primes the buffer, and the counted ones).
    GatedOutput output(tempFile("speaker.pipe"), [&] {
        const size_t written = size_t(speaker.PlayedChunks()) + 1;
        return written > 2 ? (written - 2) * kChunkBytes : 0;
    });
    ASSERT_TRUE(output.ok());
    setenv("SDL_DISKAUDIOFILE", tempFile("speaker.pipe").c_str(), 1);
    speaker.StartPlay("cam");
    // until every frame has played and several silent chunks followed. A chunk is written three
    // ahead of the one the device enters: with 9 silent chunks written, at least 5 have been played.
    EXPECT_TRUE(WaitFor([&] { return speaker.PlayedChunks() - speaker.SilentChunks() >= 11 && speaker.SilentChunks() >= 9; }));
    output.open();  // the device may run on to its end
    speaker.StopPlay();
    EXPECT_EQ(engine.lastId, "cam");
    EXPECT_EQ(speaker.CurrentFormat().sampleRate, 32000);
    EXPECT_EQ(speaker.CurrentFormat().channels, 2);
    EXPECT_EQ(speaker.CurrentChunkSize(), int(kChunkBytes));

    const auto pcm = output.Finish();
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
    // Until the new buffer's frames have been played: each silent chunk is written where the
    // device has just played, the first over the changing frame, the second over the next one.
    EXPECT_TRUE(WaitFor([&] { return speaker.CurrentFormat().sampleRate == 32000 && speaker.SilentChunks() >= 3; }));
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
    EXPECT_TRUE(WaitFor([&] {
        std::lock_guard<std::mutex> lk(engine.m);
        return engine.lastId == "two";
    }));
    // Between its asks it waits for the stop event, which ends it at once (the limit is for a
    // thread that hangs).
    const auto t0 = std::chrono::steady_clock::now();
    speaker.StopPlay();
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(omdtest::ScaledTimeout(10000)));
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
    EXPECT_TRUE(WaitFor([&] { return !speaker.isRunning(); })) << "it gave up instead of retrying";
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // a second report would come in this while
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
    EXPECT_TRUE(WaitFor([&] { return speaker.PlayedChunks() >= 2; }));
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

// The microphone's input is a pipe that the test fills a chunk at a time, never more than three
// chunks ahead of what was handed over. A device does not wait for its reader: one held up for
// longer than the buffer (four chunks) loses sound, which on a busy machine would make what is
// checked here the machine's pace. Here the reader is held up for longer than that.
TEST_F(SoundThreads, MicrophoneHandsOverExactChunksOfTheInput) {
    struct Case {
        bool wideband;
        int rate, chunk;
    } cases[] = {{false, 8000, 320}, {true, 16000, 2048}};
    constexpr size_t kChunksFed = 8;  // whole device periods of both rates
    engine.holdUpMs = 300;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        const std::string in = tempFile("mic.pipe");
        ::unlink(in.c_str());
        ASSERT_EQ(::mkfifo(in.c_str(), 0600), 0);
        // read-write, so that the driver's opening for reading does not wait for a writer
        const int input = ::open(in.c_str(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(input, 0);
        const auto tone = soundtest::tone(440, c.rate, int(kChunksFed) * c.chunk / 2, 8000);
        const auto* bytes = reinterpret_cast<const char*>(tone.data());
        const size_t total = tone.size() * 2;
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
        size_t fed = 0;
        EXPECT_TRUE(WaitFor([&] {
            size_t handed;
            {
                std::lock_guard<std::mutex> lk(engine.m);
                handed = engine.sizes.size();
            }
            const size_t allowed = std::min(total, (handed + 3) * size_t(c.chunk));
            while (fed < allowed) {
                const ssize_t n = ::write(input, bytes + fed, allowed - fed);
                if (n <= 0) return true;  // the checks below tell
                fed += size_t(n);
            }
            return handed >= kChunksFed;
        }));
        ::close(input);  // the end of the input: silence from here on
        mic.StopCapture();
        ::unlink(in.c_str());
        std::lock_guard<std::mutex> lk(engine.m);
        ASSERT_GE(engine.sizes.size(), kChunksFed);
        for (int s : engine.sizes) EXPECT_EQ(s, c.chunk);
        // The chunks follow one another: the captured stream is the input, then silence.
        ASSERT_GE(engine.talk.size(), tone.size());
        EXPECT_TRUE(std::equal(tone.begin(), tone.end(), engine.talk.begin()));
        EXPECT_TRUE(std::all_of(engine.talk.begin() + std::ptrdiff_t(tone.size()), engine.talk.end(),
                                [](int16_t v) { return v == 0; }));
        EXPECT_NEAR(soundtest::frequency(engine.talk.data(), tone.size(), c.rate), 440, 4.4);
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
