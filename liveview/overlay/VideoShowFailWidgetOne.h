#pragma once
// The state overlay of the single-camera view: shown in place of the video whenever the
// camera is not playing. Its pages: 0 connecting (animated picture and progress line),
// 1 connection failed or offline (retry), 2 not supported, not authorised or 4G camera,
// 3 PIN entry, 4 camera switched off (retry), 5 paused (blank), 6 the SD-card notices.
// Behind every page it paints a background picture scaled to the whole widget.
//
// It keeps no state machine: the view translates each view state into calls here
// (ShowViewState does that translation for the view). It reaches back only through the
// camera-show entry the view hands it and through the interface lookup.

#include "camera/showmgr/CameraShowRecords.h"
#include "shell/interface/IUIVQVideoShowFailOne.h"

#include <QImage>
#include <QWidget>
#include <memory>

class CPinCodePageController;

// Pages of the overlay.
enum EShowFailPage {
    ShowFailPageConnecting = 0,
    ShowFailPageConnectFail = 1,
    ShowFailPageNotSupport = 2,
    ShowFailPagePinCode = 3,
    ShowFailPageCameraOff = 4,
    ShowFailPagePause = 5,
    ShowFailPageSDCard = 6,
};

// SD-card notices.
enum ESDCardReason {
    SDCardReasonNoCard = 0,
    SDCardReasonNoRecord = 1,
    SDCardReasonNoRecordOnDay = 2,
    SDCardReasonAllPlayed = 3,
};

namespace Ui {
class CVideoShowFailWidgetOne;
}

class CVideoShowFailWidgetOne : public QWidget, public IUIVQVideoShowFailOne {
    Q_OBJECT
public:
    explicit CVideoShowFailWidgetOne(QWidget* parent = nullptr);
    ~CVideoShowFailWidgetOne() override;

    // IUIVQVideoShowFailOne
    void FocusPinInput() override;
    void OnCheckPinCodeResult(bool httpOk, bool matched, int error) override;
    void SetPauseText(QString text) override;
    void SetStateText(QString text) override;

    // Called by the single-camera view.
    void SetCameraShowItem(const STRU_CAMERASHOW_ITEM& item);
    void LoadBackgroundImage(bool hasPincode);
    void SetBackgroundImage(QImage image);
    void ShowStatePage(int page);
    void SetConnectingAnimationVisible(bool visible);
    void SetConnectingText(QString text);
    void SetConnectFailText(bool offline, int code);
    void Show4GWarning(QString text);
    void ShowSDCardReason(int reason);

    // What the view does around the overlay for a view state.
    enum EViewUse {
        ViewShowsOverlay,  // the view shows this overlay in place of the video
        ViewShowsVideo,    // the view shows its video (playing, auto-pause countdown)
        ViewUnchanged,     // nothing changes
    };
    struct STRU_VIEW_STATE_RESULT {
        EViewUse use = ViewUnchanged;
        bool captureFrame = false;  // the view hands a dimmed capture of its video as background
    };
    // The view's translation of a view state into calls on this overlay.
    STRU_VIEW_STATE_RESULT ShowViewState(const STRU_CAMERASHOW_STATE& state);
    // The text the view shows for a 4G camera that cannot be watched here.
    static QString FourGCameraText();

    // For tests and the view: current page, background, timers.
    int CurrentPage() const;
    int CurrentSDCardReason() const;
    const QImage& BackgroundImage() const { return m_imgBk; }
    int ConnectImgIndex() const { return m_nConnectImgIndex; }
    bool IsConnectingAnimationRunning() const { return m_nConnectImgTimerId != 0; }
    int ConnectImgTimerId() const { return m_nConnectImgTimerId; }
    bool IsPinLockTimerRunning() const;
    int PinLockTimerId() const;
    QString PinCode() const { return m_strPinCode; }

signals:
    void signal_videoshowDoubleClick();

private slots:
    void slot_btnClickRetry();
    void slot_btnClickRetryCameraOff();
    void slot_btnClickGoBackToLive();
    void slot_btnClickReSelectDate();
    void slot_PinCodeInputComplete(QString astrPinCode);

public slots:
    // The frame-image logic's answer (kind 5) for a camera.
    void slot_updateCameraShowFailBkImg(QString astrDeviceID, QImage aimgBk);

protected:
    void paintEvent(QPaintEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void StopConnectImgTimer();
    void StopPinLockTimer();
    QString DeviceId() const { return m_stCameraShowItem.DeviceId(); }

    // The form (VideoShowFailWidgetOne.ui).
    std::unique_ptr<Ui::CVideoShowFailWidgetOne> ui;

    QImage m_imgBk;
    int m_nConnectImgTimerId = 0;
    int m_nConnectImgIndex = 0;
    QString m_strPinCode;
    STRU_CAMERASHOW_ITEM m_stCameraShowItem;
    CPinCodePageController* m_pinCode = nullptr;
    bool m_frameResultConnected = false;
};
