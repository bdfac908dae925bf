#pragma once
// Work that must not hold up the thread it comes from (decoding a downloaded picture on the GUI
// thread, for one): each job runs on a thread of this object's own pool, and its result is
// handed back on the thread this object belongs to.
//
// Threads: construct, Run and destroy on the owning thread, which runs an event loop. work runs
// on a pool thread and may use only what it captured by value; done runs on the owning thread.
// The destructor waits for the work under way and its pool threads, and drops the results not
// yet handed back. An owner therefore keeps this object as its last member (destroyed first):
// no done function runs once the owner has started going.
//
// The jobs and their results pass between the threads through this object's own queues under
// its own lock, rather than inside the pool's and the event queue's hand-overs (Qt's locks, which
// the race checker does not see), so that the order between a job's making, its work and its
// done function is one it sees; a finished job only starts a timer of the owning thread.
#include <QObject>
#include <QThreadPool>
#include <QTimer>

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <type_traits>
#include <utility>

class CBackgroundJobs : public QObject {
public:
    // threads: how many jobs may run at once.
    explicit CBackgroundJobs(int threads = 1);
    ~CBackgroundJobs() override;

    // work() -> Result on a pool thread, then done(const Result&) on the owning thread.
    template <typename Work, typename Done>
    void Run(Work work, Done done) {
        using Result = std::invoke_result_t<Work&>;
        auto result = std::make_shared<Result>();
        Start([work = std::move(work), result]() mutable { *result = work(); },
              [done = std::move(done), result]() mutable { done(*result); });
    }

    // Jobs started whose result has not been handed back yet.
    int Pending() const { return m_nPending; }

private:
    struct Job {
        std::function<void()> work;
        std::function<void()> done;
    };

    void Start(std::function<void()> work, std::function<void()> done);
    void WorkOne();     // on a pool thread: the oldest job waiting for a thread
    void DeliverOne();  // on the owning thread: the oldest result waiting

    std::mutex m_mutex;
    std::deque<Job> m_waiting;   // jobs not yet taken by a pool thread
    std::deque<Job> m_finished;  // jobs whose work is done, their done functions not yet run
    QTimer m_deliver;            // owning thread: runs DeliverOne once started
    QThreadPool m_pool;
    int m_nPending = 0;
};
