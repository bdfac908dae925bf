// The real program's windows in Chinese and in English, end to end on an X server against the
// simulators: the login window, the device list, the single live view and SD-card playback, the
// grid, the alert tab, the cloud-storage list and cloud playback, the purchase pages and their
// popups, the binding wizard, the user-info popup, feedback, settings and the update prompts.
// On each, every text shown (labels, buttons, placeholders, tool tips, window titles) is in the
// language chosen: no Chinese in English, no English in Chinese, apart from names (cameras,
// users, the products' own names). A picture of each page is kept beside the test
// (<build>/tests/e2e/language_<zh|en>_<page>.png).
#include "account/UIUserInfoShow.h"
#include "app/region/LocationLanguage.h"
#include "auxiliary/feedback/UIFeedBack.h"
#include "auxiliary/settings/UIVQClientCommonSet.h"
#include "auxiliary/update/UIUpdateDialogs.h"
#include "binddevice/UIBindDeviceMain.h"
#include "camera/render/UICameraShowWidget.h"
#include "camera/showmgr/CameraShowMgr.h"
#include "cloudbuy/charge/UICloudStorageBuyChargeUseSuccess.h"
#include "cloudbuy/order/UICloudStorageBuyProductConfirm.h"
#include "cloudbuy/order/UICloudStorageBuyScanQRCode.h"
#include "cloudbuy/products/UICloudStorageBuyProducts.h"
#include "cloudbuy/widgets/UICloudStorageBuyProductsItems.h"
#include "cloudbuy/window/UICloudStorageBuy.h"
#include "devices/group/ListWidgetItemShowDeviceGroup.h"
#include "devices/page/UISetDeviceList.h"
#include "devices/rows/ListWidgetItemShowDevice.h"
#include "devices/rows/ListWidgetShowDeviceList.h"
#include "liveview/cell/CameraShowGroupItem.h"
#include "liveview/cell/VideoShowFailWidgetGroupItem.h"
#include "liveview/overlay/CameraShowFailPages.h"
#include "liveview/page/UICameraShowMainWidget.h"
#include "liveview/pane/UICloudStorageBuyMain.h"
#include "liveview/pane/UIVideoShowMainWidget.h"
#include "liveview/single/CameraShowOne.h"
#include "liveview/timeline/CameraShowSDCardControl.h"
#include "services/session/VQUserInfoMgr.h"
#include "services/stores/CameraGroupMgr.h"
#include "shell/ProgramMainWindowServices.h"
#include "shell/interface/IUICloudStorageBuy.h"
#include "shell/mainframe/UIVQMainFrame.h"
#include "tests/support/CloudIdle.h"
#include "tests/support/ProgramWindowE2E.h"
#include "tests/support/ShownTexts.h"
#include "tests/support/TestMain.h"
#include "tests/support/WaitFor.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QtTest/QTest>

namespace {

using omdtest::ScreenShot;
using omdtest::WaitFor;

enum Language { Chinese = 0, English = 1 };  // the indexes of the language table

const QString kLivingRoom = QStringLiteral("DEMO-TNP-000002-FGHIJ");  // pan-tilt, SD card, cloud service
const QString kFrontDoor = QStringLiteral("DEMO-TNP-000001-ABCDE");
const QString kKitchen = QStringLiteral("TNPDEMO-000007-KLMNO");
const QString kNursery = QStringLiteral("DEMOIOTC00000001UVWX");  // asks for its PIN
const QString kGarage = QStringLiteral("DEMO-TNP-000004-PQRST");    // offline
const QString kGroupName = QStringLiteral("Home");
const qint64 kDemoUser = 1234;

// Names the program shows as they are, in either language: the product's and the phone app's
// names, the alert kind named after a product feature, and the demo account's user and group.
const QStringList kProductNames = {QStringLiteral("ZA Viro Zedodo"), QStringLiteral("VO Dedi Roz"),
                                   QStringLiteral("Voda Vozaderiz"), QStringLiteral("Demo User"), kGroupName};

class LanguageE2E : public ProgramWindowSuite<::testing::TestWithParam<Language>> {
protected:
    void SetUp() override {
        CLocationLanguageMgr::GetInstance()->ApplyLanguage(GetParam());
        SetMainWindowServices(&services);  // as the program's start-up does
        ProgramWindowSuite::SetUp();
        // Every modal popup that opens (they run their own event loop) is checked like a page,
        // then closed with its close button (or OK).
        modalWatch.setInterval(20);
        QObject::connect(&modalWatch, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || modal == handling || !modal->isVisible()) return;
            handling = modal;
            const QString kind = QString::fromLatin1(modal->metaObject()->className());
            ExpectOneLanguage("popup_" + kind, modal);
            modalsSeen << kind;
            QPushButton* close = nullptr;
            for (const char* name : {"pushButton_close", "pushButton_OK", "pushButton_Ok"})
                if (!close) close = modal->findChild<QPushButton*>(QLatin1String(name));
            if (close && close->isVisible())
                QTest::mouseClick(close, Qt::LeftButton);
            else
                modal->close();
            handling = nullptr;
        });
        modalWatch.start();
    }
    void TearDown() override {
        modalWatch.stop();
        if (CCameraShowMgr* show = CCameraShowMgr::GetInstance()) show->CloseAllCameraShow(false);
        ProgramWindowSuite::TearDown();
        SetMainWindowServices(nullptr);
    }

    // The popup of that kind was seen and closed, and no other is open.
    bool ModalSeenAndClosed(const QString& kind) {
        return WaitFor([&] { return modalsSeen.contains(kind) && !QApplication::activeModalWidget(); }, 15000);
    }

    const char* Tag() const { return GetParam() == Chinese ? "zh" : "en"; }

    // The names and ids of the signed-in account's cameras, with the names above.
    QStringList Names() const {
        QStringList names = kProductNames;
        DeviceInfoMap devices;
        CVQUserInfoMgr::GetInstance()->CopyDeviceMap(&devices);
        for (const auto& entry : devices) names << entry.second.name << entry.first;  // names and ids
        names.removeAll(QString());
        // the longest first, so that a name inside another goes after it
        std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) { return a.size() > b.size(); });
        return names;
    }

    // Every window on screen shows only texts of the chosen language; a picture of `widget`.
    void ExpectOneLanguage(const QString& page, QWidget* widget) {
        omdtest::Settle();
        const QStringList foreign =
            omdtest::TextsInOtherLanguage(omdtest::ShownTextsOnScreen(), GetParam() == Chinese, Names());
        EXPECT_TRUE(foreign.isEmpty()) << page.toStdString() << " (" << Tag() << ") shows texts of the other language:\n"
                                       << foreign.join('\n').toStdString();
        if (widget)
            ScreenShot(widget).save(omdtest::E2EShotPath(QStringLiteral("language_%1_%2.png").arg(Tag(), page)));
        ++checkedPages;
    }

    CUISetDeviceList* DeviceList() const { return window->findChild<CUISetDeviceList*>(); }
    CUIVideoShowMainWidget* Pane() const { return window->MainFrame()->RightPane(); }

    void SignInAndWaitForTheList() {
        ASSERT_NO_FATAL_FAILURE(SignInDemoAccount());
        ASSERT_TRUE(WaitFor([&] { return DeviceList()->RowById(kGarage) && DeviceList()->RowById(kLivingRoom); }, 30000));
        omdtest::WaitForCloudReplies();
    }

    QListWidgetItem* ItemOf(QWidget* row) const {
        QListWidget* list = DeviceList()->ListWidget();
        for (int i = 0; i < list->count(); ++i)
            if (DeviceList()->RowOf(list->item(i)) == row) return list->item(i);
        return nullptr;
    }

    CCameraShowOne* OpenSingle(const QString& id) {
        QListWidgetItem* item = ItemOf(DeviceList()->RowById(id));
        EXPECT_NE(item, nullptr);
        if (!item) return nullptr;
        omdtest::ClickListItem(DeviceList()->ListWidget(), item);
        CCameraShowOne* page = nullptr;
        EXPECT_TRUE(WaitFor([&] { return (page = window->findChild<CCameraShowOne*>()) && page->isVisible(); }));
        return page;
    }

    CProgramMainWindowServices services;
    int checkedPages = 0;
    QTimer modalWatch;
    QWidget* handling = nullptr;
    QStringList modalsSeen;
};

TEST_P(LanguageE2E, LoginDeviceListSingleLiveViewAndSdPlayback) {
    ExpectOneLanguage("login", window);
    // the QR-code page of the login window, and back
    QWidget* login = window->LoginWindow();
    QTest::mouseClick(Child<QPushButton>(login, "pushButton_switchToQRCode"), Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return Child<QPushButton>(login, "pushButton_switchToAccount")->isVisible(); }));
    omdtest::WaitForCloudReplies();
    ExpectOneLanguage("login_qrcode", window);
    QTest::mouseClick(Child<QPushButton>(login, "pushButton_switchToAccount"), Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return Child<QPushButton>(login, "pushButton_login")->isVisible(); }));

    ASSERT_NO_FATAL_FAILURE(SignInAndWaitForTheList());
    ExpectOneLanguage("devicelist", window);

    CCameraShowOne* page = OpenSingle(kLivingRoom);
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(WaitFor([&] { return page->VideoWidget()->HasVideoFrame(); }, 30000));
    QPushButton* sdButton = Child<QPushButton>(page, "pushButton_SDCard");
    ASSERT_TRUE(WaitFor([&] { return sdButton->isEnabled(); }, 20000));
    ExpectOneLanguage("single", window);

    QTest::mouseClick(sdButton, Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return page->SDCardControl()->isVisible() && !sdButton->isVisible(); }, 15000));
    omdtest::Pump(500);  // the first played-back pictures and the timeline's labels
    ExpectOneLanguage("sdplayback", window);

    // an offline camera's page
    ASSERT_NE(OpenSingle(kGarage), nullptr);
    omdtest::Pump(500);  // lets the page fill in before its texts are read; nothing is timed
    ExpectOneLanguage("single_offline", window);

    // the information tab of the chosen camera, and the cloud downloads (modal)
    QTest::mouseClick(Child<QPushButton>(window, "pushButton_deviceset"), Qt::LeftButton);
    omdtest::Pump(300);  // lets the page fill in before its texts are read; nothing is timed
    ExpectOneLanguage("deviceinfo", window);
    QTest::mouseClick(Child<QPushButton>(window, "pushButton_cloudstoragedownload"), Qt::LeftButton);
    EXPECT_TRUE(ModalSeenAndClosed("CUICloudStorageDownload")) << modalsSeen.join(", ").toStdString();
    EXPECT_EQ(checkedPages, 8) << modalsSeen.join(", ").toStdString();
}

TEST_P(LanguageE2E, GridAlertsAndCloudStorage) {
    {  // the group as the user saved it in an earlier run
        CVQUserInfoMgr* session = CVQUserInfoMgr::GetInstance();
        STRU_VQ_USER_INFO user;
        user.userid = kDemoUser;
        session->SetVQUserInfo(user);
        ASSERT_GE(CCameraGroupMgr::GetInstance()->AddGroup(
                      kGroupName, 0, {{0, kFrontDoor}, {1, kKitchen}, {2, kNursery}, {3, kGarage}}),
                  0);
        session->SetVQUserInfo(STRU_VQ_USER_INFO());
    }
    ASSERT_NO_FATAL_FAILURE(SignInAndWaitForTheList());

    // the grid: two cells playing, one asking for its PIN, one offline
    QListWidgetItem* groupItem = nullptr;
    ASSERT_TRUE(WaitFor([&] {
        for (int i = 0; i < DeviceList()->ListWidget()->count() && !groupItem; ++i) {
            CListWidgetItemShowDevice* row = DeviceList()->RowOf(DeviceList()->ListWidget()->item(i));
            if (row && row->GetItemType() != CListWidgetItemShowDevice::TypeCamera)
                groupItem = DeviceList()->ListWidget()->item(i);
        }
        return groupItem != nullptr;
    }));
    QListWidget* list = DeviceList()->ListWidget();
    list->scrollToItem(groupItem);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(groupItem).center());
    CUICameraShowMainWidget* live = Pane()->LiveViewPage();
    const bool opened = WaitFor([&] { return live->Cells().size() == 4; });
    if (!opened) ScreenShot(window).save(omdtest::E2EShotPath(QStringLiteral("language_%1_grid_failed.png").arg(Tag())));
    ASSERT_TRUE(opened) << live->Cells().size();
    auto settled = [&] {
        int playing = 0, waiting = 0;
        for (QWidget* w : live->Cells())
            if (auto* cell = qobject_cast<CCameraShowGroupItem*>(w)) {
                playing += cell->VideoWidget()->HasVideoFrame();
                waiting += cell->Overlay()->CurrentPage() == CameraShowFailPageConnectFail ||
                           cell->Overlay()->CurrentPage() == CameraShowFailPagePinCodeInput;
            }
        return playing >= 2 && waiting >= 2;
    };
    ASSERT_TRUE(WaitFor(settled, 40000));
    ExpectOneLanguage("grid", window);
    CCameraShowMgr::GetInstance()->CloseAllCameraShow(false);

    // the alert tab
    QTest::mouseClick(Child<QPushButton>(window, "pushButton_alertMsgList"), Qt::LeftButton);
    omdtest::WaitForCloudReplies();
    omdtest::Pump(500);  // lets the page fill in before its texts are read; nothing is timed
    ExpectOneLanguage("alerts", window);

    // the cloud-storage list (its tab button is hidden; the page still answers)
    window->findChild<CUIVQMainFrame*>()->slot_btnCLickedCloudStorageList(true);
    omdtest::WaitForCloudReplies();
    omdtest::Pump(300);  // lets the page fill in before its texts are read; nothing is timed
    ExpectOneLanguage("cloudlist", window);

    // cloud playback from the single page
    QTest::mouseClick(Child<QPushButton>(window, "pushButton_devicelist"), Qt::LeftButton);
    CCameraShowOne* single = OpenSingle(kLivingRoom);
    ASSERT_NE(single, nullptr);
    QPushButton* cloud = Child<QPushButton>(single, "pushButton_CloudStorage");
    ASSERT_TRUE(WaitFor([&] { return cloud->isVisible() && cloud->isEnabled(); }, 30000));
    QTest::mouseClick(cloud, Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return Pane()->GetPage() == IUIVQVideoShowMain::PageCloudPlayback; }));
    omdtest::WaitForCloudReplies();
    omdtest::Pump(1000);  // lets the page fill in before its texts are read; nothing is timed
    ExpectOneLanguage("cloudplayback", window);
    EXPECT_EQ(checkedPages, 4);
}

TEST_P(LanguageE2E, PurchasePagesAndTheirPopups) {
    ASSERT_NO_FATAL_FAILURE(SignInAndWaitForTheList());
    Pane()->SetPage(IUIVQVideoShowMain::PageCloudBuy);
    CUICloudStorageBuy* buy = Pane()->BuyHost()->BuyWidget();
    ASSERT_NE(buy, nullptr);
    // a camera of its own for each language: an order left unpaid stands in the way of the next
    buy->SetDevice(GetParam() == Chinese ? kLivingRoom : kFrontDoor);
    ASSERT_TRUE(WaitFor([&] { return buy->CurrentPage() == IUICloudStorageBuy::PageProducts; }, 15000));
    auto* products = buy->findChild<CUICloudStorageBuyProducts*>();
    ASSERT_NE(products, nullptr);
    ASSERT_TRUE(WaitFor([&] { return !products->findChildren<CUICloudStorageBuyProductsPriceItem*>().isEmpty(); }, 15000));
    omdtest::Pump(200);  // lets the page fill in before its texts are read; nothing is timed
    ExpectOneLanguage("buy_products", window);

    // the order page with the coupons
    QCheckBox* agree = Child<QCheckBox>(products, "checkBox");
    if (!agree->isChecked()) QTest::mouseClick(agree, Qt::LeftButton, Qt::NoModifier, QPoint(5, agree->height() / 2));
    QTest::mouseClick(Child<QPushButton>(products, "pushButton_pay"), Qt::LeftButton);
    const bool ordered = WaitFor([&] { return buy->CurrentPage() == IUICloudStorageBuy::PageOrderConfirm; }, 15000);
    if (!ordered) ScreenShot(window).save(omdtest::E2EShotPath(QStringLiteral("language_%1_order_failed.png").arg(Tag())));
    ASSERT_TRUE(ordered) << modalsSeen.join(", ").toStdString();
    CUICloudStorageBuyProductConfirm* confirm = buy->OrderConfirmPage();
    QTest::mouseClick(Child<QPushButton>(confirm, "pushButton_showcoupon"), Qt::LeftButton);
    omdtest::Pump(200);  // lets the page fill in before its texts are read; nothing is timed
    ExpectOneLanguage("buy_order", window);

    // the payment popup, closed unpaid
    QTest::mouseClick(Child<QPushButton>(confirm, "pushButton_pay"), Qt::LeftButton);
    ASSERT_TRUE(ModalSeenAndClosed("CUICloudStorageBuyScanQRCode")) << modalsSeen.join(", ").toStdString();

    // the success page and the service-code page
    buy->ShowPage(IUICloudStorageBuy::PageBuySuccess);
    omdtest::Pump(200);  // lets the page fill in before its texts are read; nothing is timed
    ExpectOneLanguage("buy_success", window);
    buy->ShowPage(IUICloudStorageBuy::PageChargeConvert);
    omdtest::Pump(200);  // lets the page fill in before its texts are read; nothing is timed
    ExpectOneLanguage("buy_servicecode", window);

    // the popup of a redeemed code (window-modal)
    {
        CUICloudStorageBuyChargeUseSuccess popup(window);
        popup.show();
        EXPECT_TRUE(ModalSeenAndClosed("CUICloudStorageBuyChargeUseSuccess")) << modalsSeen.join(", ").toStdString();
    }
    EXPECT_EQ(checkedPages, 6) << modalsSeen.join(", ").toStdString();
}

TEST_P(LanguageE2E, WizardUserInfoFeedbackSettingsAndUpdatePrompts) {
    ASSERT_NO_FATAL_FAILURE(SignInAndWaitForTheList());

    // the binding wizard's first page
    QTest::mouseClick(Child<QPushButton>(DeviceList(), "pushButton_bindDevice"), Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return Pane()->BindDevicePage()->isVisible(); }));
    ExpectOneLanguage("bindwizard", window);
    QTest::mouseClick(Child<QPushButton>(Pane()->BindDevicePage(), "pushButton_setupCameraNext"), Qt::LeftButton);
    omdtest::Pump(200);  // lets the page fill in before its texts are read; nothing is timed
    ExpectOneLanguage("bindwizard_wifi", window);

    // the user-info popup
    QTest::mouseClick(Child<QLabel>(window, "label_photo"), Qt::LeftButton);
    ASSERT_TRUE(ModalSeenAndClosed("CUIUserInfoShow")) << modalsSeen.join(", ").toStdString();

    // feedback (window-modal)
    QTest::mouseClick(Child<QPushButton>(window, "pushButton_feedback"), Qt::LeftButton);
    ASSERT_TRUE(ModalSeenAndClosed("CUIFeedBack")) << modalsSeen.join(", ").toStdString();

    // settings
    QTest::mouseClick(Child<QPushButton>(window, "pushButton_set"), Qt::LeftButton);
    ASSERT_TRUE(ModalSeenAndClosed("CUIVQClientCommonSet")) << modalsSeen.join(", ").toStdString();

    // the update prompt and the download window
    {
        CUIUpdateAffirm prompt(QStringLiteral("1.2.3"), false, window);
        prompt.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&prompt));
        ExpectOneLanguage("update_prompt", &prompt);
    }
    {
        CUIUpdateDownload download(nullptr);
        download.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&download));
        download.SetProgress(37);
        ExpectOneLanguage("update_download", &download);
        download.SetDownloadState(false);
        ExpectOneLanguage("update_download_failed", &download);
    }
    EXPECT_EQ(checkedPages, 8) << modalsSeen.join(", ").toStdString();
}

INSTANTIATE_TEST_SUITE_P(Languages, LanguageE2E, ::testing::Values(Chinese, English),
                         [](const ::testing::TestParamInfo<Language>& info) {
                             return std::string(info.param == Chinese ? "Chinese" : "English");
                         });

}  // namespace
