#pragma once
// The cloud simulator as the analytics service, a fixed clock and a camera/live-view host.
#include "app/region/LocationLanguage.h"
#include "services/analytics/DAHost.h"
#include "services/session/VQUserInfoMgr.h"
#include "tests/support/CloudSimSuite.h"
#include "tests/support/WaitFor.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QStringList>

using omdtest::Pump;
using omdtest::WaitFor;

// Stands in for the camera session adapter and the live views.
class FakeDAHost : public IVQDAHost {
public:
    QMap<QString, QString> types;  // device id -> P2P type name
    bool singleView = false;
    STRU_DA_VIEW_PREFERENCES view;

    bool GetCameraP2PTypeName(const QString& deviceId, QString* name) override {
        auto it = types.constFind(deviceId);
        if (it == types.constEnd()) return false;
        *name = it.value();
        return true;
    }
    bool GetViewPreferences(STRU_DA_VIEW_PREFERENCES* out) override {
        if (!singleView) return false;
        *out = view;
        return true;
    }
};

class AnalyticsSimTest : public CloudSimSuite {
protected:
    // 2025-12-14 06:00:00 UTC: 13 digits.
    static constexpr qint64 kStart = 1765692000000;

    void SetUp() override {
        CloudSimSuite::SetUp();
        LogBaseUrl.set(sim_->BaseUrl());
        SignOut();
        now_ = kStart;
        SetVQDAHost(&host_);
    }
    void TearDown() override {
        SetVQDAHost(nullptr);
        // Let replies of this test finish before the next one resets the simulator.
        Pump(50);
    }

    std::function<qint64()> Clock() {
        return [this] { return now_; };
    }

    static void SignOut() {
        CVQUserInfoMgr* session = CVQUserInfoMgr::GetInstance();
        session->SetLoginType(CVQUserInfoMgr::LoginNone);
        session->SetVQUserInfo(STRU_VQ_USER_INFO());
        session->ClearPendingDevices();
        session->CommitPendingDevices();
    }
    static void SignInVQ(qint64 userid) {
        STRU_VQ_USER_INFO user;
        user.userid = userid;
        user.token = L"tok-SECRET-1";
        user.token_secret = L"sec-SECRET-2";
        CVQUserInfoMgr::GetInstance()->SetVQUserInfo(user);
        CVQUserInfoMgr::GetInstance()->SetLoginType(CVQUserInfoMgr::LoginVQ);
    }

    // The analytics requests the simulator received, oldest first.
    static QJsonArray Requests() { return sim_->RequestsTo(QStringLiteral("info.gif")); }

    // Runs the event loop until at least count analytics requests have arrived.
    static bool WaitForRequests(int count, int timeoutMs = 10000) {
        return WaitFor([count] { return Requests().size() >= count; }, timeoutMs);
    }

    static QString Item(const QJsonObject& entry, const QString& name) {
        for (const QJsonValue& pair : entry.value("items").toArray())
            if (pair.toArray().at(0).toString() == name) return pair.toArray().at(1).toString();
        return QString();
    }
    static QStringList ItemNames(const QJsonObject& entry) {
        QStringList names;
        for (const QJsonValue& pair : entry.value("items").toArray()) names << pair.toArray().at(0).toString();
        return names;
    }

    // The "data" texts of every analytics request, sorted (requests may overtake each other).
    static QStringList DataTexts() {
        QStringList texts;
        for (const QJsonValue& entry : Requests()) {
            EXPECT_EQ(entry.toObject().value("status").toInt(), 200) << entry.toObject().value("code").toString().toStdString();
            texts << Item(entry.toObject(), QStringLiteral("data"));
        }
        texts.sort();
        return texts;
    }
    // Waits for exactly the expected data texts (in any order) and compares them.
    static void ExpectData(QStringList expected) {
        expected.sort();
        EXPECT_TRUE(WaitForRequests(expected.size()));
        Pump(100);  // nothing more arrives
        EXPECT_EQ(DataTexts(), expected);
    }
    static QString One(const QString& record) { return QStringLiteral("{\"data\":[") + record + "]}"; }
    static QString Ts(qint64 ms) { return QString::number(ms); }

    qint64 now_ = kStart;
    FakeDAHost host_;
};

