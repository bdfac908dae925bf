/*
 * Runs the program's frameless main window: a stacked widget with the login page made at once and
 * the main frame added only when a lookup or a sign-in first needs it. It owns the logic objects
 * and answers the numbered interface lookup (1 to 24) for them, for itself, for the login page's
 * interfaces and for the frame's pages; RunNameBus lets every interface register its signals and
 * hear of the others' so they can record connections. Sign-in, sign-out and close drive the
 * session, downloads, live views and usage analytics through the installed main-window services.
 * Mouse events of the native window are filtered to move and resize the frameless window by its
 * borders and title bar. A local socket lets a second copy bring the window forward, and logind's
 * sleep signal suspends the live views.
 */
#include "shell/VQClient.h"
#include "ui_VQClient.h"

#include "account/LogicLogin.h"
#include "account/LogicRegister.h"
#include "cloud/logic/CameraShowLogicCloudStorage.h"
#include "cloud/logic/LogicCameraShowCloudStorage.h"
#include "alertmsg/logic/LogicAlertMsg.h"
#include "account/LoginSessionHost.h"
#include "account/UIVQLogin.h"
#include "app/GlobalApplication.h"
#include "app/region/LocationLanguage.h"
#include "app/startup/SingleInstance.h"
#include "camera/showmgr/ICameraShowMgr.h"
#include "cloudbuy/logic/LogicCloudStorageBuy.h"
#include "cloudbuy/logic/LogicWebImageCache.h"
#include "devices/logic/AdapterCameraSessions.h"
#include "devices/frameimg/LogicLoadCameraFrameImg.h"
#include "devices/logic/LogicDeviceList.h"
#include "auxiliary/ads/UIADAPPCenterShowOnceWhenLogin.h"
#include "auxiliary/update/LogicUpdate.h"
#include "binddevice/logic/LogicBindDevice.h"
#include "logdll/VQLog.h"
#include "shell/MainWindowServices.h"
#include "shell/chrome/WindowSystem.h"
#include "shell/common/ShellHelpers.h"
#include "shell/common/WidgetHelpers.h"
#include "shell/interface/ILogicAlertMsg.h"
#include "shell/interface/ILogicCameraShowCloudStorage.h"
#include "shell/interface/ILogicCameraShowCloudStorageHttp.h"
#include "shell/interface/ILogicCloudStorageImage.h"
#include "shell/interface/ILogicDeivceList.h"
#include "shell/interface/ILogicLoadCameraFrameImg.h"
#include "shell/interface/IUIAlertMsgList.h"
#include "shell/interface/IUIDeviceList.h"
#include "shell/interface/IUIForgotPassword.h"
#include "shell/interface/IUILogin.h"
#include "shell/interface/IUIRegister.h"
#include "shell/interface/IUIVQVideoShowAlertMsg.h"
#include "shell/interface/IUIVQVideoShowMain.h"
#include "shell/mainframe/UIVQMainFrame.h"
#include "shell/popup/UIDlgPopupParentOwner.h"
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
#include <QThread>
#include <QVBoxLayout>
#include <QWindow>

namespace {
// The own update check runs after the first sign-in of the process only.
bool g_bOwnUpdateCheckSent = false;

// HitTestFrame uses both, in pixels from the window's edges, to tell edges, corner and title
// apart.
const int kBorder = 3;   // width of the resize borders
const int kCorner = 10;  // side of the bottom-right resize square
}  // namespace

VQClient::VQClient(QWidget* parent, Qt::WindowFlags flags) : QMainWindow(parent, flags), ui(new Ui::VQClient()) {
    omdshell::InitShellLook();
    m_pLogicDeviceList = std::make_unique<CLogicDeviceList>();
    m_pLogicAlertMsg = std::make_unique<CLogicAlertMsg>();
    m_pLoadCameraFrameImg = std::make_unique<CLogicLoadCameraFrameImg>();
    m_pCloudVideos = std::make_unique<CLogicCameraShowCloudStorage>();
    m_pCloudPlayback = std::make_unique<CCameraShowLogicCloudStorage>();
    // Function-local statics outlive the window; each is installed only when nothing was installed
    // before, so an earlier installation wins.
    static CAdapterCameraSessions s_cameraSessions;  // the device list reaches the camera adapter here
    if (!GetDeviceListCameraSessions()) SetDeviceListCameraSessions(&s_cameraSessions);
    static CShowMgrLiveViews s_liveViews;  // PIN results reach the open single view or grid cell
    if (!GetDeviceListLiveViews()) SetDeviceListLiveViews(&s_liveViews);
    // the region settings hand out their application pointer (which nobody sets); the
    // checker keeps it and never uses it
    QObject* application = CLocationLanguageMgr::GetInstance()->GetApplication();
    m_pUpdate = std::make_unique<CLogicUpdate>(application, this);
    // The window's flags and style sheet go on before its pages exist: set afterwards, each
    // would walk and restyle every widget of every page once more.
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowMinimizeButtonHint);
    setStyleSheet(omdshell::LoadStyleSheet(":/VQClient/styles/vqclient.qss"));
    ui->setupUi(this);
    // The native window comes before the pages: making it loads the window system's OpenGL
    // driver, and meanwhile the font database can fill on its own thread (app/main.cpp).
    // A second copy finds the window by its tag: the activation socket named after it.
    winId();
    // The handle exists once winId has made the native window; filtering it lets eventFilter see
    // mouse events before any widget does.
    if (QWindow* w = windowHandle()) {
        w->setProperty(kMainWindowTag, 1);
        w->installEventFilter(this);
        // Without a handle the frame's move, resize and cursor handling stay off, since
        // eventFilter and UpdateFrameCursor test this pointer.
        m_pFilteredWindow = w;
    }
    // The login page is made inside the page stack, so that the window's style sheet styles
    // it once: made apart and then added, its every widget would be restyled on the move.
    m_pLoginPage = new CUIVQLogin(ui->stackedWidget);
    m_pLoginPage->setObjectName(QStringLiteral("page_login"));
    // ShowPage(0) selects index 0 of the stack, and the usage slot counts index 0 as the login
    // page and index 1 as the home page.
    ui->stackedWidget->addWidget(m_pLoginPage);
    m_pLogicLogin = std::make_unique<CLogicLogin>();
    m_pLogicBindDevice = std::make_unique<CLogicBindDevice>();
    m_pLogicRegister = std::make_unique<CLogicRegister>();
    m_pLogicCloudStorageBuy = std::make_unique<CLogicCloudStorageBuy>();
    m_pWebImageCache = std::make_unique<CLogicWebImageCache>();
    m_pSessionHost = std::make_unique<CLoginSessionHost>();
    // The session manager calls back through this host; the destructor detaches it before freeing
    // it.
    CVQUserInfoMgr::GetInstance()->SetSessionHost(m_pSessionHost.get());
    InitWindowChrome();
    InitConnections();
    StartActivationListener();
    WatchSystemSleep();
}

// Builds the frame on the first call; null while tearing down, while the frame is being built, or
// when called off the GUI thread.
CUIVQMainFrame* VQClient::MainFrame() { return EnsureMainFrame(); }
CUIVQLogin* VQClient::LoginWindow() const { return m_pLoginPage; }

VQClient::~VQClient() {
    m_bTearingDown = true;  // a lookup from here on builds no main frame
    // The activation socket closes first, so no message from a second copy arrives while the
    // members below are being released.
    StopActivationListener();
    // The wiring tables hold raw sender and receiver pointers, and they are emptied before the
    // objects behind those pointers are destroyed.
    m_connections.clear();
    m_signalRegistry.clear();
    m_announcedSignals.clear();
    // Detached before the host is freed, so the session manager keeps no pointer to a deleted
    // host.
    CVQUserInfoMgr::GetInstance()->SetSessionHost(nullptr);
    m_pSessionHost.reset();
    m_pWebImageCache.reset();  // saves the picture index
    m_pLogicCloudStorageBuy.reset();
    m_pLogicRegister.reset();
    m_pLogicBindDevice.reset();
    m_pLogicLogin.reset();
    m_pUpdate.reset();
    m_pLoadCameraFrameImg.reset();  // its destructor ends the loader's thread
    m_pCloudPlayback.reset();         // closes its player (and joins the player's threads)
    m_pCloudVideos.reset();           // cancels its pending requests
    m_pLogicAlertMsg.reset();       // its destructor ends the alert store's thread
}

void VQClient::InitWindowChrome() {
    setWindowTitle(tr("ZA Viro Zedodo"));
    // (the program's icon is set once the window is on screen: app/main.cpp)
    ui->widget->setFixedSize(28, 24);
    ui->pushButton_restore->hide();
    // The banner stays hidden until ShowMainTitleAd manages to load a picture into it.
    ui->widget_AD->hide();
}

void VQClient::InitConnections() {
    // popups modal over the window's content leave the window's own controls usable
    for (QWidget* control : std::initializer_list<QWidget*>{ui->pushButton_min, ui->pushButton_max,
                                                            ui->pushButton_restore, ui->pushButton_close})
        control->setProperty(kWindowControlProperty, true);
    connect(ui->pushButton_min, &QPushButton::clicked, this, &VQClient::slot_btnClickMin);
    connect(ui->pushButton_max, &QPushButton::clicked, this, &VQClient::slot_btnClickMax);
    connect(ui->pushButton_restore, &QPushButton::clicked, this, &VQClient::slot_btnClickRestore);
    connect(ui->pushButton_close, &QPushButton::clicked, this, &VQClient::slot_btnClickClose);
    // Every page switch sends the matching show and hide usage through
    // slot_stackedWidgetCurrentChanged.
    connect(ui->stackedWidget, &QStackedWidget::currentChanged, this, &VQClient::slot_stackedWidgetCurrentChanged);
    // the login window's sign-up and password-reset pages come when first needed
    connect(m_pLoginPage, &CUIVQLogin::signal_accountPagesBuilt, this, [this] {
        // Before Init these pages are left to Init's full pass over 1 to 24; after it, only the
        // two new interfaces are registered and announced.
        if (m_bInitDone) RunNameBus({IUIRegister::kInterfaceId, IUIForgotPassword::kInterfaceId});
    });
    // Sent here because the login page is the first page shown and no stack change announces it.
    GetMainWindowServices()->SendUsage(EShellUsage::ShowLoginPage);
}

// Runs in four steps. Each interface in ids first registers its signals into m_signalRegistry
// through RegisterSignal. Every existing interface from 1 to 24 then hears of each newly
// registered signal. Signals announced in earlier runs are then told to the new ids only, so a
// newly built interface can still reach older senders. Finally the new signals join
// m_announcedSignals. Example: Init passes 1 to 24 with nothing announced yet, so the third step
// does nothing; when the frame is built later, its ten ids register, every existing interface
// hears of their signals, and the ten hear of everything announced before.
void VQClient::RunNameBus(const QList<int>& ids) {
    // registration, announcement, registry emptied
    for (int id : ids)
        if (IVQInterface* i = LookUp(id, false)) i->RegisterSignals(this);
    for (auto it = m_signalRegistry.constBegin(); it != m_signalRegistry.constEnd(); ++it) {
        const QByteArray signature = it.value().signature.toLatin1();
        // LookUp with build false: announcing never builds the main frame, and interfaces not made
        // yet are skipped here and reached in the earlier-signals step when their own run comes.
        for (int id = 1; id <= 24; ++id)
            if (IVQInterface* i = LookUp(id, false))
                i->OnSignalRegistered(it.key(), it.value().sender, signature.constData());
    }
    for (const AnnouncedSignal& earlier : qAsConst(m_announcedSignals)) {
        // A sender recorded as null is never announced.
        if (!earlier.sender) continue;
        for (int id : ids)
            if (IVQInterface* i = LookUp(id, false))
                i->OnSignalRegistered(earlier.number, earlier.sender, earlier.signature.constData());
    }
    for (auto it = m_signalRegistry.constBegin(); it != m_signalRegistry.constEnd(); ++it)
        m_announcedSignals.append(AnnouncedSignal{it.key(), it.value().sender, it.value().signature.toLatin1()});
    // Emptied so the next run announces only what its own ids register.
    m_signalRegistry.clear();
}

void VQClient::Init() {
    // the interfaces that exist now (the main frame's come with it)
    QList<int> ids;
    // Every interface number, since at this point the lookup answers only what already exists.
    for (int id = 1; id <= 24; ++id) ids << id;
    RunNameBus(ids);
    // Set after the pass: from here GetInterface may build the main frame, and later page
    // additions run their own pass.
    m_bInitDone = true;

    // the login window shows the remembered account and may sign in by itself (which builds
    // the main frame)
    m_pLoginPage->LoadLastLoginAccount();
    // A login kind other than 0 at this point starts the home page's open timing instead of the
    // login page's.
    GetMainWindowServices()->SendUsage(GetMainWindowServices()->GetLoginType() != 0 ? EShellUsage::BeginHomePageOpen
                                                                                     : EShellUsage::BeginLoginPageOpen);
}

CUIVQMainFrame* VQClient::EnsureMainFrame() {
    // An existing frame is returned as is; during teardown, or when re-entered while the frame's
    // constructor runs, the answer is m_pMainFrame, which is still null then.
    if (m_pMainFrame || m_bTearingDown || m_bBuildingMainFrame) return m_pMainFrame;
    // Widgets can only be made on the GUI thread, so a lookup from another thread gets null
    // instead of a frame.
    if (QThread::currentThread() != thread()) return nullptr;
    VQ_LOG(L"OMDeskClient.log", 4, __FUNCTION__, "building the main frame");
    // While set, LookUp answers null for every id, so the frame's pages made in its constructor
    // cannot reach anything through the lookup.
    m_bBuildingMainFrame = true;
    // made inside the page stack, so that the window's style sheet styles it once
    auto* frame = new CUIVQMainFrame(ui->stackedWidget);
    frame->setObjectName(QStringLiteral("page_mainframe"));
    ui->stackedWidget->addWidget(frame);
    m_bBuildingMainFrame = false;
    // Published only after the constructor has returned and the page sits in the stack.
    m_pMainFrame = frame;
    // A new-version flag received before the frame existed reaches it now, as SetHasNewVersion
    // stored it.
    frame->SetHasNewVersion(m_bHasNewVersion);
    connect(frame, &CUIVQMainFrame::signal_updateClicked, this, [this] {
        VQ_LOG(L"OMDeskClient.log", 4, "VQClient::signal_updateClicked", "update asked by the user");
        m_pUpdate->DealCompleteUpdate(false, true);
    });
    // wired as Init wires the pages that exist at start
    if (m_bInitDone) RunNameBus({4, 6, 12, 14, 15, 16, 17, 18, 21, 22});
    // The frame is already published and the build flag is down, so lookups made by InitPages
    // reach the frame's own pages.
    frame->InitPages();
    GetMainWindowServices()->AttachCloudPlaybackWatchUI();
    // Both attach steps come after InitPages, once the frame's pages answer the lookup.
    m_pCloudPlayback->AttachWatchUI();
    return frame;
}

IVQInterface* VQClient::OwnedLogicInterface(int id) {
    // The logic objects the window owns: 1 login, 2 device list, 3 alert messages,
    // 5 camera binding, 7 registration, 10 last-picture loader, 19 cloud playback,
    // 20 cloud-storage requests, 23 purchase requests, 24 web-image cache. Numbers whose
    // object is not part of the program yet answer null.
    if (id == 1 && m_pLogicLogin) return static_cast<ILogicLogin*>(m_pLogicLogin.get());
    if (id == ILogicAlertMsg::kInterfaceId && m_pLogicAlertMsg)
        return static_cast<ILogicAlertMsg*>(m_pLogicAlertMsg.get());
    if (id == ILogicBindDevice::kInterfaceId && m_pLogicBindDevice)
        return static_cast<ILogicBindDevice*>(m_pLogicBindDevice.get());
    if (id == ILogicRegister::kInterfaceId && m_pLogicRegister)
        return static_cast<ILogicRegister*>(m_pLogicRegister.get());
    if (id == ILogicCloudStorageBuyHttp::kInterfaceId && m_pLogicCloudStorageBuy)
        return static_cast<ILogicCloudStorageBuyHttp*>(m_pLogicCloudStorageBuy.get());
    if (id == ILogicWebImageCache::kInterfaceId && m_pWebImageCache)
        return static_cast<ILogicWebImageCache*>(m_pWebImageCache.get());
    if (id == ILogicLoadCameraFrameImg::kInterfaceId && m_pLoadCameraFrameImg)
        return static_cast<ILogicLoadCameraFrameImg*>(m_pLoadCameraFrameImg.get());
    if (id == ILogicCameraShowCloudStorage::kInterfaceId && m_pCloudPlayback)
        return static_cast<ILogicCameraShowCloudStorage*>(m_pCloudPlayback.get());
    if (id == ILogicCameraShowCloudStorageHttp::kInterfaceId && m_pCloudVideos)
        return static_cast<ILogicCameraShowCloudStorageHttp*>(m_pCloudVideos.get());
    // Also null for an object the destructor has already released, since every case tests its
    // pointer.
    return nullptr;
}

// Building is allowed only between Init and teardown; before Init a lookup of a frame page answers
// null instead of building it.
IVQInterface* VQClient::GetInterface(int id) { return LookUp(id, m_bInitDone && !m_bTearingDown); }

IVQInterface* VQClient::LookUp(int id, bool build) {
    // The frame's pages are made as they were when the window made them, before the lookup
    // answered anything; they are wired once the frame stands.
    if (id < 1 || id > 24 || m_bBuildingMainFrame) return nullptr;
    // Tested before the switch, so the device-list number is answered here whichever case it would
    // otherwise fall into.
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
    // 13 is this window itself, as IUIMain.
    case 13: return static_cast<IUIMain*>(this);
    case 8:
    case 9:
    case 11:
        // 8, 9 and 11 belong to the login page: GetInterface when building is allowed,
        // BuiltInterface otherwise.
        if (!m_pLoginPage) return nullptr;
        return build ? m_pLoginPage->GetInterface(id) : m_pLoginPage->BuiltInterface(id);
    default: {
        // Without build only an existing frame answers; with build, the first such lookup makes
        // the frame.
        CUIVQMainFrame* frame = build ? EnsureMainFrame() : m_pMainFrame;
        return frame ? frame->GetInterface(id) : nullptr;
    }
    }
}

void VQClient::RegisterSignal(int signalNumber, QObject* sender, const char* signature) {
    // Registrations collect here until RunNameBus announces them and empties the table.
    m_signalRegistry.insert(signalNumber, SignalEntry{sender, QString::fromLatin1(signature)});
}

void VQClient::OnSignalRegistered(int signalNumber, QObject* object, const char* signature) {
    // Only signals still in the registry, that is those of the current RunNameBus run, can have a
    // slot recorded.
    auto it = m_signalRegistry.constFind(signalNumber);
    if (it == m_signalRegistry.constEnd()) return;
    // The key joins the sender's address in decimal with the signature text.
    const QString key = QString("%1:%2").arg(reinterpret_cast<quintptr>(it.value().sender)).arg(it.value().signature);
    auto c = m_connections.find(key);
    // A slot is recorded only under a connection entry that already exists for that key; otherwise
    // the call does nothing.
    if (c == m_connections.end()) return;
    c->slots_.append(SlotEntry{object, QString::fromLatin1(signature)});
}

// Each recorded slot is joined to its signal with the string-based QObject::connect, so signatures
// are matched only at run time.
void VQClient::ConnectAll() {
    for (const Connection& c : qAsConst(m_connections))
        for (const SlotEntry& s : c.slots_)
            QObject::connect(c.signal.sender, c.signal.signature.toLatin1().constData(), s.receiver,
                             s.signature.toLatin1().constData());
}

void VQClient::ShowPage(int page) {
    if (page == 0) {
        // The login page goes back to its first page before the stack switches to it, and its
        // account page is reset afterwards.
        m_pLoginPage->ShowPage(0);
        ui->stackedWidget->setCurrentIndex(0);
        m_pLoginPage->ResetAccountPage();
    } else if (page == 1) {
        CUIVQMainFrame* frame = EnsureMainFrame();
        // When no frame can be had (teardown, mid-build, off the GUI thread) the current page
        // stays as it is.
        if (!frame) return;
        ui->stackedWidget->setCurrentWidget(frame);
        frame->ResetToFirstTab();
    }
}

// 1 only when the frame exists and is the current widget; anything else, including no frame yet,
// counts as 0.
int VQClient::GetCurrentPage() { return m_pMainFrame && ui->stackedWidget->currentWidget() == m_pMainFrame ? 1 : 0; }

void VQClient::OnLoginSuccess() {
    EnsureMainFrame();  // the signed-in steps below reach its pages
    CMainWindowServices* services = GetMainWindowServices();
    // A file-scope flag, so signing out and in again does not repeat the update check.
    if (!g_bOwnUpdateCheckSent) {
        g_bOwnUpdateCheckSent = true;
        m_pUpdate->SendUpgrade();
    }
    // Read once and handed to every loader below, so they all load the same user's data.
    const qint64 userId = services->GetUserId();
    if (auto* deviceList = QueryInterface<ILogicDeivceList>(this)) deviceList->SendGetDeviceList();
    services->LoadUserGroups();
    if (auto* frames = QueryInterface<ILogicLoadCameraFrameImg>(this)) frames->Reload(userId);
    if (auto* alerts = QueryInterface<ILogicAlertMsg>(this)) alerts->SetCurrentUser(userId);
    // The image store comes from the cloud-storage request object and may itself be null.
    if (auto* cloud = QueryInterface<ILogicCameraShowCloudStorageHttp>(this))
        if (ILogicCloudStorageImage* images = cloud->GetCloudStorageImage()) images->SetCurrentUser(userId);
    services->LoadAndResumeDownloads(userId);
    services->LoadLastTipBuyUser();
    // Each sign-in starts the home page's open timing and ends the login page's.
    services->SendUsage(EShellUsage::BeginHomePageOpen);
    services->SendUsage(EShellUsage::EndLoginPageOpen);
}

void VQClient::OnLogout() {
    CMainWindowServices* services = GetMainWindowServices();
    if (m_pLogicDeviceList) m_pLogicDeviceList->OnSignedOut();
    // Downloads are saved while the session still holds the user; ClearSession comes later.
    services->SaveAndStopDownloads();
    ui->widget_AD->hide();
    services->ClearTitleAd(ui->widget_AD);
    if (ICameraShowMgr* show = GetCameraShowMgr()) show->CloseAllCameraShow(false);
    if (auto* cloudPlay = QueryInterface<ILogicCameraShowCloudStorage>(this)) cloudPlay->StopCloudPlay();
    // The session is cleared only after downloads are saved and live and cloud playback have
    // stopped.
    services->ClearSession();
    services->SendUsage(EShellUsage::EndHomePageOpen);
    services->SendUsage(EShellUsage::BeginLoginPageOpen);
    // Through the lookup: id 13 is this window, so the stack switches to the login page.
    if (auto* main = QueryInterface<IUIMain>(this)) main->ShowPage(0);
    if (auto* login = QueryInterface<IUILogin>(this)) {
        login->ShowPage(0);
        login->ClearKeepLoggedIn();
    }
    // (pages of a main frame that was never built have nothing to clear)
    if (auto* devices = BuiltPage<IUIDeviceList>()) devices->ClearDeviceList();
    if (auto* alertVideo = BuiltPage<IUIVQVideoShowAlertMsg>()) alertVideo->ClearAlertMsg();
    if (auto* alertList = BuiltPage<IUIAlertMsgList>()) alertList->ClearAlertMsgList();
    if (auto* pane = BuiltPage<IUIVQVideoShowMain>()) pane->SetPage(0);
    // Camera states are dropped last, after every live view has been closed.
    services->UnInitCameraStates();
}

int VQClient::ShowMsg(const QString& text, int buttons) { return CVQCommonShowDlg::ShowMsg(text, buttons); }

void VQClient::ShowMainTitleAd() {
    // Nothing happens on the login page, so the banner keeps its visibility there.
    if (GetCurrentPage() != 1) return;
    // a failed load has already dropped the banner's previous picture: nothing is left to show
    ui->widget_AD->setVisible(GetMainWindowServices()->LoadTitleAd(ui->widget_AD));
}

void VQClient::ShowAdOnceAfterLogin() {
    auto* pane = QueryInterface<IUIVQVideoShowMain>(this);
    // Only while the right pane shows page 0.
    if (!pane || pane->GetPage() != 0) return;
    // A stack object shown modally with exec, so the popup is destroyed as soon as it closes.
    CUIADAPPCenterShowOnceWhenLogin popup(this);
    if (!popup.LoadAD()) return;
    popup.resize(popup.GetADSize());
    const QRect place = GetCenterShowRect(&popup, this);
    // An empty rectangle from GetCenterShowRect leaves the popup at its default place.
    if (!place.isEmpty()) popup.setGeometry(place);
    popup.exec();
}

void VQClient::SetHasNewVersion(bool hasNewVersion) {
    // Kept so that a frame built later still gets the flag (EnsureMainFrame).
    m_bHasNewVersion = hasNewVersion;
    if (m_pMainFrame) m_pMainFrame->SetHasNewVersion(hasNewVersion);
}

bool VQClient::IsPointOnTitleControl(const QPoint& point) {
    for (QWidget* c : std::initializer_list<QWidget*>{ui->pushButton_min, ui->pushButton_max, ui->pushButton_restore,
                                                      ui->pushButton_close, ui->widget_AD}) {
        if (!c->isVisibleTo(this)) continue;
        // The window point is mapped into each control's parent, since geometry is in parent
        // coordinates; hidden controls, such as whichever of maximize and restore is off, are
        // skipped.
        if (c->geometry().contains(c->parentWidget()->mapFrom(this, point))) return true;
    }
    return false;
}

int VQClient::HitTestFrame(const QPoint& point) {
    const int x = point.x(), y = point.y();
    const int w = width(), h = height();
    const int T = ui->widgetTitle->height();
    auto titleAnswer = [&] { return IsPointOnTitleControl(point) ? FrameHitClient : FrameHitCaption; };
    // Maximized or minimized: no resize edges, and only the title band is caption, or client over
    // a title control.
    if (isMaximized() || isMinimized()) {
        if (y < T && y > ui->widgetTitle->y()) return titleAnswer();
        return FrameHitClient;
    }
    if (x < kBorder) {
        if (y < kBorder) return FrameHitTopLeft;
        if (y > h - kBorder) return FrameHitBottomLeft;
        return FrameHitLeft;
    }
    // With width 800 and height 600: x 795, y 595 is the bottom-right corner; x 798, y 300 is the
    // right edge; x 792, y 300 falls in the 3 to 10 pixel strip above the corner and gets
    // FrameHitNone.
    if (x > w - kCorner) {
        if (y > h - kCorner) return FrameHitBottomRight;
        if (x > w - kBorder) {
            if (y < kBorder) return FrameHitTopRight;
            if (y > h - kBorder) return FrameHitBottomRight;
            return FrameHitRight;
        }
        // Neither edge nor client: a press or double-click here goes on to the widgets, since
        // neither handler takes it.
        return FrameHitNone;
    }
    if (y < kBorder) return FrameHitTop;
    if (y > h - kBorder) return FrameHitBottom;
    // Below the top border and within the title bar's height: caption, unless over a title
    // control.
    if (y < T) return titleAnswer();
    return FrameHitClient;
}

void VQClient::ToggleMaximized() {
    // A minimized window is restored to normal, not to maximized.
    if (isMaximized() || isMinimized())
        windowsystem::ShowNormal(this);
    else
        windowsystem::ShowMaximized(this);
}

void VQClient::UpdateFrameCursor(const QPoint& point) {
    if (!m_pFilteredWindow) return;
    const int hit = HitTestFrame(point);
    // Over an edge the native window's cursor is overridden, and the flag records the override.
    if (FrameHitEdges(hit)) {
        m_pFilteredWindow->setCursor(FrameHitCursor(hit));
        m_bFrameCursor = true;
        return;
    }
    // Away from the edges the cursor is restored once, right after an override, so widget cursors
    // are not reset on every move.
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
        // Left button held: either follow a drag already under way, or turn a caption press into a
        // move once the pointer has gone far enough.
        if (me->buttons() & Qt::LeftButton) {
            if (m_drag.IsFollowing()) {
                m_drag.Follow(me->globalPos());
                return true;
            }
            if (m_bCaptionPressed) {
                // Manhattan distance: a press at (100,10) and a move to (106,14) give 6 plus 4,
                // which is 10, and start the move when the start-drag distance is 10.
                if ((me->globalPos() - m_captionPressGlobal).manhattanLength() >= QApplication::startDragDistance()) {
                    m_bCaptionPressed = false;
                    // The press flag is already down, so later moves with the button held pass on
                    // to the widgets.
                    if (isMaximized()) return true;  // a maximized window stays where it is
                    m_drag.BeginMove(this, m_captionPressGlobal);
                    // Follows at once, so the window catches up with the pointer without waiting
                    // for the next move.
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
        // Presses in the client area or the FrameHitNone strip go on to the widgets.
        if (!edges && hit != FrameHitCaption) return false;
        // A press on an edge or the caption counts as user activity for the live views.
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
        // The release ends either kind of frame gesture; releases of ordinary clicks go on to the
        // widgets.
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
        // Stricter than the hit test: a double-click on the left, right or bottom edge is consumed
        // without toggling, while one on the top edge between the side borders toggles like the
        // caption.
        if (pos.y() < ui->widgetTitle->height() && pos.x() >= kBorder && pos.x() <= width() - kBorder &&
            !IsPointOnTitleControl(pos))
            ToggleMaximized();
        return true;
    }
    default: return false;
    }
}

bool VQClient::eventFilter(QObject* watched, QEvent* event) {
    // Only the native window found in the constructor; other objects, and frame mouse events that
    // HandleFrameMouse declines, go to QMainWindow.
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
void VQClient::slot_btnClickMax() { windowsystem::ShowMaximized(this); }
void VQClient::slot_btnClickRestore() { windowsystem::ShowNormal(this); }
void VQClient::slot_btnClickClose() { close(); }

void VQClient::slot_stackedWidgetCurrentChanged(int aiIndex) {
    CMainWindowServices* services = GetMainWindowServices();
    // Index 0 counts as the login page and 1 as the home page; any other index sends nothing.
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
    // A live view may refuse: the event is ignored and nothing below runs, so downloads keep
    // going.
    if (show && !show->CanCloseCameraShow()) {
        VQ_LOG(L"OMDeskClient.log", 4, __FUNCTION__, "close refused by a live view");
        event->ignore();
        return;
    }
    // Downloads stop before the exit usage is sent and before any view closes.
    services->SaveAndStopDownloads();
    services->SendUsage(EShellUsage::AppExit);
    services->SendUsage(EShellUsage::SendAllOpenEvents);
    // Live views close before the camera states they use are dropped.
    if (show) show->CloseAllOnAppExit();
    services->UnInitCameraStates();
    if (auto* cloudPlay = QueryInterface<ILogicCameraShowCloudStorage>(this)) cloudPlay->StopCloudPlay();
    if (auto* devices = BuiltPage<IUIDeviceList>()) devices->ClearDeviceList();
    // Stopped before accepting, so a copy started from now on no longer reaches this window; the
    // destructor's second call then returns early.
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
    // Every visible dialog child, at any depth, is hidden and remembered; dialogs that were
    // already hidden stay hidden when the window returns.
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
    // Resizes and window-state changes both refresh the buttons, since either may be the only sign
    // of maximizing.
    UpdateMaxRestoreButtons();
}

void VQClient::UpdateMaxRestoreButtons() {
    if (isMaximized()) {
        // Focus passes to the button that takes the place of the one that had it, so keyboard
        // focus is not lost when that button hides.
        const bool hadFocus = ui->pushButton_max->hasFocus();
        ui->pushButton_restore->show();
        ui->pushButton_max->hide();
        if (hadFocus) ui->pushButton_restore->setFocus();
    } else {
        const bool hadFocus = ui->pushButton_restore->hasFocus();
        ui->pushButton_restore->hide();
        ui->pushButton_max->show();
        if (hadFocus) ui->pushButton_max->setFocus();
    }
}

void VQClient::moveEvent(QMoveEvent* event) {
    QMainWindow::moveEvent(event);
    // When a maximized window leaves the position (0,0), maximize comes back in place of restore.
    if (isMaximized() && event->oldPos() == QPoint(0, 0)) {
        ui->pushButton_restore->hide();
        ui->pushButton_max->show();
    }
    // The frame hears of every move, after the base class has handled it.
    if (m_pMainFrame) m_pMainFrame->OnMainWindowMoved();
}

void VQClient::changeEvent(QEvent* event) {
    // LanguageChange retranslates the generated UI texts.
    if (event->type() == QEvent::LanguageChange) ui->retranslateUi(this);
    // a window manager may maximize without changing the size (or not resize at all)
    if (event->type() == QEvent::WindowStateChange) UpdateMaxRestoreButtons();
    QMainWindow::changeEvent(event);
}

void VQClient::WatchSystemSleep() {
    QDBusConnection bus = QDBusConnection::systemBus();
    // Without a system bus the window never hears of sleep.
    if (!bus.isConnected()) return;
    // logind sends PrepareForSleep with true before suspending and false on resume;
    // QDBusConnection takes the slot in its string form.
    bus.connect("org.freedesktop.login1", "/org/freedesktop/login1", "org.freedesktop.login1.Manager",
                "PrepareForSleep", this, SLOT(slot_prepareForSleep(bool)));
}

void VQClient::slot_prepareForSleep(bool start) {
    // Only the start of sleep acts; resume does nothing here.
    if (start) OnSystemSuspend();
}

void VQClient::OnSystemSuspend() {
    if (ICameraShowMgr* show = GetCameraShowMgr()) show->SuspendAllCameraShow();
}

void VQClient::StartActivationListener() {
    m_pActivation = new QLocalServer(this);
    // UserAccessOption restricts the socket to the user who created it.
    m_pActivation->setSocketOptions(QLocalServer::UserAccessOption);
    const QString path = MainWindowTagSocketPath();
    // a socket left behind by a copy that crashed; we hold the single-instance lock, so it is stale
    QLocalServer::removeServer(path);
    // A failed listen is logged at level 2, and the window runs without activation from other
    // copies.
    if (!m_pActivation->listen(path)) {
        VQ_LOG(L"OMDeskClient.log", 2, __FUNCTION__, "activation socket not available: %s",
               m_pActivation->errorString().toUtf8().constData());
        return;
    }
    connect(m_pActivation, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* s = m_pActivation->nextPendingConnection()) {
            // Each socket deletes itself once the other copy disconnects.
            connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
            connect(s, &QLocalSocket::readyRead, this, [this, s] {
                // Messages are fixed 4-byte records, and a partial one waits in the buffer until
                // all 4 bytes arrive.
                while (s->bytesAvailable() >= 4) {
                    const QByteArray m = s->read(4);
                    // Only the first two bytes count, low byte first: bytes 01 02 xx xx read as
                    // 0x0201, which is 513.
                    const unsigned msg = static_cast<unsigned char>(m[0]) | (static_cast<unsigned char>(m[1]) << 8);
                    OnActivateMessage(msg);
                }
            });
        }
    });
}

void VQClient::StopActivationListener() {
    // A second call, as from closeEvent and then the destructor, finds the server no longer
    // listening and returns.
    if (!m_pActivation || !m_pActivation->isListening()) return;
    m_pActivation->close();
    // The socket file is removed along with the server.
    QLocalServer::removeServer(MainWindowTagSocketPath());
}

void VQClient::OnActivateMessage(unsigned message) {
    // Any other number is ignored without a log line.
    if (message != kActivateMessage) return;
    VQ_LOG(L"OMDeskClient.log", 4, __FUNCTION__, "activation message, enabled=%d", m_bActivateEnable ? 1 : 0);
    ActivateFromOtherInstance();
}

void VQClient::ActivateFromOtherInstance() {
    // While m_bActivateEnable is false, a second copy's message is logged and then dropped.
    if (!m_bActivateEnable) return;
    // A hidden window is shown normal first; then only the minimized bit is cleared, so a
    // maximized window stays maximized.
    if (!isVisible()) showNormal();
    setWindowState(windowState() & ~Qt::WindowMinimized);
    raise();
    activateWindow();
}
