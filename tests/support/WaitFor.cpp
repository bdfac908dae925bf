#include "tests/support/WaitFor.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QThread>

namespace omdtest {

namespace {
void Turn() {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
}  // namespace

bool WaitFor(const std::function<bool()>& condition, int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs) return false;
        Turn();
        QThread::msleep(2);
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

}  // namespace omdtest
