#pragma once
// The embedded browser's engine behind an interface. The engine itself (Qt WebEngine and its
// libraries, well over a hundred shared objects) lives in a module of its own, opened only when
// the first page view is made, so that the program starts without it. The program installs
// the engine at start-up (InstallWebEngineModule, shell/CefWebView/CefApp.h); without one no
// page view can be made and web pages do not load. GUI thread only.
#include <QByteArray>
#include <QColor>
#include <QList>
#include <QString>
#include <QUrl>

#include <functional>
#include <string>

class QWidget;

namespace omdweb {

// What a page tells its owner. Every callback is optional and runs on the GUI thread.
struct PageEvents {
    // Asked before every navigation of any frame: true cancels it.
    std::function<bool(const QUrl& url, bool isMainFrame)> cancelNavigation;
    std::function<void(const QUrl& url)> urlChanged;
    // After each main-frame load; false when it did not load (network error, refused
    // certificate, cancelled).
    std::function<void(bool ok)> loadFinished;
    // A popup the page asked for, with its address (the popup never opens a window).
    std::function<void(const QString& url)> popup;
    // A certificate error refused a load of this address (query and fragment removed).
    std::function<void(const QString& url)> certificateError;
};

// One browser view: a widget, a child of the parent it was made with. Deleting it deletes the
// widget and its page; no callback runs afterwards.
class IWebPageView {
public:
    virtual ~IWebPageView() = default;
    virtual QWidget* Widget() = 0;
    virtual void Load(const QUrl& url) = 0;
    virtual QUrl Url() const = 0;
};

class IWebEngine {
public:
    virtual ~IWebEngine() = default;
    // A new view under parent drawing background before and between pages; null when the
    // engine cannot be started (the reason is logged).
    virtual IWebPageView* CreatePageView(QWidget* parent, const QColor& background, PageEvents events) = 0;
    // Deletes every cookie of every site; nothing when no page was ever made.
    virtual void DeleteAllCookies() = 0;
    // At exit, once every view is gone: the browser profile goes.
    virtual void Release() = 0;
};

void SetWebEngine(IWebEngine* engine);
IWebEngine* GetWebEngine();

// What the program hands to the engine module when it opens it.
struct EngineSettings {
    int apiVersion = 0;
    // The profile's disk cache goes to <storageRoot>Cache, its storage to <storageRoot>Storage.
    QString storageRoot;
    QString acceptLanguage;
    // level as VQLog's (3 warning, 4 info)
    std::function<void(int level, const char* where, const std::string& text)> log;
    // Whether a certificate chain (DER, leaf first) that the engine's own authorities refused
    // for host leads to an authority the program trusts beside the system's (a setting only the
    // demo and the tests use); unset or false: the load fails.
    std::function<bool(const QList<QByteArray>& derChain, const QString& host)> trustChain;
};
constexpr int kEngineApiVersion = 2;
// The module's one exported function: the engine, or null when settings.apiVersion is not its
// own. Called once, on the GUI thread, while the application object exists.
using CreateEngineFn = IWebEngine* (*)(const EngineSettings& settings);
constexpr const char* kCreateEngineSymbol = "omd_create_web_engine";
constexpr const char* kEngineModuleFile = "libomd_webengine.so";

}  // namespace omdweb
