/*
 * Drives IOTC cameras through a TUTKLibrary: it starts and stops the library, connects a camera,
 * runs its receive threads, and sends commands, stream requests and talk audio. A connect reserves
 * a session number, connects it by the camera's ID, reads the session mode, then logs in as AV
 * client. Between steps it rechecks the camera's state and numbers under the camera's lock, so a
 * disconnect that runs closeCamera in between is honoured. Received data goes through
 * processCommandData, processVideoData and processAudioData, and receive errors go through
 * processRecvError. m_liveCameras, guarded by m_liveLock, holds every camera whose threads were
 * started, so the destructor can disconnect them.
 */
#include "pbase/p2p/TUTKEngine.h"

#include "pbase/P2PCommand.h"
#include "pbase/P2PTalkFrame.h"
#include "pbase/PBCamera.h"
#include "pbase/PBLog.h"
#include "pbase/PBMemory.h"
#include "pbase/PBase.h"
#include "pbase/PBThread.h"
#include "pbase/p2p/TUTKLibrary.h"
#include "pbase/video/PBVideoFrame.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace pbase {

namespace {

// Given to setMaxSessionNumber before initialize in startEngine.
constexpr int kMaxSessions = 32;
constexpr int kMaxChannels = 32;
// Seconds the login call in doConnectCamera may block.
constexpr uint32_t kLoginTimeoutSec = 30;
// The command thread waits this long per receive, so it checks for a stop request about every 10
// ms.
constexpr uint32_t kCommandWaitMs = 10;
constexpr int kPollMs = 10;
// The talk-server thread ends after at most 3 tries with 50 ms pauses, about 150 ms of sleeping.
// closeCamera relies on this when it waits for that thread under the camera's lock.
constexpr int kTalkServerTries = 3;
constexpr int kTalkServerPauseMs = 50;

// Answers of the libraries this engine acts on.
constexpr int kIotcAlreadyInitialised = -3;
constexpr int kIotcInvalidSession = -14;
constexpr int kIotcConnectStopped = -27;
constexpr int kAvInvalidArgument = -20000;
constexpr int kAvLoginRefused = -20009;
constexpr int kAvInvalidChannel = -20010;
constexpr int kAvTimeout = -20011;
constexpr int kAvDataNotReady = -20012;
constexpr int kAvIncompleteFrame = -20013;
constexpr int kAvLostFrame = -20014;
constexpr int kAvSessionClosed = -20015;
constexpr int kAvRemoteClosed = -20016;
constexpr int kAvClientExit = -20017;
constexpr int kRemoteClosedTimeout = -23;

// Codes of this engine: a camera that is not a TUTKCamera, and an engine not yet started.
constexpr int kErrNullArgument = -10007;
constexpr int kErrNotStarted = -10002;

// The Auth variants are chosen when the camera has a password.
constexpr int kCmdStream = 0x1311;
constexpr int kCmdLive = 0x01FF;
constexpr int kCmdLiveAuth = 0x1FFE;
constexpr int kCmdPlay = 0x031A;
constexpr int kCmdPlayAuth = 0x31AE;
// Replies of these two types are dropped before they reach the handler.
constexpr uint32_t kReplyIgnored = 0xFFFF;
constexpr uint32_t kReplyHello = 0xFF01;
// A record-list message with an empty payload is logged as a failed pull and not passed on.
constexpr uint32_t kRecordListRequest = 0x0318;
constexpr uint32_t kRecordListReply = 0x0319;

// Null for any other camera type; callers treat that as a null argument or ignore the camera.
TUTKCamera* tutkCamera(PBCamera* camera) { return dynamic_cast<TUTKCamera*>(camera); }

// Starts a plain-loop thread that runs body once.
template <typename Body>
PBThreadWindows* startThread(TUTKCamera* camera, const char* name, Body body) {
    // The body needs its own thread object, which exists only after createThread returns. It is
    // stored at the next step, before start, so the body never loads null.
    auto self = std::make_shared<std::atomic<PBThreadWindows*>>(nullptr);
    PBThreadWindows* thread = createThread(
        [self, body](void*, uintptr_t) {
            body(self->load());
            return false;
        },
        camera, name);
    self->store(thread);
    // A thread that fails to start is still returned, so the caller stores it and endThread
    // deletes it later.
    if (!thread->start(false)) PB_LOG(3, 2, "cannot start the thread %s", name);
    return thread;
}

// Ignores null, so callers can pass the result of exchange(nullptr) directly.
void endThread(PBThreadWindows* thread) {
    if (!thread) return;
    thread->stop(-1);
    delete thread;
}

}  // namespace

// The library is not owned; with none given, the platform library is used.
TUTKEngine::TUTKEngine(P2PEngineHandler* handler, TUTKLibrary* library)
    : P2PEngine(handler), m_lib(library ? library : TUTKLibrary::platform()) {}

TUTKEngine::~TUTKEngine() {
    // A copy is needed because closeCamera erases from m_liveCameras under m_liveLock. Iterating
    // the member itself would deadlock on that lock or lose the iterator.
    std::set<TUTKCamera*> cameras;
    {
        std::lock_guard<std::mutex> guard(m_liveLock);
        cameras = m_liveCameras;
    }
    for (TUTKCamera* camera : cameras) doDisconnectCamera(camera);
    // Runs after the disconnects, so their library calls still find the library initialised.
    stopEngine();
}

int TUTKEngine::startEngine() {
    if (isStarted()) {
        PB_LOG(1, 2, "TUTK already inited ,Don't need to init!");
        return 0;
    }
    uint32_t version = 0;
    // The version packs four bytes, high byte first: 0x01020304 is logged as 1.2.3.4.
    m_lib->getVersion(&version);
    PB_LOG(2, 2, "TUTK SDK Version:%d.%d.%d.%d", static_cast<int>((version >> 24) & 0xFF),
           static_cast<int>((version >> 16) & 0xFF), static_cast<int>((version >> 8) & 0xFF),
           static_cast<int>(version & 0xFF));
    m_lib->setMaxSessionNumber(kMaxSessions);
    int r = m_lib->initialize(0);
    // A library that is already initialised counts as success.
    if (r != 0 && r != kIotcAlreadyInitialised) {
        PB_LOG(3, 2, "IOTC_Initialize2 return error:%d", r);
        return r;
    }
    r = m_lib->avInit(kMaxChannels);
    if (r < 0) {
        // Undoing the IOTC initialise lets a later startEngine start from scratch.
        PB_LOG(3, 2, "IOTC_Initialize2 return OK, But avInitialize return error:%d", r);
        m_lib->deInitialize();
        return r;
    }
    setStarted(true);
    return 0;
}

void TUTKEngine::stopEngine() {
    if (!isStarted()) return;
    // Shut down in the reverse order of startEngine.
    m_lib->avDeInit();
    m_lib->deInitialize();
    setStarted(false);
}

bool TUTKEngine::checkSession(PBCamera* camera) {
    TUTKCamera* t = tutkCamera(camera);
    if (!t) return false;
    const int sid = t->sessionID.load();
    // Without a session or a client channel, the library is not asked.
    if (sid < 0 || t->avClientChannel.load() < 0) return false;
    uint8_t info[64] = {};
    return m_lib->sessionCheck(sid, info) >= 0;
}

// Reports 0 for every camera; the arguments are unused.
int TUTKEngine::checkDeviceOnline(PBCamera*, int, void*) { return 0; }

// ---- connect and disconnect ----

int TUTKEngine::doConnectCamera(PBCamera* camera) {
    TUTKCamera* t = tutkCamera(camera);
    if (!t) return kErrNullArgument;
    // State 30 marks a connect in progress. closeCamera calls connectStop only in this state, and
    // the checks below compare against it.
    onCameraState(camera, 30);
    // A negative number skips the connect and reaches the failure path with that code.
    const int reserved = m_lib->getSessionID();
    int r = reserved;
    if (reserved >= 0) {
        t->lock();
        // The check and the store share the camera's lock with closeCamera. Either closeCamera
        // sees the reserved number and stops it, or this sees the changed state.
        const bool wanted = t->state.load() == 30;
        if (wanted) t->reservedSessionID = reserved;
        t->unlock();
        if (!wanted) {
            // A disconnect came before the connect began: give the number back.
            m_lib->connectStop(reserved);
            r = kIotcConnectStopped;
        } else {
            r = m_lib->connectByUID(t->cameraID.c_str(), reserved);
            PB_LOG(2, 2, "IOTC_Connect_ByUID_Parallel(cameraID:%s, reserved:%d) return:%d", t->cameraID.c_str(),
                   reserved, r);
            t->lock();
            // Both values are compared, so a session made for an older reservation is never
            // stored.
            const bool stillWanted = t->state.load() == 30 && t->reservedSessionID.load() == reserved;
            if (stillWanted && r >= 0) t->sessionID = r;
            t->unlock();
            if (!stillWanted) {
                // A disconnect came while the library was connecting, or before it took the
                // number up (it then answers as for a number never reserved): the connect was
                // broken off whatever the library answered, and a session it made is not wanted.
                if (r >= 0) m_lib->sessionClose(r);
                r = kIotcConnectStopped;
            }
        }
    }
    // Here r is the session number. Modes above 2 become 0, so info[0] = 5 gives mode 0.
    if (r >= 0) {
        uint8_t info[64] = {};
        const int c = m_lib->sessionCheck(r, info);
        if (c < 0) r = c;
        else t->mode = info[0] <= 2 ? info[0] : 0;
    }
    // Each connect or session-check failure reports state 35 and closes without giving back the
    // connection unit.
    if (r < 0) {
        PB_LOG(2, 2, "cameraID:%s connect failed:%d", t->cameraID.c_str(), r);
        onCameraState(camera, 35);
        closeCamera(t, false);
        return r;
    }
    const int sid = r;
    onCameraState(camera, 50);
    // In state 60 with a session but no client channel, closeCamera breaks the login off with
    // clientExit.
    onCameraState(camera, 60);
    std::string account, password;
    {
        // The nonce and hash are copied under recordLock, so the blocking login works on strings
        // that cannot change under it.
        PBLockGuard guard(t->recordLock);
        account = t->authNonce;
        password = t->authHash;
    }
    uint32_t serviceType = 0;
    int resend = 0;
    int channel = m_lib->clientStart(sid, account.c_str(), password.c_str(), kLoginTimeoutSec, &serviceType, 0, &resend);
    PB_LOG(2, 2, "avClientStart2(cameraID:%s) return:%d, serviceType:0x%08x, resend:%d", t->cameraID.c_str(), channel,
           serviceType, resend);
    if (channel >= 0) {
        t->lock();
        // The channel is kept only if the same session is still logging in. Otherwise the new
        // channel is stopped and kAvClientExit is returned.
        const bool wanted = t->sessionID.load() == sid && t->state.load() == 60;
        if (wanted) t->avClientChannel = channel;
        t->unlock();
        if (!wanted) {
            m_lib->clientStop(channel);
            channel = kAvClientExit;
        }
    }
    // A login failure or a refused channel reports state 65 and closes the camera.
    if (channel < 0) {
        onCameraState(camera, 65);
        closeCamera(t, false);
        return channel;
    }
    onCameraState(camera, 70);
    onCameraState(camera, 80);
    // Success returns the client channel number, which is 0 or more.
    startReceiveThreads(t);
    return channel;
}

int TUTKEngine::doDisconnectCamera(PBCamera* camera) {
    TUTKCamera* t = tutkCamera(camera);
    // A camera of another type is ignored with 0.
    if (!t) return 0;
    closeCamera(t, true);
    return 0;
}

void TUTKEngine::closeCamera(TUTKCamera* t, bool releaseUnit) {
    t->lock();
    // The threads are taken out under the lock, so no other path ends them twice. Here they are
    // only asked to stop; they are waited for and deleted after the unlock.
    PBThreadWindows* threads[3] = {t->audioThread.exchange(nullptr), t->videoThread.exchange(nullptr),
                                   t->commandThread.exchange(nullptr)};
    for (PBThreadWindows* thread : threads)
        if (thread) thread->stop(0);
    const int sid = t->sessionID.load();
    const int state = t->state.load();
    const int channel = t->avClientChannel.load();
    if (channel < 0) {
        if (sid >= 0 && state == 60) m_lib->clientExit(sid, 0);  // a login is under way
    } else {
        m_lib->clientStop(channel);
    }
    // The talk-server thread never takes the camera's lock and tries for at most a few
    // pauses: once it has ended, the server channel is settled.
    endThread(t->talkServerThread.exchange(nullptr));
    const int server = t->avServerChannel.load();
    // The server channel is stopped only after the talk thread has ended, so that thread cannot
    // open a new one afterwards.
    if (server >= 0) m_lib->servStop(server);
    if (sid < 0) {
        const int reserved = t->reservedSessionID.load();
        if (reserved >= 0 && state == 30) m_lib->connectStop(reserved);  // a connect is under way
    } else {
        m_lib->sessionClose(sid);
        // Only a disconnect gives the unit back; a failing connect passes false.
        if (releaseUnit) releaseConnection();
    }
    // This runs before the unlock, so doConnectCamera's checks under the lock see the camera after
    // reset.
    t->reset();
    t->unlock();
    // The receive threads may take the camera's lock (deciphering frames): wait for them outside
    // it. Their library calls return now that the channels and the session are closed.
    for (PBThreadWindows* thread : threads) endThread(thread);
    std::lock_guard<std::mutex> guard(m_liveLock);
    // The camera is unregistered only after its threads have ended.
    m_liveCameras.erase(t);
}

// ---- receive threads ----

void TUTKEngine::startReceiveThreads(TUTKCamera* t) {
    // Threads of an earlier session that ended by itself.
    endThread(t->commandThread.exchange(nullptr));
    // These threads are ended before the lock is taken, because receive threads may take the
    // camera's lock.
    endThread(t->videoThread.exchange(nullptr));
    endThread(t->audioThread.exchange(nullptr));
    endThread(t->talkServerThread.exchange(nullptr));
    t->lock();
    const int sid = t->sessionID.load();
    if (sid < 0 || t->avClientChannel.load() < 0) {
        // A disconnect came while the login ended: nothing to read.
        t->unlock();
        return;
    }
    {
        // The camera is registered before its threads start, so the destructor disconnects it even
        // if it dies mid-session.
        std::lock_guard<std::mutex> guard(m_liveLock);
        m_liveCameras.insert(t);
    }
    t->commandThread = startThread(t, "TUTK_RECV_COMMAND",
                                   [this, t](PBThreadWindows* self) { receiveCommandThreadProcessor(t, self); });
    t->videoThread = startThread(t, "TUTK_RECV_VIDEO",
                                 [this, t](PBThreadWindows* self) { receiveVideoThreadProcessor(t, self); });
    t->audioThread = startThread(t, "TUTK_RECV_AUDIO",
                                 [this, t](PBThreadWindows* self) { receiveAudioThreadProcessor(t, self); });
    // The thread starts only while no talk channel is open. It captures sid, so it opens the
    // channel on this session.
    if (t->avServerChannel.load() < 0)
        t->talkServerThread = startThread(
            t, "TUTK_AV_SERVER", [this, t, sid](PBThreadWindows* self) { talkServerThreadProcessor(t, self, sid); });
    t->unlock();
}

void TUTKEngine::talkServerThreadProcessor(TUTKCamera* camera, PBThreadWindows* self, int sessionID) {
    // The loop stops early on a stop request or once a channel is set.
    for (int i = 0; i < kTalkServerTries && !self->isStopRequested() && camera->avServerChannel.load() < 0; ++i) {
        const int channel = m_lib->servStart(sessionID, nullptr, nullptr, 0, 0, kTalkChannel);
        if (channel >= 0) {
            camera->avServerChannel = channel;
            PB_LOG(2, 2, "cameraID:%s talk channel open:%d", camera->cameraID.c_str(), channel);
            return;
        }
        sleepMs(kTalkServerPauseMs);
    }
}

void TUTKEngine::receiveCommandThreadProcessor(TUTKCamera* camera, PBThreadWindows* self) {
    // If the buffer cannot be had, PB_ERR_NO_MEMORY is reported and the thread ends at once.
    PageBuffer buffer(kCommandBufferSize);
    if (!buffer.data()) {
        onP2PError(camera, PB_ERR_NO_MEMORY);
        return;
    }
    while (!self->isStopRequested()) {
        // The channel is read on every pass, and the loop polls every kPollMs while there is none.
        const int channel = camera->avClientChannel.load();
        if (channel < 0) {
            sleepMs(kPollMs);
            continue;
        }
        uint32_t type = 0;
        const int r = m_lib->recvIOCtrl(channel, &type, reinterpret_cast<char*>(buffer.data()), kCommandBufferSize,
                                        kCommandWaitMs);
        if (r >= 0) {
            // The length is capped at the buffer size, so a larger return value never makes
            // processing read past the buffer.
            processCommandData(camera, type, buffer.data(), std::min(r, kCommandBufferSize));
            continue;
        }
        // Closing the channel for a disconnect is not an error of the camera.
        if (self->isStopRequested()) break;
        // A negative result from processRecvError means a session-level error, already reported,
        // and ends the thread.
        if (processRecvError(camera, r) < 0) break;
    }
}

void TUTKEngine::receiveVideoThreadProcessor(TUTKCamera* camera, PBThreadWindows* self) {
    // Pages of its own: they cost memory only once used, and all go back when the session ends.
    PageBuffer buffer(kVideoBufferSize);
    if (!buffer.data()) {
        onP2PError(camera, PB_ERR_NO_MEMORY);
        return;
    }
    char info[kFrameInfoSize];
    // The channel is read once. closeCamera ends these threads before a new session starts new
    // ones.
    const int channel = camera->avClientChannel.load();
    while (!self->isStopRequested()) {
        // The thread idles until doStartVideo sets PBStreamVideoOn.
        if (!(camera->streamFlags.load() & PBStreamVideoOn)) {
            sleepMs(kPollMs);
            continue;
        }
        int actualSize = 0, expectedSize = 0, infoSize = 0;
        uint32_t index = 0;
        // Clearing the info per frame stops a shorter info block from carrying bytes over from an
        // earlier frame.
        std::memset(info, 0, sizeof info);
        const int r = m_lib->recvFrameData(channel, reinterpret_cast<char*>(buffer.data()), kVideoBufferSize,
                                           &actualSize, &expectedSize, info, kFrameInfoSize, &infoSize, &index);
        if (r >= 0) {
            processVideoData(camera, buffer.data(), std::min(r, kVideoBufferSize),
                             reinterpret_cast<const uint8_t*>(info), infoSize);
            continue;
        }
        if (self->isStopRequested()) break;
        if (processRecvError(camera, r) < 0) break;
    }
}

void TUTKEngine::receiveAudioThreadProcessor(TUTKCamera* camera, PBThreadWindows* self) {
    std::vector<char> buffer(kAudioBufferSize);
    char info[kFrameInfoSize];
    const int channel = camera->avClientChannel.load();
    while (!self->isStopRequested()) {
        // The thread idles until PBStreamListening is set.
        if (!(camera->streamFlags.load() & PBStreamListening)) {
            sleepMs(kPollMs);
            continue;
        }
        uint32_t index = 0;
        std::memset(info, 0, sizeof info);
        const int r = m_lib->recvAudioData(channel, buffer.data(), kAudioBufferSize, info, kFrameInfoSize, &index);
        if (r >= 0) {
            processAudioData(camera, reinterpret_cast<const uint8_t*>(buffer.data()), std::min(r, kAudioBufferSize),
                             reinterpret_cast<const uint8_t*>(info), kFrameInfoSize);
            continue;
        }
        if (self->isStopRequested()) break;
        if (processRecvError(camera, r) < 0) break;
    }
}

int TUTKEngine::processRecvError(PBCamera* camera, int code) {
    const char* id = camera ? camera->cameraID.c_str() : "";
    // kAvDataNotReady sleeps 10 ms and kAvTimeout retries at once. Incomplete or lost frames are
    // only logged. The six session-ending codes are reported through onP2PError and returned,
    // which stops the thread. Unknown codes are logged, then a 10 ms sleep.
    switch (code) {
        case kAvDataNotReady:
            sleepMs(kPollMs);
            return 0;
        case kAvTimeout:
            return 0;
        case kAvIncompleteFrame:
        case kAvLostFrame:
            PB_LOG(2, 2, "RecvError(cameraID:%s):%d", id, code);
            return 0;
        case kAvSessionClosed:
        case kAvRemoteClosed:
        case kAvLoginRefused:
        case kAvInvalidArgument:
        case kRemoteClosedTimeout:
        case kIotcInvalidSession:
            PB_LOG(2, 2, "RecvError(cameraID:%s):%d", id, code);
            onP2PError(camera, code);
            return code;
        default:
            PB_LOG(2, 2, "RecvError(cameraID:%s):%d", id, code);
            sleepMs(kPollMs);
            return 0;
    }
}

void TUTKEngine::processCommandData(TUTKCamera* camera, uint32_t type, const uint8_t* payload, int length) {
    // A negative length is dropped; a zero length still makes a command unless it is a record
    // list.
    if (!camera || length < 0) return;
    if (type == kReplyIgnored || type == kReplyHello) return;
    auto* command = new P2PCommand(static_cast<int>(type), payload, length);
    if ((type == kRecordListRequest || type == kRecordListReply) && length <= 0) {
        PB_LOG(2, 2, "Pull Video Record Failed");
        command->release();
        return;
    }
    // The third argument carries the payload length.
    onCommandResult(camera, command, length);
    command->release();
}

void TUTKEngine::processVideoData(TUTKCamera* camera, const uint8_t* data, int length, const uint8_t* info,
                                  int infoSize) {
    // An empty frame holds no picture to decode.
    if (!camera || !data || length <= 0) return;
    frameInfo fi;
    std::memset(&fi, 0, sizeof fi);
    // At most kFrameInfoSize bytes are copied and the rest stays zero. infoSize 16 leaves the
    // following bytes zero.
    if (info && infoSize > 0) std::memcpy(&fi, info, static_cast<size_t>(std::min(infoSize, kFrameInfoSize)));
    createVideoFrame(camera, data, length, fi);
}

void TUTKEngine::processAudioData(TUTKCamera* camera, const uint8_t* data, int length, const uint8_t* info,
                                  int infoSize) {
    if (!camera || !data || length <= 0) return;
    frameInfo fi;
    std::memset(&fi, 0, sizeof fi);
    if (info && infoSize > 0) std::memcpy(&fi, info, static_cast<size_t>(std::min(infoSize, kFrameInfoSize)));
    createAudioFrame(camera, data, length, fi);
}

// ---- video, commands and talk ----

int TUTKEngine::doStartVideo(PBCamera* camera, int64_t startTime) {
    TUTKCamera* t = tutkCamera(camera);
    if (!t) return kErrNullArgument;
    // The channel is cleaned and the stream command sent before the play or live command.
    m_lib->clientCleanBuf(t->avClientChannel.load());
    // The 8-byte payload holds the stream at offset 0 and the current session count at offset 4.
    auto* stream = new P2PCommand(kCmdStream, 8);
    stream->putInt32(0, t->stream.load());
    stream->putInt32(4, t->curSessionCount.load());
    sendP2PCommand(camera, stream);
    stream->release();

    const bool password = t->hasPassword();
    const uint8_t next = t->nextSessionCount.load();
    P2PCommand* command;
    // Playback uses 24 bytes: 16 at offset 4, the packed start time at 12, and the next session
    // count at byte 20. Live uses 8 bytes with the next count at 0.
    if (startTime != 0) {
        command = new P2PCommand(password ? kCmdPlayAuth : kCmdPlay, 24);
        command->putInt32(4, 16);
        packRecordTime(static_cast<time_t>(startTime), command->data() + 12);
        command->data()[20] = next;
    } else {
        command = new P2PCommand(password ? kCmdLiveAuth : kCmdLive, 8);
        command->putInt32(0, next);
    }
    // The count is updated before sending, so it changes even when the send fails.
    t->curSessionCount = next;
    const int r = sendP2PCommand(camera, command);
    command->release();
    // PBStreamVideoOn is set only after a successful send, and it wakes the video thread.
    if (r >= 0) t->streamFlags.fetch_or(PBStreamVideoOn);
    return r;
}

int TUTKEngine::doSendP2PCommand(PBCamera* camera, P2PCommand* command) {
    TUTKCamera* t = tutkCamera(camera);
    // Checks run in this order: argument, engine started, session, channel. The first failure's
    // code is returned.
    if (!t || !command) return kErrNullArgument;
    if (!isStarted()) return kErrNotStarted;
    if (t->sessionID.load() < 0) return kIotcInvalidSession;
    const int channel = t->avClientChannel.load();
    if (channel < 0) return kAvInvalidChannel;
    // The payload goes out as stored, in host byte order.
    const int r = m_lib->sendIOCtrl(channel, static_cast<uint32_t>(command->type()),
                                    reinterpret_cast<const char*>(command->data()), command->size());
    PB_LOG(1, 2, "sendP2PCommand ==> cameraID:%s, command->type:0X%04x, ret:%d", t->cameraID.c_str(),
           static_cast<unsigned>(command->type()), r);
    return r;
}

int TUTKEngine::doSendAudioFrame(PBCamera* camera, P2PTalkFrame* frame) {
    TUTKCamera* t = tutkCamera(camera);
    // A zero-size frame with null data is accepted; a negative size, or a positive size with null
    // data, is refused.
    if (!t || !frame || frame->size < 0 || (frame->size > 0 && !frame->data)) return kErrNullArgument;
    if (t->sessionID.load() < 0) return kIotcInvalidSession;
    const int server = t->avServerChannel.load();
    if (server < 0) return kAvInvalidChannel;  // the camera has not joined the talk channel yet
    std::vector<char> copy(frame->data, frame->data + frame->size);
    // The frame information is always sent as 16 bytes.
    return m_lib->sendAudioData(server, copy.data(), frame->size, frame->frameInfo, 16);
}

}  // namespace pbase
