/*
 * Appends timestamped, levelled log lines to files in a folder that LogInit sets. LogInit stores
 * the folder, converted from wide characters to UTF-8. It then reads the threshold and the
 * per-module switch from the settings file beside the executable, and cuts down every oversized
 * regular file in the folder. VQ_LOG drops lines below the threshold and formats the rest. Under
 * one mutex it opens, appends to and closes either a per-module file or a shared default file. All
 * state lives in one never-freed LogState, so LogInit should run before the first VQ_LOG.
 */
#include "logdll/VQLog.h"
#include "logdll/VQLogConfig.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>
#include <vector>

namespace {

// Example: a 3 MiB file exceeds this 2 MiB limit and is cut; a file of exactly 2097152 bytes is
// left alone because the test is strictly greater.
constexpr long long kTrimAbove = 2097152;  // files larger than this are cut at LogInit
constexpr long long kKeepTail = 1048576;   // ... to at most this many of their last bytes

struct LogState {
    std::string folder;  // UTF-8, used as given (ends with a separator)
    // With the default of 4, only lines of level 4 and above are written until a settings file
    // names another level.
    int threshold = 4;
    bool perModule = false;
    std::mutex fileLock;
};

LogState& state() {
    static LogState* s = new LogState;  // never destroyed: threads may log during exit
    return *s;
}

// Encodes one code point as 1 to 4 UTF-8 bytes; surrogates and values above U+10FFFF become
// U+FFFD. Example: U+00E9 gives 0xC3 0xA9.
void appendUtf8(std::string& out, char32_t c) {
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Treats each wchar_t as a whole code point; the reserve is only a lower bound, since non-ASCII
// characters take several bytes.
std::string toUtf8(const std::wstring& w) {
    std::string out;
    out.reserve(w.size());
    for (wchar_t ch : w) appendUtf8(out, static_cast<char32_t>(ch));
    return out;
}

std::string executableDir() {
    std::vector<char> buf(4096);
    // readlink adds no terminator, so the returned length n builds the string. The result is the
    // folder with its trailing slash, or empty when the link cannot be read or holds no slash.
    ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size() - 1);
    if (n <= 0) return {};
    std::string p(buf.data(), static_cast<size_t>(n));
    size_t slash = p.rfind('/');
    return slash == std::string::npos ? std::string() : p.substr(0, slash + 1);
}

void readConfig(LogState& s) {
    std::ifstream in(executableDir() + "set/config.ini");
    const VQLogConfig config = ParseVQLogConfig(in);  // a missing file reads as an empty one
    // A negative threshold means the LogLevel value was not recognised, so the earlier threshold
    // stays; perModule is always taken from the file, false when the key is absent.
    if (config.threshold >= 0) s.threshold = config.threshold;
    s.perModule = config.perModule;
}

void trimFile(const std::string& path) {
    struct stat st {};
    // Only regular files strictly above kTrimAbove are cut; a failed stat, a folder or a small
    // file returns at once.
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= kTrimAbove) return;
    std::string tail;
    {
        FILE* f = std::fopen(path.c_str(), "rb");
        if (!f) return;
        // Reads exactly the last kKeepTail bytes; a failed seek or a short read leaves the file as
        // it is.
        if (fseeko(f, st.st_size - kKeepTail, SEEK_SET) != 0) {
            std::fclose(f);
            return;
        }
        tail.resize(kKeepTail);
        size_t got = std::fread(&tail[0], 1, tail.size(), f);
        std::fclose(f);
        if (got != tail.size()) return;
    }
    size_t nl = tail.find('\n');
    // Drops the partial first line, so the kept text starts at a newline; a tail with no newline
    // at all keeps nothing and the file becomes empty.
    const std::string keep = nl == std::string::npos ? std::string() : tail.substr(nl);
    // The shorter file replaces the longer one whole; on any failure the long file stays.
    std::string temporary = path + ".XXXXXX";
    const int fd = mkostemp(&temporary[0], O_CLOEXEC);
    if (fd < 0) return;
    // Gives the replacement the original permission bits, since mkostemp creates it readable and
    // writable by the owner only.
    fchmod(fd, st.st_mode & 07777);
    bool ok = true;
    for (size_t done = 0; ok && done < keep.size();) {
        const ssize_t n = write(fd, keep.data() + done, keep.size() - done);
        // A write interrupted by a signal is retried; any other error or a zero-byte write stops
        // the loop and abandons the replacement.
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) done += static_cast<size_t>(n);
    }
    ok = ok && fsync(fd) == 0;
    // close runs even when an earlier step failed, so the descriptor is not left open.
    ok = close(fd) == 0 && ok;
    // rename swaps the new file in atomically; if it or any earlier step failed, the temporary
    // file is removed and the original stays.
    if (!ok || rename(temporary.c_str(), path.c_str()) != 0) unlink(temporary.c_str());
}

void trimFolder(const std::string& folder) {
    DIR* d = opendir(folder.empty() ? "." : folder.c_str());
    if (!d) return;
    // Names are gathered and the directory closed before any trimming, so the temporary files and
    // renames that trimFile makes do not enter the listing.
    std::vector<std::string> names;
    while (dirent* e = readdir(d)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
        names.emplace_back(e->d_name);
    }
    closedir(d);
    // folder ends with a separator or is empty (the working directory), so plain concatenation
    // forms each path.
    for (const auto& n : names) trimFile(folder + n);
}

const char* levelWord(int level) {
    switch (level) {
    case 0: return "DEBUG  ";
    case 1: return "NOTICE ";
    case 2: return "WARNING";
    case 3: return "FATAL  ";
    default: return "";
    }
}

}  // namespace

void LogInit(std::wstring dir) {
    LogState& s = state();
    s.folder = toUtf8(dir);
    readConfig(s);
    trimFolder(s.folder);
}

void VQ_LOG(const std::wstring& module, int level, const std::string& tag, const char* format, ...) {
    LogState& s = state();
    // Calls with an empty module, a null format or a level below the threshold are dropped before
    // any formatting work.
    if (module.empty() || level < s.threshold || !format) return;
    try {
        va_list ap;
        va_start(ap, format);
        va_list ap2;
        // The first vsnprintf consumes ap, so a copy is kept for the second pass that fills the
        // buffer.
        va_copy(ap2, ap);
        int len = std::vsnprintf(nullptr, 0, format, ap);
        va_end(ap);
        if (len < 0) {
            va_end(ap2);
            return;
        }
        // One extra byte holds the terminator that vsnprintf writes; the resize afterwards drops
        // it.
        std::string message(static_cast<size_t>(len) + 1, '\0');
        std::vsnprintf(&message[0], message.size(), format, ap2);
        va_end(ap2);
        message.resize(static_cast<size_t>(len));

        timespec ts {};
        clock_gettime(CLOCK_REALTIME, &ts);
        struct tm lt {};
        localtime_r(&ts.tv_sec, &lt);

        char head[64];
        // Level 4 lines carry only KEYINFO, without the thread id or a level word.
        if (level == 4) {
            std::snprintf(head, sizeof head, "KEYINFO");
        } else {
            // Levels above 4 pass any threshold but get an empty level word from levelWord.
            std::snprintf(head, sizeof head, "[ThreadID:%04ld]%s", static_cast<long>(syscall(SYS_gettid)), levelWord(level));
        }
        char when[96];  // room for any field values, so the line is never cut
        std::snprintf(when, sizeof when, "[%02d-%02d %02d:%02d:%02d.%03ld]", lt.tm_mon + 1, lt.tm_mday, lt.tm_hour,
                      lt.tm_min, lt.tm_sec, ts.tv_nsec / 1000000);

        std::string line;
        line.reserve(message.size() + tag.size() + 80);
        line += head;
        line += when;
        line += '[';
        line += tag;
        line += "]:";
        line += message;
        line += '\n';

        // With perModule, the module name itself, in UTF-8, becomes the file name inside the
        // folder.
        const std::string path = s.folder + (s.perModule ? toUtf8(module) : std::string("OMDeskClient.log"));
        // The lock serialises whole-line appends across threads; the file is reopened for each
        // line, so no handle is kept between calls.
        std::lock_guard<std::mutex> lock(s.fileLock);
        FILE* f = std::fopen(path.c_str(), "a");
        if (!f) return;
        std::fwrite(line.data(), 1, line.size(), f);
        std::fclose(f);
    } catch (...) {
        // a lost line is never the caller's problem
    }
}
