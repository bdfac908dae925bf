// The product page and its tiles: the camera strip's order and badges, the storage-days and
// duration strips with the duration kept across plans, the service period, the agreement box,
// the next step and the links; the tiles' looks, texts, ribbon and thumbnails.
#include "BuyWindowTestSupport.h"

#include "cloudbuy/products/UICloudStorageBuyProducts.h"
#include "cloudbuy/widgets/CloudStorageBuyScrollLeftRight.h"
#include "cloudbuy/widgets/UICloudStorageBuyProductsItems.h"
#include "services/session/VQUserInfoMgr.h"
#include "shell/interface/ILogicLoadCameraFrameImg.h"
#include "shell/interface/IUICloudStorageBuy.h"
#include "tests/support/TestMain.h"
#include "tests/support/TextLayoutCheck.h"
#include "tests/support/WaitFor.h"

#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTranslator>
#include <QtTest/QTest>

#include <functional>

// Runs gtest cases against the cloud-storage purchase product page and its three tile kinds. A
// fake main window supplies the page's collaborators: each fixture registers a frame-image double,
// and tests that check ordering and page changes also register a purchase-window recorder. SetUp
// seeds the session's device list before each test, and TearDown clears it. Page tests call
// SetData with a fixed plan map keyed by storage days and then months, press tiles with synthetic
// mouse events and read the selection back from the strips' direct children. Tile tests build
// tiles on their own, some shown under an installed translator so their layout and pixels can be
// measured.
static omdtest::TestMainSetup g_main([](omdtest::TestMainOptions&) {});

namespace {

using DeviceTile = CUICloudStorageBuyProductsDeviceItem;
using DayTile = CUICloudStorageBuyProductsDayItem;
using PriceTile = CUICloudStorageBuyProductsPriceItem;

// Purchase-window double that records only ShowPage and GenerateOrder, as text, so a test can
// compare the whole call sequence at once; every other callback does nothing.
class RecordingBuyWindow22 : public IUICloudStorageBuy {
public:
    // Each entry reads "page N" or "order ID DAYS MONTHS", appended in call order.
    QStringList calls;
    void SetDevice(const QString&) override {}
    void ShowPage(int page) override { calls << QString("page %1").arg(page); }
    void GenerateOrder(const QString& id, int days, int months) override {
        calls << QString("order %1 %2 %3").arg(id).arg(days).arg(months);
    }
    void CheckServiceCode(const QString&, const QString&) override {}
    void QueryOrders() override {}
    void OnProductsResult(bool, const CloudStorageBuyProductMap&, int) override {}
    void OnCloudStatsResult(bool, const CloudStorageServiceTimeMap&, int) override {}
    void OnOrderGenerateResult(int, STRU_CLOUDSTORAGEBUY_ORDER_RESULT, int, const QString&, int) override {}
    void OnCouponResult(bool, const CloudStorageBuyCouponList&, int) override {}
    void OnCheckChargeResult(int, const STRU_CLOUDSTORAGEBUY_CHARGE_CHECK&, int) override {}
    void OnOrdersResult(bool, const CloudStorageBuyOrderMap&, int) override {}
};

// The frame-image loader: placeholders by kind, and the thumbnails asked for.
class FrameImagesDouble : public QObject, public ILogicLoadCameraFrameImg {
    Q_OBJECT
public:
    QStringList requested;
    void Reload(qint64) override {}
    // The placeholder is 16x9, black for kind 4 and gray for any other kind. It carries its kind
    // under the "kind" text key, which the thumbnail test reads back instead of comparing pixels.
    QImage MakeFrameImage(int kind) override {
        QImage image(16, 9, QImage::Format_RGB32);
        image.fill(kind == 4 ? Qt::black : Qt::gray);
        image.setText("kind", QString::number(kind));
        return image;
    }
    // The string-based connect hooks the receiver's slot, given by name, to signal_result. Every
    // emitted result therefore reaches every connected receiver whatever its id, and the receiver
    // must filter by id itself.
    void ConnectFrameImageResult(int, QObject* receiver, QString slot) override {
        connect(this, SIGNAL(signal_result(QString, QImage)), receiver, slot.toLatin1().constData());
    }
    // Disconnecting does nothing, so a receiver stays connected until Qt drops the connection on
    // its destruction.
    void DisconnectFrameImageResult(int, QObject*, QString) override {}
    // Each request is stored as "KIND ID", e.g. "2 CAM-OPEN".
    void RequestFrameImage(int kind, QString id) override { requested << QString("%1 %2").arg(kind).arg(id); }
    void SaveCameraOneFrame(QString, QByteArray, int, int, bool) override {}
    // Always a cache miss, so a tile can only get a real picture by requesting it and waiting for
    // signal_result.
    bool GetCachedFrameImage(int, QString, QImage*) override { return false; }
    void ClearFrameImageCache() override {}
    void UpdateLastFrameMgr(QSet<QString>) override {}
signals:
    void signal_result(QString id, QImage image);
};

// Only price and discount are set; every other field keeps the struct's defaults.
STRU_CLOUDSTORAGEBUY_PRODUCT Plan(int price, int discount = 0) {
    STRU_CLOUDSTORAGEBUY_PRODUCT p;
    p.product_price = price;
    p.discount = discount;
    return p;
}

class ProductPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Registered before any page fill, so device tiles built by SetData can ask for
        // thumbnails.
        window_.Add<ILogicLoadCameraFrameImg>(&frames_);
        // CAM-3 alone has category 1 and CAM-2 alone has a PIN; the camera-strip test expects
        // CAM-1, CAM-2 and CAM-4 on the strip, in that order.
        SetCameras({{"CAM-1", 0, false}, {"CAM-2", 0, true}, {"CAM-3", 1, false}, {"CAM-4", 0, false}});
        // Three storage-day plans: 7 days with 1, 3 and 12 months, 30 days with 1 and 12, and 90
        // days with only 6. Moving between day tiles therefore sometimes keeps the chosen months
        // and sometimes forces a fallback.
        plans_[7][1] = Plan(1500);
        plans_[7][3] = Plan(4000, 500);
        plans_[7][12] = Plan(15000, 3000);
        plans_[30][1] = Plan(3000);
        plans_[30][12] = Plan(28000, 6000);
        plans_[90][6] = Plan(50000);
    }
    // The device list lives in a session singleton, so without this the cameras would carry over
    // into the next test.
    void TearDown() override { CVQUserInfoMgr::GetInstance()->ClearDevices(); }

    struct Camera {
        const char* uid;
        int category;
        bool pin;
    };
    // Replaces the session's devices by clearing, adding and committing the pending set. The uid
    // is the map key, so a repeated uid keeps only its last entry.
    static void SetCameras(std::initializer_list<Camera> cameras) {
        DeviceInfoMap devices;
        for (const Camera& c : cameras) {
            STRU_DEVICE_INFO d;
            d.uid = c.uid;
            d.name = QString("Name of %1").arg(c.uid);
            d.category = c.category;
            d.hasPincode = c.pin;
            devices[d.uid] = d;
        }
        auto* session = CVQUserInfoMgr::GetInstance();
        session->ClearPendingDevices();
        session->AddPendingDevices(devices);
        session->CommitPendingDevices();
    }
    // Only direct children of the content widget count, in the order of its child list.
    template <class Tile>
    static QList<Tile*> Tiles(CCloudStorageBuyScrollLeftRight* strip) {
        return strip->GetContentWidget()->findChildren<Tile*>(QString(), Qt::FindDirectChildrenOnly);
    }
    // Encodes the price strip as its months with the checked tile negated: {-1, 3, 12} means three
    // tiles with the 1-month one checked. An empty strip gives an empty list.
    QList<int> Months() const {
        QList<int> months;
        for (PriceTile* t : Tiles<PriceTile>(page_.PriceStrip())) months << t->GetMonths() * (t->IsChecked() ? -1 : 1);
        return months;
    }
    // Sends a press only, with no release; the tests rely on the press alone selecting a tile.
    static void Press(QWidget* tile, Qt::MouseButton button = Qt::LeftButton) {
        QTest::mousePress(tile, button, Qt::NoModifier, QPoint(10, 10));
    }
    QString PeriodText() const { return page_.findChild<QLabel*>("label_ProductServiceTime")->text(); }

    omdtest::FakeMainWindow window_;
    FrameImagesDouble frames_;
    CloudStorageBuyProductMap plans_;
    // Declared last, so it is built after the window and the frame double and destroyed before
    // them.
    CUICloudStorageBuyProducts page_;
};

TEST_F(ProductPageTest, CameraStripShowsOwnedCamerasThePreselectedOneFirst) {
    struct Case {
        const char* preselected;
        QStringList order;
    } cases[] = {
        {"", {"CAM-1*", "CAM-2", "CAM-4"}},
        {"CAM-2", {"CAM-2*", "CAM-1", "CAM-4"}},
        {"CAM-3", {"CAM-1*", "CAM-2", "CAM-4"}},  // shared with the user: never offered
        {"CAM-9", {"CAM-1*", "CAM-2", "CAM-4"}},
    };
    // Each case builds its own page, so the preselected id is set before that page's first
    // SetData.
    for (const Case& c : cases) {
        CUICloudStorageBuyProducts page;
        page.SetDeviceId(c.preselected);
        // SetDeviceId alone must not fill the strip.
        EXPECT_TRUE(Tiles<DeviceTile>(page.DeviceStrip()).isEmpty()) << "nothing is filled before SetData";
        page.SetData(plans_, {});
        QStringList ids;
        for (DeviceTile* t : Tiles<DeviceTile>(page.DeviceStrip()))
            ids << t->GetDeviceInfo().uid + (t->IsChecked() ? "*" : "");
        EXPECT_EQ(ids, c.order) << c.preselected;
        // In every case the checked tile sits at the front, so the selection is the first tile
        // whether the id matched, was unknown or was empty.
        EXPECT_EQ(page.SelectedDeviceItem(), Tiles<DeviceTile>(page.DeviceStrip()).first());
    }
}

TEST_F(ProductPageTest, BadgesFollowTheServiceEnd) {
    const QDateTime now = QDateTime::currentDateTime();
    CloudStorageServiceTimeMap times;
    // A service that ended a second ago counts as expired, one 9 days out as expiring soon and one
    // 11 days out as none. The "soon" threshold therefore lies between 9 and 11 days.
    times["CAM-1"] = {now.addDays(-30), now.addSecs(-1)};
    times["CAM-2"] = {now.addDays(-30), now.addDays(9)};
    times["CAM-4"] = {now.addDays(-30), now.addDays(11)};
    page_.SetData(plans_, times);
    QMap<QString, int> states;
    for (DeviceTile* t : Tiles<DeviceTile>(page_.DeviceStrip())) states[t->GetDeviceInfo().uid] = t->GetServiceState();
    EXPECT_EQ(states.value("CAM-1"), DeviceTile::ServiceExpired);
    EXPECT_EQ(states.value("CAM-2"), DeviceTile::ServiceExpiresSoon);
    EXPECT_EQ(states.value("CAM-4"), DeviceTile::ServiceNone);
    times.erase("CAM-4");
    times["CAM-1"].end = now.addDays(-1);
    // Refilling with an empty time map must reset every badge to 0.
    page_.SetData(plans_, {});
    for (DeviceTile* t : Tiles<DeviceTile>(page_.DeviceStrip())) EXPECT_EQ(t->GetServiceState(), 0);
}

TEST_F(ProductPageTest, DurationIsKeptAcrossPlansThatOfferItElseTheShortest) {
    // On a fill the first storage-days plan (7 days) and its shortest duration (1 month) are
    // selected.
    page_.SetData(plans_, {});
    QList<DayTile*> days = Tiles<DayTile>(page_.DayStrip());
    ASSERT_EQ(days.size(), 3);
    EXPECT_EQ(page_.SelectedDayItem(), days[0]);
    EXPECT_TRUE(days[0]->IsChecked());
    EXPECT_EQ(Months(), QList<int>({-1, 3, 12}));

    // Choose 12 months on the 7-day plan.
    Press(Tiles<PriceTile>(page_.PriceStrip())[2]);
    EXPECT_EQ(Months(), QList<int>({1, 3, -12}));
    Press(days[1]);  // 30 days offers 12 months
    // The 30-day plan also offers 12 months, so 12 stays chosen and the 7-day tile loses its
    // check.
    EXPECT_EQ(Months(), QList<int>({1, -12}));
    EXPECT_FALSE(days[0]->IsChecked());
    Press(days[2]);  // 90 days only 6
    // 12 is missing from the 90-day plan, which offers only 6, so its one tile is chosen.
    EXPECT_EQ(Months(), QList<int>({-6}));

    // the selected tile again: nothing is refilled
    QList<PriceTile*> before = Tiles<PriceTile>(page_.PriceStrip());
    // A right button also selects, so this presses the already selected day tile a second time;
    // the price tiles must be the same objects afterwards.
    Press(days[2], Qt::RightButton);
    EXPECT_EQ(Tiles<PriceTile>(page_.PriceStrip()), before);

    // a new SetData starts from the first plan and keeps the months where it can
    Press(days[1]);
    // On 30 days the strip is {1, 12}, so index 1 picks 12 months. The refill then returns to the
    // 7-day plan, which also has 12, giving {1, 3, -12}.
    Press(Tiles<PriceTile>(page_.PriceStrip())[1]);
    page_.SetData(plans_, {});
    EXPECT_EQ(Months(), QList<int>({1, 3, -12}));
}

TEST_F(ProductPageTest, ServicePeriodStartsTodayOrTheDayAfterARunningService) {
    const QDateTime jan31(QDate(2024, 1, 31), QTime(10, 0));
    // Ends on Mar 10, after the Jan 31 purchase moment, so this service is still running.
    STRU_CLOUDSTORAGE_SERVICE_TIME running{QDateTime(QDate(2024, 1, 1), QTime(0, 0)),
                                           QDateTime(QDate(2024, 3, 10), QTime(8, 0))};
    // Ended on Jan 30, the day before the purchase moment.
    STRU_CLOUDSTORAGE_SERVICE_TIME ended{QDateTime(QDate(2023, 1, 1), QTime(0, 0)),
                                         QDateTime(QDate(2024, 1, 30), QTime(8, 0))};
    struct Case {
        const STRU_CLOUDSTORAGE_SERVICE_TIME* service;
        int months;
        QDate start, end;
    } cases[] = {
        {nullptr, 1, QDate(2024, 1, 31), QDate(2024, 2, 29)},
        {&running, 3, QDate(2024, 3, 11), QDate(2024, 6, 10)},
        {&ended, 12, QDate(2024, 1, 31), QDate(2025, 1, 31)},
        {&running, 12, QDate(2024, 3, 11), QDate(2025, 3, 10)},
    };
    for (const Case& c : cases) {
        const STRU_CLOUDSTORAGEBUY_PERIOD p = CloudStorageBuyServicePeriod(jan31, c.service, c.months);
        EXPECT_EQ(p.start, c.start) << c.months;
        EXPECT_EQ(p.end, c.end) << c.months;
    }

    // the label follows the selected camera and duration
    const QDate today = QDate::currentDate();
    CloudStorageServiceTimeMap times;
    // CAM-2 ends at noon 20 days from today, so a new period on it starts 21 days from today.
    times["CAM-2"] = {QDateTime::currentDateTime().addDays(-3), QDateTime(today.addDays(20), QTime(12, 0))};
    page_.SetData(plans_, times);
    // The translated template takes six numbers: start year, month and day, then end year, month
    // and day.
    auto text = [](QDate a, QDate b) {
        return QCoreApplication::translate("CUICloudStorageBuyProducts", "lang_keyword_cloudstoragebuyproductsservicedes")
            .arg(a.year()).arg(a.month()).arg(a.day()).arg(b.year()).arg(b.month()).arg(b.day());
    };
    // The default camera, CAM-1, has no service entry, so the period starts today and ends one
    // month later with no day taken off.
    EXPECT_EQ(PeriodText(), text(today, today.addMonths(1)));
    Press(Tiles<DeviceTile>(page_.DeviceStrip())[1]);  // CAM-2, running for 20 more days
    const QDate start = today.addDays(21);
    EXPECT_EQ(PeriodText(), text(start, start.addMonths(1).addDays(-1)));
    // On the 7-day plan the second price tile is 3 months.
    Press(Tiles<PriceTile>(page_.PriceStrip())[1]);
    EXPECT_EQ(PeriodText(), text(start, start.addMonths(3).addDays(-1)));
}

TEST_F(ProductPageTest, WithoutCamerasOrPlansNothingIsSelectedAndTheNextStepDoesNothing) {
    RecordingBuyWindow22 buy;
    window_.Add<IUICloudStorageBuy>(&buy);
    // CAM-3 alone is never offered, so the camera strip stays empty.
    SetCameras({{"CAM-3", 1, false}});
    page_.SetData(plans_, {});
    EXPECT_EQ(page_.SelectedDeviceItem(), nullptr);
    // With no camera the label shows only its translated prefix, with no dates.
    EXPECT_EQ(PeriodText(), QCoreApplication::translate("CUICloudStorageBuyProducts", "当前购买服务起止时间:"));
    auto* pay = page_.findChild<QPushButton*>("pushButton_pay");
    // Ticking the agreement and pressing next with no camera must record nothing.
    page_.findChild<QAbstractButton*>("checkBox")->click();
    pay->click();
    SetCameras({{"CAM-1", 0, false}});
    // With a camera but no plans, neither a storage-days nor a duration tile gets selected.
    page_.SetData({}, {});
    EXPECT_EQ(page_.SelectedDayItem(), nullptr);
    EXPECT_EQ(page_.SelectedPriceItem(), nullptr);
    pay->click();
    EXPECT_TRUE(buy.calls.isEmpty());
}

TEST_F(ProductPageTest, AgreementEnablesTheNextStepWhichOrdersTheChosenPlan) {
    RecordingBuyWindow22 buy;
    // Preselected so the order is known to name CAM-4.
    page_.SetDeviceId("CAM-4");
    page_.SetData(plans_, {});
    auto* pay = page_.findChild<QPushButton*>("pushButton_pay");
    auto* agree = page_.findChild<QAbstractButton*>("checkBox");
    // The next step stays disabled until the agreement box is ticked.
    EXPECT_FALSE(pay->isEnabled());
    agree->click();
    EXPECT_TRUE(pay->isEnabled());
    pay->click();  // no purchase window: nothing
    window_.Add<IUICloudStorageBuy>(&buy);
    // Switching to 30 days selects its shortest duration, 1 month, so the order reads 30 days and
    // 1 month.
    Press(Tiles<DayTile>(page_.DayStrip())[1]);
    pay->click();
    // The charge button leads to page 3 of the purchase window.
    page_.findChild<QPushButton*>("pushButton_charge")->click();
    EXPECT_EQ(buy.calls, QStringList({"order CAM-4 30 1", "page 3"}));
    agree->click();
    EXPECT_FALSE(pay->isEnabled());
    page_.SetData(plans_, {});
    EXPECT_FALSE(pay->isEnabled());  // the box keeps its state across fills
}

// Stands in for the browser: QDesktopServices calls the slot named "open" on it for each URL
// handed to it.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls << url; }
};

TEST_F(ProductPageTest, HelpAndAgreementOpenTheMakersPagesInTheBrowser) {
    UrlCatcher catcher;
    // Only the http scheme is redirected; the handler is removed before the checks, so a failed
    // assertion leaves no handler behind for later tests.
    QDesktopServices::setUrlHandler("http", &catcher, "open");
    page_.findChild<QPushButton*>("pushButton_detail")->click();
    page_.findChild<QPushButton*>("pushButton_fuwuxieyi")->click();
    QDesktopServices::unsetUrlHandler("http");
    ASSERT_EQ(catcher.urls.size(), 2);
    EXPECT_EQ(catcher.urls[0].path(), "/yun/question.html");
    EXPECT_EQ(catcher.urls[1].path(), "/yun/zp_cloudStorage_service_agreement.html");
    EXPECT_EQ(catcher.urls[0].scheme(), "http");
}

TEST(ProductTiles, CheckedLookWinsOverHoverAndAnyButtonClicks) {
    DayTile day;
    PriceTile price;
    for (QWidget* tile : {static_cast<QWidget*>(&day), static_cast<QWidget*>(&price)}) {
        // The check order makes the selected border win: a sheet naming both borders reads
        // "checked".
        auto look = [tile] {
            const QString sheet = tile->styleSheet();
            return sheet.contains("border_selected") ? "checked" : sheet.contains("border_hover") ? "hover" : "none";
        };
        auto set = [tile](bool on) {
            if (auto* d = qobject_cast<DayTile*>(tile)) d->SetChecked(on);
            if (auto* p = qobject_cast<PriceTile*>(tile)) p->SetChecked(on);
        };
        EXPECT_STREQ(look(), "none");
        QEvent enter(QEvent::Enter), leave(QEvent::Leave);
        // A synthetic Enter event stands in for the cursor moving over the tile.
        QCoreApplication::sendEvent(tile, &enter);
        EXPECT_STREQ(look(), "hover");
        set(true);
        EXPECT_STREQ(look(), "checked");
        QCoreApplication::sendEvent(tile, &leave);
        EXPECT_STREQ(look(), "checked");
        // Entering again and then unchecking must fall back to the hover look, so hover is tracked
        // while the tile is checked.
        QCoreApplication::sendEvent(tile, &enter);
        set(false);
        EXPECT_STREQ(look(), "hover");
        int clicks = 0;
        // The string connect is in addition to the counting lambdas below; only the lambdas count
        // clicks.
        QObject::connect(tile, SIGNAL(signal_btnClick()), tile, SLOT(update()));
        if (auto* d = qobject_cast<DayTile*>(tile)) QObject::connect(d, &DayTile::signal_btnClick, [&] { ++clicks; });
        if (auto* p = qobject_cast<PriceTile*>(tile)) QObject::connect(p, &PriceTile::signal_btnClick, [&] { ++clicks; });
        for (Qt::MouseButton b : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton})
            QTest::mousePress(tile, b, Qt::NoModifier, QPoint(5, 5));
        // Left, right and middle presses each emit one click.
        EXPECT_EQ(clicks, 3);
    }
}

TEST(ProductTiles, StorageDaysPicturesRepeatEveryFiveTiles) {
    // Created with indices 0, 5 and 1 and storage days 7, 365 and 30.
    DayTile first, sixth, second;
    first.SetData(0, 7);
    sixth.SetData(5, 365);
    second.SetData(1, 30);
    auto top = [](DayTile& t) { return t.findChild<QWidget*>("widget_top")->styleSheet(); };
    auto bottom = [](DayTile& t) { return t.findChild<QWidget*>("widget_bottom")->styleSheet(); };
    // Index 5 repeats index 0's top and bottom pictures, while index 1 differs.
    EXPECT_EQ(top(first), top(sixth));
    EXPECT_EQ(bottom(first), bottom(sixth));
    EXPECT_NE(top(first), top(second));
    // The picture file name carries the index, e.g. _0 for the first tile.
    EXPECT_TRUE(top(first).contains("cloudstoragebuy_productsubtype_top_0.png"));
    EXPECT_EQ(sixth.findChild<QLabel*>("label_day")->text(), "365");
    EXPECT_EQ(sixth.findChild<QLabel*>("label_tip")->text(),
              QCoreApplication::translate("CUICloudStorageBuyProductsDayItem",
                                          "lang_keyword_cloudstoragebuyproductsdayitemservicedes")
                  .arg(365));
    // GetDays returns the storage days passed in, not the index.
    EXPECT_EQ(sixth.GetDays(), 365);
}

TEST(ProductTiles, PriceTwoDecimalsAndARibbonOnlyForADiscount) {
    struct Case {
        int months, price, discount;
        const char* shown;
        QString ribbon;
    } cases[] = {
        {1, 0, 0, "0.00", QString()},
        {3, 1990, 500, "19.90", "5.00"},
        {12, 28000, 1, "280.00", "0.01"},
    };
    for (const Case& c : cases) {
        PriceTile tile;
        tile.SetData(c.months, c.price, c.discount);
        EXPECT_EQ(tile.findChild<QLabel*>("label_price")->text(), c.shown);
        // The duration text comes from the shared months-to-text helper, e.g. 12 months.
        EXPECT_EQ(tile.findChild<QLabel*>("label_servicetime")->text(), GetCloudStorageServiceTimeText(c.months));
        EXPECT_EQ(tile.GetMonths(), c.months);
        EXPECT_EQ(tile.Ribbon() != nullptr, !c.ribbon.isEmpty());
        if (tile.Ribbon()) {
            EXPECT_EQ(tile.RibbonText(), QCoreApplication::translate("CUICloudStorageBuyProductsPriceItem",
                                                                     "lang_keyword_cloudstoragebuyproductspriceitemzhekou")
                                             .arg(c.ribbon));
        }
    }
}

// Every price reads whole beside its currency sign, 42 px high where it fits, and the saving's
// ribbon shows its whole text inside the tile, over neither the price nor the duration, in
// either language.
TEST(ProductTiles, PriceAndSavingReadWholeInEitherLanguage) {
    struct Case {
        int months, price, discount;
        // Only the two cheapest prices are required at 42 px; the other cases are checked only for
        // fitting.
        bool fullSize;  // written 42 px high
    } cases[] = {
        {1, 1500, 500, true},     {3, 4000, 500, true},      {12, 15000, 3000, false},
        {12, 99900, 20000, false}, {24, 999900, 99900, false}, {36, 9999999, 999999, false},
    };
    for (const char* language : {"zh-rCH", "EN"}) {
        QTranslator translator;
        // The .qm files are loaded from the application's resources; a failed load ends the test.
        ASSERT_TRUE(translator.load(QString(":/QM/Resources/qm/%1.qm").arg(language)));
        QCoreApplication::installTranslator(&translator);
        for (const Case& c : cases) {
            // Labels each failure with the language and the raw price.
            const std::string what = std::string(language) + " " + QString::number(c.price).toStdString();
            PriceTile tile;
            tile.SetData(c.months, c.price, c.discount);
            // Shown and exposed so the layout has run and label geometry is real.
            tile.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&tile));
            auto* price = tile.findChild<QLabel*>("label_price");
            auto* duration = tile.findChild<QLabel*>("label_servicetime");
            if (c.fullSize) {
                EXPECT_EQ(price->font().pixelSize(), 42) << what;
            }
            // Inset 2 px on each side, so text that merely touches the tile's edge still fails.
            const QRect tileRect = tile.rect().adjusted(2, 2, -2, -2);
            // Maps a rectangle given in a child's coordinates into the tile's coordinates.
            auto inTile = [&](QWidget* w, const QRect& r) { return QRect(w->mapTo(&tile, r.topLeft()), r.size()); };
            const QRect priceText = inTile(price, omdtest::LabelTextRect(price));
            const QRect durationText = inTile(duration, omdtest::LabelTextRect(duration));
            // The price's text must lie inside its own label's contents, i.e. not clipped by the
            // label.
            EXPECT_TRUE(price->contentsRect().contains(omdtest::LabelTextRect(price))) << what;
            EXPECT_TRUE(tileRect.contains(priceText)) << what;
            EXPECT_TRUE(tileRect.contains(durationText)) << what;
            ASSERT_NE(tile.Ribbon(), nullptr) << what;
            const QRect ribbon = inTile(tile.Ribbon(), tile.Ribbon()->rect());
            EXPECT_TRUE(tileRect.contains(ribbon)) << what << ": the ribbon runs out of the tile";
            EXPECT_FALSE(ribbon.intersects(priceText)) << what << ": the ribbon lies over the price";
            EXPECT_FALSE(ribbon.intersects(durationText)) << what << ": the ribbon lies over the duration";
            // The ribbon's text in its own font must fit its width with 4 px to spare.
            EXPECT_LE(QFontMetrics(tile.RibbonFont()).horizontalAdvance(tile.RibbonText()), ribbon.width() - 4)
                << what << ": the saving is cut";
            // The saving appears as the discount over 100 with two decimals: 999999 reads
            // "9999.99".
            EXPECT_TRUE(tile.RibbonText().contains(QString::number(c.discount / 100.0, 'f', 2))) << what;
        }
        // Removed before the next language, so only one translator is installed at a time.
        QCoreApplication::removeTranslator(&translator);
    }
}

// A tile made in one language and shown on in another fits the other language's saving and
// duration as a tile made in it does.
TEST(ProductTiles, ANewLanguageRefitsTheRibbon) {
    QTranslator chinese, english;
    ASSERT_TRUE(chinese.load(":/QM/Resources/qm/zh-rCH.qm"));
    ASSERT_TRUE(english.load(":/QM/Resources/qm/EN.qm"));
    QCoreApplication::installTranslator(&chinese);
    PriceTile tile;
    tile.SetData(12, 15000, 3000);
    tile.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tile));
    // Swapping translators lets Qt post language-change events, which processEvents then delivers
    // to the shown tile.
    QCoreApplication::removeTranslator(&chinese);
    QCoreApplication::installTranslator(&english);
    QCoreApplication::processEvents();
    // Built fresh under English, for comparison.
    PriceTile fresh;
    fresh.SetData(12, 15000, 3000);
    EXPECT_EQ(tile.findChild<QLabel*>("label_servicetime")->text().toStdString(),
              fresh.findChild<QLabel*>("label_servicetime")->text().toStdString());
    ASSERT_NE(tile.Ribbon(), nullptr);
    // The refitted ribbon must sit exactly where a tile built in English places it.
    EXPECT_EQ(tile.Ribbon()->geometry(), fresh.Ribbon()->geometry());
    EXPECT_LE(QFontMetrics(tile.RibbonFont()).horizontalAdvance(tile.RibbonText()), tile.Ribbon()->width());
    QCoreApplication::removeTranslator(&english);
}

TEST_F(ProductPageTest, CameraTileNameThumbnailAndPinMark) {
    STRU_DEVICE_INFO locked, open;
    locked.uid = "CAM-PIN";
    // Sixty wide letters are too long for the name label and must be elided.
    locked.name = QString(60, QChar('W'));
    locked.hasPincode = true;
    open.uid = "CAM-OPEN";
    open.name = "Porch";
    DeviceTile lockedTile, openTile;
    lockedTile.SetDeviceInfo(locked);
    openTile.SetDeviceInfo(open);
    auto* name = lockedTile.findChild<QLabel*>("label_deviceName");
    EXPECT_TRUE(name->text().endsWith("..."));
    // The elided name must fit within 174 px, with the full name kept in the tooltip.
    EXPECT_LE(name->fontMetrics().horizontalAdvance(name->text()), 174);
    EXPECT_EQ(name->toolTip(), locked.name);
    // The child named "widget" is the PIN mark, shown only for a camera with a PIN.
    EXPECT_FALSE(lockedTile.findChild<QWidget*>("widget")->isHidden());
    EXPECT_TRUE(openTile.findChild<QWidget*>("widget")->isHidden());
    EXPECT_EQ(openTile.findChild<QLabel*>("label_deviceName")->text(), "Porch");
    // the PIN camera keeps its placeholder and never asks for its picture
    EXPECT_EQ(lockedTile.GetThumbnail().text("kind"), "4");
    // The open camera shows the kind-2 placeholder until its picture arrives.
    EXPECT_EQ(openTile.GetThumbnail().text("kind"), "2");
    // Only the open camera asked for a frame.
    EXPECT_EQ(frames_.requested, QStringList({"2 CAM-OPEN"}));
    QImage picture(32, 18, QImage::Format_RGB32);
    picture.fill(Qt::red);
    // A result for another id must leave the open camera's placeholder in place.
    emit frames_.signal_result("CAM-OTHER", picture);
    EXPECT_EQ(openTile.GetThumbnail().text("kind"), "2");
    emit frames_.signal_result("CAM-OPEN", picture);
    // The matching result replaces the thumbnail with the picture itself.
    EXPECT_EQ(openTile.GetThumbnail(), picture);
    EXPECT_EQ(lockedTile.GetThumbnail().text("kind"), "4");
}

// The chosen duration tile is drawn with the frame a clicked tile gets (its outer ring as the page
// shows it) when the page opens, after another plan refills the durations, after another camera
// and when the page is filled and opened again.
TEST_F(ProductPageTest, ChosenDurationIsFramedAsAClickedOne) {
    page_.SetData(plans_, {});
    page_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page_));
    // the 2 px ring around the tile's picture, from the page's own drawing
    auto ring = [this](QWidget* tile) {
        EXPECT_TRUE(omdtest::WaitFor([&] { return tile->isVisible(); }));
        omdtest::Settle();  // the strip's layout places a new tile
        // The region is taken from a grab of the page, so the ring is whatever the page draws
        // around the tile.
        const QImage shot = page_.grab(QRect(tile->mapTo(&page_, QPoint(0, 0)), tile->size())).toImage();
        QVector<QRgb> pixels;
        // Collects the top two and bottom two rows, then the left two and right two columns of the
        // rows between them, so no pixel is taken twice.
        for (int x = 0; x < shot.width(); ++x)
            for (int y : {0, 1, shot.height() - 2, shot.height() - 1}) pixels << shot.pixel(x, y);
        for (int y = 2; y < shot.height() - 2; ++y)
            for (int x : {0, 1, shot.width() - 2, shot.width() - 1}) pixels << shot.pixel(x, y);
        return pixels;
    };
    auto chosen = [this] {
        for (PriceTile* t : Tiles<PriceTile>(page_.PriceStrip()))
            if (t->IsChecked()) return t;
        return static_cast<PriceTile*>(nullptr);
    };
    QList<PriceTile*> tiles = Tiles<PriceTile>(page_.PriceStrip());
    ASSERT_EQ(tiles.size(), 3);
    ASSERT_EQ(chosen(), tiles[0]);
    // Captured before any click: the tile selected by the fill.
    const QVector<QRgb> onOpening = ring(tiles[0]);
    // An unchecked tile gives the reference for no frame.
    const QVector<QRgb> unframed = ring(tiles[1]);
    Press(tiles[1]);
    // After the click the same tile gives the reference for a frame.
    const QVector<QRgb> frame = ring(tiles[1]);
    ASSERT_NE(frame, unframed) << "a clicked tile shows no frame";
    auto look = [&](const QVector<QRgb>& pixels) {
        return pixels == frame ? std::string("framed")
                               : pixels == unframed ? std::string("unframed")
                                                    : "other, left edge " + QColor(pixels[4]).name().toStdString();
    };
    // The tile that lost the selection must go back to no frame.
    EXPECT_EQ(look(ring(tiles[0])), "unframed") << "the tile left";
    EXPECT_EQ(look(onOpening), "framed") << "the first duration on opening";

    QList<DayTile*> days = Tiles<DayTile>(page_.DayStrip());
    ASSERT_EQ(days.size(), 3);
    struct Step {
        const char* what;
        std::function<void()> act;
        int months;
    } steps[] = {
        {"30 days, which lacks 3 months", [&] { Press(days[1]); }, 1},
        {"another camera", [&] { Press(Tiles<DeviceTile>(page_.DeviceStrip())[1]); }, 1},
        {"90 days", [&] { Press(days[2]); }, 6},
        {"filled and opened again",
         [&] {
             // Hidden, refilled and shown again so the frame is checked on a fresh exposure.
             page_.hide();
             page_.SetData(plans_, {});
             page_.show();
             // An ASSERT failure here only leaves the lambda; the loop's checks for this step
             // still run.
             ASSERT_TRUE(QTest::qWaitForWindowExposed(&page_));
         },
         1},
    };
    for (const Step& step : steps) {
        step.act();
        // The checked tile, the page's selection and the framed look must all agree after each
        // step.
        PriceTile* tile = chosen();
        ASSERT_NE(tile, nullptr) << step.what;
        EXPECT_EQ(page_.SelectedPriceItem(), tile) << step.what;
        EXPECT_EQ(tile->GetMonths(), step.months) << step.what;
        EXPECT_EQ(look(ring(tile)), "framed") << step.what;
    }
}

}  // namespace

#include "test_cloudbuy_products.moc"
