#pragma once
// The one top-level window of the program: a frameless main window with its own title bar
// and a stack of two pages, the login window (page 0) and the main frame (page 1). It
// answers the lookup of interfaces by number, runs the steps after a sign-in and at sign-out,
// decides whether the program may close, answers the activation request of a second copy,
// and lets the user move and resize it without a system frame.
//
// The main frame and its pages are built when first needed, not with the window: when a
// sign-in shows page 1, or when the lookup is asked for one of the frame's numbers (4, 6, 12,
// 14 to 18, 21, 22) on the GUI thread after Init. Until then the login window is the only page.
// The login window's sign-up and password-reset pages (8, 9) come the same way.
// Steps that only clear or update the frame's pages (sign-out, close, a window move) skip
// them while the frame is not built.

#include "auxiliary/update/UpdateHost.h"
#include "services/http/LogicHttpBase.h"
#include "shell/interface/IUIMain.h"

#include <QList>
#include <QMainWindow>
#include <QMap>
#include <QPointer>

#include <memory>

#include "shell/chrome/FramelessChrome.h"

class CLogicLogin;
class CLoginSessionHost;
class CLogicUpdate;
class CUIVQMainFrame;
class CUIVQLogin;
class QDialog;
class QLabel;
class QLocalServer;
class QPushButton;

namespace Ui {
class VQClient;
}

class VQClient : public QMainWindow, public IUIMain, public IVQInterfaceMgr, public ISessionExpiryUi, public IUpdateHost {
    Q_OBJECT
public:
    explicit VQClient(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~VQClient() override;

    // Wiring after construction; called once before show().
    void Init();

    // IVQInterfaceMgr
    IVQInterface* GetInterface(int id) override;

    // IUIMain
    void OnSignalRegistered(int signalNumber, QObject* object, const char* signature) override;
    void ShowPage(int page) override;
    int GetCurrentPage() override;
    void ReservedOperation() override {}
    void OnLoginSuccess() override;
    void OnLogout() override;
    QWidget* GetMainWidget() override { return this; }
    void ShowMainTitleAd() override;
    void ShowAdOnceAfterLogin() override;
    bool IsMainWindowShown() override { return m_bMainWindowShown; }

    // ISessionExpiryUi (with GetCurrentPage and OnLogout above): the client's message box.
    int ShowMsg(const QString& text, int buttons) override;

    // Name bus: files a signal under its number, replacing an earlier one of that number.
    virtual void RegisterSignal(int signalNumber, QObject* sender, const char* signature);
    // Connects every signal of the connection table to its listed slots.
    void ConnectAll();
    int RegisteredSignalCount() const { return m_signalRegistry.size(); }

    // Cleared while the update prompt is open: activation requests are then ignored.
    void SetActivateEnable(bool enable) override { m_bActivateEnable = enable; }
    bool IsActivateEnable() const { return m_bActivateEnable; }
    void SetHasNewVersion(bool hasNewVersion) override;
    void CloseMainWindow() override { close(); }
    CLogicUpdate* UpdateChecker() const { return m_pUpdate.get(); }

    // Answer to a second copy of the program: shown, restored, raised and activated.
    void ActivateFromOtherInstance();
    // The system is about to sleep: the live views are suspended.
    void OnSystemSuspend();

    // The frame hit test at point (window coordinates): a border, the caption, the client
    // area, or FrameHitNone where the window does not decide.
    int HitTestFrame(const QPoint& point);
    // True when the point (window coordinates) lies on a visible title-bar control: minimize,
    // maximize, restore, close or the title advertisement.
    bool IsPointOnTitleControl(const QPoint& point);

    // The main frame, built here when it is not yet (null only while the window is being
    // deleted or off the GUI thread).
    CUIVQMainFrame* MainFrame();
    // The main frame when it is built, else null; builds nothing.
    CUIVQMainFrame* BuiltMainFrame() const { return m_pMainFrame; }
    CUIVQLogin* LoginWindow() const;

public slots:
    void slot_btnClickMin();
    void slot_btnClickMax();
    void slot_btnClickRestore();
    void slot_btnClickClose();
    void slot_stackedWidgetCurrentChanged(int aiIndex);

protected:
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    void slot_prepareForSleep(bool start);

private:
    struct SignalEntry {
        QObject* sender = nullptr;
        QString signature;
    };
    struct SlotEntry {
        QObject* receiver = nullptr;
        QString signature;
    };
    struct Connection {
        SignalEntry signal;
        QList<SlotEntry> slots_;
    };

    void InitWindowChrome();
    void InitConnections();
    // Builds the main frame as page 1 and wires it as Init wires the pages that exist at
    // start; returns it (null while the window is being deleted or off the GUI thread).
    CUIVQMainFrame* EnsureMainFrame();
    // The lookup; the numbers of pages built when first needed (the main frame's, the sign-up
    // and password-reset pages) build them only when build is set.
    IVQInterface* LookUp(int id, bool build);
    // The frame's page of the given number when the frame is built, else null.
    template <class I>
    I* BuiltPage() {
        return static_cast<I*>(LookUp(I::kInterfaceId, false));
    }
    // Name bus for the interfaces of the given numbers that exist now: they register their
    // signals, each new signal is announced to every interface, and each signal announced
    // earlier to the new interfaces.
    void RunNameBus(const QList<int>& ids);
    void StartActivationListener();
    void StopActivationListener();
    void OnActivateMessage(unsigned message);
    void WatchSystemSleep();
    void ToggleMaximized();
    void UpdateMaxRestoreButtons();
    void UpdateFrameCursor(const QPoint& point);
    bool HandleFrameMouse(QEvent* event);
    IVQInterface* OwnedLogicInterface(int id);
    // the device-list logic (interface 2), the first of the owned logic objects
    std::unique_ptr<class CLogicDeviceList> m_pLogicDeviceList;
    std::unique_ptr<class CLogicAlertMsg> m_pLogicAlertMsg;  // interface 3
    // the last-picture loader (interface 10), on a thread of its own
    std::unique_ptr<class CLogicLoadCameraFrameImg> m_pLoadCameraFrameImg;
    std::unique_ptr<class CLogicCameraShowCloudStorage> m_pCloudVideos;      // interface 20
    std::unique_ptr<class CCameraShowLogicCloudStorage> m_pCloudPlayback;    // interface 19

    std::unique_ptr<CLogicUpdate> m_pUpdate;
    // the owned logic objects, and the session's door to the windows
    std::unique_ptr<CLogicLogin> m_pLogicLogin;
    std::unique_ptr<class CLogicBindDevice> m_pLogicBindDevice;  // interface 5
    std::unique_ptr<class CLogicRegister> m_pLogicRegister;  // interface 7
    std::unique_ptr<class CLogicCloudStorageBuy> m_pLogicCloudStorageBuy;  // interface 23
    std::unique_ptr<class CLogicWebImageCache> m_pWebImageCache;  // interface 24
    std::unique_ptr<CLoginSessionHost> m_pSessionHost;
    bool m_bActivateEnable = true;
    bool m_bMainWindowShown = false;
    bool m_bHasNewVersion = false;
    CUIVQMainFrame* m_pMainFrame = nullptr;  // page 1 once built; owned by the page stack
    bool m_bInitDone = false;
    bool m_bBuildingMainFrame = false;
    bool m_bTearingDown = false;
    QMap<int, SignalEntry> m_signalRegistry;
    // the signals announced so far, for the interfaces that come later
    struct AnnouncedSignal {
        int number = 0;
        QPointer<QObject> sender;
        QByteArray signature;
    };
    QList<AnnouncedSignal> m_announcedSignals;
    QMap<QString, Connection> m_connections;

    QLocalServer* m_pActivation = nullptr;

    // frame handling
    QWindow* m_pFilteredWindow = nullptr;
    CFramelessDrag m_drag;
    bool m_bCaptionPressed = false;
    QPoint m_captionPressGlobal;
    bool m_bFrameCursor = false;
    bool m_bDispatchingMove = false;
    QList<QPointer<QDialog>> m_hiddenDialogs;

    CUIVQLogin* m_pLoginPage = nullptr;  // the first page of the stack, owned by it

    // The form (VQClient.ui).
    std::unique_ptr<Ui::VQClient> ui;
};
