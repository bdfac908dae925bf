#pragma once
// What the PIN page of a live view shows for a camera, decided from the camera's entry in the
// store of wrong PIN entries: the prompt, the count of wrong tries, or the 30-minute lock
// after the fifth wrong PIN. Written once for the single view and the grid cells.
//
// The store is kept by the device-list logic (a match removes the camera's entry, a mismatch
// adds one to its count and records the time). It lives on disk, so the count and the lock
// survive a restart and are held per camera. The only change made here is removing the
// entry of a lock that has run out.

#include <QString>
#include <QtGlobal>

#include <functional>

// The part of the store of wrong PIN entries that the PIN pages use.
class IPinCodeErrorStore {
public:
    // The camera's count of wrong PINs and the time of the last one (milliseconds since the
    // epoch) and true; false with both outputs unchanged when there is no entry.
    virtual bool GetErrorInfo(const QString& cameraId, int* count, qint64* lastErrorTime) = 0;
    // Erases the camera's entry when there is one.
    virtual void RemoveErrorInfo(const QString& cameraId) = 0;

protected:
    ~IPinCodeErrorStore() = default;
};

class CPinCodeErrorCountMgr;

// The per-camera store of wrong PIN entries in the data root ("pincodeerrorcount.dat").
class CPinCodeErrorCountStore : public IPinCodeErrorStore {
public:
    // Null: the process's store, loaded on first use.
    explicit CPinCodeErrorCountStore(CPinCodeErrorCountMgr* mgr = nullptr) : m_mgr(mgr) {}
    bool GetErrorInfo(const QString& cameraId, int* count, qint64* lastErrorTime) override;
    void RemoveErrorInfo(const QString& cameraId) override;

private:
    CPinCodeErrorCountMgr* Mgr() const;
    CPinCodeErrorCountMgr* m_mgr;
};

// The process's store (the per-camera store in the data root), or the one set for a test.
IPinCodeErrorStore* GetPinCodeErrorStore();
// Replaces the store; null restores the process's own. For tests.
void SetPinCodeErrorStore(IPinCodeErrorStore* store);

// Milliseconds since the epoch.
using PinCodeClock = std::function<qint64()>;
// The clock of the PIN lock; an empty function restores the system clock. For tests.
void SetPinCodeClock(PinCodeClock clock);
qint64 PinCodeNowMs();

enum EPinCodeState {
    PinCodePrompt = 0,     // no wrong try counted (or the lock has run out)
    PinCodeIncorrect = 1,  // 1 to 4 wrong tries
    PinCodeLocked = 2,     // 5 wrong tries less than 30 minutes ago
};

struct STRU_PINCODE_STATE {
    EPinCodeState state = PinCodePrompt;
    int errorCount = 0;        // the stored count (PinCodeIncorrect, PinCodeLocked)
    int remainingMinutes = 0;  // PinCodeLocked: the minutes shown to the user
    bool lockExpired = false;  // the entry of a lock that had run out was removed

    bool InputEnabled() const { return state != PinCodeLocked; }
    bool ShowFlag() const { return state == PinCodeLocked; }
    bool LockTimerRunning() const { return state == PinCodeLocked; }
    // The boxes take the focus after the prompt or a wrong try (not when a lock ran out).
    bool FocusInput() const { return state != PinCodeLocked && !lockExpired; }
};

class CPinCodeLockState {
public:
    static constexpr int kMaxTries = 5;
    static constexpr qint64 kLockMs = 1800000;      // 30 minutes after the fifth wrong PIN
    static constexpr int kLockRefreshMs = 60000;    // the lock message is refreshed each minute

    // Null store and empty clock: the process's store and clock, looked up at each use.
    explicit CPinCodeLockState(IPinCodeErrorStore* store = nullptr, PinCodeClock clock = PinCodeClock());

    // Reads the camera's entry and decides the state; removes the entry of a lock that has
    // run out.
    STRU_PINCODE_STATE Evaluate(const QString& cameraId);

    // Minutes shown for the remaining lock time: whole minutes of the whole seconds, one more
    // when 50 or more seconds are left over.
    static int RemainingMinutes(qint64 remainingMs);

    // The message line for a state, translated in the given context.
    static QString Message(const char* context, const STRU_PINCODE_STATE& state);
    // The message of a PIN check request that failed with the given error.
    static QString SendFailMessage(const char* context, int error);

private:
    IPinCodeErrorStore* Store() const;
    qint64 Now() const;

    IPinCodeErrorStore* m_store;
    PinCodeClock m_clock;
};
