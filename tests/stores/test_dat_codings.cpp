// Field codings and the file skeleton shared by the .dat stores. The enciphered values were
// produced with the openssl tool (DES-ECB, key "7E04D5AC", zero padding, then Base64):
//   printf 'abc\0\0\0\0\0' | openssl enc -des-ecb -K 3745303444354143 -nopad
//       -provider legacy -provider default | base64 -w0          ->  d/CPAI0O7YY=
#include "services/stores/DatCodings.h"

#include "StoreTestSupport.h"

#include <QBuffer>

#include <functional>
#include <vector>

namespace {

// The fixture adds nothing of its own, so every test here runs with whatever set-up StoreTest
// gives, including the folder that GetDataRootPath returns.
class DatCodingsTest : public StoreTest {};

// Runs one writer against an in-memory buffer and returns the bytes it produced. A writer that
// returns false is reported through EXPECT_TRUE, but its partial bytes are still returned, so the
// byte comparison that follows also reports.
QByteArray written(const std::function<bool(QIODevice*)>& write) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(write(&buffer));
    return buffer.data();
}

// One row of the coding table: the writer call, the expected bytes as hex text with spaces between
// fields, and a reader that both reads the field and compares it with the written value. This lets
// each row use its own value type inside one vector.
struct FieldCase {
    const char* name;
    std::function<bool(QIODevice*)> write;
    const char* bytes;
    std::function<bool(QIODevice*)> readsBack;  // reads the field and checks the value
};

// Each row is checked in both directions. The writer's output must equal the expected bytes, and
// reading those bytes back must give the value and use up the whole buffer.
TEST_F(DatCodingsTest, EachCodingHasItsBytesAndReadsBack) {
    // Worked values: -2 as a little-endian 32-bit two's complement is fe ff ff ff, and 0xDEADBEEF
    // comes out as ef be ad de. A bool takes four bytes. A string is a 32-bit byte count followed
    // by UTF-8, so é is counted as 2 bytes, not 1 character. The enciphered rows write the
    // 12-character Base64 text as a counted string, and an empty text writes only a zero count.
    const std::vector<FieldCase> table = {
        {"int32", [](QIODevice* d) { return WriteDatInt32(d, -2); }, "feffffff",
         [](QIODevice* d) { int v = 0; return ReadDatInt32(d, &v) && v == -2; }},
        {"uint32", [](QIODevice* d) { return WriteDatUInt32(d, 0xDEADBEEFu); }, "efbeadde",
         [](QIODevice* d) { unsigned v = 0; return ReadDatUInt32(d, &v) && v == 0xDEADBEEFu; }},
        {"int64", [](QIODevice* d) { return WriteDatInt64(d, Q_INT64_C(0x0102030405060708)); }, "0807060504030201",
         [](QIODevice* d) { qint64 v = 0; return ReadDatInt64(d, &v) && v == Q_INT64_C(0x0102030405060708); }},
        {"bool true", [](QIODevice* d) { return WriteDatBool(d, true); }, "01000000",
         [](QIODevice* d) { bool v = false; return ReadDatBool(d, &v) && v; }},
        {"bool false", [](QIODevice* d) { return WriteDatBool(d, false); }, "00000000",
         [](QIODevice* d) { bool v = true; return ReadDatBool(d, &v) && !v; }},
        {"empty string", [](QIODevice* d) { return WriteDatString(d, QString()); }, "00000000",
         [](QIODevice* d) { QString v = "x"; return ReadDatString(d, &v) && v.isEmpty(); }},
        {"abc", [](QIODevice* d) { return WriteDatString(d, "abc"); }, "03000000 616263",
         [](QIODevice* d) { QString v; return ReadDatString(d, &v) && v == "abc"; }},
        {"UTF-8 bytes counted", [](QIODevice* d) { return WriteDatString(d, QString::fromUtf8("\xC3\xA9")); },
         "02000000 c3a9", [](QIODevice* d) { QString v; return ReadDatString(d, &v) && v == QString::fromUtf8("\xC3\xA9"); }},
        {"enciphered", [](QIODevice* d) { return WriteDatEncryptedString(d, "abc"); },
         "0c000000 642f43504149304f3759593d",  // "d/CPAI0O7YY="
         [](QIODevice* d) { QString v; return ReadDatEncryptedString(d, &v) && v == "abc"; }},
        {"enciphered empty", [](QIODevice* d) { return WriteDatEncryptedString(d, QString()); }, "00000000",
         [](QIODevice* d) { QString v = "x"; return ReadDatEncryptedString(d, &v) && v.isEmpty(); }},
        {"enciphered wide", [](QIODevice* d) { return WriteDatEncryptedWString(d, L"abc"); },
         "0c000000 642f43504149304f3759593d",
         [](QIODevice* d) { std::wstring v; return ReadDatEncryptedWString(d, &v) && v == L"abc"; }},
    };
    for (const FieldCase& c : table) {
        // Attaches the row name to every failure in this iteration, since the EXPECT lines below
        // carry no name of their own.
        SCOPED_TRACE(c.name);
        const QByteArray bytes = written(c.write);
        EXPECT_BYTES(hex(c.bytes), bytes);
        // A fresh read-only buffer over exactly the written bytes, so reading starts at the first
        // byte of the field.
        QBuffer in;
        in.setData(bytes);
        in.open(QIODevice::ReadOnly);
        EXPECT_TRUE(c.readsBack(&in));
        // Fails when the reader consumed fewer bytes than the writer produced, for example a
        // string reader that stopped before the last byte.
        EXPECT_TRUE(in.atEnd());
    }
}

// A stored bool is read as one little-endian 32-bit integer, and only the value 1 counts as true.
// 02000000 and ffffffff are nonzero but read as false. 00000001 is 0x01000000 in little-endian
// order, so it is false too. All four reads succeed.
TEST_F(DatCodingsTest, BoolIsTrueOnlyForOne) {
    for (const auto& c : std::vector<std::pair<const char*, bool>>{
             {"01000000", true}, {"02000000", false}, {"ffffffff", false}, {"00000001", false}}) {
        QBuffer in;
        in.setData(hex(c.first));
        in.open(QIODevice::ReadOnly);
        // Starting from the opposite of the expected value proves that the read wrote its result,
        // rather than leaving a value that happens to match.
        bool value = !c.second;
        EXPECT_TRUE(ReadDatBool(&in, &value)) << c.first;
        EXPECT_EQ(value, c.second) << c.first;
    }
}

// Every reader must fail on input that runs short and must not write a partial value. Each case
// seeds its output with a sentinel (7, true or "keep") and expects it unchanged after the failed
// read.
TEST_F(DatCodingsTest, FailedReadsLeaveTheOutputUntouched) {
    struct ReadCase {
        const char* name;
        const char* bytes;
        std::function<bool(QIODevice*)> readUntouched;  // false read and untouched output
    };
    // Worked cases: the short ones stop one or more bytes before the full width, and the empty
    // uint32 input has no bytes at all. "string shorter than its count" declares 5 bytes but
    // carries 4. "negative count" reads ffffffff as a signed -1 and fails although two bytes
    // follow. The enciphered one declares 12 bytes and has 2.
    const std::vector<ReadCase> table = {
        {"short int32", "010203", [](QIODevice* d) { int v = 7; return !ReadDatInt32(d, &v) && v == 7; }},
        {"short uint32", "", [](QIODevice* d) { unsigned v = 7; return !ReadDatUInt32(d, &v) && v == 7; }},
        {"short int64", "01020304050607", [](QIODevice* d) { qint64 v = 7; return !ReadDatInt64(d, &v) && v == 7; }},
        {"short bool", "01", [](QIODevice* d) { bool v = true; return !ReadDatBool(d, &v) && v; }},
        {"string shorter than its count", "05000000 61626364",
         [](QIODevice* d) { QString v = "keep"; return !ReadDatString(d, &v) && v == "keep"; }},
        {"negative count", "ffffffff 6162",
         [](QIODevice* d) { QString v = "keep"; return !ReadDatString(d, &v) && v == "keep"; }},
        {"enciphered short", "0c000000 642f", [](QIODevice* d) {
             // The wide reader is used here so the enciphered path is also shown to leave a
             // std::wstring output alone.
             std::wstring v = L"keep";
             return !ReadDatEncryptedWString(d, &v) && v == L"keep";
         }},
    };
    for (const ReadCase& c : table) {
        QBuffer in;
        in.setData(hex(c.bytes));
        in.open(QIODevice::ReadOnly);
        // Each case has a single expectation, so its name goes in the streamed message instead of
        // a SCOPED_TRACE.
        EXPECT_TRUE(c.readUntouched(&in)) << c.name;
    }
}

// The readers cap a string's byte count at 20000, while WriteDatString writes any length. 20000
// x's give 20004 bytes that read back, and 20001 give 20005 bytes whose read fails.
TEST_F(DatCodingsTest, StringLimitHoldsAt20000AndFailsAt20001WithoutReadingTheBytes) {
    for (int n : {20000, 20001}) {
        const QString text(n, QChar('x'));
        const QByteArray bytes = written([&](QIODevice* d) { return WriteDatString(d, text); });
        ASSERT_EQ(bytes.size(), 4 + n) << "writers impose no limit";
        QBuffer in;
        in.setData(bytes);
        in.open(QIODevice::ReadOnly);
        QString value;
        const bool ok = ReadDatString(&in, &value);
        EXPECT_EQ(ok, n == 20000) << n;
        // On failure the value is still the empty QString it started as, matching the
        // untouched-output rule of the previous test.
        EXPECT_EQ(value, ok ? text : QString()) << n;
        // Position 4 means the reader stopped right after the count and did not consume the
        // over-long text.
        if (!ok) { EXPECT_EQ(in.pos(), 4) << "the bytes of an over-long text are not read"; }
    }
}

// SaveDatFile writes the version it is given (0 here) as a 32-bit little-endian prefix, then
// whatever the body writes: 0, then 1, then the counted "abc". LoadDatFile checks that prefix
// before handing the device to the body.
TEST_F(DatCodingsTest, SkeletonWritesVersionAndBodyAndLoadsIt) {
    const QString path = GetDataRootPath() + "test.dat";
    ASSERT_TRUE(SaveDatFile(path, 0, [](QIODevice* d) { return WriteDatInt32(d, 1) && WriteDatString(d, "abc"); }));
    EXPECT_BYTES(hex("00000000 01000000 03000000 616263"), readFile(path));

    QString text;
    EXPECT_EQ(LoadDatFile(path, 0,
                          [&](QIODevice* d) {
                              int count = 0;
                              // The body also requires the count to be exactly 1. Returning false
                              // here would turn the load into a failure.
                              return ReadDatCount(d, &count) && count == 1 && ReadDatString(d, &text);
                          }),
              DatLoad::Loaded);
    EXPECT_EQ(text, "abc");
    // A successful load keeps the file. In the next test every failed load deletes it.
    EXPECT_TRUE(exists(path));
}

// LoadDatFile gives Loaded when the version matches and the body returns true, and Missing when
// there is no file. Each damaged row in the table gives Failed, after which the file is gone. The
// body models a typical store: a count, then that many counted strings, stopping at the first
// failed read.
TEST_F(DatCodingsTest, FailedLoadsDeleteTheFileAndMissingFilesAreLeftAlone) {
    const QString path = GetDataRootPath() + "test.dat";
    const auto body = [](QIODevice* d) {
        int count = 0;
        QString text;
        if (!ReadDatCount(d, &count)) return false;
        for (int i = 0; i < count; ++i)
            if (!ReadDatString(d, &text)) return false;
        return true;
    };
    struct Case {
        const char* name;
        const char* bytes;
        DatLoad result;
    };
    // Worked rows: "complete" is version 0, count 1, then the one-byte string "a". "version 1"
    // fails because the version must equal the 0 passed to LoadDatFile. "ends inside a record"
    // declares two strings, but the second has count 2 with one byte. "string over the limit"
    // gives a length of 0x4e21 = 20001, one over the reader's cap.
    const std::vector<Case> table = {
        {"complete", "00000000 01000000 01000000 61", DatLoad::Loaded},
        {"empty file", "", DatLoad::Failed},
        {"short version", "000000", DatLoad::Failed},
        {"version 1", "01000000 00000000", DatLoad::Failed},
        {"missing count", "00000000", DatLoad::Failed},
        {"negative count", "00000000 ffffffff", DatLoad::Failed},
        {"ends inside a record", "00000000 02000000 01000000 61 02000000 62", DatLoad::Failed},
        {"count larger than the records", "00000000 03000000 01000000 61", DatLoad::Failed},
        {"string over the limit", "00000000 01000000 214e0000", DatLoad::Failed},
    };
    for (const Case& c : table) {
        // The file is rewritten on every row because the previous row's failed load may have
        // deleted it.
        writeFile(path, hex(c.bytes));
        EXPECT_EQ(LoadDatFile(path, 0, body), c.result) << c.name;
        EXPECT_EQ(exists(path), c.result == DatLoad::Loaded) << c.name;
    }
    // The last row's failed load deleted the file, so this call reports Missing.
    EXPECT_EQ(LoadDatFile(path, 0, body), DatLoad::Missing);
}

TEST_F(DatCodingsTest, AFailedWriteKeepsTheOldFileAndAnUnopenableOneIsLeftAlone) {
    const QString path = GetDataRootPath() + "test.dat";
    writeFile(path, "old");
    // The body writes a field and then fails, so some bytes were produced but must not reach the
    // target, which still reads "old".
    EXPECT_FALSE(SaveDatFile(path, 0, [](QIODevice* d) { return WriteDatInt32(d, 1) && false; }));
    EXPECT_EQ(readFile(path), QByteArray("old"));
    // Looks for hidden names beginning with .test.dat, so any leftover working file named after
    // the target would be caught.
    EXPECT_TRUE(QDir(GetDataRootPath()).entryList({".test.dat*"}, QDir::Files | QDir::Hidden).isEmpty())
        << "no temporary file is left behind";

    // A link where the file goes is replaced by the new file; what it pointed to stays as it was.
    const QString full = GetDataRootPath() + "full.dat";
    // On Linux every write to /dev/full fails. If SaveDatFile wrote through the link, the save
    // would fail. It succeeds and the path becomes a regular file, so the link itself was
    // replaced.
    ASSERT_TRUE(QFile::link("/dev/full", full));
    EXPECT_TRUE(SaveDatFile(full, 0, [](QIODevice* d) { return WriteDatString(d, "abc"); }));
    EXPECT_FALSE(QFileInfo(full).isSymLink());
    EXPECT_BYTES(hex("00000000 03000000 616263"), readFile(full));
    EXPECT_TRUE(exists("/dev/full"));

    // A folder where the file should be cannot be replaced: nothing is removed.
    const QString folder = GetDataRootPath() + "folder.dat";
    // A non-empty folder cannot be replaced by a file. Both the default and the Secret access mode
    // must fail without removing anything inside it.
    ASSERT_TRUE(QDir().mkpath(folder + "/inner"));
    EXPECT_FALSE(SaveDatFile(folder, 0, [](QIODevice*) { return true; }));
    EXPECT_FALSE(SaveDatFile(folder, 0, [](QIODevice*) { return true; }, DatFileAccess::Secret));
    EXPECT_TRUE(exists(folder + "/inner"));
}

// With DatFileAccess::Secret, the saved file ends up at mode 0600 and its folder at 0700, although
// both started readable by others (0644 and 0755). The body's enciphered "abc" follows the version
// as a counted string.
TEST_F(DatCodingsTest, SecretFilesAreOwnerOnlyInOwnerOnlyFolders) {
    const QString folder = GetDataRootPath() + "secret/";
    ASSERT_TRUE(QDir().mkpath(folder));
    ::chmod(QFile::encodeName(folder).constData(), 0755);
    const QString path = folder + "s.dat";
    writeFile(path, "old");
    ::chmod(QFile::encodeName(path).constData(), 0644);

    ASSERT_TRUE(SaveDatFile(path, 0, [](QIODevice* d) { return WriteDatEncryptedString(d, "abc"); },
                            DatFileAccess::Secret));
    EXPECT_EQ(mode(path), 0600u);
    EXPECT_EQ(mode(folder), 0700u);
    EXPECT_BYTES(hex("00000000 0c000000 642f43504149304f3759593d"), readFile(path));

    // A link planted where the secret file goes is not followed: it is replaced by an
    // owner-only file.
    const QString target = GetDataRootPath() + "elsewhere";
    writeFile(target, "keep");
    ::chmod(QFile::encodeName(target).constData(), 0644);
    // The old file is removed first because QFile::link does not overwrite an existing file.
    QFile::remove(path);
    ASSERT_TRUE(QFile::link(target, path));
    // Secret mode does not follow a symlink at the target path. The link is replaced by an
    // owner-only regular file, and the file it pointed to keeps its content and its 0644 mode.
    EXPECT_TRUE(SaveDatFile(path, 0, [](QIODevice*) { return true; }, DatFileAccess::Secret));
    EXPECT_FALSE(QFileInfo(path).isSymLink());
    EXPECT_EQ(mode(path), 0600u);
    EXPECT_EQ(readFile(target), QByteArray("keep"));
    EXPECT_EQ(mode(target), 0644u);
}

// RemoveFileInFolder removes a path only when it names an entry directly inside the given folder.
// Each row that returns false is a case that must be refused: a .. path that climbs out, a file
// elsewhere, a file in a subfolder, the subfolder, the folder's parent, the folder itself, or an
// empty path. A symlink directly in the folder is removed as a link.
TEST_F(DatCodingsTest, RemoveFileInFolderStaysInsideItsFolder) {
    const QString folder = GetDataRootPath() + "imgs/";
    ASSERT_TRUE(QDir().mkpath(folder + "sub"));
    const QString outside = GetDataRootPath() + "outside.png";
    writeFile(outside, "x");
    writeFile(folder + "sub/deeper.png", "x");
    ASSERT_TRUE(QFile::link(outside, folder + "link.png"));

    struct Case {
        QString path;
        bool removed;
    };
    const std::vector<Case> table = {
        {folder + "../outside.png", false},
        {outside, false},
        {folder + "sub/deeper.png", false},
        {folder + "sub/../../outside.png", false},
        {folder + "sub", false},
        {folder + "..", false},
        {folder, false},
        {QString(), false},
        {folder + "link.png", true},  // the link goes, its target stays
    };
    for (const Case& c : table) EXPECT_EQ(RemoveFileInFolder(c.path, folder), c.removed) << c.path.toStdString();
    EXPECT_TRUE(exists(outside));
    EXPECT_TRUE(exists(folder + "sub/deeper.png"));

    writeFile(folder + "own.png", "x");
    // sub/../own.png resolves to a file directly in the folder, so it is removed. The check goes
    // by where the path resolves, not by whether its text contains "..".
    EXPECT_TRUE(RemoveFileInFolder(folder + "sub/../own.png", folder));
    EXPECT_FALSE(exists(folder + "own.png"));
}

}  // namespace
