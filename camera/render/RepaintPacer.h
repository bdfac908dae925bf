#pragma once
// Paces the repaints that decoder threads ask of video views, so that many live pictures cost
// the GUI thread a wake-up per display frame rather than one per picture.
//
// A request that comes a frame time (16 ms) or more after the last paint is painted at once, in
// the next turn of the event loop: a single camera's pictures are painted as they come. Requests
// that come sooner wait for the frame time to end and are painted together; while every frame
// time brings new pictures (a grid of cameras), the pacer paints once a frame time and the
// decoder threads post nothing. Nine cameras at 15 pictures a second thus cost about sixty
// wake-ups of the GUI thread a second instead of 135, and a picture waits a frame time at most.
//
// Threads: Request on any thread (decoder threads); Forget, and everything the pacer does, on
// the GUI thread, where it lives. A view is painted on the GUI thread through its
// PacedView::PaintRequested.
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

class PacedView {
public:
    virtual ~PacedView() = default;
    // GUI thread: paint the newest picture.
    virtual void PaintRequested() = 0;
};

class RepaintPacer : public QObject {
    Q_OBJECT
public:
    static constexpr int kFrameMs = 16;

    // The GUI thread's pacer, made on first use there (a child of the application).
    static RepaintPacer* ForGuiThread();

    // Any thread: `view` is painted once, at once or at the end of the frame time; a view asked
    // for again before it is painted is painted once.
    void Request(PacedView* view);
    // GUI thread: the view goes; a request it still has is dropped.
    void Forget(PacedView* view);

    // Paints so far, each painting every view waiting then; whether the frame timer runs (GUI
    // thread).
    uint64_t Batches() const { return m_batches; }
    bool Pacing();
    // Tests drive the time: the time since the last paint in ms comes from `elapsedMs`, and a
    // frame ends when EndFrameForTests is called (false when no frame was running).
    void SetClockForTests(std::function<int64_t()> elapsedMs);
    bool EndFrameForTests();

    explicit RepaintPacer(QObject* parent = nullptr);

signals:
    // Inside the pacer: a request from any thread reaches OnPosted on the pacer's thread through
    // a connection made with the pacer, not a function handed over with each request.
    void signal_Posted();

private:
    void OnPosted();
    void OnFrameEnd();
    // Paints the views waiting now; false when none was waiting.
    bool PaintWaiting();
    int64_t SinceLastPaintMs() const;
    void StartFrame(int ms);

    std::mutex m_mutex;
    std::vector<PacedView*> m_waiting;  // under m_mutex
    bool m_posted = false;              // under m_mutex: a call of OnPosted is on its way
    bool m_pacing = false;              // under m_mutex: the frame timer runs; requests only wait

    QTimer m_frameTimer;
    QElapsedTimer m_lastPaint;
    std::function<int64_t()> m_testClock;
    bool m_testFrameRunning = false;
    uint64_t m_batches = 0;
    std::vector<PacedView*> m_painting;
};
