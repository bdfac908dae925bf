// The web-picture cache against the cloud simulator's banner pictures: stored names, the
// index across a restart (its bytes), the seven-day purge, a damaged index, forgotten files,
// the four attempts of a failing download, a run killed after storing a picture, and the
// start's sweep by the journal of the pictures written.
#include "app/common/AtomicFile.h"
#include "app/paths/DataPaths.h"
#include "cloudbuy/logic/LogicWebImageCache.h"
#include "tests/support/CloudSimSuite.h"
#include "tests/support/HttpGet.h"
#include "tests/support/PictureBomb.h"
#include "tests/support/PrivateDataRoot.h"
#include "tests/support/TestMain.h"
#include "tests/support/WaitFor.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtEndian>

#include <csignal>
#include <cstdio>
#include <string>

#include <sys/resource.h>

// A child run of this program (the killed run below) uses its parent's data root.
const char kChildRootVariable[] = "OMD_WEB_IMAGE_CHILD_ROOT";
static omdtest::TestMainSetup g_main([](omdtest::TestMainOptions& options) {
    options.beforeApp = [](const QString&) {
        if (qEnvironmentVariableIsSet(kChildRootVariable))
            omdtest::UsePrivateDataRoot(qEnvironmentVariable(kChildRootVariable));
    };
});

namespace {

// Whoever asked for url got one answer, a failure without a picture, and nothing is kept for it.
void ExpectOneFailureAnswer(CLogicWebImageCache& cache, QSignalSpy& spy, const QString& url) {
    omdtest::Settle();
    ASSERT_EQ(spy.count(), 1);
    EXPECT_FALSE(spy[0][0].toBool());
    EXPECT_EQ(spy[0][1].toString(), url);
    EXPECT_TRUE(spy[0][2].value<QImage>().isNull());
    EXPECT_FALSE(cache.IsDownloading(url));
    QString file;
    EXPECT_FALSE(cache.GetCachedImagePath(url, &file));
}

QByteArray Le32(quint32 value) {
    QByteArray bytes(4, '\0');
    qToLittleEndian(value, bytes.data());
    return bytes;
}
QByteArray Str(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    return Le32(static_cast<quint32>(utf8.size())) + utf8;
}

QString Folder() { return GetWebImageDownloadDirPath(); }

bool WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}
QByteArray ReadFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The names the journal's records hold, sorted and joined by spaces; "damaged" after a record
// that does not read.
std::string JournalNames() {
    const QByteArray bytes = ReadFile(CLogicWebImageCache::JournalPath());
    QStringList names;
    for (int at = 0; at < bytes.size();) {
        const qint64 size = at + 4 <= bytes.size() ? qFromLittleEndian<qint32>(bytes.constData() + at) : -1;
        if (size < 0 || at + 4 + size > bytes.size()) {
            names << "damaged";
            break;
        }
        names << QString::fromUtf8(bytes.mid(at + 4, int(size)));
        at += 4 + int(size);
    }
    names.sort();
    return names.join(' ').toStdString();
}

class WebImageCacheTest : public CloudSimSuite {
protected:
    void SetUp() override {
        CloudSimSuite::SetUp();
        QDir(Folder()).removeRecursively();
        Folder();  // made again on demand
    }
    static QString Url(const QString& name) { return sim_->BaseUrl() + "/banner/" + name; }

    // Downloads url and waits for the result signal; the signal's arguments.
    static QList<QVariant> Download(CLogicWebImageCache& cache, const QString& url) {
        QSignalSpy spy(&cache, &CLogicWebImageCache::signal_WebImageDownloadResult);
        cache.DownloadWebImage(url);
        if (!omdtest::WaitFor([&] { return spy.count() > 0; })) return {};
        return spy.takeFirst();
    }

    // A child run of this program stores url's picture and is killed, after the index on the
    // disk names it (waitForIndex) or at once, with no chance to save.
    static void StoreInAChildRunAndKillIt(const QString& url, bool waitForIndex) {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(kChildRootVariable, omdtest::DataRoot());
        env.insert("OMD_WEB_IMAGE_CHILD_URL", url);
        env.insert("OMD_WEB_IMAGE_CHILD_WAIT", waitForIndex ? "index" : "none");
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(),
                    {"--gtest_also_run_disabled_tests", "--gtest_filter=WebImageCacheChild.DISABLED_StoreAndBeKilled"});
        ASSERT_TRUE(child.waitForFinished(omdtest::ScaledTimeout(60000)));
        const QByteArray out = child.readAllStandardOutput();
        ASSERT_EQ(child.exitStatus(), QProcess::CrashExit) << out.toStdString();
        ASSERT_TRUE(out.contains("picture stored")) << out.toStdString();
    }

    // The file name a picture of url is stored under, without its counter and suffix.
    static QString Stem(const QString& url) {
        QString stem = QString::fromLatin1(url.toUtf8().toBase64());
        for (QChar c : QString("\\/:\"?<>|")) stem.remove(c);
        return stem.right(32);
    }
};

TEST_F(WebImageCacheTest, StoresUnderTheCleanedNameAndKeepsItAcrossARestart) {
    const QString url = Url("spring_pc.png");
    quint32 stored = 0;
    QString file;
    {
        CLogicWebImageCache cache;
        const QList<QVariant> result = Download(cache, url);
        ASSERT_EQ(result.size(), 3);
        EXPECT_TRUE(result[0].toBool());
        EXPECT_EQ(result[1].toString(), url);
        EXPECT_EQ(result[2].value<QImage>().size(), QSize(64, 32));
        EXPECT_FALSE(cache.IsDownloading(url));

        QString name = QString::fromLatin1(url.toUtf8().toBase64());
        for (QChar c : QString("\\/:\"?<>|")) name.remove(c);
        ASSERT_TRUE(cache.GetCachedImagePath(url, &file));
        EXPECT_EQ(file, Folder() + name.right(32) + "0.png");
        EXPECT_FALSE(QImage(file).isNull());
        stored = cache.Entries().at(url).time;
        EXPECT_LE(qAbs(qint64(stored) - QDateTime::currentSecsSinceEpoch()), 2);
    }
    // the index as written at the end of the run
    EXPECT_EQ(ReadFile(CLogicWebImageCache::IndexPath()),
              QByteArray::fromHex("01000000" "01000000") + Str(url) + Str(file) + Le32(stored));

    CLogicWebImageCache again;
    QString found;
    EXPECT_TRUE(again.GetCachedImagePath(url, &found));
    EXPECT_EQ(found, file);
    EXPECT_TRUE(sim_->RequestsTo("banner/spring_pc.png").size() == 1);
}

TEST_F(WebImageCacheTest, NamesThatCollideCountUpAndUrlsWithoutASuffixBecomeJpeg) {
    CLogicWebImageCache cache;
    // same length, different only far from the end: the last 32 Base64 characters agree
    const QString a = Url("a" + QString(30, 'x') + "b.png");
    const QString b = Url("c" + QString(30, 'x') + "b.png");
    ASSERT_TRUE(Download(cache, a).value(0).toBool());
    ASSERT_TRUE(Download(cache, b).value(0).toBool());
    QString fa, fb;
    ASSERT_TRUE(cache.GetCachedImagePath(a, &fa));
    ASSERT_TRUE(cache.GetCachedImagePath(b, &fb));
    EXPECT_TRUE(fa.endsWith("0.png")) << fa.toStdString();
    EXPECT_EQ(fb, fa.left(fa.size() - 5) + "1.png");

    const QString plain = Url("nosuffix");  // the only dots are in the host
    ASSERT_TRUE(Download(cache, plain).value(0).toBool());
    QString fp;
    ASSERT_TRUE(cache.GetCachedImagePath(plain, &fp));
    EXPECT_TRUE(fp.endsWith("0.jpg")) << fp.toStdString();
    EXPECT_FALSE(QImage(fp).isNull());
}

TEST_F(WebImageCacheTest, PurgesOldAndFuturePicturesAtStart) {
    const quint32 now = static_cast<quint32>(QDateTime::currentSecsSinceEpoch());
    struct Record {
        QString url;
        quint32 time;
        bool stays;
    };
    const QList<Record> records = {{"http://x/old.png", now - 8 * 86400, false},
                                   {"http://x/fresh.png", now - 60, true},
                                   {"http://x/future.png", now + 3600, false},
                                   {"http://x/week.png", now - 7 * 86400, false}};
    QByteArray index = QByteArray::fromHex("01000000") + Le32(records.size());
    for (const Record& r : records) {
        const QString file = Folder() + QFileInfo(r.url).fileName();
        ASSERT_TRUE(WriteFile(file, "picture"));
        index += Str(r.url) + Str(file) + Le32(r.time);
    }
    // an entry whose file is gone is dropped too
    index = QByteArray::fromHex("01000000") + Le32(records.size() + 1) + index.mid(8) + Str("http://x/gone.png") +
            Str(Folder() + "gone.png") + Le32(now - 60);
    ASSERT_TRUE(WriteFile(CLogicWebImageCache::IndexPath(), index));

    CLogicWebImageCache cache;
    ASSERT_EQ(cache.Entries().size(), 1u);
    EXPECT_EQ(cache.Entries().begin()->first, "http://x/fresh.png");
    for (const Record& r : records)
        EXPECT_EQ(QFileInfo::exists(Folder() + QFileInfo(r.url).fileName()), r.stays) << r.url.toStdString();
    // the changed index was written again at once
    EXPECT_EQ(ReadFile(CLogicWebImageCache::IndexPath()),
              QByteArray::fromHex("0100000001000000") + Str("http://x/fresh.png") + Str(Folder() + "fresh.png") +
                  Le32(now - 60));
}

TEST_F(WebImageCacheTest, DamagedIndexIsRemoved) {
    const QList<QByteArray> damaged = {
        QByteArray::fromHex("02000000" "00000000"),                           // another version
        QByteArray::fromHex("01000000" "02000000") + Str("http://x/a.png"),  // short
        QByteArray::fromHex("01000000" "01000000") + Le32(20001) + QByteArray(20001, 'a'),  // string too long
        QByteArray::fromHex("0100"),
    };
    for (const QByteArray& bytes : damaged) {
        ASSERT_TRUE(WriteFile(CLogicWebImageCache::IndexPath(), bytes));
        {
            CLogicWebImageCache cache;
            EXPECT_TRUE(cache.Entries().empty());
            EXPECT_FALSE(QFileInfo::exists(CLogicWebImageCache::IndexPath()));
        }
    }
}

// A failed save of the index deleted it, and every stored picture was forgotten at the next
// start; the index is replaced as a whole, and a failed save keeps the older one.
TEST_F(WebImageCacheTest, AFailedSaveKeepsTheOlderIndex) {
    CLogicWebImageCache cache;
    ASSERT_TRUE(Download(cache, Url("winter.png")).value(0).toBool());
    ASSERT_TRUE(cache.Save());
    const QByteArray saved = ReadFile(CLogicWebImageCache::IndexPath());
    ASSERT_GT(saved.size(), 8);
    ASSERT_TRUE(Download(cache, Url("spring.png")).value(0).toBool());
    {
        // no file of this process may grow beyond 8 bytes: every write of the index fails
        struct rlimit limit {};
        ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &limit), 0);
        const struct rlimit small = {8, limit.rlim_max};
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
        const bool ok = cache.Save();
        ::setrlimit(RLIMIT_FSIZE, &limit);
        std::signal(SIGXFSZ, oldHandler);
        EXPECT_FALSE(ok);
    }
    EXPECT_EQ(ReadFile(CLogicWebImageCache::IndexPath()), saved);
    EXPECT_EQ(QDir(Folder()).entryList({"*.tmp"}, QDir::Files | QDir::Hidden).size(), 0) << "no temporary file left";
    ASSERT_TRUE(cache.Save());  // writes work again
    EXPECT_NE(ReadFile(CLogicWebImageCache::IndexPath()), saved);
}

// A picture bomb (20000 x 20000 pixels in about a megabyte) was decoded and encoded again on
// the GUI thread: the window froze and took gigabytes. It is refused by its header, off the GUI
// thread, like a body that is no picture, and whoever asked gets the failure.
TEST_F(WebImageCacheTest, APictureBombIsRefusedWhileTheWindowKeepsAnswering) {
    CLogicWebImageCache cache;
    QSignalSpy spy(&cache, &CLogicWebImageCache::signal_WebImageDownloadResult);
    const QString url = Url("bomb_20000x20000.png");
    // the simulator makes a bomb once, in seconds, while it answers nothing else: not here
    omdtest::GetBody(QUrl(url));
    ASSERT_TRUE(omdtest::ResetPeakResidentMemory());
    omdtest::EventLoopWatch watch;
    watch.Start();
    cache.DownloadWebImage(url);
    ASSERT_TRUE(omdtest::WaitFor([&] { return spy.count() > 0; }));
    watch.Stop();
    const qint64 peak = omdtest::PeakResidentMemory();
    std::printf("web picture bomb: longest event-loop gap %lld ms over %d ticks, peak resident memory %lld MB\n",
                watch.LongestGapMs(), watch.Ticks(), peak >> 20);
    ExpectOneFailureAnswer(cache, spy, url);
    EXPECT_EQ(QDir(Folder()).entryList(QDir::Files).size(), 0);
    // The memory bound shows the picture was never decoded; how long the event loop paused
    // between ticks depends on the machine and is only printed.
    EXPECT_LT(peak, 1LL << 30);

    // a picture within the limits comes through as before
    ASSERT_TRUE(Download(cache, Url("autumn.png")).value(0).toBool());
}

TEST_F(WebImageCacheTest, AFileDeletedByHandIsDownloadedAgain) {
    CLogicWebImageCache cache;
    const QString url = Url("summer.jpg");
    ASSERT_TRUE(Download(cache, url).value(0).toBool());
    QString file;
    ASSERT_TRUE(cache.GetCachedImagePath(url, &file));
    ASSERT_TRUE(QFile::remove(file));
    EXPECT_FALSE(cache.GetCachedImagePath(url, &file));
    EXPECT_EQ(cache.Entries().count(url), 0u);
    ASSERT_TRUE(Download(cache, url).value(0).toBool());
    EXPECT_TRUE(cache.GetCachedImagePath(url, &file));
}

TEST_F(WebImageCacheTest, FourFailedAttemptsGiveOneFailure) {
    sim_->AddFault({{"path", "banner/*"}, {"kind", "status"}, {"status", 503}});
    CLogicWebImageCache cache;
    const QString url = Url("autumn.png");
    QSignalSpy spy(&cache, &CLogicWebImageCache::signal_WebImageDownloadResult);
    cache.DownloadWebImage(url);
    EXPECT_TRUE(cache.IsDownloading(url));
    ASSERT_TRUE(omdtest::WaitFor([&] { return spy.count() > 0 && !cache.IsDownloading(url); }));
    omdtest::Settle();
    ASSERT_EQ(spy.count(), 1);
    EXPECT_FALSE(spy[0][0].toBool());
    EXPECT_EQ(spy[0][1].toString(), url);
    EXPECT_TRUE(spy[0][2].value<QImage>().isNull());
    EXPECT_EQ(sim_->RequestsTo("banner/autumn.png").size(), 4);
    EXPECT_FALSE(cache.IsDownloading(url));

    // a new download starts again from the first attempt
    ASSERT_TRUE(sim_->ClearFaults());
    spy.clear();
    cache.DownloadWebImage(url);
    ASSERT_TRUE(omdtest::WaitFor([&] { return spy.count() > 0; }));
    EXPECT_TRUE(spy[0][0].toBool());
    EXPECT_EQ(sim_->RequestsTo("banner/autumn.png").size(), 5);
}

// A body that is no picture (or none of the formats outside pictures may have) ends the download
// with a failure: whoever waits for the picture waited for ever when nothing came.
TEST_F(WebImageCacheTest, NoPictureInTheBodyIsAnsweredAsAFailure) {
    CLogicWebImageCache cache;
    QSignalSpy spy(&cache, &CLogicWebImageCache::signal_WebImageDownloadResult);
    for (const QString& url : {Url("broken.png"), Url("empty.png")}) {
        SCOPED_TRACE(url.toStdString());
        spy.clear();
        cache.DownloadWebImage(url);
        ASSERT_TRUE(omdtest::WaitFor([&] { return spy.count() > 0; }));
        ExpectOneFailureAnswer(cache, spy, url);
    }
}

// The index was written only when the cache went at the end of the run: a run killed after
// storing a picture lost its entry and left its file in the folder for good. A child run of
// this program stores a picture and is killed (after the index named it, or at once); the next
// start knows the picture, and no file of the folder is one that the index does not name.
TEST_F(WebImageCacheTest, AKilledRunLosesNoPictureAndLeavesNoStrayFile) {
    const QString url = Url("winter.png");
    for (const bool waitForIndex : {true, false}) {
        SCOPED_TRACE(waitForIndex ? "killed after the index was saved" : "killed at once");
        QDir(Folder()).removeRecursively();
        Folder();
        ASSERT_NO_FATAL_FAILURE(StoreInAChildRunAndKillIt(url, waitForIndex));

        CLogicWebImageCache next;
        QString file;
        const bool known = next.GetCachedImagePath(url, &file);
        if (waitForIndex) {
            EXPECT_TRUE(known);
        }
        QStringList stray;
        for (const QFileInfo& info : QDir(Folder()).entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
            if (info.absoluteFilePath() == QFileInfo(CLogicWebImageCache::IndexPath()).absoluteFilePath()) continue;
            if (info.absoluteFilePath() == QFileInfo(CLogicWebImageCache::JournalPath()).absoluteFilePath()) continue;
            if (!known || info.absoluteFilePath() != QFileInfo(file).absoluteFilePath()) stray << info.fileName();
        }
        EXPECT_TRUE(stray.isEmpty()) << stray.join(", ").toStdString();
    }
}

// The start's sweep told the cache's pictures by the shape of their names, and a user's files of
// such a shape were deleted with them. It deletes what the cache itself recorded: a picture it
// wrote (named in its journal before the file was written) that a run cut short never indexed
// goes, and files the cache did not write stay, whatever their names.
TEST_F(WebImageCacheTest, TheStartSweepKeepsUserFilesWhateverTheirNames) {
    const QString url = Url("winter.png");
    ASSERT_NO_FATAL_FAILURE(StoreInAChildRunAndKillIt(url, false));
    // the index holds no address: the run ended between the picture's write and the index's save
    ASSERT_TRUE(WriteFile(CLogicWebImageCache::IndexPath(), QByteArray::fromHex("01000000" "00000000")));
    const QString picture = Folder() + Stem(url) + "0.png";
    ASSERT_TRUE(QFileInfo::exists(picture));
    const QStringList user = {"VacationPhotosFromSummerHoliday2024.jpg", "ScreenshotOfTheFrontDoorCameraAt1200.png",
                              "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdef0.docx",
                              Stem(url) + "1.png"};  // a picture's name the cache never wrote
    for (const QString& name : user) ASSERT_TRUE(WriteFile(Folder() + name, "the user's"));

    { CLogicWebImageCache cache; }
    for (const QString& name : user) EXPECT_EQ(ReadFile(Folder() + name).toStdString(), "the user's") << name.toStdString();
    EXPECT_FALSE(QFileInfo::exists(picture));
}

// A record of the journal names the file directly inside the folder, or nothing: a name that
// leads out of it, one after damage, and the names in a journal that is a link delete nothing;
// and a folder that is a link is not swept.
TEST_F(WebImageCacheTest, TheStartSweepDeletesOnlyPlainNamesOfTheJournal) {
    const QString stem = Stem(Url("winter.png"));
    const QString shortStem = QString::fromLatin1(QByteArray("http://x/a.png").toBase64());  // the whole URL
    const QString outside = QDir::cleanPath(Folder() + "../outside.jpg");
    ASSERT_TRUE(WriteFile(outside, "the user's"));
    const std::pair<QString, bool> files[] = {
        {"notes.txt", true},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdef0.docx", true},
        {".notes.txt.swp", true},
        {stem + "3.png", true},  // a picture's shape, but no picture of the cache
        {".holiday.jpg.k2x9.tmp", true},
        {"." + stem + "3.png.k2x9.tmp", true},
        {"after.png", true},  // named only after the journal's damage
        {stem + "0.png", false},  // pictures the journal names
        {stem + "12.png", false},
        {shortStem + "0.png", false},
        {"." + stem + "0.png.3jz81qf.tmp", false},  // a save cut short
        {".WebImageDownload.dat.1a2b3c.tmp", false},
        {".WebImageDownload.journal.9z.tmp", false},
    };
    const QByteArray journal = Str(stem + "0.png") + Str(stem + "12.png") + Str(shortStem + "0.png") +
                               Str("../outside.jpg") + Str(outside) + Str("..") + Str("") + Le32(0x7fffffff) +
                               Str("after.png");
    const auto place = [&](const QString& folder) {
        for (const auto& [name, user] : files) ASSERT_TRUE(WriteFile(folder + name, "bytes")) << name.toStdString();
    };

    // the journal in the cache's folder: what it names goes, and it is written again whole
    place(Folder());
    ASSERT_TRUE(WriteFile(CLogicWebImageCache::JournalPath(), journal));
    { CLogicWebImageCache cache; }
    for (const auto& [name, stays] : files)
        EXPECT_EQ(QFileInfo::exists(Folder() + name), stays) << name.toStdString();
    EXPECT_EQ(ReadFile(outside).toStdString(), "the user's");
    EXPECT_EQ(JournalNames(), "");
    QDir(Folder()).removeRecursively();
    Folder();

    // the journal a link to a file of the user's: its names are not the cache's, and the file
    // stays as it was
    QTemporaryDir mine;
    ASSERT_TRUE(mine.isValid());
    ASSERT_TRUE(WriteFile(mine.path() + "/names", journal));
    ASSERT_TRUE(QFile::link(mine.path() + "/names", CLogicWebImageCache::JournalPath()));
    place(Folder());
    { CLogicWebImageCache cache; }
    for (const auto& [name, stays] : files)
        EXPECT_EQ(QFileInfo::exists(Folder() + name), stays || !SavedFileNameOfTemporary(name).startsWith("WebImageDownload."))
            << "journal a link: " << name.toStdString();
    EXPECT_EQ(ReadFile(mine.path() + "/names"), journal);

    // the cache's folder a link to the user's folder: nothing there is touched
    place(mine.path() + "/");
    ASSERT_TRUE(WriteFile(mine.path() + "/WebImageDownload.journal", journal));
    const QString link = QDir::cleanPath(Folder());
    ASSERT_TRUE(QDir(link).removeRecursively());
    ASSERT_TRUE(QFile::link(mine.path(), link));
    { CLogicWebImageCache cache; }
    QFile::remove(link);
    Folder();
    for (const auto& [name, user] : files)
        EXPECT_TRUE(QFileInfo::exists(mine.path() + "/" + name)) << "through the link: " << name.toStdString();
}

// The journal is written again after each save of the index with the names of the pictures that
// still exist: it does not grow with every picture ever stored. A picture whose name cannot be
// appended to the journal is not written (a link at the journal's place is not written through).
TEST_F(WebImageCacheTest, TheJournalHoldsTheNamesOfThePicturesThatExist) {
    const QString url = Url("winter.png");
    const QString other = Url("spring.png");
    CLogicWebImageCache cache;
    ASSERT_TRUE(Download(cache, other).value(0).toBool());
    QString kept;
    ASSERT_TRUE(cache.GetCachedImagePath(other, &kept));
    for (int round = 0; round < 3; ++round) {
        ASSERT_TRUE(Download(cache, url).value(0).toBool());
        QString file;
        ASSERT_TRUE(cache.GetCachedImagePath(url, &file));
        ASSERT_TRUE(cache.Save());
        QStringList both = {Stem(url) + "0.png", QFileInfo(kept).fileName()};
        both.sort();
        EXPECT_EQ(JournalNames(), both.join(' ').toStdString());
        ASSERT_TRUE(QFile::remove(file));
        EXPECT_FALSE(cache.GetCachedImagePath(url, &file));
        ASSERT_TRUE(cache.Save());
        EXPECT_EQ(JournalNames(), QFileInfo(kept).fileName().toStdString());
    }

    QTemporaryDir mine;
    ASSERT_TRUE(mine.isValid());
    ASSERT_TRUE(WriteFile(mine.path() + "/names", "the user's"));
    ASSERT_TRUE(QFile::remove(CLogicWebImageCache::JournalPath()));
    ASSERT_TRUE(QFile::link(mine.path() + "/names", CLogicWebImageCache::JournalPath()));
    const QList<QVariant> result = Download(cache, url);
    ASSERT_EQ(result.size(), 3);
    EXPECT_TRUE(result[0].toBool());
    EXPECT_FALSE(result[2].value<QImage>().isNull());
    EXPECT_FALSE(cache.GetCachedImagePath(url, nullptr));
    EXPECT_FALSE(QFileInfo::exists(Folder() + Stem(url) + "0.png"));
    EXPECT_EQ(ReadFile(mine.path() + "/names").toStdString(), "the user's");
}

}  // namespace

// The child run of the test above: stores the picture, waits (when asked) until the index on
// the disk names it, and kills itself the way the system would, with no chance to save.
TEST(WebImageCacheChild, DISABLED_StoreAndBeKilled) {
    const QString url = qEnvironmentVariable("OMD_WEB_IMAGE_CHILD_URL");
    ASSERT_FALSE(url.isEmpty());
    CLogicWebImageCache cache;
    QSignalSpy spy(&cache, &CLogicWebImageCache::signal_WebImageDownloadResult);
    cache.DownloadWebImage(url);
    ASSERT_TRUE(omdtest::WaitFor([&] { return spy.count() > 0; }));
    ASSERT_TRUE(spy[0][0].toBool());
    std::printf("picture stored\n");
    std::fflush(stdout);
    if (qEnvironmentVariable("OMD_WEB_IMAGE_CHILD_WAIT") == "index")
        omdtest::WaitFor([&] { return ReadFile(CLogicWebImageCache::IndexPath()).contains(url.toUtf8()); }, 10000);
    std::raise(SIGKILL);
}
