/*
 * Extracts TNP server data and camera passwords from parsed cloud JSON with cJSON type checks,
 * reporting a log text through a problem pointer instead of throwing.
 */
#include "camera/adapter/CredentialReplyParsers.h"

#include "app/common/JsonHelpers.h"

#include <cjson/cJSON.h>

#include <cstring>

void ParseTnpInfoReply(cJSON* root, STRU_TNP_INFO_REPLY* out) {
    *out = STRU_TNP_INFO_REPLY();
    cJSON* code = cJSON_GetObjectItem(root, "code");
    if (!cJSON_IsString(code) || !code->valuestring) {
        out->problem = "get code fail";
        return;
    }
    const QString codeText = QString::fromUtf8(code->valuestring);
    bool numeric = false;
    const int value = codeText.toInt(&numeric);
    // A non-20000 code such as "20270" still records its number, and returns retryable with no
    // problem text.
    if (numeric) out->errorCode = value;
    if (codeText != QLatin1String("20000")) return;
    cJSON* data = cJSON_GetObjectItem(root, "data");
    if (!cJSON_IsObject(data)) {
        out->problem = "lpItemData == NULL || lpItemData->type != cJSON_Object";
        return;
    }
    GetJsonString(data, "DID", &out->did);
    GetJsonString(data, "License", &out->license);
    GetJsonString(data, "InitString", &out->initString);
    const int colon = out->license.indexOf(QLatin1Char(':'));
    // Cut at the first colon: "ABC:XYZ" becomes "ABC".
    if (colon >= 0) out->license.truncate(colon);
    // Reached only with code 20000 and a data object; if data is missing, the reply stays
    // retryable. An empty license does not prevent success.
    out->retryable = false;
    out->success = !out->did.isEmpty() && !out->initString.isEmpty();
}

bool ParseOwnPasswordReply(cJSON* root, std::string* secret, const char** problem) {
    *problem = nullptr;
    cJSON* code = cJSON_GetObjectItem(root, "code");
    if (!cJSON_IsString(code) || !code->valuestring) {
        *problem = "get code fail";
        return false;
    }
    // The code must be exactly the string "20000"; the number 20000 fails the string check above.
    if (std::strcmp(code->valuestring, "20000") != 0) {
        *problem = "code is not 20000";
        return false;
    }
    cJSON* data = cJSON_GetObjectItem(root, "data");
    if (!cJSON_IsObject(data)) {
        *problem = "lpItemData == NULL || lpItemData->type != cJSON_Object";
        return false;
    }
    cJSON* value = cJSON_GetObjectItem(data, "password");
    if (!cJSON_IsString(value) || !value->valuestring) {
        *problem = "get password val fail";
        return false;
    }
    *secret = value->valuestring;
    return true;
}

bool ParsePartnerPasswordReply(cJSON* root, QString* password, const char** problem) {
    *problem = nullptr;
    cJSON* code = cJSON_GetObjectItem(root, "code");
    if (!cJSON_IsNumber(code)) {
        *problem = "get code fail";
        return false;
    }
    // Any numeric 0, including 0.0, passes; a string "0" fails the number check.
    if (code->valuedouble != 0) {
        *problem = "code is not 0";
        return false;
    }
    cJSON* result = cJSON_GetObjectItem(root, "result");
    if (!cJSON_IsObject(result)) {
        *problem = "lpItemResult == NULL || lpItemResult->type != cJSON_Object";
        return false;
    }
    if (!GetJsonString(result, "password", password)) {
        *problem = "get password val fail";
        return false;
    }
    return true;
}
