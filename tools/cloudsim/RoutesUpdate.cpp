// The client update service:
//
//   GET vmanager/app/version   appCode, appId, appPlatform ("3"), hmac (encoded): hmac is Base64
//       HMAC-SHA1 of "appCode=<v>&appId=<id>&appPlatform=3" keyed with "<token>&<token_secret>"
//       of any account, or "&" before sign-in. A numeric code: 20000 + data{uploadUrl, message,
//       appCode, updateType, sha256, signature} while an update is on offer, data {} otherwise.
//       signature: Base64 Ed25519 over "appCode=..&sha256=..&updateType=..&uploadUrl=.." with a
//       key made when the simulator starts, or the one of --update-key (its public half through
//       "__sim/update").
//   GET update/installer       the installer's bytes
#include "SimCrypto.h"
#include "SimServer.h"

#include <httplib.h>
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <mutex>

namespace cloudsim {

namespace {

// Generates a new Ed25519 key pair through an OpenSSL keygen context. It returns null if creating
// the context, initialising it or generating the key fails, and the context is freed in every
// case.
EVP_PKEY* FreshKey() {
    EVP_PKEY* made = nullptr;
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
    if (ctx && EVP_PKEY_keygen_init(ctx) == 1) EVP_PKEY_keygen(ctx, &made);
    EVP_PKEY_CTX_free(ctx);
    return made;
}

EVP_PKEY* g_signingKey = nullptr;  // set once before the server starts; kept for the run

// The static is initialised on the first call only. If g_signingKey is set by then, no key is
// generated. Otherwise one fresh key is made and used for every later signature and public-key
// report. A key that LoadUpdateSigningKey sets afterwards is still returned, because g_signingKey
// is checked first.
EVP_PKEY* SigningKey() {
    static EVP_PKEY* fresh = g_signingKey ? nullptr : FreshKey();
    return g_signingKey ? g_signingKey : fresh;
}

// Ed25519 is signed in one shot with a null digest because the algorithm hashes internally, and 64
// bytes fit its signature. Without a key, or if any step fails, the result is an empty string,
// which Base64Encode also turns into empty text.
std::string Sign(const std::string& message) {
    unsigned char signature[64];
    size_t length = sizeof signature;
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    bool ok = ctx && SigningKey() && EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, SigningKey()) == 1 &&
              EVP_DigestSign(ctx, signature, &length, reinterpret_cast<const unsigned char*>(message.data()),
                             message.size()) == 1;
    EVP_MD_CTX_free(ctx);
    return ok ? std::string(reinterpret_cast<char*>(signature), length) : std::string();
}

// The raw Ed25519 public key is 32 bytes, which Base64 makes 44 characters. The result is empty
// when there is no key.
std::string PublicKey() {
    unsigned char raw[32];
    size_t length = sizeof raw;
    if (!SigningKey() || EVP_PKEY_get_raw_public_key(SigningKey(), raw, &length) != 1) return std::string();
    return Base64Encode(std::string(reinterpret_cast<char*>(raw), length));
}

// Each digest byte becomes a high-nibble and a low-nibble character, so 0xA3 gives "a3" and a
// 32-byte SHA-256 digest gives 64 characters.
std::string Sha256Hex(const std::string& bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
    static const char hex[] = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < length; ++i) {
        out += hex[digest[i] >> 4];
        out += hex[digest[i] & 15];
    }
    return out;
}

Reply Version(Context& ctx) {
    if (ctx.Item("appPlatform") != "3" || ctx.Item("appCode").empty() || ctx.Item("appId").empty())
        return BadQuery("bad-values");
    const std::string message =
        "appCode=" + ctx.Item("appCode") + "&appId=" + ctx.Item("appId") + "&appPlatform=3";
    // The sign-in-free key "&" is tried first; the loop then tries each account. The || stops
    // computing HMACs once one matches.
    bool signedOk = SameText(ctx.Item("hmac"), HmacSha1Base64("&", message));
    for (const OwnAccount& a : ctx.data->accounts)
        signedOk = signedOk || SameText(ctx.Item("hmac"), HmacSha1Base64(a.token + "&" + a.tokenSecret, message));
    if (!signedOk) return BadQuery("bad-signature");
    const DataSet::UpdateOffer& offer = ctx.data->update;
    cJSON* data = cJSON_CreateObject();
    // A negative updateType means no offer, and data stays an empty object inside the 20000 reply.
    if (offer.updateType >= 0) {
        const std::string base = offer.uploadBase.empty()
                                     ? offer.scheme + "://" + ctx.request->get_header_value("Host")
                                     : offer.uploadBase;
        const std::string url = base + "/update/installer";
        // Appending "x" before hashing makes the advertised sha256 differ from the hash of the
        // bytes that Installer serves.
        const std::string sha = offer.wrongHash ? Sha256Hex(offer.installer + "x") : Sha256Hex(offer.installer);
        cJSON_AddStringToObject(data, "uploadUrl", url.c_str());
        cJSON_AddStringToObject(data, "message", offer.message.c_str());
        cJSON_AddStringToObject(data, "appCode", offer.appCode.c_str());
        cJSON_AddNumberToObject(data, "updateType", offer.updateType);
        cJSON_AddStringToObject(data, "sha256", sha.c_str());
        if (offer.sign) {
            // The signed text reuses the exact sha and url placed in the JSON, with keys in
            // alphabetical order and updateType as decimal text.
            std::string signature = Sign("appCode=" + offer.appCode + "&sha256=" + sha +
                                         "&updateType=" + std::to_string(offer.updateType) + "&uploadUrl=" + url);
            // Flipping the low bit of the first byte keeps the signature's length but makes
            // verification fail. It is skipped when signing returned nothing.
            if (offer.badSignature && !signature.empty()) signature[0] = char(signature[0] ^ 1);
            cJSON_AddStringToObject(data, "signature", Base64Encode(signature).c_str());
        }
    }
    return NumericReply(20000, data);
}

Reply Installer(Context& ctx) {
    // Each installer request is counted here, and UpdateControl reports the count as downloads.
    ++ctx.data->update.downloads;
    Reply reply;
    reply.body = ctx.data->update.installer;
    reply.contentType = "application/octet-stream";
    reply.code = "installer";
    return reply;
}

}  // namespace

bool LoadUpdateSigningKey(const std::string& pemFile, std::string* error) {
    // An empty path, or a key that is already loaded, returns true without reading anything. For
    // the loaded key to be used, this must run before the first SigningKey call.
    if (pemFile.empty() || g_signingKey) return true;
    BIO* bio = BIO_new_file(pemFile.c_str(), "r");
    EVP_PKEY* key = bio ? PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr) : nullptr;
    BIO_free(bio);
    // A PEM key of any other type is rejected and freed, and g_signingKey stays unset.
    if (!key || EVP_PKEY_get_id(key) != EVP_PKEY_ED25519) {
        EVP_PKEY_free(key);
        *error = "no Ed25519 private key in " + pemFile;
        return false;
    }
    g_signingKey = key;
    return true;
}

void RegisterUpdateRoutes(SimServer& server) {
    Route version;
    version.method = "GET";
    version.path = "vmanager/app/version";
    version.items = {"appCode", "appId", "appPlatform", "hmac"};
    version.encodedItems = {"appCode", "appId"};
    version.handler = Version;
    server.AddRoute(version);

    Route installer;
    installer.method = "GET";
    installer.path = "update/installer";
    installer.handler = Installer;
    server.AddRoute(installer);
}

// Only members present with the expected JSON type change, so a body of {"sign":true} alters sign
// alone. The reply shows the resulting state. Asking for publicKey here may trigger generation of
// the fresh signing key.
cJSON* UpdateControl(DataSet& data, const cJSON* body) {
    DataSet::UpdateOffer& offer = data.update;
    const cJSON* v = nullptr;
    if (cJSON_IsNumber(v = cJSON_GetObjectItemCaseSensitive(body, "updateType"))) offer.updateType = v->valueint;
    if (cJSON_IsString(v = cJSON_GetObjectItemCaseSensitive(body, "appCode"))) offer.appCode = v->valuestring;
    if (cJSON_IsString(v = cJSON_GetObjectItemCaseSensitive(body, "message"))) offer.message = v->valuestring;
    if (cJSON_IsString(v = cJSON_GetObjectItemCaseSensitive(body, "installer"))) offer.installer = v->valuestring;
    if (cJSON_IsString(v = cJSON_GetObjectItemCaseSensitive(body, "scheme"))) offer.scheme = v->valuestring;
    if (cJSON_IsString(v = cJSON_GetObjectItemCaseSensitive(body, "uploadBase"))) offer.uploadBase = v->valuestring;
    if (cJSON_IsBool(v = cJSON_GetObjectItemCaseSensitive(body, "sign"))) offer.sign = cJSON_IsTrue(v);
    if (cJSON_IsBool(v = cJSON_GetObjectItemCaseSensitive(body, "badSignature"))) offer.badSignature = cJSON_IsTrue(v);
    if (cJSON_IsBool(v = cJSON_GetObjectItemCaseSensitive(body, "wrongHash"))) offer.wrongHash = cJSON_IsTrue(v);
    cJSON* json = cJSON_CreateObject();
    cJSON_AddBoolToObject(json, "ok", true);
    cJSON_AddNumberToObject(json, "updateType", offer.updateType);
    cJSON_AddStringToObject(json, "publicKey", PublicKey().c_str());
    cJSON_AddNumberToObject(json, "downloads", offer.downloads);
    return json;
}

}  // namespace cloudsim
