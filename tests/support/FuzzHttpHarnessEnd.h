#pragma once
// The end of a fuzz harness whose logic sends requests (see FuzzEnd.h): the harness goes with
// its logic and windows, then the request manager's requests in flight and its thread, then the
// application. Main thread only.
#include "services/http/VQHttpManager.h"
#include "tests/support/FuzzApplicationEnd.h"

namespace omdtest {

// harness: made with new, holds its application in app
template <class Harness>
void EndHarnessAtFuzzEnd(Harness* harness) {
    AtFuzzEnd([harness] {
        QCoreApplication* application = harness->app;
        delete harness;
        CVQHttpManager::GetInstance()->Shutdown();
        EndApplication(application);
    });
}

}  // namespace omdtest
