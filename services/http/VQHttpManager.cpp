#include "services/http/VQHttpManager.h"

#include "app/common/CloudAddress.h"
#include "app/common/CommonHelpers.h"
#include "app/sysinfo/SystemInfo.h"
#include "logdll/VQLog.h"
#include "services/session/VQUserInfoMgr.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStringList>

namespace {
const std::wstring kNetworkLog = L"Network.log";
}

bool IHttpReplay::HandleHttpReplay(QNetworkReply*, QString, bool, const STRU_HTTP_REQUEST_PARAM&) {
    VQ_LOG(kNetworkLog, 3, "IHttpReplay", "nobody deal");
    return false;
}

CVQHttpManager::CVQHttpManager() = default;

CVQHttpManager::~CVQHttpManager() { Shutdown(); }

void CVQHttpManager::Shutdown() {
    m_bShutDown = true;
    // Pending requests end here without telling their handlers.
    if (m_pNetworkManager) m_pNetworkManager->disconnect(this);
    m_mapRequests.clear();
    delete m_pNetworkManager;  // joins the thread of its HTTP connections
    m_pNetworkManager = nullptr;
}

// Made with the first request: an access manager starts Qt's network-configuration watch
// (plug-ins, a thread, system-bus connections), which the program's start has no use for.
QNetworkAccessManager* CVQHttpManager::GetNetworkAccessManager() {
    if (!m_pNetworkManager && !m_bShutDown) {
        m_pNetworkManager = new QNetworkAccessManager();
        m_pNetworkManager->setCache(nullptr);
        connect(m_pNetworkManager, &QNetworkAccessManager::finished, this,
                &CVQHttpManager::slots_HttpReqReplyFinished);
        connect(m_pNetworkManager, &QNetworkAccessManager::sslErrors, this, &CVQHttpManager::slot_sslErrors);
    }
    return m_pNetworkManager;
}

CVQHttpManager* CVQHttpManager::GetInstance() {
    static CVQHttpManager* instance = new CVQHttpManager();
    return instance;
}

void CVQHttpManager::HttpGet(QUrl url, IHttpReplay* handler, QString requestKey, bool isJson,
                             const STRU_HTTP_REQUEST_PARAM& param) {
    Send(EMethod::Get, url, QByteArray(), handler, requestKey, isJson, param);
}

void CVQHttpManager::HttpPost(QUrl url, IHttpReplay* handler, QString requestKey, bool isJson,
                              const STRU_HTTP_REQUEST_PARAM& param) {
    Send(EMethod::Post, url, QByteArray(), handler, requestKey, isJson, param);
}

void CVQHttpManager::HttpPut(QUrl url, const QByteArray& body, IHttpReplay* handler, QString requestKey, bool isJson,
                             const STRU_HTTP_REQUEST_PARAM& param) {
    Send(EMethod::Put, url, body, handler, requestKey, isJson, param);
}

void CVQHttpManager::HttpDelete(QUrl url, IHttpReplay* handler, QString requestKey, bool isJson,
                                const STRU_HTTP_REQUEST_PARAM& param) {
    Send(EMethod::Delete, url, QByteArray(), handler, requestKey, isJson, param);
}

void CVQHttpManager::Send(EMethod method, const QUrl& url, const QByteArray& body, IHttpReplay* handler,
                          const QString& requestKey, bool isJson, const STRU_HTTP_REQUEST_PARAM& param) {
    if (m_bShutDown) {
        VQ_LOG(kNetworkLog, 3, "CVQHttpManager", "request after shutdown dropped(%s)", requestKey.toUtf8().constData());
        return;
    }
    if (m_mapRequests.empty() && m_nDispatchDepth == 0) m_nNextRequestId = 0;
    const quint64 id = m_nNextRequestId;
    STRU_HTTP_REQUEST_ITEM item;
    item.handler = handler;
    item.requestKey = requestKey;
    item.isJson = isJson;
    item.param = param;
    m_mapRequests[id] = item;

    QNetworkRequest request(url);
    // The transport speaks HTTP(S) only: whatever a caller hands it, nothing local (file:, qrc:,
    // data:) and no other protocol is read. Such a request ends as a failed reply (an unknown
    // protocol) without going anywhere.
    QString why;
    if (!CheckCloudAddress(url, ECloudAddressUse::Web, &why)) {
        VQ_LOG(kNetworkLog, 3, "CVQHttpManager", "address refused: %s", why.toUtf8().constData());
        request.setUrl(QUrl(QStringLiteral("refused:")));
    }
    SetRequestHeaders(&request);
    request.setTransferTimeout(m_nTransferTimeoutMs);
    request.setAttribute(kSessionAttribute, CVQUserInfoMgr::GetInstance()->GetSessionGeneration());
    QNetworkAccessManager* network = GetNetworkAccessManager();
    QNetworkReply* reply = nullptr;
    switch (method) {
    case EMethod::Get: reply = network->get(request); break;
    case EMethod::Post:
        // the items travel in the address; the body is an empty form
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
        reply = network->post(request, QByteArray());
        break;
    case EMethod::Put: reply = network->put(request, body); break;
    case EMethod::Delete: reply = network->deleteResource(request); break;
    }
    reply->setObjectName(QString::number(id));
    ++m_nNextRequestId;
}

void CVQHttpManager::RemoveHandler(const void* handler) {
    if (!handler) return;
    // The entries stay, without handler, until their replies finish: while an old reply may
    // still arrive under a number, that number is not given to a new request (whose reply
    // would otherwise be taken by the old one and lost).
    for (auto& entry : m_mapRequests)
        if (static_cast<const void*>(entry.second.handler) == handler) entry.second.handler = nullptr;
}

size_t CVQHttpManager::GetPendingCount() const {
    size_t count = 0;
    for (const auto& entry : m_mapRequests)
        if (entry.second.handler) ++count;
    return count;
}

void CVQHttpManager::SetRequestHeaders(QNetworkRequest* request) {
    request->setRawHeader("x-ombra-appVersion", GetAppVersionHeaderValue().toUtf8());
    request->setRawHeader("User-Agent", QStringLiteral("%1/%2 (Windows %3)")
                                            .arg(QStringLiteral("OMDeskClient"), GetAppVersion(), GetOSVersionText())
                                            .toUtf8());
}

QString CVQHttpManager::GetAppVersionHeaderValue() {
    const QStringList parts = GetOSVersionText().split(QLatin1Char('.'));
    const int major = parts.value(0).toInt();
    const int minor = parts.value(1).toInt();
    return QStringLiteral("windows;%1;%2").arg(major).arg(minor);
}

void CVQHttpManager::slots_HttpReqReplyFinished(QNetworkReply* reply) {
    const QString name = reply->objectName();
    bool ok = false;
    const quint64 id = name.toULongLong(&ok, 10);
    if (name.isEmpty()) {
        VQ_LOG(kNetworkLog, 3, "CVQHttpManager", "QNetworkReply::objectName isEmpty");
    } else if (!ok) {
        VQ_LOG(kNetworkLog, 3, "CVQHttpManager", "QNetworkReply::objectName is not number");
    } else {
        auto it = m_mapRequests.find(id);
        if (it == m_mapRequests.end()) {
            VQ_LOG(kNetworkLog, 3, "CVQHttpManager",
                   "QNetworkReply::objectName is number but cannot find hander from the map");
        } else {
            // The handler may send further requests or remove itself meanwhile;
            // the entry is looked up again afterwards.
            const STRU_HTTP_REQUEST_ITEM item = it->second;
            if (item.handler) {
                ++m_nDispatchDepth;
                item.handler->HandleHttpReplay(reply, item.requestKey, item.isJson, item.param);
                --m_nDispatchDepth;
            }
            m_mapRequests.erase(id);
        }
    }
    reply->deleteLater();
}

void CVQHttpManager::slot_sslErrors(QNetworkReply* reply, const QList<QSslError>&) {
    VQ_LOG(kNetworkLog, 3, "CVQHttpManager", "%s", "slot_sslErrors");
    reply->abort();
}
