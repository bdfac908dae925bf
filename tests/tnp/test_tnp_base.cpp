// Camera authentication, the TNP payload byte order, and the engine base's connection rules,
// switches and frame intake (over a scripted library step).

#include "pbase/P2PCommand.h"
#include "pbase/PBCamera.h"
#include "pbase/p2p/CameraAuth.h"
#include "pbase/p2p/P2PEngine.h"
#include "pbase/p2p/TNPByteOrder.h"
#include "pbase/video/PBVideoFrame.h"
#include "tests/tnp/TnpTestSupport.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <deque>
#include <set>

using namespace pbase;
using namespace tnp_test;

namespace {

// Reference encryption for the tests: AES-128 in ECB mode without padding, with the key text cut
// or zero-filled to 16 bytes. Only whole 16-byte blocks are enciphered in place; for 20 bytes,
// bytes 0-15 are enciphered and bytes 16-19 are left as they are.
std::vector<uint8_t> aesEncrypt(std::vector<uint8_t> data, const std::string& keyText) {
    unsigned char key[16] = {};
    std::memcpy(key, keyText.data(), std::min<size_t>(16, keyText.size()));
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    EVP_EncryptInit_ex(ctx, EVP_aes_128_ecb(), nullptr, key, nullptr);
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    for (size_t i = 0; i + 16 <= data.size(); i += 16) {
        // Room for two blocks, because EncryptUpdate may write up to the input length plus one
        // block.
        unsigned char out[32];
        int n = 0;
        EVP_EncryptUpdate(ctx, out, &n, data.data() + i, 16);
        std::memcpy(data.data() + i, out, 16);
    }
    EVP_CIPHER_CTX_free(ctx);
    return data;
}

// An independent reckoning of the auth hash: HMAC-SHA1 of "user=<user>&nonce=<nonce>" under key,
// Base64-encoded, keeping the first 15 characters. A 20-byte MAC encodes to 28 characters, so
// there is always enough text for the cut.
std::string referenceHash(const std::string& user, const std::string& nonce, const std::string& key) {
    const std::string m = "user=" + user + "&nonce=" + nonce;
    unsigned char mac[20];
    unsigned int len = 0;
    HMAC(EVP_sha1(), key.data(), int(key.size()), reinterpret_cast<const unsigned char*>(m.data()), m.size(), mac, &len);
    unsigned char text[64];
    EVP_EncodeBlock(text, mac, int(len));
    return std::string(reinterpret_cast<char*>(text), 15);
}

}  // namespace

// ---------------- authentication ----------------

TEST(CameraAuth, RandomTextsAreFreshAndFromTheAlphabet) {
    // 200 draws of 15 characters each must all be alphanumeric and all different from one another.
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i) {
        const std::string t = randomText(15);
        ASSERT_EQ(t.size(), 15u);
        for (char c : t) EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c))) << t;
        seen.insert(t);
    }
    EXPECT_EQ(seen.size(), 200u);  // calls within one millisecond differ too
    EXPECT_EQ(randomText(7).size(), 7u);
    EXPECT_TRUE(randomText(0).empty());
}

TEST(CameraAuth, HashFollowsHmacSha1AndBase64) {
    std::vector<uint8_t> mac;
    // hmacByName returns 0 on success and fills mac; base64Encode returns the length of the text,
    // which is 28 for a 20-byte MAC.
    ASSERT_EQ(hmacByName("sha1", "key", "The quick brown fox jumps over the lazy dog", mac), 0);
    std::string text;
    EXPECT_EQ(base64Encode(mac.data(), int(mac.size()), text), 28);
    // RFC 2104 example value de7c9b85b8b78aa6bc8a7a36f70a90701c9db4d9 in Base64.
    EXPECT_EQ(text, "3nybhbi3iqa8ino29wqQcBydtNk=");

    // makeAuthHash takes the nonce first and the key second. The result must match the reference
    // built with the default user word, so the user word, the message form and the 15-character
    // cut all have to agree.
    const std::string hash = makeAuthHash("AbCdEfG12345678", "Kp4Wz8Qm2Xr6Tn1");
    EXPECT_EQ(hash.size(), 15u);
    EXPECT_EQ(hash, referenceHash("omdeskuser", "AbCdEfG12345678", "Kp4Wz8Qm2Xr6Tn1"));

    // The fixed user word is a setting; an empty value restores the default.
    setCameraAuthUser("otheruserx");
    // The user word set here applies to later hashes, so the test sets it back to empty
    // afterwards, leaving other tests on the default.
    EXPECT_EQ(makeAuthHash("AbCdEfG12345678", "k"), referenceHash("otheruserx", "AbCdEfG12345678", "k"));
    setCameraAuthUser("");
    EXPECT_EQ(cameraAuthUser(), "omdeskuser");
    EXPECT_EQ(defaultConnectKey(), "Qw7rTz2Lk9PmXc4VbN8d");
}

TEST(CameraAuth, DigestNamesAndUnknownOnes) {
    std::vector<uint8_t> d;
    // Each name must give a digest of its algorithm's standard length; an unknown name returns -1
    // and leaves d empty.
    const std::vector<std::pair<std::string, size_t>> known = {
        {"sha512", 64}, {"sha256", 32}, {"sha1", 20}, {"md5", 16}, {"sha224", 28}, {"sha384", 48}};
    for (const auto& k : known) {
        EXPECT_EQ(hmacByName(k.first, "key", "text", d), 0) << k.first;
        EXPECT_EQ(d.size(), k.second) << k.first;
    }
    EXPECT_EQ(hmacByName("sha3", "key", "text", d), -1);
    EXPECT_TRUE(d.empty());
    EXPECT_EQ(hmacByName("sha", "key", "text", d), -1);  // SHA-0 is gone from the library
    // Key and message count up to their first zero byte.
    std::vector<uint8_t> a, b;
    // Both strings have length 8, so the zero byte is really inside them; equal MACs show that
    // hashing stops at it.
    hmacByName("sha1", std::string("key\0tail", 8), std::string("msg\0more", 8), a);
    hmacByName("sha1", "key", "msg", b);
    EXPECT_EQ(a, b);
}

TEST(CameraAuth, AesBlocksDecipherEachBlockOnItsOwn) {
    // Bytes i * 7 give a pattern that differs from block to block.
    std::vector<uint8_t> plain(48);
    for (size_t i = 0; i < plain.size(); ++i) plain[i] = uint8_t(i * 7);
    const std::string key = payloadKeyText("Kp4Wz8Qm2Xr6Tn1");
    ASSERT_EQ(key.size(), 16u);
    std::vector<uint8_t> data = aesEncrypt(plain, key);
    // Deciphers in place (the output pointer is the input) and returns the number of bytes
    // deciphered: 48 for three blocks.
    EXPECT_EQ(aesDecryptBlocks(data.data(), 48, data.data(), key), 48);
    EXPECT_EQ(data, plain);
    // A short key is completed with zero bytes.
    data = aesEncrypt(plain, std::string("abc\0\0\0\0\0\0\0\0\0\0\0\0\0", 16));
    EXPECT_EQ(aesDecryptBlocks(data.data(), 20, data.data(), "abc"), 32);  // rounded up to whole blocks
    EXPECT_TRUE(std::equal(plain.begin(), plain.begin() + 32, data.begin()));
    // A null input or a zero length deciphers nothing and returns 0.
    EXPECT_EQ(aesDecryptBlocks(nullptr, 16, data.data(), key), 0);
    EXPECT_EQ(aesDecryptBlocks(data.data(), 0, data.data(), key), 0);
}

// ---------------- payload byte order ----------------

TEST(TNPByteOrder, RequestsAndRepliesByTable) {
    // toHost picks the direction: false for the request cases, true for the reply cases.
    struct Case {
        const char* what;
        int type;
        bool toHost;
        std::vector<uint8_t> in, out;
    };
    // Each case gives a type, a direction, and the bytes before and after. The 0x2346 case swaps
    // only bytes 4 and 5, and a field that does not fit in the payload leaves the bytes unchanged.
    const std::vector<Case> cases = {
        {"unlisted request unchanged", 0x0300, false, {1, 2, 3, 4, 5, 6, 7, 8}, {1, 2, 3, 4, 5, 6, 7, 8}},
        {"32-bit at 0", 0x1304, false, {1, 0, 0, 0}, {0, 0, 0, 1}},
        {"32-bit at 0 and 4", 0x1311, false, {1, 0, 0, 0, 2, 0, 0, 0}, {0, 0, 0, 1, 0, 0, 0, 2}},
        {"playback: only the year", 0x2346, false,
         {7, 1, 1, 0, 0xEA, 0x07, 12, 14, 0, 5, 6, 7}, {7, 1, 1, 0, 0x07, 0xEA, 12, 14, 0, 5, 6, 7}},
        {"reply field beyond the payload", 0x1336, true, {1, 2, 3, 4}, {1, 2, 3, 4}},
        {"reply 0x4001 16-bit pairs", 0x4001, true, {0, 1, 0, 2}, {1, 0, 2, 0}},
        {"reply 0x1338 32-bit at 0", 0x1338, true, {0, 0, 0, 9, 1}, {9, 0, 0, 0, 1}},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> p = c.in;
        // Converts p in place; bytes not listed for the type stay where they are.
        convertTNPPayloadByteOrder(c.type, p.data(), int(p.size()), c.toHost);
        EXPECT_EQ(p, c.out) << c.what;
    }
}

TEST(TNPByteOrder, RecordListsSwapEveryRecordInsideThePayload) {
    // 0x0319 with three records: 32-bit at 0 and 4, 16-bit at 12, 22, 24, 34, 36, 46.
    std::vector<uint8_t> p(12 + 36, 0);
    for (size_t i = 0; i < p.size(); ++i) p[i] = uint8_t(i);
    p[10] = 3;
    std::vector<uint8_t> expect = p;
    // The expected bytes reverse 0-3 and 4-7, then swap each 16-bit pair. The records are 12 bytes
    // long starting at 12, with 16-bit fields at offsets 0 and 10 of each record: 12/22, 24/34,
    // 36/46.
    std::swap(expect[0], expect[3]);
    std::swap(expect[1], expect[2]);
    std::swap(expect[4], expect[7]);
    std::swap(expect[5], expect[6]);
    for (int at : {12, 22, 24, 34, 36, 46}) std::swap(expect[at], expect[at + 1]);
    convertTNPPayloadByteOrder(0x0319, p.data(), int(p.size()), true);
    EXPECT_EQ(p, expect);

    // 0x2348: the count after its own conversion; records 16-bit at 0, 32-bit at 8.
    std::vector<uint8_t> list(12 + 24, 0);
    // The count 2 is written big-endian. After conversion it must read back in host order as 2,
    // and so must each record's 16-bit field at 0 and 32-bit field at 8.
    putBe16(&list[0], 2);
    putBe16(&list[12], 2026);
    putBe32(&list[20], 120);
    putBe16(&list[24], 2025);
    putBe32(&list[32], 60);
    convertTNPPayloadByteOrder(0x2348, list.data(), int(list.size()), true);
    uint16_t u16;
    uint32_t u32;
    std::memcpy(&u16, &list[0], 2);
    EXPECT_EQ(u16, 2);
    std::memcpy(&u16, &list[12], 2);
    EXPECT_EQ(u16, 2026);
    std::memcpy(&u32, &list[20], 4);
    EXPECT_EQ(u32, 120u);
    std::memcpy(&u32, &list[32], 4);
    EXPECT_EQ(u32, 60u);

    // A count larger than the payload holds converts only what is there.
    std::vector<uint8_t> shortList(20, 0xAB);
    // These two calls check no result. They only exercise the converter on counts larger than the
    // buffer, where any read past the end would be caught by a memory checker.
    putBe16(&shortList[0], 0xFFFF);
    convertTNPPayloadByteOrder(0x2348, shortList.data(), int(shortList.size()), true);
    std::vector<uint8_t> hugeCount(2);
    putBe16(hugeCount.data(), 300);
    convertTNPPayloadByteOrder(0x0319, hugeCount.data(), 2, true);  // nothing to read at 10
}

// ---------------- engine base ----------------

namespace {

// The library step is scripted: connect results come from a queue, commands are recorded.
class ScriptedEngine : public P2PEngine {
public:
    explicit ScriptedEngine(P2PEngineHandler* h) : P2PEngine(h) {}
    // A negative startResult leaves the engine marked as not started; the connect test below
    // expects -10013 from such an engine.
    int startEngine() override {
        setStarted(startResult >= 0);
        return startResult;
    }
    // Reports state 30, then takes the next queued result (0 once the queue is empty). It records
    // nonce and hash joined by a comma, and reports state 80 only when the result is not negative.
    int doConnectCamera(PBCamera* camera) override {
        onCameraState(camera, 30);
        int r = 0;
        {
            std::lock_guard<std::mutex> lock(m);
            if (!results.empty()) {
                r = results.front();
                results.pop_front();
            }
            nonces.push_back(camera->authNonce + "," + camera->authHash);
        }
        if (r >= 0) onCameraState(camera, 80);
        return r;
    }
    int doDisconnectCamera(PBCamera* camera) override {
        // Gives back the connection unit only for a camera that has a session, then resets the
        // camera.
        if (camera->hasSession()) releaseConnection();
        camera->reset();
        return 0;
    }
    int doStartVideo(PBCamera* camera, int64_t) override {
        // The frame tests depend on this: curSessionCount becomes whatever nextSessionCount holds
        // at the start.
        camera->curSessionCount = camera->nextSessionCount.load();
        return startVideoResult;
    }
    int doSendP2PCommand(PBCamera*, P2PCommand* c) override {
        // Records the type and a copy of the payload under m, so sentTypes and payloads can be
        // checked after the calls.
        std::lock_guard<std::mutex> lock(m);
        sent.push_back(c->type());
        payloads.push_back(std::vector<uint8_t>(c->data(), c->data() + c->size()));
        return commandResult;
    }
    std::vector<int> sentTypes() {
        std::lock_guard<std::mutex> lock(m);
        return sent;
    }
    int startResult = 0;
    int startVideoResult = 0;
    int commandResult = 0;
    std::mutex m;
    std::deque<int> results;
    std::vector<int> sent;
    std::vector<std::vector<uint8_t>> payloads;
    std::vector<std::string> nonces;
};

struct BaseFixture : ::testing::Test {
    // Declared before the engine, so the handler outlives the engine that reports to it.
    RecordingHandler handler;
    ScriptedEngine engine{&handler};
    std::vector<std::unique_ptr<PBCamera>> cameras;
    // Each call adds a camera named by its index (CAM-0, CAM-1, and so on), owned by the fixture
    // and given the password passed in.
    PBCamera* camera(const std::string& password = "Kp4Wz8Qm2Xr6Tn1") {
        cameras.push_back(std::make_unique<PBCamera>("CAM-" + std::to_string(cameras.size()), 0));
        cameras.back()->password = password;
        return cameras.back().get();
    }
};

}  // namespace

TEST_F(BaseFixture, ConnectReportsAndDrawsAFreshNonce) {
    PBCamera* c = camera();
    // The first connect is reported as attempted and copies password into sessionPassword. It
    // leaves one record of 15 + 1 + 15 = 31 characters, whose hash part matches makeAuthHash of
    // its nonce part.
    EXPECT_EQ(engine.connectCamera(c, false), 0);
    EXPECT_EQ(handler.connects, (std::vector<std::pair<int, bool>>{{0, true}}));
    EXPECT_EQ(c->sessionPassword, "Kp4Wz8Qm2Xr6Tn1");
    ASSERT_EQ(engine.nonces.size(), 1u);
    const std::string auth = engine.nonces[0];
    EXPECT_EQ(auth.size(), 31u);
    EXPECT_EQ(auth.substr(16), makeAuthHash(auth.substr(0, 15), "Kp4Wz8Qm2Xr6Tn1"));
    // A live session: reported with attempted = false, nothing opened.
    EXPECT_EQ(engine.connectCamera(c, false), 0);
    EXPECT_EQ(handler.connects.back(), std::make_pair(0, false));
    EXPECT_EQ(engine.nonces.size(), 1u);
    // Still 1, because the second call opened nothing.
    EXPECT_EQ(engine.connectionCount(), 1u);

    // Without a password nothing is drawn.
    PBCamera* open = camera("");
    engine.connectCamera(open, false);
    // With an empty password, the nonce and hash both stay empty, so the record is only the comma.
    EXPECT_EQ(engine.nonces.back(), ",");
}

TEST_F(BaseFixture, CapOfThirtyAndTheUncappedThirtyFirst) {
    // Thirty connects fill the cap without any tooMany report; the next connect is refused with
    // -10014 and reported as attempted.
    for (int i = 0; i < 30; ++i) ASSERT_EQ(engine.connectCamera(camera(), false), 0);
    EXPECT_EQ(engine.connectionCount(), 30u);
    EXPECT_TRUE(handler.tooMany.empty());
    PBCamera* extra = camera();
    EXPECT_EQ(engine.connectCamera(extra, false), -10014);
    EXPECT_EQ(handler.connects.back(), std::make_pair(-10014, true));
    // startVideo connects uncapped; the 31st session stays and one idle session is asked for.
    EXPECT_EQ(engine.startVideo(extra, 0, 1), 0);
    EXPECT_EQ(engine.connectionCount(), 31u);
    EXPECT_EQ(handler.tooMany, (std::vector<std::pair<int, bool>>{{1, true}}));
    EXPECT_EQ(handler.states.back(), 90);
}

TEST_F(BaseFixture, NoFreeSessionIsRetriedOnce) {
    PBCamera* c = camera();
    // -3017 and then 0: the single retry succeeds, after one tooMany report (3, false).
    engine.results = {-3017, 0};
    EXPECT_EQ(engine.connectCamera(c, false), 0);
    EXPECT_EQ(handler.tooMany, (std::vector<std::pair<int, bool>>{{3, false}}));
    EXPECT_EQ(engine.connectionCount(), 1u);

    PBCamera* d = camera();
    // -18 twice: the retry fails too. Camera d adds an unposted report and then a posted one, and
    // -18 is returned.
    engine.results = {-18, -18};
    EXPECT_EQ(engine.connectCamera(d, false), -18);
    EXPECT_EQ(handler.tooMany, (std::vector<std::pair<int, bool>>{{3, false}, {3, false}, {3, true}}));
    EXPECT_EQ(handler.connects.back(), std::make_pair(-18, true));
    EXPECT_EQ(engine.connectionCount(), 1u);  // each failed attempt gave its unit back

    // An engine whose start fails refuses the connect with -10013 and still reports the attempt.
    ScriptedEngine cold(&handler);
    cold.startResult = -1;
    EXPECT_EQ(cold.connectCamera(camera(), false), -10013);
    EXPECT_EQ(handler.connects.back(), std::make_pair(-10013, true));
}

TEST_F(BaseFixture, VideoSwitchesAndStates) {
    PBCamera* c = camera();
    engine.connectCamera(c, false);
    // A failed video start returns the library's result, reports state 85 and leaves the video
    // flag off.
    engine.startVideoResult = -5;
    EXPECT_EQ(engine.startVideo(c, 0, 1), -5);
    EXPECT_EQ(handler.states.back(), 85);
    EXPECT_FALSE(c->streamFlags & PBStreamVideoOn);
    engine.startVideoResult = 0;
    // Here a nonzero start time sets the playback flag as well as waiting-for-session and
    // video-on.
    EXPECT_EQ(engine.startVideo(c, 1700000000, 1), 0);
    EXPECT_EQ(c->streamFlags.load(), PBStreamWaitingForSession | PBStreamVideoOn | PBStreamPlayback);
    c->stream = 2;
    EXPECT_EQ(engine.startVideo(c, 0, 8), 0);  // back to live: playback stopped first; stream kept
    EXPECT_EQ(c->stream.load(), 2);
    // Going back to live sent exactly one command, and byte 4 of its payload is 1.
    EXPECT_EQ(engine.sentTypes(), (std::vector<int>{0x31AE}));
    EXPECT_EQ(engine.payloads.back()[4], 1);

    engine.startListen(c);
    engine.startTalk(c);
    EXPECT_EQ(engine.payloads.back(), (std::vector<uint8_t>{1, 0, 0, 0}));  // talkMode 1
    // Disconnect with video, listening and talking on sends only the stop-video command.
    engine.disconnectCamera(c);
    // After the disconnect, three more commands follow the first, in this order, and every stream
    // flag is cleared.
    EXPECT_EQ(engine.sentTypes(), (std::vector<int>{0x31AE, 0x0300, 0x0350, 0x02FF}));
    EXPECT_EQ(c->streamFlags.load(), 0);

    // Without a session commands fail with -10002; null arguments with -10007.
    P2PCommand* cmd = new P2PCommand(0x1300, 4);
    EXPECT_EQ(engine.sendP2PCommand(c, cmd), -10002);
    EXPECT_EQ(engine.sendP2PCommand(nullptr, cmd), -10007);
    cmd->release();
}

TEST_F(BaseFixture, SessionFilterFirstFrameAndDecryption) {
    PBCamera* c = camera();
    engine.connectCamera(c, false);
    // Both counts are set to 255, so the start copies 255 and accepting a frame makes
    // nextSessionCount wrap to 0.
    c->nextSessionCount = 255;
    c->curSessionCount = 255;
    engine.startVideo(c, 0, 1);
    frameInfo info{};
    std::vector<uint8_t> plain(40);
    for (size_t i = 0; i < plain.size(); ++i) plain[i] = uint8_t(i);
    std::vector<uint8_t> enc = plain;
    const std::string key = payloadKeyText("Kp4Wz8Qm2Xr6Tn1");
    // Only bytes 4-35 are enciphered, as two 16-byte blocks. Bytes 0-3 and 36-39 stay plain, and
    // the delivered frame must equal plain.
    std::vector<uint8_t> b1(enc.begin() + 4, enc.begin() + 20), b2(enc.begin() + 20, enc.begin() + 36);
    b1 = aesEncrypt(b1, key);
    b2 = aesEncrypt(b2, key);
    std::copy(b1.begin(), b1.end(), enc.begin() + 4);
    std::copy(b2.begin(), b2.end(), enc.begin() + 20);

    info.sessionCount = 254;  // an earlier start: dropped
    info.flags = 1;
    engine.createVideoFrame(c, enc.data(), int(enc.size()), info);
    EXPECT_TRUE(handler.video.empty());
    info.sessionCount = 255;
    // With the matching count, the frame is delivered deciphered, state 99 is reported and the
    // waiting flag is cleared.
    engine.createVideoFrame(c, enc.data(), int(enc.size()), info);
    ASSERT_EQ(handler.video.size(), 1u);
    EXPECT_EQ(handler.video[0].data, plain);
    EXPECT_EQ(handler.states.back(), 99);
    EXPECT_EQ(c->nextSessionCount.load(), 0);  // wrapped
    EXPECT_FALSE(c->streamFlags & PBStreamWaitingForSession);

    // A 35-byte I-frame and a P-frame pass undeciphered.
    engine.createVideoFrame(c, enc.data(), 35, info);
    info.flags = 0;
    engine.createVideoFrame(c, enc.data(), int(enc.size()), info);
    ASSERT_EQ(handler.video.size(), 3u);
    // video[1] is compared over its 35 bytes only, and video[2] in full, both against the
    // enciphered bytes.
    EXPECT_TRUE(std::equal(enc.begin(), enc.begin() + 35, handler.video[1].data.begin()));
    EXPECT_EQ(handler.video[2].data, enc);

    // Audio: dropped until listening; then whole blocks deciphered, the 4-byte tail kept.
    std::vector<uint8_t> sound(20, 0x5A);
    std::vector<uint8_t> soundEnc = sound;
    std::vector<uint8_t> head = aesEncrypt(std::vector<uint8_t>(sound.begin(), sound.begin() + 16), key);
    std::copy(head.begin(), head.end(), soundEnc.begin());
    // With audioEncrypted set, bytes 0-15 of the sound are enciphered and bytes 16-19 stay plain.
    // Before startListen, the frame is dropped.
    c->audioEncrypted = 1;
    engine.createAudioFrame(c, soundEnc.data(), 20, info);
    EXPECT_TRUE(handler.audio.empty());
    engine.startListen(c);
    engine.createAudioFrame(c, soundEnc.data(), 20, info);
    ASSERT_EQ(handler.audio.size(), 1u);
    EXPECT_EQ(handler.audio[0], sound);

    // A new start: frames of the old session are dropped, and audio waits for the new one.
    engine.startVideo(c, 0, 1);
    // nextSessionCount was 0 after the wrap, so the new start takes 0 and frames still tagged 255
    // are dropped.
    EXPECT_EQ(c->curSessionCount.load(), 0);
    info.sessionCount = 255;
    engine.createVideoFrame(c, enc.data(), 8, info);
    engine.createAudioFrame(c, soundEnc.data(), 20, info);
    EXPECT_EQ(handler.video.size(), 3u);
    EXPECT_EQ(handler.audio.size(), 1u);
    // With video off every frame is deleted at once.
    engine.stopVideo(c);
    // Stopping video puts the state back to 80, the value the connect reported.
    EXPECT_EQ(c->state.load(), 80);
    info.sessionCount = 0;
    engine.createVideoFrame(c, enc.data(), 8, info);
    EXPECT_EQ(handler.video.size(), 3u);
}
