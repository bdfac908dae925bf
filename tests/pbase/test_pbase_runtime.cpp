// Engine runtime: threads, message loops, events and timers, the debug log, frames, commands
// and the camera registry.

#include "PBaseFakes.h"

#include "pbase/PBCameraManager.h"
#include "pbase/PBLog.h"
#include "pbase/PBTimer.h"
#include "pbase/media/FFmpegLog.h"
#include "logdll/VQLog.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/log.h>
}

#include <gtest/gtest.h>

#include <dirent.h>
#include <unistd.h>

#include <cinttypes>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <random>
#include <regex>
#include <set>
#include <sstream>

using namespace pbase;
using namespace pbase_test;

namespace {

// The log folder of this test program (made once; the log library has one folder a process).
// Its set/config.ini (written by the build) asks for every level and one file a module.
const std::string& LogFolder() {
    static const std::string folder = [] {
        char pattern[] = "/tmp/pbase-log-XXXXXX";
        std::string made = mkdtemp(pattern) ? std::string(pattern) + "/" : std::string("./");
        std::wstring wide(made.begin(), made.end());
        LogInit(wide);
        return made;
    }();
    return folder;
}

// What a module's log file holds, emptied for the next look.
std::string TakeLog(const char* module) {
    const std::string path = LogFolder() + module;
    std::ifstream in(path);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::remove(path.c_str());
    return text;
}

struct Collected {
    std::mutex mutex;
    std::vector<uintptr_t> words;
    std::vector<unsigned> threads;
    void add(uintptr_t w) {
        std::lock_guard<std::mutex> lk(mutex);
        words.push_back(w);
        threads.push_back(currentThreadId());
    }
    size_t size() {
        std::lock_guard<std::mutex> lk(mutex);
        return words.size();
    }
};

}  // namespace

TEST(PBThread, NamesAndStopRules) {
    PBThreadWindows* unnamed = createThread(nullptr, nullptr, nullptr);
    EXPECT_EQ(unnamed->name(), "pbase");
    EXPECT_EQ(unnamed->getThreadId(), 0u);
    EXPECT_FALSE(unnamed->stop(-1));  // never started
    ASSERT_TRUE(unnamed->start(true));
    EXPECT_NE(unnamed->getThreadId(), 0u);
    EXPECT_EQ(threadName(unnamed->getThreadId()), "pbase");
    EXPECT_TRUE(unnamed->isRunning());
    EXPECT_TRUE(unnamed->stop(0));  // returns at once
    EXPECT_TRUE(unnamed->isStopRequested());
    EXPECT_TRUE(unnamed->stop(-1));
    EXPECT_FALSE(unnamed->isRunning());
    delete unnamed;

    PBThreadWindows* longName = createThread(nullptr, nullptr, "thread_MediaLocalRecord");
    ASSERT_TRUE(longName->start(true));
    EXPECT_EQ(threadName(longName->getThreadId()), "thread_MediaLoc");
    EXPECT_TRUE(longName->stop(1000));
    delete longName;
}

TEST(PBThread, StopWithTimeoutThatExpiresKeepsTheThread) {
    std::atomic<bool> release{false};
    PBThreadWindows* busy = createThread(
        [&](void*, uintptr_t) {
            while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));  // busy until released
            return false;
        },
        nullptr, "busy");
    ASSERT_TRUE(busy->start(false));
    EXPECT_FALSE(busy->stop(20));
    EXPECT_TRUE(busy->isRunning());
    release = true;
    EXPECT_TRUE(busy->stop(-1));
    delete busy;
}

TEST(PBThread, MessagesArriveInPostingOrderOnTheThread) {
    Collected got;
    int userValue = 7;
    std::atomic<void*> seenUser{nullptr};
    PBThreadWindows* thread = createThread(
        [&](void* user, uintptr_t word) {
            seenUser = user;
            got.add(word);
            return true;
        },
        &userValue, "CAMERA_THREAD");
    ASSERT_TRUE(thread->start(true));
    const int n = 2000;
    for (int i = 1; i <= n; ++i) ASSERT_EQ(thread->postMessage(static_cast<uintptr_t>(i)), 0);
    ASSERT_TRUE(omdtest::PollUntil([&] { return got.size() == static_cast<size_t>(n); }));
    for (int i = 0; i < n; ++i) {
        ASSERT_EQ(got.words[i], static_cast<uintptr_t>(i + 1));
        ASSERT_EQ(got.threads[i], thread->getThreadId());
    }
    EXPECT_EQ(seenUser.load(), &userValue);
    thread->stop(-1);
    delete thread;
}

TEST(PBThread, FalseFromTheCallbackEndsTheLoopAndLaterPostsFail) {
    Collected got;
    PBThreadWindows* thread = createThread(
        [&](void*, uintptr_t word) {
            got.add(word);
            return word != 2;
        },
        nullptr, "loop");
    EXPECT_EQ(thread->postMessage(1), -1);  // not started: no queue yet
    ASSERT_TRUE(thread->start(true));
    EXPECT_EQ(thread->postMessage(1), 0);
    EXPECT_EQ(thread->postMessage(2), 0);
    ASSERT_TRUE(omdtest::PollUntil([&] { return !thread->isRunning(); }));
    EXPECT_TRUE(thread->isStopRequested());
    EXPECT_EQ(got.words, (std::vector<uintptr_t>{1, 2}));
    TakeLog("PBase.log");
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_EQ(thread->postMessage(3), -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");  // the log has it, the terminal nothing
    EXPECT_NE(TakeLog("PBase.log").find("post message failed,errno:"), std::string::npos);
    EXPECT_TRUE(thread->stop(-1));
    delete thread;
}

TEST(PBThread, PlainLoopRunsUntilStopped) {
    std::atomic<int> passes{0};
    PBThreadWindows* thread = createThread(
        [&](void*, uintptr_t word) {
            EXPECT_EQ(word, 0u);
            ++passes;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));  // a pass of some length
            return true;
        },
        nullptr, "VIDEO_DECODE");
    ASSERT_TRUE(thread->start(false));
    ASSERT_TRUE(omdtest::PollUntil([&] { return passes > 3; }));
    EXPECT_TRUE(thread->stop(-1));
    EXPECT_FALSE(thread->isRunning());
    delete thread;
}

TEST(PBEvent, AutoResetAndTimers) {
    PBEventTimerWindows* event = createEventTimer();
    EXPECT_EQ(event->wait(0), 3);
    EXPECT_TRUE(event->set());
    EXPECT_EQ(event->wait(0), 1);
    EXPECT_EQ(event->wait(0), 3);  // auto-reset

    auto t0 = std::chrono::steady_clock::now();
    ASSERT_TRUE(event->startTimer(false, 100));
    EXPECT_EQ(event->wait(30000), 1);  // at most 30 s, which only a hang takes
    auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0);
    EXPECT_GE(elapsed.count(), 90);
    EXPECT_EQ(event->wait(150), 3);  // one-shot

    // A periodic timer pulses: it wakes waiters but leaves nothing signalled behind.
    ASSERT_TRUE(event->startTimer(true, 10));
    EXPECT_EQ(event->wait(30000), 1);
    EXPECT_EQ(event->wait(30000), 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // pulses that nobody waits for
    EXPECT_TRUE(event->stopTimer());
    EXPECT_EQ(event->wait(30), 3);
    delete event;
}

TEST(PBTimer, CallbacksFireOnceAndKillIsHarmlessAfterwards) {
    PBTimerService* timers = PBTimerService::system();
    std::atomic<int> fired{0};
    std::atomic<unsigned> firedOn{0};
    unsigned a = timers->setTimer(5, false, [&] {
        firedOn = currentThreadId();
        ++fired;
    });
    unsigned b = timers->setTimer(10000, false, [&] { ++fired; });
    EXPECT_NE(a, 0u);
    EXPECT_NE(b, 0u);
    EXPECT_NE(a, b);
    ASSERT_TRUE(omdtest::PollUntil([&] { return fired == 1; }));
    EXPECT_NE(firedOn.load(), currentThreadId());
    EXPECT_FALSE(timers->killTimer(a));  // already fired
    EXPECT_TRUE(timers->killTimer(b));
    EXPECT_FALSE(timers->killTimer(b));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // checks that the killed timer stays quiet
    EXPECT_EQ(fired, 1);
}

namespace {

// How many of this process's threads carry the name.
int threadsNamed(const std::string& name) {
    int count = 0;
    DIR* tasks = ::opendir("/proc/self/task");
    if (!tasks) return -1;
    while (const dirent* entry = ::readdir(tasks)) {
        if (entry->d_name[0] == '.') continue;
        std::ifstream comm(std::string("/proc/self/task/") + entry->d_name + "/comm");
        std::string line;
        if (std::getline(comm, line) && line == name) ++count;
    }
    ::closedir(tasks);
    return count;
}

}  // namespace

// A stopped service has joined its thread: pending timers never fire and new ones are refused.
TEST(PBTimer, StopJoinsTheThreadAndEndsEveryTimer) {
    const int before = threadsNamed("pbase_timer");
    std::unique_ptr<PBTimerService> timers = PBTimerService::create();
    ASSERT_TRUE(omdtest::PollUntil([&] { return threadsNamed("pbase_timer") == before + 1; }));
    std::atomic<int> fired{0};
    const unsigned pending = timers->setTimer(60000, false, [&] { ++fired; });
    EXPECT_NE(pending, 0u);
    std::atomic<bool> inCallback{false};
    std::atomic<bool> release{false};
    EXPECT_NE(timers->setTimer(0, false, [&] {
        inCallback = true;
        while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));  // busy until released
        ++fired;
    }), 0u);
    ASSERT_TRUE(omdtest::PollUntil([&] { return inCallback.load(); }));
    // stop waits for the callback in hand
    std::thread releaser([&] {
        // most likely once stop waits; released earlier, stop has nothing to wait for: also right
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        release = true;
    });
    timers->stop();
    releaser.join();
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(threadsNamed("pbase_timer"), before);
    EXPECT_EQ(timers->setTimer(1, false, [&] { ++fired; }), 0u);
    EXPECT_FALSE(timers->killTimer(pending));
    timers->waitIdle();
    timers->stop();  // a second stop is harmless
    timers.reset();
    EXPECT_EQ(fired, 1);
}

// The process-wide engine's shutdown ends the process-wide timer thread (in a process of its own).
TEST(PBTimer, ProcessWideEngineShutdownEndsTheTimerThread) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            PBase* engine = PBase::getInstance(nullptr);
            PBTimerService* timers = PBTimerService::system();
            std::atomic<int> fired{0};
            timers->setTimer(60000, false, [&] { ++fired; });
            // the thread names itself once it runs, and a joined one leaves /proc a little later
            const bool running = omdtest::PollUntil([] { return threadsNamed("pbase_timer") == 1; }, 30000);
            engine->shutdown();
            const bool ended = omdtest::PollUntil([] { return threadsNamed("pbase_timer") == 0; }, 30000);
            const bool refused = timers->setTimer(1, false, [&] { ++fired; }) == 0;
            std::_Exit(running && ended && refused && fired == 0 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

namespace pbase_test_log {
void writeLine(int level, int mask) { PB_LOG(level, mask, "value %d", 42); }
}  // namespace pbase_test_log

// Lines that pass the engine's threshold and mask go to the log file PBase.log as key
// information; the terminal gets none.
TEST(PBLog, ThresholdMaskAndLineLayout) {
    const int savedLevel = logLevel(), savedMask = logMask();
    TakeLog("PBase.log");
    setLogLevelValue(4);
    setLogMaskValue(8);
    testing::internal::CaptureStderr();
    pbase_test_log::writeLine(1, 8);
    EXPECT_EQ(TakeLog("PBase.log"), "");

    setLogLevelValue(0);
    pbase_test_log::writeLine(1, 8);
    pbase_test_log::writeLine(1, 16);
    std::string out = TakeLog("PBase.log");
    EXPECT_TRUE(std::regex_match(out, std::regex(R"(KEYINFO\[\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}\]\[PBase\]:)"
                                                 R"(pbase_test_log::writeLine \[Line \d+\] value 42\n)")))
        << out;

    pbaseLog(0, 8, "%s", std::string(2000, 'x').c_str());
    out = TakeLog("PBase.log");
    EXPECT_NE(out.find(":" + std::string(511, 'x') + "\n"), std::string::npos) << out;  // the message cut at 511
    EXPECT_EQ(out.find(std::string(512, 'x')), std::string::npos);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    setLogLevelValue(savedLevel);
    setLogMaskValue(savedMask);
}

// FFmpeg's messages: the pieces of one line are written as one line, at FFmpeg's level mapped to
// the log's, and a line that repeats one of the last lines of its level is counted, not written
// again (a demuxer's fault repeats a group of lines packet after packet, between other lines).
TEST(FFmpegLog, PiecesMakeOneLineAtTheirLevelAndRepeatsAreCounted) {
    TakeLog("FFmpeg.log");
    testing::internal::CaptureStderr();
    ffmpeg_log::take(AV_LOG_WARNING, "[hls @ 0x1] Packet corrupt");
    ffmpeg_log::take(AV_LOG_WARNING, " (stream = 0, dts = 664560)\n");
    for (int i = 0; i < 3; ++i) ffmpeg_log::take(AV_LOG_WARNING, ".");  // a progress line of dots
    ffmpeg_log::take(AV_LOG_WARNING, "\n");
    for (int i = 0; i < 4; ++i) ffmpeg_log::take(AV_LOG_ERROR, "[mpegts @ 0x2] DTS 131760 < 668160 out of order\n");
    ffmpeg_log::take(AV_LOG_FATAL, "fatal one\n");
    // a group of two lines, five times
    for (int i = 0; i < 5; ++i) {
        ffmpeg_log::take(AV_LOG_WARNING, "[mpegts @ 0x3] Packet corrupt\n");
        ffmpeg_log::take(AV_LOG_WARNING, "[hls @ 0x4] DTS out of order\n");
    }
    ffmpeg_log::take(AV_LOG_INFO, "info one\n");
    ffmpeg_log::take(AV_LOG_DEBUG, "info one\n");  // the same text at another level is another line
    // the callback FFmpeg calls, installed for the whole process
    useFFmpegLog();
    av_log(nullptr, AV_LOG_ERROR, "joined ");
    av_log(nullptr, AV_LOG_ERROR, "by av_log %d\n", 7);
    av_log(nullptr, AV_LOG_ERROR, "joined by av_log %d\n", 7);
    writeFFmpegLogRepeats();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

    std::vector<std::string> lines;
    std::istringstream in(TakeLog("FFmpeg.log"));
    for (std::string line; std::getline(in, line);) {
        // "[ThreadID:nnnn]LEVEL  [time][FFmpeg]:text" -> "LEVEL|text"
        std::smatch m;
        ASSERT_TRUE(std::regex_match(line, m, std::regex(R"(\[ThreadID:\d+\](\w+) *\[[^\]]*\]\[FFmpeg\]:(.*))")))
            << line;
        lines.push_back(m[1].str() + "|" + m[2].str());
    }
    const std::vector<std::string> expected = {
        "WARNING|[hls @ 0x1] Packet corrupt (stream = 0, dts = 664560)",
        "WARNING|...",
        "WARNING|[mpegts @ 0x2] DTS 131760 < 668160 out of order",
        "WARNING|    message repeated 3 times: [mpegts @ 0x2] DTS 131760 < 668160 out of order",
        "FATAL|fatal one",
        "WARNING|[mpegts @ 0x3] Packet corrupt",
        "WARNING|[hls @ 0x4] DTS out of order",
        // lines of less severe levels come between without ending the count
        "NOTICE|info one",
        "DEBUG|info one",
        "WARNING|    message repeated 4 times: [mpegts @ 0x3] Packet corrupt",
        "WARNING|    message repeated 4 times: [hls @ 0x4] DTS out of order",
        "WARNING|joined by av_log 7",
        "WARNING|    message repeated 1 times: joined by av_log 7",
    };
    EXPECT_EQ(lines, expected);
}

// FFmpeg's lines name every address without its query and fragment (signed cloud addresses carry
// their signature there), quoted or not, behind "crypto+", several on a line, or as a request's path;
// other text keeps its question marks and number signs.
TEST(FFmpegLog, LinesNameAddressesWithoutTheirQueries) {
    struct Case {
        const char* said;
        const char* written;
    };
    const Case cases[] = {
        {"Unable to open key file https://cdn.example.com/k/key.bin?token=SECRET&expires=99\n",
         "Unable to open key file https://cdn.example.com/k/key.bin"},
        {"Opening 'crypto+https://cdn.example.com/a/seg1.ts?sig=SECRET#x' for reading\n",
         "Opening 'crypto+https://cdn.example.com/a/seg1.ts' for reading"},
        {"HLS request for url \"http://127.0.0.1:8080/s.ts?t=SECRET\", offset 0, playlist 0\n",
         "HLS request for url \"http://127.0.0.1:8080/s.ts\", offset 0, playlist 0"},
        {"request: GET /hls/seg1.ts?token=SECRET HTTP/1.1\n", "request: GET /hls/seg1.ts HTTP/1.1"},
        {"Redirect from http://127.0.0.1:1/a.ts?s=SECRET to https://cdn.example.com/b.ts#SECRET failed\n",
         "Redirect from http://127.0.0.1:1/a.ts to https://cdn.example.com/b.ts failed"},
        {"what? no address here?\n", "what? no address here?"},
        {"Stream #0:1: Audio: aac (LC)\n", "Stream #0:1: Audio: aac (LC)"},
    };
    TakeLog("FFmpeg.log");
    for (const Case& c : cases) ffmpeg_log::take(AV_LOG_ERROR, c.said);
    writeFFmpegLogRepeats();
    std::istringstream in(TakeLog("FFmpeg.log"));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line.substr(line.find("[FFmpeg]:") + 9));
    std::vector<std::string> expected;
    for (const Case& c : cases) expected.push_back(c.written);
    EXPECT_EQ(lines, expected);
}

// Signed addresses are long (a session token alone takes a thousand characters and more): a
// message longer than FFmpeg's usual line, a line that never ends and a word beyond the line's
// bound keep no part of any query, wherever FFmpeg's pieces end; a line is cut only where a word
// ends, and what a thread holds for a line that never ends stays bounded.
TEST(FFmpegLog, LongAddressesLinesAndWordsKeepNoPartOfAQuery) {
    constexpr size_t kMaxLine = 4096;
    std::mt19937 random(91);
    auto token = [&](size_t length) {  // capitals: nothing else logged here holds 6 in a row
        std::string t;
        while (t.size() < length) t += char('A' + random() % 26);
        return t;
    };
    auto holdsAToken = [](const std::string& line) {
        size_t run = 0;
        for (char c : line)
            if ((run = (c >= 'A' && c <= 'Z') ? run + 1 : 0) >= 6) return true;
        return false;
    };
    auto takeLines = [] {
        std::vector<std::string> lines;
        std::istringstream in(TakeLog("FFmpeg.log"));
        for (std::string line; std::getline(in, line);) lines.push_back(line.substr(line.find("[FFmpeg]:") + 9));
        return lines;
    };
    auto feed = [](const std::string& said, size_t piece) {
        for (size_t at = 0; at < said.size(); at += piece) ffmpeg_log::take(AV_LOG_ERROR, said.substr(at, piece).c_str());
    };
    TakeLog("FFmpeg.log");

    // one message of 1,600 bytes, through the callback FFmpeg calls
    useFFmpegLog();
    const std::string signedAddress =
        "https://cdn.example.com/v/seg1.ts?X-Amz-Security-Token=" + token(1500) + "&X-Amz-Signature=" + token(64);
    av_log(nullptr, AV_LOG_ERROR, "Opening '%s' for reading\n", signedAddress.c_str());
    av_log(nullptr, AV_LOG_ERROR, "the next %s\n", "message");
    EXPECT_EQ(takeLines(), (std::vector<std::string>{"Opening 'https://cdn.example.com/v/seg1.ts' for reading",
                                                      "the next message"}));

    // a line of 60,000 characters, in pieces of 1,000: short words and long signed addresses
    std::string said;
    for (int i = 0; said.size() < 60000; ++i) {
        for (int j = 0; j < 20; ++j) said += "word" + std::to_string(i) + "." + std::to_string(j) + " ";
        said += "'https://cdn.example.com/v/seg" + std::to_string(i) + ".ts?X-Amz-Security-Token=" +
                token(1000 + random() % 300) + "' ";
    }
    feed(said, 1000);
    ffmpeg_log::take(AV_LOG_ERROR, "\n");
    const std::vector<std::string> lines = takeLines();
    EXPECT_GT(lines.size(), 2u);
    std::string joined;
    for (size_t i = 0; i < lines.size(); ++i) {
        EXPECT_LE(lines[i].size(), kMaxLine);
        EXPECT_FALSE(holdsAToken(lines[i])) << lines[i];
        // cut where a word ends: a blank or quote at the end of one line or the start of the next
        if (i > 0 && !lines[i - 1].empty() && !lines[i].empty()) {
            EXPECT_TRUE(std::strchr(" '", lines[i - 1].back()) || std::strchr(" '", lines[i].front()))
                << lines[i - 1].substr(lines[i - 1].size() - 20) << "|" << lines[i].substr(0, 20);
        }
        joined += lines[i];
    }
    EXPECT_EQ(joined, withoutAddressQueries(said));

    // a word beyond the bound keeps its beginning, without its query, and loses the rest (over
    // many pieces); an address whose query, or even "://", comes only after the bound is one
    const std::string path = "/v/" + std::string(6000, 'p') + "/seg1.ts";
    const std::string query = "?X-Amz-Security-Token=" + token(6000);
    struct Case {
        std::string said;
        std::vector<std::string> written;
    };
    const Case cases[] = {
        {"Opening https://cdn.example.com/v/seg1.ts" + query + " for reading\n",
         {"Opening https://cdn.example.com/v/seg1.ts for reading"}},
        {"https://cdn.example.com" + path + query + " after\n",
         {("https://cdn.example.com" + path).substr(0, kMaxLine - 3) + "...", " after"}},
        {std::string(5000, 'x') + "://cdn.example.com/" + query + " then\n",
         {std::string(kMaxLine - 3, 'x') + "...", " then"}},
        {"GET " + path + query + " HTTP/1.1\n", {"GET ", path.substr(0, kMaxLine - 3) + "...", " HTTP/1.1"}},
    };
    for (const Case& c : cases) {
        feed(c.said, 700);
        EXPECT_EQ(takeLines(), c.written) << c.said.substr(0, 40);
    }

    // what the thread holds for a line FFmpeg never ends: a word of 300,000 characters and then
    // 300,000 of short words
    feed(std::string(300000, 'w'), 4096);
    for (int i = 0; i < 30000; ++i) ffmpeg_log::take(AV_LOG_ERROR, "some words");
    EXPECT_LE(ffmpeg_log::pendingBytes(), 4 * kMaxLine);
    ffmpeg_log::take(AV_LOG_ERROR, "\n");
    TakeLog("FFmpeg.log");
}

// An input's watch is marked by the HLS reader's messages that say a piece was skipped, on that
// input's own context only: not on another context or demuxer, not below a warning, not by other
// texts, not once stopped; FFmpeg's log level does not matter. Inputs watched on several threads
// at once each see their own.
TEST(FFmpegLog, AnInputWatchIsMarkedByASkipOnItsOwnContextOnly) {
    useFFmpegLog();
    const int level = av_log_get_level();
    av_log_set_level(AV_LOG_QUIET);
    auto input = [](const char* format) {
        AVFormatContext* ic = avformat_alloc_context();
        if (ic) ic->iformat = av_find_input_format(format);
        return ic;
    };
    AVFormatContext* hls = input("hls");
    AVFormatContext* otherHls = input("hls");
    AVFormatContext* mpegts = input("mpegts");
    ASSERT_TRUE(hls && otherHls && mpegts && hls->iformat && mpegts->iformat);
    FFmpegInputWatch watch, mpegtsWatch;
    watch.watch(hls);
    mpegtsWatch.watch(mpegts);
    const char kSegment[] = "Failed to open segment %" PRId64 " of playlist %d\n";
    av_log(otherHls, AV_LOG_WARNING, kSegment, int64_t(1), 0);
    av_log(nullptr, AV_LOG_WARNING, kSegment, int64_t(1), 0);
    av_log(hls, AV_LOG_INFO, kSegment, int64_t(1), 0);
    av_log(hls, AV_LOG_WARNING, "Opening '%s' for reading\n", "seg1.ts");
    av_log(mpegts, AV_LOG_WARNING, kSegment, int64_t(1), 0);
    EXPECT_FALSE(watch.skipped());
    EXPECT_FALSE(mpegtsWatch.skipped());
    EXPECT_EQ("", watch.message());

    const std::vector<std::pair<std::function<void()>, std::string>> skips = {
        {[&] { av_log(hls, AV_LOG_WARNING, kSegment, int64_t(3), 0); }, "Failed to open segment 3 of playlist 0"},
        {[&] { av_log(hls, AV_LOG_WARNING, "Failed to reload playlist %d\n", 1); }, "Failed to reload playlist 1"},
        {[&] { av_log(hls, AV_LOG_WARNING, "Failed to open an initialization section in playlist %d\n", 0); },
         "Failed to open an initialization section in playlist 0"},
        {[&] { av_log(hls, AV_LOG_ERROR, "Unable to open key file %s\n", "foo://h/key.bin"); },
         "Unable to open key file foo://h/key.bin"},
        {[&] { av_log(hls, AV_LOG_ERROR, "Unable to read key file %s\n", "https://h/key.bin"); },
         "Unable to read key file https://h/key.bin"},
    };
    for (const auto& [log, said] : skips) {
        watch.watch(hls);  // a new watch starts unmarked
        EXPECT_FALSE(watch.skipped()) << said;
        log();
        EXPECT_TRUE(watch.skipped()) << said;
        EXPECT_EQ(said, watch.message());
        av_log(hls, AV_LOG_WARNING, kSegment, int64_t(9), 0);  // the first one is kept
        EXPECT_EQ(said, watch.message());
    }
    EXPECT_FALSE(mpegtsWatch.skipped());
    watch.watch(hls);
    watch.stop();
    av_log(hls, AV_LOG_WARNING, kSegment, int64_t(1), 0);
    EXPECT_FALSE(watch.skipped());

    // each thread watches its own input again and again; the odd ones log skips on theirs
    std::vector<std::thread> threads;
    std::atomic<int> wrong{0};
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            AVFormatContext* own = input("hls");
            FFmpegInputWatch ownWatch;
            for (int i = 0; i < 200 && own; ++i) {
                ownWatch.watch(own);
                av_log(own, AV_LOG_WARNING, "Opening '%s' for reading\n", "seg1.ts");
                if (t % 2) av_log(own, AV_LOG_WARNING, kSegment, int64_t(i), t);
                if (ownWatch.skipped() != (t % 2 == 1)) ++wrong;
                ownWatch.stop();
            }
            avformat_free_context(own);
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(0, wrong.load());
    av_log_set_level(level);
    avformat_free_context(hls);
    avformat_free_context(otherHls);
    avformat_free_context(mpegts);
}

TEST(PBLog, TickCountIsMonotonicMilliseconds) {
    uint32_t a = tickCountMs();
    sleepMs(20);
    uint32_t b = tickCountMs();
    EXPECT_GE(static_cast<uint32_t>(b - a), 19u);
    EXPECT_LT(static_cast<uint32_t>(b - a), 1000u);
}

TEST(PBRandom, SecureAndSeededSources) {
    uint8_t buf[64] = {};
    ASSERT_TRUE(secureRandomBytes(buf, sizeof buf));
    int nonZero = 0;
    for (uint8_t v : buf) nonZero += v != 0;
    EXPECT_GT(nonZero, 32);
    const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::string a = randomTextFrom(*secureRandomSource(), alphabet, 15);
    std::string b = randomTextFrom(*secureRandomSource(), alphabet, 15);
    EXPECT_EQ(a.size(), 15u);
    EXPECT_NE(a, b);
    for (char c : a) EXPECT_NE(alphabet.find(c), std::string::npos);
    // Draws within one second differ (no re-seeding from the time).
    std::set<uint32_t> draws;
    for (int i = 0; i < 50; ++i) draws.insert(defaultRandomSource()->below(1000000));
    EXPECT_GT(draws.size(), 40u);
    EXPECT_EQ(defaultRandomSource()->below(0), 0u);
}

TEST(PBAudioFrame, FormatFromTheFlagsByte) {
    struct Case {
        uint8_t flags;
        int rate;
        int bits;
    } cases[] = {
        {0x0A, 12000, 16}, {0x02, 16000, 16}, {0x0C, 16000, 8}, {0x20, 48000, 8}, {0x1E, 44100, 16},
        // Indexes beyond the table come from the camera and must not read past it.
        {0x24, 16000, 8}, {0xFE, 16000, 16},
    };
    for (const Case& c : cases) {
        frameInfo info{};
        info.flags = c.flags;
        info.seqNumber = 513;
        info.timestamp = 77;
        info.timestamp_ms = 990;
        const uint8_t bytes[3] = {1, 2, 3};
        PBAudioFrame frame("cam", bytes, 3, &info);
        EXPECT_EQ(frame.sampleRate, c.rate) << int(c.flags);
        EXPECT_EQ(frame.bitsPerSample, c.bits) << int(c.flags);
        EXPECT_EQ(frame.channels, 2);
        EXPECT_EQ(frame.seqNumber, 513);
        EXPECT_EQ(frame.timestamp, 77u);
        EXPECT_EQ(frame.timestamp_ms, 990u);
        EXPECT_EQ(frame.dataSize, 3);
    }
}

TEST(PBAudioFrame, DataCopiesAndReplacement) {
    frameInfo info{};
    info.flags = 0x0E;
    info.seqNumber = 9;
    PBAudioFrame empty("cam", nullptr, 10, &info);
    EXPECT_EQ(empty.data, nullptr);
    EXPECT_EQ(empty.dataSize, 0);
    EXPECT_EQ(empty.seqNumber, 9);
    PBAudioFrame emptyCopy(empty);
    EXPECT_EQ(emptyCopy.data, nullptr);
    EXPECT_EQ(emptyCopy.sampleRate, 16000);

    const uint8_t bytes[4] = {1, 2, 3, 4};
    PBAudioFrame frame("cam", bytes, 4, &info);
    frame.readOffset = 2;
    frame.setData(bytes, 0);  // keeps the old data
    EXPECT_EQ(frame.dataSize, 4);
    EXPECT_EQ(frame.readOffset, 2);
    PBAudioFrame copy(frame);
    EXPECT_NE(copy.data, frame.data);
    EXPECT_EQ(copy.readOffset, 2);
    EXPECT_EQ(std::vector<uint8_t>(copy.data, copy.data + 4), std::vector<uint8_t>(bytes, bytes + 4));
    const uint8_t pcm[2] = {9, 9};
    frame.setData(pcm, 2);
    EXPECT_EQ(frame.dataSize, 2);
    EXPECT_EQ(frame.readOffset, 0);
    PBAudioFrame blank;
    EXPECT_TRUE(blank.cameraID.empty());
    EXPECT_EQ(blank.dataSize, 0);
}

TEST(P2PCommand, PayloadsAndRecordTime) {
    P2PCommand* zero = new P2PCommand(0x4002, 4);
    ASSERT_NE(zero->data(), nullptr);
    EXPECT_EQ(std::vector<uint8_t>(zero->data(), zero->data() + 4), std::vector<uint8_t>(4, 0));
    zero->putInt32(0, -2);
    EXPECT_EQ(std::vector<uint8_t>(zero->data(), zero->data() + 4), (std::vector<uint8_t>{0xFE, 0xFF, 0xFF, 0xFF}));
    zero->putInt32(2, 1);  // would run past the payload: ignored
    EXPECT_EQ(zero->data()[3], 0xFF);
    zero->addRef();
    EXPECT_EQ(zero->refCount(), 2);
    zero->release();
    zero->release();

    P2PCommand* none = new P2PCommand(0x4013, 0);
    EXPECT_EQ(none->data(), nullptr);
    EXPECT_EQ(none->size(), 0);
    none->release();
    P2PCommand* nullBytes = new P2PCommand(0x1301, nullptr, 5);
    EXPECT_EQ(nullBytes->data(), nullptr);
    nullBytes->release();

    struct tm t {};
    t.tm_year = 124;
    t.tm_mon = 2;
    t.tm_mday = 1;
    t.tm_min = 30;
    uint8_t out[8];
    packRecordTime(timegm(&t), out);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 8), (std::vector<uint8_t>{0xE8, 0x07, 0x03, 0x01, 0x00, 0x00, 0x1E, 0x00}));
}

TEST(PBCameraManager, RegistrationRules) {
    PBCameraManager registry;
    EXPECT_EQ(registry.addOrUpdateCamera("", 0, "admin", "pw", "s", "k", 0), nullptr);
    EXPECT_TRUE(registry.allCameras().empty());
    EXPECT_EQ(registry.findCamera(""), nullptr);
    EXPECT_EQ(registry.findCamera("nobody"), nullptr);

    PBCamera* a = registry.addOrUpdateCamera("A", 0, "admin", "pw", "s", "k", 0x101);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->wakeup.load(), 1);  // low byte
    auto* tnp = dynamic_cast<TNPCamera*>(a);
    ASSERT_NE(tnp, nullptr);
    EXPECT_EQ(registry.addOrUpdateCamera("A", 0, "admin", "new", "", "", 0), a);
    EXPECT_EQ(tnp->serverString, "s");
    EXPECT_EQ(tnp->connectKey, "k");
    EXPECT_EQ(a->password, "new");
    EXPECT_EQ(registry.addOrUpdateCamera("A", 1, "admin", "new", "", "", 0), a);
    EXPECT_EQ(a->p2pType.load(), 1);
    EXPECT_NE(dynamic_cast<TNPCamera*>(registry.findCamera("A")), nullptr);  // class fixed at creation

    PBCamera* seven = registry.addOrUpdateCamera("Z", 7, "admin", "", "", "", 0);
    EXPECT_EQ(dynamic_cast<TNPCamera*>(seven), nullptr);
    EXPECT_EQ(dynamic_cast<TUTKCamera*>(seven), nullptr);
    EXPECT_FALSE(seven->hasPassword());
    P2PEngineManager engines(nullptr, nullptr);
    EXPECT_EQ(engines.getEngine(7), nullptr);
    EXPECT_FALSE(engines.hasEngines());
}

TEST(PBCameraManager, CamerasOfTypeInIdOrder) {
    PBCameraManager registry;
    registry.addOrUpdateCamera("b", 0, "admin", "", "", "", 0);
    registry.addOrUpdateCamera("a", 0, "admin", "", "", "", 0);
    registry.addOrUpdateCamera("c", 1, "admin", "", "", "", 0);
    std::vector<std::string> ids;
    for (PBCamera* c : registry.camerasOfType(0)) ids.push_back(c->cameraID);
    EXPECT_EQ(ids, (std::vector<std::string>{"a", "b"}));
}

TEST(PBCamera, SessionAndReset) {
    PBCamera base("x", 7);
    for (int s : {80, 90}) {
        base.state = s;
        EXPECT_TRUE(base.hasSession()) << s;
    }
    for (int s : {85, 10}) {
        base.state = s;
        EXPECT_FALSE(base.hasSession()) << s;
    }

    TNPCamera tnp("t");
    tnp.sessionHandle = 3;
    tnp.state = 80;
    tnp.stream = 1;
    tnp.mode = 1;
    tnp.streamFlags = 0x06;
    tnp.commandNumber = 9;
    tnp.sessionPassword = "secret";
    EXPECT_TRUE(tnp.hasSession());
    EXPECT_EQ(tnp.reset(), 0);
    EXPECT_EQ(tnp.sessionHandle.load(), -100);
    EXPECT_EQ(tnp.state.load(), 10);
    EXPECT_EQ(tnp.stream.load(), 1);  // kept
    EXPECT_EQ(tnp.mode.load(), 0);
    EXPECT_EQ(tnp.streamFlags.load(), 0);
    EXPECT_EQ(tnp.commandNumber.load(), 0);
    EXPECT_TRUE(tnp.sessionPassword.empty());
    EXPECT_FALSE(tnp.hasSession());
    frameInfo info{};
    tnp.reorderQueue.push_back(new PBVideoFrame("t", "abc", 3, info));
    tnp.clearReorderQueue();
    EXPECT_TRUE(tnp.reorderQueue.empty());

    TUTKCamera tutk("u");
    tutk.sessionID = 1;
    EXPECT_FALSE(tutk.hasSession());
    tutk.avClientChannel = 0;
    EXPECT_TRUE(tutk.hasSession());
    tutk.reset();
    EXPECT_EQ(tutk.sessionID.load(), -100);
    EXPECT_EQ(tutk.avServerChannel.load(), -100);

    tutk.password = "pw";
    EXPECT_FALSE(tutk.isAudioEncrypted());
    tutk.audioEncrypted = 1;
    EXPECT_TRUE(tutk.isAudioEncrypted());
    EXPECT_EQ(tutk.talkMode.load(), 1);
}
