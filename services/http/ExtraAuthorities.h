#pragma once
// Certificate authorities trusted beside the system's: the PEM file named by the setting
// OMDESK_EXTRA_CA_FILE (environment first, then Set.ini). Only the demo and the tests set it, for
// the authority of the simulated cloud; without it TLS trusts the system's authorities alone, and
// nothing here ever ignores a certificate error.
#include <QByteArray>
#include <QList>
#include <QString>

// Adds the file's authorities to the default TLS configuration every network request of the
// process starts from. Once, at start-up, on the GUI thread, before the first request. Returns
// the number added (0 without the setting; a file without a certificate adds none and is logged).
int InstallExtraCertificateAuthorities();

// Whether the certificate chain (DER, leaf first) a server showed for host verifies against the
// default configuration's authorities, the installed extra ones among them. Always false while
// no extra authority is installed. For the embedded browser, whose own store lacks them.
// Any thread after the installation.
bool ChainTrustedThroughExtraAuthorities(const QList<QByteArray>& derChain, const QString& host);
