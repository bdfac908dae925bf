/*
 * Registers the cloud_list resource bundle exactly once per process, through std::call_once.
 */
#include "cloud/list/CloudListResources.h"

#include <QtGlobal>

#include <mutex>

static void RegisterCloudListResources() { Q_INIT_RESOURCE(cloud_list); }

void InitCloudListResources() {
    static std::once_flag once;
    std::call_once(once, RegisterCloudListResources);
}
