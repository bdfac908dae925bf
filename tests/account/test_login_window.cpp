// The login window on its own, with a recording sign-in logic: what it shows and hides,
// the masking of the remembered account, the checks before a sign-in, keys and focus, the
// error row's time, the cancel button and its lookup.
#include "AccountTestSupport.h"

#include "account/UILoginQRCode.h"
#include "account/UISelectLocation.h"
#include "account/UIVQForgotPassword.h"
#include "account/UIVQLogin.h"
#include "account/UIVQRegister.h"
#include "app/common/CommonHelpers.h"
#include "app/crypto/CryptoHelpers.h"
#include "app/paths/DataPaths.h"
#include "app/region/LocationLanguage.h"
#include "tests/support/ManualLogicTimers.h"
#include "tests/support/WhenModal.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QTranslator>

namespace {

class RecordingLogic : public ILogicLogin {
public:
    QStringList calls;
    bool TryAutoLogin() override {
        calls << "TryAutoLogin";
        return false;
    }
    void SendHttpVQLoginRequest(QString account, QString password) override {
        calls << QString("SendHttpVQLoginRequest(%1,%2)").arg(account, password);
    }
    void SendBrindleUserProfileRequest() override {}
    void SendFaceBookGetUserInfoRequest() override {}
    void SendGetUserPhotoRequest(QString, int) override {}
    void CancelLogin() override { calls << "CancelLogin"; }
    void SendGetQRCodeTokenRequest() override { calls << "SendGetQRCodeTokenRequest"; }
    void SendCheckQRCodeTokenRequest(QString token) override { calls << "SendCheckQRCodeTokenRequest(" + token + ")"; }
};

class LoginWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        WriteSetIniEncrypted("LastLoginName", QString());
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    template <class T>
    T* Find(const char* name) {
        // the sign-in page first: the sign-up page has fields of the same names
        QWidget* page = window.findChild<QWidget*>("page_loginshow");
        T* w = page ? page->findChild<T*>(name) : nullptr;
        if (!w) w = window.findChild<T*>(name);
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    QLineEdit* User() { return Find<QLineEdit>("lineEdit_username"); }
    QLineEdit* Password() { return Find<QLineEdit>("lineEdit_password"); }
    QString ErrorText() { return Find<QLabel>("label_loginerrorshow")->text(); }
    bool ErrorShown() { return Find<QWidget>("widget_loginerror")->isVisible(); }

    RecordingLogic logic;
    InstalledManualTimers timers;  // before the window, which takes its timers when made
    CUIVQLogin window;
    FakeMainUi main;
    FakeRegistry registry{&logic, &window, &main};
};

TEST(LoginMask, RememberedAccountsAreMaskedAfterTheThirdCharacter) {
    const struct {
        const char *name, *shown;
    } cases[] = {
        {"abcdefghij", "abc****hij"}, {"abcdef", "abc***"},  {"abcd", "abc*"},   {"abc", "abc"},
        {"ab", "ab"},                 {"", ""},              {"abcdefgh@mail.example.com", "abc****h@mail.example.com"},
        {"ab@mail.com", "ab@mail.com"}, {"13800138000", "138****8000"}, {"a@b@c", "a@b@c"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CUIVQLogin::MaskAccountName(QString::fromUtf8(c.name)), QString::fromUtf8(c.shown)) << c.name;
}

// The region choice, not offered on screen, still sets the sign-in buttons by region.
TEST_F(LoginWindowTest, ARegionChoiceShowsTheSignInButtonsOfThatRegion) {
    int before = 0;
    CLocationLanguageMgr::GetInstance()->GetCurLocation(before);
    struct Restore {
        int index;
        ~Restore() {
            CLocationLanguageMgr::GetInstance()->SetCurLocation(index);
            WriteSetIni(QStringLiteral("CurLocation"), QString());
        }
    } restore{before};
    auto choose = [&](int row) {
        omdtest::WhenModal<CUISelectLocation>([row](CUISelectLocation* dialog) {
            auto* list = dialog->findChild<QListWidget*>("listWidget");
            auto* item = qobject_cast<CUISelectLocationListWidgetItemShow*>(list->itemWidget(list->item(row)));
            QTest::mousePress(item->findChild<QLabel*>("label"), Qt::LeftButton);
            QTest::mouseClick(dialog->findChild<QPushButton*>("pushButton_Ok"), Qt::LeftButton);
        });
        window.slot_btnClickSelectLocation();
    };
    choose(3);  // 台灣: the partner account and Facebook, with the line above them
    EXPECT_EQ(Find<QLabel>("label_Area")->text(), QString::fromUtf8("台灣"));
    EXPECT_TRUE(Find<QWidget>("pushButton_loginBrindle")->isVisible());
    EXPECT_TRUE(Find<QWidget>("pushButton_loginFaceBook")->isVisible());
    EXPECT_TRUE(Find<QWidget>("label_2")->isVisible());
    choose(4);  // Europe: Facebook alone
    EXPECT_EQ(Find<QLabel>("label_Area")->text(), "Europe");
    EXPECT_FALSE(Find<QWidget>("pushButton_loginBrindle")->isVisible());
    EXPECT_TRUE(Find<QWidget>("pushButton_loginFaceBook")->isVisible());
    EXPECT_FALSE(Find<QWidget>("label_2")->isVisible());
}

TEST_F(LoginWindowTest, OffersOnlyThePasswordPartnerAndQRSignInAndTheKeepLoggedInBox) {
    for (const char* hidden : {"pushButton_loginFaceBook", "label_2", "label_Area", "pushButton_selectLocation", "widget_8",
                               "widget_languageflag", "label_language", "pushButton_changelanguage",
                               "checkBox_SaveUserName", "pushButton_login_forgotPassword", "pushButton_login_register",
                               "widget_loginerror"})  // the error row waits for an error
        EXPECT_FALSE(Find<QWidget>(hidden)->isVisible()) << hidden;
    for (const char* shown : {"lineEdit_username", "lineEdit_password", "pushButton_login", "pushButton_loginBrindle",
                              "pushButton_switchToQRCode", "checkBox_AutoLogin"})
        EXPECT_TRUE(Find<QWidget>(shown)->isVisible()) << shown;

    EXPECT_EQ(Find<QStackedWidget>("stackedWidget")->size(), QSize(384, 479));
    EXPECT_EQ(User()->geometry(), QRect(46, 171, 290, 40));
    EXPECT_EQ(Password()->size(), QSize(290, 40));
    EXPECT_EQ(Password()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(User()->contextMenuPolicy(), Qt::NoContextMenu);
    EXPECT_EQ(Find<QPushButton>("pushButton_login")->size(), QSize(290, 38));
    EXPECT_EQ(Find<QWidget>("widget_loginerror")->size(), QSize(290, 30));
    EXPECT_EQ(Find<QWidget>("widget")->size(), QSize(70, 70));
    EXPECT_EQ(Find<QWidget>("widget_6")->height(), 50);
    // the partner button takes the row alone
    EXPECT_EQ(Find<QPushButton>("pushButton_loginBrindle")->width(), 290);

    // the account placeholder in the language the test runs in (none installed: the form's own)
    EXPECT_EQ(User()->placeholderText(), QCoreApplication::translate("CUIVQLogin", "手机号/邮箱"));
    EXPECT_EQ(Password()->placeholderText(), "Password");
    EXPECT_EQ(Find<QPushButton>("pushButton_login")->text(), "Login with OM account");
    EXPECT_EQ(Find<QPushButton>("pushButton_loginBrindle")->text(), "Login with QJ account");
    EXPECT_EQ(Find<QCheckBox>("checkBox_AutoLogin")->text(), "Keep me logged in for next 7 days");
    EXPECT_FALSE(window.IsKeepLoggedInChecked());
    EXPECT_EQ(window.GetCurrentPage(), 0);
    EXPECT_EQ(ErrorText(), "");

    // the lookup: 11 the window itself, 8 and 9 its sign-up and password-reset pages, nothing else
    EXPECT_EQ(window.GetInterface(11), static_cast<IUILogin*>(&window));
    EXPECT_EQ(window.GetInterface(8), static_cast<IUIRegister*>(window.RegisterPage()));
    EXPECT_EQ(window.GetInterface(9), static_cast<IUIForgotPassword*>(window.ForgotPasswordPage()));
    for (int id : {12, 1, 13}) EXPECT_EQ(window.GetInterface(id), nullptr) << id;
}

// The account placeholder follows the language: Chinese as the form gives it, its English
// meaning in English, and back.
TEST_F(LoginWindowTest, AccountPlaceholderFollowsTheLanguage) {
    const struct {
        const char* catalogue;  // the language's catalogue, as the language setting loads it
        const char *account, *password;
    } cases[] = {{"EN", "Phone or e-mail", "Password"}, {"zh-rCH", "手机号/邮箱", "密码"}, {"EN", "Phone or e-mail", "Password"}};
    for (const auto& c : cases) {
        QTranslator language;
        ASSERT_TRUE(language.load(QStringLiteral(":/QM/Resources/qm/%1.qm").arg(c.catalogue)));
        QCoreApplication::installTranslator(&language);  // every window is told to retranslate
        QCoreApplication::processEvents();
        EXPECT_EQ(User()->placeholderText().toStdString(), c.account) << c.catalogue;
        EXPECT_EQ(Password()->placeholderText().toStdString(), c.password) << c.catalogue;
        QCoreApplication::removeTranslator(&language);
        QCoreApplication::processEvents();
    }
}

TEST_F(LoginWindowTest, RememberedAccountIsShownMaskedAndSentInFull) {
    WriteSetIniEncrypted("LastLoginName", "abcdefgh@mail.example.com");
    window.LoadLastLoginAccount();
    EXPECT_EQ(logic.calls, QStringList({"TryAutoLogin"}));
    EXPECT_EQ(User()->text(), "abc****h@mail.example.com");
    EXPECT_EQ(window.GetAccountName(), "abcdefgh@mail.example.com");
    EXPECT_TRUE(Password()->hasFocus());

    logic.calls.clear();
    QTest::keyClicks(Password(), "secret");
    QTest::mouseClick(Find<QPushButton>("pushButton_login"), Qt::LeftButton);
    EXPECT_EQ(window.GetCurrentPage(), 1);
    EXPECT_TRUE(logic.calls.isEmpty());  // sent from a 0 ms timer
    ASSERT_TRUE(WaitFor([&] { return !logic.calls.isEmpty(); }));
    EXPECT_EQ(logic.calls, QStringList({"SendHttpVQLoginRequest(abcdefgh@mail.example.com,secret)"}));

    // entering the account field drops the remembered name
    window.ShowPage(0);
    User()->setFocus();
    EXPECT_EQ(User()->text(), "");
    QTest::keyClicks(User(), "13800138000");
    EXPECT_EQ(window.GetAccountName(), "13800138000");

    // the page reset reloads the remembered account and empties the password
    window.ResetAccountPage();
    EXPECT_EQ(User()->text(), "abc****h@mail.example.com");
    EXPECT_EQ(Password()->text(), "");
}

TEST_F(LoginWindowTest, EmptyFieldsAreRefusedAndEnterOnlySubmitsFromThePassword) {
    QTest::mouseClick(Find<QPushButton>("pushButton_login"), Qt::LeftButton);
    EXPECT_EQ(ErrorText(), "Must fill in the username");
    QTest::keyClicks(User(), "demo@example.com");
    QTest::mouseClick(Find<QPushButton>("pushButton_login"), Qt::LeftButton);
    EXPECT_EQ(ErrorText(), "Must fill in the password");
    EXPECT_EQ(window.GetCurrentPage(), 0);

    User()->setFocus();
    QTest::keyClick(User(), Qt::Key_Return);
    EXPECT_TRUE(Password()->hasFocus());
    EXPECT_EQ(window.GetCurrentPage(), 0);
    QTest::keyClicks(Password(), "Demo#2024");
    QTest::keyClick(Password(), Qt::Key_Enter);
    EXPECT_EQ(window.GetCurrentPage(), 1);
    ASSERT_TRUE(WaitFor([&] { return !logic.calls.isEmpty(); }));
    EXPECT_EQ(logic.calls, QStringList({"SendHttpVQLoginRequest(demo@example.com,Demo#2024)"}));
    omdtest::Settle();
    EXPECT_EQ(logic.calls.size(), 1);

    // cancel: back to the account page, then the logic is told
    QTest::mouseClick(Find<QPushButton>("pushButton_login_cancel"), Qt::LeftButton);
    EXPECT_EQ(window.GetCurrentPage(), 0);
    EXPECT_EQ(logic.calls.last(), "CancelLogin");
}

TEST_F(LoginWindowTest, EachErrorStaysItsOwnFullTimeThenTheRowHides) {
    window.ShowPage(1);
    window.ShowLoginError("first");
    EXPECT_EQ(window.GetCurrentPage(), 0);
    EXPECT_TRUE(ErrorShown());
    EXPECT_EQ(timers.RunningInterval(&window), 5000);
    const int firstTimer = timers.running.begin()->first;
    window.ShowLoginError("second");
    EXPECT_EQ(ErrorText(), "second");
    EXPECT_EQ(timers.RunningInterval(&window), 5000);  // the second error's own full time
    EXPECT_EQ(timers.running.count(firstTimer), 0u);
    QTimerEvent firstTimeUp(firstTimer);  // the first error's time, had its timer still run
    QCoreApplication::sendEvent(&window, &firstTimeUp);
    EXPECT_TRUE(ErrorShown());
    EXPECT_EQ(ErrorText(), "second");
    ASSERT_TRUE(timers.FireOnly(&window));
    EXPECT_FALSE(ErrorShown());
    EXPECT_EQ(ErrorText(), "");
    EXPECT_EQ(timers.RunningInterval(&window), 0);
}

TEST_F(LoginWindowTest, PagesAndTheKeepLoggedInBox) {
    // the QR page's content is built the first time the page shows
    EXPECT_FALSE(window.QRCodePageBuilt());
    EXPECT_EQ(window.findChild<QWidget*>("widget_QRCode"), nullptr);
    for (int page : {2, 0, 3, 4, 1}) {
        window.ShowPage(page);
        EXPECT_EQ(window.GetCurrentPage(), page);
    }
    window.ShowPage(7);
    EXPECT_EQ(window.GetCurrentPage(), 1);
    window.ShowPage(0);
    QTest::mouseClick(Find<QPushButton>("pushButton_switchToQRCode"), Qt::LeftButton);
    EXPECT_EQ(window.GetCurrentPage(), 2);
    EXPECT_TRUE(Find<QWidget>("widget_QRCode")->isVisible());
    QTest::mouseClick(Find<QPushButton>("pushButton_switchToAccount"), Qt::LeftButton);
    EXPECT_EQ(window.GetCurrentPage(), 0);

    QTest::mouseClick(Find<QCheckBox>("checkBox_AutoLogin"), Qt::LeftButton);
    EXPECT_TRUE(window.IsKeepLoggedInChecked());
    window.ClearKeepLoggedIn();
    EXPECT_FALSE(window.IsKeepLoggedInChecked());
}


// The QR page's picture: a code asked for on entry, checked at once when it arrives, checked
// again when the logic says, the expired face, Refresh, and nothing while the page is hidden.
TEST_F(LoginWindowTest, QRCodePictureDrivesTheChecks) {
    CUILoginQRCode* qr = window.QRCodePicture();
    ASSERT_NE(qr, nullptr);
    EXPECT_EQ(qr->objectName(), "widget_QRCode");
    EXPECT_EQ(qr->size(), QSize(250, 250));
    auto shot = [&](const char* name) {
        qr->grab().save(QDir(qEnvironmentVariable("OMD_BINARY_DIR", ".")).filePath(name));
    };
    // where pictures go: smaller ones centred unscaled, larger ones span the widget
    EXPECT_EQ(qr->ImageRect(QSize(232, 232)), QRect(9, 9, 232, 232));
    EXPECT_EQ(qr->ImageRect(QSize(264, 264)), QRect(0, 0, 250, 250));
    EXPECT_EQ(qr->ImageRect(QSize(100, 300)), QRect(75, 0, 100, 250));

    logic.calls.clear();
    window.ShowPage(CUIVQLogin::PageQRCode);
    EXPECT_EQ(logic.calls, QStringList{"SendGetQRCodeTokenRequest"});
    EXPECT_EQ(qr->State(), CUILoginQRCode::StateGenerating);
    shot("qrcode_generating.png");
    window.OnGetQRCodeTokenResult(false, QString(), QImage());
    EXPECT_EQ(qr->State(), CUILoginQRCode::StateFailed);
    shot("qrcode_failed.png");

    QTest::mouseClick(Find<QPushButton>("pushButton_QRCodeRefresh"), Qt::LeftButton);
    EXPECT_EQ(logic.calls.count("SendGetQRCodeTokenRequest"), 2);
    const QImage picture = CreateQRCodeImage("1&abc");
    window.OnGetQRCodeTokenResult(true, "abc", picture);
    EXPECT_EQ(qr->State(), CUILoginQRCode::StateShown);
    EXPECT_EQ(logic.calls.last(), "SendCheckQRCodeTokenRequest(abc)");
    shot("qrcode_shown.png");

    // one timer, of the latest delay; it fires once and checks the same code
    window.ScheduleQRCodeCheck(5);
    window.ScheduleQRCodeCheck(1);
    EXPECT_TRUE(qr->IsCheckPending());
    EXPECT_EQ(qr->CheckDelayMs(), 1000);
    ASSERT_TRUE(WaitFor([&] { return logic.calls.count("SendCheckQRCodeTokenRequest(abc)") == 2; }));
    EXPECT_FALSE(qr->IsCheckPending());

    window.ScheduleQRCodeCheck(0);
    EXPECT_EQ(qr->State(), CUILoginQRCode::StateExpired);
    const QImage expired = qr->grab().toImage();
    expired.save(QDir(qEnvironmentVariable("OMD_BINARY_DIR", ".")).filePath("qrcode_expired.png"));
    EXPECT_GE(qGray(expired.pixel(20, 20)), 235);  // the veil over the code

    // Refresh while a check waits: a new code, the wait cancelled, the generating face at once
    window.OnGetQRCodeTokenResult(true, "def", picture);
    window.ScheduleQRCodeCheck(30);
    QTest::mouseClick(Find<QPushButton>("pushButton_QRCodeRefresh"), Qt::LeftButton);
    EXPECT_FALSE(qr->IsCheckPending());
    EXPECT_EQ(qr->State(), CUILoginQRCode::StateGenerating);
    EXPECT_EQ(logic.calls.last(), "SendGetQRCodeTokenRequest");

    // hidden: nothing at all
    window.OnGetQRCodeTokenResult(true, "ghi", picture);
    window.ShowPage(CUIVQLogin::PageLogin);
    window.ScheduleQRCodeCheck(5);
    EXPECT_FALSE(qr->IsCheckPending());
    window.ScheduleQRCodeCheck(0);
    EXPECT_EQ(qr->State(), CUILoginQRCode::StateShown);
}

}  // namespace
