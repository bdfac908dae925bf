#pragma once
// The payment popup: a QR code of the cloud's payment page for one order, signed with the
// session's token, for the user's phone to scan. The code is valid for 180 s; then it is
// veiled and a refresh button signs a new one with a fresh timestamp. "我已完成支付" closes it
// with result 0, the close button with result 1. Sends nothing itself. GUI thread.
#include "shell/interface/CloudStorageBuyRecords.h"
#include "shell/popup/UIDlgPopupParentOwner.h"

#include <QImage>

namespace Ui {
class CUICloudStorageBuyScanQRCode;
}

class CUICloudStorageBuyScanQRCode : public CUIDlgPopupParentOwner {
    Q_OBJECT
public:
    enum { kValidityMs = 180000 };

    CUICloudStorageBuyScanQRCode(unsigned amount, const STRU_CLOUDSTORAGEBUY_PRODUCT& product,
                                 const STRU_CLOUDSTORAGEBUY_ORDER_RESULT& order,
                                 const STRU_CLOUDSTORAGEBUY_COUPON& coupon, QWidget* parent = nullptr);
    ~CUICloudStorageBuyScanQRCode() override;

    // 0: closed with "我已完成支付" (or not closed yet); 1: closed with the close button.
    int GetResult() const { return m_nResult; }
    // Signs a new payment address, draws its code and starts a new validity period.
    void BuildPayQRCode();

    // What the code holds now, and its picture (tests, screenshots).
    QString PayUrl() const { return m_strPayUrl; }
    QImage QRImage() const { return m_qrImage; }
    bool IsExpired() const { return m_nExpired != 0; }
    int ValidityTimerId() const { return m_nTimerId; }

    bool IsPointOnControl(const QPoint& point) override;

public slots:
    void slot_btnClickClose();
    void slot_btnClickHasPayed();
    void slot_btnClickRefresh();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    Ui::CUICloudStorageBuyScanQRCode* ui;
    int m_nResult = 0;
    unsigned m_nAmount;
    STRU_CLOUDSTORAGEBUY_PRODUCT m_product;
    STRU_CLOUDSTORAGEBUY_ORDER_RESULT m_order;
    STRU_CLOUDSTORAGEBUY_COUPON m_coupon;
    QImage m_qrImage;
    QString m_strPayUrl;
    int m_nTimerId = 0;
    int m_nExpired = 0;
};
