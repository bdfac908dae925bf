/*
 * Registers the cloudbuy Qt resource at most once per process, even when called from several
 * threads.
 */
#include "cloudbuy/CloudBuyResources.h"

#include <QtGlobal>

#include <mutex>

static void RegisterCloudBuyResources() { Q_INIT_RESOURCE(cloudbuy); }

void InitCloudBuyResources() {
    static std::once_flag once;
    std::call_once(once, RegisterCloudBuyResources);
}
