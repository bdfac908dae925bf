/*
 * Caches the password scramble key once per process behind a mutex, scrambles a Wi-Fi password
 * with it, builds the bind QR text and checks Wi-Fi input against the byte limits.
 */
#include "binddevice/logic/BindQRText.h"

#include "app/paths/DataPaths.h"

#include <QCoreApplication>
#include <QMutex>
#include <QMutexLocker>

#include <array>

namespace {

// The key built into the cameras that read the code.
const char kDefaultScrambleKey[] = "tAQZswbzdLKsDiySss6crr95HpqFFfzE2l3VjXSDrU0OBFAoqBcgSNXbALHF1Rcq4asN5f";

QMutex g_keyMutex;
QString g_key;

}  // namespace

QString BindScrambleKey() {
    QMutexLocker lock(&g_keyMutex);
    // An empty cache means the key has not been read yet, or it was cleared by
    // ReloadBindScrambleKey; an empty configured value also falls back to the built-in key.
    if (g_key.isEmpty()) {
        QString value;
        g_key = ReadEnvOrSetIni(QStringLiteral("OMDESK_BIND_SCRAMBLE_KEY"), value) && !value.isEmpty()
                    ? value
                    : QString::fromLatin1(kDefaultScrambleKey);
    }
    return g_key;
}

void ReloadBindScrambleKey() {
    QMutexLocker lock(&g_keyMutex);
    g_key.clear();
}

QByteArray ScrambleWifiPassword(const QString& password, const QString& key) {
    const QByteArray d = password.toUtf8();
    const QByteArray k = key.toUtf8();
    // These checks guarantee that at most kMaxWifiPasswordBytes bytes are written into the fixed
    // buffer.
    if (d.isEmpty() || k.isEmpty() || d.size() > kMaxWifiPasswordBytes) return QByteArray();
    std::array<char, kMaxWifiPasswordBytes> buffer{};
    for (int i = 0; i < d.size(); ++i) {
        const char b = char(d[i] ^ k[i % k.size()]);
        // Keeps the output free of zero bytes: where a password byte equals the key byte (for
        // example 'a' against 'a'), the byte stays unchanged instead of becoming 0.
        buffer[size_t(i)] = b == 0 ? d[i] : b;
    }
    return QByteArray(buffer.data(), d.size());
}

QString MakeBindQRText(const QString& bindkey, const QString& ssid, const QByteArray& scrambledPassword) {
    // one format with all three values: a "%n" inside one of them stays as it is
    return QStringLiteral("b=%1&s=%2&p=%3")
        .arg(bindkey, QString::fromLatin1(ssid.toUtf8().toBase64()), QString::fromLatin1(scrambledPassword.toBase64()));
}

QString CheckWifiInput(const QString& ssid, const QString& password) {
    if (ssid.toUtf8().size() > kMaxWifiNameBytes)
        return QCoreApplication::translate("QObject", "Wifi name can not be longer than 32 bytes");
    if (password.toUtf8().size() > kMaxWifiPasswordBytes)
        return QCoreApplication::translate("QObject", "Wifi password can not be longer than 64 bytes");
    return QString();
}
