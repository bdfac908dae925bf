#pragma once
// The speed of a running download as the download list shows it: the bytes received in the last
// few seconds over the time they took, so that a network that delivers in bursts (or a poll that
// comes late) still reads as its steady rate.
//
//   CDownloadRateMeter meter(nowMs);                // when the transfer starts
//   ... every second:
//   meter.Add(nowMs, downloader->takeResult());     // the bytes counted since the previous sample
//   int speed = meter.BytesPerSecond(nowMs);
//
// Times are milliseconds of one monotonic clock, never going back. A sample covers the time since
// the previous one (the first: since the start), so the bytes of a sample taken after a long
// pause are spread over that pause instead of showing as a spike. The rate covers the samples
// that ended within the last kWindowMs, from the end of the sample before them.
// One owner thread.
#include <QtGlobal>

#include <deque>

class CDownloadRateMeter {
public:
    static constexpr qint64 kWindowMs = 3000;

    explicit CDownloadRateMeter(qint64 startMs = 0) : m_fromMs(startMs) {}

    void Add(qint64 nowMs, qint64 bytes);
    // Bytes per second at nowMs; 0 before any time has passed. At most INT_MAX.
    int BytesPerSecond(qint64 nowMs) const;

private:
    struct Sample {
        qint64 endMs;
        qint64 bytes;
    };
    qint64 m_fromMs;  // where the oldest kept sample begins
    std::deque<Sample> m_samples;
};
