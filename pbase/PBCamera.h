#pragma once
// The record of one registered camera, and the records of the two P2P kinds.

#include "pbase/PBObject.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>

namespace pbase {

class PBThreadWindows;
class PBVideoFrame;
class P2PCommand;

enum PBStreamFlag : uint8_t {
    PBStreamWaitingForSession = 0x01,
    PBStreamVideoOn = 0x02,
    PBStreamListening = 0x04,
    PBStreamTalking = 0x08,
    PBStreamPlayback = 0x10,
};

// Texts (user, password, nonce, hash, sessionPassword, noncePrefix and the PPPP server string
// and key) are read and written under the record's lock; the numbers may be read without it.
class PBCamera : public PBObject {
public:
    PBCamera(const std::string& id, int kind);
    ~PBCamera() override;
    PBCamera(const PBCamera&) = delete;
    PBCamera& operator=(const PBCamera&) = delete;

    virtual bool hasSession();
    // Back to idle; keeps stream, the registration texts and the thread. Takes the record's lock.
    virtual int reset();
    virtual bool hasPassword();
    virtual bool isAudioEncrypted();
    virtual void lock();
    virtual bool tryLock();
    virtual void unlock();
    virtual void clearReorderQueue() {}
    virtual void lockReorderQueue() {}
    virtual bool tryLockReorderQueue() { return false; }
    virtual void unlockReorderQueue() {}
    virtual PBThreadWindows* channelThread(int /*channel*/) { return nullptr; }

    const std::string cameraID;
    std::atomic<int> p2pType;
    std::string user;
    std::string password;
    std::string authNonce;
    std::string authHash;
    std::string sessionPassword;
    std::atomic<uint8_t> curSessionCount{0};
    std::atomic<uint8_t> nextSessionCount{0};
    std::atomic<int> state{10};
    std::atomic<int> mode{0};
    std::atomic<int> stream{0};
    std::atomic<uint8_t> streamFlags{0};
    std::atomic<uint8_t> wakeup{0};
    std::atomic<uint16_t> lastVideoSeqNumber{0};
    PBLock recordLock;
    std::atomic<PBThreadWindows*> thread{nullptr};
    std::atomic<uint8_t> audioEncrypted{0};
    std::string noncePrefix;
    std::atomic<int> talkMode{1};
};

class TNPCamera : public PBCamera {
public:
    explicit TNPCamera(const std::string& id);
    ~TNPCamera() override;

    bool hasSession() override;
    int reset() override;
    void clearReorderQueue() override;
    void lockReorderQueue() override;
    bool tryLockReorderQueue() override;
    void unlockReorderQueue() override;
    PBThreadWindows* channelThread(int channel) override;

    std::string serverString;
    std::string connectKey;
    std::atomic<int> sessionHandle{-100};
    std::atomic<uint8_t> tnpVersion{2};
    std::atomic<uint16_t> commandNumber{0};
    std::map<int, PBThreadWindows*> receiveThreads;  // written under the record's lock
    std::deque<PBVideoFrame*> reorderQueue;           // owned frames, under reorderLock
    PBLock reorderLock;
    std::map<uint16_t, P2PCommand*> pendingCommands;  // one reference each, under pendingLock
    PBLock pendingLock;
    // A connect call in the library: a disconnect that may have come before the library took
    // note of it breaks it again until it has returned.
    std::mutex connectMutex;
    std::condition_variable connectReturned;
    bool connectInLibrary = false;  // under connectMutex
};

class TUTKCamera : public PBCamera {
public:
    explicit TUTKCamera(const std::string& id);

    bool hasSession() override;
    int reset() override;

    std::atomic<int> sessionID{-100};
    std::atomic<int> reservedSessionID{-100};
    std::atomic<int> avClientChannel{-100};
    std::atomic<int> avServerChannel{-100};
    std::atomic<PBThreadWindows*> videoThread{nullptr};
    std::atomic<PBThreadWindows*> audioThread{nullptr};
    std::atomic<PBThreadWindows*> commandThread{nullptr};
    std::atomic<PBThreadWindows*> talkServerThread{nullptr};
};

}  // namespace pbase
