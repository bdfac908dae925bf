#pragma once
// Worker threads of the camera engine: a plain loop or a message loop of pointer-sized words.

#include "pbase/PBObject.h"

#include <pthread.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace pbase {

// Called with the thread's user data and a message word (0 in the plain loop); false ends the loop.
using PBThreadCallback = std::function<bool(void* userData, uintptr_t word)>;

class PBThreadWrapper : public PBObject {
public:
    virtual void setUserData(void* userData) = 0;
    virtual unsigned getThreadId() = 0;
    virtual bool start(bool messageLoop) = 0;
    virtual bool stop(int timeoutMs) = 0;
    virtual bool isRunning() = 0;
    virtual bool isStopRequested() = 0;
    virtual int postMessage(uintptr_t word) = 0;
};

class PBThreadWindows : public PBThreadWrapper {
public:
    PBThreadWindows(PBThreadCallback callback, void* userData, const char* name);
    // Joins a thread that still runs (after asking it to stop); undelivered words are dropped.
    ~PBThreadWindows() override;
    PBThreadWindows(const PBThreadWindows&) = delete;
    PBThreadWindows& operator=(const PBThreadWindows&) = delete;

    void setUserData(void* userData) override;
    unsigned getThreadId() override;
    // Starts the thread with a 1 MiB stack; false when it cannot be created.
    bool start(bool messageLoop) override;
    // Asks the thread to stop; 0 returns at once, a negative timeout waits for ever.
    // False when the thread was never started or did not end in time.
    bool stop(int timeoutMs) override;
    bool isRunning() override;
    bool isStopRequested() override;
    // Queues a word for the message loop: 0, or -1 after three refused tries 10 ms apart.
    int postMessage(uintptr_t word) override;

    const std::string& name() const { return m_name; }
    // Words posted but never delivered (after the loop ended); the owner frees what they carry.
    std::vector<uintptr_t> takePendingMessages();

private:
    static void* entry(void* self);
    void run();
    bool tryPost(uintptr_t word);

    PBThreadCallback m_callback;
    std::atomic<void*> m_userData;
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_stopRequested{false};
    bool m_hasHandle = false;
    pthread_t m_handle{};
    std::atomic<unsigned> m_threadId{0};
    std::string m_name;

    bool m_messageLoop = false;
    std::mutex m_queueMutex;
    std::condition_variable m_queueCond;
    std::deque<uintptr_t> m_queue;
    bool m_accepting = false;  // the message loop takes posts
    bool m_finished = false;
    bool m_idReported = false;
};

// A new thread object; a null name gives "pbase".
PBThreadWindows* createThread(PBThreadCallback callback, void* userData, const char* name);

// Gives the calling thread a name for debuggers (cut to 15 characters).
void setCurrentThreadName(const std::string& name);

// The calling thread's system id.
unsigned currentThreadId();

}  // namespace pbase
