/*
 * Filters engine log lines by a process-wide level threshold and category mask, formats the lines
 * that pass into a fixed buffer for the program's log, and supplies the function-name trimming
 * that PB_LOG puts in front of each line, a monotonic sleep and a wrapping tick count.
 */
#include "pbase/PBLog.h"

#include "logdll/VQLog.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include <errno.h>
#include <time.h>

namespace pbase {

namespace {
// These are relaxed atomics, so any thread may read or change them and sees whole values only.
// With these starting values, lines below level 4 or outside category 8 are dropped.
std::atomic<int> g_logLevel{4};
std::atomic<int> g_logMask{8};
const std::wstring kEngineLog = L"PBase.log";
}  // namespace

int logLevel() { return g_logLevel.load(std::memory_order_relaxed); }
int logMask() { return g_logMask.load(std::memory_order_relaxed); }
void setLogLevelValue(int level) { g_logLevel.store(level, std::memory_order_relaxed); }
void setLogMaskValue(int mask) { g_logMask.store(mask, std::memory_order_relaxed); }

bool pbaseLogEnabled(int level, int mask) { return level >= logLevel() && (mask & logMask()) != 0; }

void pbaseLog(int level, int mask, const char* format, ...) {
    if (!pbaseLogEnabled(level, mask) || !format) return;
    char message[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    // The engine's own threshold and mask decide; what passes them is written whatever the log
    // file's threshold (key information).
    VQ_LOG(kEngineLog, 4, "PBase", "%s", message);
}

// Example: "void ns::Cls::fn(int)" is cut to "void ns::Cls::fn", and its last top-level space
// leaves "ns::Cls::fn". The returned pointer stays valid only until this thread's next call.
const char* pbaseFunctionName(const char* pretty) {
    thread_local std::string name;
    if (!pretty) return "";
    // Cut the argument list, then the return type (the last space outside template brackets).
    const char* open = std::strchr(pretty, '(');
    std::string head = open ? std::string(pretty, open) : std::string(pretty);
    int depth = 0;
    size_t start = 0;
    for (size_t i = 0; i < head.size(); ++i) {
        char c = head[i];
        if (c == '<') ++depth;
        else if (c == '>') --depth;
        else if (c == ' ' && depth == 0) start = i + 1;
    }
    name = head.substr(start);
    while (!name.empty() && (name[0] == '*' || name[0] == '&')) name.erase(0, 1);
    return name.c_str();
}

void sleepMs(int ms) {
    if (ms <= 0) return;
    struct timespec req {};
    req.tv_sec = ms / 1000;
    req.tv_nsec = static_cast<long>(ms % 1000) * 1000000L;
    // clock_nanosleep returns the error number itself and writes the time still left into req, so
    // an interrupted sleep resumes for the remainder only.
    while (clock_nanosleep(CLOCK_MONOTONIC, 0, &req, &req) == EINTR) {
    }
}

uint32_t tickCountMs() {
    struct timespec ts {};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // Truncating to 32 bits makes the count wrap about every 49.7 days (2^32 ms).
    uint64_t ms = static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
    return static_cast<uint32_t>(ms);
}

}  // namespace pbase
