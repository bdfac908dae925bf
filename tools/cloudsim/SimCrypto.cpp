/*
 * Wraps OpenSSL for the simulator's cryptography: Base64, HMAC digests as Base64 text, AES-128-ECB
 * with zero-filled keys and zero-padded data, random tokens, a constant-time comparison, and P-256
 * certificates as PEM. HmacSha1Base64, HmacSha256Base64 and PasswordDigest all go through
 * HmacBase64 and then Base64Encode, so each yields Base64 text or an empty string on failure. The
 * three public certificate functions all call MakeCertificate, which self-signs when given no
 * issuer. A server certificate therefore needs the CA certificate and key PEM texts that
 * MakeCertificateAuthority produced.
 */
#include "SimCrypto.h"

#include <openssl/bio.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>
#include <vector>

namespace cloudsim {

// Every 3 input bytes become 4 characters, rounded up, plus one byte for the NUL that
// EVP_EncodeBlock writes. For example, 5 bytes give 4*((5+2)/3)+1 = 9 bytes of buffer. The
// returned count n excludes the NUL, so only the 8 text characters are kept. Empty input returns
// early with an empty string.
std::string Base64Encode(const std::string& bytes) {
    if (bytes.empty()) return std::string();
    std::vector<unsigned char> out(4 * ((bytes.size() + 2) / 3) + 1);
    int n = EVP_EncodeBlock(out.data(), reinterpret_cast<const unsigned char*>(bytes.data()),
                            static_cast<int>(bytes.size()));
    return std::string(reinterpret_cast<char*>(out.data()), n > 0 ? static_cast<size_t>(n) : 0);
}

// HMAC sets length to the digest size, 20 bytes for SHA-1 or 32 for SHA-256, which Base64 turns
// into 28 or 44 characters. A failed HMAC call yields an empty string rather than Base64 of
// garbage.
static std::string HmacBase64(const EVP_MD* md, const std::string& key, const std::string& message) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!HMAC(md, key.data(), static_cast<int>(key.size()),
              reinterpret_cast<const unsigned char*>(message.data()), message.size(), digest, &length))
        return std::string();
    return Base64Encode(std::string(reinterpret_cast<char*>(digest), length));
}

std::string HmacSha1Base64(const std::string& key, const std::string& message) {
    return HmacBase64(EVP_sha1(), key, message);
}

std::string HmacSha256Base64(const std::string& key, const std::string& message) {
    return HmacBase64(EVP_sha256(), key, message);
}

std::string PasswordDigest(const std::string& passwordKey, const std::string& password) {
    return HmacSha256Base64(passwordKey, password);
}

// Both key and plaintext are cut or zero-filled to exactly 16 bytes, so password bytes past the
// sixteenth do not affect the result. The cipher buffer has room for 32 bytes, though only the
// first block is read.
std::string EncryptCameraPassword(const std::string& password, const std::string& uid) {
    unsigned char key[16] = {0};
    for (size_t i = 0; i < 16 && i < uid.size(); ++i) key[i] = static_cast<unsigned char>(uid[i]);
    unsigned char plain[16] = {0};
    for (size_t i = 0; i < 16 && i < password.size(); ++i) plain[i] = static_cast<unsigned char>(password[i]);
    unsigned char cipher[32] = {0};
    int outLength = 0;
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    // The unique_ptr frees the cipher context on every early return as well as on success.
    if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_aes_128_ecb(), nullptr, key, nullptr) != 1) return std::string();
    EVP_CIPHER_CTX_set_padding(ctx.get(), 0);
    // With padding off and exactly one full block as input, EncryptUpdate alone emits all 16
    // cipher bytes. Any other outLength is treated as failure and yields an empty string.
    if (EVP_EncryptUpdate(ctx.get(), cipher, &outLength, plain, 16) != 1 || outLength != 16) return std::string();
    static const char digits[] = "0123456789ABCDEF";
    std::string hex;
    for (int i = 0; i < 16; ++i) {
        hex += digits[cipher[i] >> 4];
        hex += digits[cipher[i] & 15];
    }
    return hex;
}

// The plaintext is zero-padded up to the next multiple of 16, so 20 bytes become 32 and 16 stay
// 16. Empty input skips the encryption call, leaves outLength at 0 and returns an empty string.
// The 16 spare bytes in cipher cover the most that EncryptUpdate may write beyond its input
// length.
std::string AesEcbEncrypt(const std::string& plain, const std::string& keyText) {
    unsigned char key[16] = {0};
    for (size_t i = 0; i < 16 && i < keyText.size(); ++i) key[i] = static_cast<unsigned char>(keyText[i]);
    std::string padded = plain;
    padded.resize((plain.size() + 15) / 16 * 16, '\0');
    std::string cipher(padded.size() + 16, '\0');
    int outLength = 0;
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_aes_128_ecb(), nullptr, key, nullptr) != 1) return std::string();
    EVP_CIPHER_CTX_set_padding(ctx.get(), 0);
    if (!padded.empty() &&
        EVP_EncryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(&cipher[0]), &outLength,
                          reinterpret_cast<const unsigned char*>(padded.data()), static_cast<int>(padded.size())) != 1)
        return std::string();
    // Trims the spare room down to the bytes actually produced.
    cipher.resize(static_cast<size_t>(outLength));
    return cipher;
}

// If RAND_bytes fails, the loop stops and the token comes back shorter than requested, possibly
// empty. A length of 0 returns an empty string without drawing any random bytes.
std::string RandomToken(size_t length) {
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::string out;
    while (out.size() < length) {
        unsigned char buffer[64];
        if (RAND_bytes(buffer, sizeof buffer) != 1) break;
        for (unsigned char b : buffer) {
            // 248 is 4 × 62, so the 248 accepted byte values map onto each of the 62 symbols
            // exactly four times.
            if (b >= 248) continue;  // keep the distribution even over 62 symbols
            out += alphabet[b % 62];
            if (out.size() == length) break;
        }
    }
    return out;
}

// Texts of different lengths return false at once, so timing reveals only whether the lengths
// match. Equal-length contents are compared in constant time.
bool SameText(const std::string& a, const std::string& b) {
    return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

namespace {

// Takes ownership of the memory BIO and frees it. The text is copied out first because the pointer
// from BIO_get_mem_data dies with the BIO.
std::string PemText(BIO* bio) {
    char* data = nullptr;
    long n = BIO_get_mem_data(bio, &data);
    std::string text(data, n > 0 ? static_cast<size_t>(n) : 0);
    BIO_free(bio);
    return text;
}

// A certificate with a fresh P-256 key: self-signed when issuerCertPem is empty, else signed by
// that issuer. A CA certificate may sign others; a server certificate names 127.0.0.1 and
// localhost.
bool MakeCertificate(const std::string& commonName, bool isCa, const std::string& issuerCertPem,
                     const std::string& issuerKeyPem, std::string* certPem, std::string* keyPem) {
    // The unique_ptrs free the new key, the certificate and any parsed issuer objects on every
    // early return.
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(EVP_EC_gen("P-256"), EVP_PKEY_free);
    std::unique_ptr<X509, decltype(&X509_free)> cert(X509_new(), X509_free);
    if (!key || !cert) return false;
    std::unique_ptr<X509, decltype(&X509_free)> issuer(nullptr, X509_free);
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> issuerKey(nullptr, EVP_PKEY_free);
    // Both issuer PEM texts must parse, or no certificate is made.
    if (!issuerCertPem.empty()) {
        BIO* certBio = BIO_new_mem_buf(issuerCertPem.data(), static_cast<int>(issuerCertPem.size()));
        BIO* keyBio = BIO_new_mem_buf(issuerKeyPem.data(), static_cast<int>(issuerKeyPem.size()));
        issuer.reset(PEM_read_bio_X509(certBio, nullptr, nullptr, nullptr));
        issuerKey.reset(PEM_read_bio_PrivateKey(keyBio, nullptr, nullptr, nullptr));
        BIO_free(certBio);
        BIO_free(keyBio);
        if (!issuer || !issuerKey) return false;
    }
    // Version value 2 denotes X.509 v3, which the extensions added below require.
    X509_set_version(cert.get(), 2);
    // Eight random bytes with the top bit cleared make the serial a positive integer of at most 63
    // bits.
    unsigned char serial[8];
    RAND_bytes(serial, sizeof serial);
    serial[0] &= 0x7f;
    BIGNUM* bn = BN_bin2bn(serial, sizeof serial, nullptr);
    BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(cert.get()));
    BN_free(bn);
    // Validity starts one hour before now, to tolerate clock skew, and ends seven days (604800
    // seconds) later.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 7L * 24 * 3600);
    X509_set_pubkey(cert.get(), key.get());
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName.c_str()),
                               -1, -1, 0);
    // A self-signed certificate names its own subject as issuer.
    X509_set_issuer_name(cert.get(), issuer ? X509_get_subject_name(issuer.get()) : name);
    X509V3_CTX v3;
    X509V3_set_ctx_nodb(&v3);
    // The extension context uses the issuer as the signing certificate when one is given, else the
    // certificate itself.
    X509V3_set_ctx(&v3, issuer ? issuer.get() : cert.get(), cert.get(), nullptr, nullptr, 0);
    std::vector<std::pair<const char*, const char*>> extensions;
    // Both kinds carry the same subjectAltName. Only a CA may sign certificates, and only a server
    // certificate is marked for serverAuth.
    if (isCa) {
        extensions = {{"subjectAltName", "IP:127.0.0.1,DNS:localhost"},
                      {"basicConstraints", "critical,CA:TRUE"},
                      {"keyUsage", "critical,digitalSignature,keyCertSign,cRLSign"}};
    } else {
        extensions = {{"subjectAltName", "IP:127.0.0.1,DNS:localhost"},
                      {"basicConstraints", "critical,CA:FALSE"},
                      {"keyUsage", "critical,digitalSignature"},
                      {"extendedKeyUsage", "serverAuth"}};
    }
    for (auto& e : extensions) {
        // Any extension text OpenSSL rejects aborts the whole certificate. X509_add_ext stores its
        // own copy, so the built extension is freed right away.
        X509_EXTENSION* ext = X509V3_EXT_conf(nullptr, &v3, e.first, e.second);
        if (!ext) return false;
        X509_add_ext(cert.get(), ext, -1);
        X509_EXTENSION_free(ext);
    }
    // Signs with SHA-256 using the issuer's key, or with the certificate's own key when it is
    // self-signed.
    if (X509_sign(cert.get(), issuer ? issuerKey.get() : key.get(), EVP_sha256()) == 0) return false;

    BIO* certBio = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(certBio, cert.get());
    *certPem = PemText(certBio);
    BIO* keyBio = BIO_new(BIO_s_mem());
    // The private key is written as unencrypted PEM. The function succeeds only when both PEM
    // texts came out non-empty.
    PEM_write_bio_PrivateKey(keyBio, key.get(), nullptr, nullptr, 0, nullptr, nullptr);
    *keyPem = PemText(keyBio);
    return !certPem->empty() && !keyPem->empty();
}

}  // namespace

bool MakeSelfSignedCertificate(std::string* certPem, std::string* keyPem) {
    // A self-signed CA certificate whose common name is the loopback address.
    return MakeCertificate("127.0.0.1", true, std::string(), std::string(), certPem, keyPem);
}

bool MakeCertificateAuthority(std::string* caCertPem, std::string* caKeyPem) {
    return MakeCertificate("cloudsim test CA", true, std::string(), std::string(), caCertPem, caKeyPem);
}

bool MakeServerCertificate(const std::string& caCertPem, const std::string& caKeyPem, std::string* certPem,
                           std::string* keyPem) {
    // A non-CA leaf certificate for serverAuth, signed by the given CA key.
    return MakeCertificate("127.0.0.1", false, caCertPem, caKeyPem, certPem, keyPem);
}

}  // namespace cloudsim
