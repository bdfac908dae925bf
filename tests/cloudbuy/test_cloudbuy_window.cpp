// The purchase window's pages and its stale-reply guard, with the purchase requests recorded
// and the results delivered by the test in any order: opening, the purchase road from product
// to paid order, the redemption road, every failure with its page and message, the usage
// events (received by the cloud simulator as the analytics service) and the loading dots.
#include "BuyWindowTestSupport.h"

#include "app/region/LocationLanguage.h"
#include "cloudbuy/charge/UICloudStorageBuyChargeUse.h"
#include "cloudbuy/charge/UICloudStorageBuyChargeUseSuccess.h"
#include "cloudbuy/logic/LogicCloudStorageBuy.h"
#include "cloudbuy/order/UICloudStorageBuyProductConfirm.h"
#include "cloudbuy/order/UICloudStorageBuySuccess.h"
#include "cloudbuy/products/UICloudStorageBuyProducts.h"
#include "cloudbuy/widgets/UICloudStorageBuyProductsItems.h"
#include "cloudbuy/window/UICloudStorageBuy.h"
#include "services/http/CloudRequest.h"
#include "services/session/AcceptedPinCodes.h"
#include "services/session/VQUserInfoMgr.h"
#include "shell/interface/ILogicCloudStorageBuyHttp.h"
#include "tests/support/CloudIdle.h"
#include "tests/support/CloudSimSuite.h"
#include "tests/support/DemoAccount.h"
#include "tests/support/HttpGet.h"
#include "tests/support/TestMain.h"
#include "tests/support/WaitFor.h"
#include "tests/support/WhenModal.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPushButton>
#include <QStackedWidget>

#include <functional>
#include <vector>

// Drives the cloud-storage purchase window through its pages with two fixtures. The first
// registers a recorder in place of the purchase requests and feeds every result by hand, so
// serials and arrival order are up to the test. The second registers the real request logic
// against the cloud simulator and arms one-shot or delayed faults for each table row. Both
// fixtures open the window by choosing pane page 4, release it with page 0 and flush deferred
// deletes, and point the analytics base URL at the simulator so usage events can be counted. The
// test-main setup keeps its options unchanged.
static omdtest::TestMainSetup g_main([](omdtest::TestMainOptions&) {});

namespace {

// The session's device list: these cameras, named "Camera <id>".
void SetSessionCameras(std::initializer_list<const char*> uids) {
    // Keyed by uid, so a uid given twice leaves one entry; each name is built from its uid, e.g.
    // "CAM-A" becomes "Camera CAM-A".
    DeviceInfoMap devices;
    for (const char* uid : uids) {
        STRU_DEVICE_INFO d;
        d.uid = uid;
        d.name = QString("Camera %1").arg(uid);
        devices[d.uid] = d;
    }
    // Pending devices are cleared first so nothing staged earlier is committed with these; the
    // commit then makes them the session's device list.
    CVQUserInfoMgr::GetInstance()->ClearPendingDevices();
    CVQUserInfoMgr::GetInstance()->AddPendingDevices(devices);
    CVQUserInfoMgr::GetInstance()->CommitPendingDevices();
}

using Buy = CUICloudStorageBuy;

// Every request as text, with its serial last.
class RecordingBuyHttp : public ILogicCloudStorageBuyHttp {
public:
    // Request texts in send order; tests clear it so they count only the requests that follow.
    QStringList sent;
    void SendV5CloudDevices() override { sent << "devices"; }
    // Example: target 1 and serial 7 give "stats 1 #7", the form the opening test matches with
    // startsWith("stats 1 #").
    void SendV5CloudStatsAll(int target, int serial) override { sent << QString("stats %1 #%2").arg(target).arg(serial); }
    void SendV5OrderpaymentProducts(int serial) override { sent << QString("products #%1").arg(serial); }
    void SendV5OrderpaymentOrderGenerate(const QString& id, const QString& code, int product, int mode,
                                         int serial) override {
        // The code is quoted so an empty one still shows, as in "generate CAM-A '' 101 mode0 #5".
        // The product is an int, so a redemption reads " 0 mode1".
        sent << QString("generate %1 '%2' %3 mode%4 #%5").arg(id, code).arg(product).arg(mode).arg(serial);
    }
    void SendV5CloudStorageChargeCoupon(int serial) override { sent << QString("coupon #%1").arg(serial); }
    void SendV5CloudStorageChargeCheckCharge(const QString& id, const QString& code, int serial) override {
        sent << QString("check %1 %2 #%3").arg(id, code).arg(serial);
    }
    void SendV5OrderpaymentOrders(int serial) override { sent << QString("orders #%1").arg(serial); }
    // The serial the last request carried.
    int LastSerial() const { return sent.last().section('#', -1).toInt(); }
};

// Builds a plan as the window's lookups see it: days go to product_subtype and months to
// service_time, both as text, while price and discount stay ints.
STRU_CLOUDSTORAGEBUY_PRODUCT Product(int id, int days, int months, int price, int discount = 0) {
    STRU_CLOUDSTORAGEBUY_PRODUCT p;
    p.product_id = QString::number(id);
    p.product_subtype = QString::number(days);
    p.service_time = QString::number(months);
    p.product_price = price;
    p.discount = discount;
    return p;
}

// Plans are keyed by days, then months. 7/1 is product 101, 7/3 is 102 and 30/12 is 202, so the
// requests 7/2 and 14/1 used later match nothing.
CloudStorageBuyProductMap Plans() {
    CloudStorageBuyProductMap plans;
    plans[7][1] = Product(101, 7, 1, 1500);
    plans[7][3] = Product(102, 7, 3, 4000, 500);
    plans[30][12] = Product(202, 30, 12, 28000, 6000);
    return plans;
}

// An order reply with a fixed final price of 1500 for any code and camera.
STRU_CLOUDSTORAGEBUY_ORDER_RESULT Order(const QString& code, const QString& uid) {
    STRU_CLOUDSTORAGEBUY_ORDER_RESULT order;
    order.order_code = code;
    order.uid = uid;
    order.final_price = 1500;
    return order;
}

// Looks texts up in the window's translation context, so expected messages match whatever language
// is loaded.
QString Tr(const char* key) { return QCoreApplication::translate("CUICloudStorageBuy", key); }

// Fixture whose purchase requests land in RecordingBuyHttp, so each test picks the serial, order
// and content of every reply. The window is reached through BuyMainWindow, and every message box
// it raises is answered and recorded by MessageAnswerer as text and button joined by '|'.
class BuyWindowTest : public CloudSimSuite {
protected:
    void SetUp() override {
        CloudSimSuite::SetUp();
        // Analytics events go to the simulator so Events can read them back.
        LogBaseUrl.set(sim_->BaseUrl());
        // The window reaches its requests through this registration, so no purchase request leaves
        // the process in this fixture.
        main_.Add<ILogicCloudStorageBuyHttp>(&http_);
        // Two session cameras; tests choose among them by uid.
        SetSessionCameras({"CAM-A", "CAM-B"});
    }
    void TearDown() override {
        // Page 0 releases the window, and flushing deferred deletes destroys it before the session
        // data below is cleared.
        main_.pane.SetPage(0);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // the analytics requests of this test reach the simulator before the next test resets it
        // (their sender gives no sign of it)
        omdtest::Pump(50);
        CVQUserInfoMgr::GetInstance()->ClearDevices();
        // Cleared because the redemption test sets PIN codes.
        CAcceptedPinCodes::Clear();
        LogBaseUrl.reset();
    }

    // Opens the purchase page and answers products and service periods.
    Buy* Open() {
        // Choosing pane page 4 creates the window, which sends the products request.
        main_.pane.SetPage(4);
        Buy* w = main_.Window();
        // Each answer carries the serial of the request just recorded: the products answer
        // triggers the stats request, whose serial LastSerial then returns.
        w->OnProductsResult(true, Plans(), http_.LastSerial());
        w->OnCloudStatsResult(true, {}, http_.LastSerial());
        // Cleared so each test sees only the requests its own steps send.
        http_.sent.clear();
        return w;
    }
    // The data texts of the analytics requests that arrived, once count of them have.
    static QString Events(int count) {
        // If fewer than count requests arrive within WaitFor's limit, the expectation fails, but
        // the texts that did arrive are still collected.
        EXPECT_TRUE(omdtest::WaitFor([count] { return sim_->RequestsTo("info.gif").size() >= count; }));
        omdtest::Pump(50);  // checks that no further event arrives in this time
        QStringList texts;
        // The "items" of each request body hold [key, value] pairs; only the value of each "data"
        // pair is kept.
        for (const QJsonValue& entry : sim_->RequestsTo("info.gif"))
            for (const QJsonValue& pair : entry.toObject().value("items").toArray())
                if (pair.toArray().at(0).toString() == "data") texts << pair.toArray().at(1).toString();
        // Sorting makes the result independent of the order in which the events arrived.
        texts.sort();
        return texts.join('\n');
    }

    // Declared before main_, so it outlives the window that calls it.
    RecordingBuyHttp http_;
    BuyMainWindow main_;
    // Answers every message box the window raises and records it; its cancel flag decides whether
    // a confirmation is accepted.
    MessageAnswerer answers_;
};

TEST_F(BuyWindowTest, OpeningAsksForPlansThenServicePeriodsAndShowsTheProductPageAfterBoth) {
    // Interface 22 is looked up through the main window. It is null until pane page 4 builds the
    // window, and null again once the page is left.
    EXPECT_EQ(main_.GetInterface(22), nullptr);
    main_.pane.SetPage(4);
    Buy* w = main_.Window();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(main_.GetInterface(22), static_cast<IUICloudStorageBuy*>(w));
    ASSERT_EQ(http_.sent.size(), 1);
    EXPECT_TRUE(http_.sent[0].startsWith("products #"));
    EXPECT_EQ(w->CurrentPage(), Buy::PageLoading);
    w->SetDevice("CAM-B");  // the camera comes after the request: it only decides the preselection
    EXPECT_EQ(http_.sent.size(), 1);

    // The products answer sends the stats request but keeps the loading page; only the stats
    // answer leaves it.
    w->OnProductsResult(true, Plans(), http_.LastSerial());
    ASSERT_EQ(http_.sent.size(), 2);
    EXPECT_TRUE(http_.sent[1].startsWith("stats 1 #"));
    EXPECT_EQ(w->CurrentPage(), Buy::PageLoading);
    w->OnCloudStatsResult(true, {}, http_.LastSerial());
    EXPECT_EQ(w->CurrentPage(), Buy::PageProducts);
    // The camera given to SetDevice is preselected; the plan preselection is 7 days and 1 month,
    // which is product 101 in Plans.
    ASSERT_NE(w->ProductsPage()->SelectedDeviceItem(), nullptr);
    EXPECT_EQ(w->ProductsPage()->SelectedDeviceItem()->GetDeviceInfo().uid, "CAM-B");
    EXPECT_EQ(w->ProductsPage()->SelectedDayItem()->GetDays(), 7);
    EXPECT_EQ(w->ProductsPage()->SelectedPriceItem()->GetMonths(), 1);
    // A normal opening raises no message box.
    EXPECT_TRUE(answers_.messages.isEmpty());

    // leaving the page releases the window at once for the lookup
    main_.pane.SetPage(0);
    EXPECT_EQ(main_.GetInterface(22), nullptr);
}

TEST_F(BuyWindowTest, PlansOrServicePeriodsNotDeliveredShowLoadFailWithoutMessage) {
    struct Case {
        bool productsOk, statsOk;
        int requests;
    } cases[] = {{false, true, 1}, {true, false, 2}};
    // A products failure leaves 1 request, because the stats request is only sent after products
    // arrive; a stats failure leaves 2.
    for (const Case& c : cases) {
        http_.sent.clear();
        main_.pane.SetPage(4);
        Buy* w = main_.Window();
        // A failed products answer carries an empty map, with the serial of the products request.
        w->OnProductsResult(c.productsOk, c.productsOk ? Plans() : CloudStorageBuyProductMap(), http_.LastSerial());
        if (c.productsOk) w->OnCloudStatsResult(false, {}, http_.LastSerial());
        EXPECT_EQ(w->CurrentPage(), Buy::PageLoadFail) << c.productsOk;
        EXPECT_EQ(http_.sent.size(), c.requests);
        // Released each round so the next SetPage(4) builds another window.
        main_.pane.SetPage(0);
    }
    // Load failures show their page without any message box.
    EXPECT_TRUE(answers_.messages.isEmpty());
}

TEST_F(BuyWindowTest, OnlyTheNewestRequestOfEachKindIsActedOnWhateverTheOrderOfArrival) {
    Buy* w = Open();
    w->GenerateOrder("CAM-A", 7, 1);
    // Serials are read right after each send; distinct serials are what let the window tell the
    // two generate requests apart.
    const int first = http_.LastSerial();
    w->GenerateOrder("CAM-B", 7, 3);
    const int second = http_.LastSerial();
    EXPECT_NE(first, second);
    // Plan 7/1 maps to product 101 and 7/3 to 102; both orders use mode 0 and an empty code.
    EXPECT_EQ(http_.sent, QStringList({QString("generate CAM-A '' 101 mode0 #%1").arg(first),
                                       QString("generate CAM-B '' 102 mode0 #%1").arg(second)}));
    // the newer reply first, then the older one
    w->OnOrderGenerateResult(20000, Order("ORDER-B", "CAM-B"), 0, "CAM-B", second);
    // The newer reply is taken: it sends the coupon request, the third request.
    ASSERT_EQ(http_.sent.size(), 3);
    const int coupons = http_.LastSerial();
    // A success and then a failure with the older serial are both dropped: no coupon request and
    // no page change follows.
    w->OnOrderGenerateResult(20000, Order("ORDER-A", "CAM-A"), 0, "CAM-A", first);
    w->OnOrderGenerateResult(51010, {}, 0, "CAM-A", first);
    EXPECT_EQ(http_.sent.size(), 3);  // no second coupon request
    EXPECT_EQ(w->CurrentPage(), Buy::PageLoading);
    // The confirmation page keeps the order, camera and product of the newer request.
    EXPECT_EQ(w->OrderConfirmPage()->GetOrder().order_code, "ORDER-B");
    EXPECT_EQ(w->OrderConfirmPage()->GetDeviceId(), "CAM-B");
    EXPECT_EQ(w->OrderConfirmPage()->GetProduct().product_id, "102");
    // results of kinds never asked for, or with a wrong serial, change nothing
    w->OnCouponResult(true, {}, coupons + 1000);
    w->OnOrdersResult(true, {}, coupons);
    w->OnCheckChargeResult(51016, {}, coupons);
    w->OnProductsResult(false, {}, coupons);
    EXPECT_EQ(w->CurrentPage(), Buy::PageLoading);
    // Only the coupon answer with the coupon request's own serial moves the window on.
    w->OnCouponResult(true, {}, coupons);
    EXPECT_EQ(w->CurrentPage(), Buy::PageOrderConfirm);
    EXPECT_TRUE(answers_.messages.isEmpty());
}

TEST_F(BuyWindowTest, AReplyToAReleasedWindowNeverPassesForOneOfTheNextWindow) {
    main_.pane.SetPage(4);
    const int old = http_.LastSerial();
    main_.pane.SetPage(4);  // chosen again before the reply: a fresh window
    Buy* w = main_.Window();
    const int fresh = http_.LastSerial();
    EXPECT_NE(old, fresh);
    // RequestSerial exposes the serial the window keeps for each kind; the products slot holds the
    // new window's serial.
    EXPECT_EQ(w->RequestSerial(Buy::kTagProducts), fresh);
    w->OnProductsResult(false, {}, old);  // the first window's late reply
    EXPECT_EQ(w->CurrentPage(), Buy::PageLoading);
    w->OnProductsResult(true, Plans(), fresh);
    // Three requests: the two windows' products requests and the new window's stats request.
    ASSERT_EQ(http_.sent.size(), 3);
    const int stats = http_.LastSerial();
    // Even a successful old reply that arrives after the fresh one sends nothing.
    w->OnProductsResult(true, {}, old);
    EXPECT_EQ(http_.sent.size(), 3);  // no second service-period request
    w->OnCloudStatsResult(true, {}, stats);
    EXPECT_EQ(w->CurrentPage(), Buy::PageProducts);
}

TEST_F(BuyWindowTest, PurchaseRoadFromProductToPaidOrder) {
    Buy* w = Open();
    w->GenerateOrder("CAM-A", 7, 2);  // no such duration
    w->GenerateOrder("CAM-A", 14, 1);  // no such plan
    // Neither unknown plan sends a request or leaves the product page.
    EXPECT_TRUE(http_.sent.isEmpty());
    EXPECT_EQ(w->CurrentPage(), Buy::PageProducts);

    // the product page's next step, once the agreement is ticked
    w->ProductsPage()->findChild<QAbstractButton*>("checkBox")->click();
    w->ProductsPage()->findChild<QAbstractButton*>("pushButton_pay")->click();
    ASSERT_EQ(http_.sent.size(), 1);
    // The preselected camera and plan give CAM-A and product 101, with mode 0 and no code.
    EXPECT_TRUE(http_.sent[0].startsWith("generate CAM-A '' 101 mode0 #"));
    EXPECT_EQ(w->CurrentPage(), Buy::PageLoading);
    // The confirmation page already holds the product while the order is being generated.
    EXPECT_EQ(w->OrderConfirmPage()->GetProduct().product_id, "101");

    // A reply with 20000 and mode 0 keeps the loading page and requests coupons.
    w->OnOrderGenerateResult(20000, Order("ORDER-1", "CAM-A"), 0, "CAM-A", http_.LastSerial());
    EXPECT_EQ(w->CurrentPage(), Buy::PageLoading);
    ASSERT_TRUE(http_.sent.last().startsWith("coupon #"));
    // One coupon entry shows that the list of a failed answer is not taken over.
    CloudStorageBuyCouponList coupons(1);
    w->OnCouponResult(false, coupons, http_.LastSerial());  // a failure hands on no coupon
    EXPECT_EQ(w->CurrentPage(), Buy::PageOrderConfirm);
    EXPECT_TRUE(w->OrderConfirmPage()->GetCoupons().empty());

    // Only the generated order's code with status 2 reaches the success page. A failed query,
    // status 1, or status 2 under another code each keep the confirmation page and raise the
    // listed message.
    struct Case {
        bool ok;
        int status;
        const char* code;
        int page;
        QString message;
    } cases[] = {
        {false, 0, "ORDER-1", Buy::PageOrderConfirm, Tr("lang_keyword_cloudstoragebuysendhttpfail") + "|OK"},
        {true, 1, "ORDER-1", Buy::PageOrderConfirm,
         Tr("lang_keyword_cloudstoragebuyresultunkown") + "|" + Tr("lang_keyword_cloudstoragebuypayfail")},
        {true, 2, "ORDER-9", Buy::PageOrderConfirm,
         Tr("lang_keyword_cloudstoragebuyresultunkown") + "|" + Tr("lang_keyword_cloudstoragebuypayfail")},
        {true, 2, "ORDER-1", Buy::PageBuySuccess, QString()},
    };
    for (const Case& c : cases) {
        answers_.messages.clear();
        w->QueryOrders();
        EXPECT_EQ(w->CurrentPage(), Buy::PageLoading);
        ASSERT_TRUE(http_.sent.last().startsWith("orders #"));
        CloudStorageBuyOrderMap orders;
        // The map is keyed by order code; in the ORDER-9 case the generated order is absent, so
        // status 2 does not count.
        orders[c.code].order_code = c.code;
        orders[c.code].uid = "CAM-A";
        orders[c.code].status = c.status;
        w->OnOrdersResult(c.ok, orders, http_.LastSerial());
        EXPECT_EQ(w->CurrentPage(), c.page) << c.status << c.code;
        EXPECT_EQ(answers_.messages, c.message.isEmpty() ? QStringList() : QStringList(c.message)) << c.code;
    }
    // The success page holds the generated order.
    EXPECT_EQ(w->BuySuccessPage()->GetOrder().order_code, "ORDER-1");
    // Success refreshes the device-list entry of the paid camera, exactly once over all four
    // queries.
    EXPECT_EQ(main_.list.refreshed, QStringList({"CAM-A"}));
    // Four queries yield three pay-result events, two of them false, so one of the queries leaves
    // no such event.
    const QString events = Events(3);
    EXPECT_EQ(events.count("\"c\":\"CloudStorageBuyPayResult\""), 3) << events.toStdString();
    EXPECT_EQ(events.count("\"result\":\"false\""), 2) << events.toStdString();
}

TEST_F(BuyWindowTest, FailedOrdersGoBackWithTheirMessage) {
    struct Case {
        int code, mode, page;
        const char* message;
        QStringList events;
    } cases[] = {
        {51010, 0, Buy::PageProducts, "lang_keyword_cloudstoragebuyhasorder", {"CloudStorageBuyOrderFailHaveOne"}},
        {51010, 1, Buy::PageProducts, "lang_keyword_cloudstoragebuyhasorder",
         {"CloudStorageBuyOrderFailHaveOne", "Convert-51010"}},
        {51001, 0, Buy::PageProducts, "lang_keyword_cloudstoragebuycreateorderfail", {}},
        {-1, 0, Buy::PageProducts, "lang_keyword_cloudstoragebuycreateorderfail", {}},
        {51016, 1, Buy::PageChargeConvert, "lang_keyword_cloudstoragebuychargeconvertcodeinvalid",
         {"Convert-51016", "CloudStorageBuyShowChargePage"}},
        {-1, 1, Buy::PageChargeConvert, "lang_keyword_cloudstoragebuycreateorderfail",
         {"Convert--1", "CloudStorageBuyShowChargePage"}},
    };
    Buy* w = Open();
    // A running total, because events of earlier cases stay in the simulator's log.
    int expectedEvents = 0;
    for (const Case& c : cases) {
        answers_.messages.clear();
        // Each round generates an order for plan 7/1 and fails it with the case's code and mode.
        w->GenerateOrder("CAM-A", 7, 1);
        w->OnOrderGenerateResult(c.code, {}, c.mode, "CAM-A", http_.LastSerial());
        // Mode 1 failures return to the service-code page, except 51010, which returns to the
        // product page as in mode 0.
        EXPECT_EQ(w->CurrentPage(), c.page) << c.code << " mode " << c.mode;
        EXPECT_EQ(answers_.messages, QStringList(Tr(c.message) + "|OK")) << c.code;
        expectedEvents += c.events.size();
        // Waiting for the running total keeps a slow event of one case from being counted for the
        // next.
        const QString events = Events(expectedEvents);
        for (const QString& e : c.events) EXPECT_TRUE(events.contains(e)) << e.toStdString();
    }
    // An exact total: no case sends events beyond its listed ones.
    EXPECT_EQ(sim_->RequestsTo("info.gif").size(), expectedEvents);
}

TEST_F(BuyWindowTest, ServiceCodeCheckConfirmationAndRedemption) {
    Buy* w = Open();
    // The product page's service-code button switches straight to the service-code page.
    w->ProductsPage()->findChild<QAbstractButton*>("pushButton_charge")->click();
    EXPECT_EQ(w->CurrentPage(), Buy::PageChargeConvert);

    // a refused and a failed check stay on the service-code page with their message
    w->CheckServiceCode("CAM-A", "111111111111111111");
    EXPECT_EQ(w->CurrentPage(), Buy::PageLoading);
    // The check request carries the camera and the code as typed.
    EXPECT_EQ(http_.sent.last(), QString("check CAM-A 111111111111111111 #%1").arg(http_.LastSerial()));
    // 51016 reads as an invalid code and -1 as a failed state query; each keeps the page and
    // raises its own message.
    w->OnCheckChargeResult(51016, {}, http_.LastSerial());
    EXPECT_EQ(w->CurrentPage(), Buy::PageChargeConvert);
    w->CheckServiceCode("CAM-A", "111111111111111111");
    w->OnCheckChargeResult(-1, {}, http_.LastSerial());
    EXPECT_EQ(answers_.messages,
              QStringList({Tr("lang_keyword_cloudstoragebuychargeconvertcodeinvalid") + "|OK",
                           Tr("lang_keyword_cloudstoragebuychargeconvertgetstatefail") + "|OK"}));

    // a good code: what it gives, confirmed or not
    STRU_CLOUDSTORAGEBUY_CHARGE_CHECK check;
    // Twelve months of the 7-day plan; the start and end times supply the year, month and day
    // arguments of the period text.
    check.service_time = 12;
    check.product_subtype = 7;
    check.start_time = QDateTime(QDate(2026, 3, 5), QTime(12, 0)).toSecsSinceEpoch();
    check.end_time = QDateTime(QDate(2027, 3, 4), QTime(12, 0)).toSecsSinceEpoch();
    // The confirmation text joins the service description and the period with a newline, through
    // the window's translation context.
    const QString text = QCoreApplication::translate("CUICloudStorageBuy", "%1\n%2")
                             .arg(Tr("lang_keyword_cloudstoragebuyservicedes")
                                      .arg(GetCloudStorageServiceTimeText(12))
                                      .arg(7),
                                  Tr("lang_keyword_cloudstoragebuyservicetimedes")
                                      .arg(2026)
                                      .arg(3)
                                      .arg(5)
                                      .arg(2027)
                                      .arg(3)
                                      .arg(4));
    answers_.messages.clear();
    // Cancelling the confirmation must keep the page and send no generate request.
    answers_.cancel = true;
    w->CheckServiceCode("CAM-A", "123456789012345678");
    const int sentBefore = http_.sent.size();
    w->OnCheckChargeResult(20000, check, http_.LastSerial());
    EXPECT_EQ(w->CurrentPage(), Buy::PageChargeConvert);
    EXPECT_EQ(http_.sent.size(), sentBefore);
    EXPECT_EQ(answers_.messages,
              QStringList(text + "|" + Tr("lang_keyword_cloudstoragebuymakesureuseservicecode")));
    answers_.cancel = false;
    // Accepted this time, so a generate request follows.
    w->CheckServiceCode("CAM-A", "123456789012345678");
    w->OnCheckChargeResult(20000, check, http_.LastSerial());
    EXPECT_EQ(w->CurrentPage(), Buy::PageLoading);
    ASSERT_TRUE(http_.sent.last().startsWith("generate"));
    // A redemption generates with product 0 and mode 1.
    EXPECT_TRUE(http_.sent.last().contains(" 0 mode1 #")) << http_.sent.last().toStdString();

    // redeemed: the popup, then cloud playback of the camera, which asks for its PIN again,
    // and the window goes
    CAcceptedPinCodes::Set("CAM-A", "1234");
    CAcceptedPinCodes::Set("CAM-B", "5678");
    // The guarded pointer becomes null once the window is deleted.
    QPointer<Buy> window = w;
    // Arms a handler that closes the success popup as soon as it opens modally; the reply below
    // raises it.
    omdtest::WhenModal<CUICloudStorageBuyChargeUseSuccess>([](CUICloudStorageBuyChargeUseSuccess* popup) {
        popup->findChild<QPushButton*>("pushButton_close")->click();
    });
    // The redemption's reply, in mode 1.
    w->OnOrderGenerateResult(20000, {}, 1, "CAM-A", http_.LastSerial());
    // Closing the popup with its close button still starts cloud playback, once.
    EXPECT_EQ(main_.cloud.started.size(), 1);
    EXPECT_EQ(CAcceptedPinCodes::Get("CAM-A"), "");
    EXPECT_EQ(CAcceptedPinCodes::Get("CAM-B"), "5678");
    EXPECT_EQ(main_.pane.page, IUIVQVideoShowMain::PageCloudPlayback);
    EXPECT_EQ(main_.GetInterface(22), nullptr);
    // The window goes by deferred deletion, so posted deletes are flushed before the check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());

    // link, refused check, failed check, good check twice, redemption: each shows page 3 again
    const QString events = Events(9);
    // Six of the nine events are service-code page shows.
    EXPECT_EQ(events.count("CloudStorageBuyShowChargePage"), 6) << events.toStdString();
    EXPECT_TRUE(events.contains("check-51016"));
    EXPECT_TRUE(events.contains("check--1"));
    EXPECT_TRUE(events.contains("CloudStorageBuyChargeConvertSuccess"));
}

// The window's transitions with the real purchase requests against the cloud simulator: every
// row of the transition table the simulator can answer, and for each kind of request that a
// window can have twice in flight, an older request whose answer (a refusal or a failure) the
// simulator holds back until the newer one was answered: it changes nothing.
class BuyWindowSimTest : public CloudSimSuite {
protected:
    // Both uids become session cameras, with kOther listed first.
    static constexpr const char* kCamera = "DEMO-TNP-000002-FGHIJ";
    static constexpr const char* kOther = "DEMO-TNP-000001-ABCDE";

    void SetUp() override {
        CloudSimSuite::SetUp();
        // The real logic's purchase requests go to the simulator's API, and analytics go to its
        // base URL.
        ApiBaseUrl.set(sim_->ApiBaseUrl());
        LogBaseUrl.set(sim_->BaseUrl());
        // Signs the demo user in before any request is sent.
        omdtest::SignInDemoUser();
        // The real request logic is registered, so replies reach the window through it from the
        // simulator.
        main_.Add<ILogicCloudStorageBuyHttp>(&logic_);
        SetSessionCameras({kOther, kCamera});
    }
    void TearDown() override {
        main_.pane.SetPage(0);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // the analytics requests of this test reach the simulator before the next test resets it
        // (their sender gives no sign of it)
        omdtest::Pump(100);
        CVQUserInfoMgr::GetInstance()->ClearDevices();
        // The user info set by the sign-in is replaced by a default value.
        CVQUserInfoMgr::GetInstance()->SetVQUserInfo(STRU_VQ_USER_INFO());
        ApiBaseUrl.reset();
        LogBaseUrl.reset();
    }

    // A held-back answer: fault kind (with its "code" or "status") after delayMs, once.
    static QJsonObject Late(const char* path, QJsonObject fault, int delayMs = 1500) {
        // Adds the route, the delay and a count of 1, so only the next matching request is held
        // and answered with the fault.
        fault["path"] = path;
        fault["delayMs"] = delayMs;
        fault["times"] = 1;
        return fault;
    }
    static QJsonObject Once(const char* path, QJsonObject fault) {
        // The same one-shot fault, answered at once.
        fault["path"] = path;
        fault["times"] = 1;
        return fault;
    }
    // The number of requests to that route the simulator has seen during the whole test.
    int Requests(const char* path) const { return sim_->RequestsTo(path).size(); }
    // Waits until the requests the row's faults are for have reached the simulator.
    void FaultsTaken() {
        // Fails the test unless every fault armed for the row was taken within WaitFor's limit.
        ASSERT_TRUE(omdtest::WaitFor([&] {
            for (int id : faultIds_)
                if (!sim_->FaultTaken(id)) return false;
            return true;
        }));
    }
    // The phone pays the order the confirmation page holds, with the amount it shows.
    static QString PayOnPhone(const CUICloudStorageBuyProductConfirm* page) {
        // The amount and order code come from the page, so the payment is for the order that page
        // holds.
        const QUrl url = MakeVQSessionUrl(
            "op/payoneforn", {{"amount", QString::number(page->AmountToPay())},
                              {"subject", "plan", true},
                              {"ordercode", page->GetOrder().order_code},
                              {"timestamp", QString::number(QDateTime::currentMSecsSinceEpoch())}});
        // Returns the reply body; the late-orders row looks in it for "20000".
        return omdtest::GetBody(url);
    }

    // Declared before main_, so it outlives the window that calls it.
    CLogicCloudStorageBuy logic_;
    BuyMainWindow main_;
    MessageAnswerer answers_;
    // IDs returned by AddFault for the current row, cleared at the start of each row.
    std::vector<int> faultIds_;
};

TEST_F(BuyWindowSimTest, TransitionsDrivenByTheSimulatorWithLateAnswersOutOfOrder) {
    const QString confirmUse = "|" + Tr("lang_keyword_cloudstoragebuymakesureuseservicecode");
    auto message = [](const char* key) { return Tr(key) + "|OK"; };
    const QString unpaid = Tr("lang_keyword_cloudstoragebuyresultunkown") + "|" + Tr("lang_keyword_cloudstoragebuypayfail");
    // Set after each row to the window then shown, and used by the checks after the table.
    Buy* w = nullptr;
    // Looked up on each call, because choosing page 4 again replaces the window.
    auto window = [&] { return main_.Window(); };
    // the code typed on the service-code page and redeemed for its chosen camera
    auto redeem = [&](const char* code) {
        // The code goes through the page's line edit and convert button, not straight to
        // CheckServiceCode.
        CUICloudStorageBuyChargeUse* page = window()->ChargeConvertPage();
        page->findChild<QLineEdit*>("lineEdit")->setText(code);
        page->findChild<QPushButton*>("pushButton_convert")->click();
    };

    // One row: the faults armed, what is done, the page the window then shows, the messages
    // it showed on the way (a text ending in confirmUse is the service-code confirmation), and
    // the request whose held-back answer must be in before the row is checked.
    struct Row {
        const char* what;
        QList<QJsonObject> faults;
        std::function<void()> act;
        int page;
        QStringList messages;
        // Route whose request count must reach lateCount before the row is checked; null for rows
        // without a held-back answer.
        const char* lateRoute;
        int lateCount;
    };
    const char* kProducts = "v5/orderpayment/products";
    const char* kStats = "v5/cloud/stats";
    const char* kGenerate = "v5/orderpayment/order/generate";
    const char* kCoupon = "v5/cloudstoragecharge/coupon";
    const char* kCheck = "v5/cloudstoragecharge/checkcharge";
    const char* kOrders = "v5/orderpayment/orders";
    // A refusal by code 20105, shared by the stats fault and the late products and orders faults.
    const QJsonObject refused{{"kind", "code"}, {"code", "20105"}};
    const std::vector<Row> rows = {
        {"plans not delivered", {Once(kProducts, {{"kind", "status"}, {"status", 500}})},
         [&] { main_.pane.SetPage(4); }, Buy::PageLoadFail, {}, nullptr, 0},
        {"service periods not delivered", {Once(kStats, refused)},
         [&] { main_.pane.SetPage(4); }, Buy::PageLoadFail, {}, nullptr, 0},
        {"the first window's refused plans come after the next window's",
         {Late(kProducts, refused)},
         [&] {
             // The first window's products request is held by the simulator.
             main_.pane.SetPage(4);
             FaultsTaken();  // the held-back request is on its way
             // The second window replaces the first; its products and stats requests get normal
             // answers.
             main_.pane.SetPage(4);
             // Preselects kCamera on the product page.
             main_.Window()->SetDevice(kCamera);
         },
         Buy::PageProducts, {}, kProducts, 4},
        {"an order for a plan on sale nowhere", {},
         [&] { window()->GenerateOrder(kCamera, 7, 2); }, Buy::PageProducts, {}, nullptr, 0},
        {"an unfinished order", {Once(kGenerate, {{"kind", "code"}, {"code", "51010"}})},
         [&] { window()->GenerateOrder(kCamera, 7, 12); }, Buy::PageProducts,
         {message("lang_keyword_cloudstoragebuyhasorder")}, nullptr, 0},
        {"an order refused", {Once(kGenerate, {{"kind", "code"}, {"code", "51001"}})},
         [&] { window()->GenerateOrder(kCamera, 7, 12); }, Buy::PageProducts,
         {message("lang_keyword_cloudstoragebuycreateorderfail")}, nullptr, 0},
        {"an order's refusal comes after the next order and its coupons",
         {Late(kGenerate, {{"kind", "code"}, {"code", "51001"}})},
         [&] {
             // An order for kOther, plan 7/1, whose refusal the simulator holds.
             window()->GenerateOrder(kOther, 7, 1);
             FaultsTaken();  // the held-back request is on its way
             // The newer order, for kCamera; its answer leads to coupons and the confirmation
             // page.
             window()->GenerateOrder(kCamera, 7, 12);
         },
         Buy::PageOrderConfirm, {}, kGenerate, 4},
        {"back", {}, [&] { window()->OrderConfirmPage()->findChild<QPushButton*>("pushButton_back")->click(); },
         Buy::PageProducts, {}, nullptr, 0},
        {"coupons not delivered", {Once(kCoupon, {{"kind", "status"}, {"status", 500}})},
         [&] { window()->GenerateOrder(kOther, 7, 1); }, Buy::PageOrderConfirm, {}, nullptr, 0},
        {"orders not delivered", {Once(kOrders, {{"kind", "status"}, {"status", 500}})},
         [&] { window()->QueryOrders(); }, Buy::PageOrderConfirm,
         {message("lang_keyword_cloudstoragebuysendhttpfail")}, nullptr, 0},
        {"the order not paid yet", {}, [&] { window()->QueryOrders(); }, Buy::PageOrderConfirm, {unpaid}, nullptr,
         0},
        {"paid: the failure of the query before comes after the paid order",
         {Late(kOrders, refused)},
         [&] {
             // The first orders query, whose refused answer is held.
             window()->QueryOrders();
             FaultsTaken();  // the held-back request is on its way
             // The order is paid through the session URL before the second query.
             EXPECT_TRUE(PayOnPhone(window()->OrderConfirmPage()).contains("\"20000\""));
             window()->QueryOrders();
         },
         Buy::PageBuySuccess, {}, kOrders, 4},
        {"back from the success page", {},
         [&] { window()->BuySuccessPage()->findChild<QPushButton*>("pushButton_back")->click(); },
         Buy::PageProducts, {}, nullptr, 0},
        {"the service-code link", {}, [&] { window()->ShowPage(3); }, Buy::PageChargeConvert, {}, nullptr, 0},
        {"an unknown code", {}, [&] { redeem("000000000000000000"); },
         Buy::PageChargeConvert, {message("lang_keyword_cloudstoragebuychargeconvertcodeinvalid")}, nullptr, 0},
        {"a check not delivered", {Once(kCheck, {{"kind", "status"}, {"status", 500}})},
         [&] { redeem("123456789012345678"); }, Buy::PageChargeConvert,
         {message("lang_keyword_cloudstoragebuychargeconvertgetstatefail")}, nullptr, 0},
        {"a check's refusal comes after the next check, whose confirmation is cancelled",
         {Late(kCheck, {{"kind", "code"}, {"code", "51016"}})},
         [&] {
             // Cancels the confirmation for the good code below, so no generate request follows
             // it.
             answers_.cancel = true;
             redeem("111111111111111111");
             FaultsTaken();  // the held-back request is on its way
             redeem("123456789012345678");
         },
         Buy::PageChargeConvert, {confirmUse}, kCheck, 4},
        {"a redemption refused", {Once(kGenerate, {{"kind", "code"}, {"code", "51001"}})},
         [&] {
             // From here on, confirmations are accepted, so each good code leads to a generate
             // request.
             answers_.cancel = false;
             redeem("123456789012345678");
         },
         Buy::PageChargeConvert, {confirmUse, message("lang_keyword_cloudstoragebuycreateorderfail")}, nullptr, 0},
        {"a redemption with an unfinished order", {Once(kGenerate, {{"kind", "code"}, {"code", "51010"}})},
         [&] { redeem("123456789012345678"); }, Buy::PageProducts,
         {confirmUse, message("lang_keyword_cloudstoragebuyhasorder")}, nullptr, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        answers_.messages.clear();
        faultIds_.clear();
        for (const QJsonObject& fault : row.faults) {
            // A negative ID means the simulator did not accept the fault.
            faultIds_.push_back(sim_->AddFault(fault));
            ASSERT_GE(faultIds_.back(), 0);
        }
        row.act();
        // Read after act, because a row may have built a new window.
        w = window();
        ASSERT_NE(w, nullptr);
        if (row.lateRoute) {
            // Counts run over the whole test. For example, products reaches 4 with one request in
            // each of the first two rows and two in the late row; generate, orders and check reach
            // 4 in the same way.
            ASSERT_TRUE(omdtest::WaitFor([&] { return Requests(row.lateRoute) >= row.lateCount; }));
        }
        // Waits for both the row's page and the row's number of messages.
        ASSERT_TRUE(omdtest::WaitFor(
            [&] { return w->CurrentPage() == row.page && answers_.messages.size() >= row.messages.size(); }))
            << "page " << w->CurrentPage();
        ASSERT_TRUE(omdtest::WaitForCloudReplies());  // and whatever else comes of the replies
        EXPECT_EQ(w->CurrentPage(), row.page);
        // An exact count catches extra message boxes raised by late replies.
        ASSERT_EQ(answers_.messages.size(), row.messages.size()) << answers_.messages.join('\n').toStdString();
        for (int i = 0; i < row.messages.size(); ++i) {
            // The confirmation text depends on the check's result, so only its ending is compared.
            if (row.messages[i] == confirmUse)
                EXPECT_TRUE(answers_.messages[i].endsWith(confirmUse)) << answers_.messages[i].toStdString();
            else
                EXPECT_EQ(answers_.messages[i], row.messages[i]);
        }
    }
    // what the late answers would have started had they been taken: a second service-period
    // request, a second coupon request, another page
    EXPECT_EQ(Requests(kStats), 2);
    EXPECT_EQ(Requests(kCoupon), 2);
    // The kOther order from the coupons row stayed on the confirmation page through the later
    // rows.
    EXPECT_EQ(w->OrderConfirmPage()->GetDeviceId(), kOther);
    // The paid order is that kOther order, with status 2.
    EXPECT_EQ(w->BuySuccessPage()->GetOrder().uid, kOther);
    EXPECT_EQ(w->BuySuccessPage()->GetOrder().status, 2);

    // redeemed: the popup, then cloud playback of the camera and the window goes
    omdtest::WhenModal<CUICloudStorageBuyChargeUseSuccess>([](CUICloudStorageBuyChargeUseSuccess* popup) {
        // This time the popup is left through its watch button.
        popup->findChild<QPushButton*>("pushButton_towatch")->click();
    });
    answers_.messages.clear();
    // Page 3 is the service-code page.
    w->ShowPage(3);
    redeem("123456789012345678");
    ASSERT_TRUE(omdtest::WaitFor([&] { return main_.pane.page == IUIVQVideoShowMain::PageCloudPlayback; }));
    // Playback starts once, for kCamera, with a second argument of 0.
    EXPECT_EQ(main_.cloud.started, QStringList({QString("%1 0").arg(kCamera)}));
    EXPECT_EQ(main_.GetInterface(22), nullptr);
    ASSERT_EQ(answers_.messages.size(), 1);
    EXPECT_TRUE(answers_.messages[0].endsWith(confirmUse));
    // The simulator's record of the last generate request carries code "20000".
    EXPECT_EQ(sim_->RequestsTo(kGenerate).last().toObject().value("code").toString(), "20000");
}

TEST_F(BuyWindowTest, PageNumbersOutsideTheSixAreIgnored) {
    Buy* w = Open();
    // Values outside 0 to 5 keep the product page.
    for (int page : {6, -1, 100}) {
        w->ShowPage(page);
        EXPECT_EQ(w->CurrentPage(), Buy::PageProducts) << page;
    }
    // Each of the six page numbers is shown as given, in mixed order.
    for (int page : {1, 2, 5, 4, 0}) {
        w->ShowPage(page);
        EXPECT_EQ(w->CurrentPage(), page);
    }
}

TEST_F(BuyWindowTest, LoadingDotsTurnEveryTickWhileTheLoadingPageShows) {
    // The pane host is put inside a shown main window, so the buy window is visible while its dots
    // animate.
    main_.resize(873, 654);
    main_.pane.host.setParent(&main_);
    main_.show();
    main_.pane.SetPage(4);
    Buy* w = main_.Window();
    w->show();
    QWidget* dots[3] = {w->findChild<QWidget*>("widget_load1"), w->findChild<QWidget*>("widget_load2"),
                        w->findChild<QWidget*>("widget_load3")};
    // The picture number is the first character of the last path segment in the dot's style sheet.
    auto picture = [&](int dot) { return dots[dot]->styleSheet().section('/', -1).left(1).toInt(); };
    // The dots start at pictures 1, 2 and 3.
    ASSERT_TRUE(omdtest::WaitFor([&] { return picture(0) == 1 && picture(1) == 2 && picture(2) == 3; }));
    // first tick: phase 1, then 2, then 0 again
    ASSERT_TRUE(omdtest::WaitFor([&] { return picture(0) == 2; }));
    EXPECT_EQ(picture(1), 1);
    EXPECT_EQ(picture(2), 3);
    ASSERT_TRUE(omdtest::WaitFor([&] { return picture(0) == 3; }));
    EXPECT_EQ(picture(1), 2);
    EXPECT_EQ(picture(2), 1);
    // After three ticks dot 0 is back at picture 1, so the pattern repeats every three ticks.
    ASSERT_TRUE(omdtest::WaitFor([&] { return picture(0) == 1; }));
    EXPECT_EQ(picture(1), 3);
    EXPECT_EQ(picture(2), 2);
    // A failed products answer moves the window to the load-fail page.
    w->OnProductsResult(false, {}, http_.LastSerial());  // the loading page hides: the dots stop
    // Snapshot of dot 0 after the loading page has gone.
    const QString frozen = dots[0]->styleSheet();
    omdtest::Pump(700);  // checks that no tick comes in this time (several tick intervals)
    EXPECT_EQ(dots[0]->styleSheet(), frozen);
    // Unparented again, so the host leaves the test as it came in.
    main_.pane.host.setParent(nullptr);
}

}  // namespace
