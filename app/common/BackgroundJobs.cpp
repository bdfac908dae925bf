#include "app/common/BackgroundJobs.h"

#include <QMetaObject>
#include <QRunnable>

CBackgroundJobs::CBackgroundJobs(int threads) {
    m_pool.setMaxThreadCount(threads > 0 ? threads : 1);
    m_deliver.setSingleShot(true);
    m_deliver.setInterval(0);
    connect(&m_deliver, &QTimer::timeout, this, [this] { DeliverOne(); });
}

CBackgroundJobs::~CBackgroundJobs() {
    // The work under way ends here; what it posts back goes with this object's posted events.
    m_pool.waitForDone();
    std::lock_guard<std::mutex> lock(m_mutex);
    m_waiting.clear();
    m_finished.clear();
}

void CBackgroundJobs::Start(std::function<void()> work, std::function<void()> done) {
    ++m_nPending;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_waiting.push_back(Job{std::move(work), std::move(done)});
    }
    // one run per job: each takes the oldest job waiting
    m_pool.start(QRunnable::create([this] { WorkOne(); }));
}

void CBackgroundJobs::WorkOne() {
    Job job;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_waiting.empty()) return;
        job = std::move(m_waiting.front());
        m_waiting.pop_front();
    }
    job.work();
    job.work = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_finished.push_back(std::move(job));
    }
    // started on the owning thread (a timer belongs to its thread)
    QMetaObject::invokeMethod(&m_deliver, "start", Qt::QueuedConnection);
}

void CBackgroundJobs::DeliverOne() {
    Job job;
    bool more = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_finished.empty()) return;
        job = std::move(m_finished.front());
        m_finished.pop_front();
        more = !m_finished.empty();
    }
    // the next result on the next turn of the event loop: a done function may end this object
    if (more) m_deliver.start();
    --m_nPending;
    job.done();
}
