/*
 * Carries a framed, channel-multiplexed connection over one TCP socket, plus blocking socket
 * helpers with deadlines and abort for the handshakes before it. Senders build each frame behind
 * the 8-byte header and queue it, and one writer thread sends the queue in order. Incoming frames
 * are sorted into per channel-and-kind queues: stream bytes as chunks, other kinds as whole
 * messages. The socket is read either by the session's reader thread or by a waiting stream reader
 * itself; one mutex guards the queues, and an owner state decides who may read. The first close
 * reason wins, shuts the socket down and wakes every waiter.
 */
#include "platform/p2p/P2PSession.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

namespace omd::p2p {

namespace {

// The length field counts the body only, and kMaxFrame bounds it both when sending and when
// receiving.
constexpr size_t kHeader = 8;  // u8 channel, u8 kind, u16 aux, u32 length (big-endian)

// Writes multi-byte fields big-endian: aux 0x1234 and length 300 give bytes 12 34 and 00 00 01 2C
// after channel and kind.
void putHeader(uint8_t* h, uint8_t channel, uint8_t kind, uint16_t aux, uint32_t length) {
    h[0] = channel;
    h[1] = kind;
    h[2] = uint8_t(aux >> 8);
    h[3] = uint8_t(aux);
    h[4] = uint8_t(length >> 24);
    h[5] = uint8_t(length >> 16);
    h[6] = uint8_t(length >> 8);
    h[7] = uint8_t(length);
}

// Sends every byte on the blocking session socket and retries after signals. MSG_NOSIGNAL turns a
// closed peer into a false return instead of SIGPIPE, and a send of zero bytes also counts as
// failure.
bool writeFull(int fd, const void* data, size_t size) {
    auto* p = static_cast<const uint8_t*>(data);
    while (size > 0) {
        ssize_t n = ::send(fd, p, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= size_t(n);
    }
    return true;
}

}  // namespace

// Milliseconds of the monotonic steady clock. The absolute deadlines passed to the socket helpers
// below use this clock and unit, so wall-clock changes do not move them.
int64_t nowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// The socket's bytes not yet sorted into queues. Only the thread that owns the socket touches them.
struct Session::Incoming {
    // Each socket read fills at most 64 KiB. Bodies are copied out at once, so frames larger than
    // this still pass over several reads.
    static constexpr size_t kSize = 64u << 10;
    Bytes buffer = Bytes(kSize);
    size_t begin = 0, end = 0;
    // The frame being read: its header is in, `filled` bytes of its body so far.
    bool inFrame = false;
    uint8_t channel = 0, kind = 0;
    uint16_t aux = 0;
    Bytes body;
    size_t filled = 0;
};

// The threads start last, after incoming_ exists, because both loops use the session as soon as
// they run.
Session::Session(int fd, uint8_t mode, std::string peerId)
    : fd_(fd), mode_(mode), peerId_(std::move(peerId)), incoming_(new Incoming) {
    // TCP_NODELAY lets small control frames leave without Nagle delay.
    int one = 1;
    ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    // The handshake may have used a non-blocking socket; the session threads block.
    int flags = ::fcntl(fd_, F_GETFL);
    if (flags >= 0) ::fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK);
    reader_ = std::thread([this] {
        pthread_setname_np(pthread_self(), "P2P_READ");
        readerLoop();
    });
    writer_ = std::thread([this] {
        pthread_setname_np(pthread_self(), "P2P_WRITE");
        writerLoop();
    });
}

// close() shuts the socket down, which ends a blocking recv or send, so both joins return. The
// descriptor is closed only once neither thread can use it.
Session::~Session() {
    close();
    if (reader_.joinable()) reader_.join();
    if (writer_.joinable()) writer_.join();
    ::close(fd_);
}

// The caller holds mutex_. Only the first reason sticks, so a later remote error cannot hide a
// local close. shutdown ends the threads' blocking calls while the descriptor itself stays open
// until the destructor.
void Session::markClosed(Status why) {
    if (closed_ != Status::Ok) return;
    closed_ = why;
    ::shutdown(fd_, SHUT_RDWR);
    wakeAll();
    writable_.notify_all();
    parked_.notify_all();
}

// The caller holds mutex_. Only queues with a waiter are notified.
void Session::wakeAll() {
    for (auto& entry : in_)
        if (entry.second.waiters > 0) entry.second.ready.notify_all();
}

Status Session::closedStatus() const { return closed_; }

void Session::close() {
    std::lock_guard<std::mutex> lock(mutex_);
    markClosed(Status::ClosedLocal);
}

// Queues a header-only Bye on channel 0 just once, and after it enqueue refuses new frames. Then
// waits until the writer has sent everything ahead of it (out_ empty and no write in progress) or
// timeoutMs has passed, and closes locally either way. A negative time-out waits zero.
void Session::closeGracefully(int timeoutMs) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (closed_ != Status::Ok) return;
    if (!byeQueued_) {
        OutFrame f{0, std::vector<uint8_t>(kHeader)};
        putHeader(f.bytes.data(), 0, KindBye, 0, 0);
        out_.push_back(std::move(f));
        byeQueued_ = true;
        writable_.notify_all();
    }
    writable_.wait_for(lock, std::chrono::milliseconds(std::max(0, timeoutMs)),
                       [this] { return closed_ != Status::Ok || (out_.empty() && !writing_); });
    markClosed(Status::ClosedLocal);
}

bool Session::alive() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return closed_ == Status::Ok;
}

Status Session::closeReason() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return closed_;
}

// Sums claimed bytes and the early bytes of unclaimed queues.
size_t Session::queuedBytes() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return inBytes_ + unclaimedBytes_;
}

uint64_t Session::droppedBytes() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return droppedBytes_;
}

// Set only when claimed bytes would pass kMemoryLimit; such a session is closed as remote.
bool Session::overflowed() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return overflowed_;
}

uint64_t Session::framesReadByReaders() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return framesReadByReaders_;
}

void Session::wakeWaiters() {
    std::lock_guard<std::mutex> lock(mutex_);
    wakeAll();
}

// Builds the whole frame outside the lock, with head then tail after the header, so a caller can
// send an info block and a payload without joining them first. A null pointer with a nonzero size,
// or a body above kMaxFrame, is Invalid and nothing is queued.
Status Session::enqueue(uint8_t channel, uint8_t kind, uint16_t aux, const void* head, size_t headSize,
                        const void* tail, size_t tailSize) {
    if ((headSize > 0 && !head) || (tailSize > 0 && !tail)) return Status::Invalid;
    // Example: headSize 16 and tailSize 1000 give a 1016-byte body and a 1024-byte frame.
    const size_t length = headSize + tailSize;
    if (length > kMaxFrame) return Status::Invalid;
    OutFrame f{channel, std::vector<uint8_t>(kHeader + length)};
    putHeader(f.bytes.data(), channel, kind, aux, uint32_t(length));
    if (headSize) std::memcpy(f.bytes.data() + kHeader, head, headSize);
    if (tailSize) std::memcpy(f.bytes.data() + kHeader + headSize, tail, tailSize);
    std::lock_guard<std::mutex> lock(mutex_);
    // A closed session reports why it closed, and no frame may follow a queued Bye.
    if (closed_ != Status::Ok) return closed_;
    if (byeQueued_) return Status::ClosedLocal;
    // unsent_ counts body bytes only; writerLoop takes them off once the frame has been written.
    unsent_[channel] += length;
    out_.push_back(std::move(f));
    writable_.notify_all();
    return Status::Ok;
}

Status Session::write(uint8_t channel, const void* data, size_t size) {
    return enqueue(channel, KindStream, 0, data, size, nullptr, 0);
}

// Stream bytes go through write and Bye through closeGracefully, so post takes every other kind.
Status Session::post(uint8_t channel, uint8_t kind, uint16_t aux, const void* head, size_t headSize, const void* tail,
                     size_t tailSize) {
    if (kind == KindStream || kind == KindBye) return Status::Invalid;
    return enqueue(channel, kind, aux, head, headSize, tail, tailSize);
}

// A frame being written still counts here until its send finishes.
size_t Session::unsent(uint8_t channel) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return unsent_[channel];
}

// Zero when no queue exists yet for this channel's stream.
size_t Session::unread(uint8_t channel) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = in_.find(key(channel, KindStream));
    return it == in_.end() ? 0 : it->second.bytes;
}

// Idempotent. Example: 3000 bytes arrived before the first read on this queue, so 3000 move from
// the unclaimed total to inBytes_, where kMemoryLimit applies from now on.
void Session::claim(uint8_t channel, uint8_t kind) {
    std::lock_guard<std::mutex> lock(mutex_);
    Queue& q = in_[key(channel, kind)];
    q.channel = channel;
    if (q.claimed) return;
    q.claimed = true;
    // What arrived early now counts against the session's limit.
    const size_t held = q.bytes + q.messageBytes;
    unclaimedBytes_ -= held;
    inBytes_ += held;
}

template <typename Pred>
void Session::waitOn(Queue& q, std::unique_lock<std::mutex>& lock, int timeoutMs, Pred pred, bool canLead) {
    if (pred() || timeoutMs == 0) return;
    ++q.waiters;
    const int mayLead = canLead ? 1 : 0;  // counted as a reader that may read the socket itself
    q.leaders += mayLead;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(0, timeoutMs));
    bool owning = false;
    bool handedOn = false;  // this read gave the socket to another reader: it takes it only back
    while (!pred()) {
        // left stays -1 for no limit, and pump turns that into a blocking recv. ceil makes a
        // sub-millisecond rest count as 1 ms rather than 0.
        int left = -1;
        if (timeoutMs > 0) {
            const auto rest = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (rest.count() <= 0) break;
            left = int(std::min<int64_t>(rest.count(), INT32_MAX));
        }
        if (!owning && canLead && closed_ == Status::Ok) {
            if (owner_ == SocketOwner::ReaderBetweenReads && ownerQueue_ == &q) {
                owning = true;  // its own, kept for it since its last read
            } else if (!handedOn && owner_ == SocketOwner::Nobody) {
                owning = true;
                ownerSteady_ = false;
                lender_ = nullptr;
            } else if (!handedOn && owner_ == SocketOwner::ReaderBetweenReads) {
                // Nobody reads the socket while its owner is between reads: this reader does
                // until its data is here, and then gives it back.
                owning = true;
                if (ownerSteady_) lender_ = ownerQueue_;
                ownerSteady_ = false;
            }
            if (owning) {
                owner_ = SocketOwner::ReaderReading;
                ownerQueue_ = &q;
            }
        }
        // deliver locks mutex_ itself, so pumping must happen with the lock released.
        if (owning) {
            lock.unlock();
            Queue* to = nullptr;
            const bool open = pump(left, &q, to);
            lock.lock();
            if (!open) {
                markClosed(Status::ClosedRemote);
                owning = false;
                owner_ = SocketOwner::Nobody;
                ownerQueue_ = nullptr;
            } else if (to && to->leaders > 0) {
                // The data comes for another reader now: it reads on from its next read, and
                // this one waits for its own data like any other. (A reader that has left
                // already may wait on another channel by now: this one reads on then.)
                handTo(*to);
                owning = false;
                handedOn = true;
            }
            continue;
        }
        // Non-owners sleep on the queue's condition variable until deliver or a socket hand-over
        // wakes them.
        if (timeoutMs < 0) q.ready.wait(lock);
        else q.ready.wait_until(lock, deadline);
    }
    // An owner that leaves decides who reads next. It counts as having its data only if the
    // session is still open and pred holds.
    if (owning) leaveSocket(q, closed_ == Status::Ok && pred());
    --q.waiters;
    q.leaders -= mayLead;
}

// Counts how often q appears among the last kRecent deliveries. Example: with a ring of A, B, A,
// A, frequent(A, 3) is true and frequent(B, 2) is false.
bool Session::frequent(const Queue* q, int least) const {
    int n = 0;
    for (const Queue* r : recent_) n += r == q ? 1 : 0;
    return n >= least;
}

// The caller holds mutex_. Reserves the socket for q's next read, marks it steady, and starts the
// take-back clock that readerLoop measures from ownerLeftMs_.
void Session::handTo(Queue& q) {
    owner_ = SocketOwner::ReaderBetweenReads;
    ownerQueue_ = &q;
    ownerSteady_ = true;
    lender_ = nullptr;
    ownerLeftMs_ = nowMs();
    // Its reader may already wait again, for the socket as much as for data.
    if (q.leaders > 0) q.ready.notify_all();
}

// The caller holds mutex_. Without data (time-out or abort) the socket is freed. With data, a
// steady channel keeps it between reads, a borrower gives it back to its lender, and otherwise it
// is freed.
void Session::leaveSocket(Queue& q, bool gotData) {
    if (closed_ != Status::Ok) {
        owner_ = SocketOwner::Nobody;
        ownerQueue_ = nullptr;
        return;
    }
    if (!gotData) {
        freeSocket();
    } else if (ownerSteady_ || frequent(&q, kSteady)) {
        // The channel the data comes for: kept for its next read.
        owner_ = SocketOwner::ReaderBetweenReads;
        ownerSteady_ = true;
        lender_ = nullptr;
        ownerLeftMs_ = nowMs();
    } else if (lender_) {
        handTo(*lender_);
    } else {
        freeSocket();
    }
}

// Wakes readerLoop, which is parked on parked_ and takes a free socket at once.
void Session::freeSocket() {
    owner_ = SocketOwner::Nobody;
    ownerQueue_ = nullptr;
    ownerSteady_ = false;
    lender_ = nullptr;
    parked_.notify_one();
}

Session::Ownership Session::socketOwner() const {
    std::lock_guard<std::mutex> lock(mutex_);
    Ownership o;
    o.owner = owner_;
    if (ownerQueue_) o.channel = ownerQueue_->channel;
    return o;
}

// Non-zero only while the stream queue is empty, so it counts readers actually blocked for data.
int Session::waitingReaders(uint8_t channel) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = in_.find(key(channel, KindStream));
    return it == in_.end() || it->second.bytes > 0 ? 0 : it->second.leaders;
}

// A negative value makes readerLoop never take the socket back from a reader between reads. The
// notify makes it recompute its wait with the new value.
void Session::setTakeBackForTests(int64_t ms) {
    std::lock_guard<std::mutex> lock(mutex_);
    takeBackMs_ = ms;
    parked_.notify_all();
}

// Copies the first n buffered bytes without consuming them, or fewer if fewer are queued. The
// first chunk is read from frontOffset and later ones from 0.
void Session::peek(const Queue& q, uint8_t* out, size_t n) const {
    size_t offset = q.frontOffset, copied = 0;
    for (auto it = q.chunks.begin(); copied < n && it != q.chunks.end(); ++it, offset = 0) {
        const size_t take = std::min(n - copied, it->size() - offset);
        std::memcpy(out + copied, it->data() + offset, take);
        copied += take;
    }
}

// The caller holds mutex_ and guarantees n ≤ q.bytes. Example: chunks of 10 and 20 bytes with
// frontOffset 4 and n 12 take 6 from the first, which is popped, then 6 from the second, leaving
// frontOffset 6.
void Session::consume(Queue& q, uint8_t* out, size_t n) {
    size_t copied = 0;
    while (copied < n) {
        Bytes& front = q.chunks.front();
        size_t take = std::min(n - copied, front.size() - q.frontOffset);
        std::memcpy(out + copied, front.data() + q.frontOffset, take);
        copied += take;
        q.frontOffset += take;
        if (q.frontOffset == front.size()) {
            q.chunks.pop_front();
            q.frontOffset = 0;
        }
    }
    q.bytes -= n;
    inBytes_ -= n;
}

// Reads exactly size stream bytes, or on time-out or abort whatever had arrived; timeoutMs 0 takes
// what is buffered without waiting. Requests above kReceiveCap are Invalid. A local close returns
// nothing. After a remote close, buffered data is still returned when it covers the whole request.
Status Session::read(uint8_t channel, void* buffer, size_t& size, int timeoutMs, const std::atomic<bool>* abort) {
    const size_t want = size;
    size = 0;
    if ((want > 0 && !buffer) || want > kReceiveCap) return Status::Invalid;
    claim(channel, KindStream);
    std::unique_lock<std::mutex> lock(mutex_);
    Queue& q = in_[key(channel, KindStream)];
    waitOn(q, lock, timeoutMs, [&] { return q.bytes >= want || closed_ != Status::Ok || (abort && abort->load()); },
           !abort);
    if (closed_ == Status::ClosedLocal) return Status::ClosedLocal;
    if (q.bytes < want && closed_ == Status::ClosedRemote) return Status::ClosedRemote;
    const bool aborted = abort && abort->load() && q.bytes < want;
    // Copy what there is (all of it on success, a part on time-out).
    const size_t n = std::min(want, q.bytes);
    consume(q, static_cast<uint8_t*>(buffer), n);
    size = n;
    if (n == want) return Status::Ok;
    return aborted ? Status::Aborted : Status::TimedOut;
}

// Reads one whole record whose header holds a big-endian 32-bit body length at lengthOffset. The
// record is headerSize plus that length, and it is consumed only whole. size passes in the buffer
// capacity and returns the record size.
Status Session::readRecord(uint8_t channel, void* buffer, size_t& size, size_t headerSize, size_t lengthOffset,
                           int timeoutMs, const std::atomic<bool>* abort) {
    const size_t capacity = size;
    size = 0;
    if (!buffer || headerSize == 0 || lengthOffset + 4 > headerSize || headerSize > capacity) return Status::Invalid;
    claim(channel, KindStream);
    std::unique_lock<std::mutex> lock(mutex_);
    Queue& q = in_[key(channel, KindStream)];
    size_t total = 0;  // the record's size once its header is here
    // total is fixed once the header is complete, and a record larger than capacity ends the wait
    // at once. Example: headerSize 16, lengthOffset 12 and length bytes 00 00 03 E8 give total
    // 1016, so a 1000-byte buffer gets Invalid with size 1016 and nothing consumed.
    auto complete = [&] {
        if (total == 0 && q.bytes >= headerSize) {
            uint8_t header[64];
            // Headers above 64 bytes are peeked into the caller's buffer instead; the check above
            // makes that buffer at least headerSize long.
            uint8_t* h = headerSize <= sizeof header ? header : static_cast<uint8_t*>(buffer);
            peek(q, h, lengthOffset + 4);
            const uint32_t body = uint32_t(h[lengthOffset]) << 24 | uint32_t(h[lengthOffset + 1]) << 16 |
                                  uint32_t(h[lengthOffset + 2]) << 8 | h[lengthOffset + 3];
            total = headerSize + body;
        }
        return total != 0 && (q.bytes >= total || total > capacity);
    };
    waitOn(q, lock, timeoutMs, [&] { return complete() || closed_ != Status::Ok || (abort && abort->load()); },
           !abort);
    if (closed_ == Status::ClosedLocal) return Status::ClosedLocal;
    if (total > capacity) {
        size = total;
        return Status::Invalid;
    }
    if (total != 0 && q.bytes >= total) {
        consume(q, static_cast<uint8_t*>(buffer), total);
        size = total;
        return Status::Ok;
    }
    if (closed_ == Status::ClosedRemote) return Status::ClosedRemote;
    return abort && abort->load() ? Status::Aborted : Status::TimedOut;
}

// Takes the oldest whole message of a non-stream kind. Takers never read the socket themselves
// (canLead is false), so they depend on the reader thread or a stream reader to deliver.
Status Session::take(uint8_t channel, uint8_t kind, Message& out, int timeoutMs, const std::atomic<bool>* abort) {
    claim(channel, kind);
    std::unique_lock<std::mutex> lock(mutex_);
    Queue& q = in_[key(channel, kind)];
    waitOn(q, lock, timeoutMs, [&] { return !q.messages.empty() || closed_ != Status::Ok || (abort && abort->load()); },
           false);
    if (closed_ == Status::ClosedLocal) return Status::ClosedLocal;
    if (!q.messages.empty()) {
        out = std::move(q.messages.front());
        q.messages.pop_front();
        inBytes_ -= out.bytes.size();
        q.messageBytes -= out.bytes.size();
        return Status::Ok;
    }
    if (closed_ == Status::ClosedRemote) return Status::ClosedRemote;
    if (abort && abort->load()) return Status::Aborted;
    return Status::TimedOut;
}

// Claims first, so messages that arrived unclaimed move into inBytes_ before they are dropped, and
// the counters stay balanced.
void Session::discard(uint8_t channel, uint8_t kind) {
    claim(channel, kind);
    std::lock_guard<std::mutex> lock(mutex_);
    Queue& q = in_[key(channel, kind)];
    inBytes_ -= q.messageBytes;
    q.messages.clear();
    q.messageBytes = 0;
}

// Files one received frame; the pumping thread calls it without mutex_. It returns false when the
// session ends (Bye, overflow, already closed), which stops pump. self is the pumping reader's
// queue, or null for the reader thread. handOff names a different, steady stream queue whose
// reader is waiting, so the pumping side can pass the socket on.
bool Session::deliver(uint8_t channel, uint8_t kind, uint16_t aux, Bytes&& body, const Queue* self,
                      Queue*& handOff) {
    const size_t length = body.size();
    std::condition_variable* wake = nullptr;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (closed_ != Status::Ok) return false;
        if (kind == KindBye) {
            markClosed(Status::ClosedRemote);
            return false;
        }
        Queue& q = in_[key(channel, kind)];
        q.channel = channel;
        if (!q.claimed) {
            // Nobody reads this channel and kind (yet): keep a little, drop the rest.
            if (q.bytes + q.messageBytes + length > kUnclaimedLimit || unclaimedBytes_ + length > kUnclaimedTotal) {
                // A dropped frame still counts as success for pump: the connection goes on and
                // only droppedBytes_ grows.
                droppedBytes_ += length;
                return true;
            }
            unclaimedBytes_ += length;
        } else {
            if (inBytes_ + length > kMemoryLimit) {
                // The readers do not keep up: the session is given up rather than grown or stalled.
                overflowed_ = true;
                markClosed(Status::ClosedRemote);
                return false;
            }
            inBytes_ += length;
        }
        if (kind == KindStream) {
            // Zero-length stream frames add no chunk, so chunks never holds an empty vector.
            if (length > 0) {
                q.bytes += length;
                q.chunks.push_back(std::move(body));
            }
        } else {
            q.messageBytes += length;
            q.messages.push_back(Message{kind, aux, std::move(body)});
        }
        // recent_ is a ring of the last kRecent receiving queues. frequent reads it to tell a
        // steady channel from an occasional one.
        recent_[recentNext_++ % kRecent] = &q;
        // Counts frames pulled in by stream readers rather than by the reader thread.
        if (self) ++framesReadByReaders_;
        if (&q != self) {
            if (q.waiters > 0) wake = &q.ready;
            // The data comes for this channel now, and its reader waits: the socket goes to it.
            if (kind == KindStream && q.leaders > 0 && !handOff && frequent(&q, kSteady)) handOff = &q;
        }
    }
    // Woken once the lock is let go, so that the reader does not wake only to wait for it.
    if (wake) wake->notify_all();
    return true;
}

// Reads the socket once and delivers every frame those bytes complete. With timeoutMs ≥ 0 it polls
// first and reads without blocking; with -1 it blocks in recv until data or shutdown. It returns
// false on end of stream, a hard error, an oversized length or a failed delivery, and true
// otherwise, possibly with nothing read. Only the current socket owner calls it, so Incoming needs
// no lock.
bool Session::pump(int timeoutMs, const Queue* self, Queue*& handOff) {
    Incoming& in = *incoming_;
    if (timeoutMs >= 0) {
        pollfd p{fd_, POLLIN, 0};
        const int ready = ::poll(&p, 1, timeoutMs);
        // An interrupted poll counts as still open; any other poll error closes.
        if (ready < 0) return errno == EINTR;
        if (ready == 0) return true;
    }
    // Without a time limit the read itself waits (the socket blocks); a close shuts it down.
    const ssize_t n =
        ::recv(fd_, in.buffer.data() + in.end, in.buffer.size() - in.end, timeoutMs >= 0 ? MSG_DONTWAIT : 0);
    if (n < 0) return errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK;
    if (n == 0) return false;
    in.end += size_t(n);
    for (;;) {
        if (!in.inFrame) {
            if (in.end - in.begin < kHeader) break;
            const uint8_t* h = in.buffer.data() + in.begin;
            in.begin += kHeader;
            const uint32_t length = uint32_t(h[4]) << 24 | uint32_t(h[5]) << 16 | uint32_t(h[6]) << 8 | h[7];
            if (length > kMaxFrame) return false;  // not our peer, or a broken one
            in.channel = h[0];
            in.kind = h[1];
            in.aux = uint16_t(h[2] << 8 | h[3]);
            // The body is allocated at the full length from the header, up to kMaxFrame, and
            // filled over as many reads as it takes.
            in.body = Bytes(length);
            in.filled = 0;
            in.inFrame = true;
        }
        const size_t take = std::min(in.body.size() - in.filled, in.end - in.begin);
        if (take > 0) std::memcpy(in.body.data() + in.filled, in.buffer.data() + in.begin, take);
        in.filled += take;
        in.begin += take;
        // The body is still incomplete and every buffered byte has been used, so the next read
        // continues it.
        if (in.filled < in.body.size()) break;
        in.inFrame = false;
        if (!deliver(in.channel, in.kind, in.aux, std::move(in.body), self, handOff)) return false;
    }
    // What is left is part of a header at most: it moves to the front for the next read.
    const size_t rest = in.end - in.begin;
    if (rest > 0 && in.begin > 0) std::memmove(in.buffer.data(), in.buffer.data() + in.begin, rest);
    in.begin = 0;
    in.end = rest;
    return true;
}

// The session's own reader, used whenever no waiting stream reader owns the socket. It pumps with
// blocking reads until deliver names a queue to hand the socket to. It then parks until the socket
// is free again or the take-back time runs out.
void Session::readerLoop() {
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(mutex_);
            // The thread reads the socket whenever no stream reader owns it. It takes it back
            // from a reader that has not come back to it for the take-back time (one that stopped
            // reading); while a reader reads it, it looks again after that time.
            for (;;) {
                if (closed_ != Status::Ok) return;
                if (owner_ == SocketOwner::Nobody) break;
                if (takeBackMs_ < 0) {
                    parked_.wait(lock);
                    continue;
                }
                // Example: take-back time 200 ms and the owner left 150 ms ago, so the thread
                // sleeps 50 ms and checks again. While a reader is reading, it checks every 200
                // ms.
                int64_t wait = takeBackMs_;
                if (owner_ == SocketOwner::ReaderBetweenReads) {
                    const int64_t away = nowMs() - ownerLeftMs_;
                    if (away >= takeBackMs_) break;
                    wait = takeBackMs_ - away;
                }
                parked_.wait_for(lock, std::chrono::milliseconds(wait));
            }
            owner_ = SocketOwner::ReaderThread;
            ownerQueue_ = nullptr;
            ownerSteady_ = false;
            lender_ = nullptr;
        }
        for (;;) {
            Queue* to = nullptr;
            bool open = true;
            while (open && !to) open = pump(-1, nullptr, to);
            std::lock_guard<std::mutex> lock(mutex_);
            if (!open) {
                markClosed(Status::ClosedRemote);
                owner_ = SocketOwner::Nobody;
                return;
            }
            // Handed on only while its reader still waits: one that has left already may wait on
            // another channel by now, and would not come for the socket.
            if (to->leaders > 0) {
                handTo(*to);
                break;
            }
        }
    }
}

// Sends out_ in queue order, one frame at a time, outside the lock. writing_ and the notify before
// each wait let closeGracefully see when the last frame has really left. A failed send closes the
// session as remote.
void Session::writerLoop() {
    for (;;) {
        OutFrame f;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            writing_ = false;
            writable_.notify_all();
            writable_.wait(lock, [this] { return !out_.empty() || closed_ != Status::Ok; });
            if (closed_ != Status::Ok) return;
            f = std::move(out_.front());
            out_.pop_front();
            writing_ = true;
        }
        bool ok = writeFull(fd_, f.bytes.data(), f.bytes.size());
        std::lock_guard<std::mutex> lock(mutex_);
        // Takes off the channel's unsent count even on failure, matching what enqueue added.
        unsent_[f.channel] -= f.bytes.size() - kHeader;
        if (!ok) {
            writing_ = false;
            markClosed(Status::ClosedRemote);
            return;
        }
    }
}

// ---- socket helpers ----

void Abortable::abort() {
    // Shuts the attached socket down so a poll or recv stuck on it returns at once; waitFd also
    // checks the flag at least every 100 ms.
    std::lock_guard<std::mutex> lock(mutex);
    aborted = true;
    if (fd >= 0) ::shutdown(fd, SHUT_RDWR);
}

// A socket attached after abort is shut down at once, so an abort that falls between two connect
// attempts still takes effect.
void Abortable::attach(int socket) {
    std::lock_guard<std::mutex> lock(mutex);
    fd = socket;
    if (aborted) ::shutdown(fd, SHUT_RDWR);
}

// Only forgets the descriptor; closing it is left to the caller.
void Abortable::detach() {
    std::lock_guard<std::mutex> lock(mutex);
    fd = -1;
}

// Splits at the last colon, so a bracketed IPv6 host works: "[::1]:8080" gives host ::1 and port
// 8080. Rejects an empty host or port, non-digits, more than five digits (which also keeps stoul
// from throwing), and ports 0 or above 65535.
bool parseHostPort(const std::string& text, std::string& host, uint16_t& port) {
    auto colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 >= text.size()) return false;
    std::string p = text.substr(colon + 1);
    if (p.size() > 5 || p.find_first_not_of("0123456789") != std::string::npos) return false;
    unsigned long v = std::stoul(p);
    if (v == 0 || v > 65535) return false;
    host = text.substr(0, colon);
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    port = uint16_t(v);
    return true;
}

namespace {

// Waits for fd to become ready; returns Ok, TimedOut or Aborted.
Status waitFd(int fd, short events, int64_t deadlineMs, Abortable* abort) {
    // Polls in slices of at most 100 ms so an abort is noticed even when no shutdown wakes the
    // poll. Readiness includes error and hang-up events, which the following call then reports.
    for (;;) {
        if (abort && abort->aborted) return Status::Aborted;
        int64_t left = deadlineMs - nowMs();
        if (left <= 0) return Status::TimedOut;
        pollfd p{fd, events, 0};
        int r = ::poll(&p, 1, int(std::min<int64_t>(left, 100)));
        // Any poll error other than an interrupted call counts as a lost peer; EINTR loops and
        // checks the deadline again.
        if (r < 0 && errno != EINTR) return Status::ClosedRemote;
        if (r > 0) return (abort && abort->aborted) ? Status::Aborted : Status::Ok;
    }
}

}  // namespace

// Tries each resolved address in turn with a non-blocking connect bounded by the absolute
// deadline. A time-out or abort stops the search, while a refused or failed address moves on to
// the next. On success the socket stays non-blocking and attached to abort. Otherwise -1 is
// returned and status tells why.
int connectTcp(const std::string& host, uint16_t port, int64_t deadlineMs, Abortable* abort, Status& status) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &list) != 0 || !list) {
        status = Status::ClosedRemote;
        return -1;
    }
    int fd = -1;
    status = Status::ClosedRemote;
    for (addrinfo* a = list; a && fd < 0; a = a->ai_next) {
        int s = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
        if (s < 0) continue;
        if (abort) abort->attach(s);
        int r = ::connect(s, a->ai_addr, a->ai_addrlen);
        if (r < 0 && errno == EINPROGRESS) {
            status = waitFd(s, POLLOUT, deadlineMs, abort);
            int err = 0;
            socklen_t len = sizeof err;
            // Writability alone does not mean connected; SO_ERROR holds the result of the connect.
            if (status == Status::Ok && ::getsockopt(s, SOL_SOCKET, SO_ERROR, &err, &len) == 0 && err == 0) r = 0;
            else if (status == Status::Ok) status = Status::ClosedRemote;
        } else if (r == 0) {
            status = Status::Ok;
        } else {
            status = Status::ClosedRemote;
        }
        if (r == 0 && status == Status::Ok) {
            fd = s;
        } else {
            // Detached before close, so abort cannot shut down a descriptor number that may be
            // reused.
            if (abort) abort->detach();
            ::close(s);
            if (status == Status::Aborted || status == Status::TimedOut) break;
        }
    }
    ::freeaddrinfo(list);
    return fd;
}

// The deadline covers the whole transfer, not each piece. A zero or failed send is reported as
// Aborted when the abort flag is set, and as ClosedRemote otherwise.
Status sendAll(int fd, const void* data, size_t size, int64_t deadlineMs, Abortable* abort) {
    auto* p = static_cast<const uint8_t*>(data);
    while (size > 0) {
        Status s = waitFd(fd, POLLOUT, deadlineMs, abort);
        if (s != Status::Ok) return s;
        ssize_t n = ::send(fd, p, size, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
        if (n <= 0) return (abort && abort->aborted) ? Status::Aborted : Status::ClosedRemote;
        p += n;
        size -= size_t(n);
    }
    return Status::Ok;
}

// Works like sendAll for receiving; a peer that closes before size bytes arrive gives
// ClosedRemote.
Status recvAll(int fd, void* data, size_t size, int64_t deadlineMs, Abortable* abort) {
    auto* p = static_cast<uint8_t*>(data);
    while (size > 0) {
        Status s = waitFd(fd, POLLIN, deadlineMs, abort);
        if (s != Status::Ok) return s;
        ssize_t n = ::recv(fd, p, size, MSG_DONTWAIT);
        if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
        if (n <= 0) return (abort && abort->aborted) ? Status::Aborted : Status::ClosedRemote;
        p += n;
        size -= size_t(n);
    }
    return Status::Ok;
}

// Reads one byte at a time so that nothing after the newline is taken from the socket. The newline
// is dropped, a carriage return is kept, and more than 512 characters is Invalid.
Status recvLine(int fd, std::string& line, int64_t deadlineMs, Abortable* abort) {
    line.clear();
    for (;;) {
        char c;
        Status s = recvAll(fd, &c, 1, deadlineMs, abort);
        if (s != Status::Ok) return s;
        if (c == '\n') return Status::Ok;
        if (line.size() >= 512) return Status::Invalid;
        line.push_back(c);
    }
}

// Uses the first resolved address that accepts both bind and listen. port is passed in and out: 0
// lets the kernel choose, and the chosen port is written back from getsockname. An empty host
// means loopback. Returns -1 when resolution or every bind fails.
int listenTcp(const std::string& host, uint16_t& port) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* list = nullptr;
    if (::getaddrinfo(host.empty() ? "127.0.0.1" : host.c_str(), std::to_string(port).c_str(), &hints, &list) != 0)
        return -1;
    int fd = -1;
    for (addrinfo* a = list; a && fd < 0; a = a->ai_next) {
        int s = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
        if (s < 0) continue;
        int one = 1;
        ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        if (::bind(s, a->ai_addr, a->ai_addrlen) == 0 && ::listen(s, 64) == 0) {
            sockaddr_storage ss{};
            socklen_t len = sizeof ss;
            ::getsockname(s, reinterpret_cast<sockaddr*>(&ss), &len);
            port = ntohs(ss.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&ss)->sin6_port
                                                  : reinterpret_cast<sockaddr_in*>(&ss)->sin_port);
            fd = s;
        } else {
            ::close(s);
        }
    }
    ::freeaddrinfo(list);
    return fd;
}

}  // namespace omd::p2p
