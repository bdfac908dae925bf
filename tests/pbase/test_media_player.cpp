// The media player on real files made at test time: playing to the end at rates 1 and 2,
// pause, resume and seek, the sound through SDL's disk driver, error reports, refused URLs,
// closing while a server stalls, and that nothing is left running.
#include "MediaPlayerChecks.h"

#include <gtest/gtest.h>

#include "pbase/media/PlayerDiagnostics.h"
#include "pbase/media/PlayerState.h"
#include "tests/support/PcmMeasure.h"

#include <netinet/in.h>
#include <sys/socket.h>

#include <atomic>
#include <filesystem>
#include <thread>

using namespace playertest;
using pbase::VQPlayView;
using Ms = std::chrono::milliseconds;

namespace {

std::string g_dir;
std::string g_fixture;  // 20 s, 1280x720, 30 fps, a key picture every 2 s, a 1000 Hz tone

std::mutex g_probeMutex;
std::vector<double> g_picturePts;

void recordPicture(double pts, double, double) {
    std::lock_guard<std::mutex> lock(g_probeMutex);
    g_picturePts.push_back(pts);
}

class MediaPlayerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        g_dir = tempDir();
        g_fixture = g_dir + "/clip.mp4";
        ASSERT_TRUE(makeFixture(g_fixture, FixtureSpec{}));
    }
    static void TearDownTestSuite() { std::filesystem::remove_all(g_dir); }
    void SetUp() override { VQPlayView::setPlayViewHandler(&handler); }
    void TearDown() override { pbase::player::setSyncProbe(nullptr); }

    static double seconds(std::chrono::steady_clock::duration d) {
        return std::chrono::duration<double>(d).count();
    }

    RecordingHandler handler;
};

TEST_F(MediaPlayerTest, PlaysAFileToItsEndAtRatesOneAndTwo) {
    struct Case {
        float rate;
        double minSeconds, maxSeconds;
    };
    for (const Case& c : {Case{1.0f, 18.0, 30.0}, Case{2.0f, 8.5, 16.0}}) {
        SCOPED_TRACE(c.rate);
        RecordingHandler h;
        VQPlayView::setPlayViewHandler(&h);
        VQPlayView view(g_fixture.c_str());
        ASSERT_TRUE(view.start(c.rate));
        const double took = playsWholeClipToItsEnd(view, h, c.rate == 1.0f ? 150 : 75);
        EXPECT_GE(took, c.minSeconds);
        EXPECT_LE(took, c.maxSeconds);
    }
}

TEST_F(MediaPlayerTest, PausesResumesAndSeeksWithinAKeyInterval) {
    pbase::player::setSyncProbe(recordPicture);
    VQPlayView view(g_fixture.c_str());
    ASSERT_TRUE(view.start(1.0f));
    view.setMute(128);
    ASSERT_TRUE(handler.waitPosition(1500, 10000));

    view.pause();
    std::this_thread::sleep_for(Ms(300));
    const int framesPaused = handler.frameCount();
    const double positionPaused = handler.position();
    std::this_thread::sleep_for(Ms(1000));
    EXPECT_LE(handler.frameCount(), framesPaused + 1);
    EXPECT_NEAR(handler.position(), positionPaused, 50);

    view.play();  // toggles back to playing
    EXPECT_TRUE(handler.waitPosition(positionPaused + 500, 3000));

    size_t before;
    {
        std::lock_guard<std::mutex> lock(g_probeMutex);
        before = g_picturePts.size();
    }
    const auto seeked = std::chrono::steady_clock::now();
    view.seek(10);
    ASSERT_TRUE(handler.waitEnded(20000));
    {
        std::lock_guard<std::mutex> lock(g_probeMutex);
        double first = -1;
        for (size_t i = before; i < g_picturePts.size(); ++i)
            if (g_picturePts[i] > 7.0) {
                first = g_picturePts[i];
                break;
            }
        // the first picture after the seek is at most one key interval (2 s) from the target
        EXPECT_NEAR(first, 10.0, 2.0);
    }
    EXPECT_LE(seconds(handler.endTime - seeked), 13.0);
    std::this_thread::sleep_for(Ms(300));
    view.stop();
    std::lock_guard<std::mutex> lock(handler.m);
    EXPECT_EQ(handler.ends, 1);
    EXPECT_TRUE(handler.errors.empty());
}

TEST_F(MediaPlayerTest, TheLatestOfTwoQuickSeeksIsTheOneDone) {
    // A click on a slider's groove first pages the slider, then moves it to the click: two seeks
    // in a row, of which the second must win.
    pbase::player::setSyncProbe(recordPicture);
    VQPlayView view(g_fixture.c_str());
    ASSERT_TRUE(view.start(1.0f));
    ASSERT_TRUE(handler.waitPosition(300, 20000));
    size_t before;
    {
        std::lock_guard<std::mutex> lock(g_probeMutex);
        before = g_picturePts.size();
    }
    view.seek(5);
    view.seek(15);
    double first = -1;
    ASSERT_TRUE(handler.waitFor(
        [&] {
            std::lock_guard<std::mutex> lock(g_probeMutex);
            for (size_t i = before; i < g_picturePts.size(); ++i)
                if (g_picturePts[i] > 3.0) {
                    first = g_picturePts[i];
                    return true;
                }
            return false;
        },
        30000));
    // the first picture after the seeks is within a key interval (2 s) of the second target
    EXPECT_NEAR(first, 15.0, 2.0);
    view.stop();
}

TEST_F(MediaPlayerTest, ASeekAfterTheEndPlaysOnAndReportsTheEndAgain) {
    VQPlayView view(g_fixture.c_str());
    view.setStartTime(17);
    ASSERT_TRUE(view.start(2.0f));
    ASSERT_TRUE(handler.waitEnded(15000));
    view.seek(18);
    ASSERT_TRUE(handler.waitFor([this] { return handler.ends == 2; }, 10000));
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
        ASSERT_TRUE(handler.waitPosition(3000, 15000));
        view.stop();
    }
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    const std::vector<int16_t> pcm = soundtest::readPcm(out);
    ASSERT_GT(pcm.size(), 48000u);  // the fixture's sound is mono at 48 kHz
    size_t first = 0;
    while (first < pcm.size() && pcm[first] == 0) ++first;
    ASSERT_GT(pcm.size(), first + 48000);
    // The pitch before the drift correction may start (it may stretch the sound by up to 10 percent
    // later to follow the master clock), then the loudness of the rest.
    const size_t from = first + 960, to = first + 19200;
    EXPECT_NEAR(soundtest::frequency(pcm.data() + from, to - from, 48000), 1000.0, 3.0);
    EXPECT_GT(soundtest::rms(pcm.data() + from, pcm.size() - from), 1000.0);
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
        ASSERT_TRUE(h.waitEnded(20000));
        std::this_thread::sleep_for(Ms(500));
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

// A loopback server that accepts and reads but never answers.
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
        shutdown(m_fd, SHUT_RDWR);
        close(m_fd);
    }
    int port() const { return m_port; }

private:
    int m_fd = -1;
    int m_port = 0;
};

TEST_F(MediaPlayerTest, ClosingWhileTheServerStallsReturnsWithinASecond) {
    StallingServer server;
    const std::string url = "http://127.0.0.1:" + std::to_string(server.port()) + "/hls/index.m3u8";
    VQPlayView view(url.c_str());
    ASSERT_TRUE(view.start(1.0f));
    std::this_thread::sleep_for(Ms(700));
    const auto t0 = std::chrono::steady_clock::now();
    view.stop();
    EXPECT_LT(seconds(std::chrono::steady_clock::now() - t0), 1.0);
    std::lock_guard<std::mutex> lock(handler.m);
    EXPECT_TRUE(handler.errors.empty());  // closing is no failure of the input
    EXPECT_EQ(handler.opened, 0);
}

TEST_F(MediaPlayerTest, StopJoinsEveryThreadAndClearsTheHandler) {
    const int before = threadCount();
    {
        VQPlayView view(g_fixture.c_str());
        ASSERT_TRUE(view.start(1.0f));
        ASSERT_TRUE(handler.waitFor([this] { return handler.frames > 5; }, 10000));
        EXPECT_GE(threadCount(), before + 5);  // read, event loop, two decoders, SDL's sound
        view.stop();
        EXPECT_FALSE(view.isOpen());
        const int framesAtStop = handler.frameCount();
        // after stop the handler is cleared: a new start plays without reports
        ASSERT_TRUE(view.start(1.0f));
        std::this_thread::sleep_for(Ms(500));
        view.stop();
        EXPECT_EQ(handler.frameCount(), framesAtStop);
    }
    EXPECT_EQ(settledThreadCount(before), before);
}

}  // namespace
