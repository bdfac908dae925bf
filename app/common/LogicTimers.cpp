/*
 * Keeps the installed timer source in a file-level pointer. When none is set, a static source
 * starts coarse QObject timers on the owner, delivered to its timerEvent.
 */
#include "app/common/LogicTimers.h"

#include <QObject>

namespace {

class CQObjectTimerSource : public ILogicTimerSource {
public:
    int StartTimer(QObject* owner, int intervalMs) override { return owner->startTimer(intervalMs, Qt::CoarseTimer); }
    void StopTimer(QObject* owner, int timerId) override { owner->killTimer(timerId); }
};

ILogicTimerSource* g_pTimerSource = nullptr;

}  // namespace

void SetLogicTimerSource(ILogicTimerSource* source) { g_pTimerSource = source; }

ILogicTimerSource* GetLogicTimerSource() {
    static CQObjectTimerSource qobjectTimers;
    return g_pTimerSource ? g_pTimerSource : &qobjectTimers;
}
