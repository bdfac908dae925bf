/*
 * Implements the TCP rendezvous, the client connect and the device endpoint of the p2p layer, plus
 * device-side AV helpers. The rendezvous speaks a line protocol (REGISTER, UNREGISTER, LOOKUP) and
 * keeps one entry per family and id, owned by the connection that registered it and dropped when
 * that connection ends. A client asks the rendezvous for the device's address, connects, sends a
 * hello and reads an 8-byte answer before wrapping the socket in a Session. A device endpoint
 * listens on loopback, keeps its registration connection open while online and runs each incoming
 * handshake on its own thread, passing accepted sessions to its callback. Per-connection threads
 * announce their end in finished_, are joined by the next accept and otherwise at stop.
 */
#include "platform/p2p/P2PDevice.h"

#include "platform/p2p/P2PConnect.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <sstream>

namespace omd::p2p {

namespace {

// The magic opens both the client's hello and the device's answer.
constexpr char kMagic[4] = {'O', 'M', 'D', 'P'};
constexpr uint8_t kVersion = 1;
// Budget in milliseconds for reading the hello and again for sending the answer.
constexpr int kHandshakeMs = 5000;
// Budget in milliseconds for each rendezvous send, reply and registration connect.
constexpr int kDirectoryMs = 5000;

// Splits on whitespace; an empty or blank line gives an empty vector.
std::vector<std::string> words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> out;
    std::string w;
    while (in >> w) out.push_back(w);
    return out;
}

// Each reply gets its own deadline and cannot be aborted.
bool sendText(int fd, const std::string& text) {
    return sendAll(fd, text.data(), text.size(), nowMs() + kDirectoryMs, nullptr) == Status::Ok;
}

// Joins the threads that said they have finished (mutex held by the caller).
void reap(std::list<std::thread>& threads, std::vector<std::thread::id>& finished) {
    // A thread listed in finished has already released the mutex after adding itself, so join only
    // waits for it to return.
    for (auto it = threads.begin(); it != threads.end();) {
        bool done = false;
        for (auto& id : finished) done = done || id == it->get_id();
        if (done) {
            it->join();
            it = threads.erase(it);
        } else {
            ++it;
        }
    }
    finished.clear();
}

}  // namespace

bool validDeviceId(const std::string& id) {
    // Ids are 1 to 64 letters, digits, '-' or '_', so they never contain the spaces the line
    // protocol splits on.
    if (id.empty() || id.size() > 64) return false;
    for (char c : id) {
        bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
        if (!ok) return false;
    }
    return true;
}

std::string directoryFromEnvironment() {
    const char* v = std::getenv("OMDESK_P2P_DIRECTORY");
    return v ? std::string(v) : std::string();
}

// ---------------- rendezvous ----------------

Rendezvous::~Rendezvous() { stop(); }

bool Rendezvous::start(const std::string& host, uint16_t port) {
    // A second start while listening changes nothing and keeps the first host and port.
    if (listenFd_ >= 0) return true;
    host_ = host;
    port_ = port;
    listenFd_ = listenTcp(host, port_);
    if (listenFd_ < 0) return false;
    stopping_ = false;
    acceptThread_ = std::thread([this] { acceptLoop(); });
    return true;
}

void Rendezvous::stop() {
    // Order matters: stopping_ is set and every connection shut down so serve threads leave
    // recvLine, the listener is shut down so accept returns, and the accept thread is joined
    // before threads_ is swapped so no new thread is added afterwards.
    if (listenFd_ < 0) return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
        for (int fd : connections_) ::shutdown(fd, SHUT_RDWR);
    }
    ::shutdown(listenFd_, SHUT_RDWR);
    if (acceptThread_.joinable()) acceptThread_.join();
    ::close(listenFd_);
    listenFd_ = -1;
    std::list<std::thread> threads;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        threads.swap(threads_);
    }
    for (auto& t : threads) t.join();
    std::lock_guard<std::mutex> lock(mutex_);
    finished_.clear();
    entries_.clear();
}

void Rendezvous::acceptLoop() {
    for (;;) {
        int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED) continue;
            return;
        }
        std::lock_guard<std::mutex> lock(mutex_);
        // A connection accepted once stopping has begun is closed at once and the loop ends.
        if (stopping_) {
            ::close(fd);
            return;
        }
        reap(threads_, finished_);
        connections_.insert(fd);
        threads_.emplace_back([this, fd] { serve(fd); });
    }
}

void Rendezvous::serve(int fd) {
    std::string line;
    // A registration connection stays open without limit; a lookup answers one line.
    while (recvLine(fd, line, nowMs() + 365LL * 24 * 3600 * 1000, nullptr) == Status::Ok) {
        auto w = words(line);
        // Any line not matching a command exactly gets ERR and the connection stays open.
        std::string reply = "ERR\n";
        if (w.size() == 5 && w[0] == "REGISTER" && validDeviceId(w[1]) && (w[2] == "0" || w[2] == "1")) {
            uint16_t port = 0;
            std::string host;
            if (parseHostPort(w[3] + ":" + w[4], host, port)) {
                std::lock_guard<std::mutex> lock(mutex_);
                entries_[w[2] + w[1]] = Entry{host, port, fd};
                reply = "OK\n";
            }
        } else if (w.size() == 3 && w[0] == "UNREGISTER") {
            std::lock_guard<std::mutex> lock(mutex_);
            auto it = entries_.find(w[2] + w[1]);
            // Only the owning connection can remove an entry, yet OK is answered either way.
            if (it != entries_.end() && it->second.owner == fd) entries_.erase(it);
            reply = "OK\n";
        } else if (w.size() == 3 && w[0] == "LOOKUP") {
            std::lock_guard<std::mutex> lock(mutex_);
            auto it = entries_.find(w[2] + w[1]);
            reply = it == entries_.end() ? "OFFLINE\n"
                                         : "ONLINE " + it->second.host + " " + std::to_string(it->second.port) + "\n";
        }
        if (!sendText(fd, reply)) break;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    // Every entry this connection registered goes away with it, which is how a device goes offline
    // by closing its registration connection.
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (it->second.owner == fd) it = entries_.erase(it);
        else ++it;
    }
    connections_.erase(fd);
    ::close(fd);
    // Added last, under the lock, so reap joins this thread only once it has nothing left to do.
    finished_.push_back(std::this_thread::get_id());
}

// ---------------- client connect ----------------

ConnectResult lookupDevice(const std::string& directory, Family family, const std::string& id, int timeoutMs,
                           Abortable* abort, std::string& host, uint16_t& port) {
    std::string dhost;
    uint16_t dport = 0;
    // A directory that is not host:port gives NoDirectory before any connect.
    if (!parseHostPort(directory, dhost, dport)) return ConnectResult::NoDirectory;
    // One deadline covers the connect, the query and the reply.
    const int64_t deadline = nowMs() + timeoutMs;
    Status st;
    int fd = connectTcp(dhost, dport, deadline, abort, st);
    if (fd < 0) return st == Status::Aborted ? ConnectResult::Aborted
                     : st == Status::TimedOut ? ConnectResult::TimedOut
                                              : ConnectResult::DirectoryFailed;
    // The family is sent as its decimal number, matching the key the device registered with.
    std::string q = "LOOKUP " + id + " " + std::to_string(int(family)) + "\n";
    std::string line;
    st = sendAll(fd, q.data(), q.size(), deadline, abort);
    if (st == Status::Ok) st = recvLine(fd, line, deadline, abort);
    if (abort) abort->detach();
    ::close(fd);
    if (st == Status::Aborted) return ConnectResult::Aborted;
    if (st == Status::TimedOut) return ConnectResult::TimedOut;
    if (st != Status::Ok) return ConnectResult::DirectoryFailed;
    return parseLookupReply(line, host, port);
}

ConnectResult parseLookupReply(const std::string& line, std::string& host, uint16_t& port) {
    auto w = words(line);
    if (w.size() == 1 && w[0] == "OFFLINE") return ConnectResult::Offline;
    if (w.size() == 3 && w[0] == "ONLINE" && parseHostPort(w[1] + ":" + w[2], host, port)) return ConnectResult::Ok;
    return ConnectResult::DirectoryFailed;
}

ConnectResult parseHandshakeAnswer(const uint8_t* answer, size_t size, uint8_t& mode) {
    // A short answer, a wrong magic or an unknown refusal byte all read as Offline; mode is
    // written only on Ok.
    if (!answer || size < 8 || std::memcmp(answer, kMagic, 4) != 0) return ConnectResult::Offline;
    switch (Refusal(answer[4])) {
    case Refusal::None: mode = answer[5]; return ConnectResult::Ok;
    case Refusal::Busy: return ConnectResult::Busy;
    case Refusal::Asleep: return ConnectResult::Asleep;
    case Refusal::BadKey: return ConnectResult::BadKey;
    case Refusal::UnknownId: return ConnectResult::UnknownId;
    default: return ConnectResult::Offline;
    }
}

ConnectResult connectDevice(const std::string& directory, Family family, const std::string& id,
                            const std::string& key, bool wakeup, int timeoutMs, Abortable& abort,
                            std::shared_ptr<Session>& out, ConnectTimes* times) {
    const int64_t start = nowMs();
    const int64_t deadline = start + timeoutMs;
    // The key's length must fit the single length byte of the hello; failing either check returns
    // at once without contacting the rendezvous.
    if (!validDeviceId(id) || key.size() > 255) return ConnectResult::UnknownId;
    std::string host;
    uint16_t port = 0;
    ConnectResult r = lookupDevice(directory, family, id, timeoutMs, &abort, host, port);
    const int64_t looked = nowMs();
    if (r != ConnectResult::Ok) return r;
    Status st;
    int fd = connectTcp(host, port, deadline, &abort, st);
    if (fd < 0) {
        if (st == Status::Aborted) return ConnectResult::Aborted;
        if (st == Status::TimedOut) return ConnectResult::TimedOut;
        return ConnectResult::Offline;  // registered but not reachable
    }
    // The 12-byte header holds magic, version, family, wake-up flag, id length, key length and
    // three zero bytes, followed by id and key; id "cam1" without key makes 16 bytes.
    std::vector<uint8_t> hello(12);
    std::memcpy(hello.data(), kMagic, 4);
    hello[4] = kVersion;
    hello[5] = uint8_t(family);
    hello[6] = wakeup ? 1 : 0;
    hello[7] = uint8_t(id.size());
    hello[8] = uint8_t(key.size());
    hello.insert(hello.end(), id.begin(), id.end());
    hello.insert(hello.end(), key.begin(), key.end());
    uint8_t answer[8];
    st = sendAll(fd, hello.data(), hello.size(), deadline, &abort);
    if (st == Status::Ok) st = recvAll(fd, answer, sizeof answer, deadline, &abort);
    // After detach, abort.aborted is still read so a stop that raced with the exchange is reported
    // as Aborted.
    abort.detach();
    if (st != Status::Ok) {
        ::close(fd);
        if (st == Status::Aborted || abort.aborted) return ConnectResult::Aborted;
        if (st == Status::TimedOut) return ConnectResult::TimedOut;
        return ConnectResult::Offline;
    }
    uint8_t mode = 0;
    const ConnectResult answered = parseHandshakeAnswer(answer, sizeof answer, mode);
    if (answered != ConnectResult::Ok) {
        ::close(fd);
        // A garbled answer after a stop is reported as Aborted rather than Offline.
        return answered == ConnectResult::Offline && abort.aborted ? ConnectResult::Aborted : answered;
    }
    // Even an accepting answer is dropped if a stop arrived during the exchange.
    if (abort.aborted) {
        ::close(fd);
        return ConnectResult::Aborted;
    }
    out = std::make_shared<Session>(fd, mode, id);
    if (times) {
        const int64_t end = nowMs();
        // lookupMs is the rendezvous part; handshakeMs covers the device connect and the hello
        // exchange.
        times->lookupMs = uint32_t(looked - start);
        times->handshakeMs = uint32_t(end - looked);
        times->totalMs = uint32_t(end - start);
    }
    return ConnectResult::Ok;
}

// ---------------- device endpoint ----------------

DeviceEndpoint::DeviceEndpoint(Family family, std::string id, std::string directory, Admit admit, OnSession onSession)
    : family_(family), id_(std::move(id)), directory_(std::move(directory)), admit_(std::move(admit)),
      onSession_(std::move(onSession)) {}

DeviceEndpoint::~DeviceEndpoint() { stop(); }

// The accept thread runs before registering, so a client that finds the new entry can connect at
// once; a failed registration stops the endpoint again.
bool DeviceEndpoint::start(std::string* error) {
    if (!validDeviceId(id_)) {
        if (error) *error = "invalid device id";
        return false;
    }
    // Reset to 0 before listening; setOnline later registers whatever port_ then holds.
    port_ = 0;
    listenFd_ = listenTcp("127.0.0.1", port_);
    if (listenFd_ < 0) {
        if (error) *error = "cannot listen";
        return false;
    }
    stopping_ = false;
    acceptThread_ = std::thread([this] { acceptLoop(); });
    if (!setOnline(true)) {
        if (error) *error = "cannot register at the rendezvous " + directory_;
        stop();
        return false;
    }
    return true;
}

bool DeviceEndpoint::online() const {
    std::lock_guard<std::mutex> lock(mutex_);
    // Online means the registration connection is held.
    return registration_ >= 0;
}

// Runs with the mutex held throughout, so a handshake asking online() waits for a registration in
// progress.
bool DeviceEndpoint::setOnline(bool on) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!on) {
        if (registration_ >= 0) {
            ::close(registration_);  // the rendezvous forgets what this connection registered
            registration_ = -1;
        }
        return true;
    }
    // Already registered: nothing is sent again.
    if (registration_ >= 0) return true;
    std::string host;
    uint16_t port = 0;
    if (!parseHostPort(directory_, host, port)) return false;
    Status st;
    int fd = connectTcp(host, port, nowMs() + kDirectoryMs, nullptr, st);
    if (fd < 0) return false;
    std::string line = "REGISTER " + id_ + " " + std::to_string(int(family_)) + " 127.0.0.1 " +
                       std::to_string(port_) + "\n";
    std::string reply;
    // The registration connection is kept open as registration_ only after the rendezvous answers
    // OK; on any failure it is closed.
    if (sendAll(fd, line.data(), line.size(), nowMs() + kDirectoryMs, nullptr) != Status::Ok ||
        recvLine(fd, reply, nowMs() + kDirectoryMs, nullptr) != Status::Ok || reply != "OK") {
        ::close(fd);
        return false;
    }
    registration_ = fd;
    return true;
}

void DeviceEndpoint::stop() {
    if (listenFd_ < 0) return;
    // Going offline first means new lookups stop finding this device before the connections are
    // torn down.
    setOnline(false);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
        for (int fd : handshakes_) ::shutdown(fd, SHUT_RDWR);
    }
    ::shutdown(listenFd_, SHUT_RDWR);
    if (acceptThread_.joinable()) acceptThread_.join();
    ::close(listenFd_);
    listenFd_ = -1;
    std::list<std::thread> threads;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        threads.swap(threads_);
    }
    for (auto& t : threads) t.join();
    std::lock_guard<std::mutex> lock(mutex_);
    finished_.clear();
}

void DeviceEndpoint::acceptLoop() {
    for (;;) {
        int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED) continue;
            return;
        }
        std::lock_guard<std::mutex> lock(mutex_);
        if (stopping_) {
            ::close(fd);
            return;
        }
        // Finished handshake threads are collected here so the list stays short.
        reap(threads_, finished_);
        // Tracked so stop can shut down a handshake that is still reading or writing.
        handshakes_.insert(fd);
        threads_.emplace_back([this, fd] { handshake(fd); });
    }
}

void DeviceEndpoint::handshake(int fd) {
    // One deadline covers the hello, id and key; the answer gets a fresh one.
    const int64_t deadline = nowMs() + kHandshakeMs;
    uint8_t hello[12];
    Request req{};
    // The first 12 bytes must carry the magic and this version; family is byte 5, id and key
    // lengths bytes 7 and 8, the wake-up flag bit 0 of byte 6.
    bool ok = recvAll(fd, hello, sizeof hello, deadline, nullptr) == Status::Ok &&
              std::memcmp(hello, kMagic, 4) == 0 && hello[4] == kVersion;
    if (ok) {
        std::string id(hello[7], '\0'), key(hello[8], '\0');
        ok = (id.empty() || recvAll(fd, id.data(), id.size(), deadline, nullptr) == Status::Ok) &&
             (key.empty() || recvAll(fd, key.data(), key.size(), deadline, nullptr) == Status::Ok);
        req = Request{Family(hello[5]), id, key, (hello[6] & 1) != 0};
    }
    Answer a;
    if (ok) {
        // Checked in order: wrong family or id refuses as UnknownId, not registered as Offline,
        // otherwise admit_ decides, and without admit_ the default Answer is used.
        if (req.family != family_ || req.id != id_) a.refusal = Refusal::UnknownId;
        else if (!online()) a.refusal = Refusal::Offline;
        else if (admit_) a = admit_(req);
    }
    std::shared_ptr<Session> session;
    if (ok) {
        // The answer is sent for refusals too, in the layout parseHandshakeAnswer reads, and the
        // connection is then closed.
        uint8_t answer[8] = {'O', 'M', 'D', 'P', uint8_t(a.refusal), a.mode, 0, 0};
        ok = sendAll(fd, answer, sizeof answer, nowMs() + kHandshakeMs, nullptr) == Status::Ok &&
             a.refusal == Refusal::None;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        handshakes_.erase(fd);
        // A stop in progress closes the connection instead of creating a session.
        if (stopping_) ok = false;
    }
    if (!ok) {
        ::close(fd);
    } else {
        session = std::make_shared<Session>(fd, a.mode, req.id);
        // The session is moved into the callback.
        if (onSession_) onSession_(std::move(session));
    }
    std::lock_guard<std::mutex> lock(mutex_);
    finished_.push_back(std::this_thread::get_id());
}

// ---------------- AV helpers ----------------

namespace av {

// Device side of avClientStart2: takes the login, checks account and password and replies with 9
// bytes; returns 0, kLoginRefused, or -1 when the take or the reply fails.
int acceptLogin(Session& s, uint8_t channel, const std::function<bool(const std::string&, const std::string&)>& check,
                uint32_t serviceType, int timeoutMs) {
    Message m;
    if (s.take(channel, KindAvLogin, m, timeoutMs) != Status::Ok) return -1;
    std::string account, password;
    const auto& b = m.bytes;
    // b[0] + 2 <= size ensures the account and the password length byte exist; for 02 'a' 'b' 01
    // 'x' (5 bytes) 4 <= 5 holds, then p is 3 and 1 + 3 + 1 <= 5 holds too.
    bool ok = !b.empty() && size_t(b[0]) + 2 <= b.size();
    if (ok) {
        account.assign(reinterpret_cast<const char*>(&b[1]), b[0]);
        size_t p = 1 + b[0];
        ok = size_t(b[p]) + p + 1 <= b.size();
        if (ok) password.assign(reinterpret_cast<const char*>(&b[p + 1]), b[p]);
    }
    // A malformed login is refused without calling check.
    int32_t result = ok && check(account, password) ? 0 : kLoginRefused;
    uint8_t reply[9];
    // Result and service type are written big-endian as startChannel reads them; the resend byte
    // is always 0.
    for (int i = 0; i < 4; ++i) reply[i] = uint8_t(uint32_t(result) >> (24 - 8 * i));
    for (int i = 0; i < 4; ++i) reply[4 + i] = uint8_t(serviceType >> (24 - 8 * i));
    reply[8] = 0;
    if (s.post(channel, KindAvLoginReply, 0, reply, sizeof reply) != Status::Ok) return -1;
    return result;
}

Status sendIoCtrl(Session& s, uint8_t channel, uint16_t type, const void* data, size_t size) {
    return s.post(channel, KindAvIoCtrl, type, data, size);
}

Status recvIoCtrl(Session& s, uint8_t channel, uint16_t& type, std::vector<uint8_t>& data, int timeoutMs) {
    Message m;
    Status st = s.take(channel, KindAvIoCtrl, m, timeoutMs);
    if (st == Status::Ok) {
        type = m.aux;
        data.assign(m.bytes.begin(), m.bytes.end());
    }
    return st;
}

// The information length travels as aux so the receiver can split information from data.
Status sendVideo(Session& s, uint8_t channel, const void* info, size_t infoSize, const void* data, size_t size) {
    if (infoSize > 0xFFFF) return Status::Invalid;
    return s.post(channel, KindAvVideo, uint16_t(infoSize), info, infoSize, data, size);
}

Status sendAudio(Session& s, uint8_t channel, const void* info, size_t infoSize, const void* data, size_t size) {
    if (infoSize > 0xFFFF) return Status::Invalid;
    return s.post(channel, KindAvAudio, uint16_t(infoSize), info, infoSize, data, size);
}

// Device side of avServStart: announces the join, then waits for the reply.
Status joinServer(Session& s, uint8_t channel, int timeoutMs) {
    Status st = s.post(channel, KindAvJoin, 0, nullptr, 0);
    if (st != Status::Ok) return st;
    Message m;
    return s.take(channel, KindAvJoinReply, m, timeoutMs);
}

Status recvAudio(Session& s, uint8_t channel, std::vector<uint8_t>& info, std::vector<uint8_t>& data, int timeoutMs) {
    Message m;
    Status st = s.take(channel, KindAvAudio, m, timeoutMs);
    if (st != Status::Ok) return st;
    // aux is bounded by the message size, as in recvFrame.
    size_t n = std::min<size_t>(m.aux, m.bytes.size());
    info.assign(m.bytes.begin(), m.bytes.begin() + long(n));
    data.assign(m.bytes.begin() + long(n), m.bytes.end());
    return st;
}

}  // namespace av

}  // namespace omd::p2p
