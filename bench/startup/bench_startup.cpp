// Start-up: from launching the client to its login window's first exposure, against a bare
// Qt program showing a 1024x700 window, the two alternated within one run. Each program
// writes the monotonic clock at its first exposure to the file named by
// OMDESK_STARTUP_MARK; each run gets fresh data directories and is ended with SIGTERM.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <string>
#include <vector>

// The parent environment, copied for each child after the per-run variables are removed.
extern char** environ;

namespace {

// CLOCK_MONOTONIC is shared across processes, so the start time here and the time a child writes
// to its mark file can be subtracted directly.
qint64 nowNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// Milliseconds from spawn to first exposure; negative when the program never showed a window.
double launchOnce(const std::string& program) {
    // A fresh directory tree per launch. It is removed when root goes out of scope, after the
    // child has been ended.
    QTemporaryDir root;
    for (const char* d : {"tmp", "run", "data"}) QDir(root.path()).mkpath(d);
    // The runtime directory is made owner-only, as runtime directories are expected to be.
    QFile::setPermissions(root.path() + "/run", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString mark = root.path() + "/mark";
    std::vector<std::string> env;
    // The four per-run variables are dropped from the copy and appended fresh, so each appears
    // exactly once.
    for (char** e = environ; *e; ++e) {
        const std::string s(*e);
        if (s.rfind("TMPDIR=", 0) == 0 || s.rfind("XDG_RUNTIME_DIR=", 0) == 0 || s.rfind("XDG_DATA_HOME=", 0) == 0 ||
            s.rfind("OMDESK_STARTUP_MARK=", 0) == 0)
            continue;
        env.push_back(s);
    }
    env.push_back("TMPDIR=" + (root.path() + "/tmp").toStdString());
    env.push_back("XDG_RUNTIME_DIR=" + (root.path() + "/run").toStdString());
    env.push_back("XDG_DATA_HOME=" + (root.path() + "/data").toStdString());
    env.push_back("OMDESK_STARTUP_MARK=" + mark.toStdString());
    std::vector<char*> envp;
    // envp points into env's strings, so env must stay alive until posix_spawn returns.
    for (auto& s : env) envp.push_back(s.data());
    envp.push_back(nullptr);
    std::string prog = program;
    char* argv[] = {prog.data(), nullptr};

    const qint64 start = nowNs();
    pid_t pid = 0;
    if (posix_spawn(&pid, prog.c_str(), nullptr, nullptr, argv, envp.data()) != 0) return -1;
    double ms = -1;
    // Polls for up to 20 s. A file that exists but is still empty parses as 0 and polling
    // continues. A child that exits first returns -1, already reaped.
    while (nowNs() - start < 20000000000LL) {
        QFile f(mark);
        if (f.open(QIODevice::ReadOnly)) {
            const qint64 at = f.readAll().trimmed().toLongLong();
            if (at > 0) {
                ms = double(at - start) / 1e6;
                break;
            }
        }
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) return -1;
        QThread::usleep(500);
    }
    // Also reached on the 20 s timeout, with ms still -1. The child gets up to 200 × 25 ms = 5 s
    // to exit after SIGTERM before SIGKILL and a blocking wait.
    kill(pid, SIGTERM);
    int status = 0;
    for (int i = 0; i < 200 && waitpid(pid, &status, WNOHANG) == 0; ++i) QThread::msleep(25);
    if (waitpid(pid, &status, WNOHANG) == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    return ms;
}

// For an even count this takes the upper middle value: 20 values give index 10, the 11th smallest.
// An empty list gives 0.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

void BM_StartupLoginWindowVsBareQt(benchmark::State& state) {
    const std::string client = std::string(OMD_BUILD_DIR) + "/bin/OMDeskClient";
    std::vector<double> clientMs, bareMs;
    bool clientFirst = true;
    // The launch order alternates between iterations, so with 20 iterations each program goes
    // first 10 times. A single failed launch ends the whole benchmark.
    for (auto _ : state) {
        double c = 0, b = 0;
        if (clientFirst) {
            c = launchOnce(client);
            b = launchOnce(BARE_WINDOW);
        } else {
            b = launchOnce(BARE_WINDOW);
            c = launchOnce(client);
        }
        clientFirst = !clientFirst;
        if (c < 0 || b < 0) {
            state.SkipWithError("a program exited or never showed its window");
            return;
        }
        clientMs.push_back(c);
        bareMs.push_back(b);
        // With manual time, the reported time per iteration is the client's launch time alone. The
        // bare program appears only in the counters.
        state.SetIterationTime(c / 1000.0);
    }
    const double cm = median(clientMs), bm = median(bareMs);
    state.counters["client_ms"] = cm;
    state.counters["bare_ms"] = bm;
    state.counters["ratio"] = bm > 0 ? cm / bm : 0;
}
BENCHMARK(BM_StartupLoginWindowVsBareQt)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
