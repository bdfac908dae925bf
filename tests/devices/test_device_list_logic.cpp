// The device-list logic against the simulated clouds: refresh from both clouds, completion
// and failure fan-out, late replies, abilities and 4G cards, PIN checks, has-PIN queries and
// device information.
#include "app/GlobalApplication.h"
#include "app/region/LocationLanguage.h"
#include "camera/showmgr/ICameraShowMgr.h"
#include "devices/logic/DeviceListHooks.h"
#include "devices/logic/LogicDeviceList.h"
#include "services/http/CloudRequest.h"
#include "services/session/AcceptedPinCodes.h"
#include "services/session/VQUserInfoMgr.h"
#include "services/stores/PerCameraStores.h"
#include "shell/interface/ILogicAlertMsg.h"
#include "shell/interface/ILogicCameraShowCloudStorage.h"
#include "shell/interface/ILogicLoadCameraFrameImg.h"
#include "shell/interface/IUIBindDevice.h"
#include "shell/interface/IUIDeviceList.h"
#include "shell/interface/IUIMainFrame.h"
#include "shell/interface/IUIVQVideoShowMain.h"
#include "tests/support/CloudIdle.h"
#include "tests/support/CloudSimProcess.h"
#include "tests/support/FakeMainWindow.h"
#include "tests/support/FinishedReplies.h"
#include "tests/support/NullDeviceList.h"
#include "tests/support/WaitFor.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QWidget>

#include <map>
#include <vector>

namespace {

// Request paths are matched against the simulator's request log. The own list and kPinVQ are used
// for every sign-in. The partner paths are used only when the login type is LoginBR, as the zero
// partner-list count in the own-account test shows.
const char kOwnList[] = "v4/devices/list";
const char kPartnerList[] = "partner/openapp/user/device_list";
const char kPinVQ[] = "v4/devices/pincode";
const char kPinBR[] = "partner/openapp/pincode/check";
// The PIN in each trailing comment is the one the simulator's data accepts; the tests send both
// wrong and right PINs.
const QString kPinCamera = QStringLiteral("demoiotc00000001uvwx");  // PIN 1234
// The '+' and '/' in this ID check query encoding: the PIN test expects uid=odd%2Bid%2F0007 in the
// query.
const QString kOddCamera = QStringLiteral("odd+id/0007");           // PIN 4321, short uid and password
const QString kPartnerPinCamera = QStringLiteral("OMBRDEMO000000000009");  // PIN 2468

using omdtest::WaitFor;

// Records every SetListState value in order and counts FillDeviceList calls. Tests compare the
// sequence, for example {1} after success and {1, 3} after a failure.
struct FakePage : NullDeviceList {
    std::vector<int> states;
    int fills = 0;
    void FillDeviceList() override { ++fills; }
    void SetListState(int state) override { states.push_back(state); }
};

// The page value chooses where PIN results go: 1 sends them to the live views, 3 to cloud play,
// and 0 to neither. It defaults to 1.
struct FakePane : IUIVQVideoShowMain {
    int page = 1;
    QWidget* GetWidget() override { return nullptr; }
    void SetPage(int p) override { page = p; }
    int GetPage() override { return page; }
    void SetFullScreen(bool) override {}
    bool IsFullScreen() override { return false; }
};

// One OnCheckPinCodeResult call. The equality operator lets whole vectors of results be compared
// with EXPECT_EQ.
struct PinResult {
    QString camera;
    bool httpOk, matched;
    int error;
    bool operator==(const PinResult& o) const {
        return camera == o.camera && httpOk == o.httpOk && matched == o.matched && error == o.error;
    }
};

struct FakeCloudPlay : ILogicCameraShowCloudStorage {
    std::vector<PinResult> results;
    void OnCheckPinCodeResult(QString id, bool ok, bool matched, int error) override {
        results.push_back({id, ok, matched, error});
    }
    void StopCloudPlay() override {}
    void UpdateServiceState(QString, int, QString) override {}
};

// Every total update must carry a null day. It records the (own, partner) counts, for example {8,
// 0} for the own sign-in with its eight cameras.
struct FakeAlerts : ILogicAlertMsg {
    std::vector<std::pair<int, int>> totals;
    void SetCurrentUser(qint64) override {}
    void UpdateAlertMsgTotal(int own, int partner, QDate day) override {
        EXPECT_TRUE(day.isNull());
        totals.emplace_back(own, partner);
    }
};

struct FakeBind : IUIBindDevice {
    int refreshed = 0;
    void OnDeviceListRefreshed() override { ++refreshed; }
    void OnGetBindQRCodeResult(bool, QImage) override {}
    void OnBindQRCodeExpired() override {}
    void OnCheckBindResult(int, QString) override {}
    void OnEditDeviceNameResult(bool) override {}
};

// Records only the ID sets passed to UpdateLastFrameMgr; every other member is a no-op or returns
// empty or false.
struct FakeFrames : ILogicLoadCameraFrameImg {
    std::vector<QSet<QString>> updates;
    void Reload(qint64) override {}
    QImage MakeFrameImage(int) override { return QImage(); }
    void ConnectFrameImageResult(int, QObject*, QString) override {}
    void DisconnectFrameImageResult(int, QObject*, QString) override {}
    void RequestFrameImage(int, QString) override {}
    void SaveCameraOneFrame(QString, QByteArray, int, int, bool) override {}
    bool GetCachedFrameImage(int, QString, QImage*) override { return false; }
    void ClearFrameImageCache() override {}
    void UpdateLastFrameMgr(QSet<QString> ids) override { updates.push_back(ids); }
};

// Records each (id, did) pair from a device-information reply.
struct FakeMainFrame : IUIMainFrame {
    std::vector<std::pair<QString, QString>> items;
    void SetUserPhoto(const QPixmap&) override {}
    void CloseFeedBack() override {}
    void UpdateDeviceInfoPanel() override {}
    void OnFeedBackResult(bool) override {}
    void UpdateDeviceInfoItem(const QString& id, const QString& did) override { items.emplace_back(id, did); }
    void SetCloudStorageDownloadNew(bool) override {}
    void ShowCloudStorageDownload() override {}
};

// The camera-session adapter: what it was told, and the device map it saw each time.
struct FakeSessions : IDeviceListCameraSessions {
    // Takes a snapshot of the session's device map on each call. This lets a test check that the
    // map was already committed before the adapter was told.
    std::vector<QStringList> updates;
    int uninits = 0;
    void UpdateDeviceList() override {
        QStringList ids;
        for (const auto& e : *CVQUserInfoMgr::GetInstance()->GetDeviceMap()) ids << e.first;
        updates.push_back(ids);
    }
    void UnInit() override { ++uninits; }
};

// Receives PIN results while the pane shows page 1.
struct FakeViews : IDeviceListLiveViews {
    std::vector<PinResult> results;
    void OnCheckPinCodeResult(QString id, bool ok, bool matched, int error) override {
        results.push_back({id, ok, matched, error});
    }
};

// Records the keepPage argument of each CloseAllCameraShow call; a failed refresh is expected to
// pass false exactly once.
struct FakeShowMgr : ICameraShowMgr {
    std::vector<bool> closeAll;
    void NotifyUserActivity(bool) override {}
    void DealKeyPress(int, bool) override {}
    void DealMouseMove(int, int) override {}
    void ToggleInfoOverlay() override {}
    bool CanCloseCameraShow() override { return true; }
    void CloseAllCameraShow(bool keepPage) override { closeAll.push_back(keepPage); }
    void CloseAllOnAppExit() override {}
    void SetMainWindowHidden(bool) override {}
    void SuspendAllCameraShow() override {}
};
// These are globals because the provider hook is a plain function with no context. SetUp points
// them at the fixture's show manager and TearDown clears them.
FakeShowMgr* g_show = nullptr;
ICameraShowMgr* ProvideShowMgr() { return g_show; }

// A fixed clock installed through SetDeviceListClock. The PIN test advances it by 1000 per case
// and expects the stored time to equal g_now, which shows the logic stamps PIN errors with this
// clock.
qint64 g_now = 1700000000000;
qint64 TestClock() { return g_now; }

using FakeWindow = omdtest::FakeMainWindow;

// One simulator process serves the whole suite; each test resets it in SetUp.
CloudSimProcess* g_sim = nullptr;

class DeviceListTest : public ::testing::Test {
protected:
    // Starts the simulator with the data path from OMDESK_DEVICES_TEST_DATA, then points the API
    // base, log base and partner open-API settings at it. ReloadPartnerSettings runs after the
    // environment variables are set so the new values are read. A start failure reports the
    // simulator's error text.
    static void SetUpTestSuite() {
        CloudSimProcess::Options options;
        options.dataPath = qEnvironmentVariable("OMDESK_DEVICES_TEST_DATA").toStdString();
        g_sim = new CloudSimProcess(options);
        std::string error;
        ASSERT_TRUE(g_sim->Start(&error)) << error;
        ApiBaseUrl.set(g_sim->ApiBaseUrl());
        LogBaseUrl.set(g_sim->BaseUrl());
        qputenv("OMDESK_PARTNER_OPENAPI_BASE", g_sim->PartnerOpenApiBaseUrl().toUtf8());
        qputenv("OMDESK_PARTNER_CLIENT_ID", g_sim->PartnerClientId().toUtf8());
        ReloadPartnerSettings();
    }
    // Deletes the simulator and restores both base URLs, so the next suite sees the defaults.
    static void TearDownTestSuite() {
        delete g_sim;
        g_sim = nullptr;
        ApiBaseUrl.reset();
        LogBaseUrl.reset();
    }

    // The order matters. The simulator is reset, then the show-manager, session, live-view and
    // clock hooks are installed before the logic is built. Interfaces are registered before
    // g_pMainWindow is set, and the session is cleared before it signs in as VQ user 1234.
    void SetUp() override {
        ASSERT_TRUE(g_sim->Reset());
        g_show = &show;
        SetCameraShowMgrProvider(&ProvideShowMgr);
        SetDeviceListCameraSessions(&sessions);
        SetDeviceListLiveViews(&views);
        SetDeviceListClock(&TestClock);
        logic = std::make_unique<CLogicDeviceList>();
        // The numeric keys are the interface IDs the code under test looks up; each maps to one
        // fake.
        window.interfaces = {{2, static_cast<ILogicDeivceList*>(logic.get())},
                             {3, &alerts},
                             {6, &bind},
                             {10, &frames},
                             {12, &page},
                             {14, &pane},
                             {17, &mainFrame},
                             {19, &cloudPlay}};
        g_pMainWindow = &window;
        CVQUserInfoMgr* session = CVQUserInfoMgr::GetInstance();
        session->SetLoginType(CVQUserInfoMgr::LoginNone);
        session->ClearDevices();
        SignIn(1234, "demoToken0123456789abcdef", "demoSecret0123456789abcdef", CVQUserInfoMgr::LoginVQ);
    }
    void TearDown() override {
        // This test's requests are answered before the next one resets the simulator.
        EXPECT_TRUE(omdtest::WaitForCloudReplies());
        // The logic is destroyed before its hooks are cleared and before the main window pointer
        // is dropped.
        logic.reset();
        g_pMainWindow = nullptr;
        SetDeviceListCameraSessions(nullptr);
        SetDeviceListLiveViews(nullptr);
        SetDeviceListClock(nullptr);
        SetCameraShowMgrProvider(nullptr);
        g_show = nullptr;
        // Clears accepted PINs so a match in one test does not carry over to the next.
        CAcceptedPinCodes::Clear();
    }

    // Sets both the VQ token pair and a partner OAuth token every time, so only loginType decides
    // which clouds are asked.
    static void SignIn(qint64 userid, const char* token, const char* secret, int loginType) {
        STRU_VQ_USER_INFO user;
        user.userid = userid;
        user.token = QString::fromLatin1(token).toStdWString();
        user.token_secret = QString::fromLatin1(secret).toStdWString();
        CVQUserInfoMgr* session = CVQUserInfoMgr::GetInstance();
        session->SetVQUserInfo(user);
        STRU_BR_OAUTH_TOKEN partner;
        partner.access_token = L"partnerDemoAccessToken01";
        session->SetBROAuthToken(partner);
        session->SetLoginType(loginType);
    }

    // Requests to a path that reached the simulator (answered, refused or failed on purpose).
    static int Requests(const char* path) { return g_sim->RequestsTo(QString::fromLatin1(path)).size(); }
    // Every request to the path passed the simulator's checks (query, encoding, signature).
    static void ExpectAllAccepted(const char* path) {
        // Entries carrying "fault" are the ones the simulator failed on purpose and are skipped;
        // every other entry must have the verdict "ok".
        for (const auto& v : g_sim->RequestsTo(QString::fromLatin1(path))) {
            const QJsonObject e = v.toObject();
            if (!e.contains("fault")) { EXPECT_EQ(e.value("verdict").toString(), "ok") << path; }
        }
    }

    // IDs come in the map's iteration order. kOwnIds is already ascending, and the partner test
    // sorts its merged list before comparing.
    static QStringList Ids() {
        QStringList ids;
        for (const auto& e : *CVQUserInfoMgr::GetInstance()->GetDeviceMap()) ids << e.first;
        return ids;
    }

    // If the camera is missing, the failed expectation names it and a default-constructed device
    // is returned.
    static STRU_DEVICE_INFO Device(const QString& id) {
        STRU_DEVICE_INFO d;
        EXPECT_TRUE(CVQUserInfoMgr::GetInstance()->GetDeviceInfo(id, &d)) << id.toStdString();
        return d;
    }

    FakeWindow window;
    FakePage page;
    FakePane pane;
    FakeCloudPlay cloudPlay;
    FakeAlerts alerts;
    FakeBind bind;
    FakeFrames frames;
    FakeMainFrame mainFrame;
    FakeSessions sessions;
    FakeViews views;
    FakeShowMgr show;
    std::unique_ptr<CLogicDeviceList> logic;
};

// The eight cameras of the own account, in ascending order to match the device map's iteration.
const QStringList kOwnIds = {"DEMO-TNP-000001-ABCDE", "DEMO-TNP-000002-FGHIJ", "DEMO-TNP-000003-KLMNO",
                             "DEMO-TNP-000004-PQRST", "FOURG00000000008abcd",  "demoiotc00000001uvwx",
                             "demoiotc00000002yzab",  "odd+id/0007"};

TEST_F(DeviceListTest, OwnAccountListReachesSessionAdapterAndPages) {
    // One of the two seeded error entries must be dropped by the list and the other kept, as the
    // checks after the reply show.
    CPinCodeErrorCountMgr::GetInstance()->SetErrorInfo("DEMO-TNP-000001-ABCDE", 3, 1);  // listed without PIN
    CPinCodeErrorCountMgr::GetInstance()->SetErrorInfo(kPinCamera, 2, 1);               // listed with PIN
    logic->SendGetDeviceList();
    ASSERT_TRUE(WaitFor([&] { return !sessions.updates.empty(); }));

    // A single state is set before the reply, and none is added after a successful one.
    EXPECT_EQ(page.states, std::vector<int>({1}));
    EXPECT_EQ(Ids(), kOwnIds);
    EXPECT_EQ(sessions.updates, std::vector<QStringList>({kOwnIds}));  // the map was committed first
    EXPECT_EQ(page.fills, 1);
    ASSERT_EQ(frames.updates.size(), 1u);
    EXPECT_EQ(frames.updates[0], QSet<QString>(kOwnIds.begin(), kOwnIds.end()));
    EXPECT_EQ(alerts.totals, (std::vector<std::pair<int, int>>{{8, 0}}));
    EXPECT_EQ(bind.refreshed, 1);
    // Flags are 1 after the own list alone.
    EXPECT_EQ(logic->GetDeviceListFlags(), 1);

    const STRU_DEVICE_INFO front = Device("DEMO-TNP-000001-ABCDE");
    EXPECT_EQ(front.password, "Kp4Wz8Qm2Xr6Tn1");
    EXPECT_EQ(front.name, "Front door");
    EXPECT_EQ(front.model, "12");
    const STRU_DEVICE_INFO odd = Device(kOddCamera);
    EXPECT_EQ(odd.password, "short7");  // short key zero-padded, text cut at its zero byte
    EXPECT_EQ(odd.name, "Odd name...");
    EXPECT_TRUE(odd.hasPincode);
    const STRU_DEVICE_INFO shared = Device("demoiotc00000002yzab");
    EXPECT_EQ(shared.category, 1);
    EXPECT_EQ(shared.accessRight, 2);
    EXPECT_TRUE(Device("DEMO-TNP-000003-KLMNO").wakeup);

    int count = 0;
    qint64 last = 0;
    EXPECT_FALSE(CPinCodeErrorCountMgr::GetInstance()->GetErrorInfo("DEMO-TNP-000001-ABCDE", &count, &last));
    EXPECT_TRUE(CPinCodeErrorCountMgr::GetInstance()->GetErrorInfo(kPinCamera, &count, &last));
    CPinCodeErrorCountMgr::GetInstance()->RemoveErrorInfo(kPinCamera);

    // abilities, then the card of the one camera with 4G
    ASSERT_TRUE(WaitFor([&] { return Device("FOURG00000000008abcd").iccidSource == 5; }));
    const STRU_DEVICE_INFO fourG = Device("FOURG00000000008abcd");
    EXPECT_TRUE(fourG.support4G);
    EXPECT_FALSE(fourG.noPCPlayback);
    EXPECT_TRUE(Device("DEMO-TNP-000002-FGHIJ").noPCPlayback);  // "DEMO-" forbids playback on the PC
    EXPECT_FALSE(Device("DEMO-TNP-000002-FGHIJ").support4G);
    EXPECT_FALSE(Device("demoiotc00000001uvwx").noPCPlayback);  // no model matches "demoi"
    // Each follow-up request goes out once per refresh, and only to the own cloud.
    EXPECT_EQ(Requests("v5/devices/model/list"), 1);
    EXPECT_EQ(Requests("vas/v8/4g/card2"), 1);
    EXPECT_EQ(Requests(kOwnList), 1);
    EXPECT_EQ(Requests(kPartnerList), 0);  // not a partner sign-in
    for (const char* path : {kOwnList, "v5/devices/model/list", "vas/v8/4g/card2"}) ExpectAllAccepted(path);
}

// Runs twice, each time delaying a different list by 400 ms so the other arrives first. A partner
// sign-in asks both clouds and must complete only when both lists are in.
TEST_F(DeviceListTest, PartnerSignInCompletesOnTheSecondListInEitherOrder) {
    const QStringList partnerIds = {"OMBRDEMO000000000006", "OMBRDEMO000000000009"};
    for (const char* slow : {kOwnList, kPartnerList}) {
        SCOPED_TRACE(slow);
        ASSERT_TRUE(g_sim->Reset());
        sessions.updates.clear();
        CVQUserInfoMgr::GetInstance()->ClearDevices();
        SignIn(1234, "demoToken0123456789abcdef", "demoSecret0123456789abcdef", CVQUserInfoMgr::LoginBR);
        ASSERT_GE(g_sim->AddFault({{"path", slow}, {"kind", "delay"}, {"delayMs", 400}, {"times", 1}}), 0);
        logic->SendGetDeviceList();
        // the quick list alone completes nothing
        ASSERT_TRUE(WaitFor([&] { return logic->GetDeviceListFlags() != 0; }));
        EXPECT_TRUE(sessions.updates.empty());
        EXPECT_TRUE(Ids().isEmpty());
        ASSERT_TRUE(WaitFor([&] { return !sessions.updates.empty(); }));
        // Flags are 3 once both lists are in.
        EXPECT_EQ(logic->GetDeviceListFlags(), 3);
        QStringList all = kOwnIds + partnerIds;
        std::sort(all.begin(), all.end());
        // The committed map merges the own and partner cameras in key order.
        EXPECT_EQ(Ids(), all);
        EXPECT_EQ(sessions.updates.size(), 1u);
        const STRU_DEVICE_INFO porch = Device("OMBRDEMO000000000006");
        EXPECT_EQ(porch.kind, 1);
        EXPECT_EQ(porch.password, "Pc3hZ7nyQ2wE5rT");
        EXPECT_EQ(porch.p2pId, "OMBR-000006-QWERT");
        EXPECT_TRUE(Device(kPartnerPinCamera).hasPincode);
        EXPECT_FALSE(CVQUserInfoMgr::GetInstance()->IsDeviceExist("OMBRDEMO000000000010"));  // the old model
        // The totals are eight own cameras and two partner ones.
        EXPECT_EQ(alerts.totals.back(), std::make_pair(8, 2));
    }
}

TEST_F(DeviceListTest, FailureOfEitherListShowsTheFailedStateAndCommitsNothing) {
    struct Case {
        int loginType;
        QJsonObject fault;
    } cases[] = {
        {CVQUserInfoMgr::LoginVQ, {{"path", kOwnList}, {"kind", "code"}, {"code", "40000"}, {"times", 1}}},
        {CVQUserInfoMgr::LoginVQ, {{"path", kOwnList}, {"kind", "status"}, {"status", 503}, {"times", 1}}},
        {CVQUserInfoMgr::LoginVQ, {{"path", kOwnList}, {"kind", "nonjson"}, {"times", 1}}},
        {CVQUserInfoMgr::LoginVQ, {{"path", kOwnList}, {"kind", "code"}, {"code", 20000}, {"times", 1}}},
        {CVQUserInfoMgr::LoginBR, {{"path", kOwnList}, {"kind", "status"}, {"status", 503}, {"times", 1}}},
        {CVQUserInfoMgr::LoginBR, {{"path", kPartnerList}, {"kind", "code"}, {"code", 5}, {"times", 1}}},
        {CVQUserInfoMgr::LoginBR, {{"path", kPartnerList}, {"kind", "status"}, {"status", 503}, {"times", 1}}},
    };
    // Each case applies one single-use fault to one list under the given login type. The map is
    // cleared and the recorders reset before each case.
    for (const Case& c : cases) {
        SCOPED_TRACE(QJsonDocument(c.fault).toJson(QJsonDocument::Compact).toStdString());
        ASSERT_TRUE(g_sim->Reset());
        CVQUserInfoMgr::GetInstance()->ClearDevices();
        SignIn(1234, "demoToken0123456789abcdef", "demoSecret0123456789abcdef", c.loginType);
        page.states.clear();
        sessions.updates.clear();
        sessions.uninits = 0;
        show.closeAll.clear();
        ASSERT_GE(g_sim->AddFault(c.fault), 0);
        logic->SendGetDeviceList();
        ASSERT_TRUE(WaitFor([&] { return page.states.size() == 2; }));
        const int expected = c.loginType == CVQUserInfoMgr::LoginBR ? 2 : 1;
        // A partner sign-in sends two list requests. Waiting for both, and then for all replies,
        // ensures the second list's reply cannot commit anything after the checks run.
        ASSERT_TRUE(WaitFor([&] { return Requests(kOwnList) + Requests(kPartnerList) == expected; }));
        ASSERT_TRUE(omdtest::WaitForCloudReplies());
        // On failure the states are 1 then 3. The sessions adapter is uninitialised once, all
        // views close with keepPage false, and no map is committed.
        EXPECT_EQ(page.states, std::vector<int>({1, 3}));
        EXPECT_EQ(sessions.uninits, 1);
        EXPECT_EQ(show.closeAll, std::vector<bool>({false}));
        EXPECT_TRUE(sessions.updates.empty());
        EXPECT_TRUE(Ids().isEmpty());
    }
}

TEST_F(DeviceListTest, LateRepliesOfAnEarlierRefreshOrAccountAreDropped) {
    // A second refresh while the first list is still on its way: only the second counts. The
    // second goes out before the event loop runs again, so the first reply cannot have been
    // handled yet (the simulator logs a request only as it answers: waiting for its log would
    // let the first reply in). One of the two is held back, so they may come in either order.
    ASSERT_GE(g_sim->AddFault({{"path", kOwnList}, {"kind", "delay"}, {"delayMs", 500}, {"times", 1}}), 0);
    // Counts finished replies on the HTTP manager's network access manager. A dropped reply leaves
    // no other trace, so this count is the only way to wait for it.
    omdtest::FinishedReplies replies(CVQHttpManager::GetInstance()->GetNetworkAccessManager());
    logic->SendGetDeviceList();
    logic->SendGetDeviceList();
    ASSERT_TRUE(WaitFor([&] { return sessions.updates.size() == 1; }));
    ASSERT_TRUE(WaitFor([&] { return Requests(kOwnList) == 2; }));
    ASSERT_TRUE(replies.WaitForCount(2));  // the late first reply too
    // Both replies have finished, yet only one commit and one fill happened.
    EXPECT_EQ(sessions.updates.size(), 1u);
    EXPECT_EQ(page.fills, 1);

    // The first account's list arrives after the second account signed in.
    sessions.updates.clear();
    page.fills = 0;
    ASSERT_TRUE(g_sim->Reset());
    ASSERT_GE(g_sim->AddFault({{"path", kOwnList}, {"kind", "delay"}, {"delayMs", 500}, {"times", 1}}), 0);
    // The reply counter keeps running across this test, so the wait below is relative to this
    // baseline.
    const int repliesBefore = replies.Count();
    logic->SendGetDeviceList();  // and, before its reply can be handled, another account signs in
    // Signing out and in as user 5678 before the event loop runs means the first account's delayed
    // reply arrives under the wrong account and must be dropped.
    logic->OnSignedOut();
    CVQUserInfoMgr::GetInstance()->SetLoginType(CVQUserInfoMgr::LoginNone);
    CVQUserInfoMgr::GetInstance()->ClearDevices();
    SignIn(5678, "secondToken0123456789", "secondSecret0123456789", CVQUserInfoMgr::LoginVQ);
    logic->SendGetDeviceList();
    ASSERT_TRUE(WaitFor([&] { return sessions.updates.size() == 1; }));
    ASSERT_TRUE(WaitFor([&] { return Requests(kOwnList) == 2; }));
    ASSERT_TRUE(replies.WaitForCount(repliesBefore + 2));
    // Only the second account's single camera was committed.
    EXPECT_EQ(sessions.updates, std::vector<QStringList>({{"OTHER000000000000011"}}));
    EXPECT_EQ(Ids(), QStringList({"OTHER000000000000011"}));
    EXPECT_EQ(page.fills, 1);
}

TEST_F(DeviceListTest, PinCheckUpdatesTheStoreAndGoesToThePageShown) {
    logic->SendGetDeviceList();
    ASSERT_TRUE(WaitFor([&] { return !sessions.updates.empty(); }));
    CPinCodeErrorCountMgr* store = CPinCodeErrorCountMgr::GetInstance();
    store->RemoveErrorInfo(kPinCamera);
    store->RemoveErrorInfo(kOddCamera);

    // Three wrong PINs for one camera raise its count to 1, 2 and 3. The right PIN removes the
    // entry, and each case switches the page the result is routed to.
    struct Case {
        QString camera, pin;
        int page;
        bool matched;
        int countAfter;  // -1: no entry
    } cases[] = {
        {kPinCamera, "0000", 1, false, 1},
        {kPinCamera, "9999", 3, false, 2},
        {kPinCamera, "1111", 0, false, 3},  // welcome page: only the store
        {kPinCamera, "1234", 1, true, -1},
        {kOddCamera, "1234", 1, false, 1},
        {kOddCamera, "4321", 3, true, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.camera + " " + c.pin).toStdString());
        views.results.clear();
        cloudPlay.results.clear();
        pane.page = c.page;
        // The clock advances 1000 per case, so each stored error time is distinct and must equal
        // g_now.
        g_now += 1000;
        const int before = Requests(kPinVQ);
        logic->SendCheckPinCode(c.camera, c.pin);
        // The simulator logs a request only as it answers, so this wait means the reply is on its
        // way but not yet handled.
        ASSERT_TRUE(WaitFor([&] { return Requests(kPinVQ) == before + 1; }));
        // the reply has been handled once the store and the page shown have it
        WaitFor([&] {
            int count = 0;
            qint64 last = 0;
            const bool stored = store->GetErrorInfo(c.camera, &count, &last);
            const bool storeDone = c.countAfter >= 0 ? stored && count == c.countAfter : !stored;
            return storeDone && (c.page != 1 || !views.results.empty()) && (c.page != 3 || !cloudPlay.results.empty());
        });
        ASSERT_TRUE(omdtest::WaitForCloudReplies());  // and nothing else arrives
        const PinResult expected{c.camera, true, c.matched, 0};
        // Page 1 routes the result only to the live views, page 3 only to cloud play, and page 0
        // to neither.
        EXPECT_EQ(views.results, c.page == 1 ? std::vector<PinResult>{expected} : std::vector<PinResult>{});
        EXPECT_EQ(cloudPlay.results, c.page == 3 ? std::vector<PinResult>{expected} : std::vector<PinResult>{});
        int count = 0;
        qint64 last = 0;
        EXPECT_EQ(store->GetErrorInfo(c.camera, &count, &last), c.countAfter >= 0);
        if (c.countAfter >= 0) {
            EXPECT_EQ(count, c.countAfter);
            EXPECT_EQ(last, g_now);
        }
        // A PIN is remembered only when it matched. For example, kOddCamera with "1234" leaves
        // nothing, and "4321" is kept.
        EXPECT_EQ(CAcceptedPinCodes::Get(c.camera), c.matched ? c.pin : QString());
    }
    ExpectAllAccepted(kPinVQ);
    // the maker's cloud never sees the PIN, only its hash under the uid
    for (const auto& v : g_sim->RequestsTo(kPinVQ)) {
        const QString query = v.toObject().value("query").toString();
        EXPECT_FALSE(query.contains("pincode=1234&")) << query.toStdString();
        EXPECT_TRUE(query.contains("uid=odd%2Bid%2F0007") || query.contains("uid=demoiotc")) << query.toStdString();
    }

    // sign-out forgets the accepted PINs
    EXPECT_FALSE(CAcceptedPinCodes::Get(kOddCamera).isEmpty());
    logic->OnSignedOut();
    EXPECT_TRUE(CAcceptedPinCodes::Get(kOddCamera).isEmpty());
    EXPECT_TRUE(CAcceptedPinCodes::Get(kPinCamera).isEmpty());
}

// Under a partner sign-in, the partner camera is checked through kPinBR, first with a wrong PIN
// (1357) and then the right one (2468).
TEST_F(DeviceListTest, PartnerPinCheckAndNetworkErrors) {
    SignIn(1234, "demoToken0123456789abcdef", "demoSecret0123456789abcdef", CVQUserInfoMgr::LoginBR);
    logic->SendGetDeviceList();
    ASSERT_TRUE(WaitFor([&] { return !sessions.updates.empty(); }));
    CPinCodeErrorCountMgr* store = CPinCodeErrorCountMgr::GetInstance();
    store->RemoveErrorInfo(kPartnerPinCamera);
    store->RemoveErrorInfo(kPinCamera);
    pane.page = 1;

    logic->SendCheckPinCode(kPartnerPinCamera, "1357");
    ASSERT_TRUE(WaitFor([&] { return views.results.size() == 1; }));
    EXPECT_EQ(views.results[0], (PinResult{kPartnerPinCamera, true, false, 0}));
    logic->SendCheckPinCode(kPartnerPinCamera, "2468");
    ASSERT_TRUE(WaitFor([&] { return views.results.size() == 2; }));
    EXPECT_EQ(views.results[1], (PinResult{kPartnerPinCamera, true, true, 0}));
    EXPECT_EQ(CAcceptedPinCodes::Get(kPartnerPinCamera), "2468");
    const QJsonArray partnerChecks = g_sim->RequestsTo(kPinBR);
    ASSERT_EQ(partnerChecks.size(), 2);
    for (const auto& v : partnerChecks) EXPECT_EQ(v.toObject().value("verdict").toString(), "ok");

    // A check that never reaches the cloud: an answer without the store being touched.
    for (const char* path : {kPinBR, kPinVQ}) {
        // The VQ camera is still checked through kPinVQ under a partner sign-in, so each path gets
        // its own single-use 503 fault.
        const QString camera = path == kPinBR ? kPartnerPinCamera : kPinCamera;
        views.results.clear();
        ASSERT_GE(g_sim->AddFault({{"path", path}, {"kind", "status"}, {"status", 503}, {"times", 1}}), 0);
        logic->SendCheckPinCode(camera, "0000");
        ASSERT_TRUE(WaitFor([&] { return views.results.size() == 1; }));
        EXPECT_EQ(views.results[0].camera, camera);  // the transport's error code
        EXPECT_FALSE(views.results[0].httpOk);
        EXPECT_FALSE(views.results[0].matched);
        EXPECT_NE(views.results[0].error, 0);
        int count = 0;
        qint64 last = 0;
        // A transport failure leaves no error entry for the camera.
        EXPECT_FALSE(store->GetErrorInfo(camera, &count, &last));
    }
}

// Each camera's has-PIN flag is flipped first, so every expectation below can only hold if the
// cloud's answer overwrote the flag.
TEST_F(DeviceListTest, HasPinQueryAndDeviceInformation) {
    SignIn(1234, "demoToken0123456789abcdef", "demoSecret0123456789abcdef", CVQUserInfoMgr::LoginBR);
    logic->SendGetDeviceList();
    ASSERT_TRUE(WaitFor([&] { return !sessions.updates.empty(); }));
    CVQUserInfoMgr* session = CVQUserInfoMgr::GetInstance();
    // flip every flag, then ask the clouds
    const QString cameras[] = {kPinCamera, kOddCamera, "DEMO-TNP-000001-ABCDE", kPartnerPinCamera,
                               "OMBRDEMO000000000006"};
    for (const QString& id : cameras) session->SetDeviceHasPincode(id, !session->IsDeviceHasPincode(id));
    for (const QString& id : cameras) logic->SendIsHavePinCode(id);
    // Three cameras are asked through kPinVQ and the two partner cameras through kPinBR.
    ASSERT_TRUE(WaitFor([&] { return Requests(kPinVQ) == 3 && Requests(kPinBR) == 2; }));
    ASSERT_TRUE(omdtest::WaitForCloudReplies());
    EXPECT_TRUE(session->IsDeviceHasPincode(kPinCamera));
    EXPECT_TRUE(session->IsDeviceHasPincode(kOddCamera));
    EXPECT_FALSE(session->IsDeviceHasPincode("DEMO-TNP-000001-ABCDE"));
    EXPECT_TRUE(session->IsDeviceHasPincode(kPartnerPinCamera));
    EXPECT_FALSE(session->IsDeviceHasPincode("OMBRDEMO000000000006"));
    EXPECT_TRUE(views.results.empty());  // has-PIN answers go to no page

    // device information: the member is found whatever its letter case
    logic->SendGetDeviceInfo(kOddCamera);
    logic->SendGetDeviceInfo("DEMO-TNP-000002-FGHIJ");
    ASSERT_TRUE(WaitFor([&] { return mainFrame.items.size() == 2; }));
    // The two replies may arrive in either order, so the pairs are sorted before comparing.
    std::sort(mainFrame.items.begin(), mainFrame.items.end());
    EXPECT_EQ(mainFrame.items, (std::vector<std::pair<QString, QString>>{
                                   {"DEMO-TNP-000002-FGHIJ", "DEMO-TNP-000002-FGHIJ"}, {kOddCamera, "ODD-000007-ABCDE"}}));
    EXPECT_EQ(Device(kOddCamera).infoDid, "ODD-000007-ABCDE");
    for (const auto& v : g_sim->RequestsTo("v4/devices/get_deviceinfo"))
        EXPECT_EQ(v.toObject().value("verdict").toString(), "ok");
}

// With no main window, the list is still committed to the sessions adapter, but no page state or
// fill happens and the PIN reply reaches no view.
TEST_F(DeviceListTest, NothingIsCalledWithoutAMainWindow) {
    g_pMainWindow = nullptr;
    logic->SendGetDeviceList();
    ASSERT_TRUE(WaitFor([&] { return !sessions.updates.empty(); }));
    EXPECT_TRUE(page.states.empty());
    EXPECT_EQ(page.fills, 0);
    logic->SendCheckPinCode(kPinCamera, "0000");
    ASSERT_TRUE(WaitFor([&] { return Requests(kPinVQ) == 1; }));
    ASSERT_TRUE(omdtest::WaitForCloudReplies());
    EXPECT_TRUE(views.results.empty());
    // Removes the error entry left by the wrong PIN.
    CPinCodeErrorCountMgr::GetInstance()->RemoveErrorInfo(kPinCamera);
}

}  // namespace
