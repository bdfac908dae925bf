// One P2P session: a TCP connection that carries numbered channels.
//
// Every channel offers byte streams (kind 0) and, for the AV layer, whole messages of other
// kinds. Each write is queued as one frame and sent by the session's writer thread, so two
// writers never interleave their messages; incoming frames are sorted into per channel/kind
// queues by whichever thread reads the socket: the session's reader thread, or a stream reader
// waiting for its own data (see the socket ownership below). Used by both the client calls
// (PPPP_*, IOTC_*, av*) and the device side.
//
// Threads: every public call on any thread. read and readRecord may read the socket on the
// caller's thread while they wait (without an abort flag only).
//
// Memory: what is received and not yet read is bounded per session. A channel/kind is claimed
// by the first read, take, discard or claim on it; frames for an unclaimed one are kept only
// while it holds at most kUnclaimedLimit (early messages a reader has not asked for yet), and
// all of them kUnclaimedTotal; later ones are dropped as they arrive. When the claimed queues would hold more than
// kMemoryLimit, the session closes as broken (ClosedRemote): the reader thread never waits.
// Each queue has its own condition variable, so a frame wakes only the readers of its queue.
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
#include <type_traits>
#include <utility>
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

// Bytes whose growth leaves new elements uninitialised: received frames are written over at once.
template <typename T>
struct UninitialisedAllocator : std::allocator<T> {
    template <typename U>
    struct rebind {
        using other = UninitialisedAllocator<U>;
    };
    UninitialisedAllocator() = default;
    template <typename U>
    UninitialisedAllocator(const UninitialisedAllocator<U>&) noexcept {}
    template <typename U>
    void construct(U* p) noexcept(std::is_nothrow_default_constructible<U>::value) {
        ::new (static_cast<void*>(p)) U;
    }
    template <typename U, typename... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};
using Bytes = std::vector<uint8_t, UninitialisedAllocator<uint8_t>>;

struct Message {
    uint8_t kind = 0;
    uint16_t aux = 0;
    Bytes bytes;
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
    // Reads one whole record of a channel's stream in one call: a header of headerSize bytes
    // whose big-endian 32-bit word at lengthOffset gives the size of the body that follows.
    // size is the buffer's capacity on entry and the record's size on Ok. A record that
    // would not fit leaves the stream as it is and returns Invalid with size = the record's
    // size. Nothing is consumed unless the whole record has arrived (TimedOut, size 0).
    Status readRecord(uint8_t channel, void* buffer, size_t& size, size_t headerSize, size_t lengthOffset,
                      int timeoutMs, const std::atomic<bool>* abort = nullptr);

    // Queues one message of a kind other than the stream; head and tail are sent back to back.
    Status post(uint8_t channel, uint8_t kind, uint16_t aux, const void* head, size_t headSize,
                const void* tail = nullptr, size_t tailSize = 0);
    // Takes the oldest message of a kind on a channel. timeoutMs 0 only looks, < 0 waits without limit.
    Status take(uint8_t channel, uint8_t kind, Message& out, int timeoutMs, const std::atomic<bool>* abort = nullptr);
    // Drops every queued message of a kind on a channel (and claims it).
    void discard(uint8_t channel, uint8_t kind);
    // Keeps what arrives for a channel and kind from now on, up to the session's limit.
    void claim(uint8_t channel, uint8_t kind);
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
    // Bytes received and not yet read, over every queue.
    size_t queuedBytes() const;
    // Bytes of frames dropped because no reader had claimed their channel and kind.
    uint64_t droppedBytes() const;
    // Whether the session closed because its receive memory was full.
    bool overflowed() const;
    // Frames that readers took from the socket themselves while waiting for their own data; the
    // others came through the session's reader thread.
    uint64_t framesReadByReaders() const;

    // Who reads the socket (see the socket ownership below): nobody for a moment, the reader
    // thread, or a stream reader of a channel, reading now or between two of its reads.
    enum class SocketOwner { Nobody, ReaderThread, ReaderReading, ReaderBetweenReads };
    struct Ownership {
        SocketOwner owner = SocketOwner::Nobody;
        uint8_t channel = 0;  // the reader's channel
    };
    Ownership socketOwner() const;
    // Stream readers of a channel waiting in read or readRecord now while none of its data is
    // here (so a message sent now reaches a waiting reader).
    int waitingReaders(uint8_t channel) const;
    // How long a reader may keep the socket between two reads before the reader thread takes it
    // back; < 0 never (tests that show nothing waits for it).
    void setTakeBackForTests(int64_t ms);

    static constexpr size_t kMaxFrame = 16u << 20;  // larger frames break the session
    // Reads may not ask more than this.
    static constexpr size_t kReceiveCap = 16u << 20;
    // Unread bytes one session may hold; a frame beyond it breaks the session.
    static constexpr size_t kMemoryLimit = 24u << 20;
    // Unread bytes kept for one channel and kind nobody has claimed yet, and for all of them.
    static constexpr size_t kUnclaimedLimit = 1u << 20;
    static constexpr size_t kUnclaimedTotal = 8u << 20;

private:
    struct Queue {
        std::deque<Bytes> chunks;  // stream bytes
        size_t frontOffset = 0;
        size_t bytes = 0;
        std::deque<Message> messages;
        size_t messageBytes = 0;
        bool claimed = false;
        int waiters = 0;
        int leaders = 0;  // waiters that may read the socket themselves
        uint8_t channel = 0;
        std::condition_variable ready;  // data for this queue, closes, aborts
    };
    struct OutFrame {
        uint8_t channel;
        std::vector<uint8_t> bytes;
    };

    struct Incoming;

    void readerLoop();
    void writerLoop();
    // Waits on a queue until pred holds or the time-out; the queue counts its waiters. With
    // canLead, a waiter reads the socket itself while nobody else does (socket ownership below).
    template <typename Pred>
    void waitOn(Queue& q, std::unique_lock<std::mutex>& lock, int timeoutMs, Pred pred, bool canLead);
    // Socket owner, without the mutex: waits up to timeoutMs (< 0 without limit) for the socket,
    // reads what it has and sorts every whole frame into its queue. handOff is set to the queue
    // the socket goes to when a frame made its waiting reader the channel the data comes for (see
    // passesTo). False when the connection broke or the session closed.
    bool pump(int timeoutMs, const Queue* self, Queue*& handOff);
    // Sorts one frame into its queue (takes the mutex); false when the session is closed now.
    bool deliver(uint8_t channel, uint8_t kind, uint16_t aux, Bytes&& body, const Queue* self, Queue*& handOff);
    // Whether q has at least `least` of the last frames read (mutex held).
    bool frequent(const Queue* q, int least) const;
    // Gives the socket to a stream reader (mutex held): it reads on from its next read.
    void handTo(Queue& q);
    // The socket's reader that owns it leaves a read (mutex held): keeps it for its next read,
    // hands it back, or lets the reader thread have it at once.
    void leaveSocket(Queue& q, bool gotData);
    void freeSocket();  // mutex held: nobody owns it, the reader thread takes it at once
    // Copies n stream bytes out of a queue (mutex held).
    void consume(Queue& q, uint8_t* out, size_t n);
    void peek(const Queue& q, uint8_t* out, size_t n) const;
    void wakeAll();  // mutex held
    Status enqueue(uint8_t channel, uint8_t kind, uint16_t aux, const void* head, size_t headSize,
                   const void* tail, size_t tailSize);
    void markClosed(Status why);  // mutex held
    Status closedStatus() const;  // mutex held
    static uint16_t key(uint8_t channel, uint8_t kind) { return uint16_t(channel << 8 | kind); }

    const int fd_;
    const uint8_t mode_;
    const std::string peerId_;

    mutable std::mutex mutex_;
    std::condition_variable writable_;  // outgoing queue changes
    std::map<uint16_t, Queue> in_;      // nodes never move: waiters keep references
    size_t inBytes_ = 0;                // unread bytes of claimed queues
    size_t unclaimedBytes_ = 0;         // unread bytes of unclaimed queues
    uint64_t droppedBytes_ = 0;
    bool overflowed_ = false;
    std::deque<OutFrame> out_;
    size_t unsent_[256] = {};
    bool writing_ = false;
    Status closed_ = Status::Ok;  // Ok while open
    bool byeQueued_ = false;

    // Socket ownership. One thread at a time reads the socket: the reader thread, or a stream
    // reader waiting for its own data. The socket is owned whenever a reader waits: by the reader
    // thread, or by a stream reader that reads it now or comes back to it with its next read.
    // - The channel the data comes for: when kSteady of the last kRecent frames read were for one
    //   channel whose reader waits, the owner hands the socket to that reader, which reads it
    //   itself from then on, between its reads too: a channel read in a loop (the video) gets its
    //   frames without a second thread woken for each. Data for other channels (a command's
    //   reply) only wakes their readers: a reader of a lone reply never gets the socket.
    // - A reader that waits while nobody reads the socket (its owner is between reads) reads it
    //   itself; when its data is here it hands the socket straight back to that owner (woken if
    //   it waits), unless its own channel has become the one the data comes for.
    // - A reader that leaves a read without its data (time-out, close) gives the socket up and
    //   wakes the reader thread, which takes it at once. So does the reader thread's take-back
    //   when an owner has not come back for kTakeBackMs (a reader that stopped reading).
    static constexpr int kRecent = 4;
    static constexpr int kSteady = 3;  // of the last kRecent frames
    static constexpr int64_t kTakeBackMs = 500;
    std::unique_ptr<Incoming> incoming_;  // touched only by the socket's owner
    SocketOwner owner_ = SocketOwner::Nobody;
    Queue* ownerQueue_ = nullptr;  // the stream reader's queue
    bool ownerSteady_ = false;     // it owns it as the channel the data comes for
    Queue* lender_ = nullptr;      // the steady owner a passing reader took the socket from
    int64_t ownerLeftMs_ = 0;      // when the owner left its last read
    int64_t takeBackMs_ = kTakeBackMs;
    const Queue* recent_[kRecent] = {};
    unsigned recentNext_ = 0;
    uint64_t framesReadByReaders_ = 0;
    std::condition_variable parked_;  // the reader thread while a stream reader owns the socket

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
