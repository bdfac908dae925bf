#pragma once
// The cloud-picture requests: a camera's picture list of one day (GET v5/cloud/images, signed,
// the PIN as its digest keyed with the camera id) and the raw download of one picture. Each is
// tried up to four times on network errors; a list that stays unusable is answered with empty
// text, a picture that stays unreachable with a null byte array, so whoever waits always hears.
//
// The day lists of the store's updates carry the user id and the session generation the update
// began under, and hand them back with the reply; a day of an earlier session is not asked for
// (it would go out under the new session's credentials), which ends that update.
//
// Threads: GUI thread only; its signals reach the picture store queued.
#include "services/http/LogicHttpBase.h"

#include <QByteArray>
#include <QDate>
#include <QObject>
#include <QString>

class CLogicCloudStorageImageHttp : public QObject, public CLogicHttpBase {
    Q_OBJECT
public:
    enum { KindTotal = 0, KindOneDay = 1, MaxRetries = 3 };

    void DealHttpReplayData(QString requestKey, QNetworkReply* reply, const STRU_HTTP_REQUEST_PARAM& param) override;
    void DealHttpReplayJson(QString url, QString requestKey, cJSON* root, const STRU_HTTP_REQUEST_PARAM& param) override;
    void DealHttpReplayJsonError(QString url, QString requestKey, int networkError,
                                 const STRU_HTTP_REQUEST_PARAM& param) override;

    void SendV5CloudImages(QString deviceId, QString pinCode, QDate day, int kind, qint64 userId, quint64 session);
    void DownloadCloudImage(QString url, QString password, uint expire);

public slots:
    void slot_updatetotalSendHttpGetNew(QString astrDeviceID, QString astrPinCode, QDate adate, qint64 aiUserId,
                                        quint64 aiSession);
    void slot_updateonedaySendHttpGetNew(QString astrDeviceID, QString astrPinCode, QDate adate, qint64 aiUserId,
                                         quint64 aiSession);

signals:
    void signal_updatetotalSendHttpGetNewResult(QString astrDeviceID, QString astrPinCode, QString astrJson,
                                                QDate adate, qint64 aiUserId, quint64 aiSession);
    void signal_updateonedaySendHttpGetNewResult(QString astrDeviceID, QString astrPinCode, QString astrJson,
                                                 QDate adate, qint64 aiUserId, quint64 aiSession);
    void signal_httpGetCloudImagegResult(QString astrUrl, QString astrPassword, uint auiExpire, QByteArray aoBytes);

private:
    void SendList(QString deviceId, QString pinCode, QDate day, int kind, int attempt, qint64 userId, quint64 session);
    void SendDownload(QString url, QString password, uint expire, int attempt);
    void EmitList(const STRU_HTTP_REQUEST_PARAM& param, const QString& json);
};
