#pragma once
// The bottom bar of the single-camera page while it plays the camera's microSD card: play and
// pause, rewind and fast forward that step while held, the scrolling time ruler with the
// card's recorded ranges and a fixed cursor line at its centre, and two zoom buttons. The page
// hands it the open view's entry, the recording list and the playback position; the bar tells
// the view logic where to play. GUI thread only.

#include "camera/showmgr/CameraShowRecords.h"
#include "liveview/timeline/SDCardTimeline.h"

#include <QDateTime>
#include <QPoint>
#include <QWidget>

#include <set>
#include <memory>

class ILogicTimerSource;

namespace Ui {
class CCameraShowSDCardControl;
}

class CCameraShowSDCardControl : public QWidget {
    Q_OBJECT
public:
    // Parts for SetPartsEnabled.
    enum {
        PartPlayPause = 0x2,
        PartWholeBar = 0x4,
        PartRuler = 0x100,
    };

    explicit CCameraShowSDCardControl(QWidget* parent = nullptr);
    ~CCameraShowSDCardControl() override;

    // A copy of the open view's entry; the bar owns nothing it points to.
    void SetCameraShowItem(const STRU_CAMERASHOW_ITEM& item);
    // One batch of the camera's recording list; the list is drawn once its last batch arrived.
    void SetRecordInfo(const QMap<QDateTime, unsigned>& batch, bool last);
    // Empties the drawn list (not a list still arriving).
    void ClearRecordInfo();
    // The playback position.
    void SetCursorTime(const QDateTime& time);
    // Playing shows the pause button, otherwise the play button.
    void SetPlaying(bool playing);
    // flags: PartPlayPause, PartWholeBar, PartRuler, combined freely.
    void SetPartsEnabled(unsigned flags, bool enabled);
    // A rewind or fast-forward key or button went down or up.
    void PressRewind();
    void ReleaseRewind();
    void PressFastForward();
    void ReleaseFastForward();

    bool IsRecordListEmpty() const { return m_index.isEmpty(); }
    int GetScale() const { return m_iScale; }
    void GetRecordDates(std::set<QDate>& dates) const;
    QDateTime GetFirstRecordTimeOfDay(QDate day) const;
    int GetRecordedSecondsOfDay(QDate day) const;

    // The time under the cursor line and the last playback position the bar knows.
    QDateTime GetShownTime() const { return m_timeShown; }
    QDateTime GetPlayTime() const { return m_timePlay; }
    bool IsBusy() const { return m_bBusy; }

public slots:
    void slot_btnClickLarge();  // zoom in
    void slot_btnClickSmall();  // zoom out
    void slot_btnClickPlay();
    void slot_btnClickPause();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void PaintRuler();
    void RulerMousePress(const QPoint& pos);
    void RulerMouseMove(const QPoint& pos);
    void RulerMouseRelease(const QPoint& pos);
    // Pins the shown time to the recorded span and shows the matching toast.
    void ClampShownTimeAndTip(bool forward);
    void PressStep(int mode);
    void ReleaseStep(int mode);
    void StopStepTimers();
    void CommitSeek();
    void ShowSeekTip(bool forward, bool atLimit);
    void RepaintRuler();
    int SecondsPerPixel() const { return SDCardSecondsPerPixel(m_iScale); }

    // Widgets.

    SDCardRecordMap m_mapPending;   // batches of a list still arriving
    SDCardRecordIndex m_index;      // the last complete list, in seconds for searching and drawing
    QDateTime m_timePlay;
    QDateTime m_timeShown;
    bool m_bBusy = false;
    int m_iScale = kSDCardInitialScale;
    QPoint m_ptPress;
    QPoint m_ptLast;
    bool m_bStepForward = false;
    int m_iHoldTimer = 0;
    int m_iRepeatTimer = 0;
    int m_iStepMode = 0;  // 0 none, 1 rewind held, 2 fast forward held
    STRU_CAMERASHOW_ITEM m_item;
    bool m_bListComplete = false;
    ILogicTimerSource* m_pTimers;

    // The form (CameraShowSDCardControl.ui).
    std::unique_ptr<Ui::CCameraShowSDCardControl> ui;
};
