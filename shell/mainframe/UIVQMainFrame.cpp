#include "shell/mainframe/UIVQMainFrame.h"

#include "app/common/CommonHelpers.h"
#include "app/paths/DataPaths.h"
#include "devices/info/UIDeviceInfo.h"
#include "devices/page/UISetDeviceList.h"
#include "liveview/pane/UIVideoShowMainWidget.h"
#include "shell/MainWindowServices.h"
#include "shell/chrome/FramelessChrome.h"
#include "shell/common/ShellHelpers.h"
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

const char* const kDownloadFlagKey = "CloudStorageVideoSaveFlag";

QString DownloadButtonStyle(const QString& picture) {
    const QString url = QString("url(:/VQClient/Resources/%1)").arg(picture);
    return QString("QPushButton { border-image: %1 0 56 0 0; }"
                   "QPushButton:hover, QPushButton:pressed { border-image: %1 0 28 0 28; }"
                   "QPushButton:disabled { border-image: %1 0 0 0 56; }")
        .arg(url);
}

QPushButton* MakeTabButton(QWidget* parent, const char* name, bool checkable) {
    auto* b = new QPushButton(parent);
    b->setObjectName(name);
    b->setFixedSize(28, 28);
    b->setCursor(Qt::PointingHandCursor);
    b->setFocusPolicy(Qt::ClickFocus);
    b->setCheckable(checkable);
    b->setAutoExclusive(false);
    return b;
}

QWidget* MakePage(const char* name) {
    auto* page = new CStyledWidget;
    page->setObjectName(name);
    return page;
}

}  // namespace

CUIVQMainFrame::CUIVQMainFrame(QWidget* parent) : QWidget(parent) {
    BuildForm();
    PlaceDeviceInfoPanel();
    m_pPhoto->installEventFilter(this);

    connect(m_pBtnDeviceList, &QPushButton::clicked, this, &CUIVQMainFrame::slot_btnClickedDeviceList);
    connect(m_pBtnDeviceSet, &QPushButton::clicked, this, &CUIVQMainFrame::slot_btnClickedDeviceSet);
    connect(m_pBtnAlertMsgList, &QPushButton::clicked, this, &CUIVQMainFrame::slot_btnClickedAlertMsgList);
    connect(m_pBtnCloudStorageList, &QPushButton::clicked, this, &CUIVQMainFrame::slot_btnCLickedCloudStorageList);
    connect(m_pBtnShop, &QPushButton::clicked, this, &CUIVQMainFrame::slot_btnClickShop);
    connect(m_pBtnFeedBack, &QPushButton::clicked, this, &CUIVQMainFrame::slot_btnClickFeedBack);
    connect(m_pBtnSet, &QPushButton::clicked, this, &CUIVQMainFrame::slot_btnClickSet);
    connect(m_pBtnDownload, &QPushButton::clicked, this, &CUIVQMainFrame::slot_btnClickCloudStorageDownload);

    m_pAnimMaxWidth = new QPropertyAnimation(m_pSidePanel, "maximumWidth");
    m_pAnimMinWidth = new QPropertyAnimation(m_pSidePanel, "minimumWidth");
    m_animSidePanel.addAnimation(m_pAnimMaxWidth);  // the group owns both from here on
    m_animSidePanel.addAnimation(m_pAnimMinWidth);

    if (IsCloudStorageDownloadEnabled()) {
        QString flag;
        ReadSetIni(kDownloadFlagKey, flag);
        SetCloudStorageDownloadNew(flag == "1");
    } else {
        m_pBtnDownload->hide();
    }
    m_pBtnCloudStorageList->hide();
}

CUIVQMainFrame::~CUIVQMainFrame() { m_animSidePanel.stop(); }

void CUIVQMainFrame::BuildForm() {
    setObjectName("CUIVQMainFrame");
    resize(905, 587);
    setStyleSheet(omdshell::LoadStyleSheet(":/VQClient/styles/mainframe.qss"));

    auto* columns = new QHBoxLayout(this);
    columns->setSpacing(0);
    columns->setContentsMargins(0, 0, 0, 0);

    // tab column
    m_pTab = new CStyledWidget(this);
    m_pTab->setObjectName("widget_tab");
    m_pTab->setFixedWidth(88);
    auto* tab = new QVBoxLayout(m_pTab);
    tab->setSpacing(20);
    tab->setContentsMargins(0, 20, 0, 20);
    m_pPhoto = new QLabel(m_pTab);
    m_pPhoto->setObjectName("label_photo");
    m_pPhoto->setFixedSize(60, 60);
    m_pPhoto->setAlignment(Qt::AlignCenter);
    m_pBtnDeviceList = MakeTabButton(m_pTab, "pushButton_devicelist", true);
    m_pBtnDeviceList->setChecked(true);
    m_pBtnCloudStorageList = MakeTabButton(m_pTab, "pushButton_cloudstoragelist", true);
    m_pBtnAlertMsgList = MakeTabButton(m_pTab, "pushButton_alertMsgList", true);
    m_pBtnDeviceSet = MakeTabButton(m_pTab, "pushButton_deviceset", true);
    m_pBtnDownload = MakeTabButton(m_pTab, "pushButton_cloudstoragedownload", false);
    m_pBtnFeedBack = MakeTabButton(m_pTab, "pushButton_feedback", false);
    m_pBtnShop = MakeTabButton(m_pTab, "pushButton_shop", false);
    m_pBtnSet = MakeTabButton(m_pTab, "pushButton_set", false);
    for (QWidget* w : {static_cast<QWidget*>(m_pPhoto), static_cast<QWidget*>(m_pBtnDeviceList),
                       static_cast<QWidget*>(m_pBtnCloudStorageList), static_cast<QWidget*>(m_pBtnAlertMsgList),
                       static_cast<QWidget*>(m_pBtnDeviceSet)})
        tab->addWidget(w, 0, Qt::AlignHCenter);
    tab->addItem(new QSpacerItem(20, 424, QSizePolicy::Minimum, QSizePolicy::Expanding));
    for (QWidget* w : {m_pBtnDownload, m_pBtnFeedBack, m_pBtnShop, m_pBtnSet}) tab->addWidget(w, 0, Qt::AlignHCenter);
    columns->addWidget(m_pTab);

    // side panel
    m_pSidePanel = new QStackedWidget(this);
    m_pSidePanel->setObjectName("stackedWidget_set");
    m_pSidePanel->setMinimumWidth(SidePanelWidth);
    m_pSidePanel->setMaximumWidth(SidePanelWidth);
    QWidget* deviceListPlace = MakePage("page_set_devicelist");
    auto* deviceListLayout = new QVBoxLayout(deviceListPlace);
    deviceListLayout->setContentsMargins(0, 0, 0, 0);
    auto* deviceList = new CUISetDeviceList(deviceListPlace);
    deviceListLayout->addWidget(deviceList);
    m_pDeviceList = deviceList;
    m_pSidePanel->addWidget(deviceListPlace);
    m_pSidePanel->addWidget(MakePage("page_deviceinfo"));
    m_pSidePanel->addWidget(MakePage("page_alertmsglist"));
    m_pSidePanel->addWidget(MakePage("page_cloudstoragelist"));
    columns->addWidget(m_pSidePanel);

    // right-hand pane
    m_pVideoShowBk = new QWidget(this);
    m_pVideoShowBk->setObjectName("widget_videoshowbk");
    auto* pane = new QVBoxLayout(m_pVideoShowBk);
    pane->setContentsMargins(0, 0, 0, 0);
    m_pRightPane = new CUIVideoShowMainWidget(m_pVideoShowBk);
    m_pRightPane->setObjectName("widget_videoshowmain");
    pane->addWidget(m_pRightPane);
    columns->addWidget(m_pVideoShowBk, 1);

    RetranslateUi();
}

void CUIVQMainFrame::RetranslateUi() {
    m_pBtnDeviceList->setToolTip(tr("Cameras"));
    m_pBtnCloudStorageList->setToolTip(QString::fromUtf8("云存储"));
    m_pBtnAlertMsgList->setToolTip(tr("Alerts"));
    m_pBtnDeviceSet->setToolTip(tr("Information"));
    m_pBtnDownload->setToolTip(tr("Download"));
    m_pBtnFeedBack->setToolTip(tr("Feedback"));
    m_pBtnShop->setToolTip(tr("Store"));
    m_pBtnSet->setToolTip(tr("Settings"));
}

void CUIVQMainFrame::PlaceDeviceInfoPanel() {
    QWidget* place = m_pSidePanel->widget(SidePageDeviceInfo);
    auto* layout = new QVBoxLayout(place);
    layout->setContentsMargins(0, 0, 0, 0);
    m_pDeviceInfo = new CUIDeviceInfo(place);
    layout->addWidget(m_pDeviceInfo);
}

QStackedWidget* CUIVQMainFrame::SidePanel() const { return m_pSidePanel; }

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
    case 22: return m_pRightPane ? m_pRightPane->GetInterface(id) : nullptr;
    default: return nullptr;
    }
}

void CUIVQMainFrame::InitPages() {
    // the alert list's model is set up here once the alert list is part of the frame
    m_pRightPane->InitPages();
}

void CUIVQMainFrame::ResetToFirstTab() {
    m_animSidePanel.stop();
    m_pRightPane->ResetView();
    m_pSidePanel->setMinimumWidth(SidePanelWidth);
    m_pSidePanel->setMaximumWidth(SidePanelWidth);
    m_pSidePanel->setCurrentIndex(SidePageDeviceList);
    m_pBtnDeviceList->setChecked(true);
    m_pBtnCloudStorageList->setChecked(false);
    m_pBtnDeviceSet->setChecked(false);
    m_pBtnAlertMsgList->setChecked(false);
    if (IsCloudStorageDownloadEnabled()) {
        QString flag;
        ReadSetIni(kDownloadFlagKey, flag);
        SetCloudStorageDownloadNew(flag == "1");
    } else {
        m_pBtnDownload->hide();
    }
}

void CUIVQMainFrame::OnMainWindowMoved() { m_pRightPane->OnMainWindowMoved(); }

void CUIVQMainFrame::AnimateSidePanelTo(int width) {
    m_animSidePanel.stop();
    for (QPropertyAnimation* a : {m_pAnimMaxWidth, m_pAnimMinWidth}) {
        a->setStartValue(m_pSidePanel->width());
        a->setEndValue(width);
    }
    m_animSidePanel.start();
}

void CUIVQMainFrame::ExpandSidePanel() { AnimateSidePanelTo(SidePanelWidth); }

void CUIVQMainFrame::CollapseSidePanel() { AnimateSidePanelTo(0); }

void CUIVQMainFrame::ShowSidePage(int page) {
    if (page != SidePageAlertMsgList && m_pAlertMsgList) m_pAlertMsgList->ClearAlertMsgList();
    switch (page) {
    case SidePageDeviceList: m_pSidePanel->setCurrentIndex(SidePageDeviceList); break;
    case SidePageDeviceInfo:
        m_pDeviceInfo->RefreshCurrentSelection();
        m_pSidePanel->setCurrentIndex(SidePageDeviceInfo);
        break;
    case SidePageAlertMsgList: m_pSidePanel->setCurrentIndex(SidePageAlertMsgList); break;
    case SidePageCloudStorageList:
        m_pSidePanel->setCurrentIndex(SidePageCloudStorageList);
        if (m_pCloudStorageList) m_pCloudStorageList->RequestCloudDeviceList();
        break;
    default: break;
    }
    ExpandSidePanel();
}

void CUIVQMainFrame::slot_btnClickedDeviceList(bool abChecked) {
    if (!abChecked) {
        CollapseSidePanel();
        return;
    }
    m_pBtnDeviceSet->setChecked(false);
    m_pBtnAlertMsgList->setChecked(false);
    m_pBtnCloudStorageList->setChecked(false);
    ShowSidePage(SidePageDeviceList);
}

void CUIVQMainFrame::slot_btnClickedDeviceSet(bool abChecked) {
    if (!abChecked) {
        CollapseSidePanel();
        return;
    }
    m_pBtnDeviceList->setChecked(false);
    m_pBtnAlertMsgList->setChecked(false);
    m_pBtnCloudStorageList->setChecked(false);
    ShowSidePage(SidePageDeviceInfo);
}

void CUIVQMainFrame::slot_btnClickedAlertMsgList(bool abChecked) {
    if (!abChecked) {
        if (m_pAlertMsgList) m_pAlertMsgList->ClearAlertMsgList();
        CollapseSidePanel();
        return;
    }
    m_pBtnDeviceSet->setChecked(false);
    m_pBtnDeviceList->setChecked(false);
    m_pBtnCloudStorageList->setChecked(false);
    ShowSidePage(SidePageAlertMsgList);
}

void CUIVQMainFrame::slot_btnCLickedCloudStorageList(bool abChecked) {
    if (!abChecked) {
        CollapseSidePanel();
        return;
    }
    GetMainWindowServices()->SendUsage(EShellUsage::ClickCloudStorageList);
    m_pBtnDeviceSet->setChecked(false);
    m_pBtnDeviceList->setChecked(false);
    m_pBtnAlertMsgList->setChecked(false);
    ShowSidePage(SidePageCloudStorageList);
}

void CUIVQMainFrame::slot_btnClickShop() { OpenUrl(omdshell::ShopPageUrl()); }

void CUIVQMainFrame::slot_btnClickFeedBack() {
    // the feedback dialog is kept in m_pFeedBack while it is open, once the program has one
    if (m_pFeedBack) m_pFeedBack->show();
}

void CUIVQMainFrame::slot_btnClickSet() {
    // the client settings dialog runs here once the program has one
}

void CUIVQMainFrame::slot_btnClickCloudStorageDownload() { ShowCloudStorageDownload(); }

void CUIVQMainFrame::SetUserPhoto(const QPixmap& photo) { m_pPhoto->setPixmap(photo); }

void CUIVQMainFrame::CloseFeedBack() {
    if (!m_pFeedBack) return;
    m_pFeedBack->CloseDlg();
    m_pFeedBack = nullptr;
}

void CUIVQMainFrame::UpdateDeviceInfoPanel() { m_pDeviceInfo->RefreshCurrentSelection(); }

void CUIVQMainFrame::OnFeedBackResult(bool ok) {
    (void)ok;
    // handed to the feedback dialog while the frame holds one
}

void CUIVQMainFrame::UpdateDeviceInfoItem(const QString& cameraId, const QString& did) {
    m_pDeviceInfo->UpdateDeviceP2PDid(cameraId, did);
}

void CUIVQMainFrame::SetCloudStorageDownloadNew(bool isNew) {
    if (isNew) {
        if (m_bDownloadDialogOpen) return;
        WriteSetIni(kDownloadFlagKey, "1");
        m_pBtnDownload->setStyleSheet(DownloadButtonStyle("mainframe_button_cloudstoragedownload_new.png"));
    } else {
        WriteSetIni(kDownloadFlagKey, "0");
        m_pBtnDownload->setStyleSheet(DownloadButtonStyle("mainframe_button_cloudstoragedownload.png"));
    }
    m_bDownloadBadge = isNew;
}

void CUIVQMainFrame::ShowCloudStorageDownload() {
    m_bDownloadDialogOpen = true;
    SetCloudStorageDownloadNew(false);
    // the cloud-download list dialog runs here, modally, once the program has one
    m_bDownloadDialogOpen = false;
}

bool CUIVQMainFrame::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_pPhoto && event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        // the user-info popup opens here once the program has one; its logout choice goes
        // to IUIMain::OnLogout when the live views allow it, its update choice emits
        // signal_updateClicked
    }
    return QWidget::eventFilter(watched, event);
}

void CUIVQMainFrame::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) RetranslateUi();
    QWidget::changeEvent(event);
}
