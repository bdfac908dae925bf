/*
 * Implements the camera records. The base record holds connection state and registration texts
 * under recordLock. The two subclasses add their library's session handles, and each reset returns
 * a record to its idle values. TNPCamera also keeps a queue of owned video frames and a table of
 * pending commands, each under its own lock, and frees both when destroyed.
 */
#include "pbase/PBCamera.h"

#include "pbase/P2PCommand.h"
#include "pbase/PBLog.h"
#include "pbase/video/PBVideoFrame.h"

namespace pbase {

PBCamera::PBCamera(const std::string& id, int kind) : cameraID(id), p2pType(kind) {}

PBCamera::~PBCamera() = default;

bool PBCamera::hasSession() {
    const int s = state.load();
    // Any state of 80 or above counts as having a session, except 85.
    return s >= 80 && s != 85;
}

int PBCamera::reset() {
    // Stream, the registration texts and the thread pointer are left untouched; only the
    // session-related fields return to their idle values.
    PBLockGuard guard(recordLock);
    state = 10;
    mode = 0;
    streamFlags = 0;
    curSessionCount = 0;
    nextSessionCount = 0;
    sessionPassword.clear();
    lastVideoSeqNumber = 0;
    return 0;
}

bool PBCamera::hasPassword() {
    PBLockGuard guard(recordLock);
    return !password.empty();
}

// Audio counts as encrypted only when a password is set and the audioEncrypted flag is non-zero.
bool PBCamera::isAudioEncrypted() { return hasPassword() && audioEncrypted.load() != 0; }

void PBCamera::lock() {
    PB_LOG(0, 10, "lock CameraID:%s...", cameraID.c_str());
    recordLock.lock();
    PB_LOG(0, 10, "lock CameraID:%s end", cameraID.c_str());
}

bool PBCamera::tryLock() { return recordLock.tryLock(); }

void PBCamera::unlock() {
    PB_LOG(0, 10, "unlock CameraID:%s...", cameraID.c_str());
    recordLock.unlock();
    PB_LOG(0, 10, "unlock CameraID:%s...", cameraID.c_str());
}

TNPCamera::TNPCamera(const std::string& id) : PBCamera(id, 0) {}

TNPCamera::~TNPCamera() {
    clearReorderQueue();
    PBLockGuard guard(pendingLock);
    for (auto& entry : pendingCommands)
        if (entry.second) entry.second->release();
    pendingCommands.clear();
}

bool TNPCamera::hasSession() { return sessionHandle.load() >= 0; }

int TNPCamera::reset() {
    PBLockGuard guard(recordLock);
    PBCamera::reset();
    // A negative handle makes hasSession false until a new session handle is stored.
    sessionHandle = -100;
    commandNumber = 0;
    return 0;
}

void TNPCamera::clearReorderQueue() {
    PBLockGuard guard(reorderLock);
    // The queue owns its frames, so clearing it deletes them.
    for (PBVideoFrame* frame : reorderQueue) delete frame;
    reorderQueue.clear();
}

void TNPCamera::lockReorderQueue() { reorderLock.lock(); }
bool TNPCamera::tryLockReorderQueue() { return reorderLock.tryLock(); }
void TNPCamera::unlockReorderQueue() { reorderLock.unlock(); }

PBThreadWindows* TNPCamera::channelThread(int channel) {
    PBLockGuard guard(recordLock);
    auto it = receiveThreads.find(channel);
    return it == receiveThreads.end() ? nullptr : it->second;
}

TUTKCamera::TUTKCamera(const std::string& id) : PBCamera(id, 1) {}

// Both the session id and the AV client channel must be non-negative.
bool TUTKCamera::hasSession() { return sessionID.load() >= 0 && avClientChannel.load() >= 0; }

int TUTKCamera::reset() {
    PBLockGuard guard(recordLock);
    PBCamera::reset();
    sessionID = -100;
    reservedSessionID = -100;
    avClientChannel = -100;
    avServerChannel = -100;
    return 0;
}

}  // namespace pbase
