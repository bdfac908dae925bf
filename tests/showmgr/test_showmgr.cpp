// The live-view manager: opening and closing, routing, the grid's one-cell view, sound and
// the relay watching measurement.
#include "tests/showmgr/ShowMgrFixture.h"

using namespace showmgr_test;

namespace {

const QString kA = QStringLiteral("CAM-A");
const QString kB = QStringLiteral("CAM-B");
const QString kC = QStringLiteral("CAM-C");

class ShowMgrTest : public ShowMgrFixture {
protected:
    // Each camera's int key is its order key and becomes its cell index, so kB lands in cell 2 and
    // kC in cell 3. "GONE" is never among the devices the tests set, so a group opened from this
    // yields three items and cell 1 stays empty.
    STRU_CAMERA_GROUP Group(int gridType = 0) {
        STRU_CAMERA_GROUP group;
        group.id = 7;
        group.name = QStringLiteral("Home");
        group.gridType = gridType;
        group.cameras = {{2, kB}, {0, kA}, {1, QStringLiteral("GONE")}, {3, kC}};
        return group;
    }
    // gridType 1 opens as ShowGroup3x3 and the default 0 as ShowGroup2x2, as the tests below
    // check.
    void OpenGroup(int gridType = 0) {
        SetDevices({Device(kA), Device(kB), Device(kC)});
        mgr->OpenCameraShowGroup(QStringLiteral("7"), Group(gridType));
    }
};

TEST_F(ShowMgrTest, OpeningTheSameCameraTwiceReplacesEverything) {
    SetDevices({Device(kA)});
    // An id missing from the device list opens nothing: no page is made and the show mode stays 0.
    mgr->OpenCameraShowOne(QStringLiteral("UNKNOWN"), false);
    EXPECT_EQ(mgr->GetShowMode(), 0);
    EXPECT_TRUE(factory.registry.pages.empty());

    mgr->OpenCameraShowOne(kA, false);
    FakePage* first = Page();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(mgr->GetShowMode(), CCameraShowMgr::ShowOne);
    EXPECT_EQ(mgr->GetCurShowID(), kA);
    EXPECT_TRUE(videoMain.log.Has("SetOneVideoWidget"));

    // Opening the camera already shown releases the first page and stops its video before making a
    // new one, so exactly one page remains.
    mgr->OpenCameraShowOne(kA, false);
    EXPECT_EQ(factory.registry.pages.size(), 1u);
    EXPECT_EQ(factory.registry.released, 1);
    EXPECT_EQ(mgr->GetItemCount(), 1);
    EXPECT_TRUE(backend.log.Has("StopVideo:CAM-A"));

    // An unknown camera leaves the open page alone.
    mgr->OpenCameraShowOne(QStringLiteral("UNKNOWN"), false);
    EXPECT_EQ(mgr->GetCurShowID(), kA);

    // Closing: the last frame is saved, the pane goes back to its first page.
    FakePage* page = Page();
    // Closing with false sends the pane back to page 0, unlike the grid test below where closing
    // with true keeps the pane's page.
    mgr->CloseAllCameraShow(false);
    EXPECT_EQ(mgr->GetShowMode(), 0);
    EXPECT_EQ(mgr->GetItemCount(), 0);
    EXPECT_TRUE(factory.registry.pages.empty());
    EXPECT_EQ(pane.page, 0);
    EXPECT_TRUE(videoMain.log.Has("ClearGroup"));
    EXPECT_GT(mainFrame.panelUpdates, 0);
    (void)page;
}

TEST_F(ShowMgrTest, ReopeningAfterCloudPlaybackKeepsTheResolutionAndVideoFlag) {
    SetDevices({Device(kA)});
    g_bCloudStorageFromLive = true;
    g_bLiveHadVideo = true;
    // The true argument together with both globals marks the item as coming back from cloud
    // playback. It keeps the received-video flag and logs resolution 2, and opening clears
    // g_bCloudStorageFromLive so a later open starts plain.
    mgr->OpenCameraShowOne(kA, true);
    STRU_CAMERASHOW_ITEM item = Item(kA);
    ASSERT_NE(item.pParam, nullptr);
    EXPECT_TRUE(item.pParam->m_bBackFromCloud);
    EXPECT_TRUE(item.pParam->hasReceivedVideo.load());
    EXPECT_TRUE(Page()->log.Has("Resolution:2"));
    EXPECT_FALSE(g_bCloudStorageFromLive);
}

TEST_F(ShowMgrTest, LinkInfoIsCopiedFromTheAdapter) {
    SetDevices({Device(kA), Device(kB)});
    backend.linkInfo[kA] = {QStringLiteral("LAN"), 1};
    mgr->OpenCameraShowOne(kA, false);
    EXPECT_EQ(Item(kA).pParam->m_strLinkType, QStringLiteral("LAN"));
    EXPECT_EQ(Item(kA).pParam->m_eP2PType, 1);
    EXPECT_FALSE(Item(kA).pParam->IsRelayLink());
    // kB has no linkInfo entry, so its link type stays empty, and an empty link type counts as
    // relay. kA's "LAN" does not.
    mgr->OpenCameraShowOne(kB, false);
    EXPECT_TRUE(Item(kB).pParam->m_strLinkType.isEmpty());
    EXPECT_TRUE(Item(kB).pParam->IsRelayLink());
}

TEST_F(ShowMgrTest, KeysGoToTheShownPage) {
    SetDevices({Device(kA)});
    mgr->OpenCameraShowOne(kA, false);
    struct Case {
        int page;
        bool alert, cloud, pad;
    };
    // pane.page picks who gets the key: page 1 the pad, which turns key 2 into "Direction:1:3",
    // page 2 the alert view, and page 3 the cloud view. Pages 0 and 4 reach none of the three.
    for (const Case& c : {Case{0, false, false, false}, Case{1, false, false, true}, Case{2, true, false, false},
                          Case{3, false, true, false}, Case{4, false, false, false}}) {
        SCOPED_TRACE(c.page);
        alert.log.Clear();
        cloud.log.Clear();
        Page()->pad.log.Clear();
        pane.page = c.page;
        mgr->DealKeyPress(2, true);
        EXPECT_EQ(alert.log.Has("Key:2:1"), c.alert);
        EXPECT_EQ(cloud.log.Has("Key:2:1"), c.cloud);
        EXPECT_EQ(Page()->pad.log.Has("Direction:1:3"), c.pad);
    }
    // Without the pane nothing happens.
    window->interfaces.remove(IUIVQVideoShowMain::kInterfaceId);
    alert.log.Clear();
    mgr->DealKeyPress(2, true);
    EXPECT_TRUE(alert.log.Entries().empty());
}

TEST_F(ShowMgrTest, GroupOpensKnownCamerasInOrderAndSelectsTheFirst) {
    // The group's id string "7" becomes the current show id, the lowest order key (kA) is
    // selected, and every opened cell's logic gets Start.
    OpenGroup(1);
    EXPECT_EQ(mgr->GetShowMode(), CCameraShowMgr::ShowGroup3x3);
    EXPECT_EQ(mgr->GetCurShowID(), QStringLiteral("7"));
    EXPECT_EQ(mgr->GetItemCount(), 3);
    EXPECT_TRUE(videoMain.log.Has("ShowGroup:3"));
    EXPECT_EQ(mgr->GetSelectedGroupItem(), kA);  // order key 0
    EXPECT_EQ(Item(kB).cellIndex, 2);
    EXPECT_EQ(Item(kC).cellIndex, 3);
    for (const QString& id : {kA, kB, kC}) EXPECT_TRUE(factory.registry.LogicOf(id)->log.Has("Start"));
    EXPECT_EQ(pane.page, 1);

    // Keys reach the selected cell and its logic.
    pane.page = 1;
    // After selecting kB, a key reaches both its cell (as PTZ) and its logic, and never the
    // unselected kA.
    mgr->SetCurSelectGroupItem(kB, true);
    mgr->DealKeyPress(1, true);
    EXPECT_TRUE(factory.registry.CellOf(kB)->log.Has("PTZ:1:1"));
    EXPECT_TRUE(factory.registry.LogicOf(kB)->log.Has("Key:1:1"));
    EXPECT_FALSE(factory.registry.LogicOf(kA)->log.Has("Key:1:1"));

    // PIN focus goes to the selected cell waiting for its PIN.
    factory.registry.LogicOf(kB)->state = CameraShowWaitPinCode;
    // The focus only goes to the selected cell whose logic is in CameraShowWaitPinCode.
    mgr->SetPinCodeInputFocus();
    EXPECT_TRUE(factory.registry.CellOf(kB)->fail.log.Has("FocusPinInput"));

    // Window and activity events go to the grid widget.
    mgr->SetMainWindowHidden(true);
    mgr->NotifyUserActivity(true);
    EXPECT_TRUE(videoMain.log.Has("SetMainWindowHidden:1"));
    EXPECT_TRUE(videoMain.log.Has("NotifyUserActivity:1"));

    // Closing with true drops every cell and cell logic but leaves the pane on page 1.
    mgr->CloseAllCameraShow(true);
    EXPECT_TRUE(factory.registry.cells.empty());
    EXPECT_TRUE(factory.registry.cellLogics.empty());
    EXPECT_EQ(pane.page, 1);  // kept
}

TEST_F(ShowMgrTest, OneCellAloneRestartsOnlyCellsThatWereActive) {
    OpenGroup();
    SetDevices({Device(kA), Device(kB), Device(kC), Device(QStringLiteral("CAM-D"))});
    STRU_CAMERA_GROUP group = Group();
    // A fourth known camera at order key 4 reopens the group with four items, so each of the three
    // other states can be checked against the maximized cell.
    group.cameras[4] = QStringLiteral("CAM-D");
    mgr->OpenCameraShowGroup(QStringLiteral("7"), group);
    factory.registry.LogicOf(kB)->state = CameraShowPlaying;
    factory.registry.LogicOf(kC)->state = CameraShowConnectFail;
    factory.registry.LogicOf(QStringLiteral("CAM-D"))->state = CameraShowPaused;

    // Maximizing kA pauses only cells that were playing: kB pauses, kC in ConnectFail does not,
    // and kA itself keeps running.
    mgr->ShowGroupItemFull(kA, true);
    EXPECT_TRUE(factory.registry.CellOf(kA)->log.Has("Full:1"));
    EXPECT_TRUE(videoMain.log.Has("MaximizeCell:1"));
    EXPECT_TRUE(factory.registry.LogicOf(kB)->log.Has("Pause"));
    EXPECT_FALSE(factory.registry.LogicOf(kC)->log.Has("Pause"));
    EXPECT_FALSE(factory.registry.LogicOf(kA)->log.Has("Pause"));

    // Restoring restarts just the cells paused by the maximize. kC never paused and CAM-D was
    // already paused, so neither restarts.
    mgr->ShowGroupItemFull(kA, false);
    EXPECT_TRUE(videoMain.log.Has("MaximizeCell:0"));
    EXPECT_TRUE(factory.registry.LogicOf(kB)->log.Has("Restart"));
    EXPECT_FALSE(factory.registry.LogicOf(kC)->log.Has("Restart"));
    EXPECT_FALSE(factory.registry.LogicOf(QStringLiteral("CAM-D"))->log.Has("Restart"));

    // Pause-all while one cell is alone leaves every cell paused afterwards.
    factory.registry.LogicOf(kB)->state = CameraShowPlaying;
    factory.registry.LogicOf(kA)->state = CameraShowPlaying;
    factory.registry.LogicOf(kB)->log.Clear();
    mgr->ShowGroupItemFull(kA, true);
    // A pause-all issued while kA is alone also marks kB as user-paused, so restoring the grid
    // afterwards restarts nothing.
    mgr->PauseAllCameraShow();
    EXPECT_EQ(factory.registry.LogicOf(kA)->state, CameraShowPaused);
    mgr->ShowGroupItemFull(kA, false);
    EXPECT_FALSE(factory.registry.LogicOf(kB)->log.Has("Restart"));
    EXPECT_EQ(factory.registry.LogicOf(kB)->state, CameraShowPaused);
}

TEST_F(ShowMgrTest, DeletedCamerasLeaveTheirViews) {
    // Grid: only the deleted camera's cell goes, an empty cell takes its place.
    OpenGroup();
    Item(kB).pParam->m_strPBaseID = "PB-B";
    // kB is the heard camera here, so removing it must also end its sound.
    mgr->StartListenDevice(kB, true);
    SetDevices({Device(kA), Device(kC)});
    backend.log.Clear();
    mgr->RemoveDeletedDevices();
    // The removed camera is no longer heard.
    EXPECT_TRUE(backend.log.Has("StopListen:CAM-B"));
    EXPECT_TRUE(backend.log.Has("StopPlaySound"));
    EXPECT_TRUE(mgr->GetListenDeviceID().isEmpty());
    EXPECT_EQ(mgr->GetItemCount(), 2);
    EXPECT_FALSE(mgr->FindCameraShowItem(kB, nullptr));
    // Only kB's cell goes; the grid keeps its 2x2 mode with the two remaining cells.
    EXPECT_TRUE(videoMain.log.Has("RemoveGroupCell:2:2"));
    EXPECT_EQ(factory.registry.cells.size(), 2u);
    EXPECT_EQ(mgr->GetShowMode(), CCameraShowMgr::ShowGroup2x2);

    // Single page: the page closes and the list's selection is cleared.
    mgr->OpenCameraShowOne(kA, false);
    SetDevices({Device(kC)});
    // In single view, deleting the shown camera closes the page, clears the device list's
    // selection once, and returns the pane to page 0.
    mgr->RemoveDeletedDevices();
    EXPECT_EQ(mgr->GetShowMode(), 0);
    EXPECT_EQ(deviceList.clearSelections, 1);
    EXPECT_EQ(pane.page, 0);
}

TEST_F(ShowMgrTest, OneCameraHeardAtATime) {
    OpenGroup();
    Item(kA).pParam->m_strPBaseID = "PB-A";
    Item(kB).pParam->m_strPBaseID = "PB-B";
    mgr->StartListenDevice(kA, true);
    EXPECT_EQ(mgr->GetListenDeviceID(), kA);
    EXPECT_EQ(mgr->GetChosenListenDeviceID(), kA);
    backend.log.Clear();
    // Switching stops the old camera's listen and sound before starting the new ones, in exactly
    // this order. With false the chosen id stays kA, while the true of the first call recorded kA
    // as chosen.
    mgr->StartListenDevice(kB, false);
    EXPECT_EQ(backend.log.Entries(), std::vector<std::string>({"StopListen:CAM-A", "StopPlaySound", "StartListen:CAM-B",
                                                               "StartPlaySound:PB-B"}));
    EXPECT_EQ(mgr->GetListenDeviceID(), kB);
    EXPECT_EQ(mgr->GetChosenListenDeviceID(), kA);

    // Stopping another camera than the heard one does nothing.
    backend.log.Clear();
    // kA is not the heard camera, so the call reaches no backend at all.
    mgr->StopListenDevice(kA, true);
    EXPECT_TRUE(backend.log.Entries().empty());
    // Stopping the heard camera with true clears both the heard and the chosen id.
    mgr->StopListenDevice(kB, true);
    EXPECT_TRUE(mgr->GetListenDeviceID().isEmpty());
    EXPECT_TRUE(mgr->GetChosenListenDeviceID().isEmpty());
}

TEST_F(ShowMgrTest, RelayWatchingIsMeasuredOncePerSpell) {
    backend.linkInfo[kA] = {QStringLiteral("RELAY"), 0};
    backend.linkInfo[kB] = {QStringLiteral("RELAY"), 0};
    OpenGroup();
    STRU_CAMERASHOW_ITEM a = Item(kA);
    STRU_CAMERASHOW_ITEM b = Item(kB);
    factory.registry.LogicOf(kA)->state = CameraShowPlaying;
    // The manager gets each state change explicitly after the fake logic's state is set. The
    // second relay camera starting to play opens no second measurement, so BeginWatch for group 7
    // is logged once.
    mgr->OnCameraShowStateChanged(&a, CameraShowPlaying);
    factory.registry.LogicOf(kB)->state = CameraShowPlaying;
    mgr->OnCameraShowStateChanged(&b, CameraShowPlaying);
    EXPECT_EQ(usage.log.Count("BeginWatch:7"), 1);
    EXPECT_TRUE(videoMain.log.Has("SetRelayWatching:1"));

    // One relay camera still plays: the measurement goes on.
    factory.registry.LogicOf(kA)->state = CameraShowPaused;
    // kB, also relay, is still playing, so pausing kA sends nothing yet.
    mgr->OnCameraShowStateChanged(&a, CameraShowPaused);
    EXPECT_EQ(usage.log.Count("SendWatch:7:3:0"), 0);

    // Closing with relay video playing sends exactly one measurement.
    mgr->CloseAllCameraShow(false);
    EXPECT_EQ(usage.log.Count("SendWatch:7:3:0"), 1);
    // The measurement was already sent by the first close, so a second close adds none.
    mgr->CloseAllCameraShow(false);
    EXPECT_EQ(usage.log.Count("SendWatch:7:3:0"), 1);

    // On exit the measurement is sent as pending.
    SetDevices({Device(kA)});
    mgr->OpenCameraShowOne(kA, false);
    // In single view the measurement is keyed by the camera id rather than a group id, and a
    // delivered frame makes this spell count as watched.
    backend.linkInfo[kA] = {QStringLiteral("RELAY"), 0};
    Deliver(kA);
    usage.log.Clear();
    // On app exit the measurement is the first usage entry and is sent exactly once, in either of
    // its two flag forms.
    mgr->CloseAllOnAppExit();
    EXPECT_EQ(usage.log.Entries().front(), "SendWatch:CAM-A:1:1");
    EXPECT_EQ(usage.log.Count("SendWatch:CAM-A:1:1") + usage.log.Count("SendWatch:CAM-A:1:0"), 1);
}

TEST_F(ShowMgrTest, MassOperationsReachEveryView) {
    OpenGroup();
    // Both mass calls reach every cell of the grid.
    mgr->UpdateLastFrameImages();
    mgr->ToggleInfoOverlay();
    for (const QString& id : {kA, kB, kC}) {
        EXPECT_TRUE(factory.registry.CellOf(id)->log.Has("SaveLastFrame"));
        EXPECT_TRUE(factory.registry.CellOf(id)->log.Has("ToggleInfo"));
    }
    STRU_APP_CONFIG config;
    config.enabled = true;
    config.normal_rate = 40;
    // The config's normal_rate is passed on to the backend as the relay policy.
    mgr->SetRelayQualityPolicy(config);
    EXPECT_TRUE(backend.log.Has("RelayPolicy:40"));
    EXPECT_TRUE(mgr->CanCloseCameraShow());

    SetDevices({Device(kA)});
    mgr->OpenCameraShowOne(kA, false);
    // In single view the page's confirmLeave decides CanCloseCameraShow, while the grid above
    // allowed closing.
    Page()->confirmLeave = false;
    EXPECT_FALSE(mgr->CanCloseCameraShow());
}

TEST_F(ShowMgrTest, MouseMovesOnlyOverTheVideoWindows) {
    OpenGroup();
    QWidget other;
    other.setObjectName(QStringLiteral("SomethingElse"));
    QWidget main;
    main.setObjectName(QStringLiteral("VQClientClass"));
    // Each widget is made the active window in turn before the move, and only the one named
    // "VQClientClass" counts as a video window.
    for (QWidget* w : {&other, &main}) {
        w->show();
        QApplication::setActiveWindow(w);
        mgr->DealMouseMove(10, 10);
    }
    // Some platforms refuse to activate a window, which would make the count meaningless, so the
    // test is skipped there.
    if (QApplication::activeWindow() != &main) { GTEST_SKIP() << "no active window on this platform"; }
    // The move over "SomethingElse" placed nothing, so the count is exactly 1.
    EXPECT_EQ(videoMain.log.Count("PlaceTopHelp"), 1);
}

TEST_F(ShowMgrTest, ProviderAnswersTheProcessManager) {
    CCameraShowMgr::InstallProvider();
    EXPECT_EQ(GetCameraShowMgr(), static_cast<ICameraShowMgr*>(CCameraShowMgr::GetInstance()));
    // The provider is process-wide, so it is reset here to keep later tests from seeing this
    // manager.
    SetCameraShowMgrProvider(nullptr);
}

}  // namespace

#include "camera/sound/AudioPlayDSoundThread.h"

namespace {

TEST_F(ShowMgrTest, HeardCameraPlaysThroughTheSpeakerThread) {
    // With no test backend installed, listening goes through the real sound threads.
    SetCameraShowBackend(nullptr);  // the sound threads themselves
    SetDevices({Device(kA)});
    mgr->OpenCameraShowOne(kA, false);
    Item(kA).pParam->m_strPBaseID = "PB-A";
    mgr->StartListenDevice(kA, false);
    EXPECT_TRUE(CAudioPlayDSoundThread::GetInstance()->isRunning());
    // After the close, the speaker thread must no longer run and no camera is heard.
    mgr->CloseAllCameraShow(false);  // closing stops the sound and the (idle) microphone
    EXPECT_FALSE(CAudioPlayDSoundThread::GetInstance()->isRunning());
    EXPECT_TRUE(mgr->GetListenDeviceID().isEmpty());
}

}  // namespace
