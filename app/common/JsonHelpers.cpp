/*
 * Typed getters over cJSON objects. Each goes through Member to find the named member, then checks
 * its type and the out pointer before writing anything.
 */
#include "app/common/JsonHelpers.h"

#include <cjson/cJSON.h>

namespace {
cJSON* Member(cJSON* object, const char* name) {
    // A null, an array or any other non-object gives no member, so every getter returns false for
    // it.
    if (!object || !name || !cJSON_IsObject(object)) return nullptr;
    return cJSON_GetObjectItem(object, name);
}
}  // namespace

bool GetJsonInt(cJSON* object, const char* name, int* out) {
    cJSON* item = Member(object, name);
    if (!item || !cJSON_IsNumber(item) || !out) return false;
    *out = item->valueint;
    return true;
}

bool GetJsonDouble(cJSON* object, const char* name, double* out) {
    cJSON* item = Member(object, name);
    if (!item || !cJSON_IsNumber(item) || !out) return false;
    *out = item->valuedouble;
    return true;
}

bool GetJsonBool(cJSON* object, const char* name, bool* out) {
    cJSON* item = Member(object, name);
    if (!item || !cJSON_IsBool(item) || !out) return false;
    *out = cJSON_IsTrue(item);
    return true;
}

bool GetJsonString(cJSON* object, const char* name, QString* out) {
    cJSON* item = Member(object, name);
    // A string item with a null valuestring is refused rather than read.
    if (!item || !cJSON_IsString(item) || !item->valuestring || !out) return false;
    *out = QString::fromUtf8(item->valuestring);
    return true;
}
