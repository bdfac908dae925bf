#pragma once
// Inside the web engine module: the page of one embedded browser, on Qt WebEngine.
// GUI thread only: Qt WebEngine delivers every page callback on the GUI thread.
//
// What leaves the page: a popup (a link with a new-window target, window.open) never opens a
// window of its own; its address is handed on with signal_OnOpenNewWnd, and only http(s)
// addresses go on to the desktop. Navigations to schemes other than http, https, about, data
// and blob are refused. Certificate errors are never ignored: the load fails and
// signal_CertificateError names the page. The one exception: a chain the engine's authorities do
// not know that the chain trust (SetChainTrust) verifies against the program's extra authority.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>
#include <QWebEnginePage>

#include <functional>
#include <string>

class QWebEngineProfile;

class CCefClientBase : public QWebEnginePage {
    Q_OBJECT
public:
    using LogFn = std::function<void(int level, const char* where, const std::string& text)>;
    CCefClientBase(QWebEngineProfile* profile, LogFn log, QObject* parent = nullptr);
    ~CCefClientBase() override;

    // Asked before every navigation of any frame (links, forms, redirects, scripts):
    // return true to cancel it. Without a filter every web navigation proceeds.
    using NavigationFilter = std::function<bool(const QUrl& url, bool isMainFrame)>;
    void SetNavigationFilter(NavigationFilter filter) { m_filter = std::move(filter); }
    // Asked about a server's certificate chain (DER, leaf first) of an unknown authority.
    using ChainTrust = std::function<bool(const QList<QByteArray>& derChain, const QString& host)>;
    void SetChainTrust(ChainTrust trust) { m_trust = std::move(trust); }

signals:
    // A popup the page asked for, with its address.
    void signal_OnOpenNewWnd(QString url);
    // A certificate error refused a load.
    void signal_CertificateError(QString url);

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    QWebEnginePage* createWindow(WebWindowType type) override;
    bool certificateError(const QWebEngineCertificateError& error) override;

private:
    void Log(const char* where, const std::string& text) const;

    NavigationFilter m_filter;
    ChainTrust m_trust;
    LogFn m_log;
};
