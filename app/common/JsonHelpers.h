#pragma once
// Typed reading of cJSON object members. The member is found by cJSON's object lookup
// (letter case ignored, first match). Each getter returns true and sets *out when the member
// exists with the accepted type; otherwise it returns false and leaves *out unchanged.
// Safe on any thread.
#include <QString>

struct cJSON;

bool GetJsonInt(cJSON* object, const char* name, int* out);
bool GetJsonDouble(cJSON* object, const char* name, double* out);
bool GetJsonBool(cJSON* object, const char* name, bool* out);
bool GetJsonString(cJSON* object, const char* name, QString* out);
