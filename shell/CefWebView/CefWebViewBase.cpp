/*
 * Keeps the process-wide engine pointer that SetWebEngine installs, and builds each view from it.
 * The constructor asks the engine for a page view and turns its page events into this widget's
 * signals. It also routes popups to the widget's own slot, which opens them in the system browser.
 * The other calls answer empty, null or false while no page view exists.
 */
#include "shell/CefWebView/CefWebViewBase.h"

#include "app/common/CloudAddress.h"
#include "app/common/CommonHelpers.h"
#include "logdll/VQLog.h"
#include "platform/d3d/SharedGLContext.h"
#include "shell/CefWebView/WebEngine.h"

#include <QVBoxLayout>

namespace omdweb {
namespace {
// Not owned here; null until SetWebEngine is called.
IWebEngine* g_engine = nullptr;
}
void SetWebEngine(IWebEngine* engine) { g_engine = engine; }
IWebEngine* GetWebEngine() { return g_engine; }
}  // namespace omdweb

CCefWebViewBase::CCefWebViewBase(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    omdweb::IWebEngine* engine = omdweb::GetWebEngine();
    if (!engine) {
        VQ_LOG(L"webview.log", 3, "CCefWebViewBase::CCefWebViewBase", "%s", "no web engine installed");
        return;
    }
    // the browser draws through the shared OpenGL context, made by its first user
    d3d::EnsureSharedGLContext();
    omdweb::PageEvents events;
    // m_filter is read at each navigation, so a filter set after construction still applies.
    events.cancelNavigation = [this](const QUrl& url, bool isMainFrame) { return m_filter && m_filter(url, isMainFrame); };
    events.urlChanged = [this](const QUrl& url) { emit signal_OnAddressChange(url.toString()); };
    // A successful load maps to 200 and a failed one to 0; the address is read from the page when
    // the load ends.
    events.loadFinished = [this](bool ok) { emit signal_OnLoadFinished(Url().toString(), ok ? 200 : 0); };
    events.popup = [this](const QString& url) { emit signal_OnOpenNewWnd(url); };
    events.certificateError = [this](const QString& url) { emit signal_CertificateError(url); };
    m_pPage = engine->CreatePageView(this, BrowserBackgroundColor(), std::move(events));
    // The installed loader returns null when its module could not be opened; the widget then stays
    // empty.
    if (!m_pPage) return;
    m_pPage->Widget()->setObjectName(QStringLiteral("webView"));
    layout->addWidget(m_pPage->Widget());
    // Connected only when a page exists; outside receivers of signal_OnOpenNewWnd still get the
    // signal as well.
    connect(this, &CCefWebViewBase::signal_OnOpenNewWnd, this, &CCefWebViewBase::slot_OnOpenNewWnd);
}

CCefWebViewBase::~CCefWebViewBase() {
    // the view and its page go before this widget's members their callbacks use
    delete m_pPage;
}

bool CCefWebViewBase::LoadUrl(const QUrl& url) {
    if (!m_pPage || !CheckCloudAddress(url, ECloudAddressUse::Web)) return false;
    m_pPage->Load(url);
    return true;
}

QUrl CCefWebViewBase::Url() const { return m_pPage ? m_pPage->Url() : QUrl(); }

QWidget* CCefWebViewBase::GetPageWidget() const { return m_pPage ? m_pPage->Widget() : nullptr; }

void CCefWebViewBase::slot_OnOpenNewWnd(QString astrUrl) {
    // The address is parsed in tolerant mode; OpenUrl answering false leads only to a log line.
    if (!OpenUrl(QUrl(astrUrl, QUrl::TolerantMode)))
        VQ_LOG(L"webview.log", 3, "CCefWebViewBase::slot_OnOpenNewWnd", "%s", "not opened (no web address, or no browser)");
}

void DeleteAllWebCookies() {
    if (omdweb::IWebEngine* engine = omdweb::GetWebEngine()) engine->DeleteAllCookies();
}
