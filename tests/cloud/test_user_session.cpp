// The session: login type with the remembered login and the photo, the device maps,
// and the default product names.
#include "app/crypto/CryptoHelpers.h"
#include "app/paths/DataPaths.h"
#include "services/session/VQUserInfoMgr.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>
#include <QImage>
#include <QPixmap>

namespace {

// A session host double that records each call the manager makes: the photos shown, the photo URLs
// requested, the save calls in "kind:value" form, and how many times the user was told a login was
// not saved. Its flags decide what the manager sees for the login page, remember-me and saving.
class FakeHost : public IVQSessionHost {
public:
    bool loginPage = true;
    bool remember = true;
    QString accountName = "demo@example.com";
    std::vector<QPixmap> photos;
    QStringList photoRequests;
    QStringList saved;  // "vq:<userid>", "br:<token>", "facebook:<token>"
    // Each Save method returns this flag, so setting it false makes every kind of save fail and
    // drives the not-saved path.
    bool saveWorks = true;
    int toldNotSaved = 0;

    void SetUserPhoto(const QPixmap& photo) override { photos.push_back(photo); }
    bool HasLoginPage() override { return loginPage; }
    bool IsRememberMeChecked() override { return remember; }
    QString GetAccountName() override { return accountName; }
    void SendGetUserPhotoRequest(const QString& url) override { photoRequests << url; }
    // The user id is recorded before the result is returned, so a failing save still appears in
    // saved.
    bool SaveLoginDatVQ(const STRU_VQ_USER_INFO& user) override {
        saved << "vq:" + QString::number(user.userid);
        return saveWorks;
    }
    bool SaveLoginDatBR(const STRU_BR_OAUTH_TOKEN& token, const STRU_BR_USER_PROFILE&,
                        const STRU_VQ_USER_INFO&) override {
        saved << "br:" + QString::fromStdWString(token.access_token);
        return saveWorks;
    }
    bool SaveLoginDatFaceBook(const STRU_FACEBOOK_OAUTH_TOKEN& token, const STRU_FACEBOOK_USER_INFO&,
                              const STRU_VQ_USER_INFO&) override {
        saved << "facebook:" + QString::fromStdWString(token.access_token);
        return saveWorks;
    }
    void TellLoginNotSaved() override { ++toldNotSaved; }
};

// Returns the text exactly as stored. For LastLoginName that is the enciphered form, so name
// checks use ReadSetIniEncrypted instead.
QString Setting(const char* key) {
    QString value;
    ReadSetIni(QString::fromLatin1(key), value);
    return value;
}

class UserSessionTest : public ::testing::Test {
protected:
    // The manager is a shared instance that outlives each test, so its login type, devices and
    // credentials are reset here. The host is detached before the sign-out and attached only at
    // the end, so the reset cannot record anything into host_. The three keys are set to "before"
    // so a test can tell whether a key was written.
    void SetUp() override {
        mgr_ = CVQUserInfoMgr::GetInstance();
        mgr_->SetSessionHost(nullptr);
        mgr_->SetLoginType(0);
        mgr_->ClearDevices();
        for (const char* key : {"LastLoginType", "LastLoginTime", "LastLoginName"}) WriteSetIni(key, "before");
        STRU_VQ_USER_INFO user;
        user.userid = 1234;
        user.token = L"token";
        user.token_secret = L"secret";
        mgr_->SetVQUserInfo(user);
        STRU_BR_OAUTH_TOKEN br;
        br.access_token = L"brToken";
        mgr_->SetBROAuthToken(br);
        STRU_FACEBOOK_OAUTH_TOKEN fb;
        fb.access_token = L"fbToken";
        mgr_->SetFaceBookOAuthToken(fb);
        mgr_->SetSessionHost(&host_);
    }
    // host_ dies with the fixture while the manager lives on, so the pointer is dropped here.
    void TearDown() override { mgr_->SetSessionHost(nullptr); }

    CVQUserInfoMgr* mgr_ = nullptr;
    FakeHost host_;
};

TEST_F(UserSessionTest, RecordsStartEmpty) {
    STRU_VQ_USER_INFO user;
    EXPECT_FALSE(user.flag);
    EXPECT_EQ(user.userid, 0);
    EXPECT_TRUE(user.token.empty() && user.token_secret.empty() && user.img.empty());
    STRU_BR_USER_PROFILE profile;
    EXPECT_EQ(profile.userId, 0);
    EXPECT_TRUE(profile.tovrelIcon_320.empty());
}

// Traced from SetUp: type 1 writes "vq", a millisecond time taken between the two clock reads, and
// the enciphered account name. It makes one VQ save of user 1234 and shows one photo. A second
// call with the same type is a no-op.
TEST_F(UserSessionTest, SignInWithRememberMeSavesTheLogin) {
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    mgr_->SetLoginType(1);
    EXPECT_EQ(mgr_->GetLoginType(), 1);
    EXPECT_EQ(Setting("LastLoginType"), "vq");
    const qint64 when = Setting("LastLoginTime").toLongLong();
    EXPECT_GE(when, before);
    EXPECT_LE(when, QDateTime::currentMSecsSinceEpoch());
    QString name;
    ASSERT_TRUE(ReadSetIniEncrypted("LastLoginName", name));
    EXPECT_EQ(name, "demo@example.com");
    EXPECT_NE(Setting("LastLoginName"), "demo@example.com");  // kept enciphered
    EXPECT_EQ(host_.saved, QStringList{"vq:1234"});
    EXPECT_EQ(host_.photos.size(), 1u);

    // The same type again changes nothing.
    WriteSetIni("LastLoginType", "untouched");
    mgr_->SetLoginType(1);
    EXPECT_EQ(Setting("LastLoginType"), "untouched");
    EXPECT_EQ(host_.saved.size(), 1);
    EXPECT_EQ(host_.photos.size(), 1u);
}

// Each type is set back to 0 first because setting the type already in effect does nothing. For
// types 1, 2 and 3, a failed save tells the host exactly once and leaves both type and time empty.
// A later sign-in whose save succeeds tells nothing and writes "vq".
TEST_F(UserSessionTest, ALoginThatCannotBeSavedIsToldAndNotRestoredNextTime) {
    for (int type : {1, 2, 3}) {
        SCOPED_TRACE(type);
        mgr_->SetLoginType(0);
        host_.saveWorks = false;
        host_.toldNotSaved = 0;
        WriteSetIni("LastLoginType", "before");
        mgr_->SetLoginType(type);
        EXPECT_EQ(host_.toldNotSaved, 1);
        EXPECT_EQ(Setting("LastLoginType"), "");  // the next start shows the login page
        EXPECT_EQ(Setting("LastLoginTime"), "");
    }
    host_.saveWorks = true;
    host_.toldNotSaved = 0;
    mgr_->SetLoginType(0);
    mgr_->SetLoginType(1);
    EXPECT_EQ(host_.toldNotSaved, 0);
    EXPECT_EQ(Setting("LastLoginType"), "vq");
}

// The generation is unchanged when the record is identical or only its name differs. Changing the
// token moves it from start to start + 1. Signing in keeps that value, and signing out moves it to
// start + 2.
TEST_F(UserSessionTest, ANewUserRecordOrASignOutStartsANewSession) {
    const quint64 start = mgr_->GetSessionGeneration();
    mgr_->SetVQUserInfo(mgr_->GetVQUserInfo());  // the same credentials: same session
    STRU_VQ_USER_INFO renamed = mgr_->GetVQUserInfo();
    renamed.name = L"New name";
    mgr_->SetVQUserInfo(renamed);
    EXPECT_EQ(mgr_->GetSessionGeneration(), start);
    STRU_VQ_USER_INFO fresh = renamed;
    fresh.token = L"another";
    mgr_->SetVQUserInfo(fresh);
    EXPECT_EQ(mgr_->GetSessionGeneration(), start + 1);
    mgr_->SetLoginType(1);
    EXPECT_EQ(mgr_->GetSessionGeneration(), start + 1);  // signing in keeps the session of the record
    mgr_->SetLoginType(0);
    EXPECT_EQ(mgr_->GetSessionGeneration(), start + 2);
}

// With remember-me off, type and time keep "before" and nothing is saved, yet the account name is
// still written.
TEST_F(UserSessionTest, WithoutRememberMeOnlyTheNameIsWritten) {
    host_.remember = false;
    mgr_->SetLoginType(1);
    EXPECT_EQ(Setting("LastLoginType"), "before");
    EXPECT_EQ(Setting("LastLoginTime"), "before");
    QString name;
    ReadSetIniEncrypted("LastLoginName", name);
    EXPECT_EQ(name, "demo@example.com");
    EXPECT_TRUE(host_.saved.isEmpty());
}

// Per row: types 2 and 3 with remember-me write "br" or "facebook" and save their own token.
// Without remember-me nothing is stored or saved. Without a login page even type 1 writes nothing.
TEST_F(UserSessionTest, EachLoginKindSavesItsOwnLayout) {
    struct Case {
        int type;
        bool remember, loginPage;
        const char* storedType;
        const char* saved;
    } cases[] = {{2, true, true, "br", "br:brToken"},
                 {3, true, true, "facebook", "facebook:fbToken"},
                 {2, false, true, "before", nullptr},
                 {3, false, true, "before", nullptr},
                 {1, true, false, "before", nullptr}};  // no login page: nothing at all
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // The host is detached for the sign-out so its photo and save records start clean. The
        // keys are rewritten because the sign-out clears the type.
        mgr_->SetSessionHost(nullptr);
        mgr_->SetLoginType(0);
        WriteSetIni("LastLoginType", "before");
        WriteSetIni("LastLoginName", "before");
        host_.saved.clear();
        host_.remember = c.remember;
        host_.loginPage = c.loginPage;
        mgr_->SetSessionHost(&host_);
        mgr_->SetLoginType(c.type);
        EXPECT_EQ(Setting("LastLoginType"), c.storedType);
        EXPECT_EQ(Setting("LastLoginName"), "before");  // only an own-account sign-in writes the name
        EXPECT_EQ(host_.saved, c.saved ? QStringList{c.saved} : QStringList{});
    }
}

// The photo count is 2: one for the sign-in, then the default photo for the sign-out. The sign-out
// adds no save.
TEST_F(UserSessionTest, SignOutClearsTypeAndTimeAndShowsTheDefaultPhoto) {
    mgr_->SetLoginType(1);
    mgr_->SetLoginType(0);
    EXPECT_EQ(Setting("LastLoginType"), "");
    EXPECT_EQ(Setting("LastLoginTime"), "");
    QString name;
    ReadSetIniEncrypted("LastLoginName", name);
    EXPECT_EQ(name, "demo@example.com");  // the name stays
    EXPECT_EQ(host_.photos.size(), 2u);
    EXPECT_EQ(host_.saved.size(), 1);
}

// The cached file sits at the photo directory plus "1234.png". The 80 by 80 image comes back as 52
// by 52, and its centre (26, 26) is still red. The image URL is requested as well.
TEST_F(UserSessionTest, TheCachedPhotoIsShownRoundAndTheCurrentOneRequested) {
    STRU_VQ_USER_INFO user = mgr_->GetVQUserInfo();
    user.img = L"https://img.test/u/1234.png";
    mgr_->SetVQUserInfo(user);
    QImage red(80, 80, QImage::Format_ARGB32);
    red.fill(Qt::red);
    const QString path = GetUserPhotoDirPath("vq") + "1234.png";
    ASSERT_TRUE(red.save(path));
    mgr_->SetLoginType(1);
    ASSERT_EQ(host_.photos.size(), 1u);
    const QImage shown = host_.photos[0].toImage();
    EXPECT_EQ(shown.size(), QSize(52, 52));
    EXPECT_EQ(QColor(shown.pixel(26, 26)), QColor(Qt::red));
    EXPECT_EQ(host_.photoRequests, QStringList{"https://img.test/u/1234.png"});
    QFile::remove(path);

    // A broken cached file falls back to the default photo.
    QFile broken(path);
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not a picture");
    broken.close();
    mgr_->SetLoginType(0);
    // The sign-out comes first because the same type twice is a no-op and would not load the photo
    // again.
    mgr_->SetLoginType(1);
    EXPECT_NE(QColor(host_.photos.back().toImage().pixel(26, 26)), QColor(Qt::red));
    QFile::remove(path);
}

// The defaults give kind 0, model "1", category 0 and access right 0. In the tests below, kind 0
// counts as own and kind 1 as partner.
STRU_DEVICE_INFO Camera(const char* uid, const char* name, int kind = 0, const char* model = "1", int category = 0,
                        int accessRight = 0) {
    STRU_DEVICE_INFO d;
    d.uid = uid;
    d.name = QString::fromUtf8(name);
    d.kind = kind;
    d.model = model;
    d.category = category;
    d.accessRight = accessRight;
    return d;
}

// Keys each device by uid. With a repeated uid in one list, insert keeps the first entry.
DeviceInfoMap MapOf(std::initializer_list<STRU_DEVICE_INFO> devices) {
    DeviceInfoMap map;
    for (const STRU_DEVICE_INFO& d : devices) map.insert({d.uid, d});
    return map;
}

// Added lists stay pending until the commit. The commit replaces the whole visible map, so OLD
// disappears. For uid B the second list's copy is dropped and the first one stays. That leaves A
// and B of kind 0 and C of kind 1, counted as 2 own and 1 partner.
TEST_F(UserSessionTest, ListsBecomeVisibleAtTheCommitAndTheFirstListWins) {
    mgr_->AddPendingDevices(MapOf({Camera("OLD", "old")}));
    mgr_->CommitPendingDevices();

    mgr_->ClearPendingDevices();
    mgr_->AddPendingDevices(MapOf({Camera("A", "Front door"), Camera("B", "Garden", 0, "12")}));
    EXPECT_TRUE(mgr_->IsDeviceExist("OLD"));  // not yet committed
    EXPECT_FALSE(mgr_->IsDeviceExist("A"));
    mgr_->AddPendingDevices(MapOf({Camera("B", "Partner copy", 1, "nimbo.camera.v1"), Camera("C", "Porch", 1)}));
    mgr_->CommitPendingDevices();

    EXPECT_FALSE(mgr_->IsDeviceExist("OLD"));
    ASSERT_EQ(mgr_->GetDeviceMap()->size(), 3u);
    STRU_DEVICE_INFO b;
    ASSERT_TRUE(mgr_->GetDeviceInfo("B", &b));
    EXPECT_EQ(b.name, "Garden");  // the own-cloud entry, added first, stays
    int own = -1, partner = -1;
    mgr_->CountDevicesByKind(&own, &partner);
    EXPECT_EQ(own, 2);
    EXPECT_EQ(partner, 1);

    // Commit emptied the pending list: another commit leaves nothing.
    mgr_->CommitPendingDevices();
    EXPECT_TRUE(mgr_->GetDeviceMap()->empty());
}

TEST_F(UserSessionTest, DeviceQueries) {
    mgr_->AddPendingDevices(MapOf({Camera("A", "front DOOR"), Camera("B", "Garden", 0, "12", 1, 1),
                                   Camera("C", "Porch", 1), Camera("D", "Shop", 0, "18", 1, 2)}));
    mgr_->CommitPendingDevices();

    DeviceInfoMap found;
    // The filter "DOOR" finds only A, "front DOOR". An empty filter returns all four devices.
    mgr_->GetDevicesByName("DOOR", &found);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found.begin()->first, "A");
    mgr_->GetDevicesByName("Door", &found);  // lower-case letters in the name match a capital filter too
    EXPECT_EQ(found.size(), 1u);
    found.clear();
    mgr_->GetDevicesByName("", &found);
    EXPECT_EQ(found.size(), 4u);

    // On a miss, GetDeviceInfo returns false and leaves out unchanged. Setting a pin code on the
    // unknown uid Z creates no entry.
    STRU_DEVICE_INFO out = Camera("untouched", "x");
    EXPECT_FALSE(mgr_->GetDeviceInfo("Z", &out));
    EXPECT_EQ(out.uid, "untouched");
    EXPECT_TRUE(mgr_->IsDeviceHasPincode("Z"));  // unknown: treated as protected
    EXPECT_FALSE(mgr_->IsDeviceHasPincode("A"));
    mgr_->SetDeviceHasPincode("A", true);
    mgr_->SetDeviceHasPincode("Z", true);
    EXPECT_TRUE(mgr_->IsDeviceHasPincode("A"));
    EXPECT_FALSE(mgr_->IsDeviceExist("Z"));
    mgr_->SetDeviceP2PDid("A", "DID-A");
    mgr_->GetDeviceInfo("A", &out);
    EXPECT_EQ(out.infoDid, "DID-A");
    (*mgr_->GetDeviceMap())["A"].name = "Renamed";  // callers change records in place
    EXPECT_TRUE(mgr_->FindDeviceByUid("A", &out));
    EXPECT_EQ(out.name, "Renamed");
    EXPECT_FALSE(mgr_->FindDeviceByUid("Z", &out));

    // Of the own devices, A (category 0) and D (category 1, right 2) are listed, while B (category
    // 1, right 1) is not. The partner device C lands in the second list.
    QStringList ownAlerts, partnerAlerts;
    mgr_->GetAlertDeviceUids(&ownAlerts, &partnerAlerts);
    EXPECT_EQ(ownAlerts, (QStringList{"A", "D"}));  // B is shared without the alert right
    EXPECT_EQ(partnerAlerts, QStringList{"C"});
    EXPECT_TRUE(mgr_->HasModel12Or18Device());  // D: model 18 with the right

    DeviceInfoMap copy;
    mgr_->CopyDeviceMap(&copy);
    EXPECT_EQ(copy.size(), 4u);

    // After clearing, the only device left is B. It has model 12 but only right 1, so the check
    // fails.
    mgr_->ClearDevices();
    EXPECT_FALSE(mgr_->HasModel12Or18Device());
    mgr_->AddPendingDevices(MapOf({Camera("B", "Garden", 0, "12", 1, 1)}));
    mgr_->CommitPendingDevices();
    EXPECT_FALSE(mgr_->HasModel12Or18Device());  // model 12, but no alert right
}

// Every type from -1 through 20 returns true, including -1 and the values past the listed ones.
// Types 3, 5, 12, 14 and 15 get the pan-tilt name and every other type gets the smart-camera name.
TEST_F(UserSessionTest, DeviceTypeNames) {
    const QString smart = CVQUserInfoMgr::SmartCameraName();
    const QString panTilt = CVQUserInfoMgr::PanTiltCameraName();
    EXPECT_NE(smart, panTilt);
    for (int type = -1; type <= 20; ++type) {
        QString name;
        EXPECT_TRUE(mgr_->GetDeviceTypeName(type, &name));
        const bool isPanTilt = type == 3 || type == 5 || type == 12 || type == 14 || type == 15;
        EXPECT_EQ(name, isPanTilt ? panTilt : smart) << type;
    }
}

}  // namespace
