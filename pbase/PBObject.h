#pragma once
// Root class and lock of the camera engine.

#include <mutex>

namespace pbase {

// Root of the engine's classes: only a virtual destructor.
class PBObject {
public:
    PBObject() = default;
    virtual ~PBObject() = default;
    PBObject(const PBObject&) = default;
    PBObject& operator=(const PBObject&) = default;
};

// A lock that the owning thread may enter again.
class PBLock : public PBObject {
public:
    PBLock() = default;
    ~PBLock() override = default;
    PBLock(const PBLock&) = delete;
    PBLock& operator=(const PBLock&) = delete;

    void lock() { m_mutex.lock(); }
    bool tryLock() { return m_mutex.try_lock(); }
    int unlock() {
        m_mutex.unlock();
        return 0;
    }
    // For std::lock_guard / std::unique_lock.
    bool try_lock() { return tryLock(); }

private:
    std::recursive_mutex m_mutex;
};

// Holds a PBLock for a scope.
class PBLockGuard {
public:
    explicit PBLockGuard(PBLock& lock) : m_lock(lock) { m_lock.lock(); }
    ~PBLockGuard() { m_lock.unlock(); }
    PBLockGuard(const PBLockGuard&) = delete;
    PBLockGuard& operator=(const PBLockGuard&) = delete;

private:
    PBLock& m_lock;
};

}  // namespace pbase
