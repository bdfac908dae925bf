/*
 * Registers the wizard's compiled-in Qt resources through a once flag, so repeated calls do
 * nothing.
 */
#include "binddevice/BindDeviceResources.h"

#include <QtGlobal>

#include <mutex>

static void RegisterBindDeviceResources() { Q_INIT_RESOURCE(binddevice); }

void InitBindDeviceResources() {
    static std::once_flag once;
    std::call_once(once, RegisterBindDeviceResources);
}
