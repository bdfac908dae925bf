/*
 * Tests the log library against real files. A fixture gives LogInit a fresh temporary folder and
 * writes or removes set/config.ini beside the test binary. Each test then makes VQ_LOG calls and
 * reads the written files back. The checks cover the line layout, the threshold words from
 * config.ini, per-module files, UTF-8 names, trimming of large files at init, and twenty threads
 * writing at once. Each test calls init before logging, since the config and the trimming take
 * effect at LogInit.
 */
#include "logdll/VQLog.h"

#include <gtest/gtest.h>

#include <sys/syscall.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Resolves the running binary through /proc/self/exe, which exists on Linux, so that
// set/config.ini can be placed beside the test binary.
fs::path exeDir() { return fs::read_symlink("/proc/self/exe").parent_path(); }

class VQLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and test name in the folder name keep concurrent runs and separate tests
        // from sharing log files.
        dir = fs::temp_directory_path() / ("vqlog-" + std::to_string(getpid()) + "-" +
                                          ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        // Removes a set/ folder left by an earlier test, so its config cannot carry over.
        fs::remove_all(exeDir() / "set");
    }
    void TearDown() override {
        fs::remove_all(dir);
        fs::remove_all(exeDir() / "set");
    }
    void writeConfig(const std::string& text) {
        fs::create_directories(exeDir() / "set");
        std::ofstream(exeDir() / "set" / "config.ini") << text;
    }
    // An empty string means that no config file exists at all: the set/ folder is removed before
    // LogInit.
    void init(const std::string& config) {
        if (!config.empty()) writeConfig(config);
        else fs::remove_all(exeDir() / "set");
        LogInit(folder());
    }
    std::wstring folder() const { return (dir.wstring() + L"/"); }
    std::string read(const std::string& name) const {
        std::ifstream in(dir / name, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    fs::path dir;
};

// Capture groups: 1 is the thread id (at least four digits), 2 is the level word padded to seven
// characters, 3 is the tag, and 4 is the text. The time has no year and keeps milliseconds.
const std::string kLinePattern = R"(\[ThreadID:(\d{4,})\](DEBUG  |NOTICE |WARNING|FATAL  )\[\d\d-\d\d \d\d:\d\d:\d\d\.\d\d\d\]\[([^\]]*)\]:(.*)\n)";

}  // namespace

// Levels 0 to 3 print DEBUG, NOTICE, WARNING and FATAL, and level 4 prints KEYINFO. Without
// LogDifferent every line goes to OMDeskClient.log, whatever module name is passed.
TEST_F(VQLogTest, LineLayoutForEachLevel) {
    init("[Config]\nLogLevel=debug\n");
    const struct { int level; const char* word; } cases[] = {
        {0, "DEBUG  "}, {1, "NOTICE "}, {2, "WARNING"}, {3, "FATAL  "}};
    for (const auto& c : cases) VQ_LOG(L"Network.log", c.level, "CVQHttpManager", "value %d of %s", c.level, "x");
    VQ_LOG(L"Network.log", 4, "Tag", "key %s", "info");

    const std::string all = read("OMDeskClient.log");
    std::istringstream in(all);
    std::string line;
    std::vector<std::string> lines;
    while (std::getline(in, line)) lines.push_back(line + "\n");
    ASSERT_EQ(lines.size(), 5u);
    // The ids are compared as numbers because the field may carry leading zeros. For example, a
    // kernel id of 987 written as 0987 still matches.
    const std::string tid = std::to_string(syscall(SYS_gettid));
    for (int i = 0; i < 4; ++i) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(lines[i], m, std::regex(kLinePattern))) << lines[i];
        EXPECT_EQ(std::stol(m[1]), std::stol(tid));
        EXPECT_GE(m[1].length(), 4);
        EXPECT_EQ(m[2], cases[i].word);
        EXPECT_EQ(m[3], "CVQHttpManager");
        EXPECT_EQ(m[4], "value " + std::to_string(i) + " of x");
    }
    // a key-information line carries no thread field
    EXPECT_TRUE(std::regex_match(lines[4], std::regex(R"(KEYINFO\[\d\d-\d\d \d\d:\d\d:\d\d\.\d\d\d\]\[Tag\]:key info\n)")))
        << lines[4];
}

TEST_F(VQLogTest, TimeFieldIsLocalTimeWithoutYear) {
    init("[Config]\nLogLevel=fatal\n");
    time_t before = time(nullptr);
    VQ_LOG(L"a.log", 3, "t", "x");
    const std::string line = read("OMDeskClient.log");
    struct tm lt {};
    localtime_r(&before, &lt);
    char prefix[48];  // room for any field values
    // The prefix is built from the local time taken before the call, with month, day and hour
    // only, so the minutes and seconds that pass before the write do not matter.
    snprintf(prefix, sizeof prefix, "[%02d-%02d %02d:", lt.tm_mon + 1, lt.tm_mday, lt.tm_hour);
    EXPECT_NE(line.find(prefix), std::string::npos) << line;
}

TEST_F(VQLogTest, ThresholdFollowsConfig) {
    // firstWritten is the lowest level that appears after init with that config. Only "waring" is
    // accepted for level 2, not "warning".
    struct Case { const char* config; int firstWritten; };
    const Case cases[] = {
        {"", 4},                                          // no file: only key information
        {"[Config]\nLogLevel=notice\n", 1},
        {"[Config]\nLogLevel=waring\n", 2},
        {"[Config]\nLogLevel=keyinfo\n", 4},
        {"[Other]\nLogLevel=debug\n", 4},                 // wrong section
    };
    for (const auto& c : cases) {
        // each case starts from the load value again: set it back through a known word first
        init("[Config]\nLogLevel=keyinfo\n");
        // Deletes the log file, so the read below sees only this case's lines.
        fs::remove(dir / "OMDeskClient.log");
        init(c.config);
        for (int level = 0; level <= 4; ++level) VQ_LOG(L"m.log", level, "t", "%d", level);
        const std::string all = read("OMDeskClient.log");
        for (int level = 0; level <= 4; ++level) {
            // Each message is its level number, and every line ends with "]:" followed by the text
            // and a newline, so this finds exactly that level's line.
            const bool written = all.find("]:" + std::to_string(level) + "\n") != std::string::npos;
            EXPECT_EQ(written, level >= c.firstWritten) << c.config << " level " << level;
        }
    }
}

// "warning" and "DEBUG" are not level words, so each of them leaves the threshold at fatal (3).
// Level 2 stays unwritten and level 3 is written.
TEST_F(VQLogTest, UnknownWordKeepsThreshold) {
    init("[Config]\nLogLevel=fatal\n");
    init("[Config]\nLogLevel=warning\n");  // only the misspelt "waring" is a level word
    VQ_LOG(L"m.log", 2, "t", "two");
    VQ_LOG(L"m.log", 3, "t", "three");
    const std::string all = read("OMDeskClient.log");
    EXPECT_EQ(all.find("two"), std::string::npos);
    EXPECT_NE(all.find("three"), std::string::npos);
    init("[Config]\nLogLevel=DEBUG\n");  // case-sensitive
    VQ_LOG(L"m.log", 2, "t", "again");
    EXPECT_EQ(read("OMDeskClient.log").find("again"), std::string::npos);
}

// With LogDifferent=1 each module name gets its own file, and a level-4 line with an empty module
// name lands in no file. The common file is not created at all. With "yes" the lines return to
// OMDeskClient.log, so only the exact value 1 switches per-module files on.
TEST_F(VQLogTest, OneFilePerModuleOnlyForExactlyOne) {
    init("[Config]\nLogLevel=debug\nLogDifferent=1\n");
    VQ_LOG(L"Network.log", 0, "t", "to network");
    VQ_LOG(L"LogicDevice.log", 0, "t", "to device");
    VQ_LOG(L"", 4, "t", "nowhere");
    EXPECT_NE(read("Network.log").find("to network"), std::string::npos);
    EXPECT_NE(read("LogicDevice.log").find("to device"), std::string::npos);
    EXPECT_FALSE(fs::exists(dir / "OMDeskClient.log"));

    init("[Config]\nLogLevel=debug\nLogDifferent=yes\n");
    VQ_LOG(L"Network.log", 0, "t", "common");
    EXPECT_NE(read("OMDeskClient.log").find("common"), std::string::npos);
}

// The wide module name becomes a UTF-8 file name, and the text bytes are written as given.
TEST_F(VQLogTest, NonAsciiModuleAndTextAreUtf8) {
    init("[Config]\nLogLevel=debug\nLogDifferent=1\n");
    VQ_LOG(L"\u6444\u50cf\u5934.log", 0, "t", "%s", "\xe4\xbd\xa0\xe5\xa5\xbd");
    EXPECT_NE(read("\xe6\x91\x84\xe5\x83\x8f\xe5\xa4\xb4.log").find("\xe4\xbd\xa0\xe5\xa5\xbd\n"), std::string::npos);
}

// A 3 MiB file with a newline every 100 bytes is cut to a tail of at most 1 MiB that starts at a
// newline. A file of exactly 2097152 bytes is left alone. A file one byte larger with no newline
// is emptied.
TEST_F(VQLogTest, TrimsLargeFilesAtInitFromALineBreak) {
    auto makeFile = [&](const std::string& name, size_t size, bool lines) {
        std::string data(size, 'a');
        if (lines)
            for (size_t i = 99; i < size; i += 100) data[i] = '\n';
        std::ofstream(dir / name, std::ios::binary) << data;
        return data;
    };
    const std::string big = makeFile("big.log", 3 * 1024 * 1024, true);
    makeFile("exact.log", 2097152, true);
    makeFile("nolines.log", 2097153, false);
    init("");

    const std::string trimmed = read("big.log");
    ASSERT_LE(trimmed.size(), 1048576u);
    ASSERT_FALSE(trimmed.empty());
    EXPECT_EQ(trimmed[0], '\n');
    // The kept part must be an exact suffix of the original, not rewritten data.
    EXPECT_EQ(trimmed, big.substr(big.size() - trimmed.size()));
    EXPECT_EQ(fs::file_size(dir / "exact.log"), 2097152u);
    EXPECT_EQ(fs::file_size(dir / "nolines.log"), 0u);
}

// Twenty threads each write 300 lines of more than 200 bytes, at levels i % 4, all of which pass
// the debug threshold. Each line must match the pattern as a whole, which fails if two writes
// interleave. Each (thread, line) pair must appear exactly once, 6000 in all.
TEST_F(VQLogTest, TwentyThreadsNeitherLoseNorInterleaveLines) {
    init("[Config]\nLogLevel=debug\n");
    constexpr int kThreads = 20, kLines = 300;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < kLines; ++i)
                VQ_LOG(L"m.log", i % 4, "worker", "thread %02d line %04d %s", t, i, std::string(200, 'z').c_str());
        });
    for (auto& th : threads) th.join();
    std::istringstream in(read("OMDeskClient.log"));
    std::string line;
    std::vector<std::vector<bool>> seen(kThreads, std::vector<bool>(kLines, false));
    int count = 0;
    const std::regex re(kLinePattern);
    while (std::getline(in, line)) {
        line += "\n";
        std::smatch m;
        ASSERT_TRUE(std::regex_match(line, m, re)) << line;
        int t = 0, i = 0;
        ASSERT_EQ(sscanf(m[4].str().c_str(), "thread %d line %d", &t, &i), 2);
        // A pair seen twice means a line was written twice.
        ASSERT_FALSE(seen[t][i]);
        seen[t][i] = true;
        ++count;
    }
    EXPECT_EQ(count, kThreads * kLines);
}
