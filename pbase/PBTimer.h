#pragma once
// Callback timers (one-shot or periodic) run on one timer thread, and the engine's event.
// Timers are set, killed and waited for from any thread; callbacks run on the timer thread.

#include "pbase/PBObject.h"

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

namespace pbase {

// Sets and kills timers whose callbacks run on a timer thread. Ids are never 0 and never reused;
// killing a timer that has fired or was killed already is harmless.
class PBTimerService {
public:
    virtual ~PBTimerService() = default;
    // A timer of ms milliseconds; 0 when it could not be set.
    virtual unsigned setTimer(int ms, bool periodic, std::function<void()> callback) = 0;
    // True when the timer was still pending.
    virtual bool killTimer(unsigned id) = 0;
    // Returns once no callback runs (at once when called from a callback).
    virtual void waitIdle() = 0;
    // Ends the service for good: pending timers never fire, later setTimer calls answer 0, and
    // the timer thread is joined before this returns (called from a callback, the thread ends
    // after that callback and the next stop from another thread joins it). A service without
    // a thread of its own has nothing to stop.
    virtual void stop() {}

    // The process-wide timer thread. The process-wide engine stops it when it shuts down.
    static PBTimerService* system();
    // A service with a timer thread of its own; the thread is joined when it is stopped or
    // destroyed.
    static std::unique_ptr<PBTimerService> create();
};

class PBEventWrapper : public PBObject {
public:
    virtual bool set() = 0;
    // 1 signalled, 3 timed out, 2 anything else.
    virtual int wait(int ms) = 0;
};

class PBEventTimerWrapper : public PBEventWrapper {
public:
    virtual bool startTimer(bool periodic, int ms) = 0;
    virtual bool stopTimer() = 0;
};

// An auto-reset event (created unsignalled) and a timer that sets it once or pulses it.
class PBEventTimerWindows : public PBEventTimerWrapper {
public:
    explicit PBEventTimerWindows(PBTimerService* timers = nullptr);
    ~PBEventTimerWindows() override;

    bool set() override;
    // A negative ms waits for ever.
    int wait(int ms) override;
    bool startTimer(bool periodic, int ms) override;
    bool stopTimer() override;

private:
    void pulse();

    PBTimerService* m_timers;
    std::mutex m_mutex;
    std::condition_variable m_cond;
    bool m_signalled = false;
    int m_waiters = 0;
    int m_pulses = 0;  // wake-ups granted to threads that were waiting at a pulse
    unsigned m_timerId = 0;
};

PBEventTimerWindows* createEventTimer();

}  // namespace pbase
