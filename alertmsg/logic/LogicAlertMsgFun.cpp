/*
 * Turns the reply texts of the alert requests into alert records, deleted-alert entries and motion
 * clips. Three parsers read one reply format, whose "code" must be the text "20000" (the clip
 * parser also takes it as a number), with items under "data". A fourth reads a format with a
 * numeric code of 0 and items under "result". Each returns false for text that is not JSON or a
 * code it refuses; otherwise it appends to the caller's list and reports the oldest item time
 * through the out parameter.
 */
#include "alertmsg/logic/LogicAlertMsgFun.h"

#include "app/common/JsonHelpers.h"
#include "logdll/VQLog.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QUrl>
#include <QUrlQuery>

#include <cjson/cJSON.h>

#include <memory>

namespace {

const std::wstring kLog = L"alertmsglogic.log";

using JsonPtr = std::unique_ptr<cJSON, decltype(&cJSON_Delete)>;

// An empty reply gives a null pointer without calling the parser, so every caller treats it like
// unparsable text.
JsonPtr Parse(const QString& text) {
    if (text.isEmpty()) return JsonPtr(nullptr, cJSON_Delete);
    const QByteArray bytes = text.toUtf8();
    return JsonPtr(cJSON_ParseWithLength(bytes.constData(), static_cast<size_t>(bytes.size())), cJSON_Delete);
}

std::string Utf8(const QString& text) { return text.toUtf8().toStdString(); }

// A JSON number as Unix seconds kept in 32 bits (the number truncated first).
uint Seconds(double value) { return static_cast<uint>(static_cast<qint64>(value)); }

// Returns the "data" array of the reply, or null after logging when it is absent or not an array.
cJSON* DataArray(cJSON* root, const char* tag) {
    cJSON* data = cJSON_GetObjectItem(root, "data");
    if (!cJSON_IsArray(data)) {
        VQ_LOG(kLog, 3, tag, "%s", "lpItemData == NULL && lpItemData->type != cJSON_Array");
        return nullptr;
    }
    return data;
}

// Running minimum in which 0 means none yet.
void KeepEarliest(uint* earliest, uint time) {
    // The running minimum is 0 while nothing has been seen; a time of 0 sets it back to none, and
    // the next time then starts it again.
    if (*earliest == 0 || time < *earliest) *earliest = time;
}

// The later of two earliest times when both are known, else whichever is known.
uint OldestOfTwo(uint own, uint other) {
    // Example: own 100 and other 200 give 200; own 0 and other 200 give 200; both 0 give 0.
    if (own && other) return qMax(own, other);
    return own ? own : other;
}

QString QueryItem(const QString& url, const char* name) {
    // Tolerant parsing and full decoding of the value; a missing query item gives an empty string.
    return QUrlQuery(QUrl(url, QUrl::TolerantMode)).queryItemValue(QString::fromLatin1(name), QUrl::FullyDecoded);
}

}  // namespace

// The code must be the string "20000". With numberToo, a JSON number is also accepted after
// truncating it to integer text, so 20000.0 becomes "20000". Any other code, or none, is logged
// and refused.
bool IsVQSuccessCode(cJSON* root, const char* tag, bool numberToo) {
    QString code;
    if (!GetJsonString(root, "code", &code)) {
        double number = 0;
        if (!numberToo || !GetJsonDouble(root, "code", &number)) {
            VQ_LOG(kLog, 3, tag, "%s", "globalcJSON_GetString get code fail");
            return false;
        }
        code = QString::number(static_cast<qint64>(number));
    }
    if (code != QLatin1String("20000")) {
        VQ_LOG(kLog, 3, tag, "%s(%s)", "lstrVal != 20000", Utf8(code).c_str());
        return false;
    }
    return true;
}

// Maps the reply's type and sub_type to the alert kinds named by GetAlertMsgTypeName. Example:
// type 2 with sub_type 3 gives 8. Any pair not listed gives 11, and kind 10 is never produced
// here.
int CLogicAlertMsgFun::GetAlertMsgKind(int type, int subType) {
    if (type == 0) {
        switch (subType) {
        case 1:
        case 6: return 1;
        case 2: return 2;
        case 3: return 4;
        case 4: return 5;
        case 5: return 7;
        default: return 11;
        }
    }
    if (type == 2) {
        switch (subType) {
        case 1: return 3;
        case 3: return 8;
        case 4: return 9;
        default: return 11;
        }
    }
    if (type == 3 && subType == 1) return 6;
    return 11;
}

// Kinds outside 1 to 10 get an empty name.
QString CLogicAlertMsgFun::GetAlertMsgTypeName(int kind) {
    switch (kind) {
    case 1: return QCoreApplication::translate("QObject", "Motion Detection");
    case 2: return QCoreApplication::translate("QObject", "Human Figure Detection");
    case 3: return QCoreApplication::translate("QObject", "Gesture Recognition");
    case 4: return QCoreApplication::translate("QObject", "Baby Crying");
    case 5: return QCoreApplication::translate("QObject", "Motion Tracking Alerts");
    case 6: return QCoreApplication::translate("QObject", "Panorama");
    case 7: return QCoreApplication::translate("QObject", "Abnormal sound");
    case 8: return QCoreApplication::translate("QObject", "OM Photo Notification");
    case 9: return QCoreApplication::translate("QObject", "OM Video Notification");
    case 10: return QCoreApplication::translate("QObject", "Voda Vozaderiz");
    default: return QString();
    }
}

bool CLogicAlertMsgFun::GetAlertMsgInfoByJsonVQ(const QString& replyText, QList<STRU_ALERTMSG_HTTP_INFO>* alerts,
                                                uint* oldestTime) {
    static const char kTag[] = "CLogicAlertMsgFun::GetAlertMsgInfoByJsonVQ";
    JsonPtr root = Parse(replyText);
    // On unparsable text this returns before oldestTime is reset, so the caller's value is left as
    // it was.
    if (!root) return false;
    *oldestTime = 0;
    if (!IsVQSuccessCode(root.get(), kTag, false)) return false;
    cJSON* data = DataArray(root.get(), kTag);
    // A reply without a data array still counts as success, with nothing appended and an oldest
    // time of 0.
    if (!data) return true;

    const quint64 now = static_cast<quint64>(QDateTime::currentSecsSinceEpoch());
    uint earliestOwn = 0, earliestOther = 0;
    cJSON* item = nullptr;
    cJSON_ArrayForEach(item, data) {
        STRU_ALERTMSG_HTTP_INFO alert;
        double type = 0, subType = 0, number = 0;
        // Items lacking uid, type or sub_type are skipped and play no part in the oldest time.
        if (!GetJsonString(item, "uid", &alert.deviceId)) continue;
        if (!GetJsonDouble(item, "type", &type) || !GetJsonDouble(item, "sub_type", &subType)) continue;
        alert.type = GetAlertMsgKind(static_cast<int>(type), static_cast<int>(subType));
        // The reply time is in milliseconds: 1700000000500 becomes 1700000000 seconds.
        if (GetJsonDouble(item, "time", &number)) alert.time = Seconds(number / 1000.0);
        GetJsonString(item, "message", &alert.msg);
        GetJsonString(item, "video_urls", &alert.videoUrl);
        GetJsonString(item, "pic_urls", &alert.videoImageUrl);

        // The links' expiry, in seconds or milliseconds.
        const QString link = alert.videoUrl.isEmpty() ? alert.videoImageUrl.section(QLatin1Char(','), 0, 0)
                                                      : alert.videoUrl;
        bool ok = false;
        quint64 expires = QueryItem(link, "Expires").toULongLong(&ok);
        if (!ok) expires = 0;
        // A value above now in milliseconds can only be milliseconds, so it is scaled down.
        // Example: now 1700000000 and Expires 1700000600000 give 1700000600; a value in seconds is
        // kept as it is.
        if (expires > now * 1000) expires /= 1000;
        alert.videoExpire = static_cast<uint>(expires);

        GetJsonString(item, "video_pwd", &alert.video_pwd);
        GetJsonString(item, "pic_pwd", &alert.pic_pwd);
        alert.timeOriginal = alert.time;
        alert.isMessageType = alert.videoUrl.isEmpty();

        // Kind 11 items are dropped only here, after parsing, so they do not count toward the
        // oldest time.
        if (alert.type == 11) continue;
        if (alert.type == 6) alert.isMessageType = false;
        double category = 0;
        GetJsonDouble(item, "category", &category);
        // Category 0, or a missing category, counts toward the own cloud's earliest time; any
        // other value counts toward the other's.
        KeepEarliest(static_cast<int>(category) == 0 ? &earliestOwn : &earliestOther, alert.time);
        alerts->append(alert);
    }
    *oldestTime = OldestOfTwo(earliestOwn, earliestOther);
    return true;
}

bool CLogicAlertMsgFun::GetAlertMsgDelInfoByJsonVQ(const QString& replyText, QList<STRU_ALERTMSG_DEL_INFO>* entries,
                                                   uint* oldestTime) {
    static const char kTag[] = "CLogicAlertMsgFun::GetAlertMsgDelInfoByJsonVQ";
    JsonPtr root = Parse(replyText);
    if (!root) return false;
    *oldestTime = 0;
    if (!IsVQSuccessCode(root.get(), kTag, false)) return false;
    cJSON* data = DataArray(root.get(), kTag);
    if (!data) return true;

    uint earliestOwn = 0, earliestOther = 0;
    cJSON* item = nullptr;
    cJSON_ArrayForEach(item, data) {
        STRU_ALERTMSG_DEL_INFO entry;
        double type = 0, subType = 0, number = 0, category = 0;
        if (!GetJsonString(item, "uid", &entry.deviceId)) continue;
        if (!GetJsonDouble(item, "type", &type) || !GetJsonDouble(item, "sub_type", &subType)) continue;
        // Unlike the alert parser, entries of kind 11 are kept here.
        entry.type = GetAlertMsgKind(static_cast<int>(type), static_cast<int>(subType));
        if (GetJsonDouble(item, "time", &number)) entry.time = Seconds(number / 1000.0);
        if (GetJsonDouble(item, "category", &category)) entry.category = static_cast<int>(category);
        // Without a category in the reply, the entry keeps the category it was constructed with
        // when choosing which earliest time to update.
        KeepEarliest(entry.category == 0 ? &earliestOwn : &earliestOther, entry.time);
        entries->append(entry);
    }
    *oldestTime = OldestOfTwo(earliestOwn, earliestOther);
    return true;
}

bool CLogicAlertMsgFun::GetMemonotionInfoByJsonVQ(const QString& replyText, QList<STRU_ALERTMSG_HTTP_INFO>* clips,
                                                  uint* oldestStart) {
    static const char kTag[] = "CLogicAlertMsgFun::GetMemonotionInfoByJsonVQ";
    JsonPtr root = Parse(replyText);
    if (!root) return false;
    *oldestStart = 0;
    if (!IsVQSuccessCode(root.get(), kTag, true)) return false;
    cJSON* data = DataArray(root.get(), kTag);
    if (!data) return true;

    // Clips without an expiry: local midnight of today's date ten years ahead.
    const uint farExpiry =
        static_cast<uint>(QDateTime(QDate::currentDate().addYears(10), QTime(0, 0)).toSecsSinceEpoch());
    uint earliest = 0;
    cJSON* item = nullptr;
    cJSON_ArrayForEach(item, data) {
        STRU_ALERTMSG_HTTP_INFO clip;
        double number = 0;
        if (!GetJsonString(item, "devUid", &clip.deviceId)) continue;
        // Every clip gets kind 10, whatever the reply says.
        clip.type = 10;
        // Clip times are already in seconds. The end time is stored in timeOriginal and the clip
        // id, as integer text, in msg.
        if (GetJsonDouble(item, "startTime", &number)) clip.time = Seconds(number);
        if (GetJsonDouble(item, "endTime", &number)) clip.timeOriginal = Seconds(number);
        if (GetJsonDouble(item, "id", &number)) clip.msg = QString::number(static_cast<qint64>(number));
        GetJsonString(item, "videoPlayUrl", &clip.videoUrl);
        if (!clip.videoUrl.isEmpty()) {
            const QString expire = QueryItem(clip.videoUrl, "expire");
            // A non-numeric expire converts to 0, which then falls back to the far expiry.
            if (!expire.isEmpty()) clip.videoExpire = static_cast<uint>(expire.toULongLong());
        }
        if (clip.videoExpire == 0) clip.videoExpire = farExpiry;
        clip.isMessageType = clip.videoUrl.isEmpty();
        // The oldest time reported is the earliest clip start.
        KeepEarliest(&earliest, clip.time);
        clips->append(clip);
    }
    *oldestStart = earliest;
    return true;
}

bool CLogicAlertMsgFun::GetAlertMsgInfoByJsonBR(const QString& replyText, QList<STRU_ALERTMSG_HTTP_INFO>* alerts,
                                                uint* oldestTime) {
    static const char kTag[] = "CLogicAlertMsgFun::GetAlertMsgInfoByJsonBR";
    JsonPtr root = Parse(replyText);
    if (!root) return false;
    *oldestTime = 0;
    double code = 0;
    // This format carries a numeric code, with 0 meaning success.
    if (!GetJsonDouble(root.get(), "code", &code)) {
        VQ_LOG(kLog, 3, kTag, "%s", "globalcJSON_GetInt get code fail");
        return false;
    }
    if (code != 0) {
        VQ_LOG(kLog, 3, kTag, "%s(%d)", "liErrorCode != 0", static_cast<int>(code));
        return false;
    }
    cJSON* result = cJSON_GetObjectItem(root.get(), "result");
    // Unlike the "data" parsers, a reply without a result array is a failure here.
    if (!cJSON_IsArray(result)) {
        VQ_LOG(kLog, 3, kTag, "%s", "lpItemResult == NULL && lpItemResult->type != cJSON_Array");
        return false;
    }

    uint earliest = 0;
    cJSON* item = nullptr;
    cJSON_ArrayForEach(item, result) {
        STRU_ALERTMSG_HTTP_INFO alert;
        double number = 0;
        if (!GetJsonString(item, "did", &alert.deviceId)) continue;
        alert.type = 1;
        // The time counts toward the earliest before the later checks, so an item skipped below
        // still moves the oldest time.
        if (GetJsonDouble(item, "time", &number)) {
            alert.time = Seconds(number);
            KeepEarliest(&earliest, alert.time);
        }

        QString valueText;
        if (!GetJsonString(item, "value", &valueText)) continue;
        JsonPtr value = Parse(valueText);
        // "value" is JSON text that must hold an array of more than three items. The first four
        // must be strings: the clip key, the picture key, then the two passwords.
        if (!cJSON_IsArray(value.get()) || cJSON_GetArraySize(value.get()) <= 3) continue;
        QString names[4];
        bool strings = true;
        for (int i = 0; i < 4 && strings; ++i) {
            cJSON* element = cJSON_GetArrayItem(value.get(), i);
            strings = cJSON_IsString(element);
            if (strings) names[i] = QString::fromUtf8(element->valuestring);
        }
        if (!strings) continue;
        alert.video_pwd = names[2];
        alert.pic_pwd = names[3];
        alert.timeOriginal = alert.time;
        cJSON* fifth = cJSON_GetArrayItem(value.get(), 4);
        // A fifth string gives timeOriginal from its last ten characters. Example:
        // "rec_1700000000" gives 1700000000; characters that are not digits give 0.
        if (cJSON_IsString(fifth)) alert.timeOriginal = QString::fromUtf8(fifth->valuestring).right(10).toUInt();

        cJSON* urls = cJSON_GetObjectItem(item, "urls");
        if (!cJSON_IsObject(urls)) continue;
        // The first two names are the keys of this alert's entries inside "urls".
        const QByteArray clipName = names[0].toUtf8(), pictureName = names[1].toUtf8();
        cJSON* clip = cJSON_GetObjectItem(urls, clipName.constData());
        if (cJSON_IsObject(clip)) {
            GetJsonString(clip, "get_url", &alert.videoUrl);
            if (GetJsonDouble(clip, "out_time", &number)) alert.videoExpire = Seconds(number);
        }
        cJSON* picture = cJSON_GetObjectItem(urls, pictureName.constData());
        if (cJSON_IsObject(picture)) {
            GetJsonString(picture, "get_url", &alert.videoImageUrl);
            // The picture's out_time is used only when the clip gave no expiry.
            if (alert.videoExpire == 0 && GetJsonDouble(picture, "out_time", &number))
                alert.videoExpire = Seconds(number);
        }
        // An item with no expiry from either entry is not kept.
        if (alert.videoExpire == 0) continue;
        alert.isMessageType = alert.videoUrl.isEmpty();
        alerts->append(alert);
    }
    *oldestTime = earliest;
    return true;
}
