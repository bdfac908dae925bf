// Camera routes of both clouds beyond the lists: device information, the model ability
// list, the 4G data card and the partner's PIN check.
//
// Data set members read here (all optional):
//   "modelAbilities": [{"model": "DEMO-", "4G": true, "pc_noplayback": false}, ...] at the top
//     level: the ability list (without it the cloud answers "20200", no models);
//   "iccidSource": N in a camera entry: the source of its 4G data card (without it the card
//     route answers the integer code 20200).
#include "SimCrypto.h"
#include "SimServer.h"

#include <cctype>

namespace cloudsim {

namespace {

bool OwnsCamera(const OwnAccount& account, const std::string& uid) {
    for (const DeviceGrant& grant : account.devices)
        if (grant.uid == uid) return true;
    return false;
}

std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// "uids" is a comma-separated list of camera ids; the reply's "data" names each camera of the
// account that it lists.
Reply DeviceInfo(Context& ctx) {
    const std::string uids = ctx.Item("uids");
    cJSON* data = cJSON_CreateObject();
    size_t start = 0;
    while (start <= uids.size()) {
        const size_t comma = uids.find(',', start);
        const std::string uid = uids.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        for (const DeviceGrant& grant : ctx.account->devices) {
            if (Lower(grant.uid) != Lower(uid)) continue;
            const Camera* camera = ctx.data->FindCamera(grant.uid);
            if (!camera || cJSON_GetObjectItemCaseSensitive(data, camera->uid.c_str())) continue;
            cJSON* entry = cJSON_AddObjectToObject(data, camera->uid.c_str());
            cJSON_AddStringToObject(entry, "did", camera->p2pId.c_str());
        }
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return OwnReply("20000", data);
}

Reply ModelAbilities(Context& ctx) {
    const cJSON* models = cJSON_GetObjectItemCaseSensitive(ctx.data->Root(), "modelAbilities");
    if (!cJSON_IsArray(models) || cJSON_GetArraySize(models) == 0) return OwnReply("20200", cJSON_CreateObject());
    cJSON* data = cJSON_CreateObject();
    cJSON* iot = cJSON_AddArrayToObject(data, "iot");
    const cJSON* model = nullptr;
    cJSON_ArrayForEach(model, models) {
        const cJSON* name = cJSON_GetObjectItemCaseSensitive(model, "model");
        cJSON* entry = cJSON_CreateObject();
        cJSON_AddStringToObject(entry, "model", cJSON_IsString(name) ? name->valuestring : "");
        cJSON* abilities = cJSON_AddObjectToObject(entry, "abilities");
        const char* names[][2] = {{"4G", "4G"}, {"pc_noplayback", "pc_noplayback"}};
        for (const auto& n : names) {
            cJSON* ability = cJSON_AddObjectToObject(abilities, n[1]);
            cJSON_AddStringToObject(ability, "support",
                                    cJSON_IsTrue(cJSON_GetObjectItemCaseSensitive(model, n[0])) ? "y" : "n");
        }
        cJSON_AddItemToArray(iot, entry);
    }
    return OwnReply("20000", data);
}

// The card route answers integer codes.
Reply FourGCard(Context& ctx) {
    const std::string uid = ctx.Item("uid");
    const Camera* camera = OwnsCamera(*ctx.account, uid) ? ctx.data->FindCamera(uid) : nullptr;
    const cJSON* source = camera ? cJSON_GetObjectItemCaseSensitive(camera->raw, "iccidSource") : nullptr;
    cJSON* root = cJSON_CreateObject();
    Reply reply;
    if (!cJSON_IsNumber(source)) {
        cJSON_AddNumberToObject(root, "code", 20200);
        reply.code = "20200";
    } else {
        cJSON_AddNumberToObject(root, "code", 20000);
        cJSON* data = cJSON_AddObjectToObject(root, "data");
        cJSON_AddStringToObject(data, "uid", camera->uid.c_str());
        cJSON_AddNumberToObject(data, "iccidSource", source->valueint);
        reply.code = "20000";
    }
    char* text = cJSON_PrintUnformatted(root);
    reply.body = text;
    cJSON_free(text);
    cJSON_Delete(root);
    return reply;
}

// "data" = {"did": partner device id, "pincode": the PIN as typed, empty to ask whether one
// is set}. "result" is the empty text when the PIN fits (an empty PIN fits a camera without
// PIN), else a message.
Reply PartnerPinCheck(Context& ctx) {
    cJSON* data = cJSON_Parse(ctx.Item("data").c_str());
    const cJSON* did = cJSON_GetObjectItemCaseSensitive(data, "did");
    const cJSON* pin = cJSON_GetObjectItemCaseSensitive(data, "pincode");
    if (!cJSON_IsString(did) || !cJSON_IsString(pin)) {
        cJSON_Delete(data);
        return PartnerReply(-1);
    }
    const Camera* camera = nullptr;
    for (const PartnerGrant& grant : ctx.partner->devices) {
        const Camera* c = ctx.data->FindCamera(grant.uid);
        if (c && c->partnerDid == did->valuestring) camera = c;
    }
    const std::string typed = pin->valuestring;
    cJSON_Delete(data);
    if (!camera) return PartnerReply(-4);
    const bool match = camera->pin == typed;
    return PartnerReply(0, cJSON_CreateString(match ? "" : "pincode error"));
}

}  // namespace

void RegisterDeviceRoutes(SimServer& server) {
    Route info;
    info.method = "GET";
    info.path = "v4/devices/get_deviceinfo";
    info.signedRequest = true;
    info.items = {"seq", "userid", "uids"};
    info.encodedItems = {"uids"};
    info.handler = DeviceInfo;
    server.AddRoute(info);

    Route models;
    models.method = "GET";
    models.path = "v5/devices/model/list";
    models.signedRequest = true;
    models.items = {"userid", "seq", "timestamp"};
    models.handler = ModelAbilities;
    server.AddRoute(models);

    Route card;
    card.method = "GET";
    card.path = "vas/v8/4g/card2";
    card.signedRequest = true;
    card.items = {"seq", "uid", "userid"};
    card.encodedItems = {"uid"};
    card.handler = FourGCard;
    server.AddRoute(card);

    Route pin;
    pin.method = "GET";
    pin.path = "partner/openapp/pincode/check";
    pin.cloud = Cloud::Partner;
    pin.items = {"accessToken", "clientId", "data"};
    pin.encodedItems = {"data"};
    pin.handler = PartnerPinCheck;
    server.AddRoute(pin);
}

}  // namespace cloudsim
