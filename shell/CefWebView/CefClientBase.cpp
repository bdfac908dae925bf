#include "shell/CefWebView/CefClientBase.h"

#include "app/paths/DataPaths.h"
#include "logdll/VQLog.h"

#include <QCoreApplication>
#include <QPointer>
#include <QWebEngineCertificateError>
#include <QWebEngineCookieStore>
#include <QWebEngineProfile>
#include <QWebEngineSettings>

namespace {

const std::wstring kLog = L"webview.log";

QPointer<QWebEngineProfile> g_profile;

std::string Utf8(const QString& text) { return text.toUtf8().toStdString(); }

// Scheme, host and path: what a log line may show of an address.
std::string ForLog(const QUrl& url) {
    return Utf8(url.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo).toString());
}

bool IsWebScheme(const QUrl& url) {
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
        if (isMainFrame && !m_done) {
            m_done = true;
            if (m_opener) emit m_opener->signal_OnOpenNewWnd(url.toString(QUrl::FullyEncoded));
            deleteLater();
        }
        return false;
    }

private:
    QPointer<CCefClientBase> m_opener;
    bool m_done = false;
};

}  // namespace

QWebEngineProfile* GetWebProfile() {
    if (!g_profile) {
        const QString root = GetCefCachePath();
        g_profile = new QWebEngineProfile(QStringLiteral("OMDeskClient"), QCoreApplication::instance());
        g_profile->setCachePath(root + QStringLiteral("Cache"));
        g_profile->setPersistentStoragePath(root + QStringLiteral("Storage"));
        g_profile->setHttpCacheType(QWebEngineProfile::DiskHttpCache);
        g_profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
        g_profile->setHttpAcceptLanguage(QStringLiteral("zh-cn"));
        g_profile->settings()->setUnknownUrlSchemePolicy(QWebEngineSettings::DisallowUnknownUrlSchemes);
    }
    return g_profile;
}

void DeleteAllWebCookies() {
    if (g_profile) g_profile->cookieStore()->deleteAllCookies();
}

void ReleaseWebProfile() { delete g_profile.data(); }

CCefClientBase::CCefClientBase(QObject* parent) : QWebEnginePage(GetWebProfile(), parent) {
    setBackgroundColor(QColor(245, 245, 245));
}

CCefClientBase::~CCefClientBase() = default;

bool CCefClientBase::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) {
    (void)type;
    if (!IsWebScheme(url)) {
        VQ_LOG(kLog, 3, "CCefClientBase::acceptNavigationRequest", "%s(%s)", "scheme refused",
               Utf8(url.scheme()).c_str());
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
    VQ_LOG(kLog, 3, "CCefClientBase::certificateError", "%s(%s)", Utf8(error.errorDescription()).c_str(),
           ForLog(error.url()).c_str());
    emit signal_CertificateError(error.url().toString(QUrl::RemoveQuery | QUrl::RemoveFragment));
    return false;
}
