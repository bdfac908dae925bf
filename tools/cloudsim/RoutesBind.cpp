// Adding a camera to an account.
//
//   GET v2/qrcode/get_bindkey (signed: seq, userid, timestamp)   "20000" + data{bindkey}
//   GET v2/qrcode/check_bindkey (seq, bindkey, timestamp, hmac; signed without userid: the
//       signer is the account whose live session key makes the signature)
//       waiting           "20000" + data{ret 0, check_after}
//       bound             "20000" + data{ret 1, uid}
//       failed            "20000" + data{ret -2}
//       other             "20000" + data{ret <otherRet>}
//       expired, unknown  "20270"; another account's key: "20270"
//   GET v2/qrcode/device_bind (the camera, unsigned: bindkey, uid)   the camera that read the
//       key's QR code joins the key's account (owned); "20000", "20270" for an unknown, used
//       or expired key, "20105" for an unknown camera
//   GET v2/devices/edit (signed, UTF-8: seq, userid, token, uid, name, message)   renames a
//       camera of the account: "20000"; "20105" when it is not on the account; HTTP 400
//       `bad-values` for another token or a non-empty message
// The key's state is played through "__sim/bindkey" (README.md).
#include "SimCrypto.h"
#include "SimServer.h"

#include <cstdlib>
#include <ctime>

namespace cloudsim {

namespace {

const char kExpired[] = "20270";
const char kUnknownDevice[] = "20105";

// Decimal seconds within a day of now.
bool IsTimestamp(const std::string& text) {
    if (text.empty() || text.size() > 12 || text.find_first_not_of("0123456789") != std::string::npos) return false;
    const long long value = std::atoll(text.c_str());
    return std::llabs(value - static_cast<long long>(std::time(nullptr))) <= 86400;
}

Reply NewBindKey(Context& ctx) {
    if (ctx.Item("seq") != "1" || !IsTimestamp(ctx.Item("timestamp"))) return BadQuery("bad-values");
    const std::string key = "bk" + RandomToken(14);
    DataSet::BindKey bind;
    bind.userid = ctx.account->userid;
    ctx.data->bindKeys[key] = bind;
    ctx.data->lastBindKey = key;
    cJSON* data = cJSON_CreateObject();
    cJSON_AddStringToObject(data, "bindkey", key.c_str());
    return OwnReply("20000", data);
}

OwnAccount* SignerOf(Context& ctx) {
    const std::string message = "seq=" + Utf8ToLatin1(ctx.Item("seq")) + "&bindkey=" +
                                Utf8ToLatin1(ctx.Item("bindkey")) + "&timestamp=" + Utf8ToLatin1(ctx.Item("timestamp"));
    const std::string hmac = ctx.Item("hmac");
    for (OwnAccount& account : ctx.data->accounts) {
        const std::string key = Utf8ToLatin1(account.token + "&" + account.tokenSecret);
        if (SameText(hmac, HmacSha1Base64(key, message))) return &account;
    }
    return nullptr;
}

Reply CheckBindKey(Context& ctx) {
    if (ctx.Item("seq") != "1" || !IsTimestamp(ctx.Item("timestamp"))) return BadQuery("bad-values");
    OwnAccount* signer = SignerOf(ctx);
    if (!signer) return OwnReply(ctx.data->settings.badSignatureCode);
    if (!signer->sessionValid) return OwnReply("20202");
    auto it = ctx.data->bindKeys.find(ctx.Item("bindkey"));
    if (it == ctx.data->bindKeys.end() || it->second.userid != signer->userid) return OwnReply(kExpired);
    DataSet::BindKey& bind = it->second;
    ++bind.checks;
    if (bind.state == "expired") return OwnReply(kExpired);
    cJSON* data = cJSON_CreateObject();
    if (bind.state == "bound") {
        cJSON_AddNumberToObject(data, "ret", 1);
        cJSON_AddStringToObject(data, "uid", bind.uid.c_str());
    } else if (bind.state == "failed") {
        cJSON_AddNumberToObject(data, "ret", -2);
    } else if (bind.state == "other") {
        cJSON_AddNumberToObject(data, "ret", bind.otherRet);
    } else {
        cJSON_AddNumberToObject(data, "ret", 0);
        if (bind.checkAfter >= 0) cJSON_AddNumberToObject(data, "check_after", bind.checkAfter);
    }
    return OwnReply("20000", data);
}

// The camera's side: it read the QR code and joins the account.
Reply DeviceBind(Context& ctx) {
    auto it = ctx.data->bindKeys.find(ctx.Item("bindkey"));
    if (it == ctx.data->bindKeys.end() || it->second.state == "expired" || it->second.state == "bound")
        return OwnReply(kExpired);
    const std::string uid = ctx.Item("uid");
    if (!ctx.data->FindCamera(uid)) return OwnReply(kUnknownDevice);
    OwnAccount* account = ctx.data->FindAccountById(it->second.userid);
    if (!account) return OwnReply(kExpired);
    bool granted = false;
    for (const DeviceGrant& grant : account->devices) granted = granted || grant.uid == uid;
    if (!granted) account->devices.push_back(DeviceGrant{uid, 0, 0});
    it->second.state = "bound";
    it->second.uid = uid;
    return OwnReply("20000");
}

Reply EditDevice(Context& ctx) {
    if (ctx.Item("seq") != "1" || ctx.Item("token") != ctx.account->token || !ctx.Item("message").empty())
        return BadQuery("bad-values");
    const std::string uid = ctx.Item("uid");
    bool granted = false;
    for (const DeviceGrant& grant : ctx.account->devices) granted = granted || grant.uid == uid;
    if (!granted) return OwnReply(kUnknownDevice);
    for (Camera& camera : ctx.data->cameras)
        if (camera.uid == uid) camera.name = ctx.Item("name");
    return OwnReply("20000");
}

}  // namespace

void RegisterBindRoutes(SimServer& server) {
    Route key;
    key.method = "GET";
    key.path = "v2/qrcode/get_bindkey";
    key.signedRequest = true;
    key.items = {"seq", "userid", "timestamp"};
    key.handler = NewBindKey;
    server.AddRoute(key);

    Route check;
    check.method = "GET";
    check.path = "v2/qrcode/check_bindkey";
    check.items = {"seq", "bindkey", "timestamp", "hmac"};
    check.encodedItems = {"hmac"};
    check.handler = CheckBindKey;
    server.AddRoute(check);

    Route bind;
    bind.method = "GET";
    bind.path = "v2/qrcode/device_bind";
    bind.items = {"bindkey", "uid"};
    bind.encodedItems = {"bindkey", "uid"};
    bind.handler = DeviceBind;
    server.AddRoute(bind);

    Route edit;
    edit.method = "GET";
    edit.path = "v2/devices/edit";
    edit.signedRequest = true;
    edit.signUtf8 = true;
    edit.items = {"seq", "userid", "token", "uid", "name", "message"};
    edit.encodedItems = {"name"};
    edit.handler = EditDevice;
    server.AddRoute(edit);
}

cJSON* BindKeyControl(DataSet& data, const cJSON* body) {
    cJSON* json = cJSON_CreateObject();
    const cJSON* named = cJSON_GetObjectItemCaseSensitive(body, "bindkey");
    const std::string name = cJSON_IsString(named) ? named->valuestring : data.lastBindKey;
    auto it = data.bindKeys.find(name);
    if (it == data.bindKeys.end()) {
        cJSON_AddBoolToObject(json, "ok", false);
        cJSON_AddStringToObject(json, "error", "no such bind key");
        return json;
    }
    DataSet::BindKey& bind = it->second;
    const cJSON* action = cJSON_GetObjectItemCaseSensitive(body, "action");
    const cJSON* uid = cJSON_GetObjectItemCaseSensitive(body, "uid");
    const cJSON* ret = cJSON_GetObjectItemCaseSensitive(body, "ret");
    const cJSON* checkAfter = cJSON_GetObjectItemCaseSensitive(body, "checkAfter");
    if (cJSON_IsNumber(checkAfter)) bind.checkAfter = checkAfter->valueint;
    if (cJSON_IsString(action)) {
        const std::string a = action->valuestring;
        if (a == "bind") {
            bind.state = "bound";
            if (cJSON_IsString(uid)) bind.uid = uid->valuestring;
        } else if (a == "fail") {
            bind.state = "failed";
        } else if (a == "other") {
            bind.state = "other";
            if (cJSON_IsNumber(ret)) bind.otherRet = ret->valueint;
        } else if (a == "expire") {
            bind.state = "expired";
        } else if (a == "wait") {
            bind.state = "waiting";
        }
    }
    cJSON_AddBoolToObject(json, "ok", true);
    cJSON_AddStringToObject(json, "bindkey", name.c_str());
    cJSON_AddStringToObject(json, "state", bind.state.c_str());
    cJSON_AddStringToObject(json, "uid", bind.uid.c_str());
    cJSON_AddNumberToObject(json, "checks", bind.checks);
    return json;
}

}  // namespace cloudsim
