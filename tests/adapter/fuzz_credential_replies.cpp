// The cloud's replies with a camera's TNP server information and its password, as JSON text.
#include "camera/adapter/CredentialReplyParsers.h"

#include <cjson/cJSON.h>

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    cJSON* root = cJSON_Parse(text.c_str());
    if (!root) return 0;
    STRU_TNP_INFO_REPLY tnp;
    ParseTnpInfoReply(root, &tnp);
    std::string secret;
    QString password;
    const char* problem = nullptr;
    ParseOwnPasswordReply(root, &secret, &problem);
    ParsePartnerPasswordReply(root, &password, &problem);
    cJSON_Delete(root);
    return 0;
}
