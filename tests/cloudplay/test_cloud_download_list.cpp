// The cloud download list on an X server: the speed texts, the rows' state table, the dialog's
// empty page, cancel and retry through the rows, clearing, and its pictures.
#include "cloud/list/ListWidgetItemShowCloudStorageDownload.h"
#include "cloud/list/UICloudStorageDownload.h"
#include "cloud/logic/CloudStorageDownloadMgr.h"
#include "app/paths/DataPaths.h"
#include "services/session/VQUserInfoMgr.h"
#include "tests/support/BrowserCatcher.h"
#include "tests/support/TestMain.h"
#include "tests/support/WaitFor.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QtTest/QTest>

namespace {

using Key = STRU_CLOUDSTORAGEDOWNLOAD_KEY;
using Record = STRU_CLOUDSTORAGEDOWNLOAD_CACHE;
using Row = CListWidgetItemShowCloudStorageDownload;

const QString kNamed = QStringLiteral("NAMED-CAMERA");
const QString kLong = QStringLiteral("LONG-CAMERA");
// A save folder whose name a shell would split or expand.
const QString kOddFolder = QDir::tempPath() + QStringLiteral("/omd clips; $(touch x) 'a'");

QString ShotPath(const QString& name) {
    const QString dir = qEnvironmentVariable("OMD_BINARY_DIR", ".") + "/tests/cloudplay";
    QDir().mkpath(dir);
    return dir + "/" + name;
}

Key MakeKey(const QString& uid, int hour) {
    const uint start = uint(QDateTime(QDate(2026, 5, 14), QTime(hour, 0, 0)).toSecsSinceEpoch());
    return Key{uid, start, start + 1800};
}

class CloudDownloadList : public ::testing::Test {
protected:
    void SetUp() override {
        STRU_VQ_USER_INFO user;
        user.userid = 4321;
        CVQUserInfoMgr* session = CVQUserInfoMgr::GetInstance();
        session->SetVQUserInfo(user);
        STRU_DEVICE_INFO named;
        named.uid = kNamed;
        named.name = QStringLiteral("Front door");
        STRU_DEVICE_INFO longName;
        longName.uid = kLong;
        longName.name = QStringLiteral("The camera above the garage door facing the garden path");
        session->ClearPendingDevices();
        session->AddPendingDevices({{kNamed, named}, {kLong, longName}});
        session->CommitPendingDevices();
        WriteSetIni("CloudStorageVideoSavePath", QDir::tempPath());
    }
    void TearDown() override { mgr->SaveAndStopAll(); }

    // The manager holds, in this order, a finished, a failed, a running and a waiting download
    // (no cloud-video requests exist here, so the running one stays running).
    void LoadFourRecords() {
        CloudStorageDownloadList list;
        const uint states[] = {Record::StateFinished, Record::StateStopped, Record::StateWaiting,
                               Record::StateWaiting};
        const QString uids[] = {kNamed, kLong, QStringLiteral("UNKNOWN"), kNamed};
        for (int i = 0; i < 4; ++i) {
            Record r;
            r.key = MakeKey(uids[i], 8 + i);
            r.state = states[i];
            r.filePath = kOddFolder + QString("/clip%1.mp4").arg(i);
            list.push_back(r);
        }
        ASSERT_TRUE(SaveCloudStorageDownloadInfo(list));
        mgr->LoadAndResume();
        ASSERT_EQ(4u, mgr->GetDownloadRecords().size());
    }
    static std::vector<Row*> Rows(QWidget* dialog) {
        auto* list = dialog->findChild<QListWidget*>("listWidget");
        std::vector<Row*> rows;
        for (int i = 0; i < list->count(); ++i) rows.push_back(static_cast<Row*>(list->itemWidget(list->item(i))));
        return rows;
    }
    // "state text|speed|bar value|buttons" of a row (buttons: o open, c cancel, r retry).
    static QString Look(Row* row) {
        auto shown = [&](const char* name) { return row->findChild<QWidget*>(name)->isVisibleTo(row); };
        auto* bar = row->findChild<QProgressBar*>("progressBar");
        return QString("%1|%2|%3|%4%5%6")
            .arg(row->findChild<QLabel*>("label_downloadState")->text())
            .arg(shown("label_downloadSpeed") ? "speed" : "-")
            .arg(shown("progressBar") ? QString::number(bar->value()) : QString("hidden %1").arg(bar->value()))
            .arg(shown("pushButton_openDir") ? "o" : "")
            .arg(shown("pushButton_cancel") ? "c" : "")
            .arg(shown("pushButton_refresh") ? "r" : "");
    }

    CCloudStorageDownloadMgr* mgr = CCloudStorageDownloadMgr::GetInstance();
};

TEST(CloudDownloadSpeed, Texts) {
    const std::pair<int, const char*> cases[] = {{0, "0B/s"},          {1023, "1023B/s"},    {1024, "1KB/s"},
                                                 {1535, "1KB/s"},      {1048575, "1023KB/s"}, {1048576, "1MB/s"},
                                                 {3145727, "2MB/s"}};
    for (const auto& c : cases) EXPECT_EQ(c.second, Row::SpeedText(c.first)) << c.first;
}

// The speed a row shows is the bytes of the last few seconds over the time they took, on the
// times the meter is given.
TEST(CloudDownloadSpeed, TheMeterAveragesTheLastSecondsOfItsClock) {
    CDownloadRateMeter meter(10000);
    EXPECT_EQ(meter.BytesPerSecond(10000), 0);
    // a steady 5000 bytes a second, polled once a second
    qint64 t = 10000;
    for (int i = 0; i < 5; ++i) meter.Add(t += 1000, 5000);
    EXPECT_EQ(meter.BytesPerSecond(t), 5000);
    // a late poll covers the time since the previous one
    meter.Add(t += 2500, 12500);
    EXPECT_EQ(meter.BytesPerSecond(t), 5000);
    // the same bytes arriving in bursts (0, 0, 15000 bytes) read as their average
    meter.Add(t += 1000, 0);
    meter.Add(t += 1000, 0);
    meter.Add(t += 1000, 15000);
    EXPECT_EQ(meter.BytesPerSecond(t), 5000);
    // a stalled transfer falls to 0 once its last bytes left the window
    meter.Add(t += 1000, 0);
    EXPECT_GT(meter.BytesPerSecond(t), 0);
    for (int i = 0; i < 3; ++i) meter.Add(t += 1000, 0);
    EXPECT_EQ(meter.BytesPerSecond(t), 0);

    // the first poll long after the start spreads its bytes over the whole time
    CDownloadRateMeter late(0);
    late.Add(60000, 300000);
    EXPECT_EQ(late.BytesPerSecond(60000), 5000);
    late.Add(61000, 20000);  // then the window follows the recent seconds
    late.Add(62000, 20000);
    late.Add(63000, 20000);
    late.Add(64000, 20000);
    EXPECT_EQ(late.BytesPerSecond(64000), 20000);
}

TEST_F(CloudDownloadList, RowStates) {
    Row row(nullptr);
    Record record;
    record.key = MakeKey(kNamed, 8);
    const std::pair<uint, const char*> cases[] = {
        {Record::StateWaiting, "Waiting for download|-|0|c"},
        {Record::StateDownloading, "Download in progress|speed|0|c"},
        {Record::StateFinished, "Download complete|-|hidden 100|o"},
        {Record::StateStopped, "Download failed|-|hidden 0|r"},
    };
    for (const auto& c : cases) {
        record.state = c.first;
        row.SetCacheInfo(record);
        EXPECT_EQ(c.second, Look(&row)) << c.first;
    }
    record.state = 7;  // unknown: nothing changes
    row.UpdateDownloadState(record);
    EXPECT_EQ(cases[3].second, Look(&row));
    EXPECT_EQ("Front door", row.findChild<QLabel*>("label_downloadName")->text());
    const QString span = QDateTime::fromSecsSinceEpoch(record.key.startTime).toString("MM/dd hh:mm:ss") + "-" +
                         QDateTime::fromSecsSinceEpoch(record.key.endTime).toString("MM/dd hh:mm:ss");
    EXPECT_EQ(span, row.findChild<QLabel*>("label_time")->toolTip());
    EXPECT_EQ("05/14 08:00:00-05/14 08:30:00", span);

    // Reports of other windows are ignored; the row's own move the bar.
    record.state = Record::StateDownloading;
    row.UpdateDownloadState(record);
    STRU_CLOUDSTORAGEDOWNLOAD_DOWNLOADING_INFO info;
    info.progress = 40;
    row.slot_downloadItemDownloadingChange(MakeKey(kNamed, 9), info);
    EXPECT_EQ(0, row.findChild<QProgressBar*>("progressBar")->value());
    emit mgr->signal_downloadItemDownloadingChange(record.key, info);
    EXPECT_EQ(40, row.findChild<QProgressBar*>("progressBar")->value());
    Record other = record;
    other.key = MakeKey(kNamed, 9);
    other.state = Record::StateFinished;
    emit mgr->signal_downloadItemCacheChagne(other);
    EXPECT_TRUE(Look(&row).startsWith("Download in progress"));
}

TEST_F(CloudDownloadList, EmptyListShowsItsPageAndNoClearButton) {
    mgr->LoadAndResume();  // this user has no list
    CUICloudStorageDownload dialog(nullptr);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    auto* stack = dialog.findChild<QStackedWidget*>("stackedWidget");
    EXPECT_EQ("page_empty", stack->currentWidget()->objectName());
    EXPECT_FALSE(dialog.findChild<QPushButton*>("pushButton_ClearAll")->isEnabled());
    EXPECT_EQ("No video waiting to be downloaded", dialog.findChild<QLabel*>("label")->text());
    omdtest::Settle();
    dialog.grab().save(ShotPath("cloud_download_list_empty.png"));
    dialog.CloseDlg();
}

TEST_F(CloudDownloadList, RowsFollowTheManagerAndClearKeepsWhatRuns) {
    LoadFourRecords();
    CUICloudStorageDownload dialog(nullptr);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    std::vector<Row*> rows = Rows(&dialog);
    ASSERT_EQ(4u, rows.size());
    EXPECT_EQ("Download complete|-|hidden 100|o", Look(rows[0]));
    EXPECT_EQ("Download failed|-|hidden 0|r", Look(rows[1]));
    EXPECT_EQ("Download in progress|speed|0|c", Look(rows[2]));
    EXPECT_EQ("Waiting for download|-|0|c", Look(rows[3]));
    EXPECT_EQ("lang_keyword_defaultcameraname", rows[2]->findChild<QLabel*>("label_downloadName")->toolTip());
    auto* longLabel = rows[1]->findChild<QLabel*>("label_downloadName");
    EXPECT_TRUE(longLabel->text().endsWith("...")) << longLabel->text().toStdString();
    EXPECT_EQ("The camera above the garage door facing the garden path", longLabel->toolTip());
    EXPECT_EQ("0B/s", rows[2]->findChild<QLabel*>("label_downloadSpeed")->text());

    STRU_CLOUDSTORAGEDOWNLOAD_DOWNLOADING_INFO info;
    info.progress = 45;
    emit mgr->signal_downloadItemDownloadingChange(rows[2]->GetKey(), info);
    omdtest::Settle();
    dialog.grab().save(ShotPath("cloud_download_list_rows.png"));

    // Open folder of the finished row: the file manager is handed the file's folder as an
    // address, whatever characters the folder's name holds.
    {
        omdtest::BrowserCatcher browser({"file"});
        QTest::mouseClick(rows[0]->findChild<QPushButton*>("pushButton_openDir"), Qt::LeftButton);
        ASSERT_TRUE(omdtest::WaitFor([&] { return !browser.opened.isEmpty(); }, 10000));
        EXPECT_EQ(QList<QUrl>{QUrl::fromLocalFile(kOddFolder)}, browser.opened);
    }

    // Cancel of the running row: it fails, the waiting one starts.
    QTest::mouseClick(rows[2]->findChild<QPushButton*>("pushButton_cancel"), Qt::LeftButton);
    EXPECT_EQ("Download failed|-|hidden 0|r", Look(rows[2]));
    EXPECT_EQ("Download in progress|speed|0|c", Look(rows[3]));
    // Retry of a failed row waits while another one runs.
    QTest::mouseClick(rows[1]->findChild<QPushButton*>("pushButton_refresh"), Qt::LeftButton);
    EXPECT_EQ("Waiting for download|-|0|c", Look(rows[1]));

    // Clear: the finished and failed ones go; the running and the waiting rows are rebuilt.
    QTest::mouseClick(dialog.findChild<QPushButton*>("pushButton_ClearAll"), Qt::LeftButton);
    rows = Rows(&dialog);
    ASSERT_EQ(2u, rows.size());
    EXPECT_EQ(MakeKey(kLong, 9), rows[0]->GetKey());
    EXPECT_EQ("Waiting for download|-|0|c", Look(rows[0]));
    EXPECT_EQ(MakeKey(kNamed, 11), rows[1]->GetKey());
    EXPECT_EQ("Download in progress|speed|0|c", Look(rows[1]));
    EXPECT_EQ(2u, mgr->GetDownloadRecords().size());
    CloudStorageDownloadList saved;
    ASSERT_TRUE(LoadCloudStorageDownloadInfo(saved));
    EXPECT_EQ(2u, saved.size());
    dialog.CloseDlg();
}

}  // namespace
