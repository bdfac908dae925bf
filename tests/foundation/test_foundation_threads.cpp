// The helpers that database and engine threads call while the GUI thread changes the region.
#include "app/crypto/CryptoHelpers.h"
#include "app/paths/DataPaths.h"
#include "app/region/LocationLanguage.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <atomic>
#include <thread>
#include <vector>

// Four workers each run 50 rounds of cipher round trips, path building, reads of ApiBaseUrl and
// AES deciphering while the main thread switches region 50 times. Any wrong result is counted in
// an atomic, so the final count shows whether these helpers gave correct answers under concurrent
// region changes.
TEST(FoundationThreads, CiphersPathsAndBasesFromManyThreads) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    qputenv("XDG_DATA_HOME", root.path().toLocal8Bit());
    qputenv("OMDESK_API_BASE", "http://127.0.0.1:18080");
    ReloadCryptoKeySettings();
    ReloadServiceBaseSettings();

    std::atomic<int> failures{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t) {
        workers.emplace_back([t, &failures] {
            for (int i = 0; i < 50; ++i) {
                const QString plain = QString("user%1-%2@example.com").arg(t).arg(i);
                if (DecryptText(EncryptText(plain)) != plain) ++failures;
                if (!GetCloudImagesDbPath(t).endsWith(QString("users/%1/CloudStorage/cloudimages.db").arg(t))) ++failures;
                if (!QString(ApiBaseUrl).startsWith("http://")) ++failures;
                QByteArray data("0123456789abcdef0123"), out;
                if (!DecryptAesData(data, out, "key") || out.size() != 32) ++failures;
            }
        });
    }
    // i % 7 cycles through all seven regions, each of which changes the bases the workers are
    // reading.
    for (int i = 0; i < 50; ++i) CLocationLanguageMgr::GetInstance()->SetCurLocation(i % 7);
    for (auto& w : workers) w.join();
    EXPECT_EQ(failures.load(), 0);
    // Clears the base and the variable set here, then reloads, so later tests start from
    // unconfigured settings.
    ApiBaseUrl.reset();
    qunsetenv("OMDESK_API_BASE");
    ReloadServiceBaseSettings();
}
