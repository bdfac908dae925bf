// Readers of the device-list, PIN, device-information, ability and 4G-card replies.
#include "devices/logic/DeviceListParsers.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cjson/cJSON.h>

#include <memory>

namespace {

using Json = std::unique_ptr<cJSON, decltype(&cJSON_Delete)>;
// Wraps cJSON_Parse in a unique_ptr whose deleter is cJSON_Delete, so each test's tree is freed
// when it goes out of scope. Text that fails to parse yields a null pointer, which is handed to
// the parser under test as it is.
Json Parse(const char* text) { return Json(cJSON_Parse(text), cJSON_Delete); }

// AES-128-ECB of a password (zero-filled to 16 bytes) under a zero-filled key, in hex, made
// here with the crypto library alone.
std::string Encrypt(const std::string& password, const std::string& uid) {
    // The key takes the first 16 bytes of the uid and is zero-filled past its end. For example,
    // "odd+id/0007" gives 11 bytes followed by 5 zero bytes.
    unsigned char key[16] = {};
    for (size_t i = 0; i < 16 && i < uid.size(); ++i) key[i] = static_cast<unsigned char>(uid[i]);
    unsigned char plain[16] = {};
    // The password is likewise cut to 16 bytes and zero-filled. "short7" becomes 6 bytes followed
    // by 10 zeros, which is why the decrypted text ends at the first zero byte.
    for (size_t i = 0; i < 16 && i < password.size(); ++i) plain[i] = static_cast<unsigned char>(password[i]);
    unsigned char out[32];
    int length = 0;
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    EVP_EncryptInit_ex(ctx, EVP_aes_128_ecb(), nullptr, key, nullptr);
    // With padding off and exactly one full 16-byte block fed in, EVP_EncryptUpdate writes all 16
    // output bytes itself. No EVP_EncryptFinal call is needed.
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    EVP_EncryptUpdate(ctx, out, &length, plain, 16);
    EVP_CIPHER_CTX_free(ctx);
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    // Each output byte becomes two lower-case hex digits, high nibble first (0x3c gives "3c"), so
    // the result is always 32 characters.
    for (int i = 0; i < 16; ++i) (hex += digits[out[i] >> 4]) += digits[out[i] & 15];
    return hex;
}

// The cases cover a uid longer than 16 characters, a short key with a short password, and a full
// 16-byte password that the reader returns with only its first 15 characters. The last case is an
// empty password, which comes back empty.
TEST(DeviceListPassword, ShortKeysAndShortPasswordsEndAtTheirZeroBytes) {
    struct Case {
        std::string password, uid, expected;
    } cases[] = {
        {"Kp4Wz8Qm2Xr6Tn1", "DEMO-TNP-000001-ABCDE", "Kp4Wz8Qm2Xr6Tn1"},  // long uid: first 16 characters
        {"short7", "odd+id/0007", "short7"},                               // short key, short password
        {"SixteenCharsLong", "DEMO-TNP-000001-ABCDE", "SixteenCharsLon"},  // kept to 15 characters
        {"", "x", ""},
    };
    for (const Case& c : cases) {
        const std::string hex = Encrypt(c.password, c.uid);
        // The reader is given the whole uid, not the 16-byte key, so any cutting or zero-filling
        // of the key has to happen inside DecryptListPassword.
        EXPECT_EQ(DecryptListPassword(QString::fromStdString(hex), QString::fromStdString(c.uid)),
                  QString::fromStdString(c.expected))
            << c.uid;
        // upper-case hex digits read the same
        EXPECT_EQ(DecryptListPassword(QString::fromStdString(hex).toUpper(), QString::fromStdString(c.uid)),
                  QString::fromStdString(c.expected));
    }
}

// Non-object elements (null, 7) are skipped. The first record for a uid wins: "second A" is
// dropped. Elements with no model or with model "4" are dropped, while "12", "3" and "1" are kept.
// An element with no uid is kept under the empty key.
TEST(DeviceListVQ, ElementsBecomeRecords) {
    // Encrypted under UID-A so that the record carrying this uid decrypts to "Pw1".
    const std::string password = Encrypt("Pw1", "UID-A");
    const std::string text = R"({"code":"20000","data":[
        null, 7,
        {"uid":"UID-B","name":"B","model":"12","hasPincode":true,"category":0,"accessRight":2,"did":"DID-B"},
        {"uid":"UID-A","name":"A\u2006x\u2026","password":")" + password + R"(","hasPincode":false,
         "category":1,"accessRight":2,"did":"DID-A","wakeup":true,"model":"3"},
        {"uid":"UID-A","name":"second A","model":"3"},
        {"uid":"UID-C","name":"no model"},
        {"uid":"UID-D","name":"model four","model":"4"},
        {"name":"no uid","model":"1","hasPincode":"yes","category":"1"}]})";
    Json root = Parse(text.c_str());
    const STRU_DEVICE_LIST_RESULT r = ParseDeviceListVQ(root.get());
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.code, "20000");
    ASSERT_EQ(r.devices.size(), 3u);
    const STRU_DEVICE_INFO& a = r.devices.at("UID-A");
    // The U+2006 space is read as a plain space and the U+2026 ellipsis as three dots.
    EXPECT_EQ(a.name, "A x...");
    EXPECT_EQ(a.password, "Pw1");
    EXPECT_EQ(a.category, 1);
    EXPECT_EQ(a.accessRight, 2);
    EXPECT_TRUE(a.wakeup);
    EXPECT_EQ(a.did, "DID-A");
    // The VQ reader stamps kind 0, while the BR reader stamps kind 1. The iccidSource stays at -1
    // because no 4G-card reply has been read yet.
    EXPECT_EQ(a.kind, 0);
    EXPECT_EQ(a.iccidSource, -1);
    const STRU_DEVICE_INFO& b = r.devices.at("UID-B");
    EXPECT_TRUE(b.hasPincode);
    // UID-B sends accessRight 2 with category 0 and reads 0, whereas UID-A sends the same 2 with
    // category 1 and keeps it.
    EXPECT_EQ(b.accessRight, 0);  // read only for shared cameras
    const STRU_DEVICE_INFO& none = r.devices.at("");
    // hasPincode sent as the text "yes" and category sent as the text "1" are not read, so the
    // record is listed as having no PIN.
    EXPECT_FALSE(none.hasPincode);  // wrong types leave the defaults
    EXPECT_EQ(none.category, 0);
    // every kept element without a PIN, the duplicate included
    EXPECT_EQ(r.uidsWithoutPin, QStringList({"UID-A", "UID-A", ""}));
}

// Only a string code is accepted. "20200" counts as success with no data at all, while a numeric
// 20000, a missing code or a top-level array all report code "-1". Any other string code is kept
// in r.code. With code "20000", data must be an array.
TEST(DeviceListVQ, CodesAndShapes) {
    struct Case {
        const char* body;
        bool ok;
        const char* code;
        const char* failure;
    } cases[] = {
        {R"({"code":"20200"})", true, "20200", ""},
        {R"({"code":20000,"data":[]})", false, "-1", "globalcJSON_GetString get code fail"},
        {R"({"msg":"x"})", false, "-1", "globalcJSON_GetString get code fail"},
        {R"({"code":"20202"})", false, "20202", "lstrVal != 20000(20202)"},
        {R"({"code":"20000","data":{}})", false, "20000", "lpItemData == NULL && lpItemData->type != cJSON_Array"},
        {R"({"code":"20000"})", false, "20000", "lpItemData == NULL && lpItemData->type != cJSON_Array"},
        {R"([1,2])", false, "-1", "globalcJSON_GetString get code fail"},
    };
    for (const Case& c : cases) {
        Json root = Parse(c.body);
        const STRU_DEVICE_LIST_RESULT r = ParseDeviceListVQ(root.get());
        EXPECT_EQ(r.ok, c.ok) << c.body;
        EXPECT_EQ(r.code, c.code) << c.body;
        EXPECT_EQ(r.failure, c.failure) << c.body;
        // Neither a failure nor the accepted "20200" reply yields any device.
        EXPECT_TRUE(r.devices.empty());
    }
}

// Devices are keyed by the did with its "nimbo." prefix removed. Only the "nimbo.camera.v1"
// elements without shareFlag 1 survive here. A did with a second dot or without the prefix is
// rejected with a "did:" note. The duplicate P1 is dropped, and the element with no did is dropped
// without a note.
TEST(DeviceListBR, ElementsBecomeRecords) {
    Json root = Parse(R"({"code":0,"result":{"list":[
        null,
        {"model":"nimbo.camera.v1","did":"nimbo.P1","token":"tok1","name":"One\u2026","shareFlag":0,
         "extra":{"isSetPinCode":1,"p2p_id":"P2P-1"}},
        {"model":"nimbo.camera.v1","did":"nimbo.P2","token":"tok2","name":"Two"},
        {"model":"nimbo.camera.v1","did":"nimbo.P1","token":"dup","name":"Dup"},
        {"model":"nimbo.camera.v1","did":"nimbo.P3","shareFlag":1},
        {"model":"nimbo.camera.kt1","did":"nimbo.P4"},
        {"model":"other","did":"nimbo.P5"},
        {"model":"nimbo.camera.v1","did":"nimbo.a.P6"},
        {"model":"nimbo.camera.v1","did":"P7"},
        {"model":"nimbo.camera.v1"}]}})");
    const STRU_DEVICE_LIST_RESULT r = ParseDeviceListBR(root.get());
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.code, "0");
    ASSERT_EQ(r.devices.size(), 2u);
    const STRU_DEVICE_INFO& one = r.devices.at("P1");
    EXPECT_EQ(one.password, "tok1");
    EXPECT_EQ(one.name, "One...");
    EXPECT_TRUE(one.hasPincode);
    EXPECT_EQ(one.p2pId, "P2P-1");
    EXPECT_EQ(one.kind, 1);
    EXPECT_EQ(one.did, "nimbo.P1");
    const STRU_DEVICE_INFO& two = r.devices.at("P2");
    EXPECT_FALSE(two.hasPincode);
    EXPECT_TRUE(two.p2pId.isEmpty());
    // The order follows the list: P2 first, then the later duplicate of P1. The kept P1 has
    // isSetPinCode 1.
    EXPECT_EQ(r.uidsWithoutPin, QStringList({"P2", "P1"}));  // the dropped duplicate has no PIN
    EXPECT_EQ(r.notes, QStringList({"lpItem == NULL", "did:nimbo.a.P6", "did:P7"}));
}

// Here the code must be an integer 0, result an object and result.list an array. Each shape that
// breaks one of these fails with its own message.
TEST(DeviceListBR, CodesAndShapes) {
    struct Case {
        const char* body;
        const char* failure;
    } cases[] = {
        {R"({"code":"0","result":{"list":[]}})", "globalcJSON_GetString get code fail"},
        {R"({"code":-13})", "lstrVal != 0"},
        {R"({"code":0,"result":[]})", "lpItemData == NULL && lpItemData->type != cJSON_Array"},
        {R"({"code":0,"result":{"list":{}}})", "lpItemList == NULL || lpItemList->type != cJSON_Array"},
    };
    for (const Case& c : cases) {
        Json root = Parse(c.body);
        const STRU_DEVICE_LIST_RESULT r = ParseDeviceListBR(root.get());
        EXPECT_FALSE(r.ok) << c.body;
        EXPECT_EQ(r.failure, c.failure) << c.body;
    }
    Json empty = Parse(R"({"code":0,"result":{"list":[]}})");
    // An empty list is still a success.
    EXPECT_TRUE(ParseDeviceListBR(empty.get()).ok);
}

// The VQ cloud needs the string code "20000" and a string match, and matches only on "true". The
// BR cloud needs integer code 0, which is enough for httpOk. It matches only when result is an
// empty string, so a missing result, a non-string result or any text leaves matched false.
TEST(PinReplies, BothClouds) {
    struct Case {
        bool partner;
        const char* body;
        bool httpOk, matched;
    } cases[] = {
        {false, R"({"code":"20000","match":"true"})", true, true},
        {false, R"({"code":"20000","match":"false"})", true, false},
        {false, R"({"code":"20000","match":true})", false, false},  // not a text
        {false, R"({"code":"20000"})", false, false},
        {false, R"({"code":"20202","match":"true"})", false, false},
        {false, R"({"code":20000,"match":"true"})", false, false},
        {true, R"({"code":0,"result":""})", true, true},
        {true, R"({"code":0,"result":"pincode error"})", true, false},
        {true, R"({"code":0})", true, false},
        {true, R"({"code":0,"result":{}})", true, false},
        {true, R"({"code":-13,"result":""})", false, false},
        {true, R"({"code":"0","result":""})", false, false},
    };
    for (const Case& c : cases) {
        Json root = Parse(c.body);
        const STRU_PIN_REPLY r = c.partner ? ParsePinReplyBR(root.get()) : ParsePinReplyVQ(root.get());
        EXPECT_EQ(r.httpOk, c.httpOk) << c.body;
        EXPECT_EQ(r.matched, c.matched) << c.body;
    }
}

// The data member is looked up by the asked uid without regard to case, so "abc-1" answers
// "ABC-1". The did must be a string, and each failure carries its own message, some with the uid
// or the code.
TEST(DeviceInfoReply, MemberFoundIgnoringCase) {
    struct Case {
        const char* body;
        bool ok;
        const char* result;  // the did, or the failure
    } cases[] = {
        {R"({"code":"20000","data":{"ABC-1":{"did":"P2P-DID"}}})", true, "P2P-DID"},
        {R"({"code":"20000","data":{"abc-1":{"did":"lower"}}})", true, "lower"},
        {R"({"code":"20000","data":{"other":{"did":"x"}}})", false, "lpItemDevice==NULL"},
        {R"({"code":"20000","data":{"ABC-1":{"did":5}}})", false, "get did fail(p2pid=ABC-1)"},
        {R"({"code":"20000"})", false, "data==NULL"},
        {R"({"code":"20100","data":{}})", false, "errorcode!=2000(20100)"},
        {R"({"data":{}})", false, "get code fail"},
    };
    for (const Case& c : cases) {
        Json root = Parse(c.body);
        QString did, failure;
        EXPECT_EQ(ParseDeviceInfoReply(root.get(), "ABC-1", &did, &failure), c.ok) << c.body;
        // Only the output that matters for the case is compared: the did on success, the failure
        // text otherwise.
        EXPECT_EQ(c.ok ? did : failure, c.result) << c.body;
    }
}

// The fourth entry overwrites the first AAAAA entry completely, so pc_noplayback, which it lacks,
// reads false too. A missing support or missing abilities gives false. A missing model gives the
// empty key, and the null element is skipped, which leaves 4 entries.
TEST(ModelAbilities, LaterModelWinsAndMissingSupportIsNo) {
    Json root = Parse(R"({"code":"20000","data":{"iot":[
        {"model":"AAAAA","abilities":{"4G":{"support":"y"},"pc_noplayback":{"support":"y"}}},
        {"model":"BBBBB","abilities":{"4G":{}}},
        {"model":"CCCCC"},
        {"model":"AAAAA","abilities":{"4G":{"support":"n"}}},
        {"abilities":{"4G":{"support":"y"}}}, null]}})");
    std::map<QString, STRU_MODEL_ABILITY> table;
    ASSERT_TRUE(ParseModelAbilities(root.get(), &table));
    ASSERT_EQ(table.size(), 4u);
    EXPECT_FALSE(table["AAAAA"].support4G);
    EXPECT_FALSE(table["AAAAA"].noPCPlayback);
    EXPECT_FALSE(table["BBBBB"].support4G);
    EXPECT_FALSE(table["CCCCC"].support4G);
    EXPECT_TRUE(table[""].support4G);

    // A numeric code, any other string code, data without iot, or no data at all each make the
    // reader fail.
    for (const char* body : {R"({"code":20000,"data":{"iot":[]}})", R"({"code":"20001"})",
                             R"({"code":"20000","data":{}})", R"({"code":"20000"})"}) {
        Json r = Parse(body);
        std::map<QString, STRU_MODEL_ABILITY> t;
        EXPECT_FALSE(ParseModelAbilities(r.get(), &t)) << body;
    }
    // "20200" succeeds without touching the table.
    Json empty = Parse(R"({"code":"20200"})");
    std::map<QString, STRU_MODEL_ABILITY> t;
    EXPECT_TRUE(ParseModelAbilities(empty.get(), &t));
    EXPECT_TRUE(t.empty());
}

// Only an integer code 20000 succeeds, and iccidSource is optional.
TEST(FourGCard, IntegerCodeOnly) {
    struct Case {
        const char* body;
        bool ok, hasSource;
        int source;
    } cases[] = {
        {R"({"code":20000,"data":{"uid":"U","iccidSource":6}})", true, true, 6},
        {R"({"code":20000,"data":{"uid":"U"}})", true, false, -1},
        {R"({"code":20200,"data":{"uid":"U","iccidSource":6}})", false, false, -1},
        {R"({"code":"20000","data":{"uid":"U","iccidSource":6}})", false, false, -1},
        {R"({"code":20000})", false, false, -1},
    };
    for (const Case& c : cases) {
        Json root = Parse(c.body);
        QString uid;
        bool has = false;
        // The outputs start at false and -1 so the test can see that a failing reply, or a reply
        // with no iccidSource, leaves them unchanged.
        int source = -1;
        EXPECT_EQ(Parse4GCardReply(root.get(), &uid, &has, &source), c.ok) << c.body;
        EXPECT_EQ(has, c.hasSource) << c.body;
        EXPECT_EQ(source, c.source) << c.body;
    }
}

}  // namespace
