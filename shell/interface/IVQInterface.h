#pragma once
// Base of every UI and logic interface, and the lookup of interfaces by number.

class QObject;

class IVQInterface {
public:
    virtual void RegisterSignals(QObject* registry) { (void)registry; }
    virtual void OnSignalRegistered(int signalNumber, QObject* object, const char* signature) {
        (void)signalNumber; (void)object; (void)signature;
    }
    virtual IVQInterface* GetChildInterface(int childNumber) { (void)childNumber; return nullptr; }

protected:
    ~IVQInterface() = default;  // never deleted through an interface pointer
};

class IVQInterfaceMgr {
public:
    // The object registered under id 1 to 24, or null.
    virtual IVQInterface* GetInterface(int id) = 0;

protected:
    ~IVQInterfaceMgr() = default;
};
