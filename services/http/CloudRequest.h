#pragma once
// How every request builder forms its request to the two clouds.
//
// The maker's cloud: URL = ApiBaseUrl + "/" + path; the query lists the
// request's items in its order and ends with "hmac", the Base64 HMAC-SHA1 of the
// template "name=value&..." of the same items with raw values, keyed with the
// session's token "&" token_secret (both as Latin-1), percent-encoded.
// The partner cloud: URL = partner open-platform base + "/" + path with
// "accessToken", "clientId" and, for most requests, "data" (compact JSON); no signature.
#include <QList>
#include <QString>
#include <QUrl>
#include <QUrlQuery>

struct STRU_VQ_USER_INFO;

// One query item. encode: the value goes into the query percent-encoded (every
// UTF-8 byte except A-Z a-z 0-9 - . _ ~); otherwise as plain text. The signed
// template always takes the raw value.
struct STRU_QUERY_ITEM {
    QString name;
    QString value;
    bool encode = false;
};

// Adds one item to a request's query. An empty value goes out as "name=", as the signed
// template has it, never as a bare name. Every request builder adds its items through this.
void AddQueryItem(QUrlQuery& query, const QString& name, const QString& value);

// Every UTF-8 byte except A-Z a-z 0-9 - . _ ~ as %XX with upper-case digits.
QString PercentEncodeValue(const QString& text);

// "%1/%2" of the current API base URL and path.
QUrl MakeVQUrl(const QString& path);

// The template "name=value&..." of the items with raw values.
QString MakeSignTemplate(const QList<STRU_QUERY_ITEM>& items);

// Base64 HMAC-SHA1 of message, keyed with user.token + "&" + user.token_secret.
// The message is taken as Latin-1 unless utf8Message is set.
QString MakeVQSignature(const QString& message, const STRU_VQ_USER_INFO& user, bool utf8Message = false);

// A signed request of the maker's cloud: the items in their order, then "hmac".
QUrl MakeVQSignedUrl(const QString& path, const QList<STRU_QUERY_ITEM>& items, const STRU_VQ_USER_INFO& user,
                     bool utf8Message = false);

// The common form: "seq" = "1", "userid" = the signed-in user's id, then items,
// then "hmac", with the session's user record.
QUrl MakeVQSessionUrl(const QString& path, const QList<STRU_QUERY_ITEM>& items = {});

// The partner open-platform base URL and the partner application id. Settings
// (environment first, then Set.ini): OMDESK_PARTNER_OPENAPI_BASE and
// OMDESK_PARTNER_CLIENT_ID.
QString PartnerOpenApiBaseUrl();
QString PartnerClientId();
void ReloadPartnerSettings();  // tests

// A partner-cloud request: accessToken of the session's partner token, clientId,
// and "data" (percent-encoded) unless dataJson is null.
QUrl MakeBRUrl(const QString& path, const QString& dataJson = QString());
