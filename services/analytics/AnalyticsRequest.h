#pragma once
// The usage-analytics request: a GET of "<log base of the region>/info.gif" whose query holds
// the common items that describe the client and the signed-in user, then the sender's own
// items, then "data", the event records as JSON:
//
//   cid, p, ov, an, ul, av, sr, v, uid, uid2 [, csn], data
//
// Every key and value is UTF-8, percent-encoded (every byte other than A-Z a-z 0-9 - . _ ~),
// so that "&", "#", "+" and "%" inside a value reach the service unchanged. The "data" value
// is {"data":[record, ...]} printed without whitespace; each record starts with "t" ("e" or
// "n") and "c" (the event name), and numbers are written as plain integers.
// GUI thread only.
#include <QByteArray>
#include <QString>
#include <QUrl>
#include <QtGlobal>

#include <initializer_list>
#include <utility>

struct cJSON;

// "<LogBaseUrl>/info.gif", read at the moment of the call.
QString GetAnalyticsBaseUrl();
// The base URL with the common items (cid .. uid2) as its query.
QUrl BuildAnalyticsUrl();
// Sets the common items as the URL's query, reading the session now.
void AddAnalyticsCommonQuery(QUrl& url);

// Base64 of the MAC address text; computed once and cached, tried again while it is empty.
QString GetAnalyticsClientId();
// The system locale as "ll_CC".
QString GetSystemLocaleName();
// "<width>*<height>" of the primary screen; "0*0" without one.
QString GetScreenSizeText();

// Each appends one item after the items already in the URL's query.
// uid: lower-case hex MD5 of the signed-in own-cloud user id in decimal.
void AddAnalyticsUserIdHash(QUrl& url, const QString& key);
// uid2: Base64 of prefix + account id of the login type's record.
void AddAnalyticsUid2VQ(QUrl& url, const QString& key, const QString& prefix);
void AddAnalyticsUid2BR(QUrl& url, const QString& key, const QString& prefix);
void AddAnalyticsUid2FaceBook(QUrl& url, const QString& key, const QString& prefix);

// Appends key=value, percent-encoding both.
void AppendAnalyticsQueryItem(QUrl& url, const QString& key, const QString& value);
// Appends key=value where value is already percent-encoded; it passes as it stands.
void AppendAnalyticsEncodedQueryItem(QUrl& url, const QString& key, const QByteArray& encodedValue);

// Builders of the "data" JSON.
namespace DAJson {
// A record {"t": kind, "c": name} to which keys are added in order.
cJSON* NewRecord(const char* kind, const QString& name);
void AddString(cJSON* record, const char* key, const QString& value);
// An integer number without fraction or exponent.
void AddNumber(cJSON* record, const char* key, qint64 value);
// {"data": records} printed without whitespace (UTF-8); takes and frees records (an array).
QByteArray PrintEnvelope(cJSON* records);
// One record with "ts" = ts, the pairs as strings in the order given, then "result" when
// result is not empty, wrapped in the envelope.
QByteArray BuildEventData(const char* kind, const QString& name, qint64 ts,
                          std::initializer_list<std::pair<const char*, QString>> pairs, const QString& result);
}  // namespace DAJson

// Model name reported for a camera: partner models "nimbo.camera.v1" -> "J41" and
// "nimbo.camera.kt1" -> "U43"; own-cloud codes "1".."6" -> "J41", "J44", "J42", "U43", "J43",
// "Z43"; anything else the model text itself. ownCloud selects the table.
QString GetDAModelName(const QString& model, bool ownCloud);
