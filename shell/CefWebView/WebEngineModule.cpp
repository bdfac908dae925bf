// The web engine module (libomd_webengine.so): Qt WebEngine behind omdweb::IWebEngine. The
// program opens it when the first page view is made; it uses nothing of the client but the
// interface header, and learns its settings and its log from the program.
#include "shell/CefWebView/CefClientBase.h"
#include "shell/CefWebView/WebEngine.h"

#include <QCoreApplication>
#include <QPointer>
#include <QWebEngineCookieStore>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace {

class CWebPageView : public QWebEngineView, public omdweb::IWebPageView {
public:
    CWebPageView(QWidget* parent, QWebEngineProfile* profile, const QColor& background, omdweb::PageEvents events,
                 const omdweb::EngineSettings& settings)
        : QWebEngineView(parent), m_events(std::move(events)) {
        m_pPage = new CCefClientBase(profile, settings.log, this);
        m_pPage->SetChainTrust(settings.trustChain);
        m_pPage->setBackgroundColor(background);
        m_pPage->SetNavigationFilter([this](const QUrl& url, bool isMainFrame) {
            return m_events.cancelNavigation && m_events.cancelNavigation(url, isMainFrame);
        });
        setPage(m_pPage);
        connect(m_pPage, &CCefClientBase::signal_OnOpenNewWnd, this, [this](const QString& url) {
            if (m_events.popup) m_events.popup(url);
        });
        connect(m_pPage, &CCefClientBase::signal_CertificateError, this, [this](const QString& url) {
            if (m_events.certificateError) m_events.certificateError(url);
        });
        connect(m_pPage, &QWebEnginePage::urlChanged, this, [this](const QUrl& url) {
            if (m_events.urlChanged) m_events.urlChanged(url);
        });
        connect(m_pPage, &QWebEnginePage::loadFinished, this, [this](bool ok) {
            if (m_events.loadFinished) m_events.loadFinished(ok);
        });
    }
    ~CWebPageView() override {
        // the page goes before the view, so that it never outlives the widget it draws into
        m_pPage->disconnect(this);
        setPage(nullptr);
        delete m_pPage;
    }

    QWidget* Widget() override { return this; }
    void Load(const QUrl& url) override { m_pPage->load(url); }
    QUrl Url() const override { return m_pPage->url(); }

private:
    omdweb::PageEvents m_events;
    CCefClientBase* m_pPage = nullptr;
};

class CWebEngine : public omdweb::IWebEngine {
public:
    explicit CWebEngine(const omdweb::EngineSettings& settings) : m_settings(settings) {}

    omdweb::IWebPageView* CreatePageView(QWidget* parent, const QColor& background,
                                         omdweb::PageEvents events) override {
        return new CWebPageView(parent, Profile(), background, std::move(events), m_settings);
    }
    void DeleteAllCookies() override {
        if (m_profile) m_profile->cookieStore()->deleteAllCookies();
    }
    void Release() override { delete m_profile.data(); }

private:
    // The process's one browser profile, made on first use: its disk cache and storage under
    // the storage root, cookies in memory only, unknown URL schemes refused.
    QWebEngineProfile* Profile() {
        if (!m_profile) {
            const QString root = m_settings.storageRoot;
            m_profile = new QWebEngineProfile(QStringLiteral("OMDeskClient"), QCoreApplication::instance());
            m_profile->setCachePath(root + QStringLiteral("Cache"));
            m_profile->setPersistentStoragePath(root + QStringLiteral("Storage"));
            m_profile->setHttpCacheType(QWebEngineProfile::DiskHttpCache);
            m_profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
            m_profile->setHttpAcceptLanguage(m_settings.acceptLanguage);
            m_profile->settings()->setUnknownUrlSchemePolicy(QWebEngineSettings::DisallowUnknownUrlSchemes);
        }
        return m_profile;
    }

    omdweb::EngineSettings m_settings;
    QPointer<QWebEngineProfile> m_profile;
};

// Chromium writes its own diagnostics (a page host's certificate checked by the program rather
// than by Chromium, and the like) to the process's standard error, which no setting of Qt
// WebEngine sends to a file: only its fatal ones reach the terminal, unless the environment asks
// for a log level of its own. Set before the engine starts (its first profile), which reads it;
// the engine's helper processes take it from there.
void KeepChromiumLogOffTheTerminal() {
    const QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    if (flags.contains("--log-level")) return;
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags.isEmpty() ? QByteArray("--log-level=3") : flags + " --log-level=3");
}

}  // namespace

extern "C" Q_DECL_EXPORT omdweb::IWebEngine* omd_create_web_engine(const omdweb::EngineSettings& settings) {
    if (settings.apiVersion != omdweb::kEngineApiVersion) return nullptr;
    KeepChromiumLogOffTheTerminal();
    return new CWebEngine(settings);
}
