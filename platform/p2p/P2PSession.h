// One P2P session: a TCP connection that carries numbered channels.
//
// Every channel offers byte streams (kind 0) and, for the AV layer, whole messages of other
// kinds. Each write is queued as one frame and sent by the session's writer thread, so two
// writers never interleave their messages; a reader thread sorts incoming frames into per
// channel/kind queues. Used by both the client calls (PPPP_*, IOTC_*, av*) and the device side.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace omd::p2p {

enum class Status {
    Ok,
    TimedOut,      // nothing (or not enough) arrived in time
    ClosedLocal,   // this side closed the session (force-close)
    ClosedRemote,  // the peer closed or the connection broke
    Aborted,       // an abort flag given by the caller was raised
    Invalid,       // bad argument
};

// Frame kinds on the wire. Kind 0 is the byte stream of a channel; the others are AV messages.
enum Kind : uint8_t {
    KindStream = 0,
    KindAvLogin = 1,       // client -> device: account and password
    KindAvLoginReply = 2,  // device -> client: result, service type, resend flag
    KindAvIoCtrl = 3,      // both ways: aux = control type
    KindAvVideo = 4,       // device -> client: aux = frame-information size, then info + data
    KindAvAudio = 5,       // both ways: aux = frame-information size, then info + data
    KindAvJoin = 6,        // device -> client: joins the client's AV server on this channel
    KindAvJoinReply = 7,   // client -> device
    KindAvStop = 8,        // either side leaves the AV channel
    KindBye = 0xFF,        // graceful close
};

struct Message {
    uint8_t kind = 0;
    uint16_t aux = 0;
    std::vector<uint8_t> bytes;
};

class Session {
public:
    // Takes ownership of a connected socket. mode is the connection kind reported to callers
    // (0 peer-to-peer, 1 relay, 2 TCP/LAN), peer the other side's id.
    Session(int fd, uint8_t mode, std::string peerId);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    uint8_t mode() const { return mode_; }
    const std::string& peerId() const { return peerId_; }

    // Queues one whole message on a channel's byte stream.
    Status write(uint8_t channel, const void* data, size_t size);
    // Reads exactly size bytes (at most kReceiveCap) from a channel's stream. timeoutMs < 0 waits
    // without limit.
    // On TimedOut, size holds the bytes read so far (they are consumed). On a close, size is 0.
    Status read(uint8_t channel, void* buffer, size_t& size, int timeoutMs, const std::atomic<bool>* abort = nullptr);

    // Queues one message of a kind other than the stream; head and tail are sent back to back.
    Status post(uint8_t channel, uint8_t kind, uint16_t aux, const void* head, size_t headSize,
                const void* tail = nullptr, size_t tailSize = 0);
    // Takes the oldest message of a kind on a channel. timeoutMs 0 only looks, < 0 waits without limit.
    Status take(uint8_t channel, uint8_t kind, Message& out, int timeoutMs, const std::atomic<bool>* abort = nullptr);
    // Drops every queued message of a kind on a channel.
    void discard(uint8_t channel, uint8_t kind);
    // Bytes of a channel that are queued here and not yet handed to the network.
    size_t unsent(uint8_t channel) const;
    // Bytes of a channel's stream received and not yet read.
    size_t unread(uint8_t channel) const;

    // Wakes every waiter so that it re-checks its abort flag.
    void wakeWaiters();
    // Force-close: every blocked and later call returns ClosedLocal. Safe from any thread.
    void close();
    // Sends what is queued (up to timeoutMs), tells the peer, then closes.
    void closeGracefully(int timeoutMs);
    bool alive() const;
    Status closeReason() const;

    static constexpr size_t kMaxFrame = 16u << 20;     // larger frames break the session
    // The reader waits while the queue a frame goes to holds this much unread; reads may not ask more.
    static constexpr size_t kReceiveCap = 16u << 20;

private:
    struct Queue {
        std::deque<std::vector<uint8_t>> chunks;  // stream bytes
        size_t frontOffset = 0;
        size_t bytes = 0;
        std::deque<Message> messages;
        size_t messageBytes = 0;
    };
    struct OutFrame {
        uint8_t channel;
        std::vector<uint8_t> bytes;
    };

    void readerLoop();
    void writerLoop();
    Status enqueue(uint8_t channel, uint8_t kind, uint16_t aux, const void* head, size_t headSize,
                   const void* tail, size_t tailSize);
    void markClosed(Status why);  // mutex held
    Status closedStatus() const;  // mutex held
    static uint16_t key(uint8_t channel, uint8_t kind) { return uint16_t(channel << 8 | kind); }

    const int fd_;
    const uint8_t mode_;
    const std::string peerId_;

    mutable std::mutex mutex_;
    std::condition_variable readable_;  // incoming data, closes, aborts
    std::condition_variable writable_;  // outgoing queue changes
    std::map<uint16_t, Queue> in_;
    size_t inBytes_ = 0;
    std::deque<OutFrame> out_;
    size_t unsent_[256] = {};
    bool writing_ = false;
    Status closed_ = Status::Ok;  // Ok while open
    bool byeQueued_ = false;

    std::thread reader_;
    std::thread writer_;
};

// ---- socket helpers shared by the client calls, the device side and the rendezvous ----

// A connect or handshake that another thread may break off.
struct Abortable {
    std::atomic<bool> aborted{false};
    std::mutex mutex;
    int fd = -1;  // socket in use, shut down by abort()
    void abort();
    void attach(int socket);
    void detach();
};

bool parseHostPort(const std::string& text, std::string& host, uint16_t& port);
// Connects a TCP socket; returns fd or -1. Honours the deadline and the abort flag.
int connectTcp(const std::string& host, uint16_t port, int64_t deadlineMs, Abortable* abort, Status& status);
Status sendAll(int fd, const void* data, size_t size, int64_t deadlineMs, Abortable* abort);
Status recvAll(int fd, void* data, size_t size, int64_t deadlineMs, Abortable* abort);
// Reads one line ending in "\n" (without it), at most 512 characters.
Status recvLine(int fd, std::string& line, int64_t deadlineMs, Abortable* abort);
int64_t nowMs();  // monotonic milliseconds
int listenTcp(const std::string& host, uint16_t& port);  // port 0 picks a free one

}  // namespace omd::p2p
