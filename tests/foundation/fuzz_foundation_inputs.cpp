// Outside values that reach the foundation helpers: camera passwords and ids from the cloud,
// enciphered Set.ini and .dat texts, media blobs, and the system files read for the machine
// description, addresses from the cloud. None of them may crash; names made from ids or shown
// names never leave their folder nor hide the file; an address the rule lets through names a web
// server.
#include "app/common/CloudAddress.h"
#include "app/crypto/CryptoHelpers.h"
#include "app/paths/DataPaths.h"
#include "app/sysinfo/SystemInfo.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <unistd.h>

// The key settings are read from Set.ini: keep it beside the run, not in the user's data.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char cwd[4096];
    if (getcwd(cwd, sizeof cwd)) setenv("XDG_DATA_HOME", (std::string(cwd) + "/fuzz_foundation_data").c_str(), 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), int(size - 1));
    const QString text = QString::fromUtf8(bytes);
    switch (data[0] % 6) {
        case 0: {
            const int split = bytes.indexOf('|');
            const std::string hex = bytes.left(split < 0 ? bytes.size() : split).toStdString();
            const std::string uid = split < 0 ? std::string() : bytes.mid(split + 1).toStdString();
            if (DecryptCameraPassword(hex, uid).size() != 17) std::abort();
            break;
        }
        case 1:
            DecryptText(text);
            break;
        case 2: {
            const QString name = SafeFileName(text);
            if (name.contains('/') || name == "." || name == "..") std::abort();
            const QString shown = ShownNameAsFileName(text);
            if (shown.isEmpty() || shown.startsWith('.') || shown.contains('/') || shown.contains('\\') ||
                shown.contains(QChar(0)) || shown.toUtf8().size() > kMaxShownNameBytes)
                std::abort();
            // an address that passes names a web server
            const QUrl url(text, QUrl::TolerantMode);
            if (CheckCloudAddress(url, ECloudAddressUse::Web) &&
                ((url.scheme() != "http" && url.scheme() != "https") || url.host().isEmpty()))
                std::abort();
            break;
        }
        case 3: {
            QByteArray blob = bytes, out;
            if (!DecryptAesData(blob, out, QString::fromLatin1(bytes.left(16))) || out.size() != blob.size() ||
                blob.size() % 16 != 0)
                std::abort();
            break;
        }
        case 4:
            SysInfoFormat::OsNameFromOsRelease(text);
            SysInfoFormat::CpuNameTextFromCpuInfo(text);
            SysInfoFormat::VersionFromKernelRelease(text);
            break;
        default: {
            const std::string z = bytes.toStdString();
            unsigned char* out = nullptr;
            unsigned length = 0;
            if (HmacByDigestName(z.c_str(), "key", z.c_str(), &out, &length) == 0) std::free(out);
            if (HmacSha1Base64Text(z, z).size() != 28) std::abort();
            break;
        }
    }
    return 0;
}
