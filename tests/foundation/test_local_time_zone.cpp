// The program's time-zone setting: the system's zone read once when TZ is not set, a set TZ
// left as it is, and local times the same either way.
#include "app/common/LocalTimeZone.h"

#include <gtest/gtest.h>

#include <QDateTime>

#include <cstdlib>
#include <ctime>

namespace {

TEST(LocalTimeZone, TheSystemZoneIsReadOnceUnlessTZIsSet) {
    unsetenv("TZ");
    tzset();
    const QDateTime probe(QDate(2026, 7, 1), QTime(12, 0), Qt::LocalTime);
    const qint64 before = probe.toSecsSinceEpoch();
    UseSystemTimeZoneOnce();
    ASSERT_NE(std::getenv("TZ"), nullptr);
    EXPECT_STREQ(std::getenv("TZ"), ":/etc/localtime");
    EXPECT_EQ(QDateTime(QDate(2026, 7, 1), QTime(12, 0), Qt::LocalTime).toSecsSinceEpoch(), before);

    for (const char* zone : {"Europe/Berlin", ""}) {
        setenv("TZ", zone, 1);
        UseSystemTimeZoneOnce();
        EXPECT_STREQ(std::getenv("TZ"), zone);
    }
    unsetenv("TZ");
    tzset();
}

}  // namespace
