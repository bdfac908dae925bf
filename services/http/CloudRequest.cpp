/*
 * Builds the query URLs for the maker's cloud and the partner cloud. For the maker's cloud, every
 * item goes through AddQueryItem, and the HMAC is taken over the template of the raw values, keyed
 * with the session token and secret, and appended last as "hmac". MakeVQSessionUrl puts "seq" and
 * "userid" in front so that they are signed as well. The partner base and client id are read once,
 * lazily, under one mutex from ReadEnvOrSetIni with fixed fallbacks, and stay cached until
 * ReloadPartnerSettings clears the loaded flag.
 */
#include "services/http/CloudRequest.h"

#include "app/crypto/CryptoHelpers.h"
#include "app/paths/DataPaths.h"
#include "app/region/LocationLanguage.h"
#include "services/session/VQUserInfoMgr.h"

#include <QUrlQuery>

#include <mutex>

namespace {

// Guards all four globals; both getters and the reload take it.
std::mutex g_partnerMutex;
bool g_partnerLoaded = false;
QString g_partnerBase;
QString g_partnerClientId;

// The flag check under the lock makes repeated or concurrent calls read the settings only once.
void LoadPartnerSettings() {
    std::lock_guard<std::mutex> lock(g_partnerMutex);
    if (g_partnerLoaded) return;
    QString value;
    // An unset or empty setting falls back to the built-in value.
    g_partnerBase = ReadEnvOrSetIni(QStringLiteral("OMDESK_PARTNER_OPENAPI_BASE"), value) && !value.isEmpty()
                        ? value
                        : QStringLiteral("https://openapi.partner.omdesk.example/openapp");
    while (g_partnerBase.endsWith(QLatin1Char('/'))) g_partnerBase.chop(1);
    // The value is cleared because the first lookup may have left text in it, and the second
    // lookup must not inherit it.
    value.clear();
    g_partnerClientId = ReadEnvOrSetIni(QStringLiteral("OMDESK_PARTNER_CLIENT_ID"), value) && !value.isEmpty()
                            ? value
                            : QStringLiteral("1000000000000000001");
    g_partnerLoaded = true;
}

}  // namespace

void AddQueryItem(QUrlQuery& query, const QString& name, const QString& value) {
    // QUrlQuery writes a null value as a bare name; an empty one as "name=".
    query.addQueryItem(name, value.isNull() ? QString(QLatin1String("", 0)) : value);
}

QString PercentEncodeValue(const QString& text) {
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

QUrl MakeVQUrl(const QString& path) { return QUrl(QStringLiteral("%1/%2").arg(ApiBaseUrl.value(), path)); }

QString MakeSignTemplate(const QList<STRU_QUERY_ITEM>& items) {
    QStringList pairs;
    // Values stay raw here even for items marked encode, because the server checks the signature
    // against this template.
    for (const STRU_QUERY_ITEM& item : items) pairs << item.name + QLatin1Char('=') + item.value;
    return pairs.join(QLatin1Char('&'));
}

QString MakeVQSignature(const QString& message, const STRU_VQ_USER_INFO& user, bool utf8Message) {
    const QString key = QString::fromStdWString(user.token) + QLatin1Char('&') + QString::fromStdWString(user.token_secret);
    // The key is always Latin-1; only the message's encoding follows utf8Message.
    return HmacSha1Base64(key.toLatin1(), utf8Message ? message.toUtf8() : message.toLatin1(), true);
}

QUrl MakeVQSignedUrl(const QString& path, const QList<STRU_QUERY_ITEM>& items, const STRU_VQ_USER_INFO& user,
                     bool utf8Message) {
    QUrl url = MakeVQUrl(path);
    QUrlQuery query;
    for (const STRU_QUERY_ITEM& item : items)
        AddQueryItem(query, item.name, item.encode ? PercentEncodeValue(item.value) : item.value);
    AddQueryItem(query, QStringLiteral("hmac"),
                       PercentEncodeValue(MakeVQSignature(MakeSignTemplate(items), user, utf8Message)));
    url.setQuery(query);
    return url;
}

QUrl MakeVQSessionUrl(const QString& path, const QList<STRU_QUERY_ITEM>& items) {
    const STRU_VQ_USER_INFO user = CVQUserInfoMgr::GetInstance()->GetVQUserInfo();
    QList<STRU_QUERY_ITEM> all;
    // These two come first in both the query and the signed template, in that order.
    all.append({QStringLiteral("seq"), QStringLiteral("1"), false});
    all.append({QStringLiteral("userid"), QString::number(user.userid), false});
    all.append(items);
    return MakeVQSignedUrl(path, all, user);
}

QString PartnerOpenApiBaseUrl() {
    LoadPartnerSettings();
    std::lock_guard<std::mutex> lock(g_partnerMutex);
    return g_partnerBase;
}

QString PartnerClientId() {
    LoadPartnerSettings();
    std::lock_guard<std::mutex> lock(g_partnerMutex);
    return g_partnerClientId;
}

void ReloadPartnerSettings() {
    std::lock_guard<std::mutex> lock(g_partnerMutex);
    g_partnerLoaded = false;
}

QUrl MakeBRUrl(const QString& path, const QString& dataJson) {
    QUrl url(QStringLiteral("%1/%2").arg(PartnerOpenApiBaseUrl(), path));
    QUrlQuery query;
    AddQueryItem(query, QStringLiteral("accessToken"),
                       QString::fromStdWString(CVQUserInfoMgr::GetInstance()->GetBROAuthToken().access_token));
    AddQueryItem(query, QStringLiteral("clientId"), PartnerClientId());
    // A null dataJson leaves "data" out, but an empty, non-null one still adds "data=".
    if (!dataJson.isNull()) AddQueryItem(query, QStringLiteral("data"), PercentEncodeValue(dataJson));
    url.setQuery(query);
    return url;
}
