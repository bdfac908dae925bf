// Test support for the P2P engines: a recording engine handler, and a scripted PPPP camera in
// the test process (platform/p2p's rendezvous and device side) whose replies each test writes.
#pragma once

#include "pbase/P2PCommand.h"
#include "pbase/P2PEngineHandler.h"
#include "pbase/PBAudioFrame.h"
#include "pbase/PBCamera.h"
#include "pbase/video/PBVideoFrame.h"
#include "platform/p2p/P2PDevice.h"
#include "tests/support/WaitFor.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tnp_test {

using namespace pbase;

// Big-endian helpers: be16 of the bytes 0x12 0x34 gives 0x1234, and putBe32(p, 0x01020304) writes
// 01 02 03 04.
inline uint16_t be16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }
inline uint32_t be32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}
inline void putBe16(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v >> 8);
    p[1] = uint8_t(v);
}
inline void putBe32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (24 - 8 * i));
}

// One delivered video frame, with its bytes copied out before the frame is deleted.
struct VideoSeen {
    uint16_t seq;
    uint8_t sessionCount;
    bool iframe;
    std::vector<uint8_t> data;
};

struct CommandSeen {
    int type;
    int result;
    std::vector<uint8_t> payload;
};

// Records every report; frames are copied and deleted (the handler takes them).
class RecordingHandler : public P2PEngineHandler {
public:
    // Each callback builds its record and pushes it through add, which holds the lock only for the
    // push and then wakes waitFor.
    void onCameraState(PBCamera*, int state) override { add([&] { states.push_back(state); }); }
    void onP2PError(PBCamera*, int code) override { add([&] { errors.push_back(code); }); }
    // The reply's bytes are copied into the record, so the record does not depend on the reply
    // object afterwards.
    void onCommandResult(PBCamera*, P2PCommand* reply, int result) override {
        CommandSeen c{reply->type(), result, {}};
        if (reply->data()) c.payload.assign(reply->data(), reply->data() + reply->size());
        add([&] { commands.push_back(c); });
    }
    void onConnectResult(PBCamera*, int result, bool attempted) override {
        add([&] { connects.push_back({result, attempted}); });
    }
    // The handler owns each frame. Its fields and bytes are copied first, and the frame is deleted
    // before the record is added.
    void onRecvVideoFrame(PBCamera*, PBVideoFrame* frame) override {
        VideoSeen v{frame->seqNumber, frame->sessionCount, frame->isIFrame, {}};
        if (frame->videoData) v.data.assign(frame->videoData, frame->videoData + frame->dataSize);
        delete frame;
        add([&] { video.push_back(v); });
    }
    void onRecvAudioFrame(PBCamera*, PBAudioFrame* frame) override {
        std::vector<uint8_t> d;
        if (frame->data) d.assign(frame->data, frame->data + frame->dataSize);
        delete frame;
        add([&] { audio.push_back(d); });
    }
    void onSessionTooMany(PBCamera*, int count, bool post) override {
        add([&] { tooMany.push_back({count, post}); });
    }
    // Returns the requested stream unchanged, so tests see the engine's own stream choice.
    int applyRelayQualityPolicy(PBCamera*, int stream) override { return stream; }

    // Waits until pred (run under the lock) holds (the limit, stretched in the sanitizer trees,
    // only ends a wait for what never comes).
    bool waitFor(const std::function<bool()>& pred, int timeoutMs = 30000) {
        std::unique_lock<std::mutex> lock(mutex);
        // wait_for with a predicate checks pred first, so something already recorded returns true
        // at once. When time runs out, it returns pred's last value.
        return cv.wait_for(lock, std::chrono::milliseconds(omdtest::ScaledTimeout(timeoutMs)), pred);
    }
    // Returns a copy taken under the lock, so a test can read a member while engine threads keep
    // adding to it.
    template <typename T>
    T snapshot(const T& member) {
        std::lock_guard<std::mutex> lock(mutex);
        return member;
    }

    // Guards the record vectors below. snapshot, waitFor and add take it; a direct read of a
    // member does not.
    std::mutex mutex;
    std::condition_variable cv;
    std::vector<int> states;
    std::vector<int> errors;
    std::vector<CommandSeen> commands;
    std::vector<std::pair<int, bool>> connects;
    std::vector<VideoSeen> video;
    std::vector<std::vector<uint8_t>> audio;
    std::vector<std::pair<int, bool>> tooMany;

private:
    // Runs f under the lock and notifies only after releasing it, so a woken waiter can take the
    // lock at once.
    void add(const std::function<void()>& f) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            f();
        }
        cv.notify_all();
    }
};

// A command as the scripted camera received it.
struct WireCommand {
    uint8_t version = 0;
    uint8_t ioType = 0;
    uint16_t type = 0;
    uint16_t number = 0;
    std::string auth;  // authInfo text up to its first zero byte
    std::vector<uint8_t> payload;
};

// One PPPP camera in the test process. Commands arriving on channel 0 go to onCommand, which
// may answer through reply(); tests may also write any bytes on any channel.
class ScriptedCamera {
public:
    using OnCommand = std::function<void(ScriptedCamera&, const WireCommand&)>;

    // Frees the rendezvous, the endpoint and any live session through stop(), even if the test
    // never called it.
    explicit ScriptedCamera(std::string id = "TEST-TNP-000001-AAAAA") : id_(std::move(id)) {}
    ~ScriptedCamera() { stop(); }

    // The rendezvous starts first because the endpoint is built with its address. The endpoint's
    // first callback decides each connection request; the second serves each admitted session.
    bool start() {
        if (!rendezvous_.start()) return false;
        endpoint_ = std::make_unique<omd::p2p::DeviceEndpoint>(
            omd::p2p::Family::Pppp, id_, rendezvous_.address(),
            [this](const omd::p2p::DeviceEndpoint::Request& r) {
                {
                    // The key is recorded before any admission delay, so a test can see the
                    // request while its answer is still held back.
                    std::lock_guard<std::mutex> lock(mutex_);
                    keys_.push_back(r.key);
                }
                // Holds the answer for up to admitDelayMs. stop() sets stopping_ and notifies,
                // which ends the delay early.
                if (admitDelayMs > 0) {
                    std::unique_lock<std::mutex> lock(mutex_);
                    cv_.wait_for(lock, std::chrono::milliseconds(admitDelayMs.load()), [this] { return stopping_; });
                }
                omd::p2p::DeviceEndpoint::Answer a;
                a.mode = mode;
                // Each of the first busyAnswers requests is refused as Busy, and the count goes
                // down each time. Later requests get the plain answer with the current mode.
                if (busyAnswers > 0) {
                    --busyAnswers;
                    a.refusal = omd::p2p::Refusal::Busy;
                }
                return a;
            },
            [this](std::shared_ptr<omd::p2p::Session> s) { serve(std::move(s)); });
        return endpoint_->start();
    }

    // Sets stopping_ and closes the live session under the lock, which ends serve's reads. It then
    // wakes any admission delay or waiter, and stops the endpoint before the rendezvous it was
    // given.
    void stop() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
            if (session_) session_->close();
        }
        cv_.notify_all();
        if (endpoint_) endpoint_->stop();
        endpoint_.reset();
        rendezvous_.stop();
    }

    const std::string& id() const { return id_; }
    std::string rendezvous() const { return rendezvous_.address(); }

    // Writes raw bytes on a channel of the current session.
    bool write(uint8_t channel, const std::vector<uint8_t>& bytes) {
        // Takes the session under the lock and writes outside it. Returns false when there is no
        // session or the status is anything but Ok.
        auto s = session();
        return s && s->write(channel, bytes.data(), bytes.size()) == omd::p2p::Status::Ok;
    }
    // A TNP message: 8-byte header (version, ioType) + body.
    bool send(uint8_t channel, const std::vector<uint8_t>& body, uint8_t ioType = 1, uint8_t version = 2) {
        // Header layout: byte 0 is the version, byte 1 the ioType, bytes 2-3 are zero, and bytes
        // 4-7 hold the body length big-endian. With the defaults, a 44-byte body gets the header
        // 02 01 00 00 00 00 00 2C.
        std::vector<uint8_t> m(8, 0);
        m[0] = version;
        m[1] = ioType;
        putBe32(&m[4], uint32_t(body.size()));
        m.insert(m.end(), body.begin(), body.end());
        return write(channel, m);
    }
    // A reply body: 40-byte command header with the result, then the payload (as given).
    static std::vector<uint8_t> replyBody(uint16_t type, uint16_t number, int32_t result,
                                          const std::vector<uint8_t>& payload, uint16_t exHeader = 0) {
        // Layout: type at 0, number at 2, exHeader length at 4, payload size at 6, result at 8,
        // and zeros to byte 40. Then come exHeader zero bytes and the payload. This is the same
        // layout serve parses, where bytes 8-39 carry auth instead of a result.
        std::vector<uint8_t> b(40 + exHeader, 0);
        putBe16(&b[0], type);
        putBe16(&b[2], number);
        putBe16(&b[4], exHeader);
        putBe16(&b[6], uint16_t(payload.size()));
        putBe32(&b[8], uint32_t(result));
        b.insert(b.end(), payload.begin(), payload.end());
        return b;
    }
    bool reply(const WireCommand& to, uint16_t type, int32_t result, const std::vector<uint8_t>& payload = {}) {
        // Replies go on channel 0 with ioType 3 and carry the command's number back.
        return send(0, replyBody(type, to.number, result, payload), 3);
    }
    // A video or audio frame message with big-endian frame information.
    static std::vector<uint8_t> frameBody(uint16_t codec, uint8_t flags, uint8_t sessionCount, uint16_t seq,
                                          const std::vector<uint8_t>& data, uint16_t w = 640, uint16_t h = 360) {
        // A 24-byte information block: codec at 0, flags at 2, session count at 5, sequence at 6,
        // width at 8, height at 10, and the other bytes zero, followed by the frame data.
        std::vector<uint8_t> b(24, 0);
        putBe16(&b[0], codec);
        b[2] = flags;
        b[5] = sessionCount;
        putBe16(&b[6], seq);
        putBe16(&b[8], w);
        putBe16(&b[10], h);
        b.insert(b.end(), data.begin(), data.end());
        return b;
    }

    std::shared_ptr<omd::p2p::Session> session() {
        std::lock_guard<std::mutex> lock(mutex_);
        return session_;
    }
    void drop() {
        // session_ is not cleared here; only serve clears it, after its read loop ends.
        if (auto s = session()) s->closeGracefully(500);
    }
    std::vector<WireCommand> commands() {
        std::lock_guard<std::mutex> lock(mutex_);
        return commands_;
    }
    std::vector<std::string> keys() {
        std::lock_guard<std::mutex> lock(mutex_);
        return keys_;
    }
    // Talk messages (header + body) read from channel 1.
    std::vector<std::vector<uint8_t>> talk() {
        std::lock_guard<std::mutex> lock(mutex_);
        return talk_;
    }
    // These waits use timeoutMs as given, without ScaledTimeout. They return true at once if the
    // count was already reached.
    bool waitCommands(size_t n, int timeoutMs = 5000) {
        std::unique_lock<std::mutex> lock(mutex_);
        return cv_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return commands_.size() >= n; });
    }
    bool waitTalk(size_t n, int timeoutMs = 5000) {
        std::unique_lock<std::mutex> lock(mutex_);
        return cv_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return talk_.size() >= n; });
    }
    bool waitSession(int timeoutMs = 5000) {
        std::unique_lock<std::mutex> lock(mutex_);
        return cv_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return session_ != nullptr; });
    }

    // Runs on the session's serving thread, after the command has been recorded and waiters woken.
    // serve reads it without the lock, so it has to be set before a session starts.
    OnCommand onCommand;  // set before connecting; default: answers type + 1 with result 0
    std::atomic<int> admitDelayMs{0};
    std::atomic<int> busyAnswers{0};
    // Copied into every admission answer as it stands at that moment.
    std::atomic<uint8_t> mode{0};

private:
    // Runs for one admitted session. It records the session (unless stopping), starts a reader for
    // channel 1, and reads channel-0 commands on this thread until a read fails. Then it closes
    // the session, joins the reader and clears session_.
    void serve(std::shared_ptr<omd::p2p::Session> s) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (stopping_) return;
            session_ = s;
        }
        cv_.notify_all();
        std::thread talkReader([this, s] {
            for (;;) {
                uint8_t h[8];
                size_t n = 8;
                // Each message is an 8-byte header followed by a body of the length in bytes 4-7;
                // a zero length reads no body. Any failed read ends this thread.
                if (s->read(1, h, n, -1) != omd::p2p::Status::Ok) return;
                std::vector<uint8_t> m(h, h + 8);
                std::vector<uint8_t> body(be32(h + 4));
                n = body.size();
                if (n && s->read(1, body.data(), n, -1) != omd::p2p::Status::Ok) return;
                m.insert(m.end(), body.begin(), body.end());
                {
                    std::lock_guard<std::mutex> lock(mutex_);
                    talk_.push_back(m);
                }
                cv_.notify_all();
            }
        });
        for (;;) {
            uint8_t h[8];
            size_t n = 8;
            if (s->read(0, h, n, -1) != omd::p2p::Status::Ok) break;
            std::vector<uint8_t> body(be32(h + 4));
            n = body.size();
            if (n && s->read(0, body.data(), n, -1) != omd::p2p::Status::Ok) break;
            // Bodies shorter than the 40-byte command header are skipped, because type, number,
            // sizes and auth are all read from it.
            if (body.size() < 40) continue;
            WireCommand c;
            c.version = h[0];
            c.ioType = h[1];
            c.type = be16(&body[0]);
            c.number = be16(&body[2]);
            const size_t ex = be16(&body[4]);
            const size_t size = be16(&body[6]);
            // auth is taken from bytes 8-39 and cut at the first zero byte; strnlen stops at 32
            // when none of those bytes is zero.
            c.auth = std::string(reinterpret_cast<const char*>(&body[8]), strnlen(reinterpret_cast<const char*>(&body[8]), 32));
            // The payload starts after the 40-byte header and the exHeader bytes, and stays empty
            // when the declared sizes run past the body. With ex 4 and size 10, the body needs at
            // least 54 bytes.
            if (40 + ex + size <= body.size()) c.payload.assign(body.begin() + long(40 + ex), body.begin() + long(40 + ex + size));
            {
                std::lock_guard<std::mutex> lock(mutex_);
                commands_.push_back(c);
            }
            cv_.notify_all();
            // Without onCommand, every command gets an empty reply of type + 1 with result 0, so
            // type 0x0100 is answered as 0x0101.
            if (onCommand) onCommand(*this, c);
            else reply(c, uint16_t(c.type + 1), 0);
        }
        // The session is closed before the join so the reader's blocking read on channel 1 can
        // end.
        s->close();
        talkReader.join();
        std::lock_guard<std::mutex> lock(mutex_);
        // A later session may already have replaced session_; only this session is cleared.
        if (session_ == s) session_.reset();
    }

    std::string id_;
    omd::p2p::Rendezvous rendezvous_;
    std::unique_ptr<omd::p2p::DeviceEndpoint> endpoint_;
    std::mutex mutex_;
    std::condition_variable cv_;
    std::shared_ptr<omd::p2p::Session> session_;
    std::vector<WireCommand> commands_;
    std::vector<std::string> keys_;
    std::vector<std::vector<uint8_t>> talk_;
    // Set by stop under mutex_. Once set, serve keeps no new session and admission delays end.
    bool stopping_ = false;
};

}  // namespace tnp_test
