#pragma once
// Readers of the device-list, PIN, device-information, model-ability and 4G-card replies of
// both clouds. They only read the tree they are given: no session, store or log is touched,
// so that they can be tested and fuzzed alone.
#include "services/session/VQUserInfoMgr.h"

#include <QString>
#include <QStringList>

#include <map>

struct cJSON;

// One list reply read into device records.
struct STRU_DEVICE_LIST_RESULT {
    bool ok = false;
    QString code;              // the reply code as text ("-1" when there is none)
    DeviceInfoMap devices;     // by uid; the first element of a uid wins
    QStringList uidsWithoutPin;  // every kept element listed without a PIN, duplicates included
    QString failure;           // why the reply failed, for the log
    QStringList notes;         // elements passed over, for the log
};

// The maker's cloud list: "code" must be a JSON string, "20000" with the array "data" or
// "20200" (no cameras).
STRU_DEVICE_LIST_RESULT ParseDeviceListVQ(cJSON* root);
// The partner list: integer "code" 0 and "result"."list".
STRU_DEVICE_LIST_RESULT ParseDeviceListBR(cJSON* root);

// U+2006 becomes a space, U+2026 becomes "...".
QString CleanDeviceName(QString name);

// The camera password of the maker's list: the AES-128 text under the first 16 bytes of the
// uid (zero-padded when shorter), up to the first zero byte, at most 15 characters.
QString DecryptListPassword(const QString& hexText, const QString& uid);

// A PIN check or has-PIN reply.
struct STRU_PIN_REPLY {
    bool httpOk = false;
    bool matched = false;
    QString failure;  // for the log; empty when nothing is worth logging
};
STRU_PIN_REPLY ParsePinReplyVQ(cJSON* root);
STRU_PIN_REPLY ParsePinReplyBR(cJSON* root);

// The device-information reply: the "did" of the member of "data" named by the camera id
// (letter case ignored). False with a reason for the log otherwise.
bool ParseDeviceInfoReply(cJSON* root, const QString& cameraId, QString* did, QString* failure);

// The model ability list: per model text, 4G ability and no-PC-playback ability; a later
// element of the same model replaces an earlier one. False when the reply is to be ignored.
struct STRU_MODEL_ABILITY {
    bool support4G = false;
    bool noPCPlayback = false;
};
bool ParseModelAbilities(cJSON* root, std::map<QString, STRU_MODEL_ABILITY>* out);

// The 4G card reply: integer "code" 20000 and "data" with "uid" and, when present, the
// integer "iccidSource". False when the reply is to be ignored.
bool Parse4GCardReply(cJSON* root, QString* uid, bool* hasSource, int* iccidSource);
