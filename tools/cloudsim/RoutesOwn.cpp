// Routes of the maker's cloud.
#include "SimCrypto.h"
#include "SimServer.h"

#include <cctype>

namespace cloudsim {

namespace {

// The camera password is sent encrypted with the uid as second input. hasPincode only tells
// whether a PIN is set and never carries it.
cJSON* DeviceEntry(const Camera& camera, const DeviceGrant& grant) {
    cJSON* d = cJSON_CreateObject();
    cJSON_AddStringToObject(d, "uid", camera.uid.c_str());
    cJSON_AddStringToObject(d, "name", camera.name.c_str());
    cJSON_AddStringToObject(d, "password", EncryptCameraPassword(camera.password, camera.uid).c_str());
    cJSON_AddBoolToObject(d, "hasPincode", !camera.pin.empty());
    cJSON_AddNumberToObject(d, "category", grant.category);
    cJSON_AddNumberToObject(d, "accessRight", grant.accessRight);
    cJSON_AddStringToObject(d, "did", camera.p2pId.c_str());
    cJSON_AddBoolToObject(d, "wakeup", camera.wakeup);
    cJSON_AddStringToObject(d, "model", camera.model.c_str());
    return d;
}

}  // namespace

// The status is 400 with the fixed body code "40000". The verdict labels the reason, such as
// "bad-values" or "bad-digest".
Reply BadQuery(const char* verdict) {
    Reply reply;
    reply.status = 400;
    reply.body = "{\"code\":\"40000\",\"msg\":\"bad query\"}";
    reply.code = "40000";
    reply.verdict = verdict;
    return reply;
}

// A 32-byte digest in Base64 takes ceil(32 / 3) * 4 = 44 characters. Since 32 mod 3 = 2, there is
// exactly one '=' pad, so 43 alphabet characters must come before it.
bool IsSha256Base64(const std::string& text) {
    if (text.size() != 44 || text[43] != '=') return false;
    for (size_t i = 0; i < 43; ++i) {
        const char c = text[i];
        if (!isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '/') return false;
    }
    return true;
}

namespace {

// Password sign-in. The fixed items must hold their fixed values, the account travels in
// exactly one of "email" and "mobile", and the password only as its HMAC-SHA256 digest.
Reply Login(Context& ctx) {
    // Checks run in this order: fixed values, then email and mobile both given (bad-values), email
    // without '@', neither given "20250", empty digest "20260", malformed digest, unknown account
    // "20253", wrong digest "20261", not activated "40110". The expected digest is the stored one,
    // or else it is computed from the key and the plain password.
    const std::string email = ctx.Item("email");
    const std::string mobile = ctx.Item("mobile");
    const std::string digest = ctx.Item("password");
    if (ctx.Item("seq") != "1" || !ctx.Item("account").empty() || !ctx.Item("dev_id").empty() ||
        ctx.Item("dev_name") != "windows")
        return BadQuery("bad-values");
    if (!email.empty() && !mobile.empty()) return BadQuery("bad-values");
    if (!email.empty() && email.find('@') == std::string::npos) return BadQuery("bad-values");
    if (email.empty() && mobile.empty()) return OwnReply("20250");
    if (digest.empty()) return OwnReply("20260");
    if (!IsSha256Base64(digest)) return BadQuery("bad-digest");
    OwnAccount* account = ctx.data->FindAccountByLogin(email, mobile);
    if (!account) return OwnReply("20253");
    const std::string expected = account->passwordDigest.empty()
                                     ? PasswordDigest(ctx.data->settings.passwordKey, account->password)
                                     : account->passwordDigest;
    if (!SameText(digest, expected))
        return OwnReply("20261");
    if (!account->activated) return OwnReply("40110");
    // Tokens are renewed only when rotation is configured or no session is valid. A repeated
    // sign-in therefore keeps the current token.
    if (ctx.data->settings.rotateTokensOnLogin || !account->sessionValid) {
        account->token = RandomToken(32);
        account->tokenSecret = RandomToken(32);
    }
    account->sessionValid = true;
    return OwnReply("20000", SignInData(*account));
}

// Only grants whose camera exists and belongs to the "own" cloud are listed. An empty list answers
// "20200", still with the empty array.
Reply DeviceList(Context& ctx) {
    cJSON* list = cJSON_CreateArray();
    for (const DeviceGrant& grant : ctx.account->devices) {
        const Camera* camera = ctx.data->FindCamera(grant.uid);
        if (camera && camera->cloud == "own") cJSON_AddItemToArray(list, DeviceEntry(*camera, grant));
    }
    return OwnReply(cJSON_GetArraySize(list) ? "20000" : "20200", list);
}

// The PIN check and the has-PIN query: "pincode" is Base64(HMAC-SHA1(key = uid,
// message = PIN)), empty for the query; "match" tells whether it fits the camera.
Reply PinCode(Context& ctx) {
    const std::string uid = ctx.Item("uid");
    const std::string hashed = ctx.Item("pincode");
    const Camera* camera = nullptr;
    // A camera is found only when the uid is among the account's grants. An unknown or ungranted
    // uid gives match false, yet the code stays "20000". Without a PIN, only an empty pincode
    // matches. Uid and PIN are converted to Latin-1 before the HMAC.
    for (const DeviceGrant& grant : ctx.account->devices)
        if (grant.uid == uid) camera = ctx.data->FindCamera(uid);
    bool match = false;
    if (camera) {
        match = camera->pin.empty() ? hashed.empty()
                                    : !hashed.empty() && SameText(hashed, HmacSha1Base64(Utf8ToLatin1(uid),
                                                                                          Utf8ToLatin1(camera->pin)));
    }
    Reply reply = OwnReply("20000");
    // Splices the member before the last character of OwnReply's body, its closing brace, so the
    // reply stays one JSON object. "match" is sent as the string "true" or "false".
    reply.body.insert(reply.body.size() - 1, std::string(",\"match\":\"") + (match ? "true" : "false") + "\"");
    return reply;
}

}  // namespace

// Login is unsigned. The device list and the PIN check require a signed request carrying userid.
void RegisterOwnCloudRoutes(SimServer& server) {
    Route login;
    login.method = "GET";
    login.path = "v4/users/login";
    login.items = {"seq", "account", "email", "mobile", "password", "dev_id", "dev_name", "dev_type", "dev_os_version"};
    login.encodedItems = {"email", "mobile", "password", "dev_type", "dev_os_version"};
    login.handler = Login;
    server.AddRoute(login);

    Route devices;
    devices.method = "GET";
    devices.path = "v4/devices/list";
    devices.signedRequest = true;
    devices.items = {"seq", "userid"};
    devices.handler = DeviceList;
    server.AddRoute(devices);

    Route pin;
    pin.method = "GET";
    pin.path = "v4/devices/pincode";
    pin.signedRequest = true;
    pin.items = {"seq", "userid", "uid", "pincode"};
    pin.encodedItems = {"uid", "pincode"};
    pin.handler = PinCode;
    server.AddRoute(pin);
}

}  // namespace cloudsim
