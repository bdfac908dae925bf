// The partner and Facebook sign-in steps of the login logic and the user photo, against the
// cloud simulator over HTTPS: the provider's profile, v2/auth/login and its items, the error
// texts, the photo's redirects; and the sign-in dialog's redirect and fragment rules.
#include "AccountTestSupport.h"
#include "tests/support/CloudIdle.h"
#include "OAuthTestSupport.h"

#include "account/LoginSessionHost.h"
#include "account/VQLoginOAuth.h"
#include "app/paths/DataPaths.h"
#include "app/region/LocationLanguage.h"
#include "logdll/VQLog.h"
#include "services/session/VQUserInfoMgr.h"
#include "shell/interface/IUIMainFrame.h"
#include "tests/support/HttpGet.h"
#include "tests/support/PictureBomb.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QPixmap>
#include <QTemporaryDir>

#include <cstdio>

namespace {

using oauthtest::Item;
using oauthtest::RequestsUnder;

// Records every picture handed to SetUserPhoto, so the tests can wait for a photo and inspect its
// size and pixels. The other frame calls do nothing. SetUp registers it, which lets the login
// logic's photo step reach it.
class FakeFrame : public IUIMainFrame {
public:
    // Kept in call order. Tests clear it before the step they check, then wait for it to become
    // non-empty or assert that it stayed empty.
    QList<QPixmap> photos;
    void SetUserPhoto(const QPixmap& photo) override { photos << photo; }
    void CloseFeedBack() override {}
    void UpdateDeviceInfoPanel() override {}
    void OnFeedBackResult(bool) override {}
    void UpdateDeviceInfoItem(const QString&, const QString&) override {}
    void SetCloudStorageDownloadNew(bool) override {}
    void ShowCloudStorageDownload() override {}
};

// The fixture starts one simulator for the whole suite, then resets it and the session singleton
// before each test. Request counts, login type and the photo directory therefore start afresh in
// every test.
class OAuthLogicTest : public ::testing::Test {
protected:
    // The simulator's data is written into a temporary directory that lives as long as the suite.
    // The provider endpoints and the test CA are then pointed at this simulator, so every HTTPS
    // request in the suite reaches it.
    static void SetUpTestSuite() {
        dir_ = new QTemporaryDir;
        sim_ = new CloudSimProcess(oauthtest::SimOptions(oauthtest::WriteSimData(dir_->path())));
        std::string error;
        // The error text filled in by Start is printed with the failed assertion.
        ASSERT_TRUE(sim_->Start(&error)) << error;
        oauthtest::PointEndpointsAt(*sim_);
        oauthtest::TrustTestCa(*sim_);
    }
    static void TearDownTestSuite() {
        delete sim_;
        sim_ = nullptr;
        delete dir_;
        dir_ = nullptr;
    }
    // The sim Reset comes first, so the RequestsTo counts in each test only see that test's own
    // requests.
    void SetUp() override {
        ASSERT_TRUE(sim_->Reset());
        ApiBaseUrl.set(sim_->ApiBaseUrl());
        registry.Add(&frame);
        CVQUserInfoMgr* session = CVQUserInfoMgr::GetInstance();
        // The session is handed this fixture's host. Login type and user info are cleared, so a
        // sign-in left over from an earlier test cannot satisfy the checks.
        session->SetSessionHost(&host);
        session->SetLoginType(0);
        session->SetVQUserInfo(STRU_VQ_USER_INFO());
        // Removing the photo directory means any kept photo a test relies on is one it saved
        // itself.
        QDir(GetUserPhotoDirPath("vq")).removeRecursively();
    }
    // The host is a fixture member and dies with it, while the session singleton lives on. The
    // session must let go of the host first.
    void TearDown() override {
        CVQUserInfoMgr::GetInstance()->SetSessionHost(nullptr);
        ApiBaseUrl.reset();
    }

    // The mac key, algorithm and scope set here come back as the "key", "value" and "scope" items
    // of v2/auth/login in the partner test.
    void SetPartnerToken(const QString& accessToken) {
        STRU_BR_OAUTH_TOKEN token;
        token.access_token = accessToken.toStdWString();
        token.token_type = L"mac";
        token.mac_algorithm = L"hmac-sha-1";
        token.mac_key = L"partner-mac-key";
        token.expires_in = L"7200";
        token.scope = L"all";
        CVQUserInfoMgr::GetInstance()->SetBROAuthToken(token);
    }
    void SetFaceBookToken(const QString& accessToken) {
        STRU_FACEBOOK_OAUTH_TOKEN token;
        token.access_token = accessToken.toStdWString();
        token.expires_in = L"5183944";
        CVQUserInfoMgr::GetInstance()->SetFaceBookOAuthToken(token);
    }
    // Returns true once the main UI logged OnLoginSuccess or the login UI logged any error. It
    // returns false only when WaitFor gives up. Callers then check which of the two happened.
    bool Finished() {
        return WaitFor([&] { return main.calls.contains("OnLoginSuccess") || !login.errors.isEmpty(); });
    }
    // Exactly one sign-in request is expected. With none, an empty object is returned, so the Item
    // lookups that follow fail as assertions instead of reading past the array.
    QJsonObject OnlySignIn() {
        const QJsonArray requests = sim_->RequestsTo("v2/auth/login");
        EXPECT_EQ(requests.size(), 1);
        return requests.isEmpty() ? QJsonObject() : requests.first().toObject();
    }

    static QTemporaryDir* dir_;
    static CloudSimProcess* sim_;
    CLogicLogin logic;
    FakeLoginUi login;
    FakeMainUi main;
    FakeFrame frame;
    // Built from the addresses of logic, login and main, which are declared above it and so
    // already exist.
    FakeRegistry registry{&logic, &login, &main};
    CLoginSessionHost host;
    RecordingUsage usage;
};

QTemporaryDir* OAuthLogicTest::dir_ = nullptr;
CloudSimProcess* OAuthLogicTest::sim_ = nullptr;

TEST_F(OAuthLogicTest, PartnerProfileThenMakerSignInThenThePhotoThroughItsRedirects) {
    SetPartnerToken("partnerDemoAccessToken01");
    logic.SendBrindleUserProfileRequest();
    ASSERT_TRUE(Finished()) << login.errors.join(",").toStdString();
    EXPECT_TRUE(login.errors.isEmpty());
    // On success the main page is shown first, then success is reported: this order is part of
    // what is checked.
    EXPECT_EQ(main.calls, QStringList({"ShowPage(1)", "OnLoginSuccess"}));
    // The first usage event carries login type 2 with no error.
    EXPECT_EQ(usage.events.first(), "LoginResult(2,0,)");

    const QJsonArray profile = sim_->RequestsTo("partner/account/user/profile");
    ASSERT_EQ(profile.size(), 1);
    EXPECT_EQ(profile.first().toObject().value("verdict").toString(), "ok");
    const QJsonObject signIn = OnlySignIn();
    EXPECT_EQ(signIn.value("verdict").toString(), "ok") << signIn.value("query").toString().toStdString();
    // "20000" is the simulator's reply code for the sign-in. The Item values below are the
    // request's own items.
    EXPECT_EQ(signIn.value("code").toString(), "20000");
    EXPECT_EQ(Item(signIn, "type"), "1");
    EXPECT_EQ(Item(signIn, "code"), "880001");
    EXPECT_EQ(Item(signIn, "key"), "partner-mac-key");
    EXPECT_EQ(Item(signIn, "value"), "hmac-sha-1");
    EXPECT_EQ(Item(signIn, "scope"), "all");
    EXPECT_EQ(Item(signIn, "name"), "Partner Demo");
    EXPECT_EQ(Item(signIn, "img"), sim_->BaseUrl() + "/photo/3/partner.png");
    // hasEmail starts as true, so the check proves Item found no "email" item at all. The Facebook
    // case without a mail address instead sends the item empty.
    bool hasEmail = true;
    Item(signIn, "email", &hasEmail);
    EXPECT_FALSE(hasEmail);

    CVQUserInfoMgr* session = CVQUserInfoMgr::GetInstance();
    EXPECT_EQ(session->GetLoginType(), 2);
    EXPECT_EQ(session->GetVQUserInfo().userid, 1234);
    EXPECT_EQ(session->GetBRUserProfile().userId, 880001);
    EXPECT_EQ(QString::fromStdWString(session->GetBRUserProfile().tovrelNick), "Partner Demo");

    // the photo: three redirects, then the picture, round and 52 pixels wide, kept on disk
    frame.photos.clear();  // the session's stand-in picture
    // The photo arrives asynchronously after sign-in, so the test waits for it.
    ASSERT_TRUE(WaitFor([&] { return !frame.photos.isEmpty(); }));
    EXPECT_EQ(frame.photos.last().width(), 52);
    // Four requests: the first one plus three redirects.
    EXPECT_EQ(RequestsUnder(*sim_, "photo/").size(), 4);
    // The file kept on disk is 96 pixels wide, while the frame gets a 52-pixel copy.
    EXPECT_TRUE(QImage(GetUserPhotoDirPath("vq") + "1234.png").width() == 96);
}

TEST_F(OAuthLogicTest, FaceBookUserThenMakerSignIn) {
    SetFaceBookToken("facebookDemoAccessToken01");
    logic.SendFaceBookGetUserInfoRequest();
    ASSERT_TRUE(Finished()) << login.errors.join(",").toStdString();
    EXPECT_EQ(usage.events.first(), "LoginResult(3,0,)");
    const QJsonArray me = sim_->RequestsTo("facebook/me");
    ASSERT_EQ(me.size(), 1);
    EXPECT_EQ(me.first().toObject().value("verdict").toString(), "ok");
    // The Graph fields are checked as one exact string, order included.
    EXPECT_EQ(Item(me.first().toObject(), "fields"), "id,name,email,first_name,last_name,link,birthday,picture");

    const QJsonObject signIn = OnlySignIn();
    EXPECT_EQ(signIn.value("verdict").toString(), "ok") << signIn.value("query").toString().toStdString();
    EXPECT_EQ(Item(signIn, "type"), "9");
    EXPECT_EQ(Item(signIn, "code"), "100004321987654");
    EXPECT_EQ(Item(signIn, "email"), "fb-demo@example.com");
    EXPECT_EQ(Item(signIn, "img"), sim_->BaseUrl() + "/facebook/100004321987654/picture?type=large");
    // These items are filled only from the partner token, so for Facebook they must be present and
    // empty.
    for (const char* empty : {"key", "value", "scope", "reftoken", "dev_id"}) EXPECT_EQ(Item(signIn, empty), "") << empty;
    EXPECT_EQ(CVQUserInfoMgr::GetInstance()->GetLoginType(), 3);
    frame.photos.clear();
    ASSERT_TRUE(WaitFor([&] { return !frame.photos.isEmpty(); }));
    // The Facebook picture address needs no redirects: one request is enough.
    EXPECT_EQ(RequestsUnder(*sim_, "facebook/100004321987654/picture").size(), 1);
}

TEST_F(OAuthLogicTest, FaceBookUserWithoutEmailSignsInWithAnEmptyEmail) {
    SetFaceBookToken("fbNoMailToken");
    logic.SendFaceBookGetUserInfoRequest();
    ASSERT_TRUE(Finished());
    // present starts false, so the check shows the "email" item is sent, only empty.
    bool present = false;
    EXPECT_EQ(Item(OnlySignIn(), "email", &present), "");
    EXPECT_TRUE(present);
    EXPECT_TRUE(login.errors.isEmpty());
}

TEST_F(OAuthLogicTest, UnreadableProfilesShowTheirTextAndSendNoSignIn) {
    struct Case {
        bool partner;
        QString token;
        // With no fault, the simulator's data for that token produces the error by itself.
        QJsonObject fault;  // empty: none
        QString text;
    } cases[] = {
        {true, "partnerDemoAccessToken01",
         {{"path", "partner/account/user/profile"}, {"kind", "code"}, {"code", 5}, {"times", 1}},
         "Get QjProfile Fail,(code=5)"},
        {true, "partnerDemoAccessToken01",
         {{"path", "partner/account/user/profile"}, {"kind", "code"}, {"code", 0}, {"times", 1}},
         "Get QjProfile Fail,data==NULL"},
        {false, "fbNoNameToken", {}, "Get Info Fail, no name"},
        {false, "facebookDemoAccessToken01", {{"path", "facebook/me"}, {"kind", "nocode"}, {"times", 1}},
         "Get Info Fail, no id"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        // Each case resets the simulator and clears the fake UI, so one case's errors and requests
        // cannot count for the next.
        ASSERT_TRUE(sim_->Reset());
        login.errors.clear();
        login.calls.clear();
        if (!c.fault.isEmpty()) {
            // The fault must be accepted (a positive result) before the request is sent. "times" 1
            // limits it to the first matching request.
            ASSERT_GT(sim_->AddFault(c.fault), 0);
        }
        if (c.partner) {
            SetPartnerToken(c.token);
            logic.SendBrindleUserProfileRequest();
        } else {
            SetFaceBookToken(c.token);
            logic.SendFaceBookGetUserInfoRequest();
        }
        ASSERT_TRUE(WaitFor([&] { return !login.errors.isEmpty(); }));
        EXPECT_EQ(login.errors, QStringList{c.text});
        // A failed profile shows the error and then returns to the login page (page 0). No sign-in
        // is attempted.
        EXPECT_EQ(login.calls, QStringList({"ShowLoginError", "ShowPage(0)"}));
        EXPECT_TRUE(sim_->RequestsTo("v2/auth/login").isEmpty());
    }
    // No case records a LoginResult, because each one fails before the sign-in request.
    EXPECT_TRUE(usage.events.isEmpty());
    EXPECT_EQ(CVQUserInfoMgr::GetInstance()->GetLoginType(), 0);
}

// This test does three things: characters that must be percent-encoded pass through intact, no
// secret reaches the log, and the photo chain stops at the redirect limit.
TEST_F(OAuthLogicTest, ValuesAreEncodedNoneReachesALogAndThePhotoStopsAfterFiveRedirects) {
    QTemporaryDir logs;
    // Logging into a fresh directory means ReadAllLogs sees only this test's lines.
    LogInit((logs.path() + "/").toStdWString());
    // The "/", "+", "=" and "&" in the token would break the query if sent unencoded.
    SetPartnerToken("partnerOdd/Token+=&");
    logic.SendBrindleUserProfileRequest();
    ASSERT_TRUE(Finished()) << login.errors.join(",").toStdString();
    // After this clear, no photo is expected at all, because the redirect chain is too long.
    frame.photos.clear();
    // the simulator checks that each item is percent-encoded exactly
    EXPECT_EQ(sim_->RequestsTo("partner/account/user/profile").first().toObject().value("verdict").toString(), "ok");
    const QJsonObject signIn = OnlySignIn();
    EXPECT_EQ(signIn.value("verdict").toString(), "ok");
    EXPECT_EQ(Item(signIn, "name"), QString::fromUtf8("Ann & Bob+1 / 名"));
    EXPECT_EQ(Item(signIn, "token"), "partnerOdd/Token+=&");
    EXPECT_EQ(Item(signIn, "img"), sim_->BaseUrl() + "/photo/6/partner.png?a=1&b=2");

    // six hops away: the first request and five redirects, then no photo
    ASSERT_TRUE(WaitFor([&] { return RequestsUnder(*sim_, "photo/").size() >= 6; }));
    // Waiting for outstanding replies lets a seventh request show up before the count is checked.
    ASSERT_TRUE(omdtest::WaitForCloudReplies());
    EXPECT_EQ(RequestsUnder(*sim_, "photo/").size(), 6);
    EXPECT_TRUE(frame.photos.isEmpty());

    const QByteArray text = ReadAllLogs(logs.path());
    // The function name in the log proves logging was active, so the absence checks below are
    // meaningful.
    ASSERT_TRUE(text.contains("CLogicLogin::SendHttpOmbraAuthLoginRequest"));
    // Each fragment is a raw or percent-encoded piece of the token, the name, the mac key or the
    // image address. None of them may appear.
    for (const QByteArray& secret : {QByteArray("partnerOdd"), QByteArray("Ann & Bob"), QByteArray("Ann%20%26"),
                                     QByteArray("partner-mac-key"), QByteArray("partner.png?a"), QByteArray("a=1&b=2"),
                                     QByteArray("demoToken")})
        EXPECT_FALSE(text.contains(secret)) << secret.constData();
}

TEST_F(OAuthLogicTest, PhotoRedirectsOnlyToWebAddressesAndAFailureShowsTheKeptFile) {
    STRU_VQ_USER_INFO user;
    user.userid = 1234;
    // User id 1234 names the kept file, 1234.png.
    CVQUserInfoMgr::GetInstance()->SetVQUserInfo(user);
    frame.photos.clear();
    // a redirect to a file: address is not followed
    logic.SendGetUserPhotoRequest(sim_->BaseUrl() + "/photo/file/x.png", 0);
    // Only the first request is made: the redirect to a file address is not followed.
    ASSERT_TRUE(WaitFor([&] { return RequestsUnder(*sim_, "photo/").size() == 1; }));
    ASSERT_TRUE(omdtest::WaitForCloudReplies());
    EXPECT_EQ(RequestsUnder(*sim_, "photo/").size(), 1);
    EXPECT_TRUE(frame.photos.isEmpty());
    // other schemes are never asked for
    logic.SendGetUserPhotoRequest("file:///etc/hostname", 0);
    // Neither address is requested. The count of 2 at the end is only the request above plus the
    // failing one below.
    logic.SendGetUserPhotoRequest("ftp://127.0.0.1/x.png", 1);

    // a failed request shows the photo kept from before
    QImage kept(80, 80, QImage::Format_RGB32);
    kept.fill(Qt::red);
    ASSERT_TRUE(kept.save(GetUserPhotoDirPath("vq") + "1234.png"));
    // This address fails, so the kept file is scaled to 52 pixels and shown.
    logic.SendGetUserPhotoRequest(sim_->BaseUrl() + "/photo/none/x.png", 0);
    ASSERT_TRUE(WaitFor([&] { return !frame.photos.isEmpty(); }));
    EXPECT_EQ(frame.photos.first().width(), 52);
    const QImage shown = frame.photos.first().toImage();
    bool red = false;
    // The shown photo is round, so any exact red pixel is searched for instead of checking one
    // corner.
    for (int y = 0; y < shown.height() && !red; ++y)
        for (int x = 0; x < shown.width() && !red; ++x) red = shown.pixelColor(x, y) == QColor(Qt::red);
    EXPECT_TRUE(red);
    EXPECT_EQ(RequestsUnder(*sim_, "photo/").size(), 2);
}

// A photo whose header tells 20000 x 20000 pixels was decoded and encoded again on the GUI
// thread (1.6 GB, the window frozen): it is refused undecoded, and the photo kept from before
// stays on disk and shows.
TEST_F(OAuthLogicTest, APhotoBombIsRefusedAndTheKeptPhotoShows) {
    STRU_VQ_USER_INFO user;
    user.userid = 1234;
    CVQUserInfoMgr::GetInstance()->SetVQUserInfo(user);
    QImage kept(80, 80, QImage::Format_RGB32);
    kept.fill(Qt::red);
    const QString file = GetUserPhotoDirPath("vq") + "1234.png";
    ASSERT_TRUE(kept.save(file));
    QFile stored(file);
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    const QByteArray before = stored.readAll();
    stored.close();
    frame.photos.clear();
    // the simulator makes a bomb once, in seconds, while it answers nothing else: not here
    omdtest::GetBody(QUrl(sim_->BaseUrl() + "/photo/0/bomb_20000x20000.png"));
    // The peak is reset after the bomb has already been fetched once above. It then measures only
    // the logic's own handling of the photo.
    ASSERT_TRUE(omdtest::ResetPeakResidentMemory());
    // The watch records the longest gap between event-loop ticks while the photo request runs.
    omdtest::EventLoopWatch watch;
    watch.Start();
    logic.SendGetUserPhotoRequest(sim_->BaseUrl() + "/photo/0/bomb_20000x20000.png", 0);
    ASSERT_TRUE(WaitFor([&] { return !frame.photos.isEmpty(); }, 60000));
    watch.Stop();
    std::printf("photo bomb: longest event-loop gap %lld ms, peak resident memory %lld MB\n", watch.LongestGapMs(),
                omdtest::PeakResidentMemory() >> 20);
    EXPECT_EQ(frame.photos.first().width(), 52);
    // Pixel (26, 26) is the centre of the 52-pixel photo. Red there means the kept file is what is
    // shown.
    EXPECT_EQ(frame.photos.first().toImage().pixelColor(26, 26), QColor(Qt::red));
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    // The kept file's bytes are unchanged, so the refused photo was never written over it.
    EXPECT_TRUE(stored.readAll() == before);
    // The memory bound shows the picture was never decoded; how long the event loop paused
    // between ticks depends on the machine and is only printed.
    EXPECT_LT(omdtest::PeakResidentMemory(), 1LL << 30);
}

// ---- the dialog's rules, without a browser ----

TEST(OAuthRedirect, OnlyTheMainFrameOverHttpsAtTheEndpointWithTheStateSignsIn) {
    // The endpoint's host, explicit port 8443 and exact path all take part in the match.
    const QUrl endpoint("https://oauth.example:8443/oauth/authLogin/redirect");
    using R = CVQLoginOAuth::Redirect;
    struct Case {
        const char* url;
        bool mainFrame;
        R expected;
    } cases[] = {
        {"https://oauth.example:8443/oauth/authLogin/redirect#access_token=A&state=s1", true, R::Accepted},
        {"https://OAUTH.example:8443/oauth/authLogin/redirect?x=1#state=s1&access_token=A", true, R::Accepted},
        {"https://oauth.example:8443/oauth/authLogin/redirect#access_token=A&state=s1", false, R::Refused},
        {"http://oauth.example:8443/oauth/authLogin/redirect#access_token=A&state=s1", true, R::Refused},
        {"https://oauth.example:8443/oauth/authLogin/redirect#access_token=A&state=s2", true, R::Refused},
        {"https://oauth.example:8443/oauth/authLogin/redirect#access_token=A", true, R::Refused},
        {"https://oauth.example:8443/oauth/authLogin/redirect#access_token=A&state=", true, R::Refused},
        {"https://oauth.example:8443/oauth/authLogin/redirect/#access_token=A&state=s1", true, R::Other},
        {"https://oauth.example:8443/oauth/authLogin/redirec#state=s1", true, R::Other},
        {"https://oauth.example/oauth/authLogin/redirect#state=s1", true, R::Other},
        {"https://evil.example:8443/oauth/authLogin/redirect#state=s1", true, R::Other},
        {"https://partner.example/oauth2/authorize?redirect_uri=https://oauth.example:8443/oauth/authLogin/redirect",
         true, R::Other},
    };
    // Other means the address is not the endpoint. That covers a trailing slash, a shorter path, a
    // missing port, another host, and the endpoint appearing only inside a query. Refused means it
    // is the endpoint but a rule fails: a sub-frame, plain http, or a wrong, missing or empty
    // state. The host compares without regard to case, any query is ignored, and the state may sit
    // anywhere in the fragment.
    for (const Case& c : cases)
        EXPECT_EQ(CVQLoginOAuth::CheckRedirect(QUrl(c.url), c.mainFrame, endpoint, "s1"), c.expected) << c.url;
    // a dialog without a state accepts nothing
    EXPECT_EQ(CVQLoginOAuth::CheckRedirect(QUrl("https://oauth.example:8443/oauth/authLogin/redirect#state="), true,
                                           endpoint, QString()),
              R::Refused);
}

TEST(OAuthRedirect, FragmentsFillTheTokenRecords) {
    // An unknown key such as "x" is skipped.
    const STRU_BR_OAUTH_TOKEN partner = CVQLoginOAuth::ParseBrindleOAuthFragment(
        "access_token=T1&token_type=mac&mac_algorithm=hmac-sha-1&mac_key=abc=&expires_in=60&scope=all&x=y&"
        "scope=more&state=s");
    EXPECT_EQ(partner.access_token, L"T1");
    EXPECT_EQ(partner.token_type, L"mac");
    EXPECT_EQ(partner.mac_algorithm, L"hmac-sha-1");
    EXPECT_EQ(partner.mac_key, L"");  // "mac_key=abc=" has three pieces
    EXPECT_EQ(partner.expires_in, L"60");
    EXPECT_EQ(partner.scope, L"more");  // the later one wins
    const STRU_FACEBOOK_OAUTH_TOKEN fb = CVQLoginOAuth::ParseFaceBookOAuthFragment("access_token=A&expires_in=60&state=");
    EXPECT_EQ(fb.access_token, L"A");
    EXPECT_EQ(fb.expires_in, L"60");
    EXPECT_TRUE(CVQLoginOAuth::ParseFaceBookOAuthFragment("").access_token.empty());
    // values arrive percent-encoded and are decoded exactly once
    EXPECT_EQ(CVQLoginOAuth::ParseBrindleOAuthFragment("access_token=AB%2B1%26x%3D&state=s").access_token, L"AB+1&x=");
    // "%25" turns into "%" and stays that way. Decoding twice would have acted on it again.
    EXPECT_EQ(CVQLoginOAuth::ParseFaceBookOAuthFragment("access_token=%E5%89%8D%25").access_token, L"\u524D%");
}

}  // namespace
