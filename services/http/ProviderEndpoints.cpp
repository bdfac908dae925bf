/*
 * Reads five provider settings once into a process-wide record under a mutex and hands each caller
 * a copy of it. Base URLs lose trailing slashes so that fixed paths can be appended;
 * ReloadProviderEndpoints makes the next read fetch the settings again.
 */
#include "services/http/ProviderEndpoints.h"

#include "app/paths/DataPaths.h"

#include <mutex>

namespace {

struct Endpoints {
    QString partnerAccount, graph, partnerRedirect, faceBookRedirect, faceBookAppId;
};

std::mutex g_mutex;
bool g_loaded = false;
Endpoints g_endpoints;

QString Setting(const char* key, const char* fallback, bool isBase) {
    QString value;
    // An unreadable or empty setting falls back to the built-in value.
    if (!ReadEnvOrSetIni(QString::fromLatin1(key), value) || value.isEmpty()) value = QString::fromLatin1(fallback);
    if (isBase)
        while (value.endsWith(QLatin1Char('/'))) value.chop(1);
    return value;
}

Endpoints Load() {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!g_loaded) {
        g_endpoints.partnerAccount = Setting("OMDESK_PARTNER_ACCOUNT_BASE", "https://account.partner.omdesk.example", true);
        g_endpoints.graph = Setting("OMDESK_FACEBOOK_GRAPH_BASE", "https://graph.facebook.com", true);
        g_endpoints.partnerRedirect = Setting("OMDESK_OAUTH_REDIRECT_BASE", "https://oauth.omdesk.example", true);
        g_endpoints.faceBookRedirect = Setting("OMDESK_FACEBOOK_REDIRECT_BASE", "https://oauth2.omdesk.example", true);
        g_endpoints.faceBookAppId = Setting("OMDESK_FACEBOOK_APP_ID", "1000000000000001", false);
        g_loaded = true;
    }
    // The copy is made while the lock is held, so a concurrent reload never yields a half-filled
    // record.
    return g_endpoints;
}

}  // namespace

QString PartnerAccountBaseUrl() { return Load().partnerAccount; }
QString FaceBookGraphBaseUrl() { return Load().graph; }
QUrl PartnerOAuthRedirectUrl() { return QUrl(Load().partnerRedirect + QStringLiteral("/authLogin/redirect")); }
QUrl FaceBookOAuthRedirectUrl() { return QUrl(Load().faceBookRedirect + QStringLiteral("/facebook/redirect")); }
QString FaceBookAppId() { return Load().faceBookAppId; }

void ReloadProviderEndpoints() {
    std::lock_guard<std::mutex> lock(g_mutex);
    // Only the flag is cleared; the old values stay until the next Load overwrites them.
    g_loaded = false;
}
