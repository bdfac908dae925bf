#pragma once
// Timers that run only when the test fires them; firing delivers the QTimerEvent the owner
// would get from Qt. Install with SetLogicTimerSource before creating the owners.
#include "app/common/LogicTimers.h"

#include <QCoreApplication>
#include <QObject>
#include <QTimerEvent>

#include <map>

class ManualLogicTimers : public ILogicTimerSource {
public:
    struct Timer {
        QObject* owner;
        int interval;
    };
    std::map<int, Timer> running;
    int nextId = 1000;

    int StartTimer(QObject* owner, int intervalMs) override {
        running[++nextId] = {owner, intervalMs};
        return nextId;
    }
    void StopTimer(QObject*, int id) override { running.erase(id); }

    // The interval of the owner's only running timer, 0 when none runs and -1 when several do.
    int RunningInterval(const QObject* owner) const {
        int found = 0, interval = 0;
        for (const auto& [id, timer] : running)
            if (timer.owner == owner) ++found, interval = timer.interval;
        return found == 0 ? 0 : found == 1 ? interval : -1;
    }
    // Fires the owner's only running timer; false when it has none.
    bool FireOnly(QObject* owner) {
        int found = 0;
        for (const auto& [id, timer] : running)
            if (timer.owner == owner) found = id;
        if (found == 0) return false;
        QTimerEvent event(found);  // the owner may stop and start timers meanwhile
        QCoreApplication::sendEvent(owner, &event);
        return true;
    }
};

// Manual timers installed for as long as they live: a member declared before the objects that
// take their timers when made.
class InstalledManualTimers : public ManualLogicTimers {
public:
    InstalledManualTimers() { SetLogicTimerSource(this); }
    ~InstalledManualTimers() override { SetLogicTimerSource(nullptr); }
    InstalledManualTimers(const InstalledManualTimers&) = delete;
    InstalledManualTimers& operator=(const InstalledManualTimers&) = delete;
};
