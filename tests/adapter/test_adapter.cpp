// The camera-session adapter against the simulated clouds, with a scripted engine and a
// live-view manager of headless views: credentials of every UID kind, registration, the
// online check, the connect-then-start sequence with its results on the right threads, the
// connect-error table, the retry budgets and their ends, and what reaches the logs.
#include "app/region/LocationLanguage.h"
#include "camera/adapter/LogicCameraThread.h"
#include "logdll/VQLog.h"
#include "pbase/video/PBVideoFrame.h"
#include "services/http/CloudRequest.h"
#include "services/http/VQHttpManager.h"
#include "services/session/VQUserInfoMgr.h"
#include "tests/adapter/AdapterTestSupport.h"
#include "tests/support/CloudSimProcess.h"
#include "tests/support/DemoAccount.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <thread>

using namespace adapter_test;

static omdtest::TestMainSetup g_main(SetUpTestMain);

namespace {

const char kToken[] = "demoToken0123456789abcdef";
const char kSecret[] = "demoSecret0123456789abcdef";

const char kKind0Tnp[] = "DEMO-TNP-000001-ABCDE";  // upper case: kind 0, a TNP camera by its answer
const char kKind2[] = "TNPDEMO-000007-KLMNO";      // "TNP" with two "-": kind 2
const char kKind1[] = "demotnp00000008cdef";       // lower case: kind 1, known to the engine by its DID
const char kKind1Did[] = "DEMO-TNP-000008-CDEFG";
const char kKind0Tutk[] = "DEMOIOTC00000009HIJK";  // kind 0 without TNP data: a TUTK camera
// The demo cameras are all reachable; these two lower-case ones without TNP data exist only in
// this suite's data set (see AdapterCloudData).
const char kPinCamera[] = "testiotc00000001pinx";  // PIN 1234, no TNP data
const char kShared[] = "testiotc00000002shrd";     // shared with the account
const char kPartner[] = "OMBRDEMO000000000006";    // partner cloud

STRU_DEVICE_INFO Device(const QString& uid, const QString& password = QString(), bool pin = false, int category = 0,
                        int kind = 0, const QString& did = QString()) {
    STRU_DEVICE_INFO d;
    d.uid = uid;
    d.name = uid;
    d.password = password;
    d.hasPincode = pin;
    d.category = category;
    d.kind = kind;
    d.did = did;
    return d;
}

// The demo data set plus kPinCamera and kShared on the demo account.
std::string AdapterCloudData(const QString& folder) {
    QFile demo(QString::fromStdString(CloudSimProcess::DemoDataPath()));
    if (!demo.open(QIODevice::ReadOnly)) return {};
    QJsonObject data = QJsonDocument::fromJson(demo.readAll()).object();
    QJsonArray cameras = data.value("cameras").toArray();
    cameras.append(QJsonObject{{"uid", kPinCamera}, {"name", "PIN camera"}, {"family", "iotc"},
                               {"p2pId", kPinCamera}, {"model", "1"}, {"password", "Hy8Qa4Zl2Pe6Rf0"},
                               {"pin", "1234"}, {"online", true}});
    cameras.append(QJsonObject{{"uid", kShared}, {"name", "Shared camera"}, {"family", "iotc"},
                               {"p2pId", kShared}, {"model", "18"}, {"password", "Wc1Jn7Tb5Lk3Xs9"},
                               {"online", true}});
    data.insert("cameras", cameras);
    QJsonArray accounts = data.value("accounts").toArray();
    QJsonObject account = accounts.at(0).toObject();
    QJsonArray devices = account.value("devices").toArray();
    devices.append(QJsonObject{{"uid", kPinCamera}, {"category", 0}});
    devices.append(QJsonObject{{"uid", kShared}, {"category", 1}, {"accessRight", 2}});
    account.insert("devices", devices);
    accounts.replace(0, account);
    data.insert("accounts", accounts);
    const QString path = folder + "/adapter-cloud.json";
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(QJsonDocument(data).toJson()) < 0) return {};
    return path.toStdString();
}

void SetDevices(const std::vector<STRU_DEVICE_INFO>& list) {
    DeviceInfoMap map;
    for (const STRU_DEVICE_INFO& d : list) map[d.uid] = d;
    CVQUserInfoMgr* session = CVQUserInfoMgr::GetInstance();
    session->ClearPendingDevices();
    session->AddPendingDevices(map);
    session->CommitPendingDevices();
}

void SignIn() {
    STRU_VQ_USER_INFO user;
    user.userid = 1234;
    user.token = QString::fromLatin1(kToken).toStdWString();
    user.token_secret = QString::fromLatin1(kSecret).toStdWString();
    CVQUserInfoMgr::GetInstance()->SetVQUserInfo(user);
    omdtest::SignInDemoPartner();
}

// What the device-list page would do with the online answers.
class OnlineListener : public QObject {
public:
    void OnResult(bool online, QString id, int last) {
        std::lock_guard<std::mutex> lock(mutex);
        results.push_back({id, online, last, QThread::currentThreadId()});
    }
    struct Result {
        QString id;
        bool online;
        int last;
        Qt::HANDLE thread;
    };
    std::mutex mutex;
    std::vector<Result> results;
};

class AdapterTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dataDir_ = new QTemporaryDir;
        CloudSimProcess::Options options;
        options.dataPath = AdapterCloudData(dataDir_->path());
        ASSERT_FALSE(options.dataPath.empty());
        sim_ = new CloudSimProcess(options);
        std::string error;
        ASSERT_TRUE(sim_->Start(&error)) << error;
        ApiBaseUrl.set(sim_->ApiBaseUrl());
        qputenv("OMDESK_PARTNER_OPENAPI_BASE", sim_->PartnerOpenApiBaseUrl().toUtf8());
        qputenv("OMDESK_PARTNER_CLIENT_ID", sim_->PartnerClientId().toUtf8());
        ReloadPartnerSettings();
    }
    static void TearDownTestSuite() {
        delete sim_;
        sim_ = nullptr;
        delete dataDir_;
        dataDir_ = nullptr;
        ApiBaseUrl.reset();
    }
    void SetUp() override {
        ASSERT_TRUE(sim_->Reset());
        SignIn();
        engine_ = std::make_unique<ScriptedPBase>();
        showMgr_ = std::make_unique<FakeShowMgr>();
        adapter_ = std::make_unique<CPBaseCameraStateMgr>(engine_.get());
        engine_->setHandler(adapter_.get());
        gui_ = QThread::currentThreadId();
    }
    void TearDown() override {
        adapter_.reset();
        showMgr_.reset();
        engine_.reset();
        omdtest::Settle();
    }

    int RequestsFor(const QString& path, const QString& uid) {
        int n = 0;
        for (const QJsonValue& v : sim_->RequestsTo(path)) {
            for (const QJsonValue& item : v.toObject().value("items").toArray()) {
                const QJsonArray pair = item.toArray();
                if (pair.at(0).toString() == "uid" && pair.at(1).toString() == uid) ++n;
            }
        }
        return n;
    }
    // A ready kind-2 camera with its password from the device list, and its single view.
    OpenView* ReadyCameraWithView(bool single = true) {
        SetDevices({Device(kKind2, "Mz6Rt2Wq8Ky4Hc1")});
        adapter_->UpdateDeviceList();
        EXPECT_TRUE(WaitFor([&] { return engine_->Count("register", kKind2) > 0; }));
        OpenView* view = showMgr_->Open(kKind2, single);
        engine_->Clear();
        return view;
    }
    // An engine callback from a thread of its own, as the engine would make it.
    static void FromEngineThread(const std::function<void()>& fn) { std::thread(fn).join(); }

    static CloudSimProcess* sim_;
    static inline QTemporaryDir* dataDir_ = nullptr;
    std::unique_ptr<ScriptedPBase> engine_;
    std::unique_ptr<FakeShowMgr> showMgr_;
    std::unique_ptr<CPBaseCameraStateMgr> adapter_;
    Qt::HANDLE gui_ = nullptr;
};

CloudSimProcess* AdapterTest::sim_ = nullptr;

TEST_F(AdapterTest, EveryUidKindGetsItsCredentialsAndIsRegisteredWithItsEngineIdAndFamily) {
    SetDevices({Device(kKind0Tnp), Device(kKind2), Device(kKind1), Device(kKind0Tutk), Device(kPinCamera, "", true),
                Device(kShared, "", false, 1), Device(kPartner, "", false, 0, 1, "nimbo.OMBRDEMO000000000006")});
    OnlineListener listener;
    QObject::connect(adapter_.get(), &CPBaseCameraStateMgr::signal_CheckOnlineRes, &listener,
                     &OnlineListener::OnResult);
    engine_->SetOnline(kKind1Did);
    engine_->SetOnlineCheckFails(kKind2);
    adapter_->UpdateDeviceList();
    ASSERT_EQ(adapter_->GetCameraCount(), 7);
    // A kind-2 camera has its engine id at once, a kind-1 camera only after the answer.
    EXPECT_EQ(adapter_->GetCameraStateByDeviceID(kKind2)->m_strPBaseID, QString(kKind2));
    EXPECT_TRUE(adapter_->GetCameraStateByDeviceID(kKind1)->m_strPBaseID.isEmpty());
    ASSERT_TRUE(WaitFor([&] {
        for (const char* id : {kKind0Tnp, kKind2, kKind1, kKind0Tutk, kPinCamera, kShared, kPartner})
            if (!adapter_->GetCameraStateByDeviceID(id)->m_bTnpInfoAnswered) return false;
        return true;
    }));

    // Every camera's view starts: the passwords are fetched (the PIN camera shows in a grid cell
    // whose PIN field holds its PIN), then the cameras register and connect.
    for (const char* id : {kKind0Tnp, kKind2, kKind1, kKind0Tutk, kPinCamera, kShared, kPartner}) {
        OpenView* view = showMgr_->Open(id, id != QString(kPinCamera));
        view->cell.fail.pin = "1234";
        adapter_->StartVideo(&view->param, 1);
    }
    struct Expect {
        const char* device;
        const char* engineId;
        int kind;
        const char* password;
    } expects[] = {{kKind0Tnp, kKind0Tnp, 0, "Kp4Wz8Qm2Xr6Tn1"},
                   {kKind2, kKind2, 0, "Mz6Rt2Wq8Ky4Hc1"},
                   {kKind1, kKind1Did, 0, "Bx5Np9Qs3Fv7Lm2"},
                   {kKind0Tutk, kKind0Tutk, 1, "Tg4Yd8Uj2Oe6Ia0"},
                   {kPartner, kPartner, 1, "Pc3hZ7nyQ2wE5rT"}};
    for (const Expect& e : expects) {
        SCOPED_TRACE(e.device);
        ASSERT_TRUE(WaitFor([&] {
            std::lock_guard<std::mutex> lock(engine_->mutex);
            auto it = engine_->registered.find(e.engineId);
            return it != engine_->registered.end() && it->second.password == e.password;
        }));
        STRU_CAMERA_STATE* state = adapter_->GetCameraStateByDeviceID(e.device);
        EXPECT_EQ(state->m_strPBaseID, QString(e.engineId));
        EXPECT_EQ(state->m_eP2PType, e.kind);
        EXPECT_EQ(engine_->registered[e.engineId].kind, e.kind);
        EXPECT_GE(engine_->Count("connect", e.engineId), 1u);
        // Each kind of request stayed within its budget.
        EXPECT_LE(RequestsFor("v5/tnp/device_info", e.device), 4);
    }
    // TNP cameras carry the server string and the license cut at its colon.
    EXPECT_EQ(engine_->registered[kKind1Did].key, "DEMOLC");
    EXPECT_FALSE(engine_->registered[kKind1Did].server.empty());

    // Without TNP data a lower-case UID is not authorized; its password still went out, with
    // the HMAC of the cell's PIN, and the shared camera asked the shared-camera route.
    OpenView* pinView = showMgr_->views[kPinCamera].get();
    ASSERT_TRUE(WaitFor([&] { return pinView->logic.Count("notAuthorized") > 0; }));
    EXPECT_EQ(pinView->logic.Of("notAuthorized")[0].a, 0);
    ASSERT_TRUE(WaitFor([&] { return RequestsFor("v5/devices/password", kPinCamera) > 0; }));
    ASSERT_TRUE(WaitFor([&] { return RequestsFor("v4/devices/sharepassword", kShared) > 0; }));
    for (const QJsonValue& v : sim_->Requests()) {
        const QJsonObject entry = v.toObject();
        if (entry.value("path").toString().contains("password") || entry.value("path").toString().contains("nimbo") ||
            entry.value("path").toString().contains("tnp")) {
            EXPECT_EQ(entry.value("verdict").toString(), "ok") << entry.value("path").toString().toStdString();
        }
    }
    EXPECT_EQ(pinView->logic.Count("failed"), 0u) << "the password of the PIN camera was accepted";

    // The online check asks the engine by the engine id and answers with the device id on the
    // GUI thread; a check that fails with an error code does not make the camera online.
    ASSERT_TRUE(WaitFor([&] {
        std::lock_guard<std::mutex> lock(listener.mutex);
        bool kind1 = false, kind2 = false;
        for (auto& r : listener.results) {
            kind1 = kind1 || r.id == kKind1;
            kind2 = kind2 || r.id == kKind2;
        }
        return kind1 && kind2;
    }));
    EXPECT_GE(engine_->Count("online", kKind1Did), 1u);
    EXPECT_EQ(engine_->Count("online", kKind1), 0u);
    std::lock_guard<std::mutex> lock(listener.mutex);
    for (auto& r : listener.results) {
        EXPECT_EQ(r.thread, gui_);
        if (r.id == kKind1) {
            EXPECT_TRUE(r.online);
            EXPECT_EQ(r.last, 77);
        }
        if (r.id == kKind2) { EXPECT_FALSE(r.online); }
    }
}

TEST_F(AdapterTest, AViewSeesProgressVideoStartCameraInfoRecordsAndFramesOnTheRightThreads) {
    OpenView* view = ReadyCameraWithView();
    adapter_->StartVideo(&view->param, 1);
    ASSERT_EQ(engine_->Count("connect", kKind2), 1u);
    // A second start while the connect is under way connects no more; the page shows 30.
    adapter_->RestartVideo(&view->param);
    EXPECT_EQ(engine_->Count("connect", kKind2), 1u);
    EXPECT_EQ(view->logic.Count("progress"), 1u);

    FromEngineThread([&] { adapter_->onCameraState(kKind2, 50); });
    ASSERT_TRUE(WaitFor([&] { return view->logic.Count("progress") == 2; }));
    EXPECT_EQ(view->logic.Of("progress")[1].a, 50);

    engine_->OpenSession(kKind2);
    FromEngineThread([&] { adapter_->onConnectResult(kKind2, 0, true); });
    ASSERT_TRUE(WaitFor([&] { return engine_->Count("startLive", kKind2) == 1; }));
    EXPECT_EQ(engine_->CallsOf("startLive")[0].b, 0);  // Auto over a direct link
    EXPECT_EQ(view->page.resolutions, std::vector<int>{1});
    EXPECT_EQ(view->param.m_strLinkType, "P2P");
    EXPECT_EQ(engine_->Count("getCameraVersion", kKind2), 1u);

    FromEngineThread([&] { engine_->Answer("startVideo", kKind2, 0); });
    ASSERT_TRUE(WaitFor([&] { return view->logic.Count("state0") == 1; }));
    ASSERT_EQ(engine_->Count("getCameraInfo", kKind2), 1u);

    std::vector<char> info(88, 0);
    info[2] = 1;   // a card
    info[48] = 1;  // switched off
    FromEngineThread([&] { engine_->Answer("getCameraInfo", kKind2, 0, info); });
    ASSERT_TRUE(WaitFor([&] { return view->logic.Count("cameraOff") == 1 && engine_->Count("getVideoRecordInfo") == 1; }));
    // Progress no longer reaches a view whose camera is off.
    FromEngineThread([&] { adapter_->onCameraState(kKind2, 90); });
    omdtest::Settle();
    EXPECT_EQ(view->logic.Count("progress"), 2u);

    // TNP layout: two records, one with an impossible date.
    std::vector<char> list(12 + 3 * 12, 0);
    list[0] = 3;
    auto record = [&](int i, int year, int month, int day, int hour, unsigned length) {
        char* r = list.data() + 12 + 12 * i;
        r[0] = static_cast<char>(year & 0xFF);
        r[1] = static_cast<char>(year >> 8);
        r[2] = static_cast<char>(month);
        r[3] = static_cast<char>(day);
        r[5] = static_cast<char>(hour);
        r[8] = static_cast<char>(length & 0xFF);
        r[9] = static_cast<char>(length >> 8);
    };
    record(0, 2026, 12, 13, 10, 120);
    record(1, 2026, 2, 30, 11, 60);
    record(2, 2026, 12, 13, 12, 300);
    FromEngineThread([&] { engine_->Answer("getVideoRecordInfo", kKind2, 0, list); });
    ASSERT_TRUE(WaitFor([&] { return view->logic.Count("sd") == 1; }));
    EXPECT_EQ(view->logic.Of("sd")[0].a, 2);
    ASSERT_EQ(view->page.recordParts.size(), 1u);
    EXPECT_EQ(view->page.recordParts[0].first.size(), 2);
    EXPECT_EQ(view->page.recordParts[0].first.value(QDateTime(QDate(2026, 12, 13), QTime(12, 0))), 300u);

    // Frames reach the logic on the decoder's thread; the pan-tilt limit tips once per arrival
    // while the user holds a direction.
    view->page.pad.down = true;
    std::vector<unsigned char> picture(16 * 8 * 3 / 2, 0x80);
    Qt::HANDLE decoder = nullptr;
    FromEngineThread([&] {
        decoder = QThread::currentThreadId();
        for (int flags : {0x00, 0x20, 0x20, 0x00, 0x20, 0x10}) {
            pbase::frameInfo fi{};
            fi.width = 16;
            fi.height = 8;
            fi.timestamp = 1700000000;
            fi.bitField = static_cast<uint8_t>(flags);
            pbase::PBVideoFrame frame(kKind2, picture.data(), static_cast<int>(picture.size()), fi);
            adapter_->onVideoFrameReadyForRender(&frame);
        }
    });
    EXPECT_EQ(view->logic.frames.load(), 6);
    EXPECT_EQ(view->logic.frameThread.load(), decoder);
    EXPECT_EQ(view->logic.PictureSize(), picture.size());
    EXPECT_TRUE(view->param.hasReceivedVideo);
    EXPECT_EQ(view->param.m_uStreamTime.load(), 1700000000u);
    ASSERT_TRUE(WaitFor([&] { return view->page.tips.size() == 3; }));  // x, x again, then y

    // Every view operation arrived on the GUI thread.
    for (const char* what : {"progress", "state0", "cameraOff", "sd"})
        for (const ViewEvent& e : view->logic.Of(what)) EXPECT_EQ(e.thread, gui_) << what;

    // Commands go to the camera by its engine id.
    adapter_->ctrlPTZDirection(kKind2, 3);
    adapter_->stopCtrlPTZDirection(kKind2);
    adapter_->SetVideoResolution(kKind2, 3);
    EXPECT_EQ(engine_->CallsOf("ptz", kKind2).at(0).a, 3);
    EXPECT_EQ(engine_->Count("ptzStop", kKind2), 1u);
    EXPECT_EQ(engine_->CallsOf("setVideoResolution", kKind2).at(0).a, 1);

    // Pause keeps the connection; a stale start result is ignored; stop disconnects.
    adapter_->PauseVideo(&view->param);
    EXPECT_EQ(engine_->Count("stopVideo", kKind2), 1u);
    EXPECT_EQ(view->logic.Count("state2"), 1u);
    FromEngineThread([&] { engine_->Answer("startVideo", kKind2, -5); });
    omdtest::Settle();
    EXPECT_EQ(view->logic.Count("failed"), 0u);
    adapter_->StopVideo(&view->param);
    EXPECT_EQ(engine_->Count("disconnect", kKind2), 1u);
    EXPECT_TRUE(view->param.m_strPBaseID.empty());
}

TEST_F(AdapterTest, AConnectionMadeForAnotherReasonStartsNoVideoForAViewThatHasNotAskedForIt) {
    // A grid cell waiting for its PIN: the view is open, its video never asked for.
    OpenView* view = ReadyCameraWithView(false);
    // The engine connected the camera for an online check and reports the session.
    engine_->OpenSession(kKind2);
    FromEngineThread([&] { adapter_->onConnectResult(kKind2, 0, true); });
    omdtest::Settle();
    EXPECT_EQ(engine_->Count("startLive", kKind2), 0u);
    EXPECT_EQ(view->param.m_ePBaseStartVideoResult, 0);

    // Once the PIN is accepted the view asks, and the open session plays at once.
    adapter_->StartVideo(&view->param, 2);
    EXPECT_EQ(engine_->Count("startLive", kKind2), 1u);
}

TEST_F(AdapterTest, RestartAfterVideoKeepsTheResolutionAndARelayedTnpStartAsksForSD) {
    OpenView* view = ReadyCameraWithView();
    engine_->OpenSession(kKind2);
    adapter_->GetCameraStateByDeviceID(kKind2)->m_strLinkType = "RELAY";
    adapter_->StartVideo(&view->param, 3);
    EXPECT_EQ(engine_->CallsOf("startLive").at(0).b, 2);
    EXPECT_EQ(view->page.resolutions, std::vector<int>{2});
    view->param.hasReceivedVideo = true;
    view->param.m_ePBaseStartVideoResult = 3;
    adapter_->RestartVideo(&view->param);
    EXPECT_EQ(engine_->CallsOf("startLive").at(1).b, 8);
    view->param.m_bBackFromCloud = true;
    view->param.m_ePBaseStartVideoResult = 3;
    adapter_->RestartVideo(&view->param);
    EXPECT_EQ(engine_->CallsOf("startLive").at(2).b, 1);
    EXPECT_FALSE(view->param.m_bBackFromCloud);
    EXPECT_EQ(view->page.resolutions, (std::vector<int>{2, 3}));
}

// An SD-card start asked for while the camera connects goes out with the time asked for, though
// frames of the stream that played before still reach the view meanwhile.
TEST_F(AdapterTest, AnSDCardStartKeepsItsTimeWhileFramesOfTheOldStreamArrive) {
    OpenView* view = ReadyCameraWithView();
    const unsigned asked = 1700000000;
    ASSERT_TRUE(adapter_->showVideoRecord(&view->param, asked, 1));
    ASSERT_EQ(engine_->Count("connect", kKind2), 1u);  // no session yet: it connects first

    std::vector<unsigned char> picture(64 * 36 * 3 / 2, 0);
    pbase::frameInfo info{};
    info.width = 64;
    info.height = 36;
    info.timestamp = asked + 5000;
    pbase::PBVideoFrame frame(kKind2, picture.data(), static_cast<int>(picture.size()), info);
    FromEngineThread([&] { adapter_->onVideoFrameReadyForRender(&frame); });

    engine_->OpenSession(kKind2);
    FromEngineThread([&] { adapter_->onConnectResult(kKind2, 0, true); });
    ASSERT_TRUE(WaitFor([&] { return engine_->Count("startVideo", kKind2) == 1; }));
    const long long utcAsked = asked + QDateTime::fromSecsSinceEpoch(asked).offsetFromUtc();
    EXPECT_EQ(engine_->CallsOf("startVideo", kKind2).at(0).a, utcAsked);

    // Once the start has gone out, frames carry the stream's time again.
    info.timestamp = asked + 7;
    pbase::PBVideoFrame next(kKind2, picture.data(), static_cast<int>(picture.size()), info);
    FromEngineThread([&] { adapter_->onVideoFrameReadyForRender(&next); });
    EXPECT_EQ(view->param.m_uStreamTime.load(), asked + 7);
}

// The reaction to each kind of connect error, driven through the engine's connect result.
TEST_F(AdapterTest, ConnectErrorsFollowTheRetryTable) {
    struct Case {
        int code;
        bool offline;
        size_t connects;           // connect calls in all
        int passwordRequests;      // for the camera, in the cloud's log
    } cases[] = {{-3006, true, 1, 0},  {-90, true, 1, 0},    {-19, true, 1, 0},     {-3029, false, 1, 0},
                 {-48, false, 1, 0},   {-3100, false, 1, 0}, {-3101, false, 1, 0},  {-1, false, 4, 0},
                 {-20009, false, 4, 3}, {-3030, false, 4, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        TearDown();
        SetUp();
        OpenView* view = ReadyCameraWithView();
        ASSERT_TRUE(sim_->ClearLog());
        adapter_->StartVideo(&view->param, 1);
        for (int i = 0; i < 4 && view->logic.Count("failed") == 0; ++i) {
            ASSERT_TRUE(WaitFor([&] { return engine_->Count("connect", kKind2) == static_cast<size_t>(i + 1); }));
            FromEngineThread([&] { adapter_->onConnectResult(kKind2, c.code, true); });
            ASSERT_TRUE(WaitFor([&] {
                return view->logic.Count("failed") > 0 || engine_->Count("connect", kKind2) > static_cast<size_t>(i + 1);
            }));
        }
        ASSERT_EQ(view->logic.Count("failed"), 1u);
        EXPECT_EQ(view->logic.Of("failed")[0].a, c.offline ? 1 : 0);
        EXPECT_EQ(view->logic.Of("failed")[0].b, c.code);
        EXPECT_EQ(engine_->Count("connect", kKind2), c.connects);
        EXPECT_EQ(RequestsFor("v2/devices/password", kKind2), c.passwordRequests);
    }
}

TEST_F(AdapterTest, EngineRefusalsAndErrorsWithoutAViewAreHandled) {
    OpenView* view = ReadyCameraWithView();
    engine_->connectResult = -10004;
    adapter_->StartVideo(&view->param, 1);
    // Refused three more times (after 1 s, 2 s and 4 s), then reported.
    ASSERT_TRUE(WaitFor([&] { return view->logic.Count("failed") == 1; }, 20000));
    EXPECT_EQ(engine_->Count("connect", kKind2), 4u);
    ASSERT_EQ(view->logic.Count("failed"), 1u);
    EXPECT_EQ(view->logic.Of("failed")[0].b, -10004);

    // An engine error of a camera without a view disconnects it.
    showMgr_->Close(kKind2);
    engine_->Clear();
    adapter_->GetCameraStateByDeviceID(kKind2)->m_ePBaseConnectResult = 3;
    FromEngineThread([&] { adapter_->onPBError(kKind2, -3); });
    ASSERT_TRUE(WaitFor([&] { return engine_->Count("disconnect", kKind2) == 1; }));
    EXPECT_EQ(adapter_->GetCameraStateByDeviceID(kKind2)->m_ePBaseConnectResult, 0);
}

TEST_F(AdapterTest, ARemovedCameraIsDisconnectedAndItsRetriesEnd) {
    ASSERT_TRUE(sim_->AddFault({{"path", "v5/tnp/device_info"}, {"kind", "delay"}, {"delayMs", 500}}) > 0);
    SetDevices({Device(kKind2, "Mz6Rt2Wq8Ky4Hc1"), Device(kKind1, "x")});
    adapter_->UpdateDeviceList();
    EXPECT_TRUE(adapter_->GetLogicCameraThread()->IsTnpRequestPending(kKind1));
    SetDevices({Device(kKind2, "Mz6Rt2Wq8Ky4Hc1")});
    adapter_->UpdateDeviceList();
    EXPECT_EQ(adapter_->GetCameraStateByDeviceID(kKind1), nullptr);
    EXPECT_FALSE(adapter_->GetLogicCameraThread()->IsTnpRequestPending(kKind1));
    EXPECT_TRUE(adapter_->GetLogicCameraThread()->IsTnpRequestPending(kKind2));
    ASSERT_TRUE(WaitFor([&] { return engine_->Count("register", kKind2) == 1; }));
    EXPECT_EQ(engine_->Count("register", kKind1Did), 0u);
}

// Sign-out ends every pending retry: after the next sign-in the requests go out again and the
// view does not stay connecting.
TEST_F(AdapterTest, SignOutClearsPendingRetries) {
    ASSERT_TRUE(sim_->AddFault({{"path", "v5/tnp/device_info"}, {"kind", "delay"}, {"delayMs", 800}, {"times", 1}}) > 0);
    SetDevices({Device(kKind2, "Mz6Rt2Wq8Ky4Hc1")});
    adapter_->UpdateDeviceList();
    adapter_->UnInit();
    CVQUserInfoMgr::GetInstance()->ClearDevices();
    EXPECT_FALSE(adapter_->GetLogicCameraThread()->IsTnpRequestPending(kKind2));

    SetDevices({Device(kKind2, "Mz6Rt2Wq8Ky4Hc1")});
    adapter_->UpdateDeviceList();
    OpenView* view = showMgr_->Open(kKind2, true);
    adapter_->StartVideo(&view->param, 1);
    ASSERT_TRUE(WaitFor([&] { return engine_->Count("connect", kKind2) == 1; }));
    EXPECT_TRUE(WaitFor([&] { return RequestsFor("v5/tnp/device_info", kKind2) == 2; }));
}

TEST_F(AdapterTest, CredentialFailuresReachTheViewWithTheAdaptersCodes) {
    ASSERT_TRUE(sim_->AddFault({{"path", "v2/devices/password"}, {"kind", "code"}, {"code", "20001"}}) > 0);
    SetDevices({Device(kKind2)});
    adapter_->UpdateDeviceList();
    ASSERT_TRUE(WaitFor([&] { return adapter_->GetCameraStateByDeviceID(kKind2)->m_bTnpInfoAnswered; }));
    OpenView* view = showMgr_->Open(kKind2, true);
    adapter_->StartVideo(&view->param, 1);
    ASSERT_TRUE(WaitFor([&] { return view->logic.Count("failed") == 1; }));
    EXPECT_EQ(view->logic.Of("failed")[0].b, -100001);
    EXPECT_EQ(RequestsFor("v2/devices/password", kKind2), 3);
}

// A kind-2 camera whose TNP answers change: known, then empty (the stored entry is blanked),
// then failing with the blanked entry stored. Each failure ends the view's waiting.
TEST_F(AdapterTest, TnpFailuresOfAKnownCameraEndTheViewsWaiting) {
    SetDevices({Device(kKind2, "Mz6Rt2Wq8Ky4Hc1")});
    adapter_->UpdateDeviceList();
    ASSERT_TRUE(WaitFor([&] { return engine_->Count("register", kKind2) == 1; }));
    OpenView* view = showMgr_->Open(kKind2, true);

    adapter_->OnTnpServerInfoResult(kKind2, false, 20000, QString(), QString(), QString());
    ASSERT_EQ(view->logic.Count("failed"), 1u);
    EXPECT_EQ(view->logic.Of("failed")[0].b, -100002);

    adapter_->OnTnpServerInfoResult(kKind2, false, 20001, QString(), QString(), QString());
    ASSERT_EQ(view->logic.Count("failed"), 2u);
    EXPECT_EQ(view->logic.Of("failed")[1].b, -100000);

    // A lower-case UID without any stored entry is not authorized.
    SetDevices({Device(kKind2, "Mz6Rt2Wq8Ky4Hc1"), Device(kPinCamera, "p", true)});
    adapter_->UpdateDeviceList();
    OpenView* other = showMgr_->Open(kPinCamera, true);
    ASSERT_TRUE(WaitFor([&] { return other->logic.Count("notAuthorized") == 1; }));
    EXPECT_EQ(other->logic.Of("notAuthorized")[0].a, 0);
}

TEST_F(AdapterTest, RelayPolicyGoesToTheEngineAsTwelveInts) {
    STRU_APP_CONFIG config;
    adapter_->SetRelayQualityPolicy(config);
    EXPECT_EQ(engine_->policy, std::vector<int>(12, 0));
    config.enabled = true;
    config.normal_rate = 30;
    config.peak_rate = 70;
    for (int i = 0; i < 6; ++i) config.peak_periods.append({QTime(i, 30), QTime(i + 1, 0, 15)});
    adapter_->SetRelayQualityPolicy(config);
    EXPECT_EQ(engine_->policy, (std::vector<int>{30, 70, 1800, 3615, 5400, 7215, 9000, 10815, 12600, 14415, 16200,
                                                 18015}));
}

// The credential requests alone, with a sink that records each report.
class CredentialTest : public AdapterTest, public ICameraCredentialSink {
protected:
    void OnTnpServerInfoResult(QString id, bool ok, int code, QString did, QString init, QString license) override {
        tnp.push_back({id, ok, code, did, init, license});
    }
    void OnCameraPasswordResult(QString id, bool ok, QString password) override {
        passwords.push_back({id, ok, 0, password, QString(), QString()});
    }
    struct Report {
        QString id;
        bool ok;
        int code;
        QString a, b, c;
    };
    std::vector<Report> tnp, passwords;
};

TEST_F(CredentialTest, RetryBudgetsAndOutcomes) {
    struct Case {
        const char* name;
        QJsonObject fault;  // on v5/tnp/device_info
        const char* camera;
        int budget;
        int requests;
        bool ok;
        int code;
    } cases[] = {
        {"success", {}, kKind2, 3, 1, true, 20000},
        {"code failure uses the budget", {{"kind", "code"}, {"code", "20001"}}, kKind2, 3, 3, false, 20001},
        {"a reply without code is retried", {{"kind", "nocode"}, {"times", 1}}, kKind2, 3, 2, true, 20000},
        {"a body that is no JSON is retried", {{"kind", "nonjson"}, {"times", 2}}, kKind2, 3, 3, true, 20000},
        {"network failure, budget 1", {{"kind", "status"}, {"status", 503}}, kKind2, 1, 1, false, -1},
        {"no TNP data is final", {}, kPinCamera, 3, 1, false, 20000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(sim_->Reset());
        tnp.clear();
        if (!c.fault.isEmpty()) {
            QJsonObject fault = c.fault;
            fault.insert("path", "v5/tnp/device_info");
            ASSERT_GT(sim_->AddFault(fault), 0);
        }
        CLogicCameraThread logic(this);
        logic.SendRequestGetTNPServerInfo(c.camera, c.budget);
        ASSERT_TRUE(WaitFor([&] { return !tnp.empty(); }));
        omdtest::Settle();
        ASSERT_EQ(tnp.size(), 1u);
        EXPECT_EQ(tnp[0].ok, c.ok);
        EXPECT_EQ(tnp[0].code, c.code);
        EXPECT_EQ(RequestsFor("v5/tnp/device_info", c.camera), c.requests);
        EXPECT_FALSE(logic.IsTnpRequestPending(c.camera));
        if (c.ok) {
            EXPECT_EQ(tnp[0].a, kKind2);
            EXPECT_EQ(tnp[0].c, "DEMOLC");
        }
    }
}

TEST_F(CredentialTest, ASecondCallOnlyRaisesTheBudget) {
    ASSERT_GT(sim_->AddFault({{"path", "v5/tnp/device_info"}, {"kind", "code"}, {"code", "20001"}}), 0);
    CLogicCameraThread logic(this);
    logic.SendRequestGetTNPServerInfo(kKind2, 3);
    logic.SendRequestGetTNPServerInfo(kKind2, 3);
    ASSERT_TRUE(WaitFor([&] { return !tnp.empty(); }));
    EXPECT_EQ(RequestsFor("v5/tnp/device_info", kKind2), 6);
}

TEST_F(CredentialTest, CancelledAndClearedRequestsReportNothing) {
    ASSERT_GT(sim_->AddFault({{"path", "*"}, {"kind", "delay"}, {"delayMs", 300}}), 0);
    SetDevices({Device(kKind2), Device(kPinCamera, "", true)});
    CLogicCameraThread logic(this);
    logic.SendRequestGetTNPServerInfo(kKind2, 3);
    EXPECT_TRUE(logic.SendRequestGetPassword(kPinCamera, 3));
    EXPECT_FALSE(logic.SendRequestGetPassword("not-on-the-list", 3));
    logic.CancelCamera(kKind2);
    logic.ClearPending();
    EXPECT_FALSE(logic.IsPasswordRequestPending(kPinCamera));
    QThread::msleep(600);  // checks that no answer of the cancelled requests comes in this time
    omdtest::Settle();
    EXPECT_TRUE(tnp.empty());
    EXPECT_TRUE(passwords.empty());
    // The next request goes out again.
    logic.SendRequestGetTNPServerInfo(kKind2, 1);
    ASSERT_TRUE(WaitFor([&] { return tnp.size() == 1; }));
    EXPECT_TRUE(tnp[0].ok);
}

TEST_F(CredentialTest, PasswordRetriesEndWhenTheCameraLeavesTheList) {
    ASSERT_GT(sim_->AddFault({{"path", "v2/devices/password"}, {"kind", "status"}, {"status", 500}, {"delayMs", 200}}),
              0);
    SetDevices({Device(kKind2)});
    CLogicCameraThread logic(this);
    ASSERT_TRUE(logic.SendRequestGetPassword(kKind2, 3));
    SetDevices({});
    ASSERT_TRUE(WaitFor([&] { return passwords.size() == 1; }));
    EXPECT_FALSE(passwords[0].ok);
    EXPECT_FALSE(logic.IsPasswordRequestPending(kKind2));
    EXPECT_EQ(RequestsFor("v2/devices/password", kKind2), 1);
}

TEST_F(CredentialTest, PasswordsOfEveryRouteDecryptAndNoSecretReachesTheLog) {
    SetDevices({Device(kKind2), Device(kShared, "", false, 1), Device(kPinCamera, "", true),
                Device(kPartner, "", false, 0, 1, "nimbo.OMBRDEMO000000000006")});
    OpenView* cell = showMgr_->Open(kPinCamera, false);
    cell->cell.fail.pin = "1234";
    CLogicCameraThread logic(this);
    for (const char* id : {kKind2, kShared, kPinCamera, kPartner}) logic.SendRequestGetPassword(id, 1);
    ASSERT_TRUE(WaitFor([&] { return passwords.size() == 4; }));
    std::map<QString, QString> got;
    for (const Report& r : passwords) {
        EXPECT_TRUE(r.ok) << r.id.toStdString();
        got[r.id] = r.a;
    }
    EXPECT_EQ(got[kKind2], "Mz6Rt2Wq8Ky4Hc1");
    EXPECT_EQ(got[kShared], "Wc1Jn7Tb5Lk3Xs9");
    EXPECT_EQ(got[kPinCamera], "Hy8Qa4Zl2Pe6Rf0");
    EXPECT_EQ(got[kPartner], "Pc3hZ7nyQ2wE5rT");

    // A wrong PIN is refused by the cloud and reported as a failure.
    passwords.clear();
    cell->cell.fail.pin = "9999";
    logic.SendRequestGetPassword(kPinCamera, 1);
    ASSERT_TRUE(WaitFor([&] { return passwords.size() == 1; }));
    EXPECT_FALSE(passwords[0].ok);

    // No log line holds a signature, a token or a password.
    QDirIterator it(qEnvironmentVariable("OMD_ADAPTER_LOG_DIR"), {"*.log"}, QDir::Files, QDirIterator::Subdirectories);
    int files = 0;
    while (it.hasNext()) {
        QFile file(it.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        ++files;
        for (const char* secret : {"hmac", "partnerDemoAccessToken01", kToken, kSecret, "Mz6Rt2Wq8Ky4Hc1"})
            EXPECT_FALSE(text.contains(secret)) << secret << " in " << it.filePath().toStdString();
    }
    EXPECT_GT(files, 0);
}

}  // namespace
