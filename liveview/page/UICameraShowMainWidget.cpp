/*
 * Lays out one camera view on its own stacked page, or a camera group as a grid of 4 or 9
 * positions, where the manager's cells go and page-owned empty cells fill the gaps. Cells are
 * tracked through guarded pointers, one of them is the selection, and an event filter paints the
 * grid background and then the frames around cells. A property animation folds or unfolds the
 * group's top bar when the help tab is pressed; when it ends, the tab state follows the reached
 * height. Three timers drive the idle handling: a 30-minute inactivity period while relay video
 * plays, then a one-second countdown shown in a pause notice that pauses every show at its end,
 * and a one-minute pause-all timer while the main window is hidden and the group paused. Each
 * content change (one view, a new group) first stops the timers, closes the notice and clears the
 * grid.
 */
#include "liveview/page/UICameraShowMainWidget.h"
#include "ui_UICameraShowMainWidget.h"

#include "app/GlobalApplication.h"
#include "camera/showmgr/ICameraShowMgr.h"
#include "liveview/LiveViewResources.h"
#include "liveview/cell/CameraShowGroupWidgets.h"
#include "liveview/page/GroupCellSelection.h"
#include "liveview/tips/UICameraShowTips.h"
#include "services/stores/CameraGroupMgr.h"
#include "shell/interface/IUIDeviceList.h"
#include "shell/interface/IUIMain.h"
#include "shell/interface/IUIVQVideoShowMain.h"

#include <QCloseEvent>
#include <QCursor>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyleOption>
#include <QTimerEvent>
#include <QVBoxLayout>

namespace {

template <class I>
I* Find() {
    return QueryInterface<I>(GetInterfaceMgr());
}

// The widget's rectangle in screen coordinates, so it can be compared with QCursor::pos() and with
// other globally placed widgets.
QRect GlobalRect(const QWidget* w) { return QRect(w->mapToGlobal(QPoint(0, 0)), w->size()); }

}  // namespace

CUICameraShowMainWidget::CUICameraShowMainWidget(QWidget* parent)
    : CWidgetBottomRightTransparent(parent), ui(new Ui::CUICameraShowMainWidget()) {
    InitLiveViewResources();
    ui->setupUi(this);

    // The grid area's paints and resizes, and the video area's leave and hide events, are handled
    // in eventFilter.
    ui->widget_groupmain->installEventFilter(this);
    ui->widget_multiVideoMain->installEventFilter(this);
    connect(ui->pushButton_groupclose, &QPushButton::clicked, this, &CUICameraShowMainWidget::slot_btnClickGroupClose);
    connect(ui->pushButton_showfullscreen, &QPushButton::clicked, this,
            &CUICameraShowMainWidget::slot_btnClickGroupShowFullScreen);
    connect(ui->pushButton_shownormal, &QPushButton::clicked, this,
            &CUICameraShowMainWidget::slot_btnClickGroupShowNormal);
    ui->pushButton_shownormal->hide();

    // Stays hidden until PlaceTopHelp finds the cursor over the video area.
    m_pTopHelp = new CCameraShowGroupTopHelp(this);
    m_pTopHelp->hide();
    connect(m_pTopHelp, &CCameraShowGroupTopHelp::signal_mousePressMe, this,
            &CUICameraShowMainWidget::slot_cameraShowGroupTopHelpPressed);

    // Animates the bar's maximum height between kTopBarHeight (64) and 0. It has no QObject
    // parent, so the destructor deletes it.
    m_pTopAnimation = new QPropertyAnimation(ui->widget_grouptop, "maximumHeight");
    connect(m_pTopAnimation, &QPropertyAnimation::finished, this,
            &CUICameraShowMainWidget::slot_cameraShowGroupTopAniFinished);
}

CUICameraShowMainWidget::~CUICameraShowMainWidget() {
    m_pTopAnimation->stop();
    delete m_pTopAnimation;
}

IVQInterface* CUICameraShowMainWidget::GetInterface(int id) {
    if (id == IUIVQCameraVideoShowMain::kInterfaceId) return static_cast<IUIVQCameraVideoShowMain*>(this);
    return nullptr;
}

// Entries whose widgets were deleted elsewhere read null and are skipped, so only live widgets are
// returned.
QList<QWidget*> CUICameraShowMainWidget::Cells() const {
    QList<QWidget*> out;
    for (const QPointer<QWidget>& c : m_cells)
        if (c) out << c.data();
    return out;
}

QList<QWidget*> CUICameraShowMainWidget::EmptyCells() const {
    QList<QWidget*> out;
    for (const QPointer<QWidget>& c : m_emptyCells)
        if (c) out << c.data();
    return out;
}

// ---- full screen, pages --------------------------------------------------------------------

void CUICameraShowMainWidget::SetFullScreen(bool on) {
    // The pane does the actual full-screen switch. The two buttons swap even when no pane is
    // found.
    if (auto* pane = Find<IUIVQVideoShowMain>()) pane->SetFullScreen(on);
    ui->pushButton_showfullscreen->setVisible(!on);
    ui->pushButton_shownormal->setVisible(on);
}

// False when no pane is registered.
bool CUICameraShowMainWidget::IsFullScreen() {
    auto* pane = Find<IUIVQVideoShowMain>();
    return pane && pane->IsFullScreen();
}

// Any other page number leaves the stack as it is.
void CUICameraShowMainWidget::ShowVideoPage(int page) {
    if (page == 0) ui->stackedWidget_video->setCurrentWidget(ui->page_oneVideo);
    if (page == 1) ui->stackedWidget_video->setCurrentWidget(ui->page_multiVideo);
}

// For page 1 the container is the grid area, not the stacked page around it.
QWidget* CUICameraShowMainWidget::GetPageContainer(int page) {
    if (page == 0) return ui->page_oneVideo;
    if (page == 1) return ui->widget_groupmain;
    return nullptr;
}

void CUICameraShowMainWidget::SetOneVideoWidget(QWidget* view) {
    StopAllTimers();
    ClosePauseNotify();
    ClearGroup();
    // The inactivity period stays off until SetRelayWatching(true) is called for this view.
    m_bRelayWatching = false;
    if (view) {
        ui->verticalLayout_2->addWidget(view);
        view->show();
        m_cells.append(view);
    }
    ShowVideoPage(0);
}

// ---- the grid ------------------------------------------------------------------------------

void CUICameraShowMainWidget::ShowGroup(const STRU_CAMERA_GROUP& group, const std::map<int, QWidget*>& cells) {
    StopAllTimers();
    ClosePauseNotify();
    ClearGroup();
    m_bMaximized = false;
    m_bGroupPaused = false;
    m_bMainWindowHidden = false;
    m_bRelayWatching = false;

    ui->label_groupname->setText(group.name);

    int count = 0;
    int columns = 0;
    // Grid type 0 gives 4 positions in 2 columns, type 1 gives 9 in 3. Any other type gives count
    // 0, so nothing is placed and every supplied cell is hidden below.
    if (group.gridType == 0) count = 4, columns = 2;
    if (group.gridType == 1) count = 9, columns = 3;
    // Position i goes to row i / columns, column i % columns: position 5 in a 3 x 3 grid lands at
    // row 1, column 2. A missing or null entry gets an empty cell.
    for (int i = 0; i < count; ++i) {
        auto it = cells.find(i);
        if (it != cells.end() && it->second) {
            ui->gridLayout->addWidget(it->second, i / columns, i % columns, 1, 1);
            it->second->show();
            m_cells.append(it->second);
        } else {
            auto* empty = new CCameraShowGroupItemEmpty(ui->widget_groupmain);
            ui->gridLayout->addWidget(empty, i / columns, i % columns, 1, 1);
            empty->show();
            m_emptyCells.append(empty);
        }
    }
    // a cell at a position the grid does not have is kept out of sight rather than left
    // floating over the grid
    for (const auto& entry : cells)
        if (entry.second && (entry.first < 0 || entry.first >= count)) entry.second->hide();

    ShowVideoPage(1);
    ui->pushButton_showfullscreen->show();
    ui->pushButton_shownormal->hide();

    // Stops a fold in progress and shows the full bar, so each group opens with the bar unfolded
    // and the tab in state 0.
    m_pTopAnimation->stop();
    ui->widget_grouptop->setMaximumHeight(kTopBarHeight);
    m_pTopHelp->SetTabState(0);
    ui->widget_groupmain->update();
}

// The cell is only taken out of the list and the layout. It is neither hidden nor deleted, because
// the page does not own views.
void CUICameraShowMainWidget::RemoveGroupCell(int columns, int position, QWidget* cell) {
    const int index = m_cells.indexOf(cell);
    if (index >= 0) m_cells.removeAt(index);
    if (cell) ui->gridLayout->removeWidget(cell);
    // The selection moves to the first live cell without calling either cell's selection hook.
    if (cell && m_pSelected == cell) {
        m_pSelected = nullptr;
        for (const QPointer<QWidget>& c : m_cells) {
            if (c) {
                m_pSelected = c.data();
                break;
            }
        }
        ui->widget_groupmain->update();
    }
    // An empty cell fills the position only for a 2 or 3 column grid and a position inside it:
    // columns 3, position 7 gives row 2, column 1.
    if ((columns != 2 && columns != 3) || position < 0 || position >= columns * columns) return;
    auto* empty = new CCameraShowGroupItemEmpty(ui->widget_groupmain);
    ui->gridLayout->addWidget(empty, position / columns, position % columns, 1, 1);
    // While a cell is maximized the new empty cell stays hidden; MaximizeCell(off) shows it with
    // the others.
    if (m_bMaximized)
        empty->hide();
    else
        empty->show();
    m_emptyCells.append(empty);
}

// Empty cells belong to the page and are deleted. The manager's cells are only forgotten here.
void CUICameraShowMainWidget::ClearGroup() {
    for (const QPointer<QWidget>& empty : m_emptyCells) {
        if (!empty) continue;
        empty->hide();
        ui->gridLayout->removeWidget(empty);
        empty->deleteLater();
    }
    m_emptyCells.clear();
    m_cells.clear();
    m_pSelected = nullptr;
}

void CUICameraShowMainWidget::UpdateGroupCell(QObject* cell, bool focus) {
    // Reselecting the same cell does nothing, so hooks never get a repeated notice. A null cell
    // clears the selection.
    if (cell == m_pSelected) return;
    if (m_pSelected) {
        if (auto* hook = dynamic_cast<ICameraShowGroupCellSelection*>(m_pSelected.data()))
            hook->OnGroupCellSelected(false, focus);
    }
    m_pSelected = cell;
    // A cell without the hook is still selected and framed; only the notification is skipped.
    if (auto* hook = dynamic_cast<ICameraShowGroupCellSelection*>(cell)) hook->OnGroupCellSelected(true, focus);
    ui->widget_groupmain->update();
}

// On: every other cell and all empty cells are hidden, and the cell is selected with focus. A null
// cell hides everything and still counts as maximized.
void CUICameraShowMainWidget::MaximizeCell(QWidget* cell, bool on) {
    if (on) {
        for (const QPointer<QWidget>& c : m_cells)
            if (c && c != cell) c->hide();
        if (cell) {
            cell->show();
            UpdateGroupCell(cell, true);
        }
        for (const QPointer<QWidget>& e : m_emptyCells)
            if (e) e->hide();
        m_bMaximized = true;
    } else {
        for (const QPointer<QWidget>& c : m_cells)
            if (c) c->show();
        for (const QPointer<QWidget>& e : m_emptyCells)
            if (e) e->show();
        m_bMaximized = false;
    }
    ui->widget_groupmain->update();
}

// Draws on the grid area beneath its child cells. Each frame lies 1 px outside its widget, so the
// 2 px pen falls in the gaps: a cell at (10,10) sized 200 x 100 gets the rectangle (9,9) sized 202
// x 102.
void CUICameraShowMainWidget::PaintSelectionFrames() {
    QPainter painter(ui->widget_groupmain);
    QPen grid(QColor(40, 35, 29), 2, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin);
    QPen selection(QColor(253, 128, 33), 2, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin);
    auto frame = [&](QWidget* w, const QPen& pen) {
        // Widgets outside the grid area, such as the single view on the other page, get no frame.
        if (!w || w->parentWidget() != ui->widget_groupmain) return;
        painter.setPen(pen);
        painter.drawRect(QRect(w->pos() - QPoint(1, 1), w->size() + QSize(2, 2)));
    };
    for (const QPointer<QWidget>& e : m_emptyCells) frame(e.data(), grid);
    for (const QPointer<QWidget>& c : m_cells)
        if (c && c.data() != m_pSelected) frame(c.data(), grid);
    // The selection is drawn last so its colour covers neighbours' edges; while maximized it is
    // drawn in the grid colour. Only widgets can be framed.
    if (m_pSelected && m_pSelected->isWidgetType())
        frame(static_cast<QWidget*>(m_pSelected.data()), m_bMaximized ? grid : selection);
}

// ---- top bar and help tab ------------------------------------------------------------------

bool CUICameraShowMainWidget::IsCursorInGroupArea() const {
    return GlobalRect(ui->widget_multiVideoMain).contains(QCursor::pos());
}

void CUICameraShowMainWidget::HideTopHelpIfOutside() {
    if (!IsCursorInGroupArea()) m_pTopHelp->hide();
}

// The tab is only placed and shown when hidden, the video area visible and the cursor inside it; a
// visible tab is moved only by resizes and window moves.
void CUICameraShowMainWidget::PlaceTopHelp(QPoint globalCursor) {
    if (!m_pTopHelp->isHidden() || !ui->widget_multiVideoMain->isVisible()) return;
    if (!GlobalRect(ui->widget_multiVideoMain).contains(globalCursor)) return;
    PlaceTopHelpTab();
    m_pTopHelp->show();
}

void CUICameraShowMainWidget::PlaceTopHelpTab() {
    const QSize size = CCameraShowGroupTopHelp::GetTabSize();
    // Centred on the top edge: an 800 px wide grid area puts the 80 px tab at local x = 360, then
    // mapped to screen coordinates.
    const QPoint at = ui->widget_groupmain->mapToGlobal(QPoint((ui->widget_groupmain->width() - size.width()) / 2, 0));
    m_pTopHelp->setGeometry(QRect(at, size));
}

void CUICameraShowMainWidget::slot_cameraShowGroupTopHelpPressed(bool state) {
    m_pTopAnimation->stop();
    // Starting from the current height lets a reversal in mid-fold continue from where the bar is.
    // True unfolds to 64, false folds to 0.
    m_pTopAnimation->setStartValue(ui->widget_grouptop->height());
    m_pTopAnimation->setEndValue(state ? int(kTopBarHeight) : 0);
    m_pTopAnimation->start();
}

void CUICameraShowMainWidget::slot_cameraShowGroupTopAniFinished() {
    // Reads the animated property. A height between 0 and 64 leaves the tab state unchanged.
    const int height = ui->widget_grouptop->maximumHeight();
    if (height == kTopBarHeight) m_pTopHelp->SetTabState(0);
    if (height == 0) m_pTopHelp->SetTabState(1);
}

void CUICameraShowMainWidget::slot_btnClickGroupClose() {
    if (ICameraShowMgr* mgr = GetCameraShowMgr()) mgr->CloseAllCameraShow(false);
    if (auto* list = Find<IUIDeviceList>()) list->ClearSelection();
    StopAllTimers();
    ClosePauseNotify();
    // the alert list shows its alert page again here once it is part of the frame
}

void CUICameraShowMainWidget::slot_btnClickGroupShowFullScreen() { SetFullScreen(true); }

void CUICameraShowMainWidget::slot_btnClickGroupShowNormal() { SetFullScreen(false); }

// ---- the inactivity notice and the timers --------------------------------------------------

QString CUICameraShowMainWidget::CountdownText(int countdown) {
    // The remaining seconds are 60 minus the ticks counted: 0 gives "60 Seconds", 59 gives "1
    // Seconds".
    return QString("%1%2").arg(60 - countdown).arg(tr(" Seconds"));
}

// Only show modes 2 and 3 count as a group; no manager means false.
bool CUICameraShowMainWidget::IsGroupShown() const {
    ICameraShowMgr* mgr = GetCameraShowMgr();
    if (!mgr) return false;
    const int mode = mgr->GetShowMode();
    return mode == 2 || mode == 3;
}

void CUICameraShowMainWidget::ShowPauseNotify(QString countdownText) {
    // The notice is made once. Whether it becomes visible is decided only at creation; later calls
    // just update the text and position.
    if (!m_pNotice) {
        m_pNotice = new CUICameraShowNotifyPauseVideo(this);
        connect(m_pNotice, &CUICameraShowNotifyPauseVideo::signal_btnClickPause, this,
                &CUICameraShowMainWidget::slot_notifypausegroupbtnClickPause);
        connect(m_pNotice, &CUICameraShowNotifyPauseVideo::signal_btnClickContinueWatch, this,
                &CUICameraShowMainWidget::slot_notifypausegroupbtnClickContinueWatch);
        auto* mainWindow = Find<IUIMain>();
        if (mainWindow && mainWindow->IsMainWindowShown() && isVisible()) m_pNotice->show();
    }
    m_pNotice->SetCountdownText(countdownText);
    PlacePauseNotice();
}

// The notice's existence is the state tested here, whether or not it is visible.
bool CUICameraShowMainWidget::IsPauseNotifyShown() { return m_pNotice != nullptr; }

void CUICameraShowMainWidget::ClosePauseNotify() {
    if (!m_pNotice) return;
    // The pointer is cleared before CloseDlg runs, so anything reached during the close finds no
    // notice to close again.
    CUICameraShowNotifyPauseVideo* notice = m_pNotice;
    m_pNotice = nullptr;
    notice->CloseDlg();
}

void CUICameraShowMainWidget::PlacePauseNotice() {
    if (!m_pNotice) return;
    const QSize size = m_pNotice->GetTipSize();
    const QPoint at = ui->widget_groupmain->mapToGlobal(QPoint((ui->widget_groupmain->width() - size.width()) / 2, 0));
    m_pNotice->setGeometry(QRect(at, size));
}

void CUICameraShowMainWidget::slot_notifypausegroupbtnClickPause() {
    StopAllTimers();
    ClosePauseNotify();
    if (ICameraShowMgr* mgr = GetCameraShowMgr()) mgr->PauseAllCameraShow();
}

void CUICameraShowMainWidget::slot_notifypausegroupbtnClickContinueWatch() {
    StopAllTimers();
    ClosePauseNotify();
    ArmInactivityTimer();  // a new idle period begins
}

// A zero id is never killed, and the id becomes zero in any case, so zero means "not running" for
// every timer field and getter.
void CUICameraShowMainWidget::StopTimer(int* id) {
    if (*id) killTimer(*id);
    *id = 0;
}

void CUICameraShowMainWidget::StopCountdown() {
    StopTimer(&m_nCountdownTimer);
    // Resets the tick count so the next countdown starts from 60 seconds.
    m_nCountdown = 0;
}

void CUICameraShowMainWidget::StopAllTimers() {
    StopCountdown();
    StopTimer(&m_nInactivityTimer);
    StopTimer(&m_nPauseAllTimer);
}

void CUICameraShowMainWidget::RearmPauseAllTimer() {
    StopTimer(&m_nPauseAllTimer);
    // Runs only while the main window is hidden and the group is paused; every 60 s it pauses the
    // group's shows again.
    if (m_bMainWindowHidden && m_bGroupPaused) m_nPauseAllTimer = startTimer(kPauseAllPeriodMs);
}

// The idle period runs while relay video plays in the grid and no notice is up.
void CUICameraShowMainWidget::ArmInactivityTimer() {
    StopTimer(&m_nInactivityTimer);
    // 1800000 ms is 30 minutes.
    if (m_bRelayWatching && !m_pNotice) m_nInactivityTimer = startTimer(kInactivityPeriodMs);
}

void CUICameraShowMainWidget::SetMainWindowHidden(bool hidden) {
    m_bMainWindowHidden = hidden;
    // Showing the window only ends the pause-all timer; the idle period is untouched.
    if (hidden)
        RearmPauseAllTimer();
    else
        StopTimer(&m_nPauseAllTimer);
}

void CUICameraShowMainWidget::SetGroupPaused(bool on) {
    m_bGroupPaused = on;
    // Any change of paused state ends the idle period and countdown. Resuming does not rearm the
    // idle period; the next activity or SetRelayWatching(true) does.
    StopCountdown();
    StopTimer(&m_nInactivityTimer);
    if (on) {
        RearmPauseAllTimer();
    } else {
        ClosePauseNotify();
        StopTimer(&m_nPauseAllTimer);
    }
}

void CUICameraShowMainWidget::SetRelayWatching(bool watching) {
    // A timer that is already running is not restarted, so repeated true calls do not stretch the
    // idle period.
    m_bRelayWatching = watching;
    if (!watching)
        StopTimer(&m_nInactivityTimer);
    else if (!m_nInactivityTimer)
        ArmInactivityTimer();
}

void CUICameraShowMainWidget::NotifyUserActivity(bool fromMouse) {
    if (m_nInactivityTimer) {
        StopTimer(&m_nInactivityTimer);
        StopCountdown();
    }
    // The notice is placed in screen coordinates, hence the comparison with the global cursor
    // position.
    if (m_pNotice) {
        if (fromMouse && m_pNotice->geometry().contains(QCursor::pos())) return;  // the notice's own buttons
        StopTimer(&m_nInactivityTimer);
        StopCountdown();
        ClosePauseNotify();
    }
    // Each activity starts a fresh 30-minute period, provided relay video plays and no notice is
    // up.
    ArmInactivityTimer();
}

void CUICameraShowMainWidget::OnPauseAllTimer() {
    ICameraShowMgr* mgr = GetCameraShowMgr();
    if (mgr && IsGroupShown()) mgr->PauseAllCameraShow();
}

void CUICameraShowMainWidget::OnInactivityTimer() {
    // Qt timers repeat, so it is stopped at once. If the checks below fail, the period simply ends
    // until the next activity rearms it.
    StopTimer(&m_nInactivityTimer);
    auto* mainWindow = Find<IUIMain>();
    if (!mainWindow || mainWindow->GetCurrentPage() != 1 || !IsGroupShown() || IsPauseNotifyShown()) return;
    StopCountdown();
    // Ticks every second, counted by OnCountdownTimer.
    m_nCountdownTimer = startTimer(kCountdownPeriodMs);
    ShowPauseNotify(CountdownText(0));
}

void CUICameraShowMainWidget::OnCountdownTimer() {
    ++m_nCountdown;
    // Tick 59 gives 59000 < 59993 and shows "1 Seconds"; tick 60 gives 60000 and pauses the shows.
    // The countdown keeps ticking until StopCountdown, from SetGroupPaused or StopAllTimers, ends
    // it.
    if (m_nCountdown * 1000 < 59993) {
        ShowPauseNotify(CountdownText(m_nCountdown));
    } else if (IsGroupShown()) {
        if (ICameraShowMgr* mgr = GetCameraShowMgr()) mgr->PauseAllCameraShow();
    }
}

void CUICameraShowMainWidget::timerEvent(QTimerEvent* event) {
    const int id = event->timerId();
    // Stopped timer fields hold 0, so a zero id must not be matched against them. Ids that are not
    // ours go to the base class.
    if (id == 0) return;
    if (id == m_nPauseAllTimer)
        OnPauseAllTimer();
    else if (id == m_nInactivityTimer)
        OnInactivityTimer();
    else if (id == m_nCountdownTimer)
        OnCountdownTimer();
    else
        CWidgetBottomRightTransparent::timerEvent(event);
}

// ---- events --------------------------------------------------------------------------------

void CUICameraShowMainWidget::OnMainWindowMoved() {
    // The notice and the tab are placed in screen coordinates, so they must follow the window.
    PlacePauseNotice();
    if (m_pTopHelp->isVisible()) PlaceTopHelpTab();
    if (ICameraShowMgr* mgr = GetCameraShowMgr()) mgr->MovePopupWidgets();
}

bool CUICameraShowMainWidget::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ui->widget_groupmain) {
        if (event->type() == QEvent::Paint) {
            // the style-sheet background first, then the frames in the gaps between the cells
            {
                // The filter consumes the paint event, so the style-sheet background is drawn
                // here. The painter is scoped so it ends before PaintSelectionFrames opens its own
                // painter on the same widget.
                QStyleOption option;
                option.initFrom(ui->widget_groupmain);
                QPainter painter(ui->widget_groupmain);
                ui->widget_groupmain->style()->drawPrimitive(QStyle::PE_Widget, &option, &painter,
                                                             ui->widget_groupmain);
            }
            PaintSelectionFrames();
            return true;
        }
        // The notice and the tab are centred on the grid area's width.
        if (event->type() == QEvent::Resize) {
            PlacePauseNotice();
            if (m_pTopHelp->isVisible()) PlaceTopHelpTab();
        }
    } else if (watched == ui->widget_multiVideoMain) {
        // Leave is acted on only when the cursor is really outside the area's screen rectangle.
        if (event->type() == QEvent::Leave && !IsCursorInGroupArea()) m_pTopHelp->hide();
        if (event->type() == QEvent::Hide) m_pTopHelp->hide();
    }
    return CWidgetBottomRightTransparent::eventFilter(watched, event);
}

void CUICameraShowMainWidget::closeEvent(QCloseEvent* event) {
    // Closing while full screen only returns to normal size; the event is ignored so the page
    // stays.
    if (IsFullScreen()) {
        SetFullScreen(false);
        event->ignore();
        return;
    }
    CWidgetBottomRightTransparent::closeEvent(event);
}

void CUICameraShowMainWidget::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) {
        ui->retranslateUi(this);
        // The group name is set again only by the next ShowGroup.
        ui->label_groupname->clear();
    }
    CWidgetBottomRightTransparent::changeEvent(event);
}
