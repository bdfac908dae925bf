#pragma once
// Page 3 of the purchase window: redeeming an 18-digit service code. The user picks one of
// their own cameras, types the code (digits only, "兑换" enabled at exactly 18) and redeems; the
// page hands (camera id, code) to the purchase window, which checks the code with the cloud,
// asks for confirmation and redeems it. GUI thread.
#include "shell/interface/CloudStorageBuyRecords.h"
#include "shell/chrome/FramelessChrome.h"

#include <QString>

namespace Ui {
class CUICloudStorageBuyChargeUse;
}
class CUICloudStorageBuyProductsDeviceItem;

class CUICloudStorageBuyChargeUse : public CStyledWidget {
    Q_OBJECT
public:
    explicit CUICloudStorageBuyChargeUse(QWidget* parent = nullptr);
    ~CUICloudStorageBuyChargeUse() override;

    // The camera to put first; nothing is refilled until the next SetServiceTimes.
    void SetDeviceId(const QString& deviceId) { m_strPreselectedId = deviceId; }
    QString GetPreselectedId() const { return m_strPreselectedId; }
    // Keeps the service periods and rebuilds the camera strip; the code field is emptied.
    void SetServiceTimes(const CloudStorageServiceTimeMap& times);
    // The selected camera's id (empty when none) and the code of the last "兑换" press.
    void GetChargeInfo(QString& deviceId, QString& code) const;

    CUICloudStorageBuyProductsDeviceItem* SelectedDeviceItem() const { return m_pSelectedDevice; }

public slots:
    void slot_btnClickDeviceItem();
    void slot_btnClickBack();
    void slot_btnClickDetail();
    void slot_btnClickConvert();
    void slot_lineeditChargeTextChanged(const QString& astrText);


private:
    void FillDeviceItems();

    Ui::CUICloudStorageBuyChargeUse* ui;
    CUICloudStorageBuyProductsDeviceItem* m_pSelectedDevice = nullptr;
    QString m_strPreselectedId;
    CloudStorageServiceTimeMap m_serviceTimes;
    QString m_strCode;
};
