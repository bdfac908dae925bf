// Regions, languages and the service bases they choose.
#include "app/paths/DataPaths.h"
#include "app/region/LocationLanguage.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace {

// Every host setting that the service bases read. SetUp and TearDown unset them all, so values
// from the shell or from an earlier test cannot leak in.
const char* const kHostSettings[] = {
    "OMDESK_API_BASE",          "OMDESK_API_BASE_US",       "OMDESK_API_BASE_EU",       "OMDESK_API_BASE_ASIA",
    "OMDESK_LOG_BASE",          "OMDESK_LOG_BASE_US",       "OMDESK_LOG_BASE_EU",       "OMDESK_LOG_BASE_ASIA",
    "OMDESK_CLOUD_WEB_BASE",    "OMDESK_CLOUD_WEB_BASE_US", "OMDESK_CLOUD_WEB_BASE_EU", "OMDESK_CLOUD_WEB_BASE_SG",
};

class LocationTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(root.isValid());
        qputenv("XDG_DATA_HOME", root.path().toLocal8Bit());
        for (const char* name : kHostSettings) qunsetenv(name);
        // Distinct simulator addresses so that every region's bases can be told apart.
        qputenv("OMDESK_API_BASE", "http://127.0.0.1:18080");
        qputenv("OMDESK_API_BASE_US", "http://127.0.0.2:18080");
        // The EU value ends in a slash, while the expected EU bases do not, so a trailing slash is
        // stripped.
        qputenv("OMDESK_API_BASE_EU", "http://127.0.0.3:18080/");
        qputenv("OMDESK_API_BASE_ASIA", "http://127.0.0.4:18080");
        qputenv("OMDESK_LOG_BASE", "http://127.0.0.1:18081");
        qputenv("OMDESK_LOG_BASE_US", "http://127.0.0.2:18081");
        qputenv("OMDESK_LOG_BASE_EU", "http://127.0.0.3:18081");
        qputenv("OMDESK_LOG_BASE_ASIA", "http://127.0.0.4:18081");
        // No general OMDESK_CLOUD_WEB_BASE is set, so the fresh-install cloud URL comes from the
        // US value.
        qputenv("OMDESK_CLOUD_WEB_BASE_US", "http://127.0.0.2:18082/web");
        qputenv("OMDESK_CLOUD_WEB_BASE_EU", "http://127.0.0.3:18082/web");
        qputenv("OMDESK_CLOUD_WEB_BASE_SG", "http://127.0.0.4:18082/web");
        // The settings are reloaded from the new environment, and both current bases are reset so
        // each test starts from the fresh-install state.
        ReloadServiceBaseSettings();
        ApiBaseUrl.reset();
        LogBaseUrl.reset();
    }
    // Restores an unconfigured environment and bases for tests outside this fixture.
    void TearDown() override {
        for (const char* name : kHostSettings) qunsetenv(name);
        ReloadServiceBaseSettings();
        ApiBaseUrl.reset();
        LogBaseUrl.reset();
    }
    // A process-wide singleton shared by every test. Only the per-test Set.ini under the temporary
    // XDG root keeps one test's stored region and language from reaching the next.
    CLocationLanguageMgr* mgr = CLocationLanguageMgr::GetInstance();
    QTemporaryDir root;
};

// Starts at -1 so that a getter which never writes the index shows as -1 rather than as a real
// region.
int curLocation() {
    int index = -1;
    CLocationLanguageMgr::GetInstance()->GetCurLocation(index);
    return index;
}
int curLanguage() {
    int index = -1;
    CLocationLanguageMgr::GetInstance()->GetCurLanguage(index);
    return index;
}

// On a fresh install the region is 0 and the language is 1 (English), but the bases are the
// general defaults, not region 0's US ones; only the cloud URL uses US. The last three checks show
// ApiBaseUrl working as a call, in concatenation and as a QString argument.
TEST_F(LocationTest, FreshInstall) {
    EXPECT_EQ(curLocation(), 0);
    EXPECT_EQ(curLanguage(), 1);
    EXPECT_FALSE(mgr->IsCurLanguageSimpChinese());
    EXPECT_EQ(mgr->GetCloudStorageUrl(), "http://127.0.0.2:18082/web");
    EXPECT_EQ(QString(ApiBaseUrl), "http://127.0.0.1:18080");
    EXPECT_EQ(QString(LogBaseUrl), "http://127.0.0.1:18081");
    mgr->ApplyStoredLocation();  // nothing stored: the defaults stay
    EXPECT_EQ(ApiBaseUrl(), "http://127.0.0.1:18080");
    EXPECT_EQ(ApiBaseUrl + "/v4/devices/list", "http://127.0.0.1:18080/v4/devices/list");
    EXPECT_EQ(QString("%1/%2").arg(ApiBaseUrl, "x"), "http://127.0.0.1:18080/x");
}

TEST_F(LocationTest, EveryRegionChoice) {
    const struct {
        int index;
        const char* name;
        const char* key;
        const char* api;
        const char* log;
        const char* web;
    } table[] = {
        {0, "North America", "NorthAmerica", "http://127.0.0.2:18080", "http://127.0.0.2:18081", "http://127.0.0.2:18082/web"},
        {1, "Israel", "Israel", "http://127.0.0.3:18080", "http://127.0.0.3:18081", "http://127.0.0.3:18082/web"},
        {2, "대한민국", "Korea", "http://127.0.0.4:18080", "http://127.0.0.4:18081", "http://127.0.0.4:18082/web"},
        {3, "台灣", "TW", "http://127.0.0.4:18080", "http://127.0.0.4:18081", "http://127.0.0.4:18082/web"},
        {4, "Europe", "Europe", "http://127.0.0.3:18080", "http://127.0.0.3:18081", "http://127.0.0.3:18082/web"},
        {5, "Asia", "SoutheastAsia", "http://127.0.0.4:18080", "http://127.0.0.4:18081", "http://127.0.0.4:18082/web"},
        {6, "日本", "Japan", "http://127.0.0.4:18080", "http://127.0.0.4:18081", "http://127.0.0.4:18082/web"},
    };
    QStringList names;
    mgr->GetLocationList(names);
    ASSERT_EQ(names.size(), 7);
    for (const auto& row : table) {
        SCOPED_TRACE(row.key);
        EXPECT_EQ(names[row.index], QString::fromUtf8(row.name));
        EXPECT_EQ(mgr->GetLocationName(row.index), QString::fromUtf8(row.name));
        mgr->SetCurLocation(row.index);
        QString stored;
        ASSERT_TRUE(ReadSetIni("CurLocation", stored));
        EXPECT_EQ(stored, row.key);
        EXPECT_EQ(curLocation(), row.index);
        EXPECT_EQ(QString(ApiBaseUrl), row.api);
        EXPECT_EQ(QString(LogBaseUrl), row.log);
        EXPECT_EQ(mgr->GetCloudStorageUrl(), row.web);

        // After a restart the stored region is in force again.
        ApiBaseUrl.reset();
        LogBaseUrl.reset();
        mgr->ApplyStoredLocation();
        EXPECT_EQ(QString(ApiBaseUrl), row.api);
        EXPECT_EQ(QString(LogBaseUrl), row.log);
    }
}

// 7 is one past the last of the seven regions, and 2 is one past the last of the two languages.
// Out-of-range indexes leave the region at 4 (Europe, EU base) and the language at 1, and their
// names come back empty.
TEST_F(LocationTest, OutOfRangeIndexesChangeNothing) {
    mgr->SetCurLocation(4);
    for (int bad : {-1, 7, 100}) {
        mgr->SetCurLocation(bad);
        mgr->SetCurLanguage(bad);
        EXPECT_EQ(mgr->GetLocationName(bad), "");
    }
    mgr->SetCurLanguage(2);
    EXPECT_EQ(curLocation(), 4);
    EXPECT_EQ(QString(ApiBaseUrl), "http://127.0.0.3:18080");
    EXPECT_EQ(curLanguage(), 1);
    EXPECT_EQ(mgr->GetLanguageName(2), "");
    EXPECT_EQ(mgr->GetLanguageName(-1), "");
}

// Stored keys must match exactly, with case and spacing. Anything else reads as region 0 and
// language 1 and gives the general base, not region 0's US base.
TEST_F(LocationTest, UnknownOrCaseDifferentKeysReadAsDefaults) {
    for (const char* key : {"", "europe", "EUROPE", "Mars", " Europe", "northamerica", "english"}) {
        SCOPED_TRACE(key);
        WriteSetIni("CurLocation", key);
        WriteSetIni("CurLanguage", key);
        EXPECT_EQ(curLocation(), 0);
        EXPECT_EQ(curLanguage(), 1);
        ApiBaseUrl.reset();
        mgr->ApplyStoredLocation();
        EXPECT_EQ(QString(ApiBaseUrl), "http://127.0.0.1:18080");
        EXPECT_EQ(mgr->GetCloudStorageUrl(), "http://127.0.0.2:18082/web");
    }
}

// Index 0 is Simplified Chinese, stored as "SimpChinese", and index 1 is English. No application
// object has been handed to the manager in this test, so GetApplication returns null.
TEST_F(LocationTest, Languages) {
    QStringList names;
    mgr->GetLanguageList(names);
    EXPECT_EQ(names, QStringList({QString::fromUtf8("简体中文"), "English"}));
    mgr->SetCurLanguage(0);
    QString stored;
    ASSERT_TRUE(ReadSetIni("CurLanguage", stored));
    EXPECT_EQ(stored, "SimpChinese");
    EXPECT_TRUE(mgr->IsCurLanguageSimpChinese());
    mgr->SetCurLanguage(1);
    ASSERT_TRUE(ReadSetIni("CurLanguage", stored));
    EXPECT_EQ(stored, "English");
    EXPECT_EQ(curLanguage(), 1);
    EXPECT_EQ(CLocationLanguageMgr::LanguageAt(0).translation, ":/QM/Resources/qm/zh-rCH.qm");
    EXPECT_EQ(mgr->GetApplication(), nullptr);
}

// With nothing configured, the built-in bases are https origins with no trailing slash, and the US
// and EU ones differ. A zone's own setting (EU, from Set.ini) beats the general one, and zones
// without their own setting use the general one. Set.ini counts like the environment, and the
// trailing "//" is stripped entirely.
TEST_F(LocationTest, HostSettingsFallBack) {
    for (const char* name : kHostSettings) qunsetenv(name);
    ReloadServiceBaseSettings();
    // Nothing configured: the built-in placeholders, each an https origin without a slash.
    for (EServiceZone zone : {EServiceZone::Default, EServiceZone::US, EServiceZone::EU, EServiceZone::Asia}) {
        EXPECT_TRUE(ServiceApiBase(zone).startsWith("https://"));
        EXPECT_FALSE(ServiceLogBase(zone).endsWith('/'));
    }
    EXPECT_NE(ServiceApiBase(EServiceZone::US), ServiceApiBase(EServiceZone::EU));

    // One general setting points every region at the simulator; Set.ini works like the environment.
    qputenv("OMDESK_API_BASE", "http://127.0.0.1:9000//");
    WriteSetIni("OMDESK_LOG_BASE", "http://127.0.0.1:9001");
    WriteSetIni("OMDESK_CLOUD_WEB_BASE", "http://127.0.0.1:9002/web");
    WriteSetIni("OMDESK_API_BASE_EU", "http://127.0.0.1:9100");
    ReloadServiceBaseSettings();
    EXPECT_EQ(ServiceApiBase(EServiceZone::Default), "http://127.0.0.1:9000");
    EXPECT_EQ(ServiceApiBase(EServiceZone::US), "http://127.0.0.1:9000");
    EXPECT_EQ(ServiceApiBase(EServiceZone::EU), "http://127.0.0.1:9100");
    EXPECT_EQ(ServiceLogBase(EServiceZone::Asia), "http://127.0.0.1:9001");
    EXPECT_EQ(ServiceCloudWebBase(EServiceZone::Asia), "http://127.0.0.1:9002/web");
    // Region 5 is in the Asia zone, which has no setting of its own here, so both the API base and
    // the cloud URL are the general values.
    mgr->SetCurLocation(5);
    EXPECT_EQ(QString(ApiBaseUrl), "http://127.0.0.1:9000");
    EXPECT_EQ(mgr->GetCloudStorageUrl(), "http://127.0.0.1:9002/web");
}

}  // namespace
