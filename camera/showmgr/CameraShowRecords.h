#pragma once
// The records that describe an open live view: the manager's parameter record and entry of
// each view, and the view-state record that a view logic hands to its view. Shared by the
// live-view manager, the view logics and the live-view widgets.

#include "services/session/DeviceInfo.h"

#include <QString>

#include <atomic>
#include <string>

class IUIVQVideoShowOne;
class IUIVQVideoShowGroupItem;
class ILogicCameraShowOne;
class ILogicCameraShowGroupItem;
class IPBaseAdpaterCameraCallBack;

// The manager's parameter record of one open view. The manager, the view logic and the
// camera-session adapter share it; the adapter writes most fields. The fields marked "frame
// path" are also written on the engine's decode thread inside the manager's lock, hence
// atomic. m_strPBaseID is read by the manager's lookup on the decode thread: it is written
// only inside the manager's lock.
struct STRU_CAMERASHOW_PARAM {
    QString deviceId;            // names the camera in every request and comparison of the view
    std::atomic<bool> hasReceivedVideo{false};  // frame path: the view has had video since it opened
    std::string m_strPBaseID;                   // the engine's camera id while the view's video runs
    int m_ePBaseStartVideoResult = 0;           // 0 idle, 1 refused, 2 issued, 3 started, 4 failed
    // A start asked for while another was issued: made once that one's result arrives (live, or
    // SD-card playback from m_uStartAgainTime).
    bool m_bStartAgain = false;
    unsigned int m_uStartAgainTime = 0;
    std::atomic<int> m_iRetryCount{0};          // frame path: automatic restarts of this start, 0 to 3
    // A start is ignored while set: after a pause, and until the view first asks for video, so
    // that a connection made for another reason (an online check) starts no video for a view
    // that is still waiting, e.g. for its PIN.
    bool m_bPaused = true;
    std::atomic<int> m_iPTZBorderX{1};          // frame path: last frame's horizontal limit flag
    std::atomic<int> m_iPTZBorderY{1};          // frame path: last frame's vertical limit flag
    bool m_bListening = false;
    char m_cTFState = static_cast<char>(0xFF);  // SD-card state byte of the camera; 5 = no card
    std::atomic<unsigned int> m_uStreamTime{0};  // frame path: SD start, then every frame's time (s)
    // Set (inside the manager's lock) while an SD-card start time asked for has not yet gone to
    // the engine: frames of the stream that was playing leave m_uStreamTime alone meanwhile.
    std::atomic<bool> m_bStreamTimeAsked{false};
    int m_bSDCardMode = 0;                      // 1 SD-card playback, 0 live
    bool m_bNeedCameraInfo = false;             // ask for the camera information after the next start
    bool m_bCameraOff = false;
    std::atomic<bool> m_bPBError{false};        // frame path: an engine error since the last frame
    QString m_strLinkType;                      // "P2P", "RELAY", "LAN" or "TCP"
    bool m_bBackFromCloud = false;              // reopened after cloud playback; cleared by every start
    int m_eP2PType = -1;                        // 0 TNP, 1 TUTK

    // True unless the link is direct ("P2P") or local ("LAN"); also while it is unknown.
    bool IsRelayLink() const { return m_strLinkType != QLatin1String("P2P") && m_strLinkType != QLatin1String("LAN"); }
};

// The manager's entry of one open view, copied by value into the view and its overlay.
// None of the pointers is owned by the entry.
struct STRU_CAMERASHOW_ITEM {
    IUIVQVideoShowOne* pShowOne = nullptr;              // the single view
    IUIVQVideoShowGroupItem* pShowGroupItem = nullptr;  // a grid cell
    ILogicCameraShowOne* pLogicOne = nullptr;
    ILogicCameraShowGroupItem* pLogicGroupItem = nullptr;
    IPBaseAdpaterCameraCallBack* pCallBack = nullptr;  // the view logic, for the camera-session adapter
    STRU_CAMERASHOW_PARAM* pParam = nullptr;
    bool isOne = false;  // the entry is the single view
    STRU_DEVICE_INFO deviceInfo;
    int cellIndex = 0;  // a grid cell's place in its group (the group's order key); 0 for the single view

    // The camera's device id, empty without a parameter record.
    QString DeviceId() const { return pParam ? pParam->deviceId : QString(); }
};

// View states of a live view.
enum ECameraShowState {
    CameraShowConnecting = 0,          // connecting, no progress yet
    CameraShowWaitPinCode = 1,         // waiting for the camera's PIN code
    CameraShowConnectProgress = 2,     // connecting with progress
    CameraShowConnectFail = 3,         // connection failed, or the camera is offline
    CameraShowNotSupport = 4,          // not supported or not authorised
    CameraShowCameraOff = 5,           // the camera is switched off
    CameraShowPlaying = 6,
    CameraShowPaused = 7,
    CameraShowPauseCountdown = 8,      // auto-pause countdown
    CameraShowSDCardCannotPlay = 9,    // an SD-card notice
    CameraShowNoChange = 10,
    CameraShow4GNotPlayable = 11,      // a 4G camera that cannot be watched here
};

// The view-state record a view logic builds for each state change.
struct STRU_CAMERASHOW_STATE {
    int state = 0;          // ECameraShowState
    bool offline = false;   // state 3: the camera is offline rather than unreachable
    int errorCode = 0;      // state 3: the connection error code shown to the user
    QString text;           // state 8: the remaining countdown seconds
    bool useFrame = true;   // the overlay shows the camera's last frame, dimmed, as background
    int sdPage = 0;         // state 9: which SD-card notice is shown (0 to 3)
};

// The PIN code accepted last in the single view and the camera it was accepted for; empty
// until one is accepted. A camera with a PIN starts without asking only while this holds its
// own PIN, so one camera's PIN never opens another; opening a camera from the device list
// empties it. GUI thread only.
inline QString g_strPinCode;
inline QString g_strPinCodeDeviceId;

// Whether the single view accepted the PIN of this camera.
inline bool IsPinCodeAcceptedFor(const QString& deviceId) {
    return !g_strPinCode.isEmpty() && g_strPinCodeDeviceId == deviceId;
}
