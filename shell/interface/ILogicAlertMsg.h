#pragma once
#include "shell/interface/IVQInterface.h"

#include <QtGlobal>

// The alert-message logic (interface 3).
class ILogicAlertMsg : public IVQInterface {
public:
    enum { kInterfaceId = 3 };

    virtual void SetCurrentUser(qint64 userId) = 0;

protected:
    ~ILogicAlertMsg() = default;
};
