#include "pbase/media/FFmpegLog.h"

#include "logdll/VQLog.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/log.h>
}

#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pbase {

// The inputs being watched, each with its watch. Should a freed context's address be given to a
// new input before the old watch stopped, the newer watch of that address is the one marked.
struct FFmpegInputWatches {
    std::mutex lock;
    std::vector<std::pair<const void*, FFmpegInputWatch*>> watched;

    static FFmpegInputWatches& get() {
        static FFmpegInputWatches* w = new FFmpegInputWatches;  // never destroyed, as the repeats
        return *w;
    }
    void remove(FFmpegInputWatch* watch) {
        for (auto it = watched.begin(); it != watched.end();) it = it->second == watch ? watched.erase(it) : it + 1;
    }
    // A warning or error on a watched HLS input that says a piece of it was skipped.
    void take(void* avcl, const char* format, va_list args);
};

namespace {

// A word ends at a blank, a quote or an angle bracket, none of which an address holds.
constexpr char kWordEnds[] = " \t\r\n'\"<>`";

bool endsAWord(char c) { return c != '\0' && std::strchr(kWordEnds, c) != nullptr; }

}  // namespace

std::string withoutAddressQueries(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    size_t at = 0;
    while (at < text.size()) {
        const size_t start = text.find_first_not_of(kWordEnds, at);
        out.append(text, at, (start == std::string::npos ? text.size() : start) - at);
        if (start == std::string::npos) break;
        const size_t end = std::min(text.find_first_of(kWordEnds, start), text.size());
        const std::string_view word(text.data() + start, end - start);
        const size_t scheme = word.find("://");
        const bool address = scheme != std::string_view::npos || word[0] == '/';
        const size_t query = address ? word.find_first_of("?#", scheme == std::string_view::npos ? 0 : scheme)
                                     : std::string_view::npos;
        out.append(word.substr(0, query));
        at = end;
    }
    return out;
}

namespace {

const std::wstring kFFmpegLog = L"FFmpeg.log";
const char kFFmpegTag[] = "FFmpeg";
// A line longer than this is written in parts, each cut at a word's end (so that memory for a line
// that never ends stays bounded). A single word is kept to kMaxWord: a longer one keeps its
// beginning, without its query, and loses the rest (its query or more of its path) up to its end.
constexpr size_t kMaxLine = 4096;
constexpr char kWordCut[] = "...";  // what stands for the lost rest of a word
constexpr size_t kMaxWord = kMaxLine - (sizeof kWordCut - 1);

int logLevelOf(int ffmpegLevel) {
    if (ffmpegLevel <= AV_LOG_FATAL) return 3;
    if (ffmpegLevel <= AV_LOG_WARNING) return 2;
    if (ffmpegLevel <= AV_LOG_INFO) return 1;
    return 0;
}

// The lines written lately at each of the log's levels (at most kRecentLines a level, each for
// kRecentMs) and how often each came again since: a demuxer that meets the same fault packet
// after packet repeats a group of lines, not just one, between lines of other levels (such as
// the information of each segment opened) that differ each time.
constexpr size_t kRecentLines = 8;
constexpr int64_t kRecentMs = 10000;
constexpr int kLevels = 4;  // the log's levels 0..3

struct RecentLine {
    std::string text;
    int64_t writtenMs = 0;
    int count = 0;  // repeats not written
};

struct Repeats {
    std::mutex lock;
    std::deque<RecentLine> recent[kLevels];  // oldest first
};

Repeats& repeats() {
    static Repeats* r = new Repeats;  // never destroyed: FFmpeg threads may log during exit
    return *r;
}

int64_t nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void writeRepeatCount(int level, RecentLine& line) {
    if (line.count > 0)
        VQ_LOG(kFFmpegLog, level, kFFmpegTag, "    message repeated %d times: %s", line.count, line.text.c_str());
    line.count = 0;
}

// The counts of the levels up to maxLevel; with olderThanMs, only those of lines written before
// then, which leave the window.
void writeRepeatCounts(Repeats& r, int maxLevel, int64_t olderThanMs = -1) {
    for (int level = 0; level <= maxLevel && level < kLevels; ++level) {
        std::deque<RecentLine>& recent = r.recent[level];
        for (auto it = recent.begin(); it != recent.end();) {
            if (olderThanMs >= 0 && it->writtenMs >= olderThanMs) {
                ++it;
                continue;
            }
            writeRepeatCount(level, *it);
            it = olderThanMs >= 0 ? recent.erase(it) : it + 1;
        }
    }
}

// text: without the queries of its addresses already.
void writeLine(int level, std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    if (text.empty() || level < 0 || level >= kLevels) return;
    Repeats& r = repeats();
    std::lock_guard<std::mutex> hold(r.lock);
    const int64_t now = nowMs();
    writeRepeatCounts(r, kLevels - 1, now - kRecentMs);  // lines written long ago are written again
    std::deque<RecentLine>& recent = r.recent[level];
    for (RecentLine& line : recent) {
        if (line.text == text) {
            ++line.count;
            return;
        }
    }
    // a new line: the counts of its level and the less severe ones come before it
    writeRepeatCounts(r, level);
    VQ_LOG(kFFmpegLog, level, kFFmpegTag, "%s", text.c_str());
    recent.push_back({std::move(text), now, 0});
    if (recent.size() > kRecentLines) recent.pop_front();
}

// The line a thread is putting together: its words so far, without their queries, the word being
// read (as FFmpeg wrote it, at most kMaxWord), whether the rest of a too long word is being left
// out, the most severe level of its pieces, and whether FFmpeg's next piece starts a line (and so
// gets the context's prefix).
struct PendingLine {
    std::string text;  // at most kMaxLine
    std::string word;
    bool droppingWord = false;
    int level = 0;
    int printPrefix = 1;

    bool empty() const { return text.empty() && word.empty(); }
    void writeText() {
        writeLine(level, std::move(text));
        text.clear();
    }
    // A word that ended, without its query, or the cleaned beginning of a too long one: on this
    // line while it fits, else at the start of the next.
    void addWord(const std::string& cleaned) {
        if (!text.empty() && text.size() + cleaned.size() > kMaxLine) writeText();
        text += cleaned;
    }
    void endWord() {
        if (!word.empty()) addWord(withoutAddressQueries(word));
        word.clear();
    }
    // The word reached kMaxWord and goes on: its beginning is kept, without its query; the rest
    // (all query when the beginning lost some, else more of the word, whose query may still come)
    // is left out up to the word's end, wherever FFmpeg's pieces end.
    void cutWord() {
        std::string cleaned = withoutAddressQueries(word);
        if (cleaned.size() == word.size()) cleaned += kWordCut;
        addWord(cleaned);
        word.clear();
        droppingWord = true;
    }
    void add(char c, int pieceLevel) {
        if (!endsAWord(c)) {
            if (droppingWord) return;
            if (word.size() < kMaxWord) {
                word += c;
            } else {
                cutWord();
            }
            return;
        }
        droppingWord = false;
        endWord();
        if (c == '\n') {
            writeText();
            level = pieceLevel;
            return;
        }
        if (text.size() >= kMaxLine) writeText();
        text += c;
    }
};

PendingLine& pendingLine() {
    thread_local PendingLine line;
    return line;
}

void appendPiece(PendingLine& line, int level, const char* piece) {
    if (line.empty() || level > line.level) line.level = level;
    for (const char* p = piece; *p; ++p) line.add(*p, level);
}

// The HLS reader's messages (libavformat/hls.c) after which it reads on without a piece, or ends
// as if the input were whole: a segment it could not open, its key, its initialization section,
// a reload of its playlist. The inputs are opened without the reader's opening of the next
// segment ahead of its turn (setNetworkInputOptions), so a segment's failed open is never one it
// tries again: the reader has gone on without it. A passing server error is asked again by the
// input's opener (openNetworkUrl) before the open counts as failed.
bool saysAPieceWasSkipped(const char* format) {
    static const char* const kSkips[] = {"Failed to open segment ", "Failed to reload playlist ",
                                         "Failed to open an initialization section", "Unable to open key file ",
                                         "Unable to read key file "};
    for (const char* skip : kSkips)
        if (std::strncmp(format, skip, std::strlen(skip)) == 0) return true;
    return false;
}

void ffmpegLog(void* avcl, int level, const char* format, va_list args) {
    // also with FFmpeg's log level set lower: a skip fails the input all the same
    if (avcl && format && level >= 0 && level <= AV_LOG_WARNING && saysAPieceWasSkipped(format)) {
        va_list copy;
        va_copy(copy, args);
        FFmpegInputWatches::get().take(avcl, format, copy);
        va_end(copy);
    }
    if (level > av_log_get_level() || level < 0) return;
    PendingLine& line = pendingLine();
    // the whole message (FFmpeg itself keeps 64 KiB of one): an address cut at the buffer's end
    // would lose the line's end and run into the next message
    const int printPrefix = line.printPrefix;
    char piece[1024];
    va_list copy;
    va_copy(copy, args);
    const int length = av_log_format_line2(avcl, level, format, copy, piece, sizeof piece, &line.printPrefix);
    va_end(copy);
    if (length < 0) return;
    if (size_t(length) < sizeof piece) {
        appendPiece(line, logLevelOf(level), piece);
        return;
    }
    std::vector<char> whole(size_t(length) + 1);
    line.printPrefix = printPrefix;
    av_log_format_line2(avcl, level, format, args, whole.data(), int(whole.size()), &line.printPrefix);
    appendPiece(line, logLevelOf(level), whole.data());
}

}  // namespace

void FFmpegInputWatches::take(void* avcl, const char* format, va_list args) {
    std::lock_guard<std::mutex> hold(lock);
    for (auto it = watched.rbegin(); it != watched.rend(); ++it) {
        if (it->first != avcl) continue;
        // A watched context logs only from the thread that works on it: its format is read there.
        const auto* input = static_cast<const AVFormatContext*>(avcl);
        if (!input->iformat || std::strcmp(input->iformat->name, "hls") != 0) return;
        FFmpegInputWatch* watch = it->second;
        if (!watch->m_skipped.exchange(true)) {
            // A longer message is cut here, before it is cleaned: that keeps no part of a query, as
            // the cleaned beginning of a word is the beginning of the cleaned word.
            char text[256];
            std::vsnprintf(text, sizeof text, format, args);
            watch->m_message = withoutAddressQueries(text);
            while (!watch->m_message.empty() && watch->m_message.back() == '\n') watch->m_message.pop_back();
        }
        return;
    }
}

FFmpegInputWatch::~FFmpegInputWatch() { stop(); }

void FFmpegInputWatch::watch(const void* input) {
    FFmpegInputWatches& w = FFmpegInputWatches::get();
    std::lock_guard<std::mutex> hold(w.lock);
    w.remove(this);
    m_skipped = false;
    m_message.clear();
    if (input) w.watched.emplace_back(input, this);
}

void FFmpegInputWatch::stop() {
    FFmpegInputWatches& w = FFmpegInputWatches::get();
    std::lock_guard<std::mutex> hold(w.lock);
    w.remove(this);
}

std::string FFmpegInputWatch::message() const {
    FFmpegInputWatches& w = FFmpegInputWatches::get();
    std::lock_guard<std::mutex> hold(w.lock);
    return m_message;
}

void useFFmpegLog() {
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_callback(ffmpegLog); });
}

void writeFFmpegLogRepeats() {
    Repeats& r = repeats();
    std::lock_guard<std::mutex> hold(r.lock);
    writeRepeatCounts(r, kLevels - 1);
}

namespace ffmpeg_log {
void take(int level, const char* text) { appendPiece(pendingLine(), logLevelOf(level), text ? text : ""); }
size_t pendingBytes() {
    const PendingLine& line = pendingLine();
    return line.text.capacity() + line.word.capacity();
}
}  // namespace ffmpeg_log

}  // namespace pbase
