#pragma once
// Where timed behaviour (the view logics' refreshes, a widget's rotation or expiry) gets its
// repeating timers. The default source uses the owner's own QObject timers (coarse precision),
// which arrive as QTimerEvents in the owner's timerEvent; tests install a source that fires them
// on demand with the same event, so that they advance time instead of waiting for it. GUI thread.
class QObject;

class ILogicTimerSource {
public:
    virtual ~ILogicTimerSource() = default;
    // Starts a repeating timer of the owner; returns its id (never 0).
    virtual int StartTimer(QObject* owner, int intervalMs) = 0;
    virtual void StopTimer(QObject* owner, int timerId) = 0;
};

// Installs the source for logics created afterwards (null: the QObject timers).
void SetLogicTimerSource(ILogicTimerSource* source);
// Never null.
ILogicTimerSource* GetLogicTimerSource();
