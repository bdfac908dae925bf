/*
 * Lets the client trust extra certificate authorities from a PEM file named by
 * OMDESK_EXTRA_CA_FILE. The certificates are added to the process-wide default SSL configuration,
 * and their count is recorded. Until an install succeeds, the count is 0 and the chain check
 * always answers false.
 */
#include "services/http/ExtraAuthorities.h"

#include "app/paths/DataPaths.h"
#include "logdll/VQLog.h"

#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslError>

#include <atomic>

namespace {
// The number of authorities added; 0 disables ChainTrustedThroughExtraAuthorities. It is atomic so
// that it can be read from any thread.
std::atomic<int> g_installed{0};
}  // namespace

int InstallExtraCertificateAuthorities() {
    QString path;
    // A missing or blank path returns 0 and leaves the configuration untouched.
    if (!ReadEnvOrSetIni(QStringLiteral("OMDESK_EXTRA_CA_FILE"), path) || path.trimmed().isEmpty()) return 0;
    const QList<QSslCertificate> authorities = QSslCertificate::fromPath(path.trimmed(), QSsl::Pem);
    // A file that parses to no certificate changes nothing.
    if (authorities.isEmpty()) {
        VQ_LOG(L"OMDeskClient.log", 3, __FUNCTION__, "OMDESK_EXTRA_CA_FILE holds no certificate: none added");
        return 0;
    }
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.addCaCertificates(authorities);
    QSslConfiguration::setDefaultConfiguration(config);
    g_installed = authorities.size();
    VQ_LOG(L"OMDeskClient.log", 4, __FUNCTION__, "%d extra certificate authorities trusted",
           static_cast<int>(authorities.size()));
    return authorities.size();
}

bool ChainTrustedThroughExtraAuthorities(const QList<QByteArray>& derChain, const QString& host) {
    if (g_installed.load() == 0 || derChain.isEmpty() || host.isEmpty()) return false;
    QList<QSslCertificate> chain;
    for (const QByteArray& der : derChain) {
        const QSslCertificate certificate(der, QSsl::Der);
        // A single unreadable certificate fails the whole chain.
        if (certificate.isNull()) return false;
        // the authority itself is looked up in the configuration, not taken from the chain
        if (!chain.isEmpty() && certificate.isSelfSigned()) break;
        chain.append(certificate);
    }
    // verify returns the errors for this chain and host; an empty list means it checks out against
    // the current defaults.
    return QSslCertificate::verify(chain, host).isEmpty();
}
