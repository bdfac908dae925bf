#pragma once
// Base of every class that talks to a cloud: the four send operations over the
// shared transport and the one reply pipeline (raw downloads, network failures,
// JSON parsing, reply codes, expired sessions).
#include "services/http/HttpReplay.h"
#include "services/http/RequestKeys.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

struct cJSON;
class IVQInterface;

// The main window's side of the expiry path: the main window's interface
// (interface 13) answers its current page and signs the user out, and the
// client's message box tells the user. The shell provides it (see
// CLogicHttpBase::SetSessionExpiryUiAdapter); the request base does not link the widgets.
class ISessionExpiryUi {
public:
    virtual int GetCurrentPage() = 0;                           // 1 the main frame, 0 the login page
    virtual void OnLogout() = 0;                                // the sign-out teardown
    virtual int ShowMsg(const QString& text, int buttons) = 0;  // modal; buttons bit 1 OK

protected:
    ~ISessionExpiryUi() = default;
};

class CLogicHttpBase : public IHttpReplay {
public:
    CLogicHttpBase() = default;
    virtual ~CLogicHttpBase();
    CLogicHttpBase(const CLogicHttpBase&) = delete;
    CLogicHttpBase& operator=(const CLogicHttpBase&) = delete;

    // The reply pipeline; always true. Replies to requests of an earlier
    // session are logged and dropped before anything else.
    bool HandleHttpReplay(QNetworkReply* reply, QString requestKey, bool isJson,
                          const STRU_HTTP_REQUEST_PARAM& param) override;
    // Raw replies (isJson false), whatever their error state.
    virtual void DealHttpReplayData(QString requestKey, QNetworkReply* reply, const STRU_HTTP_REQUEST_PARAM& param);
    // Parsed replies; url is the request's whole URL. The tree is freed when this returns.
    virtual void DealHttpReplayJson(QString url, QString requestKey, cJSON* root,
                                    const STRU_HTTP_REQUEST_PARAM& param) = 0;
    // Failed JSON requests: networkError is the reply's QNetworkReply::NetworkError.
    // A reply whose body is no JSON, or lacks a readable "code" where one is
    // required, also ends here (QNetworkReply::UnknownContentError), so that
    // whoever waits for it stops waiting.
    virtual void DealHttpReplayJsonError(QString url, QString requestKey, int networkError,
                                         const STRU_HTTP_REQUEST_PARAM& param) = 0;

    void SendRequest(QUrl url, QString requestKey, bool isJson, const STRU_HTTP_REQUEST_PARAM& param);
    void PostRequest(QUrl url, QString requestKey, bool isJson, const STRU_HTTP_REQUEST_PARAM& param);
    void DeleteRequest(QUrl url, QString requestKey, bool isJson, const STRU_HTTP_REQUEST_PARAM& param);
    void PutRequest(QUrl url, const QByteArray& body, QString requestKey, bool isJson,
                    const STRU_HTTP_REQUEST_PARAM& param);

    static bool IsVQRequestKey(QString key);
    static bool IsBRRequestKey(QString key);

    // Signs the user out once when the main frame shows, then tells the user.
    static void OnSessionExpired();

    // How the expiry path finds its ISessionExpiryUi in the main window's
    // interface 13. Without an adapter the interface object itself is asked
    // (dynamic_cast); a null result stops the path.
    using SessionExpiryUiAdapter = ISessionExpiryUi* (*)(IVQInterface* mainInterface);
    static void SetSessionExpiryUiAdapter(SessionExpiryUiAdapter adapter);
};

// The URL as it may appear in a log line: scheme, host and path, never the query.
QString UrlForLog(const QUrl& url);
