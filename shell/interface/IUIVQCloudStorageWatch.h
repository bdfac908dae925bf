#pragma once
// The cloud playback page (interface 18), as the playback logic and its player reports use it.
// ShowVideoFrame is called on the player's thread; every other operation on the GUI thread.
#include "shell/interface/CloudStorageTypes.h"
#include "shell/interface/IVQInterface.h"

struct STRU_DEVICE_INFO;
class IUIVQVideoShowOneCloudStorageControl;
class IUIVQCloudStorageImagesShow;

class IUIVQCloudStorageWatch : public IVQInterface {
public:
    enum { kInterfaceId = 18 };

    // Resets the page for a camera.
    virtual void SetCameraInfo(const STRU_DEVICE_INFO& device) = 0;
    virtual void FocusPinInput() = 0;
    // Clears the ruler, closes the page's tips and stops the video picture.
    virtual void ResetView() = 0;
    virtual IUIVQVideoShowOneCloudStorageControl* GetTimelineControl() = 0;
    // Button groups: 0x01 sound, 0x02 day, 0x04 bottom-left group, 0x08 delete, download and
    // snapshot, 0x10 the ruler's play and pause, 0x20 speed, 0x40 cloud pictures.
    virtual void SetButtonsEnabled(uint flags, bool enable) = 0;
    // The day button's text (the day's summary).
    virtual void SetCalendarText(QString text) = 0;
    // A toast of 3000 ms.
    virtual void ShowCommonTipText(QString text) = 0;
    virtual void SetShowState(const STRU_CLOUDSTORAGE_SHOW_STATE* state) = 0;
    // The status label: style 0 white, 3 blue.
    virtual void ShowTip(int style, QString text) = 0;
    // show false hides the time label.
    virtual void UpdateTimeLabel(bool show, QDateTime time) = 0;
    // The selection's confirmation tip with its text; show false closes it.
    virtual void ShowSelectTimeConfirm(bool show, QString text) = 0;
    virtual void CloseSelectTimeConfirm() = 0;
    // A toast of 1500 ms with a time and an arrow, or that the time cannot move further.
    virtual void ShowSeekTimeTip(QDateTime time, bool forward, bool atLimit) = 0;
    virtual void OnCheckPinCodeResult(bool httpOk, bool pinOk, int code) = 0;
    // key 2 left, 3 right: the ruler's rewind and fast-forward.
    virtual void OnKeyboardControl(int key, bool pressed) = 0;
    // The renew prompt: type 0 the service has expired, 1 it ends soon.
    virtual void ShowLeadBuyDialog(QString text, int type, bool showRenew) = 0;
    // One I420 picture, length = width * height * 3 / 2; valid only during the call, which runs
    // on the player's thread.
    virtual void ShowVideoFrame(const uchar* frame, int length, int width, int height) = 0;
    // The open cloud-picture viewer; null while none is open.
    virtual IUIVQCloudStorageImagesShow* GetImagesShow() { return nullptr; }

protected:
    ~IUIVQCloudStorageWatch() = default;
};
