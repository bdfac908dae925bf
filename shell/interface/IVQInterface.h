#pragma once
// Base of every UI and logic interface, and the lookup of interfaces by number.
//
// Pages and logic objects never hand each other pointers: each asks the main window's
// lookup (GetInterfaceMgr()->GetInterface(id)) at the moment of use, tests the answer for
// null and skips the call when the object does not exist (yet). The numbers:
//
//   1 ILogicLogin                  9 IUIForgotPassword           17 IUIMainFrame
//   2 ILogicDeivceList            10 ILogicLoadCameraFrameImg    18 IUIVQCloudStorageWatch
//   3 ILogicAlertMsg              11 IUILogin                    19 ILogicCameraShowCloudStorage
//   4 IUIAlertMsgList             12 IUIDeviceList               20 ILogicCameraShowCloudStorageHttp
//   5 ILogicBindDevice            13 IUIMain                     21 IUICloudStorageList
//   6 IUIBindDevice               14 IUIVQVideoShowMain          22 IUICloudStorageBuy
//   7 ILogicRegister              15 IUIVQCameraVideoShowMain    23 ILogicCloudStorageBuyHttp
//   8 IUIRegister                 16 IUIVQVideoShowAlertMsg      24 ILogicWebImageCache
//
// Every interface derives from IVQInterface alone, so a static_cast from the IVQInterface*
// of a number to the interface that the number names is correct. Each interface header
// gives its number as kInterfaceId; QueryInterface<I>() looks it up and converts.

class QObject;

class IVQInterface {
public:
    // Asked once by the main window at start-up with its signal registry. Nothing to do by default.
    virtual void RegisterSignals(QObject* registry) { (void)registry; }
    // Told of every signal that was registered. Nothing to do by default.
    virtual void OnSignalRegistered(int signalNumber, QObject* object, const char* signature) {
        (void)signalNumber;
        (void)object;
        (void)signature;
    }
    // Interfaces of the object's own parts by child number; null by default.
    virtual IVQInterface* GetChildInterface(int childNumber) {
        (void)childNumber;
        return nullptr;
    }

protected:
    ~IVQInterface() = default;  // never deleted through an interface pointer
};

class IVQInterfaceMgr {
public:
    // The interface registered under id 1 to 24, or null when the id is outside that range
    // or its object does not exist. No ownership passes; nothing changes.
    virtual IVQInterface* GetInterface(int id) = 0;

protected:
    ~IVQInterfaceMgr() = default;
};

// The interface of number I::kInterfaceId through the given lookup, or null.
template <class I>
I* QueryInterface(IVQInterfaceMgr* mgr) {
    if (!mgr) return nullptr;
    return static_cast<I*>(mgr->GetInterface(I::kInterfaceId));
}

// The main window while it exists, as the object interfaces are looked up in. The program sets
// it right after constructing the main window and clears it right after deleting it; a test sets
// its stand-in the same way. GUI thread.
extern QObject* g_pMainWindow;
// The main window's lookup of interfaces by number, or null while there is no main window.
IVQInterfaceMgr* GetInterfaceMgr();
