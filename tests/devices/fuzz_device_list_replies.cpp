// The reply readers of the device list, PIN, device-information, ability and 4G-card
// requests of both clouds, on arbitrary bodies.
#include "devices/logic/DeviceListParsers.h"

#include <cjson/cJSON.h>

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    cJSON* root = cJSON_Parse(text.c_str());
    if (!root) return 0;
    ParseDeviceListVQ(root);
    ParseDeviceListBR(root);
    ParsePinReplyVQ(root);
    ParsePinReplyBR(root);
    QString did, failure;
    ParseDeviceInfoReply(root, QStringLiteral("DEMO-TNP-000001-ABCDE"), &did, &failure);
    std::map<QString, STRU_MODEL_ABILITY> abilities;
    ParseModelAbilities(root, &abilities);
    QString uid;
    bool has = false;
    int source = 0;
    Parse4GCardReply(root, &uid, &has, &source);
    cJSON_Delete(root);
    return 0;
}
