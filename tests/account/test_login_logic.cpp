// The sign-in logic against the cloud simulator, with doubles of the windows: the request,
// the reply codes, the common end of a sign-in, cancelling, the log, and the automatic
// sign-in with an injected clock.
#include "AccountTestSupport.h"
#include "tests/support/CloudIdle.h"

#include "app/paths/DataPaths.h"
#include "app/region/LocationLanguage.h"
#include "logdll/VQLog.h"
#include "services/http/VQHttpManager.h"
#include "services/session/VQUserInfoMgr.h"
#include "services/stores/LoginDatStore.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QUrl>

namespace {

qint64 g_now = 0;
qint64 TestClock() { return g_now; }

// Reads one settings key through ReadSetIni and returns its value; the automatic sign-in tests
// compare it with "" to check that a key was forgotten.
QString SetIni(const char* key) {
    QString value;
    ReadSetIni(QString::fromLatin1(key), value);
    return value;
}

// A session that differs from the demo account in every field the tests check (userid 77 against
// 1234). If a late or cancelled reply overwrote the session, the change would show.
STRU_VQ_USER_INFO OtherUser() {
    STRU_VQ_USER_INFO user;
    user.userid = 77;
    user.email = L"other@example.com";
    user.token = L"otherToken";
    user.token_secret = L"otherSecret";
    return user;
}

class LoginLogicTest : public AccountSimSuite {
protected:
    // Each test starts signed out against a freshly reset simulator: the API address points at the
    // simulator, the session host is cleared, the login type is 0 and the user info is empty.
    void SetUp() override {
        ASSERT_TRUE(sim_->Reset());
        ApiBaseUrl.set(sim_->ApiBaseUrl());
        CVQUserInfoMgr::GetInstance()->SetSessionHost(nullptr);
        CVQUserInfoMgr::GetInstance()->SetLoginType(0);
        CVQUserInfoMgr::GetInstance()->SetVQUserInfo(STRU_VQ_USER_INFO());
    }
    // Removing the clock here keeps an injected clock from outliving AutoLoginTest. Resetting
    // ApiBaseUrl also undoes addresses set inside a test, such as the refused port.
    void TearDown() override {
        CLogicLogin::SetClock(nullptr);
        ApiBaseUrl.reset();
    }

    // Sends a password sign-in and waits until its end reached the windows or the usage.
    bool SignIn(const QString& account, const QString& password) {
        // Each finished sign-in records two usage events, LoginResult and then PageHome, as every
        // expected list below shows. The wait therefore counts from the current size and asks for
        // two more; it returns false on timeout.
        const int before = usage.events.size();
        logic.SendHttpVQLoginRequest(account, password);
        return WaitFor([&] { return usage.events.size() >= before + 2; });
    }

    CLogicLogin logic;
    FakeLoginUi login;
    FakeMainUi main;
    // Members are built in declaration order, so the registry gets the addresses of logic, login
    // and main after those three already exist.
    FakeRegistry registry{&logic, &login, &main};
    RecordingUsage usage;
};


TEST_F(LoginLogicTest, AccountTravelsAsEmailOrPhoneWithThePreHashedPassword) {
    struct Case {
        QString account, password;
        const char* field;  // the item that carries the account
        const char* code;
    } cases[] = {
        {"demo@example.com", "Demo#2024", "email", "20000"},
        {"13800138000", "Phone+Pass/1=", "mobile", "20000"},
        {"ab@cd", "whatever", "mobile", "20253"},  // no dot and letters at the end: not an e-mail address
    };
    // The log is cleared each round so that RequestsTo holds only this case's request, which the
    // size check of 1 relies on.
    for (const Case& c : cases) {
        ASSERT_TRUE(sim_->ClearLog());
        ASSERT_TRUE(SignIn(c.account, c.password)) << c.account.toStdString();
        const QJsonArray requests = sim_->RequestsTo("v4/users/login");
        ASSERT_EQ(requests.size(), 1);
        const QJsonObject entry = requests.first().toObject();
        EXPECT_EQ(entry.value("verdict").toString(), "ok") << c.account.toStdString();
        EXPECT_EQ(entry.value("code").toString(), c.code);
        QJsonObject items;
        QStringList names;
        // Each item arrives as a [name, value] pair. The names list keeps the order for the
        // exact-order check, and the object gives lookup by name.
        for (const QJsonValue& v : entry.value("items").toArray()) {
            names << v.toArray().at(0).toString();
            items.insert(v.toArray().at(0).toString(), v.toArray().at(1));
        }
        EXPECT_EQ(names, QStringList({"seq", "account", "email", "mobile", "password", "dev_id", "dev_name", "dev_type",
                                      "dev_os_version"}));
        EXPECT_EQ(items.value("seq").toString(), "1");
        EXPECT_EQ(items.value("account").toString(), "");
        EXPECT_EQ(items.value(c.field).toString(), c.account);
        // Only one of email and mobile carries the account; the other goes empty. For "ab@cd" the
        // account is in mobile, so email must be "".
        EXPECT_EQ(items.value(QString(c.field) == "email" ? "mobile" : "email").toString(), "");
        // the password only as its digest, percent-encoded with its "+", "/" and "="
        const QString digest = PasswordDigest(c.password.toUtf8());
        EXPECT_EQ(items.value("password").toString(), digest);
        // The trailing "&" shows that the password is not the last item. The digest is
        // percent-encoded, so a "+" in it does not arrive as a space.
        EXPECT_TRUE(entry.value("query").toString().contains("&password=" + QUrl::toPercentEncoding(digest) + "&"));
        EXPECT_FALSE(entry.value("query").toString().contains(QUrl::toPercentEncoding(c.password)));
        EXPECT_EQ(items.value("dev_name").toString(), "windows");
        // The OS version must fit 32 characters and contain no spaces.
        EXPECT_LE(items.value("dev_os_version").toString().size(), 32);
        EXPECT_FALSE(items.value("dev_os_version").toString().contains(' '));
    }
    // the last sign-in request (other requests may come after a sign-in)
    EXPECT_TRUE(
        sim_->RequestsTo("v4/users/login").last().toObject().value("query").toString().contains("mobile=ab%40cd&"));
}

// Every session field comes from the simulator's demo account. The login type becomes 1 in both
// the session manager and the logic. The LoginResult event on success has an empty third part,
// where refusals carry a code.
TEST_F(LoginLogicTest, SuccessFillsTheSessionAndShowsTheMainFrame) {
    ASSERT_TRUE(SignIn("demo@example.com", "Demo#2024"));
    const STRU_VQ_USER_INFO user = CVQUserInfoMgr::GetInstance()->GetVQUserInfo();
    EXPECT_EQ(user.userid, 1234);
    EXPECT_EQ(user.email, L"demo@example.com");
    EXPECT_EQ(user.account, L"demo");
    EXPECT_EQ(user.name, L"Demo User");
    EXPECT_TRUE(user.flag);
    EXPECT_EQ(user.token, L"demoToken0123456789abcdef");
    EXPECT_EQ(user.token_secret, L"demoSecret0123456789abcdef");
    EXPECT_EQ(CVQUserInfoMgr::GetInstance()->GetLoginType(), 1);
    EXPECT_EQ(logic.GetLoginType(), 1);
    EXPECT_EQ(main.calls, QStringList({"ShowPage(1)", "OnLoginSuccess"}));
    EXPECT_TRUE(login.calls.isEmpty());
    EXPECT_EQ(usage.events, QStringList({"LoginResult(1,0,)", "PageHome"}));
}

// A case with an empty fault uses the simulator's own answer for that account. The others force a
// one-time reply code. A code sent as a number is reported as "get code fail" with usage code -1,
// not as code 20253.
TEST_F(LoginLogicTest, EachRefusalShowsItsTextOnTheAccountPage) {
    struct Case {
        QString account, password;
        QJsonObject fault;  // empty: the data set answers
        QString text, usageCode;
    } cases[] = {
        {"demo@example.com", "wrong", {}, "Invalid user id or password", "20261"},
        {"nobody@example.com", "Demo#2024", {}, "Invalid user id or password", "20253"},
        {"sleepy@example.com", "Sleepy#1", {}, "Account not activated", "40110"},
        {"demo@example.com", "Demo#2024", {{"kind", "code"}, {"code", "20250"}}, "Must fill in the username", "20250"},
        {"demo@example.com", "Demo#2024", {{"kind", "code"}, {"code", "20260"}}, "Must fill in the password", "20260"},
        {"demo@example.com", "Demo#2024", {{"kind", "code"}, {"code", "20253"}}, "Invalid user id or password", "20253"},
        {"demo@example.com", "Demo#2024", {{"kind", "code"}, {"code", "20261"}}, "Invalid user id or password", "20261"},
        {"demo@example.com", "Demo#2024", {{"kind", "code"}, {"code", "40110"}}, "Account not activated", "40110"},
        {"demo@example.com", "Demo#2024", {{"kind", "code"}, {"code", "20299"}}, "Login Fail(20299)", "20299"},
        // success without a data object
        {"demo@example.com", "Demo#2024", {{"kind", "code"}, {"code", "20000"}}, "json invalid, data==NULL", "20000"},
        // a code sent as a number
        {"demo@example.com", "Demo#2024", {{"kind", "code"}, {"code", 20253}}, "json invalid, get code fail", "-1"},
    };
    for (const Case& c : cases) {
        // Faults are cleared each round so that an unused fault from an earlier case cannot answer
        // this one.
        ASSERT_TRUE(sim_->ClearFaults());
        if (!c.fault.isEmpty()) {
            QJsonObject fault = c.fault;
            fault.insert("path", "v4/users/login");
            fault.insert("times", 1);
            ASSERT_GT(sim_->AddFault(fault), 0);
        }
        // The recorders are emptied so that each case compares its exact lists, with no events
        // left from the case before.
        login.calls.clear();
        login.errors.clear();
        usage.events.clear();
        ASSERT_TRUE(SignIn(c.account, c.password)) << c.text.toStdString();
        EXPECT_EQ(login.errors, QStringList({c.text}));
        EXPECT_EQ(login.calls, QStringList({"ShowLoginError", "ShowPage(0)"}));
        EXPECT_EQ(usage.events, QStringList({"LoginResult(1,1," + c.usageCode + ")", "PageHome"}));
    }
    // After every refusal the main window was never called and the session stayed signed out.
    EXPECT_TRUE(main.calls.isEmpty());
    EXPECT_EQ(CVQUserInfoMgr::GetInstance()->GetLoginType(), 0);
    EXPECT_EQ(CVQUserInfoMgr::GetInstance()->GetVQUserInfo().userid, 0);
}

TEST_F(LoginLogicTest, NetworkFailureShowsSendHttpFailWithTheErrorNumber) {
    // Port 1 refuses the connection. The error number 1 appears in the text, while the usage
    // records -2 rather than a reply code.
    ApiBaseUrl.set("http://127.0.0.1:1");  // nothing listens: connection refused (1)
    ASSERT_TRUE(SignIn("demo@example.com", "Demo#2024"));
    EXPECT_EQ(login.errors, QStringList({"Send Http Fail(1)"}));
    EXPECT_EQ(login.calls, QStringList({"ShowLoginError", "ShowPage(0)"}));
    EXPECT_EQ(usage.events, QStringList({"LoginResult(1,1,-2)", "PageHome"}));
    EXPECT_TRUE(main.calls.isEmpty());
}

TEST_F(LoginLogicTest, ACancelledSignInSignsNobodyInAndRepliesOfEarlierAttemptsAreIgnored) {
    // The session is seeded with OtherUser, so any write by a late success would show as a changed
    // userid or token.
    CVQUserInfoMgr::GetInstance()->SetVQUserInfo(OtherUser());

    // cancel while the reply is under way: the late success keeps nobody signed in
    ASSERT_GT(sim_->AddFault({{"path", "v4/users/login"}, {"kind", "delay"}, {"delayMs", 300}, {"times", 1}}), 0);
    // The cancel comes before the delayed reply arrives 300 ms later. The usage then records
    // LoginResult with 2 as its middle part, and neither window is called.
    logic.SendHttpVQLoginRequest("demo@example.com", "Demo#2024");
    logic.CancelLogin();
    ASSERT_TRUE(WaitFor([&] { return usage.events.size() == 2; }));
    EXPECT_EQ(usage.events, QStringList({"LoginResult(1,2,)", "PageHome"}));
    EXPECT_EQ(CVQUserInfoMgr::GetInstance()->GetVQUserInfo().userid, 77);
    EXPECT_EQ(CVQUserInfoMgr::GetInstance()->GetVQUserInfo().token, L"otherToken");
    EXPECT_EQ(CVQUserInfoMgr::GetInstance()->GetLoginType(), 0);
    EXPECT_TRUE(main.calls.isEmpty());
    EXPECT_TRUE(login.calls.isEmpty());

    // a cancelled attempt, then a new one: the first one's late success is not the second's
    usage.events.clear();
    ASSERT_TRUE(sim_->ClearLog());
    // Only the first request is delayed (times 1). The second, sent with a wrong password, is
    // answered at once and fails with 20261 while the cancelled one is still on its way.
    ASSERT_GT(sim_->AddFault({{"path", "v4/users/login"}, {"kind", "delay"}, {"delayMs", 400}, {"times", 1}}), 0);
    logic.SendHttpVQLoginRequest("demo@example.com", "Demo#2024");
    logic.CancelLogin();
    logic.SendHttpVQLoginRequest("demo@example.com", "wrong");
    // A new request clears the cancelled state left by CancelLogin.
    EXPECT_FALSE(logic.IsLoginCancelled());
    ASSERT_TRUE(WaitFor([&] { return !login.errors.isEmpty(); }));
    EXPECT_EQ(login.errors, QStringList({"Invalid user id or password"}));
    // Waiting for both logged requests and then for all cloud replies gives the delayed success
    // its chance to arrive. The usage must still hold only the second attempt's two events.
    ASSERT_TRUE(WaitFor([&] { return sim_->RequestsTo("v4/users/login").size() == 2; }));
    ASSERT_TRUE(omdtest::WaitForCloudReplies());
    EXPECT_EQ(usage.events, QStringList({"LoginResult(1,1,20261)", "PageHome"}));
    EXPECT_EQ(CVQUserInfoMgr::GetInstance()->GetVQUserInfo().userid, 77);
    EXPECT_TRUE(main.calls.isEmpty());

    // the next attempt signs in as usual
    usage.events.clear();
    ASSERT_TRUE(SignIn("demo@example.com", "Demo#2024"));
    EXPECT_EQ(CVQUserInfoMgr::GetInstance()->GetVQUserInfo().userid, 1234);
    EXPECT_EQ(main.calls, QStringList({"ShowPage(1)", "OnLoginSuccess"}));
}

TEST_F(LoginLogicTest, NeitherTheQueryNorThePasswordDigestReachesALog) {
    QTemporaryDir logs;
    // The log directory is given with a trailing slash, as a wide string.
    LogInit((logs.path() + "/").toStdWString());
    ASSERT_TRUE(SignIn("demo@example.com", "Demo#2024"));
    ASSERT_TRUE(SignIn("13800138000", "wrong"));

    const QByteArray text = ReadAllLogs(logs.path());
    // This guard matters: without debug logging, the absence of the secrets below would prove
    // nothing.
    ASSERT_TRUE(text.contains("CLogicLogin::SendHttpVQLoginRequest")) << "the test's set/config.ini asks for debug logs";
    ASSERT_TRUE(text.contains("/v4/users/login"));
    const QString digest = PasswordDigest("Demo#2024");
    // Each of these must be absent: the digest in plain and encoded form, the password, the
    // account in plain and encoded form, the phone number, and the prefixes of the token and
    // secret.
    for (const QByteArray& secret :
         {digest.toLatin1(), QUrl::toPercentEncoding(digest), QByteArray("password="), QByteArray("Demo#2024"),
          QByteArray("demo%40example.com"), QByteArray("demo@example.com"), QByteArray("13800138000"),
          QByteArray("demoToken"), QByteArray("demoSecret")})
        EXPECT_FALSE(text.contains(secret)) << secret.constData();
}

// ---- automatic sign-in -----------------------------------------------------------------

// ---- QR-code sign-in ----

class QRCodeLoginTest : public LoginLogicTest {
protected:
    void SetUp() override {
        LoginLogicTest::SetUp();
        // Page 2 is the QR page. The off-page part of the back-off test sets page 0 to show that a
        // reply then schedules nothing.
        login.page = 2;
    }
    // Asks for a new code and returns the token that the login window double recorded. The call
    // list is cleared first so that the wait sees only this answer.
    QString NewCode() {
        login.calls.clear();
        logic.SendGetQRCodeTokenRequest();
        EXPECT_TRUE(WaitFor([&] { return login.calls.contains("OnGetQRCodeTokenResult"); }));
        return login.qrToken;
    }
    // One check; true when it ended in a schedule (not in a sign-in).
    bool Check(const QString& token) {
        // The sum of schedules and usage events grows either when a check schedules another or
        // when it ends in a sign-in. The wait returns true for either, and false on timeout.
        const int before = login.scheduled.size() + usage.events.size();
        logic.SendCheckQRCodeTokenRequest(token);
        return WaitFor([&] { return login.scheduled.size() + usage.events.size() > before; });
    }
    // Drives the simulated phone through the simulator's QR control and returns its "ok" field.
    bool Phone(const QJsonObject& body) { return sim_->QRCodeControl(body).value("ok").toBool(); }
};

TEST_F(QRCodeLoginTest, CodeIsOneAmpersandTokenAndWaitingChecksFollowCheckAfter) {
    const QString token = NewCode();
    EXPECT_TRUE(login.qrOk);
    ASSERT_FALSE(token.isEmpty());
    EXPECT_EQ(login.qrImage.width() % 8, 0);  // 8 pixels a module
    // Calling the control with an empty body reports the current token, which must match the one
    // the window received.
    EXPECT_EQ(sim_->QRCodeControl({}).value("token").toString(), token);

    // A waiting code's checkAfter of 2 becomes a schedule of 2. After a scan, checkAfter 3 becomes
    // 3.
    ASSERT_TRUE(Phone({{"checkAfter", 2}}));
    ASSERT_TRUE(Check(token));
    EXPECT_EQ(login.scheduled, QList<int>{2});
    ASSERT_TRUE(Phone({{"action", "scan"}, {"checkAfter", 3}}));
    ASSERT_TRUE(Check(token));
    EXPECT_EQ(login.scheduled.last(), 3);
    // the token travels percent-encoded: its "+", "/" and "=" arrive intact
    const QJsonObject entry = sim_->RequestsTo("v4/users/check_auth_token").last().toObject();
    EXPECT_EQ(entry.value("verdict").toString(), "ok");
    // The token is followed by an empty dev_id and then dev_name=windows.
    EXPECT_TRUE(entry.value("query").toString().startsWith("token=" + QUrl::toPercentEncoding(token) + "&dev_id=&dev_name=windows&"))
        << entry.value("query").toString().toStdString();

    // expired: a schedule of 0, which the picture shows as expired
    ASSERT_TRUE(Phone({{"action", "expire"}}));
    ASSERT_TRUE(Check(token));
    EXPECT_EQ(login.scheduled.last(), 0);
    // An expired code signs nobody in.
    EXPECT_EQ(CVQUserInfoMgr::GetInstance()->GetLoginType(), 0);
}

TEST_F(QRCodeLoginTest, EachConfirmationKindSignsIn) {
    struct Case {
        const char* kind;
        int loginType;
    } cases[] = {{"own", 1}, {"partner", 2}, {"facebook", 3}};
    for (const Case& c : cases) {
        // The session is emptied before each kind, so the userid of 1234 checked below comes from
        // this confirmation.
        CVQUserInfoMgr::GetInstance()->SetVQUserInfo(STRU_VQ_USER_INFO());
        const QString token = NewCode();
        ASSERT_TRUE(Phone({{"action", "confirm"}, {"kind", c.kind}, {"userid", 1234}}));
        usage.events.clear();
        main.calls.clear();
        ASSERT_TRUE(Check(token)) << c.kind;
        EXPECT_TRUE(WaitFor([&] { return main.calls.contains("OnLoginSuccess"); })) << c.kind;
        EXPECT_EQ(logic.GetLoginType(), c.loginType) << c.kind;
        CVQUserInfoMgr* session = CVQUserInfoMgr::GetInstance();
        EXPECT_EQ(session->GetVQUserInfo().userid, 1234) << c.kind;
        EXPECT_FALSE(session->GetVQUserInfo().token.empty()) << c.kind;
        // A partner sign-in also fills the OAuth token and the partner profile. A Facebook one
        // fills the Facebook id and leaves its email empty.
        if (c.loginType == 2) {
            EXPECT_FALSE(session->GetBROAuthToken().access_token.empty());
            EXPECT_GT(session->GetBRUserProfile().userId, 0);
        }
        if (c.loginType == 3) {
            EXPECT_EQ(session->GetFaceBookUserInfo().id, L"100004321987654");
            EXPECT_TRUE(session->GetFaceBookUserInfo().email.empty());
        }
        // a used code expires
        ASSERT_TRUE(Check(token));
        EXPECT_EQ(login.scheduled.last(), 0);
    }
}

TEST_F(QRCodeLoginTest, UnusableOrFailedChecksBackOffAndStopOffThePage) {
    const QString token = NewCode();
    // Three unusable replies: a code other than 20000 as a string, a code sent as a number, and a
    // body that is not JSON. Each one doubles the delay: 2, 4, 8.
    for (const QJsonObject& fault : {QJsonObject{{"kind", "code"}, {"code", "20001"}}, QJsonObject{{"kind", "code"}, {"code", 20000}},
                                     QJsonObject{{"kind", "nonjson"}}}) {
        QJsonObject f = fault;
        f.insert("path", "v4/users/check_auth_token");
        f.insert("times", 1);
        ASSERT_GT(sim_->AddFault(f), 0);
        ASSERT_TRUE(Check(token));
    }
    EXPECT_EQ(login.scheduled, (QList<int>{2, 4, 8}));
    ASSERT_TRUE(Check(token));  // a usable reply ends the back-off
    // A usable reply returns to the simulator's checkAfter. A failure after it restarts the
    // back-off at 2, not at 16.
    EXPECT_EQ(login.scheduled.last(), 3);
    ASSERT_GT(sim_->AddFault({{"path", "v4/users/check_auth_token"}, {"kind", "code"}, {"code", "20001"}, {"times", 1}}), 0);
    ASSERT_TRUE(Check(token));
    EXPECT_EQ(login.scheduled.last(), 2);

    // off the QR page nothing follows a reply
    login.page = 0;
    const int before = login.scheduled.size();
    logic.SendCheckQRCodeTokenRequest(token);
    // Five checks came before (three failures, one usable reply, one failure), so this one is the
    // sixth logged request.
    ASSERT_TRUE(WaitFor([&] { return sim_->RequestsTo("v4/users/check_auth_token").size() == 6; }));
    ASSERT_TRUE(omdtest::WaitForCloudReplies());
    // Off the QR page, the reply arrives but adds no schedule.
    EXPECT_EQ(login.scheduled.size(), before);

    // with the cloud gone, the checks of a minute (each scheduled delay taken as passed)
    login.page = 2;
    const QString fresh = NewCode();
    login.scheduled.clear();
    sim_->Stop();
    int elapsed = 0, checks = 0;
    // Each delay counts as passed, and another check follows until 60 seconds have added up.
    login.onSchedule = [&](int seconds) {
        elapsed += seconds;
        if (elapsed < 60) {
            ++checks;
            logic.SendCheckQRCodeTokenRequest(fresh);
        }
    };
    // Trace: after delays of 2+4+8+16 = 30 seconds the fifth delay is 30 where doubling would give
    // 32. That makes 60, so the checks stop at five.
    ++checks;
    logic.SendCheckQRCodeTokenRequest(fresh);
    ASSERT_TRUE(WaitFor([&] { return elapsed >= 60; }, 10000));
    login.onSchedule = nullptr;
    EXPECT_LT(checks, 60);
    EXPECT_EQ(login.scheduled, (QList<int>{2, 4, 8, 16, 30}));
    std::string error;
    // The simulator is started again so that it is running after this test.
    ASSERT_TRUE(sim_->Start(&error)) << error;
}

class AutoLoginTest : public LoginLogicTest {
protected:
    void SetUp() override {
        LoginLogicTest::SetUp();
        // The clock is fixed far from zero, so an age such as kAutoLoginMaxAgeMs + 2 still gives a
        // positive time.
        CLogicLogin::SetClock(&TestClock);
        g_now = 1800000000000LL;
    }
    // Writes the two settings keys that the automatic sign-in reads: the kind and the time in
    // milliseconds.
    void Remember(const QString& type, const QString& time) {
        WriteSetIni("LastLoginType", type);
        WriteSetIni("LastLoginTime", time);
    }
    static STRU_VQ_USER_INFO SavedUser() {
        STRU_VQ_USER_INFO user;
        user.userid = 1234;
        user.email = L"demo@example.com";
        user.token = L"demoToken0123456789abcdef";
        user.token_secret = L"demoSecret0123456789abcdef";
        return user;
    }
};

// kAutoLoginMaxAgeMs is the largest age still restored; one millisecond more is forgotten. A time
// later than now (age -1) is forgotten too.
TEST_F(AutoLoginTest, ASignInOfTheLastSevenDaysIsRestoredAnOlderOrFutureOneIsForgotten) {
    struct Case {
        qint64 age;
        bool restored;
    } cases[] = {
        {0, true},
        {CLogicLogin::kAutoLoginMaxAgeMs, true},       // 7 days less 1 ms
        {CLogicLogin::kAutoLoginMaxAgeMs + 1, false},  // 7 days
        {CLogicLogin::kAutoLoginMaxAgeMs + 2, false},  // 7 days and 1 ms
        {-1, false},                                   // from the future
    };
    for (const Case& c : cases) {
        CVQUserInfoMgr::GetInstance()->SetLoginType(0);
        CVQUserInfoMgr::GetInstance()->SetVQUserInfo(STRU_VQ_USER_INFO());
        // The saved session is written again each round, since the cases run in sequence against
        // the same files.
        SaveLoginDatVQ(SavedUser());
        Remember("vq", QString::number(g_now - c.age));
        main.calls.clear();
        usage.events.clear();
        EXPECT_EQ(logic.TryAutoLogin(), c.restored) << c.age;
        if (c.restored) {
            EXPECT_EQ(CVQUserInfoMgr::GetInstance()->GetVQUserInfo().userid, 1234);
            EXPECT_EQ(CVQUserInfoMgr::GetInstance()->GetVQUserInfo().token, L"demoToken0123456789abcdef");
            EXPECT_EQ(CVQUserInfoMgr::GetInstance()->GetLoginType(), 1);
            EXPECT_EQ(main.calls, QStringList({"ShowPage(1)", "OnLoginSuccess"}));
            // A restored sign-in shows the home page without recording a LoginResult and keeps
            // LastLoginType.
            EXPECT_EQ(usage.events, QStringList({"PageHome"}));  // no LoginResult
            EXPECT_EQ(SetIni("LastLoginType"), "vq");
        } else {
            EXPECT_EQ(CVQUserInfoMgr::GetInstance()->GetVQUserInfo().userid, 0) << c.age;
            EXPECT_TRUE(main.calls.isEmpty()) << c.age;
            // A forgotten sign-in clears both keys and leaves the session empty.
            EXPECT_EQ(SetIni("LastLoginType"), "") << c.age;
            EXPECT_EQ(SetIni("LastLoginTime"), "") << c.age;
        }
    }
    // The logic's own type stays 0 even though the session manager's type became 1 in the restored
    // cases.
    EXPECT_EQ(logic.GetLoginType(), 0);  // the automatic sign-in does not change the attempt's kind
}

TEST_F(AutoLoginTest, UnreadableRecordsAndUnknownKinds) {
    // no number: nothing restored, both keys stay
    Remember("vq", "yesterday");
    // A time that is not a number restores nothing and leaves both keys as they were.
    EXPECT_FALSE(logic.TryAutoLogin());
    EXPECT_EQ(SetIni("LastLoginType"), "vq");
    EXPECT_EQ(SetIni("LastLoginTime"), "yesterday");

    // one key missing
    Remember("", QString::number(g_now));
    EXPECT_FALSE(logic.TryAutoLogin());

    // a recent "vq" without a saved session: the keys are forgotten, the answer is still true
    QFile::remove(GetLoginDatPath());
    Remember("vq", QString::number(g_now - 1000));
    usage.events.clear();
    EXPECT_TRUE(logic.TryAutoLogin());
    EXPECT_EQ(SetIni("LastLoginType"), "");
    EXPECT_EQ(SetIni("LastLoginTime"), "");
    EXPECT_EQ(usage.events, QStringList({"PageHome"}));

    // an unknown kind: nothing restored, nothing written
    Remember("qq", QString::number(g_now - 1000));
    // An unknown kind also returns true, but restores nothing and leaves the keys untouched.
    EXPECT_TRUE(logic.TryAutoLogin());
    EXPECT_EQ(SetIni("LastLoginType"), "qq");
    EXPECT_TRUE(main.calls.isEmpty());
    EXPECT_EQ(CVQUserInfoMgr::GetInstance()->GetLoginType(), 0);
}

}  // namespace
