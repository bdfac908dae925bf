/* Client calls of the PPPP-family P2P library, as this system's own layer provides them.
 *
 * A session is a TCP connection to the device carrying channels 0..7, each a reliable byte
 * stream. The server string names the rendezvous ("host:port") where devices register their
 * ids; when it is not of that form, OMDESK_P2P_DIRECTORY from the environment is used.
 *
 * Blocking rules:
 *  - PPPP_Read with a negative time-out waits without limit; PPPP_ForceClose from any thread
 *    makes every read blocked on that session return PPPP_ERR_SESSION_CLOSED_CALLED.
 *  - PPPP_Connect / PPPP_WakeUp_And_Connect return early with PPPP_ERR_USER_CONNECT_BREAK
 *    when PPPP_Connect_Break is called for the same device id from another thread.
 *  - PPPP_Write queues one whole message; messages of concurrent writers never interleave.
 *  - PPPP_Check_DevOnline asks the rendezvous and waits at most the given seconds.
 */
#ifndef OMD_PLATFORM_P2P_PPPPAPI_H
#define OMD_PLATFORM_P2P_PPPPAPI_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define PPPP_ERR_OK 0
#define PPPP_ERR_NOT_INITIALIZED (-3001)
#define PPPP_ERR_ALREADY_INITIALIZED (-3002)
#define PPPP_ERR_TIME_OUT (-3003)            /* read: size holds the bytes read so far */
#define PPPP_ERR_INVALID_ID (-3004)
#define PPPP_ERR_INVALID_PARAMETER (-3005)
#define PPPP_ERR_DEVICE_NOT_ONLINE (-3006)
#define PPPP_ERR_NO_RENDEZVOUS (-3007)        /* server string and environment name no usable rendezvous */
#define PPPP_ERR_DEVICE_ASLEEP (-3008)        /* connect without wake-up to a sleeping device */
#define PPPP_ERR_INVALID_KEY (-3009)          /* the device refused the connect key */
#define PPPP_ERR_INVALID_SESSION_HANDLE (-3011)
#define PPPP_ERR_SESSION_CLOSED_REMOTE (-3012) /* the device closed the session or it broke */
#define PPPP_ERR_SESSION_CLOSED_CALLED (-3014) /* closed by PPPP_ForceClose / PPPP_Close */
#define PPPP_ERR_USER_CONNECT_BREAK (-3016)
#define PPPP_ERR_MAX_SESSION (-3017)          /* no free session, here or at the device */

#define PPPP_MAX_CHANNEL 8

/* Session information filled by PPPP_Check: 92 bytes. */
typedef struct {
    int32_t socket;              /* 0: the session's socket */
    char remoteAddress[48];      /* 4: "host:port" of the device */
    uint32_t lookupTimeMs;       /* 52: time spent asking the rendezvous */
    uint32_t handshakeTimeMs;    /* 56: time spent connecting to the device */
    uint32_t connectTimeMs;      /* 60: whole connect */
    char deviceId[24];           /* 64: zero-terminated, cut to 23 characters */
    uint8_t side;                /* 88: 0 client */
    uint8_t mode;                /* 89: connection kind: 0 P2P, 1 relay, 2 TCP */
    uint8_t reserved[2];         /* 90 */
} PPPP_SessionInfo;

int PPPP_Config_Debug(int target, int level);
/* initString may be null; maxSessions <= 0 means 32. */
int PPPP_Initialize(const char* initString, int maxSessions);
int PPPP_DeInitialize(void);
uint32_t PPPP_GetAPIVersion(void);

/* Opens a session with a device; options and udpPort are accepted and not used.
 * Returns the session handle (>= 0) or a negative PPPP_ERR_*. */
int PPPP_Connect(const char* deviceId, uint8_t options, uint16_t udpPort, const char* serverString, const char* key);
/* As PPPP_Connect, waking a sleeping device first. */
int PPPP_WakeUp_And_Connect(const char* deviceId, uint8_t options, uint16_t udpPort, const char* serverString,
                            const char* key);
/* Breaks off every connect in progress for the device id. */
int PPPP_Connect_Break(const char* deviceId);

/* >= 0 while the session is alive; info may be null. */
int PPPP_Check(int session, PPPP_SessionInfo* info);
/* Reads exactly *size bytes (timeoutMs < 0: no limit). 0 on success; PPPP_ERR_TIME_OUT with
 * *size = bytes read so far; PPPP_ERR_SESSION_CLOSED_CALLED / _REMOTE when the session ends. */
int PPPP_Read(int session, uint8_t channel, char* buffer, int* size, int timeoutMs);
/* Reads one whole message in one call: a header of headerSize bytes whose big-endian 32-bit
 * word at lengthOffset is the size of the body after it. *size: the buffer's capacity on entry,
 * the message's size (header + body) on success. Waits as PPPP_Read; nothing is consumed until
 * the whole message has arrived (PPPP_ERR_TIME_OUT leaves *size 0). A message larger than the
 * buffer stays unread: PPPP_ERR_INVALID_PARAMETER with *size = its size. */
int PPPP_Read_Message(int session, uint8_t channel, char* buffer, int* size, int headerSize, int lengthOffset,
                      int timeoutMs);
/* Queues size bytes as one message; returns size or a negative PPPP_ERR_*. */
int PPPP_Write(int session, uint8_t channel, const char* buffer, int size);
/* writeSize: bytes of the channel not yet sent; readSize: bytes received and not yet read. */
int PPPP_Check_Buffer(int session, uint8_t channel, uint32_t* writeSize, uint32_t* readSize);
int PPPP_ForceClose(int session);
/* Sends what is queued (up to 2 s), then closes. */
int PPPP_Close(int session);

/* Asks the rendezvous whether the device is registered, waiting at most `seconds`.
 * Returns 1 when it is online (*result: the current time in seconds since 1970), 0 when it is
 * offline (*result: when it was last seen, 0 when unknown), or a negative PPPP_ERR_*. */
int PPPP_Check_DevOnline(const char* deviceId, const char* serverString, int seconds, int* result);

#ifdef __cplusplus
}
#endif

#endif
