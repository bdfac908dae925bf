#pragma once
#include "shell/interface/IVQInterface.h"

#include <QImage>
#include <QString>

// The add-camera page (interface 6). GUI thread only.
class IUIBindDevice : public IVQInterface {
public:
    enum { kInterfaceId = 6 };
    // Results of OnCheckBindResult.
    enum { BindOk = 0, BindFailed = 1, BindOtherFailure = 2 };

    // A bind key arrived (ok, with the QR image) or could not be had (null image).
    virtual void OnGetBindQRCodeResult(bool ok, QImage qr) = 0;
    // The QR code on offer is older than its lifetime.
    virtual void OnBindQRCodeExpired() = 0;
    // Polling ended: BindOk with the new camera's id, BindFailed (refused or out of time) or
    // BindOtherFailure, both with an empty id.
    virtual void OnCheckBindResult(int result, QString uid) = 0;
    // The device list was refreshed: the page looks its newly bound camera up in the session.
    virtual void OnDeviceListRefreshed() = 0;
    // A rename ended.
    virtual void OnEditDeviceNameResult(bool ok) = 0;

protected:
    ~IUIBindDevice() = default;
};
