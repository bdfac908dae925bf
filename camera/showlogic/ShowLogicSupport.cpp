#include "camera/showlogic/DeviceAbilityCheck.h"
#include "camera/showlogic/LogicTimers.h"
#include "services/session/DeviceInfo.h"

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

CDeviceAbilityCheck* CDeviceAbilityCheck::GetInstance() {
    static CDeviceAbilityCheck instance;
    return &instance;
}

bool CDeviceAbilityCheck::IsPlayableOnPC(const STRU_DEVICE_INFO& device) const {
    if (device.iccidSource == 5 || device.iccidSource == 6 || device.iccidSource == 15) return false;
    return !device.noPCPlayback;
}
