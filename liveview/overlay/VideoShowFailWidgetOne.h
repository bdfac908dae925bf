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

class CPinCodePageController;
class CUIPinCodeInputWidget;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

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
    void SetupUi();
    void RetranslateUi();
    void StopConnectImgTimer();
    void StopPinLockTimer();
    QString DeviceId() const { return m_stCameraShowItem.DeviceId(); }

    // The form.
    struct SForm {
        QHBoxLayout* horizontalLayout = nullptr;
        QStackedWidget* stackedWidget_videoconnectstate = nullptr;
        QWidget* page_connecting = nullptr;
        QLabel* label_connect_img = nullptr;
        QLabel* label_4 = nullptr;
        QWidget* page_connectfail = nullptr;
        QPushButton* pushButton_retry = nullptr;
        QLabel* label_5 = nullptr;
        QWidget* page_notsupport = nullptr;
        QLabel* label = nullptr;
        QLabel* label_7 = nullptr;
        QWidget* page_pincodeinput = nullptr;
        QWidget* widget_pincode_flag = nullptr;
        QLabel* label_pincode_msg = nullptr;
        CUIPinCodeInputWidget* widget_pincode = nullptr;
        QWidget* page_cameraOff = nullptr;
        QPushButton* pushButton_retry_cameraOff = nullptr;
        QLabel* label_offline = nullptr;
        QWidget* page_Pause = nullptr;
        QWidget* page_SDCardCurDateNoRecord = nullptr;
        QStackedWidget* stackedWidget_sdcardcannotplayreason = nullptr;
        QLabel* label_3 = nullptr;
        QPushButton* pushButton_gobacktolive = nullptr;
        QLabel* label_6 = nullptr;
        QPushButton* pushButton_gobacktolive_2 = nullptr;
        QLabel* label_8 = nullptr;
        QPushButton* pushButton_ReselectDate = nullptr;
        QLabel* label_10 = nullptr;
        QPushButton* pushButton_gobacktolive_3 = nullptr;
        QLabel* label_12 = nullptr;
        QPushButton* pushButton_ReselectDate2 = nullptr;
        QLabel* label_11 = nullptr;
        QPushButton* pushButton_gobacktolive_4 = nullptr;
    } ui;

    QImage m_imgBk;
    int m_nConnectImgTimerId = 0;
    int m_nConnectImgIndex = 0;
    QString m_strPinCode;
    STRU_CAMERASHOW_ITEM m_stCameraShowItem;
    CPinCodePageController* m_pinCode = nullptr;
    bool m_frameResultConnected = false;
};
