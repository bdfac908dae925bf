#pragma once
// The camera credential requests of the camera-session adapter: each camera's TNP server
// information and its P2P password, from the maker's cloud or the partner cloud, with a retry
// budget per camera and kind of request. Every request leaves and every reply arrives on the
// GUI thread; each final outcome is reported exactly once to the sink.
#include "services/http/LogicHttpBase.h"

#include <QMap>
#include <QString>

struct STRU_DEVICE_INFO;

class ICameraCredentialSink {
public:
    virtual void OnTnpServerInfoResult(QString cameraId, bool success, int errorCode, QString DID,
                                       QString InitString, QString License) = 0;
    virtual void OnCameraPasswordResult(QString cameraId, bool success, QString password) = 0;

protected:
    ~ICameraCredentialSink() = default;
};

class CLogicCameraThread : public CLogicHttpBase {
public:
    explicit CLogicCameraThread(ICameraCredentialSink* sink);
    ~CLogicCameraThread() override = default;

    // Sends the request unless one is outstanding for the camera; then only its budget grows.
    void SendRequestGetTNPServerInfo(QString cameraId, int maxTryCount);
    // The same for the password. False (nothing sent, nothing reported later) when the camera
    // is not in the session's device list.
    bool SendRequestGetPassword(QString cameraId, int maxTryCount);
    bool IsPasswordRequestPending(QString cameraId) const;
    bool IsTnpRequestPending(QString cameraId) const;

    // The camera left the device list: its retries end and its outstanding replies are ignored.
    void CancelCamera(QString cameraId);
    // Sign-out: every retry ends and outstanding requests are forgotten.
    void ClearPending();

    void DealHttpReplayJson(QString url, QString requestKey, cJSON* root,
                            const STRU_HTTP_REQUEST_PARAM& param) override;
    void DealHttpReplayJsonError(QString url, QString requestKey, int networkError,
                                 const STRU_HTTP_REQUEST_PARAM& param) override;

private:
    struct Attempts {
        int made = 0;
        int allowed = 0;
        quint64 session = 0;  // session generation the entry belongs to
    };
    using Table = QMap<QString, Attempts>;

    void SendHttpRequestInternalTNPServer(const QString& cameraId);
    void SendHttpRequestInternalPasswordVQ(const STRU_DEVICE_INFO& device);
    void SendHttpRequestInternalPasswordBR(const STRU_DEVICE_INFO& device);
    void DealReplayGetTnpServerInfo(const QString& cameraId, cJSON* root);
    void DealReplayPasswordVQ(const QString& cameraId, cJSON* root);
    void DealReplayPasswordBR(const QString& cameraId, cJSON* root);

    void TnpOutcome(const QString& cameraId, bool success, bool retryable, int errorCode, const QString& did,
                    const QString& initString, const QString& license);
    void PasswordOutcome(const QString& cameraId, const QString& requestKey, bool success, const QString& password);
    void NotifyTnpServerResult(const QString& cameraId, bool success, int errorCode, const QString& did,
                               const QString& initString, const QString& license);
    void NotifyPasswordResult(const QString& cameraId, bool success, const QString& password);
    // An entry of an earlier session is stale and removed.
    static bool HasLiveEntry(Table& table, const QString& cameraId);
    // The PIN typed into the camera's grid cell, if it shows in one.
    static QString PinOfOpenView(const QString& cameraId);

    ICameraCredentialSink* m_pSink;
    Table m_mapTnpRetry;
    Table m_mapPasswordRetry;
};
