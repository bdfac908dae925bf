// One camera end to end through the real program's windows on an X server, against the cloud
// and camera simulators: typing the demo account into the login window, clicking the
// pan-tilt camera's row in the device list, its live picture moving, holding an arrow of the
// pan-tilt pad, listening to the camera's tone (SDL's disk driver), and closing the page.
// Only mouse and keyboard input drives the windows; the simulators tell what reached them.
#include "account/UIVQLogin.h"
#include "app/paths/DataPaths.h"
#include "app/GlobalApplication.h"
#include "camera/render/UICameraShowWidget.h"
#include "camera/showmgr/CameraShowMgr.h"
#include "camera/sound/AudioPlayDSoundThread.h"
#include "devices/page/UISetDeviceList.h"
#include "devices/rows/ListWidgetItemShowDevice.h"
#include "devices/rows/ListWidgetShowDeviceList.h"
#include "liveview/pane/UIVideoShowMainWidget.h"
#include "liveview/ptz/UICameraPTZDirection.h"
#include "liveview/single/CameraShowOne.h"
#include "services/session/VQUserInfoMgr.h"
#include "shell/ProgramParts.h"
#include "shell/VQClient.h"
#include "shell/interface/IUIMain.h"
#include "tests/support/DemoSimulators.h"
#include "tests/support/PcmMeasure.h"
#include "tests/support/ProgramWindowE2E.h"
#include "tests/support/TestMain.h"
#include "tests/support/WaitFor.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest/QTest>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

using omdtest::ClickListItem;
using omdtest::ScreenShot;
using omdtest::WaitFor;

QString ShotPath(const char* name) { return omdtest::E2EShotPath(QLatin1String(name)); }

// The pan-tilt camera of the demo data (H.265 over a relay, AAC sound at 16 kHz).
const QString kLivingRoom = QStringLiteral("DEMO-TNP-000002-FGHIJ");
QString g_speakerFile;  // where SDL's disk driver writes what the speaker plays

// Spread of the grey levels: 0 for a picture of one colour.
double GreySpread(const QImage& image) {
    double sum = 0, squares = 0;
    int n = 0;
    for (int y = 0; y < image.height(); y += 4)
        for (int x = 0; x < image.width(); x += 4) {
            const int g = qGray(image.pixel(x, y));
            sum += g;
            squares += double(g) * g;
            ++n;
        }
    if (!n) return 0;
    const double mean = sum / n;
    return std::sqrt(std::max(0.0, squares / n - mean * mean));
}

// Share of the sampled pixels that differ clearly between two pictures of one size.
double ChangedShare(const QImage& a, const QImage& b) {
    if (a.size() != b.size() || a.isNull()) return 0;
    int changed = 0, n = 0;
    for (int y = 0; y < a.height(); y += 2)
        for (int x = 0; x < a.width(); x += 2) {
            changed += std::abs(qGray(a.pixel(x, y)) - qGray(b.pixel(x, y))) > 24;
            ++n;
        }
    return double(changed) / n;
}

class SingleCameraE2E : public ProgramWindowSuite<::testing::Test> {
protected:
    QJsonObject CameraStatus(const QString& id) {
        const std::string reply = sims_->cameras.control("status " + id.toStdString());
        return QJsonDocument::fromJson(QByteArray::fromStdString(reply)).object();
    }
    QJsonObject PanTilt(const QString& id) { return CameraStatus(id).value("panTilt").toObject(); }
};

TEST_F(SingleCameraE2E, SignInWatchSteerListenAndClose) {
    QElapsedTimer clock;
    clock.start();

    // 1. The demo account typed into the login window.
    ASSERT_NO_FATAL_FAILURE(SignInDemoAccount());

    // 2. The device list shows the camera; a click on its row opens it.
    auto* devices = window->findChild<CUISetDeviceList*>();
    ASSERT_NE(devices, nullptr);
    ASSERT_TRUE(WaitFor([&] { return devices->RowById(kLivingRoom) && devices->RowById(kLivingRoom)->isVisible(); },
                        20000));
    QListWidgetItem* item = nullptr;
    for (int i = 0; i < devices->ListWidget()->count() && !item; ++i)
        if (devices->RowOf(devices->ListWidget()->item(i)) == devices->RowById(kLivingRoom))
            item = devices->ListWidget()->item(i);
    ASSERT_NE(item, nullptr);
    ClickListItem(devices->ListWidget(), item);
    ASSERT_EQ(CCameraShowMgr::GetInstance()->GetCurShowID(), kLivingRoom);
    auto* pane = window->findChild<CUIVideoShowMainWidget*>();
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->GetPage(), 1);

    // 3. Its picture plays: two frames a moment apart, neither blank, and not the same.
    CCameraShowOne* page = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (page = window->findChild<CCameraShowOne*>()) != nullptr; }));
    CUICameraShowWidget* video = page->VideoWidget();
    ASSERT_TRUE(WaitFor([&] { return video->HasVideoFrame() && video->isVisible(); }, 30000));
    const QImage first = video->GrabVideoFrame();
    ASSERT_FALSE(first.isNull());
    EXPECT_EQ(first.size(), QSize(640, 360));
    EXPECT_GT(GreySpread(first), 20.0);
    QImage second;
    EXPECT_TRUE(WaitFor(
        [&] {
            second = video->GrabVideoFrame();
            return ChangedShare(first, second) > 0.01;
        },
        10000))
        << "the picture did not change";
    EXPECT_GT(GreySpread(second), 20.0);
    QTest::qWait(200);  // settle the render window before the screen shot
    EXPECT_TRUE(ScreenShot(page).save(ShotPath("single_camera_playing.png")));

    // 4. Pan-tilt: the toolbar button opens the pad; holding the left arrow moves the camera
    //    (the command repeats while held), letting go stops it.
    QPushButton* ptzButton = Child<QPushButton>(page, "pushButton_PTZDirection");
    ASSERT_NE(ptzButton, nullptr);
    ASSERT_TRUE(ptzButton->isVisible()) << "the camera is not shown as a pan-tilt camera";
    QTest::mouseClick(ptzButton, Qt::LeftButton);
    CUICameraPTZDirection* pad = page->PTZPad();
    ASSERT_NE(pad, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(pad));
    const int commandsBefore = PanTilt(kLivingRoom).value("commands").toInt();
    QPushButton* left = pad->Button(3);
    QTest::mousePress(left, Qt::LeftButton, Qt::NoModifier, left->rect().center());
    EXPECT_TRUE(WaitFor([&] { return PanTilt(kLivingRoom).value("moving").toInt() == 3; }))
        << QJsonDocument(PanTilt(kLivingRoom)).toJson().toStdString();
    EXPECT_TRUE(WaitFor([&] { return PanTilt(kLivingRoom).value("commands").toInt() >= commandsBefore + 2; }))
        << "the move was not repeated while held";
    EXPECT_TRUE(ScreenShot(window).save(ShotPath("single_camera_pad.png")));
    QTest::mouseRelease(left, Qt::LeftButton, Qt::NoModifier, left->rect().center());
    EXPECT_TRUE(WaitFor([&] { return PanTilt(kLivingRoom).value("moving").toInt() == 0; }))
        << QJsonDocument(PanTilt(kLivingRoom)).toJson().toStdString();
    const QJsonObject stopped = PanTilt(kLivingRoom);
    EXPECT_LT(stopped.value("pan").toDouble(), 0.0) << "the camera did not turn left";
    EXPECT_EQ(pad->Direction(), 0);
    QTest::mouseClick(ptzButton, Qt::LeftButton);
    EXPECT_EQ(page->PTZPad(), nullptr);

    // 5. Listening: the camera's 440 Hz tone comes out of the speaker.
    QPushButton* listen = Child<QPushButton>(page, "pushButton_mute");
    QPushButton* stopListen = Child<QPushButton>(page, "pushButton_stopListen");
    ASSERT_TRUE(listen && stopListen);
    ASSERT_TRUE(listen->isVisible());
    const int audioBefore = CameraStatus(kLivingRoom).value("audioFrames").toInt();
    QTest::mouseClick(listen, Qt::LeftButton);
    EXPECT_TRUE(WaitFor([&] { return stopListen->isVisible() && !listen->isVisible(); }));
    ASSERT_TRUE(WaitFor([&] { return CameraStatus(kLivingRoom).value("audioFrames").toInt() > audioBefore + 20; }, 15000))
        << "the camera sends no sound";
    // at least a second of sound after the first sample that is not silence
    std::vector<int16_t> pcm;
    size_t firstSound = 0;
    int rate = 0, channels = 0;
    const bool heard = WaitFor(
        [&] {
            const dsound::WaveFormat format = CAudioPlayDSoundThread::GetInstance()->CurrentFormat();
            rate = format.sampleRate;
            channels = format.channels;
            if (rate <= 0 || channels <= 0) return false;
            pcm = soundtest::readPcm(g_speakerFile.toStdString());
            firstSound = 0;
            while (firstSound < pcm.size() && pcm[firstSound] == 0) ++firstSound;
            return (pcm.size() - firstSound) / size_t(channels) > size_t(rate);
        },
        20000);
    ASSERT_TRUE(heard) << "speaker file " << g_speakerFile.toStdString() << ": " << pcm.size() << " samples";
    const size_t frames = (pcm.size() - firstSound) / size_t(channels);
    EXPECT_NEAR(soundtest::frequencyOfSound(pcm.data() + firstSound, frames, rate, channels), 440, 4.4);
    EXPECT_GT(soundtest::rms(pcm.data() + firstSound, frames * size_t(channels)), 500.0);
    QTest::mouseClick(stopListen, Qt::LeftButton);
    EXPECT_TRUE(WaitFor([&] { return listen->isVisible() && !stopListen->isVisible(); }));

    // 6. Closing: the pane goes back to its welcome page and the camera is no longer watched.
    QTest::mouseClick(Child<QPushButton>(page, "pushButton_videoclose"), Qt::LeftButton);
    EXPECT_TRUE(WaitFor([&] { return window->findChild<CCameraShowOne*>() == nullptr; }));
    EXPECT_EQ(pane->GetPage(), 0);
    EXPECT_TRUE(Child<QWidget>(pane, "label_welcome")->isVisible());
    EXPECT_TRUE(CCameraShowMgr::GetInstance()->GetCurShowID().isEmpty());
    EXPECT_EQ(devices->CurrentItem(), nullptr);
    // the camera stops sending pictures
    int framesThen = CameraStatus(kLivingRoom).value("videoFrames").toInt();
    EXPECT_TRUE(WaitFor(
        [&] {
            QTest::qWait(400);
            const int now = CameraStatus(kLivingRoom).value("videoFrames").toInt();
            const bool still = now == framesThen;
            framesThen = now;
            return still;
        },
        10000))
        << QJsonDocument(CameraStatus(kLivingRoom)).toJson().toStdString();

    // The last picture became the camera's cover: saved with its thumbnail in the user's folder
    // and shown in its row (a dark placeholder before).
    const qint64 uid = CVQUserInfoMgr::GetInstance()->GetVQUserInfo().userid;
    EXPECT_TRUE(WaitFor([&] { return QFileInfo::exists(GetLastFrameImagePath(uid, kLivingRoom)); }, 10000));
    const QImage saved(GetLastFrameImagePath(uid, kLivingRoom));
    EXPECT_EQ(saved.size(), QSize(640, 360));
    EXPECT_TRUE(WaitFor([&] {
        CListWidgetItemShowDevice* row = devices->RowById(kLivingRoom);
        if (!row) return false;
        const QImage cover = row->GetCoverImage();
        if (cover.isNull()) return false;
        int minGray = 255, maxGray = 0;
        for (int y = 0; y < cover.height(); y += 7)
            for (int x = 0; x < cover.width(); x += 7) {
                minGray = std::min(minGray, qGray(cover.pixel(x, y)));
                maxGray = std::max(maxGray, qGray(cover.pixel(x, y)));
            }
        return maxGray - minGray > 40;  // the test picture's colours, not a flat placeholder
    }, 10000));

    std::printf("single camera end to end: %lld ms\n", static_cast<long long>(clock.elapsed()));
}

}  // namespace

// The speaker plays into a file; set before any sound thread opens the device.
static omdtest::TestMainSetup g_main([](omdtest::TestMainOptions& o) {
    o.beforeApp = [](const QString& root) {
        g_speakerFile = root + "/speaker.raw";
        qputenv("SDL_AUDIODRIVER", "disk");
        qputenv("SDL_DISKAUDIOFILE", g_speakerFile.toLocal8Bit());
    };
});
