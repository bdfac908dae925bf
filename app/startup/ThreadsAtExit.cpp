#include "app/startup/ThreadsAtExit.h"

#include <dirent.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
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

void AppendAtExit() {
    const char* path = ReportPath();
    if (!path) return;
    std::ofstream out(path, std::ios::app);
    for (const std::string& thread : OtherThreads()) out << "exit " << thread << '\n';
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
        for (const std::string& thread : OtherThreads()) out << "main " << thread << '\n';
        if (!out.flush()) return;
    }
    std::rename(temporary.c_str(), path);
}
