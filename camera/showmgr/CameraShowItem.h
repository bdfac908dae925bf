#pragma once
// What the camera-session adapter reaches of an open view: the view records
// (CameraShowRecords.h), the callback interface of the view's logic, and the parts of the
// single view and the grid cell it uses.

#include "camera/showmgr/CameraShowRecords.h"
#include "shell/interface/IUIVQVideoShowFailGroupItem.h"
#include "shell/interface/IUIVQVideoShowGroupItem.h"
#include "shell/interface/IUIVQVideoShowOne.h"
#include "shell/interface/IUIVQVideoShowPTZDirection.h"

#include <QString>

namespace pbase {
class PBVideoFrame;
}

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
