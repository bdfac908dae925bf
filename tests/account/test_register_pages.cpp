// The sign-up and password-reset pages offscreen, with a recording registration logic and a
// stand-in login window: the field checks in their order, the agreement box, the picture
// code requests, each result and the error text that hides itself.
#include "RegisterTestSupport.h"

#include "account/UIVQForgotPassword.h"
#include "account/UIVQRegister.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QStackedWidget>

namespace {

// Records each call as a string instead of sending anything. GetErrorText knows only 20254 and
// 40120, which are the refusals the page tests use, and returns the default otherwise.
class RecordingLogic : public ILogicRegister {
public:
    QStringList calls;
    void SendValidationCodeRequest(int target) override { calls << QString("Picture(%1)").arg(target); }
    void SendRegisterRequest(QString name, QString account, QString password, QString mobile, QString img,
                             QString language, QString clientCode) override {
        // Fields are joined with '|', so the empty mobile and image show up as "||" in the
        // expected string.
        calls << QStringList{"Register", name, account, password, mobile, img, language, clientCode}.join('|');
    }
    void SendResendActivationCodeRequest(QString email, QString password) override {
        calls << "Resend|" + email + "|" + password;
    }
    void SendRequestResetPwdRequest(QString account, QString clientCode) override {
        calls << "Request|" + account + "|" + clientCode;
    }
    void SendResetPwdRequest(QString account, QString password, QString emailCode) override {
        calls << "Reset|" + account + "|" + password + "|" + emailCode;
    }
    QString GetErrorText(int code, QString defaultText) override {
        return code == 20254 ? "The email has been registered" : code == 40120 ? "Invalid validation code" : defaultText;
    }
};

// Finds a child widget by object name. A missing one records a failure naming it, and the null
// from findChild is still returned.
template <class T>
T* W(QWidget* page, const char* name) {
    T* w = page->findChild<T*>(name);
    EXPECT_NE(w, nullptr) << name;
    return w;
}

class RegisterPages : public ::testing::Test {
protected:
    void SetUp() override {
        signUp.resize(384, 479);
        forgot.resize(384, 479);
    }
    // Object name of the visible stacked page, e.g. "page_loading" while a request is out.
    QString Current(QWidget* page) const { return W<QStackedWidget>(page, "stackedWidget")->currentWidget()->objectName(); }
    // Sets the texts in the listed order. Fields not listed keep what they had.
    void Fill(QWidget* page, const std::vector<std::pair<const char*, QString>>& fields) {
        for (const auto& f : fields) W<QLineEdit>(page, f.first)->setText(f.second);
    }

    RecordingLogic logic;
    FakeLoginUi login;
    CUIVQRegister signUp;
    CUIVQForgotPassword forgot;
    RegisterRegistry registry{&logic, &signUp, &forgot, &login};
};

TEST_F(RegisterPages, SignUpChecksItsFieldsInOrder) {
    login.page = 3;
    signUp.show();
    signUp.ResetPage();
    // Exactly 40 characters is accepted in the last case, while 41 is refused.
    const QString forty(40, 'n');
    struct Case {
        QString email, name, password, again, code;
        const char* error;  // empty: sent
        const char* focus;
    } cases[] = {
        {"", "n", "Abcdef12", "Abcdef12", "1234", "Enter email", "lineEdit_email"},
        {"   ", "n", "Abcdef12", "Abcdef12", "1234", "Enter email", "lineEdit_email"},
        {"a@b", "n", "Abcdef12", "Abcdef12", "1234", "Incorrect account format", "lineEdit_email"},
        {"a@b.com", " ", "Abcdef12", "Abcdef12", "1234", "Enter username", "lineEdit_nickname"},
        {"a@b.com", forty + "n", "Abcdef12", "Abcdef12", "1234", "Username can not more than 40", "lineEdit_nickname"},
        {"a@b.com", "n", "", "", "1234", "Enter password", "lineEdit_password"},
        {"a@b.com", "n", "Ab1", "Ab1", "1234", "Incorrect password format(length between 8-16)", "lineEdit_password"},
        {"a@b.com", "n", "Abcdefgh12345678x", "", "1234", "Incorrect password format(length between 8-16)", "lineEdit_password"},
        {"a@b.com", "n", "abcdefgh", "abcdefgh", "1234", "Incorrect password format", "lineEdit_password"},
        {"a@b.com", "n", "Abcdef12", "", "1234", "Confirm new password", "lineEdit_passwordAgain"},
        {"a@b.com", "n", "Abcdef12", "Abcdef13", "1234", "Passwords do not match", "lineEdit_passwordAgain"},
        {"a@b.com", "n", "Abcdef12", "Abcdef12", "", "Enter verification code", "lineEdit_clientcode"},
        {" a@b.com ", forty, "Abcdef1 ", "Abcdef1 ", "1234", "", nullptr},
    };
    // Checked once before the loop, because the register button stays disabled while the agreement
    // is unchecked.
    W<QCheckBox>(&signUp, "checkBox_agree")->setChecked(true);
    for (const Case& c : cases) {
        logic.calls.clear();
        Fill(&signUp, {{"lineEdit_email", c.email}, {"lineEdit_nickname", c.name}, {"lineEdit_password", c.password},
                       {"lineEdit_passwordAgain", c.again}, {"lineEdit_clientcode", c.code}});
        // Each case returns to the first page, because a sent case leaves the stack on
        // page_loading.
        W<QStackedWidget>(&signUp, "stackedWidget")->setCurrentIndex(0);
        signUp.on_pushButton_register_clicked();
        // An empty error means the case is sent. Otherwise the text, the focused field and the
        // absence of any logic call are checked. The 17-character password with an empty
        // confirmation shows that the password is checked before the confirmation.
        if (*c.error) {
            EXPECT_EQ(W<QLabel>(&signUp, "label_error")->text(), c.error) << c.email.toStdString();
            EXPECT_EQ(signUp.focusWidget(), W<QLineEdit>(&signUp, c.focus)) << c.error;
            EXPECT_TRUE(logic.calls.isEmpty()) << c.error;
        } else {
            // the e-mail trimmed, the password as typed, the language of the settings
            EXPECT_EQ(logic.calls, QStringList{"Register|" + forty + "|a@b.com|Abcdef1 |||en-US|1234"});
            EXPECT_EQ(Current(&signUp), "page_loading");
        }
    }
}

TEST_F(RegisterPages, SignUpAgreementPictureRequestsAndResults) {
    login.page = 3;
    signUp.show();
    signUp.ResetPage();
    // ResetPage asks for one picture for target 0, and that request stays outstanding until
    // answered.
    EXPECT_EQ(logic.calls, QStringList{"Picture(0)"});
    auto* registerButton = W<QPushButton>(&signUp, "pushButton_register");
    EXPECT_FALSE(registerButton->isEnabled());
    // Return does nothing while the box is unchecked
    Fill(&signUp, {{"lineEdit_email", "a@b.com"}, {"lineEdit_nickname", "n"}, {"lineEdit_password", "Abcdef12"},
                   {"lineEdit_passwordAgain", "Abcdef12"}, {"lineEdit_clientcode", "1234"}});
    QTest::keyClick(W<QWidget>(&signUp, "page_inputUserInfo"), Qt::Key_Return);
    // Still only the picture call, so Return was ignored.
    EXPECT_EQ(logic.calls.size(), 1);
    W<QCheckBox>(&signUp, "checkBox_agree")->setChecked(true);
    EXPECT_TRUE(registerButton->isEnabled());

    // two clicks on the picture while the first is outstanding: one request
    QTest::mouseClick(W<QLabel>(&signUp, "label_clientcodeshow"), Qt::LeftButton);
    // The first picture is still outstanding, so the click sends nothing new.
    EXPECT_EQ(logic.calls.size(), 1);
    QImage picture(80, 30, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    signUp.OnGetValidationCodeResult(picture);
    EXPECT_EQ(W<QLabel>(&signUp, "label_clientcodeshow")->pixmap(Qt::ReturnByValue).toImage().pixelColor(1, 1), QColor(Qt::blue));
    // An image with no request pending must not replace the shown picture or count as an answer.
    signUp.OnGetValidationCodeResult(QImage());  // nobody asked: dropped
    QTest::mouseClick(W<QLabel>(&signUp, "label_clientcodeshow"), Qt::LeftButton);
    QTest::mouseClick(W<QLabel>(&signUp, "label_clientcodeshow"), Qt::LeftButton);
    EXPECT_EQ(logic.calls.count("Picture(0)"), 2);
    signUp.OnGetValidationCodeResult(picture);

    // a refusal shows its text for 3 s and brings a fresh picture; the fields stay
    Fill(&signUp, {{"lineEdit_clientcode", "1234"}});
    QTest::keyClick(W<QWidget>(&signUp, "page_inputUserInfo"), Qt::Key_Return);
    EXPECT_EQ(Current(&signUp), "page_loading");
    signUp.OnRegisterResult(true, 20254);
    EXPECT_EQ(Current(&signUp), "page_inputUserInfo");
    EXPECT_EQ(W<QLabel>(&signUp, "label_error")->text(), "The email has been registered");
    // The refusal asks for a third picture and clears the typed code, but keeps the email.
    EXPECT_EQ(logic.calls.count("Picture(0)"), 3);
    EXPECT_EQ(W<QLineEdit>(&signUp, "lineEdit_email")->text(), "a@b.com");
    EXPECT_TRUE(W<QLineEdit>(&signUp, "lineEdit_clientcode")->text().isEmpty());
    // WaitFor has to outlast the timer that hides the error label.
    EXPECT_TRUE(WaitFor([&] { return W<QLabel>(&signUp, "label_error")->isHidden(); }));

    // a network failure: the message, then the form (the picture in flight is not asked again)
    {
        // Scoped so the watcher captures only the boxes raised by this failure.
        MessageBoxWatcher boxes;
        Fill(&signUp, {{"lineEdit_clientcode", "1234"}});
        signUp.on_pushButton_register_clicked();
        signUp.OnRegisterResult(false, 0);
        EXPECT_EQ(boxes.texts, QStringList{"Send Http Fail"});
    }
    EXPECT_EQ(Current(&signUp), "page_inputUserInfo");
    // The picture asked for after the refusal is still unanswered, so the count stays at 3.
    EXPECT_EQ(logic.calls.count("Picture(0)"), 3);

    // results for a page the window does not show are dropped
    login.page = 0;
    signUp.OnRegisterResult(true, 20000);
    EXPECT_EQ(Current(&signUp), "page_inputUserInfo");
    login.page = 3;
    signUp.OnRegisterResult(true, 20000);
    EXPECT_EQ(Current(&signUp), "page_registersuccess");
    // The success text ends with a newline and the address that was registered.
    EXPECT_TRUE(W<QLabel>(&signUp, "label_toLoginEmail")->text().endsWith("\na@b.com"));
    EXPECT_TRUE(W<QPushButton>(&signUp, "pushButton_cannotreciveemail")->isHidden());
    signUp.on_pushButton_resendEmail_clicked();
    // The resend reuses the email and password from the form.
    EXPECT_EQ(logic.calls.last(), "Resend|a@b.com|Abcdef12");
    EXPECT_TRUE(W<QPushButton>(&signUp, "pushButton_resendEmail")->isHidden());
    EXPECT_FALSE(W<QPushButton>(&signUp, "pushButton_cannotreciveemail")->isHidden());
}

TEST_F(RegisterPages, PasswordFieldsRefuseIdeographs) {
    // The same filtering holds for the sign-up password and the reset page's new password.
    for (QLineEdit* edit : {W<QLineEdit>(&signUp, "lineEdit_password"), W<QLineEdit>(&forgot, "lineEdit_securitycode_password")}) {
        edit->clear();
        // Each character goes in as a key event carrying its text, so it passes the same filtering
        // as typing. The ideograph is dropped and "é" is kept.
        for (QChar ch : QString::fromUtf8("Ab中c1é"))
            QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(ch), Qt::NoModifier);
        EXPECT_EQ(edit->text(), QString::fromUtf8("Abc1é"));
    }
}

TEST_F(RegisterPages, PasswordResetStepsChecksAndResults) {
    login.page = 4;
    forgot.show();
    forgot.ResetPage();
    EXPECT_EQ(logic.calls, QStringList{"Picture(1)"});
    // Answering the first picture frees the page to ask again after a refusal.
    forgot.OnGetValidationCodeResult(QImage(80, 30, QImage::Format_RGB32));

    struct Case {
        QString email, code;
        const char* error;
    } first[] = {
        {"", "1234", "Enter email"},
        {"not-an-address", "1234", "Incorrect account format"},
        {"a@b.com", "", "Enter verification code"},
    };
    // Return in the code field runs the first-step checks. None of these cases reaches the logic,
    // so only the picture call remains.
    for (const Case& c : first) {
        Fill(&forgot, {{"lineEdit_email", c.email}, {"lineEdit_clientcode", c.code}});
        QTest::keyClick(W<QLineEdit>(&forgot, "lineEdit_clientcode"), Qt::Key_Return);
        EXPECT_EQ(W<QLabel>(&forgot, "label_error")->text(), c.error);
    }
    EXPECT_EQ(logic.calls.size(), 1);
    Fill(&forgot, {{"lineEdit_email", " a@b.com "}, {"lineEdit_clientcode", "1234"}});
    forgot.on_pushButton_inputEmailNext_clicked();
    // The address is trimmed for the request, but after the 40111 refusal the field keeps it as
    // typed and a new picture is asked for.
    EXPECT_EQ(logic.calls.last(), "Request|a@b.com|1234");
    forgot.OnRequestResetPwdResult(true, 40111);
    EXPECT_EQ(Current(&forgot), "page_inputEmail");
    EXPECT_EQ(W<QLineEdit>(&forgot, "lineEdit_email")->text(), " a@b.com ");
    EXPECT_EQ(logic.calls.count("Picture(1)"), 2);
    forgot.OnGetValidationCodeResult(QImage(80, 30, QImage::Format_RGB32));
    Fill(&forgot, {{"lineEdit_clientcode", "5678"}});
    forgot.on_pushButton_inputEmailNext_clicked();
    forgot.OnRequestResetPwdResult(true, 20000);
    EXPECT_EQ(Current(&forgot), "page_inputEmailCode");
    // The tip names the trimmed address the code was mailed to.
    EXPECT_TRUE(W<QLabel>(&forgot, "label_tipSecurityCode")->text().contains("a@b.com"));

    struct Step {
        QString code, password, again;
        const char* error;
    } second[] = {
        {"   ", "Abcdef12", "Abcdef12", "Enter Email Security code"},
        {"111111", "", "", "Enter New password"},
        {"111111", "Abc1", "Abc1", "Incorrect password format(length between 8-16)"},
        {"111111", "ABCDEFGH", "ABCDEFGH", "Incorrect password format"},
        {"111111", "Abcdef12", "", "Confirm new password"},
        {"111111", "Abcdef12", "Abcdef21", "Passwords do not match"},
    };
    // Return in the confirmation field runs the second-step checks in order: security code (spaces
    // count as empty), new password, length, format (uppercase only is refused), confirmation,
    // match.
    for (const Step& s : second) {
        Fill(&forgot, {{"lineEdit_securityCode", s.code}, {"lineEdit_securitycode_password", s.password},
                       {"lineEdit_lineEdit_securitycode_passwordAgain", s.again}});
        QTest::keyClick(W<QLineEdit>(&forgot, "lineEdit_lineEdit_securitycode_passwordAgain"), Qt::Key_Return);
        EXPECT_EQ(W<QLabel>(&forgot, "label_error_securitycode")->text(), s.error);
    }
    Fill(&forgot, {{"lineEdit_securityCode", " 111111 "}, {"lineEdit_securitycode_password", "Abcdef12"},
                   {"lineEdit_lineEdit_securitycode_passwordAgain", "Abcdef12"}});
    W<QPushButton>(&forgot, "pushButton_inputSecurityCodeResetPassword")->click();
    // The security code is trimmed, and the account comes from the first step.
    EXPECT_EQ(logic.calls.last(), "Reset|a@b.com|Abcdef12|111111");
    EXPECT_EQ(Current(&forgot), "page_loading");
    // 40120 goes back to the code page with its text, and 20000 then reaches the success page.
    forgot.OnResetPwdResult(true, 40120);
    EXPECT_EQ(Current(&forgot), "page_inputEmailCode");
    EXPECT_EQ(W<QLabel>(&forgot, "label_error_securitycode")->text(), "Invalid validation code");
    forgot.OnResetPwdResult(true, 20000);
    EXPECT_EQ(Current(&forgot), "page_resetSuccess");
    forgot.on_pushButton_resetpasswordsuccessReturn_clicked();
    // Returning from success asks the login window for page 0.
    EXPECT_EQ(login.calls.last(), "ShowPage(0)");
}

}  // namespace
