/*
 * Shows the SD-card playback bar: play and pause buttons, zoom buttons, rewind and fast-forward
 * buttons and a ruler of recorded ranges drawn around a cursor time. Record lists arrive in
 * batches through SetRecordInfo and become an index once the last batch is in; the ruler is
 * painted from that index, the shown time m_timeShown and the scale. Dragging, clicking or holding
 * a step button moves only the shown time, with m_bBusy set so that playback cursor updates do not
 * pull it back; the release commits the shown time as a seek through the view logic. Seek tips are
 * passed to the page through the entry's show interface.
 */
#include "liveview/timeline/CameraShowSDCardControl.h"
#include "ui_CameraShowSDCardControl.h"

#include "app/common/LogicTimers.h"
#include "camera/showmgr/CameraShowBackend.h"
#include "camera/showmgr/CameraShowUsage.h"
#include "camera/showmgr/ILogicCameraShowOne.h"
#include "liveview/LiveViewResources.h"
#include "shell/interface/IUIVQVideoShowOne.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSpacerItem>
#include <QTimerEvent>

namespace {

// A step button held this long switches from the single step to repeated steps.
constexpr int kHoldMs = 1000;
constexpr int kRepeatMs = 300;
// A press moves the shown time 5 minutes; each repeat, every kRepeatMs, moves it 30 minutes.
constexpr int kPressStepSeconds = 300;
constexpr int kRepeatStepSeconds = 1800;

// Local midnight of today, the position before any playback time arrives.
QDateTime TodayMidnight() { return QDateTime(QDate::currentDate(), QTime(0, 0), Qt::LocalTime); }

void CountEvent(const char* name) { GetCameraShowUsage()->AddEventCount(QLatin1String(name)); }

}  // namespace

CCameraShowSDCardControl::CCameraShowSDCardControl(QWidget* parent)
    : QWidget(parent), m_pTimers(GetLogicTimerSource()), ui(new Ui::CCameraShowSDCardControl()) {
    InitLiveViewResources();
    ui->setupUi(this);
    setAttribute(Qt::WA_StyledBackground, true);
    // Starts with Play visible and Pause hidden.
    SetPlaying(false);
    connect(ui->pushButton_SDCardPlay, &QPushButton::clicked, this, &CCameraShowSDCardControl::slot_btnClickPlay);
    connect(ui->pushButton_SDCardPause, &QPushButton::clicked, this, &CCameraShowSDCardControl::slot_btnClickPause);
    connect(ui->pushButton_SDCard_Large, &QPushButton::clicked, this, &CCameraShowSDCardControl::slot_btnClickLarge);
    connect(ui->pushButton_SDCard_Small, &QPushButton::clicked, this, &CCameraShowSDCardControl::slot_btnClickSmall);
    // Filters let the step buttons react to press and release separately, and let the ruler be
    // painted and dragged from this class.
    ui->pushButton_SDCard_Pre->installEventFilter(this);
    ui->pushButton_SDCard_Next->installEventFilter(this);
    ui->widget_showRecord->installEventFilter(this);
    m_timePlay = TodayMidnight();
    m_timeShown = m_timePlay;
}

CCameraShowSDCardControl::~CCameraShowSDCardControl() { StopStepTimers(); }

void CCameraShowSDCardControl::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) ui->retranslateUi(this);
    QWidget::changeEvent(event);
}

void CCameraShowSDCardControl::SetCameraShowItem(const STRU_CAMERASHOW_ITEM& item) { m_item = item; }

void CCameraShowSDCardControl::SetRecordInfo(const QMap<QDateTime, unsigned>& batch, bool last) {
    // A batch after a completed list starts a new list; batches of one list accumulate. For
    // example A (last false) then B (last true) index A and B together, and a later C starts
    // afresh.
    if (m_bListComplete) m_mapPending.clear();
    for (auto it = batch.constBegin(); it != batch.constEnd(); ++it) {
        if (it.key().isValid()) m_mapPending.insert(it.key(), it.value());  // a time that means nothing is dropped
    }
    m_bListComplete = last;
    // The index is rebuilt only on the last batch; until then the ruler keeps showing the previous
    // index.
    if (!last) return;
    m_index = SDCardRecordIndex(m_mapPending);
    if (m_index.isEmpty() && m_item.pLogicOne) m_item.pLogicOne->ShowSDCardStateInPlayback(1);
    RepaintRuler();
}

void CCameraShowSDCardControl::ClearRecordInfo() {
    m_index = SDCardRecordIndex();
    RepaintRuler();
}

void CCameraShowSDCardControl::SetCursorTime(const QDateTime& time) {
    // At or past the end of the last recording playback has run out, so state 3 is reported and
    // the cursor is left where it is.
    if (!m_index.isEmpty() && time >= SDCardLastEnd(m_index)) {
        if (m_item.pLogicOne) m_item.pLogicOne->ShowSDCardStateInPlayback(3);
        return;
    }
    // While the user drags or steps (m_bBusy), or the bar is disabled or hidden, play times are
    // ignored so the ruler stays where the user put it.
    if (!isEnabled() || m_bBusy || !isVisible()) return;
    m_timePlay = time;
    // Repaints only when the shown time actually changes.
    if (m_timeShown != time) {
        m_timeShown = time;
        RepaintRuler();
    }
}

void CCameraShowSDCardControl::SetPlaying(bool playing) {
    ui->pushButton_SDCardPlay->setVisible(!playing);
    ui->pushButton_SDCardPause->setVisible(playing);
}

void CCameraShowSDCardControl::SetPartsEnabled(unsigned flags, bool enabled) {
    if (flags & PartPlayPause) {
        ui->pushButton_SDCardPlay->setEnabled(enabled);
        ui->pushButton_SDCardPause->setEnabled(enabled);
    }
    // Disabling the whole bar also stops the ruler's mouse handling and the step buttons, which
    // check isEnabled.
    if (flags & PartWholeBar) setEnabled(enabled);
    if (flags & PartRuler) ui->widget_controlbk->setEnabled(enabled);
}

void CCameraShowSDCardControl::GetRecordDates(std::set<QDate>& dates) const { SDCardRecordDates(m_index, dates); }

QDateTime CCameraShowSDCardControl::GetFirstRecordTimeOfDay(QDate day) const {
    return SDCardFirstRecordTimeOfDay(m_index, day);
}

int CCameraShowSDCardControl::GetRecordedSecondsOfDay(QDate day) const {
    return SDCardRecordedSecondsOfDay(m_index, day);
}

void CCameraShowSDCardControl::slot_btnClickLarge() {
    // Large lowers the scale index down to 0 and Small raises it up to kSDCardScaleCount - 1;
    // reaching either end disables that button and the other button is re-enabled.
    if (m_iScale <= 0) return;
    ui->pushButton_SDCard_Small->setEnabled(true);
    --m_iScale;
    if (m_iScale == 0) ui->pushButton_SDCard_Large->setEnabled(false);
    RepaintRuler();
}

void CCameraShowSDCardControl::slot_btnClickSmall() {
    if (m_iScale >= kSDCardScaleCount - 1) return;
    ui->pushButton_SDCard_Large->setEnabled(true);
    ++m_iScale;
    if (m_iScale == kSDCardScaleCount - 1) ui->pushButton_SDCard_Small->setEnabled(false);
    RepaintRuler();
}

void CCameraShowSDCardControl::slot_btnClickPlay() {
    if (m_item.pLogicOne) m_item.pLogicOne->Resume();
}

void CCameraShowSDCardControl::slot_btnClickPause() {
    if (m_item.pLogicOne) m_item.pLogicOne->UserPause();
}

bool CCameraShowSDCardControl::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ui->widget_showRecord) {
        switch (event->type()) {
        // The ruler is painted here instead of by the widget itself; returning true keeps its own
        // paint from running.
        case QEvent::Paint:
            PaintRuler();
            return true;
        case QEvent::MouseButtonPress:
            // Mouse events are only watched, not consumed, and ignored while the bar is disabled.
            if (isEnabled()) RulerMousePress(static_cast<QMouseEvent*>(event)->pos());
            break;
        case QEvent::MouseMove:
            if (isEnabled()) RulerMouseMove(static_cast<QMouseEvent*>(event)->pos());
            break;
        case QEvent::MouseButtonRelease:
            if (isEnabled()) RulerMouseRelease(static_cast<QMouseEvent*>(event)->pos());
            break;
        default:
            break;
        }
        return QWidget::eventFilter(watched, event);
    }
    if (watched == ui->pushButton_SDCard_Pre || watched == ui->pushButton_SDCard_Next) {
        const bool rewind = watched == ui->pushButton_SDCard_Pre;
        const QEvent::Type type = event->type();
        // A double click counts as a press so that quick repeated clicks each take a step.
        if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick) {
            if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
                rewind ? PressRewind() : PressFastForward();
        } else if (type == QEvent::MouseButtonRelease) {
            if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
                // Counted on every left release, also when the press was refused.
                CountEvent("SDCardControlMouseSpeed");
                rewind ? ReleaseRewind() : ReleaseFastForward();
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void CCameraShowSDCardControl::PaintRuler() {
    const int w = ui->widget_showRecord->width();
    const int h = ui->widget_showRecord->height();
    // The layout gives the pixel rectangles of the ranges, the ticks and the centre x for the
    // current index, shown time and scale.
    const SDCardRulerLayout layout = LayoutSDCardRuler(m_index, m_timeShown, m_iScale, w, h);

    QPainter painter(ui->widget_showRecord);
    painter.fillRect(0, 0, w, h, SDCardRulerStyle::Background);
    for (const QRect& range : layout.ranges) painter.fillRect(range, SDCardRulerStyle::Range);

    painter.setPen(SDCardRulerStyle::Tick);
    for (const SDCardRulerTick& tick : layout.ticks) {
        // Long ticks are drawn taller and are the only ones labelled below.
        if (tick.longTick)
            painter.drawLine(tick.x, 4, tick.x, 21);
        else
            painter.drawLine(tick.x, 7, tick.x, 17);
    }
    QFont font{QString::fromLatin1(SDCardRulerStyle::LabelFont)};
    font.setPointSize(SDCardRulerStyle::LabelPointSize);
    painter.setFont(font);
    painter.setPen(SDCardRulerStyle::Label);
    for (const SDCardRulerTick& tick : layout.ticks) {
        if (tick.longTick)
            painter.drawText(QRect(tick.x - 24, h - 28, 50, 28), Qt::AlignHCenter | Qt::AlignBottom, tick.label);
    }

    painter.setPen(SDCardRulerStyle::Cursor);
    painter.drawLine(layout.center, 0, layout.center, h);
}

void CCameraShowSDCardControl::RulerMousePress(const QPoint& pos) {
    m_ptPress = pos;
    m_ptLast = pos;
    // Busy from press to release so that SetCursorTime does not move the ruler under the mouse.
    m_bBusy = true;
}

void CCameraShowSDCardControl::RulerMouseMove(const QPoint& pos) {
    // Only horizontal movement matters; a vertical move does nothing.
    if (pos.x() == m_ptLast.x()) return;
    const int dx = pos.x() - m_ptLast.x();
    // The drawing follows the mouse: dragging to the left moves to later times.
    m_timeShown = m_timeShown.addSecs(-static_cast<qint64>(dx) * SecondsPerPixel());
    ClampShownTimeAndTip(dx < 0);
    m_ptLast = pos;
    RepaintRuler();
}

void CCameraShowSDCardControl::RulerMouseRelease(const QPoint& pos) {
    m_bBusy = false;
    // A release at the press's x counts as a click, even if the mouse moved away and back.
    if (pos.x() == m_ptPress.x()) {
        // A click brings the clicked point to the cursor line.
        const int dx = pos.x() - ui->widget_showRecord->width() / 2;
        // For example a ruler 400 wide clicked at x 250 gives dx 50, moving 50 pixels' worth of
        // seconds later.
        m_timeShown = m_timeShown.addSecs(static_cast<qint64>(dx) * SecondsPerPixel());
        ClampShownTimeAndTip(dx > 0);
        RepaintRuler();
        CountEvent("SDCardControlMouseClick");
    } else {
        CountEvent("SDCardControlMouseMove");
    }
    // Both a click and a drag end in a seek; CommitSeek does nothing when the time did not change.
    CommitSeek();
}

void CCameraShowSDCardControl::ClampShownTimeAndTip(bool forward) {
    // Without a record list there are no limits, so the shown time is left unclamped.
    if (m_index.isEmpty()) return;
    const QDateTime first = SDCardFirstStart(m_index);
    const QDateTime end = SDCardLastEnd(m_index);
    // Times before the first recording or after the last end are pulled back to that edge, and the
    // tip says the limit was reached.
    if (m_timeShown <= first) {
        m_timeShown = first;
        ShowSeekTip(forward, true);
    } else if (m_timeShown >= end) {
        m_timeShown = end;
        ShowSeekTip(forward, true);
    } else {
        ShowSeekTip(forward, false);
    }
}

void CCameraShowSDCardControl::PressRewind() { PressStep(1); }
void CCameraShowSDCardControl::ReleaseRewind() { ReleaseStep(1); }
void CCameraShowSDCardControl::PressFastForward() { PressStep(2); }
void CCameraShowSDCardControl::ReleaseFastForward() { ReleaseStep(2); }

void CCameraShowSDCardControl::PressStep(int mode) {
    // Only one step button works at a time; a second press while one is held is ignored until the
    // first is released.
    if (!isEnabled() || m_iStepMode != 0) return;
    m_iStepMode = mode;
    const bool forward = mode == 2;
    const QDateTime next = StepTime(m_index, m_timeShown, forward, kPressStepSeconds);
    // An unchanged time means no further recording that way: the limit tip shows and no hold timer
    // starts, while m_iStepMode stays set until the release.
    if (next == m_timeShown) {
        ShowSeekTip(forward, true);
        return;
    }
    m_timeShown = next;
    ShowSeekTip(forward, false);
    RepaintRuler();
    m_bBusy = true;
    m_bStepForward = forward;
    StopStepTimers();
    // When this hold timer fires, timerEvent replaces it with the repeat timer.
    m_iHoldTimer = m_pTimers->StartTimer(this, kHoldMs);
}

void CCameraShowSDCardControl::ReleaseStep(int mode) {
    // Only the button that started the step can end it.
    if (!isEnabled() || m_iStepMode != mode) return;
    m_iStepMode = 0;
    StopStepTimers();
    // The seek is committed once on release, not on each step, so a long hold makes a single seek.
    CommitSeek();
    m_bBusy = false;
}

void CCameraShowSDCardControl::StopStepTimers() {
    if (m_iHoldTimer) m_pTimers->StopTimer(this, m_iHoldTimer);
    if (m_iRepeatTimer) m_pTimers->StopTimer(this, m_iRepeatTimer);
    m_iHoldTimer = 0;
    m_iRepeatTimer = 0;
}

void CCameraShowSDCardControl::timerEvent(QTimerEvent* event) {
    const int id = event->timerId();
    // Unset timer fields hold 0, so the id 0 check keeps an unset field from matching.
    if (id != 0 && id == m_iHoldTimer) {
        // The hold timer fires once and is swapped for the repeat timer; a repeat timer left
        // running is stopped first.
        m_pTimers->StopTimer(this, m_iHoldTimer);
        m_iHoldTimer = 0;
        if (m_iRepeatTimer) m_pTimers->StopTimer(this, m_iRepeatTimer);
        m_iRepeatTimer = m_pTimers->StartTimer(this, kRepeatMs);
        return;
    }
    if (id != 0 && id == m_iRepeatTimer) {
        // Each repeat moves 30 minutes; at a limit the tip shows the limit and the timer keeps
        // running until the release.
        const QDateTime next = StepTime(m_index, m_timeShown, m_bStepForward, kRepeatStepSeconds);
        if (next != m_timeShown) {
            m_timeShown = next;
            RepaintRuler();
            ShowSeekTip(m_bStepForward, false);
        } else {
            ShowSeekTip(m_bStepForward, true);
        }
        return;
    }
    QWidget::timerEvent(event);
}

void CCameraShowSDCardControl::CommitSeek() {
    // An unchanged time sends no seek, for example a click exactly on the centre line.
    if (m_timeShown == m_timePlay) return;
    m_timePlay = m_timeShown;
    // A seek needs the whole entry: the view logic and the camera it plays.
    if (!m_item.pLogicOne || !m_item.pParam) return;
    const QString deviceId = m_item.DeviceId();
    // A seek at or past the end refreshes the record list and reports state 3 instead of playing.
    if (!m_index.isEmpty() && m_timePlay >= SDCardLastEnd(m_index)) {
        GetCameraShowBackend()->UpdateCurVideoRecordInfo(deviceId);
        m_item.pLogicOne->ShowSDCardStateInPlayback(3);
        return;
    }
    // Outside the known recordings: the list may be out of date.
    if (!SDCardContains(m_index, m_timePlay)) GetCameraShowBackend()->UpdateCurVideoRecordInfo(deviceId);
    // Plays from the committed time, which matches the shown time.
    m_item.pLogicOne->PlaySDCardRecord(m_timePlay);
}

void CCameraShowSDCardControl::ShowSeekTip(bool forward, bool atLimit) {
    // The page shows the tip with the shown time, not the playing one.
    if (m_item.pShowOne) m_item.pShowOne->ShowSeekTip(m_timeShown, forward, atLimit);
}

void CCameraShowSDCardControl::RepaintRuler() { ui->widget_showRecord->update(); }
