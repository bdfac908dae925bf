/*
 * Answers, through one process-wide instance, whether a device can play on the PC: it refuses
 * three iccidSource values and any device with noPCPlayback set.
 */
#include "camera/showlogic/DeviceAbilityCheck.h"
#include "services/session/DeviceInfo.h"

#include <QObject>

CDeviceAbilityCheck* CDeviceAbilityCheck::GetInstance() {
    static CDeviceAbilityCheck instance;
    return &instance;
}

bool CDeviceAbilityCheck::IsPlayableOnPC(const STRU_DEVICE_INFO& device) const {
    if (device.iccidSource == 5 || device.iccidSource == 6 || device.iccidSource == 15) return false;
    return !device.noPCPlayback;
}
