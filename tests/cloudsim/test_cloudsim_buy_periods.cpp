// The service periods of the simulated cloud's plans against the period the client's product page
// shows for the same camera on the same day (CloudStorageBuyServicePeriod, the page's own code):
// the order as created, the same order in the orders list, the service the payment gives, and
// for a service code the code check, the redemption and the service it gives. Cameras without a
// service, with a running one, and with one running to the day before a month's 31st (the next
// month lacks that day). The requests are the client's own (CLogicCloudStorageBuy); the
// payment is the demo's payment page at this machine.
#include "app/region/LocationLanguage.h"
#include "cloudbuy/logic/LogicCloudStorageBuy.h"
#include "cloudbuy/products/UICloudStorageBuyProducts.h"
#include "tests/cloudbuy/CloudBuyTestSupport.h"
#include "tests/support/CloudSimProcess.h"
#include "tests/support/DemoAccount.h"
#include "tests/support/TestMain.h"
#include "tests/support/WaitFor.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>

#include <memory>

static omdtest::TestMainSetup g_main([](omdtest::TestMainOptions&) {});

namespace {

const QString kNoService = QStringLiteral("DEMO-TNP-000002-FGHIJ");  // Living room
const QString kRunning = QStringLiteral("DEMO-TNP-000001-ABCDE");    // Front door, to about a year from now
const QString kMonthEnd = QStringLiteral("demotnp00000008cdef");     // Attic: given a service below
const QString kTwelveMonthCode = QStringLiteral("123456789012345678");
const int kOneMonthPlan = 101, kTwelveMonthPlan = 103;

// The day Attic's service ends: January 30, two years on, at noon.
QDateTime MonthEndServiceEnd() {
    return QDateTime(QDate(QDate::currentDate().year() + 2, 1, 30), QTime(12, 0));
}

// The demo data set, with a service for Attic that runs to MonthEndServiceEnd().
std::string WriteDataSet(const QString& dir) {
    QFile demo(QString::fromStdString(CloudSimProcess::DemoDataPath()));
    if (!demo.open(QIODevice::ReadOnly)) return std::string();
    QJsonObject root = QJsonDocument::fromJson(demo.readAll()).object();
    QJsonArray cameras = root.value("cameras").toArray();
    for (int i = 0; i < cameras.size(); ++i) {
        QJsonObject camera = cameras[i].toObject();
        if (camera.value("uid").toString() != kMonthEnd) continue;
        camera.insert("cloudStorage",
                      QJsonObject{{"start", double(MonthEndServiceEnd().addMonths(-6).toSecsSinceEpoch())},
                                  {"end", double(MonthEndServiceEnd().toSecsSinceEpoch())},
                                  {"subType", 7}});
        cameras[i] = camera;
    }
    root.insert("cameras", cameras);
    const QString path = dir + "/buy-periods.json";
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(QJsonDocument(root).toJson()) < 0) return std::string();
    return path.toStdString();
}

QString DayText(const QDate& day) { return QString("%1/%2/%3").arg(day.year()).arg(day.month()).arg(day.day()); }

// A period as the pages write it: start-end in local days.
std::string PeriodText(const QDate& start, const QDate& end) { return (DayText(start) + "-" + DayText(end)).toStdString(); }
std::string PeriodText(const STRU_CLOUDSTORAGEBUY_PERIOD& period) { return PeriodText(period.start, period.end); }
std::string PeriodText(uint start, uint end) {
    return PeriodText(QDateTime::fromSecsSinceEpoch(start).date(), QDateTime::fromSecsSinceEpoch(end).date());
}

class CloudSimBuyPeriods : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new QTemporaryDir();
        CloudSimProcess::Options options;
        options.dataPath = WriteDataSet(dir_->path());
        ASSERT_FALSE(options.dataPath.empty());
        sim_ = new CloudSimProcess(options);
        std::string error;
        ASSERT_TRUE(sim_->Start(&error)) << error;
    }
    static void TearDownTestSuite() {
        delete sim_;
        sim_ = nullptr;
        delete dir_;
        dir_ = nullptr;
    }
    void SetUp() override {
        ASSERT_TRUE(sim_->Reset());
        ApiBaseUrl.set(sim_->ApiBaseUrl());
        omdtest::SignInDemoUser();
    }
    void TearDown() override { ApiBaseUrl.reset(); }

    // Sends one request through send and waits for its delivery.
    template <class Send>
    bool Ask(Send send) {
        const int before = windows.All().size();
        send();
        return omdtest::WaitFor([&] { return windows.All().size() > before; });
    }
    // The camera's service on record, as the purchase window gets it; null: none.
    std::unique_ptr<STRU_CLOUDSTORAGE_SERVICE_TIME> Service(const QString& camera) {
        if (!Ask([&] { logic.SendV5CloudStatsAll(1, ++serial); })) return nullptr;
        auto found = windows.buy.times.find(camera);
        if (found == windows.buy.times.end()) return nullptr;
        return std::make_unique<STRU_CLOUDSTORAGE_SERVICE_TIME>(found->second);
    }
    // The period the product page shows for the camera and months, today.
    std::string ProductPagePeriod(const QString& camera, int months) {
        const std::unique_ptr<STRU_CLOUDSTORAGE_SERVICE_TIME> service = Service(camera);
        return PeriodText(CloudStorageBuyServicePeriod(QDateTime::currentDateTime(), service.get(), months));
    }
    // Pays the order on the demo's payment page.
    static bool PayOnDemoPage(const QString& orderCode) {
        QNetworkRequest request(QUrl(sim_->ApiBaseUrl() + "/pay?ordercode=" + orderCode));
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
        QNetworkAccessManager manager;
        QNetworkReply* reply = manager.post(request, QByteArray());
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        const bool paid = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200;
        reply->deleteLater();
        return paid;
    }
    // The order's period in the orders list.
    std::string ListedPeriod(const QString& orderCode) {
        if (!Ask([&] { logic.SendV5OrderpaymentOrders(++serial); })) return "no orders reply";
        auto found = windows.buy.orders.find(orderCode);
        if (found == windows.buy.orders.end()) return "not listed";
        return PeriodText(found->second.start_time, found->second.end_time);
    }

    // One purchase (a plan, or the 12-month service code when plan is 0): every period the cloud
    // gives for it equals the product page's.
    void Buy(const QString& camera, int months, int plan) {
        SCOPED_TRACE((camera + QString(" %1 months, ").arg(months) + (plan ? "plan" : "service code")).toStdString());
        const QDate today = QDate::currentDate();
        const std::string expected = ProductPagePeriod(camera, months);
        const std::unique_ptr<STRU_CLOUDSTORAGE_SERVICE_TIME> running = Service(camera);
        const bool extension = running && running->end > QDateTime::currentDateTime();
        std::string check = expected;
        if (!plan) {
            ASSERT_TRUE(Ask([&] { logic.SendV5CloudStorageChargeCheckCharge(camera, kTwelveMonthCode, ++serial); }));
            ASSERT_EQ(windows.buy.check.service_time, months);
            check = PeriodText(windows.buy.check.start_time, windows.buy.check.end_time);
        }
        ASSERT_TRUE(Ask([&] {
            logic.SendV5OrderpaymentOrderGenerate(camera, plan ? QString() : kTwelveMonthCode, plan, plan ? 0 : 1, ++serial);
        }));
        const STRU_CLOUDSTORAGEBUY_ORDER_RESULT order = windows.buy.order;
        ASSERT_FALSE(order.order_code.isEmpty());
        if (plan) {
            ASSERT_TRUE(PayOnDemoPage(order.order_code));
        }
        const std::string listed = ListedPeriod(order.order_code);
        const std::unique_ptr<STRU_CLOUDSTORAGE_SERVICE_TIME> granted = Service(camera);
        ASSERT_NE(granted, nullptr) << "no service after the purchase";
        if (QDate::currentDate() != today) GTEST_SKIP() << "a new day began during the purchase";

        EXPECT_EQ(check, expected) << "the code check";
        EXPECT_EQ(PeriodText(order.stat_time, order.end_time), expected) << "the order as created";
        EXPECT_EQ(listed, expected) << "the orders list";
        // a running service keeps its start
        const std::string start =
            extension ? DayText(running->start.date()).toStdString() : expected.substr(0, expected.find('-'));
        EXPECT_EQ(PeriodText(granted->start.date(), granted->end.date()), start + expected.substr(expected.find('-')))
            << "the service given";
    }

    static inline QTemporaryDir* dir_ = nullptr;
    static inline CloudSimProcess* sim_ = nullptr;
    BuyWindows windows;
    CLogicCloudStorageBuy logic;
    int serial = 0;
};

// A month, then 12 months on top of it: the second extends the first from the day after its end.
TEST_F(CloudSimBuyPeriods, PlansBoughtOneAfterTheOtherFollowTheProductPage) {
    for (const QString& camera : {kNoService, kRunning, kMonthEnd}) {
        ASSERT_TRUE(sim_->Reset());
        ASSERT_NO_FATAL_FAILURE(Buy(camera, 1, kOneMonthPlan));
        ASSERT_NO_FATAL_FAILURE(Buy(camera, 12, kTwelveMonthPlan));
    }
}

TEST_F(CloudSimBuyPeriods, TwelveMonthsAndAServiceCodeFollowTheProductPage) {
    for (const QString& camera : {kNoService, kRunning, kMonthEnd}) {
        ASSERT_TRUE(sim_->Reset());
        ASSERT_NO_FATAL_FAILURE(Buy(camera, 12, kTwelveMonthPlan));
        ASSERT_TRUE(sim_->Reset());
        ASSERT_NO_FATAL_FAILURE(Buy(camera, 12, 0));
    }
}

// A month's order left unpaid while the 12-month service code is redeemed for the same camera:
// the payment adds the month after the code's end (the product page's rule, from the service as it
// stands at the payment), and the orders list shows the period the payment gave.
TEST_F(CloudSimBuyPeriods, AnOrderPaidAfterARedeemedCodeAddsItsMonthAfterTheCode) {
    for (const QString& camera : {kNoService, kRunning, kMonthEnd}) {
        SCOPED_TRACE(camera.toStdString());
        ASSERT_TRUE(sim_->Reset());
        const QDate today = QDate::currentDate();
        ASSERT_TRUE(Ask([&] { logic.SendV5OrderpaymentOrderGenerate(camera, QString(), kOneMonthPlan, 0, ++serial); }));
        const QString orderCode = windows.buy.order.order_code;
        ASSERT_FALSE(orderCode.isEmpty());
        ASSERT_TRUE(Ask([&] { logic.SendV5OrderpaymentOrderGenerate(camera, kTwelveMonthCode, 0, 1, ++serial); }));
        ASSERT_TRUE(windows.buy.results.last().startsWith("generate 20000 mode1"))
            << windows.buy.results.last().toStdString();
        const std::unique_ptr<STRU_CLOUDSTORAGE_SERVICE_TIME> coded = Service(camera);
        ASSERT_NE(coded, nullptr);
        const std::string productPage = ProductPagePeriod(camera, 1);

        ASSERT_TRUE(PayOnDemoPage(orderCode));
        const std::string listed = ListedPeriod(orderCode);
        const std::unique_ptr<STRU_CLOUDSTORAGE_SERVICE_TIME> paid = Service(camera);
        ASSERT_NE(paid, nullptr);
        if (QDate::currentDate() != today) GTEST_SKIP() << "a new day began during the purchase";

        // from the day after the code's end to the day before the same day a month on
        const QDate first = coded->end.date().addDays(1);
        const QDate last = first.addMonths(1).addDays(-1);
        EXPECT_EQ(PeriodText(first, last), productPage);
        EXPECT_EQ(PeriodText(paid->start.date(), paid->end.date()), PeriodText(coded->start.date(), last))
            << "the service the payment gave";
        EXPECT_EQ(listed, PeriodText(first, last)) << "the order in the orders list";
    }
}

// The cases above meet the month's end through Attic: its service ends on January 30, so on the
// product page a month from January 31 ends the day before February's last day (February has no
// 31st), and 12 months on January 30 of the year after.
TEST_F(CloudSimBuyPeriods, AtticMeetsTheMonthEnd) {
    const int year = MonthEndServiceEnd().date().year();
    EXPECT_EQ(ProductPagePeriod(kMonthEnd, 1),
              QString(QDate::isLeapYear(year) ? "%1/1/31-%1/2/28" : "%1/1/31-%1/2/27").arg(year).toStdString());
    EXPECT_EQ(ProductPagePeriod(kMonthEnd, 12), QString("%1/1/31-%2/1/30").arg(year).arg(year + 1).toStdString());
}

}  // namespace
