#pragma once
#include "shell/interface/IVQInterface.h"

#include <QDateTime>
#include <QString>

class QWidget;
struct STRU_DEVICE_INFO;
struct STRU_CAMERASHOW_STATE;

// One cell of the live-view grid, reached through the live-view manager's entry of that
// cell. GetChildInterface answers 1 with its state overlay (IUIVQVideoShowFailGroupItem).
// All operations run on the GUI thread except ShowVideoFrame, which the decode thread calls
// under the live-view manager's lock.
class IUIVQVideoShowGroupItem : public IVQInterface {
public:
    virtual void Release() = 0;
    virtual void SetCameraInfo(const STRU_DEVICE_INFO& info) = 0;
    virtual QWidget* GetWidget() = 0;
    virtual void PlacePopups() = 0;
    virtual void SetShowState(QString deviceId, STRU_CAMERASHOW_STATE* state) = 0;
    virtual void SaveLastFrame() = 0;
    virtual void SetPlayButtonState(bool playing) = 0;
    virtual void SetListenButtonState(bool listening) = 0;
    virtual void ShowConnectProgress(QString ignored, int percent) = 0;
    virtual void ShowTip(int style, QString text) = 0;
    virtual void SetControlsEnabled(bool enabled) = 0;
    virtual void SetPlayButtonsEnabled(bool enabled) = 0;
    virtual void SetAudioButtonsEnabled(bool enabled) = 0;
    virtual void ShowCommonTip(QString text) = 0;
    virtual void ShowSeekTimeTip(QDateTime time, bool forward, bool atLimit) = 0;
    virtual void SetBitRate(int bitRate) = 0;
    virtual void UpdateTimeLabel(bool show, QDateTime* time) = 0;
    virtual void ShowVideoFrame(const uchar* data, int length, int width, int height) = 0;
    // key 0 up, 1 down, 2 left, 3 right.
    virtual void OnDirectionKey(int key, bool pressed) = 0;
    virtual bool IsPTZMoving() = 0;
    virtual void SetFullScreenState(bool maximised) = 0;
    virtual void SetCameraInfoText(QString first, QString second, QString third) = 0;
    virtual void ToggleCameraInfoText() = 0;

protected:
    ~IUIVQVideoShowGroupItem() = default;
};
