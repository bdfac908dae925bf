// The setting that names certificate authorities trusted beside the system's (the demo's and the
// tests' own): without it, or with a file that holds none, nothing more is trusted; with it, the
// process's requests and the browser's chain check accept that authority's servers and nothing
// else (another authority, a name the certificate does not carry).
#include "services/http/ExtraAuthorities.h"
#include "tests/support/CloudSimProcess.h"
#include "tests/support/WaitFor.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslCertificate>
#include <QTemporaryDir>

#include <memory>

namespace {

// The error of a GET through a network manager of its own (no connection of an earlier try).
QNetworkReply::NetworkError Get(const QUrl& url) {
    QNetworkAccessManager manager;
    std::unique_ptr<QNetworkReply> reply(manager.get(QNetworkRequest(url)));
    EXPECT_TRUE(omdtest::WaitFor([&] { return reply->isFinished(); }, 30000));
    return reply->error();
}

QList<QByteArray> DerChain(const QString& pemPath) {
    QList<QByteArray> chain;
    for (const QSslCertificate& certificate : QSslCertificate::fromPath(pemPath)) chain.append(certificate.toDer());
    return chain;
}

TEST(ExtraAuthorities, OnlyTheNamedAuthoritysServersAreTrusted) {
    CloudSimProcess::Options withCa;
    withCa.tls = true;
    withCa.testCa = true;
    CloudSimProcess sim(withCa);
    CloudSimProcess::Options selfSigned;
    selfSigned.tls = true;
    CloudSimProcess other(selfSigned);
    std::string error;
    ASSERT_TRUE(sim.Start(&error)) << error;
    ASSERT_TRUE(other.Start(&error)) << error;
    const QUrl url(sim.BaseUrl() + "/v9/no-such-route");
    const QList<QByteArray> chain = DerChain(sim.CertificatePath());
    ASSERT_EQ(chain.size(), 1);

    // without the setting: the system's authorities alone
    qunsetenv("OMDESK_EXTRA_CA_FILE");
    EXPECT_EQ(InstallExtraCertificateAuthorities(), 0);
    EXPECT_FALSE(ChainTrustedThroughExtraAuthorities(chain, "127.0.0.1"));
    EXPECT_EQ(Get(url), QNetworkReply::SslHandshakeFailedError);

    // a file without a certificate adds none
    QTemporaryDir dir;
    QFile junk(dir.filePath("junk.pem"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("no certificate here\n");
    junk.close();
    qputenv("OMDESK_EXTRA_CA_FILE", junk.fileName().toLocal8Bit());
    EXPECT_EQ(InstallExtraCertificateAuthorities(), 0);
    EXPECT_FALSE(ChainTrustedThroughExtraAuthorities(chain, "127.0.0.1"));

    // the simulator's authority: its server passes, for the name its certificate carries only
    qputenv("OMDESK_EXTRA_CA_FILE", sim.CaCertificatePath().toLocal8Bit());
    EXPECT_EQ(InstallExtraCertificateAuthorities(), 1);
    EXPECT_EQ(Get(url), QNetworkReply::ContentNotFoundError);  // the simulator's 404: TLS passed
    EXPECT_TRUE(ChainTrustedThroughExtraAuthorities(chain, "127.0.0.1"));
    EXPECT_FALSE(ChainTrustedThroughExtraAuthorities(chain, "cloud.example.com"));
    EXPECT_FALSE(ChainTrustedThroughExtraAuthorities({}, "127.0.0.1"));
    EXPECT_FALSE(ChainTrustedThroughExtraAuthorities({QByteArray("not DER")}, "127.0.0.1"));
    // another authority's server stays refused
    EXPECT_FALSE(ChainTrustedThroughExtraAuthorities(DerChain(other.CertificatePath()), "127.0.0.1"));
    EXPECT_EQ(Get(QUrl(other.BaseUrl() + "/v9/no-such-route")), QNetworkReply::SslHandshakeFailedError);
    qunsetenv("OMDESK_EXTRA_CA_FILE");
}

}  // namespace
