// The transport against the cloud simulator: numbering, dispatch, removal,
// methods, headers, the transfer time-out and certificate errors.
#include "app/common/CommonHelpers.h"
#include "app/sysinfo/SystemInfo.h"
#include "services/http/VQHttpManager.h"
#include "tests/cloud/CloudTestSupport.h"
#include "tests/support/CloudSimSuite.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTemporaryDir>

namespace {

// Records each dispatched reply: its object name (the transport's request number), key, path,
// error, body, JSON flag and first caller value. It then runs the optional hook while still inside
// the dispatch.
class Recorder : public IHttpReplay {
public:
    struct Seen {
        QString name, key, path;
        int error;
        QByteArray body;
        bool isJson;
        QVariant first;
    };
    std::vector<Seen> seen;
    std::function<void(QNetworkReply*)> inside;

    // readAll has already drained the body before the hook runs. Returns true in every case.
    bool HandleHttpReplay(QNetworkReply* reply, QString key, bool isJson, const STRU_HTTP_REQUEST_PARAM& param) override {
        seen.push_back({reply->objectName(), key, reply->url().path(), static_cast<int>(reply->error()),
                        reply->readAll(), isJson, param.var0});
        if (inside) inside(reply);
        return true;
    }
};

// CloudSimSuite provides sim_, a running simulator. gtest builds a fresh fixture, and so a fresh
// transport_, for each test.
class HttpTransportTest : public CloudSimSuite {
protected:
    // Example: "v9/a" becomes the simulator's base URL plus "/v9/a".
    QUrl Url(const QString& path) const { return QUrl(sim_->BaseUrl() + "/" + path); }

    CVQHttpManager transport_;
};


TEST_F(HttpTransportTest, NumbersPendingRequestsAndRestartsWhenIdle) {
    Recorder handler;
    transport_.HttpGet(Url("v9/a"), &handler, "key-a", true, STRU_HTTP_REQUEST_PARAM(1));
    transport_.HttpGet(Url("v9/b"), &handler, "key-b", false, STRU_HTTP_REQUEST_PARAM(2));
    // Both requests count as pending as soon as they are sent, before any reply arrives.
    EXPECT_EQ(transport_.GetPendingCount(), 2u);
    ASSERT_TRUE(WaitFor([&] { return handler.seen.size() == 2; }));
    for (const Recorder::Seen& s : handler.seen) {
        // each reply carries its own number, key, flag and caller data back
        EXPECT_EQ(s.name, s.key == "key-a" ? "0" : "1");
        EXPECT_EQ(s.isJson, s.key == "key-a");
        EXPECT_EQ(s.first.toInt(), s.key == "key-a" ? 1 : 2);
    }
    EXPECT_EQ(transport_.GetPendingCount(), 0u);

    transport_.HttpGet(Url("v9/c"), &handler, "key-c", true, {});
    ASSERT_TRUE(WaitFor([&] { return handler.seen.size() == 3; }));
    // The map was empty, so numbering started again at "0".
    EXPECT_EQ(handler.seen.back().name, "0");
}

// The second request is sent from inside the first one's handler, while the first entry is still
// in the map.
TEST_F(HttpTransportTest, ARequestSentFromAHandlerKeepsTheNumbering) {
    Recorder handler;
    handler.inside = [&](QNetworkReply*) {
        if (handler.seen.size() == 1) transport_.HttpGet(Url("v9/second"), &handler, "second", true, {});
    };
    transport_.HttpGet(Url("v9/first"), &handler, "first", true, {});
    ASSERT_TRUE(WaitFor([&] { return handler.seen.size() == 2; }));
    EXPECT_EQ(handler.seen[0].name, "0");
    // If the first entry had already left the map, this request would reuse "0".
    EXPECT_EQ(handler.seen[1].name, "1");  // the first entry was still in the map
}

TEST_F(HttpTransportTest, ARemovedHandlerIsNeverCalled) {
    Recorder kept, removed;
    // The 200 ms delay keeps both replies in flight, so RemoveHandler runs before either one
    // arrives.
    sim_->AddFault({{"path", "v9/slow"}, {"kind", "delay"}, {"delayMs", 200}});
    transport_.HttpGet(Url("v9/slow"), &removed, "removed", true, {});
    transport_.HttpGet(Url("v9/slow"), &kept, "kept", true, {});
    // Removal drops the handler's entry at once, so the pending count falls from 2 to 1. nullptr
    // matches no entry.
    transport_.RemoveHandler(&removed);
    transport_.RemoveHandler(nullptr);  // does nothing
    EXPECT_EQ(transport_.GetPendingCount(), 1u);
    ASSERT_TRUE(WaitFor([&] { return kept.seen.size() == 1 && sim_->RequestsTo("v9/slow").size() == 2; }));
    // A predicate that never holds turns WaitFor into a 300 ms event-loop pump, which lets the
    // removed request's reply arrive and be discarded.
    WaitFor([] { return false; }, 300);  // the removed request's reply arrives meanwhile
    EXPECT_TRUE(removed.seen.empty());
    EXPECT_EQ(transport_.GetPendingCount(), 0u);
}

// The old reply arrives at about 200 ms and the new one at about 700 ms. If the new request had
// got "0" again, the old reply could be dispatched to next.
TEST_F(HttpTransportTest, ANumberIsNotGivenAgainWhileARemovedRequestsReplyMayArrive) {
    Recorder removed, next;
    sim_->AddFault({{"path", "v9/old"}, {"kind", "delay"}, {"delayMs", 200}});
    sim_->AddFault({{"path", "v9/new"}, {"kind", "delay"}, {"delayMs", 700}});
    transport_.HttpGet(Url("v9/old"), &removed, "old", true, {});
    transport_.RemoveHandler(&removed);  // e.g. a sign-out while the reply is under way
    transport_.HttpGet(Url("v9/new"), &next, "new", true, {});
    // The old reply comes first; the new request gets its own reply, not the old one.
    ASSERT_TRUE(WaitFor([&] { return next.seen.size() == 1; }, 10000));
    WaitFor([] { return false; }, 300);
    ASSERT_EQ(next.seen.size(), 1u);
    EXPECT_TRUE(next.seen[0].path.endsWith("v9/new"));
    // A number other than "0" shows that the removed request's number stayed reserved.
    EXPECT_NE(next.seen[0].name, "0");
    EXPECT_TRUE(removed.seen.empty());
    EXPECT_EQ(transport_.GetPendingCount(), 0u);
}

// The handler removes itself and sends again from inside its own dispatch. The dispatcher's
// clean-up after the first reply must not delete the new entry.
TEST_F(HttpTransportTest, AHandlerMayRemoveItselfWhileItRuns) {
    Recorder handler;
    handler.inside = [&](QNetworkReply*) {
        if (handler.seen.size() != 1) return;
        transport_.RemoveHandler(&handler);
        transport_.HttpGet(Url("v9/after"), &handler, "after", true, {});  // a new entry of the same handler
    };
    transport_.HttpGet(Url("v9/first"), &handler, "first", true, {});
    ASSERT_TRUE(WaitFor([&] { return handler.seen.size() == 2; }));
    EXPECT_EQ(handler.seen[1].key, "after");  // not lost when the dispatcher cleaned up after the first
    EXPECT_EQ(transport_.GetPendingCount(), 0u);
}

// Each method must reach the simulator exactly once, with the expected body length, and every
// request must carry the same version and agent headers.
TEST_F(HttpTransportTest, MethodsBodiesAndCommonHeaders) {
    Recorder handler;
    transport_.HttpGet(Url("v9/get"), &handler, "get", true, {});
    transport_.HttpPost(Url("v9/post"), &handler, "post", true, {});
    transport_.HttpPut(Url("v9/put"), QByteArray("{\"x\":1}"), &handler, "put", true, {});
    transport_.HttpDelete(Url("v9/delete"), &handler, "delete", true, {});
    ASSERT_TRUE(WaitFor([&] { return handler.seen.size() == 4; }));

    const QString os = GetOSVersionText();
    const QStringList parts = os.split('.');
    // Only the first two parts of the OS version are used, as integers. Example: "10.0.19045"
    // gives "windows;10;0".
    const QString appVersion = QStringLiteral("windows;%1;%2").arg(parts.value(0).toInt()).arg(parts.value(1).toInt());
    EXPECT_EQ(transport_.GetAppVersionHeaderValue(), appVersion);

    struct Expect {
        const char *path, *method;
        int bodyLength;
    } expected[] = {{"v9/get", "GET", 0}, {"v9/post", "POST", 0}, {"v9/put", "PUT", 7}, {"v9/delete", "DELETE", 0}};
    for (const Expect& e : expected) {
        QJsonArray log = sim_->RequestsTo(e.path);
        ASSERT_EQ(log.size(), 1) << e.path;
        QJsonObject entry = log.first().toObject();
        EXPECT_EQ(entry.value("method").toString(), e.method);
        EXPECT_EQ(entry.value("bodyLength").toInt(), e.bodyLength) << e.path;
        QJsonObject headers = entry.value("headers").toObject();
        // headerCheck is the simulator's own verdict on the request's headers.
        EXPECT_EQ(entry.value("headerCheck").toString(), "ok") << e.path;
        EXPECT_EQ(headers.value("x-ombra-appVersion").toString(), appVersion);
        EXPECT_EQ(headers.value("User-Agent").toString(),
                  QStringLiteral("OMDeskClient/%1 (Windows %2)").arg(GetAppVersion(), os));
        // a POST's empty body is an empty form (Qt warns of a POST without a type); no other has one
        if (QByteArray(e.method) == "POST")
            EXPECT_EQ(headers.value("Content-Type").toString(), "application/x-www-form-urlencoded") << e.path;
        else
            EXPECT_FALSE(headers.contains("Content-Type")) << e.path;
    }
}

// The default is 30000 ms. Lowering it to 300 ms makes the single 5000 ms delay end in an error
// before the answer comes.
TEST_F(HttpTransportTest, ARequestWithoutAnswerEndsAfterTheTransferTimeOut) {
    EXPECT_EQ(transport_.GetTransferTimeout(), 30000);
    transport_.SetTransferTimeout(300);
    sim_->AddFault({{"path", "v9/hang"}, {"kind", "delay"}, {"delayMs", 5000}, {"times", 1}});
    Recorder handler;
    transport_.HttpGet(Url("v9/hang"), &handler, "hang", true, {});
    ASSERT_TRUE(WaitFor([&] { return handler.seen.size() == 1; }));
    // ended by the time-out: the held-back answer would have come without an error
    EXPECT_NE(handler.seen[0].error, QNetworkReply::NoError);
}

// Each refused address must still produce exactly one reply to the handler, with an error and an
// empty body, so a caller waiting on it is answered.
TEST_F(HttpTransportTest, OnlyWebAddressesAreOpened) {
    // a local file the transport must not read, whoever asks
    QTemporaryDir dir;
    QFile secret(dir.filePath("secret.txt"));
    ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
    secret.write("local secret");
    secret.close();
    const QByteArray encoded = QByteArray("local secret").toBase64();
    // The addresses are a local file, a data URL holding the secret's Base64 text, a Qt resource,
    // an FTP address and an http: scheme with a file path.
    const QString addresses[] = {QUrl::fromLocalFile(secret.fileName()).toString(),
                                 "data:text/plain;base64," + QString::fromLatin1(encoded), "qrc:/VQClient/none",
                                 "ftp://127.0.0.1:1/secret.txt", "http:" + secret.fileName()};
    Recorder handler;
    for (const QString& address : addresses) {
        handler.seen.clear();
        transport_.HttpGet(QUrl(address), &handler, "refused", false, {});
        ASSERT_TRUE(WaitFor([&] { return handler.seen.size() == 1; })) << address.toStdString();
        EXPECT_NE(handler.seen[0].error, QNetworkReply::NoError) << address.toStdString();
        EXPECT_TRUE(handler.seen[0].body.isEmpty()) << address.toStdString();
    }
    // a web address still goes out
    handler.seen.clear();
    // A plain address on the simulator still goes through, so the refusal depends on the kind of
    // address.
    transport_.HttpGet(Url("v9/plain"), &handler, "plain", false, {});
    ASSERT_TRUE(WaitFor([&] { return handler.seen.size() == 1; }));
    EXPECT_EQ(handler.seen[0].path, "/v9/plain");
}

// At the program's end the transport lets its pending requests go unanswered, releases its
// access manager, and drops whatever is asked afterwards: nothing reaches the cloud any more.
TEST_F(HttpTransportTest, AfterShutdownNothingIsSentOrAnswered) {
    Recorder handler;
    transport_.HttpGet(Url("v9/pending"), &handler, "key-a", true, {});
    // The pending request is dropped unanswered and the access manager is released. Later calls
    // return without queuing anything.
    transport_.Shutdown();
    EXPECT_EQ(transport_.GetPendingCount(), 0u);
    EXPECT_EQ(transport_.GetNetworkAccessManager(), nullptr);
    transport_.HttpGet(Url("v9/later"), &handler, "key-b", true, {});
    transport_.HttpPut(Url("v9/later"), "body", &handler, "key-c", false, {});
    EXPECT_EQ(transport_.GetPendingCount(), 0u);
    // Gives any request that did go out time to reach the simulator's log.
    omdtest::Pump(300);  // checks that nothing is sent in this time
    EXPECT_TRUE(handler.seen.empty());
    EXPECT_EQ(sim_->RequestsTo("v9/later").size(), 0);
}

// The simulator's certificate is self-signed. The transport aborts on the certificate error, so
// the handler sees OperationCanceledError rather than an SSL error code.
TEST(HttpTransportTls, ACertificateErrorAbortsTheRequest) {
    CloudSimProcess::Options options;
    options.tls = true;
    CloudSimProcess sim(options);
    std::string error;
    ASSERT_TRUE(sim.Start(&error)) << error;
    const QUrl url(sim.BaseUrl() + "/v9/anything");

    CVQHttpManager transport;
    Recorder handler;
    transport.HttpGet(url, &handler, "untrusted", true, {});
    ASSERT_TRUE(WaitFor([&] { return handler.seen.size() == 1; }));
    EXPECT_EQ(handler.seen[0].error, QNetworkReply::OperationCanceledError);
    EXPECT_EQ(transport.GetPendingCount(), 0u);

    // Trusting the simulator's certificate (tests only) lets the same request through.
    QFile pem(sim.CertificatePath());
    ASSERT_TRUE(pem.open(QIODevice::ReadOnly));
    // The default SSL configuration is process-wide, so the original is saved and restored after
    // the request.
    QSslConfiguration saved = QSslConfiguration::defaultConfiguration();
    QSslConfiguration trusting = saved;
    trusting.addCaCertificates(QSslCertificate::fromData(pem.readAll(), QSsl::Pem));
    QSslConfiguration::setDefaultConfiguration(trusting);
    // Needs a new transport because only new connections take the new default.
    CVQHttpManager fresh;  // new connections take the new default
    fresh.HttpGet(url, &handler, "trusted", true, {});
    ASSERT_TRUE(WaitFor([&] { return handler.seen.size() == 2; }));
    QSslConfiguration::setDefaultConfiguration(saved);
    // ContentNotFoundError is the simulator's 404 for an unknown route, so the TLS handshake
    // succeeded.
    EXPECT_EQ(handler.seen[1].error, QNetworkReply::ContentNotFoundError);  // the simulator's 404: TLS passed
}

}  // namespace
