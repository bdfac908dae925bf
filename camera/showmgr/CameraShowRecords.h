#pragma once
// The records that describe an open live view: the manager's parameter record and entry of
// each view (camera/showmgr/CameraShowItem.h), and the view-state record that a view logic
// hands to its view. Shared by the live-view manager, the view logics and the live-view widgets.

#include "camera/showmgr/CameraShowItem.h"

#include <QString>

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

// The PIN code accepted last in the single view; empty until one is accepted. A camera with
// a PIN starts without asking while this is not empty; opening a camera from the device
// list empties it. GUI thread only.
inline QString g_strPinCode;
