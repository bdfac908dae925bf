#include "shell/CefWebView/CefApp.h"

#include <QCoreApplication>
#include <QLibrary>

#include "app/paths/DataPaths.h"
#include "logdll/VQLog.h"
#include "platform/d3d/SharedGLContext.h"
#include "services/http/ExtraAuthorities.h"
#include "shell/CefWebView/WebEngine.h"

namespace {

// Opens the engine module on first use and hands every call on to it. The module stays loaded
// until the process ends (Qt WebEngine cannot be unloaded).
class CWebEngineLoader : public omdweb::IWebEngine {
public:
    void SetDir(const QString& dir) {
        if (!m_bTried) m_strDir = dir;
    }

    omdweb::IWebPageView* CreatePageView(QWidget* parent, const QColor& background,
                                         omdweb::PageEvents events) override {
        omdweb::IWebEngine* engine = Engine();
        return engine ? engine->CreatePageView(parent, background, std::move(events)) : nullptr;
    }
    void DeleteAllCookies() override {
        if (m_pEngine) m_pEngine->DeleteAllCookies();
    }
    // The profile goes, then the engine; the module is not opened again.
    void Release() override {
        m_bTried = true;
        if (!m_pEngine) return;
        m_pEngine->Release();
        delete m_pEngine;
        m_pEngine = nullptr;
    }

private:
    omdweb::IWebEngine* Engine() {
        if (m_pEngine || m_bTried) return m_pEngine;
        m_bTried = true;
        QLibrary module(m_strDir + QLatin1Char('/') + QLatin1String(omdweb::kEngineModuleFile));
        module.setLoadHints(QLibrary::PreventUnloadHint);
        auto create = reinterpret_cast<omdweb::CreateEngineFn>(module.resolve(omdweb::kCreateEngineSymbol));
        if (!create) {
            VQ_LOG(L"webview.log", 3, "CWebEngineLoader::Engine", "web engine not loaded: %s",
                   module.errorString().toUtf8().constData());
            return nullptr;
        }
        omdweb::EngineSettings settings;
        settings.apiVersion = omdweb::kEngineApiVersion;
        settings.storageRoot = GetCefCachePath();
        settings.acceptLanguage = QStringLiteral("zh-cn");
        settings.log = [](int level, const char* where, const std::string& text) {
            VQ_LOG(L"webview.log", level, where, "%s", text.c_str());
        };
        settings.trustChain = [](const QList<QByteArray>& chain, const QString& host) {
            return ChainTrustedThroughExtraAuthorities(chain, host);
        };
        m_pEngine = create(settings);
        if (!m_pEngine)
            VQ_LOG(L"webview.log", 3, "CWebEngineLoader::Engine", "%s", "web engine module of another version");
        return m_pEngine;
    }

    QString m_strDir;
    bool m_bTried = false;
    omdweb::IWebEngine* m_pEngine = nullptr;
};

CWebEngineLoader g_loader;

}  // namespace

int InitCef(int argc, char** argv) {
    (void)argc;
    (void)argv;
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    // The browser engine shares OpenGL contexts with the widgets; sharing must be asked
    // for before the application object, but the shared context itself is only created
    // by its first user (an OpenGL video widget or a browser view), not at start-up.
    d3d::ReserveSharedGLContext();
    return -1;
}

void InstallWebEngineModule(const QString& dir) {
    g_loader.SetDir(dir);
    omdweb::SetWebEngine(&g_loader);
}

void UnInitCef() {
    g_loader.Release();
    d3d::ReleaseSharedGLContext();
}
