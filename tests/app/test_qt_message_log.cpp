// Qt's messages before the log is ready: a fatal one ends the program and tells the terminal why,
// with the warnings kept until then and without the diagnostics.
#include "app/startup/QtMessageLog.h"

#include <gtest/gtest.h>

#include <QtGlobal>

TEST(QtMessageLogDeathTest, AFatalMessageTellsTheWarningsKeptAndNotTheDiagnostics) {
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    EXPECT_DEATH(
        {
            InstallQtMessageLog();
            qDebug("a diagnostic");
            qInfo("another diagnostic");
            qWarning("could not connect to display :99");
            qFatal("no platform plugin");
        },
        "^could not connect to display :99\nno platform plugin\n$");
}
