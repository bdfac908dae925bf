/* Client calls of the IOTC-family session library, as this system's own layer provides them.
 *
 * A session is a TCP connection to the device found through the rendezvous named by
 * OMDESK_P2P_DIRECTORY ("host:port") in the environment. The AV calls (AvApi.h) run on
 * numbered channels of a session.
 *
 * Blocking rules: IOTC_Connect_ByUID_Parallel returns IOTC_ERR_CONNECT_STOPPED as soon as
 * IOTC_Connect_Stop_BySID is called for its reserved session number from another thread;
 * IOTC_Session_Close releases every AV call waiting on the session.
 */
#ifndef OMD_PLATFORM_P2P_IOTCAPI_H
#define OMD_PLATFORM_P2P_IOTCAPI_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define IOTC_ERR_OK 0
#define IOTC_ERR_NO_RENDEZVOUS (-1)          /* no rendezvous set, or it does not answer */
#define IOTC_ERR_ALREADY_INITIALIZED (-3)
#define IOTC_ERR_NOT_INITIALIZED (-12)
#define IOTC_ERR_TIMEOUT (-13)
#define IOTC_ERR_INVALID_SID (-14)
#define IOTC_ERR_NO_FREE_SESSION (-18)       /* here, or the device has none */
#define IOTC_ERR_INVALID_UID (-19)
#define IOTC_ERR_SESSION_CLOSED_BY_REMOTE (-22)
#define IOTC_ERR_CONNECT_STOPPED (-27)
#define IOTC_ERR_DEVICE_OFFLINE (-90)
#define IOTC_ERR_DEVICE_ASLEEP (-91)

/* Session information filled by IOTC_Session_Check: 64 bytes. */
typedef struct {
    uint8_t mode;             /* 0: connection kind: 0 P2P, 1 relay, 2 LAN */
    uint8_t reserved[3];
    char uid[24];             /* 4: zero-terminated */
    char remoteAddress[36];   /* 28: zero-terminated */
} IOTC_SessionInfo;

/* Writes the version as four bytes (major in the high byte). */
int IOTC_Get_Version(uint32_t* version);
/* Only before IOTC_Initialize2; default 32. */
int IOTC_Set_Max_Session_Number(uint32_t count);
int IOTC_Initialize2(uint16_t udpPort);
int IOTC_DeInitialize(void);

/* Reserves a session number (>= 0) for a connect, or IOTC_ERR_NO_FREE_SESSION. */
int IOTC_Get_SessionID(void);
/* Connects the reserved number to the device; returns it, or a negative IOTC_ERR_*
 * (the reservation is then released). */
int IOTC_Connect_ByUID_Parallel(const char* uid, int sid);
/* Breaks off the connect in progress on a reserved number. */
int IOTC_Connect_Stop_BySID(int sid);
/* >= 0 while alive; info may be null. */
int IOTC_Session_Check(int sid, IOTC_SessionInfo* info);
/* Closes the session (also a reservation) and releases every waiting AV call. */
int IOTC_Session_Close(int sid);

#ifdef __cplusplus
}
#endif

#endif
