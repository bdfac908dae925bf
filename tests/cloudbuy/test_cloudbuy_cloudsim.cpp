// The purchase requests against the cloud simulator: every request signed and accepted, a
// whole purchase (plans, order, payment with the amount check, orders, service periods),
// service-code redemption, and failures (dropped connections, expired session, bodies that
// are no JSON) that reach the waiting window as failures. Secrets never reach a log.
#include "CloudBuyTestSupport.h"

#include "app/paths/DataPaths.h"
#include "app/region/LocationLanguage.h"
#include "cloudbuy/logic/LogicCloudStorageBuy.h"
#include "logdll/VQLog.h"
#include "services/http/CloudRequest.h"
#include "services/session/VQUserInfoMgr.h"
#include "tests/support/CloudSimSuite.h"
#include "tests/support/DemoAccount.h"
#include "tests/support/TestMain.h"
#include "tests/support/WaitFor.h"

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QTemporaryDir>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QUrlQuery>

// The default test main is used unchanged; the lambda sets no option.
static omdtest::TestMainSetup g_main([](omdtest::TestMainOptions&) {});

namespace {

// One of the demo account's cameras in the simulator; it appears second in the device list
// expected below.
const char kCamera[] = "DEMO-TNP-000002-FGHIJ";
// An 18-digit service code, the length the service-code page accepts before it enables redemption.
const char kServiceCode[] = "123456789012345678";

// Each test gets a fresh simulator from the suite, the logic pointed at it, the demo user signed
// in, and fresh recorders and logic as members, so results start empty.
class CloudBuySimTest : public CloudSimSuite {
protected:
    void SetUp() override {
        CloudSimSuite::SetUp();
        // The base address is set before any request is sent, so the logic's requests go to this
        // test's simulator; TearDown resets it so later suites do not inherit it.
        ApiBaseUrl.set(sim_->ApiBaseUrl());
        omdtest::SignInDemoUser();
    }
    void TearDown() override { ApiBaseUrl.reset(); }

    // Waits for the n-th delivery.
    bool Wait(int n) {
        // All() grows by one line per result, so waiting until it holds n lines waits for the n-th
        // delivery; false means WaitFor gave up first.
        return omdtest::WaitFor([&] { return windows.All().size() >= n; });
    }
    QString Verdict(const QString& path) const {
        const QJsonArray requests = sim_->RequestsTo(path);
        // Only the last request to the path counts; "none" means the path was never requested.
        return requests.isEmpty() ? QString("none") : requests.last().toObject().value("verdict").toString();
    }
    // The phone pays the order on the payment page of the QR code.
    QString Pay(const QString& orderCode, int amount, const QString& couponCode = QString()) {
        return Fetch(PayUrl(orderCode, amount, couponCode));
    }
    QUrl PayUrl(const QString& orderCode, int amount, const QString& couponCode = QString()) {
        // The timestamp is in seconds, and the coupon code is appended after it, the same place
        // the payment popup puts it in its own signed address.
        QList<STRU_QUERY_ITEM> items = {{"amount", QString::number(amount)},
                                        {"subject", "plan", true},
                                        {"ordercode", orderCode},
                                        {"timestamp", QString::number(QDateTime::currentSecsSinceEpoch())}};
        if (!couponCode.isEmpty()) items.append({"couponcode", couponCode});
        return MakeVQSessionUrl("op/payoneforn", items);
    }
    // The body of a GET (or, with post, of an empty form's POST); browser: as a browser asks.
    static QString Fetch(const QUrl& url, bool browser = false, bool post = false) {
        // The form content type is set for GETs as well as POSTs.
        QNetworkRequest request(url);
        if (browser) request.setRawHeader("Accept", "text/html,application/xhtml+xml,*/*;q=0.8");
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
        QNetworkAccessManager manager;
        QNetworkReply* reply = post ? manager.post(request, QByteArray()) : manager.get(request);
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        // A local event loop makes the fetch synchronous; the body is returned whatever the HTTP
        // status, so callers match on its text.
        loop.exec();
        const QByteArray body = reply->readAll();
        reply->deleteLater();
        return QString::fromUtf8(body);
    }

    BuyWindows windows;
    CLogicCloudStorageBuy logic;
};

// Each send waits for its own delivery before the next, which keeps the buy window's lines in
// request order for the whole-list comparison.
TEST_F(CloudBuySimTest, EveryRequestIsSignedAndAccepted) {
    logic.SendV5CloudDevices();
    ASSERT_TRUE(Wait(1));
    // A first argument of 0 sends the stats to the cloud list (a "liststats" line); 1, as in the
    // purchase test, sends them to the buy window.
    logic.SendV5CloudStatsAll(0, 0);
    ASSERT_TRUE(Wait(2));
    logic.SendV5OrderpaymentProducts(11);
    ASSERT_TRUE(Wait(3));
    logic.SendV5CloudStorageChargeCoupon(12);
    ASSERT_TRUE(Wait(4));
    logic.SendV5CloudStorageChargeCheckCharge(kCamera, kServiceCode, 13);
    ASSERT_TRUE(Wait(5));
    logic.SendV5OrderpaymentOrders(14);
    ASSERT_TRUE(Wait(6));
    // The list's lines come first in All(); the stats line's count depends on the simulator's
    // data, so it is taken from the record itself and checked by prefix below.
    EXPECT_EQ(windows.All(), QStringList({"devices 1 [DEMO-TNP-000001-ABCDE/12,DEMO-TNP-000002-FGHIJ/3,"
                                          "DEMO-TNP-000003-KLMNO/6,DEMO-TNP-000004-PQRST/1,DEMOIOTC00000001UVWX/1,"
                                          "DEMOIOTC00000002YZAB/18,TNPDEMO-000007-KLMNO/12,demotnp00000008cdef/12,"
                                          "DEMOIOTC00000009HIJK/1]",
                                          windows.list.results.value(1), "products 1 5 #11", "coupons 1 2 #12", "check 20000 #13",
                                          "orders 1 0 #14"}));
    for (const char* path : {"v5/cloud/devices", "v5/cloud/stats", "v5/orderpayment/products",
                             "v5/cloudstoragecharge/coupon", "v5/cloudstoragecharge/checkcharge",
                             "v5/orderpayment/orders"})
        EXPECT_EQ(Verdict(path), "ok") << path;
    EXPECT_TRUE(windows.list.results.value(1).startsWith("liststats 1 ")) << windows.list.results.value(1).toStdString();
    const QJsonObject products = sim_->RequestsTo("v5/orderpayment/products").last().toObject();
    // The products request is signed with an empty productid as its last field.
    EXPECT_TRUE(products.value("signed").toString().endsWith("&productid=")) << products.value("signed").toString().toStdString();
    // at() throws if the plan is missing; the outer key is the day count and the inner the months,
    // here the 12-month 7-day plan 103.
    EXPECT_EQ(windows.buy.products.at(7).at(12).product_id, "103");
    EXPECT_EQ(windows.buy.coupons.front().coupon_code, "CPN-SPRING");
    // Code 20000 is the success code, here on the amount check of the service code.
    EXPECT_EQ(windows.buy.check.service_time, 12);
}

TEST_F(CloudBuySimTest, BuyPayAndFindThePaidOrder) {
    // Mode 0 with no service code buys product 202; 20000 is success.
    logic.SendV5OrderpaymentOrderGenerate(kCamera, QString(), 202, 0, 21);
    ASSERT_TRUE(Wait(1));
    ASSERT_EQ(windows.buy.results.last(), QString("generate 20000 mode0 %1 #21").arg(kCamera));
    EXPECT_EQ(Verdict("v5/orderpayment/order/generate"), "ok");
    const STRU_CLOUDSTORAGEBUY_ORDER_RESULT order = windows.buy.order;
    EXPECT_EQ(order.product_id, "202");
    EXPECT_EQ(order.original_price, "34000");
    EXPECT_EQ(order.final_price, 28000);
    EXPECT_EQ(order.product_subtype, 30);
    ASSERT_FALSE(order.order_code.isEmpty());

    // a second order for the camera while the first is unpaid
    logic.SendV5OrderpaymentOrderGenerate(kCamera, QString(), 101, 0, 22);
    ASSERT_TRUE(Wait(2));
    EXPECT_EQ(windows.buy.results.last(), QString("generate 51010 mode0 %1 #22").arg(kCamera));
    EXPECT_TRUE(windows.buy.order.order_code.isEmpty());

    // the payment page takes only the amount the order asks for
    EXPECT_TRUE(Pay(order.order_code, order.final_price - 1).contains("51013"));
    EXPECT_EQ(Verdict("op/payoneforn"), "bad-amount");
    EXPECT_TRUE(Pay(order.order_code, order.final_price).contains("20000"));

    logic.SendV5OrderpaymentOrders(23);
    ASSERT_TRUE(Wait(3));
    ASSERT_EQ(windows.buy.orders.count(order.order_code), 1u);
    // Status 2 is what a paid order shows after the payment page accepted it.
    EXPECT_EQ(windows.buy.orders.at(order.order_code).status, 2);
    EXPECT_EQ(windows.buy.orders.at(order.order_code).product_subType, 30);

    // Target 1 delivers the stats to the buy window, whose line ends with the serial 24.
    logic.SendV5CloudStatsAll(1, 24);
    ASSERT_TRUE(Wait(4));
    EXPECT_TRUE(windows.buy.results.last().startsWith("stats 1 ")) << windows.buy.results.last().toStdString();
    EXPECT_TRUE(windows.buy.results.last().endsWith(" #24"));
    EXPECT_EQ(Verdict("v5/cloud/stats"), "ok");
}

TEST_F(CloudBuySimTest, PaymentTakesOnlyTheAmountTheOrderAndCouponGiveAndUsesTheCouponUp) {
    // the 12-month plan of 7 days sells at 15000
    struct Case {
        const char* coupon;
        int amount;
        const char* code;
        const char* verdict;
    } cases[] = {
        {"", 14999, "51013", "bad-amount"},
        {"CPN-SPRING", 15000, "51013", "bad-amount"},  // takes 500 off
        {"CPN-NINE", 14010, "51013", "bad-amount"},    // type 7: sets the price to 990
        {"CPN-USED", 14200, "51012", "bad-coupon"},
        {"CPN-OLD", 14200, "51012", "bad-coupon"},
        {"CPN-NOBODYS", 15000, "51012", "bad-coupon"},
        {"CPN-NINE", 990, "20000", "ok"},
        {"CPN-SPRING", 14500, "20000", "ok"},
        {"", 15000, "20000", "ok"},
    };
    // Counts deliveries across all rows, since the recorders are never cleared and Wait needs an
    // absolute count.
    int delivered = 0;
    for (const Case& c : cases) {
        // Each row starts from a fresh simulator, so coupons and unpaid orders of earlier rows do
        // not carry over.
        ASSERT_TRUE(sim_->Reset());
        logic.SendV5OrderpaymentOrderGenerate(kCamera, QString(), 103, 0, 61);
        ASSERT_TRUE(Wait(++delivered));
        const QString orderCode = windows.buy.order.order_code;
        ASSERT_FALSE(orderCode.isEmpty()) << c.coupon << " " << c.amount;
        // The code is matched in quotes so that, for example, "20000" is not found inside another
        // number.
        EXPECT_TRUE(Pay(orderCode, c.amount, c.coupon).contains(QString("\"%1\"").arg(c.code)))
            << c.coupon << " " << c.amount;
        EXPECT_EQ(Verdict("op/payoneforn"), c.verdict) << c.coupon << " " << c.amount;
    }

    // the order paid with the type-7 coupon carries it in the order list
    ASSERT_TRUE(sim_->Reset());
    logic.SendV5OrderpaymentOrderGenerate(kCamera, QString(), 103, 0, 62);
    ASSERT_TRUE(Wait(++delivered));
    const QString orderCode = windows.buy.order.order_code;
    ASSERT_TRUE(Pay(orderCode, 990, "CPN-NINE").contains("\"20000\""));
    logic.SendV5OrderpaymentOrders(63);
    ASSERT_TRUE(Wait(++delivered));
    ASSERT_EQ(windows.buy.orders.count(orderCode), 1u);
    const STRU_CLOUDSTORAGEBUY_ORDER& paid = windows.buy.orders.at(orderCode);
    EXPECT_EQ(paid.status, 2);
    EXPECT_TRUE(paid.ifhascoupon);
    EXPECT_EQ(paid.coupon_type, 7);
    EXPECT_EQ(paid.coupon_discount, 990);

    // a used coupon comes back used: the client no longer offers it, and it pays no second order
    logic.SendV5CloudStorageChargeCoupon(64);
    ASSERT_TRUE(Wait(++delivered));
    EXPECT_EQ(windows.buy.results.last(), "coupons 1 1 #64");
    ASSERT_EQ(windows.buy.coupons.size(), 1u);
    EXPECT_EQ(windows.buy.coupons.front().coupon_code, "CPN-SPRING");
    const QJsonObject reply = sim_->RequestsTo("v5/cloudstoragecharge/coupon").last().toObject();
    EXPECT_EQ(reply.value("verdict").toString(), "ok");
    logic.SendV5OrderpaymentOrderGenerate("DEMO-TNP-000001-ABCDE", QString(), 103, 0, 65);
    ASSERT_TRUE(Wait(++delivered));
    // The used coupon is refused with 51012 even on another camera's order at the right amount.
    EXPECT_TRUE(Pay(windows.buy.order.order_code, 990, "CPN-NINE").contains("\"51012\""));
    EXPECT_EQ(Verdict("op/payoneforn"), "bad-coupon");
}

// A person at this machine pays in a browser: the QR code's address shows the order with a Pay
// button (the GET pays nothing), the button's POST pays; the demo's own page lists the unpaid
// order with a button per amount (the coupons of its plan), and its POST pays too.
TEST_F(CloudBuySimTest, BrowserPaymentPagesShowTheOrderAndPayOnlyThroughTheirButtons) {
    // Waits for one more delivery than already recorded and returns an empty order on timeout,
    // which the order_code checks then catch.
    const auto generate = [&](const QString& camera, int product, int id) {
        logic.SendV5OrderpaymentOrderGenerate(camera, QString(), product, 0, id);
        return Wait(windows.All().size() + 1) ? windows.buy.order : STRU_CLOUDSTORAGEBUY_ORDER_RESULT();
    };
    const STRU_CLOUDSTORAGEBUY_ORDER_RESULT first = generate(kCamera, 103, 31);  // 12 months, 7 days: 150.00
    ASSERT_FALSE(first.order_code.isEmpty());
    // A browser GET with the right amount (15000 - 500) only shows the order and its Pay form; it
    // pays nothing.
    const QString page = Fetch(PayUrl(first.order_code, 14500, "CPN-SPRING"), true);
    EXPECT_TRUE(page.contains("<form method=\"post\"><button type=\"submit\">Pay</button>")) << page.toStdString();
    EXPECT_TRUE(page.contains("145.00 CNY")) << page.toStdString();
    EXPECT_TRUE(page.contains(first.order_code));
    // The demo's page, fetched without the browser header, still lists the order, proving the GET
    // left it unpaid.
    EXPECT_TRUE(Fetch(QUrl(sim_->ApiBaseUrl() + "/pay")).contains(first.order_code));  // still unpaid
    // a wrong amount is refused on the page as on the phone
    EXPECT_TRUE(Fetch(PayUrl(first.order_code, 15000, "CPN-SPRING"), true, true).contains("not the order"));
    EXPECT_EQ(Verdict("op/payoneforn"), "bad-amount");
    const QString paid = Fetch(PayUrl(first.order_code, 14500, "CPN-SPRING"), true, true);
    EXPECT_TRUE(paid.contains("is paid: 145.00 CNY")) << paid.toStdString();
    EXPECT_EQ(Verdict("op/payoneforn"), "ok");
    EXPECT_TRUE(Fetch(PayUrl(first.order_code, 14500, "CPN-SPRING"), true).contains("paid already"));

    // the demo's page: the unpaid order of a 1-month plan, without a coupon and with the one of any plan
    const STRU_CLOUDSTORAGEBUY_ORDER_RESULT second = generate("DEMO-TNP-000001-ABCDE", 101, 32);  // 15.00
    ASSERT_FALSE(second.order_code.isEmpty());
    const QString list = Fetch(QUrl(sim_->ApiBaseUrl() + "/pay"), true);
    EXPECT_FALSE(list.contains(first.order_code)) << "a paid order is listed";
    const QString action = "/pay?ordercode=" + second.order_code;
    // 1500 hundredths show as 15.00; in the HTML the second query field is joined by an escaped
    // ampersand.
    EXPECT_TRUE(list.contains("action=\"" + action + "\"><button type=\"submit\">Pay 15.00 CNY</button>")) << list.toStdString();
    EXPECT_TRUE(list.contains("action=\"" + action + "&amp;couponcode=CPN-NINE\"><button type=\"submit\">Pay 9.90 CNY"))
        << list.toStdString();
    EXPECT_FALSE(list.contains("CPN-SPRING")) << "a coupon of another plan is offered";
    // The button's address is posted with a plain ampersand, paying 990 hundredths with CPN-NINE.
    EXPECT_TRUE(Fetch(QUrl(sim_->ApiBaseUrl() + action + "&couponcode=CPN-NINE"), true, true).contains("is paid: 9.90 CNY"));
    EXPECT_TRUE(Fetch(QUrl(sim_->ApiBaseUrl() + action), true, true).contains("paid already"));
    logic.SendV5OrderpaymentOrders(33);
    ASSERT_TRUE(Wait(windows.All().size() + 1));
    int paidOrders = 0;
    for (const auto& [code, order] : windows.buy.orders)
        if (order.status == 2) ++paidOrders;
    // The fresh simulator holds only this test's two orders, both paid by now.
    EXPECT_EQ(paidOrders, 2);
}

TEST_F(CloudBuySimTest, ServiceCodeRedeemsOnce) {
    // Mode 1 redeems a service code; product 999 is not sent, and payment type 9 with the code
    // goes instead.
    logic.SendV5OrderpaymentOrderGenerate(kCamera, kServiceCode, 999, 1, 31);
    ASSERT_TRUE(Wait(1));
    EXPECT_EQ(windows.buy.results.last(), QString("generate 20000 mode1 %1 #31").arg(kCamera));
    EXPECT_EQ(Verdict("v5/orderpayment/order/generate"), "ok");
    const QJsonObject request = sim_->RequestsTo("v5/orderpayment/order/generate").last().toObject();
    const QString sent = request.value("signed").toString();
    EXPECT_TRUE(sent.contains("&paymenttype=9&password=")) << sent.toStdString();
    EXPECT_FALSE(sent.contains("productid")) << sent.toStdString();

    logic.SendV5CloudStorageChargeCheckCharge(kCamera, kServiceCode, 32);
    // Both requests are sent before waiting, so their arrival order is not fixed and the lines are
    // checked by contains.
    logic.SendV5OrderpaymentOrderGenerate(kCamera, kServiceCode, 0, 1, 33);
    ASSERT_TRUE(Wait(3));
    EXPECT_TRUE(windows.buy.results.contains("check 51016 #32"));
    // The code was redeemed once above, so both the check and a second redemption report 51016.
    EXPECT_TRUE(windows.buy.results.contains(QString("generate 51016 mode1 %1 #33").arg(kCamera)));
}

TEST_F(CloudBuySimTest, FailuresReachTheWaitingWindow) {
    // the transport sends a GET again once when the connection closes: close every time
    sim_->AddFault({{"path", "v5/cloud/devices"}, {"kind", "close"}});
    sim_->AddFault({{"path", "v5/orderpayment/products"}, {"kind", "nonjson"}, {"times", 1}});
    sim_->AddFault({{"path", "v5/orderpayment/orders"}, {"kind", "status"}, {"status", 500}, {"times", 1}});
    sim_->AddFault({{"path", "v5/cloudstoragecharge/checkcharge"}, {"kind", "nocode"}, {"times", 1}});
    logic.SendV5CloudDevices();
    logic.SendV5OrderpaymentProducts(41);
    logic.SendV5OrderpaymentOrders(42);
    logic.SendV5CloudStorageChargeCheckCharge(kCamera, kServiceCode, 43);
    // Four requests run at once; the lines are sorted because arrival order is not fixed.
    ASSERT_TRUE(Wait(4));
    QStringList got = windows.All();
    got.sort();
    // Each failure still yields one line: ok 0 with empty payloads, and -1 for the check result.
    EXPECT_EQ(got, QStringList({"check -1 #43", "devices 0 []", "orders 0 0 #42", "products 0 0 #41"}));

    ASSERT_TRUE(sim_->ClearFaults());
    // 1234 is the demo user's id, the userid the payment popup puts in its signed address.
    ASSERT_TRUE(sim_->ExpireSession(1234));
    logic.SendV5CloudDevices();
    ASSERT_TRUE(Wait(5));
    EXPECT_EQ(windows.list.results.last(), "devices 0 []");
}

TEST_F(CloudBuySimTest, ServiceCodeAndSignatureStayOutOfTheLogs) {
    QTemporaryDir logs;
    // Logs go to a temporary folder; the trailing slash is part of the path given.
    LogInit((logs.path() + "/").toStdWString());
    logic.SendV5CloudStorageChargeCheckCharge(kCamera, kServiceCode, 51);
    logic.SendV5OrderpaymentOrderGenerate(kCamera, kServiceCode, 0, 1, 52);
    // The fault is added after the first two sends, so only the third check hits the 500 and the
    // error path is logged too.
    sim_->AddFault({{"path", "v5/cloudstoragecharge/checkcharge"}, {"kind", "status"}, {"status", 500}, {"times", 1}});
    logic.SendV5CloudStorageChargeCheckCharge(kCamera, kServiceCode, 53);
    ASSERT_TRUE(Wait(3));
    QByteArray text;
    QDirIterator it(logs.path(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        text += file.readAll();
    }
    // Without the debug lines the secret checks would pass on an empty log.
    ASSERT_TRUE(text.contains("CLogicCloudStorageBuy::DealHttpV5CloudStorageChargeCheckCharge"))
        << "the test's set/config.ini asks for debug logs";
    for (const QByteArray& secret : {QByteArray(kServiceCode), QByteArray("hmac"), QByteArray("password="),
                                     QByteArray("demoToken"), QByteArray("demoSecret")})
        EXPECT_FALSE(text.contains(secret)) << secret.constData();
}

}  // namespace
