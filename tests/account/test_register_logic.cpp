// The registration logic against the cloud simulator with recorders of its two pages: the
// picture code for each page, the requests on the wire, each reply shape and the error texts,
// and a whole sign-up and password reset whose codes come from the simulated mail.
#include "RegisterTestSupport.h"

#include "account/LogicRegister.h"
#include "app/region/LocationLanguage.h"
#include "tests/support/CloudIdle.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

namespace {

// Runs the real CLogicRegister against the simulator, with recording pages in place of the two
// windows. The registry is declared after the logic and the pages, so it is constructed once they
// exist and destroyed before them.
class RegisterLogicTest : public AccountSimSuite {
protected:
    void SetUp() override {
        // An ASSERT in SetUp stops the test here, so no case runs against a simulator that kept
        // faults, requests or accounts from an earlier test.
        ASSERT_TRUE(sim_->Reset());
        ApiBaseUrl.set(sim_->ApiBaseUrl());
    }
    // Clearing the base URL keeps later suites in the same binary from sending to this simulator.
    void TearDown() override { ApiBaseUrl.reset(); }

    // The target decides which page gets the reply (0 the sign-up page, 1 the reset page), so the
    // wait counts calls on both pages. It ends once either page grows, and then returns the
    // picture code the simulator recorded.
    QString PictureCode(int target) {
        RecordingRegisterPage& page = reg;
        const int before = page.calls.size() + forgot.calls.size();
        logic.SendValidationCodeRequest(target);
        EXPECT_TRUE(WaitFor([&] { return page.calls.size() + forgot.calls.size() > before; }));
        return sim_->Mailbox(QString()).value("pictureCode").toString();
    }
    // The name, the empty mobile and image, and "en-US" are fixed. If no call arrives,
    // value(before) returns an empty string, so the comparison fails without indexing past the
    // list.
    QString Register(const QString& email, const QString& password, const QString& code) {
        const int before = reg.calls.size();
        logic.SendRegisterRequest("New user", email, password, "", "", "en-US", code);
        EXPECT_TRUE(WaitFor([&] { return reg.calls.size() > before; }));
        return reg.calls.value(before);
    }
    // Turns the items array of [name, value] pairs into an object keyed by name. A repeated name
    // keeps its last value, and the order is lost, which is why the item names are also read
    // separately below.
    static QJsonObject Items(const QJsonObject& entry) {
        QJsonObject items;
        for (const QJsonValue& v : entry.value("items").toArray()) items.insert(v.toArray().at(0).toString(), v.toArray().at(1));
        return items;
    }

    CLogicRegister logic;
    RecordingRegisterPage reg;
    RecordingForgotPage forgot;
    FakeLoginUi login;
    RegisterRegistry registry{&logic, &reg, &forgot, &login};
};


// Target 0 answers the sign-up page with an 80×30 image and target 1 answers the reset page. A
// single 500 on the picture path gives the reset page a null image and leaves the sign-up page at
// its one call.
TEST_F(RegisterLogicTest, PictureCodeGoesToThePageThatAskedAndFailsAsANullImage) {
    PictureCode(0);
    EXPECT_EQ(reg.calls, QStringList{"Picture(image)"});
    EXPECT_EQ(reg.image.size(), QSize(80, 30));
    PictureCode(1);
    EXPECT_EQ(forgot.calls, QStringList{"Picture(image)"});

    // A positive result is required before the case relies on the fault being in place.
    ASSERT_GT(sim_->AddFault({{"path", "v4/users/validation_code"}, {"kind", "status"}, {"status", 500}, {"times", 1}}), 0);
    PictureCode(1);
    EXPECT_EQ(forgot.calls.last(), "Picture(null)");
    EXPECT_EQ(reg.calls.size(), 1);
}

// A result reads Register(ok,code). A string code gives ok with that number, and a non-numeric
// string like "abc" gives ok with 0. A numeric code, a missing code, HTTP 400, a body that is not
// JSON or a closed connection gives (0,0). The close fault is set five times so the retries fail
// as well.
TEST_F(RegisterLogicTest, RegistrationRepliesGiveOkAndCode) {
    struct Case {
        QJsonObject fault;
        const char* result;
    } cases[] = {
        {{{"kind", "code"}, {"code", "20000"}}, "Register(1,20000)"},
        {{{"kind", "code"}, {"code", "20254"}}, "Register(1,20254)"},
        {{{"kind", "code"}, {"code", "abc"}}, "Register(1,0)"},
        {{{"kind", "code"}, {"code", 20000}}, "Register(0,0)"},  // a number is no code here
        {{{"kind", "nocode"}}, "Register(0,0)"},
        {{{"kind", "status"}, {"status", 400}}, "Register(0,0)"},
        {{{"kind", "nonjson"}}, "Register(0,0)"},  // dropped bodies still end the wait
        {{{"kind", "close"}, {"times", 5}}, "Register(0,0)"},  // the transport tries a closed PUT again
    };
    for (const Case& c : cases) {
        // Each case starts with no faults. Its fault is limited to the register path and, unless
        // the case says otherwise, to one request.
        ASSERT_TRUE(sim_->ClearFaults());
        QJsonObject fault = c.fault;
        fault.insert("path", "v4/users/register");
        if (!fault.contains("times")) fault.insert("times", 1);
        ASSERT_GT(sim_->AddFault(fault), 0);
        // Printing the fault JSON on failure names the case that broke.
        EXPECT_EQ(Register("x@example.com", "Abcdef12", "0000"), c.result) << QJsonDocument(c.fault).toJson().toStdString();
    }
    // 20202 here is an ordinary code: no sign-out starts
    ASSERT_TRUE(sim_->ClearFaults());
    // Only one call reaches the reset page, and it carries the code unchanged.
    ASSERT_GT(sim_->AddFault({{"path", "v4/users/reset_pwd"}, {"kind", "code"}, {"code", "20202"}, {"times", 1}}), 0);
    logic.SendResetPwdRequest("demo@example.com", "Abcdef12", "123456");
    ASSERT_TRUE(WaitFor([&] { return !forgot.calls.isEmpty(); }));
    EXPECT_EQ(forgot.calls, QStringList{"Reset(1,20202)"});
}

// The password digest for "Pass word/1" is compared in the items and, percent-encoded, in the
// query. "+" becomes %2B, "@" becomes %40 and the space in "New user" becomes %20.
TEST_F(RegisterLogicTest, RequestsCarryTheirItemsEncodedAndOnlyThePasswordDigest) {
    const QString code = PictureCode(0);
    ASSERT_EQ(Register("new+user@example.com", "Pass word/1", code), "Register(1,20000)");
    const QJsonArray requests = sim_->RequestsTo("v4/users/register");
    ASSERT_EQ(requests.size(), 1);
    const QJsonObject entry = requests.first().toObject();
    EXPECT_EQ(entry.value("method").toString(), "PUT");
    EXPECT_EQ(entry.value("verdict").toString(), "ok");
    // A zero body length means the items travel only in the query string.
    EXPECT_EQ(entry.value("bodyLength").toInt(), 0);
    QStringList names;
    for (const QJsonValue& v : entry.value("items").toArray()) names << v.toArray().at(0).toString();
    EXPECT_EQ(names, QStringList({"seq", "name", "account", "password", "mobile", "img", "language", "client_code"}));
    const QJsonObject items = Items(entry);
    EXPECT_EQ(items.value("account").toString(), "new+user@example.com");
    EXPECT_EQ(items.value("password").toString(), PasswordDigest("Pass word/1"));
    const QString query = entry.value("query").toString();
    EXPECT_TRUE(query.contains("account=new%2Buser%40example.com&")) << query.toStdString();
    EXPECT_TRUE(query.contains("name=New%20user&")) << query.toStdString();
    EXPECT_TRUE(query.contains("password=" + QUrl::toPercentEncoding(PasswordDigest("Pass word/1")) + "&"));
    // No "Pass" anywhere in the query shows that the typed password never leaves in clear.
    EXPECT_FALSE(query.contains("Pass")) << query.toStdString();
    EXPECT_FALSE(names.contains("userid"));
    EXPECT_FALSE(names.contains("hmac"));

    // the resend is sent and reported to nobody, whatever comes back
    logic.SendResendActivationCodeRequest("new+user@example.com", "Pass word/1");
    // The first resend is waited for by its request count, because no page reports it.
    ASSERT_TRUE(WaitFor([&] { return sim_->RequestsTo("v4/users/resend_activation_code").size() == 1; }));
    ASSERT_GT(sim_->AddFault({{"path", "v4/users/resend_activation_code"}, {"kind", "close"}, {"times", 1}}), 0);
    logic.SendResendActivationCodeRequest("new+user@example.com", "Pass word/1");
    // The second resend fails on a closed connection, so the test waits for all cloud replies
    // instead of waiting on a page.
    ASSERT_TRUE(omdtest::WaitForCloudReplies());
    EXPECT_EQ(reg.calls.size(), 2);  // the picture and the registration only
    EXPECT_TRUE(forgot.calls.isEmpty());
    EXPECT_GE(sim_->Mailbox("new+user@example.com").value("activationMails").toInt(), 2);
}

// "99999" never came from a picture and is refused with 40111. A picture code spent on the
// existing demo account (20254) is refused for the next account, and only a fresh one registers.
// The account stays unactivated.
TEST_F(RegisterLogicTest, SignUpAndPasswordResetWithTheMailedCodes) {
    // a code read from another session's picture, or a used one, is refused
    EXPECT_EQ(Register("fresh@example.com", "Abcdef12", "99999"), "Register(1,40111)");
    QString code = PictureCode(0);
    EXPECT_EQ(Register("demo@example.com", "Abcdef12", code), "Register(1,20254)");
    EXPECT_EQ(Register("fresh@example.com", "Abcdef12", code), "Register(1,40111)");
    code = PictureCode(0);
    EXPECT_EQ(Register("fresh@example.com", "Abcdef12", code), "Register(1,20000)");
    EXPECT_FALSE(sim_->Mailbox("fresh@example.com").value("activated").toBool());

    code = PictureCode(1);
    // Picture code for target 1. The reset page then holds the picture call and this request,
    // hence the count of 2.
    logic.SendRequestResetPwdRequest("fresh@example.com", code);
    ASSERT_TRUE(WaitFor([&] { return forgot.calls.size() == 2; }));
    EXPECT_EQ(forgot.calls.last(), "Request(1,20000)");
    const QString mailed = sim_->Mailbox("fresh@example.com").value("securityCode").toString();
    ASSERT_EQ(mailed.size(), 6);
    // The wrong code is chosen to differ from the mailed one: "000000", or "111111" if the mail
    // happened to carry "000000".
    logic.SendResetPwdRequest("fresh@example.com", "Newpass#9", mailed == "000000" ? "111111" : "000000");
    ASSERT_TRUE(WaitFor([&] { return forgot.calls.size() == 3; }));
    EXPECT_EQ(forgot.calls.last(), "Reset(1,40120)");
    logic.SendResetPwdRequest("fresh@example.com", "Newpass#9", mailed);
    ASSERT_TRUE(WaitFor([&] { return forgot.calls.size() == 4; }));
    EXPECT_EQ(forgot.calls.last(), "Reset(1,20000)");
}

// Unknown codes, 20000 and 0 fall back to the given default. 20260 and 20262 share one text, as do
// 40111 and 40120.
TEST_F(RegisterLogicTest, ErrorTexts) {
    struct Case {
        int code;
        const char* text;
    } cases[] = {
        {20000, "default"},
        {20251, "account format incorrect"},
        {20252, "account invalid"},
        {20253, "Account not exist"},
        {20254, "The email has been registered"},
        {20255, "default"},
        {20259, "default"},
        {20260, "Incorrect password"},
        {20262, "Incorrect password"},
        {40110, "Account not activated"},
        {40111, "Invalid validation code"},
        {40114, "default"},
        {40119, "default"},
        {40120, "Invalid validation code"},
        {40113, "Verification code send fail"},
        {41501, "SMS Send too frequently"},
        {41502, "SMS Send Fail"},
        {50107, "Email or Phone already binded"},
        {0, "default"},
    };
    for (const Case& c : cases) EXPECT_EQ(logic.GetErrorText(c.code, "default"), c.text) << c.code;
}

}  // namespace
