// SD-card playback of the single-camera view logic: entering with and without a card, list or
// recording today, the day texts, seeks, the end of the recordings, the way back to live, the
// play speed, the stored resolution and the refresh of the recording list.
#include "services/stores/PerCameraStores.h"
#include "tests/showmgr/ShowMgrFixture.h"

using namespace showmgr_test;

namespace {

const QString kCam = QStringLiteral("CAM-SD");

class ShowLogicSDCardTest : public ShowMgrFixture {
protected:
    void OpenPlaying(const QString& model = QString()) {
        backend.linkInfo[kCam] = {QStringLiteral("P2P"), 0};
        SetDevices({Device(kCam, [&](STRU_DEVICE_INFO& d) { d.model = model; })});
        mgr->OpenCameraShowOne(kCam, false);
        ASSERT_NE(Page(), nullptr);
        Callback(kCam)->OnConnectProgress(kCam, 90);
        ASSERT_TRUE(Deliver(kCam));
        ASSERT_EQ(Logic(kCam)->GetState(), CameraShowPlaying);
    }
    // Three recordings today, the first at 01:00.
    void RecordingsToday() {
        const QDate today = QDate::currentDate();
        Page()->sdRecords = {{QDateTime(today, QTime(1, 0)), 600},
                             {QDateTime(today, QTime(2, 0)), 1200},
                             {QDateTime(today, QTime(3, 0)), 60}};
        Callback(kCam)->OnSDCardStateChanged(2);
    }
    // The first frame of a new stream session ends the switch and is not shown; the next are.
    void NewSession(bool live, uint8_t session, const QDateTime& time) {
        Deliver(kCam, 64, 48, live, session, static_cast<uint32_t>(time.toSecsSinceEpoch()));
    }
    static std::string Seconds(const QDateTime& t) { return std::to_string(t.toSecsSinceEpoch()); }
};

TEST_F(ShowLogicSDCardTest, EnteringWithoutCardListOrRecordingTodayStopsWithItsReason) {
    struct Case {
        const char* name;
        int sdState;  // -2: no report
        bool list;    // a recording list, but none of it today
        int reason;
        const char* tip;
    };
    const Case cases[] = {
        {"state unknown", -2, false, 0, "Tip:0:No MicroSD Card"},
        {"no card", 0, false, 0, "Tip:0:No MicroSD Card"},
        {"card, list not there yet", 1, false, 1, "Tip:0:MicroSD Card"},
        {"nothing today", 2, true, 2, "Tip:0:MicroSD Card"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpenPlaying();
        FakePage* page = Page();
        if (c.list) page->sdRecords = {{QDateTime(QDate::currentDate().addDays(-2), QTime(5, 0)), 60}};
        if (c.sdState >= 0) Callback(kCam)->OnSDCardStateChanged(c.sdState);
        if (c.sdState < 0 || c.sdState == 0) g_bListenWanted = false;
        Item(kCam).pParam->m_bListening = true;
        page->log.Clear();
        backend.log.Clear();

        Logic(kCam)->SetPlayMode(1);
        EXPECT_EQ(Logic(kCam)->GetPlayMode(), 1);
        EXPECT_TRUE(page->log.Has("PlayMode:1"));
        EXPECT_EQ(page->LastState(), CameraShowSDCardCannotPlay);
        EXPECT_EQ(page->records.back().sdPage, c.reason);
        EXPECT_TRUE(backend.log.Has("PauseVideo:CAM-SD"));
        EXPECT_TRUE(backend.log.Has("StopListen:CAM-SD"));
        EXPECT_FALSE(backend.log.HasPrefix("showVideoRecord:"));
        EXPECT_TRUE(page->log.Has(c.reason <= 1 ? "Buttons:572:0" : "Buttons:562:0"));
        EXPECT_TRUE(page->log.Has(c.tip));
        EXPECT_TRUE(page->log.Has("TimeLabel:0"));
        const QDate today = QDate::currentDate();
        const QString expected = c.reason == 0 ? QStringLiteral("No card detected")
                                               : QStringLiteral("%1/%2 No video in the MicroSD card")
                                                     .arg(today.month())
                                                     .arg(today.day());
        EXPECT_EQ(page->sdDateText, expected);
        EXPECT_FALSE(Running(One(kCam)->NoVideoTimer()));
        EXPECT_FALSE(Running(One(kCam)->DurationTimer()));
        // Frames of any kind are not shown while the notice stands.
        const int shown = page->framesShown;
        Deliver(kCam, 64, 48, false, 0, 1700000100);
        EXPECT_EQ(page->framesShown.load(), shown);
        mgr->CloseAllCameraShow(false);
    }
}

TEST_F(ShowLogicSDCardTest, EnteringPlaysTodaysFirstRecordingAndSeeksFromTheTimeline) {
    OpenPlaying(QStringLiteral("12"));  // a model with playback speeds
    FakePage* page = Page();
    RecordingsToday();
    const QDate today = QDate::currentDate();
    const QDateTime first(today, QTime(1, 0));
    page->log.Clear();
    backend.log.Clear();

    Logic(kCam)->SetPlayMode(1);
    EXPECT_TRUE(backend.log.Has("SendCameraSetting:CAM-SD:1"));  // speed back to 1 on such models
    EXPECT_TRUE(usage.log.Has("EndOnline:CAM-SD"));
    EXPECT_TRUE(usage.log.Has("BeginSDOnline:CAM-SD"));
    EXPECT_TRUE(backend.log.Has("showVideoRecord:CAM-SD:" + Seconds(first)));
    EXPECT_TRUE(page->log.Has("Buttons:12:1"));
    EXPECT_TRUE(page->log.Has("Cursor:" + first.toString(Qt::ISODate).toStdString()));
    EXPECT_TRUE(page->log.Has("Tip:2:MicroSD Card"));
    EXPECT_TRUE(page->log.Has("Buttons:64:0"));
    EXPECT_EQ(page->sdDateText,
              QStringLiteral("%1/%2 saved 0 hrs 31 mins of video").arg(today.month()).arg(today.day()));
    EXPECT_EQ(page->LastState(), CameraShowPlaying);  // the stream is replaced under the picture

    // Frames of the old live stream are not shown; the playback's session shows its frames and
    // moves the cursor.
    const int shown = page->framesShown;
    Deliver(kCam, 64, 48, true, 0, 1700000001);
    EXPECT_EQ(page->framesShown.load(), shown);
    const QDateTime played = first.addSecs(5);
    NewSession(false, 1, first);
    Deliver(kCam, 64, 48, false, 1, static_cast<uint32_t>(played.toSecsSinceEpoch()));
    EXPECT_EQ(page->framesShown.load(), shown + 1);
    EXPECT_TRUE(page->log.Has("Cursor:" + played.toString(Qt::ISODate).toStdString()));
    EXPECT_TRUE(page->log.Has("Buttons:64:1"));  // back to live again once the new stream runs

    // A time chosen on the timeline plays from there.
    const QDateTime later(today, QTime(2, 10));
    Logic(kCam)->PlaySDCardRecord(later);
    EXPECT_TRUE(backend.log.Has("showVideoRecord:CAM-SD:" + Seconds(later)));

    // A live frame in playback: the recordings ended.
    NewSession(false, 2, later);
    Deliver(kCam, 64, 48, true, 2, 1700000300);
    EXPECT_EQ(page->LastState(), CameraShowSDCardCannotPlay);
    EXPECT_EQ(page->records.back().sdPage, 3);
    EXPECT_TRUE(page->log.Has("Buttons:562:0"));

    // Another time from state 9 connects again.
    Logic(kCam)->PlaySDCardRecord(first);
    EXPECT_EQ(page->LastState(), CameraShowConnecting);
}

TEST_F(ShowLogicSDCardTest, DayTextCapsAtADayAndFollowsThePlaybackOverMidnight) {
    OpenPlaying();
    FakePage* page = Page();
    const QDate today = QDate::currentDate();
    const QDate yesterday = today.addDays(-1);
    page->sdRecords = {{QDateTime(yesterday, QTime(23, 59, 0)), 300}, {QDateTime(today, QTime(0, 0)), 90000}};
    Callback(kCam)->OnSDCardStateChanged(2);
    page->sdDaySeconds = 90000;  // more than a day: shown as 24 hours
    Logic(kCam)->SetPlayMode(1);
    EXPECT_EQ(page->sdDateText,
              QStringLiteral("%1/%2 saved 24 hrs 0 mins of video").arg(today.month()).arg(today.day()));
    NewSession(false, 1, QDateTime(yesterday, QTime(23, 59, 0)));

    page->sdDaySeconds = 61 * 60;
    Deliver(kCam, 64, 48, false, 1, static_cast<uint32_t>(QDateTime(yesterday, QTime(23, 59, 30)).toSecsSinceEpoch()));
    EXPECT_EQ(page->sdDateText,
              QStringLiteral("%1/%2 saved 1 hrs 1 mins of video").arg(yesterday.month()).arg(yesterday.day()));
    Deliver(kCam, 64, 48, false, 1, static_cast<uint32_t>(QDateTime(today, QTime(0, 0, 2)).toSecsSinceEpoch()));
    EXPECT_EQ(page->sdDateText,
              QStringLiteral("%1/%2 saved 1 hrs 1 mins of video").arg(today.month()).arg(today.day()));
}

TEST_F(ShowLogicSDCardTest, BackToLiveRestartsLiveVideoAndSound) {
    OpenPlaying();
    FakePage* page = Page();
    RecordingsToday();
    Logic(kCam)->SetListen(true);
    Logic(kCam)->SetPlayMode(1);
    NewSession(false, 1, QDateTime(QDate::currentDate(), QTime(1, 0)));
    page->log.Clear();
    backend.log.Clear();
    usage.log.Clear();
    Item(kCam).pParam->m_bListening = false;

    Logic(kCam)->SetPlayMode(0);
    EXPECT_EQ(Logic(kCam)->GetPlayMode(), 0);
    EXPECT_TRUE(page->log.Has("PlayMode:0"));
    EXPECT_TRUE(usage.log.Has("EndSDOnline:CAM-SD"));
    EXPECT_TRUE(usage.log.Has("BeginOnline:CAM-SD"));
    EXPECT_TRUE(page->log.Has("Tip:1:Online"));
    EXPECT_TRUE(backend.log.Has("StartVideo:CAM-SD:2"));
    EXPECT_TRUE(backend.log.Has("StartListen:CAM-SD"));  // the user wanted sound
    EXPECT_TRUE(page->log.Has("Buttons:1:0"));
    EXPECT_TRUE(page->log.Has("TimeLabel:0"));
    // The card is asked for again: the SD-card button comes back with its report.
    Callback(kCam)->OnSDCardStateChanged(2);
    EXPECT_TRUE(page->log.Has("Buttons:1:1"));
    // Live frames play again once the new stream runs.
    NewSession(true, 2, QDateTime::currentDateTime());
    const int shown = page->framesShown;
    Deliver(kCam, 64, 48, true, 2, 1700000500);
    EXPECT_EQ(page->framesShown.load(), shown + 1);
    EXPECT_EQ(page->LastState(), CameraShowPlaying);

    // From a notice (state 9) the way back starts connecting.
    Logic(kCam)->SetPlayMode(1);
    Logic(kCam)->ShowSDCardStateInPlayback(2);
    ASSERT_EQ(page->LastState(), CameraShowSDCardCannotPlay);
    g_bListenWanted = false;
    Logic(kCam)->SetPlayMode(0);
    EXPECT_EQ(page->LastState(), CameraShowConnecting);
    EXPECT_TRUE(page->log.Has("SetListenState:0"));
    // Outside playback the page's reasons change nothing.
    const size_t states = page->states.size();
    Logic(kCam)->ShowSDCardStateInPlayback(3);
    EXPECT_EQ(page->states.size(), states);
}

TEST_F(ShowLogicSDCardTest, SpeedResolutionAndListRefresh) {
    OpenPlaying();
    FakePage* page = Page();
    backend.log.Clear();

    Logic(kCam)->SetPlaySpeed(4);
    EXPECT_EQ(Logic(kCam)->GetPlaySpeed(), 4);
    EXPECT_TRUE(backend.log.Has("SendCameraSetting:CAM-SD:4"));

    Logic(kCam)->SetVideoResolution(3);
    EXPECT_EQ(Logic(kCam)->GetRequestedResolution(), 3);
    EXPECT_TRUE(page->log.Has("Resolution:3"));
    EXPECT_TRUE(backend.log.Has("SetVideoResolution:CAM-SD:3"));
    int stored = 0;
    EXPECT_TRUE(CVideoResolutionMgr::GetInstance()->GetResolution(kCam, &stored));
    EXPECT_EQ(stored, 3);

    // A card with recordings: the list is asked for again every two minutes; no card stops that
    // and empties the timeline.
    Callback(kCam)->OnSDCardStateChanged(2);
    ASSERT_TRUE(Running(One(kCam)->SDRecordTimer()));
    ASSERT_TRUE(Fire(One(kCam)->SDRecordTimer()));
    EXPECT_TRUE(backend.log.Has("UpdateRecordInfo:CAM-SD"));
    Callback(kCam)->OnSDCardStateChanged(0);
    EXPECT_FALSE(Running(One(kCam)->SDRecordTimer()));
    EXPECT_TRUE(page->log.Has("ClearSDRecords"));

    // A card taken out during playback stops it with reason 0.
    RecordingsToday();
    Logic(kCam)->SetPlayMode(1);
    ASSERT_EQ(page->LastState(), CameraShowPlaying);
    Callback(kCam)->OnSDCardStateChanged(0);
    EXPECT_EQ(page->LastState(), CameraShowSDCardCannotPlay);
    EXPECT_EQ(page->records.back().sdPage, 0);
}

}  // namespace
