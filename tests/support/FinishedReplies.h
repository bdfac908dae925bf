#pragma once
// Counts the replies an access manager has finished (answered, failed, aborted or timed out),
// so that a test can wait until a reply has been taken in, also one that nobody waits for any
// more, instead of waiting a fixed time. Make it after the manager's owner connected its own
// handler: a counted reply has then been handled. GUI thread.
#include "tests/support/WaitFor.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QObject>

namespace omdtest {

class FinishedReplies : public QObject {
public:
    explicit FinishedReplies(QNetworkAccessManager* manager) {
        QObject::connect(manager, &QNetworkAccessManager::finished, this, [this](QNetworkReply*) { ++m_nCount; });
    }
    int Count() const { return m_nCount; }
    // Waits until `count` replies have finished since this was made, then lets what their
    // handlers queued run.
    bool WaitForCount(int count, int timeoutMs = 30000) {
        const bool done = WaitFor([&] { return m_nCount >= count; }, timeoutMs);
        Settle();
        return done;
    }
    // Waits for `more` replies beyond those counted now.
    bool WaitForMore(int more, int timeoutMs = 30000) { return WaitForCount(m_nCount + more, timeoutMs); }

private:
    int m_nCount = 0;
};

}  // namespace omdtest
