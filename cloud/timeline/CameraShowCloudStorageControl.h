#pragma once
// The bar under the cloud video: Rewind, Play/Pause and Fast Forward, the time ruler whose centre
// line marks the playback time, and Zoom In / Zoom Out. The ruler paints the recorded runs of
// the days the playback logic loaded, follows playback, lets the user drag or click to a time,
// steps over the gaps between recordings with press-and-hold buttons, and selects a window of
// at most one hour to delete or download. GUI thread only.
#include "shell/interface/IUIVQVideoShowOneCloudStorageControl.h"

#include <QWidget>

#include <map>
#include <memory>

class IUIVQCloudStorageWatch;
class ILogicCameraShowCloudStorage;
class CUICloudStorageSelectTime;

namespace Ui {
class CCameraShowCloudStorageControl;
}

// The drag handles of the time-window selection.
class IUICloudStorageSelectTimeCallBack {
public:
    // edge 1 the left handle, 2 the right one; delta in ruler pixels.
    virtual void OnSelectTimeDrag(int edge, int delta) = 0;

protected:
    ~IUICloudStorageSelectTimeCallBack() = default;
};

class CCameraShowCloudStorageControl : public QWidget,
                                       public IUIVQVideoShowOneCloudStorageControl,
                                       public IUICloudStorageSelectTimeCallBack {
    Q_OBJECT
public:
    explicit CCameraShowCloudStorageControl(QWidget* parent = nullptr);
    ~CCameraShowCloudStorageControl() override;

    static const int kScales[4];  // seconds per pixel by zoom index

    void SetWatchAndLogic(IUIVQCloudStorageWatch* page, ILogicCameraShowCloudStorage* logic);

    // IUIVQVideoShowOneCloudStorageControl
    void SetCursorTime(const QDateTime& time, bool force) override;
    QDateTime GetCursorTime() override;
    void SetPlayState(bool playing) override;
    void SetDayRecords(const QDate& day, const CloudStorageRuns* runs) override;
    CloudStorageRuns GetDayRecords(const QDate& day) override;
    void SetEarliestTime(const QDateTime& time) override;
    void ClearRecords() override;

    // IUICloudStorageSelectTimeCallBack
    void OnSelectTimeDrag(int edge, int delta) override;

    // Flag 0x10: both zoom buttons.
    void SetZoomEnabled(uint flags, bool enable);
    // Flag 0x10: the play and pause buttons.
    void SetButtonsEnabled(uint flags, bool enable);
    // mode 0 delete, 1 download; nothing while a selection is open.
    void BeginTimeSelection(int mode);
    void EndTimeSelection();
    virtual void RefreshTimeSelection();
    void OnRewindPressed();
    void OnRewindReleased();
    void OnForwardPressed();
    void OnForwardReleased();

    // The target of a step from a time (seconds since 1970), skipping gaps between recordings.
    qint64 StepTime(qint64 from, bool forward, qint64 step) const;
    int GetZoomIndex() const { return m_zoomIndex; }
    int Scale() const { return kScales[m_zoomIndex]; }
    QDateTime GetCentreTime() const;
    bool IsSelecting() const { return m_selection.open; }
    // The selection in ruler pixels and the time window it covers.
    int SelectionLeft() const { return m_selection.left; }
    int SelectionWidth() const { return m_selection.width; }
    void SelectionWindow(qint64* start, qint64* end) const;
    QWidget* Ruler() const;
    // The selection bar over the time axis while a selection is open; null otherwise.
    CUICloudStorageSelectTime* SelectTimeBar() const { return m_pSelectTime; }

public slots:
    void slot_btnClickLarge();
    void slot_btnClickSmall();
    void slot_btnClickPlay();
    void slot_btnClickPause();
    void slot_selectTimeResultCancel();
    // Checks the window and deletes it after a confirmation, or downloads it: the save folder
    // comes from Set.ini or the folder dialog (ChooseFolder; cancelled: the selection ends), a
    // download the manager takes sets the main frame's new-download mark, one it refuses (the
    // window is listed already) opens the download list. Both end the selection.
    void slot_selectTimeResultOK();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct Selection {
        bool open = false;
        int mode = 0;
        int left = 0;
        int width = 0;
    };

    void PaintRuler();
    qint64 Snapped(qint64 t) const;
    void ShowSeekTip(qint64 time, bool forward, bool atLimit);
    void CommitCentreTime();
    void UpdateTimeSelection();
    void RebuildAllSpans();
    void ClampCentre(bool forward);
    void StopStepTimers();
    void UpdateZoomButtons();

    std::unique_ptr<Ui::CCameraShowCloudStorageControl> ui;
    // every recorded run of every day given (seconds since 1970 -> length), and each day's runs
    std::map<qint64, uint> m_allSpans;
    std::map<QDate, CloudStorageRuns> m_daySpans;
    std::map<QDate, std::map<qint64, uint>> m_daySeconds;
    qint64 m_cursor = 0;
    qint64 m_centre = 0;
    bool m_dragging = false;
    int m_zoomIndex = 1;
    QPoint m_pressPos, m_lastPos;
    bool m_stepForward = false;
    int m_holdTimer = 0;
    int m_repeatTimer = 0;
    int m_stepMode = 0;
    IUIVQCloudStorageWatch* m_page = nullptr;
    ILogicCameraShowCloudStorage* m_logic = nullptr;
    Selection m_selection;
    CUICloudStorageSelectTime* m_pSelectTime = nullptr;
    qint64 m_earliest = 0;
    bool m_hasEarliest = false;
};
