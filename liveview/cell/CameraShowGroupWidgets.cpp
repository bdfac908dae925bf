/*
 * Holds the grid cell's helper widgets: the hover toolbar, the empty-cell placeholder and the top
 * help tab. The toolbar is a frameless tool dialog over its cell. It reads and acts on the cell's
 * entry through a pointer, sending play, pause, listen and full-view requests to the cell's logic
 * and the grid manager. PTZ runs while the toggle is checked: one direction key at a time is held,
 * the command is resent on a repeat timer, and a stop goes out on release, on untoggle or on
 * StopPTZ. The help tab hides itself once the cursor rests for a whole timer interval.
 */
#include "liveview/cell/CameraShowGroupWidgets.h"
#include "ui_CameraShowGroupItemBottomPanel.h"
#include "ui_CameraShowGroupItemEmpty.h"
#include "ui_CameraShowGroupTopHelp.h"

#include "app/common/LogicTimers.h"
#include "camera/showlogic/ShowLogicShared.h"
#include "camera/showmgr/CameraShowBackend.h"
#include "camera/showmgr/CameraShowMgr.h"
#include "camera/showmgr/CameraShowRecords.h"
#include "camera/showmgr/ILogicCameraShowGroupItem.h"
#include "liveview/LiveViewResources.h"
#include "liveview/cell/GroupCellShowMgr.h"
#include "shell/chrome/FramelessChrome.h"
#include "shell/interface/IUIVQCameraVideoShowMain.h"
#include "shell/interface/IUIVQVideoShowGroupItem.h"
#include "shell/interface/IVQInterface.h"

#include <QCoreApplication>
#include <QCursor>
#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStyleOption>
#include <QTimerEvent>

static void RegisterGroupCellResources() { Q_INIT_RESOURCE(cell); }

void InitGroupCellResources() {
    // The cell's own resources and the liveview resources are registered together, once per
    // process.
    static const bool registered = (RegisterGroupCellResources(), InitLiveViewResources(), true);
    (void)registered;
}

namespace {

const char* const kTopHelpImage = ":/VQClient/Resources/MultiVideoShow/MultiVideoShow_Group_TopHelpBtn_bk.png";

}  // namespace

// ---- toolbar

CCameraShowGroupItemBottomPanel::CCameraShowGroupItemBottomPanel(STRU_CAMERASHOW_ITEM* item, QWidget* cell)
    : QDialog(cell, Qt::FramelessWindowHint | Qt::Tool), m_pItem(item), ui(new Ui::CCameraShowGroupItemBottomPanel()) {
    InitGroupCellResources();
    ui->setupUi(this);
    // The toolbar is a frameless tool window parented to its cell, so it keeps screen coordinates
    // and is deleted with the cell.
    setAttribute(Qt::WA_TranslucentBackground);
    // A press anywhere on the toolbar selects its cell and still reaches the button.
    installEventFilter(this);
    // Only children present after setupUi are filtered; widgets added later would not select the
    // cell on press.
    for (QWidget* child : findChildren<QWidget*>()) child->installEventFilter(this);
    connect(ui->pushButton_mute, SIGNAL(clicked()), this, SLOT(slot_btnClickMute()));
    connect(ui->pushButton_stopListen, SIGNAL(clicked()), this, SLOT(slot_btnClickStopListen()));
    connect(ui->pushButton_videoPlay, SIGNAL(clicked()), this, SLOT(slot_btnClickVideoPlay()));
    connect(ui->pushButton_videoPause, SIGNAL(clicked()), this, SLOT(slot_btnClickVideoPause()));
    connect(ui->pushButton_ShowFullScreen, SIGNAL(clicked()), this, SLOT(slot_btnClickShowFullScreen()));
    connect(ui->pushButton_ShowNormal, SIGNAL(clicked()), this, SLOT(slot_btnClickShowNormal()));
    connect(ui->pushButton_PTZDirection, SIGNAL(toggled(bool)), this, SLOT(slot_btnTogglePTZDirection(bool)));
    // Each button pair shows one member at a time. The initial visible set is mute, pause and full
    // screen.
    ui->pushButton_stopListen->hide();
    ui->pushButton_videoPlay->hide();
    ui->pushButton_ShowNormal->hide();
}

CCameraShowGroupItemBottomPanel::~CCameraShowGroupItemBottomPanel() {
    // The destructor stops the repeat timer so that it cannot fire into a deleted panel.
    StopLogicTimer(GetLogicTimerSource(), this, m_nRepeatTimerId);
}

// Without an entry the id is empty, and empty ids are skipped by the press selection.
QString CCameraShowGroupItemBottomPanel::DeviceId() const { return m_pItem ? m_pItem->DeviceId() : QString(); }

void CCameraShowGroupItemBottomPanel::ShowPTZButton(bool show) {
    ui->pushButton_PTZDirection->setVisible(show);
    ui->label_line->setVisible(show);
}

void CCameraShowGroupItemBottomPanel::SetPlayState(bool playing) {
    ui->pushButton_videoPlay->setVisible(!playing);
    ui->pushButton_videoPause->setVisible(playing);
}

void CCameraShowGroupItemBottomPanel::SetListenState(bool listening) {
    ui->pushButton_mute->setVisible(!listening);
    ui->pushButton_stopListen->setVisible(listening);
}

void CCameraShowGroupItemBottomPanel::SetControlsEnabled(bool on) {
    SetAudioButtonsEnabled(on);
    // The PTZ toggle is enabled only when controls are on and m_bPTZModel is set.
    ui->pushButton_PTZDirection->setEnabled(on && m_bPTZModel);
}

void CCameraShowGroupItemBottomPanel::SetPlayButtonsEnabled(bool on) {
    ui->pushButton_videoPlay->setEnabled(on);
    ui->pushButton_videoPause->setEnabled(on);
}

void CCameraShowGroupItemBottomPanel::SetAudioButtonsEnabled(bool on) {
    ui->pushButton_mute->setEnabled(on);
    ui->pushButton_stopListen->setEnabled(on);
}

void CCameraShowGroupItemBottomPanel::SetFullScreenState(bool maximised) {
    ui->pushButton_ShowFullScreen->setVisible(!maximised);
    ui->pushButton_ShowNormal->setVisible(maximised);
}

void CCameraShowGroupItemBottomPanel::OnDirectionKey(bool pressed, int direction) {
    if (!m_bPTZModel || !ui->pushButton_PTZDirection->isChecked()) return;
    // While one direction is held, presses and releases of any other are ignored. For example,
    // with 2 held, pressing 3 does nothing and releasing 2 stops.
    if (m_nDirection != 0 && m_nDirection != direction) return;  // one direction at a time
    if (direction < 1 || direction > 4) return;
    const QString deviceId = DeviceId();
    if (pressed) {
        // Repeated presses of the held key, such as key auto-repeat, send nothing new.
        if (m_nDirection != 0) return;  // already held
        m_nDirection = direction;
        GetCameraShowBackend()->ctrlPTZDirection(deviceId, direction);
        // One repeat timer serves the whole hold; it is only started if none is running.
        if (m_nRepeatTimerId == 0) m_nRepeatTimerId = GetLogicTimerSource()->StartTimer(this, kRepeatMs);
    } else if (m_nDirection == direction) {
        GetCameraShowBackend()->stopCtrlPTZDirection(deviceId);
        StopLogicTimer(GetLogicTimerSource(), this, m_nRepeatTimerId);
        m_nDirection = 0;
    }
}

bool CCameraShowGroupItemBottomPanel::IsPTZMoving() const {
    // Movement counts only while the PTZ model flag is set, the toggle is checked and a direction
    // is held.
    return m_bPTZModel && ui->pushButton_PTZDirection->isChecked() && m_nDirection != 0;
}

void CCameraShowGroupItemBottomPanel::ReleasePTZButton() {
    // Unchecking emits toggled(false), and its slot calls StopPTZ.
    if (m_bPTZModel && ui->pushButton_PTZDirection->isChecked()) ui->pushButton_PTZDirection->setChecked(false);
}

void CCameraShowGroupItemBottomPanel::StopPTZ() {
    // With no direction held, no stop is sent to the backend.
    if (m_nDirection == 0) return;
    m_nDirection = 0;
    StopLogicTimer(GetLogicTimerSource(), this, m_nRepeatTimerId);
    GetCameraShowBackend()->stopCtrlPTZDirection(DeviceId());
}

void CCameraShowGroupItemBottomPanel::timerEvent(QTimerEvent* event) {
    if (event->timerId() == m_nRepeatTimerId && m_nRepeatTimerId != 0) {
        // On each tick the held direction is resent to the backend. Other timers go to QDialog.
        if (m_nDirection != 0) GetCameraShowBackend()->ctrlPTZDirection(DeviceId(), m_nDirection);
        return;
    }
    QDialog::timerEvent(event);
}

void CCameraShowGroupItemBottomPanel::ShowPanelDeferred(QWidget* toolbar) {
    if (!toolbar) return;
    // The widget is shown fully transparent first. A null widget is ignored.
    toolbar->setWindowOpacity(0);
    toolbar->show();
    // The opaque step is queued, so it runs only after the events already pending are handled. The
    // call is by name, so slot_MakeOpaque must stay invokable.
    if (auto* panel = qobject_cast<CCameraShowGroupItemBottomPanel*>(toolbar))
        QMetaObject::invokeMethod(panel, "slot_MakeOpaque", Qt::QueuedConnection);
    else
        toolbar->setWindowOpacity(1);
}

void CCameraShowGroupItemBottomPanel::slot_MakeOpaque() { setWindowOpacity(1); }

bool CCameraShowGroupItemBottomPanel::eventFilter(QObject* watched, QEvent* event) {
    // A left press on the panel or any filtered child selects the cell. The filter returns the
    // base result, so the press still reaches the button.
    if (event->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        const QString deviceId = DeviceId();
        if (!deviceId.isEmpty()) GroupCellShowMgr()->SetCurSelectGroupItem(deviceId, true);
    }
    return QDialog::eventFilter(watched, event);
}

void CCameraShowGroupItemBottomPanel::leaveEvent(QEvent* event) {
    // The panel only reports the leave. The cell decides whether to hide it, based on where the
    // cursor went.
    emit signal_mouseLeaveMe();
    QDialog::leaveEvent(event);
}

void CCameraShowGroupItemBottomPanel::slot_btnClickMute() {
    // The mute button asks the logic to start listening. Without an entry or logic, the buttons do
    // nothing.
    if (m_pItem && m_pItem->pLogicGroupItem) m_pItem->pLogicGroupItem->SetListen(true);
}

void CCameraShowGroupItemBottomPanel::slot_btnClickStopListen() {
    if (m_pItem && m_pItem->pLogicGroupItem) m_pItem->pLogicGroupItem->SetListen(false);
}

void CCameraShowGroupItemBottomPanel::slot_btnClickVideoPlay() {
    if (m_pItem && m_pItem->pLogicGroupItem) m_pItem->pLogicGroupItem->Restart();
}

void CCameraShowGroupItemBottomPanel::slot_btnClickVideoPause() {
    if (m_pItem && m_pItem->pLogicGroupItem) m_pItem->pLogicGroupItem->Pause();
}

void CCameraShowGroupItemBottomPanel::slot_btnClickShowFullScreen() {
    GroupCellShowMgr()->ShowGroupItemFull(DeviceId(), true);
}

void CCameraShowGroupItemBottomPanel::slot_btnClickShowNormal() {
    GroupCellShowMgr()->ShowGroupItemFull(DeviceId(), false);
}

void CCameraShowGroupItemBottomPanel::slot_btnTogglePTZDirection(bool checked) {
    if (checked) {
        // Checking the toggle shows a 3-second tip through the cell's interface. Unchecking stops
        // any held direction.
        if (m_pItem && m_pItem->pShowGroupItem)
            m_pItem->pShowGroupItem->ShowCommonTip(
                QCoreApplication::translate("CCameraShowGroupItemBottomPanel", "Please use the keyboard to control"),
                3000);
    } else {
        StopPTZ();
    }
}

// ---- empty cell

CCameraShowGroupItemEmpty::CCameraShowGroupItemEmpty(QWidget* parent)
    : QWidget(parent), ui(new Ui::CCameraShowGroupItemEmpty) {
    InitGroupCellResources();
    ui->setupUi(this);
}

CCameraShowGroupItemEmpty::~CCameraShowGroupItemEmpty() = default;

void CCameraShowGroupItemEmpty::paintEvent(QPaintEvent* event) {
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    // A plain QWidget subclass draws no style-sheet background unless it paints PE_Widget itself,
    // so the form's background depends on this.
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
    QWidget::paintEvent(event);
}

// ---- help tab

CCameraShowGroupTopHelp::CCameraShowGroupTopHelp(QWidget* page)
    : QWidget(page, Qt::FramelessWindowHint | Qt::Tool), ui(new Ui::CCameraShowGroupTopHelp) {
    InitGroupCellResources();
    setAttribute(Qt::WA_TranslucentBackground);
    ui->setupUi(this);
    widget_main = ui->widget_main;
    // The tab starts in state 0.
    SetTabState(0);
}

CCameraShowGroupTopHelp::~CCameraShowGroupTopHelp() { StopLogicTimer(GetLogicTimerSource(), this, m_nRestTimerId); }

void CCameraShowGroupTopHelp::SetTabState(int state) {
    m_nTabState = state;
    // State 1 slices the image with 10 pixels at the bottom; any other state slices 10 at the top.
    widget_main->setStyleSheet(QStringLiteral("border-image: url(%1) %2;")
                                   .arg(QLatin1String(kTopHelpImage))
                                   .arg(state == 1 ? QStringLiteral("0 0 10 0") : QStringLiteral("10 0 0 0")));
}

void CCameraShowGroupTopHelp::showEvent(QShowEvent* event) {
    m_lastCursor = QCursor::pos();
    // Each show records the cursor and restarts the rest timer from zero.
    RestartLogicTimer(GetLogicTimerSource(), this, m_nRestTimerId, kRestMs);
    QWidget::showEvent(event);
}

void CCameraShowGroupTopHelp::hideEvent(QHideEvent* event) {
    StopLogicTimer(GetLogicTimerSource(), this, m_nRestTimerId);
    QWidget::hideEvent(event);
}

void CCameraShowGroupTopHelp::timerEvent(QTimerEvent* event) {
    if (event->timerId() == m_nRestTimerId && m_nRestTimerId != 0) {
        const QPoint cursor = QCursor::pos();
        // The tab hides if the cursor sits where it was at the previous check. Otherwise the new
        // position becomes the reference, so the tab goes only after one full interval without
        // movement.
        if (cursor == m_lastCursor)
            hide();
        else
            m_lastCursor = cursor;
        return;
    }
    QWidget::timerEvent(event);
}

void CCameraShowGroupTopHelp::mousePressEvent(QMouseEvent* event) {
    // The signal carries whether the tab state is nonzero.
    emit signal_mousePressMe(m_nTabState != 0);
    QWidget::mousePressEvent(event);
}

void CCameraShowGroupTopHelp::leaveEvent(QEvent* event) {
    // Leaving the tab lets the main view hide it if the cursor is outside.
    if (auto* main = QueryInterface<IUIVQCameraVideoShowMain>(GetInterfaceMgr())) main->HideTopHelpIfOutside();
    QWidget::leaveEvent(event);
}
