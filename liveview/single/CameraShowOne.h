#pragma once
// The page that shows one camera: a top bar (name, time, state badge, cloud and SD-card
// buttons, close), the video area (the video widget, or the state overlay in its place) and
// a toolbar (play/pause, recording, snapshot, pan-tilt, resolution, sound, full screen).
//
// The view logic (ILogicCameraShowOne) drives it through IUIVQVideoShowOne; the page turns
// the user's clicks into calls on that logic, on the live-view manager and on other pages
// found through the interface lookup. Its popups (inactivity notice, resolution and speed
// menus, pause advertisement, pan-tilt pad, toast) are separate windows
// placed in global coordinates over the video area.
//
// The live-view manager constructs it as new CCameraShowOne(parent), calls
// SetCameraShowParam and deletes it through Release. GUI thread only, except ShowVideoFrame.

#include "camera/showmgr/CameraShowRecords.h"
#include "shell/interface/IUIVQVideoShowOne.h"

#include <QWidget>
#include <memory>

class CMenuSelectSDCardPlaySpeed;
class CMenuSelectVideoResolution;
class CCameraShowSDCardControl;
class CUIADVideoPauseDlg;
class CUICameraPTZDirection;
class CUICameraShowLocalRecordTip;
class CUICameraShowNotifyPauseVideo;
class CUICameraShowWidget;
class CUICameraVideoShowCommonTip;
class CVideoShowFailWidgetOne;

namespace Ui {
class CCameraShowOne;
}

class CCameraShowOne : public QWidget, public IUIVQVideoShowOne {
    Q_OBJECT
public:
    explicit CCameraShowOne(QWidget* parent = nullptr);
    ~CCameraShowOne() override;

    // Copies the live-view manager's entry of this view and hands it to the overlay.
    void SetCameraShowParam(const STRU_CAMERASHOW_ITEM& item);

    // IVQInterface: 0 the overlay, 2 the pan-tilt pad while it is open.
    IVQInterface* GetChildInterface(int index) override;

    // IUIVQVideoShowOne
    void Release() override;
    void SetCameraInfo(const STRU_DEVICE_INFO& info) override;
    void ClearVideo() override;
    void UpdatePopupGeometry() override;
    void SetShowState(const STRU_CAMERASHOW_STATE& state) override;
    void SaveLastFrame() override;
    void SetPlayState(bool playing) override;
    void SetListenState(bool listening) override;
    void ShowConnectProgress(int percent) override;
    void ShowTip(int style, const QString& text) override;
    void SetControlsEnabled(bool enable) override;
    void SetPlayPauseEnabled(bool enable) override;
    void SetResolution(int resolution) override;
    void ShowCommonTip(const QString& text, int milliseconds) override;
    void ShowSeekTip(const QDateTime& time, bool forward, bool atLimit) override;
    void SetBitRate(int bitRate) override;
    void UpdateTimeLabel(bool show, const QDateTime& time) override;
    void SetSDCardCursorTime(const QDateTime& time) override;
    void SetSDCardDateText(const QString& text) override;
    void SetSDCardRecordInfo(const QMap<QDateTime, uint>& batch, bool last) override;
    void ClearSDCardRecordInfo() override;
    void SetPlayMode(int mode) override;
    void SetButtonState(uint flags, bool enable) override;
    bool IsSDCardRecordListEmpty() override;
    QDateTime GetSDCardDayStartTime(const QDate& day) override;
    int GetSDCardDayRecordSeconds(const QDate& day) override;
    void OnSDCardKeyboard(int key, bool pressed) override;
    void ShowSDCardCalendar() override;
    int GetSDCardScale() override;
    bool IsCursorOnPauseNotice() override;
    void OnLocalRecordDuration(qint64 seconds) override;
    void OnLocalRecordError() override;
    bool ConfirmLeaveWhileRecording() override;
    void ShowVideoFrame(const uchar* i420, uint length, int width, int height) override;
    void ShowSharedVideoFrame(const uchar* i420, uint length, int width, int height, const I420Layout& layout,
                              std::shared_ptr<const void> keeper) override;
    void SetCameraInfoText(const QString& first, const QString& second, const QString& third) override;
    void ToggleCameraInfoText() override;

    // For tests and the neighbours of the page.
    int VideoResolution() const { return m_nVideoResolution; }
    CUICameraShowWidget* VideoWidget() const;
    CVideoShowFailWidgetOne* Overlay() const;
    CUICameraPTZDirection* PTZPad() const { return m_pPTZDirection; }
    CMenuSelectVideoResolution* ResolutionMenu() const { return m_pMenuResolution; }
    CUICameraVideoShowCommonTip* Toast() const { return m_pCommonTip; }
    CUICameraShowNotifyPauseVideo* PauseNotice() const { return m_pNotifyPauseVideo; }
    CUIADVideoPauseDlg* PauseAdvertisement() const { return m_pADVideoPause; }
    CUICameraShowLocalRecordTip* LocalRecordTip() const { return m_pLocalRecordTip; }
    // The place of the SD-card timeline in the toolbar (page 1 of its left part).
    QWidget* SDCardTimelinePage() const;
    CCameraShowSDCardControl* SDCardControl() const;

private slots:
    void slot_btnClickMute();
    void slot_btnClickStopListen();
    void slot_btnClickShowFullScreen();
    void slot_btnClickShowNormal();
    void slot_btnClickVideoClose();
    void slot_btnClickVideoPlay();
    void slot_btnClickVideoPause();
    void slot_btnClickVideoResolution();
    void slot_videoResulotionSelectResult(int result);
    void slot_btnTogglePTZDirection(bool checked);
    void slot_DestoryUICommonTip();
    void slot_UIADClose();
    void slot_notifypausebtnClickPause();
    void slot_notifypausebtnClickContinueWatch();
    void slot_videoshowDoubleClick();
    void slot_btnClickCloudStorage();
    void slot_btnClickSDCard();
    void slot_btnClickSDCardBackOff();
    void slot_btnClickSDCardCalendar();
    void slot_btnClickSDCardPlaySelectSpeed();
    void slot_SDCardPlaySelectSpeedResult(int speed);
    void slot_btnClickLocalRecord(bool checked);
    void slot_btnClickSnapCamera();
    void slot_notifyLocalRecordSave();
    void slot_notifyLocalRecordCancel();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void ConnectSignals();

    // Common steps of the view states.
    void CloseTransientPopups();
    void CloseInactivityNotice();
    void ClosePauseAdvertisement();
    void ClosePTZPad();
    void CloseToast();
    // The toast, made on first use; RevealToast places and shows it for milliseconds.
    CUICameraVideoShowCommonTip* EnsureToast();
    void RevealToast(int milliseconds);
    void ShowOverlayPage(int page);
    void ApplyFrameBackground();
    void ShowInactivityNotice(const QString& countdown);
    void ShowPauseAdvertisement();

    // Popup placement over the video area, in global coordinates.
    bool MayShowPopups() const;
    void PlacePopups();
    void PlaceInactivityNotice();
    void PlacePauseAdvertisement();
    void PlacePTZPad();
    void PlaceToast();
    QRect VideoAreaGlobal() const;
    // A popup of size centred across the video area, below pixels under its top.
    QRect TopCentreOfVideo(QSize size, int below) const;

    void UpdateNameWidth(bool badgeCountsOnlyWhenVisible);
    void PlaceOverlay();
    void SetFullScreenButtons(bool fullScreen);
    bool IsRecording() const;
    // Local recording and snapshots (CameraShowOneRecord.cpp).
    // The folder from Set.ini (asked for when unset) plus fileName; when that file exists the
    // user picks another path. Empty when the user cancelled.
    QString ChooseLocalSaveFile(const QString& fileName, const QString& filter);
    void StartLocalRecord();
    void PlaceLocalRecordTip();
    void CloseLocalRecordTip();
    // The record button's checked state set without its click handler.
    void SetRecordButtonChecked(bool checked);
    // The resolution button as enabled as the play button, after a recording.
    void RestoreResolutionButton();
    ILogicCameraShowOne* Logic() const { return m_stCameraShowItem.pLogicOne; }

    // The form (CameraShowOne.ui).
    std::unique_ptr<Ui::CCameraShowOne> ui;

    CUICameraShowNotifyPauseVideo* m_pNotifyPauseVideo = nullptr;
    CMenuSelectVideoResolution* m_pMenuResolution = nullptr;
    CUIADVideoPauseDlg* m_pADVideoPause = nullptr;
    CUICameraPTZDirection* m_pPTZDirection = nullptr;
    CUICameraVideoShowCommonTip* m_pCommonTip = nullptr;
    CMenuSelectSDCardPlaySpeed* m_pMenuSDCardSpeed = nullptr;
    CUICameraShowLocalRecordTip* m_pLocalRecordTip = nullptr;
    bool m_bSupportPTZ = false;
    int m_nPlayMode = 0;
    STRU_CAMERASHOW_ITEM m_stCameraShowItem;
    int m_nVideoResolution = 4;
};
