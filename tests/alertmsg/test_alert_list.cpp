// The alert list page, its model and its filter popup inside a stand-in main window, with
// recording doubles of the alert logic, the alert player, the right pane, the device list and
// the live-view manager: which alerts become rows, the pictures asked once per row, the
// waiting for the logic (a day changed during an update), selection, previous/next and
// removal, the filter's origin, and the popup's check lists.
#include "alertmsg/page/AlertMsgListView.h"
#include "alertmsg/page/AlertPictureCache.h"
#include "alertmsg/page/UIAlertMsgListFilterSet.h"
#include "alertmsg/page/UIMainFrameAlertMsgList.h"
#include "camera/showmgr/ICameraShowMgr.h"
#include "services/session/VQUserInfoMgr.h"
#include "app/paths/DataPaths.h"
#include "services/stores/CameraGroupMgr.h"
#include "shell/interface/ILogicAlertMsg.h"
#include "shell/interface/IUIDeviceList.h"
#include "shell/interface/IUIVQVideoShowAlertMsg.h"
#include "shell/interface/IUIVQVideoShowMain.h"
#include "tests/support/FakeMainWindow.h"
#include "tests/support/NullDeviceList.h"
#include "tests/support/WaitFor.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLayout>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QSet>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QtTest/QTest>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using Log = std::vector<std::string>;

// Log entries are std::string so that whole logs compare with EXPECT_EQ and print readably when
// they differ.
std::string S(const QString& s) { return s.toStdString(); }

// Records each request the page makes of the logic as one text line, in call order, so a test can
// compare the whole sequence; updating is what IsUpdating reports, and imageReceiver holds the
// object last connected for picture results.
class FakeLogic : public ILogicAlertMsg {
public:
    Log log;
    bool updating = false;
    QObject* imageReceiver = nullptr;
    void SetCurrentUser(qint64) override {}
    // Gives "Update 4,1 " followed by the day in ISO form when four own and one partner camera are
    // passed.
    void UpdateAlertMsgTotal(int own, int partner, QDate day) override {
        log.push_back("Update " + std::to_string(own) + "," + std::to_string(partner) + " " + S(day.toString(Qt::ISODate)));
    }
    bool IsUpdating() override { return updating; }
    // Each list is joined with commas and the three lists are split by "|", so own A1,B2,S2,
    // partner P1 and kinds {0} give "Query A1,B2,S2|P1|0 " plus the day; an empty list leaves an
    // empty field between bars.
    void QueryAlertMsgList(QStringList own, QStringList partner, QList<int> kinds, QDate day) override {
        QStringList k;
        for (int kind : kinds) k << QString::number(kind);
        log.push_back("Query " + S(own.join(',')) + "|" + S(partner.join(',')) + "|" + S(k.join(',')) + " " +
                      S(day.toString(Qt::ISODate)));
    }
    void QueryAlertMsgDates(QStringList own, QStringList partner, QList<int> kinds) override {
        QStringList k;
        for (int kind : kinds) k << QString::number(kind);
        log.push_back("Dates " + S(own.join(',')) + "|" + S(partner.join(',')) + "|" + S(k.join(',')));
    }
    // Connecting stores the receiver; disconnecting clears it whatever receiver is passed.
    void ConnectLoadAlertVideoImgResult(QObject* receiver, QString, bool connect) override {
        imageReceiver = connect ? receiver : nullptr;
    }
    // An empty key still leaves the separating space, so "Image u1 " means url u1 asked without a
    // key.
    void LoadAlertMsgImage(QString url, QString key, uint, bool) override { log.push_back("Image " + S(url) + " " + S(key)); }
    void SetAlertMsgWatched(QString id, uint time, int kind) override {
        log.push_back("Watched " + S(id) + " " + std::to_string(time) + " " + std::to_string(kind));
    }
};

// Keeps the alert last shown as current so that GetCurrentAlertMsg hands it back, which is how the
// page finds the row to select again; ClearAlertMsg resets it to a default record.
class FakePlayer : public IUIVQVideoShowAlertMsg {
public:
    Log log;
    STRU_ALERTMSG_INFO current;
    void ShowAlertMsg(const STRU_DEVICE_INFO& camera, QPixmap, const STRU_ALERTMSG_INFO& alert) override {
        current = alert;
        log.push_back("Show " + S(camera.name) + " " + std::to_string(alert.time));
    }
    STRU_ALERTMSG_INFO GetCurrentAlertMsg() override { return current; }
    // Only the width is logged, enough to tell which picture arrived, e.g. "Picture 40" for the 40
    // by 30 red test picture.
    void OnAlertMsgImageLoaded(QPixmap picture) override { log.push_back("Picture " + std::to_string(picture.width())); }
    void ClearAlertMsg() override {
        current = STRU_ALERTMSG_INFO();
        log.push_back("Clear");
    }
    void StopAlertMsgVideo() override { log.push_back("Stop"); }
    void SetPrevNextEnabled(bool on) override { log.push_back(on ? "PrevNext on" : "PrevNext off"); }
    void SetFullScreen(bool full) override { log.push_back(full ? "Full on" : "Full off"); }
};

// Keeps the page last set so GetPage reports it; there is no widget and the pane never reports
// full screen.
class FakePane : public IUIVQVideoShowMain {
public:
    Log log;
    int page = 0;
    QWidget* GetWidget() override { return nullptr; }
    void SetPage(int p) override {
        page = p;
        log.push_back("Page " + std::to_string(p));
    }
    int GetPage() override { return page; }
    void SetFullScreen(bool on) override { log.push_back(on ? "Full on" : "Full off"); }
    bool IsFullScreen() override { return false; }
};

class FakeDevices : public NullDeviceList {
public:
    Log log;
    bool isGroup = false;
    QString current;
    // Nothing is chosen while current is empty; otherwise both outputs are filled from isGroup and
    // current.
    bool GetCurrentDevice(bool* group, QString* id) override {
        if (current.isEmpty()) return false;
        *group = isGroup;
        *id = current;
        return true;
    }
    void SetCurrentItemState(bool clearPin, bool restore) override {
        // Both flags are logged as digits, clearPin first, so "ItemState 00" means both were
        // false.
        log.push_back(std::string("ItemState ") + (clearPin ? "1" : "0") + (restore ? "1" : "0"));
    }
};

// canClose decides whether the page may close the live views; a close logs whether the user asked
// for it and puts mode back to 0.
class FakeShowMgr : public ICameraShowMgr {
public:
    Log log;
    bool canClose = true;
    int mode = 0;
    void NotifyUserActivity(bool) override {}
    void DealKeyPress(int, bool) override {}
    void DealMouseMove(int, int) override {}
    void ToggleInfoOverlay() override {}
    bool CanCloseCameraShow() override { return canClose; }
    void CloseAllCameraShow(bool byUser) override {
        log.push_back(byUser ? "CloseAll user" : "CloseAll");
        mode = 0;
    }
    void CloseAllOnAppExit() override {}
    void SetMainWindowHidden(bool) override {}
    void SuspendAllCameraShow() override {}
    int GetShowMode() const override { return mode; }
};
// ShowMgrProvider is a free function, so it reaches the fixture's show manager through this
// global; SetUp sets it and TearDown clears it after removing the provider.
FakeShowMgr* g_showMgr = nullptr;
ICameraShowMgr* ShowMgrProvider() { return g_showMgr; }

// With the defaults the device has kind, category and access right 0 and model "1".
STRU_DEVICE_INFO Device(const QString& uid, const QString& name, int kind = 0, int category = 0, int access = 0,
                        const QString& model = "1") {
    STRU_DEVICE_INFO d;
    d.uid = uid;
    d.name = name;
    d.kind = kind;
    d.category = category;
    d.accessRight = access;
    d.model = model;
    return d;
}

// The session's devices are replaced in one commit: pending ones cleared, the new map added, then
// committed; the map is keyed by uid, so a repeated uid keeps its last entry.
void SetDevices(const std::vector<STRU_DEVICE_INFO>& devices) {
    DeviceInfoMap map;
    for (const STRU_DEVICE_INFO& d : devices) map[d.uid] = d;
    CVQUserInfoMgr* users = CVQUserInfoMgr::GetInstance();
    users->ClearPendingDevices();
    users->AddPendingDevices(map);
    users->CommitPendingDevices();
}

// Pictures and keys pair by position; an empty keys list means every picture is asked without a
// key.
STRU_ALERTMSG_INFO Alert(const QString& camera, uint time, int kind = 1, const QStringList& pictures = {},
                         const QStringList& keys = {}) {
    STRU_ALERTMSG_INFO a;
    a.deviceId = camera;
    a.time = time;
    a.type = kind;
    a.videoImageUrls = pictures;
    a.pic_pwds = keys;
    return a;
}

// Deletes by id each group the lookup returns, so a test neither sees nor leaves groups from
// another.
void RemoveAllGroups() {
    QList<STRU_CAMERA_GROUP> groups;
    CCameraGroupMgr::GetInstance()->GetGroupsByName(QString(), &groups);
    for (const STRU_CAMERA_GROUP& g : groups) CCameraGroupMgr::GetInstance()->DeleteGroup(g.id);
}

class AlertListTest : public ::testing::Test {
protected:
    // The user and login come first, then the session's devices, then the doubles registered with
    // the window, and only then is the page built, so its constructor and InitListModel find them;
    // InitListModel makes the model the logic's picture receiver, as the picture test checks.
    void SetUp() override {
        STRU_VQ_USER_INFO user;
        user.userid = 5678;
        CVQUserInfoMgr::GetInstance()->SetVQUserInfo(user);
        CVQUserInfoMgr::GetInstance()->SetLoginType(CVQUserInfoMgr::LoginVQ);
        RemoveAllGroups();
        // own A1 and B2, partner P1, a shared camera without the alert right S1, one with it S2
        SetDevices({Device("A1", "Front"), Device("B2", "Garden"), Device("P1", "Porch", 1),
                    Device("S1", "Shared", 0, 1, 0), Device("S2", "Shared alerts", 0, 1, 2)});
        window.Add<ILogicAlertMsg>(&logic);
        window.Add<IUIVQVideoShowAlertMsg>(&player);
        window.Add<IUIVQVideoShowMain>(&pane);
        window.Add<IUIDeviceList>(&devices);
        g_showMgr = &showMgr;
        SetCameraShowMgrProvider(ShowMgrProvider);
        page = std::make_unique<CUIMainFrameAlertMsgList>(&window);
        // The page is registered under its own interface so other parts looking it up through the
        // window reach this instance.
        window.Add<IUIAlertMsgList>(page.get());
        page->InitListModel();
        // A fixed, shown size makes the visibility checks meaningful and gives the scrolling test
        // a known viewport to page through.
        window.resize(195, 579);
        page->setGeometry(0, 0, 195, 579);
        window.show();
        // Whatever the page asked while being built and shown is dropped, so each test's expected
        // logs start empty.
        logic.log.clear();
        player.log.clear();
    }
    // The page goes first, while the provider and doubles still exist; groups, devices and login
    // are reset because these singletons outlive the test.
    void TearDown() override {
        page.reset();
        SetCameraShowMgrProvider(nullptr);
        g_showMgr = nullptr;
        RemoveAllGroups();
        CVQUserInfoMgr::GetInstance()->ClearDevices();
        CVQUserInfoMgr::GetInstance()->SetLoginType(CVQUserInfoMgr::LoginNone);
    }

    template <class T>
    T* Child(QWidget* parent, const char* name) {
        // A missing widget is reported as a non-fatal failure naming it.
        T* w = parent->findChild<T*>(QLatin1String(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    // Compared against the page constants such as PageLoading, PageEmpty and PageList.
    int StackPage() { return Child<QStackedWidget>(page.get(), "stackedWidget")->currentIndex(); }
    std::string Today() { return S(QDate::currentDate().toString(Qt::ISODate)); }

    // The tab chosen, the logic's update done, the day's alerts delivered.
    void ShowList(const typeAlertMsgInfo& alerts) {
        // Today's date is passed because, as the waiting test shows, a result for another day
        // leads to a fresh update instead of the list query.
        page->ShowAlertMsgPage();
        page->OnUpdateOneDayResult(false, QDate::currentDate());
        page->OnGetAllAlertMsgResult(alerts);
    }
    // Gives -1 when the view has no current index.
    int CurrentRow() { return page->ListView()->currentIndex().row(); }

    omdtest::FakeMainWindow window;
    FakeLogic logic;
    FakePlayer player;
    FakePane pane;
    FakeDevices devices;
    FakeShowMgr showMgr;
    // Built in SetUp with the window as parent and reset first in TearDown.
    std::unique_ptr<CUIMainFrameAlertMsgList> page;
};

// ---------------------------------------------------------------------------------------------
// Model

TEST_F(AlertListTest, RowsLeaveOutPanoramasAndCamerasNotInTheSession) {
    CAlertMsgListViewModel* model = page->ListModel();
    // Of five alerts three become rows: ZZ is no session device and kind 6, keyed panoramaManually
    // in the key table, is left out, while kinds 7 and 11 stay; rows keep the given order, 50, 20,
    // 10.
    model->SetAlertMsgList({Alert("A1", 50, 1), Alert("A1", 40, 6), Alert("ZZ", 30, 2), Alert("P1", 20, 7),
                            Alert("B2", 10, 11)});
    ASSERT_EQ(model->rowCount(), 3);
    const std::vector<std::pair<uint, QString>> expected = {{50, "Front"}, {20, "Porch"}, {10, "Garden"}};
    for (int row = 0; row < 3; ++row) {
        QString name;
        QImage image;
        STRU_ALERTMSG_INFO alert;
        ASSERT_TRUE(model->GetAlertMsgAt(row, &name, &image, &alert));
        EXPECT_EQ(alert.time, expected[row].first);
        EXPECT_EQ(name, expected[row].second);
        // No picture has been asked or delivered yet, so each row's image is the null placeholder.
        EXPECT_TRUE(image.isNull());
    }
    // Past the end the call fails before touching its outputs, so null pointers are accepted.
    EXPECT_FALSE(model->GetAlertMsgAt(3, nullptr, nullptr, nullptr));
    // Rows carry their data through RowRole alone; DisplayRole gives nothing, and RowRole gives
    // nothing past the end.
    EXPECT_FALSE(model->data(model->index(0), Qt::DisplayRole).isValid());
    EXPECT_FALSE(model->data(model->IndexAt(3), CAlertMsgListViewModel::RowRole).isValid());

    // watched once; out of range changes nothing
    EXPECT_TRUE(model->MarkAlertMsgWatched(1));
    // False here means row 1 was already marked.
    EXPECT_FALSE(model->MarkAlertMsgWatched(1));
    EXPECT_TRUE(model->MarkAlertMsgWatched(7));
}

TEST_F(AlertListTest, EachRowAsksForItsFirstPictureOnceAndTheResultLandsOnTheFirstRowWithThatUrl) {
    CAlertMsgListViewModel* model = page->ListModel();
    EXPECT_EQ(logic.imageReceiver, model);
    // Row 0 has two pictures with keys, row 1 none, row 2 reuses row 0's url u1 without a key, and
    // row 3 has u3 with an empty keys list.
    model->SetAlertMsgList({Alert("A1", 50, 1, {"u1", "u1b"}, {"k1", "k1b"}), Alert("B2", 40, 2),
                            Alert("P1", 30, 3, {"u1"}), Alert("A1", 20, 4, {"u3"}, {})});
    // Two passes over every row: only the first asks, and only for each row's first picture, so
    // three requests follow: u1 with k1 for row 0, u1 again without key for row 2, and u3 for row
    // 3.
    for (int pass = 0; pass < 2; ++pass)
        for (int row = 0; row < 4; ++row) model->data(model->IndexAt(row), CAlertMsgListViewModel::RowRole);
    EXPECT_EQ(logic.log, (Log{"Image u1 k1", "Image u1 ", "Image u3 "}));

    // a failed picture leaves the placeholder; the shown alert's picture reaches the player
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::red);
    player.current = Alert("A1", 50);
    // The comment above treats u3's answer as failed; the unknown url matches no row; u1's picture
    // lands on row 0 alone, the first row with that url, so rows 2 and 3 stay null.
    model->slot_loadAlertVideoImgResult("u3", 1, picture);
    model->slot_loadAlertVideoImgResult("nowhere", 0, picture);
    model->slot_loadAlertVideoImgResult("u1", 0, picture);
    QImage image;
    for (int row : {0, 2, 3}) {
        model->GetAlertMsgAt(row, nullptr, &image, nullptr);
        EXPECT_EQ(image.isNull(), row != 0) << row;
    }
    // player.current is A1 at 50, the alert of row 0, so the player receives the 40-pixel-wide
    // picture once.
    EXPECT_EQ(player.log, (Log{"Picture 40"}));

    // without the logic nothing is asked and the row asks again once it is back
    window.interfaces.remove(ILogicAlertMsg::kInterfaceId);
    model->SetAlertMsgList({Alert("A1", 50, 1, {"u9"})});
    logic.log.clear();
    model->data(model->IndexAt(0), CAlertMsgListViewModel::RowRole);
    window.Add<ILogicAlertMsg>(&logic);
    model->data(model->IndexAt(0), CAlertMsgListViewModel::RowRole);
    model->data(model->IndexAt(0), CAlertMsgListViewModel::RowRole);
    EXPECT_EQ(logic.log, (Log{"Image u9 "}));
}

// A picture of one colour per number, the size of the cloud's larger alert pictures.
QImage NumberedPicture(int i, QSize size = QSize(320, 180)) {
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(QColor::fromHsv((i * 37) % 360, 200, 220));
    return picture;
}

// The picture's colour, as far as a JPEG file keeps it.
bool NearColour(const QColor& a, const QColor& b) {
    // Each channel may differ by up to 4.
    return std::abs(a.red() - b.red()) <= 4 && std::abs(a.green() - b.green()) <= 4 && std::abs(a.blue() - b.blue()) <= 4;
}
bool ShowsNumber(const QImage& picture, int i) {
    // Two opposite corners are compared with a one-pixel picture of the same number, so a scaled
    // or file-read picture still matches; a null picture never does.
    const QColor colour = NumberedPicture(i, QSize(1, 1)).pixelColor(0, 0);
    return !picture.isNull() && NearColour(picture.pixelColor(0, 0), colour) &&
           NearColour(picture.pixelColor(picture.width() - 1, picture.height() - 1), colour);
}

// The bytes of the distinct pictures the rows give out.
qint64 PictureBytesHeld(const CAlertMsgListViewModel* model) {
    QSet<qint64> seen;
    qint64 bytes = 0;
    for (int row = 0; row < model->rowCount(); ++row) {
        QImage image;
        model->GetAlertMsgAt(row, nullptr, &image, nullptr);
        if (image.isNull() || seen.contains(image.cacheKey())) continue;
        seen.insert(image.cacheKey());
        bytes += image.sizeInBytes();
    }
    return bytes;
}

TEST_F(AlertListTest, PicturesStayWithinTheirMemoryBoundAndComeBackWithTheirTile) {
    // Twice the bound's worth of pictures, scrolled through once with a paint per tile.
    const qint64 bound = CAlertPictureCache::kDefaultMaxBytes;
    // Twice the bound over one 320 by 180 RGB32 picture, 230400 bytes, plus one, so scrolling
    // through all rows has to push pictures out of memory.
    const int alerts = int(2 * bound / NumberedPicture(0).sizeInBytes()) + 1;
    typeAlertMsgInfo list;
    // Times fall from 100000 and each url is "pic/" and the row's number, which the answer below
    // turns back into that number's colour.
    for (int i = 0; i < alerts; ++i) list << Alert("A1", uint(100000 - i), 1, {QStringLiteral("pic/%1").arg(i)});
    ShowList(list);
    CAlertMsgListViewModel* model = page->ListModel();
    ASSERT_EQ(model->rowCount(), alerts);
    QListView* view = page->ListView();
    // the logic's answers: each picture asked for, once
    size_t answered = 0;
    // Replays the logic's log from where the last call stopped, answering each Image request with
    // the numbered picture parsed from its url, so every request is answered once.
    auto answer = [&] {
        for (; answered < logic.log.size(); ++answered) {
            const QString entry = QString::fromStdString(logic.log[answered]);
            if (!entry.startsWith("Image ")) continue;
            const QString url = entry.section(' ', 1, 1);
            model->slot_loadAlertVideoImgResult(url, 0, NumberedPicture(url.section('/', 1).toInt()));
        }
    };
    // The synchronous repaint makes the delegate ask for the tiles in view; the answers follow,
    // and processing events delivers the cache's queued work and signals before the next step.
    auto paintAt = [&](int value) {
        view->verticalScrollBar()->setValue(value);
        view->viewport()->repaint();
        answer();
        QCoreApplication::processEvents();
    };
    qint64 most = 0;
    // Steps one tile height at a time, taking the most picture bytes the rows hold after any step.
    for (int at = 0; at <= view->verticalScrollBar()->maximum(); at += CAlertMsgListViewDelegate::TileHeight) {
        paintAt(at);
        most = std::max(most, PictureBytesHeld(model));
    }
    // One last paint at the exact maximum, which the tile-sized steps may not land on.
    paintAt(view->verticalScrollBar()->maximum());
    EXPECT_LE(most, bound);
    EXPECT_LE(model->Pictures()->MemoryBytes(), bound);
    QImage last;
    ASSERT_TRUE(model->GetAlertMsgAt(alerts - 1, nullptr, &last, nullptr));
    EXPECT_EQ(last.pixel(0, 0), NumberedPicture(alerts - 1).pixel(0, 0));  // the tile in view has its picture

    // Back at the top: the first tile's picture comes back from its file, not from the cloud,
    // and is painted.
    const size_t asked = logic.log.size();
    // The cache's pending jobs are awaited so row 0's picture has been written to its file before
    // memory is checked.
    ASSERT_TRUE(omdtest::WaitFor([&] { return model->Pictures()->PendingJobs() == 0; }));
    QImage first;
    model->GetAlertMsgAt(0, nullptr, &first, nullptr);
    ASSERT_TRUE(first.isNull());  // memory let it go on the way down
    paintAt(0);
    // The file read is asynchronous, so the test keeps repainting and processing events until row
    // 0 gets its picture back.
    EXPECT_TRUE(omdtest::WaitFor([&] {
        view->viewport()->repaint();
        QCoreApplication::processEvents();
        return model->GetAlertMsgAt(0, nullptr, &first, nullptr) && !first.isNull();
    }));
    EXPECT_EQ(first.size(), NumberedPicture(0).size());
    EXPECT_TRUE(ShowsNumber(first, 0));
    // No new Image request went to the logic: the picture came from the cache's file.
    EXPECT_EQ(logic.log.size(), asked);
    const QRect tile = view->visualRect(model->IndexAt(0));
    const QImage shown = view->viewport()->grab().toImage();
    // A pixel 80 across and 50 down inside tile 0 of the grabbed viewport has to show picture 0's
    // colour.
    EXPECT_TRUE(NearColour(shown.pixelColor(tile.left() + 80, tile.top() + 50), NumberedPicture(0).pixelColor(0, 0)));
    EXPECT_LE(model->Pictures()->FileBytes(), model->Pictures()->MaxFileBytes());
    EXPECT_LE(model->Pictures()->MemoryBytes(), bound);
}

TEST(AlertPictureCache, KeepsItsBoundReadsBackFromFilesAndReportsALostFile) {
    const QImage sample = NumberedPicture(0, QSize(160, 90));
    const int room = CAlertPictureCache::kMinPicturesInMemory;
    // Memory holds exactly room pictures of 160 by 90, 57600 bytes each.
    CAlertPictureCache cache(room * sample.sizeInBytes());
    QSignalSpy ready(&cache, &CAlertPictureCache::signal_pictureReady);
    QSignalSpy lost(&cache, &CAlertPictureCache::signal_pictureLost);
    const int count = room + 4;
    // room plus four inserts, with the memory bound checked after each one, so the oldest have to
    // leave memory.
    for (int i = 0; i < count; ++i) {
        cache.Insert(QString::number(i), NumberedPicture(i, QSize(160, 90)));
        EXPECT_LE(cache.MemoryBytes(), cache.MaxBytes());
    }
    // The newest stays in memory; "0" has left memory yet is still known to the cache, and an
    // unknown key finds nothing.
    EXPECT_EQ(cache.Peek(QString::number(count - 1)), NumberedPicture(count - 1, QSize(160, 90)));
    EXPECT_TRUE(cache.Peek("0").isNull());
    EXPECT_TRUE(cache.Contains("0"));
    EXPECT_FALSE(cache.Contains("nothing"));
    EXPECT_TRUE(cache.Find("nothing").isNull());
    // Writes have to finish before the file of "0" can be read back.
    ASSERT_TRUE(omdtest::WaitFor([&] { return cache.PendingJobs() == 0; }));

    // Asked twice before it is there: one read, one announcement.
    EXPECT_TRUE(cache.Find("0").isNull());
    EXPECT_TRUE(cache.Find("0").isNull());
    ASSERT_TRUE(omdtest::WaitFor([&] { return ready.count() >= 1 && cache.PendingJobs() == 0; }));
    EXPECT_EQ(ready.count(), 1);
    EXPECT_EQ(ready.first().first().toString(), "0");
    // After the announcement the picture is in memory, so Find returns it at once.
    EXPECT_TRUE(ShowsNumber(cache.Find("0"), 0));
    EXPECT_LE(cache.MemoryBytes(), cache.MaxBytes());

    // The files lie in a private folder of the temporary folder; one gone is reported lost.
    QDir temp(GetTempDirPath());
    const QStringList folders = temp.entryList({"alertpictures-*"}, QDir::Dirs);
    ASSERT_EQ(folders.size(), 1);
    QDir folder(temp.filePath(folders.first()));
    EXPECT_EQ(folder.entryList(QDir::Files).size(), count);
    // With every file gone, Find of "1" fails on its read, is reported lost once, and the key is
    // forgotten.
    for (const QString& file : folder.entryList(QDir::Files)) folder.remove(file);
    EXPECT_TRUE(cache.Find("1").isNull());
    ASSERT_TRUE(omdtest::WaitFor([&] { return lost.count() == 1; }));
    EXPECT_EQ(lost.first().first().toString(), "1");
    EXPECT_FALSE(cache.Contains("1"));

    // A picture larger than its share of the bound is kept smaller, in its shape. The scaling
    // runs on the worker: Insert returns before it, and the picture is announced once scaled.
    ready.clear();
    // Insert hands the scaling to the worker, so the picture is known at once but neither Peek nor
    // Find gives it until it is announced.
    cache.Insert("large", NumberedPicture(9, QSize(1600, 900)));
    EXPECT_TRUE(cache.Peek("large").isNull());
    EXPECT_TRUE(cache.Contains("large"));
    EXPECT_TRUE(cache.Find("large").isNull());
    ASSERT_TRUE(omdtest::WaitFor([&] { return ready.count() >= 1 && cache.PendingJobs() == 0; }));
    EXPECT_EQ(ready.count(), 1);
    EXPECT_EQ(ready.first().first().toString(), "large");
    const QImage large = cache.Peek("large");
    // Scaled to at most one sample's bytes yet wider than 150 pixels, with its 16:9 shape kept
    // within 0.05.
    EXPECT_LE(large.sizeInBytes(), sample.sizeInBytes());
    EXPECT_GT(large.width(), 150);
    EXPECT_NEAR(double(large.width()) / large.height(), 16.0 / 9.0, 0.05);
    EXPECT_TRUE(ShowsNumber(large, 9));
    EXPECT_LE(cache.MemoryBytes(), cache.MaxBytes());
    ASSERT_TRUE(omdtest::WaitFor([&] { return cache.PendingJobs() == 0; }));

    // Each picture waiting to be scaled holds its full size: past a few waiting, one is not kept.
    ready.clear();
    const int waiting = CAlertPictureCache::kMaxQueuedScales;
    // Only the first kMaxQueuedScales large pictures are kept while waiting; each insert past them
    // is dropped and never becomes known.
    for (int i = 0; i < waiting + 2; ++i) cache.Insert(QStringLiteral("big%1").arg(i), NumberedPicture(i, QSize(1600, 900)));
    for (int i = 0; i < waiting + 2; ++i) EXPECT_EQ(cache.Contains(QStringLiteral("big%1").arg(i)), i < waiting) << i;
    ASSERT_TRUE(omdtest::WaitFor([&] { return ready.count() >= waiting && cache.PendingJobs() == 0; }));
    EXPECT_EQ(ready.count(), waiting);
    EXPECT_TRUE(ShowsNumber(cache.Peek(QStringLiteral("big%1").arg(waiting - 1)), waiting - 1));
    EXPECT_LE(cache.MemoryBytes(), cache.MaxBytes());
    // Cleared so the next section starts from an empty cache.
    cache.Clear();

    // Clear forgets everything; the folder goes with the cache.
    cache.Insert("7", NumberedPicture(7, QSize(160, 90)));
    // The write is awaited so the folder holds exactly this picture's file before Clear.
    ASSERT_TRUE(omdtest::WaitFor([&] { return cache.PendingJobs() == 0; }));
    EXPECT_EQ(folder.entryList(QDir::Files).size(), 1);
    cache.Clear();
    EXPECT_EQ(cache.MemoryBytes(), 0);
    EXPECT_FALSE(cache.Contains("7"));
    EXPECT_TRUE(folder.entryList(QDir::Files).isEmpty());
    {
        // Its destructor lets the write finish before removing its own folder, so afterwards only
        // the first cache's folder remains.
        CAlertPictureCache other;
        other.Insert("x", sample);
    }  // its write ends before its folder goes
    EXPECT_EQ(temp.entryList({"alertpictures-*"}, QDir::Dirs).size(), 1);
}

TEST(AlertPictureCache, FilesKeepTheirBoundOldestFirst) {
    // Room in memory for the least number of pictures, on file for about ten.
    const QImage sample = NumberedPicture(0, QSize(160, 90));
    qint64 fileSize = 0;
    {
        // A throwaway cache measures the file size of one 160 by 90 picture; its folder is gone
        // before the real cache starts.
        CAlertPictureCache probe;
        probe.Insert("p", sample);
        ASSERT_TRUE(omdtest::WaitFor([&] { return probe.PendingJobs() == 0; }));
        fileSize = probe.FileBytes();
        ASSERT_GT(fileSize, 0);
    }
    const int room = CAlertPictureCache::kMinPicturesInMemory;
    // The file bound is ten and a half files, so ten fit and the eleventh pushes out the oldest
    // file.
    CAlertPictureCache cache(room * sample.sizeInBytes(), 10 * fileSize + fileSize / 2);
    QSignalSpy lost(&cache, &CAlertPictureCache::signal_pictureLost);
    for (int i = 0; i < room + 6; ++i) {  // in memory the last `room`, on file about the last ten
        cache.Insert(QString::number(i), NumberedPicture(i, QSize(160, 90)));
        // Awaiting after each insert lets the file bound be checked after every write.
        ASSERT_TRUE(omdtest::WaitFor([&] { return cache.PendingJobs() == 0; }));
        EXPECT_LE(cache.FileBytes(), cache.MaxFileBytes());
    }
    qint64 onDisk = 0;
    QDir temp(GetTempDirPath());
    // The sizes of the files on disk have to add up to the cache's own FileBytes.
    for (const QString& folder : temp.entryList({"alertpictures-*"}, QDir::Dirs))
        for (const QFileInfo& file : QDir(temp.filePath(folder)).entryInfoList(QDir::Files)) onDisk += file.size();
    EXPECT_EQ(onDisk, cache.FileBytes());
    // the oldest are forgotten, the newest read back
    EXPECT_FALSE(cache.Contains("0"));
    EXPECT_TRUE(cache.Find("0").isNull());
    EXPECT_TRUE(cache.Contains("5"));
    EXPECT_TRUE(cache.Find("5").isNull());
    ASSERT_TRUE(omdtest::WaitFor([&] { return ShowsNumber(cache.Peek("5"), 5); }));
    EXPECT_EQ(lost.count(), 0);
}

TEST(AlertTypeKey, NamesEveryKind) {
    // Kind 0 and kind 11 share the same key as the fallback.
    const std::vector<std::pair<int, const char*>> table = {
        {1, "move"},          {2, "people"},           {3, "hand"},    {4, "babycry"},     {5, "movetracking"},
        {6, "panoramaManually"}, {7, "soundAbnormal"}, {8, "vqphoto"}, {9, "pirvqrecord"}, {10, "vazezuruva"},
        {11, "unkown"},       {0, "unkown"}};
    for (const auto& [kind, key] : table) {
        STRU_ALERTMSG_INFO a;
        a.type = kind;
        EXPECT_EQ(S(GetAlertTypeKey(a)), key) << kind;
        // Of the kinds listed, only 6, 11 and 0 have no icon.
        EXPECT_EQ(CAlertMsgListViewDelegate::KindIcon(kind, false).isNull(), kind == 6 || kind == 11 || kind == 0);
    }
}

// ---------------------------------------------------------------------------------------------
// Waiting for the logic

TEST_F(AlertListTest, DayChangedDuringAnUpdateIsUpdatedBeforeTheListIsAsked) {
    logic.updating = true;  // the sign-in's update still runs
    // While the logic is still updating, showing the page asks nothing; it waits on the loading
    // page with refresh disabled.
    page->ShowAlertMsgPage();
    EXPECT_TRUE(logic.log.empty());
    EXPECT_TRUE(page->IsWaiting());
    EXPECT_EQ(StackPage(), CUIMainFrameAlertMsgList::PageLoading);
    EXPECT_FALSE(Child<QPushButton>(page.get(), "pushButton_refresh")->isEnabled());
    // the dots turn while the page waits: the next step gives the first picture to the middle dot
    EXPECT_TRUE(Child<QWidget>(page.get(), "widget_load1")->styleSheet().contains("1.png"));
    EXPECT_TRUE(omdtest::WaitFor([&] { return Child<QWidget>(page.get(), "widget_load2")->styleSheet().contains("1.png"); }));
    logic.updating = false;

    // An update result for another day makes the page ask for today's update, counting four own
    // cameras, A1, B2, S1 and S2, and one partner, P1.
    page->OnUpdateOneDayResult(false, QDate());  // the update of another day ended
    EXPECT_EQ(logic.log, (Log{"Update 4,1 " + Today()}));  // every camera of each cloud
    page->OnUpdateOneDayResult(false, QDate::currentDate());
    ASSERT_EQ(logic.log.size(), 2u);
    // Today's result sends the query; S1, counted in the update, is left out of the own list here.
    EXPECT_EQ(logic.log[1], "Query A1,B2,S2|P1|0 " + Today());
}

TEST_F(AlertListTest, FailedUpdateShowsTheErrorAndResultsOutsideTheWaitAreDropped) {
    page->ShowAlertMsgPage();
    // A failed update ends the wait, shows the error label instead of the dots, enables the filter
    // and stays on the loading page.
    page->OnUpdateOneDayResult(true, QDate::currentDate());
    EXPECT_FALSE(page->IsWaiting());
    EXPECT_TRUE(Child<QLabel>(page.get(), "label_loadResult")->isVisible());
    EXPECT_FALSE(Child<QWidget>(page.get(), "widget_load1")->isVisible());
    EXPECT_TRUE(Child<QPushButton>(page.get(), "pushButton_alertMsgListFilter")->isEnabled());
    EXPECT_EQ(StackPage(), CUIMainFrameAlertMsgList::PageLoading);
    logic.log.clear();
    // Results arriving while the page is not waiting are ignored: no query goes out and no rows
    // appear.
    page->OnUpdateOneDayResult(false, QDate::currentDate());
    page->OnGetAllAlertMsgResult({Alert("A1", 5)});
    EXPECT_TRUE(logic.log.empty());
    EXPECT_EQ(page->ListModel()->rowCount(), 0);

    // hidden, or signed out: dropped as well
    page->slot_btnClickRefresh();
    page->hide();
    page->OnGetAllAlertMsgResult({Alert("A1", 5)});
    page->show();
    CVQUserInfoMgr::GetInstance()->SetLoginType(CVQUserInfoMgr::LoginNone);
    page->OnGetAllAlertMsgResult({Alert("A1", 5)});
    EXPECT_EQ(page->ListModel()->rowCount(), 0);
    EXPECT_TRUE(page->IsWaiting());
}

TEST_F(AlertListTest, ListResultChoosesItsPageAndSelectsTheAlertThePlayerShows) {
    ShowList({});
    EXPECT_EQ(StackPage(), CUIMainFrameAlertMsgList::PageEmpty);
    // rows the model drops still count as a list: page 0, empty
    page->slot_btnClickRefresh();
    page->OnUpdateOneDayResult(false, QDate::currentDate());
    page->OnGetAllAlertMsgResult({Alert("ZZ", 9), Alert("A1", 8, 6)});
    EXPECT_EQ(StackPage(), CUIMainFrameAlertMsgList::PageList);
    EXPECT_EQ(page->ListModel()->rowCount(), 0);

    // the alert the player shows becomes current again, after rows the model dropped
    player.current = Alert("B2", 30);
    page->slot_btnClickRefresh();
    page->OnUpdateOneDayResult(false, QDate::currentDate());
    page->OnGetAllAlertMsgResult({Alert("ZZ", 40), Alert("A1", 35, 6), Alert("A1", 32), Alert("B2", 30), Alert("B2", 20)});
    EXPECT_EQ(CurrentRow(), 1);
    EXPECT_FALSE(page->IsWaiting());
    EXPECT_TRUE(Child<QPushButton>(page.get(), "pushButton_refresh")->isEnabled());

    // of two kinds in the same second, the one the player shows
    player.current = Alert("B2", 30, 2);
    page->slot_btnClickRefresh();
    page->OnUpdateOneDayResult(false, QDate::currentDate());
    page->OnGetAllAlertMsgResult({Alert("A1", 32), Alert("B2", 30, 1), Alert("B2", 30, 2)});
    EXPECT_EQ(CurrentRow(), 2);
    EXPECT_EQ(player.current.type, 2);
}

// ---------------------------------------------------------------------------------------------
// Selection

TEST_F(AlertListTest, SelectingARowMarksItWatchedOnceAndOpensItInThePlayer) {
    ShowList({Alert("A1", 30, 2), Alert("ZZ", 25), Alert("B2", 20)});
    // A nonzero mode makes opening an alert close the live views first, logged as "CloseAll", not
    // by the user.
    showMgr.mode = 1;
    logic.log.clear();
    // Selecting marks the alert watched with its id, time and kind, closes the live views, shows
    // it by camera name and time, and switches the pane to the alert video page.
    page->ListView()->setCurrentIndex(page->ListModel()->IndexAt(0));
    EXPECT_EQ(logic.log, (Log{"Watched A1 30 2"}));
    EXPECT_EQ(showMgr.log, (Log{"CloseAll"}));
    EXPECT_EQ(player.log, (Log{"Show Front 30"}));
    EXPECT_EQ(pane.page, IUIVQVideoShowMain::PageAlertVideo);
    EXPECT_TRUE(page->HasCurrentAlertMsg(true));

    // selected again: not marked a second time
    page->ListView()->setCurrentIndex(page->ListModel()->IndexAt(1));
    page->ListView()->setCurrentIndex(page->ListModel()->IndexAt(0));
    EXPECT_EQ(logic.log, (Log{"Watched A1 30 2", "Watched B2 20 1"}));

    // a live view that refuses to close withdraws the selection and leaves the player alone
    showMgr.canClose = false;
    player.log.clear();
    page->ListView()->setCurrentIndex(page->ListModel()->IndexAt(1));
    EXPECT_EQ(CurrentRow(), -1);
    EXPECT_TRUE(player.log.empty());
    EXPECT_FALSE(page->HasCurrentAlertMsg(true));
    EXPECT_TRUE(page->HasCurrentAlertMsg(false));

    // a camera that left the session: watched, but nothing shown
    showMgr.canClose = true;
    // The row is built while B2 is still in the session, which is then narrowed to A1 alone;
    // selecting marks it watched with the default kind 1 but shows nothing.
    page->ListModel()->SetAlertMsgList({Alert("B2", 11)});
    SetDevices({Device("A1", "Front")});
    page->ListView()->setCurrentIndex(page->ListModel()->IndexAt(0));
    EXPECT_EQ(logic.log.back(), "Watched B2 11 1");
    EXPECT_TRUE(player.log.empty());
}

TEST_F(AlertListTest, PreviousAndNextStopAtTheEnds) {
    ShowList({});
    // With no rows both directions fail.
    EXPECT_FALSE(page->SelectNextAlertMsg());
    EXPECT_FALSE(page->SelectPreviousAlertMsg());
    ShowList({Alert("A1", 30), Alert("B2", 20), Alert("P1", 10)});
    struct Step {
        bool next;
        bool result;
        int row;
    };
    // no current row: both go to row 0
    EXPECT_TRUE(page->SelectPreviousAlertMsg());
    EXPECT_EQ(CurrentRow(), 0);
    // Previous at row 0 fails and stays; next twice reaches 2; next at the end fails; previous
    // returns to 1, whose alert at 20 the player then shows.
    for (const Step& s : {Step{false, false, 0}, Step{true, true, 1}, Step{true, true, 2}, Step{true, false, 2},
                          Step{false, true, 1}}) {
        EXPECT_EQ(s.next ? page->SelectNextAlertMsg() : page->SelectPreviousAlertMsg(), s.result);
        EXPECT_EQ(CurrentRow(), s.row);
    }
    EXPECT_EQ(player.current.time, 20u);
}

TEST_F(AlertListTest, RemovingRowsMovesTheSelectionAndTheLastOneEmptiesThePane) {
    ShowList({Alert("A1", 40), Alert("B2", 30), Alert("P1", 20), Alert("A1", 10)});
    // Row 2 is P1 at 20.
    page->ListView()->setCurrentIndex(page->ListModel()->IndexAt(2));
    // the current row goes: the row above opens. The player hands over the record it shows,
    // which opening the row above replaces: still the deleted alert's row goes.
    ASSERT_EQ(player.current.time, 20u);
    page->RemoveAlertMsgItem(player.current);
    EXPECT_EQ(CurrentRow(), 1);
    EXPECT_EQ(player.current.time, 30u);
    std::vector<uint> left;
    for (int row = 0; row < page->ListModel()->rowCount(); ++row) {
        STRU_ALERTMSG_INFO alert;
        page->ListModel()->GetAlertMsgAt(row, nullptr, nullptr, &alert);
        left.push_back(alert.time);
    }
    EXPECT_EQ(left, (std::vector<uint>{40, 30, 10}));
    // the same camera and time of another kind is another alert
    page->RemoveAlertMsgItem(Alert("A1", 40, 2));
    EXPECT_EQ(page->ListModel()->rowCount(), 3);
    // the first row current and removed: the row below opens
    page->ListView()->setCurrentIndex(page->ListModel()->IndexAt(0));
    page->RemoveAlertMsgItem(Alert("A1", 40));
    EXPECT_EQ(CurrentRow(), 0);
    EXPECT_EQ(player.current.time, 30u);
    // no current row: row 0 becomes current
    page->ListView()->setCurrentIndex(QModelIndex());
    page->RemoveAlertMsgItem(Alert("A1", 10));
    EXPECT_EQ(CurrentRow(), 0);
    // the last one: the player is cleared, the pane returns to its first page, "No Alerts Today"
    player.log.clear();
    pane.log.clear();
    // Removing the last row clears and stops the player, takes it out of full screen, sets the
    // pane to page 0 twice and shows the empty page.
    page->RemoveAlertMsgItem(Alert("B2", 30));
    EXPECT_EQ(page->ListModel()->rowCount(), 0);
    EXPECT_EQ(StackPage(), CUIMainFrameAlertMsgList::PageEmpty);
    EXPECT_EQ(player.log, (Log{"Clear", "Full off", "Stop"}));
    EXPECT_EQ(pane.log, (Log{"Page 0", "Page 0", "Full off"}));
}

TEST_F(AlertListTest, ResetSelectionWithACameraChosenReopensTheDeviceListRow) {
    devices.current = "A1";
    ShowList({Alert("A1", 40)});
    page->ListView()->setCurrentIndex(page->ListModel()->IndexAt(0));
    pane.log.clear();
    player.log.clear();
    // With a device chosen, the selection clears, the pane goes to page 0 and the device list gets
    // both flags false, while the player is left alone.
    page->ResetAlertMsgSelection();
    EXPECT_EQ(CurrentRow(), -1);
    EXPECT_EQ(pane.log, (Log{"Page 0"}));
    EXPECT_EQ(devices.log, (Log{"ItemState 00"}));
    EXPECT_TRUE(player.log.empty());
}

// ---------------------------------------------------------------------------------------------
// Filter

TEST_F(AlertListTest, FilterStartsFromTheDeviceListSelection) {
    struct Case {
        const char* name;
        bool isGroup;
        QString id;
        bool all;
        QStringList own, partner;
    };
    // The group lists P1, S1, B2 and ZZ in that order; the filter keeps B2 as own and P1 as
    // partner, dropping S1 without the alert right and ZZ outside the session.
    const int group = CCameraGroupMgr::GetInstance()->AddGroup("Mixed", 1, {{0, "P1"}, {1, "S1"}, {2, "B2"}, {3, "ZZ"}});
    // A group of only S1 gives two empty lists, not the all-cameras filter.
    const int shared = CCameraGroupMgr::GetInstance()->AddGroup("Shared", 0, {{0, "S1"}});
    const std::vector<Case> cases = {
        {"nothing chosen", false, "", true, {"A1", "B2", "S2"}, {"P1"}},
        {"one camera", false, "A1", false, {"A1"}, {}},
        {"a partner camera", false, "P1", false, {}, {"P1"}},
        {"a camera without the alert right", false, "S1", false, {}, {}},
        {"a group, in its order", true, QString::number(group), false, {"B2"}, {"P1"}},
        {"a group without permitted cameras", true, QString::number(shared), false, {}, {}},
    };
    for (const Case& c : cases) {
        devices.isGroup = c.isGroup;
        devices.current = c.id;
        logic.log.clear();
        // Each showing rebuilds the filter from the device list's selection, always with kinds {0}
        // and today's date.
        page->ShowAlertMsgPage();
        const STRU_ALERTMSG_FILTER f = page->GetFilter();
        EXPECT_EQ(f.isAll, c.all) << c.name;
        EXPECT_EQ(f.ownDeviceIds, c.own) << c.name;
        EXPECT_EQ(f.partnerDeviceIds, c.partner) << c.name;
        EXPECT_EQ(f.alertTypes, QList<int>{0}) << c.name;
        EXPECT_EQ(f.alertDate, QDate::currentDate()) << c.name;
        STRU_ALERT_FILTER_DEVICE origin;
        page->GetFilterDeviceId(&origin);
        EXPECT_EQ(origin.isGroup, c.isGroup) << c.name;
        EXPECT_EQ(origin.id, c.id) << c.name;
        // the lists go to the logic as they are, empty ones too
        page->OnUpdateOneDayResult(false, QDate::currentDate());
        ASSERT_FALSE(logic.log.empty());
        // E.g. the camera without the alert right gives "Query ||0 " and today's date.
        EXPECT_EQ(logic.log.back(), "Query " + S(c.own.join(',')) + "|" + S(c.partner.join(',')) + "|0 " + Today())
            << c.name;
    }
}

TEST_F(AlertListTest, AccountWithoutCamerasShowsItsPageWithoutFilter) {
    SetDevices({});
    // With no cameras the page shows its no-device page, hides the filter button and day, and asks
    // the logic nothing.
    page->ShowAlertMsgPage();
    EXPECT_EQ(StackPage(), CUIMainFrameAlertMsgList::PageNoDevice);
    EXPECT_FALSE(Child<QWidget>(page.get(), "pushButton_alertMsgListFilter")->isVisible());
    EXPECT_FALSE(Child<QWidget>(page.get(), "widget_day")->isVisible());
    EXPECT_TRUE(logic.log.empty());
}

TEST_F(AlertListTest, PopupCheckListsAndTheSelectAllGuard) {
    // S2 is left out here, so the permitted rows are A1, B2 and P1; S1 gets no row without the
    // alert right.
    SetDevices({Device("A1", "Front"), Device("B2", "Garden"), Device("P1", "Porch", 1), Device("S1", "Shared", 0, 1, 0)});
    page->ShowAlertMsgPage();
    page->slot_btnClickAlertMsgFilter();
    CUIAlertMsgListFilterSet* popup = page->FilterPopup();
    ASSERT_NE(popup, nullptr);
    auto* selectAll = Child<QCheckBox>(popup, "checkBox_selectAll");
    // all cameras: every permitted row and the box checked
    EXPECT_TRUE(selectAll->isChecked());
    QStringList ids;
    for (auto* row : popup->DeviceRows()) {
        ids << row->GetDeviceId(nullptr);
        EXPECT_TRUE(row->IsChecked());
    }
    EXPECT_EQ(ids, (QStringList{"A1", "B2", "P1"}));
    // no model 12 or 18 camera: kinds 1..5 and 7 only
    QStringList kinds;
    for (auto* row : popup->TypeRows()) kinds << row->GetDeviceId(nullptr);
    EXPECT_EQ(kinds, (QStringList{"1", "2", "3", "4", "5", "7"}));

    // unchecking one row unchecks only the box; checking it again leaves the box off
    popup->DeviceRows()[1]->SetChecked(false);
    EXPECT_FALSE(selectAll->isChecked());
    EXPECT_TRUE(popup->DeviceRows()[0]->IsChecked());
    popup->DeviceRows()[1]->SetChecked(true);
    EXPECT_FALSE(selectAll->isChecked());
    // B2 stays unchecked for the result below.
    popup->DeviceRows()[1]->SetChecked(false);
    // a kind row off, then the kind box off and on again: all rows follow the box
    auto* selectAllType = Child<QCheckBox>(popup, "checkBox_selectAllType");
    // Kind row 0, kind 1, is turned off, which unchecks the kind box and leaves kinds 2, 3, 4, 5
    // and 7 for the result.
    popup->TypeRows()[0]->SetChecked(false);
    EXPECT_FALSE(selectAllType->isChecked());
    QList<QDate> sent;
    QList<int> sentKinds;
    QStringList sentOwn, sentPartner;
    bool sentOk = false, sentAll = true;
    // The day is appended so the test can count how many times the popup closed.
    QObject::connect(popup, &CUIAlertMsgListFilterSet::signal_closeMe,
                     [&](bool ok, bool all, QStringList own, QStringList partner, QList<int> k, QDate day) {
                         sentOk = ok, sentAll = all, sentOwn = own, sentPartner = partner, sentKinds = k;
                         sent << day;
                     });
    // the day tab asks for the days of the checked cameras and kinds
    logic.log.clear();
    // The day tab asks the logic for the days of the checked cameras and kinds, A1, P1 and all
    // kinds but 1, and shows its page only once the answer comes through the page.
    Child<QPushButton>(popup, "pushButton_filterDate")->setChecked(true);
    EXPECT_EQ(logic.log, (Log{"Dates A1|P1|2,3,4,5,7"}));
    EXPECT_NE(Child<QStackedWidget>(popup, "stackedWidget")->currentWidget()->objectName(), "page_filterDate");
    page->OnGetAllAlertMsgDateResult({QDate::currentDate(), QDate::currentDate().addDays(-2)});
    EXPECT_EQ(Child<QStackedWidget>(popup, "stackedWidget")->currentWidget()->objectName(), "page_filterDate");

    // Ok reports success, not all cameras, the checked lists and today's date.
    Child<QPushButton>(popup, "pushButton_Ok")->click();
    EXPECT_TRUE(sentOk);
    EXPECT_FALSE(sentAll);
    EXPECT_EQ(sentOwn, QStringList{"A1"});
    EXPECT_EQ(sentPartner, QStringList{"P1"});
    EXPECT_EQ(sentKinds, (QList<int>{2, 3, 4, 5, 7}));
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0], QDate::currentDate());  // nothing chosen in the calendar: the filter's day
    // the page took the result, forgot the popup and refreshed
    EXPECT_EQ(page->FilterPopup(), nullptr);
    EXPECT_FALSE(page->GetFilter().isAll);
    EXPECT_EQ(page->GetFilter().ownDeviceIds, QStringList{"A1"});
    EXPECT_EQ(page->GetFilter().alertTypes, (QList<int>{2, 3, 4, 5, 7}));
    EXPECT_TRUE(page->IsWaiting());
}

TEST_F(AlertListTest, PopupKindsForPhotoModelsPartnerIdsAndClose) {
    // A1 has model "12" and X1 kind 1, like the partner camera P1.
    SetDevices({Device("A1", "Front", 0, 0, 0, "12"), Device("B2", "Garden"), Device("X1", "Dup", 1)});
    page->ShowAlertMsgPage();
    // a filter naming X1 among the maker's cameras: X1 is a partner camera and stays unchecked
    page->slot_alertMsgFilterSetClose(true, false, {"X1", "B2"}, {}, {8, 1}, QDate::currentDate());
    page->slot_btnClickAlertMsgFilter();
    CUIAlertMsgListFilterSet* popup = page->FilterPopup();
    ASSERT_NE(popup, nullptr);
    std::vector<bool> checked;
    for (auto* row : popup->DeviceRows()) checked.push_back(row->IsChecked());
    EXPECT_EQ(checked, (std::vector<bool>{false, true, false}));
    QStringList kinds;
    std::vector<bool> kindChecked;
    for (auto* row : popup->TypeRows()) {
        kinds << row->GetDeviceId(nullptr);
        kindChecked.push_back(row->IsChecked());
    }
    // The model 12 camera adds kinds 10, 8 and 9 ahead of the usual ones; only 8 and 1 are
    // checked, following row order rather than the filter's.
    EXPECT_EQ(kinds, (QStringList{"10", "8", "9", "1", "2", "3", "4", "5", "7"}));
    EXPECT_EQ(kindChecked, (std::vector<bool>{false, true, false, true, false, false, false, false, false}));
    EXPECT_FALSE(Child<QCheckBox>(popup, "checkBox_selectAllType")->isChecked());
    EXPECT_FALSE(Child<QCheckBox>(popup, "checkBox_selectAll")->isChecked());
    // 9 kind rows: the narrower right margin
    int left = 0, top = 0, right = 0, bottom = 0;
    popup->TypeRows()[0]->layout()->getContentsMargins(&left, &top, &right, &bottom);
    EXPECT_EQ(right, 12);
    popup->DeviceRows()[0]->layout()->getContentsMargins(&left, &top, &right, &bottom);
    EXPECT_EQ(right, 18);

    // close: the filter stays
    const STRU_ALERTMSG_FILTER before = page->GetFilter();
    // Closing drops the popup without changing the filter.
    Child<QPushButton>(popup, "pushButton_close")->click();
    EXPECT_EQ(page->FilterPopup(), nullptr);
    EXPECT_EQ(page->GetFilter().ownDeviceIds, before.ownDeviceIds);
    EXPECT_EQ(page->GetFilter().alertTypes, before.alertTypes);
}

}  // namespace
