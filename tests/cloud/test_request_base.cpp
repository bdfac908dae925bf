// The request base: request forms of both clouds against the simulator's own
// checks, the reply pipeline, the expired session and what reaches the log.
#include "app/crypto/CryptoHelpers.h"
#include "app/region/LocationLanguage.h"
#include "logdll/VQLog.h"
#include "services/http/CloudRequest.h"
#include "services/http/VQHttpManager.h"
#include "services/session/VQUserInfoMgr.h"
#include "tests/cloud/CloudTestSupport.h"
#include "tests/support/CloudSimSuite.h"
#include "tests/support/DemoAccount.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// The signing key is kToken, "&" and the user's token secret, as the reference computations below
// build it.
const char kToken[] = "demoToken0123456789abcdef";
const char kSecret[] = "demoSecret0123456789abcdef";

// HMAC-SHA1 in Base64, computed here without the client's helpers.
QByteArray ReferenceSignature(const QByteArray& key, const QByteArray& message) {
    // HMAC writes at most EVP_MAX_MD_SIZE bytes and sets length to the digest size (20 for SHA-1).
    // Only those bytes are Base64-encoded.
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    HMAC(EVP_sha1(), key.constData(), key.size(), reinterpret_cast<const unsigned char*>(message.constData()),
         message.size(), digest, &length);
    return QByteArray(reinterpret_cast<char*>(digest), static_cast<int>(length)).toBase64();
}

// User 1234 with the demo token. Passing another secret gives signatures that the simulator
// rejects.
STRU_VQ_USER_INFO DemoUser(const char* secret = kSecret) {
    STRU_VQ_USER_INFO user;
    user.userid = 1234;
    user.token = QString::fromLatin1(kToken).toStdWString();
    user.token_secret = QString::fromLatin1(secret).toStdWString();
    return user;
}

// The session URL is the base, the path, the query "seq=1&userid=1234" and that query's signature.
// The signature is checked against a fixed value and again inside the encoded URL, where '/'
// becomes %2F and '=' becomes %3D.
TEST(RequestForm, DeviceListMatchesTheSchemeByteForByte) {
    // ApiBaseUrl is global, so each test sets it and resets it at the end.
    ApiBaseUrl.set(QStringLiteral("https://api.test"));
    CVQUserInfoMgr::GetInstance()->SetVQUserInfo(DemoUser());
    const QUrl url = MakeVQSessionUrl(QStringLiteral("v4/devices/list"));
    const QByteArray signature = ReferenceSignature("demoToken0123456789abcdef&demoSecret0123456789abcdef",
                                                    "seq=1&userid=1234");
    EXPECT_EQ(signature, "2wMJWsP/IGsTEysYcHt/JMErf68=");
    EXPECT_EQ(url.toEncoded(),
              QByteArray("https://api.test/v4/devices/list?seq=1&userid=1234&hmac=2wMJWsP%2FIGsTEysYcHt%2FJMErf68%3D"));
    ApiBaseUrl.reset();
}

TEST(RequestForm, ItemsKeepTheirOrderAndEncodingAndTheTemplateTheRawValues) {
    ApiBaseUrl.set(QStringLiteral("https://api.test"));
    // The value holds many reserved ASCII signs, the unreserved ones and one non-ASCII letter.
    const QString awkward = QString::fromUtf8("A+b/c d=e@f\xC3\xA9~-._%&()!*',;:?#[]$");
    // Only uid is flagged true, and only uid comes out percent-encoded in the URL below.
    const QList<STRU_QUERY_ITEM> items = {{"userid", "1234", false},
                                          {"seq", "1", false},
                                          {"uid", awkward, true},
                                          {"check_tnp_online", "false", false},
                                          {"empty", "", false}};
    // The template keeps the items' own order (userid before seq), holds uid's raw value and ends
    // with "empty=" for the empty value.
    EXPECT_EQ(MakeSignTemplate(items), QString::fromUtf8("userid=1234&seq=1&uid=") + awkward +
                                           QStringLiteral("&check_tnp_online=false&empty="));
    const QUrl url = MakeVQSignedUrl(QStringLiteral("v5/tnp/device_info"), items, DemoUser());
    // The template is signed as Latin-1: the e with acute accent is one byte.
    const QByteArray message =
        QByteArray("userid=1234&seq=1&uid=A+b/c d=e@f\xE9~-._%&()!*',;:?#[]$&check_tnp_online=false&empty=");
    // The signature is itself percent-encoded before it is appended as hmac.
    const QByteArray hmac =
        QUrl::toPercentEncoding(QString::fromLatin1(ReferenceSignature(QByteArray(kToken) + "&" + kSecret, message)));
    EXPECT_EQ(url.toEncoded(), "https://api.test/v5/tnp/device_info?userid=1234&seq=1&uid="
                               "A%2Bb%2Fc%20d%3De%40f%C3%A9~-._%25%26%28%29%21%2A%27%2C%3B%3A%3F%23%5B%5D%24"
                               "&check_tnp_online=false&empty=&hmac=" +
                                   hmac);
    // Only letters, digits and -._~ stay literal. A space becomes %20, not '+'.
    EXPECT_EQ(PercentEncodeValue(QStringLiteral("AZaz09-._~ +/=")), "AZaz09-._~%20%2B%2F%3D");
    ApiBaseUrl.reset();
}

// A logic object under a fake main window whose interface 13 is a double.
class ReplyPipelineTest : public ::testing::Test {
protected:
    // The window is rebuilt for each test, so a test can reset it to check behaviour with no main
    // window.
    void SetUp() override { window_ = std::make_unique<FakeMainWindow>(&ui_); }
    void Feed(const char* key, const QByteArray& body, bool isJson = true,
              QNetworkReply::NetworkError error = QNetworkReply::NoError) {
        // Caller value 7 lets the tests check that the request parameter reaches the parser
        // unchanged.
        FakeReply reply(body, error);
        EXPECT_TRUE(logic_.HandleHttpReplay(&reply, QString::fromLatin1(key), isJson, STRU_HTTP_REQUEST_PARAM(7)));
    }
    FakeMainUi ui_;
    std::unique_ptr<FakeMainWindow> window_;
    RecordingLogic logic_;
};

// Each row sets the page, feeds one body under one key, and states how many replies reach the
// parser, which error the error slot gets and how many sign-outs happen.
TEST_F(ReplyPipelineTest, ReplyCodesAreReadPerKeySet) {
    const char* own = DEF_VQHTTP_REQUEST_URL_ombradevicelist;
    const char* partner = DEF_VQHTTP_REQUEST_URL_brindledevicelist;
    const char* other = "DEF_VQHTTP_REQUEST_URL_vq_GetAlertListDel";
    const int bad = QNetworkReply::UnknownContentError;
    struct Case {
        const char* key;
        const char* body;
        int page;          // the main window's page before the reply
        size_t parsed;     // replies that reached the parser
        int error;         // error slot value, -1 for none
        int logouts;
    } cases[] = {
        {own, R"({"code":"20000","data":[]})", 1, 1, -1, 0},
        {own, R"({"CODE":"20000"})", 1, 1, -1, 0},       // member names ignore case
        {own, R"({"code":20000})", 1, 1, -1, 0},          // a number is read as its text
        {own, R"({"code":"20202"})", 1, 1, -1, 1},        // expired: signed out, parser still runs
        {own, R"({"code":20202})", 1, 1, -1, 1},
        {own, R"({"code":"20202"})", 0, 1, -1, 0},        // login page shows: silent
        {own, R"({"code":""})", 1, 0, bad, 0},            // no readable code: dropped, waiting ends
        {own, R"({"code":true})", 1, 0, bad, 0},
        {own, R"({"msg":"none"})", 1, 0, bad, 0},
        {own, "<html><body>502</body></html>", 1, 0, bad, 0},
        {own, "", 1, 0, bad, 0},
        {partner, R"({"code":0,"result":{}})", 1, 1, -1, 0},
        {partner, R"({"code":-13})", 1, 1, -1, 1},
        {partner, R"({"code":"0"})", 1, 0, bad, 0},       // a partner code must be a number
        {partner, R"({"code":"-13"})", 1, 0, bad, 0},
        {partner, R"({"code":-13})", 0, 1, -1, 0},
        {other, R"({"code":"20202"})", 1, 1, -1, 0},      // neither set: no code check, no expiry
        {other, R"({"msg":"no code"})", 1, 1, -1, 0},
        {other, "not json", 1, 0, bad, 0},
    };
    // Records and counters are reset per row, so each row's expectations count only its own reply.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + c.body);
        logic_.json.clear();
        logic_.errors.clear();
        ui_.page = c.page;
        ui_.logouts = ui_.messages = 0;
        Feed(c.key, c.body);
        EXPECT_EQ(logic_.json.size(), c.parsed);
        ASSERT_EQ(logic_.errors.size(), c.error < 0 ? 0u : 1u);
        if (c.error >= 0) { EXPECT_EQ(logic_.errors[0].error, c.error); }
        EXPECT_EQ(ui_.logouts, c.logouts);
        // A sign-out always comes with exactly one message box, and a silent case has neither.
        EXPECT_EQ(ui_.messages, c.logouts);
        // The parser gets the caller value that Feed passed in.
        if (c.parsed) { EXPECT_EQ(logic_.json[0].param.var0.toInt(), 7); }
    }
    // Checked once after the loop, since every expiring row shows the same text.
    EXPECT_EQ(ui_.lastMessage, "Your login session has expired, please log in again");
}

TEST_F(ReplyPipelineTest, FailuresAndRawReplies) {
    // A network error goes straight to the error slot with the reply's own code and full URL,
    // whatever the key.
    Feed(DEF_VQHTTP_REQUEST_URL_ombradevicelist, "", true, QNetworkReply::HostNotFoundError);
    ASSERT_EQ(logic_.errors.size(), 1u);
    EXPECT_EQ(logic_.errors[0].error, QNetworkReply::HostNotFoundError);
    EXPECT_EQ(logic_.errors[0].url, "https://api.test/v4/devices/list?seq=1&userid=1&hmac=x");

    // Raw replies go to the data slot whatever their state, JSON or not.
    Feed(DEF_VQHTTP_REQUEST_URL_getuserphoto, "png", false, QNetworkReply::ContentNotFoundError);
    // A raw reply with an expired code causes no sign-out, because raw replies are never checked
    // for a code.
    Feed(DEF_VQHTTP_REQUEST_URL_getuserphoto, R"({"code":"20202"})", false);
    ASSERT_EQ(logic_.data.size(), 2u);
    EXPECT_EQ(logic_.data[0].error, QNetworkReply::ContentNotFoundError);
    EXPECT_EQ(logic_.data[1].body, R"({"code":"20202"})");
    EXPECT_EQ(ui_.logouts, 0);
    EXPECT_TRUE(logic_.json.empty());
}

// With the window gone, the expiry path cannot sign out, but the parser still gets the reply.
TEST_F(ReplyPipelineTest, NoMainWindowNoExpiryButTheParserRuns) {
    window_.reset();
    Feed(DEF_VQHTTP_REQUEST_URL_ombradevicelist, R"({"code":"20202"})");
    EXPECT_EQ(logic_.json.size(), 1u);
    EXPECT_EQ(ui_.logouts, 0);
}

// Membership compares against the constants' values. A string spelled like a constant's name does
// not match unless it equals the value, and case matters.
TEST(KeySets, MembershipIsExactAndCaseSensitive) {
    EXPECT_TRUE(CLogicHttpBase::IsVQRequestKey(DEF_VQHTTP_REQEST_URL_OmbraV5CloudDevices));
    EXPECT_TRUE(CLogicHttpBase::IsVQRequestKey(DEF_VQHTTP_REQUEST_URL_OmbRAV5OrderpaymentOrders));
    EXPECT_TRUE(CLogicHttpBase::IsVQRequestKey(DEF_VQHTTP_REQUEST_URL_vqget_v5cloudimages));
    EXPECT_FALSE(CLogicHttpBase::IsVQRequestKey("DEF_VQHTTP_REQUEST_URL_OmbraV5CloudDevices"));
    EXPECT_FALSE(CLogicHttpBase::IsVQRequestKey("def_vqhttp_request_url_ombralogin"));
    EXPECT_FALSE(CLogicHttpBase::IsVQRequestKey(DEF_VQHTTP_REQUEST_URL_brindledevicelist));
    EXPECT_TRUE(CLogicHttpBase::IsBRRequestKey(DEF_VQHTTP_REQUEST_URL_br_GetUserDeviceData));
    EXPECT_FALSE(CLogicHttpBase::IsBRRequestKey(DEF_VQHTTP_REQUEST_URL_ombralogin));
    EXPECT_FALSE(CLogicHttpBase::IsBRRequestKey(DEF_VQHTTP_REQUEST_URL_getuserphoto));
}

// The same against the simulated clouds.
class CloudRequestTest : public CloudSimSuite {
protected:
    // Points both clouds at the simulator, reloads the partner settings from the environment,
    // signs in the demo user and partner, and builds the window last.
    void SetUp() override {
        CloudSimSuite::SetUp();
        ApiBaseUrl.set(sim_->ApiBaseUrl());
        qputenv("OMDESK_PARTNER_OPENAPI_BASE", sim_->PartnerOpenApiBaseUrl().toUtf8());
        qputenv("OMDESK_PARTNER_CLIENT_ID", sim_->PartnerClientId().toUtf8());
        ReloadPartnerSettings();
        CVQUserInfoMgr::GetInstance()->SetVQUserInfo(DemoUser());
        omdtest::SignInDemoPartner();
        window_ = std::make_unique<FakeMainWindow>(&ui_);
    }
    void TearDown() override {
        window_.reset();
        ApiBaseUrl.reset();
        qunsetenv("OMDESK_PARTNER_OPENAPI_BASE");
        qunsetenv("OMDESK_PARTNER_CLIENT_ID");
        // Reloading after unsetting returns the partner settings to what they are without the
        // variables, so later tests do not inherit the simulator's values.
        ReloadPartnerSettings();
    }

    FakeMainUi ui_;
    std::unique_ptr<FakeMainWindow> window_;
};


TEST_F(CloudRequestTest, TheSimulatorAcceptsTheClientsSignatureAndRefusesAWrongOne) {
    RecordingLogic logic;
    logic.SendRequest(MakeVQSessionUrl("v4/devices/list"), DEF_VQHTTP_REQUEST_URL_ombradevicelist, true, {});
    ASSERT_TRUE(WaitFor([&] { return logic.Done() == 1; }));
    QJsonObject entry = sim_->Requests().last().toObject();
    EXPECT_EQ(entry.value("verdict").toString(), "ok");
    // "signed" is the template the simulator rebuilt and verified.
    EXPECT_EQ(entry.value("signed").toString(), "seq=1&userid=1234");
    ASSERT_EQ(logic.json.size(), 1u);
    EXPECT_TRUE(logic.json[0].text.startsWith(R"({"code":"20000")"));
    EXPECT_TRUE(logic.json[0].url.contains("hmac="));  // parsers see the whole URL
    EXPECT_EQ(ui_.logouts, 0);

    // With the wrong secret the simulator answers 20202, which drives one sign-out through the
    // expiry path.
    CVQUserInfoMgr::GetInstance()->SetVQUserInfo(DemoUser("notTheSecret"));
    logic.SendRequest(MakeVQSessionUrl("v4/devices/list"), DEF_VQHTTP_REQUEST_URL_ombradevicelist, true, {});
    ASSERT_TRUE(WaitFor([&] { return logic.Done() == 2; }));
    EXPECT_EQ(sim_->Requests().last().toObject().value("verdict").toString(), "bad-signature");
    EXPECT_TRUE(logic.json[1].text.startsWith(R"({"code":"20202")"));
    EXPECT_EQ(ui_.logouts, 1);  // the cloud ends a session it cannot verify
}

TEST_F(CloudRequestTest, EncodedItemsPassTheSimulatorsSignatureAndEncodingChecks) {
    struct Case {
        const char* uid;
        const char* pin;
        const char* match;
    } cases[] = {{"DEMOIOTC00000001UVWX", "1234", "true"},
                 {"DEMOIOTC00000001UVWX", "4321", "false"},
                 {"DEMOIOTC00000001UVWX", "", "false"},   // has a PIN: the empty one does not fit
                 {"DEMO-TNP-000001-ABCDE", "", "true"}};   // no PIN
    RecordingLogic logic;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.uid) + "/" + c.pin);
        const QString uid = QString::fromLatin1(c.uid);
        const QString pin = QString::fromLatin1(c.pin);
        // An empty PIN is sent as an empty value and not hashed, which the simulator counts as no
        // match for a camera that has a PIN.
        const QString hashed = pin.isEmpty() ? QString() : HmacSha1Base64(uid.toLatin1(), pin.toLatin1(), true);
        logic.json.clear();
        logic.SendRequest(MakeVQSessionUrl("v4/devices/pincode", {{"uid", uid, true}, {"pincode", hashed, true}}),
                          DEF_VQHTTP_REQUEST_URL_checkpincodevq, true, {});
        ASSERT_TRUE(WaitFor([&] { return logic.json.size() == 1; }));
        QJsonObject entry = sim_->Requests().last().toObject();
        EXPECT_EQ(entry.value("verdict").toString(), "ok");
        // Percent-encoded items appear raw in the signed template.
        EXPECT_EQ(entry.value("signed").toString(), "seq=1&userid=1234&uid=" + uid + "&pincode=" + hashed);
        EXPECT_TRUE(logic.json[0].text.contains(QByteArray("\"match\":\"") + c.match + "\"")) << logic.json[0].text.constData();
    }
}

TEST_F(CloudRequestTest, ManyExpiredRepliesSignOutExactlyOnce) {
    struct Cloud {
        const char* key;
        QJsonValue code;
        bool partner;
    } clouds[] = {{DEF_VQHTTP_REQUEST_URL_ombradevicelist, "20202", false},
                  {DEF_VQHTTP_REQUEST_URL_ombradevicelist, 20202, false},
                  {DEF_VQHTTP_REQUEST_URL_brindledevicelist, -13, true}};
    for (const Cloud& c : clouds) {
        SCOPED_TRACE(c.key);
        sim_->ClearFaults();
        const char* path = c.partner ? "partner/openapp/user/device_list" : "v4/devices/list";
        sim_->AddFault({{"path", path}, {"kind", "code"}, {"code", c.code}});
        ui_.page = 1;
        ui_.logouts = ui_.messages = 0;
        RecordingLogic logic;
        const int count = 5;
        // While the message box is open, the other replies keep arriving.
        // (the first reply's own parser runs after the box closes)
        ui_.whileMessageShows = [&] { WaitFor([&] { return logic.json.size() == size_t(count - 1); }); };
        for (int i = 0; i < count; ++i) {
            if (c.partner)
                logic.SendRequest(MakeBRUrl("user/device_list"), c.key, true, {});
            else
                logic.SendRequest(MakeVQSessionUrl("v4/devices/list"), c.key, true, {});
        }
        // All five replies, the first one included, still reach the parser.
        ASSERT_TRUE(WaitFor([&] { return logic.json.size() == size_t(count); }));
        EXPECT_EQ(ui_.logouts, 1);
        EXPECT_EQ(ui_.messages, 1);
        ui_.whileMessageShows = nullptr;
    }
}

TEST_F(CloudRequestTest, ThePartnerRequestFormPassesThePartnerChecks) {
    RecordingLogic logic;
    logic.SendRequest(MakeBRUrl("user/device_list"), DEF_VQHTTP_REQUEST_URL_brindledevicelist, true, {});
    ASSERT_TRUE(WaitFor([&] { return logic.Done() == 1; }));
    QJsonObject entry = sim_->Requests().last().toObject();
    EXPECT_EQ(entry.value("verdict").toString(), "ok");
    EXPECT_EQ(entry.value("query").toString(), "accessToken=partnerDemoAccessToken01&clientId=1000000000000000001");
    ASSERT_EQ(logic.json.size(), 1u);
    EXPECT_TRUE(logic.json[0].text.startsWith(R"({"code":0)"));
    // The data value is percent-encoded in full, including braces, quotes, ':' and the space.
    EXPECT_EQ(MakeBRUrl("pincode/check", R"({"did":"x.y","pincode":"1 2"})").query(QUrl::FullyEncoded),
              "accessToken=partnerDemoAccessToken01&clientId=1000000000000000001&data="
              "%7B%22did%22%3A%22x.y%22%2C%22pincode%22%3A%221%202%22%7D");
}

// close and truncate end as transport errors. nonjson and nocode fail the body check and so get
// UnknownContentError.
TEST_F(CloudRequestTest, NetworkFaultsReachTheErrorSlot) {
    struct Case {
        const char* kind;
        int expected;
    } cases[] = {{"close", QNetworkReply::RemoteHostClosedError},
                 {"truncate", QNetworkReply::RemoteHostClosedError},
                 {"nonjson", QNetworkReply::UnknownContentError},
                 {"nocode", QNetworkReply::UnknownContentError}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        sim_->ClearFaults();
        sim_->AddFault({{"path", "v4/devices/list"}, {"kind", c.kind}});
        RecordingLogic logic;
        logic.SendRequest(MakeVQSessionUrl("v4/devices/list"), DEF_VQHTTP_REQUEST_URL_ombradevicelist, true, {});
        ASSERT_TRUE(WaitFor([&] { return logic.Done() == 1; }));
        ASSERT_EQ(logic.errors.size(), 1u);
        EXPECT_EQ(logic.errors[0].error, c.expected);
        EXPECT_EQ(logic.errors[0].key, DEF_VQHTTP_REQUEST_URL_ombradevicelist);
    }
    // A raw download that fails still reaches the data slot.
    sim_->ClearFaults();
    RecordingLogic logic;
    // A raw download that gets a 404 reaches the data slot and not the error slot.
    logic.SendRequest(QUrl(sim_->BaseUrl() + "/files/missing.png"), DEF_VQHTTP_REQUEST_URL_getuserphoto, false, {});
    ASSERT_TRUE(WaitFor([&] { return logic.Done() == 1; }));
    ASSERT_EQ(logic.data.size(), 1u);
    EXPECT_EQ(logic.data[0].error, QNetworkReply::ContentNotFoundError);
}

TEST_F(CloudRequestTest, ADestroyedLogicObjectHearsNothing) {
    sim_->AddFault({{"path", "v4/devices/list"}, {"kind", "delay"}, {"delayMs", 200}});
    auto logic = std::make_unique<RecordingLogic>();
    logic->SendRequest(MakeVQSessionUrl("v4/devices/list"), DEF_VQHTTP_REQUEST_URL_ombradevicelist, true, {});
    // Destroying the logic object removes its pending entry at once, so the reply that comes later
    // finds no handler.
    logic.reset();
    EXPECT_EQ(CVQHttpManager::GetInstance()->GetPendingCount(), 0u);
    ASSERT_TRUE(WaitFor([&] { return sim_->RequestsTo("v4/devices/list").size() == 1; }));
    WaitFor([] { return false; }, 300);  // the reply comes and goes without a handler
}

TEST_F(CloudRequestTest, RepliesOfAnEarlierSessionAreIgnored) {
    // The 20202 answer comes once, after 300 ms. The user's token changes before it arrives.
    sim_->AddFault({{"path", "v4/devices/list"}, {"kind", "code"}, {"code", "20202"}, {"delayMs", 300}, {"times", 1}});
    RecordingLogic logic;
    logic.SendRequest(MakeVQSessionUrl("v4/devices/list"), DEF_VQHTTP_REQUEST_URL_ombradevicelist, true, {});
    logic.SendRequest(QUrl(sim_->BaseUrl() + "/files/photo.png"), DEF_VQHTTP_REQUEST_URL_getuserphoto, false, {});
    // Meanwhile the user signs in anew: the old session's "20202" must not end the new one.
    STRU_VQ_USER_INFO next = DemoUser();
    next.token = L"freshToken";
    CVQUserInfoMgr::GetInstance()->SetVQUserInfo(next);
    ASSERT_TRUE(WaitFor([] { return CVQHttpManager::GetInstance()->GetPendingCount() == 0; }));
    // Neither the JSON reply nor the raw reply is delivered, and the old 20202 signs nobody out.
    EXPECT_EQ(logic.Done(), 0u);
    EXPECT_EQ(ui_.logouts, 0);

    // The same after a sign-out.
    CVQUserInfoMgr::GetInstance()->SetVQUserInfo(DemoUser());
    // The request is sent under login type 1, and the type is back to 0 before the reply arrives,
    // so the reply is dropped.
    CVQUserInfoMgr::GetInstance()->SetLoginType(1);
    logic.SendRequest(MakeVQSessionUrl("v4/devices/list"), DEF_VQHTTP_REQUEST_URL_ombradevicelist, true, {});
    CVQUserInfoMgr::GetInstance()->SetLoginType(0);
    ASSERT_TRUE(WaitFor([] { return CVQHttpManager::GetInstance()->GetPendingCount() == 0; }));
    EXPECT_EQ(logic.Done(), 0u);

    // A request of the current session is answered as usual.
    logic.SendRequest(MakeVQSessionUrl("v4/devices/list"), DEF_VQHTTP_REQUEST_URL_ombradevicelist, true, {});
    ASSERT_TRUE(WaitFor([&] { return logic.Done() == 1; }));
}

TEST_F(CloudRequestTest, LogLinesCarryKeyAndPathButNeverTheQuery) {
    QTemporaryDir logs;
    // Logs go to a temporary folder. Network.log exists only when the test binary's config asks
    // for per-module debug logs.
    LogInit((logs.path() + "/").toStdWString());
    RecordingLogic logic;
    logic.SendRequest(MakeVQSessionUrl("v4/devices/list"), DEF_VQHTTP_REQUEST_URL_ombradevicelist, true, {});
    logic.PostRequest(MakeBRUrl("user/device_list"), DEF_VQHTTP_REQUEST_URL_brindledevicelist, true, {});
    sim_->AddFault({{"path", "v9/fails"}, {"kind", "close"}});
    logic.SendRequest(QUrl(sim_->BaseUrl() + "/v9/fails?token=secretValue"), "DEF_VQHTTP_REQUEST_URL_test", true, {});
    ASSERT_TRUE(WaitFor([&] { return logic.Done() == 3; }));

    QFile file(QDir(logs.path()).filePath("Network.log"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << "the test binary's set/config.ini asks for per-module debug logs";
    const QByteArray text = file.readAll();
    EXPECT_TRUE(text.contains("url=DEF_VQHTTP_REQUEST_URL_ombradevicelist path=/v4/devices/list"));
    EXPECT_TRUE(text.contains("url=DEF_VQHTTP_REQUEST_URL_brindledevicelist path=/partner/openapp/user/device_list"));
    EXPECT_TRUE(text.contains("Send Http Fail(DEF_VQHTTP_REQUEST_URL_test)"));
    // Neither query parameters, credentials, the partner token nor the start of the known
    // signature may appear anywhere in the log.
    for (const char* secret : {"hmac", "seq=", "demoToken", "demoSecret", "partnerDemoAccessToken01", "secretValue",
                               "2wMJWsP"})
        EXPECT_FALSE(text.contains(secret)) << secret;
    // UrlForLog drops the user info, query and fragment and keeps the scheme, host and path.
    EXPECT_EQ(UrlForLog(QUrl("https://u:p@api.test/v4/devices/list?seq=1&hmac=x#f")), "https://api.test/v4/devices/list");
}

}  // namespace
