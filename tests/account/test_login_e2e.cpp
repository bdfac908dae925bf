// The whole sign-in through the real main window and login window against the cloud
// simulator, on an X server: typing and pressing the sign-in button, the refusal texts, the
// session-expiry message, and the automatic sign-in at the next start within seven days.
#include "AccountTestSupport.h"
#include "tests/support/CloudIdle.h"

#include "account/UILoginQRCode.h"
#include "account/UIVQForgotPassword.h"
#include "account/UIVQLogin.h"
#include "account/UIVQRegister.h"
#include "devices/page/UISetDeviceList.h"
#include "devices/rows/ListWidgetShowDeviceList.h"
#include "app/crypto/CryptoHelpers.h"
#include "app/paths/DataPaths.h"
#include "app/region/LocationLanguage.h"
#include "services/session/VQUserInfoMgr.h"
#include "services/stores/LoginDatStore.h"
#include "shell/VQClient.h"
#include "shell/interface/IUIDeviceList.h"
#include "shell/mainframe/UIVQMainFrame.h"
#include "shell/popup/VQCommonShowDlg.h"

#include <gtest/gtest.h>
#include <zbar.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>

namespace {

// The fake clock: TestClock returns g_now. Only the automatic sign-in test installs it, and
// TearDown restores the real clock.
qint64 g_now = 0;
qint64 TestClock() { return g_now; }

// ReadSetIni's result is ignored, so a missing key and an empty value both read as "". Tests
// compare with "" for either.
QString SetIni(const char* key) {
    QString value;
    ReadSetIni(QString::fromLatin1(key), value);
    return value;
}

class LoginE2ETest : public AccountSimSuite {
protected:
    // Each test starts like a first start with nothing kept: a fresh simulator, no session in
    // memory, an empty remembered name, no login.dat, then a new window.
    void SetUp() override {
        ASSERT_TRUE(sim_->Reset());
        ApiBaseUrl.set(sim_->ApiBaseUrl());
        EndProcessSession();
        WriteSetIniEncrypted("LastLoginName", QString());
        QFile::remove(GetLoginDatPath());
        Start();
    }
    void TearDown() override {
        // Stop deletes the window before the clock and base URL are reset.
        Stop();
        CLogicLogin::SetClock(nullptr);
        ApiBaseUrl.reset();
    }

    // What a new process would find: no session in memory.
    static void EndProcessSession() {
        CVQUserInfoMgr* session = CVQUserInfoMgr::GetInstance();
        session->SetSessionHost(nullptr);
        session->SetLoginType(0);  // also forgets LastLoginType and LastLoginTime
        session->SetVQUserInfo(STRU_VQ_USER_INFO());
    }
    void Start() {
        // g_pMainWindow is set before Init runs. The assert that the window is exposed makes later
        // lookups, clicks and grabs act on a shown window.
        window = new VQClient;
        g_pMainWindow = window;
        window->Init();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    }
    void Stop() {
        // The global is cleared before the delete, so it never points at a destroyed window.
        g_pMainWindow = nullptr;
        delete window;
        window = nullptr;
    }

    template <class T>
    T* Find(const char* name) {
        // the sign-in page first: the sign-up page has fields of the same names
        QWidget* page = window->LoginWindow()->findChild<QWidget*>("page_loginshow");
        // The search is limited to page_loginshow first, falling back to the whole login window. A
        // missing widget fails the test but still returns null.
        T* w = page ? page->findChild<T*>(name) : nullptr;
        if (!w) w = window->LoginWindow()->findChild<T*>(name);
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    void TypeAndSignIn(const QString& account, const QString& password) {
        QLineEdit* user = Find<QLineEdit>("lineEdit_username");
        user->setFocus();
        // Both fields are cleared before typing, so a masked remembered name or text from an
        // earlier case is not kept in front of the new input.
        user->clear();
        QTest::keyClicks(user, account);
        QLineEdit* pass = Find<QLineEdit>("lineEdit_password");
        pass->clear();
        QTest::keyClicks(pass, password);
        QTest::mouseClick(Find<QPushButton>("pushButton_login"), Qt::LeftButton);
    }
    // The main interface's page: 0 is the login window and 1 is the main frame, as the tests below
    // use them.
    int Page() { return QueryInterface<IUIMain>(GetInterfaceMgr())->GetCurrentPage(); }

    RecordingUsage usage;
    VQClient* window = nullptr;
};


TEST_F(LoginE2ETest, TypingAccountAndPasswordReachesTheMainFrame) {
    // the lookup answers the sign-in logic and the login window along the registry chain
    EXPECT_NE(QueryInterface<ILogicLogin>(window), nullptr);
    EXPECT_EQ(QueryInterface<IUILogin>(window), static_cast<IUILogin*>(window->LoginWindow()));
    EXPECT_EQ(window->GetInterface(8), static_cast<IUIRegister*>(window->LoginWindow()->RegisterPage()));
    EXPECT_EQ(window->GetInterface(9), static_cast<IUIForgotPassword*>(window->LoginWindow()->ForgotPasswordPage()));
    EXPECT_NE(window->GetInterface(7), nullptr);
    EXPECT_EQ(Page(), 0);
    // the login window comes up without the main frame: it is built by the sign-in
    EXPECT_EQ(window->BuiltMainFrame(), nullptr);
    EXPECT_EQ(window->findChild<CUISetDeviceList*>(), nullptr);

    TypeAndSignIn("demo@example.com", "Demo#2024");
    // Right after the click, the login window has switched to its own page 1 while the main page
    // is still 0; the frame appears only once the reply arrives.
    EXPECT_EQ(window->LoginWindow()->GetCurrentPage(), 1);  // the waiting page
    ASSERT_TRUE(WaitFor([&] { return Page() == 1; }));
    // built once, shown, and its device list fills with the account's cameras
    ASSERT_NE(window->BuiltMainFrame(), nullptr);
    EXPECT_TRUE(window->BuiltMainFrame()->isVisible());
    EXPECT_EQ(window->findChildren<CUIVQMainFrame*>().size(), 1);
    EXPECT_EQ(QueryInterface<IUIDeviceList>(window), window->BuiltMainFrame()->GetInterface(IUIDeviceList::kInterfaceId));
    EXPECT_TRUE(WaitFor([&] { return window->findChild<CUISetDeviceList*>()->ListWidget()->count() > 0; }));
    EXPECT_EQ(CVQUserInfoMgr::GetInstance()->GetVQUserInfo().userid, 1234);
    EXPECT_EQ(CVQUserInfoMgr::GetInstance()->GetLoginType(), 1);
    // Exactly these two usage events, in this order, for one successful sign-in.
    EXPECT_EQ(usage.events, QStringList({"LoginResult(1,0,)", "PageHome"}));

    const QJsonArray requests = sim_->RequestsTo("v4/users/login");
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests.first().toObject().value("verdict").toString(), "ok");
    // The simulator records the reply code it sent for each login request; one request answered
    // "20000".
    EXPECT_EQ(requests.first().toObject().value("code").toString(), "20000");
    // the remembered name is written; without the box the sign-in is not kept
    QString name;
    ASSERT_TRUE(ReadSetIniEncrypted("LastLoginName", name));
    EXPECT_EQ(name, "demo@example.com");
    EXPECT_EQ(SetIni("LastLoginType"), "");
    EXPECT_FALSE(QFile::exists(GetLoginDatPath()));

    // an expired session returns to the login page with the message, and the account page is
    // reset with the remembered account masked
    QString seen;
    // OnSessionExpired is expected to return only after its dialog closes, because seen is checked
    // right after the call. A timer polling every 20 ms finds the active CVQCommonShowDlg, reads
    // the label named "label", and presses OK or closes the dialog.
    auto* timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, &seen] {
        auto* dlg = qobject_cast<CVQCommonShowDlg*>(QApplication::activeModalWidget());
        if (!dlg || !dlg->isVisible()) return;
        // The timer stops and deletes itself at the first visible dialog, so it acts on only one
        // dialog.
        timer->stop();
        timer->deleteLater();
        for (QLabel* l : dlg->findChildren<QLabel*>())
            if (l->objectName() == "label") seen = l->text();
        if (auto* ok = dlg->findChild<QPushButton*>("pushButton_OK")) QTest::mouseClick(ok, Qt::LeftButton);
        else dlg->close();
    });
    timer->start();
    CLogicHttpBase::OnSessionExpired();
    EXPECT_EQ(seen, "Your login session has expired, please log in again");
    EXPECT_EQ(Page(), 0);
    EXPECT_EQ(Find<QLineEdit>("lineEdit_username")->text(), "dem*@example.com");
    EXPECT_EQ(Find<QLineEdit>("lineEdit_password")->text(), "");
}

TEST_F(LoginE2ETest, EachRefusalShowsItsTextInTheWindow) {
    struct Case {
        QString account, password;
        // Undefined means no injected reply code: the account and password decide against the
        // simulator's data set. Any other value is sent once as the login reply's code.
        QJsonValue code;  // undefined: the data set answers
        QString text;
    } cases[] = {
        {"demo@example.com", "wrong", QJsonValue::Undefined, "Invalid user id or password"},
        {"nobody@example.com", "Demo#2024", QJsonValue::Undefined, "Invalid user id or password"},
        {"sleepy@example.com", "Sleepy#1", QJsonValue::Undefined, "Account not activated"},
        {"demo@example.com", "Demo#2024", "20250", "Must fill in the username"},
        {"demo@example.com", "Demo#2024", "20253", "Invalid user id or password"},
        {"demo@example.com", "Demo#2024", "20260", "Must fill in the password"},
        {"demo@example.com", "Demo#2024", "20261", "Invalid user id or password"},
        {"demo@example.com", "Demo#2024", "40110", "Account not activated"},
        {"demo@example.com", "Demo#2024", "20123", "Login Fail(20123)"},
    };
    // The label is fetched once and cleared before each case, so the wait sees only that case's
    // text. An unknown code such as 20123 shows as "Login Fail(20123)".
    auto* label = Find<QLabel>("label_loginerrorshow");
    for (const Case& c : cases) {
        ASSERT_TRUE(sim_->ClearFaults());
        if (!c.code.isUndefined()) {
            ASSERT_GT(sim_->AddFault({{"path", "v4/users/login"}, {"kind", "code"}, {"code", c.code}, {"times", 1}}), 0);
        }
        label->clear();
        TypeAndSignIn(c.account, c.password);
        ASSERT_TRUE(WaitFor([&] { return !label->text().isEmpty(); })) << c.text.toStdString();
        EXPECT_EQ(label->text(), c.text);
        EXPECT_TRUE(Find<QWidget>("widget_loginerror")->isVisible());
        // After a refusal, both the login window and the main interface are back on page 0.
        EXPECT_EQ(window->LoginWindow()->GetCurrentPage(), 0);
        EXPECT_EQ(Page(), 0);
    }
    // After all the refusals, no sign-in type is left set.
    EXPECT_EQ(CVQUserInfoMgr::GetInstance()->GetLoginType(), 0);
}

TEST_F(LoginE2ETest, ARestartWithinSevenDaysSignsInByItself) {
    // With the auto-login box checked, the sign-in keeps LastLoginType "vq", a LastLoginTime, and
    // login.dat.
    Find<QCheckBox>("checkBox_AutoLogin")->setChecked(true);
    TypeAndSignIn("demo@example.com", "Demo#2024");
    ASSERT_TRUE(WaitFor([&] { return Page() == 1; }));
    EXPECT_EQ(SetIni("LastLoginType"), "vq");
    const QString savedAt = SetIni("LastLoginTime");
    ASSERT_FALSE(savedAt.isEmpty());
    ASSERT_TRUE(QFile::exists(GetLoginDatPath()));
    CLogicLogin::SetClock(&TestClock);

    struct Case {
        qint64 age;
        int page;
    } cases[] = {
        {CLogicLogin::kAutoLoginMaxAgeMs, 1},      // seven days less one millisecond
        {1000, 1},
        {CLogicLogin::kAutoLoginMaxAgeMs + 2, 0},  // seven days and one millisecond
    };
    for (const Case& c : cases) {
        // Each round is a restart. The window is destroyed and the session ended, the same two
        // settings are written back, because a refused round clears them, and the fake clock is
        // set before the new window starts.
        Stop();
        EndProcessSession();
        WriteSetIni("LastLoginType", "vq");
        WriteSetIni("LastLoginTime", savedAt);
        // LastLoginTime is read as a millisecond count, so the age adds directly: a saved 1000
        // with an age of 1000 gives g_now 2000.
        g_now = savedAt.toLongLong() + c.age;
        Start();
        EXPECT_EQ(Page(), c.page) << c.age;
        // the automatic sign-in builds the main frame before the window shows; otherwise the
        // login window comes up alone
        EXPECT_EQ(window->BuiltMainFrame() != nullptr, c.page == 1) << c.age;
        if (c.page == 1) {
            EXPECT_EQ(CVQUserInfoMgr::GetInstance()->GetVQUserInfo().userid, 1234);
            EXPECT_EQ(CVQUserInfoMgr::GetInstance()->GetVQUserInfo().token, L"demoToken0123456789abcdef");
            EXPECT_EQ(SetIni("LastLoginTime"), savedAt);  // seven days from the sign-in, not from the restart
        } else {
            EXPECT_EQ(CVQUserInfoMgr::GetInstance()->GetLoginType(), 0);
            EXPECT_EQ(SetIni("LastLoginType"), "");
            EXPECT_EQ(SetIni("LastLoginTime"), "");
            EXPECT_EQ(Find<QLineEdit>("lineEdit_username")->text(), "dem*@example.com");
        }
    }
    // nothing asked the cloud after the first sign-in
    EXPECT_EQ(sim_->RequestsTo("v4/users/login").size(), 1);
}

TEST_F(LoginE2ETest, SignOutForgetsTheKeptSignInAndTheRememberedAccountSignsInAgain) {
    Find<QCheckBox>("checkBox_AutoLogin")->setChecked(true);
    TypeAndSignIn("demo@example.com", "Demo#2024");
    ASSERT_TRUE(WaitFor([&] { return Page() == 1; }));
    ASSERT_EQ(SetIni("LastLoginType"), "vq");

    // Signing out clears the kept sign-in and unchecks the box, but leaves the remembered name
    // shown masked.
    QueryInterface<IUIMain>(window)->OnLogout();
    EXPECT_EQ(Page(), 0);
    EXPECT_EQ(CVQUserInfoMgr::GetInstance()->GetLoginType(), 0);
    EXPECT_EQ(SetIni("LastLoginType"), "");
    EXPECT_EQ(SetIni("LastLoginTime"), "");
    EXPECT_FALSE(Find<QCheckBox>("checkBox_AutoLogin")->isChecked());
    EXPECT_EQ(Find<QLineEdit>("lineEdit_username")->text(), "dem*@example.com");

    // only the password is typed: the remembered name travels in full
    QLineEdit* pass = Find<QLineEdit>("lineEdit_password");
    QTest::keyClicks(pass, "Demo#2024");
    // Return in the password field submits, like the button. The second request's code "20000"
    // shows the simulator accepted the account.
    QTest::keyClick(pass, Qt::Key_Return);
    ASSERT_TRUE(WaitFor([&] { return Page() == 1; }));
    const QJsonArray requests = sim_->RequestsTo("v4/users/login");
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests.last().toObject().value("code").toString(), "20000");
}

TEST_F(LoginE2ETest, LoginWindowPicture) {
    // Screenshots go to OMD_BINARY_DIR or else the working directory. Apart from the saves
    // succeeding, the only check is one pixel's colour.
    window->resize(1024, 700);
    // This call only asserts that the auto-login box exists.
    Find<QCheckBox>("checkBox_AutoLogin");
    window->LoginWindow()->ShowLoginError("Invalid user id or password");
    omdtest::Settle();
    const QImage shot = window->grab().toImage();
    const QString path = QDir(qEnvironmentVariable("OMD_BINARY_DIR", ".")).filePath("login_window.png");
    EXPECT_TRUE(shot.save(path));
    window->LoginWindow()->ShowPage(1);
    omdtest::Settle();
    EXPECT_TRUE(window->grab().toImage().save(
        QDir(qEnvironmentVariable("OMD_BINARY_DIR", ".")).filePath("login_window_waiting.png")));
    window->LoginWindow()->ShowPage(0);
    // the sign-in button's colour, left of its text
    QPushButton* login = Find<QPushButton>("pushButton_login");
    const QImage button = login->grab().toImage();
    // The pixel at (24, 19) of the grabbed button must have this exact colour name.
    EXPECT_EQ(button.pixelColor(24, 19).name(), "#e42749");
}



// The named widgets of a sign-up or password-reset page, as the user sees them.
struct PageFields {
    // W searches only inside the given page, unlike the fixture's Find, so same-named fields on
    // the sign-in page are never matched. A missing widget fails the test and returns null.
    explicit PageFields(QWidget* page) : page(page) {}
    template <class T>
    T* W(const char* name) const {
        T* w = page->findChild<T*>(name);
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    QWidget* page;
};

// A new account: the sign-up page with the code read from the picture (here: from the
// simulated mail), the activation link, then a sign-in with it; then a password reset
// with the mailed security code, and a sign-in with the new password.
TEST_F(LoginE2ETest, SignUpActivateSignInThenResetThePassword) {
    auto* login = window->LoginWindow();
    CUIVQRegister* signUp = login->RegisterPage();
    PageFields f(signUp);
    login->ShowPage(3);
    EXPECT_EQ(login->GetCurrentPage(), 3);
    // The picture-code request must have ended before the 80 × 30 picture is checked and its
    // four-character code is read from the simulator's mailbox under an empty address.
    ASSERT_TRUE(WaitFor([&] { return !signUp->IsCodeRequestOutstanding(); }));
    EXPECT_EQ(f.W<QLabel>("label_clientcodeshow")->pixmap(Qt::ReturnByValue).size(), QSize(80, 30));
    const QString code = sim_->Mailbox(QString()).value("pictureCode").toString();
    ASSERT_EQ(code.size(), 4);

    // The sign-up button stays disabled until every field is filled and the agree box is checked.
    EXPECT_FALSE(f.W<QPushButton>("pushButton_register")->isEnabled());
    QTest::keyClicks(f.W<QLineEdit>("lineEdit_email"), "  newbie@example.com ");
    QTest::keyClicks(f.W<QLineEdit>("lineEdit_nickname"), "Newbie");
    QTest::keyClicks(f.W<QLineEdit>("lineEdit_password"), "Start#2025");
    QTest::keyClicks(f.W<QLineEdit>("lineEdit_passwordAgain"), "Start#2025");
    QTest::keyClicks(f.W<QLineEdit>("lineEdit_clientcode"), code);
    // The click lands 8 px from the box's left edge at half its height.
    QTest::mouseClick(f.W<QCheckBox>("checkBox_agree"), Qt::LeftButton, {}, QPoint(8, f.W<QCheckBox>("checkBox_agree")->height() / 2));
    ASSERT_TRUE(f.W<QPushButton>("pushButton_register")->isEnabled());
    window->LoginWindow()->grab().save(QDir(qEnvironmentVariable("OMD_BINARY_DIR", ".")).filePath("signup_form.png"));
    QTest::mouseClick(f.W<QPushButton>("pushButton_register"), Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return f.W<QStackedWidget>("stackedWidget")->currentWidget() == f.W<QWidget>("page_registersuccess"); }));
    EXPECT_TRUE(f.W<QLabel>("label_toLoginEmail")->text().endsWith("\nnewbie@example.com"));
    window->LoginWindow()->grab().save(QDir(qEnvironmentVariable("OMD_BINARY_DIR", ".")).filePath("signup_success.png"));

    // not active yet; the link makes it so
    QTest::mouseClick(f.W<QPushButton>("pushButton_registersuccessBack"), Qt::LeftButton);
    EXPECT_EQ(login->GetCurrentPage(), 0);
    auto* label = Find<QLabel>("label_loginerrorshow");
    TypeAndSignIn("newbie@example.com", "Start#2025");
    ASSERT_TRUE(WaitFor([&] { return label->text() == "Account not activated"; }));
    ASSERT_TRUE(sim_->ActivateAccount("newbie@example.com"));
    TypeAndSignIn("newbie@example.com", "Start#2025");
    ASSERT_TRUE(WaitFor([&] { return Page() == 1; }));
    const qint64 newUser = CVQUserInfoMgr::GetInstance()->GetVQUserInfo().userid;
    // The new account gets its own positive user id, different from the demo account's 1234, and
    // keeps it after the reset.
    EXPECT_GT(newUser, 0);
    EXPECT_NE(newUser, 1234);

    // signed out again, the same user resets the password
    QueryInterface<IUIMain>(GetInterfaceMgr())->OnLogout();
    ASSERT_TRUE(WaitFor([&] { return Page() == 0; }));
    CUIVQForgotPassword* reset = login->ForgotPasswordPage();
    PageFields r(reset);
    login->ShowPage(4);
    // The reset page requests its own picture code; the test waits until that request ends before
    // reading the mailbox again.
    ASSERT_TRUE(WaitFor([&] { return !reset->IsCodeRequestOutstanding(); }));
    QTest::keyClicks(r.W<QLineEdit>("lineEdit_email"), "newbie@example.com");
    QTest::keyClicks(r.W<QLineEdit>("lineEdit_clientcode"), sim_->Mailbox(QString()).value("pictureCode").toString());
    // Return in the code field submits the address step. The page then asks for the six-character
    // security code mailed to that address.
    QTest::keyClick(r.W<QLineEdit>("lineEdit_clientcode"), Qt::Key_Return);
    ASSERT_TRUE(WaitFor([&] { return r.W<QStackedWidget>("stackedWidget")->currentWidget() == r.W<QWidget>("page_inputEmailCode"); }));
    EXPECT_TRUE(r.W<QLabel>("label_tipSecurityCode")->text().contains("newbie@example.com"));
    const QString mailed = sim_->Mailbox("newbie@example.com").value("securityCode").toString();
    ASSERT_EQ(mailed.size(), 6);
    QTest::keyClicks(r.W<QLineEdit>("lineEdit_securityCode"), mailed);
    QTest::keyClicks(r.W<QLineEdit>("lineEdit_securitycode_password"), "Second#2026");
    // These field names are used exactly as the page defines them.
    QTest::keyClicks(r.W<QLineEdit>("lineEdit_lineEdit_securitycode_passwordAgain"), "Second#2026");
    window->LoginWindow()->grab().save(QDir(qEnvironmentVariable("OMD_BINARY_DIR", ".")).filePath("reset_code.png"));
    QTest::keyClick(r.W<QLineEdit>("lineEdit_lineEdit_securitycode_passwordAgain"), Qt::Key_Return);
    ASSERT_TRUE(WaitFor([&] { return r.W<QStackedWidget>("stackedWidget")->currentWidget() == r.W<QWidget>("page_resetSuccess"); }));
    window->LoginWindow()->grab().save(QDir(qEnvironmentVariable("OMD_BINARY_DIR", ".")).filePath("reset_success.png"));
    QTest::mouseClick(r.W<QPushButton>("pushButton_resetpasswordsuccessReturn"), Qt::LeftButton);
    EXPECT_EQ(login->GetCurrentPage(), 0);

    // After the reset, the old password is refused and the new one signs the same user in.
    TypeAndSignIn("newbie@example.com", "Start#2025");
    ASSERT_TRUE(WaitFor([&] { return label->text() == "Invalid user id or password"; }));
    TypeAndSignIn("newbie@example.com", "Second#2026");
    ASSERT_TRUE(WaitFor([&] { return Page() == 1; }));
    EXPECT_EQ(CVQUserInfoMgr::GetInstance()->GetVQUserInfo().userid, newUser);
}


// What a phone camera reads from a picture of the screen; empty when it finds no QR code.
QString ReadQRCode(const QImage& shot) {
    using namespace zbar;
    // the white border a printed or shown code has around it
    QImage framed(shot.width() + 80, shot.height() + 80, QImage::Format_Grayscale8);
    framed.fill(255);
    {
        QPainter painter(&framed);
        painter.drawImage(40, 40, shot);
    }
    // Rows are copied one by one, width bytes each, because grayscale rows are padded to four
    // bytes and Y800 wants them packed. A 203 px wide canvas has 204-byte rows; 203 bytes are
    // taken from each.
    QByteArray bytes;
    for (int y = 0; y < framed.height(); ++y)
        bytes.append(reinterpret_cast<const char*>(framed.constScanLine(y)), framed.width());
    zbar_image_scanner_t* scanner = zbar_image_scanner_create();
    zbar_image_scanner_set_config(scanner, ZBAR_QRCODE, ZBAR_CFG_ENABLE, 1);
    zbar_image_t* image = zbar_image_create();
    zbar_image_set_format(image, zbar_fourcc('Y', '8', '0', '0'));
    zbar_image_set_size(image, framed.width(), framed.height());
    // The null cleanup means zbar frees nothing. bytes outlives the image, which is destroyed
    // before the function returns.
    zbar_image_set_data(image, bytes.constData(), bytes.size(), nullptr);
    QString text;
    // Only the first symbol found is read. With no result, text stays empty.
    if (zbar_scan_image(scanner, image) > 0)
        text = QString::fromUtf8(zbar_symbol_get_data(zbar_image_first_symbol(image)));
    zbar_image_destroy(image);
    zbar_image_scanner_destroy(scanner);
    return text;
}

// The QR face of the login window: the code on screen is what a phone reads, and the
// phone's confirmation of each kind reaches the main frame.
TEST_F(LoginE2ETest, QRCodeOnScreenSignsInWhenThePhoneConfirms) {
    struct Case {
        const char* kind;
        int loginType;
    } cases[] = {{"own", 1}, {"partner", 2}, {"facebook", 3}};
    for (const Case& c : cases) {
        QTest::mouseClick(Find<QPushButton>("pushButton_switchToQRCode"), Qt::LeftButton);
        CUILoginQRCode* qr = window->LoginWindow()->QRCodePicture();
        ASSERT_TRUE(WaitFor([&] { return qr->State() == CUILoginQRCode::StateShown; })) << c.kind;
        const QJsonObject code = sim_->QRCodeControl({{"checkAfter", 1}});
        ASSERT_FALSE(code.value("token").toString().isEmpty());
        omdtest::Settle();
        const QImage shot = qr->grab().toImage();
        shot.save(QDir(qEnvironmentVariable("OMD_BINARY_DIR", ".")).filePath(QString("qrcode_screen_%1.png").arg(c.kind)));
        // The on-screen code must decode to "1&" followed by the token the simulator issued.
        EXPECT_EQ(ReadQRCode(shot), "1&" + code.value("token").toString()) << c.kind;

        // scanned, then confirmed: the next check signs in
        ASSERT_TRUE(sim_->QRCodeControl({{"action", "scan"}}).value("ok").toBool());
        // After scan and confirm, the next poll must reach the main frame within 10 seconds. The
        // user then signs out, so the next kind starts from the login page.
        ASSERT_TRUE(sim_->QRCodeControl({{"action", "confirm"}, {"kind", c.kind}, {"userid", 1234}}).value("ok").toBool());
        ASSERT_TRUE(WaitFor([&] { return Page() == 1; }, 10000)) << c.kind;
        EXPECT_EQ(CVQUserInfoMgr::GetInstance()->GetLoginType(), c.loginType) << c.kind;
        QueryInterface<IUIMain>(GetInterfaceMgr())->OnLogout();
        ASSERT_TRUE(WaitFor([&] { return Page() == 0; }));
    }

    // an expired code shows its face and is not checked again until Refresh
    QTest::mouseClick(Find<QPushButton>("pushButton_switchToQRCode"), Qt::LeftButton);
    CUILoginQRCode* qr = window->LoginWindow()->QRCodePicture();
    ASSERT_TRUE(WaitFor([&] { return qr->State() == CUILoginQRCode::StateShown; }));
    // The simulator expires the code; the picture must turn to its expired face within 10 seconds.
    ASSERT_TRUE(sim_->QRCodeControl({{"action", "expire"}}).value("ok").toBool());
    ASSERT_TRUE(WaitFor([&] { return qr->State() == CUILoginQRCode::StateExpired; }, 10000));
    // no further check is due or on its way
    EXPECT_FALSE(qr->IsCheckPending());
    ASSERT_TRUE(omdtest::WaitForCloudReplies());
    EXPECT_FALSE(qr->IsCheckPending());
    // The simulator's check count must be the same before and after a settle, showing no poll
    // continues on an expired code.
    const int checks = sim_->QRCodeControl({}).value("checks").toInt();
    omdtest::Settle();
    EXPECT_EQ(sim_->QRCodeControl({}).value("checks").toInt(), checks);
    // Refresh is what brings the picture back to the shown state.
    QTest::mouseClick(Find<QPushButton>("pushButton_QRCodeRefresh"), Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return qr->State() == CUILoginQRCode::StateShown; }));
}

}  // namespace
