// The purchase requests and the web-picture cache inside the real main window: the banner
// finds the window's cache, its pictures arrive from the cloud simulator, and the window's
// end writes the cache's index; the window's purchase requests reach the simulator signed.
#include "tests/shell/shell_test_support.h"

#include "app/region/LocationLanguage.h"
#include "cloudbuy/logic/LogicWebImageCache.h"
#include "cloudbuy/widgets/UICloudStorageBuyProductsBanner.h"
#include "services/session/DeviceInfo.h"
#include "services/session/VQUserInfoMgr.h"
#include "shell/interface/ILogicCloudStorageBuyHttp.h"
#include "shell/interface/ILogicWebImageCache.h"
#include "tests/support/CloudSimProcess.h"
#include "tests/support/DemoAccount.h"
#include "tests/support/WaitFor.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>

namespace {

TEST_F(ShownMainWindowTest, BannerPicturesThroughTheWindowsCacheAndItsIndexAtTheEnd) {
    CloudSimProcess sim;
    std::string error;
    ASSERT_TRUE(sim.Start(&error)) << error;
    ApiBaseUrl.set(sim.ApiBaseUrl());
    QFile::remove(CLogicWebImageCache::IndexPath());

    const QString url = sim.BaseUrl() + "/banner/program.png";
    g_strAppConfigJson = QString("{\"data\":{\"cloud_storage\":{\"images\":[{\"url\":\"%1\"}]}}}").arg(url);
    {
        CUICloudStorageBuyProductsBanner banner;
        ASSERT_EQ(banner.Pictures().size(), 1);
        ASSERT_TRUE(omdtest::WaitFor([&] { return !banner.Pictures()[0].image.isNull(); }));
    }
    ILogicWebImageCache* cache = QueryInterface<ILogicWebImageCache>(GetInterfaceMgr());
    ASSERT_NE(cache, nullptr);
    QString file;
    EXPECT_TRUE(cache->GetCachedImagePath(sim.BaseUrl() + "/banner/program_pc.png", &file));

    // the purchase requests go out signed with the session's keys
    omdtest::SignInDemoUser();
    ILogicCloudStorageBuyHttp* buy = QueryInterface<ILogicCloudStorageBuyHttp>(GetInterfaceMgr());
    ASSERT_NE(buy, nullptr);
    buy->SendV5OrderpaymentProducts(1);
    ASSERT_TRUE(omdtest::WaitFor([&] { return sim.RequestsTo("v5/orderpayment/products").size() == 1; }));
    EXPECT_EQ(sim.RequestsTo("v5/orderpayment/products")[0].toObject().value("verdict").toString(), "ok");

    g_pMainWindow = nullptr;
    delete window;
    window = nullptr;
    EXPECT_TRUE(QFileInfo(CLogicWebImageCache::IndexPath()).size() > 8);
    g_strAppConfigJson.clear();
    CVQUserInfoMgr::GetInstance()->SetVQUserInfo(STRU_VQ_USER_INFO());
    ApiBaseUrl.reset();
}

}  // namespace
