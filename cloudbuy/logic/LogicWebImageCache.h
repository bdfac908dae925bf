#pragma once
// The web-picture cache (interface 24): downloads pictures by URL into the data root's
// "WebImageDownload/" folder and remembers across runs which file holds which URL, in the
// index "WebImageDownload.dat" of that folder:
//   int32 version 1, int32 count, then count times: string URL, string file, uint32 time
//   (seconds since 1970 when stored); strings as int32 byte length + UTF-8, little-endian.
// Pictures stored seven days ago or more (or stamped in the future) are purged at start. A
// failed download is tried again at once, four attempts in all, then reported as failed.
// Results go out by signal_WebImageDownloadResult. GUI thread only.
#include "services/http/LogicHttpBase.h"
#include "shell/interface/ILogicWebImageCache.h"

#include <QImage>
#include <QObject>
#include <QString>

#include <map>

class CLogicWebImageCache : public QObject, public ILogicWebImageCache, public CLogicHttpBase {
    Q_OBJECT
public:
    struct Entry {
        QString file;  // full path of the stored picture; empty while never stored
        uint time = 0;  // when it was stored; 0 while never stored
        bool downloading = false;
    };

    CLogicWebImageCache();
    ~CLogicWebImageCache() override;  // saves the index

    bool GetCachedImagePath(const QString& url, QString* file) override;
    bool IsDownloading(const QString& url) override;
    void ConnectWebImageDownloadResult(QObject* receiver, const QString& slot, bool connect) override;
    void DownloadWebImage(const QString& url) override;

    void DealHttpReplayData(QString requestKey, QNetworkReply* reply, const STRU_HTTP_REQUEST_PARAM& param) override;
    void DealHttpReplayJson(QString url, QString requestKey, cJSON* root, const STRU_HTTP_REQUEST_PARAM& param) override;
    void DealHttpReplayJsonError(QString url, QString requestKey, int networkError,
                                 const STRU_HTTP_REQUEST_PARAM& param) override;

    // The index file's path.
    static QString IndexPath();
    // Writes the index now; false when it could not be written (the file is then removed).
    bool Save();
    const std::map<QString, Entry>& Entries() const { return m_cache; }

signals:
    void signal_WebImageDownloadResult(bool abSuccess, QString astrUrl, QImage aoImage);

private:
    void Load();
    void Request(const QString& url, int attempt);
    QString StoreImage(const QString& text, const QByteArray& body, const QImage& image);

    std::map<QString, Entry> m_cache;
};
