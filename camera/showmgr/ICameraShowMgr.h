#pragma once
// What the application object and the main window need of the live-view manager: user
// activity, key and mouse routing, the camera-information overlay, and the main window's
// close, sign-out, hide and suspend steps. The live-view manager implements it
// and registers a provider with SetCameraShowMgrProvider; until then GetCameraShowMgr
// answers null and callers skip the call.

#include <QString>

#include <string>

struct STRU_APP_CONFIG;
struct STRU_CAMERASHOW_ITEM;

class ICameraShowMgr {
public:
    // The user pressed a key (false) or a mouse button (true); idle live views restart
    // their auto-pause countdown.
    virtual void NotifyUserActivity(bool fromMouse) = 0;
    // key 0 up, 1 down, 2 left, 3 right, 4 space; pressed true on press, false on release.
    virtual void DealKeyPress(int key, bool pressed) = 0;
    // Global cursor position.
    virtual void DealMouseMove(int x, int y) = 0;
    // Every open live view toggles the camera-information text drawn over its video.
    virtual void ToggleInfoOverlay() = 0;
    // False when an open view refuses to be closed (it may ask the user first, for
    // instance about a running local recording).
    virtual bool CanCloseCameraShow() = 0;
    // Closes every view (sign-out).
    virtual void CloseAllCameraShow(bool byUser) = 0;
    // Closes every view as the program exits.
    virtual void CloseAllOnAppExit() = 0;
    // The main window was hidden or minimized (true) or shown again (false).
    virtual void SetMainWindowHidden(bool hidden) = 0;
    // The system is about to sleep.
    virtual void SuspendAllCameraShow() = 0;
    // What the live-view page needs: the show mode (0 none, 1 one camera, 2 a 2x2 group, 3 a
    // 3x3 group), pausing every playing view, and placing every view's popups again.
    virtual int GetShowMode() const { return 0; }
    virtual void PauseAllCameraShow() {}
    virtual void MovePopupWidgets() {}
    // The relay video-quality policy of the app configuration received after a sign-in,
    // handed on to the camera engine. GUI thread.
    virtual void SetRelayQualityPolicy(const STRU_APP_CONFIG& config) { (void)config; }

    // The camera-session adapter's lookups of open views (camera/showmgr/CameraShowItem.h).
    // Lock and Unlock enclose the frame path and the manager's own changes to its views;
    // FindCameraShowItemByPBaseID may be called on an engine thread inside that lock. The
    // others run on the GUI thread. Both lookups copy the entry and answer whether one exists.
    virtual void Lock() {}
    virtual void Unlock() {}
    virtual bool FindCameraShowItem(const QString& deviceId, STRU_CAMERASHOW_ITEM* item) {
        (void)deviceId;
        (void)item;
        return false;
    }
    virtual bool FindCameraShowItemByPBaseID(const std::string& pbaseId, STRU_CAMERASHOW_ITEM* item) {
        (void)pbaseId;
        (void)item;
        return false;
    }

protected:
    ~ICameraShowMgr() = default;  // never deleted through this interface
};

// Returns the process-wide live-view manager (constructing it on first use is the
// provider's business).
using CameraShowMgrProvider = ICameraShowMgr* (*)();

namespace camera_showmgr_detail {
inline CameraShowMgrProvider& Provider() {
    static CameraShowMgrProvider provider = nullptr;
    return provider;
}
}  // namespace camera_showmgr_detail

// Registers (or, with null, removes) the provider. GUI thread.
inline void SetCameraShowMgrProvider(CameraShowMgrProvider provider) {
    camera_showmgr_detail::Provider() = provider;
}

// The live-view manager, or null while no provider is registered.
inline ICameraShowMgr* GetCameraShowMgr() {
    CameraShowMgrProvider provider = camera_showmgr_detail::Provider();
    return provider ? provider() : nullptr;
}
