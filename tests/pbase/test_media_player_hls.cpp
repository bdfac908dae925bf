// The media player on cloudsim's HLS routes: a 20 s playlist to its end, a missing playlist,
// stalling servers while closing, and a network playlist naming a local file; on loopback servers
// of the test: refused and skipped pieces, a server that fails a segment, and closing during the
// question where a redirect leads.
#include "MediaPlayerChecks.h"

#include "pbase/media/MediaUrl.h"
#include "tests/support/CloudSimProcess.h"
#include "tests/support/HeldRedirectServer.h"
#include "tests/support/HlsFixtures.h"
#include "tests/support/MediaAddressServers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

using namespace playertest;
using pbase::VQPlayView;
using Ms = std::chrono::milliseconds;

namespace {

class MediaPlayerHlsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_fixtures = HlsFixtureDir(20);
        ASSERT_FALSE(s_fixtures.empty()) << "the HLS fixtures could not be made";
        CloudSimProcess::Options options;
        options.extraArgs = {"--hls-dir", s_fixtures};
        s_sim = new CloudSimProcess(options);
        ASSERT_TRUE(s_sim->Start());
    }
    static void TearDownTestSuite() {
        delete s_sim;
        s_sim = nullptr;
    }
    void SetUp() override { VQPlayView::setPlayViewHandler(&handler); }
    static std::string url(const std::string& path) { return s_sim->BaseUrl().toStdString() + path; }
    // Plays url at double speed, reporting to h, until it ends or fails; the suite's handler is
    // put back once the player is gone (none is left to report to h).
    void PlayUntilItEnds(const std::string& address, RecordingHandler* h) {
        VQPlayView::setPlayViewHandler(h);
        {
            VQPlayView view(address.c_str());
            EXPECT_TRUE(view.start(2.0f));
            EXPECT_TRUE(h->waitEnded(kHangMs));
            view.stop();
        }
        VQPlayView::setPlayViewHandler(&handler);
    }

    RecordingHandler handler;
    static std::string s_fixtures;
    static CloudSimProcess* s_sim;
};
std::string MediaPlayerHlsTest::s_fixtures;
CloudSimProcess* MediaPlayerHlsTest::s_sim = nullptr;

TEST_F(MediaPlayerHlsTest, PlaysThePlaylistToItsEnd) {
    PictureLog log;
    VQPlayView view(url("/hls/main/index.m3u8").c_str());
    ASSERT_TRUE(view.start(1.0f));
    playsWholeClipToItsEnd(view, handler, log);
}

TEST_F(MediaPlayerHlsTest, AMissingPlaylistGivesExactlyOneError) {
    VQPlayView view(url("/hls/missing/index.m3u8").c_str());
    ASSERT_TRUE(view.start(1.0f));
    ASSERT_TRUE(handler.waitEnded(kHangMs));
    std::this_thread::sleep_for(Ms(500));  // nothing must come after the error report
    view.stop();
    std::lock_guard<std::mutex> lock(handler.m);
    EXPECT_EQ(handler.errors, std::vector<int>{1});
    EXPECT_EQ(handler.ends, 0);
}

TEST_F(MediaPlayerHlsTest, ClosingWhileTheServerStallsDoesNotWaitForIt) {
    struct Case {
        std::string path;
        QString stalled;  // the request the server holds
    };
    // no answer to the playlist; a second segment without an answer; one whose body stops
    for (const Case& c : {Case{"/hls-stall/head/main/index.m3u8", "hls-stall/head/main/index.m3u8"},
                          Case{"/hls/stall-head/index.m3u8", "hls-stall/head/main/seg1.ts"},
                          Case{"/hls/stall-body/index.m3u8", "hls-stall/body/main/seg1.ts"}}) {
        SCOPED_TRACE(c.path);
        const int before = threadCount();
        RecordingHandler h;
        VQPlayView::setPlayViewHandler(&h);
        ASSERT_TRUE(s_sim->ClearLog());
        {
            VQPlayView view(url(c.path).c_str());
            ASSERT_TRUE(view.start(1.0f));
            ASSERT_TRUE(omdtest::PollUntil([&] { return !s_sim->RequestsTo(c.stalled).isEmpty(); }, kHangMs));
            const auto t0 = std::chrono::steady_clock::now();
            view.stop();
            // The server would hold the player for ever: a close that waited for it would hang.
            EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(), kHangMs / 1000.0);
        }
        EXPECT_EQ(settledThreadCount(before), before);
        std::lock_guard<std::mutex> lock(h.m);
        EXPECT_TRUE(h.errors.empty());
    }
}

TEST_F(MediaPlayerHlsTest, ANetworkPlaylistCannotMakeThePlayerOpenALocalFile) {
    PictureLog log;
    VQPlayView view(url("/hls/file-segment/index.m3u8").c_str());
    ASSERT_TRUE(view.start(2.0f));
    ASSERT_TRUE(handler.waitEnded(kHangMs));
    view.stop();
    // The file: segment was refused: the player reports a failure rather than playing on
    // without it, and nothing after the first 2-second segment was decoded.
    {
        std::lock_guard<std::mutex> lock(handler.m);
        EXPECT_EQ(handler.errors, std::vector<int>{1});
        EXPECT_EQ(handler.ends, 0);
    }
    const std::vector<DecodedPicture> decoded = log.decoded();
    if (!decoded.empty()) {
        const double first = decoded.front().pts;
        for (const DecodedPicture& d : decoded) EXPECT_LT(d.pts, first + 2.0);
    }
}

// Playlists on loopback that lead to a server on a non-loopback address of this machine (by a
// redirect to "http://", "HTTP://" or "file:", a segment's or the key's own address, a redirect of
// the first segment or of the playlist): no request reaches it, and the player reports a failure
// to play. A redirect that stays on loopback plays to the end.
TEST_F(MediaPlayerHlsTest, NothingReachesARefusedHostAndARefusedPieceFailsThePlayback) {
    MediaAddressServers servers(HlsFixtureDir() + "/main");
    if (servers.RefusedHost().empty()) GTEST_SKIP() << "this machine has no non-loopback address";
    for (const MediaAddressCase& c : SetUpRefusedMediaCases(servers)) {
        SCOPED_TRACE(c.name);
        servers.ClearLogs();
        RecordingHandler h;
        PlayUntilItEnds(c.url, &h);
        EXPECT_EQ(0, servers.RefusedRequests());
        std::lock_guard<std::mutex> lock(h.m);
        EXPECT_EQ(h.errors, std::vector<int>{1});
        EXPECT_EQ(h.ends, 0);
    }
    const MediaAddressCase allowed = SetUpAllowedMediaCases(servers).front();
    RecordingHandler h;
    PlayUntilItEnds(allowed.url, &h);
    const std::vector<std::string> asked = servers.LoopbackRequests();
    EXPECT_NE(asked.end(), std::find(asked.begin(), asked.end(), "/elsewhere/seg1.ts"));
    EXPECT_NE(asked.end(), std::find(asked.begin(), asked.end(), "/relative/seg2.ts"));
    std::lock_guard<std::mutex> lock(h.m);
    EXPECT_TRUE(h.errors.empty());
    EXPECT_EQ(h.ends, 1);
}

// Playlists whose middle segment (or its key) has an address FFmpeg's playlist reader cannot
// open and skips without asking the player's opener (a scheme in capitals, ftp, an unknown
// scheme): the player reports a failure to play rather than playing on with a gap.
TEST_F(MediaPlayerHlsTest, APieceThePlaylistReaderSkipsFailsThePlayback) {
    MediaAddressServers servers(HlsFixtureDir() + "/main");
    for (const SkippedPieceCase& c : SetUpSkippedPieceCases(servers)) {
        SCOPED_TRACE(c.name);
        RecordingHandler h;
        PlayUntilItEnds(c.url, &h);
        std::lock_guard<std::mutex> lock(h.m);
        EXPECT_EQ(h.errors, std::vector<int>{1});
        EXPECT_EQ(h.ends, 0);
    }
}

// A server that answers 503 once to a segment: the player asks it again and plays to the end. One
// that answers 503 every time: asked a bounded number of times, then the playback fails.
TEST_F(MediaPlayerHlsTest, ASegmentAServerFailsOnceIsAskedAgainAndOneThatAlwaysFailsFailsThePlayback) {
    MediaAddressServers servers(HlsFixtureDir() + "/main");
    for (const char* name : {"once", "always"})
        servers.SetPlaylist(std::string("/") + name + "/index.m3u8", MediaTestPlaylist({"seg0.ts", "seg1.ts", "seg2.ts"}));
    servers.SetServerErrors("/once/seg1.ts", 1);
    servers.SetServerErrors("/always/seg1.ts", -1);
    RecordingHandler once;
    PlayUntilItEnds(servers.LoopbackUrl("/once/index.m3u8"), &once);
    EXPECT_EQ(2, servers.LoopbackRequestsTo("/once/seg1.ts"));
    EXPECT_EQ(1, servers.LoopbackRequestsTo("/once/seg2.ts"));
    {
        std::lock_guard<std::mutex> lock(once.m);
        EXPECT_TRUE(once.errors.empty());
        EXPECT_EQ(once.ends, 1);
    }
    RecordingHandler always;
    PlayUntilItEnds(servers.LoopbackUrl("/always/index.m3u8"), &always);
    EXPECT_EQ(1 + pbase::kMediaOpenRetries, servers.LoopbackRequestsTo("/always/seg1.ts"));
    std::lock_guard<std::mutex> lock(always.m);
    EXPECT_EQ(always.errors, std::vector<int>{1});
    EXPECT_EQ(always.ends, 0);
}

// Closing while the question where a redirect leads waits for a server (its connect, which the
// server never takes; its TLS handshake, which the server never answers) returns at once and
// leaves no thread behind. Left alone, the question would wait 30 s.
TEST_F(MediaPlayerHlsTest, ClosingDuringTheQuestionAboutARedirectReturnsPromptly) {
    for (const auto phase : {HeldRedirectServer::Phase::Connect, HeldRedirectServer::Phase::Handshake}) {
        SCOPED_TRACE(phase == HeldRedirectServer::Phase::Connect ? "connect" : "handshake");
        HeldRedirectServer server(phase);
        ASSERT_TRUE(server.Running());
        const int before = threadCount();
        RecordingHandler h;
        VQPlayView::setPlayViewHandler(&h);
        {
            VQPlayView view(server.Url("/index.m3u8").c_str());
            ASSERT_TRUE(view.start(1.0f));
            ASSERT_TRUE(omdtest::PollUntil([&] { return server.Held(); }, 20000));
            const auto t0 = std::chrono::steady_clock::now();
            view.stop();
            EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(3));
        }
        VQPlayView::setPlayViewHandler(&handler);
        EXPECT_EQ(settledThreadCount(before), before);
        std::lock_guard<std::mutex> lock(h.m);
        EXPECT_TRUE(h.errors.empty());
    }
}

}  // namespace
