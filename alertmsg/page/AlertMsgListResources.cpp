/*
 * Registers the alertmsglist Qt resource once per process through std::call_once, even when
 * several threads call at the same time.
 */
#include "alertmsg/page/AlertMsgListResources.h"

#include <QtGlobal>

#include <mutex>

static void RegisterAlertMsgListResources() { Q_INIT_RESOURCE(alertmsglist); }

void InitAlertMsgListResources() {
    static std::once_flag once;
    std::call_once(once, RegisterAlertMsgListResources);
}
