/*
 * Registers the auxiliary resources once per process.
 */
#include "auxiliary/AuxiliaryResources.h"

#include <QtGlobal>

static void RegisterAuxiliaryResources() { Q_INIT_RESOURCE(auxiliary); }

void InitAuxiliaryResources() {
    // A function-local static runs the registration on the first call only, even when calls race.
    static const bool registered = (RegisterAuxiliaryResources(), true);
    (void)registered;
}
