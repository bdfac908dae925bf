/*
 * A QWebEnginePage subclass that controls what leaves the page. Navigation requests pass a scheme
 * test and then the optional filter. Window requests get a throwaway CPopupCatcher page, which
 * forwards the first address through the opener's signal. Certificate errors go to the optional
 * chain trust before being refused. Log lines go through the injected LogFn, always at level 3.
 */
#include "shell/CefWebView/CefClientBase.h"

#include <QPointer>
#include <QSslCertificate>
#include <QWebEngineCertificateError>
#include <QWebEngineProfile>

namespace {

std::string Utf8(const QString& text) { return text.toUtf8().toStdString(); }

// Scheme, host and path: what a log line may show of an address.
std::string ForLog(const QUrl& url) {
    return Utf8(url.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo).toString());
}

bool IsWebScheme(const QUrl& url) {
    // Lower-cased so that a scheme written as HTTPS is matched too.
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("about") ||
           scheme == QLatin1String("data") || scheme == QLatin1String("blob");
}

// A popup's page: it only learns the popup's first address, hands it on and goes away.
class CPopupCatcher : public QWebEnginePage {
public:
    // A child of its opener: a popup that never navigates goes with the opener's page.
    CPopupCatcher(QWebEngineProfile* profile, CCefClientBase* opener)
        : QWebEnginePage(profile, opener), m_opener(opener) {}

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) override {
        // Only the first main-frame request is forwarded; m_done stops a second request that
        // arrives before deleteLater takes effect, and returning false means this page never loads
        // anything.
        if (isMainFrame && !m_done) {
            m_done = true;
            if (m_opener) emit m_opener->signal_OnOpenNewWnd(url.toString(QUrl::FullyEncoded));
            // deleteLater rather than delete, since this runs inside the page's own callback.
            deleteLater();
        }
        return false;
    }

private:
    // The QPointer turns null when the opener is destroyed, so the emit is then skipped.
    QPointer<CCefClientBase> m_opener;
    bool m_done = false;
};

}  // namespace

CCefClientBase::CCefClientBase(QWebEngineProfile* profile, LogFn log, QObject* parent)
    : QWebEnginePage(profile, parent), m_log(std::move(log)) {}

CCefClientBase::~CCefClientBase() = default;

void CCefClientBase::Log(const char* where, const std::string& text) const {
    if (m_log) m_log(3, where, text);
}

bool CCefClientBase::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) {
    (void)type;
    // The scheme test runs before the filter, so the filter only sees web schemes.
    if (!IsWebScheme(url)) {
        Log("CCefClientBase::acceptNavigationRequest", "scheme refused(" + Utf8(url.scheme()) + ")");
        return false;
    }
    if (m_filter && m_filter(url, isMainFrame)) return false;
    return true;
}

QWebEnginePage* CCefClientBase::createWindow(WebWindowType type) {
    (void)type;
    return new CPopupCatcher(profile(), this);
}

bool CCefClientBase::certificateError(const QWebEngineCertificateError& error) {
    // Only an unknown-authority error that Qt allows to be overridden reaches the chain trust;
    // other certificate errors fall straight through to the refusal below.
    if (m_trust && error.error() == QWebEngineCertificateError::CertificateAuthorityInvalid &&
        error.isOverridable()) {
        QList<QByteArray> chain;
        for (const QSslCertificate& certificate : error.certificateChain()) chain.append(certificate.toDer());
        // Returning true ignores the error and lets the load go on.
        if (m_trust(chain, error.url().host())) {
            Log("CCefClientBase::certificateError", "chain of the extra authority taken (" + ForLog(error.url()) + ")");
            return true;
        }
    }
    Log("CCefClientBase::certificateError", Utf8(error.errorDescription()) + "(" + ForLog(error.url()) + ")");
    emit signal_CertificateError(error.url().toString(QUrl::RemoveQuery | QUrl::RemoveFragment));
    return false;
}
