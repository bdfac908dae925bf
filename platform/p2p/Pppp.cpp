/*
 * Implements the PPPP client calls on top of this system's P2P connect layer, keeping one
 * process-wide table of sessions indexed by handle. PPPP_Initialize sizes the table. A connect
 * reserves a free slot under the mutex, runs the blocking connectDevice with the lock released,
 * and then either fills the slot or maps the failure to a PPPP_ERR_* code. Reads, writes and
 * checks look up the handle with sessionOf and then use their own shared_ptr to the session
 * without holding the lock. A close or de-initialize on another thread therefore only empties the
 * slot and closes the session under them. Connects in flight are listed so that PPPP_Connect_Break
 * and PPPP_DeInitialize can abort them.
 */
#include "platform/p2p/PpppApi.h"

#include "platform/p2p/P2PConnect.h"

#include <algorithm>
#include <ctime>
#include <cstring>
#include <list>
#include <memory>
#include <mutex>
#include <vector>

using namespace omd::p2p;

namespace {

// Time-out passed to connectDevice for a plain connect, 15 s; a wake-up connect gets
// kWakeConnectMs, 30 s.
constexpr int kConnectMs = 15000;
constexpr int kWakeConnectMs = 30000;

// One connect in flight: the device id that PPPP_Connect_Break compares against, and the Abortable
// handed to connectDevice, which that call and PPPP_DeInitialize trigger.
struct PendingConnect {
    std::string id;
    Abortable abort;
};

// All library state, guarded by mutex. The sessions, reserved and closed vectors have one entry
// per handle; PPPP_Initialize sizes them together and PPPP_DeInitialize clears them together.
struct State {
    std::mutex mutex;
    bool initialized = false;
    std::vector<std::shared_ptr<Session>> sessions;  // index = handle; null = free
    // Set from slot choice until the connect finishes, so a second concurrent connect cannot pick
    // the same still-empty slot.
    std::vector<bool> reserved;                      // a connect is filling the slot
    // Force-closed handles answer "closed" (not "invalid") until a new connect reuses them, so
    // that readers which arrive after the close still see why their session ended.
    std::vector<bool> closed;
    std::list<std::shared_ptr<PendingConnect>> connects;
    // Connect timings per handle. There are 256 entries, the cap PPPP_Initialize puts on
    // maxSessions, so every handle below the table size indexes it.
    ConnectTimes times[256];
};

State& state() {
    // Never destroyed: a caller's thread still inside a call at exit finds it intact.
    static State* s = new State;
    return *s;
}

// The session of a handle; null with the error in code.
std::shared_ptr<Session> sessionOf(int handle, int& code) {
    State& st = state();
    std::lock_guard<std::mutex> lock(st.mutex);
    // Start from the invalid-handle code so every null return carries an error; callers read code
    // only when the result is null. Example: after PPPP_ForceClose(3), handle 3 yields null with
    // PPPP_ERR_SESSION_CLOSED_CALLED, while a never-used handle 3 yields
    // PPPP_ERR_INVALID_SESSION_HANDLE.
    code = PPPP_ERR_INVALID_SESSION_HANDLE;
    if (!st.initialized) code = PPPP_ERR_NOT_INITIALIZED;
    if (!st.initialized || handle < 0 || size_t(handle) >= st.sessions.size()) return nullptr;
    if (!st.sessions[size_t(handle)] && st.closed[size_t(handle)]) code = PPPP_ERR_SESSION_CLOSED_CALLED;
    return st.sessions[size_t(handle)];
}

// Maps a session's Status to the code a call returns; any Status not listed reports a remote
// close.
int closedCode(Status s) {
    switch (s) {
    case Status::ClosedLocal: return PPPP_ERR_SESSION_CLOSED_CALLED;
    case Status::ClosedRemote: return PPPP_ERR_SESSION_CLOSED_REMOTE;
    case Status::TimedOut: return PPPP_ERR_TIME_OUT;
    case Status::Invalid: return PPPP_ERR_INVALID_PARAMETER;
    default: return PPPP_ERR_SESSION_CLOSED_REMOTE;
    }
}

// A server string that parseHostPort accepts is used verbatim; anything else, including null or
// empty, falls back to directoryFromEnvironment(), and callers turn an empty result into
// PPPP_ERR_NO_RENDEZVOUS.
std::string rendezvousFor(const char* serverString) {
    std::string host;
    uint16_t port = 0;
    std::string s = serverString ? serverString : "";
    if (parseHostPort(s, host, port)) return s;
    return directoryFromEnvironment();
}

// Shared by both connect calls. Under the lock it reserves a slot and lists the pending connect.
// connectDevice then runs unlocked so that other calls, PPPP_Connect_Break included, can proceed.
// The lock is retaken to unlist the connect, drop the reservation and store the session. The
// result is the slot as the handle, or a negative code.
int connect(const char* deviceId, const char* serverString, const char* key, bool wakeup) {
    State& st = state();
    if (!deviceId || !validDeviceId(deviceId)) return PPPP_ERR_INVALID_ID;
    const std::string directory = rendezvousFor(serverString);
    if (directory.empty()) return PPPP_ERR_NO_RENDEZVOUS;
    auto pending = std::make_shared<PendingConnect>();
    pending->id = deviceId;
    int slot = -1;
    {
        std::lock_guard<std::mutex> lock(st.mutex);
        if (!st.initialized) return PPPP_ERR_NOT_INITIALIZED;
        // Never-used or long-free slots first, then the ones of force-closed sessions.
        for (int pass = 0; pass < 2 && slot < 0; ++pass) {
            for (size_t i = 0; i < st.sessions.size(); ++i) {
                if (!st.sessions[i] && !st.reserved[i] && (pass == 1 || !st.closed[i])) {
                    slot = int(i);
                    break;
                }
            }
        }
        if (slot < 0) return PPPP_ERR_MAX_SESSION;
        st.reserved[size_t(slot)] = true;
        st.connects.push_back(pending);
    }
    std::shared_ptr<Session> session;
    ConnectTimes times;
    ConnectResult r = connectDevice(directory, Family::Pppp, deviceId, key ? key : "", wakeup,
                                    wakeup ? kWakeConnectMs : kConnectMs, pending->abort, session, &times);
    std::lock_guard<std::mutex> lock(st.mutex);
    st.connects.remove(pending);
    // During the unlocked connect the library may have been de-initialized, which clears reserved,
    // so usable guards every index into the table below.
    bool usable = st.initialized && size_t(slot) < st.reserved.size();
    if (usable) st.reserved[size_t(slot)] = false;
    // A session that connected but whose table vanished, or whose connect was broken meanwhile, is
    // closed here instead of being stored. It then reports as a user break, or as DirectoryFailed,
    // which below becomes PPPP_ERR_NOT_INITIALIZED.
    if (r == ConnectResult::Ok && (!usable || pending->abort.aborted)) {
        session->close();
        r = usable ? ConnectResult::Aborted : ConnectResult::DirectoryFailed;
    }
    switch (r) {
    case ConnectResult::Ok:
        st.sessions[size_t(slot)] = session;
        st.closed[size_t(slot)] = false;
        st.times[slot] = times;
        return slot;
    case ConnectResult::NoDirectory: return PPPP_ERR_NO_RENDEZVOUS;
    // A directory failure reports not-initialized when the library was de-initialized during the
    // connect.
    case ConnectResult::DirectoryFailed: return usable ? PPPP_ERR_NO_RENDEZVOUS : PPPP_ERR_NOT_INITIALIZED;
    case ConnectResult::Offline: return PPPP_ERR_DEVICE_NOT_ONLINE;
    case ConnectResult::Busy: return PPPP_ERR_MAX_SESSION;
    case ConnectResult::Asleep: return PPPP_ERR_DEVICE_ASLEEP;
    case ConnectResult::BadKey: return PPPP_ERR_INVALID_KEY;
    case ConnectResult::UnknownId: return PPPP_ERR_INVALID_ID;
    case ConnectResult::Aborted: return PPPP_ERR_USER_CONNECT_BREAK;
    case ConnectResult::TimedOut: return PPPP_ERR_TIME_OUT;
    }
    // Any ConnectResult value not handled above reports a time-out.
    return PPPP_ERR_TIME_OUT;
}

}  // namespace

extern "C" {

// Both arguments are ignored; always returns OK.
int PPPP_Config_Debug(int, int) { return PPPP_ERR_OK; }

// initString is ignored. Example: maxSessions 0 gives 32 slots and 1000 gives 256, matching the
// size of times. Only the first call succeeds until PPPP_DeInitialize.
int PPPP_Initialize(const char*, int maxSessions) {
    State& st = state();
    std::lock_guard<std::mutex> lock(st.mutex);
    if (st.initialized) return PPPP_ERR_ALREADY_INITIALIZED;
    if (maxSessions <= 0) maxSessions = 32;
    maxSessions = std::min(maxSessions, 256);
    st.sessions.assign(size_t(maxSessions), nullptr);
    st.reserved.assign(size_t(maxSessions), false);
    st.closed.assign(size_t(maxSessions), false);
    st.initialized = true;
    return PPPP_ERR_OK;
}

// Marks the library uninitialized, takes the sessions out and aborts listed connects under the
// lock, then closes the sessions with the mutex released. A connect still running sees initialized
// false and closes its own new session.
int PPPP_DeInitialize(void) {
    State& st = state();
    std::vector<std::shared_ptr<Session>> sessions;
    {
        std::lock_guard<std::mutex> lock(st.mutex);
        if (!st.initialized) return PPPP_ERR_NOT_INITIALIZED;
        st.initialized = false;
        sessions.swap(st.sessions);
        st.reserved.clear();
        st.closed.clear();
        for (auto& c : st.connects) c->abort.abort();
    }
    for (auto& s : sessions)
        if (s) s->close();
    return PPPP_ERR_OK;
}

uint32_t PPPP_GetAPIVersion(void) { return 0x01000000u; }  // 1.0.0.0

int PPPP_Connect(const char* deviceId, uint8_t, uint16_t, const char* serverString, const char* key) {
    return connect(deviceId, serverString, key, false);
}

int PPPP_WakeUp_And_Connect(const char* deviceId, uint8_t, uint16_t, const char* serverString, const char* key) {
    return connect(deviceId, serverString, key, true);
}

// Aborts every listed connect for that id and returns OK even when none matched; a connect started
// after this call is not affected.
int PPPP_Connect_Break(const char* deviceId) {
    if (!deviceId) return PPPP_ERR_INVALID_ID;
    State& st = state();
    std::lock_guard<std::mutex> lock(st.mutex);
    if (!st.initialized) return PPPP_ERR_NOT_INITIALIZED;
    for (auto& c : st.connects)
        if (c->id == deviceId) c->abort.abort();
    return PPPP_ERR_OK;
}

// socket is always -1 and remoteAddress and side stay zero from the memset. Returns OK while
// closeReason is Ok, so a session closed by the device still answers its close code until its
// handle is closed.
int PPPP_Check(int session, PPPP_SessionInfo* info) {
    int code = 0;
    auto s = sessionOf(session, code);
    if (!s) return code;
    if (info) {
        std::memset(info, 0, sizeof *info);
        info->socket = -1;
        // Copying at most size-1 bytes into the zeroed struct keeps the id terminated, so longer
        // ids are cut to 23 characters.
        std::strncpy(info->deviceId, s->peerId().c_str(), sizeof info->deviceId - 1);
        info->mode = s->mode();
        State& st = state();
        // times is written by connect under the mutex, so it is read under it too.
        std::lock_guard<std::mutex> lock(st.mutex);
        info->lookupTimeMs = st.times[session].lookupMs;
        info->handshakeTimeMs = st.times[session].handshakeMs;
        info->connectTimeMs = st.times[session].totalMs;
    }
    Status c = s->closeReason();
    return c == Status::Ok ? PPPP_ERR_OK : closedCode(c);
}

int PPPP_Read(int session, uint8_t channel, char* buffer, int* size, int timeoutMs) {
    // A zero *size with a null buffer is allowed; channels run 0..PPPP_MAX_CHANNEL-1.
    if (!size || *size < 0 || (*size > 0 && !buffer) || channel >= PPPP_MAX_CHANNEL) return PPPP_ERR_INVALID_PARAMETER;
    int code = 0;
    auto s = sessionOf(session, code);
    if (!s) {
        *size = 0;
        return code;
    }
    // n goes in as the requested count and comes back as the bytes read, which on a time-out is
    // the partial count.
    size_t n = size_t(*size);
    Status st = s->read(channel, buffer, n, timeoutMs);
    *size = int(n);
    return st == Status::Ok ? PPPP_ERR_OK : closedCode(st);
}

int PPPP_Read_Message(int session, uint8_t channel, char* buffer, int* size, int headerSize, int lengthOffset,
                      int timeoutMs) {
    // The length word must lie inside the header, and the header must fit the buffer. Example:
    // headerSize 8 with lengthOffset 4 passes, while lengthOffset 5 fails because 5+4 > 8.
    if (!size || *size <= 0 || !buffer || channel >= PPPP_MAX_CHANNEL || headerSize <= 0 || lengthOffset < 0 ||
        lengthOffset + 4 > headerSize || headerSize > *size)
        return PPPP_ERR_INVALID_PARAMETER;
    int code = 0;
    auto s = sessionOf(session, code);
    if (!s) {
        *size = 0;
        return code;
    }
    size_t n = size_t(*size);
    Status st = s->readRecord(channel, buffer, n, size_t(headerSize), size_t(lengthOffset), timeoutMs);
    *size = int(std::min<size_t>(n, size_t(INT32_MAX)));
    return st == Status::Ok ? PPPP_ERR_OK : closedCode(st);
}

int PPPP_Write(int session, uint8_t channel, const char* buffer, int size) {
    // On success the call returns size rather than PPPP_ERR_OK.
    if (size < 0 || (size > 0 && !buffer) || channel >= PPPP_MAX_CHANNEL) return PPPP_ERR_INVALID_PARAMETER;
    int code = 0;
    auto s = sessionOf(session, code);
    if (!s) return code;
    Status st = s->write(channel, buffer, size_t(size));
    return st == Status::Ok ? size : closedCode(st);
}

int PPPP_Check_Buffer(int session, uint8_t channel, uint32_t* writeSize, uint32_t* readSize) {
    if (channel >= PPPP_MAX_CHANNEL) return PPPP_ERR_INVALID_PARAMETER;
    int code = 0;
    auto s = sessionOf(session, code);
    if (!s) return code;
    // The counts are narrowed to 32 bits.
    if (writeSize) *writeSize = uint32_t(s->unsent(channel));
    if (readSize) *readSize = uint32_t(s->unread(channel));
    Status c = s->closeReason();
    return c == Status::Ok ? PPPP_ERR_OK : closedCode(c);
}

// Empties the slot and marks it closed under the lock, so later lookups of the handle report
// PPPP_ERR_SESSION_CLOSED_CALLED; the close itself runs outside the lock.
int PPPP_ForceClose(int session) {
    State& st = state();
    std::shared_ptr<Session> s;
    {
        std::lock_guard<std::mutex> lock(st.mutex);
        if (!st.initialized) return PPPP_ERR_NOT_INITIALIZED;
        if (session < 0 || size_t(session) >= st.sessions.size() || !st.sessions[size_t(session)])
            return PPPP_ERR_INVALID_SESSION_HANDLE;
        s = std::move(st.sessions[size_t(session)]);
        st.sessions[size_t(session)] = nullptr;
        st.closed[size_t(session)] = true;
    }
    s->close();  // blocked readers hold their own reference and return now
    return PPPP_ERR_OK;
}

// Uses the same table handling as PPPP_ForceClose, but closeGracefully gives queued data up to
// 2000 ms. During that wait the handle already answers closed, and its slot cannot yet be reused
// ahead of free ones.
int PPPP_Close(int session) {
    State& st = state();
    std::shared_ptr<Session> s;
    {
        std::lock_guard<std::mutex> lock(st.mutex);
        if (!st.initialized) return PPPP_ERR_NOT_INITIALIZED;
        if (session < 0 || size_t(session) >= st.sessions.size() || !st.sessions[size_t(session)])
            return PPPP_ERR_INVALID_SESSION_HANDLE;
        s = std::move(st.sessions[size_t(session)]);
        st.sessions[size_t(session)] = nullptr;
        st.closed[size_t(session)] = true;
    }
    s->closeGracefully(2000);
    return PPPP_ERR_OK;
}

// Initialization is checked once, up front; the lookup then runs unlocked. A seconds value of 0 is
// treated as 1 s. Online returns 1 with the current time, offline returns 0 with *result set to 0,
// and any other lookup result besides a time-out reports no rendezvous.
int PPPP_Check_DevOnline(const char* deviceId, const char* serverString, int seconds, int* result) {
    if (!deviceId || !validDeviceId(deviceId)) return PPPP_ERR_INVALID_ID;
    if (!result || seconds < 0) return PPPP_ERR_INVALID_PARAMETER;
    {
        State& st = state();
        std::lock_guard<std::mutex> lock(st.mutex);
        if (!st.initialized) return PPPP_ERR_NOT_INITIALIZED;
    }
    const std::string directory = rendezvousFor(serverString);
    if (directory.empty()) return PPPP_ERR_NO_RENDEZVOUS;
    std::string host;
    uint16_t port = 0;
    ConnectResult r = lookupDevice(directory, Family::Pppp, deviceId, std::max(1, seconds) * 1000, nullptr, host, port);
    switch (r) {
    case ConnectResult::Ok: *result = int(std::time(nullptr)); return 1;
    case ConnectResult::Offline: *result = 0; return 0;
    case ConnectResult::TimedOut: return PPPP_ERR_TIME_OUT;
    default: return PPPP_ERR_NO_RENDEZVOUS;
    }
}

}  // extern "C"
