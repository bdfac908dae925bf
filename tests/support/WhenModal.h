#pragma once
// Acts on the next modal popup of a kind once it is open (popups run their own event loop, so
// the action is queued before the click that opens it). GUI thread.
#include <QApplication>
#include <QTimer>

#include <functional>

namespace omdtest {

template <class T>
void WhenModal(std::function<void(T*)> action) {
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, action] {
        if (T* dialog = qobject_cast<T*>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            action(dialog);
        }
    });
    timer->start();
}

}  // namespace omdtest
