/*
 * Registers the cloud resources once, through a static local's one-time initialization.
 */
#include "cloud/CloudResources.h"

#include <QtGlobal>

static void RegisterCloudResources() { Q_INIT_RESOURCE(cloud); }

void InitCloudResources() {
    static const bool registered = (RegisterCloudResources(), true);
    (void)registered;
}
