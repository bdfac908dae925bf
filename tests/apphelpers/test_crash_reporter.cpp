// The crash reporter in a child process: one dump file per crash, named by the time of the
// crash and the program, and nothing at all under a debugger or for a breakpoint.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

// OMD_CRASH_CHILD is the path of the child program, set at build time. kChildName must match that
// program's file name, because dump names and stack frames are checked for it.
const char* const kChild = OMD_CRASH_CHILD;
const char* const kChildName = "omd_crash_child";

struct RunResult {
    int status = 0;
    std::string output;  // stdout and stderr
};

class CrashReporterTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp fills in the XXXXXX in place, so pattern must be a writable array. dumpDir is
        // made here because the reporter does not create it, as the missing-folder test shows.
        char pattern[] = "/tmp/omd_crash_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
        dumpDir = root + "/OMDeskClient";
        ASSERT_EQ(mkdir(dumpDir.c_str(), 0700), 0);
    }
    void TearDown() override {
        // root comes from mkdtemp and holds no quote, so single quotes are enough for the shell.
        const std::string cmd = "rm -rf '" + root + "'";
        ASSERT_EQ(system(cmd.c_str()), 0);
    }

    // Runs the child with TMPDIR at our folder; traced: under ptrace, passing every signal on.
    RunResult Run(const std::string& how, bool traced = false) {
        const std::string tmp = "TMPDIR=" + root;
        const std::string home = "HOME=" + root;
        const std::string out = root + "/child.out";
        // The child's environment is only TMPDIR and HOME, both at root, so whatever it writes
        // stays inside this test's folder.
        char* const args[] = {const_cast<char*>(kChild), const_cast<char*>(how.c_str()), nullptr};
        char* const env[] = {const_cast<char*>(tmp.c_str()), const_cast<char*>(home.c_str()), nullptr};
        const pid_t pid = fork();
        if (pid == 0) {
            // stdout and stderr share one file so that a crash can be required to print nothing at
            // all.
            const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(fd, 1);
            dup2(fd, 2);
            const rlimit noCore{0, 0};  // the signals that end the child leave no core file
            setrlimit(RLIMIT_CORE, &noCore);
            // Exit code 99 marks a refused PTRACE_TRACEME, which the traced test turns into a
            // skip. 98 marks a failed execve.
            if (traced && ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) _exit(99);
            execve(kChild, args, env);
            _exit(98);
        }
        RunResult r;
        bool execStop = true;
        for (;;) {
            // An untraced child reports only its end. A traced one stops at each signal and is
            // resumed here until it exits or is killed.
            if (waitpid(pid, &r.status, 0) != pid) break;
            if (!WIFSTOPPED(r.status)) break;
            // the first stop (after exec) is the tracer's own; every later signal goes on to the child
            const long sig = execStop ? 0 : WSTOPSIG(r.status);
            execStop = false;
            // The last argument of PTRACE_CONT is the signal delivered on resume. 0 drops the exec
            // stop's SIGTRAP, and any other stop's signal is passed on.
            ptrace(PTRACE_CONT, pid, nullptr, reinterpret_cast<void*>(sig));
        }
        std::ifstream f(out);
        std::stringstream ss;
        ss << f.rdbuf();
        r.output = ss.str();
        return r;
    }

    std::vector<std::string> Dumps() const {
        std::vector<std::string> names;
        if (DIR* d = opendir(dumpDir.c_str())) {
            while (dirent* e = readdir(d)) {
                // Skips . and .., and any hidden file.
                if (e->d_name[0] != '.') names.push_back(e->d_name);
            }
            closedir(d);
        }
        return names;
    }

    // Formats the local minute as 12 digits (year, month, day, hour, minute), compared with the
    // first 12 digits of a dump name.
    static std::string LocalMinute(time_t t) {
        char buf[32];
        struct tm tm {};
        localtime_r(&t, &tm);
        strftime(buf, sizeof buf, "%Y%m%d%H%M", &tm);
        return buf;
    }

    std::string root, dumpDir;
};

TEST_F(CrashReporterTest, EachCrashLeavesOneNamedDumpAndEndsQuietly) {
    const struct {
        const char* how;
        int sig;
        const char* expect;  // a line the dump must hold
    } cases[] = {
        {"segv", SIGSEGV, "Fault address: 0x0000000000000000"},
        {"thread-segv", SIGSEGV, "Signal: 11 (SIGSEGV)"},
        {"abort", SIGABRT, "Signal: 6 (SIGABRT)"},
        {"fpe", SIGFPE, "Signal: 8 (SIGFPE)"},
        {"ill", SIGILL, "Signal: 4 (SIGILL)"},
        {"overflow", SIGSEGV, "Signal: 11 (SIGSEGV)"},
    };
    // A dump name is 17 digits, an underscore, the program name and .dmp. Only the minute part is
    // checked, against the minute before and after the run, so a crash across a minute boundary
    // still matches.
    const std::regex name(std::string("^(\\d{17})_") + kChildName + "\\.dmp$");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        const time_t before = time(nullptr);
        const RunResult r = Run(c.how);
        const time_t after = time(nullptr);
        ASSERT_TRUE(WIFEXITED(r.status)) << "status " << r.status;
        // The child must exit normally with 128 plus the signal number, such as 139 for SIGSEGV,
        // rather than die by the signal.
        EXPECT_EQ(WEXITSTATUS(r.status), 128 + c.sig);
        EXPECT_EQ(r.output, "");

        const std::vector<std::string> dumps = Dumps();
        ASSERT_EQ(dumps.size(), 1u);
        std::smatch m;
        ASSERT_TRUE(std::regex_match(dumps[0], m, name)) << dumps[0];
        const std::string minute = m[1].str().substr(0, 12);
        EXPECT_TRUE(minute == LocalMinute(before) || minute == LocalMinute(after)) << dumps[0];

        const std::string path = dumpDir + "/" + dumps[0];
        std::ifstream f(path);
        std::stringstream ss;
        ss << f.rdbuf();
        const std::string dump = ss.str();
        EXPECT_NE(dump.find(c.expect), std::string::npos) << dump.substr(0, 600);
        for (const char* part : {"Dump type: 1", "Registers:", "Stack frames:", "Stack memory:", "Memory map:", "[stack]"})
            EXPECT_NE(dump.find(part), std::string::npos) << part;
#if defined(__x86_64__)
        EXPECT_NE(dump.find("rip: 0x"), std::string::npos);
#endif
        // the frames name the program that crashed
        const size_t frames = dump.find("Stack frames:");
        EXPECT_NE(dump.find(kChildName, frames), std::string::npos);
        // Each dump is removed after its checks, so the next case again finds exactly one file.
        unlink(path.c_str());
    }
}

TEST_F(CrashReporterTest, BreakpointTrapWritesNothing) {
    const RunResult r = Run("trap");
    // Unlike the faults above, a breakpoint trap leaves no dump, and the child dies by SIGTRAP
    // itself.
    ASSERT_TRUE(WIFSIGNALED(r.status)) << "status " << r.status;
    EXPECT_EQ(WTERMSIG(r.status), SIGTRAP);
    EXPECT_TRUE(Dumps().empty());
}

TEST_F(CrashReporterTest, TracedProcessWritesNothingAndTheFaultReachesTheTracer) {
    const RunResult r = Run("segv", true);
    // Under a tracer the reporter must write nothing, and the child must die by SIGSEGV. Exit 99
    // means tracing itself was refused.
    if (WIFEXITED(r.status) && WEXITSTATUS(r.status) == 99) { GTEST_SKIP() << "ptrace is not permitted here"; }
    ASSERT_TRUE(WIFSIGNALED(r.status)) << "status " << r.status;
    EXPECT_EQ(WTERMSIG(r.status), SIGSEGV);
    EXPECT_TRUE(Dumps().empty());
}

TEST_F(CrashReporterTest, MissingFolderMeansNoDumpButStillAQuietExit) {
    // Without the folder the exit code and the silence must be unchanged, and the folder must
    // still be absent afterwards.
    ASSERT_EQ(rmdir(dumpDir.c_str()), 0);
    const RunResult r = Run("segv");
    ASSERT_TRUE(WIFEXITED(r.status));
    EXPECT_EQ(WEXITSTATUS(r.status), 128 + SIGSEGV);
    EXPECT_EQ(r.output, "");
    struct stat st {};
    EXPECT_NE(stat(dumpDir.c_str(), &st), 0) << "the reporter does not create its folder";
}

TEST_F(CrashReporterTest, NormalExitWritesNothing) {
    // "none" matches no fault in the child, so it returns 0 normally.
    const RunResult r = Run("none");
    ASSERT_TRUE(WIFEXITED(r.status));
    EXPECT_EQ(WEXITSTATUS(r.status), 0);
    EXPECT_TRUE(Dumps().empty());
}

}  // namespace
