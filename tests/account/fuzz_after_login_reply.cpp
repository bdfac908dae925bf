// The replies read after a sign-in (the app configuration and the advertisement list) on
// arbitrary bodies. Whatever arrives, the sign-in stands: nothing reaches the login window and
// nothing crashes. Picture downloads the list asks for go to a closed loopback proxy.
#include "LoginFuzzHarness.h"

#include "services/session/VQUserInfoMgr.h"

#include <QNetworkProxy>

#include <cjson/cJSON.h>

#include <cstdint>
#include <cstdlib>

namespace {

LoginFuzzHarness* MakeHarness() {
    auto* harness = new LoginFuzzHarness("fuzz_after_login_reply");
    QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::HttpProxy, "127.0.0.1", 1));
    return harness;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static LoginFuzzHarness* h = MakeHarness();
    const std::string body(reinterpret_cast<const char*>(data), size);
    for (const char* key : {DEF_VQHTTP_REQUEST_URL_ombragetconfigIsDogFood, DEF_VQHTTP_REQUEST_URL_ombraGetADSInfo}) {
        cJSON* root = cJSON_Parse(body.c_str());
        if (!root) return 0;
        h->logic.DealHttpReplayJson(QString(), QString::fromLatin1(key), root, STRU_HTTP_REQUEST_PARAM());
        cJSON_Delete(root);
    }
    if (!h->login.calls.isEmpty() || !h->usage.events.isEmpty()) std::abort();
    return 0;
}
