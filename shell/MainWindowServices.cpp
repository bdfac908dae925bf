/*
 * Keeps the installed services pointer and falls back to a static base object, so
 * GetMainWindowServices never returns null.
 */
#include "shell/MainWindowServices.h"

#include "services/session/VQUserInfoMgr.h"

namespace {
// A file-scope object lives for the whole process, so the fallback pointer handed out while
// nothing is installed never dangles.
CMainWindowServices g_absent;
CMainWindowServices* g_services = nullptr;
}  // namespace

CMainWindowServices* GetMainWindowServices() { return g_services ? g_services : &g_absent; }

void SetMainWindowServices(CMainWindowServices* services) { g_services = services; }

qint64 CMainWindowServices::GetUserId() { return CVQUserInfoMgr::GetInstance()->GetVQUserInfo().userid; }

int CMainWindowServices::GetLoginType() { return CVQUserInfoMgr::GetInstance()->GetLoginType(); }

// Device maps go and the login kind drops to none, but the user record stays.
void CMainWindowServices::ClearSession() {
    CVQUserInfoMgr* session = CVQUserInfoMgr::GetInstance();
    session->ClearDevices();
    // the user record stays until the next sign-in replaces it
    session->SetLoginType(CVQUserInfoMgr::LoginNone);
}
