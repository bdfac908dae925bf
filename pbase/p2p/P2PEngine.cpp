/*
 * Base P2P engine: shared connection, stream and frame logic over virtual do* hooks that succeed
 * with 0 here, plus forwarding of events to a single P2PEngineHandler. connectCamera counts
 * connections against kConnectionCap and prepares a fresh nonce and hash under the camera's
 * recordLock. When the library answers "no free session", it asks the handler to free some and
 * tries once more. The camera's atomic streamFlags record which streams are on: start and stop
 * calls set and clear bits, and incoming frames are dropped unless the bits allow them. Video
 * I-frames, and audio that is flagged as encrypted, are decrypted in place with the payload key
 * before the handler takes ownership of the frame.
 */
#include "pbase/p2p/P2PEngine.h"

#include "pbase/P2PCommand.h"
#include "pbase/P2PEngineHandler.h"
#include "pbase/P2PTalkFrame.h"
#include "pbase/PBAudioFrame.h"
#include "pbase/PBCamera.h"
#include "pbase/PBLog.h"
#include "pbase/PBase.h"
#include "pbase/p2p/CameraAuth.h"
#include "pbase/video/PBVideoFrame.h"

namespace pbase {

namespace {

// The libraries' "no free session" answers: PPPP and IOTC.
constexpr int kPpppNoFreeSession = -3017;
// connectCamera treats both codes alike as "no free session"; other negative results are ordinary
// failures.
constexpr int kIotcNoFreeSession = -18;

constexpr int kCmdStopVideo = 0x02FF;
constexpr int kCmdStartListen = 0x0300;
constexpr int kCmdStopListen = 0x0301;
constexpr int kCmdStartTalk = 0x0350;
constexpr int kCmdStopTalk = 0x0351;
constexpr int kCmdStopPlayback = 0x031A;
// Sent instead of kCmdStopPlayback when the camera has a password.
constexpr int kCmdStopPlaybackAuth = 0x31AE;

// Atomic read-modify-write, so bits changed by frame callbacks and by control calls do not
// overwrite each other.
void setFlags(PBCamera* camera, uint8_t bits) { camera->streamFlags.fetch_or(bits); }
void clearFlags(PBCamera* camera, uint8_t bits) { camera->streamFlags.fetch_and(static_cast<uint8_t>(~bits)); }
bool hasFlags(PBCamera* camera, uint8_t bits) { return (camera->streamFlags.load() & bits) != 0; }

// The payload key when the camera has a password; false without one.
bool payloadKey(PBCamera* camera, std::string& key) {
    // Read under recordLock, the lock connectCamera writes under. The key comes from
    // sessionPassword, the password the current session was opened with, not one changed since.
    PBLockGuard guard(camera->recordLock);
    if (camera->password.empty()) return false;
    key = payloadKeyText(camera->sessionPassword);
    return true;
}

}  // namespace

void P2PEngine::setHandler(P2PEngineHandler* handler) {
    if (!handler) return;
    P2PEngineHandler* none = nullptr;
    // Only the first non-null handler is kept: the exchange succeeds only while none is set, so
    // later calls do nothing.
    m_handler.compare_exchange_strong(none, handler);
}

uint32_t P2PEngine::connectionCount() {
    PBLockGuard guard(m_lock);
    return m_connectionCount;
}

void P2PEngine::addConnection() {
    PBLockGuard guard(m_lock);
    ++m_connectionCount;
}

void P2PEngine::releaseConnection() {
    PBLockGuard guard(m_lock);
    // Clamped at zero so an extra release cannot wrap the unsigned count.
    if (m_connectionCount > 0) --m_connectionCount;
}

int P2PEngine::startEngine() { return 0; }

int P2PEngine::restartEngine() {
    stopEngine();
    return startEngine();
}

void P2PEngine::stopEngine() {}

// Checks run in order. An existing session reports the current mode with attempted false. Refusal
// or an engine that fails to start comes next, then the cap unless uncapped. The camera lock is
// released before every callback and before the connect itself.
int P2PEngine::connectCamera(PBCamera* camera, bool uncapped) {
    if (!camera) return PB_ERR_EMPTY_ID;
    camera->lock();
    if (checkSession(camera)) {
        camera->unlock();
        onConnectResult(camera, camera->mode.load(), false);
        return 0;
    }
    if (m_refusing.load() || (!isStarted() && startEngine() < 0)) {
        camera->unlock();
        PB_LOG(3, 8, "P2P Module isn't init!");
        onConnectResult(camera, PB_ERR_NOT_INITIALISED, true);
        return PB_ERR_NOT_INITIALISED;
    }
    if (!uncapped && connectionCount() >= kConnectionCap) {
        camera->unlock();
        onConnectResult(camera, PB_ERR_TOO_MANY_CONNECTIONS, true);
        return PB_ERR_TOO_MANY_CONNECTIONS;
    }
    camera->unlock();

    // A session that ended by itself still holds its library slot, its connection unit and its
    // receive threads: give them back before a new attempt replaces the record's session.
    if (camera->hasSession()) doDisconnectCamera(camera);

    bool firstTry = true;
    int result = 0;
    // Runs at most twice: a second pass happens only after a first "no free session" answer while
    // the engine is not refusing.
    for (;;) {
        // Counted before the attempt, so a concurrent cap check sees it; every failing path gives
        // it back.
        addConnection();
        camera->reset();
        bool nonceReady = true;
        {
            PBLockGuard guard(camera->recordLock);
            if (!camera->password.empty()) {
                // An empty nonce means the random generator failed.
                camera->authNonce = randomText(15);
                nonceReady = !camera->authNonce.empty();
                camera->authHash = nonceReady ? makeAuthHash(camera->authNonce, camera->password) : std::string();
            } else {
                // Nothing of an earlier password goes to a camera that has none.
                camera->authNonce.clear();
                camera->authHash.clear();
            }
        }
        if (!nonceReady) {
            // Without a fresh nonce the camera is not asked at all.
            PB_LOG(3, 8, "cameraID:%s no nonce: the random generator failed", camera->cameraID.c_str());
            releaseConnection();
            result = PB_ERR_NO_RANDOM;
            break;
        }
        result = doConnectCamera(camera);
        int64_t excess;
        const bool noFreeSession = result == kPpppNoFreeSession || result == kIotcNoFreeSession;
        if (result >= 0) {
            {
                PBLockGuard guard(camera->recordLock);
                // Records the password this session was opened with, the one payloadKey derives
                // the key from.
                camera->sessionPassword = camera->password;
            }
            // Example: if the count reaches kConnectionCap + 2 (possible through uncapped
            // connects), excess is 2, and the handler is asked afterwards (post true) to free 2
            // sessions.
            excess = static_cast<int64_t>(connectionCount()) - kConnectionCap;
        } else {
            releaseConnection();
            // A "no free session" failure asks for kSessionsToFree whatever the current count.
            excess = noFreeSession ? kSessionsToFree : static_cast<int64_t>(connectionCount()) - kConnectionCap;
        }
        // The first such answer asks with post false and retries. A second one falls through to
        // the report below with excess kSessionsToFree and post true.
        if (noFreeSession && firstTry && !m_refusing.load()) {
            firstTry = false;
            onSessionTooMany(camera, kSessionsToFree, false);
            continue;
        }
        if (excess > 0) onSessionTooMany(camera, static_cast<int>(excess), true);
        break;
    }
    // On success the camera's mode is reported instead of result, and afterConnect runs only then.
    if (result < 0) {
        onConnectResult(camera, result, true);
    } else {
        onConnectResult(camera, camera->mode.load(), true);
        afterConnect(camera);
    }
    return result;
}

int P2PEngine::disconnectCamera(PBCamera* camera) {
    if (!camera) return PB_ERR_EMPTY_ID;
    // stopVideo clears every flag: after video neither listen nor talk stop is sent.
    if (hasFlags(camera, PBStreamVideoOn)) stopVideo(camera);
    if (hasFlags(camera, PBStreamListening)) stopListen(camera);
    if (hasFlags(camera, PBStreamTalking)) stopTalk(camera);
    return doDisconnectCamera(camera);
}

// A startTime of 0 plays live and a positive one plays back from that time. If needed, the camera
// is connected uncapped first. Stream 8 keeps the camera's current stream; any other stream goes
// through the handler's relay policy.
int P2PEngine::startVideo(PBCamera* camera, int64_t startTime, int stream) {
    if (!camera) return PB_ERR_EMPTY_ID;
    if (!checkSession(camera)) {
        const int r = connectCamera(camera, true);
        if (r < 0) return r;
    }
    if (stream != 8) {
        P2PEngineHandler* h = handler();
        camera->stream = h ? h->applyRelayQualityPolicy(camera, stream) : stream;
    }
    // Set before the start, so audio is dropped until a video frame of this start clears the bit.
    setFlags(camera, PBStreamWaitingForSession);
    // Going live stops a running playback first.
    if (startTime == 0 && hasFlags(camera, PBStreamPlayback)) stopPlayback(camera);
    const int r = doStartVideo(camera, startTime);
    if (r < 0) {
        clearFlags(camera, PBStreamVideoOn);
        onCameraState(camera, 85);
        return r;
    }
    // Example: startTime 3600 sets VideoOn and Playback, while 0 sets VideoOn only.
    setFlags(camera, static_cast<uint8_t>(PBStreamVideoOn | (startTime > 0 ? PBStreamPlayback : 0)));
    onCameraState(camera, 90);
    return r;
}

int P2PEngine::startLiveVideo(PBCamera* camera, int stream) { return startVideo(camera, 0, stream); }

int P2PEngine::stopVideo(PBCamera* camera) {
    if (!camera) return PB_ERR_EMPTY_ID;
    int r = 0;
    if (hasFlags(camera, PBStreamPlayback)) stopPlayback(camera);
    if (hasFlags(camera, PBStreamVideoOn)) r = sendSimpleCommand(camera, kCmdStopVideo, nullptr, 8);
    // Clears every bit, listening and talking included, which is why disconnectCamera checks video
    // first.
    camera->streamFlags = 0;
    // Lowered to 80 only from 80 or above; lower states stay.
    if (camera->state.load() >= 80) camera->state = 80;
    return r;
}

int P2PEngine::stopPlayback(PBCamera* camera) {
    if (!camera) return PB_ERR_EMPTY_ID;
    // Cleared before the send, so the bit stays off even when the stop command fails.
    clearFlags(camera, PBStreamPlayback);
    // A 24-byte payload holding 1 at offset 4.
    auto* command = new P2PCommand(camera->hasPassword() ? kCmdStopPlaybackAuth : kCmdStopPlayback, 24);
    command->putInt32(4, 1);
    const int r = sendP2PCommand(camera, command);
    command->release();
    return r;
}

int P2PEngine::startListen(PBCamera* camera) {
    if (!camera) return PB_ERR_EMPTY_ID;
    const int r = sendSimpleCommand(camera, kCmdStartListen, nullptr, 8);
    if (r >= 0) setFlags(camera, PBStreamListening);
    return r;
}

int P2PEngine::stopListen(PBCamera* camera) {
    if (!camera) return PB_ERR_EMPTY_ID;
    // The stop is sent only while listening. The bit is cleared and 0 returned either way.
    if (hasFlags(camera, PBStreamListening)) sendSimpleCommand(camera, kCmdStopListen, nullptr, 8);
    clearFlags(camera, PBStreamListening);
    return 0;
}

int P2PEngine::startTalk(PBCamera* camera) {
    if (!camera) return PB_ERR_EMPTY_ID;
    auto* command = new P2PCommand(kCmdStartTalk, 4);
    command->putInt32(0, camera->talkMode.load());
    const int r = sendP2PCommand(camera, command);
    command->release();
    if (r >= 0) setFlags(camera, PBStreamTalking);
    return r;
}

int P2PEngine::stopTalk(PBCamera* camera) {
    if (!camera) return PB_ERR_EMPTY_ID;
    if (hasFlags(camera, PBStreamTalking)) sendSimpleCommand(camera, kCmdStopTalk, nullptr, 8);
    clearFlags(camera, PBStreamTalking);
    return 0;
}

int P2PEngine::sendAudioFrame(PBCamera* camera, P2PTalkFrame* frame) {
    if (!camera || !frame) return PB_ERR_EMPTY_ID;
    if (!checkSession(camera)) return PB_ERR_NO_SESSION;
    return doSendAudioFrame(camera, frame);
}

int P2PEngine::sendP2PCommand(PBCamera* camera, P2PCommand* command) {
    if (!camera || !command) return PB_ERR_EMPTY_ID;
    if (!checkSession(camera)) return PB_ERR_NO_SESSION;
    // Failures are logged with the command type, and any non-negative result collapses to 0.
    const int r = doSendP2PCommand(camera, command);
    if (r < 0) {
        PB_LOG(3, 8, "doSendP2PCommand ==> return:%d,cameraID:%s,commandType:0X%04x", r, camera->cameraID.c_str(),
               static_cast<unsigned>(command->type()));
        return r;
    }
    return 0;
}

bool P2PEngine::checkSession(PBCamera* camera) { return camera && camera->hasSession(); }

int P2PEngine::checkDeviceOnline(PBCamera*, int, void*) { return 0; }

int P2PEngine::doConnectCamera(PBCamera*) { return 0; }
int P2PEngine::doDisconnectCamera(PBCamera*) { return 0; }
int P2PEngine::doStartVideo(PBCamera*, int64_t) { return 0; }
int P2PEngine::doSendP2PCommand(PBCamera*, P2PCommand*) { return 0; }
int P2PEngine::doSendAudioFrame(PBCamera*, P2PTalkFrame*) { return 0; }

void P2PEngine::onCommandResult(PBCamera* camera, P2PCommand* command, int result) {
    if (P2PEngineHandler* h = handler()) h->onCommandResult(camera, command, result);
}

void P2PEngine::convertPayloadByteOrder(P2PCommand*, bool) {}

void P2PEngine::onCameraState(PBCamera* camera, int state) {
    if (!camera) return;
    camera->state = state;
    if (P2PEngineHandler* h = handler()) h->onCameraState(camera, state);
}

void P2PEngine::onP2PError(PBCamera* camera, int code) {
    if (P2PEngineHandler* h = handler()) h->onP2PError(camera, code);
}

void P2PEngine::onConnectResult(PBCamera* camera, int result, bool attempted) {
    if (P2PEngineHandler* h = handler()) h->onConnectResult(camera, result, attempted);
}

// Every frame is either deleted here or handed to the handler, which then owns it.
void P2PEngine::onRecvVideoFrame(PBCamera* camera, PBVideoFrame* frame) {
    if (!frame) return;
    if (!camera || !hasFlags(camera, PBStreamVideoOn)) {
        delete frame;
        return;
    }
    // The first frame of the expected start makes it the current one.
    uint8_t expected = frame->sessionCount;
    // Example: with nextSessionCount 5, a frame counted 5 moves next to 6 and sets current to 5.
    // Later frames counted 5 fail the exchange but match current, while a frame counted 4 matches
    // neither and is dropped.
    if (camera->nextSessionCount.compare_exchange_strong(expected, static_cast<uint8_t>(expected + 1)))
        camera->curSessionCount = frame->sessionCount;
    if (frame->sessionCount != camera->curSessionCount.load()) {
        // A frame of an earlier video start.
        setFlags(camera, PBStreamWaitingForSession);
        delete frame;
        return;
    }
    // The state callback fires once, on the first frame accepted at a state below 99.
    if (camera->state.load() < 99) onCameraState(camera, 99);
    clearFlags(camera, PBStreamWaitingForSession);

    std::string key;
    // Only bytes 4 to 35 of an I-frame are decrypted, as two 16-byte blocks; the size check of at
    // least 36 keeps both blocks inside the buffer. Frames from cameras without a password pass
    // unchanged.
    if (frame->isIFrame && frame->videoData && frame->dataSize >= 36 && payloadKey(camera, key)) {
        aesDecryptBlocks(frame->videoData + 4, 16, frame->videoData + 4, key);
        aesDecryptBlocks(frame->videoData + 20, 16, frame->videoData + 20, key);
    }
    if (P2PEngineHandler* h = handler()) h->onRecvVideoFrame(camera, frame);
    else delete frame;
}

void P2PEngine::onRecvAudioFrame(PBCamera* camera, PBAudioFrame* frame) {
    if (!frame) return;
    // Audio passes only while listening and not waiting for a video session.
    if (!camera || hasFlags(camera, PBStreamWaitingForSession) || !hasFlags(camera, PBStreamListening)) {
        delete frame;
        return;
    }
    std::string key;
    if (frame->data && frame->dataSize >= 16 && camera->audioEncrypted.load() && payloadKey(camera, key)) {
        // Example: 100 bytes decrypt 96, and the last 4 stay as received.
        const int whole = frame->dataSize / 16 * 16;  // a shorter tail stays as it is
        aesDecryptBlocks(frame->data, whole, frame->data, key);
    }
    if (P2PEngineHandler* h = handler()) h->onRecvAudioFrame(camera, frame);
    else delete frame;
}

void P2PEngine::createVideoFrame(PBCamera* camera, const uint8_t* payload, int length, const frameInfo& info) {
    if (!camera) return;
    // The new frame's ownership passes to onRecvVideoFrame.
    onRecvVideoFrame(camera, new PBVideoFrame(camera->cameraID, payload, length, info));
}

void P2PEngine::createAudioFrame(PBCamera* camera, const uint8_t* payload, int length, const frameInfo& info) {
    if (!camera) return;
    onRecvAudioFrame(camera, new PBAudioFrame(camera->cameraID, payload, length, &info));
}

void P2PEngine::onSessionTooMany(PBCamera* camera, int count, bool post) {
    if (P2PEngineHandler* h = handler()) h->onSessionTooMany(camera, count, post);
}

void P2PEngine::afterConnect(PBCamera*) {}

int P2PEngine::sendSimpleCommand(PBCamera* camera, int type, const void* payload, int size) {
    // Without a payload the command is built from type and size alone. The release below balances
    // the new whatever the send returns.
    P2PCommand* command = payload ? new P2PCommand(type, payload, size) : new P2PCommand(type, size);
    const int r = sendP2PCommand(camera, command);
    command->release();
    return r;
}

}  // namespace pbase
