#pragma once
#include "shell/interface/I420Layout.h"
#include "shell/interface/IVQInterface.h"

#include <QDate>
#include <QDateTime>
#include <QMap>
#include <QString>

#include <memory>

struct STRU_DEVICE_INFO;
struct STRU_CAMERASHOW_STATE;

// The single-camera view, reached through the live-view manager's entry of that view.
// GetChildInterface answers 0 with its state overlay (IUIVQVideoShowFailOne) and 2 with the
// pan-tilt pad while that is open. All operations run on the GUI thread except
// ShowVideoFrame, which the decode thread calls under the live-view manager's lock.
class IUIVQVideoShowOne : public IVQInterface {
public:
    virtual void Release() = 0;
    virtual void SetCameraInfo(const STRU_DEVICE_INFO& info) = 0;
    virtual void ClearVideo() = 0;
    virtual void UpdatePopupGeometry() = 0;
    virtual void SetShowState(const STRU_CAMERASHOW_STATE& state) = 0;
    virtual void SaveLastFrame() = 0;
    virtual void SetPlayState(bool playing) = 0;
    virtual void SetListenState(bool listening) = 0;
    virtual void ShowConnectProgress(int percent) = 0;
    virtual void ShowTip(int style, const QString& text) = 0;
    virtual void SetControlsEnabled(bool enabled) = 0;
    virtual void SetPlayPauseEnabled(bool enabled) = 0;
    virtual void SetResolution(int resolution) = 0;
    virtual void ShowCommonTip(const QString& text, int milliseconds) = 0;
    virtual void ShowSeekTip(const QDateTime& time, bool forward, bool atLimit) = 0;
    virtual void SetBitRate(int bitRate) = 0;
    virtual void UpdateTimeLabel(bool show, const QDateTime& time) = 0;
    virtual void SetSDCardCursorTime(const QDateTime& time) = 0;
    virtual void SetSDCardDateText(const QString& text) = 0;
    virtual void SetSDCardRecordInfo(const QMap<QDateTime, uint>& batch, bool last) = 0;
    virtual void ClearSDCardRecordInfo() = 0;
    virtual void SetPlayMode(int mode) = 0;  // 0 live, 1 SD card
    virtual void SetButtonState(uint flags, bool enable) = 0;
    virtual bool IsSDCardRecordListEmpty() = 0;
    virtual QDateTime GetSDCardDayStartTime(const QDate& day) = 0;
    virtual int GetSDCardDayRecordSeconds(const QDate& day) = 0;
    virtual void OnSDCardKeyboard(int key, bool pressed) = 0;
    virtual void ShowSDCardCalendar() = 0;
    virtual int GetSDCardScale() = 0;
    virtual bool IsCursorOnPauseNotice() = 0;
    virtual void OnLocalRecordDuration(qint64 seconds) = 0;
    virtual void OnLocalRecordError() = 0;
    virtual bool ConfirmLeaveWhileRecording() = 0;
    virtual void ShowVideoFrame(const uchar* i420, uint length, int width, int height) = 0;
    // The same with bytes that `keeper` keeps alive and unchanged while it lives (a decoder's
    // picture buffer), whose planes lie as `layout` says; `length` is the bytes they span. The
    // view may keep them instead of a copy. The default copies them packed.
    virtual void ShowSharedVideoFrame(const uchar* i420, uint length, int width, int height, const I420Layout& layout,
                                      std::shared_ptr<const void> keeper) {
        (void)keeper;
        WithPackedPicture(i420, length, width, height, layout,
                          [&](const uchar* bytes, uint size) { ShowVideoFrame(bytes, size, width, height); });
    }
    virtual void SetCameraInfoText(const QString& first, const QString& second, const QString& third) = 0;
    virtual void ToggleCameraInfoText() = 0;

protected:
    ~IUIVQVideoShowOne() = default;
};
