// The media player on real files made at test time: playing to the end at rates 1 and 2, the
// picture timing on a player clock the test moves (pictures in turn at their times, late ones
// dropped), pause, resume and seek, the sound through SDL's disk driver, error reports, refused
// URLs, closing while a server stalls, and that nothing is left running.
#include "MediaPlayerChecks.h"

#include <gtest/gtest.h>

#include "pbase/media/PlayerState.h"
#include "tests/support/PcmMeasure.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <thread>

using namespace playertest;
using pbase::VQPlayView;
using Ms = std::chrono::milliseconds;

namespace {

std::string g_dir;
std::string g_fixture;  // 20 s, 1280x720, 30 fps, a key picture every 2 s, a 1000 Hz tone
std::string g_steps;    // 2 s, 320x240, 25 fps (a picture each 40 ms), a key picture each second, no sound
std::string g_keySteps; // the same with every picture a key picture

constexpr double kFrame = 0.04;    // the time of one picture of g_steps
constexpr int kStepPictures = 50;  // its pictures

class MediaPlayerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        g_dir = tempDir();
        g_fixture = g_dir + "/clip.mp4";
        ASSERT_TRUE(makeFixture(g_fixture, FixtureSpec{}));
        FixtureSpec steps;
        steps.seconds = 2;
        steps.width = 320;
        steps.height = 240;
        steps.fps = 25;
        steps.keyInterval = 25;
        steps.sound = false;
        g_steps = g_dir + "/steps.mp4";
        ASSERT_TRUE(makeFixture(g_steps, steps));
        steps.keyInterval = 1;
        g_keySteps = g_dir + "/key-steps.mp4";
        ASSERT_TRUE(makeFixture(g_keySteps, steps));
    }
    static void TearDownTestSuite() { std::filesystem::remove_all(g_dir); }
    void SetUp() override { VQPlayView::setPlayViewHandler(&handler); }

    static double seconds(std::chrono::steady_clock::duration d) {
        return std::chrono::duration<double>(d).count();
    }

    RecordingHandler handler;
};

// Picture n of g_steps has been decoded and queued to be shown (not dropped).
bool queued(const std::vector<DecodedPicture>& decoded, int n) {
    return std::any_of(decoded.begin(), decoded.end(), [n](const DecodedPicture& d) {
        return !d.droppedLate && std::fabs(d.pts - n * kFrame) < 1e-6;
    });
}

bool shownPicture(const std::vector<ShownPicture>& shown, int n) {
    return std::any_of(shown.begin(), shown.end(), [n](const ShownPicture& s) { return std::fabs(s.pts - n * kFrame) < 1e-6; });
}

TEST_F(MediaPlayerTest, PlaysAFileToItsEndAtRatesOneAndTwo) {
    for (float rate : {1.0f, 2.0f}) {
        SCOPED_TRACE(rate);
        PictureLog log;
        RecordingHandler h;
        VQPlayView::setPlayViewHandler(&h);
        VQPlayView view(g_fixture.c_str());
        ASSERT_TRUE(view.start(rate));
        playsWholeClipToItsEnd(view, h, log);
    }
}

// The clock stands still between the test's moves, and each move waits until the player has
// decoded the picture that comes due, so what is shown depends on the clock alone. A move that
// falls while the decoder works counts as its work: on a busy machine, moves fall there often
// enough that the decoder is judged too slow for the rate and takes key pictures only. Every
// picture of the clip is a key picture, so that it still gives every one.
TEST_F(MediaPlayerTest, PicturesAreShownInTurnAtTheirTimesOnTheMasterClockAtTheRate) {
    for (float rate : {1.0f, 2.0f}) {
        SCOPED_TRACE(rate);
        const double t0 = 1000.0;
        ManualPlayerClock clock(t0);
        PictureLog log;
        RecordingHandler h;
        VQPlayView::setPlayViewHandler(&h);
        VQPlayView view(g_keySteps.c_str());
        ASSERT_TRUE(view.start(rate));
        // The first picture is shown at once and starts the master clock at 0.
        ASSERT_TRUE(log.waitShown(0.0, kHangMs));
        for (int n = 1; n < kStepPictures; ++n) {
            ASSERT_TRUE(log.waitFor([n](const auto&, const auto& decoded) { return queued(decoded, n); }, kHangMs)) << n;
            // Half a picture's time after picture n is due (the rate runs the master clock faster).
            clock.set(t0 + (n + 0.5) * kFrame / rate);
            ASSERT_TRUE(log.waitShown(n * kFrame - 1e-6, kHangMs)) << n;
        }
        // The last picture shown ends the input.
        ASSERT_TRUE(h.waitEnded(kHangMs));
        const std::vector<ShownPicture> shown = log.shown();
        ASSERT_EQ(shown.size(), size_t(kStepPictures));
        for (int n = 0; n < kStepPictures; ++n) {
            SCOPED_TRACE(n);
            EXPECT_NEAR(shown[size_t(n)].pts, n * kFrame, 1e-6);
            // The master clock runs at the rate from the first picture on ...
            EXPECT_NEAR(shown[size_t(n)].master, (shown[size_t(n)].clock - t0) * rate, 1e-6);
            // ... and each picture is shown once it is due, before the next one is.
            EXPECT_GE(shown[size_t(n)].master, shown[size_t(n)].pts - 1e-6);
            EXPECT_LT(shown[size_t(n)].master, shown[size_t(n)].pts + kFrame);
        }
        view.stop();
        std::lock_guard<std::mutex> lock(h.m);
        EXPECT_EQ(h.ends, 1);
        EXPECT_TRUE(h.errors.empty());
        EXPECT_EQ(h.frames, kStepPictures);
        // Without sound the position is the master clock at each picture: here the clip's end.
        EXPECT_NEAR(h.lastPositionMs, (kStepPictures - 0.5) * kFrame * 1000, 1e-3);
        EXPECT_EQ(h.lastDurationMs, 2000);
    }
}

TEST_F(MediaPlayerTest, LatePicturesAreDroppedByTheRule) {
    const double t0 = 1000.0;
    ManualPlayerClock clock(t0);
    PictureLog log;
    VQPlayView view(g_steps.c_str());
    ASSERT_TRUE(view.start(1.0f));
    ASSERT_TRUE(log.waitShown(0.0, kHangMs));
    ASSERT_TRUE(log.waitFor([](const auto&, const auto& decoded) { return queued(decoded, 4); }, kHangMs));

    // Pictures 1 and 2 are due together (picture 3 not yet): 1 is dropped unseen, 2 is shown.
    clock.set(t0 + 2.5 * kFrame);
    ASSERT_TRUE(log.waitShown(2 * kFrame - 1e-6, kHangMs));
    EXPECT_EQ(log.shownTimes(), (std::vector<double>{0.0, 2 * kFrame}));

    // The clock leaps 1.5 s: the pictures the player holds already are shown at once, and those
    // it decodes after their time are dropped before they are converted. Picture 41 is the first
    // the master clock has not passed.
    ASSERT_TRUE(log.waitFor([](const auto&, const auto& decoded) { return queued(decoded, 6); }, kHangMs));
    const size_t decodedBeforeLeap = log.decoded().size();
    const double leap = 40.5 * kFrame;
    clock.set(t0 + leap);
    ASSERT_TRUE(log.waitFor([&](const auto& shown, const auto& decoded) {
        if (!queued(decoded, 41)) return false;
        for (const DecodedPicture& d : decoded)
            if (!d.droppedLate && d.pts > 2.5 * kFrame && d.pts < leap && !shownPicture(shown, int(std::lround(d.pts / kFrame))))
                return false;
        return true;
    }, kHangMs));
    const std::vector<ShownPicture> caughtUp = log.shown();
    const std::vector<DecodedPicture> decoded = log.decoded();
    int droppedLate = 0;
    for (size_t i = decodedBeforeLeap; i < decoded.size(); ++i) {
        if (!decoded[i].droppedLate) continue;
        ++droppedLate;
        EXPECT_LT(decoded[i].pts, leap) << "dropped before its time";
        EXPECT_FALSE(shownPicture(caughtUp, int(std::lround(decoded[i].pts / kFrame)))) << decoded[i].pts;
    }
    EXPECT_GT(droppedLate, 0);
    // shown at once, the clock standing
    for (const ShownPicture& p : caughtUp) EXPECT_TRUE(p.pts < 2.5 * kFrame || p.clock == t0 + leap) << p.pts;

    // Past the end: the player goes on to its end report, the pictures still in their order.
    clock.set(t0 + 3.0);
    ASSERT_TRUE(handler.waitEnded(kHangMs));
    view.stop();
    EXPECT_TRUE(risesStrictly(log.shownTimes()));
    EXPECT_FALSE(shownPicture(log.shown(), 1));
    std::lock_guard<std::mutex> lock(handler.m);
    EXPECT_TRUE(handler.errors.empty());
}

TEST_F(MediaPlayerTest, PausesResumesAndSeeksWithinAKeyInterval) {
    PictureLog log;
    VQPlayView view(g_fixture.c_str());
    ASSERT_TRUE(view.start(1.0f));
    view.setMute(128);
    ASSERT_TRUE(handler.waitPosition(1500, kHangMs));

    // A seek while paused (it follows the pause in the player's order) shows the one picture
    // where it lands, a key picture, and the player stays paused.
    view.pause();
    view.seek(6);
    ASSERT_TRUE(log.waitShown(6.0 - 1e-6, kHangMs));
    EXPECT_NEAR(log.shownTimes().back(), 6.0, 1e-6);
    const int framesPaused = handler.frameCount();
    const double positionPaused = handler.position();
    std::this_thread::sleep_for(Ms(1000));  // nothing must be shown or played while paused
    EXPECT_EQ(handler.frameCount(), framesPaused);
    EXPECT_NEAR(handler.position(), positionPaused, 50);

    view.play();  // toggles back to playing
    EXPECT_TRUE(handler.waitPosition(6500, kHangMs));

    // A seek back while playing lands on the key picture at most one key interval (2 s) before
    // the target: the first picture decoded behind the last one. The pictures shown go on from
    // there.
    const size_t shownBefore = log.shown().size();
    const size_t decodedBefore = log.decoded().size();
    view.seek(3);
    size_t shownLanding = 0, decodedLanding = 0;
    ASSERT_TRUE(log.waitFor([&](const auto& shown, const auto& decoded) {
        shownLanding = decodedLanding = 0;
        for (size_t i = std::max<size_t>(decodedBefore, 1); i < decoded.size() && !decodedLanding; ++i)
            if (decoded[i].pts < decoded[i - 1].pts) decodedLanding = i;
        for (size_t i = std::max<size_t>(shownBefore, 1); i < shown.size() && !shownLanding; ++i)
            if (shown[i].pts < shown[i - 1].pts) shownLanding = i;
        return decodedLanding && shownLanding && shown.back().pts >= shown[shownLanding].pts + 0.5;
    }, kHangMs));
    view.stop();
    const double landing = log.decoded()[decodedLanding].pts;
    EXPECT_LE(landing, 3.0 + 1e-6);
    EXPECT_GE(landing, 3.0 - 2.0 - 1e-6);
    const std::vector<double> times = log.shownTimes();
    EXPECT_TRUE(risesStrictly(std::vector<double>(times.begin(), times.begin() + long(shownLanding))));
    EXPECT_TRUE(risesStrictly(std::vector<double>(times.begin() + long(shownLanding), times.end())));
    EXPECT_GE(times[shownLanding], landing);
    std::lock_guard<std::mutex> lock(handler.m);
    EXPECT_EQ(handler.ends, 0);
    EXPECT_TRUE(handler.errors.empty());
}

TEST_F(MediaPlayerTest, TheLatestOfTwoQuickSeeksIsTheOneDone) {
    // A click on a slider's groove first pages the slider, then moves it to the click: two seeks
    // in a row, of which the second must win.
    PictureLog log;
    VQPlayView view(g_fixture.c_str());
    ASSERT_TRUE(view.start(1.0f));
    ASSERT_TRUE(handler.waitPosition(300, kHangMs));
    const size_t shownBefore = log.shown().size();
    view.seek(5);
    view.seek(15);
    double first = -1;
    ASSERT_TRUE(log.waitFor([&](const auto& shown, const auto&) {
        for (size_t i = shownBefore; i < shown.size(); ++i)
            if (shown[i].pts > 3.0) {
                first = shown[i].pts;
                return true;
            }
        return false;
    }, kHangMs));
    view.stop();
    // the first picture after the seeks is within a key interval (2 s) before the second target
    EXPECT_LE(first, 15.0 + 1e-6);
    EXPECT_GE(first, 13.0 - 1e-6);
}

TEST_F(MediaPlayerTest, ASeekAfterTheEndPlaysOnAndReportsTheEndAgain) {
    VQPlayView view(g_fixture.c_str());
    view.setStartTime(17);
    ASSERT_TRUE(view.start(2.0f));
    ASSERT_TRUE(handler.waitEnded(kHangMs));
    view.seek(18);
    ASSERT_TRUE(handler.waitFor([this] { return handler.ends == 2; }, kHangMs));
    view.stop();
    EXPECT_TRUE(handler.errors.empty());
}

TEST_F(MediaPlayerTest, SoundThroughTheDiskDriverCarriesTheTone) {
    const std::string out = g_dir + "/sound.raw";
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", out.c_str(), 1);
    {
        VQPlayView view(g_fixture.c_str());
        ASSERT_TRUE(view.start(1.0f));
        view.setMute(128);
        ASSERT_TRUE(handler.waitPosition(3000, kHangMs));
        view.stop();
    }
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    const std::vector<int16_t> pcm = soundtest::readPcm(out);
    ASSERT_GT(pcm.size(), 48000u);  // the fixture's sound is mono at 48 kHz
    size_t first = 0;
    while (first < pcm.size() && pcm[first] == 0) ++first;
    ASSERT_GT(pcm.size(), first + 48000);
    // The pitch before the drift correction may start (it may stretch the sound by up to 10 percent
    // later to follow the master clock), over the stretches of sound (a busy machine leaves gaps
    // of silence where the sound came late), then the loudness of the rest.
    const size_t from = first + 960, to = first + 19200;
    EXPECT_NEAR(soundtest::frequencyOfSound(pcm.data() + from, to - from, 48000), 1000.0, 3.0);
    std::vector<int16_t> sound;  // without the runs of silence
    for (size_t i = from; i < pcm.size();) {
        size_t end = i;
        while (end < pcm.size() && pcm[end] == 0) ++end;
        if (end - i < 64) sound.insert(sound.end(), pcm.begin() + long(i), pcm.begin() + long(end));
        for (i = end; i < pcm.size() && pcm[i] != 0; ++i) sound.push_back(pcm[i]);
    }
    EXPECT_GT(soundtest::rms(sound.data(), sound.size()), 1000.0);
}

TEST_F(MediaPlayerTest, BrokenInputsAndRefusedUrlsGiveExactlyOneError) {
    const std::string cut = g_dir + "/cut.mp4";  // the index is whole, the data ends after ~5 s
    ASSERT_TRUE(truncateCopy(g_fixture, cut, 0.25));
    const std::string plain = g_dir + "/plain.mp4";  // the index sits at the end and is cut off
    FixtureSpec spec;
    spec.seconds = 4;
    spec.width = 320;
    spec.height = 240;
    spec.faststart = false;
    ASSERT_TRUE(makeFixture(g_dir + "/whole.mp4", spec));
    ASSERT_TRUE(truncateCopy(g_dir + "/whole.mp4", plain, 0.5));
    const std::string listing = g_dir + "/far.m3u8";  // a playlist naming a segment off this host
    FILE* f = std::fopen(listing.c_str(), "w");
    ASSERT_TRUE(f);
    std::fputs("#EXTM3U\n#EXT-X-TARGETDURATION:2\n#EXTINF:2.0,\nhttp://192.0.2.1/seg0.ts\n#EXT-X-ENDLIST\n", f);
    std::fclose(f);

    struct Case {
        std::string url;
        int code;
    };
    const std::vector<Case> cases = {
        {cut, 2},
        {plain, 1},
        {g_dir + "/missing.mp4", 1},
        {"ftp://127.0.0.1/clip.mp4", 1},
        {"http://192.0.2.1/clip.m3u8", 1},
        {"rtsp://127.0.0.1/live", 1},
        {"concat:" + g_fixture + "|" + g_fixture, 1},
        {"pipe:0", 1},
        {listing, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        RecordingHandler h;
        VQPlayView::setPlayViewHandler(&h);
        VQPlayView view(c.url.c_str());
        ASSERT_TRUE(view.start(1.0f));
        ASSERT_TRUE(h.waitEnded(kHangMs));
        std::this_thread::sleep_for(Ms(500));  // nothing must come after the error report
        view.stop();
        std::lock_guard<std::mutex> lock(h.m);
        EXPECT_EQ(h.errors, std::vector<int>{c.code});
        EXPECT_EQ(h.ends, 0);
    }
}

TEST(MediaPlayerUrls, OnlyLocalFilesHttpsAndLoopbackHttpArePlayable) {
    struct Case {
        const char* url;
        bool playable;
    };
    const Case cases[] = {
        {"/tmp/clip.mp4", true},
        {"clip.mp4", true},
        {"file:/tmp/clip.mp4", true},
        {"file:///tmp/clip.mp4", true},
        {"https://storage.example.com/a/b.m3u8?x=1", true},
        {"http://127.0.0.1:8080/hls/index.m3u8", true},
        {"http://localhost/a.m3u8", true},
        {"http://[::1]:9000/a.m3u8", true},
        {"HTTP://127.0.0.2/a.ts", true},
        {"crypto+http://127.0.0.1/seg.ts", true},
        {"http://192.168.1.10/a.m3u8", false},
        {"http://user@evil.example.com/a.m3u8", false},
        {"http://127.0.0.1.evil.example.com/a", false},
        {"crypto+http://10.0.0.1/seg.ts", false},
        {"ftp://127.0.0.1/a", false},
        {"udp://127.0.0.1:1234", false},
        {"rtmp://127.0.0.1/live", false},
        {"pipe:0", false},
        {"data:video/mp4;base64,AAAA", false},
        {"subfile,,start,0,end,0,,:/tmp/a", false},
        {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(pbase::player::isPlayableUrl(c.url), c.playable) << c.url;
}

// A loopback server that takes a request and never answers.
class StallingServer {
public:
    StallingServer() {
        m_fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        socklen_t len = sizeof addr;
        getsockname(m_fd, reinterpret_cast<sockaddr*>(&addr), &len);
        m_port = ntohs(addr.sin_port);
        listen(m_fd, 4);
    }
    ~StallingServer() {
        if (m_client >= 0) close(m_client);
        shutdown(m_fd, SHUT_RDWR);
        close(m_fd);
    }
    int port() const { return m_port; }
    // Waits until a client has connected and sent the start of its request.
    bool waitRequest(int timeoutMs) {
        pollfd listening{m_fd, POLLIN, 0};
        if (poll(&listening, 1, timeoutMs) <= 0) return false;
        m_client = accept(m_fd, nullptr, nullptr);
        pollfd client{m_client, POLLIN, 0};
        char buffer[4096];
        return m_client >= 0 && poll(&client, 1, timeoutMs) > 0 && recv(m_client, buffer, sizeof buffer, 0) > 0;
    }

private:
    int m_fd = -1;
    int m_client = -1;
    int m_port = 0;
};

TEST_F(MediaPlayerTest, ClosingWhileTheServerStallsDoesNotWaitForIt) {
    StallingServer server;
    const std::string url = "http://127.0.0.1:" + std::to_string(server.port()) + "/hls/index.m3u8";
    VQPlayView view(url.c_str());
    ASSERT_TRUE(view.start(1.0f));
    ASSERT_TRUE(server.waitRequest(kHangMs));
    const auto t0 = std::chrono::steady_clock::now();
    view.stop();
    // The server would hold the player for ever: a close that waited for it would hang.
    EXPECT_LT(seconds(std::chrono::steady_clock::now() - t0), kHangMs / 1000.0);
    std::lock_guard<std::mutex> lock(handler.m);
    EXPECT_TRUE(handler.errors.empty());  // closing is no failure of the input
    EXPECT_EQ(handler.opened, 0);
}

// The first picture comes out as soon as its key packet is decoded: the decoder's frame threads,
// which give no picture before each holds a packet, are not waited for; their own copy of that
// picture is not shown again. Only the key packet reaches the video decoder first here.
TEST_F(MediaPlayerTest, TheFirstPictureNeedsNoPacketAfterItsOwn) {
    using namespace pbase::player;
    PictureLog log;
    auto* s = new PlayerState;
    ASSERT_TRUE(s->pictq.init(&s->videoq, kPictureRingSize, true, kPictureWriterBatch));
    s->vidclk.init(s->videoq.serialPtr(), 1.0);
    s->extclk.init(nullptr, 1.0);
    ASSERT_EQ(avformat_open_input(&s->input, g_fixture.c_str(), nullptr, nullptr), 0);
    ASSERT_GE(avformat_find_stream_info(s->input, nullptr), 0);
    const int video = av_find_best_stream(s->input, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    ASSERT_GE(video, 0);
    ASSERT_EQ(openStream(s, video), 0);
    AVPacket* packet = av_packet_alloc();
    // the packets of the video from its first key packet on, given one at a time
    bool fromKey = false;
    auto giveNext = [&] {
        while (av_read_frame(s->input, packet) >= 0) {
            fromKey = fromKey || (packet->stream_index == video && (packet->flags & AV_PKT_FLAG_KEY));
            if (packet->stream_index == video && fromKey) {
                const bool put = s->videoq.put(packet);
                if (!put) av_packet_unref(packet);
                return put;
            }
            av_packet_unref(packet);
        }
        return false;
    };
    ASSERT_TRUE(giveNext());
    EXPECT_TRUE(log.waitFor([](const auto&, const auto& decoded) { return !decoded.empty(); }, 30000))
        << "no picture from the first key packet alone";
    // the following pictures come each once, in turn, the first not again
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(giveNext());
    s->videoq.putEmpty(video);  // the end: the decoder gives what it holds
    EXPECT_TRUE(log.waitFor([](const auto&, const auto& decoded) { return decoded.size() >= 4; }, 30000));
    omdtest::Pump(100);  // checks that no fifth picture (a second copy of one) comes meanwhile
    std::vector<double> times;
    for (const DecodedPicture& d : log.decoded()) times.push_back(d.pts);
    EXPECT_EQ(times.size(), 4u);
    EXPECT_TRUE(risesStrictly(times));
    closeStream(s, video);
    av_packet_free(&packet);
    avformat_close_input(&s->input);
    s->pictq.destroy();
    sws_freeContext(s->sws);
    delete s;
}

TEST_F(MediaPlayerTest, StopJoinsEveryThreadAndClearsTheHandler) {
    PictureLog log;
    const int before = threadCount();
    {
        VQPlayView view(g_fixture.c_str());
        ASSERT_TRUE(view.start(1.0f));
        ASSERT_TRUE(handler.waitFor([this] { return handler.frames > 5; }, kHangMs));
        EXPECT_GE(threadCount(), before + 5);  // read, event loop, two decoders, SDL's sound
        view.stop();
        EXPECT_FALSE(view.isOpen());
        const int framesAtStop = handler.frameCount();
        // after stop the handler is cleared: a new start shows pictures without reports
        const size_t shownAtStop = log.shown().size();
        ASSERT_TRUE(view.start(1.0f));
        ASSERT_TRUE(log.waitFor([&](const auto& shown, const auto&) { return shown.size() >= shownAtStop + 3; }, kHangMs));
        view.stop();
        EXPECT_EQ(handler.frameCount(), framesAtStop);
    }
    EXPECT_EQ(settledThreadCount(before), before);
}

}  // namespace
