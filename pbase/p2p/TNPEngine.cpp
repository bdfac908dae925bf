/*
 * Implements the engine's library-specific steps over the PPPP library for TNP cameras.
 * doConnectCamera opens a session while coordinating with doDisconnectCamera through the camera's
 * lock, its state and the connectInLibrary flag, then starts one receive thread per channel. Each
 * thread reads whole messages, checks the 8-byte TNP header and hands the body to the command,
 * audio or video intake. Commands go out through sendAndStore: it numbers each command, keeps a
 * reference in pendingCommands until the reply with that number arrives, and signs each one with a
 * fresh nonce when the camera has a password. Video frames pass through a per-camera reorder queue
 * keyed on 16-bit sequence numbers before the base intake, and talk frames are written on channel
 * 1.
 */
#include "pbase/p2p/TNPEngine.h"

#include "platform/p2p/PpppApi.h"

#include "pbase/P2PCommand.h"
#include "pbase/P2PTalkFrame.h"
#include "pbase/PBCamera.h"
#include "pbase/PBLog.h"
#include "pbase/PBMemory.h"
#include "pbase/PBThread.h"
#include "pbase/PBase.h"
#include "pbase/p2p/CameraAuth.h"
#include "pbase/p2p/TNPByteOrder.h"
#include "pbase/video/PBVideoFrame.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <vector>

namespace pbase {

namespace {

constexpr int kHeaderSize = 8;
// The command header follows the 8-byte TNP header, so extra header and payload start at byte 48
// of a message.
constexpr int kCommandHeaderSize = 40;  // after the TNP header
constexpr int kAuthInfoSize = 32;
constexpr int kFrameInfoSize = 24;
constexpr uint8_t kIoTypeTalk = 2;
constexpr uint8_t kIoTypeCommand = 3;

constexpr int kErrMalformed = -3040;
constexpr int kErrAuthRefused = -3030;
constexpr int kErrCommandFailed = -3031;
constexpr int kErrNoticeOther = -3100;
constexpr int kErrNoticeOne = -3101;

constexpr int kCmdHello = 0xFF00;
constexpr int kReplyHello = 0xFF01;
constexpr int kReplyIgnored = 0xFFFF;
constexpr int kCmdLiveVideo = 0x2345;
constexpr int kCmdPlayback = 0x2346;
constexpr int kReplyRecordList = 0x2348;
constexpr int kNotice = 0x2349;

TNPCamera* tnpCamera(PBCamera* camera) { return dynamic_cast<TNPCamera*>(camera); }

// 16-bit serial distance from `from` to `to` (1 = the next number, >= 0x8000 = not after).
uint16_t serialAhead(uint16_t from, uint16_t to) { return static_cast<uint16_t>(to - from); }
// Serial comparison modulo 65536. With last 0xFFF0, seq 0x0005 gives a distance of 0x15, so it is
// after. With last 5, seq 3 gives a distance of 0xFFFE, so it is not after. An equal number is
// never after.
bool isAfter(uint16_t last, uint16_t seq) {
    const uint16_t d = serialAhead(last, seq);
    return d != 0 && d < 0x8000;
}

}  // namespace

// One receive thread's parameters. It is held through a shared_ptr that the thread function
// captures, so it lives as long as that function.
struct TNPEngine::ReceiveContext {
    TNPEngine* engine = nullptr;
    TNPCamera* camera = nullptr;
    int channel = 0;
    int session = -1;
    std::atomic<PBThreadWindows*> self{nullptr};
};

TNPEngine::TNPEngine(P2PEngineHandler* handler) : P2PEngine(handler) {}

TNPEngine::~TNPEngine() {
    // The set is copied under the lock because doDisconnectCamera erases from it while taking the
    // same non-recursive mutex. Iterating the live set directly would deadlock and invalidate the
    // iterator.
    std::set<TNPCamera*> cameras;
    {
        std::lock_guard<std::mutex> guard(m_liveLock);
        cameras = m_liveCameras;
    }
    for (TNPCamera* camera : cameras) doDisconnectCamera(camera);
    stopEngine();
}

int TNPEngine::startEngine() {
    if (isStarted()) {
        PB_LOG(1, 2, "TNP already inited ,Don't need to init!");
        return 0;
    }
    PPPP_Config_Debug(0, 11679);
    const int r = PPPP_Initialize(nullptr, 32);
    const unsigned version = PPPP_GetAPIVersion();
    PB_LOG(2, 2, "PPPP_Initialize return:%d, API version:0x%08x", r, version);
    // The engine is marked started and 0 is returned whatever PPPP_Initialize returned. Its result
    // only reaches the log.
    setStarted(true);
    return 0;
}

void TNPEngine::stopEngine() {
    if (!isStarted()) return;
    PPPP_DeInitialize();
    setStarted(false);
}

bool TNPEngine::checkSession(PBCamera* camera) {
    TNPCamera* tnp = tnpCamera(camera);
    if (!tnp) return false;
    const int handle = tnp->sessionHandle.load();
    // A negative stored handle marks "no session" (reset, or -100 after a failed check), so the
    // library is asked only about a real handle.
    return handle >= 0 && PPPP_Check(handle, nullptr) >= 0;
}

int TNPEngine::checkDeviceOnline(PBCamera* camera, int seconds, void* result) {
    TNPCamera* tnp = tnpCamera(camera);
    if (!tnp) return PB_ERR_BAD_ARGUMENT;
    std::string server;
    {
        // The server string is copied under the record lock so the library call below runs without
        // holding it.
        PBLockGuard guard(tnp->recordLock);
        server = tnp->serverString;
    }
    return PPPP_Check_DevOnline(tnp->cameraID.c_str(), server.c_str(), seconds, static_cast<int*>(result));
}

int TNPEngine::stopVideo(PBCamera* camera) {
    const int r = P2PEngine::stopVideo(camera);
    // Frames still waiting in the reorder queue belong to the stopped video, so they are deleted
    // rather than delivered to a later start.
    if (camera) camera->clearReorderQueue();
    return r;
}

void TNPEngine::convertPayloadByteOrder(P2PCommand* command, bool toHost) {
    if (!command || !command->data() || command->size() <= 0) return;
    convertTNPPayloadByteOrder(command->type(), command->data(), command->size(), toHost);
}

void TNPEngine::afterConnect(PBCamera* camera) {
    bool ready;
    {
        PBLockGuard guard(camera->recordLock);
        // The 7-character prefix is generated once per session. sendTNPCommand appends an
        // 8-character suffix to it for every command.
        camera->noncePrefix = randomText(7);
        ready = !camera->noncePrefix.empty() || camera->password.empty();
    }
    if (!ready) {
        // Commands of a camera with a password cannot be sent without nonces: the session fails.
        PB_LOG(3, 2, "cameraID:%s no nonce: the random generator failed", camera->cameraID.c_str());
        onP2PError(camera, PB_ERR_NO_RANDOM);
        return;
    }
    // The hello's reply (kReplyHello) is consumed in processCommandData and never reaches the
    // handler.
    sendSimpleCommand(camera, kCmdHello, nullptr, 0);
}

int TNPEngine::receiveBufferSize(int channel) {
    // The largest body each channel accepts, in bytes. The receive thread's buffer is sized from
    // it.
    switch (channel) {
        case 0: return 102400;
        case 1: return 10240;
        case 2:
        case 4: return 1048576;
        default: return 307200;
    }
}

// ---- connect and disconnect ----

int TNPEngine::doConnectCamera(PBCamera* camera) {
    TNPCamera* tnp = tnpCamera(camera);
    if (!tnp) return PB_ERR_BAD_ARGUMENT;
    // The state must be stored before the lock below: a disconnect that arrives in between changes
    // it, and then the library is not called.
    onCameraState(camera, 30);
    std::string server, key;
    {
        PBLockGuard guard(tnp->recordLock);
        server = tnp->serverString;
        key = tnp->connectKey.empty() ? defaultConnectKey() : tnp->connectKey;
    }
    const bool wake = tnp->wakeup.load() != 0;
    // A disconnect since "connecting" was reported: the library is not asked at all. One from
    // now on breaks the call (see doDisconnectCamera).
    tnp->lock();
    // Checked and flagged under the camera's lock, which doDisconnectCamera also takes, so a
    // disconnect either sees connectInLibrary set and keeps breaking, or has already changed the
    // state.
    const bool wanted = tnp->state.load() == 30;
    if (wanted) {
        std::lock_guard<std::mutex> guard(tnp->connectMutex);
        tnp->connectInLibrary = true;
    }
    tnp->unlock();
    int handle = PPPP_ERR_USER_CONNECT_BREAK;
    if (wanted) {
        handle = wake ? PPPP_WakeUp_And_Connect(tnp->cameraID.c_str(), 0x49, 0, server.c_str(), key.c_str())
                      : PPPP_Connect(tnp->cameraID.c_str(), 0x49, 0, server.c_str(), key.c_str());
        std::lock_guard<std::mutex> guard(tnp->connectMutex);
        tnp->connectInLibrary = false;
        // Clearing the flag and notifying under connectMutex wakes a disconnect that is waiting in
        // its break loop.
        tnp->connectReturned.notify_all();
    }
    int r = handle;
    if (handle >= 0) {
        tnp->lock();
        if (tnp->state.load() != 30) {
            // A disconnect came while the library was connecting: the session is not wanted.
            tnp->unlock();
            PPPP_ForceClose(handle);
            r = PPPP_ERR_USER_CONNECT_BREAK;
        } else {
            // The handle is published under the lock so a disconnect from now on closes it and
            // gives the connection unit back.
            tnp->sessionHandle = handle;
            tnp->unlock();
            PPPP_SessionInfo info;
            std::memset(&info, 0, sizeof info);
            r = PPPP_Check(handle, &info);
            if (r >= 0) {
                const uint8_t kind = reinterpret_cast<const uint8_t*>(&info)[89];
                // Byte 89 of the session information is mapped 1 to mode 1, 2 to mode 3, and
                // anything else to 0.
                tnp->mode = kind == 1 ? 1 : kind == 2 ? 3 : 0;
                int32_t times[3];
                std::memcpy(times, reinterpret_cast<const uint8_t*>(&info) + 52, sizeof times);
                PB_LOG(2, 2, "cameraID:%s connected, session:%d, mode:%d, times:%d/%d/%d", tnp->cameraID.c_str(),
                       handle, tnp->mode.load(), times[0], times[1], times[2]);
            } else {
                // Closed here without giving back the attempt's unit: the caller does that once.
                tnp->lock();
                // Closed only when the handle is still this one. A disconnect in between has
                // already closed it and reset the record.
                if (tnp->sessionHandle.load() == handle) {
                    tnp->sessionHandle = -100;
                    PPPP_ForceClose(handle);
                }
                tnp->unlock();
            }
        }
    }
    if (r >= 0) {
        // The receive threads must exist before the states are reported, since commands sent on
        // the connected state need their replies read.
        startReceiveDataThreads(tnp, handle);
        onCameraState(camera, 50);
        onCameraState(camera, 80);
        return r;
    }
    PB_LOG(2, 2, "cameraID:%s connect failed:%d", tnp->cameraID.c_str(), r);
    onCameraState(camera, 35);
    // Clears the record, stops any threads and breaks any pending library connect, so a failed
    // attempt leaves no session behind.
    doDisconnectCamera(camera);
    return r;
}

int TNPEngine::doDisconnectCamera(PBCamera* camera) {
    TNPCamera* tnp = tnpCamera(camera);
    if (!tnp) return 0;
    std::vector<PBThreadWindows*> threads;
    tnp->lock();
    for (auto& entry : tnp->receiveThreads) {
        if (!entry.second) continue;
        // Threads are only asked to stop under the lock. They are waited for further down, once
        // the lock is released.
        entry.second->stop(0);
        threads.push_back(entry.second);
    }
    tnp->receiveThreads.clear();
    const int handle = tnp->sessionHandle.load();
    bool breakConnect = false;
    if (handle >= 0) {
        PPPP_ForceClose(handle);
        // The connection unit is given back only for an open session. A connect still under way is
        // broken instead and leaves its unit to the caller.
        releaseConnection();
    } else if (tnp->state.load() == 30) {
        PPPP_Connect_Break(tnp->cameraID.c_str());
        breakConnect = true;
    }
    tnp->reset();
    tnp->unlock();
    if (breakConnect) {
        // The library breaks only the connects it has taken note of: one that has just been
        // called may not be yet. Broken again until it has returned (at once once noted).
        std::unique_lock<std::mutex> guard(tnp->connectMutex);
        while (tnp->connectInLibrary) {
            guard.unlock();
            PPPP_Connect_Break(tnp->cameraID.c_str());
            guard.lock();
            tnp->connectReturned.wait_for(guard, std::chrono::milliseconds(5),
                                          [tnp] { return !tnp->connectInLibrary; });
        }
    }
    // The threads may take the camera's lock briefly: wait for them outside it. Their reads
    // return now that the session is closed.
    for (PBThreadWindows* thread : threads) {
        thread->stop(-1);
        delete thread;
    }
    {
        std::lock_guard<std::mutex> guard(m_liveLock);
        m_liveCameras.erase(tnp);
    }
    tnp->clearReorderQueue();
    return 0;
}

// ---- receive threads ----

void TNPEngine::startReceiveDataThreads(TNPCamera* camera, int session) {
    // Threads of an earlier session are stopped and deleted first, outside the camera's lock,
    // which they may take.
    std::vector<PBThreadWindows*> old;
    camera->lock();
    for (auto& entry : camera->receiveThreads)
        if (entry.second) {
            entry.second->stop(0);
            old.push_back(entry.second);
        }
    camera->receiveThreads.clear();
    camera->unlock();
    for (PBThreadWindows* thread : old) {
        thread->stop(-1);
        delete thread;
    }
    camera->lock();
    // A disconnect while the session was being checked has closed it: nothing to read.
    if (camera->sessionHandle.load() != session) {
        camera->unlock();
        return;
    }
    {
        std::lock_guard<std::mutex> guard(m_liveLock);
        m_liveCameras.insert(camera);
    }
    for (int channel = 0; channel < kChannelCount; ++channel) {
        auto context = std::make_shared<ReceiveContext>();
        context->engine = this;
        context->camera = camera;
        context->channel = channel;
        context->session = session;
        // The context is captured by value in the lambda, so the thread keeps it alive even after
        // receiveThreads is cleared.
        PBThreadWindows* thread = createThread(
            [context](void*, uintptr_t) {
                context->engine->receiveDataThreadProcessor(*context);
                return false;
            },
            camera, "TNP_RECV_DATA");
        // Stored before start, so the thread always finds its own handle when it polls for a stop
        // request.
        context->self = thread;
        camera->receiveThreads[channel] = thread;
        if (!thread->start(false)) PB_LOG(3, 2, "cannot start the receive thread of channel %d", channel);
    }
    camera->unlock();
}

int TNPEngine::takeHeader(TNPCamera* camera, int channel, const uint8_t* header, uint32_t& dataSize) {
    camera->tnpVersion = header[0];
    // A TNP version above 1 marks audio from this camera as enciphered. The version byte is also
    // echoed into every message sent.
    camera->audioEncrypted = header[0] > 1 ? 1 : 0;
    dataSize = readBE32(header + 4);
    // Returns 1 for an empty body (skipped), a negative code for a body that cannot fit the
    // channel's buffer, and 0 otherwise.
    if (dataSize == 0) return 1;
    if (dataSize >= static_cast<uint32_t>(receiveBufferSize(channel))) return kErrMalformed;
    return 0;
}

void TNPEngine::receiveDataThreadProcessor(ReceiveContext& context) {
    TNPCamera* camera = context.camera;
    PBThreadWindows* self = context.self.load();
    const int channel = context.channel;
    const int session = context.session;
    // A body must stay below the channel's buffer size: header + body <= capacity + header - 1.
    const int capacity = receiveBufferSize(channel) + kHeaderSize - 1;
    // Pages of its own: they cost memory only once used, and all go back when the session ends.
    PageBuffer buffer(static_cast<size_t>(capacity));
    char* data = reinterpret_cast<char*>(buffer.data());
    int error = buffer.data() ? 0 : PB_ERR_NO_MEMORY;
    while (error == 0 && !self->isStopRequested()) {
        // One whole message (header and body) per read.
        int size = capacity;
        const int r = PPPP_Read_Message(session, static_cast<uint8_t>(channel), data, &size, kHeaderSize, 4, -1);
        if (r == PPPP_ERR_SESSION_CLOSED_CALLED) break;
        // Timeouts only let the loop poll the stop request again. A closed session ends the thread
        // without reporting an error.
        if (r == PPPP_ERR_TIME_OUT) continue;
        if (r == PPPP_ERR_INVALID_PARAMETER && size > capacity) {
            PB_LOG(3, 2, "cameraID:%s channel:%d message of %d bytes refused", camera->cameraID.c_str(), channel,
                   size - kHeaderSize);
            error = kErrMalformed;
            break;
        }
        if (r < 0) {
            error = r;
            break;
        }
        uint32_t dataSize = 0;
        const int h = takeHeader(camera, channel, buffer.data(), dataSize);
        if (h == 1) continue;
        if (h < 0) {
            error = h;
            break;
        }
        processChannelMessage(camera, channel, buffer.data() + kHeaderSize, static_cast<int>(dataSize));
    }
    // A channel without its buffer fails the session: it would never carry anything.
    if (error != 0 && (channel == 0 || error == PB_ERR_NO_MEMORY)) onP2PError(camera, error);
    PB_LOG(1, 2, "cameraID:%s channel:%d receive thread ends (%d)", camera->cameraID.c_str(), channel, error);
}

void TNPEngine::processChannelMessage(TNPCamera* camera, int channel, uint8_t* body, int length) {
    if (!camera || !body || length <= 0) return;
    switch (channel) {
        // Channel 0 carries command replies, 1 audio and 2-5 video. Other channels are read but
        // ignored.
        case 0: processCommandData(camera, body, length); break;
        case 1: processAudioData(camera, body, length); break;
        case 2:
        case 3:
        case 4:
        case 5: processVideoData(camera, body, length); break;
        default: break;
    }
}

// ---- commands ----

bool TNPEngine::storePending(TNPCamera* camera, P2PCommand* command, uint16_t number) {
    PBLockGuard guard(camera->pendingLock);
    // A number already in use is not overwritten, and the caller then does not erase it when its
    // write fails.
    if (camera->pendingCommands.count(number)) return false;
    command->addRef();
    camera->pendingCommands[number] = command;
    return true;
}

void TNPEngine::advanceNumber(TNPCamera* camera) {
    PBLockGuard guard(camera->pendingLock);
    // Before numbering restarts at 0, every stored command is released, so no new command can
    // share a number with an old one still waiting.
    if (camera->commandNumber.load() == 0xFFFF) {
        for (auto& entry : camera->pendingCommands) entry.second->release();
        camera->pendingCommands.clear();
        camera->commandNumber = 0;
    } else {
        camera->commandNumber = static_cast<uint16_t>(camera->commandNumber.load() + 1);
    }
}

void TNPEngine::erasePending(TNPCamera* camera, uint16_t number) {
    PBLockGuard guard(camera->pendingLock);
    auto it = camera->pendingCommands.find(number);
    if (it == camera->pendingCommands.end()) return;
    it->second->release();
    camera->pendingCommands.erase(it);
}

void TNPEngine::removePending(TNPCamera* camera, uint16_t number) {
    PBLockGuard guard(camera->pendingLock);
    auto it = camera->pendingCommands.find(number);
    if (it != camera->pendingCommands.end()) {
        it->second->release();
        camera->pendingCommands.erase(it);
        return;
    }
    // When a reply's number matches nothing stored, all pending commands are dropped and numbering
    // restarts at 0.
    for (auto& entry : camera->pendingCommands) entry.second->release();
    camera->pendingCommands.clear();
    camera->commandNumber = 0;
}

int TNPEngine::sendTNPCommand(TNPCamera* camera, int commandType, const uint8_t* exHeader, int exHeaderSize,
                              const uint8_t* payload, int payloadSize, uint16_t number) {
    // Both sizes travel as 16-bit fields, so anything above 0xFFFF would be truncated in the
    // header.
    if (exHeaderSize < 0 || exHeaderSize > 0xFFFF || payloadSize < 0 || payloadSize > 0xFFFF)
        return PB_ERR_BAD_ARGUMENT;
    PBLockGuard guard(camera->recordLock);
    const int handle = camera->sessionHandle.load();
    if (handle < 0) return PPPP_ERR_INVALID_SESSION_HANDLE;
    if (!camera->password.empty()) {
        const std::string suffix = randomText(8);
        // Commands of a camera with a password are refused, not sent unsigned, when either part of
        // the nonce is missing.
        if (suffix.empty() || camera->noncePrefix.empty()) return PB_ERR_NO_RANDOM;
        camera->authNonce = camera->noncePrefix + suffix;
        camera->authHash = makeAuthHash(camera->authNonce, camera->sessionPassword);
    }
    const int bodySize = kCommandHeaderSize + exHeaderSize + payloadSize;
    std::vector<uint8_t> message(static_cast<size_t>(kHeaderSize + bodySize), 0);
    uint8_t* m = message.data();
    m[0] = camera->tnpVersion.load();
    m[1] = kIoTypeCommand;
    writeBE32(m + 4, static_cast<uint32_t>(bodySize));
    writeBE16(m + 8, static_cast<uint16_t>(commandType));
    writeBE16(m + 10, number);
    writeBE16(m + 12, static_cast<uint16_t>(exHeaderSize));
    writeBE16(m + 14, static_cast<uint16_t>(payloadSize));
    const std::string auth = camera->authNonce + "," + camera->authHash;
    // At most 31 bytes of "nonce,hash" are copied into the 32-byte field, so it always ends with
    // at least one zero byte.
    std::memcpy(m + 16, auth.data(), std::min<size_t>(auth.size(), kAuthInfoSize - 1));
    if (exHeader && exHeaderSize > 0) std::memcpy(m + 48, exHeader, static_cast<size_t>(exHeaderSize));
    if (payload && payloadSize > 0) std::memcpy(m + 48 + exHeaderSize, payload, static_cast<size_t>(payloadSize));
    // Example: a 12-byte payload with no extra header gives a 52-byte body and a 60-byte message
    // written on channel 0.
    return PPPP_Write(handle, 0, reinterpret_cast<const char*>(m), static_cast<int>(message.size()));
}

int TNPEngine::sendAndStore(TNPCamera* camera, P2PCommand* command, bool convert) {
    PBLockGuard guard(camera->recordLock);  // nonce, number and write stay together
    if (camera->sessionHandle.load() < 0) return PPPP_ERR_INVALID_SESSION_HANDLE;
    // Converted here, under the lock, so the payload stored below is in network order for any
    // resend.
    if (convert) convertPayloadByteOrder(command, false);
    const uint16_t number = camera->commandNumber.load();
    // Stored before the write: the reply may come back before the write returns.
    const bool stored = storePending(camera, command, number);
    const int r = sendTNPCommand(camera, command->type(), nullptr, 0, command->data(), command->size(), number);
    if (r >= 0) advanceNumber(camera);
    else if (stored) erasePending(camera, number);
    return r;
}

int TNPEngine::doSendP2PCommand(PBCamera* camera, P2PCommand* command) {
    TNPCamera* tnp = tnpCamera(camera);
    if (!isStarted() || !tnp || !command) return PB_ERR_BAD_ARGUMENT;
    if (tnp->sessionHandle.load() < 0) return PPPP_ERR_INVALID_SESSION_HANDLE;
    return sendAndStore(tnp, command, true);
}

void TNPEngine::resendCommand(TNPCamera* camera, uint16_t number, int& resultCode, bool& done) {
    done = false;
    P2PCommand* stored = nullptr;
    {
        PBLockGuard guard(camera->pendingLock);
        auto it = camera->pendingCommands.find(number);
        if (it != camera->pendingCommands.end()) {
            stored = it->second;
            stored->addRef();
        }
    }
    if (!stored || !isStarted()) {
        resultCode = PB_ERR_BAD_ARGUMENT;
    } else if (camera->sessionHandle.load() < 0) {
        resultCode = PPPP_ERR_INVALID_SESSION_HANDLE;
    } else {
        // The stored payload is already in network order.
        const int r = sendAndStore(camera, stored, false);
        if (r < 0) {
            resultCode = r;
        } else {
            // The original number's entry is dropped. The resend has been stored again under the
            // number it was sent with.
            erasePending(camera, number);
            done = true;
        }
    }
    if (stored) stored->release();
}

void TNPEngine::processCommandData(TNPCamera* camera, uint8_t* body, int length) {
    if (length < kCommandHeaderSize) {
        PB_LOG(3, 2, "cameraID:%s reply of %d bytes is shorter than its header", camera->cameraID.c_str(), length);
        return;
    }
    const int type = readBE16(body);
    const uint16_t number = readBE16(body + 2);
    const int exHeaderSize = readBE16(body + 4);
    // Result 1 is reported as an authentication refusal, 2 and 4 as a command failure, and 3
    // triggers a resend of the stored command under a new number.
    const int32_t result = static_cast<int32_t>(readBE32(body + 8));
    // The extra header must fit inside the body. Otherwise the payload offset would point past the
    // data.
    if (exHeaderSize > length - kCommandHeaderSize) {
        PB_LOG(3, 2, "cameraID:%s reply 0x%04x: extra header of %d bytes in %d", camera->cameraID.c_str(), type,
               exHeaderSize, length);
        return;
    }
    int resultCode = 0;
    switch (result) {
        case 1:
            onCameraState(camera, 85);
            onP2PError(camera, kErrAuthRefused);
            resultCode = kErrAuthRefused;
            break;
        case 2:
        case 4:
            onCameraState(camera, 85);
            onP2PError(camera, kErrCommandFailed);
            resultCode = kErrCommandFailed;
            break;
        case 3: {
            bool done = false;
            resendCommand(camera, number, resultCode, done);
            // A successful resend leaves the new entry pending, so this reply is not passed on.
            if (done) return;
            break;
        }
        default: break;
    }
    // Runs for every reply that is not resent, including error results, so its pending reference
    // is always released.
    removePending(camera, number);
    if (type == kReplyIgnored || type == kReplyHello) return;

    const int payloadSize = length - kCommandHeaderSize - exHeaderSize;
    auto* reply = new P2PCommand(type, body + kCommandHeaderSize + exHeaderSize, payloadSize);
    // Empty record-list replies are not passed on, so the handler never receives an empty list.
    if ((type == 0x0318 || type == 0x0319 || type == kReplyRecordList) && payloadSize <= 0) {
        PB_LOG(2, 2, "Pull Video Record Failed");
        reply->release();
        return;
    }
    if (type == kNotice) {
        // The notice's first payload byte is a single byte and is unaffected by the conversion
        // below. A value of 1 selects kErrNoticeOne.
        resultCode = payloadSize > 0 && reply->data()[0] == 1 ? kErrNoticeOne : kErrNoticeOther;
        onP2PError(camera, resultCode);
    }
    convertPayloadByteOrder(reply, true);
    onCommandResult(camera, reply, resultCode);
    reply->release();
}

// ---- frames ----

void TNPEngine::processAudioData(TNPCamera* camera, uint8_t* body, int length) {
    // A message holding only frame information, or less, carries no audio and is dropped.
    if (length <= kFrameInfoSize) return;  // no frame without a payload after its information
    const frameInfo info = frameInfoFromNetwork(body);
    createAudioFrame(camera, body + kFrameInfoSize, length - kFrameInfoSize, info);
}

void TNPEngine::processVideoData(TNPCamera* camera, uint8_t* body, int length) {
    // Video is discarded before any allocation while the stream is off, so frames of a stopped
    // video never enter the queue.
    if (!(camera->streamFlags.load() & PBStreamVideoOn)) return;
    if (length < kFrameInfoSize) {
        PB_LOG(3, 16, "cameraID:%s video message of %d bytes is shorter than its frame information",
               camera->cameraID.c_str(), length);
        return;
    }
    const frameInfo info = frameInfoFromNetwork(body);
    auto* frame = new PBVideoFrame(camera->cameraID, body + kFrameInfoSize, length - kFrameInfoSize, info);

    std::vector<PBVideoFrame*> ready;
    {
        PBLockGuard guard(camera->reorderLock);
        uint16_t last = camera->lastVideoSeqNumber.load();
        auto& queue = camera->reorderQueue;
        const uint16_t seq = frame->seqNumber;
        // An I-frame is delivered even past a gap, and it resets the expected sequence to its own
        // number. The next number in line is delivered at once: with last 0xFFFF, seq 0 is next.
        if (frame->isIFrame || serialAhead(last, seq) == 1) {
            ready.push_back(frame);
            last = seq;
        } else if (!isAfter(last, seq)) {
            PB_LOG(1, 16, "cameraID:%s late frame seqNumber:%d,lastVideoSeqNumber:%d", camera->cameraID.c_str(), seq,
                   last);
            delete frame;
        } else {
            // Kept in sequence order, so that any arrival order drains once the gap fills.
            auto at = std::find_if(queue.begin(), queue.end(), [&](PBVideoFrame* f) {
                // Inserted before the first queued frame that lies further ahead. With last 10 and
                // a queue of 12 and 15, frame 13 lands between them.
                return serialAhead(last, f->seqNumber) > serialAhead(last, seq);
            });
            queue.insert(at, frame);
            // When a gap stays open longer than the cap allows, the whole queue is dropped rather
            // than held indefinitely.
            if (queue.size() > kReorderQueueCap) {
                PB_LOG(2, 16, "cameraID:%s gap before seqNumber:%d not filled, %zu frames dropped",
                       camera->cameraID.c_str(), static_cast<int>(static_cast<uint16_t>(last + 1)), queue.size());
                for (PBVideoFrame* f : queue) delete f;
                queue.clear();
            }
        }
        // Drains every queued frame that is now in sequence. With last 10 and 12, 13 queued, the
        // arrival of 11 delivers 11, 12 and 13. Frames now at or behind last are deleted.
        while (!queue.empty()) {
            PBVideoFrame* first = queue.front();
            if (!isAfter(last, first->seqNumber)) {
                PB_LOG(1, 16, "cameraID:%s,videoFrameQueue firstFrame seqNumber:%d,lastVideoSeqNumber:%d",
                       camera->cameraID.c_str(), first->seqNumber, last);
                delete first;
                queue.pop_front();
            } else if (serialAhead(last, first->seqNumber) == 1) {
                ready.push_back(first);
                last = first->seqNumber;
                queue.pop_front();
            } else {
                break;
            }
        }
        camera->lastVideoSeqNumber = last;
    }
    // Delivered outside reorderLock, in sequence order. The base intake takes each frame.
    for (PBVideoFrame* f : ready) onRecvVideoFrame(camera, f);
}

int TNPEngine::doStartVideo(PBCamera* camera, int64_t startTime) {
    TNPCamera* tnp = tnpCamera(camera);
    if (!tnp) return PB_ERR_BAD_ARGUMENT;
    // Frames queued for the previous start are dropped so they cannot fill a gap of the new one.
    tnp->clearReorderQueue();
    const bool playback = startTime != 0;
    // The payload holds the session count, the stream's low byte, 1 and 0, followed for playback
    // by 8 bytes of packed start time (4 + 8 = 12 bytes).
    auto* command = new P2PCommand(playback ? kCmdPlayback : kCmdLiveVideo, playback ? 12 : 4);
    uint8_t* d = command->data();
    const uint8_t next = tnp->nextSessionCount.load();
    d[0] = next;
    d[1] = static_cast<uint8_t>(tnp->stream.load() & 0xFF);
    d[2] = 1;
    d[3] = 0;
    if (playback) packRecordTime(static_cast<time_t>(startTime), d + 4);
    // Recorded before sending, so frames of the new start are recognised even if they arrive
    // before sendP2PCommand returns.
    tnp->curSessionCount = next;
    const int r = sendP2PCommand(camera, command);
    command->release();
    return r;
}

int TNPEngine::doSendAudioFrame(PBCamera* camera, P2PTalkFrame* frame) {
    TNPCamera* tnp = tnpCamera(camera);
    if (!tnp || !frame || frame->size < 0 || (frame->size > 0 && !frame->data)) return PB_ERR_BAD_ARGUMENT;
    const int handle = tnp->sessionHandle.load();
    uint32_t waiting = 0;
    PPPP_Check_Buffer(handle, 1, &waiting, nullptr);
    // Frames are refused while more than kTalkBacklogLimit bytes wait in channel 1's send buffer,
    // so a slow link drops talk audio instead of queuing it.
    if (waiting > kTalkBacklogLimit) return PB_ERR_BAD_ARGUMENT;
    std::vector<uint8_t> message(static_cast<size_t>(kHeaderSize + kFrameInfoSize + frame->size), 0);
    uint8_t* m = message.data();
    m[0] = tnp->tnpVersion.load();
    m[1] = kIoTypeTalk;
    writeBE32(m + 4, static_cast<uint32_t>(kFrameInfoSize + frame->size));
    // The talk frame's information is copied little-endian and then rewritten big-endian in the
    // message, leaving the caller's frame unchanged.
    std::memcpy(m + kHeaderSize, frame->frameInfo, kFrameInfoSize);
    frameInfoBytesToNetwork(m + kHeaderSize);
    if (frame->size > 0) std::memcpy(m + kHeaderSize + kFrameInfoSize, frame->data, static_cast<size_t>(frame->size));
    return PPPP_Write(handle, 1, reinterpret_cast<const char*>(m), static_cast<int>(message.size()));
}

}  // namespace pbase
