// A widget application for the adapter tests (offscreen under ctest), with a private data
// root and log folder.
#include "logdll/VQLog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

int main(int argc, char** argv) {
    QTemporaryDir root;
    qputenv("XDG_DATA_HOME", root.path().toLocal8Bit());
    // Usage reports of the adapter stay on this machine.
    qputenv("OMDESK_LOG_BASE", "http://127.0.0.1:9");
    const QString logs = root.path() + "/logs/";
    qputenv("OMD_ADAPTER_LOG_DIR", logs.toLocal8Bit());
    QApplication app(argc, argv);
    QDir().mkpath(logs);
    LogInit(logs.toStdWString());
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
