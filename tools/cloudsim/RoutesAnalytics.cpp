// The analytics log service: GET "info.gif" with the client's common items, an optional
// camera item and the event records. Every request is checked against the request format
// and answered with a 1x1 GIF; the log entry's "code" is "ok" or what was wrong (status 400).
// The decoded items (the "data" JSON among them) are in the request log.
#include "SimServer.h"

#include <openssl/evp.h>

#include <cctype>
#include <cstring>
#include <regex>

namespace cloudsim {

namespace {

const std::vector<std::string> kCommonItems = {"cid", "p", "ov", "an", "ul", "av", "sr", "v", "uid", "uid2"};

// Decodes standard Base64 with OpenSSL's block decoder. *ok turns true only after a successful
// decode. A length that is not a multiple of 4 gives an empty string with *ok false.
std::string Base64Decode(const std::string& text, bool* ok) {
    *ok = false;
    if (text.size() % 4 != 0) return std::string();
    // Room for 3 bytes per 4-character group plus 3 spare, e.g. 16 characters give a 15-byte
    // buffer.
    std::string out(text.size() / 4 * 3 + 3, '\0');
    int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(&out[0]), reinterpret_cast<const unsigned char*>(text.data()),
                            static_cast<int>(text.size()));
    if (n < 0) return std::string();
    size_t padding = 0;
    // EVP_DecodeBlock counts '=' padding as zero bytes in its result, so one byte is trimmed per
    // trailing '='. For example, 12 characters ending in "==" give n = 9, cut to 7.
    if (!text.empty() && text.back() == '=') ++padding;
    if (text.size() > 1 && text[text.size() - 2] == '=') ++padding;
    out.resize(static_cast<size_t>(n) - padding);
    *ok = true;
    return out;
}

bool StartsWith(const std::string& text, const std::string& prefix) { return text.compare(0, prefix.size(), prefix) == 0; }

// The JSON text outside its strings may hold only structure, digits and minus signs:
// no whitespace, no fractions or exponents, no literals.
std::string CheckJsonTokens(const std::string& text) {
    bool inString = false;
    // Inside a string a backslash skips the next character, so an escaped quote does not end the
    // string.
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (inString) {
            if (c == '\\') ++i;
            else if (c == '"') inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (!(std::strchr("{}[]:,-", c) || std::isdigit(static_cast<unsigned char>(c)))) {
            return std::string("data: unexpected '") + c + "' outside strings";
        }
    }
    return std::string();
}

// cJSON keeps members in text order, so child and child->next are the first and second keys as
// written. index only labels the error message.
std::string CheckRecord(const cJSON* record, size_t index) {
    const std::string where = "data record " + std::to_string(index) + ": ";
    if (!cJSON_IsObject(record)) return where + "not an object";
    const cJSON* t = record->child;
    if (!t || std::string(t->string) != "t" || !cJSON_IsString(t) ||
        (std::string(t->valuestring) != "e" && std::string(t->valuestring) != "n"))
        return where + "first key is not \"t\" with \"e\" or \"n\"";
    const cJSON* c = t->next;
    if (!c || std::string(c->string) != "c" || !cJSON_IsString(c) || !*c->valuestring)
        return where + "second key is not \"c\" with a name";
    bool haveTs = false;
    for (const cJSON* item = c->next; item; item = item->next) {
        if (!cJSON_IsString(item) && !cJSON_IsNumber(item)) return where + "\"" + item->string + "\" is no string or number";
        if (std::string(item->string) == "ts") {
            // The range 1e12 up to below 1e13 is exactly the 13-digit integers; a 12-digit value
            // such as 999999999999 fails. Fractions cannot reach here because CheckJsonTokens
            // rejects '.'.
            if (!cJSON_IsNumber(item) || item->valuedouble < 1e12 || item->valuedouble >= 1e13)
                return where + "\"ts\" is not a 13-digit number of milliseconds";
            haveTs = true;
        }
    }
    if (!haveTs) return where + "no \"ts\"";
    return std::string();
}

// Returns an empty string when every check passes, otherwise the first failing check's text. That
// text becomes both the 400 body and the log code.
std::string CheckRequest(const Context& ctx) {
    std::vector<std::string> names;
    for (const QueryItem& item : ctx.target.items) names.push_back(item.name);
    std::vector<std::string> plain = kCommonItems, withCamera = kCommonItems;
    plain.push_back("data");
    withCamera.push_back("csn");
    withCamera.push_back("data");
    if (!ctx.target.wellFormed) return "broken escape";
    // Whole-vector equality refuses any extra, missing, repeated or reordered item. "csn" is
    // accepted only in its place just before "data".
    if (names != plain && names != withCamera) return "items missing or out of order";

    if (ctx.Item("p") != "pc") return "p is not \"pc\"";
    if (ctx.Item("an") != "omhomecamera") return "an is not \"omhomecamera\"";
    if (ctx.Item("v") != "1") return "v is not \"1\"";
    // Static, so each pattern is compiled once. The locale pattern takes two or three lowercase
    // letters with an optional underscore suffix, or exactly "C".
    static const std::regex version(R"(^\d+\.\d+$)"), screen(R"(^\d+\*\d+$)"), locale(R"(^[a-z]{2,3}(_[A-Z0-9]{2,3})?$|^C$)");
    static const std::regex mac(R"(^[0-9A-F]{12}$)"), md5(R"(^[0-9a-f]{32}$)");
    if (!std::regex_match(ctx.Item("ov"), version)) return "ov is not major.minor";
    if (!std::regex_match(ctx.Item("sr"), screen)) return "sr is not width*height";
    if (!std::regex_match(ctx.Item("ul"), locale)) return "ul is not a locale name";
    if (ctx.Item("av").empty()) return "av is empty";

    const std::string cid = ctx.Item("cid");
    // An empty cid is allowed. Otherwise its decoded bytes must be 12 uppercase hex digits.
    if (!cid.empty()) {
        bool ok = false;
        if (!std::regex_match(Base64Decode(cid, &ok), mac) || !ok) return "cid is not Base64 of a MAC address";
    }
    const std::string uid = ctx.Item("uid"), uid2 = ctx.Item("uid2");
    // uid and uid2 must be both present or both empty.
    if (uid.empty() != uid2.empty()) return "uid and uid2 disagree about the user";
    if (!uid.empty()) {
        if (!std::regex_match(uid, md5)) return "uid is not an MD5 digest";
        bool ok = false;
        std::string account = Base64Decode(uid2, &ok);
        if (!ok || !(StartsWith(account, "ombra_") || StartsWith(account, "brindle_") || StartsWith(account, "facebook_")))
            return "uid2 is not Base64 of a prefixed account id";
    }
    if (ctx.Has("csn") && ctx.Item("csn").empty()) return "csn is empty";

    const std::string data = ctx.Item("data");
    // The token check runs first, so the parser only ever sees compact integer-only JSON.
    std::string problem = CheckJsonTokens(data);
    if (!problem.empty()) return problem;
    // On unparsable text root is null, the lookup yields null, and the check below fails.
    // cJSON_Delete accepts a null pointer.
    cJSON* root = cJSON_Parse(data.c_str());
    const cJSON* records = cJSON_GetObjectItemCaseSensitive(root, "data");
    // root->child == records makes "data" the first member and records->next == null makes it the
    // last, so it is the only one.
    if (!cJSON_IsObject(root) || !cJSON_IsArray(records) || root->child != records || records->next) {
        cJSON_Delete(root);
        return "data is not {\"data\":[...]}";
    }
    size_t index = 0;
    // Stops at the first bad record, counting from 0. An empty array passes.
    for (const cJSON* record = records->child; record && problem.empty(); record = record->next)
        problem = CheckRecord(record, index++);
    cJSON_Delete(root);
    return problem;
}

Reply InfoGif(Context& ctx) {
    static const unsigned char kGif[] = {0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x01, 0x00, 0x01, 0x00, 0x80, 0x00, 0x00,
                                         0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0x21, 0xF9, 0x04, 0x01, 0x00, 0x00, 0x00,
                                         0x00, 0x2C, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x02, 0x02,
                                         0x44, 0x01, 0x00, 0x3B};
    Reply reply;
    // A failed check answers 400 as plain text with the problem in both body and code. Only a
    // passing request gets the GIF.
    const std::string problem = CheckRequest(ctx);
    if (!problem.empty()) {
        reply.status = 400;
        reply.contentType = "text/plain";
        reply.body = problem;
        reply.code = problem;
        return reply;
    }
    reply.contentType = "image/gif";
    // sizeof gives the whole array length, so the embedded zero bytes are kept in the body.
    reply.body.assign(reinterpret_cast<const char*>(kGif), sizeof kGif);
    reply.code = "ok";
    return reply;
}

}  // namespace

void RegisterAnalyticsRoutes(SimServer& server) {
    Route info;
    info.method = "GET";
    info.path = "info.gif";
    info.cloud = Cloud::Own;
    info.checkItems = false;  // the camera item is optional: the handler checks the order
    info.handler = InfoGif;
    server.AddRoute(info);
}

}  // namespace cloudsim
