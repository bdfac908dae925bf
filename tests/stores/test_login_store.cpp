// The saved login: file bytes of the three layouts, owner-only file, damaged files, and a
// login saved by one run of the program read by the next (a child process writes, this one reads).
#include "services/stores/LoginDatStore.h"

#include "StoreTestSupport.h"

#include <QProcess>
#include <QProcessEnvironment>

#include <cstdlib>

namespace {

// A user with every field set, including non-ASCII text and a userid wider than 32 bits, so a
// field stored with the wrong width or encoding would not read back equal.
STRU_VQ_USER_INFO user() {
    STRU_VQ_USER_INFO u;
    u.flag = true;
    u.email = L"ann@example.com";
    u.account = L"ann";
    u.mobile = L"+4912345";
    u.name = L"Ann \u00e9";
    u.img = L"https://img.example/ann.png";
    u.userid = 1234567890123;
    u.token = L"tok-\u4e2d";
    u.token_secret = L"secret-abc";
    return u;
}

STRU_BR_OAUTH_TOKEN brToken() {
    STRU_BR_OAUTH_TOKEN t;
    t.access_token = L"br-access";
    t.token_type = L"mac";
    t.mac_algorithm = L"hmac-sha-1";
    t.mac_key = L"br-mac-key";
    t.expires_in = L"3600";
    t.scope = L"all";
    return t;
}

STRU_BR_USER_PROFILE brProfile() {
    STRU_BR_USER_PROFILE p;
    p.tovrelNick = L"annie";
    // Negative so that reading it back also checks that the 64-bit field keeps its sign.
    p.userId = -77;
    p.tovrelIcon = L"i";
    p.tovrelIcon_orig = L"io";
    p.tovrelIcon_75 = L"i75";
    p.tovrelIcon_90 = L"i90";
    p.tovrelIcon_120 = L"i120";
    p.tovrelIcon_320 = L"i320";
    return p;
}

STRU_FACEBOOK_OAUTH_TOKEN fbToken() {
    STRU_FACEBOOK_OAUTH_TOKEN t;
    t.access_token = L"fb-access";
    t.expires_in = L"5184000";
    return t;
}

STRU_FACEBOOK_USER_INFO fbProfile() {
    STRU_FACEBOOK_USER_INFO p;
    p.id = L"10001";
    p.name = L"Ann Fb";
    p.email = L"ann@fb.example";
    p.pictureUrl = L"https://graph.example/10001/picture?type=large";
    return p;
}

// Compares field by field so that a failure names the field that differs.
void expectUser(const STRU_VQ_USER_INFO& a, const STRU_VQ_USER_INFO& b) {
    EXPECT_EQ(a.flag, b.flag);
    EXPECT_EQ(a.email, b.email);
    EXPECT_EQ(a.account, b.account);
    EXPECT_EQ(a.mobile, b.mobile);
    EXPECT_EQ(a.name, b.name);
    EXPECT_EQ(a.img, b.img);
    EXPECT_EQ(a.userid, b.userid);
    EXPECT_EQ(a.token, b.token);
    EXPECT_EQ(a.token_secret, b.token_secret);
}

// Writes the layout named by kind. Any other kind writes nothing. Each save replaces the whole
// login file, as the layout-bytes test shows.
void save(const QString& kind) {
    if (kind == "vq") SaveLoginDatVQ(user());
    if (kind == "br") SaveLoginDatBR(brToken(), brProfile(), user());
    if (kind == "facebook") SaveLoginDatFaceBook(fbToken(), fbProfile(), user());
}

// Loads with the reader of kind and checks every field against what save(kind) wrote.
bool loadsBack(const QString& kind) {
    STRU_VQ_USER_INFO u;
    if (kind == "vq") {
        if (!LoadLoginDatVQ(&u)) return false;
    } else if (kind == "br") {
        STRU_BR_OAUTH_TOKEN t;
        STRU_BR_USER_PROFILE p;
        if (!LoadLoginDatBR(&t, &p, &u)) return false;
        const STRU_BR_OAUTH_TOKEN et = brToken();
        const STRU_BR_USER_PROFILE ep = brProfile();
        // The six token fields are joined in order, so one expectation covers all of them.
        EXPECT_EQ(t.access_token + t.token_type + t.mac_algorithm + t.mac_key + t.expires_in + t.scope,
                  et.access_token + et.token_type + et.mac_algorithm + et.mac_key + et.expires_in + et.scope);
        EXPECT_EQ(p.tovrelNick, ep.tovrelNick);
        EXPECT_EQ(p.userId, ep.userId);
        // The separators keep the short icon values apart, so a value read into a neighbouring
        // field changes the joined text.
        EXPECT_EQ(p.tovrelIcon + L"|" + p.tovrelIcon_orig + L"|" + p.tovrelIcon_75 + L"|" + p.tovrelIcon_90 + L"|" +
                      p.tovrelIcon_120 + L"|" + p.tovrelIcon_320,
                  L"i|io|i75|i90|i120|i320");
    } else {
        STRU_FACEBOOK_OAUTH_TOKEN t;
        STRU_FACEBOOK_USER_INFO p;
        if (!LoadLoginDatFaceBook(&t, &p, &u)) return false;
        EXPECT_EQ(t.access_token, fbToken().access_token);
        EXPECT_EQ(t.expires_in, fbToken().expires_in);
        EXPECT_EQ(p.id + L"|" + p.name + L"|" + p.email + L"|" + p.pictureUrl,
                  fbProfile().id + L"|" + fbProfile().name + L"|" + fbProfile().email + L"|" + fbProfile().pictureUrl);
    }
    expectUser(u, user());
    return true;
}

class LoginStoreTest : public StoreTest {};

// Run by SavedLoginSurvivesARestartForEachKind in a child process; skipped otherwise.
TEST(LoginStoreChild, SaveForTheNextRun) {
    // The kind comes from the environment. In an ordinary run it is unset and the test skips.
    const QByteArray kind = qgetenv("OMD_TEST_LOGIN_KIND");
    if (kind.isEmpty()) { GTEST_SKIP() << "only as the child of the restart test"; }
    // Runs before the save, so the child enciphers with settings this process has just loaded. The
    // parent must then read them correctly in its own process.
    ReloadCryptoKeySettings();
    save(QString::fromLatin1(kind));
    ASSERT_TRUE(QFileInfo::exists(GetLoginDatPath()));
}

// For each kind, a child process runs only the child test with the kind in its environment. The
// file is therefore written by one process and read by another, which exposes anything that lives
// only in memory.
TEST_F(LoginStoreTest, SavedLoginSurvivesARestartForEachKind) {
    for (const QString kind : {"vq", "br", "facebook"}) {
        QFile::remove(GetLoginDatPath());
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("OMD_TEST_LOGIN_KIND", kind);
        child.setProcessEnvironment(env);
        // On Linux /proc/self/exe is this test binary, and the filter limits the child to the
        // saving test.
        child.start("/proc/self/exe", {"--gtest_filter=LoginStoreChild.SaveForTheNextRun"});
        ASSERT_TRUE(child.waitForFinished(60000)) << kind.toStdString();
        // Exit code 0 means the child's assertions passed. Its output is printed on failure.
        ASSERT_EQ(child.exitCode(), 0) << child.readAll().toStdString();
        ASSERT_TRUE(exists(GetLoginDatPath())) << kind.toStdString();
        EXPECT_TRUE(loadsBack(kind)) << kind.toStdString();
        // A successful load leaves the file in place.
        EXPECT_TRUE(exists(GetLoginDatPath())) << kind.toStdString();
    }
}

TEST_F(LoginStoreTest, OwnAccountLayoutBytes) {
    // An empty user saves 44 bytes. These are the version, the four-byte flag, and zero counts for
    // email, account, mobile, name and img. Then come the eight-byte userid and zero counts for
    // token and token_secret.
    SaveLoginDatVQ(STRU_VQ_USER_INFO());
    EXPECT_BYTES(hex("00000000 00000000 00000000 00000000 00000000 00000000 00000000 0000000000000000"
                     "00000000 00000000"),
                 readFile(GetLoginDatPath()));
    EXPECT_EQ(readFile(GetLoginDatPath()).size(), 44);

    STRU_VQ_USER_INFO u;
    u.flag = true;
    u.account = L"abc";
    u.userid = 0x0102030405060708;
    u.token = L"1234";
    SaveLoginDatVQ(u);
    // Text fields are stored enciphered. Account "abc" appears as the same Base64 text as in the
    // codings test, and token "1234" as its own Base64 text. Empty fields stay a bare zero count.
    const QByteArray abc = datString("d/CPAI0O7YY="), pin = datString("fPPsIvSmAvk="), none = le32(0);
    EXPECT_BYTES(le32(0) + le32(1) + none + abc + none + none + none + le64(0x0102030405060708) + pin + none,
                 readFile(GetLoginDatPath()));
}

TEST_F(LoginStoreTest, PartnerAndFacebookLayoutBytes) {
    const QByteArray abc = datString("d/CPAI0O7YY="), none = le32(0);
    // The bytes of an empty user without the version. Both partner layouts end with them.
    const QByteArray emptyUser = none + none + none + none + none + none + le64(0) + none + none;
    STRU_BR_OAUTH_TOKEN t;
    t.mac_key = L"abc";
    STRU_BR_USER_PROFILE p;
    p.userId = 5;
    p.tovrelIcon_320 = L"abc";
    SaveLoginDatBR(t, p, STRU_VQ_USER_INFO());
    // Partner layout: the version, then six token strings with mac_key fourth, then the nick. The
    // eight-byte userId follows, then six icon strings with tovrelIcon_320 last, then the user.
    EXPECT_BYTES(le32(0) + none + none + none + abc + none + none + none + le64(5) + none + none + none + none + none +
                     abc + emptyUser,
                 readFile(GetLoginDatPath()));

    STRU_FACEBOOK_USER_INFO f;
    f.email = L"abc";
    SaveLoginDatFaceBook(STRU_FACEBOOK_OAUTH_TOKEN(), f, STRU_VQ_USER_INFO());
    // Facebook layout: the version, access_token, expires_in, then id, name, email and pictureUrl,
    // then the user.
    EXPECT_BYTES(le32(0) + none + none + none + none + abc + none + emptyUser, readFile(GetLoginDatPath()))
        << "the second save leaves only its own layout";
}

// A partner login is saved owner-only. The file is 0600 and the folder is tightened from 0755 to
// 0700, and none of the listed token or personal values appear as plain text in the file.
TEST_F(LoginStoreTest, OwnerOnlyFileWithoutClearText) {
    const QString folder = GetDataRootPath() + "login/";
    QDir().mkpath(folder);
    ::chmod(QFile::encodeName(folder).constData(), 0755);
    SaveLoginDatBR(brToken(), brProfile(), user());
    EXPECT_EQ(mode(GetLoginDatPath()), 0600u);
    EXPECT_EQ(mode(folder), 0700u);
    const QByteArray file = readFile(GetLoginDatPath());
    for (const char* clear : {"br-access", "br-mac-key", "secret-abc", "ann@example", "annie"})
        EXPECT_FALSE(file.contains(clear)) << clear;
}

TEST_F(LoginStoreTest, AWrongLayoutOrDamagedFileIsDeleted) {
    SaveLoginDatVQ(STRU_VQ_USER_INFO());
    STRU_BR_OAUTH_TOKEN t;
    STRU_BR_USER_PROFILE p;
    STRU_VQ_USER_INFO u;
    // Reading with the wrong layout's loader fails and deletes the file. The next load then
    // reports no file.
    EXPECT_FALSE(LoadLoginDatBR(&t, &p, &u)) << "44 bytes run short for the partner layout";
    EXPECT_FALSE(exists(GetLoginDatPath()));
    EXPECT_FALSE(LoadLoginDatVQ(&u)) << "missing";

    for (const QString kind : {"vq", "br", "facebook"}) {
        save(kind);
        const QByteArray good = readFile(GetLoginDatPath());
        // Three damages per layout: one byte cut from the end, only three bytes so even the
        // version is short, and a version of 1 in place of 0.
        for (const QByteArray& bad : {good.left(good.size() - 1), good.left(3), hex("01000000") + good.mid(4)}) {
            writeFile(GetLoginDatPath(), bad);
            EXPECT_FALSE(loadsBack(kind)) << kind.toStdString();
            EXPECT_FALSE(exists(GetLoginDatPath())) << kind.toStdString();
        }
        // A text over the length limit anywhere fails the load.
        writeFile(GetLoginDatPath(), le32(0) + le32(1) + le32(20001) + QByteArray(20001, 'A'));
        // The file is version 0, flag 1, then a first string whose count is 20001. It is read with
        // the own-account loader in every round, whichever kind was saved.
        EXPECT_FALSE(loadsBack("vq"));
        EXPECT_FALSE(exists(GetLoginDatPath()));
    }
}

}  // namespace
