#pragma once
// One open camera view as the live-view manager keeps it: the view's parameter record, the
// entry that ties the view, its logic and the record together, and the callback interface
// through which the camera-session adapter reports to the view's logic.

#include "services/session/DeviceInfo.h"

#include <QString>

#include <atomic>
#include <string>

namespace pbase {
class PBVideoFrame;
}

class IUIVQVideoShowOne;
class IUIVQVideoShowGroupItem;
class ILogicCameraShowOne;
class ILogicCameraShowGroupItem;

// What the adapter tells the logic of one open view. OnVideoFrame runs on the engine's decode
// thread inside the live-view manager's lock (the frame is valid only during the call); every
// other operation runs on the GUI thread.
class IPBaseAdpaterCameraCallBack {
public:
    virtual void OnVideoFrame(pbase::PBVideoFrame* frame) = 0;
    virtual void OnConnectProgress(QString deviceId, int progress) = 0;
    virtual void OnConnectFailed(QString deviceId, bool offline, int errorCode) = 0;
    // kind: 0 video started, 1 listening started, 2 paused, 3 listening stopped.
    virtual void OnCameraStateChanged(QString deviceId, int kind, bool success, int errorCode) = 0;
    // infoKnown: the camera's P2P server information had been known (true) or never was (false).
    virtual void OnNotAuthorized(bool infoKnown) = 0;
    virtual void OnCameraOff(QString deviceId) = 0;
    // 0 no SD card, 1 card without recordings, 2 recordings present.
    virtual void OnSDCardStateChanged(int state) = 0;
    virtual void OnLocalRecordError() = 0;
    // The running local recording's length in seconds.
    virtual void OnLocalRecordDurationChanged(qint64 seconds) = 0;

protected:
    ~IPBaseAdpaterCameraCallBack() = default;
};

// One open view's parameters. The manager creates and deletes it; the manager, the view's
// logic and the adapter share it. The fields marked "frame path" are also written by the
// engine's decode thread inside the manager's lock, hence atomic. m_strPBaseID is read by the
// manager's lookup on the decode thread: write it only inside the manager's lock.
struct STRU_CAMERASHOW_PARAM {
    QString m_strDeviceID;
    std::string m_strPBaseID;
    int m_ePBaseStartVideoResult = 0;  // 0 idle, 1 refused, 2 issued, 3 started, 4 failed
    std::atomic<int> m_iRetryCount{0};                // frame path
    bool m_bPaused = false;
    std::atomic<int> m_iPTZBorderX{1};                // frame path
    std::atomic<int> m_iPTZBorderY{1};                // frame path
    bool m_bListening = false;
    char m_cTFState = static_cast<char>(0xFF);
    std::atomic<unsigned int> m_uStreamTime{0};       // frame path; seconds
    int m_bSDCardMode = 0;
    bool m_bNeedCameraInfo = false;
    bool m_bCameraOff = false;
    std::atomic<bool> m_bPBError{false};              // frame path
    QString m_strLinkType;
    bool m_bBackFromCloud = false;
    std::atomic<bool> m_bHadVideo{false};             // frame path
    int m_eP2PType = -1;

    // True unless the link is direct ("P2P") or local ("LAN"); also while it is unknown.
    bool IsRelayLink() const { return m_strLinkType != QLatin1String("P2P") && m_strLinkType != QLatin1String("LAN"); }
};

// The entry of one open view; copied by value, owns nothing.
struct STRU_CAMERASHOW_ITEM {
    IUIVQVideoShowOne* view = nullptr;            // single-camera page; null for a grid cell
    IUIVQVideoShowGroupItem* cell = nullptr;      // grid cell; null for the single page
    ILogicCameraShowOne* singleLogic = nullptr;
    ILogicCameraShowGroupItem* cellLogic = nullptr;
    IPBaseAdpaterCameraCallBack* callback = nullptr;
    STRU_CAMERASHOW_PARAM* m_pPBaseCameraStateCur = nullptr;
    int cellIndex = 0;
    bool bSingle = false;
    STRU_DEVICE_INFO device;
};
