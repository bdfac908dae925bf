// The user-info popup (its texts, photo, buttons and its use by the main frame) and the region and
// language dialog (rows, OK, close, keys; a new region moves the next requests to the region's
// server, a new language switches the shown texts at once), with screen shots of both in both
// languages under Xvfb.
#include "AccountTestSupport.h"

#include "account/UISelectLocation.h"
#include "account/UIUserInfoShow.h"
#include "app/common/CommonHelpers.h"
#include "app/paths/DataPaths.h"
#include "app/region/LocationLanguage.h"
#include "services/session/VQUserInfoMgr.h"
#include "shell/mainframe/UIVQMainFrame.h"
#include "tests/support/WhenModal.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>

namespace {

// Builds the path of a screen shot under the folder named by OMD_BINARY_DIR, or under "." when it
// is unset, plus "/tests/account". It creates that folder on every call so that the save in Shoot
// can succeed. For example, with the variable unset, "a.png" becomes "./tests/account/a.png".
QString ShotPath(const QString& name) {
    const QString dir = qEnvironmentVariable("OMD_BINARY_DIR", ".") + "/tests/account";
    QDir().mkpath(dir);
    return dir + "/" + name;
}

template <class T>
T* Child(QWidget* parent, const char* name) {
    // Looks the child up by object name. A missing child is reported as a non-fatal failure naming
    // it, the test goes on, and nullptr is returned.
    T* w = parent->findChild<T*>(QLatin1String(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

// Replaces the user held by the CVQUserInfoMgr singleton. The default id 4321 is the number the
// last fallback case expects to see.
void SetUser(const std::wstring& name, const std::wstring& email, const std::wstring& mobile, qint64 userid = 4321) {
    STRU_VQ_USER_INFO user;
    user.userid = userid;
    user.name = name;
    user.email = email;
    user.mobile = mobile;
    CVQUserInfoMgr::GetInstance()->SetVQUserInfo(user);
}

// Both keys are set to an empty string. The checks below read an empty stored value as nothing
// chosen.
void ClearSettings() {
    WriteSetIni("CurLocation", QString());
    WriteSetIni("CurLanguage", QString());
}

QString StoredSetting(const char* key) {
    // Stays empty if ReadSetIni finds nothing to put into it.
    QString value;
    ReadSetIni(QString::fromLatin1(key), value);
    return value;
}

// The rows of the dialog's list, top down.
QList<CUISelectLocationListWidgetItemShow*> Rows(CUISelectLocation* dialog) {
    QList<CUISelectLocationListWidgetItemShow*> rows;
    auto* list = dialog->findChild<QListWidget*>("listWidget");
    // The list check in the loop condition makes a missing listWidget give an empty list.
    // qobject_cast gives nullptr for any item widget of another type.
    for (int i = 0; list && i < list->count(); ++i)
        rows << qobject_cast<CUISelectLocationListWidgetItemShow*>(list->itemWidget(list->item(i)));
    return rows;
}

// Its destructor also runs when an ASSERT ends a test early. It empties both settings and applies
// language 1, so every test that holds one leaves the same language behind.
class LanguageGuard {
public:
    ~LanguageGuard() {
        ClearSettings();
        CLocationLanguageMgr::GetInstance()->ApplyLanguage(1);
    }
};

TEST(UserInfoShow, DisplayNameFallsBackToMailPhoneAndUserId) {
    // The cases run from most preferred to least: a name wins, then the email, then the mobile
    // number, and with all three empty the user id is shown. The label's text and its tooltip must
    // be equal each time.
    struct Case {
        std::wstring name, email, mobile;
        QString shown;
    } cases[] = {{L"Ann", L"ann@example.com", L"1300", "Ann"},
                 {L"", L"ann@example.com", L"1300", "ann@example.com"},
                 {L"", L"", L"13800138000", "13800138000"},
                 {L"", L"", L"", "4321"}};
    for (const Case& c : cases) {
        SetUser(c.name, c.email, c.mobile);
        // A new popup is built after each SetUser so that it shows the user just set.
        CUIUserInfoShow popup;
        auto* label = Child<QLabel>(&popup, "label_nickname");
        EXPECT_EQ(label->text(), c.shown);
        EXPECT_EQ(label->toolTip(), c.shown);
    }
}

TEST(UserInfoShow, LongNameIsElidedWithTheFullNameInTheTooltip) {
    // "Wilhelmina" eight times, joined by single spaces, gives 87 characters. The shown text must
    // be cut to end in "..." and fit in 374 pixels, while the tooltip keeps the whole name.
    const QString longName = QString("Wilhelmina ").repeated(8).trimmed();
    SetUser(longName.toStdWString(), L"", L"");
    CUIUserInfoShow popup;
    auto* label = Child<QLabel>(&popup, "label_nickname");
    EXPECT_TRUE(label->text().endsWith("...")) << label->text().toStdString();
    EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), 374);
    EXPECT_EQ(label->toolTip(), longName);
}

TEST(UserInfoShow, CountsCamerasShowsVersionAndPhotoOrTheBuiltInPicture) {
    SetUser(L"Ann", L"", L"", 98765);
    // Emptying the device map and removing the cached photo file makes the first popup start from
    // no cameras and the built-in picture. The file name is the user id, 98765, plus ".png",
    // inside the "vq" photo folder.
    CVQUserInfoMgr::GetInstance()->GetDeviceMap()->clear();
    const QString photoPath = GetUserPhotoDirPath("vq") + "98765.png";
    QFile::remove(photoPath);
    {
        CUIUserInfoShow popup;
        EXPECT_EQ(Child<QLabel>(&popup, "label_devicecount")->text(), "0 Camera(s)");
        EXPECT_EQ(Child<QLabel>(&popup, "label_ver")->text(), "Version:" + GetAppVersion());
        const QImage builtIn = Child<QLabel>(&popup, "label_photo")->pixmap(Qt::ReturnByValue).toImage();
        // The built-in picture is 134 by 134, and its corner pixel (0, 0) is fully transparent.
        EXPECT_EQ(builtIn.size(), QSize(134, 134));
        EXPECT_EQ(builtIn.pixelColor(0, 0).alpha(), 0);  // cut round
    }
    // a cached red photo is shown instead, also cut round
    QDir().mkpath(GetUserPhotoDirPath("vq"));
    // The saved photo is 200 by 200 and plain red. Only two pixels are checked: (67, 67), the
    // centre of a 134-pixel picture, must be red, and the corner must be transparent.
    QImage red(200, 200, QImage::Format_RGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(photoPath));
    // One default device stored under two keys, "A" and "B", gives "2 Camera(s)". The count
    // follows the number of map entries.
    STRU_DEVICE_INFO camera;
    (*CVQUserInfoMgr::GetInstance()->GetDeviceMap())["A"] = camera;
    (*CVQUserInfoMgr::GetInstance()->GetDeviceMap())["B"] = camera;
    CUIUserInfoShow popup;
    const QImage photo = Child<QLabel>(&popup, "label_photo")->pixmap(Qt::ReturnByValue).toImage();
    EXPECT_EQ(photo.pixelColor(67, 67), QColor(Qt::red));
    EXPECT_EQ(photo.pixelColor(0, 0).alpha(), 0);
    EXPECT_EQ(Child<QLabel>(&popup, "label_devicecount")->text(), "2 Camera(s)");
    // an unreadable file falls back to the built-in picture
    QFile broken(photoPath);
    // Writing plain text over the photo file leaves a file that is there but holds no picture. The
    // check afterwards only asks that the centre is no longer red.
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
    broken.write("not a picture");
    broken.close();
    CUIUserInfoShow again;
    EXPECT_NE(Child<QLabel>(&again, "label_photo")->pixmap(Qt::ReturnByValue).toImage().pixelColor(67, 67),
              QColor(Qt::red));
    // Cleans up so that later tests see no cameras and no cached photo.
    CVQUserInfoMgr::GetInstance()->GetDeviceMap()->clear();
    QFile::remove(photoPath);
}

TEST(UserInfoShow, EachWayOutGivesItsResult) {
    SetUser(L"Ann", L"", L"");
    {
        CUIUserInfoShow popup;
        // WhenModal runs the lambda once the popup is running modally, which lets exec() return.
        // The results checked are 0 for Escape, 1 for logging out and 2 for the new-version
        // button.
        omdtest::WhenModal<CUIUserInfoShow>([](CUIUserInfoShow* p) { QTest::keyClick(p, Qt::Key_Escape); });
        popup.exec();
        EXPECT_EQ(popup.GetCloseResult(), 0);
    }
    {
        CUIUserInfoShow popup;
        omdtest::WhenModal<CUIUserInfoShow>(
            [](CUIUserInfoShow* p) { QTest::mouseClick(Child<QPushButton>(p, "pushButton_logout"), Qt::LeftButton); });
        popup.exec();
        EXPECT_EQ(popup.GetCloseResult(), 1);
    }
    {
        CUIUserInfoShow popup;
        popup.SetNewVersionButtonVisible(true);
        omdtest::WhenModal<CUIUserInfoShow>(
            [](CUIUserInfoShow* p) { QTest::mouseClick(Child<QPushButton>(p, "btnGetVer"), Qt::LeftButton); });
        popup.exec();
        EXPECT_EQ(popup.GetCloseResult(), 2);
    }
    // This popup is never shown, so isVisibleTo tests whether the button would be visible, which
    // isVisible cannot.
    CUIUserInfoShow hidden;
    hidden.SetNewVersionButtonVisible(false);
    EXPECT_FALSE(Child<QPushButton>(&hidden, "btnGetVer")->isVisibleTo(&hidden));
}

TEST(UserInfoShow, MainFramePhotoOpensItAndActsOnTheResult) {
    SetUser(L"Ann", L"", L"");
    CLogicLogin logic;
    FakeLoginUi login;
    FakeMainUi main;
    // The registry connects the login logic and the two fake windows; main.calls records what
    // reaches the main window. The frame must be shown so that a press on label_photo opens the
    // popup.
    FakeRegistry registry{&logic, &login, &main};
    CUIVQMainFrame frame;
    frame.resize(1024, 700);
    frame.show();
    QLabel* photo = Child<QLabel>(&frame, "label_photo");
    ASSERT_NE(photo, nullptr);

    // "Log out": the main window signs out
    omdtest::WhenModal<CUIUserInfoShow>(
        [](CUIUserInfoShow* p) { QTest::mouseClick(Child<QPushButton>(p, "pushButton_logout"), Qt::LeftButton); });
    // The press returns only after the modal popup has closed, so the result has already been
    // acted on by the next line.
    QTest::mousePress(photo, Qt::LeftButton);
    EXPECT_TRUE(main.calls.contains("OnLogout"));

    // "Get New version" is offered only when a newer version is known, and asks for the update
    QSignalSpy update(&frame, &CUIVQMainFrame::signal_updateClicked);
    frame.SetHasNewVersion(true);
    omdtest::WhenModal<CUIUserInfoShow>([](CUIUserInfoShow* p) {
        QPushButton* link = Child<QPushButton>(p, "btnGetVer");
        EXPECT_TRUE(link->isVisible());
        QTest::mouseClick(link, Qt::LeftButton);
    });
    QTest::mousePress(photo, Qt::LeftButton);
    EXPECT_EQ(update.count(), 1);

    // closed: nothing
    main.calls.clear();
    frame.SetHasNewVersion(false);
    omdtest::WhenModal<CUIUserInfoShow>([](CUIUserInfoShow* p) {
        EXPECT_FALSE(Child<QPushButton>(p, "btnGetVer")->isVisible());
        QTest::mouseClick(Child<QPushButton>(p, "pushButton_close"), Qt::LeftButton);
    });
    QTest::mousePress(photo, Qt::LeftButton);
    EXPECT_TRUE(main.calls.isEmpty());
    EXPECT_EQ(update.count(), 1);
}

// With nothing stored there are seven region rows in a fixed order, and row 0 is checked. OK
// without a change gives an empty result text and stores nothing.
TEST(SelectLocation, RegionRowsWithTheStoredOneCheckedAndOKWithoutChangeAppliesNothing) {
    LanguageGuard guard;
    ClearSettings();
    CUISelectLocation dialog(CUISelectLocation::ModeLocation);
    const QList<CUISelectLocationListWidgetItemShow*> rows = Rows(&dialog);
    ASSERT_EQ(rows.size(), 7);
    QStringList names;
    for (auto* row : rows) names << row->findChild<QLabel*>("label")->text();
    EXPECT_EQ(names, QStringList({"North America", "Israel", QString::fromUtf8("대한민국"), QString::fromUtf8("台灣"),
                                  "Europe", "Asia", QString::fromUtf8("日本")}));
    EXPECT_TRUE(rows[0]->IsChecked());
    EXPECT_EQ(Child<QLabel>(&dialog, "label")->text(), "Select your current country");
    QTest::mouseClick(Child<QPushButton>(&dialog, "pushButton_Ok"), Qt::LeftButton);
    EXPECT_TRUE(dialog.GetResultText().isEmpty());
    EXPECT_TRUE(StoredSetting("CurLocation").isEmpty());
}

TEST(SelectLocation, EscAndReturnKeepItOpenAndCloseAppliesNothing) {
    LanguageGuard guard;
    ClearSettings();
    CUISelectLocation dialog(CUISelectLocation::ModeLocation);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    // Neither Escape nor Return may close the dialog. Pressing a row's label checks that row and
    // unchecks row 0, so only one row is checked at a time. The close button hides the dialog
    // without storing anything.
    QTest::keyClick(&dialog, Qt::Key_Escape);
    QTest::keyClick(&dialog, Qt::Key_Return);
    EXPECT_TRUE(dialog.isVisible());
    QTest::mousePress(Rows(&dialog)[4]->findChild<QLabel*>("label"), Qt::LeftButton);
    EXPECT_TRUE(Rows(&dialog)[4]->IsChecked());
    EXPECT_FALSE(Rows(&dialog)[0]->IsChecked());
    QTest::mouseClick(Child<QPushButton>(&dialog, "pushButton_close"), Qt::LeftButton);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_TRUE(dialog.GetResultText().isEmpty());
    EXPECT_TRUE(StoredSetting("CurLocation").isEmpty());
}

// Two simulated clouds: the default base and the European one.
class RegionMoveTest : public ::testing::Test {
protected:
    // Starts two cloud simulators and points the default API base, the European API base and the
    // European log base at them. ReloadServiceBaseSettings then reads those variables again.
    // ApiBaseUrl and LogBaseUrl are emptied after the reload, here and in TearDown, so that no
    // address from an earlier test remains.
    void SetUp() override {
        ClearSettings();
        std::string error;
        ASSERT_TRUE(home.Start(&error)) << error;
        ASSERT_TRUE(europe.Start(&error)) << error;
        qputenv("OMDESK_API_BASE", home.ApiBaseUrl().toUtf8());
        qputenv("OMDESK_API_BASE_EU", europe.ApiBaseUrl().toUtf8());
        qputenv("OMDESK_LOG_BASE_EU", (europe.ApiBaseUrl() + "/log").toUtf8());
        ReloadServiceBaseSettings();
        ApiBaseUrl.reset();
        LogBaseUrl.reset();
    }
    // Undoes SetUp in the same order: unset the variables, reload the settings, empty both URLs,
    // then clear the stored choices.
    void TearDown() override {
        for (const char* name : {"OMDESK_API_BASE", "OMDESK_API_BASE_EU", "OMDESK_LOG_BASE_EU"}) qunsetenv(name);
        ReloadServiceBaseSettings();
        ApiBaseUrl.reset();
        LogBaseUrl.reset();
        ClearSettings();
    }
    CloudSimProcess home, europe;
};

TEST_F(RegionMoveTest, ANewRegionIsStoredAndTheNextRequestsGoToItsServer) {
    CLogicLogin logic;
    FakeLoginUi login;
    FakeMainUi main;
    FakeRegistry registry{&logic, &login, &main};
    logic.SendGetQRCodeTokenRequest();
    // Before any region is chosen, the first token request must reach the home simulator.
    ASSERT_TRUE(WaitFor([&] { return home.RequestsTo("v4/users/auth_token").size() == 1; }));

    CUISelectLocation dialog(CUISelectLocation::ModeLocation);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    // Row 4 is Europe. After OK the result text and the stored value are both "Europe", and the
    // log base moves to the European simulator's "/log". The next token request goes to Europe,
    // and home stays at one request.
    QTest::mouseClick(Rows(&dialog)[4]->GetRadioButton(), Qt::LeftButton);
    QTest::mouseClick(Child<QPushButton>(&dialog, "pushButton_Ok"), Qt::LeftButton);
    EXPECT_EQ(dialog.GetResultText(), "Europe");
    EXPECT_EQ(StoredSetting("CurLocation"), "Europe");
    EXPECT_EQ(LogBaseUrl.value(), europe.ApiBaseUrl() + "/log");

    logic.SendGetQRCodeTokenRequest();
    EXPECT_TRUE(WaitFor([&] { return europe.RequestsTo("v4/users/auth_token").size() == 1; }));
    EXPECT_EQ(home.RequestsTo("v4/users/auth_token").size(), 1);

    // Taiwan answers with its display name
    CUISelectLocation again(CUISelectLocation::ModeLocation);
    // A new dialog shows the stored region checked. Row 3 is checked directly, without a click.
    // Taiwan's result text is its display name 台灣, while the stored value is "TW", unlike Europe,
    // whose shown and stored values are the same.
    EXPECT_TRUE(Rows(&again)[4]->IsChecked());
    Rows(&again)[3]->SetChecked(true);
    QTest::mouseClick(Child<QPushButton>(&again, "pushButton_Ok"), Qt::LeftButton);
    EXPECT_EQ(again.GetResultText(), QString::fromUtf8("台灣"));
    EXPECT_EQ(StoredSetting("CurLocation"), "TW");
}

// Shows a widget, saves what it looks like.
void Shoot(QWidget* w, const QString& name) {
    // Waits for the window to be exposed and calls Settle before grab(), so the picture is of the
    // finished layout. The ASSERT in this void function returns early on failure.
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    omdtest::Settle();
    EXPECT_TRUE(w->grab().save(ShotPath(name)));
}

TEST(SelectLocation, ChoosingChineseSwitchesTheShownTextsAtOnceAndEnglishBringsThemBack) {
    LanguageGuard guard;
    ClearSettings();
    // With nothing stored, applying the stored language leaves English, as the "Log out" check
    // shows.
    CLocationLanguageMgr::GetInstance()->ApplyStoredLanguage();
    SetUser(L"Ann Example", L"", L"");
    // The popup is built before the language changes. It checks that an already open window
    // switches its texts.
    CUIUserInfoShow popup;  // already open while the language changes
    Shoot(&popup, "userinfo_en.png");
    auto* logout = Child<QPushButton>(&popup, "pushButton_logout");
    EXPECT_EQ(logout->text(), "Log out");
    // Qt's own texts are English for an English user
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), "Cancel");

    CUISelectLocation dialog(CUISelectLocation::ModeLanguage);
    Shoot(&dialog, "select_language_en.png");
    const QList<CUISelectLocationListWidgetItemShow*> rows = Rows(&dialog);
    ASSERT_EQ(rows.size(), 2);
    // Of the two language rows, row 1 is English and row 0 is Simplified Chinese. Choosing row 0
    // stores "SimpChinese" and returns 简体中文 as the result text.
    EXPECT_TRUE(rows[1]->IsChecked());  // English when nothing is stored
    EXPECT_EQ(Child<QLabel>(&dialog, "label")->text(), "Select Language");
    QTest::mouseClick(rows[0]->GetRadioButton(), Qt::LeftButton);
    QTest::mouseClick(Child<QPushButton>(&dialog, "pushButton_Ok"), Qt::LeftButton);
    EXPECT_EQ(dialog.GetResultText(), QString::fromUtf8("简体中文"));
    EXPECT_EQ(StoredSetting("CurLanguage"), "SimpChinese");

    // Lets the language-change events reach the open popup before its texts and Qt's own "Cancel"
    // are checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(logout->text(), QString::fromUtf8("退出登录"));
    EXPECT_EQ(Child<QLabel>(&popup, "label_devicecount")->text(), QString::fromUtf8("0 台摄像机"));
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QString::fromUtf8("取消"));
    Shoot(&popup, "userinfo_zh.png");
    CUISelectLocation chinese(CUISelectLocation::ModeLanguage);
    EXPECT_EQ(Child<QLabel>(&chinese, "label")->text(), QString::fromUtf8("选择语言"));
    Shoot(&chinese, "select_language_zh.png");
    CUISelectLocation region(CUISelectLocation::ModeLocation);
    Shoot(&region, "select_region_zh.png");

    // and back to English, again at once
    Rows(&chinese)[1]->SetChecked(true);
    QTest::mouseClick(Child<QPushButton>(&chinese, "pushButton_Ok"), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(logout->text(), "Log out");
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), "Cancel");
    CUISelectLocation english(CUISelectLocation::ModeLocation);
    Shoot(&english, "select_region_en.png");
}

}  // namespace
