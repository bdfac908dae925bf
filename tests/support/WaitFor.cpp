/*
 * Implements the test waits. WaitFor, Pump, Settle and WaitClearOfMidnight run the Qt event loop
 * through one shared Turn step between their checks, while PollUntil only sleeps and looks again.
 * WaitFor and PollUntil pass their limits through ScaledTimeout, whose factor is read from the
 * environment once; Pump and WaitClearOfMidnight use their own unscaled times.
 */
#include "tests/support/WaitFor.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QEvent>
#include <QThread>

#include <chrono>
#include <thread>

namespace omdtest {

// The sanitizer trees run everything several times slower: their waits are stretched by
// OMD_TEST_WAIT_SCALE (set by the build for those trees). A wait that succeeds still
// returns at once.
int ScaledTimeout(int timeoutMs) {
    // Read once, on the first call. A missing or unparsable value, or one outside 2 to 10, gives a
    // factor of 1; a value of 3 turns 5000 ms into 15000.
    static const int scale = [] {
        bool ok = false;
        const int s = qEnvironmentVariableIntValue("OMD_TEST_WAIT_SCALE", &ok);
        return ok && s > 1 && s <= 10 ? s : 1;
    }();
    return timeoutMs * scale;
}

namespace {
void Turn() {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // Deferred deletes are sent explicitly, so objects given deleteLater are also deleted while a
    // test waits.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
}  // namespace

bool WaitFor(const std::function<bool()>& condition, int timeoutMs) {
    timeoutMs = ScaledTimeout(timeoutMs);
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        // The condition is checked before the clock, so a condition that already holds returns
        // true even with a zero limit.
        if (timer.elapsed() > timeoutMs) return false;
        Turn();
        QThread::msleep(2);
    }
    return true;
}

bool PollUntil(const std::function<bool()>& condition, int timeoutMs) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::milliseconds(ScaledTimeout(timeoutMs));
    while (!condition()) {
        if (std::chrono::steady_clock::now() > limit) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));  // between two looks
    }
    return true;
}

void Pump(int ms) {
    QElapsedTimer timer;
    timer.start();
    do {
        Turn();
        QThread::msleep(1);
    } while (timer.elapsed() < ms);
}

void Settle() {
    for (int i = 0; i < 8; ++i) {
        QCoreApplication::sendPostedEvents();
        Turn();
    }
}

bool WaitClearOfMidnight(int afterSeconds, int beforeSeconds) {
    auto clear = [&] {
        const QDateTime now = QDateTime::currentDateTime();
        const qint64 sinceMidnight = QDateTime(now.date(), QTime(0, 0)).secsTo(now);
        const qint64 untilMidnight = now.secsTo(QDateTime(now.date().addDays(1), QTime(0, 0)));
        return sinceMidnight >= afterSeconds && untilMidnight >= beforeSeconds;
    };
    QElapsedTimer timer;
    timer.start();
    // The limit is both margins plus 30 s, in ms: afterSeconds 60 and beforeSeconds 120 give
    // 210000 ms, which covers waiting out either edge of midnight.
    const qint64 limitMs = (qint64(afterSeconds) + beforeSeconds + 30) * 1000;
    while (!clear()) {
        if (timer.elapsed() > limitMs) return false;
        Turn();
        QThread::msleep(50);
    }
    return true;
}

}  // namespace omdtest
