// The cloud-picture logic in the real program: the cloud-video requests (interface 20) hand it
// out, the sign-in gives it the user, and an update fills that user's cloudimages.db from the
// simulated cloud; a new sign-in frees it from an update of the session before.
#include "app/GlobalApplication.h"
#include "app/paths/DataPaths.h"
#include "cloud/logic/LogicCloudStorageImage.h"
#include "devices/logic/DeviceListHooks.h"
#include "services/session/VQUserInfoMgr.h"
#include "shell/VQClient.h"
#include "shell/interface/ILogicCameraShowCloudStorageHttp.h"
#include "shell/interface/ILogicLogin.h"
#include "tests/cloudpics/CloudPicsTestSupport.h"
#include "tests/support/WaitFor.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QProcess>

namespace {

using omdtest::WaitFor;

struct FakeSessions : IDeviceListCameraSessions {
    void UpdateDeviceList() override {}
    void UnInit() override {}
};

int Rows(qint64 user) {
    QProcess tool;
    tool.start(QStringLiteral("sqlite3"),
               {GetCloudImagesDbPath(user), QStringLiteral("select count(*) from cloudstorageimages")});
    if (!tool.waitForFinished(20000)) return -1;
    return QString::fromUtf8(tool.readAllStandardOutput()).trimmed().toInt();
}

TEST(CloudImagesProgram, SignInGivesTheUserAndAnUpdateFillsItsFile) {
    QTemporaryDir dir;
    CloudSimProcess::Options options;
    options.dataPath = cloudpics::WriteData(dir.path(), 2);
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
    auto* http = QueryInterface<ILogicCameraShowCloudStorageHttp>(window);
    ASSERT_NE(http, nullptr);
    ILogicCloudStorageImage* images = http->GetCloudStorageImage();
    ASSERT_NE(dynamic_cast<CLogicCloudStorageImage*>(images), nullptr);

    QueryInterface<ILogicLogin>(window)->SendHttpVQLoginRequest("demo@example.com", "Demo#2024");
    ASSERT_TRUE(WaitFor([&] { return CVQUserInfoMgr::GetInstance()->GetVQUserInfo().userid != 0; }));
    const qint64 user = CVQUserInfoMgr::GetInstance()->GetVQUserInfo().userid;
    ASSERT_TRUE(WaitFor([&] { return sim.RequestsTo("v4/devices/list").size() >= 1; }));
    const QDate today = QDate::currentDate();
    images->UpdateCloudImageTotal(cloudpics::kCamera, QString(), today.addDays(-2), today);
    ASSERT_TRUE(images->IsUpdating());
    ASSERT_TRUE(WaitFor([&] { return !images->IsUpdating(); }));
    EXPECT_EQ(sim.RequestsTo("v5/cloud/images").size(), 3);
    for (const auto& v : sim.RequestsTo("v5/cloud/images")) EXPECT_EQ(v.toObject().value("verdict").toString(), "ok");
    EXPECT_GT(Rows(user), 14);  // two whole days and today's so far
    EXPECT_EQ(QFileInfo(GetCloudImagesDbPath(user)).permissions() & (QFile::ReadGroup | QFile::ReadOther), 0);

    // an update whose replies belong to a session that ended does not keep the next one out
    ASSERT_GE(sim.AddFault({{"path", "v5/cloud/images"}, {"kind", "delay"}, {"delayMs", 400}, {"times", 1}}), 0);
    images->UpdateCloudImageTotal(cloudpics::kCamera, QString(), today.addDays(-2), today);
    ASSERT_TRUE(images->IsUpdating());
    CVQUserInfoMgr::GetInstance()->SetLoginType(CVQUserInfoMgr::LoginNone);  // signed out and in again
    CVQUserInfoMgr::GetInstance()->SetLoginType(CVQUserInfoMgr::LoginVQ);
    images->SetCurrentUser(user);
    EXPECT_FALSE(images->IsUpdating());

    g_pMainWindow = nullptr;
    delete window;
    SetDeviceListCameraSessions(nullptr);
    ApiBaseUrl.reset();
    LogBaseUrl.reset();
}

}  // namespace
