// The HLS downloader against cloudsim's playlists: the copied file, its timeline, progress,
// failures, cancellation and the URLs it refuses.
#include "pbase/media/HLSTimeline.h"
#include "pbase/media/MediaUrl.h"
#include "pbase/media/PBHLSDownloader.h"
#include "tests/support/CloudSimProcess.h"
#include "logdll/VQLog.h"
#include "tests/support/HeldRedirectServer.h"
#include "tests/support/HlsFixtures.h"
#include "tests/support/MediaAddressServers.h"
#include "tests/support/WaitFor.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
#include <libavutil/error.h>
#include <libavutil/log.h>
}

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_set>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Records what a download reports.
class Recorder : public pbase::PBHLSDownloaderHandler {
public:
    void onDownloadProgress(const char* url, int percent) override {
        std::lock_guard<std::mutex> lock(mutex);
        urls.push_back(url ? url : "");
        progress.push_back(percent);
    }
    void onDownloadState(const char* url, int state) override {
        std::lock_guard<std::mutex> lock(mutex);
        urls.push_back(url ? url : "");
        states.push_back(state);
    }
    std::vector<int> Progress() {
        std::lock_guard<std::mutex> lock(mutex);
        return progress;
    }
    std::vector<int> States() {
        std::lock_guard<std::mutex> lock(mutex);
        return states;
    }
    std::mutex mutex;
    std::vector<std::string> urls;
    std::vector<int> progress;
    std::vector<int> states;
};

std::string RunCommand(const std::string& command) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return out;
    char buffer[4096];
    size_t n = 0;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    pclose(pipe);
    return out;
}

struct Packet {
    double pts, dts, duration;
};

// Per stream ("video", "audio") the packets of a file in file order, as ffprobe reads them.
std::map<std::string, std::vector<Packet>> ProbePackets(const std::string& path) {
    std::map<std::string, std::vector<Packet>> packets;
    std::istringstream lines(RunCommand("ffprobe -v error -show_entries packet=codec_type,pts_time,dts_time,duration_time "
                                 "-of csv=p=0 '" + path + "'"));
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string type, pts, dts, duration;
        std::getline(fields, type, ',');
        std::getline(fields, pts, ',');
        std::getline(fields, dts, ',');
        std::getline(fields, duration, ',');
        packets[type].push_back({std::atof(pts.c_str()), std::atof(dts.c_str()), std::atof(duration.c_str())});
    }
    return packets;
}

class HlsDownloaderTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        fixtures_ = HlsFixtureDir();
        ASSERT_FALSE(fixtures_.empty()) << "the HLS fixtures could not be made";
        CloudSimProcess::Options options;
        options.extraArgs = {"--hls-dir", fixtures_};
        sim_ = new CloudSimProcess(options);
        ASSERT_TRUE(sim_->Start());
    }
    static void TearDownTestSuite() {
        delete sim_;
        sim_ = nullptr;
    }
    void SetUp() override {
        char pattern[] = "/tmp/hls-download-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(pattern));
        folder_ = pattern;
    }
    void TearDown() override { fs::remove_all(folder_); }

    std::string Url(const std::string& path) const { return sim_->BaseUrl().toStdString() + path; }
    std::vector<std::string> FolderEntries() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder_)) names.push_back(entry.path().filename().string());
        return names;
    }
    // Runs one download to its end.
    void Download(const std::string& url, const std::string& target, Recorder* recorder, int* bytes = nullptr) {
        std::unique_ptr<pbase::PBHLSDownloader> d(pbase::PBHLSDownloader::create(url.c_str(), target.c_str(), recorder));
        ASSERT_TRUE(d);
        d->start();
        d->wait();
        if (bytes) *bytes = d->takeResult();
    }

    // A download that fails: exactly one negative state, no progress, nothing in the folder.
    void ExpectFailureLeavingNothing(const std::string& url) {
        Recorder recorder;
        Download(url, folder_ + "/clip.mp4", &recorder);
        const std::vector<int> states = recorder.States();
        ASSERT_EQ(1u, states.size());
        EXPECT_LT(states[0], 0);
        EXPECT_TRUE(recorder.Progress().empty());
        EXPECT_TRUE(FolderEntries().empty());
    }

    static std::string fixtures_;
    static CloudSimProcess* sim_;
    std::string folder_;
};

std::string HlsDownloaderTest::fixtures_;
CloudSimProcess* HlsDownloaderTest::sim_ = nullptr;

const int64_t kNone = AV_NOPTS_VALUE;

// The log folder of this test program (the log library has one folder a process).
const std::string& LogFolder() {
    static const std::string folder = [] {
        char pattern[] = "/tmp/hls-log-XXXXXX";
        const std::string made = mkdtemp(pattern) ? std::string(pattern) + "/" : std::string("./");
        LogInit(std::wstring(made.begin(), made.end()));
        return made;
    }();
    return folder;
}

// What a module's log file holds, emptied for the next look.
std::string TakeLog(const std::string& module) {
    const std::string path = LogFolder() + module;
    std::ifstream in(path);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::remove(path.c_str());
    return text;
}

TEST(HlsTimeline, StartsAtZeroAndContinuesAfterEveryJumpBack) {
    struct In {
        int64_t pts, dts, duration;
    };
    struct Case {
        const char* name;
        std::vector<In> in;
        std::vector<int64_t> outDts, outPts;
    };
    const std::vector<Case> cases = {
        {"restart to an earlier time", {{900, 900, 10}, {910, 910, 10}, {920, 920, 10}, {900, 900, 10}, {910, 910, 10}},
         {0, 10, 20, 30, 40}, {0, 10, 20, 30, 40}},
        {"two restarts add up", {{500, 500, 10}, {510, 510, 10}, {500, 500, 10}, {510, 510, 10}, {500, 500, 10}},
         {0, 10, 20, 30, 40}, {0, 10, 20, 30, 40}},
        {"a forward jump closes up", {{100, 100, 10}, {110, 110, 10}, {5000, 5000, 10}}, {0, 10, 20}, {0, 10, 20}},
        {"a first time of 0", {{0, 0, 10}, {10, 10, 10}, {20, 20, 10}}, {0, 10, 20}, {0, 10, 20}},
        {"reordered frames keep their offset", {{120, 100, 10}, {150, 110, 10}, {130, 120, 10}, {140, 130, 10}},
         {0, 10, 20, 30}, {20, 50, 30, 40}},
        {"no durations: the input's own spacing", {{100, 100, 0}, {130, 130, 0}, {40, 40, 0}, {70, 70, 0}},
         {0, 30, 31, 61}, {0, 30, 31, 61}},
        {"missing times follow the previous packet", {{100, 100, 10}, {kNone, kNone, 10}, {kNone, 120, 10}},
         {0, 10, 20}, {0, 10, 20}},
    };
    for (const Case& c : cases) {
        pbase::HLSTimeline timeline(kNone);
        std::vector<int64_t> dts, pts;
        int64_t lastPosition = -1;
        for (const In& in : c.in) {
            pbase::HLSTimeline::Out out = timeline.next(in.pts, in.dts, in.duration);
            dts.push_back(out.dts);
            pts.push_back(out.pts);
            EXPECT_GT(out.position, lastPosition) << c.name;
            lastPosition = out.position;
        }
        EXPECT_EQ(c.outDts, dts) << c.name;
        EXPECT_EQ(c.outPts, pts) << c.name;
    }
}

// The address helper the player and the downloader share: redirects resolved as a browser
// would, schemes judged in any case.
TEST(MediaUrl, ResolvesRedirectsAndJudgesSchemesInAnyCase) {
    const std::string from = "http://127.0.0.1:8080/a/b/seg1.ts?sig=1#f";
    const std::vector<std::pair<std::string, std::string>> resolved = {
        {"https://cdn.example.com/x.ts", "https://cdn.example.com/x.ts"},
        {"HTTP://10.1.2.3/x.ts", "http://10.1.2.3/x.ts"},
        {"  FILE:///etc/passwd ", "file:///etc/passwd"},
        {"//other.example.com/y.ts", "http://other.example.com/y.ts"},
        {"/root.ts?k=v", "http://127.0.0.1:8080/root.ts?k=v"},
        {"c.ts", "http://127.0.0.1:8080/a/b/c.ts"},
        {"../c.ts", "http://127.0.0.1:8080/a/b/../c.ts"},
        {"?sig=2", "http://127.0.0.1:8080/a/b/seg1.ts?sig=2"},
        {"d.ts#frag", "http://127.0.0.1:8080/a/b/d.ts"},
    };
    for (const auto& [location, expected] : resolved)
        EXPECT_EQ(expected, pbase::resolveMediaRedirect(from, location)) << location;
    EXPECT_EQ("", pbase::resolveMediaRedirect("not a url", "x.ts"));

    struct Case {
        const char* url;
        bool network, allowed;
    };
    for (const Case& c : {Case{"https://example.com/a.m3u8", true, true}, Case{"HTTPS://example.com/a", true, true},
                          Case{"http://127.0.0.1:1/a", true, true}, Case{"HTTP://localhost/a", true, true},
                          Case{"crypto+http://[::1]:80/a.ts", true, true}, Case{"CRYPTO+HTTPS://h/a.ts", true, true},
                          Case{"http://10.0.0.1/a", true, false}, Case{"HTTP://10.0.0.1/a", true, false},
                          Case{"hTtP://example.com/a", true, false}, Case{"crypto+http://example.com/a", true, false},
                          Case{"http:///a", true, false}, Case{"file:///etc/passwd", false, false},
                          Case{"crypto:/tmp/a.ts", false, false}, Case{"ftp://127.0.0.1/a", false, false},
                          Case{"/tmp/a.m3u8", false, false}, Case{"httpx://127.0.0.1/a", false, false}}) {
        EXPECT_EQ(c.network, pbase::isNetworkUrl(c.url)) << c.url;
        EXPECT_EQ(c.allowed, pbase::isAllowedNetworkUrl(c.url)) << c.url;
    }
}

// The addresses a fake opener was asked for: the first fails as a redirect does (EIO), any later
// one fails otherwise.
std::vector<std::string> gOpened;
int OpenFailingAsARedirect(AVFormatContext*, AVIOContext**, const char* url, int, AVDictionary**) {
    gOpened.push_back(url);
    return gOpened.size() == 1 ? AVERROR(EIO) : AVERROR(ENOENT);
}

// The question where a redirect leads takes the Location of a whole 3xx head only: not of another
// status, not a line of the body, not one of a head the server cut short.
TEST(MediaUrl, TheQuestionAboutARedirectReadsTheLocationOfAWholeHeadOnly) {
    struct Case {
        const char* name;
        std::string reply;
        std::vector<std::string> followed;
    };
    const std::vector<Case> cases = {
        {"302", "HTTP/1.1 302 Found\r\nServer: x\r\nlocation:  /next.ts \r\nContent-Length: 0\r\n\r\n", {"/next.ts"}},
        {"200", "HTTP/1.1 200 OK\r\nLocation: /next.ts\r\nContent-Length: 0\r\n\r\n", {}},
        {"body", "HTTP/1.1 303 See Other\r\nContent-Length: 20\r\n\r\nLocation: /body.ts\r\n\r\n", {}},
        {"cut short", "HTTP/1.1 302 Found\r\nLocation: /next.ts?sig=1", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ASSERT_EQ(0, bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address));
        ASSERT_EQ(0, listen(listener, 1));
        ASSERT_EQ(0, getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length));
        // one connection: its request's head, the reply, the end
        std::thread server([&] {
            const int fd = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) return;
            std::string head;
            char buffer[4096];
            ssize_t got = 0;
            while (head.find("\r\n\r\n") == std::string::npos && (got = read(fd, buffer, sizeof buffer)) > 0)
                head.append(buffer, size_t(got));
            (void)!send(fd, c.reply.data(), c.reply.size(), MSG_NOSIGNAL);
            close(fd);
        });
        const std::string base = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port));
        AVFormatContext* input = avformat_alloc_context();
        AVIOContext* pb = nullptr;
        gOpened.clear();
        pbase::EMediaOpenRefusal refusal = pbase::EMediaOpenRefusal::None;
        const int ret = pbase::openNetworkUrl(input, &pb, (base + "/seg.ts").c_str(), AVIO_FLAG_READ, nullptr,
                                              OpenFailingAsARedirect, &refusal);
        server.join();
        close(listener);
        avformat_free_context(input);
        std::vector<std::string> opened = {base + "/seg.ts"};
        for (const std::string& path : c.followed) opened.push_back(base + path);
        EXPECT_EQ(opened, gOpened);
        EXPECT_EQ(c.followed.empty() ? AVERROR(EIO) : AVERROR(ENOENT), ret);
    }
}

TEST_F(HlsDownloaderTest, RestartingPlaylistBecomesOneContinuousMp4) {
    const std::string url = Url("/hls/restart/index.m3u8");
    const std::string target = folder_ + "/clip.mp4";
    Recorder recorder;
    int bytes = 0;
    Download(url, target, &recorder, &bytes);

    ASSERT_EQ(std::vector<int>{0}, recorder.States());
    for (const std::string& reported : recorder.urls) EXPECT_EQ(url, reported);
    const std::vector<int> progress = recorder.Progress();
    ASSERT_GE(progress.size(), 10u);
    EXPECT_EQ(0, progress.front());
    for (size_t i = 1; i < progress.size(); ++i) EXPECT_GT(progress[i], progress[i - 1]);
    EXPECT_LE(progress.back(), 99);
    EXPECT_GE(progress.back(), 90);
    EXPECT_EQ(std::vector<std::string>{"clip.mp4"}, FolderEntries());  // no temporary file left
    EXPECT_GT(bytes, 1000000);

    const std::string streams = RunCommand("ffprobe -v error -show_entries stream=codec_name -of csv=p=0 '" + target + "'");
    EXPECT_EQ("h264\naac\n", streams);
    // The video lasts as long as the playlist says. The test clips' AAC carries its encoder
    // delay, so each clip holds a little more sound than picture: the audio track lasts exactly
    // as long as the sound in the segments, and the file as long as the longer track.
    const double playlist = HlsPlaylistSeconds(fixtures_, "restart");
    double sound = 0;
    for (const char* segment : {"a0", "a1", "a2", "b0", "b1", "b2"}) {
        const auto probed = ProbePackets(fixtures_ + "/restart/" + segment + ".ts");
        const auto audio = probed.find("audio");
        ASSERT_NE(audio, probed.end()) << segment;
        for (const Packet& p : audio->second) sound += p.duration;
    }
    const double audioFrame = 1024.0 / 16000, videoFrame = 1.0 / 25;
    const std::map<std::string, double> expectedEnd = {{"video", playlist}, {"audio", sound}};
    const std::map<std::string, double> frame = {{"video", videoFrame}, {"audio", audioFrame}};

    std::map<std::string, std::vector<Packet>> packets = ProbePackets(target);
    for (const char* type : {"video", "audio"}) {
        const std::vector<Packet>& list = packets[type];
        ASSERT_GT(list.size(), 100u) << type;
        EXPECT_NEAR(0.0, list.front().dts, 1e-6) << type;
        for (size_t i = 1; i < list.size(); ++i) {
            // Each packet follows the previous one without gap or overlap, across the restart too.
            ASSERT_NEAR(list[i - 1].dts + list[i - 1].duration, list[i].dts, 0.002) << type << " packet " << i;
        }
        const double end = list.back().dts + list.back().duration;
        EXPECT_NEAR(expectedEnd.at(type), end, frame.at(type)) << type;
    }
    const double duration =
        std::atof(RunCommand("ffprobe -v error -show_entries format=duration -of csv=p=0 '" + target + "'").c_str());
    EXPECT_NEAR(std::max(playlist, sound), duration, audioFrame);
}

TEST_F(HlsDownloaderTest, MissingPlaylistGivesOneNegativeStateAndNoFile) {
    ExpectFailureLeavingNothing(Url("/hls/missing/index.m3u8"));
}

TEST_F(HlsDownloaderTest, FailedDownloadKeepsAnOlderFile) {
    const std::string target = folder_ + "/clip.mp4";
    { std::ofstream(target) << "older"; }
    Recorder recorder;
    Download(Url("/hls/missing/index.m3u8"), target, &recorder);
    ASSERT_EQ(1u, recorder.States().size());
    std::ifstream in(target);
    std::string text;
    in >> text;
    EXPECT_EQ("older", text);
    EXPECT_EQ(std::vector<std::string>{"clip.mp4"}, FolderEntries());
}

// The playlist reader skips a segment that answers 404 and reads on to the end: the copy
// misses a piece, so it is a failure, never a finished file.
TEST_F(HlsDownloaderTest, MissingSegmentFailsAndKeepsAnOlderFile) {
    for (const char* playlist : {"missing-middle", "missing-segment"}) {
        SCOPED_TRACE(playlist);
        const std::string target = folder_ + "/clip.mp4";
        { std::ofstream(target) << "older"; }
        Recorder recorder;
        Download(Url(std::string("/hls/") + playlist + "/index.m3u8"), target, &recorder);
        const std::vector<int> states = recorder.States();
        ASSERT_EQ(1u, states.size());
        EXPECT_LT(states[0], 0);
        std::ifstream in(target);
        std::string text;
        in >> text;
        EXPECT_EQ("older", text);
        EXPECT_EQ(std::vector<std::string>{"clip.mp4"}, FolderEntries());
    }
}

// Failures after the temporary file was made: the muxer refuses the streams (a WAVE file holds
// one audio stream), or the finished file cannot take the target's place (a folder is there).
TEST_F(HlsDownloaderTest, LateFailuresRemoveTheTemporaryFile) {
    fs::create_directory(folder_ + "/taken.mp4");
    for (const char* name : {"clip.wav", "taken.mp4"}) {
        SCOPED_TRACE(name);
        Recorder recorder;
        Download(Url("/hls/main/index.m3u8"), folder_ + "/" + name, &recorder);
        const std::vector<int> states = recorder.States();
        ASSERT_EQ(1u, states.size());
        EXPECT_LT(states[0], 0);
        EXPECT_EQ(std::vector<std::string>{"taken.mp4"}, FolderEntries());
        EXPECT_TRUE(fs::is_directory(folder_ + "/taken.mp4"));
    }
}

TEST_F(HlsDownloaderTest, CancelDuringAStalledReadEndsPromptlyAndLeavesNothing) {
    for (const char* kind : {"head", "body"}) {
        SCOPED_TRACE(kind);
        const std::string stalledPath = std::string("hls-stall/") + kind + "/main/seg1.ts";
        const int before = sim_->RequestsTo(QString::fromStdString(stalledPath)).size();
        Recorder recorder;
        std::unique_ptr<pbase::PBHLSDownloader> d(pbase::PBHLSDownloader::create(
            Url(std::string("/hls/stall-") + kind + "/index.m3u8").c_str(), (folder_ + "/clip.mp4").c_str(), &recorder));
        d->start();
        ASSERT_TRUE(omdtest::WaitFor(
            [&] { return sim_->RequestsTo(QString::fromStdString(stalledPath)).size() > before; }, 30000));
        std::this_thread::sleep_for(std::chrono::milliseconds(300));  // well inside the stalled read (no sign of it)
        // The read gives up on its own only after 30 s, with a failure reported; cancelling ends
        // it without one (how fast, the benchmark measures).
        d->cancel();
        d->wait();
        EXPECT_TRUE(recorder.States().empty());
        EXPECT_TRUE(FolderEntries().empty());
    }
}

TEST_F(HlsDownloaderTest, RefusedUrlsGiveAnErrorAndOpenNothing) {
    const std::string playlist = fixtures_ + "/main/index.m3u8";
    const std::vector<std::string> urls = {
        "file://" + playlist,  // exists: opening it would succeed
        playlist,
        "ftp://127.0.0.1:" + std::to_string(sim_->Port()) + "/hls/main/index.m3u8",
        "tcp://127.0.0.1:" + std::to_string(sim_->Port()),
        "crypto:" + playlist,
        "crypto+file://" + playlist,
        "http://192.0.2.1/hls/main/index.m3u8",  // plain http beyond this machine
        "HTTP://127.0.0.1.example.com/x.m3u8",
    };
    sim_->ClearLog();
    for (const std::string& url : urls) {
        SCOPED_TRACE(url);
        Recorder recorder;
        Download(url, folder_ + "/clip.mp4", &recorder);
        EXPECT_EQ(std::vector<int>{AVERROR(EPERM)}, recorder.States());
        EXPECT_TRUE(recorder.Progress().empty());
        EXPECT_TRUE(FolderEntries().empty());
    }
    EXPECT_EQ(0, sim_->Requests().size());

    Recorder missing;
    Download("", folder_ + "/clip.mp4", &missing);
    Download(Url("/hls/main/index.m3u8"), "", &missing);
    EXPECT_EQ((std::vector<int>{-1, -1}), missing.States());
}

// https is opened with the server's certificate checked: a self-signed one is refused, while
// the same playlist is readable when the check is switched off (as the ffmpeg tool can).
TEST_F(HlsDownloaderTest, HttpsChecksTheServerCertificate) {
    CloudSimProcess::Options options;
    options.tls = true;
    options.extraArgs = {"--hls-dir", fixtures_};
    CloudSimProcess tls(options);
    ASSERT_TRUE(tls.Start());
    const std::string url = tls.BaseUrl().toStdString() + "/hls/main/index.m3u8";
    ASSERT_EQ(0, url.rfind("https://", 0));
    ASSERT_EQ(0, std::system(("ffmpeg -nostdin -v quiet -tls_verify 0 -i '" + url + "' -c copy -f null - </dev/null").c_str()));
    ExpectFailureLeavingNothing(url);
}

// A playlist on this machine that names a local file as a segment: that segment is not read,
// and the copy without it is a failure, never a finished file.
TEST_F(HlsDownloaderTest, FileSegmentInsideAPlaylistIsNotOpenedAndFailsTheDownload) {
    Recorder recorder;
    Download(Url("/hls/file-segment/index.m3u8"), folder_ + "/clip.mp4", &recorder);
    EXPECT_EQ(std::vector<int>{AVERROR(EPERM)}, recorder.States());
    EXPECT_TRUE(FolderEntries().empty());
}

// A loopback server whose playlists lead to a server on a non-loopback address of this machine
// (a redirect to "http://", to "HTTP://" or to "file:", a segment's or the key's own address, a
// redirect of the first segment or of the playlist): no request reaches that server, and the
// download fails as it does for a missing segment. Redirects that stay on loopback are followed.
TEST_F(HlsDownloaderTest, NothingReachesARefusedHostAndARefusedPieceFailsTheDownload) {
    MediaAddressServers servers(fixtures_ + "/main");
    if (servers.RefusedHost().empty()) GTEST_SKIP() << "this machine has no non-loopback address";
    for (const MediaAddressCase& c : SetUpRefusedMediaCases(servers)) {
        SCOPED_TRACE(c.name);
        servers.ClearLogs();
        Recorder recorder;
        const std::string target = folder_ + "/" + c.name + ".mp4";
        Download(c.url, target, &recorder);
        EXPECT_EQ(0, servers.RefusedRequests());
        const std::vector<int> states = recorder.States();
        ASSERT_EQ(1u, states.size());
        EXPECT_LT(states[0], 0);
        EXPECT_TRUE(FolderEntries().empty());
        fs::remove(target);
    }
    const double whole = HlsPlaylistSeconds(fixtures_, "main");
    for (const MediaAddressCase& c : SetUpAllowedMediaCases(servers)) {
        SCOPED_TRACE(c.name);
        servers.ClearLogs();
        Recorder recorder;
        const std::string target = folder_ + "/" + c.name + ".mp4";
        Download(c.url, target, &recorder);
        ASSERT_EQ(std::vector<int>{0}, recorder.States());
        const std::vector<Packet> video = ProbePackets(target)["video"];
        ASSERT_FALSE(video.empty());
        EXPECT_NEAR(whole, video.back().dts + video.back().duration, 0.05);
        if (c.name == "playlist-redirect") {
            const std::vector<std::string> asked = servers.LoopbackRequests();
            EXPECT_NE(asked.end(), std::find(asked.begin(), asked.end(), "/moved-to/seg0.ts"));
        }
    }
    EXPECT_EQ(0, servers.RefusedRequests());
}

// Segment and key addresses the playlist reader itself cannot open (a scheme in capitals, which
// FFmpeg's protocol lookup does not know, a scheme it does not allow, an unknown one): the
// reader skips the piece without asking the input's opener, and the copy without it is a
// failure, never a finished file with a gap; so is one whose segment breaks off half-way. The
// same playlist with every piece readable copies whole.
TEST_F(HlsDownloaderTest, APieceThePlaylistReaderSkipsFailsTheDownload) {
    MediaAddressServers servers(fixtures_ + "/main");
    for (const SkippedPieceCase& c : SetUpSkippedPieceCases(servers)) {
        SCOPED_TRACE(c.name);
        servers.ClearLogs();
        Recorder recorder;
        Download(c.url, folder_ + "/clip.mp4", &recorder);
        const std::vector<int> states = recorder.States();
        ASSERT_EQ(1u, states.size());
        EXPECT_LT(states[0], 0);
        EXPECT_TRUE(FolderEntries().empty());
        // the reader read on past the skipped piece: the failure comes from the skip itself
        const std::vector<std::string> asked = servers.LoopbackRequests();
        EXPECT_NE(asked.end(), std::find(asked.begin(), asked.end(), c.lastSegment));
    }
    // a segment whose body breaks off half-way: the reader skips the rest of it
    servers.SetCutShort("/cut/seg1.ts");
    servers.SetPlaylist("/cut/index.m3u8", MediaTestPlaylist({"seg0.ts", "seg1.ts", "seg2.ts"}));
    Recorder cut;
    Download(servers.LoopbackUrl("/cut/index.m3u8"), folder_ + "/clip.mp4", &cut);
    EXPECT_EQ(std::vector<int>{AVERROR(EIO)}, cut.States());
    EXPECT_TRUE(FolderEntries().empty());
    servers.SetPlaylist("/whole/index.m3u8", MediaTestPlaylist({"seg0.ts", "seg1.ts", "seg2.ts"}));
    Recorder recorder;
    Download(servers.LoopbackUrl("/whole/index.m3u8"), folder_ + "/clip.mp4", &recorder);
    EXPECT_EQ(std::vector<int>{0}, recorder.States());
}

// A redirect that comes back to itself is followed a limited number of times, then fails the
// download; a server that holds the question about a redirect does not hold a cancel.
TEST_F(HlsDownloaderTest, RedirectLoopsFailAndTheQuestionAboutARedirectCanBeCancelled) {
    MediaAddressServers servers(fixtures_ + "/main");
    servers.SetRedirect("/loop/index.m3u8", "/loop/index.m3u8");
    Recorder looped;
    Download(servers.LoopbackUrl("/loop/index.m3u8"), folder_ + "/clip.mp4", &looped);
    EXPECT_EQ(std::vector<int>{AVERROR(EPERM)}, looped.States());
    const std::vector<std::string> asked = servers.LoopbackRequests();
    // the first address and each redirect opened, then asked where it leads
    EXPECT_EQ(std::vector<std::string>(2 * (pbase::kMediaMaxRedirects + 1), "/loop/index.m3u8"), asked);

    servers.SetRedirectThenStall("/held/seg1.ts", "/held/seg2.ts");
    servers.SetPlaylist("/held/index.m3u8", MediaTestPlaylist({"seg0.ts", "seg1.ts", "seg2.ts"}));
    Recorder held;
    std::unique_ptr<pbase::PBHLSDownloader> d(pbase::PBHLSDownloader::create(
        servers.LoopbackUrl("/held/index.m3u8").c_str(), (folder_ + "/clip.mp4").c_str(), &held));
    d->start();
    ASSERT_TRUE(omdtest::WaitFor([&] { return servers.LoopbackRequestsTo("/held/seg1.ts") == 2; }, 30000));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the question waits for its answer
    const auto t0 = std::chrono::steady_clock::now();
    d->cancel();
    d->wait();
    // The question gives up on its own only after 30 s.
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(15));
    EXPECT_TRUE(held.States().empty());
    EXPECT_TRUE(FolderEntries().empty());
}

// A cancel while the question where a redirect leads waits for a server (its connect, which the
// server never takes; its TLS handshake, which the server never answers) returns at once: the
// question gives up with the input, as FFmpeg's own opens do. Left alone, it would wait 30 s.
TEST_F(HlsDownloaderTest, ACancelDuringTheQuestionAboutARedirectReturnsPromptly) {
    for (const auto phase : {HeldRedirectServer::Phase::Connect, HeldRedirectServer::Phase::Handshake}) {
        SCOPED_TRACE(phase == HeldRedirectServer::Phase::Connect ? "connect" : "handshake");
        HeldRedirectServer server(phase);
        ASSERT_TRUE(server.Running());
        Recorder recorder;
        std::unique_ptr<pbase::PBHLSDownloader> d(pbase::PBHLSDownloader::create(
            server.Url("/index.m3u8").c_str(), (folder_ + "/clip.mp4").c_str(), &recorder));
        d->start();
        ASSERT_TRUE(omdtest::WaitFor([&] { return server.Held(); }, 20000));
        const auto t0 = std::chrono::steady_clock::now();
        d->cancel();
        d->wait();
        EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(3));
        EXPECT_TRUE(recorder.States().empty());
        EXPECT_TRUE(FolderEntries().empty());
    }
}

// A server that answers 503 once to a segment: the segment is asked again and the copy holds
// every packet of the same playlist served without the error. One that answers 503 every time:
// asked a bounded number of times, then the download fails as for a missing segment.
TEST_F(HlsDownloaderTest, ASegmentAServerFailsOnceIsAskedAgainAndOneThatAlwaysFailsFailsTheDownload) {
    MediaAddressServers servers(fixtures_ + "/main");
    for (const char* name : {"whole", "once", "always"})
        servers.SetPlaylist(std::string("/") + name + "/index.m3u8", MediaTestPlaylist({"seg0.ts", "seg1.ts", "seg2.ts"}));
    servers.SetServerErrors("/once/seg1.ts", 1);
    servers.SetServerErrors("/always/seg1.ts", -1);
    Recorder whole, once, always;
    Download(servers.LoopbackUrl("/whole/index.m3u8"), folder_ + "/whole.mp4", &whole);
    Download(servers.LoopbackUrl("/once/index.m3u8"), folder_ + "/once.mp4", &once);
    ASSERT_EQ(std::vector<int>{0}, whole.States());
    ASSERT_EQ(std::vector<int>{0}, once.States());
    EXPECT_EQ(2, servers.LoopbackRequestsTo("/once/seg1.ts"));
    std::map<std::string, std::vector<Packet>> expected = ProbePackets(folder_ + "/whole.mp4");
    std::map<std::string, std::vector<Packet>> copied = ProbePackets(folder_ + "/once.mp4");
    ASSERT_GT(expected["video"].size(), 100u);
    EXPECT_EQ(expected["video"].size(), copied["video"].size());
    EXPECT_EQ(expected["audio"].size(), copied["audio"].size());

    Download(servers.LoopbackUrl("/always/index.m3u8"), folder_ + "/always.mp4", &always);
    const std::vector<int> states = always.States();
    ASSERT_EQ(1u, states.size());
    EXPECT_LT(states[0], 0);
    EXPECT_EQ(1 + pbase::kMediaOpenRetries, servers.LoopbackRequestsTo("/always/seg1.ts"));
    EXPECT_EQ(1, servers.LoopbackRequestsTo("/always/seg2.ts"));  // the reader went on without it
    EXPECT_FALSE(fs::exists(folder_ + "/always.mp4"));
}

// A key or segment whose address carries a signature in its query fails to open: FFmpeg's lines
// (here at FFmpeg's most talkative level, which also logs each request) name the address without
// its query, and no log holds the signature.
TEST_F(HlsDownloaderTest, TheLogNamesAddressesWithoutTheirQueries) {
    MediaAddressServers servers(fixtures_ + "/main");
    const std::string query = "?token=SECRET123&expires=99";
    struct Case {
        std::string name, playlist, address, said;  // said: how FFmpeg.log names the address
    };
    const std::vector<Case> cases = {
        {"key", "/key/index.m3u8", servers.LoopbackUrl("/nokey/key.bin"),
         "Unable to open key file " + servers.LoopbackUrl("/nokey/key.bin") + "\n"},
        {"segment", "/segment/index.m3u8", servers.LoopbackUrl("/gone/seg9.ts"),
         "'" + servers.LoopbackUrl("/gone/seg9.ts") + "'"},
    };
    servers.SetPlaylist(cases[0].playlist,
                        MediaTestPlaylist({"/enc/seg0.ts", "/enc/seg1.ts"}, "#EXT-X-KEY:METHOD=AES-128,URI=\"" +
                                                                             cases[0].address + query +
                                                                             "\",IV=0x00000000000000000000000000000000\n"));
    servers.SetPlaylist(cases[1].playlist, MediaTestPlaylist({"seg0.ts", cases[1].address + query, "seg2.ts"}));
    const int level = av_log_get_level();
    av_log_set_level(AV_LOG_TRACE);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TakeLog("FFmpeg.log");
        TakeLog("PBase.log");
        Recorder recorder;
        Download(servers.LoopbackUrl(c.playlist), folder_ + "/clip.mp4", &recorder);
        const std::vector<int> states = recorder.States();
        ASSERT_EQ(1u, states.size());
        EXPECT_LT(states[0], 0);
        const std::string ffmpeg = TakeLog("FFmpeg.log");
        EXPECT_NE(std::string::npos, ffmpeg.find(c.said)) << ffmpeg;
        EXPECT_EQ(std::string::npos, ffmpeg.find("SECRET123")) << ffmpeg;
        EXPECT_EQ(std::string::npos, TakeLog("PBase.log").find("SECRET123"));
    }
    av_log_set_level(level);
}

// Presigned addresses with a session token are long: a download of 200 segments whose addresses
// carry 1,000 to 1,300 characters of query, each longer than a line FFmpeg formats by default.
// No line of any log holds any part of a query, and FFmpeg.log still names every segment, at
// FFmpeg's own level (the program's) and at its most talkative one.
TEST_F(HlsDownloaderTest, TheLogKeepsNoPartOfLongQueries) {
    // one clip of 200 small segments: the reader goes from one to the next without a word, so
    // FFmpeg's messages about them follow each other with nothing between
    const std::string media = folder_ + "/media";
    fs::create_directories(media);
    RunCommand("ffmpeg -nostdin -hide_banner -loglevel error -f lavfi -i testsrc2=size=64x36:rate=10 -t 200 "
               "-c:v libx264 -preset ultrafast -g 10 -f hls -hls_time 1 -hls_playlist_type vod -hls_segment_filename '" +
               media + "/seg%d.ts' '" + media + "/seg.m3u8' 2>&1");
    ASSERT_TRUE(fs::exists(media + "/seg199.ts"));
    MediaAddressServers servers(media);
    std::mt19937 random(91);
    static const char kTokenText[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789%";
    std::vector<std::string> queries, paths, entries;
    for (int i = 0; i < 200; ++i) {
        std::string query = "?X-Amz-Security-Token=";
        const size_t length = 1000 + random() % 301;
        while (query.size() < length - 80) query += kTokenText[random() % (sizeof kTokenText - 1)];
        query += "&X-Amz-Expires=3600&X-Amz-Signature=";
        while (query.size() < length) query += kTokenText[26 + random() % 16];
        paths.push_back("/long/" + std::to_string(i) + "/seg" + std::to_string(i) + ".ts");
        entries.push_back(servers.LoopbackUrl(paths.back()) + query);
        queries.push_back(std::move(query));
    }
    servers.SetPlaylist("/long/index.m3u8", MediaTestPlaylist(entries));
    // every 16 characters in a row of any query
    std::unordered_set<std::string_view> pieces;
    for (const std::string& query : queries)
        for (size_t at = 0; at + 16 <= query.size(); ++at) pieces.insert(std::string_view(query).substr(at, 16));
    auto logs = [] {
        std::vector<std::string> modules;
        for (const auto& entry : fs::directory_iterator(LogFolder())) modules.push_back(entry.path().filename().string());
        return modules;
    };
    const int level = av_log_get_level();
    for (int logged : {AV_LOG_INFO, AV_LOG_TRACE}) {
        SCOPED_TRACE(logged);
        for (const std::string& module : logs()) TakeLog(module);
        av_log_set_level(logged);
        Recorder recorder;
        Download(servers.LoopbackUrl("/long/index.m3u8"), folder_ + "/clip.mp4", &recorder);
        av_log_set_level(level);
        ASSERT_EQ(std::vector<int>{0}, recorder.States());
        size_t lines = 0;
        for (const std::string& module : logs()) {
            const std::string text = TakeLog(module);
            std::istringstream in(text);
            for (std::string line; std::getline(in, line); ++lines) {
                for (size_t at = 0; at + 16 <= line.size(); ++at) {
                    if (pieces.count(std::string_view(line).substr(at, 16))) {
                        ADD_FAILURE() << module << " holds part of a query: " << line;
                        break;
                    }
                }
            }
            if (module == "FFmpeg.log") {
                for (const std::string& path : paths) EXPECT_NE(std::string::npos, text.find(path + "'")) << path;
            }
        }
        EXPECT_GT(lines, 200u);
    }
}

// takeResult hands out the bytes received from the network, once each: after a download, the
// playlist and every segment as the server sent them (what the copy writes is less: the
// transport stream's framing stays behind).
TEST_F(HlsDownloaderTest, TakeResultCountsTheBytesReceivedOnce) {
    Recorder recorder;
    std::unique_ptr<pbase::PBHLSDownloader> d(pbase::PBHLSDownloader::create(
        Url("/hls/main/index.m3u8").c_str(), (folder_ + "/clip.mp4").c_str(), &recorder));
    d->start();
    d->wait();
    const std::string playlist = fixtures_ + "/main/index.m3u8";
    auto served = static_cast<int64_t>(fs::file_size(playlist));
    std::ifstream lines(playlist);
    std::string line;
    while (std::getline(lines, line))
        if (!line.empty() && line[0] != '#') served += static_cast<int64_t>(fs::file_size(fixtures_ + "/main/" + line));
    EXPECT_EQ(served, d->takeResult());
    EXPECT_EQ(0, d->takeResult());
    EXPECT_TRUE(d->wait());
    ASSERT_EQ(std::vector<int>{0}, recorder.States());
}

}  // namespace
