#pragma once
// Page 1 of the right-hand pane: one camera, or a camera group as a 2 x 2 or 3 x 3 grid.
//
// The page lays out what the live-view manager hands it (the single-camera page, the grid
// cells by their position) and never creates or deletes views. It owns the empty cells of the
// grid, the selection frame, the group's top bar with its fold-away help tab, and the group's
// inactivity notice. Interface 15 (IUIVQCameraVideoShowMain). GUI thread only.

#include "shell/chrome/FramelessChrome.h"
#include "shell/interface/IUIVQCameraVideoShowMain.h"

#include <QList>
#include <QPointer>
#include <memory>

class CCameraShowGroupTopHelp;
class CUICameraShowNotifyPauseVideo;
class QPropertyAnimation;

namespace Ui {
class CUICameraShowMainWidget;
}

class CUICameraShowMainWidget : public CWidgetBottomRightTransparent, public IUIVQCameraVideoShowMain {
    Q_OBJECT
public:
    enum { kTopBarHeight = 64, kInactivityPeriodMs = 1800000, kPauseAllPeriodMs = 60000, kCountdownPeriodMs = 1000 };

    explicit CUICameraShowMainWidget(QWidget* parent = nullptr);
    ~CUICameraShowMainWidget() override;

    // IUIVQCameraVideoShowMain
    void SetFullScreen(bool on) override;
    bool IsFullScreen() override;
    void MaximizeCell(QWidget* cell, bool on) override;
    void ShowVideoPage(int page) override;
    QWidget* GetPageContainer(int page) override;
    void SetOneVideoWidget(QWidget* view) override;
    void ShowGroup(const STRU_CAMERA_GROUP& group, const std::map<int, QWidget*>& cells) override;
    void RemoveGroupCell(int columns, int position, QWidget* cell) override;
    void ClearGroup() override;
    void UpdateGroupCell(QObject* cell, bool focus) override;
    void ShowPauseNotify(QString countdownText) override;
    bool IsPauseNotifyShown() override;
    void ClosePauseNotify() override;
    void HideTopHelpIfOutside() override;
    void PlaceTopHelp(QPoint globalCursor) override;
    void SetMainWindowHidden(bool hidden) override;
    void SetGroupPaused(bool on) override;
    void NotifyUserActivity(bool fromMouse) override;
    void SetRelayWatching(bool watching) override;

    // 15: this page's interface; any other number: null.
    IVQInterface* GetInterface(int id);
    // The main window moved: the notice and the help tab, then every open view's popups.
    void OnMainWindowMoved();

    // For the pane and tests.
    QObject* SelectedCell() const { return m_pSelected; }
    bool IsMaximized() const { return m_bMaximized; }
    QList<QWidget*> Cells() const;
    QList<QWidget*> EmptyCells() const;
    CCameraShowGroupTopHelp* TopHelp() const { return m_pTopHelp; }
    CUICameraShowNotifyPauseVideo* PauseNotice() const { return m_pNotice; }
    QPropertyAnimation* TopBarAnimation() const { return m_pTopAnimation; }
    bool IsPauseAllTimerRunning() const { return m_nPauseAllTimer != 0; }
    bool IsInactivityTimerRunning() const { return m_nInactivityTimer != 0; }
    bool IsCountdownTimerRunning() const { return m_nCountdownTimer != 0; }
    int Countdown() const { return m_nCountdown; }
    // "59 Seconds" style text for a countdown value.
    static QString CountdownText(int countdown);
    // What the three timers do when they fire (the timer event calls these).
    void OnPauseAllTimer();
    void OnInactivityTimer();
    void OnCountdownTimer();

public slots:
    void slot_btnClickGroupClose();
    void slot_btnClickGroupShowFullScreen();
    void slot_btnClickGroupShowNormal();
    void slot_notifypausegroupbtnClickPause();
    void slot_notifypausegroupbtnClickContinueWatch();
    void slot_cameraShowGroupTopHelpPressed(bool state);
    void slot_cameraShowGroupTopAniFinished();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void StopTimer(int* id);
    void StopCountdown();
    void StopAllTimers();
    void RearmPauseAllTimer();
    void ArmInactivityTimer();
    void PlacePauseNotice();
    void PlaceTopHelpTab();
    void PaintSelectionFrames();
    bool IsCursorInGroupArea() const;
    bool IsGroupShown() const;

    QPointer<QObject> m_pSelected;
    QList<QPointer<QWidget>> m_emptyCells;
    QList<QPointer<QWidget>> m_cells;
    CUICameraShowNotifyPauseVideo* m_pNotice = nullptr;
    QPropertyAnimation* m_pTopAnimation = nullptr;
    CCameraShowGroupTopHelp* m_pTopHelp = nullptr;
    bool m_bMaximized = false;
    int m_nPauseAllTimer = 0;
    int m_nInactivityTimer = 0;
    int m_nCountdownTimer = 0;
    int m_nCountdown = 0;
    bool m_bGroupPaused = false;
    bool m_bMainWindowHidden = false;
    bool m_bRelayWatching = false;

    // The form (UICameraShowMainWidget.ui).
    std::unique_ptr<Ui::CUICameraShowMainWidget> ui;
};
