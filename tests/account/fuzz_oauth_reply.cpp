// The partner profile, Facebook user and v2/auth/login reply parsers, and the sign-in
// dialog's redirect and fragment rules, on arbitrary input. The first byte picks the parser.
// A profile either ends in an error on the account page or goes on to v2/auth/login; a
// sign-in reply ends exactly once. Requests go to a closed loopback port (LoginFuzzHarness.h).
#include "LoginFuzzHarness.h"

#include "account/VQLoginOAuth.h"
#include "app/region/LocationLanguage.h"
#include "services/http/ProviderEndpoints.h"
#include "services/session/VQUserInfoMgr.h"

#include <cjson/cJSON.h>

#include <cstdint>
#include <cstdlib>

namespace {

LoginFuzzHarness* MakeHarness() {
    for (const char* key : {"OMDESK_PARTNER_ACCOUNT_BASE", "OMDESK_FACEBOOK_GRAPH_BASE"})
        qputenv(key, "http://127.0.0.1:9");
    auto* h = new LoginFuzzHarness("fuzz_oauth_reply");
    ApiBaseUrl.set("http://127.0.0.1:9");
    ReloadProviderEndpoints();
    return h;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static LoginFuzzHarness* h = MakeHarness();
    if (size < 1) return 0;
    const int which = data[0] % 4;
    const std::string body(reinterpret_cast<const char*>(data + 1), size - 1);
    if (which == 3) {
        const QString text = QString::fromUtf8(body.data(), static_cast<int>(body.size()));
        CVQLoginOAuth::ParseBrindleOAuthFragment(text);
        CVQLoginOAuth::ParseFaceBookOAuthFragment(text);
        const QUrl url(text, QUrl::TolerantMode);
        CVQLoginOAuth::CheckRedirect(url, true, QUrl("https://127.0.0.1/oauth/authLogin/redirect"), "s");
        CVQLoginOAuth::ParseBrindleOAuthFragment(url.fragment());
        return 0;
    }
    cJSON* root = cJSON_Parse(body.c_str());
    if (!root) return 0;
    h->main.calls.clear();
    h->login.calls.clear();
    h->usage.events.clear();
    const char* keys[] = {DEF_VQHTTP_REQUEST_URL_brindleuserprofile, DEF_VQHTTP_REQUEST_URL_FaceBookGetUserInfo,
                          DEF_VQHTTP_REQUEST_URL_ombraoauthlogin};
    h->logic.DealHttpReplayJson(QString(), QString::fromLatin1(keys[which]), root, STRU_HTTP_REQUEST_PARAM(0));
    cJSON_Delete(root);
    const bool error = h->main.calls.isEmpty() && h->login.calls == QStringList({"ShowLoginError", "ShowPage(0)"});
    if (which < 2) {
        // an error, or the next step sent without a word to the windows
        if (!error && !(h->login.calls.isEmpty() && h->main.calls.isEmpty())) std::abort();
    } else {
        const bool signedIn = h->main.calls == QStringList({"ShowPage(1)", "OnLoginSuccess"}) && h->login.calls.isEmpty();
        if (signedIn == error || h->usage.events.size() != 2) std::abort();
        if (signedIn) CVQUserInfoMgr::GetInstance()->SetLoginType(0);
    }
    QCoreApplication::processEvents();
    return 0;
}
