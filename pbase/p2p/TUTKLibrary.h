#pragma once
// The IOTC session calls and AV channel calls the TUTK engine makes, behind one object so that a
// test can script the library's answers. The default object forwards to platform/p2p.

#include <cstdint>

namespace pbase {

class TUTKLibrary {
public:
    virtual ~TUTKLibrary() = default;

    virtual int getVersion(uint32_t* version);
    virtual int setMaxSessionNumber(uint32_t count);
    virtual int initialize(uint16_t udpPort);
    virtual int deInitialize();
    virtual int getSessionID();
    virtual int connectByUID(const char* uid, int reservedSessionID);
    virtual int connectStop(int reservedSessionID);
    // info: 64 bytes, byte 0 the connection kind.
    virtual int sessionCheck(int sessionID, uint8_t* info);
    virtual int sessionClose(int sessionID);

    virtual int avInit(int maxChannels);
    virtual int avDeInit();
    virtual int clientStart(int sessionID, const char* account, const char* password, uint32_t timeoutSec,
                            uint32_t* serviceType, uint8_t channel, int* resend);
    virtual int clientExit(int sessionID, uint8_t channel);
    virtual void clientStop(int avIndex);
    virtual void clientCleanBuf(int avIndex);
    virtual int sendIOCtrl(int avIndex, uint32_t type, const char* data, int size);
    virtual int recvIOCtrl(int avIndex, uint32_t* type, char* buffer, int maxSize, uint32_t timeoutMs);
    virtual int recvFrameData(int avIndex, char* buffer, int bufferSize, int* actualSize, int* expectedSize, char* info,
                              int infoMax, int* infoSize, uint32_t* frameIndex);
    virtual int recvAudioData(int avIndex, char* buffer, int bufferSize, char* info, int infoMax, uint32_t* frameIndex);
    virtual int servStart(int sessionID, const char* account, const char* password, uint32_t timeoutSec,
                          uint32_t serviceType, uint8_t channel);
    virtual void servStop(int avIndex);
    virtual int sendAudioData(int avIndex, const char* data, int size, const void* info, int infoSize);

    // The process-wide object that forwards to platform/p2p.
    static TUTKLibrary* platform();
};

}  // namespace pbase
