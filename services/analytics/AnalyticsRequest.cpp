/*
 * Builds the GET URL for usage analytics and its JSON payload. AddAnalyticsCommonQuery resets the
 * query, then appends the fixed client items, followed by user items chosen by login type. Every
 * item passes through AppendAnalyticsEncodedQueryItem, which writes the query text itself so each
 * value keeps its own percent-encoding. The DAJson helpers build cJSON records and print them
 * inside a {"data": ...} envelope, freeing the tree afterwards. GetDAModelName maps camera model
 * texts to reported names.
 */
#include "services/analytics/AnalyticsRequest.h"

#include "app/common/CommonHelpers.h"
#include "app/common/NetworkHelpers.h"
#include "app/region/LocationLanguage.h"
#include "app/sysinfo/SystemInfo.h"
#include "services/session/VQUserInfoMgr.h"

#include <QCryptographicHash>
#include <QGuiApplication>
#include <QLocale>
#include <QScreen>

#include <cjson/cJSON.h>

namespace {

// Stays empty until the MAC text gives a non-empty Base64, so a failed MAC lookup is retried on
// the next call.
QString g_clientId;  // cached cid, GUI thread

// The user id in decimal, the input of both the MD5 uid and the VQ uid2.
QString UserIdText() { return QString::number(CVQUserInfoMgr::GetInstance()->GetVQUserInfo().userid); }

// Base64 of the UTF-8 bytes; it may contain '+', '/' and '=', which the query encoding then
// escapes.
QString Base64Text(const QString& text) { return QString::fromLatin1(text.toUtf8().toBase64()); }

}  // namespace

// LogBaseUrl is read on each call, so a later URL follows a changed value.
QString GetAnalyticsBaseUrl() { return QStringLiteral("%1/%2").arg(LogBaseUrl.value(), QStringLiteral("info.gif")); }

QUrl BuildAnalyticsUrl() {
    QUrl url(GetAnalyticsBaseUrl(), QUrl::TolerantMode);
    AddAnalyticsCommonQuery(url);
    return url;
}

void AddAnalyticsCommonQuery(QUrl& url) {
    // Clearing first lets the call be repeated on the same URL without duplicating items.
    url.setQuery(QString());
    AppendAnalyticsQueryItem(url, QStringLiteral("cid"), GetAnalyticsClientId());
    AppendAnalyticsQueryItem(url, QStringLiteral("p"), QStringLiteral("pc"));
    AppendAnalyticsQueryItem(url, QStringLiteral("ov"), GetOSVersionText());
    AppendAnalyticsQueryItem(url, QStringLiteral("an"), QStringLiteral("omhomecamera"));
    AppendAnalyticsQueryItem(url, QStringLiteral("ul"), GetSystemLocaleName());
    AppendAnalyticsQueryItem(url, QStringLiteral("av"), GetAppVersion());
    AppendAnalyticsQueryItem(url, QStringLiteral("sr"), GetScreenSizeText());
    AppendAnalyticsQueryItem(url, QStringLiteral("v"), QStringLiteral("1"));
    // Each signed-in login type adds the MD5 uid and a prefixed Base64 uid2 from that type's
    // account record. Any other type still sends both keys, with empty values, so the item order
    // stays fixed.
    switch (CVQUserInfoMgr::GetInstance()->GetLoginType()) {
    case CVQUserInfoMgr::LoginVQ:
        AddAnalyticsUserIdHash(url, QStringLiteral("uid"));
        AddAnalyticsUid2VQ(url, QStringLiteral("uid2"), QStringLiteral("ombra_"));
        break;
    case CVQUserInfoMgr::LoginBR:
        AddAnalyticsUserIdHash(url, QStringLiteral("uid"));
        AddAnalyticsUid2BR(url, QStringLiteral("uid2"), QStringLiteral("brindle_"));
        break;
    case CVQUserInfoMgr::LoginFaceBook:
        AddAnalyticsUserIdHash(url, QStringLiteral("uid"));
        AddAnalyticsUid2FaceBook(url, QStringLiteral("uid2"), QStringLiteral("facebook_"));
        break;
    default:
        AppendAnalyticsQueryItem(url, QStringLiteral("uid"), QString());
        AppendAnalyticsQueryItem(url, QStringLiteral("uid2"), QString());
        break;
    }
}

QString GetAnalyticsClientId() {
    if (g_clientId.isEmpty()) {
        QString mac;
        GetMacAddress(mac);
        g_clientId = Base64Text(mac);
    }
    return g_clientId;
}

QString GetSystemLocaleName() { return QLocale::system().name(); }

QString GetScreenSizeText() {
    // primaryScreen is asked only when the application is a QGuiApplication; otherwise, or without
    // a screen, the text is "0*0".
    QScreen* screen = qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::primaryScreen()
                                                                                   : nullptr;
    const QSize size = screen ? screen->size() : QSize(0, 0);
    return QStringLiteral("%1*%2").arg(size.width()).arg(size.height());
}

void AddAnalyticsUserIdHash(QUrl& url, const QString& key) {
    // Example: user id 42 gives the MD5 of the two bytes "42" as 32 lower-case hex digits.
    const QByteArray digest = QCryptographicHash::hash(UserIdText().toUtf8(), QCryptographicHash::Md5).toHex();
    AppendAnalyticsQueryItem(url, key, QString::fromLatin1(digest));
}

void AddAnalyticsUid2VQ(QUrl& url, const QString& key, const QString& prefix) {
    AppendAnalyticsQueryItem(url, key, Base64Text(prefix + UserIdText()));
}

void AddAnalyticsUid2BR(QUrl& url, const QString& key, const QString& prefix) {
    const qint64 id = CVQUserInfoMgr::GetInstance()->GetBRUserProfile().userId;
    AppendAnalyticsQueryItem(url, key, Base64Text(prefix + QString::number(id)));
}

void AddAnalyticsUid2FaceBook(QUrl& url, const QString& key, const QString& prefix) {
    const std::wstring id = CVQUserInfoMgr::GetInstance()->GetFaceBookUserInfo().id;
    AppendAnalyticsQueryItem(url, key, Base64Text(prefix + QString::fromStdWString(id)));
}

void AppendAnalyticsQueryItem(QUrl& url, const QString& key, const QString& value) {
    // toPercentEncoding without exclusions escapes every byte except unreserved ones. Example:
    // "a&b+c" becomes "a%26b%2Bc".
    AppendAnalyticsEncodedQueryItem(url, key, QUrl::toPercentEncoding(value));
}

void AppendAnalyticsEncodedQueryItem(QUrl& url, const QString& key, const QByteArray& encodedValue) {
    // The existing query is taken fully encoded and the new text is appended to it as it stands,
    // so earlier values keep their escapes; StrictMode keeps Qt from reinterpreting them.
    QString query = url.query(QUrl::FullyEncoded);
    if (!query.isEmpty()) query += QLatin1Char('&');
    query += QString::fromLatin1(QUrl::toPercentEncoding(key));
    query += QLatin1Char('=');
    query += QString::fromLatin1(encodedValue);
    url.setQuery(query, QUrl::StrictMode);
}

namespace DAJson {

cJSON* NewRecord(const char* kind, const QString& name) {
    cJSON* record = cJSON_CreateObject();
    cJSON_AddStringToObject(record, "t", kind);
    AddString(record, "c", name);
    return record;
}

void AddString(cJSON* record, const char* key, const QString& value) {
    cJSON_AddStringToObject(record, key, value.toUtf8().constData());
}

void AddNumber(cJSON* record, const char* key, qint64 value) {
    // Raw decimal text: cJSON would print large integers through a double format.
    cJSON_AddRawToObject(record, key, QByteArray::number(value).constData());
}

// AddItemToObject hands records to root, so deleting root frees them too; a failed print yields an
// empty array.
QByteArray PrintEnvelope(cJSON* records) {
    cJSON* root = cJSON_CreateObject();
    cJSON_AddItemToObject(root, "data", records);
    char* text = cJSON_PrintUnformatted(root);
    QByteArray out(text ? text : "");
    cJSON_free(text);
    cJSON_Delete(root);
    return out;
}

// Example: kind "n", name "X", ts 1000, pairs {{"v","5"}} and result "success" give
// {"data":[{"t":"n","c":"X","ts":1000,"v":"5","result":"success"}]}.
QByteArray BuildEventData(const char* kind, const QString& name, qint64 ts,
                          std::initializer_list<std::pair<const char*, QString>> pairs, const QString& result) {
    cJSON* record = NewRecord(kind, name);
    AddNumber(record, "ts", ts);
    for (const auto& pair : pairs) AddString(record, pair.first, pair.second);
    if (!result.isEmpty()) AddString(record, "result", result);
    cJSON* records = cJSON_CreateArray();
    cJSON_AddItemToArray(records, record);
    return PrintEnvelope(records);
}

}  // namespace DAJson

QString GetDAModelName(const QString& model, bool ownCloud) {
    if (!ownCloud) {
        if (model == QLatin1String("nimbo.camera.v1")) return QStringLiteral("J41");
        if (model == QLatin1String("nimbo.camera.kt1")) return QStringLiteral("U43");
        return model;
    }
    static const char* const kNames[] = {"J41", "J44", "J42", "U43", "J43", "Z43"};
    bool ok = false;
    const int code = model.toInt(&ok);
    // The round-trip test accepts only canonical decimals. Example: "4" gives "U43", while "04"
    // parses to 4 but differs from "4" and is returned as "04".
    if (ok && code >= 1 && code <= 6 && model == QString::number(code)) return QString::fromLatin1(kNames[code - 1]);
    return model;
}
