#pragma once
// What the alert tests share: a simulated cloud for the suite, with the client pointed at it
// and the demo account (user 1234, its partner token) signed in.
#include "app/region/LocationLanguage.h"
#include "services/http/CloudRequest.h"
#include "services/session/VQUserInfoMgr.h"
#include "tests/support/CloudSimProcess.h"
#include "tests/support/DemoAccount.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

namespace alerttest {

constexpr qint64 kUser = 1234;
// A second account of the cloud (it owns one camera, which the demo account does not).
constexpr qint64 kOtherUser = 5678;
constexpr char kOtherCamera[] = "DEMO-TNP-000010-NEWCM";

// Signs the second account in (a new session).
inline void SignInOtherUser() {
    STRU_VQ_USER_INFO user;
    user.userid = kOtherUser;
    user.token = L"otherToken0123456789abcdef";
    user.token_secret = L"otherSecret0123456789abcdef";
    CVQUserInfoMgr::GetInstance()->SetVQUserInfo(user);
}

// The demo data set without its alerts (the tests give the cloud theirs) and with the second
// account; its path, empty on failure. Written once per process.
inline std::string DemoDataWithoutAlerts() {
    static QTemporaryDir dir;
    const QString path = dir.filePath("demo-without-alerts.json");
    if (QFile::exists(path)) return path.toStdString();
    QFile demo(QString::fromStdString(CloudSimProcess::DemoDataPath()));
    if (!dir.isValid() || !demo.open(QIODevice::ReadOnly)) return std::string();
    QJsonObject root = QJsonDocument::fromJson(demo.readAll()).object();
    root.remove("alerts");
    QJsonArray accounts = root.value("accounts").toArray();
    accounts.append(QJsonObject{{"userid", kOtherUser},
                                {"email", "other@example.com"},
                                {"mobile", ""},
                                {"account", "other"},
                                {"name", "Other User"},
                                {"img", ""},
                                {"password", "Other#2024"},
                                {"flag", true},
                                {"activated", true},
                                {"token", "otherToken0123456789abcdef"},
                                {"token_secret", "otherSecret0123456789abcdef"},
                                {"devices", QJsonArray{QJsonObject{{"uid", kOtherCamera}, {"category", 0}}}}});
    root.insert("accounts", accounts);
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(QJsonDocument(root).toJson()) <= 0) return std::string();
    return path.toStdString();
}

// Starts the simulator (null on failure, with a test failure) and signs the demo user in. Without
// a data set of the caller's the cloud holds the demo data set's cameras and accounts and no
// alert until a test gives it some.
inline CloudSimProcess* StartCloud(CloudSimProcess::Options options = {}) {
    if (options.dataPath.empty()) options.dataPath = DemoDataWithoutAlerts();
    auto* sim = new CloudSimProcess(options);
    std::string error;
    if (!sim->Start(&error)) {
        ADD_FAILURE() << error;
        delete sim;
        return nullptr;
    }
    ApiBaseUrl.set(sim->ApiBaseUrl());
    qputenv("OMDESK_PARTNER_OPENAPI_BASE", sim->PartnerOpenApiBaseUrl().toUtf8());
    qputenv("OMDESK_PARTNER_CLIENT_ID", sim->PartnerClientId().toUtf8());
    ReloadPartnerSettings();
    omdtest::SignInDemoUser();  // user kUser
    omdtest::SignInDemoPartner();
    CVQUserInfoMgr::GetInstance()->SetLoginType(CVQUserInfoMgr::LoginVQ);
    return sim;
}

inline void StopCloud(CloudSimProcess** sim) {
    delete *sim;
    *sim = nullptr;
    ApiBaseUrl.reset();
}

}  // namespace alerttest
