// Routes of the maker's cloud and the partner cloud that hand out what a client needs to
// reach a camera: its TNP server information and its P2P password.
#include "SimCrypto.h"
#include "SimServer.h"

namespace cloudsim {

namespace {

const char kDefaultInitString[] = "EBGAEIBIKHJJGFJKEOGCFAEPHPMAHONDGJFPBKCPAJJMLFKBDBAGCJPBGOLKIKLKAJMJKFDOOFMOBECEJIMM";
const char kDefaultLicense[] = "DEMOLC:7D2A";
const char kUnknownDevice[] = "20105";  // the camera is not on the signer's account
const char kWrongPin[] = "20281";       // the PIN does not fit the camera

std::string StringMember(const cJSON* object, const char* name, const std::string& fallback = std::string()) {
    const cJSON* item = object ? cJSON_GetObjectItemCaseSensitive(object, name) : nullptr;
    return cJSON_IsString(item) && item->valuestring ? std::string(item->valuestring) : fallback;
}

const DeviceGrant* GrantOf(const OwnAccount& account, const std::string& uid) {
    for (const DeviceGrant& grant : account.devices)
        if (grant.uid == uid) return &grant;
    return nullptr;
}

// The TNP server information of a camera. A camera entry may carry
// "tnp": {"did", "initString", "license"} or {"code": "..."}; otherwise PPPP cameras answer
// with their P2P id, the data set's init string and license, and IOTC cameras, which have
// none, with empty values.
Reply TnpDeviceInfo(Context& ctx) {
    const std::string uid = ctx.Item("uid");
    const Camera* camera = GrantOf(*ctx.account, uid) ? ctx.data->FindCamera(uid) : nullptr;
    if (!camera) return OwnReply(kUnknownDevice);
    const cJSON* settings = cJSON_GetObjectItemCaseSensitive(ctx.data->Root(), "settings");
    const cJSON* tnp = camera->raw ? cJSON_GetObjectItemCaseSensitive(camera->raw, "tnp") : nullptr;
    const std::string code = StringMember(tnp, "code");
    if (!code.empty()) return OwnReply(code);
    std::string did, initString, license;
    if (camera->family == "pppp") {
        did = camera->p2pId;
        initString = StringMember(settings, "tnpInitString", kDefaultInitString);
        license = StringMember(settings, "tnpLicense", kDefaultLicense);
    }
    if (tnp) {
        did = StringMember(tnp, "did", did);
        initString = StringMember(tnp, "initString", initString);
        license = StringMember(tnp, "license", license);
    }
    cJSON* data = cJSON_CreateObject();
    cJSON_AddStringToObject(data, "DID", did.c_str());
    cJSON_AddStringToObject(data, "InitString", initString.c_str());
    cJSON_AddStringToObject(data, "License", license.c_str());
    return OwnReply("20000", data);
}

Reply PasswordReply(const Camera& camera) {
    cJSON* data = cJSON_CreateObject();
    cJSON_AddStringToObject(data, "password", EncryptCameraPassword(camera.password, camera.uid).c_str());
    return OwnReply("20000", data);
}

// v5/devices/password: "pincode" is Base64(HMAC-SHA1(key = uid, message = PIN)); it must fit
// a camera that has a PIN.
Reply PasswordWithPin(Context& ctx) {
    const std::string uid = ctx.Item("uid");
    const Camera* camera = GrantOf(*ctx.account, uid) ? ctx.data->FindCamera(uid) : nullptr;
    if (!camera) return OwnReply(kUnknownDevice);
    if (!camera->pin.empty()) {
        const std::string wanted = HmacSha1Base64(Utf8ToLatin1(uid), Utf8ToLatin1(camera->pin));
        if (!SameText(ctx.Item("pincode"), wanted)) return OwnReply(kWrongPin);
    }
    return PasswordReply(*camera);
}

// v4/devices/sharepassword: cameras shared with the signer.
Reply SharedPassword(Context& ctx) {
    const std::string uid = ctx.Item("uid");
    const DeviceGrant* grant = GrantOf(*ctx.account, uid);
    const Camera* camera = grant && grant->category == 1 ? ctx.data->FindCamera(uid) : nullptr;
    if (!camera) return OwnReply(kUnknownDevice);
    return PasswordReply(*camera);
}

// v2/devices/password is signed without "userid": the signer is the account whose live
// session key makes the signature.
Reply PlainPassword(Context& ctx) {
    const std::string& badCode = ctx.data->settings.badSignatureCode;
    if (ctx.target.items.size() != 3) return OwnReply(badCode);
    const std::string message = "seq=" + Utf8ToLatin1(ctx.Item("seq")) + "&uid=" + Utf8ToLatin1(ctx.Item("uid"));
    const std::string hmac = ctx.Item("hmac");
    for (OwnAccount& account : ctx.data->accounts) {
        const std::string key = Utf8ToLatin1(account.token + "&" + account.tokenSecret);
        if (!SameText(hmac, HmacSha1Base64(key, message))) continue;
        if (!account.sessionValid) return OwnReply("20202");
        const std::string uid = ctx.Item("uid");
        const Camera* camera = GrantOf(account, uid) ? ctx.data->FindCamera(uid) : nullptr;
        if (!camera) return OwnReply(kUnknownDevice);
        return PasswordReply(*camera);
    }
    return OwnReply(badCode);
}

// Partner open platform: "data" is {"did", "pinCheck", "pincode"}; the password comes in clear.
Reply PartnerPassword(Context& ctx) {
    cJSON* request = cJSON_Parse(ctx.Item("data").c_str());
    const std::string did = StringMember(request, "did");
    const std::string pin = StringMember(request, "pincode");
    cJSON_Delete(request);
    const Camera* camera = nullptr;
    for (const PartnerGrant& grant : ctx.partner->devices) {
        const Camera* c = ctx.data->FindCamera(grant.uid);
        if (c && c->partnerDid == did) camera = c;
    }
    if (!camera) return PartnerReply(-4);
    if (!camera->pin.empty() && pin != camera->pin) return PartnerReply(-5);
    cJSON* result = cJSON_CreateObject();
    cJSON_AddStringToObject(result, "password", camera->password.c_str());
    return PartnerReply(0, result);
}

}  // namespace

void RegisterCredentialRoutes(SimServer& server) {
    Route tnp;
    tnp.method = "GET";
    tnp.path = "v5/tnp/device_info";
    tnp.signedRequest = true;
    tnp.items = {"seq", "userid", "uid", "check_tnp_online"};
    tnp.encodedItems = {"uid"};
    tnp.handler = TnpDeviceInfo;
    server.AddRoute(tnp);

    Route pin;
    pin.method = "GET";
    pin.path = "v5/devices/password";
    pin.signedRequest = true;
    pin.items = {"seq", "userid", "uid", "pincode"};
    pin.encodedItems = {"uid", "pincode"};
    pin.handler = PasswordWithPin;
    server.AddRoute(pin);

    Route shared;
    shared.method = "GET";
    shared.path = "v4/devices/sharepassword";
    shared.signedRequest = true;
    shared.items = {"seq", "userid", "uid"};
    shared.encodedItems = {"uid"};
    shared.handler = SharedPassword;
    server.AddRoute(shared);

    Route plain;
    plain.method = "GET";
    plain.path = "v2/devices/password";
    plain.items = {"seq", "uid", "hmac"};
    plain.encodedItems = {"uid", "hmac"};
    plain.handler = PlainPassword;
    server.AddRoute(plain);

    Route partner;
    partner.method = "GET";
    partner.path = "partner/openapp/device/nimbo";
    partner.cloud = Cloud::Partner;
    partner.items = {"accessToken", "clientId", "data"};
    partner.encodedItems = {"data"};
    partner.handler = PartnerPassword;
    server.AddRoute(partner);
}

}  // namespace cloudsim
