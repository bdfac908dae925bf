#pragma once
// Regions and languages: the two fixed tables of the login window's region and language
// dialog, the user's choices in Set.ini ("CurLocation", "CurLanguage"), and the process-wide
// service bases that every cloud request and every analytics request starts from.
//
// Service hosts are deployment settings. Each one is read (once, on first use) from the
// environment variable of its name, else from the Set.ini key of the same name, else from the
// more general setting on its line below, else from the built-in value:
//
//   API bases     OMDESK_API_BASE        (the base in force before a region is chosen)
//                 OMDESK_API_BASE_US, OMDESK_API_BASE_EU, OMDESK_API_BASE_ASIA
//                     -> fall back to OMDESK_API_BASE when it is set
//   Log bases     OMDESK_LOG_BASE, OMDESK_LOG_BASE_US, OMDESK_LOG_BASE_EU, OMDESK_LOG_BASE_ASIA
//                     -> the regional ones fall back to OMDESK_LOG_BASE when it is set
//   Cloud web     OMDESK_CLOUD_WEB_BASE_US, OMDESK_CLOUD_WEB_BASE_EU, OMDESK_CLOUD_WEB_BASE_SG
//                     -> fall back to OMDESK_CLOUD_WEB_BASE when it is set
//
// So a test or the demo points the whole client at tools/cloudsim with, for example,
//   OMDESK_API_BASE=http://127.0.0.1:18080 OMDESK_LOG_BASE=http://127.0.0.1:18080
//   OMDESK_CLOUD_WEB_BASE=http://127.0.0.1:18080/web
// (set in the environment before the first request, or written to Set.ini), and sets the
// regional names as well when it wants to tell the regions apart. Every base is an origin
// (optionally with a path) without a trailing slash; one given with trailing slashes has
// them removed. ReloadServiceBaseSettings() drops the cached values (tests).

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTranslator>

#include <mutex>

class CGlobalApplication;

// The service zones that own a set of hosts. Zone Default exists only for the API and log
// bases; for the cloud web bases Asia is the Singapore site.
enum class EServiceZone { Default, US, EU, Asia };

QString ServiceApiBase(EServiceZone zone);
QString ServiceLogBase(EServiceZone zone);
QString ServiceCloudWebBase(EServiceZone zone);  // Default answers as US
void ReloadServiceBaseSettings();

// A process-wide base URL. Reads as a QString (`ApiBaseUrl + "/" + path`, `QString(ApiBaseUrl)`
// or `ApiBaseUrl()`); holds the zone's Default base until CLocationLanguageMgr::SetCurLocation
// (or ApplyStoredLocation at start-up) sets it. Safe to read from any thread.
class CServiceBaseUrl {
public:
    using Getter = QString (*)(EServiceZone);
    explicit CServiceBaseUrl(Getter getter) : m_getter(getter) {}
    QString value() const;
    operator QString() const { return value(); }
    QString operator()() const { return value(); }
    void set(const QString& url);
    CServiceBaseUrl& operator=(const QString& url) {
        set(url);
        return *this;
    }
    void reset();  // back to the default base (tests)

private:
    Getter m_getter;
    mutable std::mutex m_mutex;
    QString m_url;
    bool m_set = false;
};

extern CServiceBaseUrl ApiBaseUrl;
extern CServiceBaseUrl LogBaseUrl;

inline QString operator+(const CServiceBaseUrl& base, const QString& tail) { return base.value() + tail; }
inline QString operator+(const CServiceBaseUrl& base, const char* tail) { return base.value() + QString::fromUtf8(tail); }

struct STRU_LOCATION_INFO {
    QString name;  // display name
    QString key;   // stored in Set.ini
    EServiceZone zone;
};

struct STRU_LANGUAGE_INFO {
    QString name;         // display name
    QString key;          // stored in Set.ini
    QString translation;  // translation resource
};

class CLocationLanguageMgr {
public:
    static CLocationLanguageMgr* GetInstance();

    static const int kLocationCount = 7;
    static const int kLanguageCount = 2;
    static const STRU_LOCATION_INFO& LocationAt(int index);  // index 0..6
    static const STRU_LANGUAGE_INFO& LanguageAt(int index);  // index 0..1

    void GetLocationList(QStringList& out) const;
    void GetLanguageList(QStringList& out) const;

    // Index of the stored region key (exact match); 0 when missing, empty or unknown.
    void GetCurLocation(int& out) const;
    // For 0..6: stores the key and moves ApiBaseUrl and LogBaseUrl to the region's bases.
    void SetCurLocation(int index);
    QString GetLocationName(int index) const;

    // Index of the stored language key; 1 (English) when missing, empty or unknown.
    void GetCurLanguage(int& out) const;
    // For 0 or 1: stores the key and, while an application object exists, puts that
    // language's translations in force at once (ApplyLanguage).
    void SetCurLanguage(int index);
    // Installs the catalogues of language index (0 Chinese: the program's and Qt's own
    // Chinese catalogues; 1 English: the program's English catalogue only) in place of those
    // this manager installed before; every widget then gets a LanguageChange event. An index
    // outside the table applies English. Needs the application object; GUI thread.
    void ApplyLanguage(int index);
    // At start-up: ApplyLanguage of the stored language (English when nothing is stored).
    void ApplyStoredLanguage();
    QString GetLanguageName(int index) const;
    bool IsCurLanguageSimpChinese() const;

    // Cloud-storage web base of the stored region: US, EU or Singapore by the region's zone.
    QString GetCloudStorageUrl() const;

    // At start-up: when Set.ini holds a known region key, moves ApiBaseUrl and LogBaseUrl to
    // that region's bases (a user who chose Europe keeps Europe after a restart). Nothing
    // stored leaves the default bases; nothing is written.
    void ApplyStoredLocation();

    CGlobalApplication* GetApplication() const { return m_application; }

private:
    CLocationLanguageMgr() = default;
    CGlobalApplication* m_application = nullptr;
    QPointer<QTranslator> m_appTranslator;  // owned by the application object
    QPointer<QTranslator> m_qtTranslator;
};
