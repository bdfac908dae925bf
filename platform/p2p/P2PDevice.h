// Device side of the P2P layer, and the rendezvous where devices register their ids.
//
// A device (a camera, or the camera simulator) owns one DeviceEndpoint per id. The endpoint
// listens on a loopback TCP port, registers "id -> address" at the rendezvous, answers the
// connect handshake (through the admit callback: accept with a connection kind, or refuse as
// busy, asleep, bad key, unknown id or offline) and hands every accepted Session to onSession.
//
// The AV (IOTC family) message helpers at the end let a device serve the client calls of
// platform/p2p/AvApi.h: the login, control messages, frames and the talk channel.
#pragma once

#include "platform/p2p/P2PSession.h"

#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace omd::p2p {

enum class Family : uint8_t { Pppp = 0, Iotc = 1 };

// Answer codes of the connect handshake.
enum class Refusal : uint8_t { None = 0, Busy = 1, Asleep = 2, BadKey = 3, UnknownId = 4, Offline = 5 };

// The rendezvous: a small line-based TCP server. Devices keep a connection open while they are
// registered ("REGISTER id family host port"); clients ask "LOOKUP id family" and get
// "ONLINE host port" or "OFFLINE".
class Rendezvous {
public:
    Rendezvous() = default;
    ~Rendezvous();
    // Listens on host:port (port 0 picks a free one); returns false on failure.
    bool start(const std::string& host = "127.0.0.1", uint16_t port = 0);
    void stop();
    uint16_t port() const { return port_; }
    std::string address() const { return host_ + ":" + std::to_string(port_); }

private:
    struct Entry {
        std::string host;
        uint16_t port;
        int owner;  // connection that registered it
    };
    void acceptLoop();
    void serve(int fd);

    std::string host_;
    uint16_t port_ = 0;
    int listenFd_ = -1;
    std::thread acceptThread_;
    std::mutex mutex_;
    std::map<std::string, Entry> entries_;  // key: family digit + id
    std::set<int> connections_;
    std::list<std::thread> threads_;
    std::vector<std::thread::id> finished_;
    bool stopping_ = false;
};

class DeviceEndpoint {
public:
    struct Request {
        Family family;
        std::string id;
        std::string key;
        bool wakeup;
    };
    struct Answer {
        Refusal refusal = Refusal::None;
        uint8_t mode = 0;  // connection kind reported to the client: 0 P2P, 1 relay, 2 TCP/LAN
    };
    // Called on a handshake thread for every incoming connect; may block (a wake-up delay).
    using Admit = std::function<Answer(const Request&)>;
    // Called on the same thread with each accepted session; may run the session to its end.
    using OnSession = std::function<void(std::shared_ptr<Session>)>;

    DeviceEndpoint(Family family, std::string id, std::string directory, Admit admit, OnSession onSession);
    ~DeviceEndpoint();
    DeviceEndpoint(const DeviceEndpoint&) = delete;
    DeviceEndpoint& operator=(const DeviceEndpoint&) = delete;

    // Listens and, when online, registers at the rendezvous. False with a reason on failure.
    bool start(std::string* error = nullptr);
    // Registers at (true) or leaves (false) the rendezvous; connects are refused as offline meanwhile.
    bool setOnline(bool online);
    bool online() const;
    // Stops listening and leaves the rendezvous; waits for running handshake threads
    // (whose onSession must return once its sessions are closed).
    void stop();
    uint16_t port() const { return port_; }

private:
    void acceptLoop();
    void handshake(int fd);

    const Family family_;
    const std::string id_;
    const std::string directory_;
    Admit admit_;
    OnSession onSession_;
    int listenFd_ = -1;
    uint16_t port_ = 0;
    int registration_ = -1;  // open connection to the rendezvous while online
    mutable std::mutex mutex_;
    std::set<int> handshakes_;
    std::list<std::thread> threads_;
    std::vector<std::thread::id> finished_;
    std::thread acceptThread_;
    bool stopping_ = false;
};

// ---- AV message helpers for the device side ----
namespace av {

constexpr int kLoginRefused = -20009;

// Waits for the client's login on an AV channel and answers it. check(account, password)
// decides; the answer carries serviceType. Returns 0 when the login was accepted,
// kLoginRefused when check refused it, or -1 (timed out / session closed).
int acceptLogin(Session& s, uint8_t channel, const std::function<bool(const std::string&, const std::string&)>& check,
                uint32_t serviceType, int timeoutMs);
Status sendIoCtrl(Session& s, uint8_t channel, uint16_t type, const void* data, size_t size);
// Receives one control message; timeoutMs as Session::take.
Status recvIoCtrl(Session& s, uint8_t channel, uint16_t& type, std::vector<uint8_t>& data, int timeoutMs);
Status sendVideo(Session& s, uint8_t channel, const void* info, size_t infoSize, const void* data, size_t size);
Status sendAudio(Session& s, uint8_t channel, const void* info, size_t infoSize, const void* data, size_t size);
// Joins the client's AV server (avServStart) on a channel; waits for its answer.
Status joinServer(Session& s, uint8_t channel, int timeoutMs);
// Receives one audio message (talk audio from the client).
Status recvAudio(Session& s, uint8_t channel, std::vector<uint8_t>& info, std::vector<uint8_t>& data, int timeoutMs);

}  // namespace av

}  // namespace omd::p2p
