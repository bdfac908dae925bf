// The device list after a real sign-in through the main window against the simulated
// clouds: the main window answers interface 2 with the device-list logic, a successful
// sign-in fills the session's device map and hands it to the camera-session adapter, and a
// sign-out while the list is on its way leaves the session empty.
#include "app/GlobalApplication.h"
#include "app/region/LocationLanguage.h"
#include "devices/logic/DeviceListHooks.h"
#include "devices/logic/LogicDeviceList.h"
#include "services/session/VQUserInfoMgr.h"
#include "shell/VQClient.h"
#include "shell/interface/ILogicDeivceList.h"
#include "shell/interface/ILogicLogin.h"
#include "shell/interface/IUIMain.h"
#include "tests/support/CloudIdle.h"
#include "tests/support/CloudSimProcess.h"
#include "tests/support/WaitFor.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

namespace {

using omdtest::WaitFor;

struct FakeSessions : IDeviceListCameraSessions {
    std::vector<QStringList> updates;
    void UpdateDeviceList() override {
        QStringList ids;
        for (const auto& e : *CVQUserInfoMgr::GetInstance()->GetDeviceMap()) ids << e.first;
        updates.push_back(ids);
    }
    void UnInit() override {}
};

TEST(DeviceListSignIn, SignInFillsTheSessionAndTheAdapter) {
    CloudSimProcess::Options options;
    options.dataPath = qEnvironmentVariable("OMDESK_DEVICES_TEST_DATA").toStdString();
    CloudSimProcess sim(options);
    std::string error;
    ASSERT_TRUE(sim.Start(&error)) << error;
    ApiBaseUrl.set(sim.ApiBaseUrl());
    LogBaseUrl.set(sim.BaseUrl());
    FakeSessions sessions;
    SetDeviceListCameraSessions(&sessions);

    auto* window = new VQClient;
    g_pMainWindow = window;
    window->Init();
    auto* deviceList = QueryInterface<ILogicDeivceList>(window);
    ASSERT_NE(deviceList, nullptr);
    EXPECT_NE(dynamic_cast<CLogicDeviceList*>(deviceList), nullptr);

    auto* login = QueryInterface<ILogicLogin>(window);
    ASSERT_NE(login, nullptr);
    login->SendHttpVQLoginRequest("demo@example.com", "Demo#2024");
    ASSERT_TRUE(WaitFor([&] { return !sessions.updates.empty(); }));
    EXPECT_EQ(QueryInterface<IUIMain>(window)->GetCurrentPage(), 1);
    const QStringList expected = {"DEMO-TNP-000001-ABCDE", "DEMO-TNP-000002-FGHIJ", "DEMO-TNP-000003-KLMNO",
                                  "DEMO-TNP-000004-PQRST", "FOURG00000000008abcd",  "demoiotc00000001uvwx",
                                  "demoiotc00000002yzab",  "odd+id/0007"};
    EXPECT_EQ(sessions.updates, std::vector<QStringList>({expected}));
    for (const auto& v : sim.RequestsTo("v4/devices/list"))
        EXPECT_EQ(v.toObject().value("verdict").toString(), "ok");

    // Sign out while the next list is on its way: its reply belongs to nobody.
    sessions.updates.clear();
    ASSERT_GE(sim.AddFault({{"path", "v4/devices/list"}, {"kind", "delay"}, {"delayMs", 300}, {"times", 1}}), 0);
    deviceList->SendGetDeviceList();
    QueryInterface<IUIMain>(window)->OnLogout();
    ASSERT_TRUE(WaitFor([&] { return sim.RequestsTo("v4/devices/list").size() == 2; }));
    ASSERT_TRUE(omdtest::WaitForCloudReplies());  // the late reply has been handled
    EXPECT_TRUE(sessions.updates.empty());
    EXPECT_TRUE(CVQUserInfoMgr::GetInstance()->GetDeviceMap()->empty());

    g_pMainWindow = nullptr;
    delete window;
    SetDeviceListCameraSessions(nullptr);
    ApiBaseUrl.reset();
    LogBaseUrl.reset();
}

}  // namespace
