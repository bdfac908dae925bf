/*
 * Runs timers on a single thread, which finds the earliest due entry in a map, sleeps on a
 * condition variable until then and calls the callback with the lock released. A running flag lets
 * waitIdle wait out a callback in progress. The event builds an auto-reset event from a flag and a
 * count of pulses granted to current waiters, and a one-shot timer sets it while a periodic timer
 * pulses it.
 */
#include "pbase/PBTimer.h"

#include "pbase/PBThread.h"

#include <chrono>
#include <map>
#include <thread>

namespace pbase {

namespace {

using Clock = std::chrono::steady_clock;

class ThreadTimerService : public PBTimerService {
public:
    // m_thread is the last member declared, so every other member exists before run starts.
    ThreadTimerService() : m_thread([this] { run(); }) {}
    ~ThreadTimerService() override { stop(); }

    void stop() override {
        std::map<unsigned, Entry> dropped;  // their callbacks go outside the lock
        {
            std::lock_guard<std::mutex> lk(m_mutex);
            m_quit = true;
            dropped.swap(m_entries);
        }
        m_cond.notify_all();
        if (std::this_thread::get_id() == m_thread.get_id()) return;
        std::lock_guard<std::mutex> joining(m_joinMutex);
        if (m_thread.joinable()) m_thread.join();
    }

    unsigned setTimer(int ms, bool periodic, std::function<void()> callback) override {
        if (ms < 0 || !callback) return 0;
        std::lock_guard<std::mutex> lk(m_mutex);
        if (m_quit) return 0;
        unsigned id = ++m_lastId;
        // Skips 0 when the counter wraps, since 0 tells callers that setting failed.
        if (id == 0) id = ++m_lastId;
        Entry e{Clock::now() + std::chrono::milliseconds(ms), std::chrono::milliseconds(ms), periodic,
                std::move(callback)};
        m_entries.emplace(id, std::move(e));
        m_cond.notify_all();
        return id;
    }

    bool killTimer(unsigned id) override {
        if (id == 0) return false;
        std::lock_guard<std::mutex> lk(m_mutex);
        // A callback the timer thread has already copied out still runs after this returns.
        return m_entries.erase(id) > 0;
    }

    void waitIdle() override {
        // Inside a callback, m_running stays true until that callback returns, so waiting here
        // would never end.
        if (std::this_thread::get_id() == m_thread.get_id()) return;
        std::unique_lock<std::mutex> lk(m_mutex);
        m_cond.wait(lk, [this] { return !m_running; });
    }

private:
    struct Entry {
        Clock::time_point due;
        std::chrono::milliseconds period;
        bool periodic;
        std::function<void()> callback;
    };

    void run() {
        setCurrentThreadName("pbase_timer");
        std::unique_lock<std::mutex> lk(m_mutex);
        while (!m_quit) {
            auto next = m_entries.end();
            for (auto it = m_entries.begin(); it != m_entries.end(); ++it)
                if (next == m_entries.end() || it->second.due < next->second.due) next = it;
            if (next == m_entries.end()) {
                m_cond.wait(lk);
                continue;
            }
            // A copy: the entry may be killed while this thread waits.
            const Clock::time_point due = next->second.due;
            if (Clock::now() < due) {
                // Timers may be set or killed during the wait, so the loop scans again instead of
                // firing the entry it chose.
                m_cond.wait_until(lk, due);
                continue;
            }
            std::function<void()> callback = next->second.callback;
            // A periodic due time advances from its last due time, not from now. Example: a 100 ms
            // period and a 250 ms callback leave the next due time in the past, so the missed
            // periods fire back to back.
            if (next->second.periodic) next->second.due += next->second.period;
            else m_entries.erase(next);
            // m_running stays true while the lock is released, so waitIdle treats the callback as
            // running until it returns.
            m_running = true;
            lk.unlock();
            callback();
            lk.lock();
            m_running = false;
            m_cond.notify_all();
        }
    }

    std::mutex m_mutex;
    std::mutex m_joinMutex;  // one thread joins the timer thread
    std::condition_variable m_cond;
    std::map<unsigned, Entry> m_entries;
    unsigned m_lastId = 0;
    bool m_running = false;
    bool m_quit = false;
    std::thread m_thread;
};

}  // namespace

PBTimerService* PBTimerService::system() {
    // Never destroyed: engine objects that are never destroyed hold timers on it. Its thread
    // ends when the process-wide engine shuts down (stop).
    static PBTimerService* service = new ThreadTimerService();
    return service;
}

std::unique_ptr<PBTimerService> PBTimerService::create() { return std::make_unique<ThreadTimerService>(); }

PBEventTimerWindows::PBEventTimerWindows(PBTimerService* timers)
    : m_timers(timers ? timers : PBTimerService::system()) {}

PBEventTimerWindows::~PBEventTimerWindows() {
    // The timer is killed first so that no new firing is scheduled, and then waitIdle lets a
    // callback that already holds this object finish before the members go.
    stopTimer();
    m_timers->waitIdle();
}

bool PBEventTimerWindows::set() {
    {
        std::lock_guard<std::mutex> lk(m_mutex);
        m_signalled = true;
    }
    m_cond.notify_one();
    return true;
}

// Example: with two waiters, one pulse raises m_pulses to 1 and both threads wake. The first to
// relock takes the pulse, and the second finds nothing ready and waits on. With no waiters, the
// pulse is lost.
void PBEventTimerWindows::pulse() {
    {
        std::lock_guard<std::mutex> lk(m_mutex);
        // An auto-reset event that is pulsed releases one waiting thread, if any.
        if (m_waiters > m_pulses) ++m_pulses;
    }
    m_cond.notify_all();
}

int PBEventTimerWindows::wait(int ms) {
    std::unique_lock<std::mutex> lk(m_mutex);
    ++m_waiters;
    auto ready = [this] { return m_signalled || m_pulses > 0; };
    bool got;
    if (ms < 0) {
        m_cond.wait(lk, ready);
        got = true;
    } else {
        got = m_cond.wait_for(lk, std::chrono::milliseconds(ms), ready);
    }
    --m_waiters;
    if (!got) {
        // A waiter that timed out leaves, and the clamp stops a pulse granted to it from lingering
        // for a thread that arrives later.
        if (m_pulses > m_waiters) m_pulses = m_waiters;
        return 3;
    }
    // Pulses are used before the set flag, and taking the flag clears it, which is what makes the
    // event auto-reset.
    if (m_pulses > 0) --m_pulses;
    else m_signalled = false;
    return 1;
}

bool PBEventTimerWindows::startTimer(bool periodic, int ms) {
    stopTimer();
    unsigned id = m_timers->setTimer(ms, periodic, periodic ? std::function<void()>([this] { pulse(); })
                                                            : std::function<void()>([this] { set(); }));
    std::lock_guard<std::mutex> lk(m_mutex);
    m_timerId = id;
    return id != 0;
}

bool PBEventTimerWindows::stopTimer() {
    unsigned id;
    {
        std::lock_guard<std::mutex> lk(m_mutex);
        id = m_timerId;
        m_timerId = 0;
    }
    if (id) m_timers->killTimer(id);
    return true;
}

PBEventTimerWindows* createEventTimer() { return new PBEventTimerWindows(); }

}  // namespace pbase
