// Routes of the partner cloud, served under "partner/". The partner's
// open platform lives under "partner/openapp/".
#include "SimServer.h"

namespace cloudsim {

namespace {

// Lists only partner-cloud cameras granted to the partner account resolved for the request. The
// camera password goes out as plain "token", unlike the maker's encrypted one. isSetPinCode is 1
// or 0. The list is wrapped as {list} under code 0.
Reply DeviceList(Context& ctx) {
    cJSON* list = cJSON_CreateArray();
    for (const PartnerGrant& grant : ctx.partner->devices) {
        const Camera* camera = ctx.data->FindCamera(grant.uid);
        if (!camera || camera->cloud != "partner") continue;
        cJSON* d = cJSON_CreateObject();
        cJSON_AddStringToObject(d, "model", camera->model.c_str());
        cJSON_AddStringToObject(d, "did", camera->partnerDid.c_str());
        cJSON_AddStringToObject(d, "token", camera->password.c_str());
        cJSON_AddStringToObject(d, "name", camera->name.c_str());
        cJSON_AddNumberToObject(d, "shareFlag", grant.shareFlag);
        cJSON* extra = cJSON_AddObjectToObject(d, "extra");
        cJSON_AddNumberToObject(extra, "isSetPinCode", camera->pin.empty() ? 0 : 1);
        cJSON_AddStringToObject(extra, "p2p_id", camera->p2pId.c_str());
        cJSON_AddItemToArray(list, d);
    }
    cJSON* result = cJSON_CreateObject();
    cJSON_AddItemToObject(result, "list", list);
    return PartnerReply(0, result);
}

}  // namespace

// The route is marked for the partner cloud and requires the accessToken and clientId items.
void RegisterPartnerRoutes(SimServer& server) {
    Route devices;
    devices.method = "GET";
    devices.path = "partner/openapp/user/device_list";
    devices.cloud = Cloud::Partner;
    devices.items = {"accessToken", "clientId"};
    devices.handler = DeviceList;
    server.AddRoute(devices);
}

}  // namespace cloudsim
