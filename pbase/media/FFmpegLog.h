#pragma once
#include <atomic>
#include <cstddef>
#include <string>

// FFmpeg's messages, for the whole process, go to the log file "FFmpeg.log" (never to the
// terminal). Each line is written whole: every message is formatted whole (FFmpeg keeps up to
// 64 KiB of one), and the pieces FFmpeg hands over one by one are joined, per thread, up to the
// line's end. A line that grows beyond 4096 bytes is written in parts, each cut at the end of a
// word, so that what a thread holds stays bounded also when FFmpeg never ends the line; a single
// word beyond that length keeps its beginning (with "..." after it, unless its query already
// began there) and loses the rest up to its end, however many pieces that takes. Its level
// follows FFmpeg's (fatal and panic: fatal; error and warning: warning; information: notice; the
// rest: debug). A line that repeats one of the last 8 lines of its level written within 10 s is
// counted rather than written again (a demuxer that meets the same fault packet after packet
// repeats a group of lines, between lines of other levels that differ each time); the count
// ("    message repeated N times: <line>") is written before the next new line of that or a more
// severe level, or once the line's 10 s are over.
// No line carries any part of the query or fragment of an address (signed cloud addresses hold
// their signature, token and expiry there), as the program's own lines do not, however long the
// address: each word is cleaned (withoutAddressQueries) before any cut, and the rest a too long
// word loses (which may hold its query) is never written.

namespace pbase {

// The text with the query and fragment ("?..." and "#..." to the end of the word) of every address
// in it left out: of each word (up to a blank, a quote or an angle bracket) that holds "://" or
// starts with '/' (a request's path). Every line of FFmpeg.log goes through it. Any thread.
std::string withoutAddressQueries(const std::string& text);

// Installs the log callback. Every part of the engine that calls into FFmpeg calls this first;
// calls after the first change nothing. Any thread.
void useFFmpegLog();

// Writes the repeat counts not written yet: a part of the engine calls it when its work with
// FFmpeg ends (a player stops, a download ends), so that a burst's count is not left for a later
// line. Any thread.
void writeFFmpegLogRepeats();

// Watches one input for a piece its HLS playlist reader skipped. The reader goes on with the
// next segment after one it could not open ("Failed to open segment N of playlist M"), also when
// it turned the address down itself without asking the input's io_open (a scheme FFmpeg does not
// know, such as "HTTP:" in capitals, or one the reader does not allow, such as "ftp:"), and after
// a key that could not be fetched; an initialization section or a playlist reload that failed
// ends the reading as if the input were whole. Each is said in a warning or error on the input's
// own AVFormatContext, which the log callback matches against the watched inputs: the input
// would end in success with a gap, so its owner asks skipped() and fails it instead. The message
// is a skip only because the input is opened with setNetworkInputOptions (pbase/media/MediaUrl.h):
// the reader then opens each segment once, in its turn, never ahead of it (an early open that
// failed would be said the same way and then tried again), and a passing server error was already
// asked again by the input's opener before the open failed.
//
//   FFmpegInputWatch watch;          // outlives the input
//   AVFormatContext* ic = avformat_alloc_context();
//   watch.watch(ic);
//   ... avformat_open_input (on failure: watch.stop()), reading ...
//   if (watch.skipped()) ...fail, saying watch.message()...
//   watch.stop();
//   avformat_close_input(&ic);
//
// Threads: watch and stop on the input's owner; the callback marks the watch on the thread that
// logs (the input's own); skipped and message from any thread.
class FFmpegInputWatch {
public:
    FFmpegInputWatch() = default;
    ~FFmpegInputWatch();  // stops
    FFmpegInputWatch(const FFmpegInputWatch&) = delete;
    FFmpegInputWatch& operator=(const FFmpegInputWatch&) = delete;

    // Watches input (an AVFormatContext) from now until stop; a new watch starts unmarked.
    void watch(const void* input);
    // Before the input is freed (also when avformat_open_input failed and freed it).
    void stop();
    bool skipped() const { return m_skipped.load(); }
    // The first message that marked it (as FFmpeg wrote it, without the queries of addresses), or "".
    std::string message() const;

private:
    friend struct FFmpegInputWatches;
    std::atomic<bool> m_skipped{false};
    std::string m_message;  // guarded by the watches' lock
};

namespace ffmpeg_log {
// What the callback does with one call, for tests: level is FFmpeg's, text the formatted piece.
void take(int level, const char* text);
// The memory the calling thread's unfinished line holds, in bytes.
size_t pendingBytes();
}  // namespace ffmpeg_log

}  // namespace pbase
