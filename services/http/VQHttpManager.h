#pragma once
// The HTTP(S) transport behind every cloud request and plain download: numbers
// each request, remembers its handler and routing data under that number and
// hands the finished reply to the handler. GUI thread only.
//
// Only web addresses are requested (http or https with a host, CheckCloudAddress use Web); any
// other address is not opened, and its handler gets a failed reply (ProtocolUnknownError).
#include "services/http/HttpReplay.h"

#include <QByteArray>
#include <QList>
#include <QNetworkRequest>
#include <QObject>
#include <QSslError>
#include <QString>
#include <QUrl>

#include <map>

class QNetworkAccessManager;
class QNetworkReply;

struct STRU_HTTP_REQUEST_ITEM {
    IHttpReplay* handler = nullptr;  // not owned
    QString requestKey;
    bool isJson = false;
    STRU_HTTP_REQUEST_PARAM param;
};

// Every request carries the session generation it was made in (a quint64).
constexpr QNetworkRequest::Attribute kSessionAttribute = QNetworkRequest::User;

class CVQHttpManager : public QObject {
    Q_OBJECT
public:
    // A request that receives nothing for this long ends with a network error.
    static constexpr int kDefaultTransferTimeoutMs = 30000;

    CVQHttpManager();
    ~CVQHttpManager() override;

    // The process-wide transport, created on the first call and never destroyed.
    static CVQHttpManager* GetInstance();

    // At the program's end, once no event loop runs any more: pending requests end without
    // telling their handlers and the access manager goes with the thread it runs. Requests
    // made afterwards are dropped (logged).
    void Shutdown();

    void HttpGet(QUrl url, IHttpReplay* handler, QString requestKey, bool isJson,
                 const STRU_HTTP_REQUEST_PARAM& param);
    void HttpPost(QUrl url, IHttpReplay* handler, QString requestKey, bool isJson,
                  const STRU_HTTP_REQUEST_PARAM& param);  // empty body
    void HttpPut(QUrl url, const QByteArray& body, IHttpReplay* handler, QString requestKey, bool isJson,
                 const STRU_HTTP_REQUEST_PARAM& param);
    void HttpDelete(QUrl url, IHttpReplay* handler, QString requestKey, bool isJson,
                    const STRU_HTTP_REQUEST_PARAM& param);

    // Forgets every pending request of the handler; their replies reach nobody.
    void RemoveHandler(const void* handler);

    void SetRequestHeaders(QNetworkRequest* request);
    // "windows;<major>;<minor>" of the running system.
    QString GetAppVersionHeaderValue();

    void SetTransferTimeout(int ms) { m_nTransferTimeoutMs = ms; }
    int GetTransferTimeout() const { return m_nTransferTimeoutMs; }
    // The access manager (made on first use), for TLS configuration in tests. Owned by the
    // transport; null after Shutdown.
    QNetworkAccessManager* GetNetworkAccessManager();
    // Requests whose replies will reach a handler.
    size_t GetPendingCount() const;

public slots:
    void slots_HttpReqReplyFinished(QNetworkReply* reply);
    void slot_sslErrors(QNetworkReply* reply, const QList<QSslError>& errors);

private:
    enum class EMethod { Get, Post, Put, Delete };
    void Send(EMethod method, const QUrl& url, const QByteArray& body, IHttpReplay* handler,
              const QString& requestKey, bool isJson, const STRU_HTTP_REQUEST_PARAM& param);

    QNetworkAccessManager* m_pNetworkManager = nullptr;
    std::map<quint64, STRU_HTTP_REQUEST_ITEM> m_mapRequests;
    quint64 m_nNextRequestId = 0;
    int m_nDispatchDepth = 0;  // numbering does not restart while a handler runs
    int m_nTransferTimeoutMs = kDefaultTransferTimeoutMs;
    bool m_bShutDown = false;
};
