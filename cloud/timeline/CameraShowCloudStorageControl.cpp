/*
 * Drives the cloud playback bar. It keeps the recorded runs of each day in seconds since 1970 and
 * paints them on a ruler whose middle pixel is the snapped centre time, at kScales[m_zoomIndex]
 * seconds per pixel. Drags, clicks and held step buttons move m_centre. m_cursor is the playback
 * time: SetCursorTime moves it and the centre while the user is not dragging, and CommitCentreTime
 * hands a moved centre to the logic's SeekToTime. BeginTimeSelection opens a pixel window with a
 * CUICloudStorageSelectTime bar, and slot_selectTimeResultOK deletes or downloads that window
 * before EndTimeSelection seeks back to the cursor.
 */
#include "cloud/timeline/CameraShowCloudStorageControl.h"

#include "cloud/timeline/UICloudStorageSelectTime.h"
#include "app/paths/DataPaths.h"
#include "cloud/logic/CloudStorageDownloadMgr.h"
#include "services/session/AcceptedPinCodes.h"

#include "liveview/LiveViewResources.h"
#include "shell/interface/ILogicCameraShowCloudStorage.h"
#include "shell/interface/IUIMainFrame.h"
#include "shell/interface/IUIVQCloudStorageWatch.h"
#include "shell/interface/IUIVQVideoShowMain.h"
#include "shell/common/FolderDialog.h"
#include "shell/common/WidgetHelpers.h"
#include "shell/popup/VQCommonShowDlg.h"
#include "ui_CameraShowCloudStorageControl.h"

#include <QFileInfo>
#include <QMouseEvent>
#include <QStandardPaths>
#include <QPainter>
#include <QTimerEvent>

// Zoom index 0 is 1 s per pixel and index 3 is 600 s; the bar starts at index 1, 10 s per pixel.
// Zoom In lowers the index and Zoom Out raises it.
const int CCameraShowCloudStorageControl::kScales[4] = {1, 10, 60, 600};

namespace {

// Ticks are 12 px apart and every fifth is a labelled major tick, so labels are 60 px apart. At 10
// s per pixel that is a tick every 2 minutes and a label every 10 minutes.
const int kTickSpacing = 12;
// A single press of a step button moves 300 s; each repeat while the button is held moves 1800 s.
const int kStepSeconds = 300;
const int kHoldStepSeconds = 1800;
// Both deleting and downloading refuse a window longer than this.
const int kMaxWindowSeconds = 3600;
// The narrowest the selection may become, in ruler pixels.
const int kMinSelectionWidth = 6;
// The Set.ini key under which the chosen download folder is kept between runs.
const char kDownloadFolderKey[] = "CloudStorageVideoSavePath";

// Local-time helpers over seconds since 1970; all times inside the bar are kept in that form.
qint64 Now() { return QDateTime::currentSecsSinceEpoch(); }
QDateTime ToTime(qint64 seconds) { return QDateTime::fromSecsSinceEpoch(seconds); }
QDate DayOf(qint64 seconds) { return ToTime(seconds).date(); }

}  // namespace

CCameraShowCloudStorageControl::CCameraShowCloudStorageControl(QWidget* parent)
    : QWidget(parent), ui(new Ui::CCameraShowCloudStorageControl) {
    InitLiveViewResources();  // the buttons' pictures
    ui->setupUi(this);
    // Cursor and centre both start at today's local midnight until playback or records move them.
    m_cursor = m_centre = QDateTime(QDate::currentDate(), QTime(0, 0)).toSecsSinceEpoch();
    // Paused is the assumed state at start, so only the pause button is visible; SetPlayState
    // swaps the two.
    ui->pushButton_CloudStoragePlay->hide();
    // The ruler is painted and handled by eventFilter rather than by its own code. The two step
    // buttons are filtered so that press and release can be told apart for press-and-hold.
    ui->widget_showRecord->installEventFilter(this);
    ui->pushButton_CloudStorage_Pre->installEventFilter(this);
    ui->pushButton_CloudStorage_Next->installEventFilter(this);
    connect(ui->pushButton_CloudStorage_Large, &QPushButton::clicked, this,
            &CCameraShowCloudStorageControl::slot_btnClickLarge);
    connect(ui->pushButton_CloudStorage_Small, &QPushButton::clicked, this,
            &CCameraShowCloudStorageControl::slot_btnClickSmall);
    connect(ui->pushButton_CloudStoragePlay, &QPushButton::clicked, this,
            &CCameraShowCloudStorageControl::slot_btnClickPlay);
    connect(ui->pushButton_CloudStoragePause, &QPushButton::clicked, this,
            &CCameraShowCloudStorageControl::slot_btnClickPause);
}

CCameraShowCloudStorageControl::~CCameraShowCloudStorageControl() = default;

QWidget* CCameraShowCloudStorageControl::Ruler() const { return ui->widget_showRecord; }

// Either pointer may be null; every use below checks it first.
void CCameraShowCloudStorageControl::SetWatchAndLogic(IUIVQCloudStorageWatch* page, ILogicCameraShowCloudStorage* logic) {
    m_page = page;
    m_logic = logic;
}

QDateTime CCameraShowCloudStorageControl::GetCentreTime() const { return ToTime(m_centre); }

// Rounds to the nearest multiple of the scale, with a remainder that is non-negative even for
// negative t, and an exact half rounds down. Example: at scale 60, t = 1000 gives r = 40 > 30, so
// 1020; t = 990 gives r = 30, so 960.
qint64 CCameraShowCloudStorageControl::Snapped(qint64 t) const {
    const qint64 scale = Scale();
    const qint64 r = ((t % scale) + scale) % scale;
    return t - r + (r > scale / 2 ? scale : 0);
}

// ---- records and cursor ----

void CCameraShowCloudStorageControl::SetPlayState(bool playing) {
    ui->pushButton_CloudStoragePlay->setVisible(!playing);
    ui->pushButton_CloudStoragePause->setVisible(playing);
}

// A null runs pointer leaves the day present but empty. The day is also kept as a second-keyed
// copy, which is what the painting and stepping code reads.
void CCameraShowCloudStorageControl::SetDayRecords(const QDate& day, const CloudStorageRuns* runs) {
    m_daySpans[day] = runs ? *runs : CloudStorageRuns();
    std::map<qint64, uint>& seconds = m_daySeconds[day];
    seconds.clear();
    if (runs)
        for (auto it = runs->constBegin(); it != runs->constEnd(); ++it) seconds[it.key().toSecsSinceEpoch()] = it.value();
    // Merging by insert keeps the first length seen for a start second, so when two days share
    // one, the earlier date's run wins.
    RebuildAllSpans();
    // A hidden ruler is not repainted; it paints fresh when shown.
    if (isVisible()) ui->widget_showRecord->update();
}

void CCameraShowCloudStorageControl::RebuildAllSpans() {
    m_allSpans.clear();
    for (const auto& day : m_daySeconds) m_allSpans.insert(day.second.begin(), day.second.end());
}

CloudStorageRuns CCameraShowCloudStorageControl::GetDayRecords(const QDate& day) {
    auto it = m_daySpans.find(day);
    // An unknown day yields an empty set of runs rather than an error.
    return it == m_daySpans.end() ? CloudStorageRuns() : it->second;
}

void CCameraShowCloudStorageControl::ClearRecords() {
    m_allSpans.clear();
    m_daySpans.clear();
    m_daySeconds.clear();
    // Forgetting the earliest time lifts the lower clamp of ClampCentre until SetEarliestTime is
    // called again.
    m_hasEarliest = false;
    ui->widget_showRecord->update();
}

void CCameraShowCloudStorageControl::SetEarliestTime(const QDateTime& time) {
    const qint64 t = time.toSecsSinceEpoch();
    // Repeated calls keep the smallest time ever given.
    m_earliest = m_hasEarliest ? qMin(m_earliest, t) : t;
    m_hasEarliest = true;
}

void CCameraShowCloudStorageControl::SetCursorTime(const QDateTime& time, bool force) {
    const qint64 t = time.toSecsSinceEpoch();
    // Unless forced, a time after the end of the last recorded run is ignored, so playback past
    // the records does not drag the ruler into empty time.
    if (!force && !m_allSpans.empty()) {
        const auto last = std::prev(m_allSpans.end());
        if (t > last->first + qint64(last->second)) return;
    }
    // While the user drags or holds a step button, playback must not pull the ruler back; a hidden
    // bar ignores updates too.
    if (m_dragging || !isVisible()) return;
    m_cursor = t;
    if (m_centre != m_cursor) {
        m_centre = m_cursor;
        ui->widget_showRecord->update();
    }
}

QDateTime CCameraShowCloudStorageControl::GetCursorTime() { return ToTime(m_cursor); }

// ---- painting ----

void CCameraShowCloudStorageControl::PaintRuler() {
    QWidget* ruler = ui->widget_showRecord;
    QPainter painter(ruler);
    const int w = ruler->width(), h = ruler->height();
    const int cx = w / 2;
    const qint64 scale = Scale();
    const qint64 c = Snapped(m_centre);
    const qint64 left = c - cx * scale;
    const qint64 right = c + (w - cx) * scale;
    painter.fillRect(0, 0, w, h, QColor(52, 52, 52));

    if (!m_allSpans.empty()) {
        auto first = m_allSpans.lower_bound(left);  // first span starting at or after left
        // A run that starts left of the visible window may still reach into it, so one earlier run
        // is also drawn.
        if (first != m_allSpans.begin()) --first;    // the last one starting before left
        const auto end = m_allSpans.upper_bound(right);
        const int selLeft = m_selection.left, selRight = m_selection.left + m_selection.width;
        for (auto it = first; it != end; ++it) {
            const qint64 s = Snapped(it->first);
            // Both s and c are multiples of the scale, so these divisions are exact; the two
            // branches keep each division on a positive number.
            const int x = int(s > c ? cx + (s - c) / scale : cx - (c - s) / scale);
            // Width is the length rounded up to whole pixels and at least 1. A 45 s run at 10 s
            // per pixel takes 5 px, and a 3 s run at 600 s per pixel takes 1 px.
            const int width = qMax<qint64>(1, (qint64(it->second) + scale - 1) / scale);
            if (!m_selection.open) {
                painter.fillRect(x, 0, width, h, QColor(39, 149, 209));
                continue;
            }
            // With a selection open, the part of a run inside the window is drawn bright and the
            // parts outside it dim.
            const int a = x, b = x + width;
            const int inA = qMax(a, selLeft), inB = qMin(b, selRight);
            if (inA < inB) {
                painter.fillRect(inA, 0, inB - inA, h, QColor(29, 148, 211));
                if (a < inA) painter.fillRect(a, 0, inA - a, h, QColor(14, 74, 105));
                if (inB < b) painter.fillRect(inB, 0, b - inB, h, QColor(14, 74, 105));
            } else {
                painter.fillRect(a, 0, width, h, QColor(14, 74, 105));
            }
        }
    }

    // The tick grid is anchored to multiples of the 60 px period. Example: at scale 10 with c at
    // 10:03:00, the period is 600 s, the phase 180 s, base 10:00:00, and x0 = cx - 18; the tick at
    // n = 5 lies at x0 - 60 and is labelled 09:50.
    const qint64 period = 60 * scale;
    const qint64 phase = ((c % period) + period) % period;
    const qint64 base = c - phase;
    const int x0 = int(cx - phase / scale);
    QFont font(QStringLiteral("Aarial"));
    font.setPointSize(9);
    painter.setFont(font);
    // n counts ticks from x0, so n % 5 == 0 falls on multiples of the period and only those ticks
    // get a line from 4 to 21 and an hh:mm label.
    auto tick = [&](int x, int n, qint64 time) {
        const bool major = n % 5 == 0;
        painter.setPen(QColor(255, 255, 255, 25));
        painter.drawLine(x, major ? 4 : 7, x, major ? 21 : 17);
        if (!major) return;
        painter.setPen(QColor(255, 255, 255, 127));
        painter.drawText(QRect(x - 24, h - 28, 50, 28), Qt::AlignHCenter | Qt::AlignBottom,
                         ToTime(time).toString(QStringLiteral("hh:mm")));
    };
    // Drawing goes 40 px past each edge so that labels cut by the edge still show in part; x0
    // itself is drawn once, by the first loop.
    for (int n = 0; x0 - kTickSpacing * n >= -40; ++n) tick(x0 - kTickSpacing * n, n, base - qint64(kTickSpacing) * n * scale);
    for (int n = 1; x0 + kTickSpacing * n <= w + 40; ++n) tick(x0 + kTickSpacing * n, n, base + qint64(kTickSpacing) * n * scale);
    painter.setPen(QColor(255, 255, 255));
    // The white centre line marks the snapped centre time.
    painter.drawLine(cx, 0, cx, h);
}

// ---- the user's moves ----

void CCameraShowCloudStorageControl::ShowSeekTip(qint64 time, bool forward, bool atLimit) {
    if (m_page) m_page->ShowSeekTimeTip(ToTime(time), forward, atLimit);
}

// The centre may not pass the current time or, once known, the earliest recorded time. The tip is
// told whether such a limit was hit.
void CCameraShowCloudStorageControl::ClampCentre(bool forward) {
    if (m_centre >= Now()) {
        m_centre = Now();
        ShowSeekTip(m_centre, forward, true);
    } else if (m_hasEarliest && m_centre <= m_earliest) {
        m_centre = m_earliest;
        ShowSeekTip(m_centre, forward, true);
    } else {
        ShowSeekTip(m_centre, forward, false);
    }
}

void CCameraShowCloudStorageControl::CommitCentreTime() {
    // While a selection is open, moving the ruler only moves the window over time and must not
    // seek playback.
    if (m_centre == m_cursor || m_selection.open) return;
    m_cursor = m_centre;
    if (m_logic) m_logic->SeekToTime(ToTime(m_cursor));
}

bool CCameraShowCloudStorageControl::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ui->widget_showRecord) {
        switch (event->type()) {
        // Returning true stops the ruler's own painting, so only PaintRuler draws it.
        case QEvent::Paint: PaintRuler(); return true;
        // The selection is kept in pixels from the left edge, so a resize would change the times
        // it covers; it is closed instead.
        case QEvent::Resize: EndTimeSelection(); break;
        case QEvent::MouseButtonPress:
            if (isEnabled()) {
                m_pressPos = m_lastPos = static_cast<QMouseEvent*>(event)->pos();
                // m_dragging also stops SetCursorTime from moving the ruler under the mouse.
                m_dragging = true;
            }
            return true;
        case QEvent::MouseMove:
            if (isEnabled() && m_dragging) {
                const QPoint pos = static_cast<QMouseEvent*>(event)->pos();
                const int dx = pos.x() - m_lastPos.x();
                if (dx != 0) {
                    // The content follows the mouse, so dragging right shows earlier time. At 10 s
                    // per pixel, a 30 px drag to the right moves the centre 300 s back and counts
                    // as a move backward.
                    m_centre -= qint64(dx) * Scale();
                    ClampCentre(dx < 0);
                    m_lastPos = pos;
                    ui->widget_showRecord->update();
                    UpdateTimeSelection();
                }
            }
            return true;
        case QEvent::MouseButtonRelease:
            if (isEnabled() && m_dragging) {
                m_dragging = false;
                const QPoint pos = static_cast<QMouseEvent*>(event)->pos();
                // A release at the press's x is a click: the clicked time becomes the centre.
                // Example: on an 800 px ruler at 60 s per pixel, a click at x = 500 moves 100 px,
                // that is 6000 s, forward.
                if (pos.x() == m_pressPos.x()) {
                    const int dx = pos.x() - ui->widget_showRecord->width() / 2;
                    m_centre += qint64(dx) * Scale();
                    ClampCentre(dx > 0);
                    ui->widget_showRecord->update();
                }
                // Clicks and drags alike seek playback only on release, not while the mouse moves.
                CommitCentreTime();
                UpdateTimeSelection();
            }
            return true;
        default: break;
        }
    } else if (watched == ui->pushButton_CloudStorage_Pre || watched == ui->pushButton_CloudStorage_Next) {
        const bool rewind = watched == ui->pushButton_CloudStorage_Pre;
        const QEvent::Type type = event->type();
        // A double click counts as a press so that fast repeated clicks still step. Only the left
        // button steps.
        const bool press = type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick;
        if ((press || type == QEvent::MouseButtonRelease) &&
            static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            if (press)
                rewind ? OnRewindPressed() : OnForwardPressed();
            else
                rewind ? OnRewindReleased() : OnForwardReleased();
        }
    }
    // Step-button events go on to the base filter, so the buttons still react to them themselves.
    return QWidget::eventFilter(watched, event);
}

// ---- stepping ----

qint64 CCameraShowCloudStorageControl::StepTime(qint64 from, bool forward, qint64 step) const {
    // When the logic's play day has loaded runs, only that day's runs are searched. Otherwise all
    // runs are searched, and a step never leaves from's day.
    const QDate playDay = m_logic ? m_logic->GetPlayDay() : QDate();
    auto day = m_daySeconds.find(playDay);
    const bool wholeRuler = day == m_daySeconds.end();
    const std::map<qint64, uint>& spans = wholeRuler ? m_allSpans : day->second;
    if (spans.empty()) return from;
    // from's day, as seconds since 1970
    const QDate fromDay = DayOf(from);
    const qint64 dayStart = QDateTime(fromDay, QTime(0, 0)).toSecsSinceEpoch();
    const qint64 nextDayStart = QDateTime(fromDay.addDays(1), QTime(0, 0)).toSecsSinceEpoch();
    // Forward: a run starting more than a step ahead is jumped to its start, which skips the gap.
    // A run ending more than step + 100 s ahead gets a plain step. Example: from 10:00 with a run
    // from 10:20, the result is 10:20; with a run from 09:58 lasting 1200 s, the result is 10:05.
    if (forward) {
        for (const auto& span : spans) {
            const qint64 k = span.first, d = span.second;
            if (wholeRuler && k >= nextDayStart) return from;
            if (k - from > step) return k;
            if (k + d - from > step + 100) return from + step;
        }
        // after every recording: the end of the last one, but never backwards
        const auto last = std::prev(spans.end());
        return qMax(from, last->first + qint64(last->second));
    }
    // Backward, the same idea: a run ending more than a step back is entered 100 s before its end,
    // or at its start if it lasts 100 s or less; a run starting more than a step back gets a plain
    // step.
    for (auto it = spans.rbegin(); it != spans.rend(); ++it) {
        const qint64 k = it->first, d = it->second;
        if (wholeRuler && k < dayStart) return from;
        if (from - (k + d) > step) return d > 100 ? k + d - 100 : k;
        if (from - k > step) return from - step;
    }
    // before every recording: the start of the first one, but never forwards
    return qMin(from, spans.begin()->first);
}

void CCameraShowCloudStorageControl::OnRewindPressed() {
    // Steps never overlap: a second press during a step does nothing. m_stepMode is 1 while
    // rewinding and 2 while fast forwarding.
    if (!ui->pushButton_CloudStorage_Pre->isEnabled() || m_stepMode != 0) return;
    m_stepMode = 1;
    const qint64 t = StepTime(m_centre, false, kStepSeconds);
    // No move means there is nothing earlier to step to. The mode stays 1 until the release clears
    // it.
    if (t == m_centre) {
        ShowSeekTip(m_centre, false, true);
        return;
    }
    m_centre = t;
    ShowSeekTip(m_centre, false, false);
    ui->widget_showRecord->update();
    // The hold keeps the ruler from following playback. After one second the hold timer switches
    // to the repeating 300 ms steps in timerEvent.
    m_dragging = true;
    m_stepForward = false;
    m_holdTimer = startTimer(1000);
    UpdateTimeSelection();
}

void CCameraShowCloudStorageControl::OnForwardPressed() {
    if (!ui->pushButton_CloudStorage_Next->isEnabled()) return;
    // A press during another step only reports the limit.
    if (m_stepMode != 0) {
        ShowSeekTip(m_centre, true, true);
        return;
    }
    m_stepMode = 2;
    m_centre = StepTime(m_centre, true, kStepSeconds);
    // A step that reaches the present is clamped to it and starts no repeat timer.
    if (m_centre < Now()) {
        ShowSeekTip(m_centre, true, false);
        ui->widget_showRecord->update();
        m_dragging = true;
        m_stepForward = true;
        m_holdTimer = startTimer(1000);
    } else {
        m_centre = Now();
        ui->widget_showRecord->update();
        ShowSeekTip(m_centre, true, true);
    }
}

void CCameraShowCloudStorageControl::StopStepTimers() {
    if (m_holdTimer) killTimer(m_holdTimer);
    if (m_repeatTimer) killTimer(m_repeatTimer);
    m_holdTimer = m_repeatTimer = 0;
}

void CCameraShowCloudStorageControl::OnRewindReleased() {
    if (!ui->pushButton_CloudStorage_Pre->isEnabled() || m_stepMode != 1) return;
    m_stepMode = 0;
    StopStepTimers();
    // The seek happens once, on release, to wherever the held steps ended.
    CommitCentreTime();
    m_dragging = false;
}

void CCameraShowCloudStorageControl::OnForwardReleased() {
    if (!ui->pushButton_CloudStorage_Next->isEnabled() || m_stepMode != 2) return;
    m_stepMode = 0;
    StopStepTimers();
    CommitCentreTime();
    m_dragging = false;
}

// The hold timer fires once and hands over to the repeat timer. Each repeat steps 1800 s; when a
// step no longer moves, the limit tip shows and the timer keeps running until release.
void CCameraShowCloudStorageControl::timerEvent(QTimerEvent* event) {
    if (event->timerId() == m_holdTimer) {
        killTimer(m_holdTimer);
        m_holdTimer = 0;
        m_repeatTimer = startTimer(300);
    } else if (event->timerId() == m_repeatTimer) {
        const qint64 t = StepTime(m_centre, m_stepForward, kHoldStepSeconds);
        if (t == m_centre) {
            ShowSeekTip(m_centre, m_stepForward, true);
            return;
        }
        m_centre = t;
        if (m_centre < Now()) {
            ShowSeekTip(m_centre, m_stepForward, false);
        } else {
            m_centre = Now();
            ShowSeekTip(m_centre, m_stepForward, true);
        }
        ui->widget_showRecord->update();
        UpdateTimeSelection();
    }
}

// ---- zoom and buttons ----

void CCameraShowCloudStorageControl::UpdateZoomButtons() {
    // At index 0 (1 s per pixel) Zoom In is disabled, and at index 3 (600 s per pixel) Zoom Out is
    // disabled.
    ui->pushButton_CloudStorage_Large->setEnabled(m_zoomIndex > 0);
    ui->pushButton_CloudStorage_Small->setEnabled(m_zoomIndex < 3);
}

void CCameraShowCloudStorageControl::slot_btnClickLarge() {
    if (m_zoomIndex <= 0) return;
    --m_zoomIndex;
    UpdateZoomButtons();
    ui->widget_showRecord->update();
    UpdateTimeSelection();
}

void CCameraShowCloudStorageControl::slot_btnClickSmall() {
    if (m_zoomIndex >= 3) return;
    ++m_zoomIndex;
    UpdateZoomButtons();
    ui->widget_showRecord->update();
    UpdateTimeSelection();
}

void CCameraShowCloudStorageControl::SetZoomEnabled(uint flags, bool enable) {
    // Any call without the 0x10 flag changes nothing.
    if (!(flags & 0x10)) return;
    ui->pushButton_CloudStorage_Large->setEnabled(enable);
    ui->pushButton_CloudStorage_Small->setEnabled(enable);
}

void CCameraShowCloudStorageControl::SetButtonsEnabled(uint flags, bool enable) {
    if (!(flags & 0x10)) return;
    ui->pushButton_CloudStoragePlay->setEnabled(enable);
    ui->pushButton_CloudStoragePause->setEnabled(enable);
}

void CCameraShowCloudStorageControl::slot_btnClickPlay() {
    // While a selection is open, Play cancels it; EndTimeSelection then resumes playback from the
    // cursor.
    if (m_selection.open) {
        EndTimeSelection();
        return;
    }
    if (m_logic) m_logic->SetPlaying(true, true);
}

void CCameraShowCloudStorageControl::slot_btnClickPause() {
    if (m_logic) m_logic->SetPlaying(false, true);
}

// ---- time-window selection ----

void CCameraShowCloudStorageControl::BeginTimeSelection(int mode) {
    if (m_selection.open) return;
    if (m_logic) m_logic->SuspendPlayback();
    // The window starts 60 px wide, centred on the centre line: at 10 s per pixel that is 5
    // minutes either side. Zoom and step buttons are disabled because the window is held in pixels
    // at the current scale.
    m_selection = Selection{true, mode, ui->widget_showRecord->width() / 2 - 30, 60};
    ui->pushButton_CloudStorage_Large->setEnabled(false);
    ui->pushButton_CloudStorage_Small->setEnabled(false);
    ui->pushButton_CloudStorage_Next->setEnabled(false);
    ui->pushButton_CloudStorage_Pre->setEnabled(false);
    if (m_page) m_page->SetButtonsEnabled(0x20, false);
    // the bar lies over the ruler, in the widget that holds the buttons and the time axis
    m_pSelectTime = new CUICloudStorageSelectTime(mode, this, ui->widget_CloudStorageControlMain);
    UpdateTimeSelection();
    m_pSelectTime->show();
    m_pSelectTime->raise();
    m_pSelectTime->UpdateGeometry();
}

void CCameraShowCloudStorageControl::OnSelectTimeDrag(int edge, int delta) {
    if (!m_selection.open) return;
    // The left handle moves the left edge and shrinks the width by the same amount, and is refused
    // if the width would drop below 6 px. Pinned at 0, it keeps the right edge: left 10 and width
    // 60 with delta -15 become left 0 and width 70.
    if (edge == 1) {
        if (m_selection.width - delta < kMinSelectionWidth) return;
        const int oldLeft = m_selection.left, oldWidth = m_selection.width;
        m_selection.left += delta;
        m_selection.width -= delta;
        if (m_selection.left < 0) {
            m_selection.left = 0;
            m_selection.width = oldLeft + oldWidth;
        }
    } else if (edge == 2) {
        // The right handle only changes the width, between 6 px and the ruler's right edge.
        m_selection.width = qMax(kMinSelectionWidth, m_selection.width + delta);
        m_selection.width = qMin(m_selection.width, ui->widget_showRecord->width() - m_selection.left);
    }
    UpdateTimeSelection();
}

// Converts the pixel window to times around the snapped centre. Example: on an 800 px ruler, left
// 370 and width 60 at 10 s per pixel with centre 12:00:00 give 11:55:00 to 12:05:00.
void CCameraShowCloudStorageControl::SelectionWindow(qint64* start, qint64* end) const {
    const qint64 c = Snapped(m_centre);
    *start = c - qint64(ui->widget_showRecord->width() / 2 - m_selection.left) * Scale();
    *end = *start + qint64(m_selection.width) * Scale();
}

void CCameraShowCloudStorageControl::UpdateTimeSelection() {
    if (!m_selection.open) return;
    qint64 start = 0, end = 0;
    SelectionWindow(&start, &end);
    // The confirmation text splits the window's length; 600 s reads as 0 hrs 10 mins 0 secs.
    const qint64 seconds = end - start;
    if (m_pSelectTime) {
        m_pSelectTime->m_x = m_selection.left;
        m_pSelectTime->m_width = m_selection.width;
        m_pSelectTime->SetTimeRange(ToTime(start), ToTime(end));
    }
    if (m_page)
        m_page->ShowSelectTimeConfirm(true, tr("%1 hrs %2 mins %3 secs video has been selected")
                                                .arg(seconds / 3600)
                                                .arg(seconds / 60 % 60)
                                                .arg(seconds % 60));
    if (m_pSelectTime) m_pSelectTime->UpdateGeometry();
    ui->widget_showRecord->update();
}

void CCameraShowCloudStorageControl::RefreshTimeSelection() { UpdateTimeSelection(); }

void CCameraShowCloudStorageControl::EndTimeSelection() {
    if (!m_selection.open) return;
    // Deleting the bar also removes its labels. The ruler's centre returns to the playback time,
    // undoing any moves made while selecting, and playback seeks there.
    m_selection = Selection();
    delete m_pSelectTime;  // its labels are its children
    m_pSelectTime = nullptr;
    if (m_page) m_page->CloseSelectTimeConfirm();
    SetPlayState(true);
    m_centre = m_cursor;
    if (m_logic) m_logic->SeekToTime(ToTime(m_cursor));
    UpdateZoomButtons();
    ui->pushButton_CloudStorage_Next->setEnabled(true);
    ui->pushButton_CloudStorage_Pre->setEnabled(true);
    ui->widget_showRecord->update();
}

void CCameraShowCloudStorageControl::slot_selectTimeResultCancel() { EndTimeSelection(); }

void CCameraShowCloudStorageControl::slot_selectTimeResultOK() {
    if (!m_selection.open) return;
    qint64 start = 0, end = 0;
    SelectionWindow(&start, &end);
    // Seconds actually recorded in the window, as reported by the logic; 0 without a logic.
    const uint recorded = m_logic ? m_logic->GetRecordedSeconds(ToTime(start), ToTime(end)) : 0;
    auto refuse = [this](const QString& text) {
        if (m_page) m_page->ShowCommonTipText(text);
    };
    const QString empty = tr("The time period you selected contains no videos\nPlease reselect and try again");
    if (m_selection.mode == 0) {
        // A deletion must fit in one hour, must end more than an hour before now, and must cover
        // some recording.
        if (end - start > kMaxWindowSeconds) return refuse(tr("Please reset your delete window in 1 hour"));
        if (end >= Now() - 3600) return refuse(tr("The most recent 1 hour of footage cannot be deleted"));
        if (recorded == 0) return refuse(empty);
        STRU_COMMONSHOWDLG_PARAM param;
        param.strText = tr("Are you sure you wish to\ndelete the selected videos?");
        param.nButtons = 3;
        CVQCommonShowDlg dialog(param);
        auto* pane = QueryInterface<IUIVQVideoShowMain>(GetInterfaceMgr());
        // The confirmation is centred over the video pane when it can be found, otherwise over
        // this bar. Only OK goes on to delete.
        QWidget* over = pane && pane->GetWidget() ? pane->GetWidget() : this;
        dialog.setGeometry(GetCenterShowRect(&dialog, over));
        dialog.exec();
        if (dialog.GetResult() != CVQCommonShowDlg::ResultOK) return;
        if (m_logic) m_logic->DeleteCloudVideos(ToTime(start), ToTime(end), recorded);
        if (m_page) m_page->ShowSelectTimeConfirm(false, QString());
        EndTimeSelection();
        return;
    }
    if (m_selection.mode == 1) {
        if (end - start > kMaxWindowSeconds) return refuse(tr("Please reset your download window in 1 hour"));
        if (recorded == 0) return refuse(empty);
    }
    if (m_selection.mode == 1) {
        // the folder the downloads go to, asked for when none is set
        QString folder;
        // A stored folder that no longer exists is forgotten, so the user is asked again. Whatever
        // the dialog returns, empty included, is stored.
        if (ReadSetIni(kDownloadFolderKey, folder) && !folder.isEmpty() && !QFileInfo::exists(folder)) {
            WriteSetIni(kDownloadFolderKey, QString());
            folder.clear();
        }
        if (folder.isEmpty()) {
            folder = ChooseFolder(this, {QStandardPaths::writableLocation(QStandardPaths::MoviesLocation)});
            WriteSetIni(kDownloadFolderKey, folder);
        }
        // a cancelled folder dialog ends the selection without a download
        if (folder.isEmpty()) return EndTimeSelection();
        const QString camera = m_logic ? m_logic->GetCurrentDeviceId() : QString();
        STRU_CLOUDSTORAGEDOWNLOAD_KEY key;
        key.cameraId = camera;
        // The manager identifies a download by camera and window, in seconds since 1970.
        key.startTime = uint(start);
        key.endTime = uint(end);
        auto* frame = QueryInterface<IUIMainFrame>(GetInterfaceMgr());
        if (CCloudStorageDownloadMgr::GetInstance()->AddDownload(key, CAcceptedPinCodes::Get(camera), recorded)) {
            // the download button shows that a new download is there
            if (frame) frame->SetCloudStorageDownloadNew(true);
            EndTimeSelection();
        } else {
            // the window is listed already: the list shows where it stands
            EndTimeSelection();
            if (frame) frame->ShowCloudStorageDownload();
        }
        return;
    }
    // Any other mode only closes the selection.
    EndTimeSelection();
}

// ---- visibility and language ----

void CCameraShowCloudStorageControl::hideEvent(QHideEvent* event) {
    // Hiding ends a drag and closes any open selection, which also seeks back to the cursor.
    m_dragging = false;
    EndTimeSelection();
    QWidget::hideEvent(event);
}

void CCameraShowCloudStorageControl::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) ui->retranslateUi(this);
    QWidget::changeEvent(event);
}
