#pragma once
// Small measuring helpers shared by the benchmarks.
#include <time.h>

#include <cstring>
#include <fstream>
#include <string>

namespace omdbench {

// CPU seconds of the whole process (every thread).
inline double cpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// CPU seconds of the calling thread alone: work measured on one thread while others run.
inline double threadCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// A kB field of /proc/self/status ("VmRSS:", "VmHWM:"); 0 when missing.
inline long statusKb(const char* field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    const size_t n = std::strlen(field);
    while (std::getline(in, line))
        if (line.compare(0, n, field) == 0) return std::stol(line.substr(n + 1));
    return 0;
}

}  // namespace omdbench
