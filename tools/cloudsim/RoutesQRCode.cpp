// QR-code sign-in of the maker's cloud, unsigned. The phone's part is played through
// "__sim/qrcode" (README.md).
//
//   GET v4/users/auth_token         a new code: "20000" + data{token}
//   GET v4/users/check_auth_token   token, dev_id, dev_name ("windows"), dev_type, dev_os_version:
//       waiting or scanned  "20000" + data{check_after}
//       confirmed           "20000" + data{check_after: 0, the account's sign-in members} and, for a
//                           partner or Facebook confirmation, data.auth{authType 1 or 9, authCode,
//                           accessToken, otherKey, scope, refreshToken, expiresIn, authName, authImg};
//                           the code is used up with it
//       expired, used or unknown  "20219"
#include "SimCrypto.h"
#include "SimServer.h"

namespace cloudsim {

namespace {

// check_after 0 tells the polling client to stop and sign in with the account members.
cJSON* AccountData(const OwnAccount& account) {
    cJSON* data = SignInData(account);
    cJSON_AddNumberToObject(data, "check_after", 0);
    return data;
}

// Only type 1 gets the fixed otherKey and scope "all"; other types send them empty. The refresh
// token is random on each call, and expiresIn is the string "7200".
cJSON* Auth(int type, const std::string& code, const std::string& accessToken, const std::string& name,
            const std::string& picture) {
    cJSON* auth = cJSON_CreateObject();
    cJSON_AddNumberToObject(auth, "authType", type);
    cJSON_AddStringToObject(auth, "authCode", code.c_str());
    cJSON_AddStringToObject(auth, "accessToken", accessToken.c_str());
    cJSON_AddStringToObject(auth, "otherKey", type == 1 ? "partner-mac-key" : "");
    cJSON_AddStringToObject(auth, "scope", type == 1 ? "all" : "");
    cJSON_AddStringToObject(auth, "refreshToken", RandomToken(16).c_str());
    cJSON_AddStringToObject(auth, "expiresIn", "7200");
    cJSON_AddStringToObject(auth, "authName", name.c_str());
    cJSON_AddStringToObject(auth, "authImg", picture.c_str());
    return auth;
}

Reply NewCode(Context& ctx) {
    // The appended "+/=" must be escaped in a query, which tests that the client encodes the
    // token; the check route decodes it as an encoded item. lastQrCode lets the control request
    // omit the token.
    const std::string token = RandomToken(20) + "+/=";  // needs escaping on its way back
    ctx.data->qrCodes[token] = DataSet::QrCode();
    ctx.data->lastQrCode = token;
    cJSON* data = cJSON_CreateObject();
    cJSON_AddStringToObject(data, "token", token.c_str());
    return OwnReply("20000", data);
}

// Every check is counted, expired and waiting ones included. An expired code answers "20219". Any
// state other than confirmed answers check_after. When confirmed, the account comes from the
// stored userid, falls back to the first account, and answers "20219" if there is none.
Reply CheckCode(Context& ctx) {
    if (ctx.Item("dev_name") != "windows" || !ctx.Item("dev_id").empty()) return BadQuery("bad-values");
    auto it = ctx.data->qrCodes.find(ctx.Item("token"));
    if (it == ctx.data->qrCodes.end()) return OwnReply("20219");
    DataSet::QrCode& code = it->second;
    ++code.checks;
    if (code.state == "expired") return OwnReply("20219");
    if (code.state != "confirmed") {
        cJSON* data = cJSON_CreateObject();
        cJSON_AddNumberToObject(data, "check_after", code.checkAfter);
        return OwnReply("20000", data);
    }
    OwnAccount* account = ctx.data->FindAccountById(code.userid);
    if (!account && !ctx.data->accounts.empty()) account = &ctx.data->accounts.front();
    if (!account) return OwnReply("20219");
    account->sessionValid = true;
    cJSON* data = AccountData(*account);
    // A partner confirmation uses the first partner account and validates its session, so a later
    // profile request succeeds. A Facebook confirmation sends fixed demo values with a fresh
    // random token. Any other kind, such as "own", gets no auth member.
    if (code.kind == "partner" && !ctx.data->partnerAccounts.empty()) {
        PartnerAccount& partner = ctx.data->partnerAccounts.front();
        partner.sessionValid = true;
        cJSON_AddItemToObject(data, "auth", Auth(1, std::to_string(partner.userId), partner.accessToken, partner.nick,
                                                 partner.icon));
    } else if (code.kind == "facebook") {
        cJSON_AddItemToObject(data, "auth", Auth(9, "100004321987654", "fb-" + RandomToken(24), "Demo Facebook",
                                                 "https://graph.example/100004321987654/picture"));
    }
    // Marking the code expired makes the next check answer "20219".
    code.state = "expired";  // used up
    return OwnReply("20000", data);
}

}  // namespace

void RegisterQRCodeRoutes(SimServer& server) {
    Route token;
    token.method = "GET";
    token.path = "v4/users/auth_token";
    token.handler = NewCode;
    server.AddRoute(token);

    Route check;
    check.method = "GET";
    check.path = "v4/users/check_auth_token";
    check.items = {"token", "dev_id", "dev_name", "dev_type", "dev_os_version"};
    check.encodedItems = {"token", "dev_type", "dev_os_version"};
    check.handler = CheckCode;
    server.AddRoute(check);
}

// The body's token chooses the code, and the last issued code is used when it is absent.
// checkAfter is applied whatever the action. Unknown actions leave the state unchanged. "confirm"
// defaults kind to "own" and userid to 0, and 0 makes CheckCode fall back to the first account.
cJSON* QRCodeControl(DataSet& data, const cJSON* body) {
    cJSON* json = cJSON_CreateObject();
    const cJSON* token = cJSON_GetObjectItemCaseSensitive(body, "token");
    const std::string name = cJSON_IsString(token) ? token->valuestring : data.lastQrCode;
    auto it = data.qrCodes.find(name);
    if (it == data.qrCodes.end()) {
        cJSON_AddBoolToObject(json, "ok", false);
        cJSON_AddStringToObject(json, "error", "no such code");
        return json;
    }
    DataSet::QrCode& code = it->second;
    const cJSON* action = cJSON_GetObjectItemCaseSensitive(body, "action");
    const cJSON* kind = cJSON_GetObjectItemCaseSensitive(body, "kind");
    const cJSON* userid = cJSON_GetObjectItemCaseSensitive(body, "userid");
    const cJSON* checkAfter = cJSON_GetObjectItemCaseSensitive(body, "checkAfter");
    if (cJSON_IsNumber(checkAfter)) code.checkAfter = checkAfter->valueint;
    if (cJSON_IsString(action)) {
        const std::string a = action->valuestring;
        if (a == "scan") code.state = "scanned";
        if (a == "expire") code.state = "expired";
        if (a == "confirm") {
            code.state = "confirmed";
            code.kind = cJSON_IsString(kind) ? kind->valuestring : "own";
            code.userid = cJSON_IsNumber(userid) ? static_cast<int64_t>(userid->valuedouble) : 0;
        }
    }
    cJSON_AddBoolToObject(json, "ok", true);
    cJSON_AddStringToObject(json, "token", name.c_str());
    cJSON_AddStringToObject(json, "state", code.state.c_str());
    cJSON_AddNumberToObject(json, "checks", code.checks);
    return json;
}

}  // namespace cloudsim
