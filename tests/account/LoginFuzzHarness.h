#pragma once
// What the sign-in fuzz targets share: an offscreen application over a data folder of its own,
// the sign-in logic and doubles of the windows and usage it reports to. Made once per process.
#include "AccountTestSupport.h"

#include <QApplication>
#include <QTemporaryDir>

struct LoginFuzzHarness {
    explicit LoginFuzzHarness(const char* programName) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        qputenv("XDG_DATA_HOME", dataRoot.path().toLocal8Bit());
        static int argc = 1;
        static char* argv[] = {const_cast<char*>(programName), nullptr};
        app = new QApplication(argc, argv);
        registry = new FakeRegistry(&logic, &login, &main);
    }
    QTemporaryDir dataRoot;
    QApplication* app;
    CLogicLogin logic;
    FakeLoginUi login;
    FakeMainUi main;
    RecordingUsage usage;
    FakeRegistry* registry;
};
