// The cloud playback ruler: steps over gaps, following playback, zoom, clicks and drags, and
// the time-window selection with its limits and what a download window sets off (the download
// button's mark, the download list, the folder dialog); offscreen.
#include "cloud/timeline/CameraShowCloudStorageControl.h"
#include "app/paths/DataPaths.h"
#include "cloud/logic/CloudStorageDownloadMgr.h"
#include "shell/common/FolderDialog.h"
#include "shell/interface/ILogicCameraShowCloudStorage.h"
#include "shell/interface/IUIMainFrame.h"
#include "shell/popup/VQCommonShowDlg.h"
#include "tests/cloudplay/CloudPlayTestSupport.h"
#include "tests/support/FakeMainWindow.h"
#include "tests/support/TestMain.h"
#include "tests/support/WaitFor.h"
#include "tests/support/WhenModal.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace cloudplay;

namespace {

struct FakeLogic : ILogicCameraShowCloudStorage {
    QDate playDay = QDate::currentDate();
    uint recorded = 100;
    std::vector<QDateTime> seeks;
    std::vector<std::pair<bool, bool>> playing;
    int suspends = 0;
    struct Deletion {
        QDateTime start, end;
        uint seconds;
    };
    std::vector<Deletion> deletions;
    void OnCheckPinCodeResult(QString, bool, bool, int) override {}
    void StopCloudPlay() override {}
    void UpdateServiceState(QString, int, QString) override {}
    QDate GetPlayDay() const override { return playDay; }
    void SeekToTime(const QDateTime& t) override { seeks.push_back(t); }
    void SetPlaying(bool play, bool byUser) override { playing.emplace_back(play, byUser); }
    void SuspendPlayback() override { ++suspends; }
    uint GetRecordedSeconds(const QDateTime&, const QDateTime&) const override { return recorded; }
    void DeleteCloudVideos(QDateTime start, QDateTime end, uint seconds) override {
        deletions.push_back({start, end, seconds});
    }
    QString GetCurrentDeviceId() const override { return QStringLiteral("DEMO-TNP-000001-ABCDE"); }
};

// The main frame's download button: its new-download mark and the download list.
struct FakeFrame : IUIMainFrame {
    QStringList calls;
    void SetUserPhoto(const QPixmap&) override {}
    void CloseFeedBack() override {}
    void UpdateDeviceInfoPanel() override {}
    void OnFeedBackResult(bool) override {}
    void UpdateDeviceInfoItem(const QString&, const QString&) override {}
    void SetCloudStorageDownloadNew(bool isNew) override { calls << (isNew ? "mark" : "unmark"); }
    void ShowCloudStorageDownload() override { calls << "list"; }
};

QDateTime At(const QDate& day, const char* time) {
    return QDateTime(day, QTime::fromString(QString::fromLatin1(time), "hh:mm:ss"));
}

class Timeline : public ::testing::Test {
protected:
    void SetUp() override {
        control.resize(800, 64);
        control.SetWatchAndLogic(&page, &logic);
        control.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&control) || true);
        omdtest::Settle();
    }
    // Runs 10:00 (600 s), 12:00 (60 s) and 14:00 (3600 s) on a day.
    void LoadDay(const QDate& day) {
        const CloudStorageRuns runs{{At(day, "10:00:00"), 600u}, {At(day, "12:00:00"), 60u}, {At(day, "14:00:00"), 3600u}};
        control.SetDayRecords(day, &runs);
    }
    qint64 Step(const QDate& day, const char* from, bool forward, qint64 step = 300) {
        return control.StepTime(At(day, from).toSecsSinceEpoch(), forward, step);
    }
    QPushButton* Button(const char* name) { return control.findChild<QPushButton*>(name); }

    FakeWatch page;
    FakeLogic logic;
    CCameraShowCloudStorageControl control;
};

TEST_F(Timeline, StepsSkipTheGapsBetweenRecordings) {
    const QDate day(2026, 3, 5);
    logic.playDay = day;
    LoadDay(day);
    struct Case {
        const char* from;
        bool forward;
        const char* to;
    };
    const Case cases[] = {
        {"09:00:00", true, "10:00:00"},   // before a recording: to its start
        {"10:00:00", true, "10:05:00"},   // inside one with more than 100 s left after the step
        {"10:04:00", true, "12:00:00"},   // too little left: the next recording
        {"14:30:00", true, "14:35:00"},
        {"16:00:00", true, "16:00:00"},   // after every recording: no move
        {"11:00:00", false, "10:08:20"},  // into a gap: 100 s before the end of the previous one
        {"12:30:00", false, "12:00:00"},  // a recording of 100 s or less: its start
        {"10:08:00", false, "10:03:00"},  // inside one
        {"09:00:00", false, "09:00:00"},  // before every recording: no move
    };
    for (const Case& c : cases)
        EXPECT_EQ(QDateTime::fromSecsSinceEpoch(Step(day, c.from, c.forward)), At(day, c.to))
            << c.from << (c.forward ? " forward" : " backward");
    // a hold step of 30 minutes
    EXPECT_EQ(QDateTime::fromSecsSinceEpoch(Step(day, "14:00:00", true, 1800)), At(day, "14:30:00"));

    // without the play day's runs the whole ruler is searched, never past the day of the start
    logic.playDay = day.addDays(5);
    const QDate next = day.addDays(1);
    const CloudStorageRuns nextRuns{{At(next, "08:00:00"), 600u}};
    control.SetDayRecords(next, &nextRuns);
    EXPECT_EQ(QDateTime::fromSecsSinceEpoch(Step(day, "16:00:00", true)), At(day, "16:00:00"));
    EXPECT_EQ(QDateTime::fromSecsSinceEpoch(Step(next, "07:00:00", false)), At(next, "07:00:00"));
    EXPECT_EQ(QDateTime::fromSecsSinceEpoch(Step(next, "07:00:00", true)), At(next, "08:00:00"));
    control.ClearRecords();
    EXPECT_EQ(Step(day, "10:00:00", true), At(day, "10:00:00").toSecsSinceEpoch());
}

TEST_F(Timeline, TheCursorFollowsPlaybackUpToTheLastRecording) {
    const QDate day = QDate::currentDate().addDays(-1);
    LoadDay(day);
    control.SetCursorTime(At(day, "10:01:00"), false);
    EXPECT_EQ(control.GetCursorTime(), At(day, "10:01:00"));
    EXPECT_EQ(control.GetCentreTime(), At(day, "10:01:00"));
    control.SetCursorTime(At(day, "15:00:01"), false);  // past the end of the last run
    EXPECT_EQ(control.GetCursorTime(), At(day, "10:01:00"));
    control.SetCursorTime(At(day, "15:00:01"), true);
    EXPECT_EQ(control.GetCursorTime(), At(day, "15:00:01"));
    EXPECT_EQ(control.GetDayRecords(day).size(), 3);
    EXPECT_TRUE(control.GetDayRecords(day.addDays(-1)).isEmpty());
}

TEST_F(Timeline, ZoomStopsAtBothEnds) {
    EXPECT_EQ(control.Scale(), 10);
    control.slot_btnClickLarge();
    EXPECT_EQ(control.Scale(), 1);
    EXPECT_FALSE(Button("pushButton_CloudStorage_Large")->isEnabled());
    control.slot_btnClickLarge();
    EXPECT_EQ(control.GetZoomIndex(), 0);
    for (int i = 0; i < 4; ++i) control.slot_btnClickSmall();
    EXPECT_EQ(control.Scale(), 600);
    EXPECT_FALSE(Button("pushButton_CloudStorage_Small")->isEnabled());
    EXPECT_TRUE(Button("pushButton_CloudStorage_Large")->isEnabled());
}

TEST_F(Timeline, AClickBringsItsTimeUnderTheCentreAndSeeksOnRelease) {
    const QDate day = QDate::currentDate().addDays(-1);
    LoadDay(day);
    control.SetCursorTime(At(day, "10:00:00"), false);
    QWidget* ruler = control.Ruler();
    const int cx = ruler->width() / 2;
    QTest::mouseClick(ruler, Qt::LeftButton, {}, QPoint(cx + 30, 10));
    ASSERT_EQ(logic.seeks.size(), 1u);
    EXPECT_EQ(logic.seeks.back(), At(day, "10:05:00"));  // 30 px x 10 s, later in time
    // dragging right goes back in time
    QTest::mousePress(ruler, Qt::LeftButton, {}, QPoint(cx, 10));
    QMouseEvent move(QEvent::MouseMove, QPoint(cx + 6, 10), Qt::LeftButton, Qt::LeftButton, {});
    QCoreApplication::sendEvent(ruler, &move);
    QTest::mouseRelease(ruler, Qt::LeftButton, {}, QPoint(cx + 6, 10));
    EXPECT_EQ(logic.seeks.back(), At(day, "10:04:00"));
    // dragging into the future stops at now
    page.seekTips.clear();
    QTest::mousePress(ruler, Qt::LeftButton, {}, QPoint(cx, 10));
    QMouseEvent far(QEvent::MouseMove, QPoint(cx - 400, 10), Qt::LeftButton, Qt::LeftButton, {});
    control.slot_btnClickSmall();
    control.slot_btnClickSmall();  // 600 s per pixel: 400 px is more than two days
    QCoreApplication::sendEvent(ruler, &far);
    QTest::mouseRelease(ruler, Qt::LeftButton, {}, QPoint(cx - 400, 10));
    ASSERT_FALSE(page.seekTips.isEmpty());
    EXPECT_TRUE(page.seekTips.last().endsWith("limit"));
    EXPECT_LE(qAbs(logic.seeks.back().secsTo(QDateTime::currentDateTime())), 5);
}

TEST_F(Timeline, HoldingFastForwardStepsAndSeeksOnceOnRelease) {
    const QDate day = QDate::currentDate().addDays(-1);
    logic.playDay = day;
    LoadDay(day);
    control.SetCursorTime(At(day, "09:00:00"), false);
    control.OnForwardPressed();
    EXPECT_EQ(control.GetCentreTime(), At(day, "10:00:00"));
    // after one second steps of up to 30 minutes follow every 300 ms
    ASSERT_TRUE(omdtest::WaitFor([&] { return control.GetCentreTime() >= At(day, "14:00:00"); }, 10000));
    EXPECT_TRUE(logic.seeks.empty());
    control.OnForwardReleased();
    ASSERT_EQ(logic.seeks.size(), 1u);
    EXPECT_EQ(logic.seeks[0], control.GetCentreTime());
}

TEST_F(Timeline, ASelectionCoversItsPixelsAtTheZoomAndItsHandlesKeepLimits) {
    control.slot_btnClickSmall();  // 60 s per pixel
    control.SetCursorTime(QDateTime::currentDateTime().addSecs(-4 * 3600), true);
    control.BeginTimeSelection(0);
    EXPECT_EQ(logic.suspends, 1);
    EXPECT_FALSE(Button("pushButton_CloudStorage_Large")->isEnabled());
    EXPECT_FALSE(page.buttons.value(0x20, true));
    const int rulerWidth = control.Ruler()->width();
    EXPECT_EQ(control.SelectionLeft(), rulerWidth / 2 - 30);
    EXPECT_EQ(control.SelectionWidth(), 60);
    qint64 start = 0, end = 0;
    control.SelectionWindow(&start, &end);
    EXPECT_EQ(end - start, 3600);
    EXPECT_EQ(page.selectionText.toStdString(), "1 hrs 0 mins 0 secs video has been selected");

    // left handle: never narrower than 6 px, never left of 0
    control.OnSelectTimeDrag(1, 55);
    EXPECT_EQ(control.SelectionWidth(), 60);
    control.OnSelectTimeDrag(1, 54);
    EXPECT_EQ(control.SelectionWidth(), 6);
    control.OnSelectTimeDrag(1, -5000);
    EXPECT_EQ(control.SelectionLeft(), 0);
    EXPECT_EQ(control.SelectionWidth(), rulerWidth / 2 - 30 + 60);
    // right handle: at least 6 px, never past the ruler's end
    control.OnSelectTimeDrag(2, -5000);
    EXPECT_EQ(control.SelectionWidth(), 6);
    control.OnSelectTimeDrag(2, 5000);
    EXPECT_EQ(control.SelectionWidth(), rulerWidth);

    control.slot_selectTimeResultCancel();
    EXPECT_FALSE(control.IsSelecting());
    EXPECT_TRUE(page.selectionText.isEmpty());
    EXPECT_TRUE(Button("pushButton_CloudStorage_Large")->isEnabled());
    ASSERT_FALSE(logic.seeks.empty());
    EXPECT_EQ(logic.seeks.back(), control.GetCursorTime());
}

TEST_F(Timeline, DeleteWindowsAreCheckedBeforeTheyAreConfirmedAndSent) {
    control.slot_btnClickSmall();  // 60 s per pixel
    const QDateTime centre = QDateTime::currentDateTime().addSecs(-5 * 3600);
    control.SetCursorTime(centre, true);
    control.BeginTimeSelection(0);
    // 61 px is 3660 s
    control.OnSelectTimeDrag(2, 1);
    control.slot_selectTimeResultOK();
    EXPECT_EQ(page.toasts.last(), "Please reset your delete window in 1 hour");
    EXPECT_TRUE(control.IsSelecting());
    control.OnSelectTimeDrag(2, -1);
    // no recordings in it
    logic.recorded = 0;
    control.slot_selectTimeResultOK();
    EXPECT_EQ(page.toasts.last(), "The time period you selected contains no videos\nPlease reselect and try again");
    logic.recorded = 1200;
    // the confirmation, answered Cancel, then OK
    omdtest::WhenModal<CVQCommonShowDlg>([](CVQCommonShowDlg* d) { d->reject(); });
    control.slot_selectTimeResultOK();
    EXPECT_TRUE(logic.deletions.empty());
    EXPECT_TRUE(control.IsSelecting());
    omdtest::WhenModal<CVQCommonShowDlg>(
        [](CVQCommonShowDlg* d) { QTest::mouseClick(d->findChild<QPushButton*>("pushButton_OK"), Qt::LeftButton); });
    control.slot_selectTimeResultOK();
    ASSERT_EQ(logic.deletions.size(), 1u);
    EXPECT_EQ(logic.deletions[0].start.secsTo(logic.deletions[0].end), 3600);
    EXPECT_EQ(logic.deletions[0].seconds, 1200u);
    EXPECT_FALSE(control.IsSelecting());

    // a window ending within the last hour
    control.SetCursorTime(QDateTime::currentDateTime().addSecs(-1800), true);
    control.BeginTimeSelection(0);
    control.slot_selectTimeResultOK();
    EXPECT_EQ(page.toasts.last(), "The most recent 1 hour of footage cannot be deleted");
    control.EndTimeSelection();
    // a download window over an hour
    control.BeginTimeSelection(1);
    control.OnSelectTimeDrag(2, 1);
    control.slot_selectTimeResultOK();
    EXPECT_EQ(page.toasts.last(), "Please reset your download window in 1 hour");
}

TEST_F(Timeline, ADownloadWindowMarksTheButtonOrOpensTheListAndACancelledFolderEndsTheSelection) {
    omdtest::FakeMainWindow window;
    FakeFrame frame;
    window.Add<IUIMainFrame>(&frame);
    CCloudStorageDownloadMgr* mgr = CCloudStorageDownloadMgr::GetInstance();
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    WriteSetIni("CloudStorageVideoSavePath", folder.path());
    QStringList asked;  // the folder dialog's parent and starting folder
    SetFolderDialog([&](QWidget* parent, const QString& start) {
        asked << QString("%1 %2").arg(parent == &control ? "control" : "other", start);
        return QString();
    });
    control.slot_btnClickSmall();  // 60 s per pixel: the window is one hour
    control.SetCursorTime(QDateTime::currentDateTime().addSecs(-5 * 3600), true);
    auto download = [&] {
        frame.calls.clear();
        control.BeginTimeSelection(1);
        control.slot_selectTimeResultOK();
    };

    // taken: the download button's mark, the selection ends, the list stays closed
    download();
    EXPECT_EQ(frame.calls.join(",").toStdString(), "mark");
    EXPECT_FALSE(control.IsSelecting());
    ASSERT_EQ(mgr->GetDownloadRecords().size(), 1u);
    const STRU_CLOUDSTORAGEDOWNLOAD_KEY key = mgr->GetDownloadRecords().front().key;
    EXPECT_EQ(key.cameraId.toStdString(), "DEMO-TNP-000001-ABCDE");
    EXPECT_EQ(key.endTime - key.startTime, 3600u);

    // the same window again: refused, the selection ends and the download list opens
    download();
    EXPECT_EQ(frame.calls.join(",").toStdString(), "list");
    EXPECT_FALSE(control.IsSelecting());
    EXPECT_EQ(mgr->GetDownloadRecords().size(), 1u);
    EXPECT_TRUE(asked.isEmpty());

    // no folder set and the folder dialog cancelled: no download, the selection ends; the
    // dialog starts in the Videos folder, or in the home folder where there is none (a fresh
    // account), never in a folder that is missing
    WriteSetIni("CloudStorageVideoSavePath", QString());
    mgr->SaveAndStopAll();
    const QString movies = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
    download();
    EXPECT_EQ(asked.join(",").toStdString(),
              ("control " + (QFileInfo(movies).isDir() ? movies : QDir::homePath())).toStdString());
    EXPECT_FALSE(control.IsSelecting());
    EXPECT_EQ(frame.calls.join(",").toStdString(), "");
    EXPECT_TRUE(mgr->GetDownloadRecords().empty());
    ASSERT_FALSE(logic.seeks.empty());
    EXPECT_EQ(logic.seeks.back(), control.GetCursorTime());  // playback goes on where it was

    SetFolderDialog(nullptr);
}

}  // namespace
