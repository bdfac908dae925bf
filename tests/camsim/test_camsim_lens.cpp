// The simulated camera's lens: it reads the bind QR code of a picture, recovers the Wi-Fi name and
// password with the shared key, joins only its own network and then binds itself at the cloud
// simulator; a picture without a code, a wrong password and a used key bind nothing.
#include "app/common/CommonHelpers.h"
#include "binddevice/logic/BindQRText.h"
#include "tests/support/CamSimProcess.h"
#include "tests/support/CloudSimProcess.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

namespace {

const char kNewCamera[] = "DEMO-TNP-000010-NEWCM";

class CameraLens : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        cloud_ = new CloudSimProcess;
        std::string error;
        ASSERT_TRUE(cloud_->Start(&error)) << error;
        cameras_ = new CamSimProcess;
        ASSERT_TRUE(cameras_->start(std::string(OMD_SOURCE_DIR) + "/tools/camsim/data/demo.json")) << cameras_->error();
    }
    static void TearDownTestSuite() {
        delete cameras_;
        delete cloud_;
    }
    void SetUp() override { ASSERT_TRUE(cloud_->Reset()); }

    // Shows the camera a picture of a code and answers what it did.
    QJsonObject ShowCode(const QString& text) {
        const QString path = dir.filePath("code.png");
        EXPECT_TRUE(CreateQRCodeImage(text).save(path));
        return Show(path);
    }
    QJsonObject Show(const QString& picture, const char* camera = kNewCamera) {
        const std::string reply = cameras_->control(std::string("lens ") + camera + " " + picture.toStdString() + " " +
                                                    cloud_->ApiBaseUrl().toStdString());
        return QJsonDocument::fromJson(QByteArray::fromStdString(reply)).object();
    }

    static CloudSimProcess* cloud_;
    static CamSimProcess* cameras_;
    QTemporaryDir dir;
};
CloudSimProcess* CameraLens::cloud_ = nullptr;
CamSimProcess* CameraLens::cameras_ = nullptr;

TEST_F(CameraLens, ReadsTheCodeJoinsItsNetworkAndBinds) {
    // the code is read and the network joined; the cloud knows no such key (binding with a key
    // the cloud issued is the add-camera end-to-end test)
    const QString unknown = MakeBindQRText("bkUNKNOWN", "Home Wi-Fi", ScrambleWifiPassword("p%2ss w0rd+/=", BindScrambleKey()));
    QJsonObject seen = ShowCode(unknown);
    EXPECT_EQ(seen.value("ssid").toString(), "Home Wi-Fi");
    EXPECT_TRUE(seen.value("wifiJoined").toBool());
    EXPECT_EQ(seen.value("cloudCode").toString(), "20270");
    EXPECT_FALSE(seen.value("bound").toBool());

    // the wrong password: the camera does not join and binds nothing
    seen = ShowCode(MakeBindQRText("bkUNKNOWN", "Home Wi-Fi", ScrambleWifiPassword("p%2ss w0rd+/", BindScrambleKey())));
    EXPECT_FALSE(seen.value("wifiJoined").toBool());
    EXPECT_EQ(seen.value("cloudCode").toString(), "");
    EXPECT_EQ(seen.value("passwordBytes").toInt(), 12);

    // a picture without a code
    QImage blank(200, 200, QImage::Format_RGB888);
    blank.fill(Qt::white);
    ASSERT_TRUE(blank.save(dir.filePath("blank.png")));
    seen = Show(dir.filePath("blank.png"));
    EXPECT_EQ(seen.value("error").toString(), "no QR code in the picture");
    EXPECT_EQ(Show(dir.filePath("missing.png")).value("error").toString(), "cannot open the picture");
    // a code that is not a bind code
    EXPECT_EQ(ShowCode(QStringLiteral("https://example.com/")).value("error").toString(), "not a bind code");
    EXPECT_EQ(cloud_->RequestsTo("v2/qrcode/device_bind").size(), 1);
}

}  // namespace
