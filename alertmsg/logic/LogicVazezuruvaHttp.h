#pragma once
// The network side of motion clips: pages of clips of the maker's cloud for the motion-clip
// store (v5/cloud/vazezuruvas), the deletion of one clip (v5/cloud/vazezuruva/<id>), and the
// download of one clip (an HLS playlist) into a local file through the engine's HLS
// downloader, confirmed afterwards with a one-clip list request.
//
// Results: the reply texts go back to the store (an empty text when a request failed on all
// four attempts or its reply was dropped); a download ends with 0 (written and confirmed),
// 1 (no downloader, the download failed, or the confirmation failed) or 3 (the link had
// expired; nothing fetched). A stopped download, and a late report of a download that was
// replaced meanwhile (told apart by its URL), produce no result.
//
// The list requests of the store's chains carry the user id and the session generation the
// chain began under and hand them back with the reply; a page of an earlier session is not
// sent (see CLogicAlertMsgHttp).
//
// Threads: everything on the GUI thread except onDownloadProgress/onDownloadState, which the
// downloader calls on its worker thread; the state only emits signal_ondownloadstate, which
// reaches slot_ondownloadstate on the GUI thread. StopDownloadVazezuruvaVideo cancels and then
// waits for the worker on the GUI thread (a blocked network read ends within a fraction of a
// second).
#include "pbase/media/PBHLSDownloader.h"
#include "services/http/LogicHttpBase.h"

#include <QDate>
#include <QObject>
#include <QString>

#include <memory>

class CLogicVazezuruvaHttp : public QObject, public CLogicHttpBase, public pbase::PBHLSDownloaderHandler {
    Q_OBJECT
public:
    CLogicVazezuruvaHttp();
    ~CLogicVazezuruvaHttp() override;

    // purpose 0 total update, 1 one-day refresh (with its day), 2 download confirmation.
    void SendGetVazezuruvaList(QString from, QString to, QString limit, int purpose, QDate day, qint64 userId = 0,
                               quint64 session = 0);
    void SendDeleteVazezuruvaMsg(QString deviceId, uint time, QString memoId, int kind);
    void DownloadVazezuruvaVideo(QString url, uint expire, QString filePath);
    void StopDownloadVazezuruvaVideo();
    bool IsDownloading() const { return m_pDownloader != nullptr; }

    void DealHttpReplayJson(QString url, QString requestKey, cJSON* root, const STRU_HTTP_REQUEST_PARAM& param) override;
    void DealHttpReplayJsonError(QString url, QString requestKey, int networkError,
                                 const STRU_HTTP_REQUEST_PARAM& param) override;

    void onDownloadProgress(const char* url, int percent) override;
    void onDownloadState(const char* url, int state) override;

public slots:
    void slot_updatetotalMemonotionSendHttpGetNew(QString astrFrom, QString astrTo, QString astrLimit, qint64 aiUserId,
                                                  quint64 aiSession);
    void slot_updateonedayMemonotionSendHttpGetNew(QString astrFrom, QString astrTo, QString astrLimit, QDate aoDate,
                                                   qint64 aiUserId, quint64 aiSession);
    void slot_ondownloadstate(QString astrFileName, int aiState);

signals:
    void signal_updatetotalMemonotionSendHttpGetNewResult(QString astrJson, QString astrFrom, qint64 aiUserId,
                                                          quint64 aiSession);
    void signal_updateonedayMemonotionSendHttpNewResult(QString astrJson, QDate adate, QString astrFrom,
                                                        qint64 aiUserId, quint64 aiSession);
    void signal_downloadVazezuruvaVideoResult(QString url, int result, QString filePath);
    void signal_DeleteVazezuruvaMsgResult(bool abSuccess, QString astrDID, uint auiTime, int aiType);
    void signal_ondownloadstate(QString astrFileName, int aiState);

private:
    void DealGetVazezuruvaList(cJSON* root, const STRU_HTTP_REQUEST_PARAM& param);
    void DealDeleteVazezuruvaMsg(const QString& url, cJSON* root, const STRU_HTTP_REQUEST_PARAM& param);
    // Sends again with the next attempt number; false when the attempts are used up.
    bool Resend(const QString& url, const QString& requestKey, const STRU_HTTP_REQUEST_PARAM& param);
    void ReportFailure(const QString& requestKey, const STRU_HTTP_REQUEST_PARAM& param);

    std::unique_ptr<pbase::PBHLSDownloader> m_pDownloader;
    QString m_strCurrentUrl;
    QString m_strCurrentPath;
};
