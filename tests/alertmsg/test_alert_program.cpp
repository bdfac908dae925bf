// The alert logic in the real program: the main window answers interface 3 with it, and a
// sign-in runs its first update cycle (after the device list) against the simulated clouds
// into the user's alert file; a second sign-in abandons a cycle of the first session.
#include "alertmsg/logic/LogicAlertMsg.h"
#include "app/GlobalApplication.h"
#include "app/paths/DataPaths.h"
#include "app/region/LocationLanguage.h"
#include "devices/logic/DeviceListHooks.h"
#include "services/session/VQUserInfoMgr.h"
#include "shell/VQClient.h"
#include "shell/interface/ILogicAlertMsg.h"
#include "shell/interface/ILogicLogin.h"
#include "tests/support/CloudSimProcess.h"
#include "tests/support/WaitFor.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>

namespace {

using omdtest::WaitFor;

struct FakeSessions : IDeviceListCameraSessions {
    void UpdateDeviceList() override {}
    void UnInit() override {}
};

int Rows(const char* sql) {
    QProcess tool;
    tool.start(QStringLiteral("sqlite3"), {GetAlertMsgDbPath(1234), QString::fromLatin1(sql)});
    if (!tool.waitForFinished(20000)) return -1;
    return QString::fromUtf8(tool.readAllStandardOutput()).trimmed().toInt();
}

TEST(AlertProgram, SignInRunsTheFirstAlertUpdate) {
    CloudSimProcess sim;
    std::string error;
    ASSERT_TRUE(sim.Start(&error)) << error;
    ApiBaseUrl.set(sim.ApiBaseUrl());
    LogBaseUrl.set(sim.BaseUrl());
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    QJsonArray own, motion;
    for (int i = 1; i <= 4; ++i) own.append(QJsonObject{{"uid", "DEMO-TNP-000002-FGHIJ"}, {"ago", 120 * i}});
    motion.append(QJsonObject{{"devUid", "DEMO-TNP-000001-ABCDE"}, {"startTime", now - 30}});
    ASSERT_FALSE(sim.AlertsControl({{"own", own}, {"motion", motion}}).isEmpty());
    FakeSessions sessions;
    SetDeviceListCameraSessions(&sessions);

    auto* window = new VQClient;
    g_pMainWindow = window;
    window->Init();
    auto* alerts = QueryInterface<ILogicAlertMsg>(window);
    ASSERT_NE(alerts, nullptr);
    EXPECT_NE(dynamic_cast<CLogicAlertMsg*>(alerts), nullptr);

    QueryInterface<ILogicLogin>(window)->SendHttpVQLoginRequest("demo@example.com", "Demo#2024");
    ASSERT_TRUE(WaitFor([&] { return sim.RequestsTo("v5/cloud/vazezuruvas").size() == 1; }));
    ASSERT_TRUE(WaitFor([&] { return !alerts->IsUpdating(); }));
    EXPECT_EQ(sim.RequestsTo("v2/alert/list").size(), 1);
    EXPECT_EQ(Rows("select count(*) from alarm_om where type!='10'"), 4);
    EXPECT_EQ(Rows("select count(*) from alarm_om where type='10'"), 1);
    for (const char* path : {"v2/alert/list", "v5/cloud/vazezuruvas"})
        for (const auto& v : sim.RequestsTo(path)) EXPECT_EQ(v.toObject().value("verdict").toString(), "ok");

    // A cycle whose replies belong to a session that ended does not keep the next one out.
    const int delay = sim.AddFault({{"path", "v2/alert/list"}, {"kind", "delay"}, {"delayMs", 400}, {"times", 1}});
    ASSERT_GE(delay, 0);
    alerts->UpdateAlertMsgTotal(1, 0, QDate());
    ASSERT_TRUE(alerts->IsUpdating());
    // its first page has reached the cloud (a page of a session that ended before it left is
    // never sent)
    ASSERT_TRUE(WaitFor([&] { return sim.FaultTaken(delay); }));
    CVQUserInfoMgr::GetInstance()->SetLoginType(CVQUserInfoMgr::LoginNone);  // signed out and in again
    CVQUserInfoMgr::GetInstance()->SetLoginType(CVQUserInfoMgr::LoginVQ);
    alerts->SetCurrentUser(1234);
    EXPECT_FALSE(alerts->IsUpdating());
    alerts->UpdateAlertMsgTotal(1, 0, QDate());
    ASSERT_TRUE(WaitFor([&] { return sim.RequestsTo("v5/cloud/vazezuruvas").size() == 2; }));
    ASSERT_TRUE(WaitFor([&] { return !alerts->IsUpdating(); }));
    EXPECT_TRUE(WaitFor([&] { return sim.RequestsTo("v2/alert/list").size() == 3; }));  // the late one too

    g_pMainWindow = nullptr;
    delete window;
    SetDeviceListCameraSessions(nullptr);
    ApiBaseUrl.reset();
    LogBaseUrl.reset();
}

}  // namespace
