/*
 * Builds the signed-in screen from its form, puts the list pages into the side panel's stack and
 * the cloud playback page into the right pane, and answers its part of the interface lookup. The
 * four tab buttons act as one exclusive set: checking one unchecks the other three, shows its page
 * and slides the panel open, while unchecking the current one collapses the panel. One animation
 * group drives the panel's minimum and maximum width together. The cloud-download badge is
 * mirrored in the settings file under one key, and the settings, download and user-info popups run
 * modally from here.
 */
#include "shell/mainframe/UIVQMainFrame.h"
#include "ui_UIVQMainFrame.h"

#include "account/UIUserInfoShow.h"
#include "alertmsg/page/UIMainFrameAlertMsgList.h"
#include "app/common/CommonHelpers.h"
#include "camera/showmgr/ICameraShowMgr.h"
#include "cloud/list/UICloudStorageDownload.h"
#include "cloud/list/UIMainFrameCloudStorageList.h"
#include "app/paths/DataPaths.h"
#include "auxiliary/feedback/UIFeedBack.h"
#include "auxiliary/settings/UIVQClientCommonSet.h"
#include "devices/info/UIDeviceInfo.h"
#include "devices/page/UISetDeviceList.h"
#include "cloud/page/UICloudStorageWatchMain.h"
#include "liveview/pane/UIVideoShowMainWidget.h"
#include "shell/MainWindowServices.h"
#include "shell/chrome/FramelessChrome.h"
#include "shell/common/ShellHelpers.h"
#include "shell/common/WidgetHelpers.h"
#include "shell/interface/IUIMain.h"
#include "shell/interface/IVQInterface.h"
#include "shell/interface/IUIAlertMsgList.h"
#include "shell/interface/IUICloudStorageList.h"
#include "shell/interface/IUIDeviceList.h"
#include "shell/popup/UIDlgPopupParentOwner.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// Settings key that holds "1" while the download button shows its new-files badge and "0"
// otherwise.
const char* const kDownloadFlagKey = "CloudStorageVideoSaveFlag";

// The picture is cut by 56 pixels of border-image slices, leaving one part of it: the left part
// normally, the middle part on hover or press, and the right part when disabled.
QString DownloadButtonStyle(const QString& picture) {
    const QString url = QString("url(:/VQClient/Resources/%1)").arg(picture);
    return QString("QPushButton { border-image: %1 0 56 0 0; }"
                   "QPushButton:hover, QPushButton:pressed { border-image: %1 0 28 0 28; }"
                   "QPushButton:disabled { border-image: %1 0 0 0 56; }")
        .arg(url);
}

}  // namespace

CUIVQMainFrame::CUIVQMainFrame(QWidget* parent) : QWidget(parent), ui(new Ui::CUIVQMainFrame()) {
    // setupUi must come first, because every Place step below looks up pages and widgets of the
    // form.
    ui->setupUi(this);
    setStyleSheet(omdshell::LoadStyleSheet(":/VQClient/styles/mainframe.qss"));
    PlaceDeviceList();
    PlaceDeviceInfoPanel();
    PlaceCloudStorageWatch();
    PlaceAlertMsgList();
    PlaceCloudStorageList();
    // The photo label has no click signal, so eventFilter turns a left press on it into
    // ShowUserInfo.
    ui->label_photo->installEventFilter(this);

    connect(ui->pushButton_devicelist, &QPushButton::clicked, this, &CUIVQMainFrame::slot_btnClickedDeviceList);
    connect(ui->pushButton_deviceset, &QPushButton::clicked, this, &CUIVQMainFrame::slot_btnClickedDeviceSet);
    connect(ui->pushButton_alertMsgList, &QPushButton::clicked, this, &CUIVQMainFrame::slot_btnClickedAlertMsgList);
    connect(ui->pushButton_cloudstoragelist, &QPushButton::clicked, this,
            &CUIVQMainFrame::slot_btnCLickedCloudStorageList);
    connect(ui->pushButton_shop, &QPushButton::clicked, this, &CUIVQMainFrame::slot_btnClickShop);
    connect(ui->pushButton_feedback, &QPushButton::clicked, this, &CUIVQMainFrame::slot_btnClickFeedBack);
    connect(ui->pushButton_set, &QPushButton::clicked, this, &CUIVQMainFrame::slot_btnClickSet);
    connect(ui->pushButton_cloudstoragedownload, &QPushButton::clicked, this,
            &CUIVQMainFrame::slot_btnClickCloudStorageDownload);

    // Both bounds are animated together so the layout has no room between them and the stack's
    // width follows the animated value at each step.
    m_pAnimMaxWidth = new QPropertyAnimation(ui->stackedWidget_set, "maximumWidth");
    m_pAnimMinWidth = new QPropertyAnimation(ui->stackedWidget_set, "minimumWidth");
    m_animSidePanel.addAnimation(m_pAnimMaxWidth);  // the group owns both from here on
    m_animSidePanel.addAnimation(m_pAnimMinWidth);

    // With the download feature on, the stored flag restores the badge; the call writes the same
    // value back.
    if (IsCloudStorageDownloadEnabled()) {
        QString flag;
        ReadSetIni(kDownloadFlagKey, flag);
        SetCloudStorageDownloadNew(flag == "1");
    } else {
        ui->pushButton_cloudstoragedownload->hide();
    }
}

// Stops a running slide so that no animation step writes the panel's width while the frame is
// being torn down.
CUIVQMainFrame::~CUIVQMainFrame() { m_animSidePanel.stop(); }

void CUIVQMainFrame::PlaceDeviceList() {
    QWidget* place = ui->stackedWidget_set->widget(SidePageDeviceList);
    // A zero-margin layout makes the provided page fill its place in the stack; the page is
    // parented to that place.
    auto* layout = new QVBoxLayout(place);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* deviceList = new CUISetDeviceList(place);
    layout->addWidget(deviceList);
    m_pDeviceList = deviceList;
}

void CUIVQMainFrame::PlaceDeviceInfoPanel() {
    QWidget* place = ui->stackedWidget_set->widget(SidePageDeviceInfo);
    auto* layout = new QVBoxLayout(place);
    layout->setContentsMargins(0, 0, 0, 0);
    m_pDeviceInfo = new CUIDeviceInfo(place);
    layout->addWidget(m_pDeviceInfo);
}

void CUIVQMainFrame::PlaceCloudStorageWatch() {
    m_pCloudWatch = new CUICloudStorageWatchMain(ui->widget_videoshowmain);
    ui->widget_videoshowmain->SetCloudStorageWatchPage(m_pCloudWatch, m_pCloudWatch);
}

void CUIVQMainFrame::PlaceAlertMsgList() {
    QWidget* place = ui->stackedWidget_set->widget(SidePageAlertMsgList);
    auto* layout = new QVBoxLayout(place);
    layout->setContentsMargins(0, 0, 0, 0);
    m_pAlertMsgListPage = new CUIMainFrameAlertMsgList(place);
    layout->addWidget(m_pAlertMsgListPage);
    // The same page is kept as its concrete class for setup and showing, and as IUIAlertMsgList
    // for the lookup of number 4.
    m_pAlertMsgList = m_pAlertMsgListPage;
}

void CUIVQMainFrame::PlaceCloudStorageList() {
    QWidget* place = ui->stackedWidget_set->widget(SidePageCloudStorageList);
    auto* layout = new QVBoxLayout(place);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* list = new CUIMainFrameCloudStorageList(place);
    layout->addWidget(list);
    m_pCloudStorageList = list;
}

CUIVideoShowMainWidget* CUIVQMainFrame::RightPane() const { return ui->widget_videoshowmain; }

QStackedWidget* CUIVQMainFrame::SidePanel() const { return ui->stackedWidget_set; }

// For example, QueryInterface<IUIMainFrame> asks for 17 and gets this frame's IUIMainFrame part,
// which is why this is cast explicitly rather than through its QWidget side.
IVQInterface* CUIVQMainFrame::GetInterface(int id) {
    switch (id) {
    case 4: return m_pAlertMsgList;
    case 12: return m_pDeviceList;
    case 17: return static_cast<IUIMainFrame*>(this);
    case 21: return m_pCloudStorageList;
    case 6:
    case 14:
    case 15:
    case 16:
    case 18:
    // These numbers are forwarded to the right pane, which gives null for any page it lacks.
    case 22: return ui->widget_videoshowmain ? ui->widget_videoshowmain->GetInterface(id) : nullptr;
    default: return nullptr;
    }
}

// Runs after every place is filled, so pages that look each other up at this point find them.
void CUIVQMainFrame::InitPages() {
    m_pAlertMsgListPage->InitListModel();
    ui->widget_videoshowmain->InitPages();
    m_pCloudWatch->AttachLogic();
}

void CUIVQMainFrame::ResetToFirstTab() {
    // The slide is stopped first; otherwise a running animation would overwrite the fixed width
    // set next.
    m_animSidePanel.stop();
    ui->widget_videoshowmain->ResetView();
    // Setting both bounds to the full width opens the panel at once, without a slide.
    ui->stackedWidget_set->setMinimumWidth(SidePanelWidth);
    ui->stackedWidget_set->setMaximumWidth(SidePanelWidth);
    ui->stackedWidget_set->setCurrentIndex(SidePageDeviceList);
    ui->pushButton_devicelist->setChecked(true);
    ui->pushButton_cloudstoragelist->setChecked(false);
    ui->pushButton_deviceset->setChecked(false);
    ui->pushButton_alertMsgList->setChecked(false);
    if (IsCloudStorageDownloadEnabled()) {
        QString flag;
        ReadSetIni(kDownloadFlagKey, flag);
        SetCloudStorageDownloadNew(flag == "1");
    } else {
        ui->pushButton_cloudstoragedownload->hide();
    }
}

void CUIVQMainFrame::OnMainWindowMoved() {
    ui->widget_videoshowmain->OnMainWindowMoved();
    // Popups placed relative to the window must be placed again after it moves.
    m_pCloudWatch->UpdatePopupGeometry();
}

// Each slide starts from the current width, so a reversal mid-slide continues from there; for
// example a panel at 120 pixels while collapsing slides 120 to 195 when a tab is checked again.
void CUIVQMainFrame::AnimateSidePanelTo(int width) {
    m_animSidePanel.stop();
    for (QPropertyAnimation* a : {m_pAnimMaxWidth, m_pAnimMinWidth}) {
        a->setStartValue(ui->stackedWidget_set->width());
        a->setEndValue(width);
    }
    m_animSidePanel.start();
}

void CUIVQMainFrame::ExpandSidePanel() { AnimateSidePanelTo(SidePanelWidth); }

void CUIVQMainFrame::CollapseSidePanel() { AnimateSidePanelTo(0); }

void CUIVQMainFrame::ShowSidePage(int page) {
    // Leaving the alert list empties it; entering it keeps it.
    if (page != SidePageAlertMsgList && m_pAlertMsgList) m_pAlertMsgList->ClearAlertMsgList();
    switch (page) {
    case SidePageDeviceList: ui->stackedWidget_set->setCurrentIndex(SidePageDeviceList); break;
    case SidePageDeviceInfo:
        // The device details are refreshed before their page becomes visible.
        m_pDeviceInfo->RefreshCurrentSelection();
        ui->stackedWidget_set->setCurrentIndex(SidePageDeviceInfo);
        break;
    case SidePageAlertMsgList:
        ui->stackedWidget_set->setCurrentIndex(SidePageAlertMsgList);
        m_pAlertMsgListPage->ShowAlertMsgPage();
        break;
    case SidePageCloudStorageList:
        ui->stackedWidget_set->setCurrentIndex(SidePageCloudStorageList);
        if (m_pCloudStorageList) m_pCloudStorageList->RequestCloudDeviceList();
        break;
    default: break;
    }
    // The panel is expanded for every page, including an unknown page number that leaves the
    // stack's current page unchanged.
    ExpandSidePanel();
}

void CUIVQMainFrame::slot_btnClickedDeviceList(bool abChecked) {
    // Unchecking the current tab only collapses the panel; its page stays current in the stack.
    if (!abChecked) {
        CollapseSidePanel();
        return;
    }
    // Unchecking the other three tabs keeps at most one tab checked.
    ui->pushButton_deviceset->setChecked(false);
    ui->pushButton_alertMsgList->setChecked(false);
    ui->pushButton_cloudstoragelist->setChecked(false);
    ShowSidePage(SidePageDeviceList);
}

void CUIVQMainFrame::slot_btnClickedDeviceSet(bool abChecked) {
    if (!abChecked) {
        CollapseSidePanel();
        return;
    }
    ui->pushButton_devicelist->setChecked(false);
    ui->pushButton_alertMsgList->setChecked(false);
    ui->pushButton_cloudstoragelist->setChecked(false);
    ShowSidePage(SidePageDeviceInfo);
}

void CUIVQMainFrame::slot_btnClickedAlertMsgList(bool abChecked) {
    if (!abChecked) {
        if (m_pAlertMsgList) m_pAlertMsgList->ClearAlertMsgList();
        CollapseSidePanel();
        return;
    }
    ui->pushButton_deviceset->setChecked(false);
    ui->pushButton_devicelist->setChecked(false);
    ui->pushButton_cloudstoragelist->setChecked(false);
    ShowSidePage(SidePageAlertMsgList);
}

void CUIVQMainFrame::slot_btnCLickedCloudStorageList(bool abChecked) {
    if (!abChecked) {
        CollapseSidePanel();
        return;
    }
    // The usage report is sent only when the cloud list is opened, not when it is closed.
    GetMainWindowServices()->SendUsage(EShellUsage::ClickCloudStorageList);
    ui->pushButton_deviceset->setChecked(false);
    ui->pushButton_devicelist->setChecked(false);
    ui->pushButton_alertMsgList->setChecked(false);
    ShowSidePage(SidePageCloudStorageList);
}

void CUIVQMainFrame::slot_btnClickShop() { OpenUrl(omdshell::ShopPageUrl()); }

void CUIVQMainFrame::slot_btnClickFeedBack() {
    // The feedback dialog is created and centred once; later clicks show the same dialog again
    // until CloseFeedBack forgets it.
    if (!m_pFeedBack) {
        m_pFeedBack = new CUIFeedBack(this);
        const QRect place = GetCenterShowRect(m_pFeedBack, this);
        // An empty rectangle leaves the dialog at its default geometry.
        if (!place.isEmpty()) m_pFeedBack->setGeometry(place);
    }
    m_pFeedBack->show();
}

void CUIVQMainFrame::slot_btnClickSet() {
    // The settings dialog lives on the stack and is destroyed when exec returns.
    CUIVQClientCommonSet dialog(this);
    const QRect place = GetCenterShowRect(&dialog, this);
    if (!place.isEmpty()) dialog.setGeometry(place);
    dialog.exec();
}

void CUIVQMainFrame::slot_btnClickCloudStorageDownload() { ShowCloudStorageDownload(); }

void CUIVQMainFrame::SetUserPhoto(const QPixmap& photo) { ui->label_photo->setPixmap(photo); }

void CUIVQMainFrame::CloseFeedBack() {
    if (!m_pFeedBack) return;
    m_pFeedBack->CloseDlg();
    // Clearing the pointer makes OnFeedBackResult ignore later results and makes the next click
    // build a new dialog.
    m_pFeedBack = nullptr;
}

void CUIVQMainFrame::UpdateDeviceInfoPanel() { m_pDeviceInfo->RefreshCurrentSelection(); }

void CUIVQMainFrame::OnFeedBackResult(bool ok) {
    if (m_pFeedBack) m_pFeedBack->DealFeedBackResult(ok);
}

void CUIVQMainFrame::UpdateDeviceInfoItem(const QString& cameraId, const QString& did) {
    m_pDeviceInfo->UpdateDeviceP2PDid(cameraId, did);
}

void CUIVQMainFrame::SetCloudStorageDownloadNew(bool isNew) {
    if (isNew) {
        // While the download dialog is open, a new-files notice is dropped entirely: the flag, the
        // badge and m_bDownloadBadge all stay as they are.
        if (m_bDownloadDialogOpen) return;
        WriteSetIni(kDownloadFlagKey, "1");
        ui->pushButton_cloudstoragedownload->setStyleSheet(
            DownloadButtonStyle("mainframe_button_cloudstoragedownload_new.png"));
    } else {
        WriteSetIni(kDownloadFlagKey, "0");
        ui->pushButton_cloudstoragedownload->setStyleSheet(
            DownloadButtonStyle("mainframe_button_cloudstoragedownload.png"));
    }
    m_bDownloadBadge = isNew;
}

void CUIVQMainFrame::ShowCloudStorageDownload() {
    // The flag is raised before the badge is cleared, so notices arriving while the dialog runs
    // are dropped.
    m_bDownloadDialogOpen = true;
    SetCloudStorageDownloadNew(false);
    {
        CUICloudStorageDownload dialog(this);
        const QRect place = GetCenterShowRect(&dialog, nullptr);
        if (!place.isEmpty()) dialog.setGeometry(place);
        dialog.exec();
    }
    m_bDownloadDialogOpen = false;
}

bool CUIVQMainFrame::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ui->label_photo && event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        ShowUserInfo();
    }
    // The press is not consumed; the base filter decides, so the label still receives it.
    return QWidget::eventFilter(watched, event);
}

void CUIVQMainFrame::ShowUserInfo() {
    CUIUserInfoShow popup(this);
    const QRect place = GetCenterShowRect(&popup, this);
    if (!place.isEmpty()) popup.move(place.topLeft());
    popup.SetNewVersionButtonVisible(m_bHasNewVersion);
    popup.exec();
    // The popup's result is read only after its modal run has ended.
    switch (popup.GetCloseResult()) {
    case CUIUserInfoShow::CloseResultLogout: {
        ICameraShowMgr* views = GetCameraShowMgr();
        // When the live-view manager refuses to close its views, the sign-out is abandoned;
        // without a manager, the sign-out goes ahead.
        if (views && !views->CanCloseCameraShow()) break;
        // IUIMain is looked up at the moment of use and skipped when it does not exist.
        if (auto* main = QueryInterface<IUIMain>(GetInterfaceMgr())) main->OnLogout();
        break;
    }
    case CUIUserInfoShow::CloseResultGetNewVersion: emit signal_updateClicked(); break;
    default: break;
    }
}

void CUIVQMainFrame::changeEvent(QEvent* event) {
    // The form's texts are set again in the new language before the base class handles the event.
    if (event->type() == QEvent::LanguageChange) ui->retranslateUi(this);
    QWidget::changeEvent(event);
}
