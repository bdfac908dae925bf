// The alert player's handler under the media player's threads: pages deleted, clips replaced
// and players stopped while pictures, positions and reports are on their way. Every report
// after the page or its player is gone must be dropped without a race (run under
// ThreadSanitizer in the tsan tree).
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>

#include "alertmsg/ui/UIVideoShowAlertMsg.h"
#include "camera/render/UICameraShowWidgetDDraw.h"
#include "services/session/DeviceInfo.h"
#include "services/session/VQUserInfoMgr.h"
#include "tests/alertplayer/AlertPlayerTestSupport.h"
#include "tests/support/TestMain.h"
#include "tests/support/WaitFor.h"

using namespace alertplayertest;
using omdtest::WaitFor;

namespace {

STRU_ALERTMSG_INFO Alert(uint time) {
    STRU_ALERTMSG_INFO a;
    a.deviceId = "CAM-1";
    a.time = time;
    a.type = 1;
    a.videoUrl = QString("http://127.0.0.1/clip/%1").arg(time);
    a.videoImageUrls << "http://127.0.0.1/pic";
    return a;
}

class AlertPlayerThreads : public ::testing::Test {
protected:
    void SetUp() override {
        window.Add<ILogicAlertMsg>(&logic);
        STRU_VQ_USER_INFO user;
        user.userid = 77;
        CVQUserInfoMgr::GetInstance()->SetVQUserInfo(user);
        QDir().mkpath(QFileInfo(GetAlertMsgVideoPath(77)).path());
        camera.uid = "CAM-1";
        camera.name = "Yard";
    }
    CUIVideoShowAlertMsg* NewPage() {
        auto* page = new CUIVideoShowAlertMsg(&window);
        window.Add<IUIVQVideoShowAlertMsg>(page);
        page->ConnectAlertLogic();
        page->resize(640, 480);
        return page;
    }
    void DeletePage(CUIVideoShowAlertMsg* page) {
        window.interfaces.remove(IUIVQVideoShowAlertMsg::kInterfaceId);
        delete page;
    }

    omdtest::FakeMainWindow window;
    FakeAlertLogic logic;
    STRU_DEVICE_INFO camera;
};

TEST_F(AlertPlayerThreads, PageDeletedWhilePlaying) {
    window.show();
    for (int round = 0; round < 3; ++round) {
        CUIVideoShowAlertMsg* page = NewPage();
        page->show();
        page->ShowAlertMsg(camera, QPixmap(), Alert(1700001000 + round));
        logic.FinishDownload(0, MediaFile("alertclip.mp4"));
        auto* video = page->findChild<CUICameraShowWidgetDDraw*>("widget_video");
        ASSERT_NE(video, nullptr);
        // Pictures and positions are arriving on the player's threads when the page goes.
        ASSERT_TRUE(WaitFor([&] { return video->VideoFrameCount() >= 2; }));
        DeletePage(page);
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        EXPECT_EQ(logic.connected, 0);
    }
}

TEST_F(AlertPlayerThreads, ReportsOfReplacedPlayersAreDropped) {
    window.show();
    CUIVideoShowAlertMsg* page = NewPage();
    page->show();
    for (int round = 0; round < 4; ++round) {
        page->ShowAlertMsg(camera, QPixmap(), Alert(1700002000 + round));
        logic.FinishDownload(0, MediaFile(round % 2 ? "alertclip-short.mp4" : "alertclip.mp4"));
        // Let a few reports queue up, then replace the player before they are handled.
        WaitFor([&] { return page->LastPosition() >= 0 && page->HasPlayer(); });
        // a different number of reports queued in each round, left unhandled on purpose
        std::this_thread::sleep_for(std::chrono::milliseconds(150 + round * 40));
    }
    // The last clip plays on to its end undisturbed by what the earlier ones left queued.
    EXPECT_TRUE(WaitFor([&] { return page->IsEnded(); }, 15000));
    EXPECT_EQ(page->State(), 4);
    page->StopAlertMsgVideo();
    DeletePage(page);
}

}  // namespace
