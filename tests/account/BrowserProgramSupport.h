#pragma once
// The real program's wiring beside the cloud simulator, for the tests that open web pages.
#include "OAuthTestSupport.h"
#include "shell/CefWebView/CefApp.h"
#include "shell/ProgramParts.h"

#include <QTemporaryDir>

namespace oauthtest {

// After the application exists: the program's wiring (its web engine module lies beside the
// test program), the provider endpoints at the simulator and its test CA trusted.
inline void WireProgramTo(const CloudSimProcess& sim) {
    InstallProgramParts();
    PointEndpointsAt(sim);
    TrustTestCa(sim);
}

// After the tests: the browser first, then the simulator and its folder.
inline void EndBrowserAndSim(CloudSimProcess*& sim, QTemporaryDir*& folder) {
    UnInitCef();
    delete sim;
    sim = nullptr;
    delete folder;
    folder = nullptr;
}

}  // namespace oauthtest
