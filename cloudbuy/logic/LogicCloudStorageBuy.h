#pragma once
// The cloud-storage purchase requests (interface 23): seven signed requests to the maker's
// cloud whose replies become the purchase records and go, through the interface lookup, to
// the purchase window (interface 22) or the cloud list (interface 21). A result whose
// receiver does not exist is dropped. Keeps no state between requests: what a reply needs
// travels with its request. GUI thread only.
#include "services/http/LogicHttpBase.h"
#include "shell/interface/CloudStorageBuyRecords.h"
#include "shell/interface/ILogicCloudStorageBuyHttp.h"

#include <QList>

struct STRU_DEVICE_INFO;

class CLogicCloudStorageBuy : public CLogicHttpBase, public ILogicCloudStorageBuyHttp {
public:
    CLogicCloudStorageBuy() = default;
    ~CLogicCloudStorageBuy() override = default;

    void DealHttpReplayData(QString requestKey, QNetworkReply* reply, const STRU_HTTP_REQUEST_PARAM& param) override;
    void DealHttpReplayJson(QString url, QString requestKey, cJSON* root, const STRU_HTTP_REQUEST_PARAM& param) override;
    void DealHttpReplayJsonError(QString url, QString requestKey, int networkError,
                                 const STRU_HTTP_REQUEST_PARAM& param) override;

    void SendV5CloudDevices() override;
    void SendV5CloudStatsAll(int target, int serial) override;
    void SendV5OrderpaymentProducts(int serial) override;
    void SendV5OrderpaymentOrderGenerate(const QString& deviceId, const QString& serviceCode, int productId, int mode,
                                         int serial) override;
    void SendV5CloudStorageChargeCoupon(int serial) override;
    void SendV5CloudStorageChargeCheckCharge(const QString& deviceId, const QString& serviceCode, int serial) override;
    void SendV5OrderpaymentOrders(int serial) override;

    // The reply readers, one per request; each delivers its result (tests call them directly).
    void DealHttpV5CloudDevices(cJSON* root, const STRU_HTTP_REQUEST_PARAM& param);
    void DealHttpV5CloudStats(cJSON* root, const STRU_HTTP_REQUEST_PARAM& param);
    void DealHttpV5OrderPaymentProducts(cJSON* root, const STRU_HTTP_REQUEST_PARAM& param);
    void DealHttpV5OrderPaymentOrderGenerate(cJSON* root, const STRU_HTTP_REQUEST_PARAM& param);
    void DealHttpV5CloudStorageChargeCoupon(cJSON* root, const STRU_HTTP_REQUEST_PARAM& param);
    void DealHttpV5CloudStorageChargeCheckCharge(cJSON* root, const STRU_HTTP_REQUEST_PARAM& param);
    void DealHttpV5OrderpaymentOrders(cJSON* root, const STRU_HTTP_REQUEST_PARAM& param);

private:
    static void DeliverDevices(bool ok, const QList<STRU_DEVICE_INFO>& devices);
    static void DeliverStats(bool ok, const CloudStorageServiceTimeMap& times, const STRU_HTTP_REQUEST_PARAM& param);
};
