/*
 * Registers the alertplayer resource once per process; the function-local static makes later calls
 * do nothing.
 */
#include "alertmsg/ui/AlertPlayerResources.h"

#include <QtGlobal>

static void RegisterAlertPlayerResources() { Q_INIT_RESOURCE(alertplayer); }

void InitAlertPlayerResources() {
    static const bool registered = (RegisterAlertPlayerResources(), true);
    (void)registered;
}
