/* Client calls of the AV library (IOTC family), as this system's own layer provides them.
 *
 * An AV client channel (avClientStart2) logs in to the device with an account and password
 * and then carries control messages both ways and video and audio frames from the device.
 * An AV server channel (avServStart) is joined by the device and carries talk audio to it.
 * Control payloads and frame information are passed through unchanged (host order).
 *
 * Blocking rules:
 *  - avClientStart2 waits for the device's answer up to its time-out; avClientExit (same
 *    session and channel) or closing the session makes it return at once.
 *  - avServStart looks whether the device has joined the channel; with a time-out of 0 it
 *    answers at once (AV_ERR_TIMEOUT when not yet joined), else it waits up to the time-out,
 *    released early by avServExit or closing the session.
 *  - avRecvIOCtrl waits up to its time-out; avRecvFrameData2 and avRecvAudioData never wait
 *    (AV_ERR_DATA_NOREADY when nothing is queued).
 */
#ifndef OMD_PLATFORM_P2P_AVAPI_H
#define OMD_PLATFORM_P2P_AVAPI_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define AV_ERR_OK 0
#define AV_ERR_INVALID_ARG (-20000)
#define AV_ERR_BUFFER_TOO_SMALL (-20001)   /* the message was dropped */
#define AV_ERR_EXCEED_MAX_CHANNEL (-20002)
#define AV_ERR_LOGIN_REFUSED (-20009)      /* wrong account or password */
#define AV_ERR_INVALID_CHANNEL (-20010)
#define AV_ERR_TIMEOUT (-20011)
#define AV_ERR_DATA_NOREADY (-20012)
#define AV_ERR_INCOMPLETE_FRAME (-20013)
#define AV_ERR_LOST_FRAME (-20014)
#define AV_ERR_SESSION_CLOSED (-20015)     /* the session was closed here */
#define AV_ERR_REMOTE_CLOSED (-20016)      /* the device closed the session or it broke */
#define AV_ERR_CLIENT_EXIT (-20017)        /* avClientExit broke off the login */
#define AV_ERR_SERVER_EXIT (-20018)        /* avServExit broke off the wait */
#define AV_ERR_NOT_INITIALIZED (-20019)

/* Returns maxChannels (>= 0) or AV_ERR_*. */
int avInitialize(int maxChannels);
int avDeInitialize(void);

/* Logs in on channel `channel` of a session; returns the AV index (>= 0) or AV_ERR_*.
 * serviceType and resend receive the device's answer (may be null). */
int avClientStart2(int sid, const char* account, const char* password, uint32_t timeoutSec, uint32_t* serviceType,
                   uint8_t channel, int* resend);
int avClientExit(int sid, uint8_t channel);
void avClientStop(int avIndex);
/* Drops queued video and audio frames of the channel. */
void avClientCleanBuf(int avIndex);

int avSendIOCtrl(int avIndex, uint32_t type, const char* data, int size);
/* Returns the payload length, or AV_ERR_TIMEOUT / another AV_ERR_*. */
int avRecvIOCtrl(int avIndex, uint32_t* type, char* buffer, int maxSize, uint32_t timeoutMs);
/* Returns the frame's length with *infoSize bytes of frame information, or AV_ERR_*. */
int avRecvFrameData2(int avIndex, char* buffer, int bufferSize, int* actualSize, int* expectedSize, char* info,
                     int infoMax, int* infoSize, uint32_t* frameIndex);
int avRecvAudioData(int avIndex, char* buffer, int bufferSize, char* info, int infoMax, uint32_t* frameIndex);

/* Waits for the device to join channel `channel`; account/password are not checked
 * (the device is already authenticated by the session). Returns the AV index or AV_ERR_*. */
int avServStart(int sid, const char* account, const char* password, uint32_t timeoutSec, uint32_t serviceType,
                uint8_t channel);
int avServExit(int sid, uint8_t channel);
void avServStop(int avIndex);
int avSendAudioData(int avIndex, const char* data, int size, const void* info, int infoSize);

#ifdef __cplusplus
}
#endif

#endif
