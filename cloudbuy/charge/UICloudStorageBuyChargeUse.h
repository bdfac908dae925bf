#pragma once
// Page 3 of the purchase window: redeeming an 18-digit service code for a camera. GUI thread.
//
// Until the redemption page proper is part of the program this only keeps what the window
// hands over; it has no camera chosen and no code.
#include "shell/interface/CloudStorageBuyRecords.h"

#include <QString>
#include <QWidget>

class CUICloudStorageBuyChargeUse : public QWidget {
    Q_OBJECT
public:
    explicit CUICloudStorageBuyChargeUse(QWidget* parent = nullptr) : QWidget(parent) {}

    void SetDeviceId(const QString& deviceId) { m_deviceId = deviceId; }
    void SetServiceTimes(const CloudStorageServiceTimeMap& times) { m_serviceTimes = times; }
    // The selected camera's id (empty when none) and the code of the last redeem press.
    void GetChargeInfo(QString& deviceId, QString& code) const {
        deviceId = m_selectedId;
        code = m_code;
    }

    QString GetPreselectedId() const { return m_deviceId; }

private:
    QString m_deviceId;
    QString m_selectedId;
    QString m_code;
    CloudStorageServiceTimeMap m_serviceTimes;
};
