// The sign-in reply parser on arbitrary bodies, with the windows it reports to. Whatever
// arrives, one sign-in ends exactly once: on the main frame or with an error on the
// account page.
#include "LoginFuzzHarness.h"

#include "services/session/VQUserInfoMgr.h"

#include <cjson/cJSON.h>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static LoginFuzzHarness* h = new LoginFuzzHarness("fuzz_login_reply");
    const std::string body(reinterpret_cast<const char*>(data), size);
    cJSON* root = cJSON_Parse(body.c_str());
    if (!root) return 0;
    h->main.calls.clear();
    h->login.calls.clear();
    h->usage.events.clear();
    h->logic.DealHttpReplayJson(QString(), QStringLiteral(DEF_VQHTTP_REQUEST_URL_ombralogin), root,
                                STRU_HTTP_REQUEST_PARAM(0));
    cJSON_Delete(root);
    const bool signedIn = h->main.calls == QStringList({"ShowPage(1)", "OnLoginSuccess"}) && h->login.calls.isEmpty();
    const bool refused = h->main.calls.isEmpty() && h->login.calls == QStringList({"ShowLoginError", "ShowPage(0)"});
    if (signedIn == refused || h->usage.events.size() != 2) std::abort();
    if (signedIn) CVQUserInfoMgr::GetInstance()->SetLoginType(0);
    return 0;
}
