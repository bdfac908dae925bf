/*
 * Registers the compiled-in liveview resource on the first call only. Later calls do nothing.
 */
#include "liveview/LiveViewResources.h"

#include <QtGlobal>

static void RegisterLiveViewResources() { Q_INIT_RESOURCE(liveview); }

void InitLiveViewResources() {
    static const bool registered = (RegisterLiveViewResources(), true);
    (void)registered;
}
