// On a real X server: every page and popup whose layout comes from a Designer form, built in
// its main states, and each state's picture compared with its reference picture
// (tests/forms/pictures/<name>.png). The checks here also hold the object names that style
// sheets, tests and code look up.
//
// A picture that differs from its reference (a pixel's channel by more than kPixelTolerance, or
// another size) fails the test; the picture taken is saved in form_snapshots/ of the test's
// build folder, with a text dump of its widget tree, to look at and, when the change is meant,
// to copy over the reference. OMD_UPDATE_FORM_PICTURES=1 writes every picture taken as its
// reference instead of comparing.
//
// The pictures hold still: the cursor does not blink, the mouse pointer rests outside every
// window, the window is active when its picture is taken and the time zone is fixed (the SD card
// ruler reads local time).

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
#include "liveview/overlay/VideoShowFailTexts.h"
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

#include <cstdlib>
#include <functional>

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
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

// How far a channel of a pixel may stray from the reference (of 255): room for rounding in the
// blending of anti-aliased edges, far below any change of colour, text or place.
constexpr int kPixelTolerance = 16;

QString ReferencePath(const QString& name) {
    return QString(OMD_SOURCE_DIR "/tests/forms/pictures/%1.png").arg(name);
}

QString Hex(QRgb p) { return QString("#%1").arg(p, 8, 16, QChar('0')); }

// What the picture differs in from the reference; empty when it matches.
QString Difference(const QImage& reference, const QImage& now) {
    if (reference.size() != now.size())
        return QString("its size is %1x%2, the reference's %3x%4")
            .arg(now.width()).arg(now.height()).arg(reference.width()).arg(reference.height());
    int count = 0;
    QPoint first;
    for (int y = 0; y < now.height(); ++y) {
        const QRgb* a = reinterpret_cast<const QRgb*>(reference.constScanLine(y));
        const QRgb* b = reinterpret_cast<const QRgb*>(now.constScanLine(y));
        for (int x = 0; x < now.width(); ++x) {
            if (std::abs(qRed(a[x]) - qRed(b[x])) > kPixelTolerance ||
                std::abs(qGreen(a[x]) - qGreen(b[x])) > kPixelTolerance ||
                std::abs(qBlue(a[x]) - qBlue(b[x])) > kPixelTolerance ||
                std::abs(qAlpha(a[x]) - qAlpha(b[x])) > kPixelTolerance) {
                if (count++ == 0) first = QPoint(x, y);
            }
        }
    }
    if (count == 0) return QString();
    return QString("%1 of its %2 pixels differ by more than %3 (the first at %4,%5: %6 where the reference has %7)")
        .arg(count).arg(now.width() * now.height()).arg(kPixelTolerance).arg(first.x()).arg(first.y())
        .arg(Hex(now.pixel(first)), Hex(reference.pixel(first)));
}

// Shows the widget, lets it settle, and compares its picture with the reference. `still`, when
// given, puts a running animation back to its first picture right before the picture is taken.
void Snapshot(QWidget* w, const QString& name, const std::function<void()>& still = nullptr) {
    if (!w->isVisible()) {
        w->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w->window()));
    }
    QCoreApplication::processEvents();
    QTest::qWait(100);  // the X server's answers to the show (focus, moves), which leave no sign to wait for
    QCoreApplication::processEvents();
    // the window's focus shows (a text cursor, a selection) as it does in an active window,
    // whether or not the X server has given the window its focus by now
    QApplication::setActiveWindow(w->window());
    if (still) still();
    const QImage now = w->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    if (qEnvironmentVariableIntValue("OMD_UPDATE_FORM_PICTURES") == 1) {
        ASSERT_TRUE(now.save(ReferencePath(name), "PNG", 0)) << ReferencePath(name).toStdString();
        return;
    }
    const QImage reference = QImage(ReferencePath(name)).convertToFormat(QImage::Format_ARGB32);
    const QString difference = reference.isNull() ? QString("there is no reference picture") : Difference(reference, now);
    if (difference.isEmpty()) return;
    QDir().mkpath("form_snapshots");
    const QString saved = QDir("form_snapshots").absoluteFilePath(name);
    now.save(saved + ".png");
    QFile f(saved + ".txt");
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(formdump::Dump(w).toUtf8());
    ADD_FAILURE() << "form picture " << name.toStdString() << ": " << difference.toStdString()
                  << ".\n  reference: " << ReferencePath(name).toStdString()
                  << "\n  taken now: " << saved.toStdString() << ".png (its widget tree in " << saved.toStdString()
                  << ".txt)\n  Look at both; when the change is meant, copy the picture over the reference"
                  << " (OMD_UPDATE_FORM_PICTURES=1 rewrites every reference).";
}

// Every page of every stacked widget shown in the tree, one at a time.
void SnapshotPages(QWidget* w, const QString& name) {
    Snapshot(w, name);
    QSet<QString> used;  // stacked widgets of the same name inside the pages get a number
    for (QStackedWidget* s : w->findChildren<QStackedWidget*>()) {
        QString prefix = QString("%1_%2").arg(name, s->objectName());
        for (int n = 2; used.contains(prefix); ++n) prefix = QString("%1_%2%3").arg(name, s->objectName()).arg(n);
        used.insert(prefix);
        if (!s->isVisibleTo(w)) continue;  // its pages do not show in this state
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
    auto* spinner = overlay.findChild<QLabel*>("label_connect_img");
    ASSERT_NE(spinner, nullptr);
    for (int p = 0; p < 12; ++p) {
        overlay.ShowStatePage(p);
        if (overlay.CurrentPage() != p) continue;
        Snapshot(&overlay, QString("overlay_page_%1").arg(p),
                 [spinner] { spinner->setStyleSheet(liveview::ConnectImgStyle(0)); });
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
    row->SetItemType(CListWidgetItemShowDevice::TypeCamera);
    row->SetDeviceName("Front door");
    row->SetOnlineState(true, 0);
    row->resize(178, 102);  // the size the device list gives its rows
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
    QApplication::setCursorFlashTime(0);  // a text cursor that shows stays shown
    QCursor::setPos(QGuiApplication::primaryScreen()->geometry().bottomRight());  // hovers nothing
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
