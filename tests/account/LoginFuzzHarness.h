#pragma once
// What the sign-in fuzz targets share: an offscreen application over a data folder of its own, the
// sign-in logic and doubles of the windows and usage it reports to. Made once per process; at the
// end of the run the logic, its requests (to closed loopback ports) and the application go before
// the process's static objects (FuzzEnd.h).
#include "AccountTestSupport.h"

#include "tests/support/FuzzHttpHarnessEnd.h"

struct LoginFuzzHarness {
    explicit LoginFuzzHarness(const char* programName) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        qputenv("XDG_DATA_HOME", dataRoot.path().toLocal8Bit());
        static int argc = 1;
        static char name[64];
        qstrncpy(name, programName, sizeof name);
        static char* argv[] = {name, nullptr};
        app = new QApplication(argc, argv);
        registry = new FakeRegistry(&logic, &login, &main);
        omdtest::EndHarnessAtFuzzEnd(this);
    }
    ~LoginFuzzHarness() { delete registry; }
    QTemporaryDir dataRoot;
    QApplication* app;
    CLogicLogin logic;
    FakeLoginUi login;
    FakeMainUi main;
    RecordingUsage usage;
    FakeRegistry* registry;
};
