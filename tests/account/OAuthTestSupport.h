#pragma once
// The cloud simulator for the partner and Facebook sign-in: the demo data set with more
// provider accounts, served over HTTPS with a test certificate authority that only this test
// process trusts, and the client's provider endpoints pointed at it.
#include "services/http/CloudRequest.h"
#include "services/http/ProviderEndpoints.h"
#include "tests/support/CloudSimProcess.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSslCertificate>
#include <QSslConfiguration>

#include <cstdlib>

namespace oauthtest {

// demo partner: partner@example.com / Partner#2024, token partnerDemoAccessToken01, photo after
// 3 redirects. Facebook: fb-demo@example.com / Facebook#2024, token facebookDemoAccessToken01.
// Added here: partner accounts whose sign-in page misbehaves (http / subframe / wrongstate
// @example.com, password "Trick#1"), a partner whose nick and icon need encoding and whose
// photo lies 6 redirects away, and Facebook users without name (id 42) and without e-mail (43).
inline QString WriteSimData(const QString& folder) {
    QFile demo(QString::fromStdString(CloudSimProcess::DemoDataPath()));
    if (!demo.open(QIODevice::ReadOnly)) return QString();
    QJsonObject root = QJsonDocument::fromJson(demo.readAll()).object();
    QJsonArray partners = root.value("partnerAccounts").toArray();
    qint64 id = 880010;
    for (const char* trick : {"http", "subframe", "wrongstate"}) {
        partners.append(QJsonObject{{"userId", ++id},
                                    {"accessToken", QString("partnerTrick-%1").arg(trick)},
                                    {"nick", "Trick"},
                                    {"login", QString("%1@example.com").arg(trick)},
                                    {"password", "Trick#1"},
                                    {"oauthTrick", trick},
                                    {"ownUserid", 1234}});
    }
    partners.append(QJsonObject{{"userId", 880002},
                                {"accessToken", "partnerOdd/Token+=&"},
                                {"nick", QString::fromUtf8("Ann & Bob+1 / 名")},
                                {"icon", "{base}/photo/6/partner.png?a=1&b=2"},
                                {"login", "odd@example.com"},
                                {"password", "Odd#1"},
                                {"ownUserid", 1234}});
    root["partnerAccounts"] = partners;
    QJsonArray facebook = root.value("facebookAccounts").toArray();
    facebook.append(QJsonObject{{"id", "42"}, {"accessToken", "fbNoNameToken"}, {"ownUserid", 1234}});
    facebook.append(QJsonObject{{"id", "43"}, {"name", "No Mail"}, {"accessToken", "fbNoMailToken"}, {"ownUserid", 1234}});
    root["facebookAccounts"] = facebook;
    const QString path = folder + "/oauth-sim.json";
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) return QString();
    out.write(QJsonDocument(root).toJson());
    return path;
}

inline CloudSimProcess::Options SimOptions(const QString& dataPath) {
    CloudSimProcess::Options options;
    options.dataPath = dataPath.toStdString();
    options.tls = true;
    options.testCa = true;
    return options;
}

// The client's provider endpoints and partner id at the simulator (settings read from the
// environment).
inline void PointEndpointsAt(const CloudSimProcess& sim) {
    const QByteArray base = sim.BaseUrl().toUtf8();
    qputenv("OMDESK_PARTNER_ACCOUNT_BASE", base + "/partner/account");
    qputenv("OMDESK_FACEBOOK_GRAPH_BASE", base + "/facebook");
    qputenv("OMDESK_OAUTH_REDIRECT_BASE", base + "/oauth");
    qputenv("OMDESK_FACEBOOK_REDIRECT_BASE", base + "/oauth");
    qputenv("OMDESK_PARTNER_OPENAPI_BASE", sim.PartnerOpenApiBaseUrl().toUtf8());
    ReloadProviderEndpoints();
    ReloadPartnerSettings();
}

// This process's network requests trust the simulator's test CA (the program itself never
// trusts more than the system's authorities).
inline void TrustTestCa(const CloudSimProcess& sim) {
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.addCaCertificates(QSslCertificate::fromPath(sim.CaCertificatePath()));
    QSslConfiguration::setDefaultConfiguration(config);
}

// The embedded browser of this process trusts the simulator's test CA: a HOME under root whose
// NSS database holds it (the browser reads it when it starts). Before the browser starts.
inline bool TrustTestCaInBrowser(const CloudSimProcess& sim, const QString& root) {
    const QString home = root + "/home";
    QDir().mkpath(home + "/.pki/nssdb");
    qputenv("HOME", home.toLocal8Bit());
    const QString db = "sql:" + home + "/.pki/nssdb";
    const QString make = QString("certutil -N -d '%1' --empty-password && certutil -A -d '%1' -n omdtest-ca -t C,, -i '%2'")
                             .arg(db, sim.CaCertificatePath());
    return std::system(make.toLocal8Bit().constData()) == 0;
}

// Whether a shared object whose file name starts with name is mapped into this process.
inline bool LibraryMapped(const QString& name) {
    QFile maps("/proc/self/maps");
    if (!maps.open(QIODevice::ReadOnly | QIODevice::Text)) return false;
    for (const QByteArray& line : maps.readAll().split('\n')) {
        const int slash = line.lastIndexOf('/');
        if (slash >= 0 && QString::fromLocal8Bit(line.mid(slash + 1)).startsWith(name)) return true;
    }
    return false;
}

// Requests of the simulator's log whose path starts with prefix.
inline QJsonArray RequestsUnder(const CloudSimProcess& sim, const QString& prefix) {
    QJsonArray out;
    for (const QJsonValue& v : sim.Requests())
        if (v.toObject().value("path").toString().startsWith(prefix)) out.append(v);
    return out;
}

// The decoded value of a logged request's item.
inline QString Item(const QJsonObject& request, const QString& name, bool* present = nullptr) {
    if (present) *present = false;
    for (const QJsonValue& pair : request.value("items").toArray()) {
        const QJsonArray p = pair.toArray();
        if (p.at(0).toString() == name) {
            if (present) *present = true;
            return p.at(1).toString();
        }
    }
    return QString();
}

}  // namespace oauthtest
