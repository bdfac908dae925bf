#include "pbase/media/FFmpegLog.h"

#include "logdll/VQLog.h"

extern "C" {
#include <libavutil/log.h>
}

#include <cstdarg>
#include <cstring>
#include <mutex>
#include <string>

namespace pbase {

namespace {

const std::wstring kFFmpegLog = L"FFmpeg.log";
const char kFFmpegTag[] = "FFmpeg";
constexpr size_t kMaxLine = 4096;  // a piece that never ends its line is written at this length

int logLevelOf(int ffmpegLevel) {
    if (ffmpegLevel <= AV_LOG_FATAL) return 3;
    if (ffmpegLevel <= AV_LOG_WARNING) return 2;
    if (ffmpegLevel <= AV_LOG_INFO) return 1;
    return 0;
}

// The last line written and how often it came again since.
struct Repeats {
    std::mutex lock;
    std::string lastText;
    int lastLevel = -1;
    int count = 0;
};

Repeats& repeats() {
    static Repeats* r = new Repeats;  // never destroyed: FFmpeg threads may log during exit
    return *r;
}

void writeRepeatCount(Repeats& r) {
    if (r.count > 0) VQ_LOG(kFFmpegLog, r.lastLevel, kFFmpegTag, "    last message repeated %d times", r.count);
    r.count = 0;
}

void writeLine(int level, std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    if (text.empty()) return;
    Repeats& r = repeats();
    std::lock_guard<std::mutex> hold(r.lock);
    if (level == r.lastLevel && text == r.lastText) {
        ++r.count;
        return;
    }
    writeRepeatCount(r);
    VQ_LOG(kFFmpegLog, level, kFFmpegTag, "%s", text.c_str());
    r.lastText = std::move(text);
    r.lastLevel = level;
}

// The line a thread is putting together: its text so far, the most severe level of its pieces,
// and whether FFmpeg's next piece starts a line (and so gets the context's prefix).
struct PendingLine {
    std::string text;
    int level = 0;
    int printPrefix = 1;
};

PendingLine& pendingLine() {
    thread_local PendingLine line;
    return line;
}

void appendPiece(PendingLine& line, int level, const char* piece) {
    if (line.text.empty() || level > line.level) line.level = level;
    for (const char* p = piece; *p; ++p) {
        line.text += *p;
        if (*p == '\n' || line.text.size() >= kMaxLine) {
            writeLine(line.level, std::move(line.text));
            line.text.clear();
            line.level = level;
        }
    }
}

void ffmpegLog(void* avcl, int level, const char* format, va_list args) {
    if (level > av_log_get_level() || level < 0) return;
    PendingLine& line = pendingLine();
    char piece[1024];
    av_log_format_line2(avcl, level, format, args, piece, sizeof piece, &line.printPrefix);
    appendPiece(line, logLevelOf(level), piece);
}

}  // namespace

void useFFmpegLog() {
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_callback(ffmpegLog); });
}

namespace ffmpeg_log {
void take(int level, const char* text) { appendPiece(pendingLine(), logLevelOf(level), text ? text : ""); }
void flushRepeats() {
    Repeats& r = repeats();
    std::lock_guard<std::mutex> hold(r.lock);
    writeRepeatCount(r);
}
}  // namespace ffmpeg_log

}  // namespace pbase
