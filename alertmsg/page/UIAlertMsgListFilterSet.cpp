/*
 * The alert list's filter popup: a modal, frameless dialog with three tabs (cameras, kinds, day)
 * whose pages share a stacked widget, under a small arrow that sits below the chosen tab. Each
 * camera or kind is a row widget holding an id, an own flag and a check box, and pressing on the
 * row outside its box toggles the box. Rows start checked from the filter handed in. A "select
 * all" box checks or unchecks every row of its list, and unchecking one row clears that box under
 * a guard, so the other rows keep their state. The day tab first asks the alert logic for the days
 * with alerts, and SetAlertMsgDates shows the calendar when they arrive; OK and close both end in
 * signal_closeMe.
 */
#include "alertmsg/page/UIAlertMsgListFilterSet.h"
#include "ui_UIAlertMsgListFilterSet.h"
#include "ui_UIAlertMsgListFilterSetAllDeviceListItem.h"

#include "alertmsg/logic/LogicAlertMsgFun.h"
#include "alertmsg/page/AlertMsgListResources.h"
#include "app/common/CommonHelpers.h"
#include "services/session/VQUserInfoMgr.h"
#include "shell/interface/ILogicAlertMsg.h"
#include "shell/interface/IVQInterface.h"

#include <QListWidgetItem>
#include <QMouseEvent>

namespace {

const int kRowNameWidth = 260;   // pixels of a row's elided name
const int kScrollingRows = 6;    // from this many rows on, a list shows its scroll bar
// The arrow's top edge, in pixels from the popup's top.
const int kArrowTop = 65;
// Sixths 1, 3 and 5 are the centres of three equal thirds: on a separator 300 wide, the arrow
// moves 50, 150 or 250 pixels right of its left edge.
enum { TabDevice = 1, TabType = 3, TabDate = 5 };  // the arrow's sixth of the separator

}  // namespace

// ---------------------------------------------------------------------------------------------
// Row

CUIAlertMsgListFilterSetAllDeviceListItem::CUIAlertMsgListFilterSetAllDeviceListItem(QWidget* parent)
    : QWidget(parent), ui(new Ui::CUIAlertMsgListFilterSetAllDeviceListItem()) {
    ui->setupUi(this);
    // The box's toggles, by click or by SetChecked, reach the popup as signal_itemSelectedChanged.
    connect(ui->checkBox, &QCheckBox::toggled, this, &CUIAlertMsgListFilterSetAllDeviceListItem::slot_btnToggledChanged);
}

CUIAlertMsgListFilterSetAllDeviceListItem::~CUIAlertMsgListFilterSetAllDeviceListItem() = default;

void CUIAlertMsgListFilterSetAllDeviceListItem::SetDeviceId(const QString& id, bool isOwn) {
    m_strId = id;
    m_bOwn = isOwn;
}

QString CUIAlertMsgListFilterSetAllDeviceListItem::GetDeviceId(bool* isOwn) const {
    if (isOwn) *isOwn = m_bOwn;
    return m_strId;
}

void CUIAlertMsgListFilterSetAllDeviceListItem::SetDeviceName(const QString& name) {
    ui->label_deviceName->setText(GetElidedText(ui->label_deviceName->fontMetrics(), name, kRowNameWidth));
}

void CUIAlertMsgListFilterSetAllDeviceListItem::SetChecked(bool checked) { ui->checkBox->setChecked(checked); }

bool CUIAlertMsgListFilterSetAllDeviceListItem::IsChecked() const { return ui->checkBox->isChecked(); }

void CUIAlertMsgListFilterSetAllDeviceListItem::SetScrollBarMargin(bool scrolls) {
    // With a scroll bar showing, the right margin shrinks from 18 to 12 so the bar does not cover
    // the box.
    ui->horizontalLayout_outer->setContentsMargins(10, 0, scrolls ? 12 : 18, 0);
}

void CUIAlertMsgListFilterSetAllDeviceListItem::slot_btnToggledChanged(bool checked) {
    emit signal_itemSelectedChanged(checked);
}

void CUIAlertMsgListFilterSetAllDeviceListItem::mousePressEvent(QMouseEvent* event) {
    // Toggling the box emits toggled, so a press on the row reports exactly as a click on the box
    // would.
    ui->checkBox->toggle();
    event->accept();
}

// ---------------------------------------------------------------------------------------------
// Popup

CUIAlertMsgListFilterSet::CUIAlertMsgListFilterSet(const STRU_ALERTMSG_FILTER& filter, QWidget* parent)
    : CUIDlgPopupParentOwner(parent, Qt::FramelessWindowHint), m_filter(filter), ui(new Ui::CUIAlertMsgListFilterSet()) {
    InitAlertMsgListResources();
    ui->setupUi(this);
    ui->widget_Calendar->SetCalendarType(CUICalendarSelectValidDate::TypeAlertMsg);
    // The arrow is a child widget laid over the popup, placed only by MoveArrow.
    m_pArrow = new QWidget(this);
    m_pArrow->setObjectName(QStringLiteral("alertmsgfiltersetarrow"));
    m_pArrow->setAttribute(Qt::WA_StyledBackground);
    m_pArrow->setStyleSheet(
        QStringLiteral("border-image: url(:/VQClient/Resources/AlertMsg/alertmsg_filterset_arrowflag.png);"));
    m_pArrow->resize(12, 6);
    // Deleted when closed, so the popup is made anew for each filtering.
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(true);

    connect(ui->pushButton, &QPushButton::toggled, this, &CUIAlertMsgListFilterSet::slot_btnToggledDevice);
    connect(ui->pushButton_type, &QPushButton::toggled, this, &CUIAlertMsgListFilterSet::slot_btnToggledType);
    connect(ui->pushButton_filterDate, &QPushButton::toggled, this, &CUIAlertMsgListFilterSet::slot_btnToggledDate);
    connect(ui->checkBox_selectAll, &QCheckBox::toggled, this, &CUIAlertMsgListFilterSet::slot_btnToggledSlectedAll);
    connect(ui->checkBox_selectAllType, &QCheckBox::toggled, this,
            &CUIAlertMsgListFilterSet::slot_btnToggledSelectedAllType);
    connect(ui->pushButton_close, &QPushButton::clicked, this, &CUIAlertMsgListFilterSet::slot_btnClickClose);
    connect(ui->pushButton_Ok, &QPushButton::clicked, this, &CUIAlertMsgListFilterSet::slot_btnClickOK);
    ui->horizontalLayout_ok->setAlignment(ui->pushButton_Ok, Qt::AlignHCenter);
    ui->horizontalLayout_separator->setAlignment(ui->label, Qt::AlignHCenter);

    ui->stackedWidget->setCurrentWidget(ui->page_filterDevice);
    // The layout runs now so the separator label has its real width when MoveArrow reads it;
    // before that, the arrow would be placed from the width the label had before layout.
    if (layout()) layout()->activate();  // the separator's width places the arrow
    ui->pushButton->setChecked(true);
    MoveArrow(TabDevice);
    // Presses on these widgets toggle their "select all" boxes (see eventFilter).
    ui->widget_selectall->installEventFilter(this);
    ui->widget_selectallType->installEventFilter(this);
    FillLists();
}

CUIAlertMsgListFilterSet::~CUIAlertMsgListFilterSet() = default;

QString CUIAlertMsgListFilterSet::DayText(const QDate& day) {
    // Month and day without leading zeros: 7 March gives "3-7".
    return QStringLiteral("%1-%2").arg(day.month()).arg(day.day());
}

void CUIAlertMsgListFilterSet::AddRow(QListWidget* list, const QString& id, bool isOwn, const QString& name,
                                      bool checked, bool isType) {
    auto* item = new QListWidgetItem(list);
    item->setSizeHint(QSize(100, 48));
    auto* row = new CUIAlertMsgListFilterSetAllDeviceListItem(list);
    list->setItemWidget(item, row);
    // The start state is set before the popup connects to the row, so setting it reaches none of
    // the popup's slots.
    row->SetChecked(checked);
    // Kind rows clear the kinds' "select all" box, camera rows the cameras'.
    connect(row, &CUIAlertMsgListFilterSetAllDeviceListItem::signal_itemSelectedChanged, this,
            isType ? &CUIAlertMsgListFilterSet::slot_itemSelectedChangedType
                   : &CUIAlertMsgListFilterSet::slot_itemSelectedChanged);
    // For kind rows the id is the kind's number as text, and the own flag is false.
    row->SetDeviceId(id, isOwn);
    row->SetDeviceName(name);
}

void CUIAlertMsgListFilterSet::FillLists() {
    CVQUserInfoMgr* session = CVQUserInfoMgr::GetInstance();

    // cameras, in the order of the session's map
    ui->pushButton->setText(tr("All Cameras"));
    // Checked while the list is still empty, so its slot finds no rows; each row gets its own
    // start state below.
    if (m_filter.isAll) ui->checkBox_selectAll->setChecked(true);
    for (const auto& entry : *session->GetDeviceMap()) {
        const STRU_DEVICE_INFO& device = entry.second;
        if (!device.IsAlertPermitted()) continue;
        // A camera starts checked when the filter takes all cameras, or when its uid is in the
        // list for its kind (0 own, 1 partner); any other kind starts checked only under isAll.
        const bool checked = m_filter.isAll || (device.kind == 0 && m_filter.ownDeviceIds.contains(device.uid)) ||
                             (device.kind == 1 && m_filter.partnerDeviceIds.contains(device.uid));
        AddRow(ui->listWidget_allDevice, device.uid, device.kind == 0, device.name, checked, false);
    }

    // kinds: the maker's photo, clip and motion-clip kinds only for the models that send them
    const bool allTypes = m_filter.alertTypes.contains(0);
    if (allTypes) ui->checkBox_selectAllType->setChecked(true);
    QList<int> kinds;
    // Kinds 10, 8 and 9 come first and only when the session has such a device; the other six are
    // always listed, in this order.
    if (session->HasModel12Or18Device()) kinds << 10 << 8 << 9;
    kinds << 1 << 2 << 3 << 4 << 5 << 7;
    for (int kind : kinds) {
        AddRow(ui->listWidget_allType, QString::number(kind), false, CLogicAlertMsgFun::GetAlertMsgTypeName(kind),
               allTypes || m_filter.alertTypes.contains(kind), true);
    }

    for (QListWidget* list : {ui->listWidget_allDevice, ui->listWidget_allType}) {
        // Five rows keep the wide margin of 18; six or more take 12.
        const bool scrolls = list->count() >= kScrollingRows;
        for (int i = 0; i < list->count(); ++i) {
            if (auto* row = qobject_cast<CUIAlertMsgListFilterSetAllDeviceListItem*>(list->itemWidget(list->item(i))))
                row->SetScrollBarMargin(scrolls);
        }
    }
    ui->pushButton_filterDate->setText(DayText(m_filter.alertDate));
}

namespace {

// Items without a row widget are skipped.
QList<CUIAlertMsgListFilterSetAllDeviceListItem*> RowsOf(QListWidget* list) {
    QList<CUIAlertMsgListFilterSetAllDeviceListItem*> rows;
    for (int i = 0; i < list->count(); ++i) {
        if (auto* row = qobject_cast<CUIAlertMsgListFilterSetAllDeviceListItem*>(list->itemWidget(list->item(i))))
            rows << row;
    }
    return rows;
}

}  // namespace

QList<CUIAlertMsgListFilterSetAllDeviceListItem*> CUIAlertMsgListFilterSet::DeviceRows() const {
    return RowsOf(ui->listWidget_allDevice);
}

QList<CUIAlertMsgListFilterSetAllDeviceListItem*> CUIAlertMsgListFilterSet::TypeRows() const {
    return RowsOf(ui->listWidget_allType);
}

void CUIAlertMsgListFilterSet::MoveArrow(int tab) {
    const int w = width(), s = ui->label->width();
    // The separator is centred, so its left edge is (w - s) / 2: with w 400 and s 300 it is 50,
    // and the day tab puts the arrow at 50 + 50 * 5 = 300 (s / 6 truncates).
    m_pArrow->setGeometry((w - s) / 2 + (s / 6) * tab, kArrowTop, 12, 6);
    m_pArrow->raise();
}

// Only checked rows count; each id is appended to the own or the partner list by its row's flag,
// and the lists are not emptied first.
void CUIAlertMsgListFilterSet::CheckedDevices(QStringList* own, QStringList* partner) const {
    for (CUIAlertMsgListFilterSetAllDeviceListItem* row : DeviceRows()) {
        if (!row->IsChecked()) continue;
        bool isOwn = false;
        const QString id = row->GetDeviceId(&isOwn);
        (isOwn ? own : partner)->append(id);
    }
}

QList<int> CUIAlertMsgListFilterSet::CheckedTypes() const {
    // With "select all" checked, {0} is returned whatever the rows say.
    if (ui->checkBox_selectAllType->isChecked()) return {0};
    QList<int> kinds;
    for (CUIAlertMsgListFilterSetAllDeviceListItem* row : TypeRows()) {
        if (row->IsChecked()) kinds << row->GetDeviceId(nullptr).toInt();
    }
    return kinds;
}

void CUIAlertMsgListFilterSet::slot_btnToggledDevice(bool checked) {
    // Only the button that becomes checked switches the page; the one losing its check does
    // nothing.
    if (!checked) return;
    ui->stackedWidget->setCurrentWidget(ui->page_filterDevice);
    MoveArrow(TabDevice);
}

void CUIAlertMsgListFilterSet::slot_btnToggledType(bool checked) {
    if (!checked) return;
    ui->stackedWidget->setCurrentWidget(ui->page_filterType);
    MoveArrow(TabType);
}

void CUIAlertMsgListFilterSet::slot_btnToggledDate(bool checked) {
    // Checking the day tab does not switch the page: the query goes out with the cameras and kinds
    // checked now, and the page shows in SetAlertMsgDates. Without the logic interface the page
    // stays as it is.
    if (checked) {
        // the day page shows when the days with alerts arrive
        auto* logic = QueryInterface<ILogicAlertMsg>(GetInterfaceMgr());
        if (!logic) return;
        QStringList own, partner;
        CheckedDevices(&own, &partner);
        logic->QueryAlertMsgDates(own, partner, CheckedTypes());
        return;
    }
    // When the day tab loses its check, a day picked in the calendar becomes the filter's day and
    // the button's text; no pick leaves both unchanged.
    const QDate day = ui->widget_Calendar->GetSelectDate();
    if (day.isNull()) return;
    m_filter.alertDate = day;
    ui->pushButton_filterDate->setText(DayText(day));
}

void CUIAlertMsgListFilterSet::SetAlertMsgDates(QList<QDate> days) {
    CUICalendarSelectValidDate::DayMap valid;
    // Each day with alerts is marked valid, and the filter's day is passed to the calendar with
    // them.
    for (const QDate& day : days) valid.insert(day, 1);
    ui->widget_Calendar->SetValidDates(valid, m_filter.alertDate);
    ui->stackedWidget->setCurrentWidget(ui->page_filterDate);
    MoveArrow(TabDate);
}

void CUIAlertMsgListFilterSet::slot_btnToggledSlectedAll(bool checked) {
    // Set while a row clears this box, so clearing it does not uncheck all the other rows.
    if (m_bSelectAllGuard) return;
    for (CUIAlertMsgListFilterSetAllDeviceListItem* row : DeviceRows()) row->SetChecked(checked);
}

void CUIAlertMsgListFilterSet::slot_btnToggledSelectedAllType(bool checked) {
    if (m_bSelectAllGuard) return;
    for (CUIAlertMsgListFilterSetAllDeviceListItem* row : TypeRows()) row->SetChecked(checked);
}

void CUIAlertMsgListFilterSet::slot_itemSelectedChanged(bool abSelected) {
    // Checking a row never checks "select all", even when every row is checked then.
    if (abSelected) return;
    m_bSelectAllGuard = true;
    ui->checkBox_selectAll->setChecked(false);
    m_bSelectAllGuard = false;
}

void CUIAlertMsgListFilterSet::slot_itemSelectedChangedType(bool abSelected) {
    if (abSelected) return;
    m_bSelectAllGuard = true;
    ui->checkBox_selectAllType->setChecked(false);
    m_bSelectAllGuard = false;
}

void CUIAlertMsgListFilterSet::slot_btnClickOK() {
    // With "select all" checked, the camera lists go out empty and the all flag stands for them.
    const bool all = ui->checkBox_selectAll->isChecked();
    QStringList own, partner;
    if (!all) CheckedDevices(&own, &partner);
    QDate day = ui->widget_Calendar->GetSelectDate();
    // The calendar's pick if there is one, else the filter's day.
    if (day.isNull()) day = m_filter.alertDate;
    emit signal_closeMe(true, all, own, partner, CheckedTypes(), day);
}

void CUIAlertMsgListFilterSet::slot_btnClickClose() {
    // Cancelled: false, with empty lists and a null day.
    emit signal_closeMe(false, false, QStringList(), QStringList(), QList<int>(), QDate());
}

bool CUIAlertMsgListFilterSet::eventFilter(QObject* watched, QEvent* event) {
    // The press toggles the box and still goes on to the base filter; it is not consumed here.
    if (event->type() == QEvent::MouseButtonPress) {
        if (watched == ui->widget_selectall) ui->checkBox_selectAll->toggle();
        else if (watched == ui->widget_selectallType) ui->checkBox_selectAllType->toggle();
    }
    return CUIDlgPopupParentOwner::eventFilter(watched, event);
}

// True when the point lies on any of the popup's buttons, boxes, lists, calendar or "select all"
// widgets.
bool CUIAlertMsgListFilterSet::IsPointOnControl(const QPoint& point) {
    return IsPointOnAnyOf(point, {ui->pushButton_close, ui->pushButton, ui->pushButton_type, ui->pushButton_filterDate,
                                  ui->pushButton_Ok, ui->checkBox_selectAll, ui->listWidget_allDevice,
                                  ui->widget_Calendar, ui->widget_selectall, ui->listWidget_allType,
                                  ui->widget_selectallType});
}
