// The request format against the simulated analytics service: the common items, their
// order and values, the user ids of each login type, and values that need escaping.
#include "app/common/CommonHelpers.h"
#include "app/common/NetworkHelpers.h"
#include "app/sysinfo/SystemInfo.h"
#include "services/analytics/AnalyticsRequest.h"
#include "services/analytics/VQClientDAMgr.h"
#include "tests/analytics/AnalyticsTestSupport.h"

#include <QCryptographicHash>
#include <QGuiApplication>
#include <QLocale>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QScreen>

namespace {

// The fixture adds nothing: the simulator, the fixed clock and the signed-out session all come
// from AnalyticsSimTest.
class AnalyticsRequestTest : public AnalyticsSimTest {};

// With the fake clock set, the record's ts equals kStart exactly, so the whole data text can be
// compared.
TEST_F(AnalyticsRequestTest, SignedOutRequestCarriesTheCommonItemsInOrder) {
    CVQClientDAMgr da;
    da.SetClock(Clock());
    da.SendEvent(QStringLiteral("btnClickMainFrameCloudStorageList"), QString());
    ASSERT_TRUE(WaitForRequests(1));
    const QJsonObject entry = Requests().at(0).toObject();
    EXPECT_EQ(entry.value("status").toInt(), 200) << entry.value("code").toString().toStdString();
    EXPECT_EQ(entry.value("method").toString(), "GET");
    // The item names are compared as one ordered list, so a reordered query fails even when every
    // value is right.
    EXPECT_EQ(ItemNames(entry), QStringList({"cid", "p", "ov", "an", "ul", "av", "sr", "v", "uid", "uid2", "data"}));

    QString mac;
    GetMacAddress(mac);
    // cid is the MAC text in base64, which is plain ASCII and so is read back as Latin-1.
    EXPECT_EQ(Item(entry, "cid"), QString::fromLatin1(mac.toUtf8().toBase64()));
    EXPECT_EQ(Item(entry, "p"), "pc");
    EXPECT_EQ(Item(entry, "ov"), GetOSVersionText());
    EXPECT_EQ(Item(entry, "an"), "omhomecamera");
    EXPECT_EQ(Item(entry, "ul"), QLocale::system().name());
    EXPECT_EQ(Item(entry, "av"), GetAppVersion());
    const QSize screen = QGuiApplication::primaryScreen()->size();
    // The screen item reads width*height, for example "800*600" for an 800 by 600 screen.
    EXPECT_EQ(Item(entry, "sr"), QStringLiteral("%1*%2").arg(screen.width()).arg(screen.height()));
    EXPECT_EQ(Item(entry, "v"), "1");
    // signed out: both user items present with empty values
    EXPECT_TRUE(entry.value("query").toString().contains("&uid=&uid2=&data="));
    // One() wraps the record as {"data":[record]}, the single-record form of the data text.
    EXPECT_EQ(Item(entry, "data"),
              One("{\"t\":\"e\",\"c\":\"btnClickMainFrameCloudStorageList\",\"ts\":" + Ts(kStart) + "}"));
}

TEST_F(AnalyticsRequestTest, UserItemsFollowTheLoginType) {
    // uid is the hex MD5 of the decimal user id. Each case signs in as user 42 first, so the same
    // uid is expected for every login type.
    const QString uidOf42 = QString::fromLatin1(QCryptographicHash::hash("42", QCryptographicHash::Md5).toHex());
    struct Case {
        int loginType;
        QString uid2;  // decoded
    } cases[] = {
        {CVQUserInfoMgr::LoginVQ, "ombra_42"},
        {CVQUserInfoMgr::LoginBR, "brindle_9007199254740993"},
        {CVQUserInfoMgr::LoginFaceBook, "facebook_00123abc"},  // the stored text, unchanged
    };
    STRU_BR_USER_PROFILE profile;
    // This id lies above the range of whole numbers a double holds exactly, so the expected text,
    // with every digit kept, shows it was not rounded on its way.
    profile.userId = 9007199254740993LL;
    CVQUserInfoMgr::GetInstance()->SetBRUserProfile(profile);
    STRU_FACEBOOK_USER_INFO facebook;
    facebook.id = L"00123abc";
    CVQUserInfoMgr::GetInstance()->SetFaceBookUserInfo(facebook);

    // No clock is set here, because the timestamps in the data texts are not compared.
    CVQClientDAMgr da;
    for (const Case& c : cases) {
        // SignInVQ sets the login type back to VQ, and the next line switches to the case's type.
        // The profiles stored above supply the BR and Facebook ids.
        SignInVQ(42);
        CVQUserInfoMgr::GetInstance()->SetLoginType(c.loginType);
        da.SendEvent(QStringLiteral("Case%1").arg(c.loginType), QString());
        ASSERT_TRUE(WaitForRequests(1));
        // Index 0 is this round's request, because the log is cleared at the end of every round.
        const QJsonObject entry = Requests().at(0).toObject();
        EXPECT_EQ(entry.value("status").toInt(), 200) << entry.value("code").toString().toStdString();
        EXPECT_EQ(Item(entry, "uid"), uidOf42) << c.loginType;
        EXPECT_EQ(QString::fromUtf8(QByteArray::fromBase64(Item(entry, "uid2").toLatin1())), c.uid2);
        // the session's secrets never travel with analytics
        EXPECT_FALSE(entry.value("query").toString().contains("SECRET"));
        // Both the raw query and its percent-decoded form are searched, so a secret would be
        // caught whether it was encoded or not.
        EXPECT_FALSE(QByteArray::fromPercentEncoding(entry.value("query").toString().toLatin1()).contains("SECRET"));
        ASSERT_TRUE(sim_->ClearLog());
    }
    // The profiles live in the shared session singleton, so they are reset to keep later tests
    // from seeing them.
    CVQUserInfoMgr::GetInstance()->SetBRUserProfile(STRU_BR_USER_PROFILE());
    CVQUserInfoMgr::GetInstance()->SetFaceBookUserInfo(STRU_FACEBOOK_USER_INFO());
}

TEST_F(AnalyticsRequestTest, ValuesThatNeedEscapingArriveIntact) {
    CVQClientDAMgr da;
    da.SetClock(Clock());
    // The value mixes query delimiters (&, =, #, +, ?), a ready-made percent escape, a space, a
    // quote, a backslash, a slash and non-ASCII letters. Each of these could break either the
    // query or the JSON.
    const QString awkward = QString::fromUtf8("a&b=c#d+e%41 f\"g\\h\u00e9\u6444/?;");
    da.SendEventWithParam(QStringLiteral("ShowADUI"), QStringLiteral("position"), awkward, QString());
    ASSERT_TRUE(WaitForRequests(1));
    const QJsonObject entry = Requests().at(0).toObject();
    EXPECT_EQ(entry.value("status").toInt(), 200) << entry.value("code").toString().toStdString();
    // Inside the data text only the quote and the backslash come back escaped. Every other
    // character arrives exactly as it was sent.
    EXPECT_EQ(Item(entry, "data"), One("{\"t\":\"e\",\"c\":\"ShowADUI\",\"ts\":" + Ts(kStart) +
                                       ",\"position\":\"a&b=c#d+e%41 f\\\"g\\\\h\u00e9\u6444/?;\"}"));
}

// The simulated service refuses requests that break the format, so that the tests above
// cannot pass on a malformed request.
TEST_F(AnalyticsRequestTest, SimulatorRefusesMalformedRequests) {
    // common holds every item except data, in the order the first test checks.
    const QString common = "cid=&p=pc&ov=6.1&an=omhomecamera&ul=en_US&av=1.0&sr=800*600&v=1&uid=&uid2=";
    // The lambda percent-encodes a JSON text so that it can stand as the data value.
    auto data = [](const char* json) { return QString::fromLatin1(QUrl::toPercentEncoding(json)); };
    const QString good = data("{\"data\":[{\"t\":\"e\",\"c\":\"X\",\"ts\":1765692000000}]}");
    struct Case {
        QString query;
        int status;
    } cases[] = {
        {common + "&data=" + good, 200},
        {common + "&csn=cam&data=" + good, 200},
        {"p=pc&cid=&ov=6.1&an=omhomecamera&ul=en_US&av=1.0&sr=800*600&v=1&uid=&uid2=&data=" + good, 400},
        {common + "&data=" + data("{\"data\":[{\"t\":\"e\",\"c\":\"X\",\"ts\":1765692000000.5}]}"), 400},
        {common + "&data=" + data("{\"data\":[{\"t\":\"e\",\"c\":\"X\",\"ts\":1.765692e12}]}"), 400},
        {common + "&data=" + data("{\"data\": []}"), 400},
        {common + "&data=" + data("{\"data\":[{\"c\":\"X\",\"t\":\"e\",\"ts\":1765692000000}]}"), 400},
        {common + "&data=" + data("{\"data\":[{\"t\":\"e\",\"c\":\"X\",\"ts\":1765692000}]}"), 400},
        {QString(common).replace("uid=&", "uid=0123456789abcdef0123456789abcdef&") + "&data=" + good, 400},
    };
    QNetworkAccessManager network;
    for (const Case& c : cases) {
        // fromEncoded takes the query bytes as written, so the simulator sees exactly the encoding
        // of each case.
        QNetworkReply* reply =
            network.get(QNetworkRequest(QUrl::fromEncoded((sim_->BaseUrl() + "/info.gif?" + c.query).toLatin1())));
        ASSERT_TRUE(WaitFor([&] { return reply->isFinished(); }));
        EXPECT_EQ(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), c.status) << c.query.toStdString();
        // An accepted request is answered as a GIF image.
        if (c.status == 200) { EXPECT_EQ(reply->header(QNetworkRequest::ContentTypeHeader).toString(), "image/gif"); }
        // The reply is deleted in each round, since nothing else frees it before the manager goes.
        delete reply;
    }
}

// Own models are looked up only in the own table and partner models only in theirs. A model that
// the chosen table lacks comes back unchanged, as "7", "01" and "nimbo.camera.x" show.
TEST(AnalyticsModelName, OwnCodesAndPartnerModels) {
    struct Case {
        const char* model;
        bool own;
        const char* name;
    } cases[] = {
        {"1", true, "J41"},  {"2", true, "J44"},  {"3", true, "J42"}, {"4", true, "U43"},
        {"5", true, "J43"},  {"6", true, "Z43"},  {"7", true, "7"},   {"01", true, "01"},
        {"nimbo.camera.v1", true, "nimbo.camera.v1"},  // the own table has no partner rows
        {"nimbo.camera.v1", false, "J41"},  {"nimbo.camera.kt1", false, "U43"},
        {"nimbo.camera.x", false, "nimbo.camera.x"},   {"1", false, "1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetDAModelName(QString::fromLatin1(c.model), c.own), QString::fromLatin1(c.name)) << c.model;
}

}  // namespace
