/*
 * Keeps the installed hooks and clock in file-level pointers that start null; each getter returns
 * whatever was installed last.
 */
#include "devices/logic/DeviceListHooks.h"

#include <QDateTime>

namespace {
IDeviceListCameraSessions* g_sessions = nullptr;
IDeviceListLiveViews* g_views = nullptr;
DeviceListClock g_clock = nullptr;
}  // namespace

void SetDeviceListCameraSessions(IDeviceListCameraSessions* sessions) { g_sessions = sessions; }
IDeviceListCameraSessions* GetDeviceListCameraSessions() { return g_sessions; }
void SetDeviceListLiveViews(IDeviceListLiveViews* views) { g_views = views; }
IDeviceListLiveViews* GetDeviceListLiveViews() { return g_views; }
void SetDeviceListClock(DeviceListClock clock) { g_clock = clock; }
// Falls back to the system clock when no test clock is installed.
qint64 DeviceListNowMs() { return g_clock ? g_clock() : QDateTime::currentMSecsSinceEpoch(); }
