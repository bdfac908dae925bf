/*
 * Implements the camera authentication helpers on OpenSSL: nonces of random alphanumerics, a hash
 * that is HMAC-SHA1 over the configured user word and the nonce, cut to 15 Base64 characters,
 * block-by-block AES-128-ECB decryption, and the two shared settings. Each setting lives in a
 * function-local SharedValue with its own mutex. It is filled from the environment on its first
 * read, or directly by its setter, and the environment is not read again after that. makeAuthHash
 * calls cameraAuthUser, then hmacByName, then base64Encode.
 */
#include "pbase/p2p/CameraAuth.h"

#include "pbase/PBRandom.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <cstdlib>
#include <cstring>
#include <mutex>

namespace pbase {

namespace {

// The 62 characters that nonces are drawn from; randomText hands this table to randomTextFrom.
const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
const char kDefaultAuthUser[] = "omdeskuser";
const char kDefaultConnectKey[] = "Qw7rTz2Lk9PmXc4VbN8d";

// One lazily loaded setting: loaded becomes true once, on the first read or the first write, and
// both fields are touched only under lock.
struct SharedValue {
    std::mutex lock;
    bool loaded = false;
    std::string value;
};

// Returns a copy taken under the lock. An unset or empty environment variable yields fallback, and
// once the value is loaded, later changes to the environment are ignored.
std::string readValue(SharedValue& v, const char* environmentName, const char* fallback) {
    std::lock_guard<std::mutex> guard(v.lock);
    if (!v.loaded) {
        const char* env = std::getenv(environmentName);
        v.value = env && *env ? env : fallback;
        v.loaded = true;
    }
    return v.value;
}

// Marks the value loaded even for an empty value. Setting "" therefore pins the fallback, and the
// environment is never consulted afterwards.
void writeValue(SharedValue& v, const std::string& value, const char* fallback) {
    std::lock_guard<std::mutex> guard(v.lock);
    v.value = value.empty() ? fallback : value;
    v.loaded = true;
}

// Function-local statics are built on first use, safely across threads, whatever the order in
// which other files are initialised.
SharedValue& authUserValue() {
    static SharedValue v;
    return v;
}

SharedValue& connectKeyValue() {
    static SharedValue v;
    return v;
}

// Bytes up to the first zero byte, as the C texts of the camera protocol are used.
std::string cText(const std::string& s) { return std::string(s.c_str()); }

}  // namespace

std::string randomText(int length) {
    if (length <= 0) return std::string();
    // Created once, on the first call with a positive length, and shared by every later call.
    static const std::shared_ptr<PBRandomSource> source = secureRandomSource();
    return randomTextFrom(*source, kAlphabet, static_cast<size_t>(length));
}

std::string makeAuthHash(const std::string& nonce, const std::string& key) {
    const std::string message = "user=" + cameraAuthUser() + "&nonce=" + nonce;
    std::vector<uint8_t> mac;
    // Example with the default user and nonce "abc": the message is "user=omdeskuser&nonce=abc".
    // Its 20-byte SHA-1 MAC encodes to 28 Base64 characters, of which 15 are kept; an HMAC failure
    // gives an empty hash.
    if (hmacByName("sha1", key, message, mac) != 0) return std::string();
    std::string text;
    base64Encode(mac.data(), static_cast<int>(mac.size()), text);
    return text.substr(0, 15);
}

int aesDecryptBlocks(const uint8_t* input, int length, uint8_t* output, const std::string& keyText) {
    if (!input || !output || length <= 0) return 0;
    unsigned char key[16] = {};
    // Keys longer than 16 bytes are cut off, and shorter ones keep the zeros from the array
    // initialiser.
    std::memcpy(key, keyText.data(), keyText.size() < 16 ? keyText.size() : 16);
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    if (!ctx) return 0;
    int written = 0;
    if (EVP_DecryptInit_ex(ctx, EVP_aes_128_ecb(), nullptr, key, nullptr) == 1) {
        // Padding off, so each 16-byte block yields exactly 16 bytes with nothing held back. ECB
        // with no IV makes blocks independent, which lets input and output be one buffer.
        EVP_CIPHER_CTX_set_padding(ctx, 0);
        // Example: length 20 gives 2 blocks, so 32 bytes are read and written. A failed block ends
        // the loop, and written counts only the blocks finished before it.
        const int blocks = (length + 15) / 16;
        for (int i = 0; i < blocks; ++i) {
            // Room for one block more than the input, which the OpenSSL decrypt update may use.
            unsigned char out[32];
            int outLen = 0;
            if (EVP_DecryptUpdate(ctx, out, &outLen, input + 16 * i, 16) != 1 || outLen != 16) break;
            std::memcpy(output + 16 * i, out, 16);
            written += 16;
        }
    }
    EVP_CIPHER_CTX_free(ctx);
    return written;
}

int hmacByName(const std::string& digestName, const std::string& key, const std::string& message,
               std::vector<uint8_t>& digest) {
    digest.clear();
    const EVP_MD* md = nullptr;
    if (digestName == "sha512") md = EVP_sha512();
    else if (digestName == "sha256") md = EVP_sha256();
    else if (digestName == "sha1") md = EVP_sha1();
    else if (digestName == "md5") md = EVP_md5();
    else if (digestName == "sha224") md = EVP_sha224();
    else if (digestName == "sha384") md = EVP_sha384();
    if (!md) return -1;
    // Both are cut at their first zero byte, so bytes after an embedded NUL never enter the MAC.
    const std::string k = cText(key);
    const std::string m = cText(message);
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int outLen = 0;
    if (!HMAC(md, k.data(), static_cast<int>(k.size()), reinterpret_cast<const unsigned char*>(m.data()), m.size(),
              out, &outLen))
        return -1;
    digest.assign(out, out + outLen);
    return 0;
}

int base64Encode(const uint8_t* data, int length, std::string& text) {
    text.clear();
    if (!data || length <= 0) return 0;
    // Four characters for every started 3-byte group, plus one for the NUL that EVP_EncodeBlock
    // writes; 20 bytes give 28 + 1.
    std::string out(static_cast<size_t>(4 * ((length + 2) / 3) + 1), '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(&out[0]), data, length);
    // Drops the terminating NUL; a non-positive result leaves the text empty.
    out.resize(n > 0 ? static_cast<size_t>(n) : 0);
    text = out;
    return static_cast<int>(text.size());
}

std::string cameraAuthUser() { return readValue(authUserValue(), "OMDESK_CAMERA_AUTH_USER", kDefaultAuthUser); }
void setCameraAuthUser(const std::string& user) { writeValue(authUserValue(), user, kDefaultAuthUser); }
std::string defaultConnectKey() { return readValue(connectKeyValue(), "OMDESK_P2P_CONNECT_KEY", kDefaultConnectKey); }
void setDefaultConnectKey(const std::string& key) { writeValue(connectKeyValue(), key, kDefaultConnectKey); }

}  // namespace pbase
