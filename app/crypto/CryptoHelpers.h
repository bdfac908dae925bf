#pragma once
// Signing and cipher helpers: request HMACs, the password digest sent at sign-in, the
// camera-password and media decryption, and the reversible text cipher of Set.ini and the
// .dat stores. Stateless apart from the two key settings below; callable from any thread.
//
// Key settings (each read once per process, environment first, then Set.ini):
//   OMDESK_TEXT_CIPHER_KEY    8 characters, the DES key of EncryptText/DecryptText.
//                             Default "7E04D5AC" (existing Set.ini and .dat files rely on it).
//   OMDESK_PASSWORD_HMAC_KEY  the key of HashPasswordHmacSha256. Default: the cloud's value.
// A text cipher key that is not exactly 8 bytes, or an empty password key, is ignored.

#include <QByteArray>
#include <QString>

#include <string>

// Base64 (standard alphabet, "=" padding, no line breaks) of HMAC(key, message).
// useSha1 selects SHA-1 (every caller); otherwise SHA-256.
QString HmacSha1Base64(QByteArray key, QByteArray message, bool useSha1);

// HMAC of text with key (both up to their first zero byte) with the digest named by
// digestName: "sha512", "sha256", "sha1", "md5", "sha224", "sha384" (exact spelling).
// On success *out receives a 64-byte buffer from std::malloc (free it with std::free),
// *outLength the digest length, and the result is 0. Unknown names (including "sha",
// which no longer exists in the crypto library) and null arguments give -1 and allocate nothing.
int HmacByDigestName(const char* digestName, const char* key, const char* text, unsigned char** out,
                     unsigned* outLength);

// Base64 of HMAC-SHA256(password HMAC key, password): 44 characters.
QString HashPasswordHmacSha256(std::string password);

// Base64 of HMAC-SHA1(key, message), both up to their first zero byte.
QString HmacSha1Base64Text(std::string message, std::string key);

// Pairs of hexadecimal digits to bytes (a last single digit is read alone); returns the
// number of bytes written. out must hold (strlen(hex) + 1) / 2 bytes.
int HexToBytes(const char* hex, char* out);

// AES-128-ECB decryption of consecutive 16-byte blocks of in (its length up to the first zero
// byte, 16 when that is 0) with the first 16 bytes of key (zero-filled when shorter).
// Returns the bytes decrypted, 0 on a null argument. out must hold the rounded-up length.
int AesDecryptBlocks(const char* in, const char* key, char* out);

// The camera password sent by the cloud: 32 hex digits (either case), AES-128-ECB with the
// first 16 characters of the camera's UID as key. Returns exactly 17 bytes: 16 plain bytes and
// a zero byte. Digits past the first 32 are not read.
std::string DecryptCameraPassword(std::string hexText, std::string keyText);

// AES-128-ECB decryption of a whole buffer (alert images and clips, cloud images) with the
// first 16 bytes of key's UTF-8 text (zero-filled when shorter). data is zero-padded to a
// multiple of 16 in place; out receives as many plain bytes; no padding is removed.
bool DecryptAesData(QByteArray& data, QByteArray& out, QString key);

// DES-ECB with the text cipher key over the UTF-8 bytes zero-padded to a multiple of 8,
// then Base64. An empty text stays empty.
QString EncryptText(QString text);
// The reverse: the plain text up to its first zero byte. Input that is not Base64 decodes
// to whatever the decoder yields; no error is reported.
QString DecryptText(QString text);

// Drops the cached key settings so that the next call reads them again (tests).
void ReloadCryptoKeySettings();

// Set.ini values stored enciphered.
// As ReadSetIni; a non-empty value is then deciphered with DecryptText.
bool ReadSetIniEncrypted(const QString& key, QString& out);
// A non-empty value is enciphered with EncryptText first; an empty one is stored empty.
void WriteSetIniEncrypted(const QString& key, const QString& value);
