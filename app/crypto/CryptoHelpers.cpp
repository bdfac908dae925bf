/*
 * Keyed hashes and fixed-key ciphers over OpenSSL and Qt. keys() loads the DES text key and the
 * password HMAC key once, under a mutex, from the environment or settings, with built-in defaults;
 * ReloadCryptoKeySettings drops them so the next call reads them again. EncryptText and
 * DecryptText pad UTF-8 with zero bytes to 8-byte blocks, run DES in ECB mode and carry the result
 * as Base64, and the Set-INI pair applies them to stored values. The AES helpers decrypt whole
 * 16-byte blocks, without padding, through AesEcbDecryptor.
 */
#define OPENSSL_SUPPRESS_DEPRECATED  // DES_ecb_encrypt: DES lives only in the legacy provider otherwise
#include "app/crypto/CryptoHelpers.h"

#include "app/paths/DataPaths.h"

#include <QMessageAuthenticationCode>

#include <openssl/des.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>

namespace {

const char kDefaultTextCipherKey[] = "7E04D5AC";
const char kDefaultPasswordHmacKey[] = "Wq7Tz0pRm3Lk8Vx2$Hn5Gb9Fd4Cs6Ja1";

struct KeySettings {
    std::string textCipherKey;
    std::string passwordHmacKey;
};

std::mutex g_keyMutex;
std::unique_ptr<KeySettings> g_keys;

// Returns a copy, so no caller keeps a reference into g_keys, which a reload frees.
KeySettings keys() {
    std::lock_guard<std::mutex> lock(g_keyMutex);
    if (!g_keys) {
        auto k = std::make_unique<KeySettings>();
        k->textCipherKey = kDefaultTextCipherKey;
        k->passwordHmacKey = kDefaultPasswordHmacKey;
        QString value;
        // A replacement text key is used only when it is exactly 8 UTF-8 bytes, the size of a DES
        // key; any other length keeps the default. The HMAC key only has to be non-empty.
        if (ReadEnvOrSetIni("OMDESK_TEXT_CIPHER_KEY", value) && value.toUtf8().size() == 8)
            k->textCipherKey = value.toUtf8().toStdString();
        if (ReadEnvOrSetIni("OMDESK_PASSWORD_HMAC_KEY", value) && !value.isEmpty())
            k->passwordHmacKey = value.toUtf8().toStdString();
        g_keys = std::move(k);
    }
    return *g_keys;
}

const EVP_MD* digestByName(const char* name) {
    static const struct {
        const char* name;
        const EVP_MD* (*md)();
    } table[] = {{"sha512", EVP_sha512}, {"sha256", EVP_sha256}, {"sha1", EVP_sha1},
                 {"md5", EVP_md5},       {"sha224", EVP_sha224}, {"sha384", EVP_sha384}};
    // Names match exactly and are case-sensitive, so SHA256 is not found.
    for (const auto& e : table)
        if (std::strcmp(name, e.name) == 0) return e.md();
    return nullptr;  // "sha" (SHA-0) is gone from OpenSSL 3
}

QString toBase64Text(const unsigned char* data, unsigned length) {
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(data), int(length)).toBase64());
}

QString hmacBase64(const char* digest, const std::string& key, const std::string& text) {
    unsigned char* out = nullptr;
    unsigned length = 0;
    // Failure gives an empty string. On success the calloc'd digest is freed here after its Base64
    // is made.
    if (HmacByDigestName(digest, key.c_str(), text.c_str(), &out, &length) != 0) return QString();
    QString result = toBase64Text(out, length);
    std::free(out);
    return result;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// AES-128-ECB decryption without padding; the key is exactly 16 bytes.
class AesEcbDecryptor {
public:
    // With padding off, the output is exactly as long as the input. ready() is false when the
    // context or the key setup failed.
    explicit AesEcbDecryptor(const unsigned char key[16]) : m_ctx(EVP_CIPHER_CTX_new()) {
        m_ready = m_ctx && EVP_DecryptInit_ex(m_ctx, EVP_aes_128_ecb(), nullptr, key, nullptr) == 1 &&
                  EVP_CIPHER_CTX_set_padding(m_ctx, 0) == 1;
    }
    ~AesEcbDecryptor() { EVP_CIPHER_CTX_free(m_ctx); }
    AesEcbDecryptor(const AesEcbDecryptor&) = delete;
    AesEcbDecryptor& operator=(const AesEcbDecryptor&) = delete;

    bool ready() const { return m_ready; }
    bool run(const unsigned char* in, unsigned char* out, int blocks) {
        int written = 0;
        // Success needs all blocks * 16 bytes written, which ECB without padding returns in this
        // one update. Zero blocks succeed without a call.
        return m_ready && (blocks == 0 || (EVP_DecryptUpdate(m_ctx, out, &written, in, blocks * 16) == 1 &&
                                           written == blocks * 16));
    }

private:
    EVP_CIPHER_CTX* m_ctx;
    bool m_ready = false;
};

void desSchedule(DES_key_schedule* schedule) {
    DES_cblock key;
    std::memcpy(key, keys().textCipherKey.data(), 8);
    DES_set_key_unchecked(&key, schedule);
}

QByteArray desEcb(QByteArray data, int direction) {
    while (data.size() % 8 != 0) data.append('\0');
    DES_key_schedule schedule;
    desSchedule(&schedule);
    QByteArray out(data.size(), '\0');
    for (int i = 0; i < data.size(); i += 8) {
        // Each 8-byte block is processed alone with the same schedule (ECB), so equal input blocks
        // give equal output blocks.
        DES_ecb_encrypt(reinterpret_cast<const_DES_cblock*>(data.data() + i),
                        reinterpret_cast<DES_cblock*>(out.data() + i), &schedule, direction);
    }
    return out;
}

}  // namespace

QString HmacSha1Base64(QByteArray key, QByteArray message, bool useSha1) {
    const auto method = useSha1 ? QCryptographicHash::Sha1 : QCryptographicHash::Sha256;
    return QString::fromLatin1(QMessageAuthenticationCode::hash(message, key, method).toBase64());
}

int HmacByDigestName(const char* digestName, const char* key, const char* text, unsigned char** out,
                     unsigned* outLength) {
    if (!digestName || !key || !text || !out || !outLength) return -1;
    const EVP_MD* md = digestByName(digestName);
    if (!md) return -1;
    // 64 bytes holds the largest digest in the table (SHA-512). On success the caller owns the
    // buffer and frees it with free.
    auto* buffer = static_cast<unsigned char*>(std::calloc(64, 1));
    if (!buffer) return -1;
    unsigned length = 0;
    // Key and text are taken as C strings, so each ends at its first zero byte.
    if (!HMAC(md, key, int(std::strlen(key)), reinterpret_cast<const unsigned char*>(text), std::strlen(text),
              buffer, &length)) {
        std::free(buffer);
        return -1;
    }
    *out = buffer;
    *outLength = length;
    return 0;
}

QString HashPasswordHmacSha256(std::string password) { return hmacBase64("sha256", keys().passwordHmacKey, password); }

QString HmacSha1Base64Text(std::string message, std::string key) { return hmacBase64("sha1", key, message); }

int HexToBytes(const char* hex, char* out) {
    if (!hex || !out) return 0;
    const size_t length = std::strlen(hex);
    int written = 0;
    // Two digits a byte: ab12 gives 0xab 0x12. An odd length such as abc ends with the lone c as
    // 0x0c, and a pair like g1 gives 0. out needs room for (length + 1) / 2 bytes.
    for (size_t i = 0; i < length; i += 2) {
        // Read like "%02x": up to two hex digits, stopping at the first non-digit.
        int value = 0;
        for (size_t j = i; j < i + 2 && j < length; ++j) {
            const int d = hexDigit(hex[j]);
            if (d < 0) break;
            value = value * 16 + d;
        }
        out[written++] = char(value);
    }
    return written;
}

int AesDecryptBlocks(const char* in, const char* key, char* out) {
    if (!in || !key || !out) return 0;
    unsigned char keyBytes[16] = {};
    // Key bytes past its end, up to 16, stay zero.
    std::memcpy(keyBytes, key, strnlen(key, 16));
    size_t n = std::strlen(in);
    // The block count follows the C-string length of in, rounded up: 17 bytes give 2 blocks, and
    // an empty string still decrypts one. out must hold blocks * 16 bytes.
    if (n == 0) n = 16;
    const int blocks = int((n + 15) / 16);
    AesEcbDecryptor aes(keyBytes);
    if (!aes.run(reinterpret_cast<const unsigned char*>(in), reinterpret_cast<unsigned char*>(out), blocks)) return 0;
    return blocks * 16;
}

std::string DecryptCameraPassword(std::string hexText, std::string keyText) {
    // At most 32 hex digits, one 16-byte block, go into a 17-byte buffer whose last byte stays
    // zero.
    std::string hex = QByteArray::fromStdString(hexText).toLower().left(32).toStdString();
    const std::string key = keyText.substr(0, 16);
    char cipher[17] = {};
    HexToBytes(hex.c_str(), cipher);
    char plain[17] = {};
    AesDecryptBlocks(cipher, key.c_str(), plain);
    // All 17 bytes are returned, trailing zero bytes included.
    return std::string(plain, sizeof plain);
}

bool DecryptAesData(QByteArray& data, QByteArray& out, QString key) {
    unsigned char keyBytes[16] = {};
    const QByteArray keyText = key.toUtf8();
    // The key is cut to 16 UTF-8 bytes and zero-filled when shorter.
    std::memcpy(keyBytes, keyText.constData(), size_t(qMin(keyText.size(), 16)));
    AesEcbDecryptor aes(keyBytes);
    if (!aes.ready()) return false;  // before the caller's buffer is padded
    while (data.size() % 16 != 0) data.append('\0');
    QByteArray plain(data.size(), '\0');
    if (!aes.run(reinterpret_cast<const unsigned char*>(data.constData()), reinterpret_cast<unsigned char*>(plain.data()),
                 data.size() / 16))
        return false;
    out = plain;
    return true;
}

QString EncryptText(QString text) {
    const QByteArray plain = text.toUtf8();
    // Empty text gives an empty string, and DecryptText of an empty string gives an empty string,
    // so empties round-trip.
    if (plain.isEmpty()) return QString();
    return QString::fromLatin1(desEcb(plain, DES_ENCRYPT).toBase64());
}

QString DecryptText(QString text) {
    const QByteArray cipher = QByteArray::fromBase64(text.toUtf8());
    const QByteArray plain = desEcb(cipher, DES_DECRYPT);
    // Cuts at the first zero byte, dropping the padding that desEcb added.
    const int end = plain.indexOf('\0');
    return QString::fromUtf8(end < 0 ? plain : plain.left(end));
}

void ReloadCryptoKeySettings() {
    std::lock_guard<std::mutex> lock(g_keyMutex);
    g_keys.reset();
}

bool ReadSetIniEncrypted(const QString& key, QString& out) {
    QString value;
    if (!ReadSetIni(key, value)) return false;
    // An empty value is returned as it is, not decrypted; false only when ReadSetIni finds no
    // value.
    out = value.isEmpty() ? value : DecryptText(value);
    return true;
}

void WriteSetIniEncrypted(const QString& key, const QString& value) {
    WriteSetIni(key, value.isEmpty() ? value : EncryptText(value));
}
