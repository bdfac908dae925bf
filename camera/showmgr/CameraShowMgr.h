#pragma once
// The live-view manager: the registry of the camera views open in the live-view pane (one
// single-camera page, or the cells of one camera group as a 2x2 or 3x3 grid). For each view
// it owns the view, its logic and its parameter record, kept as an entry under the camera's
// device id. It opens and closes views, routes key, mouse, window and power events to the view
// that should react, lets one camera at a time be heard, remembers the cells' states while one
// cell is shown alone, and measures how long cameras are watched over relay links.
//
// Everything runs on the GUI thread except Lock, Unlock and FindCameraShowItemByPBaseID, which
// the adapter's frame path calls on the engine's decode thread: Lock, the lookup, the entry's
// OnVideoFrame, Unlock. The GUI thread takes the same lock around every change to the map and
// around deleting views, logics and records, so a frame never reaches a deleted view.
#include "camera/showmgr/CameraShowItem.h"
#include "camera/showmgr/ICameraShowMgr.h"
#include "services/stores/CameraGroupMgr.h"

#include <QObject>
#include <QPoint>
#include <QString>

#include <map>
#include <mutex>
#include <string>

struct STRU_APP_CONFIG;

// Set by the cloud playback logic when it was entered from the single page; read and cleared
// when the single page is opened again.
extern bool g_bCloudStorageFromLive;
// Whether the single page had video when its cloud button was pressed.
extern bool g_bLiveHadVideo;

class CCameraShowMgr : public ICameraShowMgr {
public:
    // Show modes.
    enum { ShowNone = 0, ShowOne = 1, ShowGroup2x2 = 2, ShowGroup3x3 = 3 };

    // The process's manager, made on the first call and never deleted.
    static CCameraShowMgr* GetInstance();
    // Makes GetCameraShowMgr() answer the process's manager.
    static void InstallProvider();

    CCameraShowMgr();
    CCameraShowMgr(const CCameraShowMgr&) = delete;
    CCameraShowMgr& operator=(const CCameraShowMgr&) = delete;
    // Closes what is open.
    virtual ~CCameraShowMgr();

    // Opening and closing.
    void OpenCameraShowOne(QString deviceId, bool fromCloud);
    void OpenCameraShowGroup(QString groupId, const STRU_CAMERA_GROUP& group);
    void CloseAllCameraShow(bool keepPage) override;
    void CloseAllOnAppExit() override;
    bool CanCloseCameraShow() override;
    // Closes the views of cameras that left the user's device list.
    void RemoveDeletedDevices();

    // Grid cells.
    void SetCurSelectGroupItem(QString deviceId, bool flag);
    void ShowGroupItemFull(QString deviceId, bool full);

    // Mass operations and events.
    void PauseAllCameraShow() override;
    void SuspendAllCameraShow() override;
    void SetMainWindowHidden(bool hidden) override;
    void NotifyUserActivity(bool fromMouse) override;
    void DealKeyPress(int key, bool pressed) override;
    void DealMouseMove(QPoint globalPos);
    void DealMouseMove(int x, int y) override { DealMouseMove(QPoint(x, y)); }
    void SetPinCodeInputFocus();
    void UpdateLastFrameImages();
    void MovePopupWidgets() override;
    void ToggleShowCameraInfo();
    void ToggleInfoOverlay() override { ToggleShowCameraInfo(); }
    // Passed unchanged to the camera-session adapter.
    void SetRelayQualityPolicy(const STRU_APP_CONFIG& config) override;

    int GetShowMode() const override { return m_iShowMode; }
    QString GetCurShowID() const { return m_strShowID; }
    QString GetCurShowGroup(STRU_CAMERA_GROUP* group) const;
    QString GetSelectedGroupItem() const { return m_strSelectedItem; }
    int GetItemCount() const { return static_cast<int>(m_mapItems.size()); }

    // Lookups (copy the entry). FindCameraShowItem: GUI thread. FindCameraShowItemByPBaseID:
    // any thread, inside Lock/Unlock. Neither takes the lock.
    bool FindCameraShowItem(const QString& deviceId, STRU_CAMERASHOW_ITEM* item) override;
    bool FindCameraShowItemByPBaseID(const std::string& pbaseId, STRU_CAMERASHOW_ITEM* item) override;
    void Lock() override { m_lock.lock(); }
    void Unlock() override { m_lock.unlock(); }

    // Sound: one camera at a time.
    void StartListenDevice(QString deviceId, bool remember);
    void StopListenDevice(QString deviceId, bool forget);
    QString GetListenDeviceID() const { return m_strListenDevice; }
    // The sound output could not be opened: listening is switched off (its camera's button
    // shows not-listening) and the user is told once. Nothing when nobody listens.
    void OnSoundOutputUnavailable();
    QString GetChosenListenDeviceID() const { return m_strChosenListenDevice; }
    void StopTalkDevice(QString deviceId);

    // Called by the view logics after every state they push to their view.
    void OnCameraShowStateChanged(STRU_CAMERASHOW_ITEM* item, int state);
    int GetEffectiveResolution(int requested) const { return requested; }

private:
    bool FindItem(const QString& deviceId, STRU_CAMERASHOW_ITEM* item) const;
    static int LogicState(const STRU_CAMERASHOW_ITEM& item);
    // Fills the record's link type and P2P kind from the adapter's camera record.
    static void CopyLinkInfo(STRU_CAMERASHOW_PARAM* param);
    // Deletes the view, logic and record of the entry; called inside the lock.
    static void ReleaseItem(const STRU_CAMERASHOW_ITEM& item);
    void EndWatchMeasurement(bool pending);

    QObject m_soundEvents;  // receives the playing thread's reports on this manager's thread
    std::mutex m_lock;
    std::map<std::string, STRU_CAMERASHOW_ITEM> m_mapItems;
    QString m_strSelectedItem;
    QString m_strListenDevice;
    QString m_strChosenListenDevice;
    int m_iShowMode = ShowNone;
    QString m_strShowID;
    STRU_CAMERA_GROUP m_showGroup;
    std::map<std::string, int> m_mapRememberedStates;
    int m_iWatchState = 0;
};
