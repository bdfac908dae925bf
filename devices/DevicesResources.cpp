/*
 * Registers the compiled devices resource bundle with Qt once, however many callers or threads
 * ask.
 */
#include "devices/DevicesResources.h"

#include <QtGlobal>

#include <mutex>

static void RegisterDevicesResources() { Q_INIT_RESOURCE(devices); }

void InitDevicesResources() {
    static std::once_flag once;
    std::call_once(once, RegisterDevicesResources);
}
