#pragma once
// The alert player: the page of the right pane that shows one alert chosen in the alert list.
// An alert without a clip shows its picture; for one with a clip the alert logic downloads and
// deciphers the clip into the user's one alert-video file, which the engine's media player then
// plays here with sound, a seek slider, previous/next, delete, save-as and full screen. Alerts
// with several pictures get a strip of thumbnails to switch between the clip and the pictures.
// Interface 16; the player's handler while it plays.
//
// Threads: the page lives on the GUI thread. The player calls the handler operations on its own
// threads: onVideoFrame (display thread) hands the picture straight to the video widget;
// onPlayPositionChanged (display or audio thread) raises an atomic last position and the others
// only emit signals, which queued connections bring to the GUI thread. Every player is stopped
// (its threads joined) before it is deleted, and reports still queued from a player the page
// no longer holds are dropped, so no report outlives the player or the page.
#include <QPointer>
#include <QWidget>

#include <atomic>
#include <memory>

#include "alertmsg/ui/UIVideoShowAlertMsgImgTumb.h"
#include "pbase/media/VQPlayView.h"
#include "shell/interface/IUIVQVideoShowAlertMsg.h"

#include "liveview/tips/UICameraShowTips.h"

namespace Ui {
class CUIVideoShowAlertMsg;
}

class CUIVideoShowAlertMsg : public QWidget, public IUIVQVideoShowAlertMsg, public pbase::VQPlayViewHandler {
    Q_OBJECT
public:
    explicit CUIVideoShowAlertMsg(QWidget* parent = nullptr);
    ~CUIVideoShowAlertMsg() override;

    // Once at start-up: the alert logic's clip and picture results come to this page.
    void ConnectAlertLogic();
    // The main window moved: the toast and the strip follow the video area.
    void UpdatePopupGeometry();

    // IUIVQVideoShowAlertMsg
    void ShowAlertMsg(const STRU_DEVICE_INFO& camera, QPixmap picture, const STRU_ALERTMSG_INFO& alert) override;
    STRU_ALERTMSG_INFO GetCurrentAlertMsg() override { return m_alert; }
    void OnAlertMsgImageLoaded(QPixmap picture) override;
    void ClearAlertMsg() override;
    void StopAlertMsgVideo() override;
    void OnDeleteAlertMsgResult(bool ok, QString deviceId, uint time, int kind) override;
    void UpdateStateView() override;
    void OnKeyboardControl(int key, bool pressed) override;
    void SetPrevNextEnabled(bool enabled) override;
    void SetFullScreen(bool full) override;

    // pbase::VQPlayViewHandler; the player's threads
    void onPlayPositionChanged(double positionMs, int64_t durationMs) override;
    void onVideoFrame(const uint8_t* i420, int width, int height) override;
    void onVideoOpend(int durationSeconds) override;
    void onVideoPlayEnd() override;
    void onVideoPlayError(int code) override;

    // For tests.
    int State() const { return m_state; }
    bool IsPlaying() const { return m_bPlaying; }
    bool IsEnded() const { return m_bEnded; }
    bool HasPlayer() const { return m_player != nullptr; }
    int Duration() const { return m_duration; }
    int LastPosition() const { return m_lastPos.load(); }
    CUIVideoShowAlertMsgImgTumb* Strip() const { return m_strip; }
    CUICameraVideoShowCommonTip* Toast() const { return m_toast; }

signals:
    void signal_onPlayPositionChanged(int seconds);
    void signal_onVideoOpend(int duration);
    void signal_onVideoPlayEnd();
    void signal_onVideoPlayError(int code);

public slots:
    void slot_onPlayPositionChanged(int aiPos);
    void slot_OnVideoOpend(int duration);
    void slot_onVideoPlayEnd();
    void slot_onVideoPlayError(int code);
    void slot_btnClickAlertMsgVideoPre();
    void slot_btnClickAlertMsgVideoNext();
    void slot_btnClickAlertMsgVideoPlay();
    void slot_btnClickAlertMsgVideoPause();
    void slot_btnClickAlertMsgVideoDelete();
    void slot_btnClickAlertMsgVideoSaveAs();
    void slot_btnClickAlertMsgVideoMute();
    void slot_btnClickAlertMsgVideoUnMute();
    void slot_btnClickAlertMsgVideoShowFullScreen();
    void slot_btnClickAlertMsgVideoShowNormal();
    void slot_btnClickAlertMsgVideoGoBack();
    void slot_sliderValueChanged(int value);
    void slot_videoshowDoubleClick();
    void slot_videoshowStateBtnClickRetry();
    void slot_DestoryUICommonTip();
    void slot_downloadAlertMsgVideoResult(QString astrVideoUrl, int aiResult, QString astrLocalPath);
    void slot_loadAlertVideoImgResult(QString astrImgUrl, int aiResult, QImage aoImg);

protected:
    void resizeEvent(QResizeEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    void StartPlay();
    void DeletePlayer();
    void SetPlaybackControlsEnabled(bool enabled);
    void ShowStatePage();
    void ShowCommonTip(const QString& text);
    void RequestClipDownload();
    void PlaceStrip();
    QString LocalVideoPath() const;
    bool AcceptsReports() const { return m_player && m_staleReports == 0; }

    STRU_ALERTMSG_INFO m_alert;
    std::unique_ptr<pbase::VQPlayView> m_player;
    bool m_bPlaying = false;
    int m_state = 0;
    bool m_bEnded = false;
    std::atomic<int> m_lastPos{0};
    int m_duration = 0;
    QPointer<CUICameraVideoShowCommonTip> m_toast;
    QPointer<CUIVideoShowAlertMsgImgTumb> m_strip;
    bool m_bStarted = false;
    // Players deleted whose queued reports may still be on their way (GUI thread).
    int m_staleReports = 0;

    std::unique_ptr<Ui::CUIVideoShowAlertMsg> ui;
};
