#pragma once
// The widget that hosts one embedded browser (a Qt WebEngine view on a CCefClientBase page).
// GUI thread only.
//
// LoadUrl loads at once, whether the widget is shown yet or not. A link clicked in a page loads
// in the same view; a popup's address goes to the system's web browser (http and https only,
// OpenUrl). Signals: the main frame's address changes, the end of every main-frame load, and
// popups.
#include <QColor>
#include <QString>
#include <QUrl>
#include <QWidget>

class CCefClientBase;
class QWebEngineView;

class CCefWebViewBase : public QWidget {
    Q_OBJECT
public:
    explicit CCefWebViewBase(QWidget* parent = nullptr);
    ~CCefWebViewBase() override;

    // Loads url in the view; an empty or invalid address is dropped (false).
    bool LoadUrl(const QUrl& url);
    CCefClientBase* GetClient() const { return m_pClient; }
    QWebEngineView* GetView() const { return m_pView; }
    // The colour the view shows before and between pages.
    virtual QColor GetBrowserBackgroundColor() const { return QColor(245, 245, 245); }

signals:
    void signal_OnOpenNewWnd(QString astrUrl);
    void signal_OnAddressChange(const QString& url);
    // After each main-frame load: httpStatusCode is 200 when the page loaded, 0 when it did not
    // (network error, refused certificate, cancelled).
    void signal_OnLoadFinished(QString url, int httpStatusCode);

public slots:
    // Opens the address outside the client, in the system's web browser (http and https only).
    void slot_OnOpenNewWnd(QString astrUrl);

private:
    CCefClientBase* m_pClient = nullptr;
    QWebEngineView* m_pView = nullptr;
};
