// The single-camera page's local recording and snapshots with a view logic that stands for the
// engine: the save folder from Set.ini, file names, the tip and its time, Save, Cancel, the
// 30-minute limit, failures, the leave question and snapshots written whole.

#include "app/paths/DataPaths.h"
#include "camera/render/UICameraShowWidget.h"
#include "liveview/single/CameraShowOne.h"
#include "liveview/single/LocalSaveFiles.h"
#include "liveview/tips/UICameraShowTips.h"
#include "liveview_test_support.h"
#include "shell/popup/VQCommonShowDlg.h"
#include "single_test_support.h"
#include "tests/support/FolderDialogProbe.h"
#include "tests/support/TestMain.h"
#include "tests/support/WaitFor.h"
#include "tests/support/WhenModal.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTextBrowser>

namespace {

using omdtest::WhenModal;

// The logic as the engine would answer: a started recording writes its file when stopped.
class CRecordLogic : public CRecordingLogicOne {
public:
    // Every call is logged as "Set:" plus the path, even one that is then refused, so a test can
    // tell "never asked" from "asked and refused". A refusal leaves `file` as it was, which is
    // what GetLocalRecordFile reports.
    bool SetLocalRecordFile(QString path) override {
        log << "Set:" + path;
        if (!startResult) return false;
        file = path;
        return true;
    }
    QString GetLocalRecordFile() override { return file; }
    // With no running file this returns false and touches no disk. `file` is cleared before
    // `stopResult` is checked, so even a failed stop leaves no recording running. On success,
    // three bytes are written so the saved file exists. A failed open or short write returns
    // false.
    bool StopLocalRecord() override {
        log << "Stop";
        if (file.isEmpty()) return false;
        const QString path = file;
        file.clear();
        if (!stopResult) return false;
        QFile f(path);
        return f.open(QIODevice::WriteOnly) && f.write("mp4") == 3;
    }
    // Both default to true. A test sets one to false to script a refused start or a stop without a
    // complete file.
    bool startResult = true;
    bool stopResult = true;
    QString file;
};

// What one message box showed. `plain` is true when the box's stacked page is index 0. `text` then
// comes from its label, otherwise from its text browser as plain text. `ok` is the OK button's
// caption, which the tests compare against "Opening folder", "Leave" or "OK".
struct Box {
    QString text;
    QString ok;
    bool plain = true;
    bool hasParent = false;
};

class SingleRecord : public ::testing::Test {
protected:
    // Each test gets its own folder, saves-1, saves-2 and so on, from the shared counter, so files
    // left by an earlier test never match. Set.ini is pointed at that folder, and the snapshot
    // flag is emptied so the success reminder shows again. The ASSERT ends the test if the window
    // never appears.
    void SetUp() override {
        folder = omdtest::DataRoot() + "/saves-" + QString::number(++counter);
        QDir().mkpath(folder);
        WriteSetIni("LiveLocalRecordSavePath", folder);
        WriteSetIni("SnapshotSuccessNotShowTip", "");
        main.interfaces[13] = &mainUi;
        param.deviceId = "CAM-7";
        item.pParam = &param;
        item.pLogicOne = &logic;
        item.isOne = true;
        item.deviceInfo.uid = "CAM-7";
        item.deviceInfo.name = "Front/door";
        page = new CCameraShowOne(&main);
        page->SetCameraShowParam(item);
        page->SetCameraInfo(item.deviceInfo);
        page->SetControlsEnabled(true);
        main.resize(907, 417);
        page->resize(907, 417);
        main.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    }
    // Deletes through the QPointer. If the page is already gone, data() is null and the delete
    // does nothing.
    void TearDown() override { delete page.data(); }

    QPushButton* Button(const char* name) { return page->findChild<QPushButton*>(name); }
    // Answers the next message box with its OK (ok) or Cancel button and keeps what it said.
    void Answer(bool ok, bool tick = false) {
        WhenModal<CVQCommonShowDlg>([this, ok, tick](CVQCommonShowDlg* box) {
            Box b;
            // The stacked page is read first because it decides which widget holds the text.
            b.plain = box->findChild<QStackedWidget*>("stackedWidget")->currentIndex() == 0;
            b.text = b.plain ? box->findChild<QLabel*>("label")->text()
                             : box->findChild<QTextBrowser*>("textBrowser")->toPlainText();
            b.ok = box->findChild<QPushButton*>("pushButton_OK")->text();
            b.hasParent = box->parentWidget() != nullptr;
            boxes.push_back(b);
            // The box is ticked before the button is clicked, so the choice is taken in with the
            // answer.
            if (tick) box->findChild<QCheckBox*>("checkBox")->setChecked(true);
            box->findChild<QPushButton*>(ok ? "pushButton_OK" : "pushButton_Cancel")->click();
        });
    }
    // One click toggles recording on. The checked button and a non-empty file in the logic
    // together show the start took effect.
    void StartRecording() {
        QTest::mouseClick(Button("pushButton_localRecord"), Qt::LeftButton);
        ASSERT_TRUE(Button("pushButton_localRecord")->isChecked());
        ASSERT_FALSE(logic.file.isEmpty());
    }

    // Shared by every test in the process and bumped once per SetUp.
    static int counter;
    QString folder;
    CRecordingBackend backend;
    CRecordingUsage usage;
    CFakeMainWindow main;
    CFakeMain mainUi;
    CRecordLogic logic;
    STRU_CAMERASHOW_PARAM param;
    STRU_CAMERASHOW_ITEM item;
    QPointer<CCameraShowOne> page;
    std::vector<Box> boxes;
};

int SingleRecord::counter = 0;

TEST(LocalSaveFiles, FilesAreNamedAfterTheCameraAsShown) {
    // Formatted as yyyyMMddhhmmss, this time gives the 20260304150607 seen in each expected name.
    const QDateTime when(QDate(2026, 3, 4), QTime(15, 6, 7));
    const struct {
        QString name, record, snapshot;
    } cases[] = {
        {"Cam", "Cam_20260304150607_Record.mp4", "Cam_20260304150607_Snapshot.jpg"},
        {QString::fromUtf8("客厅 Front"), QString::fromUtf8("客厅 Front_20260304150607_Record.mp4"),
         QString::fromUtf8("客厅 Front_20260304150607_Snapshot.jpg")},
        // no hidden file, nothing outside the folder
        {"../../Front", "___.._Front_20260304150607_Record.mp4", "___.._Front_20260304150607_Snapshot.jpg"},
        {"", "__20260304150607_Record.mp4", "__20260304150607_Snapshot.jpg"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LocalRecordFileName(c.name, when), c.record) << c.name.toStdString();
        EXPECT_EQ(LocalSnapshotFileName(c.name, when), c.snapshot) << c.name.toStdString();
    }
    // A 300-character name is cut to kMaxShownNameBytes characters. The name is ASCII, so bytes
    // and characters match.
    EXPECT_EQ(LocalRecordFileName(QString(300, 'k'), when), QString(kMaxShownNameBytes, 'k') + "_20260304150607_Record.mp4");
    // Backslashes become forward slashes and "<" is escaped as "&lt;" because the text is shown as
    // rich text.
    const QString text = LocalSavedMessageText("Saved to", "C:\\a<b\\clip.mp4");
    EXPECT_TRUE(text.contains("C:/a&lt;b")) << text.toStdString();
}

TEST_F(SingleRecord, RecordTipTimeAndSaveShowTheFolder) {
    StartRecording();
    // The camera name "Front/door" appears as "Front_door_": the slash cannot reach the file name.
    EXPECT_TRUE(logic.file.startsWith(folder + "/Front_door_"));
    EXPECT_TRUE(logic.file.endsWith("_Record.mp4"));
    EXPECT_FALSE(Button("pushButton_videoResolution")->isEnabled());
    ASSERT_NE(page->LocalRecordTip(), nullptr);
    // 125 seconds is 2 minutes 5 seconds, shown as 00:02:05.
    page->OnLocalRecordDuration(125);
    EXPECT_EQ(page->LocalRecordTip()->TextLabel()->text(), "The video has recorded 00:02:05");

    const QString file = logic.file;
    // Cancel on the saved message, so no folder is opened.
    Answer(false);
    page->LocalRecordTip()->findChild<QPushButton*>("pushButton_save")->click();
    EXPECT_FALSE(Button("pushButton_localRecord")->isChecked());
    EXPECT_EQ(page->LocalRecordTip(), nullptr);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].text.contains("Your video has been saved to"));
    EXPECT_TRUE(boxes[0].text.contains(folder));
    EXPECT_EQ(boxes[0].ok, "Opening folder");
    EXPECT_TRUE(QFile::exists(file));
}

TEST_F(SingleRecord, FailuresSayTheRecordingFailedAndLeaveNoRecordingRunning) {
    // A start the engine refuses: unchecked, with the reason.
    logic.startResult = false;
    // The folder is made read-only while the start is refused. It is made writable again below so
    // the rest of the test, and the folder's cleanup, can write.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
    Answer(true);
    QTest::mouseClick(Button("pushButton_localRecord"), Qt::LeftButton);
    EXPECT_FALSE(Button("pushButton_localRecord")->isChecked());
    EXPECT_EQ(page->LocalRecordTip(), nullptr);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].text.startsWith("Video recording failed"));
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    // A stop without a complete file (no key frame came): the stop-failed message, no parent.
    logic.startResult = true;
    logic.stopResult = false;
    StartRecording();
    // Answered before the stop click, because the failure message appears during that click.
    Answer(true);
    QTest::mouseClick(Button("pushButton_localRecord"), Qt::LeftButton);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].text, "Video recording failed");
    EXPECT_FALSE(boxes[1].hasParent);

    // An engine error: the message, then the recording is cancelled with its toast.
    StartRecording();
    Answer(true);
    // The error brings up one box. After it, the recording is cancelled, so the button is
    // unchecked and the logic holds no file.
    page->OnLocalRecordError();
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[2].ok, "OK");
    EXPECT_FALSE(Button("pushButton_localRecord")->isChecked());
    EXPECT_TRUE(logic.file.isEmpty());
    ASSERT_NE(page->Toast(), nullptr);
}

TEST_F(SingleRecord, CancelDeletesTheFileAndTheLimitStopsAt1800Seconds) {
    StartRecording();
    QString file = logic.file;
    // Cancel deletes the half-written file and shows no message.
    page->LocalRecordTip()->findChild<QPushButton*>("pushButton_cancel")->click();
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_FALSE(Button("pushButton_localRecord")->isChecked());
    EXPECT_EQ(page->LocalRecordTip(), nullptr);
    EXPECT_TRUE(boxes.empty());

    StartRecording();
    file = logic.file;
    // At 1799 seconds the recording keeps running. The limit is 30 × 60 = 1800.
    page->OnLocalRecordDuration(1799);
    EXPECT_FALSE(logic.file.isEmpty());
    // Queued before the 1800 tick, because that tick stops the recording and shows the saved
    // message.
    Answer(false);
    page->OnLocalRecordDuration(1800);
    EXPECT_TRUE(logic.file.isEmpty());
    EXPECT_FALSE(Button("pushButton_localRecord")->isChecked());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].text.contains("The video reaches 30 minute maximum record time and has been saved to"));
    EXPECT_TRUE(boxes[0].text.contains(folder));
    EXPECT_TRUE(QFile::exists(file));
}

TEST_F(SingleRecord, LeavingAsksFirstAndStopsWithTheSavedMessage) {
    // With nothing recording, leaving is allowed at once and no box is shown.
    EXPECT_TRUE(page->ConfirmLeaveWhileRecording());  // nothing recorded: no question
    StartRecording();
    // Cancel on the leave question keeps the page and the recording.
    Answer(false);
    EXPECT_FALSE(page->ConfirmLeaveWhileRecording());
    EXPECT_FALSE(logic.file.isEmpty());
    // Two answers are queued in the order the boxes appear: the leave question first, then the
    // saved message that the stop brings.
    Answer(true);   // "Leave"
    Answer(false);  // the saved message
    EXPECT_TRUE(page->ConfirmLeaveWhileRecording());
    EXPECT_TRUE(logic.file.isEmpty());
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[1].ok, "Leave");
    EXPECT_TRUE(boxes[2].text.contains("Your video has been saved to"));
}

TEST_F(SingleRecord, MissingFolderIsForgottenAndCancellingTheDialogRecordsNothing) {
    // The saved path now names a folder that does not exist.
    WriteSetIni("LiveLocalRecordSavePath", folder + "/gone");
    omdtest::FolderDialogProbe dialog;  // the program's folder dialog, cancelled
    QTest::mouseClick(Button("pushButton_localRecord"), Qt::LeftButton);
    EXPECT_EQ(dialog.starts, QStringList{QDir::homePath()});  // asked once, from the home folder
    // Starting from a non-empty value means the empty result below shows the key was read back as
    // empty.
    QString value = "unread";
    EXPECT_TRUE(ReadSetIni("LiveLocalRecordSavePath", value));
    EXPECT_TRUE(value.isEmpty());
    EXPECT_FALSE(Button("pushButton_localRecord")->isChecked());
    // The cancelled folder dialog means the logic was never asked to record.
    EXPECT_TRUE(logic.log.filter("Set:").isEmpty());
}

TEST_F(SingleRecord, SnapshotIsAJpegOfTheFrameSizeAndRemindsUntilTicked) {
    // A 320x180 grey I420 picture.
    const int w = 320, h = 180;
    // I420 needs w × h × 3 / 2 = 320 × 180 × 1.5 = 86400 bytes. The first 57600 are the Y plane,
    // set to 200. The chroma stays at the neutral 128, giving light grey.
    std::vector<uchar> i420(size_t(w * h * 3 / 2), 128);
    std::fill(i420.begin(), i420.begin() + w * h, 200);
    page->ShowVideoFrame(i420.data(), uint(i420.size()), w, h);
    ASSERT_TRUE(omdtest::WaitFor([&] { return page->VideoWidget()->HasVideoFrame(); }));

    Answer(false, true);  // Cancel with "Don't remind me again" ticked
    QTest::mouseClick(Button("pushButton_snapCamera"), Qt::LeftButton);
    const QStringList shots = QDir(folder).entryList({"*_Snapshot.jpg"});
    ASSERT_EQ(shots.size(), 1);
    EXPECT_TRUE(shots[0].startsWith("Front_door_"));
    QImage image(folder + "/" + shots[0]);
    EXPECT_EQ(image.size(), QSize(w, h));
    // A grey level above 180 shows the Y value of 200 came through into the saved picture.
    EXPECT_GT(qGray(image.pixel(10, 10)), 180);  // the light grey picture
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].text.contains("Your photo has been saved to"));
    QString flag;
    EXPECT_TRUE(ReadSetIni("SnapshotSuccessNotShowTip", flag));
    EXPECT_EQ(flag, "1");
    // No temporary or backup file is left beside the snapshot.
    EXPECT_TRUE(QDir(folder).entryList({"*.tmp", "*~"}, QDir::Files | QDir::Hidden).isEmpty());

    // A picture that cannot be written: the failure names the folder; the earlier file stays.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
    // Runs only when the folder really became unwritable. Where the permission change has no
    // effect, this part is skipped.
    if (!QFileInfo(folder).isWritable()) {
        WhenModal<QFileDialog>([](QFileDialog* d) { d->reject(); });  // in case the name is taken
        Answer(true);
        // a new second: a new name
        const qint64 second = QDateTime::currentSecsSinceEpoch();
        ASSERT_TRUE(WaitFor([&] { return QDateTime::currentSecsSinceEpoch() > second; }));
        QTest::mouseClick(Button("pushButton_snapCamera"), Qt::LeftButton);
        ASSERT_EQ(boxes.size(), 2u);
        EXPECT_TRUE(boxes[1].text.startsWith("Taking photo failed"));
        EXPECT_TRUE(boxes[1].text.contains("cannot be written"));
    }
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Exactly one snapshot remains: the failed one added no file and removed none.
    EXPECT_EQ(QDir(folder).entryList({"*_Snapshot.jpg"}).size(), 1);
}

}  // namespace
