#pragma once
// Cryptography of the simulated clouds, on OpenSSL alone.
#include <string>

namespace cloudsim {

// Base64 (standard alphabet, "=" padding, no line breaks).
std::string Base64Encode(const std::string& bytes);
// HMAC with SHA-1 / SHA-256, result as Base64 text.
std::string HmacSha1Base64(const std::string& key, const std::string& message);
std::string HmacSha256Base64(const std::string& key, const std::string& message);
// The password digest the sign-in request carries: Base64(HMAC-SHA256(passwordKey, password)).
std::string PasswordDigest(const std::string& passwordKey, const std::string& password);
// A camera password as the device list sends it: AES-128-ECB of the password,
// zero-padded to one 16-byte block, under the first 16 bytes of the uid
// (zero-filled when shorter), as 32 upper-case hexadecimal digits.
std::string EncryptCameraPassword(const std::string& password, const std::string& uid);
// AES-128-ECB of plain zero-padded to a multiple of 16 bytes, under the first 16 bytes of key
// (zero-filled when shorter); no padding block is added. Empty on an OpenSSL failure.
std::string AesEcbEncrypt(const std::string& plain, const std::string& key);
// Random text of the given length from [A-Za-z0-9], from the OpenSSL generator.
std::string RandomToken(size_t length);
// Constant-time comparison of two texts.
bool SameText(const std::string& a, const std::string& b);

// A self-signed certificate for 127.0.0.1 and localhost with a fresh P-256 key,
// as PEM texts. Returns false on an OpenSSL failure.
bool MakeSelfSignedCertificate(std::string* certPem, std::string* keyPem);
// A fresh certificate authority (P-256), as PEM texts.
bool MakeCertificateAuthority(std::string* caCertPem, std::string* caKeyPem);
// A server certificate for 127.0.0.1 and localhost signed by that authority.
bool MakeServerCertificate(const std::string& caCertPem, const std::string& caKeyPem, std::string* certPem,
                           std::string* keyPem);

}  // namespace cloudsim
