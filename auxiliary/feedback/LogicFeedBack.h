#pragma once
// Sends the user's feedback: asks the maker's cloud for an upload address, then PUTs one text
// document there (client version, system information, user id, advice, contact and, when
// chosen, the tail of the client log). The result goes to the main frame (interface 17),
// which hands it to the open feedback dialog. GUI thread only.
#include "services/http/LogicHttpBase.h"

#include <QByteArray>
#include <QString>

class CLogicFeedBack : public CLogicHttpBase {
public:
    CLogicFeedBack() = default;

    // Keeps the three and sends the upload-address request.
    void SendFeedBack(QString advice, QString contact, bool uploadLog);

    // The document PUT to the upload address (UTF-8).
    QByteArray MakeFeedBackDocument() const;
    // The last 30720 bytes of OMDeskClient.log in the log folder (all of it when shorter),
    // decoded as GBK (Latin-1 without that codec); empty when the file does not open.
    static QString ReadClientLog();

    void DealHttpReplayJson(QString url, QString requestKey, cJSON* root,
                            const STRU_HTTP_REQUEST_PARAM& param) override;
    void DealHttpReplayData(QString requestKey, QNetworkReply* reply, const STRU_HTTP_REQUEST_PARAM& param) override;
    void DealHttpReplayJsonError(QString url, QString requestKey, int networkError,
                                 const STRU_HTTP_REQUEST_PARAM& param) override;

private:
    void DealGetUploadLogUrlResult(cJSON* root);
    void UploadFeedBack(const QString& uploadUrl);
    void DealUploadLogResult(QNetworkReply* reply);
    static void ReportResult(bool ok);

    QString m_strAdvice;
    QString m_strContact;
    bool m_bUploadLog = false;
};
