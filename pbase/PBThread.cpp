/*
 * Runs a worker on a pthread, either as a plain loop that calls the callback until it returns
 * false or a stop is asked, or as a message loop that hands queued words to the callback one at a
 * time. One mutex and one condition variable guard the queue and three handshakes: start waits
 * until the thread has published its id, stop waits for the finished flag before joining, and
 * posts are refused once the loop has ended, which leaves undelivered words for
 * takePendingMessages.
 */
#include "pbase/PBThread.h"

#include "pbase/PBLog.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>

namespace pbase {

namespace {
constexpr size_t kStackSize = 1048576;
constexpr int kPostTries = 3;
}  // namespace

void setCurrentThreadName(const std::string& name) {
    if (name.empty()) return;
    // Linux thread names hold 15 characters plus the terminator, hence the cut.
    pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
}

unsigned currentThreadId() { return static_cast<unsigned>(syscall(SYS_gettid)); }

PBThreadWindows* createThread(PBThreadCallback callback, void* userData, const char* name) {
    return new PBThreadWindows(std::move(callback), userData, name);
}

PBThreadWindows::PBThreadWindows(PBThreadCallback callback, void* userData, const char* name)
    : m_callback(std::move(callback)), m_userData(userData), m_name(name ? name : "pbase") {}

PBThreadWindows::~PBThreadWindows() {
    if (!m_hasHandle) return;
    // A thread cannot join itself, so an object destroyed from its own callback detaches the
    // thread and leaves it to end alone.
    if (pthread_equal(pthread_self(), m_handle)) {
        pthread_detach(m_handle);
        return;
    }
    stop(-1);
}

void PBThreadWindows::setUserData(void* userData) { m_userData.store(userData); }

unsigned PBThreadWindows::getThreadId() { return m_threadId.load(); }

bool PBThreadWindows::isRunning() { return m_running.load(); }

bool PBThreadWindows::isStopRequested() { return m_stopRequested.load(); }

bool PBThreadWindows::start(bool messageLoop) {
    if (m_running.load()) return true;
    if (m_hasHandle) {
        // An earlier run ended without a successful stop: collect it first.
        pthread_join(m_handle, nullptr);
        m_hasHandle = false;
    }
    m_stopRequested = false;
    {
        std::lock_guard<std::mutex> lk(m_queueMutex);
        m_messageLoop = messageLoop;
        m_accepting = messageLoop;
        m_finished = false;
        m_idReported = false;
    }
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, kStackSize);
    // Set before creation so that isRunning is already true when the new thread starts, and
    // cleared again if creation fails.
    m_running = true;
    int rc = pthread_create(&m_handle, &attr, &PBThreadWindows::entry, this);
    pthread_attr_destroy(&attr);
    if (rc != 0) {
        m_running = false;
        std::lock_guard<std::mutex> lk(m_queueMutex);
        m_accepting = false;
        return false;
    }
    m_hasHandle = true;
    std::unique_lock<std::mutex> lk(m_queueMutex);
    // Blocks until run has stored the thread id, so getThreadId is valid as soon as start returns
    // true.
    m_queueCond.wait(lk, [this] { return m_idReported; });
    return true;
}

bool PBThreadWindows::stop(int timeoutMs) {
    if (!m_hasHandle) return false;
    {
        std::lock_guard<std::mutex> lk(m_queueMutex);
        m_stopRequested = true;
    }
    m_queueCond.notify_all();
    if (timeoutMs == 0) return true;
    // The thread cannot wait for its own end. The stop request still stands, and the loop ends
    // after the current callback.
    if (pthread_equal(pthread_self(), m_handle)) return false;
    {
        std::unique_lock<std::mutex> lk(m_queueMutex);
        auto done = [this] { return m_finished; };
        if (timeoutMs < 0) {
            m_queueCond.wait(lk, done);
        } else if (!m_queueCond.wait_for(lk, std::chrono::milliseconds(timeoutMs), done)) {
            return false;
        }
    }
    // Reached only after run has set m_finished, so the join waits for no more than run's last
    // lines.
    pthread_join(m_handle, nullptr);
    m_hasHandle = false;
    return true;
}

bool PBThreadWindows::tryPost(uintptr_t word) {
    {
        std::lock_guard<std::mutex> lk(m_queueMutex);
        if (!m_accepting) return false;
        m_queue.push_back(word);
    }
    m_queueCond.notify_all();
    return true;
}

int PBThreadWindows::postMessage(uintptr_t word) {
    int failures = 0;
    // Makes up to three tries with a 10 ms sleep after each refusal, so a thread that never
    // accepts costs about 30 ms before -1 comes back.
    while (failures < kPostTries) {
        if (tryPost(word)) {
            PB_LOG(1, 1, "PostThreadMessage(threadID:%u) OK,Count:%d", getThreadId(), failures);
            return 0;
        }
        PB_LOG(4, 1 | 8, "post message failed,errno:%d", ESRCH);
        sleepMs(10);
        ++failures;
        PB_LOG(1, 1, "PostThreadMessage(threadID:%u) Error,Count:%d", getThreadId(), failures);
    }
    return -1;
}

std::vector<uintptr_t> PBThreadWindows::takePendingMessages() {
    std::lock_guard<std::mutex> lk(m_queueMutex);
    std::vector<uintptr_t> words(m_queue.begin(), m_queue.end());
    m_queue.clear();
    return words;
}

void* PBThreadWindows::entry(void* self) {
    static_cast<PBThreadWindows*>(self)->run();
    return nullptr;
}

void PBThreadWindows::run() {
    setCurrentThreadName(m_name);
    m_threadId = currentThreadId();
    {
        std::lock_guard<std::mutex> lk(m_queueMutex);
        m_idReported = true;
    }
    m_queueCond.notify_all();

    if (m_messageLoop) {
        for (;;) {
            uintptr_t word = 0;
            {
                std::unique_lock<std::mutex> lk(m_queueMutex);
                m_queueCond.wait(lk, [this] { return !m_queue.empty() || m_stopRequested.load(); });
                if (m_queue.empty()) break;  // stop asked while idle
                word = m_queue.front();
                m_queue.pop_front();
            }
            if (m_callback && !m_callback(m_userData.load(), word)) break;
            // After a stop request, at most the word already in hand is delivered, and anything
            // still queued is left for takePendingMessages.
            if (m_stopRequested.load()) break;
        }
    } else {
        for (;;) {
            if (m_callback && !m_callback(m_userData.load(), 0)) break;
            if (m_stopRequested.load()) break;
        }
    }

    // Posts are refused and m_finished is set under the queue lock, so a post either lands before
    // this point or fails, and stop's wait sees the end.
    std::lock_guard<std::mutex> lk(m_queueMutex);
    m_accepting = false;
    m_running = false;
    m_stopRequested = true;
    m_finished = true;
    m_queueCond.notify_all();
}

}  // namespace pbase
