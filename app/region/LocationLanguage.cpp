/*
 * Resolves the service hosts for each zone and keeps the stored location and language. Each host
 * is looked up once under a mutex in this order: its own setting, then its general setting, then
 * the built-in name; the result is cached until ReloadServiceBaseSettings runs. The location and
 * language are stored as keys in Set.ini and looked up in two fixed tables. Choosing a location
 * also points ApiBaseUrl and LogBaseUrl at that location's zone; choosing a language swaps the
 * installed translators.
 */
#include "app/region/LocationLanguage.h"

#include "app/paths/DataPaths.h"

#include <QCoreApplication>

#include <array>
#include <map>

namespace {

// Built-in hosts. The deployment's hosts are set through the settings named in the header;
// these reserved names only make an unconfigured client fail plainly.
struct HostSetting {
    const char* name;
    const char* general;  // the setting it falls back to, or nullptr
    const char* builtIn;
};

// The host tables are indexed by the integer value of EServiceZone, so their entry order has to
// follow the enum's order.
const HostSetting kApiHosts[] = {
    {"OMDESK_API_BASE", nullptr, "https://api.omdesk.example"},
    {"OMDESK_API_BASE_US", "OMDESK_API_BASE", "https://api-us.omdesk.example"},
    {"OMDESK_API_BASE_EU", "OMDESK_API_BASE", "https://api-eu.omdesk.example"},
    {"OMDESK_API_BASE_ASIA", "OMDESK_API_BASE", "https://api-asia.omdesk.example"},
};
const HostSetting kLogHosts[] = {
    {"OMDESK_LOG_BASE", nullptr, "https://log.omdesk.example"},
    {"OMDESK_LOG_BASE_US", "OMDESK_LOG_BASE", "https://log-us.omdesk.example"},
    {"OMDESK_LOG_BASE_EU", "OMDESK_LOG_BASE", "https://log-eu.omdesk.example"},
    {"OMDESK_LOG_BASE_ASIA", "OMDESK_LOG_BASE", "https://log-asia.omdesk.example"},
};
const HostSetting kCloudWebHosts[] = {
    {"OMDESK_CLOUD_WEB_BASE_US", "OMDESK_CLOUD_WEB_BASE", "https://cloud-us.omdesk.example"},
    {"OMDESK_CLOUD_WEB_BASE_US", "OMDESK_CLOUD_WEB_BASE", "https://cloud-us.omdesk.example"},
    {"OMDESK_CLOUD_WEB_BASE_EU", "OMDESK_CLOUD_WEB_BASE", "https://cloud-eu.omdesk.example"},
    {"OMDESK_CLOUD_WEB_BASE_SG", "OMDESK_CLOUD_WEB_BASE", "https://cloud-sg.omdesk.example"},
};

// Guards g_hostCache, so concurrent first lookups of one setting read it only once.
std::mutex g_hostMutex;
std::map<QString, QString> g_hostCache;

QString normalised(QString url) {
    url = url.trimmed();
    while (url.endsWith('/')) url.chop(1);
    return url;
}

// A setting that is missing or blank falls through to the general setting, then to the built-in
// host. The cache is keyed by setting name, so entries that share a name also share one cached
// value.
QString resolve(const HostSetting& setting) {
    std::lock_guard<std::mutex> lock(g_hostMutex);
    auto it = g_hostCache.find(setting.name);
    if (it != g_hostCache.end()) return it->second;
    QString value;
    if (!(ReadEnvOrSetIni(setting.name, value) && !normalised(value).isEmpty()) &&
        !(setting.general && ReadEnvOrSetIni(setting.general, value) && !normalised(value).isEmpty()))
        value = setting.builtIn;
    value = normalised(value);
    g_hostCache[setting.name] = value;
    return value;
}

int zoneIndex(EServiceZone zone) { return static_cast<int>(zone); }

const std::array<STRU_LOCATION_INFO, CLocationLanguageMgr::kLocationCount>& locations() {
    static const std::array<STRU_LOCATION_INFO, CLocationLanguageMgr::kLocationCount> table = {{
        {QStringLiteral("North America"), QStringLiteral("NorthAmerica"), EServiceZone::US},
        {QStringLiteral("Israel"), QStringLiteral("Israel"), EServiceZone::EU},
        {QString::fromUtf8("대한민국"), QStringLiteral("Korea"), EServiceZone::Asia},
        {QString::fromUtf8("台灣"), QStringLiteral("TW"), EServiceZone::Asia},
        {QStringLiteral("Europe"), QStringLiteral("Europe"), EServiceZone::EU},
        {QStringLiteral("Asia"), QStringLiteral("SoutheastAsia"), EServiceZone::Asia},
        {QString::fromUtf8("日本"), QStringLiteral("Japan"), EServiceZone::Asia},
    }};
    return table;
}

const std::array<STRU_LANGUAGE_INFO, CLocationLanguageMgr::kLanguageCount>& languages() {
    static const std::array<STRU_LANGUAGE_INFO, CLocationLanguageMgr::kLanguageCount> table = {{
        {QString::fromUtf8("简体中文"), QStringLiteral("SimpChinese"), QStringLiteral(":/QM/Resources/qm/zh-rCH.qm")},
        {QStringLiteral("English"), QStringLiteral("English"), QStringLiteral(":/QM/Resources/qm/EN.qm")},
    }};
    return table;
}

}  // namespace

QString ServiceApiBase(EServiceZone zone) { return resolve(kApiHosts[zoneIndex(zone)]); }
QString ServiceLogBase(EServiceZone zone) { return resolve(kLogHosts[zoneIndex(zone)]); }
QString ServiceCloudWebBase(EServiceZone zone) { return resolve(kCloudWebHosts[zoneIndex(zone)]); }

void ReloadServiceBaseSettings() {
    std::lock_guard<std::mutex> lock(g_hostMutex);
    g_hostCache.clear();
}

// The lock covers only the flag and the URL. Without a set URL, the getter resolves the Default
// zone, which takes the host lock on its own.
QString CServiceBaseUrl::value() const {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_set) return m_url;
    }
    return m_getter(EServiceZone::Default);
}

void CServiceBaseUrl::set(const QString& url) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_url = url;
    m_set = true;
}

void CServiceBaseUrl::reset() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_url.clear();
    m_set = false;
}

CServiceBaseUrl ApiBaseUrl(&ServiceApiBase);
CServiceBaseUrl LogBaseUrl(&ServiceLogBase);

// Created on first call and never destroyed; a function-local static is initialised only once,
// even when threads race.
CLocationLanguageMgr* CLocationLanguageMgr::GetInstance() {
    static CLocationLanguageMgr* instance = new CLocationLanguageMgr;
    return instance;
}

// at() throws std::out_of_range for an index outside the table, unlike the name getters below,
// which return an empty string.
const STRU_LOCATION_INFO& CLocationLanguageMgr::LocationAt(int index) { return locations().at(size_t(index)); }

const STRU_LANGUAGE_INFO& CLocationLanguageMgr::LanguageAt(int index) { return languages().at(size_t(index)); }

void CLocationLanguageMgr::GetLocationList(QStringList& out) const {
    for (const auto& entry : locations()) out.append(entry.name);
}

void CLocationLanguageMgr::GetLanguageList(QStringList& out) const {
    for (const auto& entry : languages()) out.append(entry.name);
}

// Leaves index 0 when the key is missing, empty or matches no location.
void CLocationLanguageMgr::GetCurLocation(int& out) const {
    out = 0;
    QString key;
    if (!ReadSetIni("CurLocation", key) || key.isEmpty()) return;
    for (int i = 0; i < kLocationCount; ++i) {
        if (locations()[size_t(i)].key == key) {
            out = i;
            return;
        }
    }
}

// Out-of-range indexes are ignored. The choice takes effect at once: both base URLs switch to the
// entry's zone.
void CLocationLanguageMgr::SetCurLocation(int index) {
    if (index < 0 || index >= kLocationCount) return;
    const STRU_LOCATION_INFO& entry = locations()[size_t(index)];
    WriteSetIni("CurLocation", entry.key);
    ApiBaseUrl.set(ServiceApiBase(entry.zone));
    LogBaseUrl.set(ServiceLogBase(entry.zone));
}

QString CLocationLanguageMgr::GetLocationName(int index) const {
    if (index < 0 || index >= kLocationCount) return QString();
    return locations()[size_t(index)].name;
}

// Index 1 (English) is kept when no known language key is stored.
void CLocationLanguageMgr::GetCurLanguage(int& out) const {
    out = 1;
    QString key;
    if (!ReadSetIni("CurLanguage", key) || key.isEmpty()) return;
    for (int i = 0; i < kLanguageCount; ++i) {
        if (languages()[size_t(i)].key == key) {
            out = i;
            return;
        }
    }
}

// The key is written even before the application exists; translators are loaded only once it does.
void CLocationLanguageMgr::SetCurLanguage(int index) {
    if (index < 0 || index >= kLanguageCount) return;
    WriteSetIni("CurLanguage", languages()[size_t(index)].key);
    if (QCoreApplication::instance()) ApplyLanguage(index);
}

// Both translators are removed before loading, so switching languages never leaves two catalogues
// installed. Qt's own catalogue goes back in only for Simplified Chinese (index 0), so after a
// switch to English it stays out.
void CLocationLanguageMgr::ApplyLanguage(int index) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return;
    if (index < 0 || index >= kLanguageCount) index = 1;
    // Owned by the application object, so they go with it.
    if (!m_appTranslator) m_appTranslator = new QTranslator(app);
    if (!m_qtTranslator) m_qtTranslator = new QTranslator(app);
    QCoreApplication::removeTranslator(m_appTranslator);
    QCoreApplication::removeTranslator(m_qtTranslator);
    const bool chinese = index == 0;
    if (m_appTranslator->load(languages()[size_t(index)].translation))
        QCoreApplication::installTranslator(m_appTranslator);
    if (chinese && m_qtTranslator->load(QStringLiteral(":/QM/Resources/qm/qt_zh_CN.qm")))
        QCoreApplication::installTranslator(m_qtTranslator);
    // Installing and removing catalogues sends every widget a LanguageChange event.
}

void CLocationLanguageMgr::ApplyStoredLanguage() {
    int index = 1;
    GetCurLanguage(index);
    ApplyLanguage(index);
}

QString CLocationLanguageMgr::GetLanguageName(int index) const {
    if (index < 0 || index >= kLanguageCount) return QString();
    return languages()[size_t(index)].name;
}

bool CLocationLanguageMgr::IsCurLanguageSimpChinese() const {
    int index = 1;
    GetCurLanguage(index);
    return index == 0;
}

// With no stored location this uses index 0 (North America), so the US zone's cloud web host.
QString CLocationLanguageMgr::GetCloudStorageUrl() const {
    int index = 0;
    GetCurLocation(index);
    return ServiceCloudWebBase(locations()[size_t(index)].zone);
}

// Unlike GetCurLocation, a missing or unknown key changes nothing here. The base URLs then stay
// unset and resolve for the Default zone.
void CLocationLanguageMgr::ApplyStoredLocation() {
    QString key;
    if (!ReadSetIni("CurLocation", key)) return;
    for (const auto& entry : locations()) {
        if (entry.key == key) {
            ApiBaseUrl.set(ServiceApiBase(entry.zone));
            LogBaseUrl.set(ServiceLogBase(entry.zone));
            return;
        }
    }
}
