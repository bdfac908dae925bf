// The purchase window in the real program on an X server, against the cloud simulator: opened
// the way the cloud list's buy button opens it (no camera) and the way the cloud playback page
// does (with its camera), it shows the plans and the cameras with prices; a choice leads to the
// order confirmation page. Replies that the simulator holds back arrive after newer ones and
// change nothing; failures show the load-fail page or their message. A picture of every step is
// kept.
#include "cloudbuy/order/UICloudStorageBuyProductConfirm.h"
#include "cloudbuy/products/UICloudStorageBuyProducts.h"
#include "cloudbuy/widgets/CloudStorageBuyScrollLeftRight.h"
#include "cloudbuy/widgets/UICloudStorageBuyProductsItems.h"
#include "cloudbuy/window/UICloudStorageBuy.h"
#include "app/startup/SingleInstance.h"
#include "liveview/pane/UICloudStorageBuyMain.h"
#include "liveview/pane/UIVideoShowMainWidget.h"
#include "services/session/VQUserInfoMgr.h"
#include "shell/interface/IUIVQVideoShowMain.h"
#include "shell/popup/VQCommonShowDlg.h"
#include "tests/support/CloudIdle.h"
#include "tests/support/ProgramWindowE2E.h"
#include "tests/support/TestMain.h"
#include "tests/support/WaitFor.h"
#include "tests/support/WhenModal.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QtTest/QTest>

namespace {

using omdtest::ScreenShot;
using omdtest::WaitFor;

// The demo account's camera that the strip lists first; the tests expect it at the front of the id
// order.
const QString kFrontDoor = "DEMO-TNP-000001-ABCDE";
// A second camera of the demo account; the purchase window is opened for it, and SetUp waits until
// the device list holds it.
const QString kLivingRoom = "DEMO-TNP-000002-FGHIJ";

// Each test starts from a reset cloud simulator and a signed-in demo account, and reaches the
// purchase widget through the video pane and its buy host.
class BuyWindowE2E : public ProgramWindowSuite<::testing::Test> {
protected:
    // The simulator is reset before sign-in so that the sign-in and the device list come from its
    // fresh state. The final wait, up to 20000 ms, keeps Cameras() from reading a strip built
    // before the device list arrived.
    void SetUp() override {
        ProgramWindowSuite::SetUp();
        ASSERT_TRUE(sims_->cloud.Reset());
        ASSERT_NO_FATAL_FAILURE(SignInDemoAccount());
        pane = QueryInterface<IUIVQVideoShowMain>(GetInterfaceMgr());
        ASSERT_NE(pane, nullptr);
        // The host is kept, but the purchase widget is asked of it on each Buy() call.
        host = window->findChild<CUIVideoShowMainWidget*>()->BuyHost();
        // the camera strip offers the cameras of the device list
        ASSERT_TRUE(WaitFor([] { return CVQUserInfoMgr::GetInstance()->IsDeviceExist(kLivingRoom); }, 20000));
    }
    void TearDown() override {
        // The null check covers a SetUp that stopped at an assertion before pane was set; page 0
        // takes the pane off the purchase page before the suite's own teardown.
        if (pane) pane->SetPage(0);
        ProgramWindowSuite::TearDown();
    }
    void Shot(const QString& name) {
        // Shot("3_order") saves the window's picture as cloudbuy_3_order.png under the suite's
        // picture folder; a failed save only marks the test failed.
        EXPECT_TRUE(ScreenShot(window).save(omdtest::E2EShotPath("cloudbuy_" + name + ".png")));
    }
    CUICloudStorageBuy* Buy() { return host->BuyWidget(); }
    // Polls for up to 15000 ms. Buy() is checked for null first because the widget may not exist
    // yet when the wait starts.
    bool WaitPage(int page) {
        return WaitFor([&] { return Buy() && Buy()->CurrentPage() == page; }, 15000);
    }
    template <class Tile>
    QList<Tile*> Tiles(CCloudStorageBuyScrollLeftRight* strip) {
        // Only direct children of the strip's content widget count, so widgets nested inside a
        // tile are not taken for tiles.
        return strip->GetContentWidget()->findChildren<Tile*>(QString(), Qt::FindDirectChildrenOnly);
    }
    // Camera ids in the strip's order, as the tiles' device infos give them.
    QStringList Cameras() {
        QStringList ids;
        for (auto* t : Tiles<CUICloudStorageBuyProductsDeviceItem>(Buy()->ProductsPage()->DeviceStrip()))
            ids << t->GetDeviceInfo().uid;
        return ids;
    }
    // Counts the simulator's logged requests to path since the last ClearLog or Reset.
    int Requests(const char* path) { return sims_->cloud.RequestsTo(path).size(); }

    IUIVQVideoShowMain* pane = nullptr;
    CUICloudStorageBuyMain* host = nullptr;
};

TEST_F(BuyWindowE2E, OpenedFromTheShopAndFromACameraShowsPlansAndAChoiceLeadsToTheOrder) {
    // the shop entry: the pane's purchase page, no camera
    sims_->cloud.ClearLog();
    pane->SetPage(IUIVQVideoShowMain::PageCloudBuy);
    ASSERT_NE(Buy(), nullptr);
    // Right after the page opens, before any reply, the window shows its loading page.
    EXPECT_EQ(Buy()->CurrentPage(), CUICloudStorageBuy::PageLoading);
    ASSERT_TRUE(WaitPage(CUICloudStorageBuy::PageProducts));
    // Exactly one products request and one stats request for this visit; ClearLog above makes the
    // counts start here.
    EXPECT_EQ(Requests("v5/orderpayment/products"), 1);
    EXPECT_EQ(Requests("v5/cloud/stats"), 1);
    CUICloudStorageBuyProducts* products = Buy()->ProductsPage();
    ASSERT_TRUE(products->isVisible());
    // the demo account's own cameras in id order (the shared one is not offered)
    const QStringList cameras = Cameras();
    ASSERT_FALSE(cameras.isEmpty());
    EXPECT_EQ(cameras.first(), kFrontDoor);
    // The shared camera on the demo account is not offered.
    EXPECT_FALSE(cameras.contains("DEMOIOTC00000002YZAB"));
    QStringList days, prices;
    for (auto* t : Tiles<CUICloudStorageBuyProductsDayItem>(products->DayStrip())) days << QString::number(t->GetDays());
    for (auto* t : Tiles<CUICloudStorageBuyProductsPriceItem>(products->PriceStrip()))
        prices << t->findChild<QLabel*>("label_price")->text();
    // Before any choice the day strip offers 7 and 30 days, and the price strip shows three
    // prices.
    EXPECT_EQ(days, QStringList({"7", "30"}));
    EXPECT_EQ(prices, QStringList({"15.00", "40.00", "150.00"}));
    EXPECT_TRUE(products->findChild<QLabel*>("label_ProductServiceTime")->text().startsWith("当前购买服务起止时间:"));
    Shot("1_shop_products");

    // from a camera: the pane's purchase page again, then the camera
    pane->SetPage(IUIVQVideoShowMain::PageCloudBuy);
    // Opening from a camera is the same page change followed by SetDevice on the purchase
    // interface; that camera then leads the strip and is selected.
    IUICloudStorageBuy* buy = QueryInterface<IUICloudStorageBuy>(GetInterfaceMgr());
    ASSERT_NE(buy, nullptr);
    buy->SetDevice(kLivingRoom);
    ASSERT_TRUE(WaitPage(CUICloudStorageBuy::PageProducts));
    products = Buy()->ProductsPage();
    EXPECT_EQ(Cameras().first(), kLivingRoom);
    EXPECT_EQ(products->SelectedDeviceItem()->GetDeviceInfo().uid, kLivingRoom);

    // 30 days, 12 months, agreement, next step
    QTest::mouseClick(Tiles<CUICloudStorageBuyProductsDayItem>(products->DayStrip())[1], Qt::LeftButton);
    auto durations = Tiles<CUICloudStorageBuyProductsPriceItem>(products->PriceStrip());
    // Choosing 30 days rebuilds the price strip with two durations; the second is 12 months.
    ASSERT_EQ(durations.size(), 2);
    QTest::mouseClick(durations[1], Qt::LeftButton);
    EXPECT_EQ(products->SelectedPriceItem()->GetMonths(), 12);
    auto* next = products->findChild<QPushButton*>("pushButton_pay");
    // The next button stays disabled until the agreement box is ticked; the click lands at (5, 5)
    // within the box.
    EXPECT_FALSE(next->isEnabled());
    QTest::mouseClick(products->findChild<QCheckBox*>("checkBox"), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    ASSERT_TRUE(next->isEnabled());
    Shot("2_camera_choice");
    QTest::mouseClick(next, Qt::LeftButton);
    ASSERT_TRUE(WaitPage(CUICloudStorageBuy::PageOrderConfirm));
    const QJsonArray generated = sims_->cloud.RequestsTo("v5/orderpayment/order/generate");
    ASSERT_EQ(generated.size(), 1);
    // The simulator logged one order request with verdict "ok", and the confirm page then asked
    // for coupons once.
    EXPECT_EQ(generated[0].toObject().value("verdict").toString(), "ok");
    EXPECT_EQ(Requests("v5/cloudstoragecharge/coupon"), 1);
    CUICloudStorageBuyProductConfirm* confirm = Buy()->OrderConfirmPage();
    EXPECT_EQ(confirm->GetDeviceId(), kLivingRoom);
    // The product the simulator lists for 30 days and 12 months.
    EXPECT_EQ(confirm->GetProduct().product_id, "202");
    EXPECT_FALSE(confirm->GetOrder().order_code.isEmpty());
    EXPECT_EQ(confirm->GetOrder().uid, kLivingRoom);
    Shot("3_order");
}

TEST_F(BuyWindowE2E, HeldBackRepliesArriveLateAndChangeNothing) {
    // the first window's products reply is held back; the window is left and opened again
    sims_->cloud.ClearLog();
    // The first products request is delayed by 1500 ms, once.
    const int heldProducts =
        sims_->cloud.AddFault({{"path", "v5/orderpayment/products"}, {"kind", "delay"}, {"delayMs", 1500}, {"times", 1}});
    pane->SetPage(IUIVQVideoShowMain::PageCloudBuy);
    // The second visit starts only once the first visit's request is being held at the simulator,
    // so its reply is certain to arrive late.
    ASSERT_TRUE(WaitFor([&] { return sims_->cloud.FaultTaken(heldProducts); }));  // held back at the simulator
    pane->SetPage(IUIVQVideoShowMain::PageCloudBuy);
    ASSERT_TRUE(WaitPage(CUICloudStorageBuy::PageProducts));
    // Both products requests were answered with status 200, so the late reply did reach the
    // program.
    ASSERT_TRUE(WaitFor([&] {
        const QJsonArray all = sims_->cloud.RequestsTo("v5/orderpayment/products");
        return all.size() == 2 && all[0].toObject().value("status").toInt() == 200 &&
               all[1].toObject().value("status").toInt() == 200;
    }));
    ASSERT_TRUE(omdtest::WaitForCloudReplies());
    // Stats is asked once in all: a second request would mean the late products reply was taken
    // for the new visit's.
    EXPECT_EQ(Requests("v5/cloud/stats"), 1) << "the late reply passed for the new window's";
    EXPECT_EQ(Buy()->CurrentPage(), CUICloudStorageBuy::PageProducts);

    // two orders in flight: the first one's reply comes after the second one's
    const int heldOrder = sims_->cloud.AddFault(
        {{"path", "v5/orderpayment/order/generate"}, {"kind", "delay"}, {"delayMs", 1500}, {"times", 1}});
    // The first order, delayed by the fault, is answered after the second one for the other camera
    // with 7 days and 3 months.
    Buy()->GenerateOrder(kFrontDoor, 7, 1);
    ASSERT_TRUE(WaitFor([&] { return sims_->cloud.FaultTaken(heldOrder); }));
    Buy()->GenerateOrder(kLivingRoom, 7, 3);
    ASSERT_TRUE(WaitPage(CUICloudStorageBuy::PageOrderConfirm));
    ASSERT_TRUE(WaitFor([&] {
        const QJsonArray all = sims_->cloud.RequestsTo("v5/orderpayment/order/generate");
        return all.size() == 2 && all[0].toObject().value("status").toInt() == 200 &&
               all[1].toObject().value("status").toInt() == 200;
    }));
    ASSERT_TRUE(omdtest::WaitForCloudReplies());
    // Only one reply led on to the coupon request, and the confirm page keeps the newer order's
    // camera and product.
    EXPECT_EQ(Requests("v5/cloudstoragecharge/coupon"), 1);
    EXPECT_EQ(Buy()->CurrentPage(), CUICloudStorageBuy::PageOrderConfirm);
    EXPECT_EQ(Buy()->OrderConfirmPage()->GetDeviceId(), kLivingRoom);
    EXPECT_EQ(Buy()->OrderConfirmPage()->GetOrder().uid, kLivingRoom);
    EXPECT_EQ(Buy()->OrderConfirmPage()->GetProduct().product_id, "102");
}

TEST_F(BuyWindowE2E, FailuresShowLoadFailOrGoBackWithTheirMessage) {
    // Stats answers once with an error code; the visit ends on the load-fail page with its label.
    sims_->cloud.AddFault({{"path", "v5/cloud/stats"}, {"kind", "code"}, {"code", "20105"}, {"times", 1}});
    pane->SetPage(IUIVQVideoShowMain::PageCloudBuy);
    ASSERT_TRUE(WaitPage(CUICloudStorageBuy::PageLoadFail));
    EXPECT_EQ(Buy()->findChild<QWidget*>("page_loadfail")->findChild<QLabel*>("label")->text(), "加载失败");
    Shot("4_load_fail");

    // The fault was used up, so the new visit reaches the products page.
    pane->SetPage(IUIVQVideoShowMain::PageCloudBuy);  // a new visit starts over
    ASSERT_TRUE(WaitPage(CUICloudStorageBuy::PageProducts));
    sims_->cloud.AddFault({{"path", "v5/orderpayment/order/generate"}, {"kind", "code"}, {"code", "51001"}, {"times", 1}});
    QString message;
    // The handler is registered before GenerateOrder so that it is in place when the error dialog
    // opens. It reads the message, saves a picture and closes the dialog with OK.
    omdtest::WhenModal<CVQCommonShowDlg>([&](CVQCommonShowDlg* dlg) {
        message = dlg->findChild<QLabel*>("label")->text();
        Shot("5_order_failed");
        QTest::mouseClick(dlg->findChild<QPushButton*>("pushButton_OK"), Qt::LeftButton);
    });
    Buy()->GenerateOrder(kFrontDoor, 7, 1);
    // The message is set from inside the modal handler, so the test waits for it rather than
    // reading the dialog afterwards.
    ASSERT_TRUE(WaitFor([&] { return !message.isEmpty(); }, 15000));
    EXPECT_EQ(message, "生成订单失败");
    // After the failure the window stays on the products page.
    EXPECT_EQ(Buy()->CurrentPage(), CUICloudStorageBuy::PageProducts);
}

}  // namespace

static omdtest::TestMainSetup g_main([](omdtest::TestMainOptions& o) {
    // The dummy audio driver is set before the application is created.
    o.beforeApp = [](const QString&) { qputenv("SDL_AUDIODRIVER", "dummy"); };
    // Installed after it, so the pages show the Chinese texts the tests compare.
    o.afterApp = [] { InstallChineseTranslators(); };
});
