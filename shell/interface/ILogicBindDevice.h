#pragma once
#include "shell/interface/IVQInterface.h"

#include <QString>

// The camera-binding logic (interface 5): the bind key and its QR code, the polling for the
// bind result and the naming of the new camera. Results go to the add-camera page
// (interface 6, IUIBindDevice). GUI thread only.
class ILogicBindDevice : public IVQInterface {
public:
    enum { kInterfaceId = 5 };

    // Stops both timers, ends polling and forgets the bind key.
    virtual void StopBind() = 0;
    // Asks the cloud for a bind key; the Wi-Fi name and password only go into the QR code.
    virtual void SendGetBindkeyWithTimestamp(QString ssid, QString password) = 0;
    // Starts a 100-second window of bind checks with the current bind key (first check now).
    virtual void StartCheckBindkey() = 0;
    // Ends polling; the bind key stays.
    virtual void StopCheckBindkey() = 0;
    // Renames a camera of the account.
    virtual void SendEditDeviceName(QString uid, QString name) = 0;

protected:
    ~ILogicBindDevice() = default;
};
