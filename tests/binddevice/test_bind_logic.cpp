// The binding logic: the QR text and the scrambled Wi-Fi password, the length limits, the
// requests against the cloud simulator (bind key, bind checks, renaming) and the polling
// window with an injected clock.
#include "app/region/LocationLanguage.h"
#include "binddevice/logic/BindQRText.h"
#include "binddevice/logic/LogicBindDevice.h"
#include "logdll/VQLog.h"
#include "services/http/RequestKeys.h"
#include "services/http/VQHttpManager.h"
#include "shell/interface/IUIBindDevice.h"
#include "tests/support/CloudSimSuite.h"
#include "tests/support/DemoAccount.h"
#include "tests/support/FakeMainWindow.h"
#include "tests/support/FinishedReplies.h"
#include "tests/support/QRCodeReader.h"
#include "tests/support/WaitFor.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QTemporaryDir>
#include <QUrl>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>

#include <cjson/cJSON.h>

#include <vector>

namespace {

using omdtest::WaitFor;

const QString kKey = QStringLiteral("tAQZswbzdLKsDiySss6crr95HpqFFfzE2l3VjXSDrU0OBFAoqBcgSNXbALHF1Rcq4asN5f");

QString B64(const QByteArray& bytes) { return QString::fromLatin1(bytes.toBase64()); }

// ---- QR text and scrambling ----

TEST(BindQRText, TextsOfTheCode) {
    const struct {
        QString bindkey, ssid, password, text;
    } cases[] = {
        {"KEY1", "Home", "", "b=KEY1&s=SG9tZQ==&p="},  // no password: the text ends with "p="
        {"KEY1", " ", "", "b=KEY1&s=IA==&p="},          // the name as typed, not trimmed
        // a bind key holding "%2" or "%3" leaves the other fields alone
        {"k%2y%3", "Home", "", "b=k%2y%3&s=SG9tZQ==&p="},
        {"K+/=", QString::fromUtf8("Caf\xc3\xa9"), "", "b=K+/=&s=Q2Fmw6k=&p="},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MakeBindQRText(c.bindkey, c.ssid, ScrambleWifiPassword(c.password, kKey)), c.text)
            << c.bindkey.toStdString();
    // "%1" in the name or password cannot pull in another field either
    const QString text = MakeBindQRText("%1", "%3", ScrambleWifiPassword("%2", kKey));
    EXPECT_EQ(text, "b=%1&s=" + B64("%3") + "&p=" + B64(ScrambleWifiPassword("%2", kKey)));
}

TEST(BindQRText, ScrambleXorsWithTheRepeatingKeyAndNeverWritesZero) {
    const QByteArray k = kKey.toLatin1();
    const struct {
        QString password;
        QByteArray expected;
    } cases[] = {
        {"", QByteArray()},
        {"a", QByteArray(1, char('a' ^ k[0]))},
        // a byte equal to the key byte stays as it was (no zero byte)
        {"tA", QByteArray("tA")},
        {"xA1", QByteArray() + char('x' ^ k[0]) + 'A' + char('1' ^ k[2])},
    };
    for (const auto& c : cases) EXPECT_EQ(ScrambleWifiPassword(c.password, kKey), c.expected) << c.password.toStdString();

    // the key repeats after 70 bytes; multi-byte characters are scrambled byte by byte
    const QString longPassword = QString(64, QLatin1Char('Q'));
    const QByteArray scrambled = ScrambleWifiPassword(longPassword, "AB");
    ASSERT_EQ(scrambled.size(), 64);
    for (int i = 0; i < 64; ++i) EXPECT_EQ(scrambled[i], char('Q' ^ (i % 2 ? 'B' : 'A')));
    const QByteArray utf8 = QString::fromUtf8("\xc3\xa9").toUtf8();
    EXPECT_EQ(ScrambleWifiPassword(QString::fromUtf8("\xc3\xa9"), kKey),
              QByteArray() + char(utf8[0] ^ k[0]) + char(utf8[1] ^ k[1]));
    EXPECT_EQ(kKey.size(), 70);
    EXPECT_EQ(BindScrambleKey(), kKey);  // the default key
}

TEST(BindQRText, LengthLimits) {
    const QString e = QString::fromUtf8("\xc3\xa9");  // two UTF-8 bytes
    const struct {
        QString ssid, password;
        bool accepted;
    } cases[] = {
        {QString(32, 'n'), QString(64, 'p'), true},
        {QString(33, 'n'), "secret12", false},
        {"Home", QString(65, 'p'), false},
        {e.repeated(16), e.repeated(32), true},   // 32 and 64 bytes
        {e.repeated(17), "secret12", false},      // 34 bytes in 17 characters
        {"Home", e.repeated(32) + "x", false},    // 65 bytes in 33 characters
        {"", "", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CheckWifiInput(c.ssid, c.password).isEmpty(), c.accepted)
            << c.ssid.size() << " " << c.password.size();
        if (c.password.toUtf8().size() > kMaxWifiPasswordBytes) {
            EXPECT_TRUE(ScrambleWifiPassword(c.password, kKey).isEmpty());  // never past the buffer
        }
    }
}

// ---- the logic against the cloud simulator ----

struct Report {
    QString what;
    int result = 0;
    QString uid;
    QImage image;
};

class RecordingPage : public IUIBindDevice {
public:
    std::vector<Report> reports;
    void OnGetBindQRCodeResult(bool ok, QImage qr) override { reports.push_back({"qr", ok, QString(), qr}); }
    void OnBindQRCodeExpired() override { reports.push_back({"expired", 0, QString(), QImage()}); }
    void OnCheckBindResult(int result, QString uid) override { reports.push_back({"check", result, uid, QImage()}); }
    void OnDeviceListRefreshed() override {}
    void OnEditDeviceNameResult(bool ok) override { reports.push_back({"edit", ok, QString(), QImage()}); }
    int Count(const QString& what) const {
        int n = 0;
        for (const Report& r : reports) n += r.what == what;
        return n;
    }
    const Report* Last(const QString& what) const {
        for (auto it = reports.rbegin(); it != reports.rend(); ++it)
            if (it->what == what) return &*it;
        return nullptr;
    }
};

quint32 g_base = 0;
quint32 g_offset = 0;
quint32 TestClock() { return g_base + g_offset; }

class BindLogic : public CloudSimSuite {
protected:
    void SetUp() override {
        CloudSimSuite::SetUp();
        ApiBaseUrl.set(sim_->ApiBaseUrl());
        omdtest::SignInDemoUser();
        g_base = quint32(QDateTime::currentSecsSinceEpoch());
        g_offset = 0;
        CLogicBindDevice::SetClock(TestClock);
        window.Add<IUIBindDevice>(&page);
        logic = std::make_unique<CLogicBindDevice>();
        logBase = sim_->Requests().size();
    }
    void TearDown() override {
        logic.reset();
        CLogicBindDevice::SetClock(nullptr);
        ApiBaseUrl.reset();
    }

    QJsonObject Key(const QJsonObject& body = {}) { return sim_->BindKeyControl(body); }
    int Checks() { return Key().value("checks").toInt(); }

    // A bind key from the cloud, with its QR code shown.
    QString GetKey(const QString& ssid = "Home", const QString& password = "secret12") {
        const size_t before = page.reports.size();
        logic->SendGetBindkeyWithTimestamp(ssid, password);
        EXPECT_TRUE(WaitFor([&] { return page.Count("qr") > 0 && page.reports.size() > before; }, 10000));
        return logic->BindKey();
    }
    // Fires the poll timer as its time-out would.
    void FirePoll() { QMetaObject::invokeMethod(logic.get(), "slot_timerPollBindResult"); }
    // Waits until every reply the simulator has given (it logs a request when it answers) has
    // reached the client, and what came of it has run.
    bool AnsweredRepliesTakenIn() { return replies.WaitForCount(sim_->Requests().size() - logBase); }
    // Nothing was sent, or what was sent has been answered.
    void ExpectNothingInFlight() {
        omdtest::Settle();
        EXPECT_EQ(CVQHttpManager::GetInstance()->GetPendingCount(), 0u);
    }

    omdtest::FakeMainWindow window;
    RecordingPage page;
    std::unique_ptr<CLogicBindDevice> logic;
    omdtest::FinishedReplies replies{CVQHttpManager::GetInstance()->GetNetworkAccessManager()};
    int logBase = 0;
};

TEST_F(BindLogic, BindKeyMakesTheQRCodeThatACameraReads) {
    QTemporaryDir logs;
    LogInit((logs.path() + "/").toStdWString());
    const QString ssid = QString::fromUtf8("Home Wi-Fi \xc3\xa9");
    const QString password = "p%2ss w0rd+/=";
    const QString key = GetKey(ssid, password);
    ASSERT_FALSE(key.isEmpty());
    const Report* qr = page.Last("qr");
    ASSERT_TRUE(qr && qr->result);
    ASSERT_FALSE(qr->image.isNull());
    EXPECT_EQ(qr->image.width() % 8, 0);
    const QString text = MakeBindQRText(key, ssid, ScrambleWifiPassword(password, kKey));
    EXPECT_EQ(QString::fromUtf8(omdtest::ReadQRCode(qr->image)), text);
    EXPECT_TRUE(logic->QRCodeExpiryTimer().isActive());
    EXPECT_EQ(logic->QRCodeExpiryTimer().interval(), 300000);
    EXPECT_FALSE(logic->QRCodeExpiryTimer().isSingleShot());  // expiry is told every 300 s

    // the request carries no Wi-Fi data: seq, userid, timestamp and the signature only
    const QJsonArray requests = sim_->RequestsTo("v2/qrcode/get_bindkey");
    ASSERT_EQ(requests.size(), 1);
    const QString query = requests[0].toObject().value("query").toString();
    EXPECT_TRUE(query.startsWith("seq=1&userid=1234&timestamp=")) << query.toStdString();
    EXPECT_EQ(requests[0].toObject().value("verdict").toString(), "ok");

    // a failing reply is logged; neither the password nor the QR text reaches a log
    sim_->AddFault({{"path", "v2/qrcode/get_bindkey"}, {"kind", "code"}, {"code", "20000"}, {"times", 1}});
    GetKey(ssid, password);
    QByteArray all;
    QDirIterator it(logs.path(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        all += file.readAll();
    }
    ASSERT_TRUE(all.contains("v2/qrcode/get_bindkey")) << "the test's set/config.ini asks for debug logs";
    ASSERT_TRUE(all.contains("lpItemData == NULL || lpItemData->type != cJSON_Object"));
    for (const QByteArray& secret : {password.toUtf8(), QUrl::toPercentEncoding(password), text.toUtf8(),
                                     ScrambleWifiPassword(password, kKey).toBase64(), ssid.toUtf8().toBase64()})
        EXPECT_FALSE(all.contains(secret)) << secret.constData();
}

TEST_F(BindLogic, FailedOrOverlongRequestsReportNoCode) {
    sim_->AddFault({{"path", "v2/qrcode/get_bindkey"}, {"kind", "code"}, {"code", "20105"}, {"times", 1}});
    const QString first = GetKey();
    EXPECT_TRUE(first.isEmpty());
    ASSERT_TRUE(page.Last("qr"));
    EXPECT_FALSE(page.Last("qr")->result);
    EXPECT_TRUE(page.Last("qr")->image.isNull());
    EXPECT_FALSE(logic->QRCodeExpiryTimer().isActive());

    const QString key = GetKey();
    ASSERT_FALSE(key.isEmpty());
    // a network failure keeps the key that is held
    sim_->AddFault({{"path", "v2/qrcode/get_bindkey"}, {"kind", "status"}, {"status", 503}, {"times", 1}});
    GetKey();
    EXPECT_FALSE(page.Last("qr")->result);
    EXPECT_EQ(logic->BindKey(), key);

    // too long for a camera: refused at once, nothing sent
    const int sent = sim_->RequestsTo("v2/qrcode/get_bindkey").size();
    page.reports.clear();
    logic->SendGetBindkeyWithTimestamp("Home", QString(65, 'p'));
    ASSERT_EQ(page.Count("qr"), 1);
    EXPECT_FALSE(page.reports[0].result);
    ExpectNothingInFlight();
    EXPECT_EQ(sim_->RequestsTo("v2/qrcode/get_bindkey").size(), sent);
}

// A bind key that makes the QR text longer than a QR code holds (as a run of invalid UTF-8
// does: each byte becomes a three-byte replacement character) is reported as no code, never as
// a code with an empty picture; the key held before stays and no expiry is timed.
TEST(BindLogicReplies, ABindKeyNoQRCodeHoldsIsReportedAsNoCode) {
    omdtest::FakeMainWindow window;
    RecordingPage page;
    window.Add<IUIBindDevice>(&page);
    CLogicBindDevice logic;
    auto reply = [&](const QByteArray& bindkey) {
        page.reports.clear();
        cJSON* root = cJSON_CreateObject();
        cJSON_AddStringToObject(root, "code", "20000");
        cJSON* data = cJSON_AddObjectToObject(root, "data");
        cJSON_AddStringToObject(data, "bindkey", bindkey.constData());
        logic.DealHttpReplayJson(QString(), DEF_VQHTTP_REQUEST_URL_vq_binddevice_GetBindkey, root,
                                 STRU_HTTP_REQUEST_PARAM(QStringLiteral("Home"), QStringLiteral("secret12")));
        cJSON_Delete(root);
        return page.Count("qr") == 1 ? *page.Last("qr") : Report{"none", -1, QString(), QImage()};
    };
    const struct {
        const char* what;
        QByteArray bindkey;
    } cases[] = {
        {"invalid UTF-8", QByteArray(780, '\xff')},
        {"plain text", QByteArray(2400, 'k')},
    };
    for (const auto& c : cases) {
        const Report r = reply(c.bindkey);
        EXPECT_EQ(r.what.toStdString(), "qr") << c.what;
        EXPECT_FALSE(r.result) << c.what;
        EXPECT_TRUE(r.image.isNull()) << c.what;
        EXPECT_TRUE(logic.BindKey().isEmpty()) << c.what;
        EXPECT_FALSE(logic.QRCodeExpiryTimer().isActive()) << c.what;
    }
    // a long key that still fits is shown; a later one that does not fit leaves it held
    const QByteArray held(2200, 'k');
    const Report fits = reply(held);
    EXPECT_TRUE(fits.result);
    EXPECT_FALSE(fits.image.isNull());
    EXPECT_TRUE(logic.QRCodeExpiryTimer().isActive());
    EXPECT_FALSE(reply(QByteArray(780, '\xff')).result);
    EXPECT_EQ(logic.BindKey(), QString::fromLatin1(held));
}

TEST_F(BindLogic, PollTimingWithTheInjectedClock) {
    ASSERT_FALSE(GetKey().isEmpty());
    logic->StartCheckBindkey();
    EXPECT_FALSE(logic->QRCodeExpiryTimer().isActive());
    EXPECT_EQ(logic->CheckStartTime(), g_base);
    // waiting, check_after 5 (the cloud's default)
    ASSERT_TRUE(WaitFor([&] { return logic->PollTimer().isActive(); }, 10000));
    EXPECT_EQ(logic->PollTimer().interval(), 5000);
    EXPECT_EQ(Checks(), 1);
    // check_after 7
    Key({{"checkAfter", 7}});
    g_offset = 5;
    FirePoll();
    EXPECT_FALSE(logic->PollTimer().isActive());  // at most one check outstanding
    ASSERT_TRUE(WaitFor([&] { return logic->PollTimer().isActive(); }, 10000));
    EXPECT_EQ(logic->PollTimer().interval(), 7000);
    // no check_after: 5 s
    Key({{"checkAfter", -1}});
    g_offset = 12;
    FirePoll();
    ASSERT_TRUE(WaitFor([&] { return logic->PollTimer().isActive(); }, 10000));
    EXPECT_EQ(logic->PollTimer().interval(), 5000);
    // a check due 99 s after the start is sent ...
    g_offset = 99;
    FirePoll();
    ASSERT_TRUE(WaitFor([&] { return logic->PollTimer().isActive(); }, 10000));
    EXPECT_EQ(Checks(), 4);
    EXPECT_EQ(page.Count("check"), 0);
    // ... one due at 100 s ends polling with a failure, without a request
    g_offset = 100;
    FirePoll();
    ASSERT_EQ(page.Count("check"), 1);
    EXPECT_EQ(page.Last("check")->result, IUIBindDevice::BindFailed);
    EXPECT_TRUE(page.Last("check")->uid.isEmpty());
    ExpectNothingInFlight();
    EXPECT_EQ(Checks(), 4);
    EXPECT_FALSE(logic->PollTimer().isActive());

    // a new window starts at the next StartCheckBindkey
    logic->StartCheckBindkey();
    ASSERT_TRUE(WaitFor([&] { return Checks() == 5; }, 10000));
}

TEST_F(BindLogic, ResultsOfTheChecks) {
    const struct {
        QJsonObject control;
        int result;
        QString uid;
    } cases[] = {
        {{{"action", "bind"}, {"uid", "DEMO-TNP-000010-NEWCM"}}, IUIBindDevice::BindOk, "DEMO-TNP-000010-NEWCM"},
        {{{"action", "fail"}}, IUIBindDevice::BindFailed, ""},
        {{{"action", "other"}, {"ret", 3}}, IUIBindDevice::BindOtherFailure, ""},
        {{{"action", "expire"}}, IUIBindDevice::BindFailed, ""},  // code "20270": at once
    };
    for (const auto& c : cases) {
        page.reports.clear();
        ASSERT_FALSE(GetKey().isEmpty());
        Key(c.control);
        logic->StartCheckBindkey();
        ASSERT_TRUE(WaitFor([&] { return page.Count("check") == 1; }, 10000));
        EXPECT_EQ(page.Last("check")->result, c.result);
        EXPECT_EQ(page.Last("check")->uid, c.uid);
        EXPECT_FALSE(logic->PollTimer().isActive());
        EXPECT_FALSE(logic->BindKey().isEmpty());  // ending polling only reports
        logic->StopBind();
    }
}

TEST_F(BindLogic, FailedChecksAreTriedAgainAfterFiveSeconds) {
    ASSERT_FALSE(GetKey().isEmpty());
    const char* kinds[] = {"status", "nonjson", "nocode"};
    for (const char* kind : kinds) {
        sim_->AddFault({{"path", "v2/qrcode/check_bindkey"}, {"kind", kind}, {"status", 503}, {"times", 1}});
        logic->StartCheckBindkey();
        ASSERT_TRUE(WaitFor([&] { return logic->PollTimer().isActive(); }, 10000)) << kind;
        EXPECT_EQ(logic->PollTimer().interval(), 5000) << kind;
        logic->StopCheckBindkey();
    }
    sim_->AddFault({{"path", "v2/qrcode/check_bindkey"}, {"kind", "code"}, {"code", "20105"}, {"times", 1}});
    logic->StartCheckBindkey();
    ASSERT_TRUE(WaitFor([&] { return logic->PollTimer().isActive(); }, 10000));
    EXPECT_EQ(page.Count("check"), 0);
}

TEST_F(BindLogic, RepliesForAnOlderKeyOrAfterStoppingAreIgnored) {
    // a check of key A is in flight when key B arrives
    ASSERT_FALSE(GetKey().isEmpty());
    const QString a = logic->BindKey();
    Key({{"action", "bind"}, {"uid", "DEMO-TNP-000010-NEWCM"}});
    sim_->AddFault({{"path", "v2/qrcode/check_bindkey"}, {"kind", "delay"}, {"delayMs", 600}, {"times", 1}});
    logic->StartCheckBindkey();
    const QString b = GetKey();
    ASSERT_NE(a, b);
    ASSERT_TRUE(WaitFor([&] { return Key({{"bindkey", a}}).value("checks").toInt() == 1; }, 10000));
    ASSERT_TRUE(AnsweredRepliesTakenIn());
    EXPECT_EQ(page.Count("check"), 0);
    EXPECT_FALSE(logic->PollTimer().isActive());

    // the wizard stops while a check is in flight: its reply does nothing
    logic->StartCheckBindkey();
    sim_->AddFault({{"path", "v2/qrcode/check_bindkey"}, {"kind", "delay"}, {"delayMs", 600}, {"times", 1}});
    g_offset = 1;
    FirePoll();
    omdtest::Settle();  // the check leaves
    logic->StopBind();
    EXPECT_TRUE(logic->BindKey().isEmpty());
    ASSERT_TRUE(WaitFor([&] { return Checks() >= 2; }, 10000));
    ASSERT_TRUE(AnsweredRepliesTakenIn());
    EXPECT_EQ(page.Count("check"), 0);
    EXPECT_FALSE(logic->PollTimer().isActive());

    // StopCheckBindkey with a check in flight: "not yet" schedules nothing, "bound" still reports
    ASSERT_FALSE(GetKey().isEmpty());
    sim_->AddFault({{"path", "v2/qrcode/check_bindkey"}, {"kind", "delay"}, {"delayMs", 400}, {"times", 2}});
    logic->StartCheckBindkey();
    omdtest::Settle();  // the check leaves
    logic->StopCheckBindkey();
    ASSERT_TRUE(WaitFor([&] { return Checks() == 1; }, 10000));
    ASSERT_TRUE(AnsweredRepliesTakenIn());
    EXPECT_FALSE(logic->PollTimer().isActive());
    EXPECT_EQ(page.Count("check"), 0);
    Key({{"action", "bind"}, {"uid", "DEMO-TNP-000010-NEWCM"}});
    logic->StartCheckBindkey();
    omdtest::Settle();  // the check leaves
    logic->StopCheckBindkey();
    ASSERT_TRUE(WaitFor([&] { return page.Count("check") == 1; }, 10000));
    EXPECT_EQ(page.Last("check")->result, IUIBindDevice::BindOk);

    // no key held: nothing sent, nothing reported
    logic->StopBind();
    const int checks = sim_->RequestsTo("v2/qrcode/check_bindkey").size();
    logic->StartCheckBindkey();
    ExpectNothingInFlight();
    EXPECT_EQ(sim_->RequestsTo("v2/qrcode/check_bindkey").size(), checks);
    EXPECT_EQ(page.Count("check"), 1);
}

TEST_F(BindLogic, ExpiryIsToldAtEveryTimeout) {
    ASSERT_FALSE(GetKey().isEmpty());
    QMetaObject::invokeMethod(logic.get(), "slot_timerQRCodeExpire");
    QMetaObject::invokeMethod(logic.get(), "slot_timerQRCodeExpire");
    EXPECT_EQ(page.Count("expired"), 2);
    EXPECT_TRUE(logic->QRCodeExpiryTimer().isActive());
    logic->StartCheckBindkey();  // polling stops the expiry
    EXPECT_FALSE(logic->QRCodeExpiryTimer().isActive());
}

TEST_F(BindLogic, RenameSignsTheUtf8NameAndReportsTheCode) {
    // the demo account's front door camera
    logic->SendEditDeviceName("DEMO-TNP-000001-ABCDE", QString::fromUtf8("Caf\xc3\xa9 door/1"));
    ASSERT_TRUE(WaitFor([&] { return page.Count("edit") == 1; }, 10000));
    EXPECT_TRUE(page.Last("edit")->result);
    const QJsonArray requests = sim_->RequestsTo("v2/devices/edit");
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].toObject().value("verdict").toString(), "ok");
    EXPECT_TRUE(requests[0].toObject().value("query").toString().contains("&name=Caf%C3%A9%20door%2F1&message=&hmac="))
        << requests[0].toObject().value("query").toString().toStdString();

    logic->SendEditDeviceName("NOT-ON-THE-ACCOUNT", "Name");
    ASSERT_TRUE(WaitFor([&] { return page.Count("edit") == 2; }, 10000));
    EXPECT_FALSE(page.Last("edit")->result) << QJsonDocument(sim_->RequestsTo("v2/devices/edit")).toJson().toStdString();
    sim_->AddFault({{"path", "v2/devices/edit"}, {"kind", "status"}, {"status", 503}, {"times", 1}});
    logic->SendEditDeviceName("DEMO-TNP-000001-ABCDE", "Door");
    ASSERT_TRUE(WaitFor([&] { return page.Count("edit") == 3; }, 10000));
    EXPECT_FALSE(page.Last("edit")->result);
}

// Replies the simulator never gives, handed straight to the reply parser.
TEST_F(BindLogic, OddRepliesOfTheCheck) {
    ASSERT_FALSE(GetKey().isEmpty());
    const QString key = logic->BindKey();
    const struct {
        const char* reply;
        int interval;  // the next check, 0 none
        int result;    // reported result, -1 none
    } cases[] = {
        {R"({"code":"20000"})", 5000, -1},
        {R"({"code":"20000","data":[]})", 5000, -1},
        {R"({"code":"20000","data":{}})", 5000, -1},
        {R"({"code":"20000","data":{"ret":"0"}})", 5000, -1},
        {R"({"code":"20000","data":{"ret":0,"check_after":"9"}})", 5000, -1},
        {R"({"code":"20000","data":{"ret":0,"check_after":0}})", 1000, -1},   // at least a second
        {R"({"code":"20000","data":{"ret":0,"check_after":-4}})", 1000, -1},
        {R"({"code":"20000","data":{"ret":0,"check_after":1e9}})", 100000, -1},
        {R"({"code":"20000","data":{"ret":1}})", 0, IUIBindDevice::BindOk},  // no uid: empty
        {R"({"code":"20000","data":{"ret":-2}})", 0, IUIBindDevice::BindFailed},
        {R"({"code":"20000","data":{"ret":5}})", 0, IUIBindDevice::BindOtherFailure},
        {R"({"code":20270})", 5000, -1},  // a number is not the code text
        {R"({"code":"20270"})", 0, IUIBindDevice::BindFailed},
    };
    for (const auto& c : cases) {
        logic->StartCheckBindkey();  // polling runs (the request it sends is left unanswered)
        page.reports.clear();
        cJSON* root = cJSON_Parse(c.reply);
        ASSERT_NE(root, nullptr);
        logic->DealHttpReplayJson(QString(), DEF_VQHTTP_REQUEST_URL_vq_binddevice_CheckBindkey, root,
                                  STRU_HTTP_REQUEST_PARAM(key));
        cJSON_Delete(root);
        EXPECT_EQ(logic->PollTimer().isActive() ? logic->PollTimer().interval() : 0, c.interval) << c.reply;
        EXPECT_EQ(page.Count("check") ? page.Last("check")->result : -1, c.result) << c.reply;
        if (c.result == IUIBindDevice::BindOk) {
            EXPECT_TRUE(page.Last("check")->uid.isEmpty());
        }
        logic->StopCheckBindkey();
    }
}

}  // namespace
