#include "platform/p2p/P2PSession.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

namespace omd::p2p {

namespace {

constexpr size_t kHeader = 8;  // u8 channel, u8 kind, u16 aux, u32 length (big-endian)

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

bool readFull(int fd, void* data, size_t size) {
    auto* p = static_cast<uint8_t*>(data);
    while (size > 0) {
        ssize_t n = ::recv(fd, p, size, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= size_t(n);
    }
    return true;
}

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

int64_t nowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

Session::Session(int fd, uint8_t mode, std::string peerId) : fd_(fd), mode_(mode), peerId_(std::move(peerId)) {
    int one = 1;
    ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    // The handshake may have used a non-blocking socket; the session threads block.
    int flags = ::fcntl(fd_, F_GETFL);
    if (flags >= 0) ::fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK);
    reader_ = std::thread([this] { readerLoop(); });
    writer_ = std::thread([this] { writerLoop(); });
}

Session::~Session() {
    close();
    if (reader_.joinable()) reader_.join();
    if (writer_.joinable()) writer_.join();
    ::close(fd_);
}

void Session::markClosed(Status why) {
    if (closed_ != Status::Ok) return;
    closed_ = why;
    ::shutdown(fd_, SHUT_RDWR);
    readable_.notify_all();
    writable_.notify_all();
}

Status Session::closedStatus() const { return closed_; }

void Session::close() {
    std::lock_guard<std::mutex> lock(mutex_);
    markClosed(Status::ClosedLocal);
}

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

void Session::wakeWaiters() {
    std::lock_guard<std::mutex> lock(mutex_);
    readable_.notify_all();
}

Status Session::enqueue(uint8_t channel, uint8_t kind, uint16_t aux, const void* head, size_t headSize,
                        const void* tail, size_t tailSize) {
    if ((headSize > 0 && !head) || (tailSize > 0 && !tail)) return Status::Invalid;
    const size_t length = headSize + tailSize;
    if (length > kMaxFrame) return Status::Invalid;
    OutFrame f{channel, std::vector<uint8_t>(kHeader + length)};
    putHeader(f.bytes.data(), channel, kind, aux, uint32_t(length));
    if (headSize) std::memcpy(f.bytes.data() + kHeader, head, headSize);
    if (tailSize) std::memcpy(f.bytes.data() + kHeader + headSize, tail, tailSize);
    std::lock_guard<std::mutex> lock(mutex_);
    if (closed_ != Status::Ok) return closed_;
    if (byeQueued_) return Status::ClosedLocal;
    unsent_[channel] += length;
    out_.push_back(std::move(f));
    writable_.notify_all();
    return Status::Ok;
}

Status Session::write(uint8_t channel, const void* data, size_t size) {
    return enqueue(channel, KindStream, 0, data, size, nullptr, 0);
}

Status Session::post(uint8_t channel, uint8_t kind, uint16_t aux, const void* head, size_t headSize, const void* tail,
                     size_t tailSize) {
    if (kind == KindStream || kind == KindBye) return Status::Invalid;
    return enqueue(channel, kind, aux, head, headSize, tail, tailSize);
}

size_t Session::unsent(uint8_t channel) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return unsent_[channel];
}

size_t Session::unread(uint8_t channel) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = in_.find(key(channel, KindStream));
    return it == in_.end() ? 0 : it->second.bytes;
}

Status Session::read(uint8_t channel, void* buffer, size_t& size, int timeoutMs, const std::atomic<bool>* abort) {
    const size_t want = size;
    size = 0;
    if ((want > 0 && !buffer) || want > kReceiveCap) return Status::Invalid;
    std::unique_lock<std::mutex> lock(mutex_);
    Queue& q = in_[key(channel, KindStream)];
    auto ready = [&] {
        return q.bytes >= want || closed_ != Status::Ok || (abort && abort->load());
    };
    if (timeoutMs < 0) {
        readable_.wait(lock, ready);
    } else {
        readable_.wait_for(lock, std::chrono::milliseconds(timeoutMs), ready);
    }
    if (closed_ == Status::ClosedLocal) return Status::ClosedLocal;
    if (q.bytes < want && closed_ == Status::ClosedRemote) return Status::ClosedRemote;
    const bool aborted = abort && abort->load() && q.bytes < want;
    // Copy what there is (all of it on success, a part on time-out).
    size_t n = std::min(want, q.bytes);
    auto* out = static_cast<uint8_t*>(buffer);
    size_t copied = 0;
    while (copied < n) {
        std::vector<uint8_t>& front = q.chunks.front();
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
    size = n;
    readable_.notify_all();  // the reader may wait for room
    if (n == want) return Status::Ok;
    return aborted ? Status::Aborted : Status::TimedOut;
}

Status Session::take(uint8_t channel, uint8_t kind, Message& out, int timeoutMs, const std::atomic<bool>* abort) {
    std::unique_lock<std::mutex> lock(mutex_);
    Queue& q = in_[key(channel, kind)];
    auto ready = [&] { return !q.messages.empty() || closed_ != Status::Ok || (abort && abort->load()); };
    if (timeoutMs < 0) {
        readable_.wait(lock, ready);
    } else if (timeoutMs > 0) {
        readable_.wait_for(lock, std::chrono::milliseconds(timeoutMs), ready);
    }
    if (closed_ == Status::ClosedLocal) return Status::ClosedLocal;
    if (!q.messages.empty()) {
        out = std::move(q.messages.front());
        q.messages.pop_front();
        inBytes_ -= out.bytes.size();
        q.messageBytes -= out.bytes.size();
        readable_.notify_all();
        return Status::Ok;
    }
    if (closed_ == Status::ClosedRemote) return Status::ClosedRemote;
    if (abort && abort->load()) return Status::Aborted;
    return Status::TimedOut;
}

void Session::discard(uint8_t channel, uint8_t kind) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = in_.find(key(channel, kind));
    if (it == in_.end()) return;
    for (auto& m : it->second.messages) inBytes_ -= m.bytes.size();
    it->second.messages.clear();
    it->second.messageBytes = 0;
    readable_.notify_all();
}

void Session::readerLoop() {
    uint8_t h[kHeader];
    for (;;) {
        if (!readFull(fd_, h, kHeader)) break;
        const uint8_t channel = h[0], kind = h[1];
        const uint16_t aux = uint16_t(h[2] << 8 | h[3]);
        const uint32_t length = uint32_t(h[4]) << 24 | uint32_t(h[5]) << 16 | uint32_t(h[6]) << 8 | h[7];
        if (length > kMaxFrame) break;  // not our peer, or a broken one
        std::vector<uint8_t> body(length);
        if (length > 0 && !readFull(fd_, body.data(), length)) break;
        std::unique_lock<std::mutex> lock(mutex_);
        if (kind == KindBye) {
            markClosed(Status::ClosedRemote);
            return;
        }
        // Back-pressure: wait while the frame's own queue holds too much unread (the peer's
        // writer then blocks in TCP).
        Queue& q = in_[key(channel, kind)];
        readable_.wait(lock, [&] { return q.bytes + q.messageBytes < kReceiveCap || closed_ != Status::Ok; });
        if (closed_ != Status::Ok) return;
        inBytes_ += length;
        if (kind == KindStream) {
            if (length > 0) {
                q.bytes += length;
                q.chunks.push_back(std::move(body));
            }
        } else {
            q.messageBytes += length;
            q.messages.push_back(Message{kind, aux, std::move(body)});
        }
        readable_.notify_all();
    }
    std::lock_guard<std::mutex> lock(mutex_);
    markClosed(Status::ClosedRemote);
}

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
    std::lock_guard<std::mutex> lock(mutex);
    aborted = true;
    if (fd >= 0) ::shutdown(fd, SHUT_RDWR);
}

void Abortable::attach(int socket) {
    std::lock_guard<std::mutex> lock(mutex);
    fd = socket;
    if (aborted) ::shutdown(fd, SHUT_RDWR);
}

void Abortable::detach() {
    std::lock_guard<std::mutex> lock(mutex);
    fd = -1;
}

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
    for (;;) {
        if (abort && abort->aborted) return Status::Aborted;
        int64_t left = deadlineMs - nowMs();
        if (left <= 0) return Status::TimedOut;
        pollfd p{fd, events, 0};
        int r = ::poll(&p, 1, int(std::min<int64_t>(left, 100)));
        if (r < 0 && errno != EINTR) return Status::ClosedRemote;
        if (r > 0) return (abort && abort->aborted) ? Status::Aborted : Status::Ok;
    }
}

}  // namespace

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
            if (abort) abort->detach();
            ::close(s);
            if (status == Status::Aborted || status == Status::TimedOut) break;
        }
    }
    ::freeaddrinfo(list);
    return fd;
}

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
