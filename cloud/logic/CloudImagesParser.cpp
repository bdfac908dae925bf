/*
 * Turns the cloud's picture-list reply into picture records. ParseCloudImagesJson parses the text
 * with cJSON, checks the reply code, then reads type, url and password from each element of the
 * "images" array. It takes each picture's time from a stamp in its URL through
 * CloudImageTimeFromUrl and its expiry from the URL query through CloudImageExpiryFromUrl.
 */
#include "cloud/logic/CloudImagesParser.h"

#include "app/common/JsonHelpers.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>

#include <cjson/cJSON.h>

#include <memory>

bool CloudImageTimeFromUrl(const QString& url, quint32* out) {
    // the greedy prefix makes the capture the last stamp in the URL
    static const QRegularExpression stamp(QStringLiteral(".*(\\d{4}Y\\d{2}M\\d{2}D\\d{2}H\\d{2}M\\d{2})S"));
    const QRegularExpressionMatch match = stamp.match(url);
    if (!match.hasMatch()) return false;
    QString text = match.captured(1);
    // Each letter becomes a dash so the capture fits the "yyyy-MM-dd-hh-mm-ss" format; the closing
    // S lies outside the capture.
    for (QChar& c : text)
        if (c == QLatin1Char('Y') || c == QLatin1Char('M') || c == QLatin1Char('D') || c == QLatin1Char('H') ||
            c == QLatin1Char('S'))
            c = QLatin1Char('-');
    // With no zone given the text is read as local time, so the seconds below are converted from
    // the local zone.
    const QDateTime time = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd-hh-mm-ss"));
    if (!time.isValid()) return false;  // a stamp such as month 13
    const qint64 seconds = time.toSecsSinceEpoch();
    // out holds an unsigned 32-bit count, so times before 1970 or beyond that range are refused.
    if (seconds < 0 || seconds > qint64(0xFFFFFFFFu)) return false;
    *out = quint32(seconds);
    return true;
}

quint32 CloudImageExpiryFromUrl(const QString& url) {
    const QUrlQuery query(QUrl(url, QUrl::TolerantMode));
    bool ok = false;
    // A missing item, text that is not a number, or a value too large for uint leaves ok false,
    // giving 0.
    const uint value = query.queryItemValue(QStringLiteral("Expires")).toUInt(&ok);
    return ok ? value : 0;
}

bool ParseCloudImagesJson(const QString& deviceId, const QString& json, typeCloudImageInfoDatabase* out) {
    if (json.isEmpty()) return false;
    const QByteArray utf8 = json.toUtf8();
    // The deleter frees the parsed tree on every return path.
    std::unique_ptr<cJSON, void (*)(cJSON*)> root(cJSON_ParseWithLength(utf8.constData(), size_t(utf8.size())),
                                                 cJSON_Delete);
    if (!root) return false;
    // The default makes a reply whose code is not read as a string fail the check below.
    QString code = QStringLiteral("-1");
    GetJsonString(root.get(), "code", &code);
    if (code != QLatin1String("20000")) return false;
    cJSON* images = cJSON_GetObjectItem(root.get(), "images");
    // A successful reply without an images array still returns true, with nothing appended.
    if (!cJSON_IsArray(images)) return true;
    cJSON* element = nullptr;
    cJSON_ArrayForEach(element, images) {
        STRU_CLOUDIMAGE_INFO info;
        int type = 0;
        if (!GetJsonInt(element, "type", &type) || !GetJsonString(element, "url", &info.imageUrl) ||
            !GetJsonString(element, "password", &info.image_pwd))
            continue;
        if (!CloudImageTimeFromUrl(info.imageUrl, &info.time)) continue;
        info.deviceId = deviceId;
        info.type = type;
        info.imageExpire = CloudImageExpiryFromUrl(info.imageUrl);
        out->append(info);
    }
    return true;
}
