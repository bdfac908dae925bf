/*
 * Implements the IOTC session calls and the AV channel calls on top of omd::p2p sessions. One
 * process-wide State, guarded by a single mutex, holds the session slots indexed by sid, the AV
 * channels indexed by avIndex and the AV start calls now waiting. A sid is reserved by
 * IOTC_Get_SessionID, turned into an open session by IOTC_Connect_ByUID_Parallel, and freed again
 * by a failed connect or IOTC_Session_Close. Blocking work (connecting, login, join, receiving)
 * runs with the mutex released, and the result is checked against the state again afterwards,
 * because the slot may have been closed or reinitialized in the meantime.
 */
#include "platform/p2p/AvApi.h"
#include "platform/p2p/IotcApi.h"

#include "platform/p2p/P2PConnect.h"

#include <algorithm>
#include <cstring>
#include <list>
#include <memory>
#include <mutex>
#include <vector>

using namespace omd::p2p;

namespace {

// Time-out in milliseconds for the whole lookup, TCP connect and handshake.
constexpr int kConnectMs = 15000;

// Free becomes Reserved through IOTC_Get_SessionID, then Connecting while a connect runs and Open
// on success; a failed, stopped or closed slot goes back to Free.
enum class Slot { Free, Reserved, Connecting, Open };

// session is set only while Open; connect holds the abort handle while Connecting so Stop, Close
// and DeInitialize can break the connect off; uid is kept for IOTC_Session_Check.
struct SessionSlot {
    Slot state = Slot::Free;
    std::shared_ptr<Session> session;
    std::shared_ptr<Abortable> connect;
    std::string uid;
};

// A waiting avClientStart2 / avServStart, released by avClientExit / avServExit.
struct Waiter {
    int sid;
    uint8_t channel;
    bool server;
    // Held shared so the session stays alive through the wait even if its slot is closed
    // meanwhile.
    std::shared_ptr<Session> session;
    // Passed to Session::take as its stop flag; exitWaiters and avDeInitialize set it under the
    // mutex and then call wakeWaiters so the blocked take notices it.
    std::atomic<bool> exit{false};
};

// Copied out by channelOf so a call can use the session pointer without holding the mutex; frames
// and audioFrames count the taken video and audio frames and give frameIndex.
struct AvChannel {
    bool used = false;
    int sid = -1;
    uint8_t channel = 0;
    bool server = false;
    std::shared_ptr<Session> session;
    uint32_t frames = 0;
    uint32_t audioFrames = 0;
};

// sessions is sized by IOTC_Initialize2 from maxSessions and channels by avInitialize; the two
// initialized flags are set and cleared independently.
struct State {
    std::mutex mutex;
    bool initialized = false;
    uint32_t maxSessions = 32;
    std::vector<SessionSlot> sessions;
    bool avInitialized = false;
    std::vector<AvChannel> channels;
    std::list<std::shared_ptr<Waiter>> waiters;
};

State& state() {
    // Never destroyed: a caller's thread still inside a call at exit finds it intact.
    static State* s = new State;
    return *s;
}

// Aborted maps to AV_ERR_CLIENT_EXIT here; startChannel maps it to AV_ERR_SERVER_EXIT itself on
// the server side.
int avCode(Status s) {
    switch (s) {
    case Status::Ok: return AV_ERR_OK;
    case Status::TimedOut: return AV_ERR_TIMEOUT;
    case Status::ClosedLocal: return AV_ERR_SESSION_CLOSED;
    case Status::ClosedRemote: return AV_ERR_REMOTE_CLOSED;
    case Status::Invalid: return AV_ERR_INVALID_ARG;
    case Status::Aborted: return AV_ERR_CLIENT_EXIT;
    }
    return AV_ERR_INVALID_ARG;
}

// Session of an open sid, or null with the error in code.
std::shared_ptr<Session> openSession(State& st, int sid, int& code) {
    // The caller holds st.mutex; only Open slots qualify, so a Reserved or Connecting sid gives
    // IOTC_ERR_INVALID_SID.
    if (!st.initialized) {
        code = IOTC_ERR_NOT_INITIALIZED;
        return nullptr;
    }
    if (sid < 0 || size_t(sid) >= st.sessions.size() || st.sessions[size_t(sid)].state != Slot::Open) {
        code = IOTC_ERR_INVALID_SID;
        return nullptr;
    }
    return st.sessions[size_t(sid)].session;
}

// Copies the channel entry (its session) for a call; false with the error in code.
bool channelOf(int avIndex, AvChannel& out, int& code) {
    State& st = state();
    std::lock_guard<std::mutex> lock(st.mutex);
    if (!st.avInitialized) {
        code = AV_ERR_NOT_INITIALIZED;
        return false;
    }
    if (avIndex < 0 || size_t(avIndex) >= st.channels.size() || !st.channels[size_t(avIndex)].used) {
        code = AV_ERR_INVALID_CHANNEL;
        return false;
    }
    // The copy shares the session pointer, so the session outlives a concurrent avClientStop or
    // IOTC_Session_Close during the call.
    out = st.channels[size_t(avIndex)];
    return true;
}

// The caller holds the mutex; the lowest free entry is taken, e.g. with entries 0 and 2 used and 1
// free the result is 1.
int allocChannel(State& st, int sid, uint8_t channel, bool server, std::shared_ptr<Session> session) {
    for (size_t i = 0; i < st.channels.size(); ++i) {
        if (!st.channels[i].used) {
            st.channels[i] = AvChannel{true, sid, channel, server, std::move(session), 0, 0};
            return int(i);
        }
    }
    return AV_ERR_EXCEED_MAX_CHANNEL;
}

// Clears every channel of the sid, so later calls with those avIndex values get
// AV_ERR_INVALID_CHANNEL; the session itself is not touched here.
void releaseChannels(State& st, int sid) {
    for (auto& c : st.channels)
        if (c.used && c.sid == sid) c = AvChannel{};
}

}  // namespace

extern "C" {

int IOTC_Get_Version(uint32_t* version) {
    // A null pointer gets IOTC_ERR_OK with nothing written.
    if (!version) return IOTC_ERR_OK;
    *version = 0x01000000u;
    return IOTC_ERR_OK;
}

int IOTC_Set_Max_Session_Number(uint32_t count) {
    State& st = state();
    std::lock_guard<std::mutex> lock(st.mutex);
    if (st.initialized) return IOTC_ERR_ALREADY_INITIALIZED;
    // Out-of-range counts are clamped, not refused: 0 becomes 1 and 1000 becomes 256.
    st.maxSessions = std::clamp<uint32_t>(count, 1, 256);
    return IOTC_ERR_OK;
}

int IOTC_Initialize2(uint16_t) {
    State& st = state();
    std::lock_guard<std::mutex> lock(st.mutex);
    if (st.initialized) return IOTC_ERR_ALREADY_INITIALIZED;
    st.sessions.assign(st.maxSessions, SessionSlot{});
    st.initialized = true;
    return IOTC_ERR_OK;
}

int IOTC_DeInitialize(void) {
    State& st = state();
    // Slots are moved out under the lock and their connects aborted and sessions closed after it;
    // a running connect then sees initialized false, treats the slot as no longer its own and
    // frees nothing.
    std::vector<SessionSlot> sessions;
    {
        std::lock_guard<std::mutex> lock(st.mutex);
        if (!st.initialized) return IOTC_ERR_NOT_INITIALIZED;
        st.initialized = false;
        sessions.swap(st.sessions);
        // Channels are emptied but avInitialized stays set, so AV calls then answer
        // AV_ERR_INVALID_CHANNEL.
        for (auto& c : st.channels) c = AvChannel{};
    }
    for (auto& s : sessions) {
        if (s.connect) s.connect->abort();
        if (s.session) s.session->close();
    }
    return IOTC_ERR_OK;
}

int IOTC_Get_SessionID(void) {
    State& st = state();
    std::lock_guard<std::mutex> lock(st.mutex);
    if (!st.initialized) return IOTC_ERR_NOT_INITIALIZED;
    for (size_t i = 0; i < st.sessions.size(); ++i) {
        if (st.sessions[i].state == Slot::Free) {
            st.sessions[i] = SessionSlot{Slot::Reserved, nullptr, nullptr, {}};
            return int(i);
        }
    }
    return IOTC_ERR_NO_FREE_SESSION;
}

int IOTC_Connect_ByUID_Parallel(const char* uid, int sid) {
    State& st = state();
    // This object both stops the connect and identifies it later: the slot counts as ours only
    // while it still holds the same pointer.
    auto abort = std::make_shared<Abortable>();
    {
        std::lock_guard<std::mutex> lock(st.mutex);
        if (!st.initialized) return IOTC_ERR_NOT_INITIALIZED;
        if (sid < 0 || size_t(sid) >= st.sessions.size() || st.sessions[size_t(sid)].state != Slot::Reserved)
            return IOTC_ERR_INVALID_SID;
        if (!uid || !validDeviceId(uid)) {
            // An invalid uid also releases the reservation.
            st.sessions[size_t(sid)] = SessionSlot{};
            return IOTC_ERR_INVALID_UID;
        }
        st.sessions[size_t(sid)] = SessionSlot{Slot::Connecting, nullptr, abort, uid};
    }
    // With no OMDESK_P2P_DIRECTORY the result is NoDirectory, i.e. IOTC_ERR_NO_RENDEZVOUS, without
    // any network traffic.
    const std::string directory = directoryFromEnvironment();
    std::shared_ptr<Session> session;
    ConnectResult r = directory.empty()
                          ? ConnectResult::NoDirectory
                          : connectDevice(directory, Family::Iotc, uid, "", false, kConnectMs, *abort, session, nullptr);
    std::lock_guard<std::mutex> lock(st.mutex);
    // ours is false when IOTC_DeInitialize swapped the slots away or the slot was replaced while
    // the lock was released.
    bool ours = st.initialized && size_t(sid) < st.sessions.size() && st.sessions[size_t(sid)].connect == abort;
    // A session that arrives after its connect was stopped, or for a slot that is no longer ours,
    // is closed and reported as IOTC_ERR_CONNECT_STOPPED.
    if (r == ConnectResult::Ok && (!ours || abort->aborted)) {
        session->close();
        r = ConnectResult::Aborted;
    }
    // The slot is freed on every outcome while it is ours; since a slot that is not ours forces
    // Aborted above, the Ok case always refills a slot that was ours.
    if (ours) st.sessions[size_t(sid)] = SessionSlot{};
    switch (r) {
    case ConnectResult::Ok:
        st.sessions[size_t(sid)] = SessionSlot{Slot::Open, session, nullptr, uid};
        return sid;
    case ConnectResult::NoDirectory:
    case ConnectResult::DirectoryFailed: return IOTC_ERR_NO_RENDEZVOUS;
    case ConnectResult::Offline: return IOTC_ERR_DEVICE_OFFLINE;
    case ConnectResult::Busy: return IOTC_ERR_NO_FREE_SESSION;
    case ConnectResult::Asleep: return IOTC_ERR_DEVICE_ASLEEP;
    case ConnectResult::BadKey:
    case ConnectResult::UnknownId: return IOTC_ERR_INVALID_UID;
    case ConnectResult::Aborted: return IOTC_ERR_CONNECT_STOPPED;
    case ConnectResult::TimedOut: return IOTC_ERR_TIMEOUT;
    }
    return IOTC_ERR_TIMEOUT;
}

int IOTC_Connect_Stop_BySID(int sid) {
    State& st = state();
    std::lock_guard<std::mutex> lock(st.mutex);
    if (!st.initialized) return IOTC_ERR_NOT_INITIALIZED;
    if (sid < 0 || size_t(sid) >= st.sessions.size()) return IOTC_ERR_INVALID_SID;
    SessionSlot& s = st.sessions[size_t(sid)];
    // A Connecting slot is only aborted here; the connect frees it on return. An Open or Free slot
    // is left alone and the call still answers IOTC_ERR_OK.
    if (s.state == Slot::Connecting && s.connect) s.connect->abort();
    else if (s.state == Slot::Reserved) s = SessionSlot{};
    return IOTC_ERR_OK;
}

int IOTC_Session_Check(int sid, IOTC_SessionInfo* info) {
    State& st = state();
    std::shared_ptr<Session> s;
    std::string uid;
    {
        std::lock_guard<std::mutex> lock(st.mutex);
        int code = 0;
        s = openSession(st, sid, code);
        if (!s) return code;
        // The uid is copied under the lock; the session is queried after it is released.
        uid = st.sessions[size_t(sid)].uid;
    }
    if (info) {
        std::memset(info, 0, sizeof *info);
        info->mode = s->mode();
        // After the memset, copying at most sizeof uid - 1 bytes keeps the terminator, so a uid
        // longer than 23 characters is cut; remoteAddress stays all zero.
        std::strncpy(info->uid, uid.c_str(), sizeof info->uid - 1);
    }
    // Ok means still alive; a local close reads as an invalid sid, any other reason as closed by
    // the remote.
    Status c = s->closeReason();
    if (c == Status::Ok) return IOTC_ERR_OK;
    return c == Status::ClosedLocal ? IOTC_ERR_INVALID_SID : IOTC_ERR_SESSION_CLOSED_BY_REMOTE;
}

int IOTC_Session_Close(int sid) {
    State& st = state();
    SessionSlot slot;
    {
        std::lock_guard<std::mutex> lock(st.mutex);
        if (!st.initialized) return IOTC_ERR_NOT_INITIALIZED;
        if (sid < 0 || size_t(sid) >= st.sessions.size() || st.sessions[size_t(sid)].state == Slot::Free)
            return IOTC_ERR_INVALID_SID;
        slot = st.sessions[size_t(sid)];
        if (slot.state == Slot::Connecting) {
            slot.connect->abort();  // the connect frees the slot when it returns
            return IOTC_ERR_OK;
        }
        // Slot and channels are released under the lock, while the possibly slow close runs after
        // it.
        st.sessions[size_t(sid)] = SessionSlot{};
        releaseChannels(st, sid);
    }
    if (slot.session) slot.session->close();
    return IOTC_ERR_OK;
}

// ---------------- AV ----------------

int avInitialize(int maxChannels) {
    State& st = state();
    std::lock_guard<std::mutex> lock(st.mutex);
    // A second call keeps the existing table and ignores maxChannels.
    if (st.avInitialized) return int(st.channels.size());
    // Zero or negative asks for the default 32; more than 1024 is capped at 1024.
    if (maxChannels <= 0) maxChannels = 32;
    st.channels.assign(size_t(std::min(maxChannels, 1024)), AvChannel{});
    st.avInitialized = true;
    return int(st.channels.size());
}

int avDeInitialize(void) {
    State& st = state();
    std::lock_guard<std::mutex> lock(st.mutex);
    st.avInitialized = false;
    st.channels.clear();
    // Every waiter is released, so each blocked avClientStart2 or avServStart returns its exit
    // code.
    for (auto& w : st.waiters) {
        w->exit = true;
        w->session->wakeWaiters();
    }
    return AV_ERR_OK;
}

// Shared body of avClientStart2 and avServStart: registers a Waiter under the lock, runs the login
// or join exchange with the lock released, then unregisters and allocates the channel.
static int startChannel(int sid, const char* account, const char* password, uint32_t timeoutSec,
                        uint32_t* serviceType, uint8_t channel, int* resend, bool server) {
    State& st = state();
    auto w = std::make_shared<Waiter>();
    {
        std::lock_guard<std::mutex> lock(st.mutex);
        if (!st.avInitialized) return AV_ERR_NOT_INITIALIZED;
        int code = 0;
        w->session = openSession(st, sid, code);
        // A sid that is not open is reported as AV_ERR_INVALID_ARG, not as the IOTC code.
        if (!w->session) return AV_ERR_INVALID_ARG;
        w->sid = sid;
        w->channel = channel;
        w->server = server;
        st.waiters.push_back(w);
    }
    Session& s = *w->session;
    int result = AV_ERR_OK;
    Message m;
    // Capping at 3600 s keeps the milliseconds within int (at most 3,600,000); 0 seconds gives a 0
    // ms take.
    const int timeoutMs = int(std::min<uint32_t>(timeoutSec, 3600) * 1000);
    if (!server) {
        std::string acc = account ? account : "", pwd = password ? password : "";
        if (acc.size() > 255 || pwd.size() > 255) {
            result = AV_ERR_INVALID_ARG;
        } else {
            // Login payload: one length byte, the account, one length byte, the password; "ab"/"x"
            // becomes 02 'a' 'b' 01 'x', the format av::acceptLogin parses.
            std::vector<uint8_t> login;
            login.push_back(uint8_t(acc.size()));
            login.insert(login.end(), acc.begin(), acc.end());
            login.push_back(uint8_t(pwd.size()));
            login.insert(login.end(), pwd.begin(), pwd.end());
            // Drops any earlier login reply still queued so it is not taken as the answer to this
            // login.
            s.discard(channel, KindAvLoginReply);
            Status sent = s.post(channel, KindAvLogin, 0, login.data(), login.size());
            Status got = sent == Status::Ok ? s.take(channel, KindAvLoginReply, m, timeoutMs, &w->exit) : sent;
            if (got != Status::Ok) {
                result = got == Status::Aborted ? AV_ERR_CLIENT_EXIT : avCode(got);
            } else if (m.bytes.size() < 9) {
                result = AV_ERR_LOGIN_REFUSED;
            } else {
                int32_t r = int32_t(uint32_t(m.bytes[0]) << 24 | uint32_t(m.bytes[1]) << 16 |
                                    uint32_t(m.bytes[2]) << 8 | m.bytes[3]);
                if (serviceType)
                    *serviceType = uint32_t(m.bytes[4]) << 24 | uint32_t(m.bytes[5]) << 16 |
                                   uint32_t(m.bytes[6]) << 8 | m.bytes[7];
                if (resend) *resend = m.bytes[8];
                // serviceType and resend are written even when the result refuses the login.
                result = r == 0 ? AV_ERR_OK : AV_ERR_LOGIN_REFUSED;
            }
        }
    } else {
        // Server side: waits for the device's join on the channel and answers it; account and
        // password are not used.
        Status got = s.take(channel, KindAvJoin, m, timeoutMs, &w->exit);
        if (got == Status::Ok) got = s.post(channel, KindAvJoinReply, 0, nullptr, 0);
        result = got == Status::Aborted ? AV_ERR_SERVER_EXIT : avCode(got);
    }
    std::lock_guard<std::mutex> lock(st.mutex);
    st.waiters.remove(w);
    if (result != AV_ERR_OK) return result;
    int code = 0;
    // The sid must still hold the very session the exchange used; a closed or reused sid gives
    // AV_ERR_SESSION_CLOSED and no channel is allocated.
    if (!st.avInitialized || openSession(st, sid, code) != w->session) return AV_ERR_SESSION_CLOSED;
    return allocChannel(st, sid, channel, server, w->session);
}

int avClientStart2(int sid, const char* account, const char* password, uint32_t timeoutSec, uint32_t* serviceType,
                   uint8_t channel, int* resend) {
    return startChannel(sid, account, password, timeoutSec, serviceType, channel, resend, false);
}

// Releases every waiter matching sid, channel and role; with no match the call still returns
// AV_ERR_OK.
static int exitWaiters(int sid, uint8_t channel, bool server) {
    State& st = state();
    std::lock_guard<std::mutex> lock(st.mutex);
    if (!st.avInitialized) return AV_ERR_NOT_INITIALIZED;
    for (auto& w : st.waiters) {
        if (w->sid == sid && w->channel == channel && w->server == server) {
            w->exit = true;
            w->session->wakeWaiters();
        }
    }
    return AV_ERR_OK;
}

int avClientExit(int sid, uint8_t channel) { return exitWaiters(sid, channel, false); }
int avServExit(int sid, uint8_t channel) { return exitWaiters(sid, channel, true); }

// The entry is freed under the lock and the stop message posted after it; an invalid or already
// free index is ignored silently.
static void stopChannel(int avIndex) {
    State& st = state();
    AvChannel c;
    {
        std::lock_guard<std::mutex> lock(st.mutex);
        if (!st.avInitialized || avIndex < 0 || size_t(avIndex) >= st.channels.size()) return;
        c = st.channels[size_t(avIndex)];
        st.channels[size_t(avIndex)] = AvChannel{};
    }
    if (c.used && c.session) c.session->post(c.channel, KindAvStop, 0, nullptr, 0);
}

void avClientStop(int avIndex) { stopChannel(avIndex); }
void avServStop(int avIndex) { stopChannel(avIndex); }

void avClientCleanBuf(int avIndex) {
    AvChannel c;
    int code = 0;
    if (!channelOf(avIndex, c, code)) return;
    // Both the video and the audio queue of the channel are emptied.
    c.session->discard(c.channel, KindAvVideo);
    c.session->discard(c.channel, KindAvAudio);
}

int avSendIOCtrl(int avIndex, uint32_t type, const char* data, int size) {
    AvChannel c;
    int code = 0;
    if (!channelOf(avIndex, c, code)) return code;
    // The type travels in the message's 16-bit aux field, so larger types are refused.
    if (type > 0xFFFF || size < 0 || (size > 0 && !data)) return AV_ERR_INVALID_ARG;
    return avCode(c.session->post(c.channel, KindAvIoCtrl, uint16_t(type), data, size_t(size)));
}

int avRecvIOCtrl(int avIndex, uint32_t* type, char* buffer, int maxSize, uint32_t timeoutMs) {
    AvChannel c;
    int code = 0;
    if (!channelOf(avIndex, c, code)) return code;
    if (!type || maxSize < 0 || (maxSize > 0 && !buffer)) return AV_ERR_INVALID_ARG;
    Message m;
    // The wait is capped at one hour.
    Status st = c.session->take(c.channel, KindAvIoCtrl, m, int(std::min<uint32_t>(timeoutMs, 3600000)));
    if (st != Status::Ok) return avCode(st);
    // The message has already been taken from the queue, so a too-small buffer loses it.
    if (m.bytes.size() > size_t(maxSize)) return AV_ERR_BUFFER_TOO_SMALL;
    *type = m.aux;
    if (!m.bytes.empty()) std::memcpy(buffer, m.bytes.data(), m.bytes.size());
    return int(m.bytes.size());
}

// Shared body of the video and audio receives: takes one queued message without waiting and splits
// it into its first aux bytes of frame information and the rest as frame data.
static int recvFrame(int avIndex, uint8_t kind, char* buffer, int bufferSize, int* actualSize, int* expectedSize,
                     char* info, int infoMax, int* infoSize, uint32_t* frameIndex) {
    AvChannel c;
    int code = 0;
    if (!channelOf(avIndex, c, code)) return code;
    if (bufferSize < 0 || (bufferSize > 0 && !buffer) || infoMax < 0 || (infoMax > 0 && !info))
        return AV_ERR_INVALID_ARG;
    Message m;
    // A time-out of 0 gives TimedOut when nothing is queued, reported as AV_ERR_DATA_NOREADY.
    Status st = c.session->take(c.channel, kind, m, 0);
    if (st == Status::TimedOut) return AV_ERR_DATA_NOREADY;
    if (st != Status::Ok) return avCode(st);
    // aux is bounded by the message size: a 10-byte message with aux 4 gives 4 info and 6 data
    // bytes, with aux 16 it gives 10 info and 0 data bytes.
    const size_t infoLen = std::min<size_t>(m.aux, m.bytes.size());
    const size_t dataLen = m.bytes.size() - infoLen;
    uint32_t index;
    {
        State& s = state();
        std::lock_guard<std::mutex> lock(s.mutex);
        index = 0;
        // The channel is looked up again because it may have been stopped since channelOf; then
        // the index is 0. A taken frame advances the counter even if it is then too large for the
        // buffer.
        if (size_t(avIndex) < s.channels.size() && s.channels[size_t(avIndex)].used) {
            AvChannel& ch = s.channels[size_t(avIndex)];
            index = kind == KindAvVideo ? ch.frames++ : ch.audioFrames++;
        }
    }
    if (frameIndex) *frameIndex = index;
    if (expectedSize) *expectedSize = int(dataLen);
    // Information longer than infoMax is cut silently and infoSize reports the copied length.
    const size_t copyInfo = std::min(infoLen, size_t(infoMax));
    if (copyInfo) std::memcpy(info, m.bytes.data(), copyInfo);
    if (infoSize) *infoSize = int(copyInfo);
    // A frame too large for the buffer is dropped; expectedSize still tells the size it needed and
    // actualSize is 0.
    if (dataLen > size_t(bufferSize)) {
        if (actualSize) *actualSize = 0;
        return AV_ERR_BUFFER_TOO_SMALL;
    }
    if (dataLen) std::memcpy(buffer, m.bytes.data() + infoLen, dataLen);
    if (actualSize) *actualSize = int(dataLen);
    return int(dataLen);
}

int avRecvFrameData2(int avIndex, char* buffer, int bufferSize, int* actualSize, int* expectedSize, char* info,
                     int infoMax, int* infoSize, uint32_t* frameIndex) {
    return recvFrame(avIndex, KindAvVideo, buffer, bufferSize, actualSize, expectedSize, info, infoMax, infoSize,
                     frameIndex);
}

int avRecvAudioData(int avIndex, char* buffer, int bufferSize, char* info, int infoMax, uint32_t* frameIndex) {
    // The information length is only needed by recvFrame and is discarded here.
    int infoSize = 0;
    return recvFrame(avIndex, KindAvAudio, buffer, bufferSize, nullptr, nullptr, info, infoMax, &infoSize,
                     frameIndex);
}

// The service type argument is not used.
int avServStart(int sid, const char* account, const char* password, uint32_t timeoutSec, uint32_t,
                uint8_t channel) {
    return startChannel(sid, account, password, timeoutSec, nullptr, channel, nullptr, true);
}

int avSendAudioData(int avIndex, const char* data, int size, const void* info, int infoSize) {
    AvChannel c;
    int code = 0;
    if (!channelOf(avIndex, c, code)) return code;
    // The information length travels in the 16-bit aux field, hence the 0xFFFF limit.
    if (size < 0 || (size > 0 && !data) || infoSize < 0 || infoSize > 0xFFFF || (infoSize > 0 && !info))
        return AV_ERR_INVALID_ARG;
    // Information and data go out as one message with aux as the information length, which is
    // where recvFrame and av::recvAudio split it.
    return avCode(c.session->post(c.channel, KindAvAudio, uint16_t(infoSize), info, size_t(infoSize), data,
                                  size_t(size)));
}

}  // extern "C"
