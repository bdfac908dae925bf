#include "shell/VQClient.h"

#include "account/LogicLogin.h"
#include "account/LogicRegister.h"
#include "account/LoginSessionHost.h"
#include "account/UIVQLogin.h"
#include "app/GlobalApplication.h"
#include "app/region/LocationLanguage.h"
#include "app/startup/SingleInstance.h"
#include "camera/showmgr/ICameraShowMgr.h"
#include "devices/logic/AdapterCameraSessions.h"
#include "devices/frameimg/LogicLoadCameraFrameImg.h"
#include "devices/logic/LogicDeviceList.h"
#include "auxiliary/update/LogicUpdate.h"
#include "logdll/VQLog.h"
#include "shell/MainWindowServices.h"
#include "shell/common/ShellHelpers.h"
#include "shell/interface/ILogicAlertMsg.h"
#include "shell/interface/ILogicCameraShowCloudStorage.h"
#include "shell/interface/ILogicCameraShowCloudStorageHttp.h"
#include "shell/interface/ILogicCloudStorageImage.h"
#include "shell/interface/ILogicDeivceList.h"
#include "shell/interface/ILogicLoadCameraFrameImg.h"
#include "shell/interface/IUIAlertMsgList.h"
#include "shell/interface/IUIDeviceList.h"
#include "shell/interface/IUILogin.h"
#include "shell/interface/IUIVQVideoShowAlertMsg.h"
#include "shell/interface/IUIVQVideoShowMain.h"
#include "shell/mainframe/UIVQMainFrame.h"
#include "shell/popup/VQCommonShowDlg.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDBusConnection>
#include <QDialog>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWindow>

namespace {
// The own update check runs after the first sign-in of the process only.
bool g_bOwnUpdateCheckSent = false;

const int kBorder = 3;   // width of the resize borders
const int kCorner = 10;  // side of the bottom-right resize square
}  // namespace

VQClient::VQClient(QWidget* parent, Qt::WindowFlags flags) : QMainWindow(parent, flags) {
    omdshell::InitShellLook();
    m_pLogicDeviceList = std::make_unique<CLogicDeviceList>();
    m_pLoadCameraFrameImg = std::make_unique<CLogicLoadCameraFrameImg>();
    static CAdapterCameraSessions s_cameraSessions;  // the device list reaches the camera adapter here
    if (!GetDeviceListCameraSessions()) SetDeviceListCameraSessions(&s_cameraSessions);
    static CShowMgrLiveViews s_liveViews;  // PIN results reach the open single view or grid cell
    if (!GetDeviceListLiveViews()) SetDeviceListLiveViews(&s_liveViews);
    // the region settings hand out their application pointer (which nobody sets); the
    // checker keeps it and never uses it
    QObject* application = CLocationLanguageMgr::GetInstance()->GetApplication();
    m_pUpdate = std::make_unique<CLogicUpdate>(application, this);
    BuildForm();
    m_pLogicLogin = std::make_unique<CLogicLogin>();
    m_pLogicRegister = std::make_unique<CLogicRegister>();
    m_pSessionHost = std::make_unique<CLoginSessionHost>();
    CVQUserInfoMgr::GetInstance()->SetSessionHost(m_pSessionHost.get());
    InitWindowChrome();
    InitConnections();
    // a second copy finds the window by its tag: the activation socket named after it
    winId();
    if (QWindow* w = windowHandle()) {
        w->setProperty(kMainWindowTag, 1);
        w->installEventFilter(this);
        m_pFilteredWindow = w;
    }
    StartActivationListener();
    WatchSystemSleep();
}

VQClient::~VQClient() {
    StopActivationListener();
    m_connections.clear();
    m_signalRegistry.clear();
    CVQUserInfoMgr::GetInstance()->SetSessionHost(nullptr);
    m_pSessionHost.reset();
    m_pLogicRegister.reset();
    m_pLogicLogin.reset();
    m_pUpdate.reset();
    m_pLoadCameraFrameImg.reset();  // its destructor ends the loader's thread
}

void VQClient::BuildForm() {
    setObjectName("VQClientClass");
    resize(1024, 700);
    setMinimumSize(1024, 700);
    setStyleSheet(omdshell::LoadStyleSheet(":/VQClient/styles/vqclient.qss"));

    m_pCentral = new CMainCentralWidget(this);
    m_pCentral->setObjectName("centralWidget");
    auto* v = new QVBoxLayout(m_pCentral);
    v->setSpacing(0);
    v->setContentsMargins(1, 1, 1, 1);

    // title bar
    m_pTitle = new CMainTitle(m_pCentral);
    m_pTitle->setObjectName("widgetTitle");
    m_pTitle->setFixedHeight(69);
    auto* title = new QHBoxLayout(m_pTitle);
    title->setContentsMargins(0, 0, 0, 0);
    title->setSpacing(0);

    auto* left = new QWidget(m_pTitle);
    left->setObjectName("widget_titleleft");
    auto* leftRow = new QHBoxLayout(left);
    leftRow->setContentsMargins(23, 0, 0, 0);
    leftRow->setSpacing(10);
    m_pLogo = new CStyledWidget(left);
    m_pLogo->setObjectName("widget");
    m_pLogo->setFixedSize(28, 24);
    m_pTitleLabel = new QLabel(left);
    m_pTitleLabel->setObjectName("label");
    m_pTitleAd = new CStyledWidget(left);
    m_pTitleAd->setObjectName("widget_AD");
    leftRow->addWidget(m_pLogo);
    leftRow->addWidget(m_pTitleLabel);
    leftRow->addWidget(m_pTitleAd);
    title->addWidget(left);
    title->addItem(new QSpacerItem(293, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));

    auto* right = new QWidget(m_pTitle);
    right->setObjectName("widget_titleright");
    right->setFixedWidth(500);
    right->setCursor(Qt::ArrowCursor);
    auto makeButton = [right](const char* name, int x) {
        auto* b = new QPushButton(right);
        b->setObjectName(name);
        b->setGeometry(x, 30, 18, 18);
        b->setCursor(Qt::PointingHandCursor);
        b->setFocusPolicy(Qt::ClickFocus);
        return b;
    };
    m_pBtnMin = makeButton("pushButton_min", 392);
    m_pBtnMax = makeButton("pushButton_max", 422);
    m_pBtnRestore = makeButton("pushButton_restore", 422);
    m_pBtnClose = makeButton("pushButton_close", 452);
    title->addWidget(right);
    v->addWidget(m_pTitle);

    // pages
    m_pStack = new CStackedWidgetBottomRightTransparent(m_pCentral);
    m_pStack->setObjectName("stackedWidget");
    m_pLoginPage = new CUIVQLogin;
    m_pLoginPage->setObjectName("page_login");
    m_pStack->addWidget(m_pLoginPage);
    m_pMainFrame = new CUIVQMainFrame;
    m_pMainFrame->setObjectName("page_mainframe");
    m_pStack->addWidget(m_pMainFrame);
    m_pStack->setCurrentIndex(0);
    v->addWidget(m_pStack, 1);

    setCentralWidget(m_pCentral);
    RetranslateUi();
}

void VQClient::RetranslateUi() {
    m_pTitleLabel->setText(tr("ZA Viro Zedodo"));
    setWindowTitle(tr("ZA Viro Zedodo"));
}

void VQClient::InitWindowChrome() {
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowMinimizeButtonHint);
    setWindowTitle(tr("ZA Viro Zedodo"));
    setWindowIcon(QIcon(":/VQClient/Resources/vqlogo.ico"));
    m_pLogo->setFixedSize(28, 24);
    m_pBtnRestore->hide();
    m_pTitleAd->hide();
}

void VQClient::InitConnections() {
    connect(m_pBtnMin, &QPushButton::clicked, this, &VQClient::slot_btnClickMin);
    connect(m_pBtnMax, &QPushButton::clicked, this, &VQClient::slot_btnClickMax);
    connect(m_pBtnRestore, &QPushButton::clicked, this, &VQClient::slot_btnClickRestore);
    connect(m_pBtnClose, &QPushButton::clicked, this, &VQClient::slot_btnClickClose);
    connect(m_pStack, &QStackedWidget::currentChanged, this, &VQClient::slot_stackedWidgetCurrentChanged);
    connect(m_pMainFrame, &CUIVQMainFrame::signal_updateClicked, this, [] {
        // the user asked for the new version: the window's own update checker takes over
        // once it has an update step
        VQ_LOG(L"OMDeskClient.log", 4, "VQClient::signal_updateClicked", "update asked by the user");
    });
    GetMainWindowServices()->SendUsage(EShellUsage::ShowLoginPage);
}

void VQClient::Init() {
    // name bus: registration, announcement, registry emptied
    for (int id = 1; id <= 24; ++id)
        if (IVQInterface* i = GetInterface(id)) i->RegisterSignals(this);
    for (auto it = m_signalRegistry.constBegin(); it != m_signalRegistry.constEnd(); ++it) {
        const QByteArray signature = it.value().signature.toLatin1();
        for (int id = 1; id <= 24; ++id)
            if (IVQInterface* i = GetInterface(id)) i->OnSignalRegistered(it.key(), it.value().sender, signature.constData());
    }
    m_signalRegistry.clear();

    // the login window shows the remembered account and may sign in by itself
    m_pLoginPage->LoadLastLoginAccount();
    m_pMainFrame->InitPages();
    GetMainWindowServices()->AttachCloudPlaybackWatchUI();
    GetMainWindowServices()->SendUsage(GetMainWindowServices()->GetLoginType() != 0 ? EShellUsage::BeginHomePageOpen
                                                                                     : EShellUsage::BeginLoginPageOpen);
}

IVQInterface* VQClient::OwnedLogicInterface(int id) {
    // The logic objects the window owns: 1 login, 2 device list, 3 alert messages,
    // 5 camera binding, 7 registration, 10 last-picture loader, 19 cloud playback,
    // 20 cloud-storage requests, 23 purchase requests, 24 web-image cache. Numbers whose
    // object is not part of the program yet answer null.
    if (id == 1 && m_pLogicLogin) return static_cast<ILogicLogin*>(m_pLogicLogin.get());
    if (id == ILogicRegister::kInterfaceId && m_pLogicRegister)
        return static_cast<ILogicRegister*>(m_pLogicRegister.get());
    if (id == ILogicLoadCameraFrameImg::kInterfaceId && m_pLoadCameraFrameImg)
        return static_cast<ILogicLoadCameraFrameImg*>(m_pLoadCameraFrameImg.get());
    return nullptr;
}

IVQInterface* VQClient::GetInterface(int id) {
    if (id < 1 || id > 24) return nullptr;
    if (id == ILogicDeivceList::kInterfaceId && m_pLogicDeviceList)
        return static_cast<ILogicDeivceList*>(m_pLogicDeviceList.get());
    switch (id) {
    case 1:
    case 2:
    case 3:
    case 5:
    case 7:
    case 10:
    case 19:
    case 20:
    case 23:
    case 24: return OwnedLogicInterface(id);
    case 13: return static_cast<IUIMain*>(this);
    case 8:
    case 9:
    case 11: return m_pLoginPage ? m_pLoginPage->GetInterface(id) : nullptr;
    default: return m_pMainFrame ? m_pMainFrame->GetInterface(id) : nullptr;
    }
}

void VQClient::RegisterSignal(int signalNumber, QObject* sender, const char* signature) {
    m_signalRegistry.insert(signalNumber, SignalEntry{sender, QString::fromLatin1(signature)});
}

void VQClient::OnSignalRegistered(int signalNumber, QObject* object, const char* signature) {
    auto it = m_signalRegistry.constFind(signalNumber);
    if (it == m_signalRegistry.constEnd()) return;
    const QString key = QString("%1:%2").arg(reinterpret_cast<quintptr>(it.value().sender)).arg(it.value().signature);
    auto c = m_connections.find(key);
    if (c == m_connections.end()) return;
    c->slots_.append(SlotEntry{object, QString::fromLatin1(signature)});
}

void VQClient::ConnectAll() {
    for (const Connection& c : qAsConst(m_connections))
        for (const SlotEntry& s : c.slots_)
            QObject::connect(c.signal.sender, c.signal.signature.toLatin1().constData(), s.receiver,
                             s.signature.toLatin1().constData());
}

void VQClient::ShowPage(int page) {
    if (page == 0) {
        m_pLoginPage->ShowPage(0);
        m_pStack->setCurrentIndex(0);
        m_pLoginPage->ResetAccountPage();
    } else if (page == 1) {
        m_pStack->setCurrentIndex(1);
        m_pMainFrame->ResetToFirstTab();
    }
}

int VQClient::GetCurrentPage() { return m_pStack->currentIndex() == 1 ? 1 : 0; }

void VQClient::OnLoginSuccess() {
    CMainWindowServices* services = GetMainWindowServices();
    if (!g_bOwnUpdateCheckSent) {
        g_bOwnUpdateCheckSent = true;
        m_pUpdate->SendUpgrade();
    }
    const qint64 userId = services->GetUserId();
    if (auto* deviceList = QueryInterface<ILogicDeivceList>(this)) deviceList->SendGetDeviceList();
    services->LoadUserGroups();
    if (auto* frames = QueryInterface<ILogicLoadCameraFrameImg>(this)) frames->Reload(userId);
    if (auto* alerts = QueryInterface<ILogicAlertMsg>(this)) alerts->SetCurrentUser(userId);
    if (auto* cloud = QueryInterface<ILogicCameraShowCloudStorageHttp>(this))
        if (ILogicCloudStorageImage* images = cloud->GetCloudStorageImage()) images->SetCurrentUser(userId);
    services->LoadAndResumeDownloads(userId);
    services->LoadLastTipBuyUser();
    services->SendUsage(EShellUsage::BeginHomePageOpen);
    services->SendUsage(EShellUsage::EndLoginPageOpen);
}

void VQClient::OnLogout() {
    CMainWindowServices* services = GetMainWindowServices();
    if (m_pLogicDeviceList) m_pLogicDeviceList->OnSignedOut();
    services->SaveAndStopDownloads();
    m_pTitleAd->hide();
    services->ClearTitleAd(m_pTitleAd);
    if (ICameraShowMgr* show = GetCameraShowMgr()) show->CloseAllCameraShow(false);
    if (auto* cloudPlay = QueryInterface<ILogicCameraShowCloudStorage>(this)) cloudPlay->StopCloudPlay();
    services->ClearSession();
    services->SendUsage(EShellUsage::EndHomePageOpen);
    services->SendUsage(EShellUsage::BeginLoginPageOpen);
    if (auto* main = QueryInterface<IUIMain>(this)) main->ShowPage(0);
    if (auto* login = QueryInterface<IUILogin>(this)) {
        login->ShowPage(0);
        login->ClearKeepLoggedIn();
    }
    if (auto* devices = QueryInterface<IUIDeviceList>(this)) devices->ClearDeviceList();
    if (auto* alertVideo = QueryInterface<IUIVQVideoShowAlertMsg>(this)) alertVideo->ClearAlertMsg();
    if (auto* alertList = QueryInterface<IUIAlertMsgList>(this)) alertList->ClearAlertMsgList();
    if (auto* pane = QueryInterface<IUIVQVideoShowMain>(this)) pane->SetPage(0);
    services->UnInitCameraStates();
}

int VQClient::ShowMsg(const QString& text, int buttons) { return CVQCommonShowDlg::ShowMsg(text, buttons); }

void VQClient::ShowMainTitleAd() {
    if (GetCurrentPage() == 1 && GetMainWindowServices()->LoadTitleAd(m_pTitleAd)) m_pTitleAd->setVisible(true);
}

void VQClient::ShowAdOnceAfterLogin() {
    auto* pane = QueryInterface<IUIVQVideoShowMain>(this);
    if (!pane || pane->GetPage() != 0) return;
    // the after-login advertisement dialog runs here, modally, once the program has one
}

void VQClient::SetHasNewVersion(bool hasNewVersion) { m_pMainFrame->SetHasNewVersion(hasNewVersion); }

bool VQClient::IsPointOnTitleControl(const QPoint& point) {
    for (QWidget* c : {static_cast<QWidget*>(m_pBtnMin), static_cast<QWidget*>(m_pBtnMax),
                       static_cast<QWidget*>(m_pBtnRestore), static_cast<QWidget*>(m_pBtnClose), m_pTitleAd}) {
        if (!c->isVisibleTo(this)) continue;
        if (c->geometry().contains(c->parentWidget()->mapFrom(this, point))) return true;
    }
    return false;
}

int VQClient::HitTestFrame(const QPoint& point) {
    const int x = point.x(), y = point.y();
    const int w = width(), h = height();
    const int T = m_pTitle->height();
    auto titleAnswer = [&] { return IsPointOnTitleControl(point) ? FrameHitClient : FrameHitCaption; };
    if (isMaximized() || isMinimized()) {
        if (y < T && y > m_pTitle->y()) return titleAnswer();
        return FrameHitClient;
    }
    if (x < kBorder) {
        if (y < kBorder) return FrameHitTopLeft;
        if (y > h - kBorder) return FrameHitBottomLeft;
        return FrameHitLeft;
    }
    if (x > w - kCorner) {
        if (y > h - kCorner) return FrameHitBottomRight;
        if (x > w - kBorder) {
            if (y < kBorder) return FrameHitTopRight;
            if (y > h - kBorder) return FrameHitBottomRight;
            return FrameHitRight;
        }
        return FrameHitNone;
    }
    if (y < kBorder) return FrameHitTop;
    if (y > h - kBorder) return FrameHitBottom;
    if (y < T) return titleAnswer();
    return FrameHitClient;
}

void VQClient::ToggleMaximized() {
    if (isMaximized() || isMinimized())
        showNormal();
    else
        showMaximized();
}

void VQClient::UpdateFrameCursor(const QPoint& point) {
    if (!m_pFilteredWindow) return;
    const int hit = HitTestFrame(point);
    if (FrameHitEdges(hit)) {
        m_pFilteredWindow->setCursor(FrameHitCursor(hit));
        m_bFrameCursor = true;
        return;
    }
    if (!m_bFrameCursor) return;
    m_bFrameCursor = false;
    // back to the cursor of the widget under the mouse
    QWidget* w = childAt(point);
    while (w && !w->testAttribute(Qt::WA_SetCursor)) w = w->parentWidget();
    m_pFilteredWindow->setCursor(w ? w->cursor() : cursor());
}

bool VQClient::HandleFrameMouse(QEvent* event) {
    auto* me = static_cast<QMouseEvent*>(event);
    const QPoint pos = me->pos();
    switch (event->type()) {
    case QEvent::MouseMove:
        if (me->buttons() & Qt::LeftButton) {
            if (m_drag.IsFollowing()) {
                m_drag.Follow(me->globalPos());
                return true;
            }
            if (m_bCaptionPressed) {
                if ((me->globalPos() - m_captionPressGlobal).manhattanLength() >= QApplication::startDragDistance()) {
                    m_bCaptionPressed = false;
                    if (isMaximized()) return true;  // a maximized window stays where it is
                    m_drag.BeginMove(this, m_captionPressGlobal);
                    if (m_drag.IsFollowing()) m_drag.Follow(me->globalPos());
                }
                return true;
            }
            return false;
        }
        // Qt first (enter and leave set the cursor of the widget under the mouse), then the
        // frame's cursor over the borders
        if (m_bDispatchingMove) return false;
        m_bDispatchingMove = true;
        QCoreApplication::sendEvent(m_pFilteredWindow, event);
        m_bDispatchingMove = false;
        UpdateFrameCursor(pos);
        return true;
    case QEvent::MouseButtonPress: {
        if (me->button() != Qt::LeftButton) return false;
        const int hit = HitTestFrame(pos);
        const Qt::Edges edges = FrameHitEdges(hit);
        if (!edges && hit != FrameHitCaption) return false;
        if (ICameraShowMgr* show = GetCameraShowMgr()) show->NotifyUserActivity(true);
        if (edges) {
            m_drag.BeginResize(this, edges, me->globalPos());
        } else {
            m_bCaptionPressed = true;
            m_captionPressGlobal = me->globalPos();
        }
        return true;
    }
    case QEvent::MouseButtonRelease:
        if (m_drag.IsFollowing() || m_bCaptionPressed) {
            m_drag.End();
            m_bCaptionPressed = false;
            return true;
        }
        return false;
    case QEvent::MouseButtonDblClick: {
        if (me->button() != Qt::LeftButton) return false;
        const int hit = HitTestFrame(pos);
        if (hit != FrameHitCaption && !FrameHitEdges(hit)) return false;
        if (pos.y() < m_pTitle->height() && pos.x() >= kBorder && pos.x() <= width() - kBorder &&
            !IsPointOnTitleControl(pos))
            ToggleMaximized();
        return true;
    }
    default: return false;
    }
}

bool VQClient::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_pFilteredWindow) {
        switch (event->type()) {
        case QEvent::MouseMove:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
            if (HandleFrameMouse(event)) return true;
            break;
        default: break;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void VQClient::slot_btnClickMin() { showMinimized(); }
void VQClient::slot_btnClickMax() { showMaximized(); }
void VQClient::slot_btnClickRestore() { showNormal(); }
void VQClient::slot_btnClickClose() { close(); }

void VQClient::slot_stackedWidgetCurrentChanged(int aiIndex) {
    CMainWindowServices* services = GetMainWindowServices();
    if (aiIndex == 0) {
        services->SendUsage(EShellUsage::ShowLoginPage);
        services->SendUsage(EShellUsage::HideHomePage);
    } else if (aiIndex == 1) {
        services->SendUsage(EShellUsage::HideLoginPage);
        services->SendUsage(EShellUsage::ShowHomePage);
    }
}

void VQClient::closeEvent(QCloseEvent* event) {
    CMainWindowServices* services = GetMainWindowServices();
    ICameraShowMgr* show = GetCameraShowMgr();
    if (show && !show->CanCloseCameraShow()) {
        VQ_LOG(L"OMDeskClient.log", 4, __FUNCTION__, "close refused by a live view");
        event->ignore();
        return;
    }
    services->SaveAndStopDownloads();
    services->SendUsage(EShellUsage::AppExit);
    services->SendUsage(EShellUsage::SendAllOpenEvents);
    if (show) show->CloseAllOnAppExit();
    services->UnInitCameraStates();
    if (auto* cloudPlay = QueryInterface<ILogicCameraShowCloudStorage>(this)) cloudPlay->StopCloudPlay();
    if (auto* devices = QueryInterface<IUIDeviceList>(this)) devices->ClearDeviceList();
    StopActivationListener();
    event->accept();
}

void VQClient::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    m_bMainWindowShown = true;
    // the popups that went away with the window come back with it
    const QList<QPointer<QDialog>> dialogs = m_hiddenDialogs;
    m_hiddenDialogs.clear();
    for (const QPointer<QDialog>& d : dialogs)
        if (d && !d->inherits("CCameraShowGroupItemBottomPanel")) d->show();
    if (ICameraShowMgr* show = GetCameraShowMgr()) show->SetMainWindowHidden(false);
}

void VQClient::hideEvent(QHideEvent* event) {
    for (QDialog* d : findChildren<QDialog*>()) {
        if (!d->isVisible()) continue;
        d->hide();
        m_hiddenDialogs.append(d);
    }
    if (ICameraShowMgr* show = GetCameraShowMgr()) show->SetMainWindowHidden(true);
    m_bMainWindowShown = false;
    QMainWindow::hideEvent(event);
}

void VQClient::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    UpdateMaxRestoreButtons();
}

void VQClient::UpdateMaxRestoreButtons() {
    if (isMaximized()) {
        const bool hadFocus = m_pBtnMax->hasFocus();
        m_pBtnRestore->show();
        m_pBtnMax->hide();
        if (hadFocus) m_pBtnRestore->setFocus();
    } else {
        const bool hadFocus = m_pBtnRestore->hasFocus();
        m_pBtnRestore->hide();
        m_pBtnMax->show();
        if (hadFocus) m_pBtnMax->setFocus();
    }
}

void VQClient::moveEvent(QMoveEvent* event) {
    QMainWindow::moveEvent(event);
    if (isMaximized() && event->oldPos() == QPoint(0, 0)) {
        m_pBtnRestore->hide();
        m_pBtnMax->show();
    }
    m_pMainFrame->OnMainWindowMoved();
}

void VQClient::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) RetranslateUi();
    // a window manager may maximize without changing the size (or not resize at all)
    if (event->type() == QEvent::WindowStateChange) UpdateMaxRestoreButtons();
    QMainWindow::changeEvent(event);
}

void VQClient::WatchSystemSleep() {
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) return;
    bus.connect("org.freedesktop.login1", "/org/freedesktop/login1", "org.freedesktop.login1.Manager", "PrepareForSleep",
                this, SLOT(slot_prepareForSleep(bool)));
}

void VQClient::slot_prepareForSleep(bool start) {
    if (start) OnSystemSuspend();
}

void VQClient::OnSystemSuspend() {
    if (ICameraShowMgr* show = GetCameraShowMgr()) show->SuspendAllCameraShow();
}

void VQClient::StartActivationListener() {
    m_pActivation = new QLocalServer(this);
    m_pActivation->setSocketOptions(QLocalServer::UserAccessOption);
    const QString path = MainWindowTagSocketPath();
    // a socket left behind by a copy that crashed; we hold the single-instance lock, so it is stale
    QLocalServer::removeServer(path);
    if (!m_pActivation->listen(path)) {
        VQ_LOG(L"OMDeskClient.log", 2, __FUNCTION__, "activation socket not available: %s",
               m_pActivation->errorString().toUtf8().constData());
        return;
    }
    connect(m_pActivation, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* s = m_pActivation->nextPendingConnection()) {
            connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
            connect(s, &QLocalSocket::readyRead, this, [this, s] {
                while (s->bytesAvailable() >= 4) {
                    const QByteArray m = s->read(4);
                    const unsigned msg = static_cast<unsigned char>(m[0]) | (static_cast<unsigned char>(m[1]) << 8);
                    OnActivateMessage(msg);
                }
            });
        }
    });
}

void VQClient::StopActivationListener() {
    if (!m_pActivation || !m_pActivation->isListening()) return;
    m_pActivation->close();
    QLocalServer::removeServer(MainWindowTagSocketPath());
}

void VQClient::OnActivateMessage(unsigned message) {
    if (message != kActivateMessage) return;
    VQ_LOG(L"OMDeskClient.log", 4, __FUNCTION__, "activation message, enabled=%d", m_bActivateEnable ? 1 : 0);
    ActivateFromOtherInstance();
}

void VQClient::ActivateFromOtherInstance() {
    if (!m_bActivateEnable) return;
    if (!isVisible()) showNormal();
    setWindowState(windowState() & ~Qt::WindowMinimized);
    raise();
    activateWindow();
}
