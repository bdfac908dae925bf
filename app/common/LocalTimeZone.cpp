/*
 * Sets TZ to the system zone file once, unless TZ exists.
 */
#include "app/common/LocalTimeZone.h"

#include <cstdlib>
#include <ctime>

void UseSystemTimeZoneOnce() {
    if (std::getenv("TZ")) return;
    setenv("TZ", ":/etc/localtime", 0);
    tzset();
}
