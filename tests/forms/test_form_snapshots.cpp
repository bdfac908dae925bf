// On a real X server: every page and popup whose layout comes from a Designer form, built in
// its main states. Each state is written as a picture and as a text dump of its widget tree
// (form_snapshots/<name>.png and .txt), so that two builds of the same screens compare
// pixel by pixel and property by property; the checks here hold the object names that style
// sheets, tests and code look up.

#include "FormDump.h"

#include "account/UIVQLogin.h"
#include "app/GlobalApplication.h"
#include "camera/showmgr/CameraShowRecords.h"
#include "devices/group/ListWidgetItemShowDeviceGroup.h"
#include "devices/group/UICameraGroupCreate.h"
#include "devices/group/UICameraGroupCreateSelectType.h"
#include "devices/page/UISetDeviceList.h"
#include "devices/rows/ListWidgetItemShowDevice.h"
#include "liveview/cell/CameraShowGroupItem.h"
#include "liveview/cell/CameraShowGroupWidgets.h"
#include "liveview/menus/MenuSelectValue.h"
#include "liveview/overlay/VideoShowFailWidgetOne.h"
#include "liveview/page/UICameraShowMainWidget.h"
#include "liveview/pane/UIVideoShowMainWidget.h"
#include "liveview/ptz/UICameraPTZDirection.h"
#include "liveview/single/CameraShowOne.h"
#include "liveview/timeline/CameraShowSDCardControl.h"
#include "liveview/tips/UICameraShowTips.h"
#include "shell/interface/IVQInterface.h"
#include "shell/mainframe/UIVQMainFrame.h"
#include "shell/popup/VQCommonShowDlg.h"
#include "services/session/DeviceInfo.h"
#include "tests/support/PrivateDataRoot.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSet>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest/QTest>

namespace {

class LookupWindow : public QWidget, public IVQInterfaceMgr {
public:
    LookupWindow() { g_pMainWindow = this; }
    ~LookupWindow() override {
        if (g_pMainWindow == this) g_pMainWindow = nullptr;
    }
    IVQInterface* GetInterface(int) override { return nullptr; }
};

// Shows the widget, lets it settle, and writes its picture and tree.
void Snapshot(QWidget* w, const QString& name) {
    if (!w->isVisible()) {
        w->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w->window()));
    }
    QCoreApplication::processEvents();
    QTest::qWait(100);
    QCoreApplication::processEvents();
    QDir().mkpath("form_snapshots");
    w->grab().save("form_snapshots/" + name + ".png");
    QFile f("form_snapshots/" + name + ".txt");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(formdump::Dump(w).toUtf8());
}

// Every page of every stacked widget in the tree, one at a time.
void SnapshotPages(QWidget* w, const QString& name) {
    Snapshot(w, name);
    QSet<QString> used;  // stacked widgets of the same name inside the pages get a number
    for (QStackedWidget* s : w->findChildren<QStackedWidget*>()) {
        QString prefix = QString("%1_%2").arg(name, s->objectName());
        for (int n = 2; used.contains(prefix); ++n) prefix = QString("%1_%2%3").arg(name, s->objectName()).arg(n);
        used.insert(prefix);
        const int old = s->currentIndex();
        for (int i = 0; i < s->count(); ++i) {
            if (i == old) continue;
            s->setCurrentIndex(i);
            Snapshot(w, QString("%1_%2").arg(prefix).arg(i));
        }
        s->setCurrentIndex(old);
    }
}

void ExpectNamed(QWidget* w, std::initializer_list<const char*> names) {
    for (const char* n : names) EXPECT_NE(w->findChild<QWidget*>(n), nullptr) << n;
}

class FormSnapshots : public ::testing::Test {
protected:
    // Shows a page filling the main window at that size.
    void ShowInMain(QWidget* page, QSize size) {
        main.resize(size);
        page->setGeometry(QRect(QPoint(), size));
        main.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    }
    LookupWindow main;
};

TEST_F(FormSnapshots, SingleCameraPage) {
    STRU_CAMERASHOW_PARAM param;
    param.deviceId = "CAM-7";
    STRU_CAMERASHOW_ITEM item;
    item.pParam = &param;
    item.deviceInfo.uid = "CAM-7";
    item.deviceInfo.name = "Front door";
    auto* page = new CCameraShowOne(&main);
    page->SetCameraShowParam(item);
    page->SetCameraInfo(item.deviceInfo);
    page->ShowTip(1, "Online");
    main.setWindowFlags(Qt::FramelessWindowHint);
    ShowInMain(page, QSize(907, 517));
    SnapshotPages(page, "single_page");
    ExpectNamed(page, {"widget_videotop", "label_videocameraname", "pushButton_videoclose", "stackedWidget_video",
                       "widget_video", "widget_connecting", "widget_videobottom", "pushButton_PTZDirection",
                       "pushButton_videoResolution", "pushButton_ShowFullScreen", "page_SDCard"});
    delete page;
}

TEST_F(FormSnapshots, SingleCameraOverlay) {
    CVideoShowFailWidgetOne overlay;
    overlay.resize(761, 460);
    for (int p = 0; p < 12; ++p) {
        overlay.ShowStatePage(p);
        if (overlay.CurrentPage() != p) continue;
        Snapshot(&overlay, QString("overlay_page_%1").arg(p));
    }
    ExpectNamed(&overlay,
                {"stackedWidget_videoconnectstate", "pushButton_retry", "widget_pincode", "label_pincode_msg"});
}

TEST_F(FormSnapshots, LoginWindow) {
    CUIVQLogin login;
    // the pages built when first needed: built here, so that the snapshots show them
    login.QRCodePicture();
    login.RegisterPage();
    SnapshotPages(&login, "login");
    ExpectNamed(&login, {"lineEdit_username", "lineEdit_password", "widget_loginerror", "label_loginerrorshow"});
}

TEST_F(FormSnapshots, DeviceListPage) {
    auto* page = new CUISetDeviceList(&main);
    ShowInMain(page, QSize(195, 584));
    SnapshotPages(page, "device_list");
    delete page;
}

TEST_F(FormSnapshots, GridCell) {
    auto* cell = new CCameraShowGroupItem(&main);
    ShowInMain(cell, QSize(480, 300));
    SnapshotPages(cell, "grid_cell");
    delete cell;
}

TEST_F(FormSnapshots, GroupEditor) {
    std::map<int, QString> cameras{{1, "CAM-1"}, {2, "CAM-2"}};
    CUICameraGroupCreate create(4, &main, 0, QString(), cameras);
    SnapshotPages(&create, "group_create");
    CUICameraGroupCreate edit(4, &main, 1, "Garden", cameras);
    SnapshotPages(&edit, "group_edit");
    CUICameraGroupCreateSelectType select(&main);
    Snapshot(&select, "group_select_type");
}

TEST_F(FormSnapshots, Rows) {
    QListWidget list;
    list.resize(195, 300);
    auto* row = new CListWidgetItemShowDevice(&list);
    row->resize(195, 60);
    Snapshot(row, "device_row");
    delete row;
    CListWidgetItemShowDeviceGroup candidate(true);
    Snapshot(&candidate, "group_row_candidate");
    CListWidgetItemShowDeviceGroup member(false);
    Snapshot(&member, "group_row_member");
}

TEST_F(FormSnapshots, MessageBox) {
    STRU_COMMONSHOWDLG_PARAM param;
    param.strText = "The camera is offline.";
    CVQCommonShowDlg plain(param);
    Snapshot(&plain, "message_ok");
    param.nButtons = 3;
    param.strTitle = "Delete";
    param.nCheckState = 1;
    param.strCheckText = "Do not ask again";
    CVQCommonShowDlg full(param);
    SnapshotPages(&full, "message_full");
}

TEST_F(FormSnapshots, LiveViewPane) {
    auto* pane = new CUIVideoShowMainWidget(&main);
    ShowInMain(pane, QSize(907, 584));
    SnapshotPages(pane, "pane");
    delete pane;
}

TEST_F(FormSnapshots, SDCardControlAndPad) {
    auto* sd = new CCameraShowSDCardControl(&main);
    ShowInMain(sd, QSize(700, 64));
    Snapshot(sd, "sdcard_control");
    delete sd;
    STRU_CAMERASHOW_PARAM param;
    param.deviceId = "CAM-7";
    STRU_CAMERASHOW_ITEM item;
    item.pParam = &param;
    CUICameraPTZDirection pad(&item, &main);
    Snapshot(&pad, "ptz_pad");
}

TEST_F(FormSnapshots, Tips) {
    CUICameraVideoShowCommonTip common(&main);
    Snapshot(&common, "tip_common");
    CUICameraShowLocalRecordTip record(&main);
    Snapshot(&record, "tip_record");
    CUICameraShowNotifyPauseVideo pause(&main);
    Snapshot(&pause, "tip_pause");
    CUICameraShowCloudStorageSelectTimeTip select(&main);
    Snapshot(&select, "tip_select_time");
}

TEST_F(FormSnapshots, ValueMenus) {
    auto* resolution = new CMenuSelectVideoResolution(&main);
    resolution->SetCurrentResolution("HD");
    Snapshot(resolution, "menu_resolution");
    auto* sdSpeed = new CMenuSelectSDCardPlaySpeed(&main);
    sdSpeed->SetCurrentSpeed(4);
    Snapshot(sdSpeed, "menu_sd_speed");
    auto* cloudSpeed = new CMenuSelectCloudStoragePlaySpeed(&main);
    cloudSpeed->SetCurrentSpeed(16);
    Snapshot(cloudSpeed, "menu_cloud_speed");
    for (auto* menu : std::initializer_list<CMenuSelectValue*>{resolution, sdSpeed, cloudSpeed}) {
        EXPECT_TRUE(menu->testAttribute(Qt::WA_DeleteOnClose));
        EXPECT_TRUE(menu->windowFlags() & Qt::FramelessWindowHint);
    }
    EXPECT_EQ(cloudSpeed->ButtonOfValue(32), cloudSpeed->pushButton_X32);
    EXPECT_EQ(cloudSpeed->ButtonOfValue(2), nullptr);
    for (auto* menu : std::initializer_list<QWidget*>{resolution, sdSpeed, cloudSpeed}) delete menu;
}

// Form texts go through the translation context of their class, and pages retranslate their
// forms when the language changes.
TEST_F(FormSnapshots, LanguageSwitch) {
    auto* frame = new CUIVQMainFrame(&main);
    CUIVQLogin login;
    login.QRCodePicture();  // builds the QR page, whose composed texts follow the language
    CCameraShowOne* page = new CCameraShowOne(&main);
    auto* devices = frame->findChild<QPushButton*>("pushButton_devicelist");
    ASSERT_NE(devices, nullptr);
    EXPECT_EQ(devices->toolTip(), "Cameras");

    QTranslator chinese;
    ASSERT_TRUE(chinese.load(":/QM/Resources/qm/zh-rCH.qm"));
    QCoreApplication::installTranslator(&chinese);
    QCoreApplication::processEvents();
    EXPECT_EQ(devices->toolTip(), QString::fromUtf8("摄像机"));
    STRU_COMMONSHOWDLG_PARAM param;
    param.nButtons = 3;
    CVQCommonShowDlg box(param);
    EXPECT_EQ(box.findChild<QPushButton*>("pushButton_OK")->text(), QString::fromUtf8("确定"));
    EXPECT_EQ(box.findChild<QPushButton*>("pushButton_Cancel")->text(), QString::fromUtf8("取消"));
    // Every shown text has its translation, the forms' texts among them.
    EXPECT_EQ(page->findChild<QPushButton*>("pushButton_PTZDirection")->toolTip(), QString::fromUtf8("云台控制"));
    EXPECT_EQ(login.findChild<QWidget*>("page_QRCode")->findChild<QLabel*>("label_4")->text(),
              QString::fromUtf8("点击\""));

    QCoreApplication::removeTranslator(&chinese);
    QCoreApplication::processEvents();
    EXPECT_EQ(devices->toolTip(), "Cameras");
    delete page;
    delete frame;
}

}  // namespace

int main(int argc, char** argv) {
    QTemporaryDir root;
    omdtest::UsePrivateDataRoot(root.path());
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
