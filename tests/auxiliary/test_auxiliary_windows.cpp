// Feedback, the client settings dialog and the advertising surfaces on their own: the feedback
// dialog's checks and its document against the cloud simulator's upload sink, the settings
// kept in Set.ini, and the advertisements' pictures (animated GIF, bytes in memory, dropped ads).
#include "app/common/CommonHelpers.h"
#include "app/paths/DataPaths.h"
#include "app/region/LocationLanguage.h"
#include "app/sysinfo/SystemInfo.h"
#include "auxiliary/ads/UIADAPPCenterShowOnceWhenLogin.h"
#include "auxiliary/ads/UIADMainTitle.h"
#include "auxiliary/ads/UIADVideoPauseDlg.h"
#include "auxiliary/feedback/LogicFeedBack.h"
#include "auxiliary/feedback/UIFeedBack.h"
#include "auxiliary/settings/UIVQClientCommonSet.h"
#include "services/stores/ADSDataMgr.h"
#include "services/http/VQHttpManager.h"
#include "shell/interface/IUIMainFrame.h"
#include "tests/support/BrowserCatcher.h"
#include "tests/support/CloudSimSuite.h"
#include "tests/support/DemoAccount.h"
#include "tests/support/FakeMainWindow.h"
#include "tests/support/FolderDialogProbe.h"
#include "tests/support/FinishedReplies.h"
#include "tests/support/PictureBombs.h"
#include "tests/support/TestMain.h"
#include "tests/support/WaitFor.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QSet>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

using omdtest::WaitFor;

// QDir::homePath reads HOME on Unix, so every expected folder the tests build from it lies under
// the root handed in.
static omdtest::TestMainSetup g_main([](omdtest::TestMainOptions& o) {
    // the settings' default folders live in the home folder: keep them in the throw-away root
    o.beforeApp = [](const QString& root) { qputenv("HOME", root.toLocal8Bit()); };
});

namespace {

const QString kFixtures = QStringLiteral(OMD_AUXILIARY_FIXTURES);

// Looks a child up by object name. A missing child fails the current test with its name, but
// nullptr is still returned and the caller carries on.
template <class T>
T* Child(const QObject* parent, const char* name) {
    T* child = parent->findChild<T*>(name);
    EXPECT_NE(child, nullptr) << name;
    return child;
}

// The main frame's side of feedback: it owns the open dialog, closes it on request and hands it
// the results, as the program's main frame does.
class FakeMainFrame : public IUIMainFrame {
public:
    QPointer<CUIFeedBack> dialog;
    QList<bool> results;
    void SetUserPhoto(const QPixmap&) override {}
    // Closing twice is harmless: the second call finds the pointer null and does nothing. The
    // QPointer also becomes null by itself once the dialog is deleted.
    void CloseFeedBack() override {
        if (dialog) dialog->CloseDlg();
        dialog = nullptr;
    }
    void UpdateDeviceInfoPanel() override {}
    // Every result is recorded, even when no dialog is left to show it. A test can therefore see
    // whether a result came after the dialog was closed.
    void OnFeedBackResult(bool ok) override {
        results << ok;
        if (dialog) dialog->DealFeedBackResult(ok);
    }
    void UpdateDeviceInfoItem(const QString&, const QString&) override {}
    void SetCloudStorageDownloadNew(bool) override {}
    void ShowCloudStorageDownload() override {}
};

// ---- feedback ----

class FeedbackTest : public CloudSimSuite {
protected:
    // The simulator is started by the base class, and the API base is pointed at it before
    // sign-in. The frame is registered with the fake window before the dialog is made on it and
    // shown.
    void SetUp() override {
        CloudSimSuite::SetUp();
        ApiBaseUrl.set(sim_->ApiBaseUrl());
        omdtest::SignInDemoUser();
        window.Add<IUIMainFrame>(&frame);
        window.resize(800, 600);
        window.show();
        frame.dialog = new CUIFeedBack(&window);
        frame.dialog->show();
    }
    void TearDown() override {
        frame.CloseFeedBack();
        CVQUserInfoMgr::GetInstance()->SetVQUserInfo(STRU_VQ_USER_INFO());
        ApiBaseUrl.reset();
    }
    // Both helpers read the open dialog directly. They must not be called once it has closed and
    // the pointer is null.
    QString TipText() const { return frame.dialog->findChild<QLabel*>("label")->text(); }
    bool TipShown() const { return frame.dialog->findChild<QWidget*>("widget_feedback_msg")->isVisible(); }
    // The box is focused and events are processed before the text is set. Focusing a box that
    // shows the hint empties it, so the hint is gone before the advice goes in.
    void Fill(const QString& advice, const QString& contact) {
        QTextEdit* text = Child<QTextEdit>(frame.dialog, "textEdit");
        text->setFocus();
        QApplication::processEvents();
        text->setPlainText(advice);
        Child<QLineEdit>(frame.dialog, "lineEdit")->setText(contact);
    }
    void Submit() { QTest::mouseClick(Child<QPushButton>(frame.dialog, "pushButton_feedback"), Qt::LeftButton); }

    omdtest::FakeMainWindow window;
    FakeMainFrame frame;
};

// Four refusals are checked in turn. First comes the hint alone, then only whitespace, both giving
// the "enter your questions" tip. Next a missing contact gives "Contact info required!" with the
// error flag. Last, ticking the checkbox hides the tip.
TEST_F(FeedbackTest, EmptyInputIsRefusedWithATipAndNothingIsSent) {
    QTextEdit* text = Child<QTextEdit>(frame.dialog, "textEdit");
    // the hint shows in the box, but counts as no advice
    EXPECT_FALSE(text->toPlainText().isEmpty());
    EXPECT_FALSE(text->hasFocus());
    Child<QLineEdit>(frame.dialog, "lineEdit")->setText("me@example.com");
    Submit();
    EXPECT_TRUE(TipShown());
    EXPECT_EQ(TipText(), "Please enter your questions or suggestions");
    // only blanks and line breaks
    Fill(" \n\t  \n ", "me@example.com");
    Submit();
    EXPECT_EQ(TipText(), "Please enter your questions or suggestions");
    Fill("The picture is dark", "");
    Submit();
    EXPECT_EQ(TipText(), "Contact info required!");
    EXPECT_TRUE(Child<QWidget>(frame.dialog, "widget_feedbackerrorflag")->isVisibleTo(frame.dialog));
    // ticking the box hides the tip
    QTest::mouseClick(Child<QCheckBox>(frame.dialog, "checkBox"), Qt::LeftButton, Qt::NoModifier, QPoint(8, 10));
    EXPECT_FALSE(TipShown());
    omdtest::Settle();
    // Neither the HTTP manager holds a pending request nor has the simulator seen an upload_log
    // request.
    EXPECT_EQ(CVQHttpManager::GetInstance()->GetPendingCount(), 0u);  // nothing sent
    EXPECT_EQ(sim_->RequestsTo("v3/devices/upload_log").size(), 0);
}

TEST_F(FeedbackTest, TheContactBoxTakesOnlyItsCharacters) {
    QLineEdit* contact = Child<QLineEdit>(frame.dialog, "lineEdit");
    contact->setFocus();
    // "-" lies outside the range from "." to "@"
    QTest::keyClicks(contact, "a+b c@d.e_f-9/:");
    EXPECT_EQ(contact->text(), "abc@d.e_f9/:");
}

// The hint goes when the box takes focus. It comes back only when the box loses focus while empty.
TEST_F(FeedbackTest, TheHintComesBackWhenTheBoxIsLeftEmpty) {
    QTextEdit* text = Child<QTextEdit>(frame.dialog, "textEdit");
    const QString hint = text->toPlainText();
    text->setFocus();
    QApplication::processEvents();
    EXPECT_TRUE(text->toPlainText().isEmpty());
    Child<QLineEdit>(frame.dialog, "lineEdit")->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(text->toPlainText(), hint);
}

// The document without the memory figures, which change from one moment to the next: they are
// checked for their names, order and form, and everything else byte for byte.
struct SplitDocument {
    QByteArray memory;  // "AvailPageFile=..  ...  TotalVirtual=..  "
    QByteArray rest;    // the document with the memory group cut out
};

// Cuts from "AvailPageFile=" up to, but not including, the next newline. For example,
// "X\nAvailPageFile=1  \nY" gives memory "AvailPageFile=1  " and rest "X\n\nY". If either marker
// is missing, memory is empty and rest is the whole document.
SplitDocument SplitMemory(const QByteArray& document) {
    const int from = document.indexOf("AvailPageFile=");
    const int to = document.indexOf('\n', from);
    if (from < 0 || to < 0) return {QByteArray(), document};
    return {document.mid(from, to - from), document.left(from) + document.mid(to)};
}

// Builds the document's start from GetAppVersion and the system-info helpers. It is the ClientVer
// line, then four processor fields and OperatingSystem, each followed by two spaces and no
// newline. In the document the memory group comes next, and SplitMemory cuts it out up to its
// newline.
QByteArray ExpectedHead() {
    SystemValueMap processor, os;
    GetProcessorInfo(processor);
    GetOperatingSystemInfo(os);
    QByteArray head = "ClientVer=" + GetAppVersion().toUtf8() + "\n";
    for (const char* name : {"ActiveProcessorMask", "NumberOfProcessors", "PageSize", "ProcessorArchitecture"})
        head += QByteArray(name) + "=" + processor.value(name).toUtf8() + "  ";
    head += "OperatingSystem=" + os.value("OperatingSystem").toUtf8() + "  ";
    return head;
}

TEST_F(FeedbackTest, TheDocumentReachesTheUploadSinkInItsLayout) {
    // a client log of 100000 bytes: only its last 30720 go
    const QString logPath = GetLogDirPath() + "OMDeskClient.log";
    QByteArray oldLog;
    // Each line is a nine-digit number plus a newline, 10 bytes. So 10000 lines come to exactly
    // 100000 bytes, and the truncate changes nothing.
    for (int i = 0; oldLog.size() < 100000; ++i) oldLog += QByteArray::number(i).rightJustified(9, '0') + "\n";
    oldLog.truncate(100000);
    {
        QFile log(logPath);
        ASSERT_TRUE(log.open(QIODevice::WriteOnly | QIODevice::Truncate));
        log.write(oldLog);
    }
    // Both leading and trailing blanks and the inner runs of spaces and line breaks are expected
    // to arrive collapsed: the document's Advice line reads "The night picture is too dark".
    Fill("  The night picture\n\n is  too dark ", "me@example.com");
    Submit();
    ASSERT_TRUE(WaitFor([&] { return !frame.results.isEmpty(); }));
    EXPECT_EQ(frame.results, QList<bool>{true});
    EXPECT_EQ(TipText(), "Submit successful, thank you!");
    EXPECT_FALSE(Child<QWidget>(frame.dialog, "widget_feedbackerrorflag")->isVisibleTo(frame.dialog));
    // the dialog closes itself half a second later
    ASSERT_TRUE(WaitFor([&] { return frame.dialog.isNull(); }));

    // Exactly one address request reached the simulator and was answered "ok". Exactly one
    // document reached the upload sink.
    const QJsonArray asks = sim_->RequestsTo("v3/devices/upload_log");
    ASSERT_EQ(asks.size(), 1);
    EXPECT_EQ(asks[0].toObject().value("verdict").toString(), "ok");
    const QList<QByteArray> uploads = sim_->FeedbackUploads();
    ASSERT_EQ(uploads.size(), 1);
    const SplitDocument doc = SplitMemory(uploads[0]);
    EXPECT_TRUE(QRegularExpression("^AvailPageFile=\\d+  AvailPhys=\\d+  AvailVirtual=\\d+  MemoryLoad=\\d+  "
                                   "TotalPageFile=\\d+  TotalPhys=\\d+  TotalVirtual=\\d+  $")
                    .match(QString::fromUtf8(doc.memory))
                    .hasMatch())
        << doc.memory.toStdString();
    const QByteArray expectedStart = ExpectedHead() + "\nuserid=1234\nAdvice=The night picture is too dark\n"
                                                      "Contact=me@example.com\nClientLog=\n";
    ASSERT_TRUE(doc.rest.startsWith(expectedStart)) << doc.rest.left(600).toStdString();
    // the tail: the last 30720 bytes of the log as it was when the document was made
    const QByteArray tail = doc.rest.mid(expectedStart.size());
    EXPECT_EQ(tail.size(), 30720);
    QFile log(logPath);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray logNow = log.readAll();
    EXPECT_TRUE(logNow.startsWith(oldLog));
    EXPECT_TRUE(logNow.contains(tail));
    // nothing secret travels with it: not the session's keys, not the request's signature
    const QString hmac = asks[0].toObject().value("items").toArray().last().toArray().at(1).toString();
    ASSERT_FALSE(hmac.isEmpty());
    for (const QByteArray& secret : {QByteArray("demoToken0123456789abcdef"), QByteArray("demoSecret0123456789abcdef"),
                                     hmac.toUtf8(), QUrl::toPercentEncoding(hmac)})
        EXPECT_FALSE(uploads[0].contains(secret)) << secret.toStdString();
}

// The log checkbox starts ticked; the click unticks it. Then the document ends at the Contact
// line, with no ClientLog line at all.
TEST_F(FeedbackTest, WithoutTheLogTheDocumentEndsAfterTheContact) {
    Fill("Thanks", "me@example.com");
    QTest::mouseClick(Child<QCheckBox>(frame.dialog, "checkBox"), Qt::LeftButton, Qt::NoModifier, QPoint(8, 10));
    ASSERT_FALSE(Child<QCheckBox>(frame.dialog, "checkBox")->isChecked());
    Submit();
    ASSERT_TRUE(WaitFor([&] { return sim_->FeedbackUploads().size() == 1; }));
    EXPECT_TRUE(sim_->FeedbackUploads()[0].endsWith("\nuserid=1234\nAdvice=Thanks\nContact=me@example.com\n"));
}

TEST_F(FeedbackTest, AMissingLogSendsTheLogLineAlone) {
    QFile::remove(GetLogDirPath() + "OMDeskClient.log");
    // A folder at the log's path makes ReadClientLog give an empty string. The document then still
    // carries "ClientLog=" with nothing after it.
    QDir().mkpath(GetLogDirPath() + "OMDeskClient.log");  // a folder: the file cannot be opened
    EXPECT_EQ(CLogicFeedBack::ReadClientLog(), QString());
    Fill("Thanks", "me@example.com");
    Submit();
    ASSERT_TRUE(WaitFor([&] { return sim_->FeedbackUploads().size() == 1; }));
    EXPECT_TRUE(sim_->FeedbackUploads()[0].endsWith("Contact=me@example.com\nClientLog=\n"));
    QDir().rmdir(GetLogDirPath() + "OMDeskClient.log");
}

TEST_F(FeedbackTest, FailedAddressRepliesAndUploadsShowTheErrorTip) {
    struct Case {
        const char* what;
        QJsonObject fault;
    };
    const QList<Case> cases{
        {"numeric code", {{"path", "v3/devices/upload_log"}, {"kind", "code"}, {"code", 20000}, {"times", 1}}},
        {"other code", {{"path", "v3/devices/upload_log"}, {"kind", "code"}, {"code", "20001"}, {"times", 1}}},
        {"no uploadUrl", {{"path", "v3/devices/upload_log"}, {"kind", "code"}, {"code", "20000"}, {"times", 1}}},
        {"network", {{"path", "v3/devices/upload_log"}, {"kind", "close"}}},  // retries included
        {"upload fails", {{"path", "feedback/upload/*"}, {"kind", "status"}, {"status", 500}, {"times", 1}}},
    };
    // The simulator is reset before each case, so no fault or upload carries over. The "close"
    // fault has no count, so it hits every retry too. Each case must end in exactly one false
    // result, the "Unable to submit" tip and a dialog still open.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(sim_->Reset());
        ASSERT_GT(sim_->AddFault(c.fault), 0);
        frame.results.clear();
        Fill("Thanks", "me@example.com");
        Submit();
        ASSERT_TRUE(WaitFor([&] { return !frame.results.isEmpty(); }));
        EXPECT_EQ(frame.results, QList<bool>{false});
        EXPECT_EQ(TipText(), "Unable to submit");
        EXPECT_TRUE(frame.dialog);  // stays open for another try
    }
}

TEST_F(FeedbackTest, ClosingTheDialogDropsTheSubmissionUnderWay) {
    // The address reply is held back 400 ms once, so the close click lands while the request is
    // still out. The close must delete the dialog at once.
    ASSERT_GT(sim_->AddFault({{"path", "v3/devices/upload_log"}, {"kind", "delay"}, {"delayMs", 400}, {"times", 1}}), 0);
    Fill("Thanks", "me@example.com");
    omdtest::FinishedReplies replies(CVQHttpManager::GetInstance()->GetNetworkAccessManager());
    Submit();
    QTest::mouseClick(Child<QPushButton>(frame.dialog, "pushButton_close"), Qt::LeftButton);
    EXPECT_TRUE(frame.dialog.isNull());
    // the simulator logs the held-back request when it answers; then its reply has come in
    ASSERT_TRUE(WaitFor([&] { return sim_->RequestsTo("v3/devices/upload_log").size() == 1; }));
    ASSERT_TRUE(replies.WaitForCount(1));
    EXPECT_TRUE(frame.results.isEmpty());
    EXPECT_TRUE(sim_->FeedbackUploads().isEmpty());
}

// ---- settings ----

class SettingsTest : public ::testing::Test {
protected:
    // Removes the three folder keys so each test starts from the defaults, and syncs the removal
    // to disk.
    void SetUp() override {
        for (const char* key : {"LiveLocalRecordSavePath", "AlertMsgVideoSavePath", "CloudStorageVideoSavePath"})
            Settings().remove(key);
        Settings().sync();
    }
    // A single QSettings on Set.ini is shared by the tests. It syncs on every call, so it sees
    // what WriteSetIni and the dialog wrote through their own handles since the last call.
    static QSettings& Settings() {
        static QSettings settings(GetSetIniPath(), QSettings::IniFormat);
        settings.sync();
        return settings;
    }
    // ReadSetIni's answer is ignored here, so a missing key reads as an empty string.
    static QString Stored(const char* key) {
        QString value;
        ReadSetIni(key, value);
        return value;
    }
    QLineEdit* Row(CUIVQClientCommonSet& dlg, const char* name) { return Child<QLineEdit>(&dlg, name); }
};

// home + "/Live" is removed first, so the check that it exists shows the dialog made the folder
// when it opened. The Movies and Documents locations are shown but not created. The microphone row
// is hidden, and nothing reaches Set.ini before OK.
TEST_F(SettingsTest, DefaultsAreShownAndOKStoresThem) {
    const QString home = QDir::homePath();
    QDir(home + "/Live").removeRecursively();
    CUIVQClientCommonSet dlg;
    EXPECT_EQ(Row(dlg, "lineEdit_LiveLocalRecordVideoSavePath")->text(), home + "/Live");
    EXPECT_TRUE(QFileInfo(home + "/Live").isDir());
    EXPECT_EQ(Row(dlg, "lineEdit_AlertMsgVideoSavePath")->text(),
              QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    EXPECT_EQ(Row(dlg, "lineEdit_CloudStorageVideoSavePath")->text(),
              QStandardPaths::writableLocation(QStandardPaths::MoviesLocation));
    EXPECT_FALSE(Child<QWidget>(&dlg, "comboBox_microphoneName")->isVisibleTo(&dlg));
    EXPECT_FALSE(Child<QWidget>(&dlg, "label_Mic")->isVisibleTo(&dlg));
    EXPECT_TRUE(Child<QWidget>(&dlg, "lineEdit_CloudStorageVideoSavePath")->isVisibleTo(&dlg));
    EXPECT_TRUE(Row(dlg, "lineEdit_AlertMsgVideoSavePath")->isReadOnly());
    // before OK nothing is stored
    EXPECT_FALSE(Settings().contains("LiveLocalRecordSavePath"));
    QTest::mouseClick(Child<QPushButton>(&dlg, "pushButton_OK"), Qt::LeftButton);
    EXPECT_EQ(Stored("LiveLocalRecordSavePath"), home + "/Live");
    EXPECT_EQ(Stored("AlertMsgVideoSavePath"), QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    EXPECT_EQ(Stored("CloudStorageVideoSavePath"), QStandardPaths::writableLocation(QStandardPaths::MoviesLocation));
}

// The cloud folder is stored and then removed from disk. Opening the dialog must write an empty
// value for its key at once and show the Movies default. A folder chosen for alerts and then
// dismissed with close leaves the stored alert folder alone. In a second dialog, a choice for live
// recording kept with OK is stored.
TEST_F(SettingsTest, AGoneFolderIsClearedAtOnceAndAChoiceIsKeptOnlyByOK) {
    const QString gone = QDir::homePath() + "/gone-folder";
    QDir().mkpath(gone);
    const QString kept = QDir::homePath() + "/alerts";
    QDir().mkpath(kept);
    WriteSetIni("CloudStorageVideoSavePath", gone);
    WriteSetIni("AlertMsgVideoSavePath", kept);
    QDir(gone).removeRecursively();
    const QString chosen = QDir::homePath() + "/chosen";
    QDir().mkpath(chosen);
    omdtest::FolderDialogProbe dialog(chosen);  // the folder chooser answers with the chosen folder
    auto choose = [&](CUIVQClientCommonSet& dlg, const char* button) {
        QTest::mouseClick(Child<QPushButton>(&dlg, button), Qt::LeftButton);
    };
    {
        CUIVQClientCommonSet dlg;
        // cleared in Set.ini as soon as the dialog opens, and the default shown
        EXPECT_TRUE(Settings().contains("CloudStorageVideoSavePath"));
        EXPECT_EQ(Stored("CloudStorageVideoSavePath"), QString());
        EXPECT_EQ(Row(dlg, "lineEdit_CloudStorageVideoSavePath")->text(),
                  QStandardPaths::writableLocation(QStandardPaths::MoviesLocation));
        EXPECT_EQ(Row(dlg, "lineEdit_AlertMsgVideoSavePath")->text(), kept);
        choose(dlg, "pushButton_changeAlertMsgVideoSavePath");
        EXPECT_EQ(Row(dlg, "lineEdit_AlertMsgVideoSavePath")->text(), chosen);
        QTest::mouseClick(Child<QPushButton>(&dlg, "pushButton_close"), Qt::LeftButton);
    }
    EXPECT_EQ(Stored("AlertMsgVideoSavePath"), kept);
    {
        CUIVQClientCommonSet dlg;
        choose(dlg, "pushButton_changeLiveLocalRecordVideoSavePath");
        QTest::mouseClick(Child<QPushButton>(&dlg, "pushButton_OK"), Qt::LeftButton);
    }
    EXPECT_EQ(Stored("LiveLocalRecordSavePath"), chosen);
    EXPECT_EQ(Stored("AlertMsgVideoSavePath"), kept);
}

// Each chooser asks the program's folder dialog, started in a folder that exists: the row's
// folder, else the row's default folder, else the home folder (a fresh account has no Videos
// or Documents folder).
TEST_F(SettingsTest, EachFolderChooserStartsInAFolderThatExists) {
    const QString home = QDir::homePath();
    const QString movies = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    QDir(movies).removeRecursively();
    QDir(documents).removeRecursively();
    const QString alerts = home + "/alert-videos";
    QDir().mkpath(alerts);
    omdtest::FolderDialogProbe dialog;  // cancelled: the rows keep their folders
    // Returns the chooser's one start folder. If it was asked zero or several times, it returns a
    // text naming the count, so the comparison shows what happened.
    auto startOf = [&](CUIVQClientCommonSet& dlg, const char* button) {
        dialog.starts.clear();
        QTest::mouseClick(Child<QPushButton>(&dlg, button), Qt::LeftButton);
        return dialog.starts.size() == 1 ? dialog.starts[0] : QString("asked %1 times").arg(dialog.starts.size());
    };
    {
        CUIVQClientCommonSet dlg;
        EXPECT_EQ(startOf(dlg, "pushButton_changeCloudStorageVideoSavePath"), home);  // Videos is missing
        EXPECT_EQ(startOf(dlg, "pushButton_changeAlertMsgVideoSavePath"), home);      // so is Documents
        EXPECT_EQ(startOf(dlg, "pushButton_changeLiveLocalRecordVideoSavePath"), home + "/Live");
        EXPECT_EQ(Row(dlg, "lineEdit_CloudStorageVideoSavePath")->text(), movies);
    }
    // In the second round the row's own folder exists (the stored alert folder) and so does the
    // recreated Movies location. Each must then be its chooser's start. Movies is removed again at
    // the end.
    WriteSetIni("AlertMsgVideoSavePath", alerts);
    QDir().mkpath(movies);
    {
        CUIVQClientCommonSet dlg;
        EXPECT_EQ(startOf(dlg, "pushButton_changeAlertMsgVideoSavePath"), alerts);
        EXPECT_EQ(startOf(dlg, "pushButton_changeCloudStorageVideoSavePath"), movies);
    }
    QDir(movies).removeRecursively();
}

// ---- advertisements ----

class AdsTest : public ::testing::Test {
protected:
    // The show store is emptied so no advertisement from an earlier test shows. The fake main UI
    // is registered with the fake window for the advertising widgets.
    void SetUp() override {
        CADSShowMgr::GetInstance()->Clear();
        window.Add<IUIMain>(&mainUi);
    }
    void TearDown() override { CADSShowMgr::GetInstance()->Clear(); }
    // Stores an advertisement of the slot in both stores (with its picture file when given).
    static STRU_ADS_SHOW_INFO MakeAd(int slot, const QString& fixture, const QString& link = "https://example.com/offer") {
        STRU_ADS_INFO info;
        info.id = 100 + slot;
        info.position = slot;
        info.imgUrl = "https://example.com/ad.gif";
        info.adsUrl = link;
        info.startDate = "2000-01-01 00:00:00";
        info.expireDate = "2099-01-01 00:00:00";
        CADSDataMgr::GetInstance()->SetAd(slot, info);
        STRU_ADS_SHOW_INFO ad(info);
        if (!fixture.isEmpty()) {
            ad.localImagePath = GetADSImageDirPath() + QString::number(slot) + ".gif";
            QDir().mkpath(GetADSImageDirPath());
            QFile::remove(ad.localImagePath);
            EXPECT_TRUE(QFile::copy(kFixtures + "/" + fixture, ad.localImagePath));
        }
        return ad;
    }

    omdtest::FakeMainWindow window;
    omdtest::FakeMainUi mainUi{&window};
};

// LoadAD answers before any frame is ready, because the first frame comes from the decoding
// thread. The test then waits until three different frames have been current. ClearAD must leave
// neither an animation nor a size hint.
TEST_F(AdsTest, TheBannerAnimatesAGifAtItsOwnDelaysAndOpensItsLink) {
    CADSShowMgr::GetInstance()->SetAd(0, MakeAd(0, "ad_anim.gif"));
    CUIADMainTitle banner;
    ASSERT_TRUE(banner.LoadAD());
    EXPECT_EQ(banner.sizeHint(), QSize(160, 50));
    // the frames come from the picture's decoding thread
    ASSERT_TRUE(WaitFor([&] { return banner.Picture().CurrentFrame() >= 0; }));
    EXPECT_TRUE(banner.Picture().IsAnimated());
    banner.show();
    QSet<int> frames;
    ASSERT_TRUE(WaitFor([&] {
        frames << banner.Picture().CurrentFrame();
        return frames.size() == 3;
    }));
    omdtest::BrowserCatcher browser;
    QTest::mouseClick(&banner, Qt::LeftButton);
    EXPECT_EQ(browser.opened, QList<QUrl>{QUrl("https://example.com/offer")});
    banner.ClearAD();
    EXPECT_FALSE(banner.Picture().IsAnimated());
    EXPECT_EQ(banner.sizeHint(), QSize(0, 0));
}

// No picture file is copied and localImagePath names a file that does not exist. So the popup can
// only show the PNG bytes kept in imageBytes, a 120 x 80 still in dark cyan. A still picture stays
// at frame 0 and is not animated.
TEST_F(AdsTest, AStillPictureStartsNoFrameTimerAndBytesStandInForAMissingFile) {
    STRU_ADS_SHOW_INFO ad = MakeAd(1, QString());
    QImage still(120, 80, QImage::Format_RGB32);
    still.fill(Qt::darkCyan);
    QBuffer buffer(&ad.imageBytes);
    buffer.open(QIODevice::WriteOnly);
    still.save(&buffer, "PNG");
    ad.localImagePath = GetADSImageDirPath() + "missing.png";
    CADSShowMgr::GetInstance()->SetAd(1, ad);
    CUIADVideoPauseDlg popup;
    ASSERT_TRUE(popup.LoadAD());
    EXPECT_EQ(popup.GetADSize(), QSize(120, 80));
    ASSERT_TRUE(WaitFor([&] { return popup.Picture().CurrentFrame() == 0; }));
    EXPECT_FALSE(popup.Picture().IsAnimated());
    EXPECT_EQ(popup.Picture().CurrentImage().pixelColor(60, 40), QColor(Qt::darkCyan));
}

TEST_F(AdsTest, AnAdThatCannotShowIsDroppedFromBothStores) {
    struct Case {
        const char* what;
        QString link;
        QString fixture;
    };
    // Each case leaves exactly one thing missing. One has an empty link with a good picture. The
    // other has a link but no picture file, and its stored image bytes are not a picture.
    for (const Case& c : {Case{"empty link", "", "ad_anim.gif"}, Case{"no picture", "https://example.com", ""}}) {
        SCOPED_TRACE(c.what);
        STRU_ADS_SHOW_INFO ad = MakeAd(0, c.fixture, c.link);
        CADSDataMgr::GetInstance()->SaveAdImage(0, QByteArray("not a picture"));
        CADSShowMgr::GetInstance()->SetAd(0, ad);
        // ADS.dat must exist before the load, so that its reload afterwards shows the
        // advertisement was taken out of the file and not just never written.
        ASSERT_TRUE(QFile::exists(GetADSDatPath()));
        CUIADMainTitle banner;
        EXPECT_FALSE(banner.LoadAD());
        EXPECT_FALSE(CADSShowMgr::GetInstance()->GetAd(0, nullptr));
        EXPECT_EQ(CADSDataMgr::GetInstance()->Ads().count(0), 0u);
        // and gone from ADS.dat
        CADSDataMgr reloaded;
        reloaded.Load();
        EXPECT_EQ(reloaded.Ads().count(0), 0u);
    }
}

// The movie decodes on the GUI thread: a picture whose header tells a size beyond the limits (a
// GIF frame on a 16000 x 16000 screen, a gigabyte and seconds to decode) is never given to it,
// from its file or from its bytes, and its ad is dropped.
TEST_F(AdsTest, APictureTooLargeIsNeverDecoded) {
    QFile fixture(kFixtures + "/ad_anim.gif");
    ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
    QByteArray huge = fixture.readAll();
    // Only the logical screen size in the GIF header changes; the frames stay as in the fixture.
    huge.replace(6, 4, QByteArray::fromHex("803e803e"));  // the screen: 16000 x 16000
    // From file, the copied fixture is overwritten with the patched bytes. From bytes, no file is
    // made and only imageBytes carries them.
    for (bool fromFile : {true, false}) {
        SCOPED_TRACE(fromFile ? "file" : "bytes");
        STRU_ADS_SHOW_INFO ad = MakeAd(0, fromFile ? "ad_anim.gif" : "");
        if (fromFile) {
            QFile file(ad.localImagePath);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(huge);
        } else {
            ad.imageBytes = huge;
        }
        CADSShowMgr::GetInstance()->SetAd(0, ad);
        CUIADMainTitle banner;
        EXPECT_FALSE(banner.LoadAD());
        EXPECT_FALSE(CADSShowMgr::GetInstance()->GetAd(0, nullptr));
        EXPECT_EQ(CADSDataMgr::GetInstance()->Ads().count(0), 0u);
    }
}

// A picture whose header states gigabytes is never decoded, from its file or from its bytes:
// the advertisement cannot show and goes.
TEST_F(AdsTest, APictureStatingAHugeSizeIsDroppedUndecoded) {
    for (const char* format : {"JPG", "GIF"}) {
        for (bool fromFile : {true, false}) {
            SCOPED_TRACE(std::string(format) + (fromFile ? " file" : " bytes"));
            STRU_ADS_SHOW_INFO ad = MakeAd(1, QString());
            // At 20000 x 20000 and four bytes a pixel, a decode would need 1,600,000,000 bytes.
            // The bytes must only state that size in their header, and an empty result means the
            // support code could not build one.
            const QByteArray bomb = omdtest::PictureStatingSize(format, QSize(20000, 20000));
            ASSERT_FALSE(bomb.isEmpty());
            if (fromFile) {
                ad.localImagePath = GetADSImageDirPath() + "1.pic";
                QFile file(ad.localImagePath);
                ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
                file.write(bomb);
            } else {
                ad.imageBytes = bomb;
            }
            CADSShowMgr::GetInstance()->SetAd(1, ad);
            CUIADVideoPauseDlg popup;
            EXPECT_FALSE(popup.LoadAD());
            EXPECT_FALSE(CADSShowMgr::GetInstance()->GetAd(1, nullptr));
        }
    }
}

// The popup takes its size, 360 x 200, from the picture. A click on the picture opens the link and
// leaves the popup up. The close button only asks the owner through signal_closeMe, and CloseDlg
// then deletes the popup, which nulls the QPointer.
TEST_F(AdsTest, ThePausePopupOpensItsLinkAndAsksItsOwnerToCloseIt) {
    CADSShowMgr::GetInstance()->SetAd(1, MakeAd(1, "ad_popup.gif"));
    QPointer<CUIADVideoPauseDlg> popup = new CUIADVideoPauseDlg(&window);
    ASSERT_TRUE(popup->LoadAD());
    EXPECT_EQ(popup->GetADSize(), QSize(360, 200));
    popup->resize(popup->GetADSize());
    popup->show();
    omdtest::BrowserCatcher browser;
    QWidget* picture = Child<QWidget>(popup, "widget_main");
    QTest::mouseClick(picture, Qt::LeftButton, Qt::NoModifier, QPoint(100, 150));
    EXPECT_EQ(browser.opened.size(), 1);
    EXPECT_TRUE(popup->isVisible());  // a click does not close it
    int closeAsks = 0;
    QObject::connect(popup, &CUIADVideoPauseDlg::signal_closeMe, [&] { ++closeAsks; });
    QTest::mouseClick(Child<QPushButton>(popup, "pushButton_close"), Qt::LeftButton);
    EXPECT_EQ(closeAsks, 1);
    popup->CloseDlg();
    ASSERT_TRUE(WaitFor([&] { return popup.isNull(); }));  // deleted on close
}

// Both advertisements load and show, but a click on them opens nothing because neither link is a
// web link.
TEST_F(AdsTest, OnlyWebLinksOpen) {
    for (const QString& link : {QString("file:///etc/passwd"), QString("javascript:alert(1)")}) {
        CADSShowMgr::GetInstance()->SetAd(0, MakeAd(0, "ad_anim.gif", link));
        CUIADMainTitle banner;
        ASSERT_TRUE(banner.LoadAD());
        omdtest::BrowserCatcher browser;
        QTest::mouseClick(&banner, Qt::LeftButton);
        EXPECT_TRUE(browser.opened.isEmpty()) << link.toStdString();
    }
}

// The clock starts before the popup is made, so the five seconds cover the whole life from load to
// the end of exec. The 300 ms timer clicks the picture inside the modal loop and opens the link.
// exec must then return without any close click.
TEST_F(AdsTest, TheAfterLoginPopupClosesItselfAfterFiveSeconds) {
    CADSShowMgr::GetInstance()->SetAd(2, MakeAd(2, "ad_popup.gif"));
    QElapsedTimer clock;
    clock.start();
    CUIADAPPCenterShowOnceWhenLogin popup(&window);
    ASSERT_TRUE(popup.LoadAD());
    popup.resize(popup.GetADSize());
    omdtest::BrowserCatcher browser;
    QTimer::singleShot(300, [&] {
        QTest::mouseClick(Child<QWidget>(&popup, "widget_main"), Qt::LeftButton, Qt::NoModifier, QPoint(50, 150));
    });
    popup.exec();
    EXPECT_GE(clock.elapsed(), 5000);
    EXPECT_EQ(browser.opened, QList<QUrl>{QUrl("https://example.com/offer")});
}

}  // namespace

