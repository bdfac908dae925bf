// Buying cloud storage and redeeming service codes end to end through the real program's windows
// on an X server, against the cloud simulator: the demo account signs in and opens the purchase
// page for a camera; the plan is chosen on the product page, the order page applies a coupon, the
// payment QR code is read from the screen and paid by the "phone" on the cloud's payment page,
// the window finds the order paid and shows the success page, whose start button plays the
// camera's cloud recordings. Then service codes: a valid one is redeemed and playback follows,
// the same code again and an unknown one are refused. A picture of every step is kept.
#include "app/region/LocationLanguage.h"
#include "cloudbuy/charge/UICloudStorageBuyChargeUse.h"
#include "cloudbuy/charge/UICloudStorageBuyChargeUseSuccess.h"
#include "cloudbuy/order/UICloudStorageBuyCouponItem.h"
#include "cloudbuy/order/UICloudStorageBuyProductConfirm.h"
#include "cloudbuy/order/UICloudStorageBuyScanQRCode.h"
#include "cloudbuy/order/UICloudStorageBuySuccess.h"
#include "cloudbuy/products/UICloudStorageBuyProducts.h"
#include "cloudbuy/widgets/UICloudStorageBuyProductsItems.h"
#include "cloudbuy/window/UICloudStorageBuy.h"
#include "cloud/list/UIMainFrameCloudStorageList.h"
#include "cloud/list/UIMainFrameCloudStorageListItemShow.h"
#include "liveview/pane/UICloudStorageBuyMain.h"
#include "liveview/pane/UIVideoShowMainWidget.h"
#include "shell/interface/ILogicCameraShowCloudStorage.h"
#include "shell/interface/IUICloudStorageBuy.h"
#include "shell/chrome/WindowSystem.h"
#include "shell/mainframe/UIVQMainFrame.h"
#include "services/session/VQUserInfoMgr.h"
#include "shell/popup/VQCommonShowDlg.h"
#include "tests/support/HttpGet.h"
#include "tests/support/ProgramWindowE2E.h"
#include "tests/support/QRCodeReader.h"
#include "tests/support/TestMain.h"
#include "tests/support/TextLayoutCheck.h"
#include "tests/support/WaitFor.h"
#include "tests/support/WhenModal.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDateTime>
#include <QEventLoop>
#include <QGuiApplication>
#include <QScreen>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest/QTest>


namespace {

using omdtest::ScreenShot;
using omdtest::WaitFor;

const QString kCamera = QStringLiteral("DEMO-TNP-000002-FGHIJ");

// A message of the purchase window, as the installed translation shows it.
QString WindowText(const char* key) { return QCoreApplication::translate("CUICloudStorageBuy", key); }

QString ShotPath(const QString& name) { return omdtest::E2EShotPath("cloud_buy_" + name + ".png"); }

// What the phone's payment app does with the address it scanned.
QString OpenOnPhone(const QString& url) { return omdtest::GetBody(QUrl(url, QUrl::StrictMode)); }

template <class T>
QList<T*> InOrder(QWidget* parent) {
    QList<T*> tiles = parent->findChildren<T*>();
    std::sort(tiles.begin(), tiles.end(), [](QWidget* a, QWidget* b) { return a->x() < b->x(); });
    return tiles;
}

enum Language { Chinese = 0, English = 1 };  // the indexes of the language table

class CloudBuyE2E : public ProgramWindowSuite<::testing::TestWithParam<Language>> {
protected:
    // The language the program shows (the suite's parameter where it has one).
    virtual Language ShownLanguage() const { return Chinese; }
    void SetUp() override {
        CLocationLanguageMgr::GetInstance()->ApplyLanguage(ShownLanguage());
        ProgramWindowSuite::SetUp();
    }
    void Shot(const QString& name) {
        EXPECT_TRUE(ScreenShot(window).save(ShotPath(name)));
    }
    // The right-hand pane on its purchase page, the camera named as the cloud playback page does.
    CUICloudStorageBuy* OpenPurchasePage() {
        pane = window->findChild<CUIVideoShowMainWidget*>();
        if (!pane) return nullptr;
        pane->SetPage(IUIVQVideoShowMain::PageCloudBuy);
        CUICloudStorageBuy* buy = pane->BuyHost()->BuyWidget();
        if (!buy) return nullptr;
        buy->SetDevice(kCamera);
        if (!WaitFor([&] { return buy->CurrentPage() == IUICloudStorageBuy::PageProducts; }, 15000)) return nullptr;
        return buy;
    }
    // The state cloud playback settles in once it knows the camera's service.
    int SettledPlaybackState() {
        auto* playback = QueryInterface<ILogicCameraShowCloudStorage>(GetInterfaceMgr());
        if (!playback) return -1;
        auto settled = [&] {
            const int state = playback->GetState();
            return state != ILogicCameraShowCloudStorage::StateIdle &&
                   state != ILogicCameraShowCloudStorage::StateLoading &&
                   state != ILogicCameraShowCloudStorage::StateFetchingVersion;
        };
        WaitFor(settled, 15000);
        return playback->GetState();
    }
    bool StatsAskedFor(const QString& camera) {
        for (const QJsonValue& entry : sims_->cloud.RequestsTo("v5/cloud/stats"))
            for (const QJsonValue& item : entry.toObject().value("items").toArray())
                if (item.toArray().at(0).toString() == "uid" && item.toArray().at(1).toString() == camera) return true;
        return false;
    }
    // Redeems code on the service-code page; the messages the window shows on the way.
    QStringList Redeem(CUICloudStorageBuy* buy, const QString& code, bool expectSuccess) {
        auto* page = buy->ChargeConvertPage();
        QLineEdit* edit = Child<QLineEdit>(page, "lineEdit");
        edit->clear();
        QTest::keyClicks(edit, code);
        QStringList messages;
        bool redeemedPopup = false;
        omdtest::WhenModal<CVQCommonShowDlg>([&](CVQCommonShowDlg* dlg) {
            messages << Child<QLabel>(dlg, "label")->text();
            QTest::mouseClick(Child<QPushButton>(dlg, "pushButton_OK"), Qt::LeftButton);
            if (!expectSuccess) return;
            omdtest::WhenModal<CUICloudStorageBuyChargeUseSuccess>([&](CUICloudStorageBuyChargeUseSuccess* popup) {
                redeemedPopup = true;
                Shot("redeemed");
                QTest::mouseClick(Child<QPushButton>(popup, "pushButton_towatch"), Qt::LeftButton);
            });
        });
        QTest::mouseClick(Child<QPushButton>(page, "pushButton_convert"), Qt::LeftButton);
        WaitFor([&] { return !messages.isEmpty() && (!expectSuccess || redeemedPopup); }, 15000);
        return messages;
    }

    CUIVideoShowMainWidget* pane = nullptr;
};

TEST_F(CloudBuyE2E, PlanCouponPaymentBySuccessPageAndPlayback) {
    ASSERT_NO_FATAL_FAILURE(SignInDemoAccount());
    CUICloudStorageBuy* buy = OpenPurchasePage();
    ASSERT_NE(buy, nullptr);

    // the plan: the camera, 7 days of recording, 12 months
    auto* products = buy->findChild<CUICloudStorageBuyProducts*>();
    ASSERT_NE(products, nullptr);
    ASSERT_NE(products->SelectedDeviceItem(), nullptr);
    EXPECT_EQ(products->SelectedDeviceItem()->GetDeviceInfo().uid, kCamera);
    for (auto* day : InOrder<CUICloudStorageBuyProductsDayItem>(products))
        if (day->GetDays() == 7) QTest::mouseClick(day, Qt::LeftButton);
    for (auto* price : InOrder<CUICloudStorageBuyProductsPriceItem>(products))
        if (price->GetMonths() == 12) QTest::mouseClick(price, Qt::LeftButton);
    QCheckBox* agree = Child<QCheckBox>(products, "checkBox");
    if (!agree->isChecked()) QTest::mouseClick(agree, Qt::LeftButton, Qt::NoModifier, QPoint(5, agree->height() / 2));
    Shot("1_product");
    QTest::mouseClick(Child<QPushButton>(products, "pushButton_pay"), Qt::LeftButton);

    // the order with the user's coupons
    ASSERT_TRUE(WaitFor([&] { return buy->CurrentPage() == IUICloudStorageBuy::PageOrderConfirm; }, 15000));
    CUICloudStorageBuyProductConfirm* confirm = buy->OrderConfirmPage();
    EXPECT_EQ(Child<QLabel>(confirm, "label_servicename")->text(), "购买服务：一年7天滚动云录制");
    EXPECT_EQ(Child<QLabel>(confirm, "label_price")->text(), "支付金额：150.00元");
    QTest::mouseClick(Child<QPushButton>(confirm, "pushButton_showcoupon"), Qt::LeftButton);
    CUICloudStorageBuyCouponItem* spring = nullptr;
    for (auto* card : InOrder<CUICloudStorageBuyCouponItem>(confirm))
        if (card->GetCoupon().coupon_code == "CPN-SPRING") spring = card;
    ASSERT_NE(spring, nullptr);
    ASSERT_TRUE(spring->isEnabled());
    QTest::mouseClick(spring, Qt::LeftButton);
    EXPECT_EQ(Child<QLabel>(confirm, "label_pricetotal")->text(), "145.00元");
    EXPECT_EQ(Child<QLabel>(confirm, "label_discount")->text(), "已优惠：5.00元");
    Shot("2_order");

    // the payment code, read from the screen and paid on the phone
    QString scanned, paid;
    omdtest::WhenModal<CUICloudStorageBuyScanQRCode>([&](CUICloudStorageBuyScanQRCode* popup) {
        Shot("3_payment");
        scanned = QString::fromUtf8(omdtest::ReadQRCode(ScreenShot(popup->findChild<QWidget*>("widget_qrcode"))));
        paid = OpenOnPhone(scanned);
        QTest::mouseClick(Child<QPushButton>(popup, "pushButton_haspayed"), Qt::LeftButton);
    });
    QTest::mouseClick(Child<QPushButton>(confirm, "pushButton_pay"), Qt::LeftButton);
    EXPECT_TRUE(scanned.startsWith(sims_->cloud.ApiBaseUrl() + "/op/payoneforn?seq=1&userid=")) << scanned.toStdString();
    EXPECT_TRUE(scanned.contains("&amount=14500&")) << scanned.toStdString();
    EXPECT_TRUE(paid.contains("\"20000\"")) << paid.toStdString();
    const QJsonObject payment = sims_->cloud.RequestsTo("op/payoneforn").last().toObject();
    EXPECT_EQ(payment.value("verdict").toString(), "ok");

    // the window finds the order paid
    ASSERT_TRUE(WaitFor([&] { return buy->CurrentPage() == IUICloudStorageBuy::PageBuySuccess; }, 15000));
    CUICloudStorageBuySuccess* success = buy->BuySuccessPage();
    EXPECT_EQ(success->GetOrder().order_code, confirm->GetOrder().order_code);
    EXPECT_EQ(Child<QLabel>(success, "label_servicename")->text(), "购买服务：一年7天滚动云录制");
    EXPECT_TRUE(Child<QLabel>(success, "label_price")->text().startsWith("支付金额：145.00元<span"));
    EXPECT_FALSE(Child<QLabel>(success, "label_devicename")->text().endsWith("："));
    Shot("4_success");

    // start using it: cloud playback of that camera
    sims_->cloud.ClearLog();
    QTest::mouseClick(Child<QPushButton>(success, "pushButton_towatch"), Qt::LeftButton);
    EXPECT_EQ(pane->GetPage(), IUIVQVideoShowMain::PageCloudPlayback);
    EXPECT_TRUE(WaitFor([&] { return StatsAskedFor(kCamera); }, 15000));
    // the camera has the service it was bought
    const int state = SettledPlaybackState();
    EXPECT_NE(state, ILogicCameraShowCloudStorage::StateNotPurchased);
    EXPECT_NE(state, ILogicCameraShowCloudStorage::StateExpired);
    EXPECT_NE(state, ILogicCameraShowCloudStorage::StateLoadFailed);
    Shot("5_playback");
}

class CloudBuyLayoutE2E : public CloudBuyE2E {
protected:
    Language ShownLanguage() const override { return GetParam(); }
    const char* Tag() const { return GetParam() == Chinese ? "zh" : "en"; }
    void ExpectReadable(QWidget* page, const QString& what) {
        omdtest::Settle();
        const QStringList faults = omdtest::UnreadableTexts(page, ElidedNames());
        EXPECT_TRUE(faults.isEmpty()) << Tag() << " " << what.toStdString() << ":\n  " << faults.join("\n  ").toStdString();
    }
    // The cameras' names: the tiles cut a long one short with "..." by design.
    static QStringList ElidedNames() {
        QStringList names;
        DeviceInfoMap devices;
        CVQUserInfoMgr::GetInstance()->CopyDeviceMap(&devices);
        for (const auto& entry : devices) names << entry.second.name;
        return names;
    }
    int CentreOffset(CUICloudStorageBuy* buy, QWidget* content) {
        const QRect r(content->mapTo(buy, QPoint(0, 0)), content->size());
        return r.center().x() - buy->rect().center().x();
    }
    // Every page of the purchase window, as it stands, read and pictured; the order and success
    // pages are those made before.
    void CheckPages(CUICloudStorageBuy* buy, const QString& size) {
        auto* products = buy->ProductsPage();
        buy->ShowPage(IUICloudStorageBuy::PageProducts);
        auto* scroll = Child<QScrollArea>(buy, "scrollArea_Products");
        // a year: the longest service period
        for (auto* price : InOrder<CUICloudStorageBuyProductsPriceItem>(products))
            if (price->GetMonths() == 12) QTest::mouseClick(price, Qt::LeftButton);
        omdtest::Settle();
        Shot(QString("%1_%2_1_product").arg(size, Tag()));
        EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible()) << size.toStdString() << ": the product page scrolls sideways";
        EXPECT_EQ(products->width(), std::min(739, scroll->viewport()->width()))
            << size.toStdString() << ": the product page is narrower than it may be";
        // the tiles and the "Next" button without scrolling
        QList<QWidget*> seen;
        for (auto* price : InOrder<CUICloudStorageBuyProductsPriceItem>(products)) seen << price;
        seen << Child<QWidget>(products, "pushButton_pay");
        for (QWidget* w : seen) {
            const QRect r(w->mapTo(scroll->viewport(), QPoint(0, 0)), w->size());
            EXPECT_TRUE(scroll->viewport()->rect().contains(r))
                << size.toStdString() << ": " << omdtest::Describe(w).toStdString() << " lies at " << r.y() << ".."
                << r.bottom() << ", below the pane's " << scroll->viewport()->height() << " pixels";
        }
        ExpectReadable(products, size + " product page");
        for (auto* price : InOrder<CUICloudStorageBuyProductsPriceItem>(products)) {
            QWidget* ribbon = price->Ribbon();
            if (!ribbon || !ribbon->isVisible()) continue;
            const QRect band(ribbon->mapTo(price, QPoint(0, 0)), ribbon->size());
            EXPECT_TRUE(price->rect().contains(band)) << price->GetMonths() << " months: the saving runs out of the tile";
            EXPECT_LE(QFontMetrics(price->RibbonFont()).horizontalAdvance(price->RibbonText()), band.width())
                << price->GetMonths() << " months: the saving is cut";
        }
        const int productsOffset = CentreOffset(buy, products);
        EXPECT_LE(std::abs(productsOffset), 10) << size.toStdString() << ": the product page is not in the middle";

        CUICloudStorageBuyProductConfirm* confirm = buy->OrderConfirmPage();
        buy->ShowPage(IUICloudStorageBuy::PageOrderConfirm);
        Shot(QString("%1_%2_2_order").arg(size, Tag()));
        ExpectReadable(confirm, size + " order page");
        EXPECT_LE(std::abs(CentreOffset(buy, Child<QWidget>(confirm, "widget_orderinfo")) - productsOffset), 10)
            << size.toStdString() << ": the order page is not in the middle as the product page is";

        buy->ShowPage(IUICloudStorageBuy::PageBuySuccess);
        Shot(QString("%1_%2_3_success").arg(size, Tag()));
        ExpectReadable(buy->BuySuccessPage(), size + " success page");
        EXPECT_LE(std::abs(CentreOffset(buy, Child<QWidget>(buy->BuySuccessPage(), "widget")) - productsOffset), 10)
            << size.toStdString() << ": the success page is not in the middle as the product page is";

        buy->ShowPage(IUICloudStorageBuy::PageChargeConvert);
        Shot(QString("%1_%2_4_servicecode").arg(size, Tag()));
        ExpectReadable(buy->ChargeConvertPage(), size + " service-code page");
        EXPECT_LE(std::abs(CentreOffset(buy, buy->ChargeConvertPage()) - productsOffset), 10)
            << size.toStdString() << ": the service-code page is not in the middle as the product page is";
    }
};

// At the main window's first size and maximised, in either language, with the demo's data, every
// page of the purchase window shows all its texts whole: none cut at an edge or short of its
// end ("..." only where a camera's name is too long), no price under the discount ribbon, no
// sideways scrolling; the product page shows its duration tiles and its "Next" button without
// scrolling, and the other pages sit in the middle of the pane as the product page does.
TEST_P(CloudBuyLayoutE2E, AtTheFirstWindowSizeEveryPageShowsItsTextsWholeAndCentred) {
    ASSERT_TRUE(sims_->cloud.Reset());  // no order left unpaid by the other language's run
    window->resize(1024, 700);
    ASSERT_TRUE(WaitFor([&] { return window->size() == QSize(1024, 700); }));
    ASSERT_NO_FATAL_FAILURE(SignInDemoAccount());
    CUICloudStorageBuy* buy = OpenPurchasePage();
    ASSERT_NE(buy, nullptr);
    ASSERT_TRUE(WaitFor([&] { return window->size() == QSize(1024, 700); }));

    // the plan of 7 days, a month, ordered: the order page with the user's coupons open, one of
    // them for this plan, the other for a year's plan only
    auto* products = buy->ProductsPage();
    for (auto* day : InOrder<CUICloudStorageBuyProductsDayItem>(products))
        if (day->GetDays() == 7) QTest::mouseClick(day, Qt::LeftButton);
    QStringList prices;
    for (auto* price : InOrder<CUICloudStorageBuyProductsPriceItem>(products)) {
        prices << Child<QLabel>(price, "label_price")->text();
        if (price->GetMonths() == 1) QTest::mouseClick(price, Qt::LeftButton);
    }
    EXPECT_TRUE(prices.contains("150.00")) << prices.join(' ').toStdString();
    QCheckBox* agree = Child<QCheckBox>(products, "checkBox");
    if (!agree->isChecked()) QTest::mouseClick(agree, Qt::LeftButton, Qt::NoModifier, QPoint(5, agree->height() / 2));
    QTest::mouseClick(Child<QPushButton>(products, "pushButton_pay"), Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return buy->CurrentPage() == IUICloudStorageBuy::PageOrderConfirm; }, 15000));
    CUICloudStorageBuyProductConfirm* confirm = buy->OrderConfirmPage();
    QPushButton* showCoupons = Child<QPushButton>(confirm, "pushButton_showcoupon");
    QTest::mouseClick(showCoupons, Qt::LeftButton);
    const QList<CUICloudStorageBuyCouponItem*> coupons = confirm->findChildren<CUICloudStorageBuyCouponItem*>();
    ASSERT_EQ(coupons.size(), 2);
    EXPECT_EQ(std::count_if(coupons.begin(), coupons.end(), [](QWidget* c) { return c->isEnabled(); }), 1);
    EXPECT_EQ(showCoupons->text(), GetParam() == Chinese ? QString::fromUtf8("1张可用优惠券") : QString("1 coupon available"));

    // the success page of a paid order with a coupon
    STRU_CLOUDSTORAGEBUY_ORDER order;
    order.uid = kCamera;
    order.order_code = confirm->GetOrder().order_code;
    order.create_time = uint(QDateTime::currentSecsSinceEpoch());
    order.service_time = 12;
    order.product_subType = 30;
    order.start_time = order.create_time;
    order.end_time = uint(QDateTime::currentDateTime().addYears(1).toSecsSinceEpoch());
    order.price = 150000;
    order.ifhascoupon = true;
    order.coupon_type = 1;
    order.coupon_discount = 50000;
    buy->BuySuccessPage()->SetOrder(order);

    CheckPages(buy, "1024");

    // maximised, as the title bar's button does it
    const QSize screen = QGuiApplication::primaryScreen()->availableGeometry().size();
    windowsystem::ShowMaximized(window);
    ASSERT_TRUE(WaitFor([&] { omdtest::Settle(); return window->size() == screen && buy->width() > 900; }))
        << window->width() << "x" << window->height();
    CheckPages(buy, "max");
}

// At the main window's first size, "My cloud storage" shows its texts whole: the tiles' names,
// the button to the purchase page and the link to the service description at its foot, which
// stands clear of the window's bottom edge.
TEST_P(CloudBuyLayoutE2E, AtTheFirstWindowSizeTheCloudStorageListShowsItsTextsWhole) {
    ASSERT_TRUE(sims_->cloud.Reset());
    window->resize(1024, 700);
    ASSERT_TRUE(WaitFor([&] { return window->size() == QSize(1024, 700); }));
    ASSERT_NO_FATAL_FAILURE(SignInDemoAccount());
    ASSERT_TRUE(WaitFor([&] { return window->size() == QSize(1024, 700); }));
    window->findChild<CUIVQMainFrame*>()->slot_btnCLickedCloudStorageList(true);
    auto* cloudList = window->findChild<CUIMainFrameCloudStorageList*>();
    ASSERT_NE(cloudList, nullptr);
    ASSERT_TRUE(WaitFor([&] { return cloudList->Tiles().size() == 2 && cloudList->isVisible(); }, 15000));
    omdtest::Settle();
    QStringList faults = omdtest::UnreadableTexts(cloudList, ElidedNames()) + omdtest::CutButtonTexts(cloudList);
    EXPECT_TRUE(faults.isEmpty()) << Tag() << " cloud-storage list:\n  " << faults.join("\n  ").toStdString();
    const QString readme = QCoreApplication::translate("CUIMainFrameCloudStorageList",
                                                       "lang_keyword_cloudstoragebuycloudstoragelistreadme");
    QAbstractButton* link = nullptr;
    for (QAbstractButton* button : cloudList->findChildren<QAbstractButton*>())
        if (button->isVisible() && button->text() == readme) link = button;
    ASSERT_NE(link, nullptr);
    // room below it: it does not run into the window's bottom edge
    const int below = window->height() - link->mapTo(window, QPoint(0, link->height())).y();
    EXPECT_GE(below, 8) << "the link ends " << below << " px above the window's bottom edge";
    Shot(QString("cloud_list_1024_%1").arg(Tag()));
}

INSTANTIATE_TEST_SUITE_P(Languages, CloudBuyLayoutE2E, ::testing::Values(Chinese, English),
                         [](const ::testing::TestParamInfo<Language>& info) {
                             return std::string(info.param == Chinese ? "Chinese" : "English");
                         });

TEST_F(CloudBuyE2E, ServiceCodesValidUsedAndUnknown) {
    ASSERT_TRUE(sims_->cloud.Reset());  // the camera has no service, whatever the tests before bought
    ASSERT_NO_FATAL_FAILURE(SignInDemoAccount());
    // "My cloud storage" is shown: the camera has no service yet and is not in it
    window->findChild<CUIVQMainFrame*>()->slot_btnCLickedCloudStorageList(true);
    auto* cloudList = window->findChild<CUIMainFrameCloudStorageList*>();
    ASSERT_NE(cloudList, nullptr);
    auto listed = [&] {
        QStringList ids;
        for (CUIMainFrameCloudStorageListItemShow* tile : cloudList->Tiles()) ids << tile->GetDeviceInfo().uid;
        return ids;
    };
    ASSERT_TRUE(WaitFor([&] { return !listed().isEmpty(); }, 15000));
    ASSERT_FALSE(listed().contains(kCamera));
    CUICloudStorageBuy* buy = OpenPurchasePage();
    ASSERT_NE(buy, nullptr);
    auto* products = buy->findChild<CUICloudStorageBuyProducts*>();
    QTest::mouseClick(Child<QPushButton>(products, "pushButton_charge"), Qt::LeftButton);
    ASSERT_EQ(buy->CurrentPage(), IUICloudStorageBuy::PageChargeConvert);
    QString id, code;
    ASSERT_NE(buy->ChargeConvertPage()->SelectedDeviceItem(), nullptr);
    EXPECT_EQ(buy->ChargeConvertPage()->SelectedDeviceItem()->GetDeviceInfo().uid, kCamera);
    Shot("6_servicecode");

    // a valid code: what it gives is confirmed, the code redeemed and the camera played
    sims_->cloud.ClearLog();
    const QStringList confirmation = Redeem(buy, "876543210987654321", true);
    ASSERT_EQ(confirmation.size(), 1);
    const QJsonArray checks = sims_->cloud.RequestsTo("v5/cloudstoragecharge/checkcharge");
    ASSERT_EQ(checks.size(), 1);
    EXPECT_EQ(checks[0].toObject().value("code").toString(), "20000");
    const QJsonArray redemptions = sims_->cloud.RequestsTo("v5/orderpayment/order/generate");
    ASSERT_EQ(redemptions.size(), 1);
    EXPECT_EQ(redemptions[0].toObject().value("code").toString(), "20000");
    ASSERT_TRUE(WaitFor([&] { return pane->GetPage() == IUIVQVideoShowMain::PageCloudPlayback; }, 15000));
    EXPECT_TRUE(WaitFor([&] { return StatsAskedFor(kCamera); }, 15000));
    // the camera with its new service is in "My cloud storage" without a press of its refresh button
    EXPECT_TRUE(WaitFor([&] { return listed().contains(kCamera); }, 15000)) << listed().join(' ').toStdString();
    const int state = SettledPlaybackState();
    EXPECT_NE(state, ILogicCameraShowCloudStorage::StateNotPurchased);
    EXPECT_NE(state, ILogicCameraShowCloudStorage::StateExpired);
    EXPECT_NE(state, ILogicCameraShowCloudStorage::StateLoadFailed);
    Shot("7_redeemed_playback");

    // the same code again, and a code nobody issued
    for (const QString& refused : {QString("876543210987654321"), QString("000000000000000000")}) {
        buy = OpenPurchasePage();
        ASSERT_NE(buy, nullptr);
        buy->ShowPage(IUICloudStorageBuy::PageChargeConvert);
        const QStringList messages = Redeem(buy, refused, false);
        EXPECT_EQ(messages, QStringList({WindowText("lang_keyword_cloudstoragebuychargeconvertcodeinvalid")}))
            << refused.toStdString();
        EXPECT_EQ(buy->CurrentPage(), IUICloudStorageBuy::PageChargeConvert);
    }
    Shot("8_refused");
}

}  // namespace
