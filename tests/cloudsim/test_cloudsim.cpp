// The simulator checked on its own, with requests built here by hand.
#include "tests/support/CloudSimSuite.h"
#include "tests/support/HlsFixtures.h"
#include "tests/support/WaitFor.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <thread>

namespace {

// The local midnight that begins the day of a time (seconds since 1970).
qint64 LocalMidnight(qint64 seconds) {
    // Takes the calendar date of the time in the local time zone and pairs it with 00:00, so the
    // result is never later than the input and is at most one day earlier. Both demo-data tests
    // compare the simulator's day boundary with this one.
    return QDateTime(QDateTime::fromSecsSinceEpoch(seconds).date(), QTime(0, 0)).toSecsSinceEpoch();
}

const char kToken[] = "demoToken0123456789abcdef";
const char kSecret[] = "demoSecret0123456789abcdef";

// EVP_EncodeBlock writes 4 characters for every 3 input bytes plus a terminating NUL, hence the
// extra byte. For a 20-byte SHA-1 digest the buffer is 4*7+1 = 29 and the result is 28 characters.
// The resize to the returned count drops the NUL.
std::string Base64(const unsigned char* data, size_t length) {
    std::string out(4 * ((length + 2) / 3) + 1, '\0');
    int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(&out[0]), data, static_cast<int>(length));
    out.resize(n);
    return out;
}

// Returns the digest as Base64 text, not raw bytes, because the simulator's signatures and
// password digests are compared as text.
std::string Hmac(const EVP_MD* md, const std::string& key, const std::string& message) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    HMAC(md, key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(message.data()),
         message.size(), digest, &length);
    return Base64(digest, length);
}

// Keeps letters, digits and "-._~" and writes every other byte as "%" with two uppercase hex
// digits. For example "@" (0x40) becomes "%40" and "#" (0x23) becomes "%23". Base64's "+", "/" and
// "=" are always escaped, which is what the bad-encoding cases rely on.
std::string Encode(const std::string& text) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if (isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += digits[c >> 4];
            out += digits[c & 15];
        }
    }
    return out;
}

// The key is token, "&", secret and the message is the query without its hmac item, in the order
// it is sent. Passing a different secret gives a well-formed but wrong signature.
std::string SignedDeviceList(const std::string& secret = kSecret) {
    std::string sig = Hmac(EVP_sha1(), std::string(kToken) + "&" + secret, "seq=1&userid=1234");
    return "/v4/devices/list?seq=1&userid=1234&hmac=" + Encode(sig);
}

// An empty password is sent as an empty password item rather than the digest of an empty string.
// That empty item is the input the 20260 case needs.
std::string LoginTarget(const std::string& email, const std::string& password) {
    std::string digest =
        password.empty() ? "" : Hmac(EVP_sha256(), "Wq7Tz0pRm3Lk8Vx2$Hn5Gb9Fd4Cs6Ja1", password);
    return "/v4/users/login?seq=1&account=&email=" + Encode(email) + "&mobile=&password=" + Encode(digest) +
           "&dev_id=&dev_name=windows&dev_type=6.1&dev_os_version=Debian";
}

// Talks to the shared simulator sim_ of the suite, so every test here sees the state earlier
// requests and faults left in it.
class CloudSimTest : public CloudSimSuite {
protected:

    // Sends a GET with the client's headers; status 0 when no reply came.
    static int Get(const std::string& target, QJsonObject* json = nullptr, std::string* body = nullptr) {
        httplib::Client client("127.0.0.1", sim_->Port());
        client.set_read_timeout(30);  // a limit for a hung simulator
        httplib::Headers headers = {{"x-ombra-appVersion", "windows;6;1"},
                                    {"User-Agent", "OMDeskClient/1.0.1.1_202210121408 (Windows 6.1)"}};
        auto result = client.Get(target.c_str(), headers);
        if (!result) return 0;
        if (json) *json = QJsonDocument::fromJson(QByteArray::fromStdString(result->body)).object();
        if (body) *body = result->body;
        return result->status;
    }
    // Reads the verdict of the newest entry in the simulator's request log, or an empty string
    // when the log is empty. Each check that uses it must therefore come right after the request
    // it judges.
    static QString LastVerdict() {
        QJsonArray log = sim_->Requests();
        return log.isEmpty() ? QString() : log.last().toObject().value("verdict").toString();
    }

};


// Uses the session the suite starts with, signed with kToken and kSecret. The exact count and the
// positions 4 and 5 tie this test to the order of the default data set.
TEST_F(CloudSimTest, SignedDeviceListIsCheckedAndAnswered) {
    QJsonObject reply;
    ASSERT_EQ(Get(SignedDeviceList(), &reply), 200);
    EXPECT_EQ(reply.value("code").toString(), "20000");
    QJsonArray devices = reply.value("data").toArray();
    ASSERT_EQ(devices.size(), 9);
    QJsonObject first = devices.first().toObject();
    EXPECT_EQ(first.value("uid").toString(), "DEMO-TNP-000001-ABCDE");
    EXPECT_EQ(first.value("did").toString(), "DEMO-TNP-000001-ABCDE");
    // The password is checked only for its length, 32 characters, not for a value.
    EXPECT_EQ(first.value("password").toString().size(), 32);
    EXPECT_TRUE(devices.at(4).toObject().value("hasPincode").toBool());
    EXPECT_EQ(devices.at(5).toObject().value("category").toInt(), 1);
    EXPECT_EQ(devices.at(5).toObject().value("accessRight").toInt(), 2);

    // The log entry records the string the simulator signed over and the result of its header
    // check, which come from the headers Get adds.
    QJsonObject entry = sim_->Requests().last().toObject();
    EXPECT_EQ(entry.value("verdict").toString(), "ok");
    // Shows that the simulator signs over the query without the hmac item, the same string
    // SignedDeviceList signs.
    EXPECT_EQ(entry.value("signed").toString(), "seq=1&userid=1234");
    EXPECT_EQ(entry.value("headerCheck").toString(), "ok");
}

// Each case pairs a malformed request with the HTTP status, body code and logged verdict expected.
// Signature and user faults keep status 200 and only change the code, while shape faults give 400.
TEST_F(CloudSimTest, BadRequestsAreRefusedAsTheCloudWould) {
    struct Case {
        std::string target;
        int status;
        const char* code;
        const char* verdict;
    };
    std::string good = Hmac(EVP_sha1(), std::string(kToken) + "&" + kSecret, "seq=1&userid=1234");
    // A 20-byte digest always encodes to 28 characters ending in one "=", so this target always
    // carries an unescaped character.
    std::string rawPlus = good;  // the signature with its "+", "/" and "=" left as they are
    // Swapping seq and userid keeps the same items but still fails as bad-query, so the item order
    // is part of what is checked. A missing hmac fails the same way.
    const Case cases[] = {
        {SignedDeviceList("wrongSecret"), 200, "20202", "bad-signature"},
        {"/v4/devices/list?seq=1&userid=1234&hmac=" + rawPlus, 200, "20202", "bad-encoding"},
        {"/v4/devices/list?userid=1234&seq=1&hmac=" + Encode(good), 400, "40000", "bad-query"},
        {"/v4/devices/list?seq=1&userid=1234", 400, "40000", "bad-query"},
        {"/v4/devices/list?seq=1&userid=99&hmac=" + Encode(good), 200, "20202", "unknown-user"},
        {"/v9/nothing", 404, "40400", "unknown-route"},
        // an item the route wants percent-encoded, sent with its "=" as it is
        {"/v4/devices/pincode?seq=1&userid=1234&uid=u&pincode=abc=&hmac=" + Encode(good), 400, "40000",
         "bad-encoding"},
    };
    // The target is streamed with each failure so the failing case can be told apart.
    for (const Case& c : cases) {
        QJsonObject reply;
        EXPECT_EQ(Get(c.target, &reply), c.status) << c.target;
        EXPECT_EQ(reply.value("code").toString().toStdString(), c.code) << c.target;
        EXPECT_EQ(LastVerdict().toStdString(), c.verdict) << c.target;
    }
}

// Every answer has status 200, and only the code tells a wrong password, an unknown account, an
// empty email and an empty password apart.
TEST_F(CloudSimTest, SignInAnswersTheCodesOfEachCase) {
    struct Case {
        std::string email, password;
        const char* code;
    };
    const Case cases[] = {{"demo@example.com", "Demo#2024", "20000"},
                          {"demo@example.com", "wrong", "20261"},
                          {"nobody@example.com", "Demo#2024", "20253"},
                          {"", "Demo#2024", "20250"},
                          {"demo@example.com", "", "20260"}};
    for (const Case& c : cases) {
        QJsonObject reply;
        EXPECT_EQ(Get(LoginTarget(c.email, c.password), &reply), 200);
        EXPECT_EQ(reply.value("code").toString().toStdString(), c.code) << c.email << " " << c.password;
    }
    // The loop's last reply came from the empty-password case, so a good sign-in is sent again to
    // read the session data.
    QJsonObject reply;
    Get(LoginTarget("demo@example.com", "Demo#2024"), &reply);
    QJsonObject data = reply.value("data").toObject();
    EXPECT_EQ(data.value("userid").toDouble(), 1234);
    // Signing in with the demo account hands back the same token and secret SignedDeviceList signs
    // with, so later tests in the suite can keep using them.
    EXPECT_EQ(data.value("token").toString(), kToken);
    EXPECT_EQ(data.value("token_secret").toString(), kSecret);
}

// Builds the login query by hand so that one item at a time can be wrong while the rest match the
// good request in the first case.
TEST_F(CloudSimTest, SignInRefusesWrongFixedValuesAndAPasswordThatIsNoDigest) {
    // Percent-encoded once, as LoginTarget does. The "bad-digest" case instead sends the plain
    // password encoded, "Demo#2024" as "Demo%232024".
    const std::string digest = Encode(Hmac(EVP_sha256(), "Wq7Tz0pRm3Lk8Vx2$Hn5Gb9Fd4Cs6Ja1", "Demo#2024"));
    const std::string tail = "&dev_id=&dev_name=windows&dev_type=6.1&dev_os_version=Debian";
    auto target = [&](const std::string& seq, const std::string& account, const std::string& email,
                      const std::string& mobile, const std::string& password, const std::string& rest) {
        return "/v4/users/login?seq=" + seq + "&account=" + account + "&email=" + email + "&mobile=" + mobile +
               "&password=" + password + rest;
    };
    struct Case {
        std::string target;
        int status;
        const char* verdict;
    };
    // seq must be 1, account and mobile must be empty, email must look like the demo address, and
    // dev_name must match the fixed value. Changing any one of these gives bad-values.
    const Case cases[] = {
        {target("1", "", "demo%40example.com", "", digest, tail), 200, "ok"},
        {target("2", "", "demo%40example.com", "", digest, tail), 400, "bad-values"},
        {target("1", "demo", "demo%40example.com", "", digest, tail), 400, "bad-values"},
        {target("1", "", "demo%40example.com", "123", digest, tail), 400, "bad-values"},
        {target("1", "", "demo", "", digest, tail), 400, "bad-values"},
        {target("1", "", "demo%40example.com", "", digest,
                "&dev_id=&dev_name=linux&dev_type=6.1&dev_os_version=Debian"), 400, "bad-values"},
        {target("1", "", "demo%40example.com", "", "Demo%232024", tail), 400, "bad-digest"},
        // an empty item sent as a bare name
        {target("1", "", "demo%40example.com", "", digest,
                "&dev_id&dev_name=windows&dev_type=6.1&dev_os_version=Debian"), 400, "bad-query"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Get(c.target), c.status) << c.target;
        EXPECT_EQ(LastVerdict().toStdString(), c.verdict) << c.target;
    }
}

// ExpireSession returns true for a known user id. After it, the old signature is refused with
// 20202 even though it is still correctly computed.
TEST_F(CloudSimTest, ExpiredSessionAnswers20202UntilTheNextSignIn) {
    ASSERT_TRUE(sim_->ExpireSession(1234));
    QJsonObject reply;
    Get(SignedDeviceList(), &reply);
    EXPECT_EQ(reply.value("code").toString(), "20202");
    EXPECT_EQ(LastVerdict(), "expired-session");

    // A sign-in after the expiry issues a new token and secret, and the next request must be
    // signed with those rather than kToken and kSecret.
    Get(LoginTarget("demo@example.com", "Demo#2024"), &reply);
    QJsonObject data = reply.value("data").toObject();
    std::string token = data.value("token").toString().toStdString();
    std::string secret = data.value("token_secret").toString().toStdString();
    EXPECT_NE(token, kToken);  // a fresh session
    std::string sig = Hmac(EVP_sha1(), token + "&" + secret, "seq=1&userid=1234");
    Get("/v4/devices/list?seq=1&userid=1234&hmac=" + Encode(sig), &reply);
    EXPECT_EQ(reply.value("code").toString(), "20000");
}

TEST_F(CloudSimTest, FaultsHitTheGivenNumberOfRequestsThenStop) {
    // A positive return means the fault was accepted, and a negative one means it was refused, as
    // the throttle case without a rate shows. times 2 limits it to the next two matching requests.
    ASSERT_GT(sim_->AddFault({{"path", "v4/devices/list"}, {"kind", "code"}, {"code", "20202"}, {"times", 2}}), 0);
    QJsonObject reply;
    // Both faulted replies carry the forced code, and the third request gets the normal 20000, so
    // the count runs out exactly after two.
    for (int i = 0; i < 2; ++i) {
        Get(SignedDeviceList(), &reply);
        EXPECT_EQ(reply.value("code").toString(), "20202");
    }
    Get(SignedDeviceList(), &reply);
    EXPECT_EQ(reply.value("code").toString(), "20000");

    // A numeric code stays numeric; skip lets requests through first.
    sim_->AddFault({{"path", "v4/devices/list"}, {"kind", "code"}, {"code", -13}, {"skip", 1}, {"times", 1}});
    Get(SignedDeviceList(), &reply);
    EXPECT_EQ(reply.value("code").toString(), "20000");
    Get(SignedDeviceList(), &reply);
    EXPECT_EQ(reply.value("code").toInt(), -13);
}

TEST_F(CloudSimTest, FaultKindsShapeTheReply) {
    std::string body;
    QJsonObject reply;
    // "nonjson" keeps status 200 but sends a body that does not parse, so fromJson gives a null
    // document.
    sim_->AddFault({{"path", "v4/devices/list"}, {"kind", "nonjson"}, {"times", 1}});
    EXPECT_EQ(Get(SignedDeviceList(), nullptr, &body), 200);
    EXPECT_TRUE(QJsonDocument::fromJson(QByteArray::fromStdString(body)).isNull());

    sim_->AddFault({{"path", "v4/devices/list"}, {"kind", "nocode"}, {"times", 1}});
    Get(SignedDeviceList(), &reply);
    EXPECT_FALSE(reply.contains("code"));

    sim_->AddFault({{"path", "v4/devices/list"}, {"kind", "status"}, {"status", 503}, {"times", 1}});
    EXPECT_EQ(Get(SignedDeviceList()), 503);

    // "close" drops the connection without a reply, so Get returns its status 0.
    sim_->AddFault({{"path", "v4/devices/list"}, {"kind", "close"}, {"times", 1}});
    EXPECT_EQ(Get(SignedDeviceList()), 0);

    // The path "*" matches any route. The delay still lets the normal answer through and marks the
    // log entry with fault "delay".
    sim_->AddFault({{"path", "*"}, {"kind", "delay"}, {"delayMs", 300}, {"times", 1}});
    auto start = std::chrono::steady_clock::now();
    Get(SignedDeviceList(), &reply);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));
    EXPECT_EQ(reply.value("code").toString(), "20000");
    EXPECT_EQ(sim_->Requests().last().toObject().value("fault").toString(), "delay");

    // throttle: the whole reply, no faster than the rate
    EXPECT_LT(sim_->AddFault({{"path", "*"}, {"kind", "throttle"}, {"times", 1}}), 0);  // no rate
    const int rate = 4000;
    sim_->AddFault({{"path", "v4/devices/list"}, {"kind", "throttle"}, {"bytesPerSecond", rate}, {"times", 1}});
    start = std::chrono::steady_clock::now();
    EXPECT_EQ(Get(SignedDeviceList(), &reply, &body), 200);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(body.size() * 1000 / rate));
    EXPECT_GT(body.size(), 1000u);
    EXPECT_EQ(reply.value("code").toString(), "20000");
}

// The partner routes answer with integer codes and put the data under result.list. A wrong token
// and a wrong client id are told apart as -13 and -2.
TEST_F(CloudSimTest, PartnerCloudChecksTokenAndClient) {
    const std::string base = "/partner/openapp/user/device_list";
    QJsonObject reply;
    Get(base + "?accessToken=partnerDemoAccessToken01&clientId=1000000000000000001", &reply);
    EXPECT_EQ(reply.value("code").toInt(-1), 0);
    QJsonArray list = reply.value("result").toObject().value("list").toArray();
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list.first().toObject().value("did").toString(), "nimbo.OMBRDEMO000000000006");

    Get(base + "?accessToken=other&clientId=1000000000000000001", &reply);
    EXPECT_EQ(reply.value("code").toInt(), -13);
    Get(base + "?accessToken=partnerDemoAccessToken01&clientId=42", &reply);
    EXPECT_EQ(reply.value("code").toInt(), -2);
    // Expiring the partner session turns the right token into the wrong-token answer, -13.
    ASSERT_TRUE(sim_->ExpirePartnerSession("partnerDemoAccessToken01"));
    Get(base + "?accessToken=partnerDemoAccessToken01&clientId=1000000000000000001", &reply);
    EXPECT_EQ(reply.value("code").toInt(), -13);
}

// Starts its own simulator instead of the shared one, since TLS is a start option. The client
// trusts only the certificate the simulator wrote, so verification passes only for that chain.
TEST(CloudSimTls, ServesHttpsWithItsOwnCertificate) {
    CloudSimProcess::Options options;
    options.tls = true;
    CloudSimProcess sim(options);
    std::string error;
    ASSERT_TRUE(sim.Start(&error)) << error;
    httplib::SSLClient client("127.0.0.1", sim.Port());
    client.set_ca_cert_path(sim.CertificatePath().toStdString().c_str());
    client.enable_server_certificate_verification(true);
    auto result = client.Get(SignedDeviceList().c_str());
    ASSERT_TRUE(result);
    EXPECT_EQ(QJsonDocument::fromJson(QByteArray::fromStdString(result->body)).object().value("code").toString(),
              "20000");
}

}  // namespace

// The HLS media routes: files from the fixture folder, 404s, and the two stalls,
// which the server lets go when it stops.
TEST(CloudSimHls, ServesMediaFilesAndStallsOnDemand) {
    // An empty path means the fixtures were not found, and everything below depends on them.
    const std::string dir = HlsFixtureDir();
    ASSERT_FALSE(dir.empty());
    CloudSimProcess::Options options;
    options.extraArgs = {"--hls-dir", dir};
    CloudSimProcess sim(options);
    ASSERT_TRUE(sim.Start());
    httplib::Client client("127.0.0.1", sim.Port());
    client.set_read_timeout(30);  // a limit for a hung simulator

    // The segment file is read from disk so the served bytes and the stalls can be compared with
    // its exact size.
    std::ifstream in(dir + "/main/seg1.ts", std::ios::binary);
    std::string segment((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(segment.size(), 1000u);

    auto playlist = client.Get("/hls/restart/index.m3u8");
    ASSERT_TRUE(playlist);
    EXPECT_EQ(200, playlist->status);
    EXPECT_EQ("application/vnd.apple.mpegurl", playlist->get_header_value("Content-Type"));
    EXPECT_NE(std::string::npos, playlist->body.find("#EXT-X-DISCONTINUITY"));
    // The restart playlist's durations add up to 12 seconds, within 0.01.
    EXPECT_NEAR(12.0, HlsPlaylistSeconds(dir, "restart"), 0.01);
    auto file = client.Get("/hls/main/seg1.ts");
    ASSERT_TRUE(file);
    EXPECT_TRUE(file->body == segment);
    // A path with "..", which would resolve to an existing file, gets 404 just like a missing
    // folder or segment.
    for (const char* missing : {"/hls/missing/index.m3u8", "/hls/main/../main/seg1.ts", "/hls/main/no-such-segment.ts"}) {
        auto reply = client.Get(missing);
        ASSERT_TRUE(reply) << missing;
        EXPECT_EQ(404, reply->status) << missing;
    }

    // Half the body arrives, then nothing; the head never comes. The clients would wait far
    // longer than the test (their read time-outs only end a hung server): the server lets them
    // go when it stops, and a client that stays on a stalled request does not keep it from
    // stopping.
    const int port = sim.Port();
    // The flags start true so that they turn false only if each client thread really ends without
    // a full reply.
    std::atomic<size_t> received{0};
    std::atomic<bool> bodyComplete{true}, headAnswered{true};
    // The body stall sends the head and half the segment, then nothing. The receiver counts every
    // chunk, so the test can check exactly how much arrived.
    std::thread bodyClient([&] {
        httplib::Client stalled("127.0.0.1", port);
        stalled.set_read_timeout(120);
        auto body = stalled.Get("/hls-stall/body/main/seg1.ts", [&](const char*, size_t n) {
            received += n;
            return true;
        });
        bodyComplete = body && body->status == 200 && received == segment.size();
    });
    // The head stall never sends a status line, so this Get can only end when the connection
    // closes.
    std::thread headClient([&] {
        httplib::Client stalled("127.0.0.1", port);
        stalled.set_read_timeout(120);
        headAnswered = bool(stalled.Get("/hls-stall/head/main/seg1.ts"));
    });
    // Waits until half the body has arrived and the head request is logged, so Stop runs while
    // both requests are really stalled.
    EXPECT_TRUE(omdtest::PollUntil([&] { return received >= segment.size() / 2; }));
    EXPECT_TRUE(omdtest::PollUntil([&] { return sim.RequestsTo("hls-stall/head/main/seg1.ts").size() == 1; }));
    // Stop returns true only when the stop it asked for ended the process. Both clients must then
    // see their connections closed well before their 120-second read time-outs.
    EXPECT_TRUE(sim.Stop()) << "ended by itself";
    bodyClient.join();
    headClient.join();
    EXPECT_FALSE(bodyComplete);
    // Exactly half arrived, so the stall cut the body at its midpoint and sent nothing after it.
    EXPECT_EQ(segment.size() / 2, received);
    EXPECT_FALSE(headAnswered);
}

namespace {

// Runs a shell command line; true when it exits 0.
bool Shell(const QString& line) { return std::system(line.toLocal8Bit().constData()) == 0; }

// Returns an empty string when the file cannot be opened, which std::atoi turns into 0.
std::string ReadText(const QString& path) {
    std::ifstream in(path.toStdString(), std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

// The demo's set-up: HTTPS on a second port beside plain HTTP, with a certificate of the caller's
// authority, and the update offer signed with the caller's key, its installer on the HTTPS port.
TEST(CloudSimDemoKeys, ServesHttpsBesideHttpWithTheCallersAuthorityAndKey) {
    // The temporary folder holds the authority, the keys and the port file, and removes them when
    // the test ends.
    QTemporaryDir dir;
    const QString d = dir.path();
    // Makes a self-signed P-256 authority valid for two days, whose key the simulator uses to
    // issue its HTTPS certificate. Paths are single-quoted for the shell.
    ASSERT_TRUE(Shell("openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 "
                      "-subj '/CN=test authority' -addext basicConstraints=critical,CA:TRUE "
                      "-addext keyUsage=critical,keyCertSign,cRLSign -keyout '" + d + "/ca.key' -out '" + d +
                      "/ca.pem' 2>/dev/null"));
    // The DER form of an Ed25519 public key ends in the 32 raw key bytes, so taking the last 32
    // and Base64-encoding them without line breaks gives the text the simulator reports as
    // publicKey.
    ASSERT_TRUE(Shell("openssl genpkey -algorithm ed25519 -out '" + d + "/update.key' && openssl pkey -in '" + d +
                      "/update.key' -pubout -outform DER | tail -c 32 | base64 -w0 > '" + d + "/update.pub'"));
    CloudSimProcess::Options options;  // the demo data set, which offers an update
    options.extraArgs = {"--https-port-file", (d + "/https-port").toStdString(), "--ca-cert", (d + "/ca.pem").toStdString(),
                         "--ca-key", (d + "/ca.key").toStdString(), "--update-key", (d + "/update.key").toStdString(),
                         "--update-type", "2"};
    CloudSimProcess sim(options);
    std::string error;
    ASSERT_TRUE(sim.Start(&error)) << error;
    // The simulator writes its HTTPS port to the file, which is read only after Start. A missing
    // or empty file reads as 0 and fails the next check.
    const int httpsPort = std::atoi(ReadText(d + "/https-port").c_str());
    ASSERT_GT(httpsPort, 0);
    ASSERT_NE(httpsPort, sim.Port());

    // both listeners answer the same routes; the HTTPS one with a chain of the given authority
    httplib::SSLClient secure("127.0.0.1", httpsPort);
    secure.set_ca_cert_path((d + "/ca.pem").toStdString().c_str());
    secure.enable_server_certificate_verification(true);
    secure.set_read_timeout(30);  // a limit for a hung simulator
    auto overTls = secure.Get(SignedDeviceList().c_str());
    ASSERT_TRUE(overTls) << httplib::to_string(overTls.error());
    EXPECT_EQ(QJsonDocument::fromJson(QByteArray::fromStdString(overTls->body)).object().value("code").toString(), "20000");
    httplib::Client plain("127.0.0.1", sim.Port());
    plain.set_read_timeout(30);  // a limit for a hung simulator
    auto overHttp = plain.Get(SignedDeviceList().c_str());
    ASSERT_TRUE(overHttp);
    EXPECT_EQ(QJsonDocument::fromJson(QByteArray::fromStdString(overHttp->body)).object().value("code").toString(), "20000");

    // the offer of the data set, signed with the given key, its installer over HTTPS
    EXPECT_EQ(sim.UpdateControl(QJsonObject()).value("publicKey").toString().toStdString(), ReadText(d + "/update.pub"));
    const std::string message = "appCode=1.0.0.1&appId=omdesk&appPlatform=3";
    // Signed with the key "&", the token-and-secret form with both parts empty.
    auto version = plain.Get(("/vmanager/app/version?" + message + "&hmac=" + Encode(Hmac(EVP_sha1(), "&", message))).c_str());
    ASSERT_TRUE(version);
    const QJsonObject offer = QJsonDocument::fromJson(QByteArray::fromStdString(version->body)).object().value("data").toObject();
    EXPECT_EQ(offer.value("updateType").toInt(), 2);
    // The installer link points at the HTTPS port, not the plain one the offer was asked on.
    EXPECT_EQ(offer.value("uploadUrl").toString(), QString("https://127.0.0.1:%1/update/installer").arg(httpsPort));
    EXPECT_FALSE(offer.value("signature").toString().isEmpty());
    auto installer = secure.Get("/update/installer");
    ASSERT_TRUE(installer);
    EXPECT_EQ(installer->status, 200);

    // a key file without an Ed25519 key: the simulator does not start
    CloudSimProcess::Options badKey;
    // ca.key holds an EC key, not an Ed25519 one, so this start is refused.
    badKey.extraArgs = {"--update-key", (d + "/ca.key").toStdString()};
    CloudSimProcess refused(badKey);
    EXPECT_FALSE(refused.Start());
}

// The demo data set's times count back from its loading, and a recording longer than the media's
// clip plays it again and again, each time after a discontinuity (its timestamps start again).
TEST(CloudSimDemoData, RelativeTimesAndLongRecordings) {
    const std::string media = HlsFixtureDir();  // a clip of 3 segments
    ASSERT_FALSE(media.empty());
    CloudSimProcess::Options options;
    options.extraArgs = {"--hls-dir", media};
    CloudSimProcess sim(options);
    // before and after bracket the loading, so every time the data set counts back from the
    // loading must fall between the same offsets from both.
    const qint64 before = QDateTime::currentSecsSinceEpoch();
    ASSERT_TRUE(sim.Start());
    const qint64 after = QDateTime::currentSecsSinceEpoch();
    httplib::Client client("127.0.0.1", sim.Port());
    client.set_read_timeout(30);  // a limit for a hung simulator
    const std::string uid = "DEMO-TNP-000001-ABCDE";  // "startAgo" 20 days, "endAgo" -345 days
    const std::string message = "seq=1&userid=1234&uid=" + uid;
    auto stats = client.Get(("/v5/cloud/stats?" + message + "&hmac=" + Encode(Hmac(EVP_sha1(), std::string(kToken) + "&" + kSecret, message))).c_str());
    ASSERT_TRUE(stats);
    const QJsonObject service = QJsonDocument::fromJson(QByteArray::fromStdString(stats->body)).object();
    ASSERT_EQ(service.value("code").toString(), "20000") << stats->body;
    // 20 days is 20*86400 = 1728000 seconds. The end is 345 days, 29808000 seconds, after the
    // loading because its "endAgo" is negative.
    EXPECT_GE(qint64(service.value("start").toDouble()), before - 1728000);
    EXPECT_LE(qint64(service.value("start").toDouble()), after - 1728000);
    EXPECT_GE(qint64(service.value("end").toDouble()), before + 29808000);
    EXPECT_LE(qint64(service.value("end").toDouble()), after + 29808000);

    // the data set alone offers no update (its offer needs --update-type)
    const std::string check = "appCode=1.0.0.1&appId=omdesk&appPlatform=3";
    // The same check as in the keys test, but without --update-type the data field is empty.
    auto version = client.Get(("/vmanager/app/version?" + check + "&hmac=" + Encode(Hmac(EVP_sha1(), "&", check))).c_str());
    ASSERT_TRUE(version);
    EXPECT_TRUE(QJsonDocument::fromJson(QByteArray::fromStdString(version->body)).object().value("data").toObject().isEmpty());

    // the newest recording: 150 segments from 1500 s before the loading, on the loading's day
    // (within 25 minutes after midnight it starts ten seconds after midnight, ending by the loading)
    const qint64 midnight = LocalMidnight(after);
    // Normally the recording starts 1500 s before the loading. If the loading came less than 1510
    // s after midnight, it starts at midnight plus 10 instead. from and to bound that start
    // between the two clocks.
    const qint64 from = std::max(before - 1500, midnight + 10), to = std::max(after - 1500, midnight + 10);
    // The window reaches 300 s past the latest possible start, and the count below only needs a
    // lower bound.
    auto playlist = client.Get(("/cloudvideo/" + uid + "/" + std::to_string(from) + "-" + std::to_string(to + 300) + "/index.m3u8").c_str());
    ASSERT_TRUE(playlist);
    ASSERT_EQ(playlist->status, 200);
    auto count = [&](const std::string& what) {
        size_t n = 0;
        for (size_t at = playlist->body.find(what); at != std::string::npos; at = playlist->body.find(what, at + 1)) ++n;
        return n;
    };
    const size_t segments = count("#EXTINF");
    EXPECT_LE(segments, 150u);
    // Normally before minus to is about 1500, so 750 is clamped to 150. If loaded at midnight plus
    // 310, the start is midnight plus 10, giving 300/2 = 150. If loaded at midnight plus 110, it
    // gives 50.
    EXPECT_GE(segments, size_t(std::clamp<qint64>((before - to) / 2, 1, 150)));
    // The clip has 3 segments, so a discontinuity comes before the 4th, 7th and so on. With 150
    // segments that is 149/3 = 49.
    EXPECT_EQ(count("#EXT-X-DISCONTINUITY"), (segments - 1) / 3);
    // A "/cloudts/2/" address comes before the first discontinuity and a "/cloudts/3/" one after
    // it, so the clip repeats only after its full length.
    const size_t third = playlist->body.find("/cloudts/2/"), wrap = playlist->body.find("#EXT-X-DISCONTINUITY");
    EXPECT_LT(third, wrap);
    EXPECT_NE(playlist->body.find("/cloudts/3/", wrap), std::string::npos);
}

namespace {

// Segments a playlist of the window [from, to] of a camera lists.
size_t SegmentsIn(httplib::Client& client, const std::string& uid, qint64 from, qint64 to) {
    // A failed request returns size_t(-1), so the checks of 0 or 4 fail instead of counting a
    // missing playlist as empty.
    auto playlist = client.Get(("/cloudvideo/" + uid + "/" + std::to_string(from) + "-" + std::to_string(to) + "/index.m3u8").c_str());
    if (!playlist || playlist->status != 200) return size_t(-1);
    size_t n = 0;
    for (size_t at = playlist->body.find("#EXTINF"); at != std::string::npos; at = playlist->body.find("#EXTINF", at + 1)) ++n;
    return n;
}

}  // namespace

// Recordings marked "today" stay on the day of the loading: those before midnight move after it
// together (the earliest ten seconds after midnight), the others stay where they are.
TEST(CloudSimDemoData, RecordingsMarkedTodayStayOnTheDayOfTheLoading) {
    // Midnight is worked out here from now and again by the simulator at its loading, and both
    // must be the same day for the windows below to line up.
    ASSERT_TRUE(omdtest::WaitClearOfMidnight(90, 30));
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    const qint64 midnight = LocalMidnight(now);
    const qint64 sinceMidnight = now - midnight;
    QFile demo(QString::fromStdString(CloudSimProcess::DemoDataPath()));
    ASSERT_TRUE(demo.open(QIODevice::ReadOnly));
    QJsonObject root = QJsonDocument::fromJson(demo.readAll()).object();
    const QString uid = "DEMO-TNP-000001-ABCDE";
    QJsonArray cameras = root.value("cameras").toArray();
    for (int i = 0; i < cameras.size(); ++i) {
        QJsonObject camera = cameras[i].toObject();
        if (camera.value("uid").toString() != uid) continue;
        QJsonObject storage = camera.value("cloudStorage").toObject();
        // The "ago" values are measured from now, so the three recordings start 3600, 3540 and
        // 3480 seconds before midnight. The first two are marked today.
        storage["recordings"] = QJsonArray{
            QJsonObject{{"ago", double(sinceMidnight + 3600)}, {"segments", 4}, {"today", true}},  // an hour before midnight
            QJsonObject{{"ago", double(sinceMidnight + 3540)}, {"segments", 4}, {"today", true}},  // a minute later
            QJsonObject{{"ago", double(sinceMidnight + 3480)}, {"segments", 4}},                   // not marked
        };
        // Images are emptied, and only the recordings listed here are under test.
        storage["images"] = QJsonArray();
        camera["cloudStorage"] = storage;
        cameras[i] = camera;
    }
    root["cameras"] = cameras;
    QTemporaryDir dir;
    QFile data(dir.filePath("data.json"));
    ASSERT_TRUE(data.open(QIODevice::WriteOnly));
    data.write(QJsonDocument(root).toJson());
    // Closing the file flushes it before the simulator reads it from dataPath. dir must stay alive
    // until the test ends.
    data.close();
    CloudSimProcess::Options options;
    options.dataPath = data.fileName().toStdString();
    CloudSimProcess sim(options);
    ASSERT_TRUE(sim.Start());
    httplib::Client client("127.0.0.1", sim.Port());
    client.set_read_timeout(30);  // a limit for a hung simulator
    const std::string camera = uid.toStdString();
    // The first marked recording moves to midnight plus 10, so a window from 8 to 20 holds its 4
    // segments.
    EXPECT_EQ(SegmentsIn(client, camera, midnight + 8, midnight + 20), 4u);   // the first, moved
    // The second keeps its 60-second gap to the first and lands at midnight plus 70.
    EXPECT_EQ(SegmentsIn(client, camera, midnight + 68, midnight + 80), 4u);  // the second, a minute later still
    // Nothing is left where the marked recordings started, an hour before midnight.
    EXPECT_EQ(SegmentsIn(client, camera, midnight - 3610, midnight - 3530), 0u);  // neither stayed
    // The unmarked recording stays at midnight minus 3480, before the day of the loading.
    EXPECT_EQ(SegmentsIn(client, camera, midnight - 3482, midnight - 3470), 4u);  // the unmarked one did
}
