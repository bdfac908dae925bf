#pragma once
// A picture bomb for the tests of the picture guard: a real, complete PNG whose header tells
// width x height RGB pixels, all black, whose data deflate to about a thousandth of their size.
// A 20000 x 20000 bomb is a little over 1 MB and costs 1.6 GB once decoded.
//
// With the peak of the process's resident memory (VmHWM), which a test resets before it feeds
// the bomb and reads afterwards, and a watch of the thread's event loop while it is fed.
#include <QByteArray>
#include <QElapsedTimer>
#include <QTimer>
#include <QtGlobal>

namespace omdtest {

QByteArray PngBomb(int width, int height);

// Resets the peak to the present resident size (false where the kernel refuses).
bool ResetPeakResidentMemory();
// The peak resident memory since the last reset (or the start), in bytes; -1 when unknown.
qint64 PeakResidentMemory();

// How the calling thread's event loop answers: a timer (20 ms unless told) ticks from Start to
// Stop, and the longest time between two ticks is kept.
class EventLoopWatch {
public:
    explicit EventLoopWatch(int intervalMs = 20);
    void Start();
    void Stop();
    qint64 LongestGapMs() const { return m_longestMs; }
    int Ticks() const { return m_ticks; }

private:
    QTimer m_timer;
    QElapsedTimer m_sinceTick;
    qint64 m_longestMs = 0;
    int m_ticks = 0;
};

}  // namespace omdtest
