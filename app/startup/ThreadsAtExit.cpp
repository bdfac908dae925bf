#include "app/startup/ThreadsAtExit.h"

#include <dirent.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

const char* ReportPath() {
    const char* path = std::getenv("OMDESK_THREADS_AT_EXIT");
    return path && *path ? path : nullptr;
}

// "<name> (<id>)" of every thread of the process but the calling one.
std::vector<std::string> OtherThreads() {
    std::vector<std::string> threads;
    const std::string self = std::to_string(static_cast<long>(::syscall(SYS_gettid)));
    DIR* tasks = ::opendir("/proc/self/task");
    if (!tasks) return threads;
    while (const dirent* entry = ::readdir(tasks)) {
        const std::string id = entry->d_name;
        if (id == "." || id == ".." || id == self) continue;
        std::ifstream comm("/proc/self/task/" + id + "/comm");
        std::string name;
        if (!std::getline(comm, name)) continue;  // ended meanwhile
        threads.push_back(name + " (" + id + ")");
    }
    ::closedir(tasks);
    return threads;
}

// Qt's threads are detached: one that has been waited for may still be leaving the process for
// a moment. The list is taken again until it holds nothing but the expected threads, for at
// most 10 s: a thread that is still running by then was never stopped.
std::vector<std::string> OtherThreadsOnceSettled(const std::string& expectedName) {
    std::vector<std::string> threads;
    for (int attempt = 0; attempt < 1000; ++attempt) {
        threads = OtherThreads();
        bool settled = true;
        for (const std::string& thread : threads)
            if (expectedName.empty() || thread.rfind(expectedName + " (", 0) != 0) settled = false;
        if (settled) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return threads;
}

void AppendAtExit() {
    const char* path = ReportPath();
    if (!path) return;
    std::ofstream out(path, std::ios::app);
    for (const std::string& thread : OtherThreadsOnceSettled(std::string())) out << "exit " << thread << '\n';
}

}  // namespace

void InstallThreadsAtExitReport() {
    if (ReportPath()) std::atexit(AppendAtExit);
}

void WriteThreadsLeftAtEndOfMain() {
    const char* path = ReportPath();
    if (!path) return;
    // a new report replaces an older one whole
    const std::string temporary = std::string(path) + ".tmp";
    {
        std::ofstream out(temporary, std::ios::trunc);
        // Qt's D-Bus connection manager ends only with Qt's libraries
        for (const std::string& thread : OtherThreadsOnceSettled("QDBusConnection")) out << "main " << thread << '\n';
        if (!out.flush()) return;
    }
    std::rename(temporary.c_str(), path);
}
