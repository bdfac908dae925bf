// The camera simulator seen through a small client written here: connect, authenticate,
// start video and decode it with libavcodec; the looped media; refusals, faults, record lists,
// pan-tilt, talk.
#include <gtest/gtest.h>

#include "platform/p2p/AvApi.h"
#include "platform/p2p/IotcApi.h"
#include "platform/p2p/PpppApi.h"
#include "tests/support/CamSimProcess.h"
#include "tests/support/WaitFor.h"

extern "C" {
#include <libavcodec/avcodec.h>
}
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {

// User name put into every authentication message that hashFor signs; it matches the data set's
// authUser.
const char* kUser = "omdeskuser";

// The limit of every wait for the simulator: only a hung simulator takes this long.
constexpr int kHungMs = 30000;

// Written to data.json when the suite starts. The tests depend on its ids, passwords, 320x240
// video at 25 fps with a key frame every 10, the first camera's firmware string, SD state 1, two
// recordings (90 s and 60 s long), pan range and sleeping or offline cameras. A camera's "mode" is
// the value its session check is expected to report, and 0 where it is absent.
const char* kDataSet = R"({
  "authUser": "omdeskuser",
  "cameras": [
    {"id": "TEST-TNP-000001-AAAAA", "family": "pppp", "password": "Kp4Wz8Qm2Xr6Tn1", "mode": 1,
     "firmware": "3.2.1.18",
     "video": {"codec": "h264", "width": 320, "height": 240, "fps": 25, "keyInterval": 10},
     "audio": {"codec": "aac"},
     "panTilt": {"enabled": true, "panMin": -10, "panMax": 10, "degreesPerSecond": 200},
     "sdCard": {"state": 1, "recordings": [{"minutesAgo": 30, "seconds": 90}, {"minutesAgo": 90, "seconds": 60}]}},
    {"id": "TEST-TNP-000002-BBBBB", "family": "pppp", "password": "Ve7Lc3Hs9Bd5Yg0",
     "video": {"codec": "h265", "width": 320, "height": 240, "fps": 25, "keyInterval": 10}},
    {"id": "TEST-TNP-000003-CCCCC", "family": "pppp", "password": "Rj2Nf6Ua8Ce4Wp7",
     "sleep": {"asleep": true, "wakeDelayMs": 100},
     "video": {"codec": "h264", "width": 320, "height": 240, "fps": 25, "keyInterval": 10}},
    {"id": "TEST-TNP-000004-DDDDD", "family": "pppp", "password": "Gt5Mx1Ok9Dv3Sb6", "online": false},
    {"id": "TESTIOTC00000001EEEE", "family": "iotc", "password": "Hy8Qa4Zl2Pe6Rf0", "mode": 2,
     "video": {"codec": "h264", "width": 320, "height": 240, "fps": 25, "keyInterval": 10},
     "sdCard": {"recordings": [{"minutesAgo": 20, "seconds": 60}]}},
    {"id": "TESTIOTC00000002FFFF", "family": "iotc", "password": "Wc1Jn7Tb5Lk3Xs9", "audio": {"codec": "g726"},
     "video": {"codec": "h265", "width": 320, "height": 240, "fps": 25, "keyInterval": 10}},
    {"id": "TEST-TNP-000005-LOOPA", "family": "pppp", "password": "",
     "video": {"codec": "h264", "width": 320, "height": 240, "fps": 25, "keyInterval": 10, "loopSeconds": 1},
     "audio": {"codec": "aac", "sampleRate": 16000}},
    {"id": "TEST-TNP-000006-LOOPB", "family": "pppp", "password": "",
     "video": {"codec": "h264", "width": 320, "height": 240, "fps": 25, "keyInterval": 10, "loopSeconds": 1},
     "audio": {"codec": "g726"}}
  ]
})";

// Picks n characters from the 62 letters and digits. The single generator is static, so it is
// seeded once from random_device and shared by every call.
std::string randomText(size_t n) {
    static const char abc[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    static std::mt19937 rng(std::random_device{}());
    std::string s;
    for (size_t i = 0; i < n; ++i) s.push_back(abc[rng() % 62]);
    return s;
}

// HMAC-SHA1 of "user=<kUser>&nonce=<nonce>" keyed with the password, Base64-encoded, cut to 15
// characters. The 20-byte MAC encodes to 28 characters plus a terminator, so the 64-byte buffer
// holds it. With a 15-character nonce, "nonce,hash" is 31 bytes and fits the 32-byte auth field
// that send fills.
std::string hashFor(const std::string& nonce, const std::string& password) {
    std::string msg = std::string("user=") + kUser + "&nonce=" + nonce;
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    HMAC(EVP_sha1(), password.data(), int(password.size()), reinterpret_cast<const unsigned char*>(msg.data()),
         msg.size(), mac, &len);
    unsigned char b64[64];
    EVP_EncodeBlock(b64, mac, int(len));
    return std::string(reinterpret_cast<char*>(b64), 15);
}

// Deciphers whole 16-byte blocks in place with AES-128 in ECB mode and no padding, so each block
// stands alone and callers can pick blocks at any offset. The key is the password followed by "0",
// cut or zero-padded to 16 bytes; a 15-character password plus "0" fills it exactly.
void decryptBlocks(uint8_t* data, size_t blocks, const std::string& password) {
    unsigned char key[16] = {};
    std::string text = password + "0";
    std::memcpy(key, text.data(), std::min<size_t>(16, text.size()));
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    EVP_DecryptInit_ex(ctx, EVP_aes_128_ecb(), nullptr, key, nullptr);
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    for (size_t i = 0; i < blocks; ++i) {
        // Sized above one block because an update call may write up to one block more than it is
        // given; with padding off each call yields the 16 bytes copied back.
        unsigned char out[32];
        int n = 0;
        EVP_DecryptUpdate(ctx, out, &n, data + 16 * i, 16);
        std::memcpy(data + 16 * i, out, 16);
    }
    EVP_CIPHER_CTX_free(ctx);
}

// Big-endian reads and appends, as the TNP headers use them: be16 of {0x12, 0x34} is 0x1234, and
// putBe32(v, 52) appends 00 00 00 34.
uint16_t be16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }
uint32_t be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }
void putBe16(std::vector<uint8_t>& v, uint16_t x) {
    v.push_back(uint8_t(x >> 8));
    v.push_back(uint8_t(x));
}
void putBe32(std::vector<uint8_t>& v, uint32_t x) {
    for (int i = 3; i >= 0; --i) v.push_back(uint8_t(x >> (8 * i)));
}

// Fields of one frame message, filled by readFrame from the 24-byte frame header that precedes the
// media bytes.
struct Frame {
    uint16_t codec;
    bool key;
    // Header byte 3; the tests expect 0 in live video and 1 in playback.
    uint8_t live;
    // Header byte 4; the pan test reads bit 0x20 from it.
    uint8_t bits;
    // Header byte 5; it echoes the first payload byte of the command that started the stream (7
    // and 4 in the tests).
    uint8_t session;
    // Header bytes 6-7; it grows by one per frame and wraps at 65535.
    uint16_t seq;
    uint16_t width, height;
    std::vector<uint8_t> data;
    int64_t timeMs;  // the frame's time fields
};

// Decodes H.264/H.265 frames and counts the pictures.
struct Decoder {
    // Made in the constructor; pkt and frame are allocated as members are initialised, and the
    // destructor frees all three.
    AVCodecContext* ctx = nullptr;
    AVPacket* pkt = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    int pictures = 0, width = 0, height = 0;
    // Picks the H.265 decoder when hevc is set, otherwise the H.264 one.
    explicit Decoder(bool hevc) {
        const AVCodec* c = avcodec_find_decoder(hevc ? AV_CODEC_ID_HEVC : AV_CODEC_ID_H264);
        ctx = avcodec_alloc_context3(c);
        avcodec_open2(ctx, c, nullptr);
    }
    ~Decoder() {
        avcodec_free_context(&ctx);
        av_packet_free(&pkt);
        av_frame_free(&frame);
    }
    // Copies the bytes and adds AV_INPUT_BUFFER_PADDING_SIZE zero bytes, because libavcodec may
    // read past the end of a packet; pkt->size stays the unpadded length. It drains every picture
    // ready after the send and returns false only when the send is refused. The decoder can hold
    // pictures back, so pictures may lag the packets fed.
    bool feed(const std::vector<uint8_t>& bytes) {
        std::vector<uint8_t> padded(bytes);
        padded.resize(bytes.size() + AV_INPUT_BUFFER_PADDING_SIZE, 0);
        pkt->data = padded.data();
        pkt->size = int(bytes.size());
        if (avcodec_send_packet(ctx, pkt) < 0) return false;
        while (avcodec_receive_frame(ctx, frame) == 0) {
            ++pictures;
            width = frame->width;
            height = frame->height;
        }
        return true;
    }
};

// A TNP client over the layer's PPPP calls.
struct TnpClient {
    // PPPP handle, -1 until connectTnp succeeds; the destructor force-closes it only when it is
    // valid.
    int h = -1;
    std::string password;
    // Seven random characters shared by all this client's nonces; send appends eight fresh ones,
    // giving a 15-character nonce.
    std::string prefix = randomText(7);
    // Command number, taken and incremented by each send and wrapping at 65535; command() matches
    // replies by it.
    uint16_t number = 0;
    // First byte of each command sent. readMessage overwrites it with the first byte of every
    // message received, so later commands use the version the camera last sent.
    uint8_t version = 2;

    ~TnpClient() {
        if (h >= 0) PPPP_ForceClose(h);
    }
    // Builds a 48-byte header, then the payload, and writes it on channel 0: version, 3, 0, 0, a
    // 32-bit length, type, number, a zero field, the payload size and the 32-byte auth field. The
    // length counts everything after the first 8 bytes, which is 40 plus the payload. A 4-byte
    // payload makes a 52-byte message, and PPPP_Write's result (52 in the fault test) is returned.
    int send(uint16_t type, const std::vector<uint8_t>& payload, const std::string& pwd) {
        std::string nonce = prefix + randomText(8);
        // Without a password the auth field carries only a comma; with one it carries the nonce
        // and its hash.
        std::string auth = pwd.empty() ? std::string(",") : nonce + "," + hashFor(nonce, pwd);
        std::vector<uint8_t> m = {version, 3, 0, 0};
        putBe32(m, uint32_t(40 + payload.size()));
        putBe16(m, type);
        putBe16(m, number++);
        putBe16(m, 0);
        putBe16(m, uint16_t(payload.size()));
        std::vector<uint8_t> authField(32, 0);
        // Cut to 32 bytes; the rest of the field stays zero.
        std::memcpy(authField.data(), auth.data(), std::min<size_t>(auth.size(), 32));
        m.insert(m.end(), authField.begin(), authField.end());
        m.insert(m.end(), payload.begin(), payload.end());
        return PPPP_Write(h, 0, reinterpret_cast<const char*>(m.data()), int(m.size()));
    }
    // One message of a channel: header, then body. Returns the read result.
    int readMessage(uint8_t ch, std::vector<uint8_t>& body, int timeoutMs) {
        uint8_t hdr[8];
        int size = 8;
        int r = PPPP_Read(h, ch, reinterpret_cast<char*>(hdr), &size, timeoutMs);
        if (r != 0) return r;
        version = hdr[0];
        body.resize(be32(hdr + 4));
        size = int(body.size());
        return body.empty() ? 0 : PPPP_Read(h, ch, reinterpret_cast<char*>(body.data()), &size, timeoutMs);
    }
    // Sends a command and waits for its reply; result and payload (network order) out.
    bool command(uint16_t type, const std::vector<uint8_t>& payload, uint16_t& replyType, int32_t& result,
                 std::vector<uint8_t>& reply, const std::string* pwd = nullptr) {
        // Kept before send, because send increments number.
        uint16_t n = number;
        if (send(type, payload, pwd ? *pwd : password) < 0) return false;
        std::vector<uint8_t> body;
        // Skips messages under 40 bytes and replies to other numbers, such as replies to commands
        // sent with send alone. It gives up when a read fails or waits kHungMs. Reply layout: type
        // at 0, number at 2, an extra length at 4, result at 8, payload after byte 40 plus that
        // length.
        while (readMessage(0, body, kHungMs) == 0) {
            if (body.size() < 40 || be16(&body[2]) != n) continue;
            replyType = be16(&body[0]);
            result = int32_t(be32(&body[8]));
            reply.assign(body.begin() + 40 + be16(&body[4]), body.end());
            return true;
        }
        return false;
    }
    // Frame layout: codec at 0, key flag at 2 (only the value 1 counts as a key), bytes 3-5 as in
    // Frame, sequence at 6, width and height at 8 and 10, seconds at 12, and at 20 the value added
    // to seconds * 1000. Media bytes start at 24, so shorter bodies are refused.
    bool readFrame(uint8_t ch, Frame& f, int timeoutMs = kHungMs) {
        std::vector<uint8_t> body;
        if (readMessage(ch, body, timeoutMs) != 0 || body.size() < 24) return false;
        f = Frame{be16(&body[0]), body[2] == 1, body[3], body[4], body[5], be16(&body[6]), be16(&body[8]),
                  be16(&body[10]), std::vector<uint8_t>(body.begin() + 24, body.end()),
                  int64_t(be32(&body[12])) * 1000 + be32(&body[20])};
        return true;
    }
};

// One simulator process and temporary directory shared by every test of the suite.
class CamSim : public ::testing::Test {
protected:
    // Sets up the PPPP, IOTC and AV libraries for 32 sessions each, writes the data set into a
    // fresh temporary directory and starts the simulator with that directory for talk files. It
    // then points OMDESK_P2P_DIRECTORY at the simulator's rendezvous. A failed ASSERT here only
    // returns from this function.
    static void SetUpTestSuite() {
        PPPP_Initialize(nullptr, 32);
        IOTC_Set_Max_Session_Number(32);
        IOTC_Initialize2(0);
        avInitialize(32);
        char dir[] = "/tmp/camsim-test-XXXXXX";
        // mkdtemp fills in the XXXXXX of dir in place; the result is copied into tempDir_ before
        // dir goes out of scope.
        tempDir_ = ::mkdtemp(dir);
        ASSERT_TRUE(CamSimProcess::writeFile(tempDir_ + "/data.json", kDataSet));
        sim_ = new CamSimProcess;
        ASSERT_TRUE(sim_->start(tempDir_ + "/data.json", {"--talk-dir", tempDir_})) << sim_->error();
        setenv("OMDESK_P2P_DIRECTORY", sim_->rendezvous().c_str(), 1);
    }
    // Deletes the simulator object, then removes the temporary directory and the talk files in it
    // through the shell.
    static void TearDownTestSuite() {
        delete sim_;
        sim_ = nullptr;
        std::system(("rm -rf " + tempDir_).c_str());
    }
    // Runs after every test so that faults and talk state set on these cameras do not carry into
    // the next test.
    void TearDown() override {
        for (const char* id : {"TEST-TNP-000001-AAAAA", "TEST-TNP-000002-BBBBB", "TESTIOTC00000001EEEE"})
            sim_->control(std::string("clear ") + id);
    }
    static CamSimProcess& sim() { return *sim_; }

    // Keeps the password for later commands and for deciphering. A plain connect is refused by a
    // sleeping camera, so wake selects the call that wakes it first.
    static bool connectTnp(TnpClient& c, const std::string& id, const std::string& password, bool wake = false) {
        c.password = password;
        c.h = wake ? PPPP_WakeUp_And_Connect(id.c_str(), 0x49, 0, sim().rendezvous().c_str(), "")
                   : PPPP_Connect(id.c_str(), 0x49, 0, sim().rendezvous().c_str(), "");
        return c.h >= 0;
    }

    // Owned here: created in SetUpTestSuite, deleted in TearDownTestSuite.
    static CamSimProcess* sim_;
    static std::string tempDir_;
};
CamSimProcess* CamSim::sim_ = nullptr;
std::string CamSim::tempDir_;

// Reads frames of a started video and decodes them; returns the decoder's picture count.
void expectDecodableTnpVideo(TnpClient& c, bool hevc, uint8_t session, int frames) {
    Decoder dec(hevc);
    bool sawKey = false;
    uint16_t lastSeq = 0;
    for (int i = 0; i < frames; ++i) {
        Frame f;
        ASSERT_TRUE(c.readFrame(2, f)) << i;
        // Expected codec values for H.265 and H.264, as the simulator sends them.
        EXPECT_EQ(f.codec, hevc ? 81 : 78);
        EXPECT_EQ(f.session, session);
        EXPECT_EQ(f.live, 0);
        EXPECT_EQ(f.width, 320);
        EXPECT_EQ(f.height, 240);
        if (i == 0) { EXPECT_TRUE(f.key) << "video starts with a key frame"; }
        // Sequence numbers must run on with no gap, wrapping at 65535.
        if (i > 0) { EXPECT_EQ(f.seq, uint16_t(lastSeq + 1)); }
        lastSeq = f.seq;
        if (f.key) {
            sawKey = true;
            // Both deciphered blocks, at bytes 4-19 and 20-35, must lie inside the frame.
            ASSERT_GE(f.data.size(), 36u);
            // Only these two blocks are deciphered before the frame is fed to the decoder, so the
            // rest of a key frame and all of other frames must already be plain. Byte 4 follows a
            // 4-byte start code.
            decryptBlocks(f.data.data() + 4, 1, c.password);
            decryptBlocks(f.data.data() + 20, 1, c.password);
            // Deciphered, a key frame starts with its parameter sets (SPS for H.264, VPS for H.265).
            EXPECT_EQ(hevc ? (f.data[4] >> 1) & 0x3F : f.data[4] & 0x1F, hevc ? 32 : 7);
        }
        ASSERT_TRUE(dec.feed(f.data));
    }
    EXPECT_TRUE(sawKey);
    // Allows the decoder to hold back two pictures: 25 frames must give at least 23.
    EXPECT_GE(dec.pictures, frames - 2);
    EXPECT_EQ(dec.width, 320);
    EXPECT_EQ(dec.height, 240);
}

// Covers one H.264 camera and one H.265 camera, each connected, authenticated and streaming one
// second of video.
TEST_F(CamSim, PpppCamerasAuthenticateAndSendDecodableVideo) {
    struct Case {
        const char* id;
        const char* password;
        bool hevc;
        int mode;
    } cases[] = {{"TEST-TNP-000001-AAAAA", "Kp4Wz8Qm2Xr6Tn1", false, 1}, {"TEST-TNP-000002-BBBBB", "Ve7Lc3Hs9Bd5Yg0", true, 0}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.id);
        TnpClient c;
        ASSERT_TRUE(connectTnp(c, k.id, k.password));
        PPPP_SessionInfo info;
        ASSERT_EQ(PPPP_Check(c.h, &info), 0);
        // Must match the camera's "mode" in the data set, 0 where it has none.
        EXPECT_EQ(info.mode, k.mode);
        uint16_t type;
        int32_t result;
        std::vector<uint8_t> reply;
        // An empty 0xFF00 command must be answered with type 0xFF01 and result 0 before video is
        // started.
        ASSERT_TRUE(c.command(0xFF00, {}, type, result, reply));
        EXPECT_EQ(type, 0xFF01);
        EXPECT_EQ(result, 0);
        // Start live video with session number 7 on stream 1.
        ASSERT_TRUE(c.command(0x2345, {7, 1, 1, 0}, type, result, reply));
        EXPECT_EQ(result, 0);
        // 25 frames are one second at 25 fps.
        expectDecodableTnpVideo(c, k.hevc, 7, 25);
    }
}

// Decodes camera sound with FFmpeg's decoder: AAC (ADTS frames) or G.726 (16 kbit/s, 8000 Hz).
std::vector<double> decodeSound(bool aac, const std::vector<std::vector<uint8_t>>& frames, int& rate) {
    // For G.726 the decoder is told 8000 Hz, mono and 2 bits per sample, which is 16 kbit/s: 20 ms
    // is 160 samples, or 40 bytes.
    const AVCodec* codec = avcodec_find_decoder(aac ? AV_CODEC_ID_AAC : AV_CODEC_ID_ADPCM_G726);
    AVCodecContext* ctx = avcodec_alloc_context3(codec);
    if (!aac) {
        ctx->sample_rate = 8000;
        av_channel_layout_default(&ctx->ch_layout, 1);
        ctx->bits_per_coded_sample = 2;
    }
    std::vector<double> pcm;
    // If the decoder cannot be opened, the result is empty and rate is left unchanged.
    if (avcodec_open2(ctx, codec, nullptr) == 0) {
        AVPacket* pkt = av_packet_alloc();
        AVFrame* frame = av_frame_alloc();
        for (const auto& data : frames) {
            // The packet gets its own padded copy of each frame and is unreferenced after sending,
            // so it can be reused for the next frame.
            av_new_packet(pkt, int(data.size()));
            std::memcpy(pkt->data, data.data(), data.size());
            const int sent = avcodec_send_packet(ctx, pkt);
            av_packet_unref(pkt);
            while (sent >= 0 && avcodec_receive_frame(ctx, frame) == 0) {
                // Set from every decoded frame, so the last frame's rate is returned.
                rate = frame->sample_rate;
                // Only the first plane is read. Planar float samples are taken as they are; any
                // other format is read as 16-bit integers and scaled to -1..1.
                for (int i = 0; i < frame->nb_samples; ++i)
                    pcm.push_back(frame->format == AV_SAMPLE_FMT_FLTP ? reinterpret_cast<const float*>(frame->data[0])[i]
                                                                       : reinterpret_cast<const int16_t*>(frame->data[0])[i] / 32768.0);
            }
        }
        av_frame_free(&frame);
        av_packet_free(&pkt);
    }
    avcodec_free_context(&ctx);
    return pcm;
}

// The media are encoded once and looped: across the loop's end the stream goes on with the
// next sequence numbers and later times, and starts again with the loop's key frame; the
// sound's tone goes on without a break.
TEST_F(CamSim, LoopedMediaRunOnWithoutABreak) {
    struct Case {
        const char* id;
        bool aac;
        // 25 AAC frames are 25 * 1024 = 25600 samples, 1.6 s at 16000 Hz; 5 G.726 frames are 100
        // ms.
        size_t soundLoop;  // frames: 25 AAC frames of 1024 samples at 16000 Hz, 5 G.726 frames of 20 ms
    } cases[] = {{"TEST-TNP-000005-LOOPA", true, 25}, {"TEST-TNP-000006-LOOPB", false, 5}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.id);
        TnpClient c;
        ASSERT_TRUE(connectTnp(c, k.id, ""));
        uint16_t type;
        int32_t result;
        std::vector<uint8_t> reply;
        // Starts live video with session 1; 0x0300 then starts listening, so sound arrives on
        // channel 1 alongside video on channel 2.
        ASSERT_TRUE(c.command(0x2345, {1, 0, 1, 0}, type, result, reply));
        ASSERT_TRUE(c.command(0x0300, {0, 0, 0, 0, 0, 0, 0, 0}, type, result, reply));

        // Video: one second at 25 fps, whole key intervals of 10: a loop of 30 frames.
        Decoder dec(false);
        // A 30-frame loop plus 15 more, so frames 30-44 can be compared with frames 0-14.
        std::vector<Frame> video(45);
        for (size_t i = 0; i < video.size(); ++i) {
            ASSERT_TRUE(c.readFrame(2, video[i])) << i;
            // Key frames fall every 10 frames, including frame 30 where the loop starts again.
            EXPECT_EQ(video[i].key, i % 10 == 0) << i;
            if (i > 0) {
                EXPECT_EQ(video[i].seq, uint16_t(video[i - 1].seq + 1)) << i;
                // Times keep rising across the loop's end instead of starting over.
                EXPECT_GT(video[i].timeMs, video[i - 1].timeMs) << i;
            }
            ASSERT_TRUE(dec.feed(video[i].data)) << i;
        }
        EXPECT_TRUE(video[30].data == video[0].data) << "the loop starts again";
        EXPECT_TRUE(video[44].data == video[14].data);
        // 45 frames fed, with one picture allowed to be held back.
        EXPECT_GE(dec.pictures, 44);

        // Sound: over a loop and at least a second, each frame one frame's length after the one
        // before.
        std::vector<std::vector<uint8_t>> sound;
        int64_t lastMs = 0;
        uint16_t lastSeq = 0;
        // One AAC frame is 1024 samples at 16000 Hz, 64 ms; one G.726 frame is 20 ms.
        const int64_t frameMs = k.aac ? 64 : 20;
        // Reads at least five frames past the loop and at least a second: AAC takes max(30, 15) =
        // 30 frames, G.726 max(10, 50) = 50.
        while (sound.size() < std::max(k.soundLoop + 5, size_t(1000 / frameMs))) {
            std::vector<uint8_t> body;
            ASSERT_EQ(c.readMessage(1, body, kHungMs), 0);
            // More than the 24-byte header, so every frame carries sound.
            ASSERT_GT(body.size(), 24u);
            EXPECT_EQ(be16(&body[0]), k.aac ? 0x88 : 0x8F);
            // Same time formula as readFrame uses for video.
            const int64_t ms = int64_t(be32(&body[12])) * 1000 + be32(&body[20]);
            if (!sound.empty()) {
                EXPECT_EQ(be16(&body[6]), uint16_t(lastSeq + 1));
                EXPECT_EQ(ms - lastMs, frameMs);
            }
            lastSeq = be16(&body[6]);
            lastMs = ms;
            sound.emplace_back(body.begin() + 24, body.end());
        }
        // Together with the next check, this proves the loop is exactly soundLoop frames long.
        EXPECT_TRUE(sound[k.soundLoop] == sound[0]) << "the loop starts again";
        EXPECT_FALSE(sound[k.soundLoop - 1] == sound[0]);
        // Every period of the decoded tone (upward zero crossings, after the decoder has
        // settled) is one of 440 Hz: no click or jump where the loop joins.
        int rate = 0;
        const std::vector<double> pcm = decodeSound(k.aac, sound, rate);
        ASSERT_GT(rate, 0);
        // At least half a second of samples, so that enough periods remain after settling.
        ASSERT_GT(pcm.size(), size_t(rate / 2));
        std::vector<double> crossings;
        // Skips the first eighth of a second and interpolates each upward crossing linearly: -0.2
        // then 0.6 puts the crossing 0.25 of a sample after the negative one.
        for (size_t i = size_t(rate / 8); i < pcm.size(); ++i)
            if (pcm[i - 1] < 0 && pcm[i] >= 0) crossings.push_back(double(i - 1) + pcm[i - 1] / (pcm[i - 1] - pcm[i]));
        // Some 400 or more crossings are expected from a second of 440 Hz; over 100 ensures the
        // loop join lies among them.
        ASSERT_GT(crossings.size(), 100u);
        // In samples: 16000 / 440 is about 36.4 with a tolerance of 3.6; 8000 / 440 is about 18.2.
        const double period = double(rate) / 440;
        for (size_t i = 1; i < crossings.size(); ++i)
            ASSERT_NEAR(crossings[i] - crossings[i - 1], period, period * 0.1) << "at sample " << crossings[i];
    }
}

TEST_F(CamSim, WrongPasswordIsRefused) {
    TnpClient c;
    ASSERT_TRUE(connectTnp(c, "TEST-TNP-000001-AAAAA", "Kp4Wz8Qm2Xr6Tn1"));
    uint16_t type;
    int32_t result;
    std::vector<uint8_t> reply;
    std::string wrong = "Xx0000000000000";
    // A wrong hash is answered with type 0x1301 and result 1, not with a dropped session, so the
    // same client can go on.
    ASSERT_TRUE(c.command(0x1300, {0, 0, 0, 0}, type, result, reply, &wrong));
    EXPECT_EQ(type, 0x1301);
    EXPECT_EQ(result, 1);
    std::string none;
    ASSERT_TRUE(c.command(0x1300, {0, 0, 0, 0}, type, result, reply, &none));
    EXPECT_EQ(result, 1) << "a camera with a password refuses commands without one";
    ASSERT_TRUE(c.command(0x1300, {0, 0, 0, 0}, type, result, reply));
    EXPECT_EQ(result, 0);
    // The reply payload is the firmware string from the data set.
    EXPECT_EQ(std::string(reply.begin(), reply.end()), "3.2.1.18");
    // A camera that asks for the command again answers result 3 once.
    sim().control("fault TEST-TNP-000001-AAAAA askResend 1");
    ASSERT_TRUE(c.command(0x1300, {0, 0, 0, 0}, type, result, reply));
    EXPECT_EQ(result, 3);
    ASSERT_TRUE(c.command(0x1300, {0, 0, 0, 0}, type, result, reply));
    EXPECT_EQ(result, 0);
    // The camera's password changed (fault): the right password is refused too.
    sim().control("fault TEST-TNP-000001-AAAAA refuseAuth 1");
    ASSERT_TRUE(c.command(0x1300, {0, 0, 0, 0}, type, result, reply));
    EXPECT_EQ(result, 1);

    // IOTC: the AV login with a wrong hash is refused with the login error.
    int sid = IOTC_Get_SessionID();
    // On success the call returns the session id it was given.
    ASSERT_EQ(IOTC_Connect_ByUID_Parallel("TESTIOTC00000001EEEE", sid), sid);
    std::string nonce = randomText(15);
    uint32_t service;
    int resend;
    EXPECT_EQ(avClientStart2(sid, nonce.c_str(), hashFor(nonce, "Xx0000000000000").c_str(), 5, &service, 0, &resend),
              AV_ERR_LOGIN_REFUSED);
    // The same nonce with the data set's password is accepted and gives an AV channel.
    EXPECT_GE(avClientStart2(sid, nonce.c_str(), hashFor(nonce, "Hy8Qa4Zl2Pe6Rf0").c_str(), 5, &service, 0, &resend), 0);
    IOTC_Session_Close(sid);
}

// IOTC counterpart of the PPPP video test, also covering control replies, listening and talk.
TEST_F(CamSim, IotcCamerasLogInAndSendDecodableVideo) {
    struct Case {
        const char* id;
        const char* password;
        bool hevc;
        int mode;
    } cases[] = {{"TESTIOTC00000001EEEE", "Hy8Qa4Zl2Pe6Rf0", false, 2}, {"TESTIOTC00000002FFFF", "Wc1Jn7Tb5Lk3Xs9", true, 0}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.id);
        int sid = IOTC_Get_SessionID();
        ASSERT_EQ(IOTC_Connect_ByUID_Parallel(k.id, sid), sid);
        IOTC_SessionInfo info;
        ASSERT_EQ(IOTC_Session_Check(sid, &info), 0);
        EXPECT_EQ(info.mode, k.mode);
        std::string nonce = randomText(15);
        uint32_t service;
        int resend;
        // The AV login uses the same nonce-and-hash scheme as TNP commands.
        int av = avClientStart2(sid, nonce.c_str(), hashFor(nonce, k.password).c_str(), 30, &service, 0, &resend);
        ASSERT_GE(av, 0);
        // The camera side opens an AV server channel on the session for talk audio; the wait is
        // kHungMs in seconds.
        const int talk = avServStart(sid, nullptr, nullptr, kHungMs / 1000, 0, 4);
        EXPECT_GE(talk, 0) << "the camera joins the talk channel";
        avClientCleanBuf(av);
        int32_t stream[2] = {1, 0};
        // Payload {1, 0} as two 32-bit host-order integers; its reply is read back later as type
        // 0x1312.
        ASSERT_EQ(avSendIOCtrl(av, 0x1311, reinterpret_cast<char*>(stream), 8), 0);
        int32_t start[2] = {3, 0};
        // Start payload {3, 0}; the 3 comes back as frame-info byte 5, which is checked below.
        ASSERT_EQ(avSendIOCtrl(av, 0x1FFE, reinterpret_cast<char*>(start), 8), 0);
        Decoder dec(k.hevc);
        // 2 MiB for one frame.
        std::vector<char> buf(2097152);
        char fi[24];
        int frames = 0;
        // The camera sends in real time; the limit only ends a stream that stopped.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kHungMs);
        while (frames < 25 && std::chrono::steady_clock::now() < deadline) {
            int actual = 0, expected = 0, infoSize = 0;
            uint32_t index = 0;
            int r = avRecvFrameData2(av, buf.data(), int(buf.size()), &actual, &expected, fi, 24, &infoSize, &index);
            if (r == AV_ERR_DATA_NOREADY) {
                std::this_thread::sleep_for(10ms);  // the call never waits: poll it
                continue;
            }
            ASSERT_GE(r, 0);
            ASSERT_EQ(infoSize, 24);
            uint16_t codec;
            std::memcpy(&codec, fi, 2);  // host order
            EXPECT_EQ(codec, k.hevc ? 81 : 78);
            // Session number from the start command.
            EXPECT_EQ(uint8_t(fi[5]), 3);
            std::vector<uint8_t> data(buf.begin(), buf.begin() + r);
            // Frame-info byte 2 is the key flag, as header byte 2 is for TNP.
            if (frames == 0) { EXPECT_EQ(fi[2], 1) << "video starts with a key frame"; }
            if (fi[2] == 1) {
                decryptBlocks(data.data() + 4, 1, k.password);
                decryptBlocks(data.data() + 20, 1, k.password);
                EXPECT_EQ(k.hevc ? (data[4] >> 1) & 0x3F : data[4] & 0x1F, k.hevc ? 32 : 7);
            }
            ASSERT_TRUE(dec.feed(data));
            ++frames;
        }
        EXPECT_EQ(frames, 25);
        EXPECT_GE(dec.pictures, 23);
        EXPECT_EQ(dec.width, 320);
        // Replies come back as control messages: 0x1311 -> 0x1312, start -> 0x1FFF.
        std::map<uint32_t, int> replies;
        uint32_t type;
        char reply[512];
        // Reads control messages until both replies are seen or a read fails. Each type is
        // counted, so a repeated reply would show as 2.
        while ((replies[0x1312] == 0 || replies[0x1FFF] == 0) && avRecvIOCtrl(av, &type, reply, sizeof reply, kHungMs) >= 0)
            ++replies[type];
        EXPECT_EQ(replies[0x1312], 1);
        EXPECT_EQ(replies[0x1FFF], 1);

        // Listening: AAC (16000 Hz) or G.726 (8000 Hz, 40-byte frames), not enciphered.
        ASSERT_EQ(avSendIOCtrl(av, 0x0300, std::string(8, '\0').data(), 8), 0);
        int audio = AV_ERR_DATA_NOREADY;
        deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kHungMs);
        while (audio == AV_ERR_DATA_NOREADY && std::chrono::steady_clock::now() < deadline) {
            uint32_t index;
            // Reads at most 4096 bytes; the 24-byte frame info lands in fi.
            audio = avRecvAudioData(av, buf.data(), 4096, fi, 24, &index);
            if (audio == AV_ERR_DATA_NOREADY) std::this_thread::sleep_for(10ms);  // the call never waits: poll it
        }
        ASSERT_GT(audio, 0);
        uint16_t audioCodec;
        std::memcpy(&audioCodec, fi, 2);
        // In the data set the H.265 camera is the one with G.726 sound, and the H.264 one uses
        // AAC.
        if (k.hevc) {
            EXPECT_EQ(audioCodec, 0x8F);
            // 40 bytes is one 20 ms G.726 frame at 16 kbit/s.
            EXPECT_EQ(audio, 40);
            EXPECT_EQ(uint8_t(fi[2]), 0x02);
        } else {
            EXPECT_EQ(audioCodec, 0x88);
            // The value the TNP test labels 16000 Hz, 16 bits.
            EXPECT_EQ(uint8_t(fi[2]), 0x0E);
            // The first byte of an ADTS header, which shows that IOTC sound is not enciphered.
            EXPECT_EQ(uint8_t(buf[0]), 0xFF);
        }
        // Talk audio through the AV server channel the camera joined.
        if (talk >= 0) {
            // The first byte is the codec value that the TNP talk frames below also carry.
            char talkInfo[16] = {char(0x8A), 0, 0x02};
            ASSERT_EQ(avSendAudioData(talk, std::string(40, 'g').data(), 40, talkInfo, 16), 0);
            std::string state;
            // Talk frames reach the simulator asynchronously, so its talk state is polled until
            // the frame is counted.
            omdtest::PollUntil([&] {
                state = sim().control(std::string("talk ") + k.id);
                return state.find("\"frames\":1") != std::string::npos;
            });
            EXPECT_NE(state.find("\"codec\":\"g726\""), std::string::npos) << state;
            EXPECT_NE(state.find("\"bytes\":40"), std::string::npos) << state;
        }
        // Closes both AV channels before the session they run on.
        avClientStop(av);
        if (talk >= 0) avServStop(talk);
        IOTC_Session_Close(sid);
    }
}

TEST_F(CamSim, FaultsSleepAndOffline) {
    // Connection drop after N frames.
    sim().control("fault TEST-TNP-000001-AAAAA dropAfterFrames 5");
    {
        TnpClient c;
        ASSERT_TRUE(connectTnp(c, "TEST-TNP-000001-AAAAA", "Kp4Wz8Qm2Xr6Tn1"));
        // Sends without waiting for a reply, since only frames on channel 2 are read; 52 is the
        // 48-byte header plus 4 payload bytes.
        ASSERT_EQ(c.send(0x2345, {1, 0, 1, 0}, c.password), 48 + 4);
        Frame f;
        int got = 0;
        while (c.readFrame(2, f)) ++got;
        EXPECT_EQ(got, 5);
        // A negative check shows the session is gone, not just idle.
        EXPECT_LT(PPPP_Check(c.h, nullptr), 0);
    }
    // Cleared here as well, because TearDown runs only after the whole test.
    sim().control("clear TEST-TNP-000001-AAAAA");
    // Stall: frames stop for a while, the session stays.
    sim().control("fault TEST-TNP-000001-AAAAA stallAfterFrames 3");
    sim().control("fault TEST-TNP-000001-AAAAA stallMs 600");
    {
        TnpClient c;
        ASSERT_TRUE(connectTnp(c, "TEST-TNP-000001-AAAAA", "Kp4Wz8Qm2Xr6Tn1"));
        // The reply is left unread on channel 0; it does not mix with frames on channel 2.
        c.send(0x2345, {1, 0, 1, 0}, c.password);
        Frame f;
        for (int i = 0; i < 3; ++i) ASSERT_TRUE(c.readFrame(2, f));
        const int64_t lastBefore = f.timeMs;
        ASSERT_TRUE(c.readFrame(2, f)) << "resumes after the stall";
        // 600 ms without a frame (frames sent back to back after a hold-up carry times a
        // millisecond apart, which may run a few ahead of the clock)
        EXPECT_GE(f.timeMs - lastBefore, 550) << "stalled";
        // The session must survive the stall.
        EXPECT_EQ(PPPP_Check(c.h, nullptr), 0);
    }
    sim().control("clear TEST-TNP-000001-AAAAA");
    // No free session, once.
    sim().control("fault TEST-TNP-000002-BBBBB noFreeSession 1");
    EXPECT_EQ(PPPP_Connect("TEST-TNP-000002-BBBBB", 0x49, 0, sim().rendezvous().c_str(), ""), PPPP_ERR_MAX_SESSION);
    int h = PPPP_Connect("TEST-TNP-000002-BBBBB", 0x49, 0, sim().rendezvous().c_str(), "");
    EXPECT_GE(h, 0);
    PPPP_ForceClose(h);
    // Offline camera.
    int online = -1;
    // For an offline camera the call returns 0 and sets online to 0; for a connected one it
    // returns 1 and sets online above 0.
    ASSERT_EQ(PPPP_Check_DevOnline("TEST-TNP-000004-DDDDD", sim().rendezvous().c_str(), 5, &online), 0);
    EXPECT_EQ(online, 0);  // last seen: unknown
    EXPECT_EQ(PPPP_Connect("TEST-TNP-000004-DDDDD", 0x49, 0, sim().rendezvous().c_str(), ""), PPPP_ERR_DEVICE_NOT_ONLINE);
    ASSERT_EQ(PPPP_Check_DevOnline("TEST-TNP-000001-AAAAA", sim().rendezvous().c_str(), 5, &online), 1);
    EXPECT_GT(online, 0);  // seen now
    // A sleeping camera: a plain connect is refused, waking it connects.
    EXPECT_EQ(PPPP_Connect("TEST-TNP-000003-CCCCC", 0x49, 0, sim().rendezvous().c_str(), ""), PPPP_ERR_DEVICE_ASLEEP);
    // The data set makes the camera wake after 100 ms.
    h = PPPP_WakeUp_And_Connect("TEST-TNP-000003-CCCCC", 0x49, 0, sim().rendezvous().c_str(), "");
    EXPECT_GE(h, 0);
    EXPECT_NE(sim().control("status TEST-TNP-000003-CCCCC").find("\"asleep\":false"), std::string::npos);
    PPPP_ForceClose(h);
    // Puts the camera back to sleep, as the data set has it, since TearDown does not clear this
    // camera.
    sim().control("sleep TEST-TNP-000003-CCCCC");
    EXPECT_EQ(PPPP_Connect("TEST-TNP-000003-CCCCC", 0x49, 0, sim().rendezvous().c_str(), ""), PPPP_ERR_DEVICE_ASLEEP);
}

TEST_F(CamSim, RecordListPanTiltListenAndTalk) {
    TnpClient c;
    ASSERT_TRUE(connectTnp(c, "TEST-TNP-000001-AAAAA", "Kp4Wz8Qm2Xr6Tn1"));
    uint16_t type;
    int32_t result;
    std::vector<uint8_t> reply;
    // Record list: big-endian count, then 12-byte records of time and length.
    ASSERT_TRUE(c.command(0x2347, {}, type, result, reply));
    EXPECT_EQ(type, 0x2348);
    ASSERT_GE(reply.size(), 12u);
    ASSERT_EQ(be16(&reply[0]), 2);
    // A 12-byte head (count at 0) and two 12-byte records. A record holds year (16 bits), month,
    // day, an unread byte, hour, minute, second, then a 32-bit length in seconds.
    ASSERT_EQ(reply.size(), 12u + 24u);
    const time_t now = time(nullptr);
    std::tm tm{};
    tm.tm_year = be16(&reply[12]) - 1900;
    tm.tm_mon = reply[14] - 1;
    tm.tm_mday = reply[15];
    tm.tm_hour = reply[17];
    tm.tm_min = reply[18];
    tm.tm_sec = reply[19];
    // placed 30 minutes before camsim started, at most the suite's time limit ago
    EXPECT_NEAR(double(timegm(&tm)), double(now - 30 * 60), 600.0);
    // 90 s identifies the recording placed 30 minutes ago.
    EXPECT_EQ(be32(&reply[20]), 90u);

    // Playback of the first recording from its start: frames on channel 4 with the live flag set.
    {
        // The first byte becomes the frames' session (checked as 4), and frames come on channel 4.
        // The start time follows in the record's layout with a zero in the fourth byte.
        std::vector<uint8_t> play = {4, 0, 1, 0};
        // Round-trips the time through timegm and gmtime_r so that the fields sent are normalised
        // UTC values.
        time_t from = timegm(&tm);
        std::tm u{};
        gmtime_r(&from, &u);
        putBe16(play, uint16_t(u.tm_year + 1900));
        play.insert(play.end(), {uint8_t(u.tm_mon + 1), uint8_t(u.tm_mday), 0, uint8_t(u.tm_hour), uint8_t(u.tm_min),
                                 uint8_t(u.tm_sec)});
        ASSERT_TRUE(c.command(0x2346, play, type, result, reply));
        Frame f;
        ASSERT_TRUE(c.readFrame(4, f));
        EXPECT_EQ(f.live, 1);
        EXPECT_EQ(f.session, 4);
        EXPECT_TRUE(f.key);
        ASSERT_TRUE(c.command(0x02FF, std::vector<uint8_t>(8, 0), type, result, reply));
    }

    // Camera information: SD-card state at byte 2, switched-off flag at byte 48.
    ASSERT_TRUE(c.command(0x0330, {0, 0, 0, 0}, type, result, reply));
    EXPECT_EQ(type, 0x0331);
    ASSERT_GE(reply.size(), 49u);
    // SD-card state 1 from the data set.
    EXPECT_EQ(reply[2], 1);
    EXPECT_EQ(reply[48], 0);

    // Pan right until the end: the frames carry the right-end flag (bit 5).
    ASSERT_TRUE(c.command(0x2345, {2, 0, 1, 0}, type, result, reply));
    // The fourth payload byte selects the direction; 4 gives right, as the comment above says.
    ASSERT_TRUE(c.command(0x4012, {0, 0, 0, 4, 0, 0, 0, 0}, type, result, reply));
    bool end = false;
    Frame f;
    const auto panLimit = std::chrono::steady_clock::now() + std::chrono::milliseconds(kHungMs);
    while (!end && std::chrono::steady_clock::now() < panLimit) {
        ASSERT_TRUE(c.readFrame(2, f));
        end = (f.bits & 0x20) != 0;
    }
    EXPECT_TRUE(end);
    // Stops the movement without waiting for a reply.
    c.send(0x4013, {}, c.password);
    std::string status = sim().control("status TEST-TNP-000001-AAAAA");
    // The status reports the pan at the data set's panMax of 10.
    EXPECT_NE(status.find("\"pan\":10"), std::string::npos) << status;

    // Listening: AAC audio on channel 1, whole blocks enciphered (version 2 with a password).
    ASSERT_TRUE(c.command(0x0300, {0, 0, 0, 0, 0, 0, 0, 0}, type, result, reply));
    std::vector<uint8_t> body;
    ASSERT_EQ(c.readMessage(1, body, kHungMs), 0);
    ASSERT_GT(body.size(), 24u);
    EXPECT_EQ(be16(&body[0]), 0x88);
    EXPECT_EQ(body[2], 0x0E) << "16000 Hz, 16 bits";
    std::vector<uint8_t> adts(body.begin() + 24, body.end());
    // Deciphers whole 16-byte blocks only; any tail shorter than a block is left as it is.
    decryptBlocks(adts.data(), adts.size() / 16, c.password);
    ASSERT_GE(adts.size(), 7u);
    EXPECT_EQ(adts[0], 0xFF);
    EXPECT_EQ(adts[1] & 0xF0, 0xF0);
    // ADTS frame length is 13 bits taken from bytes 3-5. When it equals the payload size, the
    // payload holds one ADTS frame.
    EXPECT_EQ(((adts[3] & 3) << 11 | adts[4] << 3 | adts[5] >> 5), int(adts.size())) << "one ADTS frame";

    // Talk: start with talk mode 1, then three AAC talk frames on channel 1.
    ASSERT_TRUE(c.command(0x0350, {0, 0, 0, 1}, type, result, reply));
    for (uint16_t seq = 0; seq < 3; ++seq) {
        // Builds an 8-byte message header and a 24-byte frame header laid out as readFrame reads
        // them: codec at 0, sequence at 6. The length counts the 24 header bytes plus data.
        std::vector<uint8_t> m = {2, 2, 0, 0};
        // An 8-byte prefix, then a 7-byte ADTS header.
        std::vector<uint8_t> data = {uint8_t(1 | (2 << 2)), 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xF1, 0x50, 0x40, 0x01, 0x7F, 0xFC};
        putBe32(m, uint32_t(24 + data.size()));
        putBe16(m, 0x008A);
        m.push_back(0x11);
        m.push_back(0);
        putBe16(m, 0);
        putBe16(m, seq);
        putBe32(m, 0);
        putBe32(m, seq * 20u);
        m.insert(m.end(), 8, 0);
        m.insert(m.end(), data.begin(), data.end());
        // Talk frames go out on channel 1, where listening audio comes in.
        ASSERT_GE(PPPP_Write(c.h, 1, reinterpret_cast<const char*>(m.data()), int(m.size())), 0);
    }
    std::string talk;
    omdtest::PollUntil([&] {
        talk = sim().control("talk TEST-TNP-000001-AAAAA");
        return talk.find("\"frames\":3") != std::string::npos;
    });
    EXPECT_NE(talk.find("\"frames\":3"), std::string::npos) << talk;
    EXPECT_NE(talk.find("\"codec\":\"aac\""), std::string::npos) << talk;
    EXPECT_NE(talk.find("\"talkMode\":2"), std::string::npos) << talk;
    // 21 is three times the 7 bytes that follow each frame's 8-byte prefix.
    EXPECT_NE(talk.find("\"bytes\":21"), std::string::npos) << talk;
    // The talk audio is kept as an ADTS file for later checks.
    std::ifstream file(tempDir_ + "/TEST-TNP-000001-AAAAA.talk.aac", std::ios::binary);
    std::string kept((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    ASSERT_EQ(kept.size(), 21u);
    EXPECT_EQ(uint8_t(kept[0]), 0xFF);
}

}  // namespace
