#include "shell/CefWebView/CefWebViewBase.h"

#include "app/common/CommonHelpers.h"
#include "logdll/VQLog.h"
#include "platform/d3d/SharedGLContext.h"
#include "shell/CefWebView/CefClientBase.h"

#include <QVBoxLayout>
#include <QWebEngineView>

CCefWebViewBase::CCefWebViewBase(QWidget* parent) : QWidget(parent) {
    // the browser draws through the shared OpenGL context, made by its first user
    d3d::EnsureSharedGLContext();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_pView = new QWebEngineView(this);
    m_pView->setObjectName(QStringLiteral("webView"));
    m_pClient = new CCefClientBase(m_pView);
    m_pClient->setBackgroundColor(GetBrowserBackgroundColor());
    m_pView->setPage(m_pClient);
    layout->addWidget(m_pView);

    connect(m_pClient, &CCefClientBase::signal_OnOpenNewWnd, this, &CCefWebViewBase::signal_OnOpenNewWnd);
    connect(this, &CCefWebViewBase::signal_OnOpenNewWnd, this, &CCefWebViewBase::slot_OnOpenNewWnd);
    connect(m_pClient, &QWebEnginePage::urlChanged, this,
            [this](const QUrl& url) { emit signal_OnAddressChange(url.toString()); });
    connect(m_pClient, &QWebEnginePage::loadFinished, this,
            [this](bool ok) { emit signal_OnLoadFinished(m_pClient->url().toString(), ok ? 200 : 0); });
}

CCefWebViewBase::~CCefWebViewBase() {
    // the page goes before the view, so that it never outlives the widget it draws into
    m_pView->setPage(nullptr);
    delete m_pClient;
}

bool CCefWebViewBase::LoadUrl(const QUrl& url) {
    if (url.isEmpty() || !url.isValid()) return false;
    m_pClient->load(url);
    return true;
}

void CCefWebViewBase::slot_OnOpenNewWnd(QString astrUrl) {
    if (!OpenUrl(QUrl(astrUrl, QUrl::TolerantMode)))
        VQ_LOG(L"webview.log", 3, "CCefWebViewBase::slot_OnOpenNewWnd", "%s", "not a web address, not opened");
}
