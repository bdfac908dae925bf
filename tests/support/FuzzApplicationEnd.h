#pragma once
// Ends a fuzz harness's application (see FuzzEnd.h): the objects handed to deleteLater go, then
// the application itself, whose destructor waits for the jobs of the global thread pool and ends
// Qt's network-configuration thread. What the harness made on top of it goes before.
#include "tests/support/FuzzEnd.h"

#include <QCoreApplication>
#include <QEvent>

namespace omdtest {

inline void EndApplication(QCoreApplication* app) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    delete app;
}

}  // namespace omdtest
