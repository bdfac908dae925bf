// The add-camera wizard offscreen, with a recording binding logic, device list and right pane:
// its object names, the page flow, the QR code with its expiry veil, the results of the
// binding logic, the naming step, the animations, a language change and a picture of every page.
#include "binddevice/UIBindDeviceMain.h"
#include "services/session/VQUserInfoMgr.h"
#include "shell/interface/ILogicBindDevice.h"
#include "shell/interface/IUIVQVideoShowMain.h"
#include "shell/popup/VQCommonShowDlg.h"
#include "tests/support/FakeMainWindow.h"
#include "tests/support/NullDeviceList.h"
#include "tests/support/WaitFor.h"
#include "tests/support/WhenModal.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTranslator>
#include <QtTest/QTest>

namespace {

using omdtest::WaitFor;
using omdtest::WhenModal;

// Stands in for the binding logic by writing each call as one string, with its arguments joined by
// "|", so a test can compare the exact order of calls the wizard makes; it never sends anything or
// answers, so tests feed the results to the wizard themselves.
class RecordingLogic : public ILogicBindDevice {
public:
    QStringList calls;
    void StopBind() override { calls << "StopBind"; }
    void SendGetBindkeyWithTimestamp(QString ssid, QString password) override {
        calls << "GetBindkey|" + ssid + "|" + password;
    }
    void StartCheckBindkey() override { calls << "StartCheck"; }
    void StopCheckBindkey() override { calls << "StopCheck"; }
    void SendEditDeviceName(QString uid, QString name) override { calls << "Edit|" + uid + "|" + name; }
};

struct RecordingDeviceList : NullDeviceList {
    int refreshes = 0;
    // Counts the refreshes the wizard asks for; the list itself never changes, so a test must call
    // OnDeviceListRefreshed on the wizard to play the list's answer.
    void RefreshDeviceList() override { ++refreshes; }
};

// Records every page the wizard asks the right pane to show; the tests only look at these records,
// to see when the wizard leaves (page 0).
struct RecordingPane : IUIVQVideoShowMain {
    QList<int> pages;
    QWidget* GetWidget() override { return nullptr; }
    void SetPage(int page) override { pages << page; }
    int GetPage() override { return 5; }
    void SetFullScreen(bool) override {}
    bool IsFullScreen() override { return false; }
};

// The uid SetUp commits to the user's devices with the name "New camera", so the naming step has a
// device to find.
const QString kNewCamera = QStringLiteral("DEMO-TNP-000010-NEWCM");

// Pictures go under OMD_BINARY_DIR, or under the working directory when that is unset; the folder
// is created on each call, so a missing folder never makes the save fail.
QString ShotPath(const QString& name) {
    const QString dir = qEnvironmentVariable("OMD_BINARY_DIR", ".") + "/tests/binddevice/shots";
    QDir().mkpath(dir);
    return dir + "/" + name + ".png";
}

// A QR-like test picture: 21 x 21 modules of 8 pixels.
QImage TestCode() {
    // 21 modules of 8 pixels make 168 pixels a side, the size the QR area takes once this picture
    // is shown.
    QImage image(168, 168, QImage::Format_RGB888);
    image.fill(Qt::white);
    // A module is dark when (7x + 3y) mod 5 is below 2: module (0,0) gives 0 and is dark, module
    // (1,0) gives 2 and stays white; on the diagonal x equals y, 10x mod 5 is always 0, so every
    // diagonal module is dark.
    for (int y = 0; y < 21; ++y)
        for (int x = 0; x < 21; ++x)
            if ((x * 7 + y * 3) % 5 < 2)
                for (int dy = 0; dy < 8; ++dy)
                    for (int dx = 0; dx < 8; ++dx) image.setPixel(x * 8 + dx, y * 8 + dy, qRgb(0, 0, 0));
    return image;
}

class BindWizard : public ::testing::Test {
protected:
    // The fakes are added to the window before the wizard is made with it, and the pending device
    // is committed last, so each test starts with the new camera known.
    void SetUp() override {
        window.Add<ILogicBindDevice>(&logic);
        window.Add<IUIDeviceList>(&devices);
        window.Add<IUIVQVideoShowMain>(&pane);
        window.Add<IUIMain>(&mainUi);
        window.resize(900, 800);
        wizard = new CUIBindDeviceMain(&window);
        wizard->resize(856, 781);
        window.show();
        STRU_DEVICE_INFO device;
        device.uid = kNewCamera;
        device.name = "New camera";
        // Clearing first keeps devices left pending by an earlier test out of this commit.
        CVQUserInfoMgr::GetInstance()->ClearPendingDevices();
        CVQUserInfoMgr::GetInstance()->AddPendingDevices({{kNewCamera, device}});
        CVQUserInfoMgr::GetInstance()->CommitPendingDevices();
    }
    // The user info manager is shared by every test, so its devices are cleared here or the next
    // SetUp would start with them.
    void TearDown() override { CVQUserInfoMgr::GetInstance()->ClearDevices(); }

    template <class T>
    T* W(const char* name) {
        // A missing object is recorded as a failure that names it, and null is returned.
        T* w = wizard->findChild<T*>(QLatin1String(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    void Click(const char* name) { QTest::mouseClick(W<QPushButton>(name), Qt::LeftButton); }
    // Pages are told apart by the object name of the stack's current widget, as in the form.
    QString Page() { return W<QStackedWidget>("stackedWidget")->currentWidget()->objectName(); }
    // Clicks and answers the message box it opens; its text.
    QString ClickForMessage(const std::function<void()>& click) {
        // Stays empty when no message box opens, so a test expecting a message then fails on the
        // text.
        QString text;
        // The answer is set up before the click because the click is what opens the box.
        WhenModal<CVQCommonShowDlg>([&](CVQCommonShowDlg* box) {
            text = box->findChild<QLabel*>("label")->text();
            box->CloseDlg();
        });
        click();
        return text;
    }
    // Walks the wizard from its start to the QR page with the given Wi-Fi fields.
    void ToQRCode(const QString& name = "Home", const QString& password = "secret12") {
        wizard->StartWizard();
        Click("pushButton_setupCameraNext");
        W<QLineEdit>("lineEdit_wifiName")->setText(name);
        W<QLineEdit>("lineEdit_wifiPassword")->setText(password);
        Click("pushButton_inputWifiInfoNext");
        // The recording logic never replies, so the key's result, with the test picture, is handed
        // to the wizard here.
        wizard->OnGetBindQRCodeResult(true, TestCode());
    }

    omdtest::FakeMainWindow window;
    // Built from the window, which is declared above it, so the window already exists when this
    // member is initialised.
    omdtest::FakeMainUi mainUi{&window};
    RecordingLogic logic;
    RecordingDeviceList devices;
    RecordingPane pane;
    // Made in SetUp with the window; the tests reach the form only through it.
    CUIBindDeviceMain* wizard = nullptr;
};

TEST_F(BindWizard, EveryObjectOfTheFormExists) {
    const char* names[] = {
        "stackedWidget", "page_setupCamera", "page_inputWifiInfo", "page_resetCamera", "page_loading",
        "page_scanQRCode", "page_pollBindResult", "page_bindSuccess", "page_bindFail", "page_pollBindResultFAQ1",
        "page_bindResultSuggest1", "page_bindResultSuggest2", "page_bindResultSuggest3", "label", "widget",
        "pushButton_setupCameraFAQ", "pushButton_setupCameraNext", "pushButton_inputWifiInfoBack", "lineEdit_wifiName",
        "label_2", "lineEdit_wifiPassword", "widget_2", "label_3", "pushButton_inputWifiInfoFAQ",
        "pushButton_inputWifiInfoNext", "pushButton_resetCameraBack", "label_6", "label_4",
        "stackedWidget_resetCameraTip", "widget_6", "widget_resetCamera_device_1", "widget_resetCamera_device_2",
        "widget_resetCamera_device_3", "pushButton_resetCameraNext", "widget_loadbk", "widget_load1", "widget_load2",
        "widget_load3", "pushButton_scanQRCodeBack", "label_7", "widget_QRCode", "widget_10",
        "label_scanQRCodeInvalid", "pushButton_scanQRCodeRefresh", "label_5", "pushButton_scanQRCodeFAQ",
        "pushButton_scanQRCodeNext", "pushButton_pollBindResultBack", "label_8", "label_9",
        "widget_pollBindResult_loading", "pushButton_pollBindResultFAQ1", "pushButton_pollBindResultFAQ2",
        "pushButton_bindSuccessBack", "label_12", "widget_16", "label_13", "lineEdit_deviceName", "widget_17",
        "pushButton_bindSuccessLivingRoom", "pushButton_bindSuccessBedroom", "pushButton_bindSuccessKitchen",
        "pushButton_bindSuccessGarden", "pushButton_bindSuccessFrontdoor", "pushButton_bindSuccessPatio",
        "pushButton_bindSuccessOffice", "pushButton_bindSuccessStorage", "pushButton_bindSuccessSave",
        "pushButton_bindFailBack", "label_10", "label_11", "widget_14", "pushButton_bindFailNext",
        "pushButton_pollBindResultFAQ1Back", "widget_19", "label_15", "pushButton_pollBindResultFAQ1InputWifiAgain",
        "pushButton_pollBindResultFAQ1Next", "pushButton_pollBindResultSuggest1Back", "widget_21", "label_16",
        "pushButton_pollBindResultSuggest1Next", "pushButton_pollBindResultSuggest2Back", "widget_23", "label_17",
        "pushButton_pollBindResultSuggest2Next", "pushButton_pollBindResultSuggest3Back", "widget_25", "label_18",
        "pushButton_pollBindResultSuggest3Next"};
    // Exactly one match per name, so a name used twice fails as well as a missing one.
    for (const char* name : names) EXPECT_EQ(wizard->findChildren<QWidget*>(QLatin1String(name)).size(), 1) << name;
    // The list above holds twelve page names, one per page of the stack.
    EXPECT_EQ(W<QStackedWidget>("stackedWidget")->count(), 12);
    EXPECT_EQ(W<QStackedWidget>("stackedWidget")->width(), 739);
    EXPECT_EQ(W<QLineEdit>("lineEdit_wifiPassword")->echoMode(), QLineEdit::Password);
    EXPECT_EQ(W<QPushButton>("pushButton_setupCameraNext")->text(), "I heard \"Waiting to connect\"");
    EXPECT_EQ(W<QPushButton>("pushButton_setupCameraNext")->size(), QSize(290, 38));
    // One interface id gives the wizard itself as the page for binding results, another gives
    // nothing.
    EXPECT_EQ(wizard->GetInterface(6), static_cast<IUIBindDevice*>(wizard));
    EXPECT_EQ(wizard->GetInterface(5), nullptr);
}

TEST_F(BindWizard, WifiPageAsksForAKeyWithWhatWasTyped) {
    wizard->StartWizard();
    // Starting the wizard only drops whatever binding the logic held.
    EXPECT_EQ(logic.calls, QStringList{"StopBind"});
    EXPECT_EQ(Page(), "page_setupCamera");
    Click("pushButton_setupCameraNext");
    EXPECT_EQ(Page(), "page_inputWifiInfo");
    EXPECT_EQ(window.focusWidget(), W<QLineEdit>("lineEdit_wifiName"));

    // An empty name is refused with a message, and the wizard stays on the Wi-Fi page.
    EXPECT_EQ(ClickForMessage([&] { Click("pushButton_inputWifiInfoNext"); }), "Wifi name can not empty");
    EXPECT_EQ(Page(), "page_inputWifiInfo");
    // too long for a camera
    W<QLineEdit>("lineEdit_wifiName")->setText(QString(33, 'n'));
    EXPECT_EQ(ClickForMessage([&] { Click("pushButton_inputWifiInfoNext"); }),
              "Wifi name can not be longer than 32 bytes");
    W<QLineEdit>("lineEdit_wifiName")->setText("Home");
    W<QLineEdit>("lineEdit_wifiPassword")->setText(QString(65, 'p'));
    EXPECT_EQ(ClickForMessage([&] { Click("pushButton_inputWifiInfoNext"); }),
              "Wifi password can not be longer than 64 bytes");
    // None of the refused inputs reached the logic: the only call is still the one from
    // StartWizard.
    EXPECT_EQ(logic.calls, QStringList{"StopBind"});

    // a name of one blank is a name; Return in the password field is Next
    W<QLineEdit>("lineEdit_wifiName")->setText(" ");
    W<QLineEdit>("lineEdit_wifiPassword")->setText("");
    // The password is empty; Return in that field acts as Next.
    QTest::keyClick(W<QLineEdit>("lineEdit_wifiPassword"), Qt::Key_Return);
    EXPECT_EQ(Page(), "page_loading");
    // The name " " and the empty password arrive untouched between the separators.
    EXPECT_EQ(logic.calls.last(), "GetBindkey| |");

    // no key: back to the Wi-Fi page with a message
    EXPECT_EQ(ClickForMessage([&] { wizard->OnGetBindQRCodeResult(false, QImage()); }), "Generate QRCode Fail");
    EXPECT_EQ(Page(), "page_inputWifiInfo");

    // the add-camera page always starts on the first page, the fields keep their text
    wizard->ResetWizard();
    EXPECT_EQ(Page(), "page_setupCamera");
    EXPECT_EQ(W<QLineEdit>("lineEdit_wifiName")->text(), " ");
    EXPECT_TRUE(wizard->QRImage().isNull());
}

TEST_F(BindWizard, QRCodeExpiresAndIsRefreshed) {
    ToQRCode();
    EXPECT_EQ(Page(), "page_scanQRCode");
    QWidget* area = W<QWidget>("widget_QRCode");
    EXPECT_EQ(area->size(), QSize(168, 168));
    EXPECT_FALSE(W<QLabel>("label_scanQRCodeInvalid")->isVisible());
    const QImage shown = area->grab().toImage();
    // Each sampled point lies on the diagonal, where every module of the test picture is dark
    // (point 60 is module 7, 70 mod 5 = 0), so this checks that the dark modules were drawn where
    // they belong.
    for (int at : {4, 12, 60, 100, 163}) EXPECT_EQ(shown.pixel(at, at), TestCode().pixel(at, at)) << at;
    // The window must be on screen before the grab, or the saved picture would show nothing.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_TRUE(wizard->grab().save(ShotPath("04_scanQRCode")));

    wizard->OnBindQRCodeExpired();
    EXPECT_TRUE(wizard->IsQRCodeExpired());
    EXPECT_TRUE(W<QLabel>("label_scanQRCodeInvalid")->isVisible());
    EXPECT_TRUE(W<QPushButton>("pushButton_scanQRCodeRefresh")->isVisible());
    // the dark veil: white modules turn dark grey
    const QImage veiled = area->grab().toImage();
    int bright = 0;
    // Sampling every fourth pixel both ways on 168 pixels gives 42 x 42 = 1764 points, that is
    // width x height / 16; fewer than a tenth of them, 176, may stay bright.
    for (int y = 0; y < veiled.height(); y += 4)
        for (int x = 0; x < veiled.width(); x += 4) bright += qGray(veiled.pixel(x, y)) > 100;
    EXPECT_LT(bright, veiled.width() * veiled.height() / 16 / 10);  // only the texts over the veil
    EXPECT_TRUE(wizard->grab().save(ShotPath("04_scanQRCode_expired")));

    // refresh: the loading page and a new request with the fields as they are now
    W<QLineEdit>("lineEdit_wifiPassword")->setText("other123");
    Click("pushButton_scanQRCodeRefresh");
    EXPECT_EQ(Page(), "page_loading");
    EXPECT_EQ(logic.calls.last(), "GetBindkey|Home|other123");
    // A new code lifts the veil and the expired state.
    wizard->OnGetBindQRCodeResult(true, TestCode());
    EXPECT_FALSE(wizard->IsQRCodeExpired());
    EXPECT_FALSE(W<QLabel>("label_scanQRCodeInvalid")->isVisible());

    // an ok result without a picture still shows the page, with an empty QR area
    wizard->OnGetBindQRCodeResult(true, QImage());
    EXPECT_EQ(Page(), "page_scanQRCode");
    EXPECT_EQ(area->size(), QSize(0, 0));
}

TEST_F(BindWizard, PollingPageAndItsTroubleshootingPages) {
    ToQRCode();
    logic.calls.clear();
    const struct {
        const char* button;
        const char* page;
        QStringList calls;
    } steps[] = {
        {"pushButton_scanQRCodeNext", "page_pollBindResult", {"StartCheck"}},
        {"pushButton_pollBindResultBack", "page_scanQRCode", {"StopCheck"}},
        {"pushButton_scanQRCodeNext", "page_pollBindResult", {"StartCheck"}},
        {"pushButton_pollBindResultFAQ1", "page_pollBindResultFAQ1", {"StopCheck"}},
        {"pushButton_pollBindResultFAQ1Back", "page_pollBindResult", {"StartCheck"}},
        {"pushButton_pollBindResultFAQ1", "page_pollBindResultFAQ1", {"StopCheck"}},
        {"pushButton_pollBindResultFAQ1Next", "page_bindResultSuggest1", {}},
        {"pushButton_pollBindResultSuggest1Next", "page_bindResultSuggest2", {}},
        {"pushButton_pollBindResultSuggest2Next", "page_bindResultSuggest3", {}},
        {"pushButton_pollBindResultSuggest3Back", "page_bindResultSuggest2", {}},
        {"pushButton_pollBindResultSuggest2Back", "page_bindResultSuggest1", {}},
        {"pushButton_pollBindResultSuggest1Back", "page_pollBindResultFAQ1", {}},
        {"pushButton_pollBindResultFAQ1InputWifiAgain", "page_inputWifiInfo", {}},
        {"pushButton_inputWifiInfoBack", "page_setupCamera", {}},
        {"pushButton_setupCameraFAQ", "page_resetCamera", {}},
        {"pushButton_resetCameraNext", "page_setupCamera", {}},
    };
    // The calls are cleared before each click, so every row holds only what its own click caused:
    // leaving the polling page stops checks and coming back starts them.
    for (const auto& s : steps) {
        logic.calls.clear();
        Click(s.button);
        EXPECT_EQ(Page(), s.page) << s.button;
        EXPECT_EQ(logic.calls, s.calls) << s.button;
    }
    // the invalid-QR announcement leads to the reset page; the last suggestion too
    ToQRCode();
    Click("pushButton_scanQRCodeNext");
    Click("pushButton_pollBindResultFAQ2");
    EXPECT_EQ(Page(), "page_resetCamera");
    EXPECT_EQ(logic.calls.last(), "StopCheck");

    // a failed bind shows the failure page only while the polling page is current
    Click("pushButton_resetCameraBack");
    wizard->OnCheckBindResult(IUIBindDevice::BindFailed, QString());
    EXPECT_EQ(Page(), "page_setupCamera");
    ToQRCode();
    Click("pushButton_scanQRCodeNext");
    // While the polling page is current, any failure shows the failure page.
    wizard->OnCheckBindResult(IUIBindDevice::BindOtherFailure, QString());
    EXPECT_EQ(Page(), "page_bindFail");
    Click("pushButton_bindFailNext");
    EXPECT_EQ(Page(), "page_resetCamera");
}

TEST_F(BindWizard, SuccessNamingAndLeaving) {
    ToQRCode();
    Click("pushButton_scanQRCodeNext");
    wizard->OnCheckBindResult(IUIBindDevice::BindOk, kNewCamera);
    // A success first asks the device list for a refresh and waits for it in the after-bind step.
    EXPECT_EQ(wizard->Step(), CUIBindDeviceMain::StepAfterBind);
    EXPECT_EQ(devices.refreshes, 1);
    EXPECT_EQ(Page(), "page_pollBindResult");  // until the list arrives
    wizard->OnDeviceListRefreshed();
    EXPECT_EQ(Page(), "page_bindSuccess");
    QLineEdit* name = W<QLineEdit>("lineEdit_deviceName");
    // The name shown is the device's stored name from SetUp, selected in full so typing replaces
    // it.
    EXPECT_EQ(name->text(), "New camera");
    EXPECT_EQ(name->selectedText(), "New camera");

    // empty, same name, room buttons
    name->setText("   ");
    EXPECT_EQ(ClickForMessage([&] { Click("pushButton_bindSuccessSave"); }), "Camera name can not be empty");
    // With its blanks trimmed this is the stored name, so no rename is sent and the wizard leaves
    // at once through the pane's page 0.
    name->setText("  New camera ");
    logic.calls.clear();
    Click("pushButton_bindSuccessSave");
    EXPECT_TRUE(logic.calls.isEmpty());
    EXPECT_EQ(pane.pages, QList<int>{0});
    const std::pair<const char*, const char*> rooms[] = {
        {"pushButton_bindSuccessLivingRoom", "Living room"}, {"pushButton_bindSuccessBedroom", "Bedroom"},
        {"pushButton_bindSuccessKitchen", "Kitchen"},        {"pushButton_bindSuccessGarden", "Garden"},
        {"pushButton_bindSuccessFrontdoor", "Front door"},   {"pushButton_bindSuccessPatio", "Patio"},
        {"pushButton_bindSuccessOffice", "Office"},          {"pushButton_bindSuccessStorage", "Storage"}};
    for (const auto& room : rooms) {
        Click(room.first);
        EXPECT_EQ(name->text(), room.second);
    }

    // a rename that fails, then one that works
    Click("pushButton_bindSuccessSave");
    EXPECT_EQ(logic.calls, QStringList{"Edit|" + kNewCamera + "|Storage"});
    EXPECT_EQ(Page(), "page_loading");
    // A failed rename returns to the naming page with a message, so the user can save again.
    EXPECT_EQ(ClickForMessage([&] { wizard->OnEditDeviceNameResult(false); }), "Change Camera name fail");
    EXPECT_EQ(Page(), "page_bindSuccess");
    Click("pushButton_bindSuccessSave");
    // A working rename refreshes the list once more, and the wizard leaves only when that list
    // arrives.
    wizard->OnEditDeviceNameResult(true);
    EXPECT_EQ(wizard->Step(), CUIBindDeviceMain::StepAfterRename);
    EXPECT_EQ(devices.refreshes, 2);
    wizard->OnDeviceListRefreshed();
    EXPECT_EQ(pane.pages, (QList<int>{0, 0}));

    // a page change before the list arrives forgets the bind
    ToQRCode();
    Click("pushButton_scanQRCodeNext");
    wizard->OnCheckBindResult(IUIBindDevice::BindOk, kNewCamera);
    Click("pushButton_pollBindResultBack");
    wizard->OnDeviceListRefreshed();
    EXPECT_EQ(Page(), "page_scanQRCode");
    // a success that arrives after leaving the polling page is still shown
    wizard->OnCheckBindResult(IUIBindDevice::BindOk, kNewCamera);
    wizard->OnDeviceListRefreshed();
    EXPECT_EQ(Page(), "page_bindSuccess");
    // no device list: nothing happens
    window.interfaces.remove(IUIDeviceList::kInterfaceId);
    ToQRCode();
    wizard->OnCheckBindResult(IUIBindDevice::BindOk, kNewCamera);
    EXPECT_EQ(wizard->Step(), CUIBindDeviceMain::StepNone);
}

TEST_F(BindWizard, AnimationsAndResetPagePictures) {
    wizard->StartWizard();
    W<QLineEdit>("lineEdit_wifiName")->setText("Home");
    Click("pushButton_setupCameraNext");
    Click("pushButton_inputWifiInfoNext");
    ASSERT_EQ(Page(), "page_loading");
    // Each dot's picture number is the character after the last "/" of its style sheet, so "123"
    // means dot 1 shows picture 1, dot 2 picture 2 and dot 3 picture 3.
    auto dots = [&] {
        QString s;
        for (const char* n : {"widget_load1", "widget_load2", "widget_load3"}) {
            const QString sheet = W<QWidget>(n)->styleSheet();
            s += sheet.mid(sheet.lastIndexOf('/') + 1, 1);
        }
        return s;
    };
    EXPECT_EQ(dots(), "123");
    // each step moves picture 1 one dot to the right: phases 1, 2, 0
    for (const char* expected : {"213", "321", "132"}) {
        const QString before = dots();
        // Waits for the animation's own timer to change a dot, so each expected text is read right
        // after one step.
        ASSERT_TRUE(WaitFor([&] { return dots() != before; }));
        EXPECT_EQ(dots(), expected);
    }
    wizard->OnGetBindQRCodeResult(true, TestCode());
    Click("pushButton_scanQRCodeNext");
    QWidget* animation = W<QWidget>("widget_pollBindResult_loading");
    // The polling animation starts on frame 0, and the waits show that it reaches frame 29 and
    // wraps back to 0.
    EXPECT_TRUE(animation->styleSheet().endsWith("binddevice_pollBindResult_bkgif/0.png);"));
    ASSERT_TRUE(WaitFor([&] { return animation->styleSheet().contains("bkgif/29.png"); }));
    ASSERT_TRUE(WaitFor([&] { return animation->styleSheet().contains("bkgif/0.png"); }));

    Click("pushButton_pollBindResultFAQ2");
    ASSERT_EQ(Page(), "page_resetCamera");
    EXPECT_TRUE(W<QWidget>("widget_resetCamera_device_1")->styleSheet().contains("device_selected_1.png"));
    // Hovering a camera model selects its picture, gives the previous one its plain picture again
    // and shows the matching background.
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(W<QWidget>("widget_resetCamera_device_3"), &enter);
    EXPECT_TRUE(W<QWidget>("widget_resetCamera_device_3")->styleSheet().contains("device_selected_3.png"));
    EXPECT_TRUE(W<QWidget>("widget_resetCamera_device_1")->styleSheet().contains("resetcamera_device_1.png"));
    EXPECT_TRUE(W<QWidget>("widget_6")->styleSheet().contains("resetcamera_bk_3.png"));
}

TEST_F(BindWizard, LanguageChangeAppliesTheTextsAgain) {
    // The texts are spoilt first, so only the language change can bring the form's texts back.
    W<QLabel>("label_8")->setText("x");
    W<QPushButton>("pushButton_bindSuccessPatio")->setText("x");
    QEvent change(QEvent::LanguageChange);
    QApplication::sendEvent(wizard, &change);
    EXPECT_EQ(W<QLabel>("label_8")->text(), "Retrieving Pairing Status");
    EXPECT_EQ(W<QPushButton>("pushButton_bindSuccessPatio")->text(), "Patio");
    EXPECT_EQ(W<QLabel>("label_11")->text(), "Fail to load\nPlease reset the camera");
}

// The Wi-Fi page's button asks for a network until a name is entered and reads "Next" once one
// is, in each language and after a language change; the English texts of the wizard say what the
// Chinese ones say, both notes tell that the camera does not join 5G Wi-Fi, and the English page
// writes "Wi-Fi" as the rest of it does (the name's hint, its messages, the weak-signal advice).
TEST_F(BindWizard, TheWifiButtonReadsNextOnceANameIsEnteredAndTheTextsAgree) {
    const struct {
        // Null runs on the form's own texts, with no catalogue installed.
        const char* catalogue;  // null: the texts of the form
        const char *choose, *next, *waitFor, *note, *fiveG;
        const char *nameHint, *noName, *longName, *longPassword, *weakSignal;
    } cases[] = {
        {nullptr, "Please choose Wi-Fi", "Next", "until you hear&quot; Waiting to connect&quot;.",
         "Note: Please make sure your device supports 5G Wi-Fi.",
         "Make sure connecting to non-5G WiFi bands, \n and also providing valid WiFi password",
         "Please enter Wifi name", "Wifi name can not empty", "Wifi name can not be longer than 32 bytes",
         "Wifi password can not be longer than 64 bytes",
         "Weak WiFi signal, please move device or cell phone \n closer to WiFi router, or try rebooting WiFi router"},
        {"EN", "Please choose Wi-Fi", "Next", "until you hear &quot;Waiting to connect&quot;.",
         "Note: The camera does not support 5G Wi-Fi; use a 2.4G network.",
         "Make sure the Wi-Fi is not a 5G band, \n and that the Wi-Fi password is correct", "Please enter Wi-Fi name",
         "The Wi-Fi name cannot be empty", "The Wi-Fi name cannot be longer than 32 bytes",
         "The Wi-Fi password cannot be longer than 64 bytes",
         "Weak Wi-Fi signal, please move the camera or phone \n closer to the Wi-Fi router, or try restarting the router"},
        {"zh-rCH", "请选择Wi-Fi", "下一步", "直到听到“等待连接”。", "注意：摄像机不支持5G Wi-Fi，请使用2.4G网络。",
         "请确认连接的是非5G频段的Wi-Fi，\n 并且Wi-Fi密码正确", "请输入Wi-Fi名称", "Wi-Fi名称不能为空",
         "Wi-Fi名称不能超过32个字节", "Wi-Fi密码不能超过64个字节", nullptr},
    };
    // The fields and the Next button are on the Wi-Fi page, reached once; every language case
    // below uses them.
    wizard->StartWizard();
    Click("pushButton_setupCameraNext");
    QLineEdit* name = W<QLineEdit>("lineEdit_wifiName");
    QPushButton* next = W<QPushButton>("pushButton_inputWifiInfoNext");
    for (const auto& c : cases) {
        const char* language = c.catalogue ? c.catalogue : "form";
        QTranslator translator;
        if (c.catalogue) {
            ASSERT_TRUE(translator.load(QStringLiteral(":/QM/Resources/qm/%1.qm").arg(c.catalogue)));
            // Installing a catalogue posts a language change, and sending the posted events
            // delivers it now, before the texts are read.
            QCoreApplication::installTranslator(&translator);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);  // the wizard takes its texts again
        }
        name->clear();
        EXPECT_EQ(next->text().toStdString(), c.choose) << language;
        QTest::keyClicks(name, "Home");
        EXPECT_EQ(next->text().toStdString(), c.next) << language;
        // The form's texts are applied again here; the button must still read Next because a name
        // is still in the field.
        QEvent change(QEvent::LanguageChange);  // the form's texts again: a name is still there
        QApplication::sendEvent(wizard, &change);
        EXPECT_EQ(next->text().toStdString(), c.next) << language;
        name->clear();
        EXPECT_EQ(next->text().toStdString(), c.choose) << language;
        EXPECT_TRUE(W<QLabel>("label")->text().contains(QString::fromUtf8(c.waitFor))) << language;
        EXPECT_EQ(W<QLabel>("label_2")->text().toStdString(), c.note) << language;
        EXPECT_EQ(W<QLabel>("label_15")->text().toStdString(), c.fiveG) << language;
        EXPECT_EQ(name->placeholderText().toStdString(), c.nameHint) << language;
        // The Chinese case gives no weak-signal text, so that label is checked only for the other
        // two.
        if (c.weakSignal) {
            EXPECT_EQ(W<QLabel>("label_16")->text().toStdString(), c.weakSignal) << language;
        }
        EXPECT_EQ(ClickForMessage([&] { Click("pushButton_inputWifiInfoNext"); }).toStdString(), c.noName) << language;
        name->setText(QString(33, 'n'));
        EXPECT_EQ(ClickForMessage([&] { Click("pushButton_inputWifiInfoNext"); }).toStdString(), c.longName)
            << language;
        name->setText("Home");
        QLineEdit* password = W<QLineEdit>("lineEdit_wifiPassword");
        password->setText(QString(65, 'p'));
        EXPECT_EQ(ClickForMessage([&] { Click("pushButton_inputWifiInfoNext"); }).toStdString(), c.longPassword)
            << language;
        password->clear();
        name->clear();
        // The catalogue lives in this loop pass only, so it is removed and the change delivered
        // before it goes, leaving the next case on the form's texts.
        if (c.catalogue) QCoreApplication::removeTranslator(&translator);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
    }
}

TEST_F(BindWizard, PicturesOfEveryPage) {
    QStackedWidget* stack = W<QStackedWidget>("stackedWidget");
    // The QR page gets a picture first, so its shot shows a code rather than an empty area.
    wizard->OnGetBindQRCodeResult(true, TestCode());
    for (int i = 0; i < stack->count(); ++i) {
        // Pages are shown straight through the stack, with no button or wizard step, so every page
        // is pictured, the troubleshooting pages included.
        stack->setCurrentIndex(i);
        // Pending layout and paint events run before the grab, so the shot shows the page just
        // shown.
        omdtest::Settle();
        const QImage shot = wizard->grab().toImage();
        // The index is padded to two digits, so page 4 is saved as "04_page_scanQRCode.png" and
        // the files sort in page order.
        EXPECT_TRUE(shot.save(ShotPath(QString("%1_%2").arg(i, 2, 10, QLatin1Char('0')).arg(stack->widget(i)->objectName()))));
        // a page is mostly white with something drawn on it
        int white = 0, n = 0;
        // Every eighth pixel both ways is sampled, and n counts the samples.
        for (int y = 0; y < shot.height(); y += 8)
            for (int x = 0; x < shot.width(); x += 8, ++n) white += shot.pixel(x, y) == qRgb(255, 255, 255);
        // More than a third white but not all white: a blank page fails the second bound, one
        // fully painted over fails the first.
        EXPECT_GT(white, n / 3) << i;
        EXPECT_LT(white, n) << i;
    }
}

}  // namespace
