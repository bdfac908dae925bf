// One camera end to end through the real program's windows on an X server, against the cloud
// and camera simulators: typing the demo account into the login window, clicking the
// pan-tilt camera's row in the device list, its live picture moving, holding an arrow of the
// pan-tilt pad, listening to the camera's tone (SDL's disk driver), and closing the page; and
// SD-card playback from the list row to the card's recordings and back to live, for a camera
// of each P2P family.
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
#include "liveview/menus/MenuSelectValue.h"
#include "liveview/single/CameraShowOne.h"
#include "liveview/timeline/CameraShowSDCardControl.h"
#include "liveview/timeline/SDCardTimeline.h"
#include "liveview/tips/UICameraShowTips.h"
#include "services/session/VQUserInfoMgr.h"
#include "shell/calendar/UICalendarSelectValidDateDlg.h"
#include "shell/ProgramParts.h"
#include "shell/VQClient.h"
#include "shell/interface/IUIMain.h"
#include "shell/popup/VQCommonShowDlg.h"
#include "tests/support/DemoSimulators.h"
#include "tests/support/PcmMeasure.h"
#include "tests/support/ProgramWindowE2E.h"
#include "tests/support/TestMain.h"
#include "tests/support/WaitFor.h"
#include "tests/support/WhenModal.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QTextBrowser>
#include <QTemporaryDir>
#include <QtTest/QTest>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

using omdtest::WhenModal;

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
    void TearDown() override {
        // A test that stopped half-way leaves its view open: closed before its page goes.
        CCameraShowMgr::GetInstance()->CloseAllCameraShow(false);
        ProgramWindowSuite::TearDown();
    }

    QJsonObject CameraStatus(const QString& id) {
        const std::string reply = sims_->cameras.control("status " + id.toStdString());
        return QJsonDocument::fromJson(QByteArray::fromStdString(reply)).object();
    }
    QJsonObject PanTilt(const QString& id) { return CameraStatus(id).value("panTilt").toObject(); }

    // A click on the camera's row in the device list opens its single page.
    void OpenFromList(const QString& id) {
        auto* devices = window->findChild<CUISetDeviceList*>();
        ASSERT_NE(devices, nullptr);
        ASSERT_TRUE(WaitFor([&] { return devices->RowById(id) && devices->RowById(id)->isVisible(); }, 20000));
        QListWidgetItem* item = nullptr;
        for (int i = 0; i < devices->ListWidget()->count() && !item; ++i)
            if (devices->RowOf(devices->ListWidget()->item(i)) == devices->RowById(id))
                item = devices->ListWidget()->item(i);
        ASSERT_NE(item, nullptr);
        ClickListItem(devices->ListWidget(), item);
        ASSERT_EQ(CCameraShowMgr::GetInstance()->GetCurShowID(), id);
        auto* pane = window->findChild<CUIVideoShowMainWidget*>();
        ASSERT_NE(pane, nullptr);
        EXPECT_EQ(pane->GetPage(), 1);
    }
};

TEST_F(SingleCameraE2E, SignInWatchSteerListenAndClose) {
    QElapsedTimer clock;
    clock.start();

    // 1. The demo account typed into the login window.
    ASSERT_NO_FATAL_FAILURE(SignInDemoAccount());

    // 2. The device list shows the camera; a click on its row opens it.
    ASSERT_NO_FATAL_FAILURE(OpenFromList(kLivingRoom));
    auto* devices = window->findChild<CUISetDeviceList*>();
    auto* pane = window->findChild<CUIVideoShowMainWidget*>();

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
    QTest::qWait(200);  // the video is presented by its own thread: a picture for people, it asserts nothing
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
            QTest::qWait(400);  // a look every 400 ms: still when no frame came in that time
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

// SD-card playback end to end: cameras with three recordings today on their card, one of each
// P2P family (both offer playback speeds).
const QString kFrontDoor = QStringLiteral("DEMO-TNP-000001-ABCDE");  // PPPP
const QString kHallway = QStringLiteral("DEMOIOTC00000002YZAB");    // IOTC
QString g_cameraData;                                                 // the data set written below
QDateTime g_recordings[3];                                            // starts, UTC
const int kRecordingSeconds[3] = {120, 60, 180};

// The demo cameras with the recordings of g_recordings on the two cameras' cards.
bool WriteSDCardDataSet(const QString& path) {
    QFile demo(QStringLiteral(OMD_SOURCE_DIR "/tools/camsim/data/demo.json"));
    if (!demo.open(QIODevice::ReadOnly)) return false;
    QJsonObject root = QJsonDocument::fromJson(demo.readAll()).object();
    QJsonArray cameras = root.value("cameras").toArray();
    for (int i = 0; i < cameras.size(); ++i) {
        QJsonObject camera = cameras[i].toObject();
        const QString id = camera.value("id").toString();
        if (id != kFrontDoor && id != kHallway) continue;
        QJsonArray recordings;
        for (int r = 0; r < 3; ++r)
            recordings.append(QJsonObject{{"start", g_recordings[r].toString(Qt::ISODate)},
                                          {"seconds", kRecordingSeconds[r]}});
        camera["sdCard"] = QJsonObject{{"state", 1}, {"recordings", recordings}};
        cameras[i] = camera;
    }
    root["cameras"] = cameras;
    QFile out(path);
    return out.open(QIODevice::WriteOnly) && out.write(QJsonDocument(root).toJson()) > 0;
}

class SDCardE2E : public SingleCameraE2E {
protected:
    static void SetUpTestSuite() {
        // Three recordings that started today before now: 20, 15 and 10 minutes ago.
        const QDateTime now = QDateTime::currentDateTimeUtc();
        const QDateTime first = QDateTime::fromSecsSinceEpoch(now.toSecsSinceEpoch() - 20 * 60, Qt::UTC);
        for (int r = 0; r < 3; ++r) g_recordings[r] = first.addSecs(r * 5 * 60);
        g_cameraData = omdtest::DataRoot() + "/sdcard_cameras.json";  // this run's own folder
        ASSERT_TRUE(WriteSDCardDataSet(g_cameraData));
        sims_ = new DemoSimulators;
        std::string error;
        ASSERT_TRUE(sims_->Start(&error, g_cameraData.toStdString())) << error;
        InstallProgramParts();
    }
    void SetUp() override {
        if (g_recordings[0].toLocalTime().date() != QDate::currentDate())
            GTEST_SKIP() << "too close to midnight for recordings of today";
        SingleCameraE2E::SetUp();
    }

    // The camera's own reading of the last playback request, -1 before any.
    qint64 LastPlayback(const QString& id) { return qint64(CameraStatus(id).value("lastPlayback").toDouble()); }
    QString VideoMode(const QString& id) { return CameraStatus(id).value("video").toString(); }

    void PlayBackAndReturn(const QString& id, const char* shotName) {
        ASSERT_NO_FATAL_FAILURE(SignInDemoAccount());
        ASSERT_NO_FATAL_FAILURE(OpenFromList(id));
        CCameraShowOne* page = nullptr;
        ASSERT_TRUE(WaitFor([&] { return (page = window->findChild<CCameraShowOne*>()) != nullptr; }));
        CUICameraShowWidget* video = page->VideoWidget();
        ASSERT_TRUE(WaitFor([&] { return video->HasVideoFrame() && video->isVisible(); }, 30000));
        EXPECT_EQ(VideoMode(id), "live");

        // The card's recording list reaches the timeline and the SD-card button comes on.
        QPushButton* sdButton = Child<QPushButton>(page, "pushButton_SDCard");
        CCameraShowSDCardControl* bar = page->SDCardControl();
        ASSERT_TRUE(sdButton && bar);
        ASSERT_TRUE(WaitFor([&] { return sdButton->isEnabled() && !bar->IsRecordListEmpty(); }, 20000));
        const int recorded = kRecordingSeconds[0] + kRecordingSeconds[1] + kRecordingSeconds[2];
        EXPECT_EQ(bar->GetRecordedSecondsOfDay(QDate::currentDate()), recorded);

        // SD-card mode plays from the first recording of today: the camera reads that start.
        QTest::mouseClick(sdButton, Qt::LeftButton);
        EXPECT_TRUE(bar->isVisible());
        EXPECT_FALSE(sdButton->isVisible());
        ASSERT_TRUE(WaitFor([&] { return VideoMode(id) == "playback"; }, 15000))
            << QJsonDocument(CameraStatus(id)).toJson().toStdString();
        EXPECT_EQ(LastPlayback(id), g_recordings[0].toSecsSinceEpoch());
        QPushButton* dateButton = Child<QPushButton>(page, "pushButton_SDCard_Calendar");
        const QDate today = QDate::currentDate();
        EXPECT_EQ(dateButton->text(), QStringLiteral("%1/%2 saved 0 hrs 6 mins of video").arg(today.month()).arg(today.day()));
        // the played-back pictures come in and move the cursor through the first recording
        ASSERT_TRUE(WaitFor(
            [&] {
                const QDateTime at = bar->GetPlayTime();
                return at.isValid() && at.toUTC() > g_recordings[0] && video->HasVideoFrame();
            },
            15000));
        QTest::qWait(300);  // the video is presented by its own thread: a picture for people, it asserts nothing
        EXPECT_TRUE(ScreenShot(page).save(ShotPath(shotName)));

        // A click into the third recording on the ruler plays from there.
        QWidget* ruler = Child<QWidget>(bar, "widget_showRecord");
        ASSERT_NE(ruler, nullptr);
        const QDateTime target = g_recordings[2].addSecs(kRecordingSeconds[2] / 2);
        const qint64 perPixel = SDCardSecondsPerPixel(bar->GetScale());
        const int x = ruler->width() / 2 +
                      int((target.toSecsSinceEpoch() - bar->GetShownTime().toSecsSinceEpoch()) / perPixel);
        ASSERT_GT(x, 0);
        ASSERT_LT(x, ruler->width());
        const int requests = CameraStatus(id).value("playbackRequests").toInt();
        QTest::mouseClick(ruler, Qt::LeftButton, Qt::NoModifier, QPoint(x, ruler->height() / 2));
        ASSERT_TRUE(WaitFor([&] { return CameraStatus(id).value("playbackRequests").toInt() > requests; }));
        const qint64 asked = LastPlayback(id);
        EXPECT_GE(asked, g_recordings[2].toSecsSinceEpoch());
        EXPECT_LT(asked, g_recordings[2].toSecsSinceEpoch() + kRecordingSeconds[2]);
        EXPECT_TRUE(WaitFor([&] { return bar->GetPlayTime().isValid() && bar->GetPlayTime().toUTC() >= g_recordings[2]; },
                            15000));

        // The date button's calendar: today is the day with recordings; choosing it plays from its
        // first recording again.
        const int beforeCalendar = CameraStatus(id).value("playbackRequests").toInt();
        bool chose = false;
        omdtest::WhenModal<CUICalendarSelectValidDateSDCard>([&](CUICalendarSelectValidDateSDCard* dialog) {
            EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog));
            CUICalendarSelectValidDate* calendar = dialog->Calendar();
            for (int i = 0; i < 42; ++i) {
                CUIButtonSelectValidDate* cell = calendar->FindDayCell(i);
                EXPECT_EQ(cell->isEnabled(), cell->GetDate() == today) << i;
                if (cell->GetDate() == today) {
                    QTest::mouseClick(cell, Qt::LeftButton);
                    chose = true;
                }
            }
            EXPECT_TRUE(ScreenShot(dialog).save(ShotPath(qPrintable(QString(shotName).replace(".png", "_calendar.png")))));
            QTest::mouseClick(dialog->findChild<QPushButton*>("pushButton_Ok"), Qt::LeftButton);
        });
        QTest::mouseClick(dateButton, Qt::LeftButton);
        EXPECT_TRUE(chose);
        EXPECT_TRUE(WaitFor([&] { return CameraStatus(id).value("playbackRequests").toInt() > beforeCalendar; }));
        EXPECT_EQ(LastPlayback(id), g_recordings[0].toSecsSinceEpoch());

        // The speed menu's 4X reaches the camera; the listen button waits for normal speed.
        QPushButton* speed = Child<QPushButton>(page, "pushButton_changeSpeed");
        ASSERT_TRUE(speed->isVisible());
        QTest::mouseClick(speed, Qt::LeftButton);
        CMenuSelectSDCardPlaySpeed* menu = nullptr;
        ASSERT_TRUE(WaitFor([&] { return (menu = page->findChild<CMenuSelectSDCardPlaySpeed*>()) && menu->isVisible(); }));
        QTest::mouseClick(menu->pushButton_X4, Qt::LeftButton);
        EXPECT_TRUE(WaitFor([&] { return CameraStatus(id).value("playSpeed").toInt() == 4; }))
            << QJsonDocument(CameraStatus(id)).toJson().toStdString();
        EXPECT_EQ(speed->text(), QStringLiteral("4X"));
        EXPECT_FALSE(Child<QPushButton>(page, "pushButton_mute")->isEnabled());

        // Back to live: live pictures again, with the live buttons.
        QPushButton* back = Child<QPushButton>(page, "pushButton_SDCardBackOff");
        ASSERT_TRUE(back->isVisible());
        ASSERT_TRUE(WaitFor([&] { return back->isEnabled(); }));
        QTest::mouseClick(back, Qt::LeftButton);
        EXPECT_TRUE(WaitFor([&] { return VideoMode(id) == "live"; }, 15000));
        // at normal speed, at the camera too, with the live controls usable again
        EXPECT_TRUE(WaitFor([&] { return CameraStatus(id).value("playSpeed").toInt() == 1; }))
            << QJsonDocument(CameraStatus(id)).toJson().toStdString();
        for (const char* name : {"pushButton_mute", "pushButton_snapCamera", "pushButton_localRecord"})
            EXPECT_TRUE(WaitFor([&] { return Child<QPushButton>(page, name)->isEnabled(); })) << name;
        EXPECT_TRUE(sdButton->isVisible());
        EXPECT_FALSE(bar->isVisible());
        EXPECT_TRUE(Child<QPushButton>(page, "pushButton_videoclose")->isVisible());
        const int framesBefore = CameraStatus(id).value("videoFrames").toInt();
        QImage before = video->GrabVideoFrame();
        EXPECT_TRUE(WaitFor(
            [&] {
                return CameraStatus(id).value("videoFrames").toInt() > framesBefore + 10 &&
                       ChangedShare(before, video->GrabVideoFrame()) > 0.01;
            },
            15000))
            << "no live picture after the return";
        EXPECT_TRUE(WaitFor([&] { return sdButton->isEnabled(); }, 20000)) << "the card is not known again";
        QTest::mouseClick(Child<QPushButton>(page, "pushButton_videoclose"), Qt::LeftButton);
        EXPECT_TRUE(WaitFor([&] { return window->findChild<CCameraShowOne*>() == nullptr; }));
    }
};

TEST_F(SDCardE2E, TnpCameraPlaysItsCardAndReturnsToLive) { PlayBackAndReturn(kFrontDoor, "sdcard_tnp.png"); }

TEST_F(SDCardE2E, TutkCameraPlaysItsCardAndReturnsToLive) { PlayBackAndReturn(kHallway, "sdcard_tutk.png"); }

TEST_F(SingleCameraE2E, RecordListenStopAndTheSavedFileHoldsVideoAndSound) {
    QTemporaryDir saves;
    ASSERT_TRUE(saves.isValid());
    WriteSetIni("LiveLocalRecordSavePath", saves.path());
    ASSERT_NO_FATAL_FAILURE(SignInDemoAccount());
    ASSERT_NO_FATAL_FAILURE(OpenFromList(kLivingRoom));
    CCameraShowOne* page = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (page = window->findChild<CCameraShowOne*>()) != nullptr; }));
    ASSERT_TRUE(WaitFor([&] { return page->VideoWidget()->HasVideoFrame(); }, 30000));
    QPushButton* listen = Child<QPushButton>(page, "pushButton_mute");
    // the page enables its controls once the camera plays, which can follow the first picture
    ASSERT_TRUE(WaitFor([&] { return listen->isVisible() && listen->isEnabled(); }, 15000));
    QTest::mouseClick(listen, Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return !listen->isVisible(); }));

    // Record: the tip over the video counts the seconds.
    QPushButton* record = Child<QPushButton>(page, "pushButton_localRecord");
    QTest::mouseClick(record, Qt::LeftButton);
    ASSERT_TRUE(record->isChecked());
    ASSERT_NE(page->LocalRecordTip(), nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(page->LocalRecordTip()));
    EXPECT_TRUE(WaitFor([&] {
        return page->LocalRecordTip()->TextLabel()->text() == "The video has recorded 00:00:04";
    }, 15000)) << page->LocalRecordTip()->TextLabel()->text().toStdString();
    EXPECT_TRUE(ScreenShot(window).save(ShotPath("single_camera_recording.png")));

    // Stop: the saved message names the folder; the file is there and ffprobe reads it.
    QString message;
    WhenModal<CVQCommonShowDlg>([&](CVQCommonShowDlg* box) {
        message = box->findChild<QTextBrowser*>("textBrowser")->toPlainText();
        ScreenShot(window).save(ShotPath("single_camera_record_saved.png"));
        box->findChild<QPushButton*>("pushButton_Cancel")->click();
    });
    QTest::mouseClick(record, Qt::LeftButton);
    EXPECT_FALSE(record->isChecked());
    EXPECT_EQ(page->LocalRecordTip(), nullptr);
    EXPECT_TRUE(message.contains("Your video has been saved to")) << message.toStdString();
    EXPECT_TRUE(message.contains(saves.path())) << message.toStdString();
    const QStringList files = QDir(saves.path()).entryList({"*_Record.mp4"});
    ASSERT_EQ(files.size(), 1) << QDir(saves.path()).entryList().join(",").toStdString();
    QProcess ffprobe;
    ffprobe.start("ffprobe", {"-v", "error", "-show_entries", "stream=codec_name,width,height,channels,sample_rate",
                              "-of", "csv=p=0", saves.path() + "/" + files[0]});
    ASSERT_TRUE(ffprobe.waitForFinished(30000));
    const QString streams = QString::fromUtf8(ffprobe.readAllStandardOutput());
    EXPECT_EQ(ffprobe.exitCode(), 0) << ffprobe.readAllStandardError().toStdString();
    EXPECT_TRUE(streams.contains("hevc,640,360")) << streams.toStdString();
    EXPECT_TRUE(streams.contains("aac,16000,1")) << streams.toStdString();

    QTest::mouseClick(Child<QPushButton>(page, "pushButton_videoclose"), Qt::LeftButton);
    EXPECT_TRUE(WaitFor([&] { return window->findChild<CCameraShowOne*>() == nullptr; }));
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
