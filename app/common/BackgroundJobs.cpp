#include "app/common/BackgroundJobs.h"

#include <QMetaObject>
#include <QRunnable>

CBackgroundJobs::CBackgroundJobs(int threads) {
    m_pool.setMaxThreadCount(threads > 0 ? threads : 1);
}

CBackgroundJobs::~CBackgroundJobs() {
    // The work under way ends here; what it posts back goes with this object's posted events.
    m_pool.waitForDone();
}

void CBackgroundJobs::Start(std::function<void()> work, std::function<void()> done) {
    ++m_nPending;
    m_pool.start(QRunnable::create([this, work = std::move(work), done = std::move(done)]() mutable {
        work();
        QMetaObject::invokeMethod(
            this,
            [this, done = std::move(done)]() mutable {
                --m_nPending;
                done();
            },
            Qt::QueuedConnection);
    }));
}
