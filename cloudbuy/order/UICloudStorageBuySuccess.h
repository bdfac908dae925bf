#pragma once
// The purchase success page: the paid order (number, time, camera, service, period, amount
// paid with the coupon's saving), "开始体验" that switches the right-hand pane to cloud
// playback of the order's camera, and a back button to the product page. GUI thread.
#include "shell/interface/CloudStorageBuyRecords.h"
#include "shell/chrome/FramelessChrome.h"


namespace Ui {
class CUICloudStorageBuySuccess;
}

class CUICloudStorageBuySuccess : public CStyledWidget {
    Q_OBJECT
public:
    explicit CUICloudStorageBuySuccess(QWidget* parent = nullptr);
    ~CUICloudStorageBuySuccess() override;

    void SetOrder(const STRU_CLOUDSTORAGEBUY_ORDER& order);
    STRU_CLOUDSTORAGEBUY_ORDER GetOrder() const { return m_order; }

    // The amount paid for an order and the coupon's saving, in hundredths.
    static int PaidAmount(const STRU_CLOUDSTORAGEBUY_ORDER& order);

public slots:
    void slot_btnClickToWatch();
    void slot_btnClickBack();


private:
    void FitCardLines();

    Ui::CUICloudStorageBuySuccess* ui;
    STRU_CLOUDSTORAGEBUY_ORDER m_order;
};
