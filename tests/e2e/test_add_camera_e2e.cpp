// Adding a camera end to end through the real program's windows on an X server, against the
// cloud and camera simulators: the demo account signs in, the device list's add button opens
// the wizard, the Wi-Fi name and password are typed, the QR code on the screen is shown to the
// new camera's lens (camsim reads it from a grab of the window and binds itself at the cloud),
// the wizard reaches its success page, the camera is renamed, and the new camera is in the
// device list under its new name and plays live. A picture of every step is kept.
#include "account/UIVQLogin.h"
#include "binddevice/UIBindDeviceMain.h"
#include "camera/render/UICameraShowWidget.h"
#include "camera/showmgr/CameraShowMgr.h"
#include "devices/page/UISetDeviceList.h"
#include "devices/rows/ListWidgetItemShowDevice.h"
#include "devices/rows/ListWidgetShowDeviceList.h"
#include "liveview/pane/UIVideoShowMainWidget.h"
#include "liveview/single/CameraShowOne.h"
#include "services/session/VQUserInfoMgr.h"
#include "shell/ProgramParts.h"
#include "shell/VQClient.h"
#include "shell/interface/IUIMain.h"
#include "tests/support/DemoSimulators.h"
#include "tests/support/ProgramWindowE2E.h"
#include "tests/support/TestMain.h"
#include "tests/support/WaitFor.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QtTest/QTest>

namespace {

using omdtest::ClickListItem;
using omdtest::ScreenShot;
using omdtest::WaitFor;

const QString kNewCamera = QStringLiteral("DEMO-TNP-000010-NEWCM");
// the network the new camera of the demo data can join
const QString kWifiName = QStringLiteral("Home Wi-Fi");
const QString kWifiPassword = QStringLiteral("p%2ss w0rd+/=");

QString ShotPath(const QString& name) { return omdtest::E2EShotPath("add_camera_" + name + ".png"); }

class AddCameraE2E : public ProgramWindowSuite<::testing::Test> {
protected:
    QString WizardPage() {
        return Child<QStackedWidget>(wizard, "stackedWidget")->currentWidget()->objectName();
    }
    void Shot(const QString& name) {
        EXPECT_TRUE(ScreenShot(window).save(ShotPath(name)));
    }

    CUIBindDeviceMain* wizard = nullptr;
};

TEST_F(AddCameraE2E, QRCodeReadByTheCameraBindsItAndItPlaysUnderItsNewName) {
    ASSERT_NO_FATAL_FAILURE(SignInDemoAccount());
    auto* devices = window->findChild<CUISetDeviceList*>();
    ASSERT_NE(devices, nullptr);
    ASSERT_TRUE(WaitFor([&] { return devices->RowById("DEMO-TNP-000001-ABCDE") != nullptr; }, 20000));
    EXPECT_EQ(devices->RowById(kNewCamera), nullptr);

    // the add button opens the wizard on its first page
    auto* pane = window->findChild<CUIVideoShowMainWidget*>();
    ASSERT_NE(pane, nullptr);
    wizard = pane->BindDevicePage();
    QPushButton* add = Child<QPushButton>(devices, "pushButton_bindDevice");
    ASSERT_TRUE(add && add->isVisible());
    QTest::mouseClick(add, Qt::LeftButton);
    ASSERT_EQ(pane->GetPage(), 5);
    ASSERT_TRUE(wizard->isVisible());
    EXPECT_EQ(WizardPage(), "page_setupCamera");
    Shot("1_setup");

    // the Wi-Fi name and password
    QTest::mouseClick(Child<QPushButton>(wizard, "pushButton_setupCameraNext"), Qt::LeftButton);
    ASSERT_EQ(WizardPage(), "page_inputWifiInfo");
    QTest::keyClicks(Child<QLineEdit>(wizard, "lineEdit_wifiName"), kWifiName);
    QLineEdit* password = Child<QLineEdit>(wizard, "lineEdit_wifiPassword");
    QTest::mouseClick(password, Qt::LeftButton);
    QTest::keyClicks(password, kWifiPassword);
    Shot("2_wifi");
    QTest::mouseClick(Child<QPushButton>(wizard, "pushButton_inputWifiInfoNext"), Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return WizardPage() == "page_scanQRCode"; }, 15000)) << WizardPage().toStdString();
    Shot("3_qrcode");

    // the camera's lens sees the window
    QTemporaryDir dir;
    const QString picture = dir.filePath("seen-by-the-camera.png");
    ASSERT_TRUE(ScreenShot(window).save(picture));
    const std::string seen = sims_->cameras.control("lens " + kNewCamera.toStdString() + " " + picture.toStdString() +
                                                    " " + sims_->cloud.ApiBaseUrl().toStdString());
    const QJsonObject lens = QJsonDocument::fromJson(QByteArray::fromStdString(seen)).object();
    ASSERT_TRUE(lens.value("bound").toBool()) << seen;
    EXPECT_EQ(lens.value("ssid").toString(), kWifiName);
    EXPECT_TRUE(lens.value("wifiJoined").toBool()) << "the camera did not recover the Wi-Fi password";

    // the wizard polls, the camera is found, its name is offered
    QTest::mouseClick(Child<QPushButton>(wizard, "pushButton_scanQRCodeNext"), Qt::LeftButton);
    EXPECT_EQ(WizardPage(), "page_pollBindResult");
    Shot("4_pairing");
    ASSERT_TRUE(WaitFor([&] { return WizardPage() == "page_bindSuccess"; }, 20000)) << WizardPage().toStdString();
    QLineEdit* name = Child<QLineEdit>(wizard, "lineEdit_deviceName");
    EXPECT_EQ(name->text(), "New camera");
    EXPECT_TRUE(devices->RowById(kNewCamera) != nullptr);
    Shot("5_success");

    // renamed with a room button
    QTest::mouseClick(Child<QPushButton>(wizard, "pushButton_bindSuccessPatio"), Qt::LeftButton);
    EXPECT_EQ(name->text(), "Patio");
    QTest::mouseClick(Child<QPushButton>(wizard, "pushButton_bindSuccessSave"), Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return pane->GetPage() == 0; }, 20000));
    const QJsonArray edits = sims_->cloud.RequestsTo("v2/devices/edit");
    ASSERT_EQ(edits.size(), 1);
    EXPECT_EQ(edits[0].toObject().value("verdict").toString(), "ok");
    STRU_DEVICE_INFO device;
    ASSERT_TRUE(CVQUserInfoMgr::GetInstance()->GetDeviceInfo(kNewCamera, &device));
    EXPECT_EQ(device.name, "Patio");
    ASSERT_TRUE(WaitFor([&] { return devices->RowById(kNewCamera) && devices->RowById(kNewCamera)->isVisible(); }));
    Shot("6_listed");

    // the new camera plays
    QListWidgetItem* item = nullptr;
    for (int i = 0; i < devices->ListWidget()->count() && !item; ++i)
        if (devices->RowOf(devices->ListWidget()->item(i)) == devices->RowById(kNewCamera))
            item = devices->ListWidget()->item(i);
    ASSERT_NE(item, nullptr);
    ClickListItem(devices->ListWidget(), item);
    ASSERT_EQ(CCameraShowMgr::GetInstance()->GetCurShowID(), kNewCamera);
    CCameraShowOne* page = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (page = window->findChild<CCameraShowOne*>()) != nullptr; }));
    CUICameraShowWidget* video = page->VideoWidget();
    ASSERT_TRUE(WaitFor([&] { return video->HasVideoFrame() && video->isVisible(); }, 30000));
    EXPECT_EQ(video->GrabVideoFrame().size(), QSize(640, 360));
    QTest::qWait(300);  // the video is presented by its own thread: a picture for people, it asserts nothing
    Shot("7_playing");
    QTest::mouseClick(Child<QPushButton>(page, "pushButton_videoclose"), Qt::LeftButton);
    EXPECT_TRUE(WaitFor([&] { return window->findChild<CCameraShowOne*>() == nullptr; }));
}

}  // namespace

static omdtest::TestMainSetup g_main([](omdtest::TestMainOptions& o) {
    o.beforeApp = [](const QString&) { qputenv("SDL_AUDIODRIVER", "dummy"); };
});
