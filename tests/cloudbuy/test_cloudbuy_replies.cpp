// The purchase requests' reply readers, one table of reply fixtures per reader, fed through
// the common reply pipeline: required and optional members, repeated entries, time
// truncation, coupon expiry at the exact second, wrong codes and every transport failure.
#include "CloudBuyTestSupport.h"
#include "tests/cloud/CloudTestSupport.h"

#include "app/startup/SingleInstance.h"
#include "cloudbuy/logic/LogicCloudStorageBuy.h"
#include "tests/support/TestMain.h"

#include <gtest/gtest.h>

#include <QDateTime>

// The Chinese translators are installed once the application object exists, because
// ServiceTimeText compares the readers' labels against Chinese text.
static omdtest::TestMainSetup g_main([](omdtest::TestMainOptions& o) { o.afterApp = [] { InstallChineseTranslators(); }; });

namespace {

// One fixture. The key selects the reader inside HandleHttpReplay, and param is passed through
// unchanged. A non-NoError error makes the reply a transport failure. Expected lists the
// deliveries that BuyWindows records, as the text it produces.
struct ReplyCase {
    const char* name;
    const char* key;
    STRU_HTTP_REQUEST_PARAM param;
    QByteArray body;  // ignored when error is set
    QNetworkReply::NetworkError error;
    QStringList expected;  // deliveries, cloud list first
};

// Milliseconds of the current second plus an offset. The coupon fixtures use 0 for a coupon
// expiring this very second and 600 for one still ten minutes off. At second 1000, an offset of
// 600 yields "1600000".
QByteArray NowMs(qint64 offsetSeconds) {
    return QByteArray::number((QDateTime::currentSecsSinceEpoch() + offsetSeconds) * 1000);
}

// Wraps the body and error in a FakeReply and runs it through the reader the key chooses. It
// returns what windows->All() reports afterwards, so deliveries and records are read from the same
// BuyWindows that received them.
QStringList Deliver(const ReplyCase& c, BuyWindows* windows, CLogicCloudStorageBuy* logic) {
    FakeReply reply(c.body, c.error);
    logic->HandleHttpReplay(&reply, QString::fromLatin1(c.key), true, c.param);
    return windows->All();
}

const auto kTimeout = QNetworkReply::TimeoutError;
const auto kRefused = QNetworkReply::ConnectionRefusedError;
const auto kNone = QNetworkReply::NoError;

// Two parallel arrays are paired by position. A bad pairing, a non-text code, a wrong code or any
// failure delivers an empty list, "devices 0 []".
std::vector<ReplyCase> CameraListCases() {
    const char* key = DEF_VQHTTP_REQEST_URL_OmbraV5CloudDevices;
    // Tracing the first case, A/12 and C/3 stay. B has model 4 and D has the unsupported 99, so
    // both go. The second A is a repeat, and the sixth entry has the number 5 as its uid.
    return {
        {"repeats, model 4, unsupported model and a wrong type are left out", key, {},
         R"({"code":"20000","models":[12,4,3,99,12,1],"uids":["A","B","C","D","A",5]})", kNone,
         {"devices 1 [A/12,C/3]"}},
        {"member names ignore case", key, {}, R"({"code":"20000","Models":[1],"UIDS":["X"]})", kNone,
         {"devices 1 [X/1]"}},
        {"expired session is a failure", key, {}, R"({"code":"20202"})", kNone, {"devices 0 []"}},
        {"another code is a failure", key, {}, R"({"code":"20001","models":[1],"uids":["A"]})", kNone,
         {"devices 0 []"}},
        {"code as a number is a failure", key, {}, R"({"code":20000,"models":[1],"uids":["A"]})", kNone,
         {"devices 0 []"}},
        {"unequal arrays", key, {}, R"({"code":"20000","models":[1,1],"uids":["A"]})", kNone, {"devices 0 []"}},
        {"missing uids", key, {}, R"({"code":"20000","models":[1]})", kNone, {"devices 0 []"}},
        {"no JSON", key, {}, "<html>", kNone, {"devices 0 []"}},
        {"no code", key, {}, R"({"models":[1],"uids":["A"]})", kNone, {"devices 0 []"}},
        {"timeout", key, {}, "", kTimeout, {"devices 0 []"}},
        {"refused", key, {}, "", kRefused, {"devices 0 []"}},
    };
}

// The same param decides the receiver: {1, 7} goes to the purchase window tagged #7, {0, 0} goes
// to the cloud list, and {5, 7} goes nowhere, which is why its expected list is empty.
std::vector<ReplyCase> StatsCases() {
    const char* key = DEF_VQHTTP_REQUEST_URL_OmbraV5CloudStatsAll;
    // A appears twice and only its first span, 100 to 200, is kept. B lacks end and uid 7 is a
    // number, so both are skipped, leaving one entry.
    const QByteArray body =
        R"({"code":"20000","devices":[{"uid":"A","start":100,"end":200},{"uid":"A","start":1,"end":2},)"
        R"({"uid":"B","start":5},{"uid":7,"start":1,"end":2}]})";
    return {
        {"window: first entry of a camera stays, incomplete ones skipped", key, {1, 7}, body, kNone, {"stats 1 1 #7"}},
        {"cloud list", key, {0, 0}, body, kNone, {"liststats 1 1"}},
        {"any other target: nowhere", key, {5, 7}, body, kNone, {}},
        {"missing devices", key, {1, 7}, R"({"code":"20000"})", kNone, {"stats 0 0 #7"}},
        {"wrong code", key, {1, 7}, R"({"code":"20202","devices":[]})", kNone, {"stats 0 0 #7"}},
        {"failure to the window", key, {1, 7}, "", kTimeout, {"stats 0 0 #7"}},
        {"failure to the list", key, {0, 0}, "", kRefused, {"liststats 0 0"}},
    };
}

// Builds one plan object with ten members. Skip leaves out the member of that name, so
// Product(104, 30, 3, "coupon") has no coupon member.
QByteArray Product(int id, int days, int months, const char* skip = nullptr) {
    QStringList members;
    const QList<QPair<QString, QString>> all = {
        {"service_time", QString::number(months)}, {"discount_rate", "0.8"}, {"product_id", QString::number(id)},
        {"product_price", "1500"}, {"product_type", "1"}, {"product_currency", "\"CNY\""}, {"sku", "9"},
        {"product_subtype", QString::number(days)}, {"coupon", "1"}, {"discount", "300"}};
    for (const auto& m : all)
        if (!skip || m.first != skip) members << QString("\"%1\":%2").arg(m.first, m.second);
    return "{" + members.join(',').toUtf8() + "}";
}

std::vector<ReplyCase> ProductCases() {
    const char* key = DEF_VQHTTP_REQUEST_URL_OmbraV5OrderPaymentProducts;
    // 101 and 102 share the pair of 7 days and 12 months, so 102 is dropped as a repeat. 104 and
    // 105 each lack a required member. That leaves 101 and 103, delivered as "products 1 2".
    const QByteArray list = "[" + Product(101, 7, 12) + "," + Product(102, 7, 12) + "," + Product(103, 30, 1) + "," +
                            Product(104, 30, 3, "coupon") + "," + Product(105, 30, 6, "product_currency") + "]";
    return {
        {"repeated pair keeps the first; incomplete plans dropped", key, {3},
         R"({"code":"20000","product_list":)" + list + "}", kNone, {"products 1 2 #3"}},
        {"wrong code", key, {3}, R"({"code":"51000","product_list":[]})", kNone, {"products 0 0 #3"}},
        {"missing list", key, {3}, R"({"code":"20000"})", kNone, {"products 0 0 #3"}},
        {"failure", key, {3}, "", kTimeout, {"products 0 0 #3"}},
    };
}

// The delivered number is the reply's code read from text. "abc" reads as 0, while a numeric code,
// a missing code or a transport failure gives -1.
std::vector<ReplyCase> GenerateCases() {
    const char* key = DEF_VQHTTP_REQUEST_URL_OmbRAV5OrderpaymentOrderGenerate;
    const STRU_HTTP_REQUEST_PARAM p(1, 4, QString("CAM"));
    return {
        {"created", key, p,
         R"({"code":"20000","uid":"CAM","product_id":"104","final_price":2500,"original_price":3000,)"
         R"("stat_time":1999,"end_time":5000,"product_type":1,"product_subtype":30,"product_currency":"CNY",)"
         R"("order_code":"OC1"})",
         kNone, {"generate 20000 mode1 CAM #4"}},
        {"unfinished order", key, p, R"({"code":"51010","order_code":"OC9"})", kNone, {"generate 51010 mode1 CAM #4"}},
        {"invalid service code", key, p, R"({"code":"51016"})", kNone, {"generate 51016 mode1 CAM #4"}},
        {"code not a number", key, p, R"({"code":"abc"})", kNone, {"generate 0 mode1 CAM #4"}},
        {"code as a number", key, p, R"({"code":20000,"order_code":"OC1"})", kNone, {"generate -1 mode1 CAM #4"}},
        {"no code", key, p, R"({"order_code":"OC1"})", kNone, {"generate -1 mode1 CAM #4"}},
        {"failure", key, p, "", kRefused, {"generate -1 mode1 CAM #4"}},
    };
}

std::vector<ReplyCase> CouponCases() {
    const char* key = DEF_VQHTTP_REQUEST_URL_OmbraV5CloudStorageChargeCoupon;
    // NOW expires in this second and USED has status 1, so both are unusable, and NODATE has no
    // expiry. NOSTATUS counts as usable, so LATER and NOSTATUS are the two delivered.
    const QByteArray list = "[{\"coupon_code\":\"NOW\",\"coupon_status\":0,\"expired_date\":" + NowMs(0) +
                            "},{\"coupon_code\":\"LATER\",\"coupon_status\":0,\"coupon_discount\":500,\"expired_date\":" +
                            NowMs(600) + "},{\"coupon_code\":\"USED\",\"coupon_status\":1,\"expired_date\":" + NowMs(600) +
                            "},{\"coupon_code\":\"NODATE\"},{\"coupon_code\":\"NOSTATUS\",\"expired_date\":" +
                            NowMs(600) + "}]";
    return {
        {"only status 0 before expiry; expiring this second is not usable", key, {5},
         R"({"code":"20000","coupon_list":)" + list + "}", kNone, {"coupons 1 2 #5"}},
        {"wrong code", key, {5}, R"({"code":"20202","coupon_list":[]})", kNone, {"coupons 0 0 #5"}},
        {"failure", key, {5}, "", kTimeout, {"coupons 0 0 #5"}},
    };
}

std::vector<ReplyCase> CheckChargeCases() {
    const char* key = DEF_VQHTTP_REQUEST_URL_OmbraV5CloudStorageChargeCheckCharge;
    // expire_time is sent as text, and 2999 ms feeds the truncation check in RecordFields.
    return {
        {"valid code", key, {6},
         R"({"code":"20000","service_time":12,"product_id":103,"start_time":1000,"end_time":2999,)"
         R"("expire_time":"soon","product_subtype":7})",
         kNone, {"check 20000 #6"}},
        {"invalid code", key, {6}, R"({"code":"51016","service_time":12})", kNone, {"check 51016 #6"}},
        {"failure", key, {6}, "", kRefused, {"check -1 #6"}},
    };
}

std::vector<ReplyCase> OrderCases() {
    const char* key = DEF_VQHTTP_REQUEST_URL_OmbRAV5OrderpaymentOrders;
    // Order A has ifhascoupon false, so its coupon members are not kept. The third entry repeats
    // code A and is ignored, giving two orders.
    return {
        {"coupon members only with ifhascoupon; repeated code keeps the first", key, {8},
         R"({"code":"20000","order_list":[)"
         R"({"order_code":"A","status":2,"product_subType":7,"ifhascoupon":false,"coupon_code":"X","coupon_discount":5},)"
         R"({"order_code":"B","status":0,"ifhascoupon":true,"coupon_code":"Y","coupon_discount":500,"sku_id":3},)"
         R"({"order_code":"A","status":0}]})",
         kNone, {"orders 1 2 #8"}},
        {"wrong code", key, {8}, R"({"code":"40000"})", kNone, {"orders 0 0 #8"}},
        {"failure", key, {8}, "", kTimeout, {"orders 0 0 #8"}},
    };
}

class CloudBuyRepliesTest : public ::testing::Test {
protected:
    // A fresh BuyWindows and logic for each case keep one fixture's records from leaking into the
    // next. The case name is printed on failure.
    void Check(const std::vector<ReplyCase>& cases) {
        for (const ReplyCase& c : cases) {
            BuyWindows windows;
            CLogicCloudStorageBuy logic;
            EXPECT_EQ(Deliver(c, &windows, &logic), c.expected) << c.name;
        }
    }
};

TEST_F(CloudBuyRepliesTest, CameraList) { Check(CameraListCases()); }
TEST_F(CloudBuyRepliesTest, ServicePeriods) { Check(StatsCases()); }
TEST_F(CloudBuyRepliesTest, Products) { Check(ProductCases()); }
TEST_F(CloudBuyRepliesTest, OrderGeneration) { Check(GenerateCases()); }
TEST_F(CloudBuyRepliesTest, Coupons) { Check(CouponCases()); }
TEST_F(CloudBuyRepliesTest, ServiceCodeCheck) { Check(CheckChargeCases()); }
TEST_F(CloudBuyRepliesTest, Orders) { Check(OrderCases()); }

// The fields behind the deliveries above.
TEST_F(CloudBuyRepliesTest, RecordFields) {
    BuyWindows windows;
    CLogicCloudStorageBuy logic;
    // The first case of each table is delivered into one shared BuyWindows, so each reader leaves
    // its records side by side for the checks below.
    for (const auto& cases : {StatsCases(), ProductCases(), GenerateCases(), CheckChargeCases(), OrderCases()})
        Deliver(cases.front(), &windows, &logic);

    // A's first span from the stats body, 100 to 200, is the one kept.
    EXPECT_EQ(windows.buy.times.at("A").start.toSecsSinceEpoch(), 100);
    EXPECT_EQ(windows.buy.times.at("A").end.toSecsSinceEpoch(), 200);

    // Products are indexed by subtype, then service time. At 7 and 12, the first plan, 101, won
    // over 102.
    const STRU_CLOUDSTORAGEBUY_PRODUCT& p = windows.buy.products.at(7).at(12);
    EXPECT_EQ(p.product_id, "101");
    EXPECT_EQ(p.product_subtype, "7");
    EXPECT_EQ(p.service_time, "12");
    EXPECT_EQ(p.product_price, 1500);
    EXPECT_EQ(p.product_currency, "CNY");
    EXPECT_FLOAT_EQ(p.discount_rate, 0.8f);
    EXPECT_EQ(p.sku, "9");
    // Plan 103 sits at subtype 30 with one month.
    EXPECT_EQ(windows.buy.products.at(30).count(1), 1u);

    const STRU_CLOUDSTORAGEBUY_ORDER_RESULT& o = windows.buy.order;
    EXPECT_EQ(o.product_id, "104");        // text in this reply
    EXPECT_EQ(o.original_price, "");       // sent as a number: left empty
    EXPECT_EQ(o.stat_time, 1u);            // 1999 ms truncated
    EXPECT_EQ(o.end_time, 5u);
    EXPECT_EQ(o.order_code, "OC1");
    EXPECT_EQ(o.product_subtype, 30);

    EXPECT_EQ(windows.buy.check.service_time, 12);
    // 2999 ms truncates to 2 seconds, the same as stat_time.
    EXPECT_EQ(windows.buy.check.end_time, 2u);
    EXPECT_EQ(windows.buy.check.expire_time, 0u);  // wrong type: left at its default
    EXPECT_EQ(windows.buy.check.product_subtype, 7);

    const STRU_CLOUDSTORAGEBUY_ORDER& a = windows.buy.orders.at("A");
    EXPECT_EQ(a.status, 2);
    EXPECT_EQ(a.product_subType, 7);
    EXPECT_FALSE(a.ifhascoupon);
    EXPECT_EQ(a.coupon_code, "");
    EXPECT_EQ(a.coupon_discount, 0);
    const STRU_CLOUDSTORAGEBUY_ORDER& b = windows.buy.orders.at("B");
    EXPECT_TRUE(b.ifhascoupon);
    EXPECT_EQ(b.coupon_code, "Y");
    EXPECT_EQ(b.coupon_discount, 500);
    EXPECT_EQ(b.sku_id, 3);

    // a failed order generation keeps nothing of an earlier one
    Deliver(GenerateCases()[1], &windows, &logic);
    // The second generate case, code 51010, carried order_code OC9, yet the field ends empty
    // instead of holding OC1.
    EXPECT_EQ(windows.buy.order.order_code, "");
}

TEST_F(CloudBuyRepliesTest, UsableCouponsKeepReplyOrder) {
    BuyWindows windows;
    CLogicCloudStorageBuy logic;
    // Only the first coupon case is delivered. The usable coupons stay in reply order, and LATER
    // keeps its discount of 500.
    Deliver(CouponCases().front(), &windows, &logic);
    QStringList codes;
    for (const auto& c : windows.buy.coupons) codes << c.coupon_code;
    EXPECT_EQ(codes, QStringList({"LATER", "NOSTATUS"}));
    EXPECT_EQ(windows.buy.coupons.front().coupon_discount, 500);
}

// With no purchase window or cloud list present, every case of these four tables must still report
// the reply as handled.
TEST_F(CloudBuyRepliesTest, NoReceiverDropsTheResult) {
    omdtest::FakeMainWindow window;  // neither the purchase window nor the cloud list exists
    CLogicCloudStorageBuy logic;
    for (const auto& cases : {CameraListCases(), StatsCases(), ProductCases(), GenerateCases()}) {
        for (const ReplyCase& c : cases) {
            FakeReply reply(c.body, c.error);
            EXPECT_TRUE(logic.HandleHttpReplay(&reply, QString::fromLatin1(c.key), true, c.param)) << c.name;
        }
    }
}

// 1, 3, 6 and 12 months have their own names, and any other count, including 0, becomes the number
// followed by 个月.
TEST_F(CloudBuyRepliesTest, ServiceTimeText) {
    EXPECT_EQ(GetCloudStorageServiceTimeText(1), QString::fromUtf8("一个月"));
    EXPECT_EQ(GetCloudStorageServiceTimeText(3), QString::fromUtf8("一季度"));
    EXPECT_EQ(GetCloudStorageServiceTimeText(6), QString::fromUtf8("半年"));
    EXPECT_EQ(GetCloudStorageServiceTimeText(12), QString::fromUtf8("一年"));
    EXPECT_EQ(GetCloudStorageServiceTimeText(2), QString::fromUtf8("2个月"));
    EXPECT_EQ(GetCloudStorageServiceTimeText(0), QString::fromUtf8("0个月"));
}

}  // namespace
