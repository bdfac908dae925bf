/*
 * The alert list page runs a two-step load. Refresh clears the rows, starts the loading dots and
 * asks the alert logic to update the day. OnUpdateOneDayResult then queries the list with the
 * filter's ids, kinds and day, and OnGetAllAlertMsgResult fills the model and selects the alert
 * the player already shows. Results are taken only while the loading timer runs, the page is
 * visible and a user is logged in. The filter popup starts from a copy of m_filter, and its
 * signal_closeMe writes the choice back and refreshes. Interfaces are looked up at each use, and
 * every caller checks for null.
 */
#include "alertmsg/page/UIMainFrameAlertMsgList.h"
#include "ui_UIMainFrameAlertMsgList.h"

#include "alertmsg/page/AlertMsgListResources.h"
#include "alertmsg/page/AlertMsgListView.h"
#include "alertmsg/page/UIAlertMsgListFilterSet.h"
#include "camera/showmgr/ICameraShowMgr.h"
#include "logdll/VQLog.h"
#include "services/analytics/VQClientDAMgr.h"
#include "services/session/VQUserInfoMgr.h"
#include "services/stores/CameraGroupMgr.h"
#include "shell/common/WidgetHelpers.h"
#include "shell/interface/ILogicAlertMsg.h"
#include "shell/interface/IUIDeviceList.h"
#include "shell/interface/IUIVQVideoShowAlertMsg.h"
#include "shell/interface/IUIVQVideoShowMain.h"
#include "shell/interface/IVQInterface.h"

#include <QDateTime>
#include <QEvent>
#include <QPainter>
#include <QPixmap>
#include <QStyleOption>
#include <QTimerEvent>


namespace {

template <class I>
I* Find() {
    return QueryInterface<I>(GetInterfaceMgr());
}

const std::wstring kLog = L"alertmsgui.log";
// A nonzero timer id also means the page is waiting for the alert logic, which IsWaiting and
// IsWaitingForResult read.
const int kLoadingInterval = 300;  // ms per step of the loading dots

// Style sheet for one dot; SetDotsPhase passes pictures 1 to 3.
QString DotPicture(int picture) {
    return QStringLiteral("border-image: url(:/loadingstate_dot_imgs/Resources/loadingstate_dot_imgs/%1.png);")
        .arg(picture);
}

// Month then day without padding: 3 May gives "5-3".
QString DayText(const QDate& day) { return QStringLiteral("%1-%2").arg(day.month()).arg(day.day()); }

}  // namespace

CUIMainFrameAlertMsgList::CUIMainFrameAlertMsgList(QWidget* parent)
    : QWidget(parent), ui(new Ui::CUIMainFrameAlertMsgList()) {
    InitAlertMsgListResources();
    ui->setupUi(this);
    ui->horizontalLayout_filter->setAlignment(ui->pushButton_alertMsgListFilter, Qt::AlignHCenter);
    connect(ui->listView_alertmsg, &CAlertMsgListView::signal_currentRowChanged, this,
            &CUIMainFrameAlertMsgList::slot_listViewItemSlected);
    connect(ui->pushButton_refresh, &QPushButton::clicked, this, &CUIMainFrameAlertMsgList::slot_btnClickRefresh);
    connect(ui->pushButton_alertMsgListFilter, &QPushButton::clicked, this,
            &CUIMainFrameAlertMsgList::slot_btnClickAlertMsgFilter);
    connect(ui->stackedWidget, &QStackedWidget::currentChanged, this,
            &CUIMainFrameAlertMsgList::slot_stackedWidgetCurrentChanged);
    // kind lists travel through queued connections
    qRegisterMetaType<QList<int>>("QList<int>");
    // The alert record type is registered under its own name for the same queued use.
    qRegisterMetaType<STRU_VQLOGIC_ALERTMSG_INFO_UI>("STRU_VQLOGIC_ALERTMSG_INFO_UI");
}

CUIMainFrameAlertMsgList::~CUIMainFrameAlertMsgList() {
    // A timer id of 0 means no timer, so only a running one is killed.
    if (m_iLoadingTimer) killTimer(m_iLoadingTimer);
    // the popup is a child of the page and goes with it
}

void CUIMainFrameAlertMsgList::InitListModel() {
    // Later calls keep the first model, so the view's model and delegate are set once.
    if (m_pListModel) return;
    m_pListModel = new CAlertMsgListViewModel(this);
    ui->listView_alertmsg->setModel(m_pListModel);
    ui->listView_alertmsg->setItemDelegate(new CAlertMsgListViewDelegate(this));
}

CAlertMsgListView* CUIMainFrameAlertMsgList::ListView() const { return ui->listView_alertmsg; }

CUIAlertMsgListFilterSet* CUIMainFrameAlertMsgList::FilterPopup() const { return m_pFilterSet.data(); }

// ---------------------------------------------------------------------------------------------
// Filter and refresh

void CUIMainFrameAlertMsgList::ShowAlertMsgPage() {
    // With no devices the no-device page shows, and the page neither resets the filter nor sends a
    // query; the stack's change hides the filter button and the day.
    if (CVQUserInfoMgr::GetInstance()->GetDeviceMap()->empty()) {
        ui->stackedWidget->setCurrentIndex(PageNoDevice);
        return;
    }
    ui->stackedWidget->setCurrentIndex(PageList);
    ResetFilter();
    Refresh();
}

// The current item of the device list picks the origin. Nothing picked gives a filter over every
// permitted camera, a group gives its cameras, and a camera gives itself. Kinds go back to every
// kind and the day to today.
void CUIMainFrameAlertMsgList::ResetFilter() {
    m_bOriginIsGroup = false;
    m_strOriginId.clear();
    if (auto* devices = Find<IUIDeviceList>()) {
        bool isGroup = false;
        QString id;
        if (devices->GetCurrentDevice(&isGroup, &id)) {
            m_bOriginIsGroup = isGroup;
            m_strOriginId = id;
        }
    }

    m_filter.ownDeviceIds.clear();
    m_filter.partnerDeviceIds.clear();
    m_filter.alertTypes = {0};
    m_filter.alertDate = QDateTime::currentDateTime().date();
    CVQUserInfoMgr* session = CVQUserInfoMgr::GetInstance();
    if (m_strOriginId.isEmpty()) {
        m_filter.isAll = true;
        session->GetAlertDeviceUids(&m_filter.ownDeviceIds, &m_filter.partnerDeviceIds);
    } else {
        m_filter.isAll = false;
        QStringList cameras;
        if (m_bOriginIsGroup) {
            // The group id is kept as text; QString::toInt yields 0 for text that is not a number.
            const STRU_CAMERA_GROUP group = CCameraGroupMgr::GetInstance()->GetGroup(m_strOriginId.toInt());
            for (const auto& cell : group.cameras) cameras << cell.second;
        } else {
            cameras << m_strOriginId;
        }
        for (const QString& id : cameras) {
            STRU_DEVICE_INFO device;
            // Cameras unknown to the session or without alert permission are skipped, so a group
            // can leave both lists empty. Kind 0 goes to the own list and any other kind to the
            // partner list.
            if (!session->GetDeviceInfo(id, &device) || !device.IsAlertPermitted()) continue;
            (device.kind == 0 ? m_filter.ownDeviceIds : m_filter.partnerDeviceIds) << device.uid;
        }
    }
    ui->pushButton_alertMsgListFilter->setText(tr("Search Activities"));
    ShowDay();
}

void CUIMainFrameAlertMsgList::ShowDay() { ui->label_alertMsgDay->setText(DayText(m_filter.alertDate)); }

void CUIMainFrameAlertMsgList::slot_btnClickRefresh() { Refresh(); }

// Any running timer is replaced, so only one timer id is live at a time.
void CUIMainFrameAlertMsgList::Refresh() {
    if (m_pListModel) m_pListModel->ClearAlertMsgList();
    if (m_iLoadingTimer) killTimer(m_iLoadingTimer);
    m_iLoadingTimer = startTimer(kLoadingInterval);
    ui->label_loadResult->hide();
    for (QWidget* dot : {ui->widget_load1, ui->widget_load2, ui->widget_load3}) dot->show();
    ui->stackedWidget->setCurrentIndex(PageLoading);

    auto* logic = Find<ILogicAlertMsg>();
    // While the logic is already updating, no new request is sent; the page still waits, and the
    // running update's result arrives through OnUpdateOneDayResult.
    if (logic && !logic->IsUpdating()) {
        int own = 0, partner = 0;
        CVQUserInfoMgr::GetInstance()->CountDevicesByKind(&own, &partner);
        // The update uses the counts of cameras by kind, not the filter's ids; the filter applies
        // only in the list query that follows.
        logic->UpdateAlertMsgTotal(own, partner, m_filter.alertDate);
    }
    // Both buttons come back only on a failed update or when the list arrives.
    ui->pushButton_refresh->setEnabled(false);
    ui->pushButton_alertMsgListFilter->setEnabled(false);
}

void CUIMainFrameAlertMsgList::StopLoading() {
    if (m_iLoadingTimer) killTimer(m_iLoadingTimer);
    // Resetting to 0 makes IsWaiting and IsWaitingForResult report no wait, so later results are
    // dropped.
    m_iLoadingTimer = 0;
}

bool CUIMainFrameAlertMsgList::IsWaitingForResult() const {
    return CVQUserInfoMgr::GetInstance()->GetLoginType() != CVQUserInfoMgr::LoginNone && isVisible() &&
           m_iLoadingTimer != 0;
}

void CUIMainFrameAlertMsgList::FilterDeviceIds(QStringList* own, QStringList* partner) const {
    // Reading the session at each query brings in cameras added after the filter was set.
    if (m_filter.isAll) {
        CVQUserInfoMgr::GetInstance()->GetAlertDeviceUids(own, partner);
    } else {
        *own = m_filter.ownDeviceIds;
        *partner = m_filter.partnerDeviceIds;
    }
}

// ---------------------------------------------------------------------------------------------
// Results of the alert logic

void CUIMainFrameAlertMsgList::OnUpdateOneDayResult(bool failed, QDate day) {
    if (!IsWaitingForResult()) return;
    auto* logic = Find<ILogicAlertMsg>();
    if (!logic) return;
    // Refreshing for 3 May and then choosing 4 May while the logic is busy means the 3 May result
    // arrives here. The update is asked again for 4 May, and the list query waits for that answer.
    if (day != m_filter.alertDate) {
        // the day was changed while the logic worked on the old one
        int own = 0, partner = 0;
        CVQUserInfoMgr::GetInstance()->CountDevicesByKind(&own, &partner);
        logic->UpdateAlertMsgTotal(own, partner, m_filter.alertDate);
        return;
    }
    // On failure the buttons come back, the result label replaces the dots and the timer stops;
    // the stack stays on the loading page set by Refresh.
    if (failed) {
        ui->pushButton_refresh->setEnabled(true);
        ui->pushButton_alertMsgListFilter->setEnabled(true);
        ui->label_loadResult->show();
        for (QWidget* dot : {ui->widget_load1, ui->widget_load2, ui->widget_load3}) dot->hide();
        StopLoading();
        return;
    }
    QStringList own, partner;
    FilterDeviceIds(&own, &partner);
    // The second step; its answer comes to OnGetAllAlertMsgResult.
    logic->QueryAlertMsgList(own, partner, m_filter.alertTypes, m_filter.alertDate);
}

void CUIMainFrameAlertMsgList::OnGetAllAlertMsgResult(typeAlertMsgInfo alerts) {
    if (!IsWaitingForResult()) return;
    VQ_LOG(kLog, 0, "CUIMainFrameAlertMsgList::OnGetAllAlertMsgResult", "%s",
           qPrintable(QDateTime::currentDateTime().toString(QStringLiteral("hh:mm:ss.zzz"))));
    ui->pushButton_refresh->setEnabled(true);
    ui->pushButton_alertMsgListFilter->setEnabled(true);
    StopLoading();
    // Refresh already cleared the model, so an empty day shows the empty page with no stale rows.
    if (alerts.isEmpty()) {
        ui->stackedWidget->setCurrentIndex(PageEmpty);
        return;
    }
    if (!m_pListModel) return;
    m_pListModel->SetAlertMsgList(alerts);
    ui->stackedWidget->setCurrentIndex(PageList);
    // Scrolls to the top row.
    ui->listView_alertmsg->scrollTo(m_pListModel->IndexAt(0));
    auto* player = Find<IUIVQVideoShowAlertMsg>();
    if (!player) return;
    // The player tells alerts of two kinds in the same second apart; so does this choice.
    const STRU_ALERTMSG_INFO shown = player->GetCurrentAlertMsg();
    // A linear search for the row matching the player's alert by camera, time and kind; the first
    // match becomes current.
    for (int row = 0; row < m_pListModel->rowCount(); ++row) {
        STRU_ALERTMSG_INFO alert;
        m_pListModel->GetAlertMsgAt(row, nullptr, nullptr, &alert);
        if (alert.deviceId == shown.deviceId && alert.time == shown.time && alert.type == shown.type) {
            ui->listView_alertmsg->setCurrentIndex(m_pListModel->IndexAt(row));
            return;
        }
    }
}

void CUIMainFrameAlertMsgList::OnGetAllAlertMsgDateResult(QList<QDate> days) {
    // Dates reach only an open popup; the QPointer is null once the popup is gone, and the dates
    // are then dropped.
    if (m_pFilterSet) m_pFilterSet->SetAlertMsgDates(days);
}

// ---------------------------------------------------------------------------------------------
// Selection

void CUIMainFrameAlertMsgList::slot_listViewItemSlected(const QModelIndex& index) {
    if (index.isValid()) {
        ICameraShowMgr* views = GetCameraShowMgr();
        // If the camera shows cannot be closed, the selection is cleared and nothing opens.
        if (views && !views->CanCloseCameraShow()) {
            ui->listView_alertmsg->setCurrentIndex(QModelIndex());
            return;
        }
    }
    const int row = index.isValid() ? index.row() : -1;
    if (row < 0 || !m_pListModel) return;

    QString name;
    QImage image;
    STRU_ALERTMSG_INFO alert;
    if (!m_pListModel->GetAlertMsgAt(row, &name, &image, &alert)) return;
    // The analytics key joins camera id and time with no separator: "cam1" and 1700 give
    // "cam11700".
    CVQClientDAMgr::GetInstance()->AddAlertMsgWatched(GetAlertTypeKey(alert),
                                                      QStringLiteral("%1%2").arg(alert.deviceId).arg(alert.time));
    // The logic is told only when MarkAlertMsgWatched returns true.
    if (m_pListModel->MarkAlertMsgWatched(row)) {
        if (auto* logic = Find<ILogicAlertMsg>()) logic->SetAlertMsgWatched(alert.deviceId, alert.time, alert.type);
    }
    STRU_DEVICE_INFO camera;
    // An alert whose camera is not in the session stays marked watched, but nothing opens.
    if (!CVQUserInfoMgr::GetInstance()->FindDeviceByUid(alert.deviceId, &camera)) return;
    if (ICameraShowMgr* views = GetCameraShowMgr()) {
        // Any show mode other than 0 closes every camera show before the player opens.
        if (views->GetShowMode() != 0) views->CloseAllCameraShow(false);
    }
    if (auto* player = Find<IUIVQVideoShowAlertMsg>()) player->ShowAlertMsg(camera, QPixmap::fromImage(image), alert);
    if (auto* pane = Find<IUIVQVideoShowMain>()) pane->SetPage(IUIVQVideoShowMain::PageAlertVideo);
}

void CUIMainFrameAlertMsgList::SelectRow(int row) {
    // Expects m_pListModel to exist; both callers check it first.
    const QModelIndex index = m_pListModel->IndexAt(row);
    ui->listView_alertmsg->setCurrentIndex(index);
    ui->listView_alertmsg->scrollTo(index);
}

bool CUIMainFrameAlertMsgList::StepSelection(bool next) {
    if (!m_pListModel) return false;
    const QModelIndex current = ui->listView_alertmsg->currentIndex();
    if (!current.isValid()) {
        if (m_pListModel->rowCount() == 0) return false;
        SelectRow(0);
        return true;
    }
    // An invalid index has row -1, which fails the check below, so stepping past either end
    // returns false.
    const QModelIndex to = next ? m_pListModel->NextIndex(current) : m_pListModel->PreviousIndex(current);
    if (to.row() < 0 || to.row() >= m_pListModel->rowCount()) return false;
    SelectRow(to.row());
    return true;
}

bool CUIMainFrameAlertMsgList::SelectPreviousAlertMsg() { return StepSelection(false); }

bool CUIMainFrameAlertMsgList::SelectNextAlertMsg() { return StepSelection(true); }

void CUIMainFrameAlertMsgList::RemoveAlertMsgItem(const STRU_ALERTMSG_INFO& removed) {
    if (!m_pListModel) return;
    // A copy: the caller may hand over the record of the alert it shows, which opening the
    // neighbouring row below replaces.
    const STRU_ALERTMSG_INFO alert = removed;
    // a removed current row hands the current index to the row above it (the row below for
    // the first row), which opens
    const int row = m_pListModel->FindAlertMsg(alert);
    // Only a current row that is not the last remaining row moves the selection. With rows 0 to 4
    // and row 2 current, row 1 becomes current. With row 0 current, row 1 becomes current and is
    // row 0 after the removal.
    if (row >= 0 && row == ui->listView_alertmsg->currentIndex().row() && m_pListModel->rowCount() > 1)
        ui->listView_alertmsg->setCurrentIndex(m_pListModel->IndexAt(row > 0 ? row - 1 : row + 1));
    m_pListModel->RemoveAlertMsg(alert);
    if (m_pListModel->rowCount() > 0) {
        // If the removal left no current row, the first row is selected.
        if (!ui->listView_alertmsg->currentIndex().isValid()) SelectRow(0);
        return;
    }
    // When the list becomes empty, the right pane goes to welcome, the player is cleared and
    // leaves full screen, and the empty page shows.
    if (auto* pane = Find<IUIVQVideoShowMain>()) pane->SetPage(IUIVQVideoShowMain::PageWelcome);
    if (auto* player = Find<IUIVQVideoShowAlertMsg>()) {
        player->ClearAlertMsg();
        player->SetFullScreen(false);
    }
    ui->stackedWidget->setCurrentIndex(PageEmpty);
    // Ending the wait here makes any pending result of the logic get dropped.
    StopLoading();
    ResetAlertMsgSelection();
}

void CUIMainFrameAlertMsgList::ResetAlertMsgSelection() {
    ui->listView_alertmsg->setCurrentIndex(QModelIndex());
    auto* pane = Find<IUIVQVideoShowMain>();
    // With no origin, the player's video stops and the pane leaves full screen. With an origin,
    // the device list item is reset instead. The pane shows welcome in both cases.
    if (m_strOriginId.isEmpty()) {
        if (pane) {
            pane->SetPage(IUIVQVideoShowMain::PageWelcome);
            pane->SetFullScreen(false);
        }
        if (auto* player = Find<IUIVQVideoShowAlertMsg>()) player->StopAlertMsgVideo();
    } else {
        if (pane) pane->SetPage(IUIVQVideoShowMain::PageWelcome);
        if (auto* devices = Find<IUIDeviceList>()) devices->SetCurrentItemState(false, false);
    }
}

bool CUIMainFrameAlertMsgList::HasCurrentAlertMsg(bool needSelection) {
    if (!isVisible()) return false;
    // A hidden page never has a current alert; with needSelection false, being visible is enough.
    return !needSelection || ui->listView_alertmsg->currentIndex().isValid();
}

void CUIMainFrameAlertMsgList::ClearAlertMsgList() {
    if (m_pListModel) m_pListModel->ClearAlertMsgList();
}

void CUIMainFrameAlertMsgList::GetFilterDeviceId(STRU_ALERT_FILTER_DEVICE* out) {
    if (!out) return;
    // Reports the origin that the last ResetFilter recorded, not the popup's choice; the id is
    // empty when nothing was picked.
    out->isGroup = m_bOriginIsGroup;
    out->id = m_strOriginId;
}

// ---------------------------------------------------------------------------------------------
// Filter popup

void CUIMainFrameAlertMsgList::slot_btnClickAlertMsgFilter() {
    // The popup is built once from the current m_filter and reused while it exists, so reopening
    // it keeps its own unsaved state.
    if (!m_pFilterSet) {
        m_pFilterSet = new CUIAlertMsgListFilterSet(m_filter, this);
        connect(m_pFilterSet, &CUIAlertMsgListFilterSet::signal_closeMe, this,
                &CUIMainFrameAlertMsgList::slot_alertMsgFilterSetClose);
    }
    const QRect place = GetCenterShowRect(m_pFilterSet);
    // An empty rect leaves the popup where it is.
    if (!place.isEmpty()) m_pFilterSet->move(place.topLeft());
    m_pFilterSet->show();
}

void CUIMainFrameAlertMsgList::slot_alertMsgFilterSetClose(bool abIsOK, bool abIsAll, QStringList alistOwn,
                                                           QStringList alistPartner, QList<int> alistType,
                                                           QDate aoDate) {
    if (m_pFilterSet) m_pFilterSet->CloseDlg();
    // Clearing the pointer makes the next click build a fresh popup from the updated filter.
    // Cancel leaves the filter as it was and does not refresh.
    m_pFilterSet = nullptr;
    if (!abIsOK) return;
    m_filter.alertDate = aoDate;
    m_filter.alertTypes = alistType;
    ui->pushButton_alertMsgListFilter->setText(tr("Search Activities"));
    m_filter.isAll = abIsAll;
    // For every camera the lists are rebuilt from the session, and the popup's lists are ignored.
    if (abIsAll) {
        m_filter.ownDeviceIds.clear();
        m_filter.partnerDeviceIds.clear();
        CVQUserInfoMgr::GetInstance()->GetAlertDeviceUids(&m_filter.ownDeviceIds, &m_filter.partnerDeviceIds);
    } else {
        m_filter.ownDeviceIds = alistOwn;
        m_filter.partnerDeviceIds = alistPartner;
    }
    ShowDay();
    // The new filter takes effect only through this refresh's query.
    Refresh();
}

// ---------------------------------------------------------------------------------------------
// Look

void CUIMainFrameAlertMsgList::slot_stackedWidgetCurrentChanged(int index) {
    // The filter button and the day show on every page except the no-device page.
    const bool filterShown = index != PageNoDevice;
    ui->pushButton_alertMsgListFilter->setVisible(filterShown);
    ui->widget_day->setVisible(filterShown);
}

// Phase must be 0 to 2; timerEvent keeps it in that range with % 3.
void CUIMainFrameAlertMsgList::SetDotsPhase(int phase) {
    m_iDotsPhase = phase;
    // picture 1, 2, 3 go to these dots
    static const int order[3][3] = {{0, 2, 1}, {1, 0, 2}, {2, 1, 0}};
    QWidget* dots[3] = {ui->widget_load1, ui->widget_load2, ui->widget_load3};
    // In phase 0, picture 1 goes to dot 0, picture 2 to dot 2 and picture 3 to dot 1.
    for (int picture = 0; picture < 3; ++picture) dots[order[phase][picture]]->setStyleSheet(DotPicture(picture + 1));
}

void CUIMainFrameAlertMsgList::timerEvent(QTimerEvent* event) {
    // Other timers go to the base class, and an id of 0 never counts as the loading timer.
    if (event->timerId() != m_iLoadingTimer || m_iLoadingTimer == 0) {
        QWidget::timerEvent(event);
        return;
    }
    if (isVisible()) SetDotsPhase((m_iDotsPhase + 1) % 3);  // the dots turn while they can be seen
}

void CUIMainFrameAlertMsgList::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The player's previous and next buttons step this list, so they follow the page's visibility.
    if (auto* player = Find<IUIVQVideoShowAlertMsg>()) player->SetPrevNextEnabled(true);
}

void CUIMainFrameAlertMsgList::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (auto* player = Find<IUIVQVideoShowAlertMsg>()) player->SetPrevNextEnabled(false);
}

// Drawing PE_Widget lets a style sheet background paint on this QWidget subclass.
void CUIMainFrameAlertMsgList::paintEvent(QPaintEvent*) {
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}

void CUIMainFrameAlertMsgList::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) ui->retranslateUi(this);
    QWidget::changeEvent(event);
}
