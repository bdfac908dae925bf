/*
 * Turns cloud JSON replies into plain results: device lists of the two account kinds, PIN checks,
 * a camera's ID, model abilities and 4G card data. Each parser checks the code field first and, on
 * the first missing or wrong part, either fills a failure text or returns false. Callers therefore
 * test ok, httpOk or the return value before reading anything else. Device records are keyed by
 * uid, names are cleaned, and list passwords are decrypted with a key taken from the uid.
 */
#include "devices/logic/DeviceListParsers.h"

#include "app/common/JsonHelpers.h"
#include "app/crypto/CryptoHelpers.h"

#include <cjson/cJSON.h>

#include <string>

namespace {

// Model values that exclude a device: the first from the first list kind, the third from the
// second kind, where only the second value is kept at all.
const QString kModelDropped = QStringLiteral("4");
const QString kPartnerModel = QStringLiteral("nimbo.camera.v1");
const QString kPartnerModelDropped = QStringLiteral("nimbo.camera.kt1");

}  // namespace

QString CleanDeviceName(QString name) {
    // Replaces the U+2006 space with a plain space and the ellipsis character with three dots, so
    // "Cam…1" becomes "Cam...1".
    name.replace(QChar(0x2006), QLatin1Char(' '));
    name.replace(QChar(0x2026), QStringLiteral("..."));
    return name;
}

QString DecryptListPassword(const QString& hexText, const QString& uid) {
    // The key is exactly 16 bytes: the uid's first 16 bytes, zero-padded when shorter.
    std::string key = uid.toUtf8().left(16).toStdString();
    // The uid is cut in UTF-8 bytes: for uid "AB12" the key is those 4 bytes followed by 12 zero
    // bytes, and a 20-byte uid keeps only its first 16.
    key.resize(16, '\0');
    const std::string plain = DecryptCameraPassword(hexText.toStdString(), key);
    // The plain text ends at its first zero byte.
    const size_t end = plain.find('\0');
    const std::string text = plain.substr(0, end == std::string::npos ? plain.size() : end);
    // The bytes are read as Latin-1, and the password is cut to 15 characters.
    return QString::fromLatin1(text.c_str(), static_cast<int>(text.size())).left(15);
}

STRU_DEVICE_LIST_RESULT ParseDeviceListVQ(cJSON* root) {
    STRU_DEVICE_LIST_RESULT result;
    // The code stays "-1" when the reply has no string code.
    result.code = QStringLiteral("-1");
    if (!root || !cJSON_IsObject(root)) {
        result.failure = QStringLiteral("globalcJSON_GetString get code fail");
        return result;
    }
    // A numeric code counts as missing.
    if (!GetJsonString(root, "code", &result.code)) {
        result.failure = QStringLiteral("globalcJSON_GetString get code fail");
        return result;
    }
    // Code 20200 yields ok with no devices at all.
    if (result.code == QLatin1String("20200")) {
        result.ok = true;
        return result;
    }
    if (result.code != QLatin1String("20000")) {
        result.failure = QStringLiteral("lstrVal != 20000(%1)").arg(result.code);
        return result;
    }
    cJSON* data = cJSON_GetObjectItem(root, "data");
    if (!data || !cJSON_IsArray(data)) {
        result.failure = QStringLiteral("lpItemData == NULL && lpItemData->type != cJSON_Array");
        return result;
    }
    cJSON* element = nullptr;
    cJSON_ArrayForEach(element, data) {
        if (!cJSON_IsObject(element)) continue;
        STRU_DEVICE_INFO device;
        device.kind = 0;
        GetJsonString(element, "uid", &device.uid);
        if (GetJsonString(element, "name", &device.name)) device.name = CleanDeviceName(device.name);
        QString password;
        if (GetJsonString(element, "password", &password) && !password.isEmpty())
            device.password = DecryptListPassword(password, device.uid);
        GetJsonBool(element, "hasPincode", &device.hasPincode);
        GetJsonInt(element, "category", &device.category);
        // accessRight is read only for category 1.
        if (device.category == 1) GetJsonInt(element, "accessRight", &device.accessRight);
        GetJsonString(element, "did", &device.did);
        GetJsonBool(element, "wakeup", &device.wakeup);
        // Elements without a model, or with the excluded model, are skipped after their name and
        // password have already been worked out.
        if (!GetJsonString(element, "model", &device.model) || device.model == kModelDropped) continue;
        if (!device.hasPincode) result.uidsWithoutPin << device.uid;
        result.devices.emplace(device.uid, device);  // the first element of a uid stays
    }
    result.ok = true;
    return result;
}

STRU_DEVICE_LIST_RESULT ParseDeviceListBR(cJSON* root) {
    STRU_DEVICE_LIST_RESULT result;
    result.code = QStringLiteral("-1");
    int code = -1;
    // Here the code must be numeric, and 0 means success; it is kept as text in result.code.
    if (!root || !cJSON_IsObject(root) || !GetJsonInt(root, "code", &code)) {
        result.failure = QStringLiteral("globalcJSON_GetString get code fail");
        return result;
    }
    result.code = QString::number(code);
    if (code != 0) {
        result.failure = QStringLiteral("lstrVal != 0");
        return result;
    }
    cJSON* data = cJSON_GetObjectItem(root, "result");
    if (!data || !cJSON_IsObject(data)) {
        result.failure = QStringLiteral("lpItemData == NULL && lpItemData->type != cJSON_Array");
        return result;
    }
    cJSON* list = cJSON_GetObjectItem(data, "list");
    if (!list || !cJSON_IsArray(list)) {
        result.failure = QStringLiteral("lpItemList == NULL || lpItemList->type != cJSON_Array");
        return result;
    }
    cJSON* element = nullptr;
    cJSON_ArrayForEach(element, list) {
        if (!cJSON_IsObject(element)) {
            // Only non-object elements and malformed dids leave a note; every other skip is
            // silent.
            result.notes << QStringLiteral("lpItem == NULL");
            continue;
        }
        STRU_DEVICE_INFO device;
        device.kind = 1;
        device.category = 0;
        if (!GetJsonString(element, "model", &device.model) || device.model == kPartnerModelDropped) continue;
        if (!GetJsonString(element, "did", &device.did)) continue;
        GetJsonString(element, "token", &device.password);
        if (GetJsonString(element, "name", &device.name)) device.name = CleanDeviceName(device.name);
        int shareFlag = 0;
        // Elements with shareFlag 1 are skipped.
        if (GetJsonInt(element, "shareFlag", &shareFlag) && shareFlag == 1) continue;
        cJSON* extra = cJSON_GetObjectItem(element, "extra");
        if (extra && cJSON_IsObject(extra)) {
            int isSet = 0;
            if (GetJsonInt(extra, "isSetPinCode", &isSet)) device.hasPincode = isSet != 0;
            GetJsonString(extra, "p2p_id", &device.p2pId);
        }
        // Only the partner model gets past this point.
        if (device.model != kPartnerModel) continue;
        // The did must split into exactly two parts on '.', and the second part becomes the uid:
        // "abc.123" gives uid "123", while "abc" or "a.b.c" adds a note and is skipped.
        const QStringList parts = device.did.split(QLatin1Char('.'), Qt::KeepEmptyParts);
        if (parts.size() != 2) {
            result.notes << QStringLiteral("did:%1").arg(device.did);
            continue;
        }
        device.uid = parts.at(1);
        if (!device.hasPincode) result.uidsWithoutPin << device.uid;
        // emplace keeps the first element of a uid.
        result.devices.emplace(device.uid, device);
    }
    result.ok = true;
    return result;
}

STRU_PIN_REPLY ParsePinReplyVQ(cJSON* root) {
    STRU_PIN_REPLY reply;
    QString code;
    if (!root || !GetJsonString(root, "code", &code)) {
        reply.failure = QStringLiteral("get code fail");
        return reply;
    }
    if (code != QLatin1String("20000")) {
        reply.failure = QStringLiteral("errorcode!=2000(%1)").arg(code);
        return reply;
    }
    QString match;
    if (!GetJsonString(root, "match", &match)) {
        reply.failure = QStringLiteral("get match fail");
        return reply;
    }
    reply.httpOk = true;
    // match is read as a string, so only the exact text "true" counts as matched.
    reply.matched = match == QLatin1String("true");
    return reply;
}

STRU_PIN_REPLY ParsePinReplyBR(cJSON* root) {
    STRU_PIN_REPLY reply;
    int code = -1;
    if (!root || !GetJsonInt(root, "code", &code)) {
        reply.failure = QStringLiteral("get code fail");
        return reply;
    }
    // A non-zero code returns with httpOk false and no failure text, unlike a missing code.
    if (code != 0) return reply;
    reply.httpOk = true;
    cJSON* result = cJSON_GetObjectItem(root, "result");
    // A match needs result to be an empty string; any text in it, or a value that is not a string,
    // means not matched.
    reply.matched = result && cJSON_IsString(result) && result->valuestring && result->valuestring[0] == '\0';
    return reply;
}

bool ParseDeviceInfoReply(cJSON* root, const QString& cameraId, QString* did, QString* failure) {
    QString code;
    if (!root || !GetJsonString(root, "code", &code)) {
        *failure = QStringLiteral("get code fail");
        return false;
    }
    if (code != QLatin1String("20000")) {
        *failure = QStringLiteral("errorcode!=2000(%1)").arg(code);
        return false;
    }
    cJSON* data = cJSON_GetObjectItem(root, "data");
    if (!data) {
        *failure = QStringLiteral("data==NULL");
        return false;
    }
    const QByteArray name = cameraId.toUtf8();
    // data is an object keyed by camera ID, and the camera's entry holds its did.
    cJSON* item = cJSON_IsObject(data) ? cJSON_GetObjectItem(data, name.constData()) : nullptr;
    if (!item) {
        *failure = QStringLiteral("lpItemDevice==NULL");
        return false;
    }
    if (!cJSON_IsObject(item) || !GetJsonString(item, "did", did)) {
        *failure = QStringLiteral("get did fail(p2pid=%1)").arg(cameraId);
        return false;
    }
    return true;
}

bool ParseModelAbilities(cJSON* root, std::map<QString, STRU_MODEL_ABILITY>* out) {
    QString code;
    if (!root || !GetJsonString(root, "code", &code)) return false;
    // Code 20200 succeeds with out left untouched.
    if (code == QLatin1String("20200")) return true;
    if (code != QLatin1String("20000")) return false;
    cJSON* data = cJSON_GetObjectItem(root, "data");
    cJSON* iot = data && cJSON_IsObject(data) ? cJSON_GetObjectItem(data, "iot") : nullptr;
    if (!iot || !cJSON_IsArray(iot)) return false;
    cJSON* element = nullptr;
    cJSON_ArrayForEach(element, iot) {
        if (!cJSON_IsObject(element)) continue;
        QString model;
        GetJsonString(element, "model", &model);
        STRU_MODEL_ABILITY ability;
        // Without an abilities object the element still enters the map with a default-constructed
        // ability.
        cJSON* abilities = cJSON_GetObjectItem(element, "abilities");
        if (abilities && cJSON_IsObject(abilities)) {
            const auto supported = [abilities](const char* name) {
                cJSON* member = cJSON_GetObjectItem(abilities, name);
                QString support;
                // An ability counts only when its member is an object whose support string is
                // exactly "y".
                return member && cJSON_IsObject(member) && GetJsonString(member, "support", &support) &&
                       support == QLatin1String("y");
            };
            ability.support4G = supported("4G");
            ability.noPCPlayback = supported("pc_noplayback");
        }
        (*out)[model] = ability;  // a later element of the same model wins
    }
    return true;
}

bool Parse4GCardReply(cJSON* root, QString* uid, bool* hasSource, int* iccidSource) {
    int code = 0;
    // Unlike the string codes read above, this code is read as a number and must equal 20000.
    if (!root || !GetJsonInt(root, "code", &code) || code != 20000) return false;
    cJSON* data = cJSON_GetObjectItem(root, "data");
    if (!data || !cJSON_IsObject(data)) return false;
    // uid keeps its passed-in value when the reply has none.
    GetJsonString(data, "uid", uid);
    *hasSource = GetJsonInt(data, "iccidSource", iccidSource);
    return true;
}
