#pragma once
// Every alert request but those of motion clips: the alert lists of a time range and of one
// day in both clouds, the deletion of one alert, and the raw downloads of alert pictures and
// clips. The reply texts go back to the alert store, which parses them.
//
// Threads: everything on the GUI thread. The two slots are reached from the alert store's
// thread through queued connections; the result signals cross back the same way.
//
// Each request carries its attempt counter ("0" at first) in the record's first slot: a failed
// list or delete request (network error, a reply the common handling dropped, or a delete whose
// code is not success) is sent again while the counter is below 3, so at most four times, and
// then reports failure: an empty reply text for lists, false for deletes, result 1 for
// pictures. Clips are never sent again.
//
// The list requests of the alert store's chains carry the user id and the session generation
// the chain began under, and hand them back with the reply: a page asked for under an earlier
// session (signed out, or another account signed in meanwhile) is not sent, since it would go
// out under the new session's credentials; the chain then ends there.
#include "services/http/LogicHttpBase.h"

#include <QByteArray>
#include <QDate>
#include <QObject>
#include <QString>

#include <memory>

class CVQHttpManager;

class CLogicAlertMsgHttp : public QObject, public CLogicHttpBase {
    Q_OBJECT
public:
    CLogicAlertMsgHttp();
    ~CLogicAlertMsgHttp() override;

    // Result 3 at once when now is at or after expiry, result 1 at once when the address is not
    // one the client fetches from (CheckCloudAddress, use Fetch: a local file, another scheme, no
    // host, plain http across the network); otherwise a raw GET on the second transport (the
    // player's) or the first (the list's).
    void GetAlertMsgImage(QString url, QString key, uint expiry, bool secondTransport);
    // The same for a clip, on the second transport; only the reply of the last clip asked for
    // is passed on.
    void GetAlertMsgVideo(QString url, QString key, uint expiry, QString localPath);
    // cameraKind 0: the maker's cloud, 1: the partner cloud; any other kind sends nothing.
    void DeleteAlertMsg(int cameraKind, QString deviceId, uint time, int type);

    void SendGetAlertListVQ(QString from, QString to, QString limit, qint64 userId, quint64 session);
    void SendGetAlertListDelVQ(QString from, QString to, QString limit, QDate day, qint64 userId, quint64 session);
    void SendGetUserDeviceDataBR(QString from, QString to, QString limit, qint64 userId, quint64 session);
    void SendGetUserDeviceDataOneDayBR(QString from, QString to, QString limit, QDate day, qint64 userId,
                                       quint64 session);
    void SendDeleteAlertMsgVQ(QString deviceId, uint time, int type);
    void SendDeleteAlertMsgBR(QString deviceId, uint time, int type);

    void DealHttpReplayData(QString requestKey, QNetworkReply* reply, const STRU_HTTP_REQUEST_PARAM& param) override;
    void DealHttpReplayJson(QString url, QString requestKey, cJSON* root, const STRU_HTTP_REQUEST_PARAM& param) override;
    void DealHttpReplayJsonError(QString url, QString requestKey, int networkError,
                                 const STRU_HTTP_REQUEST_PARAM& param) override;

    // Tests: the two private transports.
    CVQHttpManager* ListTransport() const { return m_pListTransport.get(); }
    CVQHttpManager* PlayerTransport() const { return m_pPlayerTransport.get(); }

public slots:
    // deviceType 0: the maker's cloud; any other value: the partner cloud.
    void slot_updatetotalSendHttpGetNewAlertMsg(int aiDeviceType, QString astrFrom, QString astrTo, QString astrLimit,
                                                qint64 aiUserId, quint64 aiSession);
    void slot_updateonedaySendHttpGetDelOrNewMsg(int aiDeviceType, QString astrFrom, QString astrTo,
                                                 QString astrLimit, QDate aoDate, qint64 aiUserId, quint64 aiSession);

signals:
    void signal_updatetotalSendHttpGetNewAlertMsgResult(int aiDeviceType, QString astrJson, QString astrFrom,
                                                        qint64 aiUserId, quint64 aiSession);
    void signal_updateonedaySendHttpDelOrNewMsgResult(int aiDeviceType, QString astrJson, QDate adate,
                                                      QString astrFrom, qint64 aiUserId, quint64 aiSession);
    void signal_httpGetAlertImgResult(QString astrUrl, QString astrPassword, uint auiVideoExpire, int aiResult,
                                      QByteArray aobyteImge);
    void signal_httpGetAlertVideoResult(QString astrUrl, QString astrPassword, QString astrLocalPath,
                                        uint auiVideoExpire, int aiResult, QByteArray aobyteVideo);
    void signal_DeleteAlertMsgResult(bool abSuccess, QString astrDID, uint auiTime, int aiType);

private:
    void DealAlertMsgImageReply(QNetworkReply* reply, const STRU_HTTP_REQUEST_PARAM& param);
    void DealAlertMsgVideoReply(QNetworkReply* reply, const STRU_HTTP_REQUEST_PARAM& param);
    void DealDeleteAlertMsgVQ(const QString& url, cJSON* root, const STRU_HTTP_REQUEST_PARAM& param);
    void DealDeleteAlertMsgBR(const QString& url, cJSON* root, const STRU_HTTP_REQUEST_PARAM& param);
    // The failure of a JSON request after its last attempt.
    void ReportFailure(const QString& requestKey, const STRU_HTTP_REQUEST_PARAM& param);
    // Sends the request again with the next attempt number; false when the attempts are used up.
    bool Resend(const QString& url, const QString& requestKey, const STRU_HTTP_REQUEST_PARAM& param);

    std::unique_ptr<CVQHttpManager> m_pListTransport;    // pictures of the alert list
    std::unique_ptr<CVQHttpManager> m_pPlayerTransport;  // pictures of the player and every clip
    QString m_strCurrentVideoUrl;                         // the last clip asked for, fully encoded
    QString m_strCurrentVideoUrlText;                     // the same as the caller gave it
};
