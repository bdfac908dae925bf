#pragma once
// FFmpeg's messages, for the whole process, go to the log file "FFmpeg.log" (never to the
// terminal). Each line is written whole: the pieces FFmpeg hands over one by one are joined,
// per thread, up to the line's end. Its level follows FFmpeg's (fatal and panic: fatal; error
// and warning: warning; information: notice; the rest: debug). A line that repeats one of the
// last 8 lines of its level written within 10 s is counted rather than written again (a demuxer
// that meets the same fault packet after packet repeats a group of lines, between lines of other
// levels that differ each time); the count ("    message repeated N times: <line>") is written
// before the next new line of that or a more severe level, or once the line's 10 s are over.

namespace pbase {

// Installs the log callback. Every part of the engine that calls into FFmpeg calls this first;
// calls after the first change nothing. Any thread.
void useFFmpegLog();

// Writes the repeat counts not written yet: a part of the engine calls it when its work with
// FFmpeg ends (a player stops, a download ends), so that a burst's count is not left for a later
// line. Any thread.
void writeFFmpegLogRepeats();

namespace ffmpeg_log {
// What the callback does with one call, for tests: level is FFmpeg's, text the formatted piece.
void take(int level, const char* text);
}  // namespace ffmpeg_log

}  // namespace pbase
