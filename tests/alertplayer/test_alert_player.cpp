// The alert player page on a fake main window: showing alerts of each kind, downloading and
// playing their clips (real MP4 files with sound, played by the engine's media player with
// SDL's disk audio driver), the slider, play after the end, a clip shorter than a second and a
// broken one, the thumbnail strip, retry, previous/next, delete and save-as.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

#include "tests/alertplayer/AlertPlayerTestSupport.h"
#include "tests/support/PcmMeasure.h"
#include "tests/support/TestMain.h"
#include "tests/support/WaitFor.h"
#include "tests/support/FolderDialogProbe.h"
#include "tests/support/WhenModal.h"
#include "alertmsg/ui/SliderVideoShowAlertMsg.h"
#include "alertmsg/ui/UIVideoShowAlertMsg.h"
#include "alertmsg/ui/UIVideoShowAlertMsgImgTumb.h"
#include "alertmsg/ui/UIVideoShowAlertMsgState.h"
#include "camera/render/UICameraShowWidgetDDraw.h"
#include "liveview/tips/UICameraShowTips.h"
#include "services/session/DeviceInfo.h"
#include "services/session/VQUserInfoMgr.h"
#include "shell/popup/VQCommonShowDlg.h"

using namespace alertplayertest;
using omdtest::WaitFor;

namespace {

QString g_pcm;

static omdtest::TestMainSetup g_main([](omdtest::TestMainOptions& o) {
    o.beforeApp = [](const QString& root) {
        g_pcm = root + "/sound.pcm";
        qputenv("SDL_AUDIODRIVER", "disk");
        qputenv("SDL_DISKAUDIOFILE", g_pcm.toLocal8Bit());
    };
});

STRU_DEVICE_INFO Camera(const QString& uid, const QString& name, int category = 0, int kind = 0) {
    STRU_DEVICE_INFO d;
    d.uid = uid;
    d.name = name;
    d.category = category;
    d.kind = kind;
    return d;
}

STRU_ALERTMSG_INFO Alert(const QString& uid, uint time, int type, const QString& clip, int pictures = 1) {
    STRU_ALERTMSG_INFO a;
    a.deviceId = uid;
    a.time = time;
    a.type = type;
    a.videoUrl = clip;
    a.video_pwd = "VideoKey";
    a.videoExpire = time + 86400;
    for (int i = 0; i < pictures; ++i) {
        a.videoImageUrls << QString("http://127.0.0.1/pic/%1/%2").arg(time).arg(i);
        a.pic_pwds << QString("PicKey%1").arg(i);
    }
    return a;
}

QPixmap Picture(QColor c) {
    QPixmap p(160, 90);
    p.fill(c);
    return p;
}

class AlertPlayer : public ::testing::Test {
protected:
    void SetUp() override {
        window.Add<ILogicAlertMsg>(&logic);
        window.Add<IUIAlertMsgList>(&list);
        window.Add<IUIVQVideoShowMain>(&pane);
        page = new CUIVideoShowAlertMsg(&window);
        window.Add<IUIVQVideoShowAlertMsg>(page);
        page->ConnectAlertLogic();
        window.resize(762, 543);
        page->resize(762, 543);
        window.show();
        STRU_VQ_USER_INFO user;
        user.userid = 4242;
        CVQUserInfoMgr::GetInstance()->SetVQUserInfo(user);
        DeviceInfoMap devices{{"CAM-1", Camera("CAM-1", "Front door", 0, 1)}};
        CVQUserInfoMgr::GetInstance()->ClearPendingDevices();
        CVQUserInfoMgr::GetInstance()->AddPendingDevices(devices);
        CVQUserInfoMgr::GetInstance()->CommitPendingDevices();
        QDir().mkpath(QFileInfo(GetAlertMsgVideoPath(4242)).path());
    }
    void TearDown() override {
        window.interfaces.remove(IUIVQVideoShowAlertMsg::kInterfaceId);
        delete page;
        EXPECT_EQ(logic.connected, 0);
    }
    template <class T>
    T* Child(const char* name) {
        return page->findChild<T*>(name);
    }
    QPushButton* Button(const char* name) { return Child<QPushButton>(name); }
    CUIVideoShowAlertMsgState* Overlay() { return Child<CUIVideoShowAlertMsgState>("widget_alertMsgState"); }
    CSliderVideoShowAlertMsg* Slider() { return Child<CSliderVideoShowAlertMsg>("horizontalSlider"); }
    QString Duration() { return Child<QLabel>("label_duration")->text(); }
    bool OnStatePage() { return Child<QStackedWidget>("stackedWidget_video")->currentIndex() == 1; }
    // Shows a clip alert and ends its download with the given clip.
    void ShowAndDownload(const STRU_ALERTMSG_INFO& a, const char* clip) {
        page->ShowAlertMsg(Camera(a.deviceId, "Front door"), Picture(Qt::darkCyan), a);
        ASSERT_FALSE(logic.downloads.isEmpty());
        logic.FinishDownload(0, MediaFile(clip));
    }

    omdtest::FakeMainWindow window;
    FakeAlertLogic logic;
    FakeAlertList list;
    FakePane pane;
    CUIVideoShowAlertMsg* page = nullptr;
};

TEST_F(AlertPlayer, ClipIsDownloadedPlayedWithSoundSeekedAndReplayed) {
    const STRU_ALERTMSG_INFO a = Alert("CAM-1", 1700000000, 1, "http://127.0.0.1/clip/1");
    page->ShowAlertMsg(Camera("CAM-1", "Front door"), Picture(Qt::darkCyan), a);
    ASSERT_EQ(logic.downloads.size(), 1);
    EXPECT_EQ(logic.downloads[0].url, a.videoUrl);
    EXPECT_EQ(logic.downloads[0].key, "VideoKey");
    EXPECT_EQ(logic.downloads[0].kind, 1);
    EXPECT_EQ(logic.downloads[0].path, GetAlertMsgVideoPath(4242));
    EXPECT_TRUE(OnStatePage());
    EXPECT_EQ(Overlay()->ShownPage(), 2);  // loading
    EXPECT_FALSE(Button("pushButton_alertVideoPlay")->isEnabled());
    EXPECT_EQ(Duration(), "00:00/00:00");

    // A result for another clip changes nothing.
    emit logic.signal_downloadAlertVideoResult("http://127.0.0.1/clip/other", 0, QString());
    EXPECT_EQ(page->State(), 0);

    logic.FinishDownload(0, MediaFile("alertclip.mp4"));
    EXPECT_EQ(page->State(), 4);
    EXPECT_TRUE(page->IsPlaying());
    EXPECT_FALSE(OnStatePage());
    EXPECT_TRUE(Button("pushButton_SaveAlertMsgVideo")->isEnabled());
    ASSERT_TRUE(WaitFor([&] { return page->Duration() == 3; }));
    EXPECT_EQ(Duration().right(5), "00:03");
    // Sound on: the tone of the clip reaches the audio device.
    QTest::mouseClick(Button("pushButton_mute"), Qt::LeftButton);
    EXPECT_TRUE(Button("pushButton_mute")->isHidden());
    EXPECT_FALSE(Button("pushButton_unMute")->isHidden());
    auto* video = Child<CUICameraShowWidgetDDraw>("widget_video");
    // Its pictures reach the widget: more than the first one. How many of them do depends on the
    // machine (the player drops pictures that come late for the sound's clock).
    EXPECT_TRUE(WaitFor([&] { return video->VideoFrameCount() > 1; }));
    ASSERT_TRUE(WaitFor([&] { return page->IsEnded(); }, 15000));
    EXPECT_EQ(Slider()->value(), 99);
    EXPECT_EQ(Duration(), "00:03/00:03");
    EXPECT_FALSE(page->IsPlaying());
    EXPECT_FALSE(Button("pushButton_alertVideoPlay")->isHidden());
    {
        // The tone of the clip, before the player's drift correction may stretch it.
        const std::vector<int16_t> pcm = soundtest::readPcm(g_pcm.toStdString());
        size_t first = 0;
        while (first < pcm.size() && pcm[first] == 0) ++first;
        ASSERT_GT(pcm.size(), first + 8000);
        const size_t from = first + 320, to = first + 6400;
        EXPECT_NEAR(soundtest::frequency(pcm.data() + from, to - from, 16000), 660.0, 20.0);
        EXPECT_GT(soundtest::rms(pcm.data() + from, pcm.size() - from), 300.0);
    }
    // Play after the end starts again at 0 s.
    QTest::mouseClick(Button("pushButton_alertVideoPlay"), Qt::LeftButton);
    EXPECT_FALSE(page->IsEnded());
    EXPECT_EQ(page->LastPosition(), 0);
    EXPECT_EQ(Slider()->value(), 0);
    EXPECT_TRUE(page->IsPlaying());
    EXPECT_TRUE(WaitFor([&] { return page->LastPosition() >= 1; }));

    // Pressing the slider's groove seeks to that proportion at once.
    QTest::mousePress(Slider(), Qt::LeftButton, {}, QPoint(Slider()->width() / 2, Slider()->height() / 2));
    const int value = Slider()->value();
    EXPECT_NEAR(value, 49, 3);
    EXPECT_EQ(page->LastPosition(), value * 3 / 99);
    QTest::mouseRelease(Slider(), Qt::LeftButton, {}, QPoint(Slider()->width() / 2, Slider()->height() / 2));
    EXPECT_TRUE(WaitFor([&] { return page->IsEnded(); }, 15000));

    // Pause and play follow the page's notion of playing.
    QTest::mouseClick(Button("pushButton_alertVideoPlay"), Qt::LeftButton);
    QTest::mouseClick(Button("pushButton_alertVideoPause"), Qt::LeftButton);
    EXPECT_FALSE(page->IsPlaying());
    page->ClearAlertMsg();
    EXPECT_FALSE(page->HasPlayer());
    EXPECT_TRUE(page->GetCurrentAlertMsg().deviceId.isEmpty());
}

TEST_F(AlertPlayer, ShortAndBrokenClipsEndInTheirStates) {
    // Shorter than a second: the duration may be 0, and the slider is then left alone.
    ShowAndDownload(Alert("CAM-1", 1700000100, 1, "http://127.0.0.1/clip/short"), "alertclip-short.mp4");
    ASSERT_TRUE(WaitFor([&] { return page->IsEnded(); }, 15000));
    EXPECT_EQ(page->State(), 4);
    EXPECT_LE(page->Duration(), 1);
    EXPECT_FALSE(page->IsPlaying());

    // A clip that is no media: "Unable to play this video" with the retry button.
    const QString broken = QDir(omdtest::DataRoot()).filePath("broken.mp4");
    {
        QFile f(broken);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray("\0\0\0\x18" "ftypisom\0\0\x02\0isomiso2", 24) + QByteArray(3000, '\x5a'));
    }
    const STRU_ALERTMSG_INFO b = Alert("CAM-1", 1700000200, 1, "http://127.0.0.1/clip/broken");
    page->ShowAlertMsg(Camera("CAM-1", "Front door"), QPixmap(), b);
    logic.FinishDownload(0, broken);
    ASSERT_TRUE(WaitFor([&] { return page->State() == 2; }, 15000));
    EXPECT_FALSE(page->HasPlayer());
    EXPECT_TRUE(OnStatePage());
    EXPECT_EQ(Overlay()->ShownPage(), 1);
    EXPECT_EQ(Overlay()->findChild<QLabel*>("label_4")->text(), "Unable to play this video");
    EXPECT_FALSE(Button("pushButton_alertVideoPlay")->isHidden());
    EXPECT_FALSE(Button("pushButton_alertVideoPlay")->isEnabled());

    // Retry asks for the clip again.
    const int before = logic.downloads.size();
    QTest::mouseClick(Overlay()->findChild<QPushButton*>("pushButton_retry"), Qt::LeftButton);
    EXPECT_EQ(logic.downloads.size(), before + 1);
    EXPECT_EQ(page->State(), 0);
    EXPECT_EQ(Overlay()->ShownPage(), 2);
}

// A position reported while the duration is 0 (before the duration, or a clip shorter than a
// second) moves the text only; the slider stays and seeking still works.
TEST_F(AlertPlayer, PositionWithoutADurationLeavesTheSlider) {
    ShowAndDownload(Alert("CAM-1", 1700000150, 1, "http://127.0.0.1/clip/nodur"), "alertclip.mp4");
    ASSERT_TRUE(page->HasPlayer());
    QTest::mouseClick(Button("pushButton_alertVideoPause"), Qt::LeftButton);
    Slider()->SetValueSilently(7);
    page->slot_OnVideoOpend(0);
    page->slot_onPlayPositionChanged(2);
    EXPECT_EQ(Duration(), "00:02/00:00");
    EXPECT_EQ(Slider()->value(), 7);
    QTest::mousePress(Slider(), Qt::LeftButton, {}, QPoint(Slider()->width() / 2, Slider()->height() / 2));
    QTest::mouseRelease(Slider(), Qt::LeftButton, {}, QPoint(Slider()->width() / 2, Slider()->height() / 2));
    EXPECT_EQ(page->LastPosition(), 0);
    EXPECT_TRUE(page->HasPlayer());
}

TEST_F(AlertPlayer, DownloadFailuresShowTheirTexts) {
    const struct {
        int result;
        int page;
        const char* text;
    } cases[] = {{1, 1, "Unable to download"}, {2, 1, "Unable to download"},
                 {3, 0, "The link has expired, please retry after refreshing"}};
    uint time = 1700000300;
    for (const auto& c : cases) {
        page->ShowAlertMsg(Camera("CAM-1", "Front door"), Picture(Qt::gray), Alert("CAM-1", ++time, 1, "http://x/c"));
        logic.FinishDownload(c.result);
        EXPECT_EQ(Overlay()->ShownPage(), c.page) << c.result;
        const char* label = c.page == 1 ? "label_4" : "label";
        EXPECT_EQ(Overlay()->findChild<QLabel*>(label)->text(), c.text) << c.result;
        EXPECT_FALSE(page->HasPlayer());
    }
}

TEST_F(AlertPlayer, KindsLabelsAndIdentity) {
    const uint t = 1700000400;
    // A photo without clip: its picture without mask and no text; Save once the picture is there.
    page->ShowAlertMsg(Camera("CAM-1", "Front door"), Picture(Qt::red), Alert("CAM-1", t, 8, QString()));
    EXPECT_TRUE(logic.downloads.isEmpty());
    EXPECT_TRUE(OnStatePage());
    EXPECT_EQ(Overlay()->ShownPage(), -1);
    EXPECT_FALSE(Overlay()->HasMask());
    EXPECT_TRUE(Child<QLabel>("label_alerttype")->isHidden());
    EXPECT_FALSE(Button("pushButton_SaveAlertMsgVideo")->isEnabled());
    page->OnAlertMsgImageLoaded(Picture(Qt::yellow));
    EXPECT_TRUE(Button("pushButton_SaveAlertMsgVideo")->isEnabled());

    // Another kind without clip: masked picture and "This activities has no video".
    page->ShowAlertMsg(Camera("CAM-1", "Front door"), Picture(Qt::red), Alert("CAM-1", t + 1, 2, QString()));
    EXPECT_TRUE(Overlay()->HasMask());
    EXPECT_EQ(Overlay()->findChild<QLabel*>("label")->text(), "This activities has no video");
    EXPECT_FALSE(Child<QLabel>("label_alerttype")->isHidden());
    EXPECT_EQ(Child<QLabel>("label_camerastate")->text(), "Activities");

    // A motion clip: start and end time, the blue badge, no sound buttons.
    STRU_ALERTMSG_INFO motion = Alert("CAM-1", t + 2, 10, "http://x/m");
    motion.timeOriginal = t + 62;
    page->ShowAlertMsg(Camera("CAM-1", "Front door"), QPixmap(), motion);
    const QString start = QDateTime::fromSecsSinceEpoch(t + 2).toString("yyyy/MM/dd hh:mm");
    const QString end = QDateTime::fromSecsSinceEpoch(t + 62).toString("yyyy/MM/dd hh:mm");
    EXPECT_EQ(Child<QLabel>("label_alerttime")->text(), start + " - " + end);
    EXPECT_TRUE(Child<QWidget>("widget_listen")->isHidden());
    EXPECT_TRUE(Child<QLabel>("label_alerttype")->isHidden());

    // A shared camera's alert cannot be deleted.
    page->ShowAlertMsg(Camera("CAM-1", "Front door", 1), QPixmap(), Alert("CAM-1", t + 3, 1, "http://x/s"));
    EXPECT_FALSE(Button("pushButton_removeAlertMsg")->isEnabled());
    EXPECT_FALSE(Child<QWidget>("widget_listen")->isHidden());
    EXPECT_EQ(Child<QLabel>("label_alerttime")->text(), QDateTime::fromSecsSinceEpoch(t + 3).toString("hh:mm:ss"));

    // The alert shown again changes nothing; another kind in the same second is another alert.
    const int downloads = logic.downloads.size();
    page->ShowAlertMsg(Camera("CAM-1", "Front door", 1), QPixmap(), Alert("CAM-1", t + 3, 1, "http://x/s"));
    EXPECT_EQ(logic.downloads.size(), downloads);
    page->ShowAlertMsg(Camera("CAM-1", "Front door", 0), QPixmap(), Alert("CAM-1", t + 3, 2, "http://x/s2"));
    EXPECT_EQ(logic.downloads.size(), downloads + 1);
    EXPECT_EQ(page->GetCurrentAlertMsg().type, 2);
}

TEST_F(AlertPlayer, ThumbnailStripSwitchesBetweenClipAndPictures) {
    // One picture: no strip.
    page->ShowAlertMsg(Camera("CAM-1", "Front door"), QPixmap(), Alert("CAM-1", 1700000500, 1, "http://x/1", 1));
    EXPECT_EQ(page->Strip(), nullptr);

    const STRU_ALERTMSG_INFO a = Alert("CAM-1", 1700000501, 1, "http://x/3", 3);
    page->ShowAlertMsg(Camera("CAM-1", "Front door"), Picture(Qt::darkCyan), a);
    CUIVideoShowAlertMsgImgTumb* strip = page->Strip();
    ASSERT_NE(strip, nullptr);
    ASSERT_EQ(strip->Thumbnails().size(), 3);
    EXPECT_EQ(logic.images, QStringList({a.videoImageUrls[1], a.videoImageUrls[2]}));
    EXPECT_EQ(logic.imageKeys, QStringList({"PicKey1", "PicKey2"}));
    EXPECT_EQ(logic.secondTransports, QList<bool>({true, true}));
    EXPECT_TRUE(strip->GetCurrentItem().clip);
    EXPECT_EQ(strip->height(), 70);

    // Without force the clip item keeps its state; with force it changes.
    EXPECT_FALSE(strip->SetItemState(a.videoImageUrls[0], 1, false));
    EXPECT_EQ(strip->GetCurrentItem().state, 0);

    logic.FinishDownload(0, MediaFile("alertclip.mp4"));
    EXPECT_EQ(strip->GetCurrentItem().state, 4);
    EXPECT_TRUE(page->IsPlaying());
    QImage red(40, 30, QImage::Format_RGB32);
    red.fill(Qt::red);
    logic.FinishImage(a.videoImageUrls[1], 0, red);
    logic.FinishImage(a.videoImageUrls[2], 3, QImage());

    // Selecting a picture pauses the clip and shows the picture alone.
    QTest::mousePress(strip->Thumbnails()[1], Qt::LeftButton);
    EXPECT_FALSE(page->IsPlaying());
    EXPECT_EQ(strip->GetCurrentItem().index, 1);
    EXPECT_TRUE(OnStatePage());
    EXPECT_EQ(Overlay()->ShownPage(), -1);
    EXPECT_FALSE(Button("pushButton_alertVideoPlay")->isEnabled());
    QTest::mousePress(strip->Thumbnails()[2], Qt::LeftButton);
    EXPECT_EQ(Overlay()->findChild<QLabel*>("label")->text(), "The link has expired, please retry after refreshing");
    // Back to the clip: the video page and its controls.
    QTest::mousePress(strip->Thumbnails()[0], Qt::LeftButton);
    EXPECT_FALSE(OnStatePage());
    EXPECT_TRUE(Button("pushButton_alertVideoPlay")->isEnabled());

    // Save-as writes the clip and the loaded pictures (not the expired one).
    QTemporaryDir dir;
    WriteSetIni("AlertMsgVideoSavePath", dir.path());
    QTest::mouseClick(Button("pushButton_SaveAlertMsgVideo"), Qt::LeftButton);
    const QString base = dir.path() + "/Front door_" +
                         QDateTime::fromSecsSinceEpoch(a.time).toString("yyyyMMddhhmmss");
    EXPECT_TRUE(QFile::exists(base + ".mp4"));
    EXPECT_TRUE(QFile::exists(base + "_1.jpg"));
    EXPECT_FALSE(QFile::exists(base + "_2.jpg"));
    EXPECT_FALSE(QFile::exists(base + "_0.jpg"));

    page->ClearAlertMsg();
    EXPECT_EQ(page->Strip(), nullptr);
}

TEST_F(AlertPlayer, SaveAsNamesTheFileAfterTheCameraAsShownAndKeepsItInTheFolder) {
    const struct {
        QString camera, file;  // the file without the alert's time and suffix
    } cases[] = {
        {QString::fromUtf8("前门 摄像头"), QString::fromUtf8("前门 摄像头_")},
        {"Front door", "Front door_"},
        {"../../evil/..", "___.._evil_.._"},
    };
    uint time = 1700000600;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.camera.toStdString());
        QTemporaryDir dir;
        WriteSetIni("AlertMsgVideoSavePath", dir.path());
        ++time;
        const STRU_ALERTMSG_INFO a = Alert("CAM-1", time, 1, "http://x/save" + QString::number(time));
        page->ShowAlertMsg(Camera("CAM-1", c.camera), QPixmap(), a);
        logic.FinishDownload(0, MediaFile("alertclip.mp4"));
        QTest::mouseClick(Button("pushButton_SaveAlertMsgVideo"), Qt::LeftButton);
        const QStringList files = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
        EXPECT_EQ(files, QStringList{c.file + QDateTime::fromSecsSinceEpoch(time).toString("yyyyMMddhhmmss") + ".mp4"});
        EXPECT_TRUE(page->Toast() != nullptr);  // "Success" or "Failed"
    }

    QTemporaryDir dir;
    WriteSetIni("AlertMsgVideoSavePath", dir.path());
    const STRU_ALERTMSG_INFO a = Alert("CAM-1", 1700000650, 1, "http://x/save-last");
    page->ShowAlertMsg(Camera("CAM-1", "Garage"), QPixmap(), a);
    logic.FinishDownload(0, MediaFile("alertclip.mp4"));
    QTest::mouseClick(Button("pushButton_SaveAlertMsgVideo"), Qt::LeftButton);
    const QStringList files = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
    ASSERT_EQ(files.size(), 1) << files.join(",").toStdString();
    ASSERT_NE(page->Toast(), nullptr);  // "Success" or "Failed"
    // ffprobe reads the copy as the clip it is.
    QProcess probe;
    probe.start("ffprobe", {"-v", "error", "-show_entries", "stream=codec_name", "-of", "csv=p=0",
                            dir.filePath(files[0])});
    if (!probe.waitForFinished(20000) || probe.exitStatus() != QProcess::NormalExit)
        GTEST_SKIP() << "ffprobe not usable";
    const QString out = QString::fromUtf8(probe.readAllStandardOutput());
    EXPECT_TRUE(out.contains("h264")) << out.toStdString();
    EXPECT_TRUE(out.contains("aac")) << out.toStdString();

    // A remembered folder that was removed is forgotten; the program's folder dialog asks for
    // one, started in a folder that exists (Documents, or the home folder where there is none).
    WriteSetIni("AlertMsgVideoSavePath", dir.path() + "/gone");
    omdtest::FolderDialogProbe dialog;  // cancelled
    QTest::mouseClick(Button("pushButton_SaveAlertMsgVideo"), Qt::LeftButton);
    QString folder;
    EXPECT_TRUE(ReadSetIni("AlertMsgVideoSavePath", folder));
    EXPECT_TRUE(folder.isEmpty());
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    EXPECT_EQ(dialog.starts, QStringList{QFileInfo(documents).isDir() ? documents : QDir::homePath()});
}

TEST_F(AlertPlayer, PreviousNextBackAndDelete) {
    const STRU_ALERTMSG_INFO a = Alert("CAM-1", 1700000700, 3, "http://x/d");
    page->ShowAlertMsg(Camera("CAM-1", "Front door"), QPixmap(), a);

    QTest::mouseClick(Button("pushButton_alertMsgVideoNext"), Qt::LeftButton);
    EXPECT_EQ(list.next, 1);
    EXPECT_EQ(page->Toast(), nullptr);
    list.more = false;
    QTest::mouseClick(Button("pushButton_alertMsgVideoPre"), Qt::LeftButton);
    EXPECT_EQ(list.previous, 1);
    ASSERT_NE(page->Toast(), nullptr);
    EXPECT_TRUE(WaitFor([&] { return page->Toast() == nullptr; }, 6000)) << "the toast goes after 3 s";
    page->SetPrevNextEnabled(false);
    EXPECT_FALSE(Button("pushButton_alertMsgVideoNext")->isEnabled());

    // Keys: nothing on release; Left asks the list while it has a current alert.
    page->OnKeyboardControl(2, false);
    EXPECT_EQ(list.previous, 1);
    page->OnKeyboardControl(2, true);
    EXPECT_EQ(list.previous, 2);
    list.hasCurrent = false;
    page->OnKeyboardControl(3, true);
    EXPECT_EQ(list.next, 1);

    QTest::mouseClick(Button("pushButton_backoff"), Qt::LeftButton);
    EXPECT_EQ(list.resets, 1);

    // Delete asks first; No does nothing, Yes asks the logic with the camera's cloud.
    omdtest::WhenModal<CVQCommonShowDlg>([](CVQCommonShowDlg* d) { QTest::mouseClick(d->findChild<QPushButton*>("pushButton_Cancel"), Qt::LeftButton); });
    QTest::mouseClick(Button("pushButton_removeAlertMsg"), Qt::LeftButton);
    EXPECT_TRUE(logic.deletes.isEmpty());
    omdtest::WhenModal<CVQCommonShowDlg>([](CVQCommonShowDlg* d) { QTest::mouseClick(d->findChild<QPushButton*>("pushButton_OK"), Qt::LeftButton); });
    QTest::mouseClick(Button("pushButton_removeAlertMsg"), Qt::LeftButton);
    ASSERT_EQ(logic.deletes.size(), 1);
    EXPECT_EQ(logic.deletes[0], qMakePair(1, QString("CAM-1")));

    // Results for another alert are ignored; the right one removes the row.
    page->OnDeleteAlertMsgResult(true, "CAM-1", a.time, 4);
    EXPECT_TRUE(list.removed.isEmpty());
    page->OnDeleteAlertMsgResult(true, "CAM-1", a.time, 3);
    EXPECT_EQ(list.removed, QStringList({"CAM-1"}));

    // Full screen through the pane, the buttons in step (also on a double click).
    QTest::mouseClick(Button("pushButton_ShowFullScreen"), Qt::LeftButton);
    EXPECT_TRUE(pane.full);
    EXPECT_TRUE(Button("pushButton_ShowFullScreen")->isHidden());
    QTest::mouseDClick(Overlay(), Qt::LeftButton);
    EXPECT_FALSE(pane.full);
    EXPECT_FALSE(Button("pushButton_ShowFullScreen")->isHidden());
}

// Pictures saved again under the same names replace the old files whole (written beside them,
// then renamed over them), and only loaded pictures other than the clip's are written.
TEST(AlertPlayerParts, SavedPicturesReplaceOldFilesWhole) {
    QTemporaryDir dir;
    const QString base = dir.filePath("Yard_20240101120000");
    {
        QFile old(base + "_1.jpg");
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("an older picture");
    }
    struct stat before {};
    ASSERT_EQ(::stat(QFile::encodeName(base + "_1.jpg").constData(), &before), 0);

    auto* strip = new CUIVideoShowAlertMsgImgTumb();
    QImage red(40, 30, QImage::Format_RGB32);
    red.fill(Qt::red);
    QList<STRU_ALERTMSG_IMG_TUMB_ITEM> items;
    for (int i = 0; i < 3; ++i) items << STRU_ALERTMSG_IMG_TUMB_ITEM();
    items[0].clip = items[0].selected = true;
    items[0].picture = red;
    items[0].state = 4;
    items[1].index = 1;
    items[1].picture = red;
    items[1].state = 4;
    items[2].index = 2;
    items[2].picture = red;
    for (int i = 0; i < 3; ++i) items[i].url = QString("u%1").arg(i);
    strip->SetItems(items);
    strip->SaveImages(base);
    strip->CloseDlg();

    const QImage saved(base + "_1.jpg");
    ASSERT_FALSE(saved.isNull());
    EXPECT_EQ(saved.size(), QSize(40, 30));
    EXPECT_GT(qRed(saved.pixel(20, 15)), 200);
    struct stat after {};
    ASSERT_EQ(::stat(QFile::encodeName(base + "_1.jpg").constData(), &after), 0);
    EXPECT_NE(after.st_ino, before.st_ino) << "written into the old file";
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"Yard_20240101120000_1.jpg"});

    CUIVideoShowAlertMsgState overlay;
    overlay.SetImage(Picture(Qt::blue), false);
    EXPECT_TRUE(overlay.SaveImage(base + "_photo"));
    EXPECT_EQ(QImage(base + "_photo.jpg").size(), QSize(160, 90));
}

TEST(AlertPlayerParts, OverlayFitsTheLoadingAnimationAndTheSlider) {
    CUIVideoShowAlertMsgState overlay;
    overlay.resize(400, 300);
    // A tall picture: full height, centred.
    overlay.SetImage(Picture(Qt::red).scaled(100, 200), true);
    EXPECT_EQ(overlay.FitRect(), QRect(125, 0, 150, 300));
    overlay.SetImage(Picture(Qt::red), false);
    EXPECT_EQ(overlay.FitRect(), QRect(0, 37, 400, 225));
    overlay.SetState(3, "x");
    EXPECT_EQ(overlay.ShownPage(), -1);
    overlay.show();
    overlay.SetState(2, QString());
    ASSERT_TRUE(WaitFor([&] { return overlay.LoadingFrame() >= 2; }));
    overlay.SetState(0, "text");
    EXPECT_FALSE(overlay.IsLoadingTimerRunning());
    overlay.SetState(2, QString());
    EXPECT_EQ(overlay.LoadingFrame(), 0);
    EXPECT_TRUE(overlay.IsLoadingTimerRunning());

    CSliderVideoShowAlertMsg slider;
    slider.setOrientation(Qt::Horizontal);
    slider.setRange(0, 99);
    slider.resize(200, 20);
    int changes = 0;
    QObject::connect(&slider, &QSlider::valueChanged, [&] { ++changes; });
    QTest::mousePress(&slider, Qt::LeftButton, {}, QPoint(150, 10));
    EXPECT_EQ(slider.value(), 74);
    EXPECT_TRUE(slider.IsPressed());
    QTest::mouseRelease(&slider, Qt::LeftButton, {}, QPoint(150, 10));
    EXPECT_FALSE(slider.IsPressed());
    slider.SetValueSilently(10);
    EXPECT_EQ(slider.value(), 10);
    EXPECT_FALSE(slider.IsSettingValue());
    EXPECT_GE(changes, 2);
}

}  // namespace
