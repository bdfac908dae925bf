#pragma once
// What the fuzz targets of downloaded media share: a fuzz input read as a key and a body, and
// the cloud's enciphering of pictures and clips (4 header bytes, then AES-128-ECB of the
// zero-padded bytes under the key's first 16 UTF-8 bytes, zero-padded), so that a target can
// hand the client's decoder enciphered pictures that the fuzzer shaped in the clear.
#include <QByteArray>
#include <QString>

#include <openssl/evp.h>

#include <cstddef>
#include <cstdint>

namespace omdtest {

struct FuzzMediaInput {
    QString key;
    QByteArray body;
};

// Byte 0: the length of the key (at most 16 bytes, taken modulo 17), then the key, then the body.
inline FuzzMediaInput SplitFuzzMediaInput(const uint8_t* data, size_t size) {
    FuzzMediaInput input;
    if (size == 0) return input;
    size_t keyLength = data[0] % 17;
    if (keyLength > size - 1) keyLength = size - 1;
    input.key = QString::fromLatin1(reinterpret_cast<const char*>(data + 1), int(keyLength));
    input.body = QByteArray(reinterpret_cast<const char*>(data + 1 + keyLength), int(size - 1 - keyLength));
    return input;
}

// AES-128-ECB of bytes under key (zero-filled to whole blocks; the key's UTF-8 zero-filled to 16
// bytes), as the cloud enciphers pictures and clips.
inline QByteArray AesEcbLikeTheCloud(const QByteArray& plain, const QString& key) {
    QByteArray padded = plain;
    padded.append(QByteArray((16 - padded.size() % 16) % 16, '\0'));
    QByteArray key16 = key.toUtf8().left(16);
    key16.append(QByteArray(16 - key16.size(), '\0'));
    QByteArray out(padded.size() + 16, '\0');
    int length = 0;
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    EVP_EncryptInit_ex(ctx, EVP_aes_128_ecb(), nullptr, reinterpret_cast<const unsigned char*>(key16.constData()),
                       nullptr);
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    EVP_EncryptUpdate(ctx, reinterpret_cast<unsigned char*>(out.data()), &length,
                      reinterpret_cast<const unsigned char*>(padded.constData()), padded.size());
    EVP_CIPHER_CTX_free(ctx);
    out.resize(length);
    return out;
}

// The bytes the cloud serves for plain bytes under key: a four-byte header, then the cipher text.
inline QByteArray EncipherLikeTheCloud(const QByteArray& plain, const QString& key) {
    return QByteArray("OMCI") + AesEcbLikeTheCloud(plain, key);
}

}  // namespace omdtest
