// The order pages of the purchase window: the coupon card's texts and looks, the totals of the
// confirmation page for every kind of coupon, which coupons apply, the payment popup's signed
// address (read back from its QR code), its expiry and buttons, the success page's lines and its
// hand-over to cloud playback, and the redemption popup.
#include "CloudBuyTestSupport.h"

#include "app/region/LocationLanguage.h"
#include "app/startup/SingleInstance.h"
#include "cloudbuy/charge/UICloudStorageBuyChargeUse.h"
#include "cloudbuy/charge/UICloudStorageBuyChargeUseSuccess.h"
#include "cloudbuy/widgets/UICloudStorageBuyProductsItems.h"
#include "cloudbuy/order/UICloudStorageBuyCouponItem.h"
#include "cloudbuy/order/UICloudStorageBuyProductConfirm.h"
#include "cloudbuy/order/UICloudStorageBuyScanQRCode.h"
#include "cloudbuy/order/UICloudStorageBuySuccess.h"
#include "services/http/CloudRequest.h"
#include "services/session/VQUserInfoMgr.h"
#include "shell/interface/ILogicCameraShowCloudStorage.h"
#include "shell/interface/IUIVQVideoShowMain.h"
#include "tests/support/DemoAccount.h"
#include "tests/support/QRCodeReader.h"
#include "tests/support/TestMain.h"
#include "tests/support/TextLayoutCheck.h"
#include "tests/support/WaitFor.h"
#include "tests/support/WhenModal.h"

#include <gtest/gtest.h>

#include <QTranslator>

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimerEvent>
#include <QUrlQuery>
#include <QtTest/QTest>

// Chinese translators are installed once the application exists, so every expected text below is
// the Chinese one.
static omdtest::TestMainSetup g_main([](omdtest::TestMainOptions& o) { o.afterApp = [] { InstallChineseTranslators(); }; });

namespace {

QString ShotPath(const char* name) {
    // Screenshots go to OMD_SCREENSHOT_DIR when it is set, otherwise to the test's data root.
    const QString dir = qEnvironmentVariableIsSet("OMD_SCREENSHOT_DIR") ? qEnvironmentVariable("OMD_SCREENSHOT_DIR")
                                                                         : omdtest::DataRoot();
    return QDir(dir).filePath(name);
}

// The found label is dereferenced directly, so a missing name crashes the test instead of failing
// it.
QString Text(QWidget* page, const char* name) { return page->findChild<QLabel*>(name)->text(); }
QPushButton* Button(QWidget* page, const char* name) { return page->findChild<QPushButton*>(name); }

// discount is in hundredths (990 shows 9.90); sku 0 is the any-plan coupon; months and days name
// the plan it fits; the fixed dates read 2024/1/5-2024/2/5.
STRU_CLOUDSTORAGEBUY_COUPON Coupon(int type, int discount, int sku = 0, int months = 0, int days = 0,
                                   const QString& code = "CPN") {
    STRU_CLOUDSTORAGEBUY_COUPON c;
    c.coupon_type = type;
    c.coupon_discount = discount;
    c.sku_id = sku;
    c.service_time = months;
    c.subtype = days;
    c.coupon_code = code;
    c.created_date = QDateTime(QDate(2024, 1, 5), QTime(12, 0)).toSecsSinceEpoch();
    c.expired_date = QDateTime(QDate(2024, 2, 5), QTime(12, 0)).toSecsSinceEpoch();
    return c;
}

// price is in hundredths, months and days are strings as the product carries them, and the id is
// always "101".
STRU_CLOUDSTORAGEBUY_PRODUCT Product(int price, const QString& months = "1", const QString& days = "7") {
    STRU_CLOUDSTORAGEBUY_PRODUCT p;
    p.product_id = "101";
    p.product_price = price;
    p.service_time = months;
    p.product_subtype = days;
    return p;
}

// Only StartForDevice is recorded, with the camera's uid and name and fromLiveView as 0 or 1.
class RecordingPlayback : public ILogicCameraShowCloudStorage {
public:
    QStringList calls;
    void OnCheckPinCodeResult(QString, bool, bool, int) override {}
    void StopCloudPlay() override {}
    void StartForDevice(const STRU_DEVICE_INFO& device, bool fromLiveView) override {
        calls << QString("start %1 %2 live%3").arg(device.uid, device.name).arg(fromLiveView);
    }
    void UpdateServiceState(QString, int, QString) override {}
};

class RecordingPane : public IUIVQVideoShowMain {
public:
    QList<int> pages;
    QWidget* GetWidget() override { return nullptr; }
    void SetPage(int page) override { pages << page; }
    // The page shown is the last one set, or 0 before any.
    int GetPage() override { return pages.isEmpty() ? 0 : pages.last(); }
    void SetFullScreen(bool) override {}
    bool IsFullScreen() override { return false; }
};

// The session's user and two own cameras.
class OrderPagesTest : public ::testing::Test {
protected:
    // The session's device map is what the pages use to turn a camera uid into its name.
    void SetUp() override {
        omdtest::SignInDemoUser();
        DeviceInfoMap* devices = CVQUserInfoMgr::GetInstance()->GetDeviceMap();
        devices->clear();
        for (const auto& [uid, name] : {std::pair<QString, QString>{"CAM-A", "Front door"}, {"CAM-B", "Garden"}}) {
            STRU_DEVICE_INFO d;
            d.uid = uid;
            d.name = name;
            (*devices)[uid] = d;
        }
        // No test here sends a request to this address, but the payment address must start with
        // it.
        ApiBaseUrl.set("http://127.0.0.1:9");
        // The pages look up IUIMain through the window, so the fake is registered before any page
        // is made.
        windows.window.Add<IUIMain>(&mainUi);
        windows.window.resize(900, 700);
    }
    void TearDown() override {
        // The device map is session-wide, so it is emptied for later suites.
        CVQUserInfoMgr::GetInstance()->GetDeviceMap()->clear();
        ApiBaseUrl.reset();
    }

    BuyWindows windows;
    // Declared after windows, so it is built with the window already in place.
    omdtest::FakeMainUi mainUi{&windows.window};
};

// ---- coupon card ----

TEST_F(OrderPagesTest, CouponCardShowsValuePlansAndValidity) {
    struct Case {
        STRU_CLOUDSTORAGEBUY_COUPON coupon;
        QString value;
        bool yuanSign;
        QString plans;
        QString tip;
    } cases[] = {
        // a coupon that sets the price shows the price it sets, to the hundredth
        {Coupon(7, 990), "9.90元购", false, "全部套餐通用", "适用于所有套餐"},
        {Coupon(1, 990), "9.90", true, "全部套餐通用", "适用于所有套餐"},
        {Coupon(1, 300, 0, 12, 30), "3.00", true, "全部套餐通用", "适用于所有套餐"},
        {Coupon(1, 500, 1003, 12, 30), "5.00", true, "一年(30天滚动云录制)", "适用于购买相同套餐"},
    };
    for (const Case& c : cases) {
        CUICloudStorageBuyCouponItem card;
        card.SetCoupon(c.coupon);
        card.show();
        EXPECT_EQ(Text(&card, "label"), c.value);
        // isVisible needs the card shown, which is why show() comes first.
        EXPECT_EQ(card.findChild<QLabel*>("label_3")->isVisible(), c.yuanSign) << c.value.toStdString();
        EXPECT_EQ(Text(&card, "label_servicetime"), c.plans);
        EXPECT_EQ(Text(&card, "label_coupontip"), c.tip);
        EXPECT_EQ(Text(&card, "label_coupontime"), "2024/1/5-2024/2/5");
    }
}

TEST_F(OrderPagesTest, CouponCardLooksAndPresses) {
    CUICloudStorageBuyCouponItem card;
    card.SetCoupon(Coupon(1, 300));
    int presses = 0;
    QObject::connect(&card, &CUICloudStorageBuyCouponItem::signal_btnClick, [&] { ++presses; });
    card.show();
    // The card exposes its background through a "look" property, which the checks read instead of
    // pixels.
    EXPECT_EQ(card.property("look").toString(), "cloudstoragebuy_coupon_bk_normal.png");
    card.SetChecked(true);
    EXPECT_EQ(card.property("look").toString(), "cloudstoragebuy_coupon_bk_checked.png");
    // A right click counts as a press as well as a left one.
    QTest::mouseClick(&card, Qt::RightButton);
    EXPECT_EQ(presses, 1);
    card.setEnabled(false);
    card.SetChecked(true);
    // A disabled card shows the disabled look even when checked, and ignores clicks.
    EXPECT_EQ(card.property("look").toString(), "cloudstoragebuy_coupon_bk_disable.png");
    QTest::mouseClick(&card, Qt::LeftButton);
    EXPECT_EQ(presses, 1);
}

// ---- order confirmation ----

class ConfirmPageTest : public OrderPagesTest {
protected:
    // The order's price equals the product's, so any total below it comes from the coupon; coupons
    // are set last, after the order.
    void Fill(const STRU_CLOUDSTORAGEBUY_PRODUCT& product, const CloudStorageBuyCouponList& coupons) {
        page.SetProduct(product);
        STRU_CLOUDSTORAGEBUY_ORDER_RESULT order;
        order.order_code = "OC00000001";
        order.final_price = product.product_price;
        order.product_subtype = product.product_subtype.toInt();
        order.stat_time = QDateTime(QDate(2024, 1, 5), QTime(12, 0)).toSecsSinceEpoch();
        order.end_time = QDateTime(QDate(2024, 2, 5), QTime(12, 0)).toSecsSinceEpoch();
        page.SetOrder("CAM-A", order);
        page.SetCoupons(coupons);
    }
    QList<CUICloudStorageBuyCouponItem*> Cards() {
        QList<CUICloudStorageBuyCouponItem*> cards = page.findChildren<CUICloudStorageBuyCouponItem*>();
        // Sorting by x makes index 0 the leftmost card, the order the page lays them out in.
        std::sort(cards.begin(), cards.end(), [](QWidget* a, QWidget* b) { return a->x() < b->x(); });
        return cards;
    }
    void Press(CUICloudStorageBuyCouponItem* card) { QTest::mouseClick(card, Qt::LeftButton); }
    QString Total() { return Text(&page, "label_pricetotal") + " " + Text(&page, "label_discount"); }

    CUICloudStorageBuyProductConfirm page;
};

TEST_F(ConfirmPageTest, OrderLinesFromTheOrderAndTheSession) {
    Fill(Product(1000, "12", "30"), {});
    // The name comes from the session's map by the uid CAM-A; an unknown uid leaves it empty, as
    // the end of this test shows.
    EXPECT_EQ(Text(&page, "label_devicename"), "设备名称：Front door");
    EXPECT_EQ(Text(&page, "label_servicename"), "购买服务：一年30天滚动云录制");
    EXPECT_EQ(Text(&page, "label_servicetype"), "服务时间：2024/1/5-2024/2/5");
    EXPECT_EQ(Text(&page, "label_price"), "支付金额：10.00元");
    // a failed coupon request: no coupon, the plain price
    EXPECT_EQ(Button(&page, "pushButton_showcoupon")->text(), "0张可用优惠券");
    EXPECT_FALSE(Button(&page, "pushButton_showcoupon")->isEnabled());
    // Prices show with two decimals (1000 as 10.00) but a zero saving shows as plain 0.
    EXPECT_EQ(Total(), "10.00元 已优惠：0元");
    EXPECT_EQ(page.AmountToPay(), 1000);

    STRU_CLOUDSTORAGEBUY_ORDER_RESULT unknown;
    page.SetOrder("CAM-GONE", unknown);
    EXPECT_EQ(Text(&page, "label_devicename"), "设备名称：");
}

// An amount coupon subtracts with a floor of 1 hundredth (1000 - 1500 pays 1); a type-7 coupon
// sets the price, even above it (1200, a -2.00 saving), and 0 also pays 1.
TEST_F(ConfirmPageTest, TotalsForEveryKindOfCoupon) {
    struct Case {
        int type, discount;
        int pay;
        QString shown;
    } cases[] = {
        {1, 300, 700, "7.00元 已优惠：3.00元"},
        {1, 1000, 1, "0.01元 已优惠：9.99元"},
        {1, 1500, 1, "0.01元 已优惠：9.99元"},
        {7, 500, 500, "5.00元 已优惠：5.00元"},
        {7, 1200, 1200, "12.00元 已优惠：-2.00元"},
        {7, 0, 1, "0.01元 已优惠：9.99元"},
    };
    for (const Case& c : cases) {
        Fill(Product(1000), {Coupon(c.type, c.discount)});
        ASSERT_EQ(Cards().size(), 1);
        Press(Cards()[0]);
        EXPECT_EQ(Total(), c.shown) << c.type << "/" << c.discount;
        EXPECT_EQ(page.AmountToPay(), c.pay);
        // pressing the selected card again takes the coupon off
        Press(Cards()[0]);
        EXPECT_EQ(Total(), "10.00元 已优惠：0元");
        EXPECT_EQ(page.AmountToPay(), 1000);
    }
}

TEST_F(ConfirmPageTest, ApplyingCouponsFirstAndCounted) {
    // the plan: 1 month of 7-day recording
    Fill(Product(1500, "1", "7"), {Coupon(1, 100, 1001, 1, 30, "WRONG-DAYS"), Coupon(1, 200, 0, 12, 30, "EVERY"),
                                   Coupon(1, 300, 1001, 1, 7, "THIS"), Coupon(1, 400, 1003, 12, 7, "WRONG-MONTHS")});
    EXPECT_EQ(Button(&page, "pushButton_showcoupon")->text(), "2张可用优惠券");
    QStringList order;
    for (CUICloudStorageBuyCouponItem* card : Cards())
        order << card->GetCoupon().coupon_code + (card->isEnabled() ? "" : "(off)");
    // Applying coupons come first and disabled ones after, each group keeping the order it was
    // given in.
    EXPECT_EQ(order, QStringList({"EVERY", "THIS", "WRONG-DAYS(off)", "WRONG-MONTHS(off)"}));

    // choosing another card moves the selection
    Press(Cards()[0]);
    Press(Cards()[1]);
    EXPECT_EQ(page.SelectedCoupon(), Cards()[1]);
    EXPECT_FALSE(Cards()[0]->IsChecked());
    // THIS takes 300 off 1500, giving 12.00 with 3.00 saved.
    EXPECT_EQ(Total(), "12.00元 已优惠：3.00元");
    // a disabled card takes no press
    Press(Cards()[2]);
    EXPECT_EQ(page.SelectedCoupon(), Cards()[1]);

    // the strip opens and closes
    page.show();
    QWidget* strip = page.findChild<QWidget*>("widget_allcoupon");
    EXPECT_FALSE(strip->isVisible());
    Button(&page, "pushButton_showcoupon")->click();
    EXPECT_TRUE(strip->isVisible());
    EXPECT_EQ(Button(&page, "pushButton_showcoupon")->property("arrow").toString(), "open");
    page.grab().save(ShotPath("order_confirm.png"));

    // a second order with no coupons: nothing of the first stays applied
    Fill(Product(1500, "1", "7"), {});
    EXPECT_TRUE(Cards().isEmpty());
    EXPECT_EQ(page.SelectedCoupon(), nullptr);
    EXPECT_EQ(Total(), "15.00元 已优惠：0元");
    EXPECT_EQ(page.AmountToPay(), 1500);
}

TEST_F(ConfirmPageTest, OnlyNonApplyingCouponsStillOpenTheStrip) {
    Fill(Product(1500, "1", "7"), {Coupon(1, 100, 1003, 12, 7)});
    EXPECT_EQ(Button(&page, "pushButton_showcoupon")->text(), "0张可用优惠券");
    // The strip's button stays enabled while any card exists, even when none applies.
    EXPECT_TRUE(Button(&page, "pushButton_showcoupon")->isEnabled());
    ASSERT_EQ(Cards().size(), 1);
    EXPECT_FALSE(Cards()[0]->isEnabled());
}

TEST_F(ConfirmPageTest, PaymentPopupGetsTheAmountAndPaidAsksForOrders) {
    Fill(Product(1000), {Coupon(1, 300, 0, 0, 0, "CPN-X")});
    Press(Cards()[0]);
    QString url;
    // WhenModal runs the lambda once the popup is shown modally, so the exec started by the Pay
    // button returns.
    omdtest::WhenModal<CUICloudStorageBuyScanQRCode>([&](CUICloudStorageBuyScanQRCode* popup) {
        url = popup->PayUrl();
        Button(popup, "pushButton_close")->click();
    });
    Button(&page, "pushButton_pay")->click();
    // 700 is the 1000 price less the 300 coupon.
    EXPECT_TRUE(url.contains("amount=700&")) << url.toStdString();
    EXPECT_TRUE(url.contains("&couponcode=CPN-X&")) << url.toStdString();
    // Closing the popup asks for nothing.
    EXPECT_TRUE(windows.buy.results.isEmpty()) << windows.buy.results.join(";").toStdString();

    omdtest::WhenModal<CUICloudStorageBuyScanQRCode>(
        [&](CUICloudStorageBuyScanQRCode* popup) { Button(popup, "pushButton_haspayed")->click(); });
    Button(&page, "pushButton_pay")->click();
    // The paid button makes the page ask the window for the orders.
    EXPECT_EQ(windows.buy.results, QStringList({"queryorders"}));

    Button(&page, "pushButton_back")->click();
    EXPECT_EQ(windows.buy.results, QStringList({"queryorders", "page 0"}));

    // without the purchase window nothing happens
    windows.window.interfaces.remove(IUICloudStorageBuy::kInterfaceId);
    // With the purchase window unregistered, back finds no window and records nothing.
    Button(&page, "pushButton_back")->click();
    EXPECT_EQ(windows.buy.results.size(), 2);
}

// ---- payment popup ----

class PayPopupTest : public OrderPagesTest {
protected:
    STRU_CLOUDSTORAGEBUY_ORDER_RESULT Order() {
        STRU_CLOUDSTORAGEBUY_ORDER_RESULT order;
        order.order_code = "OC00000042";
        order.product_subtype = 7;
        return order;
    }
    // FullyEncoded keeps the subject percent-encoded as it is sent and signed.
    static QUrlQuery Query(const QString& url) { return QUrlQuery(QUrl(url).query(QUrl::FullyEncoded)); }
};

TEST_F(PayPopupTest, SignedAddressWithAndWithoutCoupon) {
    const QString subject = "%E4%B8%80%E4%B8%AA%E6%9C%887%E5%A4%A9%E6%BB%9A%E5%8A%A8%E4%BA%91%E5%BD%95%E5%88%B6";
    for (const QString& couponCode : {QString(), QString("CPN-SPRING")}) {
        STRU_CLOUDSTORAGEBUY_COUPON coupon;
        coupon.coupon_code = couponCode;
        // The popup pays the amount it is given (1490), not the product's price.
        CUICloudStorageBuyScanQRCode popup(1490, Product(1500, "1", "7"), Order(), coupon);
        const QString url = popup.PayUrl();
        // The fields come in a fixed order, session fields first, because the signature is over
        // this exact text.
        ASSERT_TRUE(url.startsWith("http://127.0.0.1:9/op/payoneforn?seq=1&userid=1234&amount=1490&subject=" + subject +
                                   "&ordercode=OC00000042&timestamp="))
            << url.toStdString();
        const QUrlQuery query = Query(url);
        const QString timestamp = query.queryItemValue("timestamp", QUrl::FullyEncoded);
        // The timestamp is in milliseconds and must be within a minute of now.
        EXPECT_LE(qAbs(timestamp.toLongLong() - QDateTime::currentMSecsSinceEpoch()), 60000);
        QString signedText = "seq=1&userid=1234&amount=1490&subject=" + subject + "&ordercode=OC00000042&timestamp=" +
                             timestamp;
        // The coupon code is signed after the timestamp, only when there is one.
        if (!couponCode.isEmpty()) signedText += "&couponcode=" + couponCode;
        EXPECT_EQ(query.hasQueryItem("couponcode"), !couponCode.isEmpty());
        // The hmac is the session signature over the signed text, percent-encoded, and closes the
        // address.
        const QString hmac = PercentEncodeValue(MakeVQSignature(signedText, CVQUserInfoMgr::GetInstance()->GetVQUserInfo()));
        EXPECT_TRUE(url.endsWith((couponCode.isEmpty() ? "" : "&couponcode=" + couponCode) + "&hmac=" + hmac))
            << url.toStdString();
        // what a phone reads from the screen is the address itself
        EXPECT_EQ(QString::fromUtf8(omdtest::ReadQRCode(popup.QRImage())), url);
    }
}

TEST_F(PayPopupTest, ExpiresAndRefreshesWithANewSignature) {
    CUICloudStorageBuyScanQRCode popup(1500, Product(1500), Order(), STRU_CLOUDSTORAGEBUY_COUPON());
    popup.show();
    QWidget* refresh = Button(&popup, "pushButton_refresh");
    EXPECT_FALSE(refresh->isVisible());
    EXPECT_NE(popup.ValidityTimerId(), 0);
    const QString first = popup.PayUrl();

    // A timer event with any other id leaves the code valid.
    QTimerEvent other(popup.ValidityTimerId() + 1000);
    QCoreApplication::sendEvent(&popup, &other);
    EXPECT_FALSE(popup.IsExpired());

    QTimerEvent expiry(popup.ValidityTimerId());
    QCoreApplication::sendEvent(&popup, &expiry);
    EXPECT_TRUE(popup.IsExpired());
    EXPECT_TRUE(refresh->isVisible());
    // On expiry the timer id drops to 0 and the refresh button shows.
    EXPECT_EQ(popup.ValidityTimerId(), 0);
    // the code is veiled: only a faint trace of its dark modules is left
    const QImage veiled = popup.findChild<QWidget*>("widget_qrcode")->grab().toImage();
    int darkest = 255;
    // Only the top 60 rows, every second pixel, are sampled; the darkest gray must be at least 225
    // yet below white, so the code is faded but still drawn.
    for (int y = 0; y < 60; y += 2)  // above the refresh button
        for (int x = 0; x < veiled.width(); x += 2) darkest = qMin(darkest, qGray(veiled.pixel(x, y)));
    EXPECT_GE(darkest, 225);
    EXPECT_LT(darkest, 255);
    popup.grab().save(ShotPath("pay_qrcode_expired.png"));

    // a later timestamp
    const qint64 firstStamp = Query(first).queryItemValue("timestamp").toLongLong();
    // Waiting until the millisecond clock passes the first stamp makes the new timestamp, and so
    // the new signature, differ.
    ASSERT_TRUE(omdtest::WaitFor([&] { return QDateTime::currentMSecsSinceEpoch() > firstStamp; }));
    static_cast<QPushButton*>(refresh)->click();
    EXPECT_FALSE(popup.IsExpired());
    EXPECT_FALSE(refresh->isVisible());
    EXPECT_NE(popup.ValidityTimerId(), 0);
    const QString second = popup.PayUrl();
    EXPECT_NE(first, second);
    // only the timestamp and the signature differ
    auto stripped = [](const QString& url) {
        QUrlQuery q = Query(url);
        q.removeQueryItem("timestamp");
        q.removeQueryItem("hmac");
        return q.toString(QUrl::FullyEncoded);
    };
    EXPECT_EQ(stripped(first), stripped(second));
    EXPECT_NE(Query(first).queryItemValue("hmac"), Query(second).queryItemValue("hmac"));
    const QImage shown = popup.findChild<QWidget*>("widget_qrcode")->grab().toImage();
    EXPECT_EQ(QString::fromUtf8(omdtest::ReadQRCode(shown)), second);
    popup.grab().save(ShotPath("pay_qrcode.png"));
}

TEST_F(PayPopupTest, DraggedByEveryPointButItsVisibleButtons) {
    CUICloudStorageBuyScanQRCode popup(1500, Product(1500), Order(), STRU_CLOUDSTORAGEBUY_COUPON());
    popup.show();
    auto centre = [&](const char* name) {
        QWidget* w = popup.findChild<QWidget*>(name);
        return w->mapTo(&popup, w->rect().center());
    };
    EXPECT_TRUE(popup.IsPointOnControl(centre("pushButton_close")));
    EXPECT_TRUE(popup.IsPointOnControl(centre("pushButton_haspayed")));
    // A point away from any button counts as the popup's own surface, so it drags.
    EXPECT_FALSE(popup.IsPointOnControl(QPoint(20, 200)));
    EXPECT_FALSE(popup.IsPointOnControl(centre("pushButton_refresh")));  // hidden while the code is valid
    QTimerEvent expiry(popup.ValidityTimerId());
    QCoreApplication::sendEvent(&popup, &expiry);
    // Once expiry shows the refresh button, its point counts as a control too.
    EXPECT_TRUE(popup.IsPointOnControl(centre("pushButton_refresh")));
}

TEST_F(PayPopupTest, OnlyItsTwoButtonsCloseIt) {
    for (const char* button : {"pushButton_close", "pushButton_haspayed"}) {
        CUICloudStorageBuyScanQRCode popup(1500, Product(1500), Order(), STRU_CLOUDSTORAGEBUY_COUPON());
        int result = -1;
        omdtest::WhenModal<CUICloudStorageBuyScanQRCode>([&](CUICloudStorageBuyScanQRCode* p) {
            // Neither these keys nor close() end the dialog; only its two buttons do.
            for (int key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter}) QTest::keyClick(p, Qt::Key(key));
            p->close();
            EXPECT_TRUE(p->isVisible());
            QTimerEvent expiry(p->ValidityTimerId());
            QCoreApplication::sendEvent(p, &expiry);  // the buttons work after expiry too
            Button(p, button)->click();
        });
        popup.exec();
        result = popup.GetResult();
        // The close button yields 1 and the paid button 0.
        EXPECT_EQ(result, QString(button) == "pushButton_close" ? 1 : 0) << button;
    }
}

// ---- purchase success ----

class SuccessPageTest : public OrderPagesTest {
protected:
    void SetUp() override {
        OrderPagesTest::SetUp();
        windows.window.Add<ILogicCameraShowCloudStorage>(&playback);
        windows.window.Add<IUIVQVideoShowMain>(&pane);
    }
    // The success page's order: camera CAM-B (Garden), a 12-month 30-day plan, prices in
    // hundredths.
    static STRU_CLOUDSTORAGEBUY_ORDER Order(int price, bool coupon = false, int type = 0, int discount = 0) {
        STRU_CLOUDSTORAGEBUY_ORDER o;
        o.uid = "CAM-B";
        o.order_code = "OC00000007";
        o.service_time = 12;
        o.product_subType = 30;
        o.price = price;
        o.ifhascoupon = coupon;
        o.coupon_type = type;
        o.coupon_discount = discount;
        o.create_time = 0;
        o.start_time = QDateTime(QDate(2024, 1, 5), QTime(12, 0)).toSecsSinceEpoch();
        o.end_time = QDateTime(QDate(2024, 2, 5), QTime(12, 0)).toSecsSinceEpoch();
        return o;
    }
    static QString Span(const QString& saving) {
        // The saving is shown after the amount in this orange span.
        return QString("<span style=\" color:#ff5500;\">(已优惠：%1元)</span>").arg(saving);
    }
    RecordingPlayback playback;
    RecordingPane pane;
    CUICloudStorageBuySuccess page;
};

TEST_F(SuccessPageTest, OrderLines) {
    page.SetOrder(Order(1990));
    EXPECT_EQ(Text(&page, "label_ordercode"), "订单编号：OC00000007");
    EXPECT_EQ(Text(&page, "label_ordertime"),
              "下单时间：" + QDateTime::fromSecsSinceEpoch(0).toString("yyyy/MM/dd hh:mm:ss"));
    EXPECT_EQ(Text(&page, "label_devicename"), "设备名称：Garden");
    EXPECT_EQ(Text(&page, "label_servicename"), "购买服务：一年30天滚动云录制");
    EXPECT_EQ(Text(&page, "label_servicetime"), "服务时间：2024/1/5-2024/2/5");

    STRU_CLOUDSTORAGEBUY_ORDER gone = Order(1990);
    gone.uid = "CAM-GONE";
    page.SetOrder(gone);
    EXPECT_EQ(Text(&page, "label_devicename"), "设备名称：");
}

TEST_F(SuccessPageTest, AmountLine) {
    struct Case {
        STRU_CLOUDSTORAGEBUY_ORDER order;
        QString line;
    } cases[] = {
        {Order(1990), "支付金额：19.90元"},
        {Order(1990, true, 1, 500), "支付金额：14.90元" + Span("5.00")},
        {Order(1990, true, 7, 100), "支付金额：1.00元" + Span("18.90")},
        {Order(1990, true, 1, 2500), "支付金额：0.01元" + Span("19.89")},
        {Order(1990, true, 7, 0), "支付金额：0.01元" + Span("19.89")},
        {Order(1990, true, 7, 1), "支付金额：0.01元" + Span("19.89")},
    };
    for (const Case& c : cases) {
        page.SetOrder(c.order);
        EXPECT_EQ(Text(&page, "label_price"), c.line);
    }
    page.resize(739, 630);
    page.show();
    page.grab().save(ShotPath("buy_success.png"));
}

// The card shows every line of the order whole, in either language, with the largest amounts.
TEST_F(SuccessPageTest, CardLinesReadWholeInEitherLanguage) {
    for (const char* language : {"zh-rCH", "EN"}) {
        QTranslator translator;
        ASSERT_TRUE(translator.load(QString(":/QM/Resources/qm/%1.qm").arg(language)));
        QCoreApplication::installTranslator(&translator);
        // 9999999 hundredths with a 999999 discount give the widest amounts the card has to fit.
        page.SetOrder(Order(9999999, true, 1, 999999));
        page.resize(739, 630);
        page.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
        const QStringList faults = omdtest::UnreadableTexts(&page);
        EXPECT_TRUE(faults.isEmpty()) << language << ":\n  " << faults.join("\n  ").toStdString();
        page.grab().save(ShotPath(QString("buy_success_%1.png").arg(language).toUtf8().constData()));
        // The translator is removed before the next language, so only one is installed at a time.
        QCoreApplication::removeTranslator(&translator);
    }
}

TEST_F(SuccessPageTest, StartUsingPlaysTheOrdersOwnCamera) {
    page.SetOrder(Order(1990));
    Button(&page, "pushButton_towatch")->click();
    // The order's own camera is played, not from live view, and the video pane is switched to page
    // 3.
    EXPECT_EQ(playback.calls, QStringList({"start CAM-B Garden live0"}));
    EXPECT_EQ(pane.pages, QList<int>({3}));

    Button(&page, "pushButton_back")->click();
    // Back returns the purchase window to page 0.
    EXPECT_EQ(windows.buy.results, QStringList({"page 0"}));

    // each step on its own when the other interface is missing
    windows.window.interfaces.remove(ILogicCameraShowCloudStorage::kInterfaceId);
    Button(&page, "pushButton_towatch")->click();
    EXPECT_EQ(playback.calls.size(), 1);
    // Without playback the pane still switches, so each step runs on its own.
    EXPECT_EQ(pane.pages, QList<int>({3, 3}));
}

// ---- redemption popup ----

TEST_F(OrderPagesTest, RedemptionPopupClosesWithEitherButton) {
    for (const char* button : {"pushButton_close", "pushButton_towatch"}) {
        CUICloudStorageBuyChargeUseSuccess popup;
        bool shot = false;
        omdtest::WhenModal<CUICloudStorageBuyChargeUseSuccess>([&](CUICloudStorageBuyChargeUseSuccess* p) {
            // Escape does not close the popup; only its buttons do.
            QTest::keyClick(p, Qt::Key_Escape);
            EXPECT_TRUE(p->isVisible());
            // The screenshot is saved on the first pass only.
            if (!shot) p->grab().save(ShotPath("charge_success.png"));
            shot = true;
            Button(p, button)->click();
        });
        popup.ExecCentered();
        EXPECT_FALSE(popup.isVisible()) << button;
    }
}

// ---- service-code page ----

class ChargeUseTest : public OrderPagesTest {
protected:
    void SetUp() override {
        OrderPagesTest::SetUp();
        DeviceInfoMap* devices = CVQUserInfoMgr::GetInstance()->GetDeviceMap();
        // CAM-C is an own camera (category 0) and CAM-SHARED is category 1, which the page leaves
        // out of its strip.
        for (const auto& [uid, category] : {std::pair<QString, int>{"CAM-C", 0}, {"CAM-SHARED", 1}}) {
            STRU_DEVICE_INFO d;
            d.uid = uid;
            d.name = uid;
            d.category = category;
            (*devices)[uid] = d;
        }
    }
    QLineEdit* Edit() { return page.findChild<QLineEdit*>("lineEdit"); }
    QPushButton* Convert() { return Button(&page, "pushButton_convert"); }
    QList<CUICloudStorageBuyProductsDeviceItem*> Tiles() {
        QList<CUICloudStorageBuyProductsDeviceItem*> tiles = page.findChildren<CUICloudStorageBuyProductsDeviceItem*>();
        std::sort(tiles.begin(), tiles.end(), [](QWidget* a, QWidget* b) { return a->x() < b->x(); });
        return tiles;
    }
    QStringList TileIds() {
        QStringList ids;
        for (auto* tile : Tiles())
            ids << tile->GetDeviceInfo().uid + "/" + QString::number(tile->GetServiceState()) +
                       (tile->IsChecked() ? "*" : "");
        return ids;
    }

    CUICloudStorageBuyChargeUse page;
};

TEST_F(ChargeUseTest, OnlyEighteenDigitsRedeem) {
    page.show();
    Edit()->setFocus();
    // Typed non-digits are dropped one by one, but a pasted text with any non-digit is refused
    // whole.
    QTest::keyClicks(Edit(), "12ab 3-4");
    EXPECT_EQ(Edit()->text(), "1234");
    Edit()->clear();
    Edit()->insert("1234x");  // a pasted text with a non-digit
    EXPECT_EQ(Edit()->text(), "");
    QTest::keyClicks(Edit(), "12345678901234567");
    EXPECT_FALSE(Convert()->isEnabled());
    QTest::keyClicks(Edit(), "8");
    // Redeem is enabled only at exactly 18 digits; a 19th is refused.
    EXPECT_TRUE(Convert()->isEnabled());
    QTest::keyClicks(Edit(), "9");
    EXPECT_EQ(Edit()->text(), "123456789012345678");
    QTest::keyClick(Edit(), Qt::Key_Backspace);
    EXPECT_FALSE(Convert()->isEnabled());
}

TEST_F(ChargeUseTest, OwnCamerasPreselectedFirstWithServiceBadges) {
    CloudStorageServiceTimeMap times;
    const QDateTime now = QDateTime::currentDateTime();
    times["CAM-A"] = {now.addDays(-30), now.addSecs(-1)};
    times["CAM-B"] = {now.addDays(-30), now.addDays(9)};
    times["CAM-C"] = {now.addDays(-30), now.addDays(11)};
    page.SetDeviceId("CAM-B");
    page.SetServiceTimes(times);
    // The preselected camera comes first and selected; 9 days left shows state 1, an ended service
    // 2, and 11 days left or no entry 0.
    EXPECT_EQ(TileIds(), QStringList({"CAM-B/1*", "CAM-A/2", "CAM-C/0"}));

    // a preselected camera that is not one's own is ignored
    page.SetDeviceId("CAM-SHARED");
    page.SetServiceTimes({});
    // A preselected camera that is not one's own is ignored, so the first own camera is selected.
    EXPECT_EQ(TileIds(), QStringList({"CAM-A/0*", "CAM-B/0", "CAM-C/0"}));
}

TEST_F(ChargeUseTest, RedeemHandsCameraAndCodeToTheWindow) {
    page.SetDeviceId("CAM-A");
    page.SetServiceTimes({});
    page.show();
    QTest::mouseClick(Tiles()[1], Qt::LeftButton);
    EXPECT_EQ(TileIds(), QStringList({"CAM-A/0", "CAM-B/0*", "CAM-C/0"}));
    QTest::keyClicks(Edit(), "123456789012345678");
    Convert()->click();
    // The press hands the selected camera and the code to the purchase window's CheckServiceCode.
    EXPECT_EQ(windows.buy.results, QStringList({"checkcode CAM-B 123456789012345678"}));
    // the code of the last press stays, whatever is typed since
    QTest::keyClick(Edit(), Qt::Key_Backspace);
    QString id, code;
    page.GetChargeInfo(id, code);
    // GetChargeInfo returns what the last press sent, not what the field now holds.
    EXPECT_EQ(id + " " + code, "CAM-B 123456789012345678");
    page.grab().save(ShotPath("charge_use.png"));

    // refilling the strip empties the field and selects the first camera again
    page.SetServiceTimes({});
    EXPECT_EQ(Edit()->text(), "");
    EXPECT_FALSE(Convert()->isEnabled());
    page.GetChargeInfo(id, code);
    EXPECT_EQ(id, "CAM-A");

    // This button returns the purchase window to page 0.
    Button(&page, "pushButton")->click();
    EXPECT_EQ(windows.buy.results.last(), "page 0");

    // no own camera: an empty camera id goes with the code
    CVQUserInfoMgr::GetInstance()->GetDeviceMap()->clear();
    page.SetServiceTimes({});
    QTest::keyClicks(Edit(), "876543210987654321");
    Convert()->click();
    // With no own camera no tile is selected, so the id is empty and the line has two spaces.
    EXPECT_EQ(windows.buy.results.last(), "checkcode  876543210987654321");
}

}  // namespace
