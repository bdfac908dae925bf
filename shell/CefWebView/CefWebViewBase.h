#pragma once
// The widget that hosts one embedded browser view, made by the installed web engine
// (shell/CefWebView/WebEngine.h). GUI thread only.
//
// LoadUrl loads at once, whether the widget is shown yet or not. A link clicked in a page loads
// in the same view; a popup's address goes to the system's web browser (http and https only,
// OpenUrl). Navigations to schemes other than http, https, about, data and blob are refused.
// Certificate errors are never ignored: the load fails and signal_CertificateError names the
// page. Signals: the main frame's address changes, the end of every main-frame load, popups.
// Without an engine (none installed, or its module would not open) the widget stays empty and
// LoadUrl answers false.
#include <QColor>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <functional>

namespace omdweb {
class IWebPageView;
}

class CCefWebViewBase : public QWidget {
    Q_OBJECT
public:
    explicit CCefWebViewBase(QWidget* parent = nullptr);
    ~CCefWebViewBase() override;

    // Loads url in the view; an address that is no web page (CheckCloudAddress, use Web: http or
    // https with a host), or a view without engine, is dropped (false).
    bool LoadUrl(const QUrl& url);
    // The main frame's address; empty without engine.
    QUrl Url() const;
    // Asked before every navigation of any frame (links, forms, redirects, scripts): return
    // true to cancel it. Without a filter every web navigation proceeds.
    using NavigationFilter = std::function<bool(const QUrl& url, bool isMainFrame)>;
    void SetNavigationFilter(NavigationFilter filter) { m_filter = std::move(filter); }
    // The engine's view widget; null without engine.
    QWidget* GetPageWidget() const;
    // The colour the view shows before and between pages.
    static QColor BrowserBackgroundColor() { return QColor(245, 245, 245); }

signals:
    void signal_OnOpenNewWnd(QString astrUrl);
    void signal_OnAddressChange(const QString& url);
    // After each main-frame load: httpStatusCode is 200 when the page loaded, 0 when it did not
    // (network error, refused certificate, cancelled).
    void signal_OnLoadFinished(QString url, int httpStatusCode);
    // A certificate error refused a load.
    void signal_CertificateError(QString url);

public slots:
    // Opens the address outside the client, in the system's web browser (http and https only).
    void slot_OnOpenNewWnd(QString astrUrl);

private:
    omdweb::IWebPageView* m_pPage = nullptr;
    NavigationFilter m_filter;
};

// Deletes every cookie of every site in the browser's profile (nothing when no page was made).
void DeleteAllWebCookies();
