#pragma once
#include "shell/interface/IVQInterface.h"

#include <QDate>
#include <QtGlobal>

// The alert-message logic (interface 3).
class ILogicAlertMsg : public IVQInterface {
public:
    enum { kInterfaceId = 3 };

    virtual void SetCurrentUser(qint64 userId) = 0;
    // Unless an update runs, refreshes the alert totals of the clouds with a positive count,
    // then hands the day (null: today) to the alert list page.
    virtual void UpdateAlertMsgTotal(int ownDeviceCount, int partnerDeviceCount, QDate day) = 0;

protected:
    ~ILogicAlertMsg() = default;
};
