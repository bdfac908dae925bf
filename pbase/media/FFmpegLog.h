#pragma once
// FFmpeg's messages, for the whole process, go to the log file "FFmpeg.log" (never to the
// terminal). Each line is written whole: the pieces FFmpeg hands over one by one are joined,
// per thread, up to the line's end. Its level follows FFmpeg's (fatal and panic: fatal; error
// and warning: warning; information: notice; the rest: debug). A line that repeats the one
// before is counted rather than written again; the count is written before the next other line.

namespace pbase {

// Installs the log callback. Every part of the engine that calls into FFmpeg calls this first;
// calls after the first change nothing. Any thread.
void useFFmpegLog();

namespace ffmpeg_log {
// What the callback does with one call, for tests: level is FFmpeg's, text the formatted piece.
void take(int level, const char* text);
// Writes a pending repeat count (tests; the callback writes it with the next other line).
void flushRepeats();
}  // namespace ffmpeg_log

}  // namespace pbase
