// Data paths and Set.ini under a temporary XDG data root and temporary folder.
#include "app/common/AtomicFile.h"
#include "app/crypto/CryptoHelpers.h"
#include "app/paths/DataPaths.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <functional>
#include <string>
#include <sys/stat.h>

namespace {

// Fixture that gives each test its own temporary root with a data folder and a temp folder.
// XDG_DATA_HOME and TMPDIR point at them, so every getter resolves below that root and never
// touches the user's real folders.
class DataPathsTest : public ::testing::Test {
protected:
    // The folders and both environment variables are in place before ReloadCryptoKeySettings runs,
    // so the reload happens under this test's environment rather than one left by an earlier test.
    void SetUp() override {
        ASSERT_TRUE(root.isValid());
        data = root.path() + "/data";
        temp = root.path() + "/tmp";
        QDir().mkpath(data);
        QDir().mkpath(temp);
        qputenv("XDG_DATA_HOME", data.toLocal8Bit());
        qputenv("TMPDIR", temp.toLocal8Bit());
        ReloadCryptoKeySettings();
    }
    // Expected data root, ending in a slash as the getters return it; for example
    // "<root>/data/<program folder>/".
    QString dataRoot() const { return data + "/OMDeskClient/"; }

    QTemporaryDir root;
    QString data;
    QString temp;
};

// One row of the getter table. The name labels failures through SCOPED_TRACE, the getter is called
// twice, and the listed folders must exist after the first call.
struct PathCase {
    const char* name;
    std::function<QString()> getter;
    QString relative;           // below the data root ("@" prefix: below the temporary root)
    QStringList createdFolders;  // below the same root
};

// Each getter must return its root plus its relative path, create every listed folder owner-only
// (mode 0700), return the same path on a second call and create no file. For example,
// GetUserDirPath(42) must give dataRoot() + "users/42/" and leave both "users" and "users/42" as
// folders.
TEST_F(DataPathsTest, EveryGetterReturnsItsPathAndCreatesItsFolders) {
    // Every getter that takes a user id gets 42, so the expected relative paths spell "42"
    // directly.
    const qint64 uid = 42;
    // An empty string among the folders stands for the root itself, because base + "" is the root.
    // A relative path beginning with '@' is placed below the temporary root instead of the data
    // root.
    const std::vector<PathCase> table = {
        {"GetTempDirPath", GetTempDirPath, "@", {""}},
        {"GetLogDirPath", GetLogDirPath, "@logs/", {"logs"}},
        {"GetDataRootPath", GetDataRootPath, "", {""}},
        {"GetUserDirPath", [&] { return GetUserDirPath(uid); }, "users/42/", {"users", "users/42"}},
        {"GetUserPhotoDirPath", [] { return GetUserPhotoDirPath("vq"); }, "users/photos/vq/",
         {"users", "users/photos", "users/photos/vq"}},
        {"GetLastFramesDatPath", [&] { return GetLastFramesDatPath(uid); }, "users/42/lastframes/lastframes.dat",
         {"users/42/lastframes"}},
        {"GetLastFrameImagePath", [&] { return GetLastFrameImagePath(uid, "ABCD-123456-WXYZK"); },
         "users/42/lastframes/imgs/ABCD-123456-WXYZK.png", {"users/42/lastframes/imgs"}},
        {"GetLastFrameThumbPath", [&] { return GetLastFrameThumbPath(uid, "ABCD-123456-WXYZK"); },
         "users/42/lastframes/imgs/ABCD-123456-WXYZK_tumb.png", {"users/42/lastframes/imgs"}},
        {"GetCefCachePath", GetCefCachePath, "CefCache/", {"CefCache"}},
        {"GetPinCodeErrorCountPath", GetPinCodeErrorCountPath, "pincodeerrorcount.dat", {}},
        {"GetUpdateDirPath", GetUpdateDirPath, "update/", {"update"}},
        {"GetCameraTnpInfoPath", GetCameraTnpInfoPath, "cameratnpinfo.dat", {}},
        {"GetVideoResolutionPath", GetVideoResolutionPath, "videoresulotion.dat", {}},
        {"GetADSDatPath", GetADSDatPath, "ADS/ADS.dat", {"ADS"}},
        {"GetADSImageDirPath", GetADSImageDirPath, "ADS/Images/", {"ADS", "ADS/Images"}},
        {"GetAlertMsgDbPath", [&] { return GetAlertMsgDbPath(uid); }, "users/42/alertmsg/alertmsg.db",
         {"users/42/alertmsg"}},
        {"GetAlertMsgVideoPath", [&] { return GetAlertMsgVideoPath(uid); }, "users/42/alertmsg/alertvideo.mp4",
         {"users/42/alertmsg"}},
        {"GetCameraGroupsPath", [&] { return GetCameraGroupsPath(uid); }, "users/cameragroups/42.dat",
         {"users", "users/cameragroups"}},
        {"GetCloudStorageDownloadInfoPath", [&] { return GetCloudStorageDownloadInfoPath(uid); },
         "users/42/CloudStorageDownloadInfo.dat", {"users/42"}},
        {"GetWebImageDownloadDirPath", GetWebImageDownloadDirPath, "WebImageDownload/", {"WebImageDownload"}},
        {"GetCloudStorageLastTipBuyPath", [&] { return GetCloudStorageLastTipBuyPath(uid); },
         "users/42/CloudStorageLastTipBuy.dat", {"users/42"}},
        {"GetCloudImagesDbPath", [&] { return GetCloudImagesDbPath(uid); }, "users/42/CloudStorage/cloudimages.db",
         {"users/42/CloudStorage"}},
        {"GetSetIniPath", GetSetIniPath, "Set.ini", {}},
    };
    for (const PathCase& c : table) {
        SCOPED_TRACE(c.name);
        // For "@logs/", inTemp is true, base is the TMPDIR folder plus the program folder, and
        // mid(1) drops the '@', so the expected path is base + "logs/".
        const bool inTemp = c.relative.startsWith('@');
        const QString base = inTemp ? temp + "/OMDeskClient/" : dataRoot();
        const QString expected = base + (inTemp ? c.relative.mid(1) : c.relative);
        const QString first = c.getter();
        EXPECT_EQ(first, expected);
        for (const QString& folder : c.createdFolders) {
            const QFileInfo info(base + folder);
            EXPECT_TRUE(info.isDir()) << folder.toStdString();
            // ASSERT rather than EXPECT because st is meaningless when stat fails. Masking with
            // 0777 keeps only the read, write and execute bits for owner, group and others, so
            // file-type bits cannot spoil the comparison with 0700.
            struct stat st {};
            ASSERT_EQ(::stat(QFile::encodeName(info.filePath()).constData(), &st), 0);
            EXPECT_EQ(st.st_mode & 0777, 0700u) << folder.toStdString();
        }
        // A second call returns the same path; the folders stay as they are.
        EXPECT_EQ(c.getter(), first);
        // Files are not created, only folders.
        if (!first.endsWith('/')) { EXPECT_FALSE(QFileInfo::exists(first)); }
    }
}

// XDG_DATA_HOME is changed after SetUp to a nested folder that does not exist yet. The root must
// follow the new value, the whole chain must be created, and WriteSetIni must then be able to put
// Set.ini there.
TEST_F(DataPathsTest, MissingXdgDataFolderIsCreated) {
    const QString fresh = root.path() + "/fresh/share";
    qputenv("XDG_DATA_HOME", fresh.toLocal8Bit());
    EXPECT_EQ(GetDataRootPath(), fresh + "/OMDeskClient/");
    EXPECT_TRUE(QFileInfo(fresh + "/OMDeskClient").isDir());
    WriteSetIni("CurLanguage", "English");
    EXPECT_TRUE(QFileInfo(fresh + "/OMDeskClient/Set.ini").isFile());
}

// The uid is printed as signed decimal. INT64_MIN has no positive counterpart in qint64, so it
// checks that the most negative id still prints in full.
TEST_F(DataPathsTest, NegativeUidKeepsItsSign) {
    EXPECT_EQ(GetUserDirPath(-7), dataRoot() + "users/-7/");
    EXPECT_EQ(GetCameraGroupsPath(-7), dataRoot() + "users/cameragroups/-7.dat");
    EXPECT_TRUE(QFileInfo(dataRoot() + "users/-7").isDir());
    EXPECT_EQ(GetUserDirPath(INT64_MIN), dataRoot() + "users/-9223372036854775808/");
}

// SafeFileName percent-encodes ids. Separators, backslashes and whole-name "." or ".." become
// escapes, and '%' itself becomes %25, so "100%" gives "100%25" and an already escaped id cannot
// collide with a raw one. Dots inside a name, as in "cam_01.v2~x", stay. Non-ASCII text is escaped
// byte by byte in UTF-8.
TEST_F(DataPathsTest, OutsideNamesNeverLeaveTheirFolder) {
    const QString imgs = dataRoot() + "users/1/lastframes/imgs/";
    const QString photos = dataRoot() + "users/photos/";
    const struct {
        QString id;
        QString fileName;  // as it appears in the folder
    } table[] = {
        {"ABCD-123456-WXYZK", "ABCD-123456-WXYZK"},
        {"cam_01.v2~x", "cam_01.v2~x"},
        {"../../../etc/passwd", "..%2F..%2F..%2Fetc%2Fpasswd"},
        {"..", "%2E%2E"},
        {".", "%2E"},
        {"a\\b", "a%5Cb"},
        {"/abs", "%2Fabs"},
        {"100%", "100%25"},
        {QString::fromUtf8("카메라 1"), "%EC%B9%B4%EB%A9%94%EB%9D%BC%201"},
        {QString::fromLatin1("nul\0x", 5), "nul%00x"},
        {"", ""},
    };
    // Each id feeds three getters. The image and thumbnail names add ".png" and "_tumb.png" to the
    // escaped name, and the photo folder adds a trailing slash.
    for (const auto& row : table) {
        SCOPED_TRACE(row.id.toStdString());
        EXPECT_EQ(SafeFileName(row.id), row.fileName);
        EXPECT_EQ(GetLastFrameImagePath(1, row.id), imgs + row.fileName + ".png");
        EXPECT_EQ(GetLastFrameThumbPath(1, row.id), imgs + row.fileName + "_tumb.png");
        // An empty id would name the photos folder itself, so it is not checked as a subfolder.
        if (!row.id.isEmpty()) {
            const QString dir = GetUserPhotoDirPath(row.id);
            EXPECT_EQ(dir, photos + row.fileName + "/");
            // canonicalPath resolves the created folder's parent on disk. Comparing it with the
            // photos folder proves that no id, ".." included, climbed out of or past that folder.
            EXPECT_EQ(QFileInfo(dir).canonicalPath(), QFileInfo(photos).canonicalFilePath());
        }
    }
    // Different ids never share a file.
    EXPECT_NE(SafeFileName("a/b"), SafeFileName("a%2Fb"));
    // Dropping the slash instead of escaping it would make "a/b" and "ab" share a file.
    EXPECT_NE(SafeFileName("a/b"), SafeFileName("ab"));
    // The traversal id must not have created anything above the temporary root.
    EXPECT_FALSE(QFileInfo::exists(root.path() + "/etc"));
}

// Shown names stay readable. Only path separators, control characters, Windows-reserved
// punctuation, direction and zero-width format characters and lone surrogate halves become '_'.
// Every leading dot becomes '_' ("../../Front" gives "___.._Front"), while later and trailing dots
// stay. An empty name becomes "_".
TEST(ShownNameAsFileName, KeepsTheNameAsShownAndReplacesOnlyWhatIsUnsafe) {
    const QString chinese = QString::fromUtf8("前门摄像头");
    // The zero-width joiner inside this emoji sequence must survive, even though U+200B and U+FEFF
    // in the table are replaced.
    const QString family = QString::fromUtf8("\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9");  // man ZWJ woman
    const struct {
        QString name, expected;
    } table[] = {
        {"Front door", "Front door"},
        {chinese, chinese},
        {QString::fromUtf8("Café Ünter 카메라"), QString::fromUtf8("Café Ünter 카메라")},
        {"100% garage (old)", "100% garage (old)"},
        {"a/b\\c", "a_b_c"},
        {"../../Front", "___.._Front"},
        {"..", "__"},
        {".", "_"},
        {".hidden cam", "_hidden cam"},
        {"cam.v2.", "cam.v2."},
        {"", "_"},
        {QString("x") + QChar(0x07) + "\ty\n", "x__y_"},
        {QString::fromLatin1("nul\0x", 5), "nul_x"},
        {QString("del") + QChar(0x7f) + QChar(0x85), "del__"},
        {"a:b*c?d\"e<f>g|h", "a_b_c_d_e_f_g_h"},
        // a right-to-left override would show "Cam_gpj.exe" as "Cam_exe.jpg"
        {QString("Cam") + QChar(0x202E) + "gpj.exe", "Cam_gpj.exe"},
        {QString("zero") + QChar(0x200B) + "width" + QChar(0xFEFF), "zero_width_"},
        {family, family},
        {QString("half") + QChar(0xD83D), "half_"},
        {QString(QChar(0xDC00)) + "low", "_low"},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.name.toStdString());
        EXPECT_EQ(ShownNameAsFileName(row.name), row.expected);
    }

    // Over-long names are cut by UTF-8 bytes at the end of a whole character.
    EXPECT_EQ(ShownNameAsFileName(QString(200, 'k')), QString(kMaxShownNameBytes, 'k'));
    // 60 characters of 3 bytes make 180 bytes, over the 150-byte bound, so 50 whole characters
    // (150 bytes) remain.
    const QString longChinese = QString(60, chinese.at(0));  // 3 bytes each: 180 bytes
    EXPECT_EQ(ShownNameAsFileName(longChinese), QString(kMaxShownNameBytes / 3, chinese.at(0)));
    // With a bound of 4, "ab" takes 2 bytes and the next character needs 3 more, so only "ab"
    // fits.
    EXPECT_EQ(ShownNameAsFileName("ab" + chinese, 4), "ab");
    // The cut counts whole grapheme clusters. "x" plus this cluster is 4 bytes, so a bound of 3
    // keeps only "x", while the cluster alone fits a bound of 3 exactly.
    const QString accented = "e" + QString(QChar(0x0301));  // e and a combining acute: 3 bytes
    EXPECT_EQ(ShownNameAsFileName("x" + accented, 3), "x");  // never the e without its mark
    EXPECT_EQ(ShownNameAsFileName(accented + "x", 3), accented);
    EXPECT_EQ(ShownNameAsFileName(accented, 2), "e");  // no whole character fits: cut between code points
    // Stress inputs: 2000 bytes of é, thousands of separators ending in "..", and 500 lone high
    // surrogates. Each output must stay within the bound, contain no slash, not start with a dot
    // and not be empty.
    for (const QString& name : {QString(1000, QChar(0x00E9)), QString(3000, '/') + "..", QString(500, QChar(0xD83D))}) {
        const QString out = ShownNameAsFileName(name);
        EXPECT_LE(out.toUtf8().size(), kMaxShownNameBytes);
        EXPECT_FALSE(out.contains('/') || out.startsWith('.') || out.isEmpty());
    }
}

// Characters outside the basic plane (here U+16DB3 and U+16D96, newer than Qt's Unicode data, and
// an emoji) among the replacement characters of invalid UTF-8: each is one character of 4 bytes,
// and the cut never splits its surrogate pair. After a letter of a script that Qt's grapheme finder
// tailors (Devanagari, Kannada, Thai, ...), the finder reports a boundary after every UTF-16 unit of
// what follows in that script run, the halves of a pair included.
TEST(ShownNameAsFileName, CutsCharactersOutsideTheBasicPlaneWholeWithinTheBound) {
    const QString newer = QString::fromUtf8("\xF0\x96\xB6\xB3");  // U+16DB3
    const QString other = QString::fromUtf8("\xF0\x96\xB6\x96");  // U+16D96
    const QString man = QString::fromUtf8("\xF0\x9F\x91\xA8");    // U+1F468
    const QString invalid = QString::fromUtf8("\xB6");              // U+FFFD, 3 bytes
    const QString ka = QString(QChar(0x0915));                      // Devanagari, 3 bytes
    const QString kannada = QString(QChar(0x0CE1));                 // 3 bytes
    // These asserts pin the premises the byte counts rely on: U+16DB3 is a surrogate pair in
    // UTF-16, and the replacement character is 3 bytes in UTF-8.
    ASSERT_EQ(newer.size(), 2);
    ASSERT_EQ(invalid.toUtf8().size(), 3);
    const auto repeated = [](const QString& piece, int times) {
        QString text;
        for (int i = 0; i < times; ++i) text += piece;
        return text;
    };
    const QString mixed = invalid + newer + other;  // 11 bytes
    // Each row gives its own bound. In the row {newer, 3}, a 4-byte character cannot fit in 3
    // bytes, so the empty result becomes "_". In the last row, ka + invalid + newer is 10 bytes,
    // the lone half becomes a 1-byte '_' for 11 bytes, and adding other would reach 15, over 13.
    const struct {
        QString name;
        int maxBytes;
        QString expected;
    } table[] = {
        {repeated(newer, 40), kMaxShownNameBytes, repeated(newer, 37)},              // 148 of 160 bytes
        {ka + repeated(newer, 40), kMaxShownNameBytes, ka + repeated(newer, 36)},    // 147 of 163
        {kannada + repeated(other, 38), kMaxShownNameBytes, kannada + repeated(other, 36)},
        {ka + repeated(mixed, 14), kMaxShownNameBytes, ka + repeated(mixed, 13) + invalid},  // 149 of 157
        {ka + repeated(mixed, 13) + newer, kMaxShownNameBytes, ka + repeated(mixed, 13) + newer},  // exactly 150
        {ka + newer + other, 7, ka + newer},
        {ka + newer + other, 11, ka + newer + other},
        {ka + newer, 5, ka},  // never the first half of a pair
        {ka + man + man, 10, ka + man},
        {newer, 3, "_"},  // not even one character fits
        {ka + invalid + newer + QChar(0xD83D) + other, 13, ka + invalid + newer + "_"},  // a lone half becomes '_'
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.name.toStdString() + " in " + std::to_string(row.maxBytes) + " bytes");
        EXPECT_EQ(ShownNameAsFileName(row.name, row.maxBytes), row.expected);
    }

    // Every bound, on names that mix them: within the bound, a start of the name, every pair whole.
    const auto wholePairs = [](const QString& text) {
        for (int i = 0; i < text.size(); ++i) {
            const bool pairStart =
                text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate();
            const bool pairEnd = text.at(i).isLowSurrogate() && i > 0 && text.at(i - 1).isHighSurrogate();
            if (text.at(i).isSurrogate() && !pairStart && !pairEnd) return false;
        }
        return true;
    };
    // Failures are collected instead of asserted one by one, because the sweep runs hundreds of
    // cuts and one summary with the first eight is more readable.
    QStringList faults;
    const QString names[] = {repeated(mixed, 20), ka + repeated(mixed, 20), repeated(kannada + man + other, 12),
                             QChar(0x0E01) + repeated(invalid + invalid + newer, 15)};
    for (const QString& name : names) {
        // Sweeps every bound from 1 to one past the full UTF-8 size, so every possible cut point
        // is tried, along with a bound the whole name fits in.
        for (int maxBytes = 1; maxBytes <= name.toUtf8().size() + 1; ++maxBytes) {
            const QString out = ShownNameAsFileName(name, maxBytes);
            // A cut is wrong if it is over the bound, is neither a prefix of the name nor the "_"
            // placeholder, or splits a surrogate pair. These names hold no characters that get
            // replaced, so a correct cut is always a prefix.
            if (out.toUtf8().size() > maxBytes || !(name.startsWith(out) || out == "_") || !wholePairs(out))
                faults << QString("name %1 in %2 bytes: %3 units").arg(&name - names).arg(maxBytes).arg(out.size());
        }
    }
    EXPECT_TRUE(faults.isEmpty()) << faults.size() << " cuts wrong: " << faults.mid(0, 8).join(", ").toStdString();
}

// A missing key makes ReadSetIni return false and leave the output untouched, while a stored empty
// string reads back as true and "".
TEST_F(DataPathsTest, SetIniReadsAndWrites) {
    QString out = "untouched";
    EXPECT_FALSE(ReadSetIni("NeverWritten", out));
    EXPECT_EQ(out, "untouched");

    WriteSetIni("Empty", "");
    EXPECT_TRUE(ReadSetIni("Empty", out));
    EXPECT_EQ(out, "");

    // Values come back as the same text, whatever characters INI files treat specially.
    const QStringList values = {"Europe", "a,b, c", "@Variant(x)", "line1\nline2", "  spaced  ", "\"quoted\"",
                                QString::fromUtf8("大한 ü"), "1", "C:\\Users\\x;y=z"};
    // Each value must come back as the same single string. A comma list must not come back split,
    // and neither quotes, backslashes, a leading "@Variant(" nor surrounding spaces may be
    // altered.
    for (const QString& v : values) {
        WriteSetIni("Value", v);
        ASSERT_TRUE(ReadSetIni("Value", out));
        EXPECT_EQ(out, v);
    }
    EXPECT_TRUE(QFileInfo(dataRoot() + "Set.ini").isFile());

    // Keys live at the top level, which QSettings writes as its [General] section.
    WriteSetIni("CurLocation", "Europe");
    // The raw file must hold exactly one section header, [General], with the key written under it.
    QFile file(dataRoot() + "Set.ini");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString content = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(content.contains("CurLocation=Europe")) << content.toStdString();
    EXPECT_TRUE(content.startsWith("[General]")) << content.toStdString();
    EXPECT_EQ(content.count('['), 1) << content.toStdString();
}

// The stored form of an encrypted value is compared with a fixed text. This pins that the same
// plain text gives the same stored text under the key loaded in SetUp.
TEST_F(DataPathsTest, SetIniEncipheredValues) {
    WriteSetIniEncrypted("LastLoginName", "user@example.com");
    QString raw;
    ASSERT_TRUE(ReadSetIni("LastLoginName", raw));
    EXPECT_EQ(raw, "THpS/SxUhPYG3NNv5/fb3w==");
    QString plain;
    ASSERT_TRUE(ReadSetIniEncrypted("LastLoginName", plain));
    EXPECT_EQ(plain, "user@example.com");

    // An empty plain text is stored as an empty string and deciphers back to empty, replacing the
    // "x" set just before.
    WriteSetIniEncrypted("LastLoginName", "");
    ASSERT_TRUE(ReadSetIni("LastLoginName", raw));
    EXPECT_EQ(raw, "");
    plain = "x";
    ASSERT_TRUE(ReadSetIniEncrypted("LastLoginName", plain));
    EXPECT_EQ(plain, "");

    plain = "untouched";
    EXPECT_FALSE(ReadSetIniEncrypted("Missing", plain));
    EXPECT_EQ(plain, "untouched");

    // A value that is not a cipher text comes back as whatever deciphering yields.
    WriteSetIni("LastLoginName", "not*base64");
    // Only the return value is checked; what garbage deciphers to is not fixed.
    EXPECT_TRUE(ReadSetIniEncrypted("LastLoginName", plain));
}

// ReadEnvOrSetIni returns false when neither source has the key, uses Set.ini when only it has the
// key, and prefers the environment once both have it. The variable is unset at both ends because
// the environment is shared by every later test in the process.
TEST_F(DataPathsTest, EnvironmentBeforeSetIni) {
    const char* key = "OMDESK_TEST_SETTING";
    qunsetenv(key);
    QString out = "none";
    EXPECT_FALSE(ReadEnvOrSetIni(key, out));
    WriteSetIni(key, "from-ini");
    EXPECT_TRUE(ReadEnvOrSetIni(key, out));
    EXPECT_EQ(out, "from-ini");
    qputenv(key, "from-env");
    EXPECT_TRUE(ReadEnvOrSetIni(key, out));
    EXPECT_EQ(out, "from-env");
    qunsetenv(key);
}

TEST_F(DataPathsTest, ConfigValueBesideTheExecutable) {
    // The test has no application object: find the program through /proc.
    const QString exeDir = QFileInfo(QFile::symLinkTarget("/proc/self/exe")).absolutePath();
    QDir().mkpath(exeDir + "/set");
    QFile config(exeDir + "/set/config.ini");
    ASSERT_TRUE(config.open(QIODevice::WriteOnly | QIODevice::Truncate));
    config.write("[Config]\nLogLevel=waring\nLogDifferent=1\n");
    config.close();
    // Keys are read from the [Config] section. Missing keys give "", and after the file is removed
    // every key gives "", so each call reads the file again.
    EXPECT_EQ(ReadConfigValue("LogLevel"), "waring");
    EXPECT_EQ(ReadConfigValue("LogDifferent"), "1");
    EXPECT_EQ(ReadConfigValue("Missing"), "");
    QFile::remove(exeDir + "/set/config.ini");
    EXPECT_EQ(ReadConfigValue("LogLevel"), "");
}

}  // namespace

// The temporary file a save writes names the file it replaces, so that a folder's owner can
// tell a leftover of its own save (a crash mid-save) from anyone else's file.
TEST(AtomicFile, ATemporaryFileNamesTheFileItsSaveReplaces) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QStringList during;
    ASSERT_TRUE(SaveFileAtomically(folder.filePath("store.dat"), [&](QIODevice* device) {
        during = QDir(folder.path()).entryList(QDir::Files | QDir::Hidden);
        return device->write("x") == 1;
    }));
    ASSERT_EQ(during.size(), 1);
    EXPECT_EQ(SavedFileNameOfTemporary(during.front()), "store.dat");
    for (const char* other : {"store.dat", ".store.dat", "notes.tmp", ".store.dat.A1.tmp", "x.store.dat.a1.tmp"})
        EXPECT_EQ(SavedFileNameOfTemporary(other), QString()) << other;
}
