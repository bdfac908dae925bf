/*
 * Implements the default TUTKLibrary by forwarding each virtual call unchanged to the platform's
 * IOTC session and AV channel functions and returning their result codes as they come. The only
 * added work is in sessionCheck, which reads the session record into a zeroed local copy and hands
 * the 64 bytes out. platform() gives every caller the same function-local instance.
 */
#include "pbase/p2p/TUTKLibrary.h"

#include "platform/p2p/AvApi.h"
#include "platform/p2p/IotcApi.h"

#include <cstring>

namespace pbase {

// sessionCheck copies sizeof(IOTC_SessionInfo) bytes into the caller's buffer, which the header
// promises is 64 bytes; this check keeps the two sizes equal.
static_assert(sizeof(IOTC_SessionInfo) == 64, "the session information is 64 bytes");

int TUTKLibrary::getVersion(uint32_t* version) { return IOTC_Get_Version(version); }
int TUTKLibrary::setMaxSessionNumber(uint32_t count) { return IOTC_Set_Max_Session_Number(count); }
int TUTKLibrary::initialize(uint16_t udpPort) { return IOTC_Initialize2(udpPort); }
int TUTKLibrary::deInitialize() { return IOTC_DeInitialize(); }
int TUTKLibrary::getSessionID() { return IOTC_Get_SessionID(); }
// The session ID passed here is the one reserved earlier; the header names it reservedSessionID,
// and connectStop takes the same ID.
int TUTKLibrary::connectByUID(const char* uid, int sid) { return IOTC_Connect_ByUID_Parallel(uid, sid); }
int TUTKLibrary::connectStop(int sid) { return IOTC_Connect_Stop_BySID(sid); }

int TUTKLibrary::sessionCheck(int sid, uint8_t* info) {
    IOTC_SessionInfo s;
    // Zeroing first means any field the check leaves unwritten reaches the caller as zeros, not
    // stack contents.
    std::memset(&s, 0, sizeof s);
    const int r = IOTC_Session_Check(sid, &s);
    // A null info skips the copy. The copy is made whatever r is, so a failed check still writes
    // all 64 bytes.
    if (info) std::memcpy(info, &s, sizeof s);
    return r;
}

int TUTKLibrary::sessionClose(int sid) { return IOTC_Session_Close(sid); }
int TUTKLibrary::avInit(int maxChannels) { return avInitialize(maxChannels); }
int TUTKLibrary::avDeInit() { return avDeInitialize(); }

int TUTKLibrary::clientStart(int sid, const char* account, const char* password, uint32_t timeoutSec,
                             uint32_t* serviceType, uint8_t channel, int* resend) {
    return avClientStart2(sid, account, password, timeoutSec, serviceType, channel, resend);
}

int TUTKLibrary::clientExit(int sid, uint8_t channel) { return avClientExit(sid, channel); }
void TUTKLibrary::clientStop(int avIndex) { avClientStop(avIndex); }
void TUTKLibrary::clientCleanBuf(int avIndex) { avClientCleanBuf(avIndex); }

int TUTKLibrary::sendIOCtrl(int avIndex, uint32_t type, const char* data, int size) {
    return avSendIOCtrl(avIndex, type, data, size);
}

int TUTKLibrary::recvIOCtrl(int avIndex, uint32_t* type, char* buffer, int maxSize, uint32_t timeoutMs) {
    return avRecvIOCtrl(avIndex, type, buffer, maxSize, timeoutMs);
}

int TUTKLibrary::recvFrameData(int avIndex, char* buffer, int bufferSize, int* actualSize, int* expectedSize,
                               char* info, int infoMax, int* infoSize, uint32_t* frameIndex) {
    return avRecvFrameData2(avIndex, buffer, bufferSize, actualSize, expectedSize, info, infoMax, infoSize,
                            frameIndex);
}

int TUTKLibrary::recvAudioData(int avIndex, char* buffer, int bufferSize, char* info, int infoMax,
                               uint32_t* frameIndex) {
    return avRecvAudioData(avIndex, buffer, bufferSize, info, infoMax, frameIndex);
}

int TUTKLibrary::servStart(int sid, const char* account, const char* password, uint32_t timeoutSec,
                           uint32_t serviceType, uint8_t channel) {
    return avServStart(sid, account, password, timeoutSec, serviceType, channel);
}

void TUTKLibrary::servStop(int avIndex) { avServStop(avIndex); }

int TUTKLibrary::sendAudioData(int avIndex, const char* data, int size, const void* info, int infoSize) {
    return avSendAudioData(avIndex, data, size, info, infoSize);
}

TUTKLibrary* TUTKLibrary::platform() {
    // The object is built on the first call and lives until exit; since C++11 that first
    // construction is thread-safe.
    static TUTKLibrary library;
    return &library;
}

}  // namespace pbase
