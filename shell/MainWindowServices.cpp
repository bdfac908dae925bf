#include "shell/MainWindowServices.h"

namespace {
CMainWindowServices g_absent;
CMainWindowServices* g_services = nullptr;
}  // namespace

CMainWindowServices* GetMainWindowServices() { return g_services ? g_services : &g_absent; }

void SetMainWindowServices(CMainWindowServices* services) { g_services = services; }
