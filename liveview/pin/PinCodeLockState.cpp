/*
 * Decides a camera's PIN page state from its wrong-PIN entry and builds the translated message
 * lines. The store and the clock are each resolved in layers: a CPinCodeLockState's own, then a
 * process-wide override installed for tests, then the per-camera manager singleton or the system
 * clock. Evaluate reads the entry, classifies it against five tries and the 30-minute lock, and
 * removes the entry of a lock that has run out. Message and SendFailMessage turn a result into
 * text in the caller's translation context.
 */
#include "liveview/pin/PinCodeLockState.h"

#include "services/stores/PerCameraStores.h"

#include <QCoreApplication>
#include <QDateTime>

namespace {

// Texts of the PIN page; every overlay translates them in its own context.
const char* const kTextPrompt = QT_TRANSLATE_NOOP("CVideoShowFailWidgetOne", "Require PIN to access camera,enter your PIN");
const char* const kTextIncorrect = QT_TRANSLATE_NOOP("CVideoShowFailWidgetOne", "Incorrect PIN. %1 attempted, %2 remaining.");
const char* const kTextLocked = QT_TRANSLATE_NOOP(
    "CVideoShowFailWidgetOne", "You have entered an incorrect PIN code 5 times\nPlease try again in %1 minutes or reset the camera");
const char* const kTextSendFail = QT_TRANSLATE_NOOP("CVideoShowFailWidgetOne", "Send Http Fail(%1)");
// QT_TRANSLATE_NOOP only marks strings for extraction, so this array puts the same four texts into
// the grid-item and cloud-storage contexts and gives those contexts their own translations.
[[maybe_unused]] const char* const kGroupTexts[] = {
    QT_TRANSLATE_NOOP("CVideoShowFailWidgetGroupItem", "Require PIN to access camera,enter your PIN"),
    QT_TRANSLATE_NOOP("CVideoShowFailWidgetGroupItem", "Incorrect PIN. %1 attempted, %2 remaining."),
    QT_TRANSLATE_NOOP("CVideoShowFailWidgetGroupItem",
                      "You have entered an incorrect PIN code 5 times\nPlease try again in %1 minutes or reset the camera"),
    QT_TRANSLATE_NOOP("CVideoShowFailWidgetGroupItem", "Send Http Fail(%1)"),
    QT_TRANSLATE_NOOP("CCloudStorageWatchFailWidget", "Require PIN to access camera,enter your PIN"),
    QT_TRANSLATE_NOOP("CCloudStorageWatchFailWidget", "Incorrect PIN. %1 attempted, %2 remaining."),
    QT_TRANSLATE_NOOP("CCloudStorageWatchFailWidget",
                      "You have entered an incorrect PIN code 5 times\nPlease try again in %1 minutes or reset the camera"),
    QT_TRANSLATE_NOOP("CCloudStorageWatchFailWidget", "Send Http Fail(%1)"),
};

// Returned by reference so SetPinCodeErrorStore assigns the very pointer that GetPinCodeErrorStore
// reads; null means no override.
IPinCodeErrorStore*& StoreOverride() {
    static IPinCodeErrorStore* store = nullptr;
    return store;
}

// An empty function here means the system clock; SetPinCodeClock replaces it and an empty one
// restores that default.
PinCodeClock& ClockOverride() {
    static PinCodeClock clock;
    return clock;
}

}  // namespace

CPinCodeErrorCountMgr* CPinCodeErrorCountStore::Mgr() const {
    return m_mgr ? m_mgr : CPinCodeErrorCountMgr::GetInstance();
}

bool CPinCodeErrorCountStore::GetErrorInfo(const QString& cameraId, int* count, qint64* lastErrorTime) {
    return Mgr()->GetErrorInfo(cameraId, count, lastErrorTime);
}

void CPinCodeErrorCountStore::RemoveErrorInfo(const QString& cameraId) { Mgr()->RemoveErrorInfo(cameraId); }

// The default store holds a null manager, so each of its calls goes through
// CPinCodeErrorCountMgr::GetInstance in Mgr.
IPinCodeErrorStore* GetPinCodeErrorStore() {
    if (IPinCodeErrorStore* store = StoreOverride()) return store;
    static CPinCodeErrorCountStore processStore;
    return &processStore;
}

void SetPinCodeErrorStore(IPinCodeErrorStore* store) { StoreOverride() = store; }

void SetPinCodeClock(PinCodeClock clock) { ClockOverride() = std::move(clock); }

qint64 PinCodeNowMs() {
    const PinCodeClock& clock = ClockOverride();
    return clock ? clock() : QDateTime::currentMSecsSinceEpoch();
}

CPinCodeLockState::CPinCodeLockState(IPinCodeErrorStore* store, PinCodeClock clock)
    : m_store(store), m_clock(std::move(clock)) {}

// Resolved on every call rather than in the constructor, so an override installed after
// construction still applies to a lock state built with nulls.
IPinCodeErrorStore* CPinCodeLockState::Store() const { return m_store ? m_store : GetPinCodeErrorStore(); }

qint64 CPinCodeLockState::Now() const { return m_clock ? m_clock() : PinCodeNowMs(); }

STRU_PINCODE_STATE CPinCodeLockState::Evaluate(const QString& cameraId) {
    int count = 0;
    qint64 lastErrorTime = 0;
    IPinCodeErrorStore* store = Store();
    // No entry counts as zero wrong tries; the reset keeps that so whatever the store left in the
    // outputs.
    if (!store->GetErrorInfo(cameraId, &count, &lastErrorTime)) {
        count = 0;
        lastErrorTime = 0;
    }

    STRU_PINCODE_STATE result;
    result.errorCount = count;
    if (count >= kMaxTries) {
        const qint64 now = Now();
        // Example: lastErrorTime T and now T + 10 minutes gives T + 1800000 > now, so locked with
        // 1200000 ms left, shown as 20 minutes. At exactly T + 30 minutes the test fails and the
        // lock has run out.
        if (lastErrorTime + kLockMs > now) {
            result.state = PinCodeLocked;
            result.remainingMinutes = RemainingMinutes(lastErrorTime + kLockMs - now);
        } else {
            // With the entry gone the next Evaluate finds nothing and starts again from the prompt
            // with five fresh tries; lockExpired stops the page from taking focus this one time.
            store->RemoveErrorInfo(cameraId);
            result.state = PinCodePrompt;
            result.errorCount = 0;
            result.lockExpired = true;
        }
    } else if (count >= 1) {
        result.state = PinCodeIncorrect;
    } else {
        result.state = PinCodePrompt;
        result.errorCount = 0;
    }
    return result;
}

// Examples: 110000 ms is 110 s, 1 minute with 50 s over, so 2; 89999 ms is 89 s, 1 minute with 29
// over, so 1; under 50 s in all gives 0.
int CPinCodeLockState::RemainingMinutes(qint64 remainingMs) {
    const qint64 seconds = remainingMs / 1000;
    qint64 minutes = seconds / 60;
    if (seconds % 60 >= 50) ++minutes;
    return static_cast<int>(minutes);
}

QString CPinCodeLockState::Message(const char* context, const STRU_PINCODE_STATE& state) {
    switch (state.state) {
    case PinCodeLocked:
        return QCoreApplication::translate(context, kTextLocked).arg(state.remainingMinutes);
    case PinCodeIncorrect:
        // Example: errorCount 2 gives "2 attempted, 3 remaining."
        return QCoreApplication::translate(context, kTextIncorrect).arg(state.errorCount).arg(kMaxTries - state.errorCount);
    case PinCodePrompt:
        break;
    }
    // The prompt state, and any value outside the three cases, gets the prompt text.
    return QCoreApplication::translate(context, kTextPrompt);
}

QString CPinCodeLockState::SendFailMessage(const char* context, int error) {
    return QCoreApplication::translate(context, kTextSendFail).arg(error);
}
