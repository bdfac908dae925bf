// The alert player in the real program on an X server, against the simulated clouds: the demo
// account signs in, a click on an alert of the alert tab has the clip downloaded from cloudsim
// and played with sound (SDL's disk driver), the slider seeks, next moves to the next alert, a
// clip shorter than a second and a broken one end in their states, save-as writes an MP4 that
// ffprobe reads, and delete removes the alert at cloudsim, in the store and in the list.
// Pictures of each step are kept under the build's tests/e2e.
#include "alertmsg/page/AlertMsgListView.h"
#include "alertmsg/page/UIMainFrameAlertMsgList.h"
#include "alertmsg/ui/SliderVideoShowAlertMsg.h"
#include "alertmsg/ui/UIVideoShowAlertMsg.h"
#include "alertmsg/ui/UIVideoShowAlertMsgState.h"
#include "app/paths/DataPaths.h"
#include "camera/render/UICameraShowWidgetDDraw.h"
#include "liveview/pane/UIVideoShowMainWidget.h"
#include "services/session/VQUserInfoMgr.h"
#include "shell/mainframe/UIVQMainFrame.h"
#include "shell/popup/VQCommonShowDlg.h"
#include "tests/support/PcmMeasure.h"
#include "tests/support/ProgramWindowE2E.h"
#include "tests/support/TestMain.h"
#include "tests/support/WaitFor.h"
#include "tests/support/WhenModal.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QtTest/QTest>

namespace {

using omdtest::ScreenShot;
using omdtest::WaitFor;

const QString kFront = QStringLiteral("DEMO-TNP-000001-ABCDE");
QString g_pcm;

QString ShotPath(const QString& name) { return omdtest::E2EShotPath("alert_player_" + name + ".png"); }

int StoreRows(const QString& sql) {
    QProcess tool;
    tool.start(QStringLiteral("sqlite3"), {GetAlertMsgDbPath(1234), sql});
    if (!tool.waitForFinished(20000)) return -1;
    return QString::fromUtf8(tool.readAllStandardOutput()).trimmed().toInt();
}

class AlertPlayerE2E : public ProgramWindowSuite<::testing::Test> {
protected:
    void SetUp() override {
        QFile::remove(GetAlertMsgDbPath(1234));
        // today's alerts lie on one day, in the past, and the day does not change under the test
        ASSERT_TRUE(omdtest::WaitClearOfMidnight(40, 100));
        ProgramWindowSuite::SetUp();
        // newest first: a clip with three pictures, a plain clip, a short one, a broken one
        latest = QDateTime::currentDateTime().toSecsSinceEpoch() - 5;
        QJsonArray own;
        own.append(QJsonObject{{"uid", kFront}, {"type", 0}, {"sub_type", 1}, {"time", double(latest)}, {"pictures", 3}});
        own.append(QJsonObject{{"uid", kFront}, {"type", 0}, {"sub_type", 2}, {"time", double(latest - 10)}});
        own.append(QJsonObject{
            {"uid", kFront}, {"type", 0}, {"sub_type", 1}, {"time", double(latest - 20)}, {"media", "short"}});
        own.append(QJsonObject{
            {"uid", kFront}, {"type", 0}, {"sub_type", 1}, {"time", double(latest - 30)}, {"media", "broken"}});
        ASSERT_FALSE(sims_->cloud.AlertsControl({{"own", own}, {"partner", QJsonArray()}, {"motion", QJsonArray()}})
                         .isEmpty());
    }

    template <class T>
    static T* Child(QObject* parent, const char* name) {
        T* child = parent->findChild<T*>(name);
        EXPECT_NE(child, nullptr) << name;
        return child;
    }
    void Shot(const QString& name) {
        EXPECT_TRUE(ScreenShot(window).save(ShotPath(name)));
    }
    void OpenAlertTab() {
        frame = window->findChild<CUIVQMainFrame*>();
        ASSERT_NE(frame, nullptr);
        list = frame->AlertMsgListPage();
        ASSERT_NE(list, nullptr);
        ASSERT_TRUE(WaitFor([] { return !CVQUserInfoMgr::GetInstance()->GetDeviceMap()->empty(); }, 20000));
        QTest::mouseClick(Child<QPushButton>(frame, "pushButton_alertMsgList"), Qt::LeftButton);
        auto* stack = Child<QStackedWidget>(list, "stackedWidget");
        ASSERT_TRUE(WaitFor([&] { return !list->IsWaiting() && stack->currentIndex() != 1; }, 20000));
        ASSERT_EQ(list->ListModel()->rowCount(), 4);
        player = window->findChild<CUIVideoShowAlertMsg*>();
        ASSERT_NE(player, nullptr);
        pane = window->findChild<CUIVideoShowMainWidget*>();
        ASSERT_NE(pane, nullptr);
    }
    void ClickTile(int row) {
        CAlertMsgListView* view = list->ListView();
        const QModelIndex index = list->ListModel()->IndexAt(row);
        view->scrollTo(index);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, view->visualRect(index).center());
    }
    QPushButton* Button(const char* name) { return Child<QPushButton>(player, name); }

    qint64 latest = 0;
    CUIVQMainFrame* frame = nullptr;
    CUIMainFrameAlertMsgList* list = nullptr;
    CUIVideoShowAlertMsg* player = nullptr;
    CUIVideoShowMainWidget* pane = nullptr;
};

TEST_F(AlertPlayerE2E, ClickedAlertPlaysItsClipWithSoundSeeksMovesSavesAndDeletes) {
    ASSERT_NO_FATAL_FAILURE(SignInDemoAccount());
    ASSERT_NO_FATAL_FAILURE(OpenAlertTab());

    // The first alert: its clip comes from cloudsim and plays, with the thumbnail strip.
    ClickTile(0);
    EXPECT_EQ(pane->GetPage(), IUIVQVideoShowMain::PageAlertVideo);
    EXPECT_EQ(player->GetCurrentAlertMsg().time, uint(latest));
    ASSERT_TRUE(WaitFor([&] { return player->State() == 4 && player->IsPlaying(); }, 20000));
    auto* video = Child<CUICameraShowWidgetDDraw>(player, "widget_video");
    // More than its first picture is drawn (how many depends on the machine: the player drops
    // pictures that come late for the sound's clock).
    ASSERT_TRUE(WaitFor([&] { return video->DrawnFrameCount() >= 2; }, 10000));
    ASSERT_NE(player->Strip(), nullptr);
    EXPECT_EQ(player->Strip()->Thumbnails().size(), 3);
    QTest::mouseClick(Button("pushButton_mute"), Qt::LeftButton);  // sound on
    ASSERT_TRUE(WaitFor([&] { return player->Duration() == 3 && player->LastPosition() >= 1; }, 10000));
    Shot("playing");

    // The slider seeks: pressed near its start, playing goes on from there to the end. The clip
    // is short enough to have ended already on a slow machine (an ended clip stays paused where
    // it is sought), so it is paused first and played from the sought place.
    if (Button("pushButton_alertVideoPause")->isVisible()) QTest::mouseClick(Button("pushButton_alertVideoPause"), Qt::LeftButton);
    auto* slider = Child<CSliderVideoShowAlertMsg>(player, "horizontalSlider");
    QTest::mouseClick(slider, Qt::LeftButton, {}, QPoint(2, slider->height() / 2));
    EXPECT_LE(slider->value(), 3);
    EXPECT_EQ(player->LastPosition(), 0);
    QTest::mouseClick(Button("pushButton_alertVideoPlay"), Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return player->IsEnded(); }, 15000));
    EXPECT_EQ(slider->value(), 99);
    {
        const std::vector<int16_t> pcm = soundtest::readPcm(g_pcm.toStdString());
        size_t first = 0;
        while (first < pcm.size() && pcm[first] == 0) ++first;
        ASSERT_GT(pcm.size(), first + 8000);
        // Over the stretches of sound (on a loaded machine the device may have played silence
        // between them). A player behind the picture clock plays its sound up to 10 % faster or
        // slower to catch up, which moves the pitch as much.
        EXPECT_NEAR(soundtest::frequencyOfSound(pcm.data() + first + 320, pcm.size() - first - 320, 16000), 660.0, 66.0);
    }

    // Save as: an MP4 that ffprobe reads, in the remembered folder.
    QTemporaryDir dir;
    WriteSetIni("AlertMsgVideoSavePath", dir.path());
    QTest::mouseClick(Button("pushButton_SaveAlertMsgVideo"), Qt::LeftButton);
    const QStringList saved = QDir(dir.path()).entryList({"*.mp4"}, QDir::Files);
    ASSERT_EQ(saved.size(), 1);
    QProcess probe;
    probe.start("ffprobe", {"-v", "error", "-show_entries", "stream=codec_name", "-of", "csv=p=0", dir.filePath(saved[0])});
    ASSERT_TRUE(probe.waitForFinished(20000));
    EXPECT_EQ(probe.exitCode(), 0);
    const QString streams = QString::fromUtf8(probe.readAllStandardOutput());
    EXPECT_TRUE(streams.contains("h264") && streams.contains("aac")) << streams.toStdString();

    // Next: the second alert plays.
    QTest::mouseClick(Button("pushButton_alertMsgVideoNext"), Qt::LeftButton);
    EXPECT_EQ(player->GetCurrentAlertMsg().time, uint(latest - 10));
    EXPECT_EQ(player->Strip(), nullptr);
    ASSERT_TRUE(WaitFor([&] { return player->State() == 4 && player->IsPlaying(); }, 20000));

    // A clip shorter than a second plays to its end.
    QTest::mouseClick(Button("pushButton_alertMsgVideoNext"), Qt::LeftButton);
    EXPECT_EQ(player->GetCurrentAlertMsg().time, uint(latest - 20));
    ASSERT_TRUE(WaitFor([&] { return player->State() == 4 && player->IsEnded(); }, 20000));
    EXPECT_LE(player->Duration(), 1);

    // A broken clip: "Unable to play this video" with the retry button.
    QTest::mouseClick(Button("pushButton_alertMsgVideoNext"), Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return player->State() == 2; }, 20000));
    auto* overlay = Child<CUIVideoShowAlertMsgState>(player, "widget_alertMsgState");
    EXPECT_EQ(overlay->ShownPage(), 1);
    EXPECT_EQ(Child<QLabel>(overlay, "label_4")->text(), "Unable to play this video");
    Shot("broken");

    // The end of the list: "There's no more".
    QTest::mouseClick(Button("pushButton_alertMsgVideoNext"), Qt::LeftButton);
    EXPECT_NE(player->Toast(), nullptr);
    Shot("no_more");

    // Delete the shown (broken) alert: asked first, then gone at cloudsim, in the store and the list.
    const QString at = QString::number(latest - 30);
    const QString inStore = "select count(*) from alarm_om where time = '" + at + "'";
    ASSERT_EQ(StoreRows(inStore), 1);
    omdtest::WhenModal<CVQCommonShowDlg>([this](CVQCommonShowDlg* d) {
        Shot("delete_question");
        QTest::mouseClick(d->findChild<QPushButton*>("pushButton_OK"), Qt::LeftButton);
    });
    QTest::mouseClick(Button("pushButton_removeAlertMsg"), Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return list->ListModel()->rowCount() == 3; }, 20000));
    // the deleted alert's row went, and the row above it (the short clip) is current and shown
    for (int row = 0; row < 3; ++row) {
        STRU_ALERTMSG_INFO alert;
        ASSERT_TRUE(list->ListModel()->GetAlertMsgAt(row, nullptr, nullptr, &alert));
        EXPECT_EQ(alert.time, uint(latest - 10 * row)) << row;
    }
    EXPECT_EQ(list->ListView()->currentIndex().row(), 2);
    EXPECT_EQ(player->GetCurrentAlertMsg().time, uint(latest - 20));
    EXPECT_EQ(pane->GetPage(), IUIVQVideoShowMain::PageAlertVideo);
    // The store learns of it with the next update of the day, from the cloud's deleted list.
    QTest::mouseClick(Child<QPushButton>(list, "pushButton_refresh"), Qt::LeftButton);
    auto* stack = Child<QStackedWidget>(list, "stackedWidget");
    ASSERT_TRUE(WaitFor([&] { return !list->IsWaiting() && stack->currentIndex() != 1; }, 20000));
    EXPECT_EQ(list->ListModel()->rowCount(), 3);
    EXPECT_TRUE(WaitFor([&] { return StoreRows(inStore) == 0; }));
    bool askedCloud = false;
    for (const auto& v : sims_->cloud.Requests())
        askedCloud = askedCloud || v.toObject().value("path").toString() == "v4/alert/events";
    EXPECT_TRUE(askedCloud);
    Shot("after_delete");
}

}  // namespace

static omdtest::TestMainSetup g_main([](omdtest::TestMainOptions& o) {
    o.beforeApp = [](const QString& root) {
        g_pcm = root + "/sound.pcm";
        qputenv("SDL_AUDIODRIVER", "disk");
        qputenv("SDL_DISKAUDIOFILE", g_pcm.toLocal8Bit());
    };
});
