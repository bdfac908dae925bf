// A camera group in the live grid, end to end on an X server: the real main window signs in to
// the cloud simulator by typing into the login window, the device list shows the user's group,
// a click on its row opens the grid through the live-view manager, and the cells show the demo
// cameras of the camera simulator: two playing, one asking for its PIN in its own cell (typed
// there, it plays), one offline. Then a cell alone and back, and the group full screen and back.
// Pictures of the grid are saved under screenshots/ in the build tree.
#include "account/UIVQLogin.h"
#include "app/GlobalApplication.h"
#include "app/region/LocationLanguage.h"
#include "app/paths/DataPaths.h"
#include "camera/render/UICameraShowWidget.h"
#include "camera/showmgr/CameraShowMgr.h"
#include "devices/group/ListWidgetItemShowDeviceGroup.h"
#include "devices/group/UICameraGroupCreate.h"
#include "devices/group/UICameraGroupCreateSelectType.h"
#include "devices/info/UIDeviceInfo.h"
#include "devices/page/UISetDeviceList.h"
#include "devices/rows/ListWidgetItemShowDevice.h"
#include "devices/rows/ListWidgetShowDeviceList.h"
#include "liveview/cell/CameraShowGroupItem.h"
#include "liveview/cell/VideoShowFailWidgetGroupItem.h"
#include "liveview/overlay/CameraShowFailPages.h"
#include "liveview/page/UICameraShowMainWidget.h"
#include "liveview/pane/UIVideoShowMainWidget.h"
#include "liveview/pin/UIPinCodeInputWidget.h"
#include "services/session/VQUserInfoMgr.h"
#include "services/stores/CameraGroupMgr.h"
#include "shell/ProgramMainWindowServices.h"
#include "shell/ProgramParts.h"
#include "shell/VQClient.h"
#include "shell/interface/IUIMain.h"
#include "shell/mainframe/UIVQMainFrame.h"
#include "tests/support/DemoSimulators.h"
#include "tests/support/ProgramWindowE2E.h"
#include "tests/support/TestMain.h"
#include "tests/support/TextLayoutCheck.h"
#include "tests/support/WaitFor.h"
#include "tests/support/WhenModal.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest/QTest>

#include <cmath>
#include <functional>

namespace {

const QString kFrontDoor = QStringLiteral("DEMO-TNP-000001-ABCDE");
const QString kKitchen = QStringLiteral("TNPDEMO-000007-KLMNO");
const QString kNursery = QStringLiteral("DEMOIOTC00000001UVWX");  // PIN 1234
const QString kGarage = QStringLiteral("DEMO-TNP-000004-PQRST");  // offline
const qint64 kDemoUser = 1234;

using omdtest::WaitFor;

QString ShotPath(const QString& name) {
    const QString dir = QDir(qEnvironmentVariable("OMD_BINARY_DIR", ".")).filePath("screenshots");
    QDir().mkpath(dir);
    return QDir(dir).filePath(name + ".png");
}

// Mean absolute difference of two pictures of one size, per channel (0..255).
double MeanDifference(const QImage& a, const QImage& b) {
    if (a.size() != b.size() || a.isNull()) return 0;
    double sum = 0;
    for (int y = 0; y < a.height(); y += 2) {
        const QRgb* pa = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const QRgb* pb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); x += 2)
            sum += std::abs(qRed(pa[x]) - qRed(pb[x])) + std::abs(qGreen(pa[x]) - qGreen(pb[x])) +
                   std::abs(qBlue(pa[x]) - qBlue(pb[x]));
    }
    return sum / (3.0 * ((a.height() + 1) / 2) * ((a.width() + 1) / 2));
}

// Standard deviation of the grey levels: near 0 for a blank picture.
double Spread(const QImage& image) {
    double sum = 0, squares = 0;
    int n = 0;
    for (int y = 0; y < image.height(); y += 2) {
        const QRgb* p = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); x += 2) {
            const double g = qGray(p[x]);
            sum += g;
            squares += g * g;
            ++n;
        }
    }
    if (n == 0) return 0;
    const double mean = sum / n;
    return std::sqrt(std::max(0.0, squares / n - mean * mean));
}

class GroupE2ETest : public DemoSimulatorsSuite<::testing::Test> {
protected:
    void TearDown() override {
        if (CCameraShowMgr* show = CCameraShowMgr::GetInstance()) show->CloseAllCameraShow(false);
        g_pMainWindow = nullptr;
        delete window;
        window = nullptr;
    }

    // The group as the user saved it in an earlier run: in the store file of the demo user.
    // gridType 0: 2x2, 1: 3x3.
    static int SaveGroupOfDemoUser(const QString& name, const std::map<int, QString>& cameras, int gridType = 0) {
        CVQUserInfoMgr* session = CVQUserInfoMgr::GetInstance();
        STRU_VQ_USER_INFO user;
        user.userid = kDemoUser;
        session->SetVQUserInfo(user);
        const int id = CCameraGroupMgr::GetInstance()->AddGroup(name, gridType, cameras);
        session->SetVQUserInfo(STRU_VQ_USER_INFO());
        return id;
    }

    void StartAndSignIn() {
        window = new VQClient;
        g_pMainWindow = window;
        window->Init();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        QLineEdit* user = window->LoginWindow()->findChild<QLineEdit*>("lineEdit_username");
        QLineEdit* pass = window->LoginWindow()->findChild<QWidget*>("page_loginshow")->findChild<QLineEdit*>("lineEdit_password");
        ASSERT_TRUE(user && pass);
        user->setFocus();
        user->clear();
        QTest::keyClicks(user, "demo@example.com");
        QTest::keyClicks(pass, "Demo#2024");
        QTest::mouseClick(window->LoginWindow()->findChild<QPushButton*>("pushButton_login"), Qt::LeftButton);
        ASSERT_TRUE(WaitFor([&] { return QueryInterface<IUIMain>(window)->GetCurrentPage() == 1; }));
    }

    CUISetDeviceList* DeviceList() const { return window->findChild<CUISetDeviceList*>(); }
    CUIVideoShowMainWidget* Pane() const { return window->MainFrame()->RightPane(); }
    CUICameraShowMainWidget* LivePage() const { return Pane()->LiveViewPage(); }

    QListWidgetItem* GroupItem(int id) const {
        CUISetDeviceList* list = DeviceList();
        for (int i = 0; i < list->ListWidget()->count(); ++i) {
            QListWidgetItem* item = list->ListWidget()->item(i);
            CListWidgetItemShowDevice* row = list->RowOf(item);
            if (row && row->GetItemType() != CListWidgetItemShowDevice::TypeCamera &&
                row->GetDeviceId() == QString::number(id))
                return item;
        }
        return nullptr;
    }

    // The open cells by camera name.
    std::map<QString, CCameraShowGroupItem*> CellsByName() const {
        std::map<QString, CCameraShowGroupItem*> cells;
        for (QWidget* w : LivePage()->Cells())
            if (auto* cell = qobject_cast<CCameraShowGroupItem*>(w))
                cells[cell->findChild<QLabel*>("label_videocameraname")->text()] = cell;
        return cells;
    }

    // Showing video, and a picture has been drawn (a received one may still wait for drawing).
    static bool Playing(CCameraShowGroupItem* cell) {
        return cell->findChild<QStackedWidget*>("stackedWidget_video")->currentIndex() == 0 &&
               cell->VideoWidget()->HasVideoFrame() && cell->VideoWidget()->DrawnFrameCount() > 0;
    }

    VQClient* window = nullptr;
};

TEST_F(GroupE2ETest, FourCameraGroupPlaysAsksForThePinShowsOfflineMaximisesAndGoesFullScreen) {
    const int groupId = SaveGroupOfDemoUser(
        QStringLiteral("Mixed group"), {{0, kFrontDoor}, {1, kKitchen}, {2, kNursery}, {3, kGarage}});
    ASSERT_GE(groupId, 0);
    ASSERT_NO_FATAL_FAILURE(StartAndSignIn());
    window->resize(1280, 800);

    // The device list shows the group (first) and the cameras.
    ASSERT_TRUE(WaitFor([&] { return DeviceList()->RowById(kGarage) && GroupItem(groupId); }, 30000));
    QListWidgetItem* groupItem = GroupItem(groupId);
    EXPECT_EQ(DeviceList()->ListWidget()->row(groupItem), 0);

    // A click on the group's row opens the grid in the right-hand pane.
    QListWidget* list = DeviceList()->ListWidget();
    list->scrollToItem(groupItem);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(groupItem).center());
    ASSERT_TRUE(WaitFor([&] { return LivePage()->Cells().size() == 4; }));
    EXPECT_EQ(Pane()->GetPage(), 1);
    EXPECT_EQ(CCameraShowMgr::GetInstance()->GetShowMode(), CCameraShowMgr::ShowGroup2x2);
    ASSERT_TRUE(WaitFor([&] { return CellsByName().size() == 4; }));
    std::map<QString, CCameraShowGroupItem*> cells = CellsByName();
    CCameraShowGroupItem* front = cells["Front door"];
    CCameraShowGroupItem* kitchen = cells["Kitchen"];
    CCameraShowGroupItem* nursery = cells["Nursery"];
    CCameraShowGroupItem* garage = cells["Garage (offline)"];
    ASSERT_TRUE(front && kitchen && nursery && garage);
    for (CCameraShowGroupItem* cell : {front, kitchen, nursery, garage}) EXPECT_TRUE(cell->isVisible());

    // The online cameras play: two grabs of each video a second apart, both with a picture, and
    // the picture moves.
    ASSERT_TRUE(WaitFor([&] { return Playing(front) && Playing(kitchen); }, 30000));
    QImage first[2], second[2];
    CCameraShowGroupItem* online[2] = {front, kitchen};
    for (int i = 0; i < 2; ++i)
        first[i] = online[i]->VideoWidget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_TRUE(WaitFor([&] {
        for (int i = 0; i < 2; ++i)
            second[i] = online[i]->VideoWidget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        return MeanDifference(first[0], second[0]) > 0.5 && MeanDifference(first[1], second[1]) > 0.5;
    }));
    for (int i = 0; i < 2; ++i) {
        const char* name = i == 0 ? "Front door" : "Kitchen";
        EXPECT_GT(first[i].width(), 100) << name;
        EXPECT_GT(Spread(first[i]), 8.0) << name;
        EXPECT_GT(Spread(second[i]), 8.0) << name;
        EXPECT_GT(MeanDifference(first[i], second[i]), 0.5) << name;
        first[i].save(ShotPath(QStringLiteral("group_cell_%1_a").arg(i)));
        second[i].save(ShotPath(QStringLiteral("group_cell_%1_b").arg(i)));
    }

    // The PIN camera asks in its own cell only.
    ASSERT_TRUE(WaitFor([&] { return nursery->Overlay()->CurrentPage() == CameraShowFailPagePinCodeInput; }));
    EXPECT_EQ(nursery->findChild<QStackedWidget*>("stackedWidget_video")->currentIndex(), 1);
    for (CCameraShowGroupItem* cell : {front, kitchen, garage})
        EXPECT_NE(cell->Overlay()->CurrentPage(), CameraShowFailPagePinCodeInput)
            << cell->findChild<QLabel*>("label_videocameraname")->text().toStdString();

    // The offline camera shows its failure.
    ASSERT_TRUE(WaitFor([&] { return garage->Overlay()->CurrentPage() == CameraShowFailPageConnectFail; }, 30000));
    EXPECT_EQ(garage->findChild<QLabel*>("label_camerastate")->text(), "Offline");
    auto* failPage =
        static_cast<CCameraShowFailWidgetConnectFail*>(garage->Overlay()->StatePage(CameraShowFailPageConnectFail));
    EXPECT_TRUE(failPage->label_5->text().startsWith("The camera is offline, please reconnect it("))
        << failPage->label_5->text().toStdString();
    EXPECT_TRUE(failPage->label_5->isVisible());
    // The PIN camera is still waiting: no connection made meanwhile started its video.
    EXPECT_EQ(nursery->findChild<QStackedWidget*>("stackedWidget_video")->currentIndex(), 1);
    EXPECT_FALSE(nursery->VideoWidget()->HasVideoFrame());

    const QImage grid = Pane()->grab().toImage();
    EXPECT_TRUE(grid.save(ShotPath("group_grid_pin")));
    EXPECT_TRUE(window->grab().toImage().save(ShotPath("group_window")));

    // The PIN typed into that cell's entry: the cloud checks it and the camera plays.
    auto* pin = nursery->Overlay()->StatePage(CameraShowFailPagePinCodeInput)->findChild<CUIPinCodeInputWidget*>();
    ASSERT_NE(pin, nullptr);
    ASSERT_TRUE(pin->isVisible());
    QTest::mouseClick(nursery->Overlay(), Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_TRUE(WaitFor([&] { return pin->hasFocus(); }));
    for (char digit : std::string("1234")) QTest::keyClick(pin, static_cast<Qt::Key>(Qt::Key_0 + (digit - '0')));
    ASSERT_TRUE(WaitFor([&] { return Playing(nursery); }, 40000))
        << nursery->findChild<QLabel*>("label_camerastate")->text().toStdString();
    for (CCameraShowGroupItem* cell : {front, kitchen}) EXPECT_TRUE(Playing(cell));
    EXPECT_EQ(garage->Overlay()->CurrentPage(), CameraShowFailPageConnectFail);
    QTest::qWait(500);  // the video is presented by its own thread: a picture for people, it asserts nothing
    EXPECT_TRUE(Pane()->grab().toImage().save(ShotPath("group_grid_playing")));

    // A double click shows a cell alone; another brings the grid back.
    const QRect frontGeometry = front->geometry();
    QTest::mouseDClick(front->VideoWidget(), Qt::LeftButton, {}, front->VideoWidget()->rect().center());
    ASSERT_TRUE(WaitFor([&] { return LivePage()->IsMaximized(); }));
    EXPECT_TRUE(front->IsMaximized());
    EXPECT_TRUE(front->isVisible());
    for (CCameraShowGroupItem* cell : {kitchen, nursery, garage}) EXPECT_FALSE(cell->isVisible());
    ASSERT_TRUE(WaitFor([&] { return front->width() > frontGeometry.width() + 100; }));
    QTest::qWait(200);  // the video is presented by its own thread: a picture for people, it asserts nothing
    EXPECT_TRUE(Pane()->grab().toImage().save(ShotPath("group_cell_alone")));
    QTest::mouseDClick(front->VideoWidget(), Qt::LeftButton, {}, front->VideoWidget()->rect().center());
    ASSERT_TRUE(WaitFor([&] { return !LivePage()->IsMaximized(); }));
    EXPECT_FALSE(front->IsMaximized());
    for (CCameraShowGroupItem* cell : {front, kitchen, nursery, garage}) EXPECT_TRUE(cell->isVisible());
    EXPECT_TRUE(WaitFor([&] { return front->geometry() == frontGeometry; }));

    // Full screen from the group's top bar; Escape brings the pane back into the main frame.
    QWidget* place = Pane()->parentWidget();
    const QRect paneGeometry = Pane()->geometry();
    auto* fullScreen = LivePage()->findChild<QPushButton*>("pushButton_showfullscreen");
    ASSERT_NE(fullScreen, nullptr);
    ASSERT_TRUE(fullScreen->isVisible());
    QTest::mouseClick(fullScreen, Qt::LeftButton);
    EXPECT_TRUE(Pane()->IsFullScreen());
    EXPECT_TRUE(Pane()->isWindow());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Pane()));
    EXPECT_TRUE(Pane()->isFullScreen());
    // (the window manager gives it the size; under a bare X server it keeps its own)
    EXPECT_NE(Pane()->windowHandle(), window->windowHandle());
    for (CCameraShowGroupItem* cell : {front, kitchen, nursery})
        EXPECT_TRUE(WaitFor([&] { return Playing(cell); }))
            << cell->findChild<QLabel*>("label_videocameraname")->text().toStdString() << " stack "
            << cell->findChild<QStackedWidget*>("stackedWidget_video")->currentIndex() << " frame "
            << cell->VideoWidget()->HasVideoFrame() << " "
            << cell->findChild<QLabel*>("label_camerastate")->text().toStdString();
    QTest::qWait(300);  // the video is presented by its own thread: a picture for people, it asserts nothing
    EXPECT_TRUE(Pane()->grab().toImage().save(ShotPath("group_full_screen")));

    QWidget* focus = QApplication::focusWidget() ? QApplication::focusWidget() : Pane();
    QTest::keyClick(focus, Qt::Key_Escape);
    ASSERT_TRUE(WaitFor([&] { return !Pane()->IsFullScreen(); }));
    EXPECT_FALSE(Pane()->isWindow());
    EXPECT_EQ(Pane()->parentWidget(), place);
    EXPECT_GE(place->layout()->indexOf(Pane()), 0);
    EXPECT_TRUE(WaitFor([&] { return Pane()->geometry() == paneGeometry && Pane()->isVisible(); }));
    EXPECT_EQ(LivePage()->Cells().size(), 4);
    EXPECT_TRUE(fullScreen->isVisible());
    for (CCameraShowGroupItem* cell : {front, kitchen, nursery}) EXPECT_TRUE(Playing(cell));

    // The "Information" tab describes the selected group: its size and its cameras in cell
    // order, with the IDs the cloud reports for them.
    auto* infoTab = window->MainFrame()->findChild<QPushButton*>("pushButton_deviceset");
    ASSERT_NE(infoTab, nullptr);
    QTest::mouseClick(infoTab, Qt::LeftButton);
    CUIDeviceInfo* info = window->MainFrame()->DeviceInfoPanel();
    ASSERT_TRUE(WaitFor([&] { return info->isVisible(); }));
    EXPECT_EQ(info->CurrentPage(), CUIDeviceInfo::PageCameraGroup);
    EXPECT_EQ(info->findChild<QLabel*>("label_GroupItemCount")->text(), "Live Feeds:4");
    ASSERT_EQ(info->GroupItems().size(), 4);
    QStringList names;
    for (CUIDeviceInfoCameraGroupItem* row : info->GroupItems()) names << row->NameLabel()->toolTip();
    EXPECT_EQ(names, (QStringList{"Front door", "Kitchen", "Nursery", "Garage (offline)"}));
    EXPECT_TRUE(WaitFor([&] {
        for (CUIDeviceInfoCameraGroupItem* row : info->GroupItems())
            if (row->DidEdit()->toolTip().isEmpty()) return false;
        return true;
    }, 10000));
    EXPECT_TRUE(info->grab().toImage().save(ShotPath("group_information")));
}

// At the main window's first size a 3x3 grid's cells are small: the PIN camera's prompt there
// shows whole in English (on more than one line where it must), above the PIN boxes.
TEST_F(GroupE2ETest, AtTheFirstWindowSizeAThreeByThreeCellShowsThePinPromptWhole) {
    int language = 0;
    CLocationLanguageMgr::GetInstance()->GetCurLanguage(language);
    CLocationLanguageMgr::GetInstance()->ApplyLanguage(1);  // English
    struct Restore {
        int language;
        ~Restore() { CLocationLanguageMgr::GetInstance()->ApplyLanguage(language); }
    } restore{language};
    const int groupId = SaveGroupOfDemoUser(QStringLiteral("Nine"), {{0, kFrontDoor}, {4, kNursery}, {8, kGarage}}, 1);
    ASSERT_GE(groupId, 0);
    ASSERT_NO_FATAL_FAILURE(StartAndSignIn());
    window->resize(1024, 700);
    ASSERT_TRUE(WaitFor([&] { return window->size() == QSize(1024, 700); }));
    ASSERT_TRUE(WaitFor([&] { return GroupItem(groupId) != nullptr; }, 30000));
    omdtest::ClickListItem(DeviceList()->ListWidget(), GroupItem(groupId));
    ASSERT_TRUE(WaitFor([&] { return CellsByName().count("Nursery") == 1; }));
    EXPECT_EQ(CCameraShowMgr::GetInstance()->GetShowMode(), CCameraShowMgr::ShowGroup3x3);
    CCameraShowGroupItem* nursery = CellsByName()["Nursery"];
    ASSERT_TRUE(WaitFor([&] { return nursery->Overlay()->CurrentPage() == CameraShowFailPagePinCodeInput; }));
    auto* page = static_cast<CCameraShowFailWidgetPinCodeInput*>(
        nursery->Overlay()->StatePage(CameraShowFailPagePinCodeInput));
    ASSERT_TRUE(WaitFor([&] { return page->label_pincode_msg->isVisible() && !page->label_pincode_msg->text().isEmpty(); }));
    omdtest::Settle();
    EXPECT_LT(nursery->width(), 300) << "the cell is wider than a 3x3 cell at this size";
    const QStringList faults = omdtest::UnreadableTexts(page);
    EXPECT_TRUE(faults.isEmpty()) << faults.join("\n").toStdString();
    // the prompt stands above the boxes, inside the cell
    const QRect prompt(page->label_pincode_msg->mapTo(nursery, QPoint()), page->label_pincode_msg->size());
    const QRect boxes(page->widget_pincode->mapTo(nursery, QPoint()), page->widget_pincode->size());
    EXPECT_LE(prompt.bottom(), boxes.top());
    EXPECT_TRUE(nursery->rect().contains(prompt.united(boxes)));
    EXPECT_TRUE(omdtest::ScreenShot(window).save(ShotPath("grid3x3_pin_1024")));
}

// Groups made in the window outlive a restart of the window, and one more made after the restart
// joins them: the window loads the user's groups at sign-in before anything rewrites the file.
TEST_F(GroupE2ETest, GroupsMadeInTheWindowSurviveARestartAndTheNextOneJoinsThem) {
    QFile::remove(GetCameraGroupsPath(kDemoUser));
    const auto forgetGroupsInMemory = [] {  // what a new process starts with
        CVQUserInfoMgr::GetInstance()->SetVQUserInfo(STRU_VQ_USER_INFO());
        CCameraGroupMgr::GetInstance()->LoadUserGroups();
        ASSERT_EQ(CCameraGroupMgr::GetInstance()->GetGroupCount(), 0);
    };
    const auto createInWindow = [&](const QString& name, std::vector<int> rows) {
        omdtest::WhenModal<CUICameraGroupCreateSelectType>(
            [](CUICameraGroupCreateSelectType* popup) { popup->slot_btnClickOK(); });
        omdtest::WhenModal<CUICameraGroupCreate>([=](CUICameraGroupCreate* editor) {
            for (int row : rows) emit editor->Tile(editor->CameraList(), row)->signal_itemClick(QPoint(5, 5));
            editor->NameEdit()->setText(name);
            editor->slot_btnClickOK();
        });
        // A popup that nobody answers (another box in the way) ends the test's wait with a failure.
        QTimer watchdog;
        watchdog.setSingleShot(true);
        QObject::connect(&watchdog, &QTimer::timeout, [] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                ADD_FAILURE() << "popup left open: " << modal->metaObject()->className();
                modal->hide();
            }
        });
        watchdog.start(30000);
        DeviceList()->slot_btnClickCreateCameraGroup();
    };
    const auto groupRowNames = [&] {
        QStringList names;
        CUISetDeviceList* list = DeviceList();
        for (int i = 0; i < list->ListWidget()->count(); ++i)
            if (CListWidgetItemShowDevice* row = list->RowOf(list->ListWidget()->item(i)))
                if (row->IsGroup()) names << CCameraGroupMgr::GetInstance()->GetGroup(row->GetDeviceId().toInt()).name;
        names.sort();
        return names;
    };
    const auto restart = [&] {
        window->close();
        TearDown();
        forgetGroupsInMemory();
        StartAndSignIn();
        ASSERT_TRUE(WaitFor([&] { return DeviceList()->RowById(kGarage) != nullptr; }, 30000));
    };

    forgetGroupsInMemory();
    ASSERT_NO_FATAL_FAILURE(StartAndSignIn());
    ASSERT_TRUE(WaitFor([&] { return DeviceList()->RowById(kGarage) != nullptr; }, 30000));
    createInWindow("Garden", {0});
    createInWindow("Porch", {0, 1});
    EXPECT_EQ(groupRowNames(), QStringList({"Garden", "Porch"}));

    ASSERT_NO_FATAL_FAILURE(restart());
    EXPECT_EQ(groupRowNames(), QStringList({"Garden", "Porch"}));
    createInWindow("Attic", {1});
    EXPECT_EQ(groupRowNames(), QStringList({"Attic", "Garden", "Porch"}));

    ASSERT_NO_FATAL_FAILURE(restart());
    EXPECT_EQ(groupRowNames(), QStringList({"Attic", "Garden", "Porch"}));
}

}  // namespace

// The program's application object (it routes Escape), and the live view and the main
// window's services as the program wires them.
static omdtest::TestMainSetup g_main([](omdtest::TestMainOptions& o) {
    o.makeApp = omdtest::MakeApp<CGlobalApplication>;
    o.afterApp = [] {
        InstallProgramParts();
        static CProgramMainWindowServices services;
        SetMainWindowServices(&services);
    };
});
