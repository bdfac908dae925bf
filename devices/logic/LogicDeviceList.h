#pragma once
// The device-list logic behind interface 2: the account's cameras from the maker's cloud
// and, for a partner sign-in, from the partner cloud, merged into the session and handed to
// everything that depends on them; the PIN checks, has-PIN queries and device-information
// requests of single cameras. The main window owns the one instance. GUI thread only.
//
// Every list request carries the refresh it belongs to and the signed-in user id; a reply
// of an earlier refresh, of another user, or sent before a sign-out is dropped.
#include "services/http/LogicHttpBase.h"
#include "shell/interface/ILogicDeivceList.h"

#include <memory>

class CDealDeviceInfo;

class CLogicDeviceList : public CLogicHttpBase, public ILogicDeivceList {
public:
    CLogicDeviceList();
    ~CLogicDeviceList() override;

    // ILogicDeivceList
    void SendGetDeviceList() override;
    void SendCheckPinCode(QString cameraId, QString pincode) override;
    void SendGetDeviceInfo(QString uids) override;
    void SendIsHavePinCode(QString cameraId) override;

    // The common reply handling's dispatch.
    void DealHttpReplayJson(QString url, QString requestKey, cJSON* root,
                            const STRU_HTTP_REQUEST_PARAM& param) override;
    void DealHttpReplayJsonError(QString url, QString requestKey, int networkError,
                                 const STRU_HTTP_REQUEST_PARAM& param) override;

    // The user signed out: the refresh under way is forgotten (its replies are dropped) and
    // the PIN codes accepted in the session are cleared.
    void OnSignedOut();

    // Bit 0: the maker's list of the current refresh was accepted; bit 1: the partner list.
    int GetDeviceListFlags() const { return m_nDeviceListFlags; }

private:
    void SendGetDeviceListVQ();
    void SendGetDeviceListBR();
    void SendCheckPinCodeVQ(const QString& uid, const QString& pincode, const char* requestKey);
    void SendCheckPinCodeBR(const QString& uid, const QString& did, const QString& pincode, const char* requestKey);

    void DealDevicesListResultVQ(cJSON* root);
    void DealDevicesListResultBR(cJSON* root);
    void DealDevicesListComplete();
    void DealDevicesListFail();
    void DealCheckPinCodeResultVQ(cJSON* root, const STRU_HTTP_REQUEST_PARAM& param);
    void DealCheckPinCodeResultBR(cJSON* root, const STRU_HTTP_REQUEST_PARAM& param);
    void DealIsHavePinCodeResultVQ(cJSON* root, const STRU_HTTP_REQUEST_PARAM& param);
    void DealIsHavePinCodeResultBR(cJSON* root, const STRU_HTTP_REQUEST_PARAM& param);
    void DealGetDeviceInfo(cJSON* root, const STRU_HTTP_REQUEST_PARAM& param);
    // Updates the store of wrong PIN entries and hands the result to the page that asked.
    void NotifyCheckPinCodeResult(QString cameraId, bool httpOk, bool matched, int error,
                                  const QString& pincode = QString());

    STRU_HTTP_REQUEST_PARAM MakeParam(const QVariant& first = QVariant(), const QVariant& pincode = QVariant()) const;
    // Whether a reply still belongs to the signed-in user (and, for a list, to this refresh).
    bool IsCurrentUser(const STRU_HTTP_REQUEST_PARAM& param) const;
    bool IsCurrentRefresh(const STRU_HTTP_REQUEST_PARAM& param) const;

    int m_nDeviceListFlags = 0;
    quint64 m_nRefreshGeneration = 0;
    std::shared_ptr<CDealDeviceInfo> m_pDealDeviceInfo;
};
