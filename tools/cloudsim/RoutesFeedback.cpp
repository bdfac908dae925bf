// The feedback upload:
//
//   GET v3/devices/upload_log  seq, userid, file_ext ("pc_" + contact, encoded), storage_type
//       ("qjfds"), hmac (signed): {"code": "20000", "uploadUrl": "<this server>/feedback/upload/<n>"}
//       with the address at the top level, n counting from 1.
//   PUT feedback/upload/<n>    the document: kept byte for byte with its address (the sink that
//       "__sim/uploads" reads); an empty body answers 200 all the same.
#include "SimCrypto.h"
#include "SimServer.h"

#include <httplib.h>

namespace cloudsim {

namespace {

Reply UploadAddress(Context& ctx) {
    if (ctx.Item("seq") != "1" || ctx.Item("storage_type") != "qjfds" || ctx.Item("file_ext").rfind("pc_", 0) != 0)
        return BadQuery("bad-values");
    const int number = ++ctx.data->feedbackAddresses;
    cJSON* root = cJSON_CreateObject();
    cJSON_AddStringToObject(root, "code", "20000");
    cJSON_AddStringToObject(root, "msg", "success");
    cJSON_AddStringToObject(root, "uploadUrl", (ctx.base + "/feedback/upload/" + std::to_string(number)).c_str());
    Reply reply;
    char* text = cJSON_PrintUnformatted(root);
    reply.body = text ? text : "";
    cJSON_free(text);
    reply.code = "20000";
    cJSON_Delete(root);
    return reply;
}

Reply Upload(Context& ctx) {
    DataSet::FeedbackUpload upload;
    upload.path = "feedback/upload/" + ctx.pathRest;
    upload.contentType = ctx.request->get_header_value("Content-Type");
    upload.body = ctx.request->body;
    ctx.data->feedbackUploads.push_back(upload);
    Reply reply;
    reply.contentType = "text/plain";
    reply.code = "stored";
    return reply;
}

}  // namespace

void RegisterFeedbackRoutes(SimServer& server) {
    Route address;
    address.method = "GET";
    address.path = "v3/devices/upload_log";
    address.signedRequest = true;
    address.items = {"seq", "userid", "file_ext", "storage_type"};
    address.encodedItems = {"file_ext"};
    address.handler = UploadAddress;
    server.AddRoute(address);

    Route upload;
    upload.method = "PUT";
    upload.path = "feedback/upload/*";
    upload.checkItems = false;
    upload.handler = Upload;
    server.AddRoute(upload);
}

cJSON* FeedbackUploads(const DataSet& data) {
    cJSON* list = cJSON_CreateArray();
    for (const DataSet::FeedbackUpload& u : data.feedbackUploads) {
        cJSON* item = cJSON_CreateObject();
        cJSON_AddStringToObject(item, "path", u.path.c_str());
        cJSON_AddStringToObject(item, "contentType", u.contentType.c_str());
        cJSON_AddStringToObject(item, "bodyBase64", Base64Encode(u.body).c_str());
        cJSON_AddItemToArray(list, item);
    }
    cJSON* json = cJSON_CreateObject();
    cJSON_AddBoolToObject(json, "ok", true);
    cJSON_AddNumberToObject(json, "addresses", data.feedbackAddresses);
    cJSON_AddItemToObject(json, "uploads", list);
    return json;
}

}  // namespace cloudsim
