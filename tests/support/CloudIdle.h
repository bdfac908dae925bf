#pragma once
// Waits until every cloud request of the process-wide transport has been handed to its handler
// (a request whose handler went away no longer counts), then lets what the handlers queued run.
// For tests that must see the effect of every reply, or that nothing more came of them. GUI thread.
#include "services/http/VQHttpManager.h"
#include "tests/support/WaitFor.h"

namespace omdtest {

inline bool WaitForCloudReplies(int timeoutMs = 30000) {
    const bool done = WaitFor([] { return CVQHttpManager::GetInstance()->GetPendingCount() == 0; }, timeoutMs);
    Settle();
    return done;
}

}  // namespace omdtest
