// The advertisement picture's frames are decoded on a thread of its own: a GIF of huge frames
// with no delay between them is decoded and prepared there, never on the GUI thread, frame delays
// have their floor, and a picture whose first frame does not decode is dropped when that shows (a popup
// showing it then goes).
#include "app/common/PictureGuard.h"
#include "auxiliary/ads/ADPicture.h"
#include "auxiliary/ads/UIADVideoPauseDlg.h"
#include "services/stores/ADSDataMgr.h"
#include "tests/support/AnnouncedAd.h"
#include "tests/support/BandedGif.h"
#include "tests/support/PlainPicture.h"
#include "tests/support/WaitFor.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QImage>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// A PNG of 64 x 48 pixels cut short in its picture data: its header still reads.
QByteArray BrokenPng() {
    QByteArray png = omdtest::PlainPicture(QSize(64, 48), Qt::darkCyan);
    png.chop(20);
    return png;
}

class ADPictureTest : public ::testing::Test {
protected:
    static constexpr int kSlot = 1;  // the pause popup's: only stored, no main window told
    void SetUp() override { CADSShowMgr::GetInstance()->Clear(); }
    void TearDown() override { CADSShowMgr::GetInstance()->Clear(); }

    // An advertisement of the slot whose picture file holds picture, in both stores.
    static void Announce(const QByteArray& picture, qint64 id = 300) {
        ASSERT_TRUE(omdtest::AnnounceAd(kSlot, picture, id)) << "the picture file could not be written";
    }
};

// Ten frames with no delay, together more than an animation keeps decoded, so that every pass
// decodes them again: decoded on the GUI thread, frames like these (over half a second each at
// 4000 x 4000) held it for as long as the advertisement showed. Over a whole loop of the
// animation and more, every frame is decoded and prepared for painting on the decoding thread
// and none on the GUI thread, which only takes over frames ready to paint (the picture's size,
// RGB32). How long the GUI thread's event loop waits meanwhile, with frames of 4000 x 4000, is
// bench_ad_picture's figure. The frames are only as large as passing the bound needs: a dozen
// of them take the low-priority decoding thread a second on a quiet machine and half a minute on
// a core that four busy loops share (three minutes at 4000 x 4000), a tenth of the wait's limit,
// which only catches a hang.
TEST_F(ADPictureTest, HugeFramesWithoutDelayAreDecodedOffTheGuiThread) {
    const QSize size(1400, 1400);
    static_assert(10LL * 1400 * 1400 * 4 > kMaxPictureDecodedBytes, "the frames together pass the bound");
    Announce(omdtest::BandedGif(size, 10, 0));
    CADPicture picture(kSlot);
    std::vector<int> shown;
    int unprepared = 0;
    QObject::connect(&picture, &CADPicture::signal_frameChanged, [&] {
        shown.push_back(picture.CurrentFrame());
        const QImage image = picture.CurrentImage();
        if (image.size() != size || image.format() != QImage::Format_RGB32) ++unprepared;
    });
    ASSERT_TRUE(picture.Load());
    EXPECT_EQ(picture.Size(), size);
    // the last frame, then the first again, and at least a dozen frames shown
    const auto looped = [&] {
        const auto last = std::find(shown.begin(), shown.end(), 9);
        return shown.size() >= 12 && last != shown.end() && std::find(last, shown.end(), 0) != shown.end();
    };
    ASSERT_TRUE(omdtest::WaitFor(looped, 300000)) << shown.size() << " frames shown";
    const CADPicture::FrameWork work = picture.Work();
    std::printf("1400 x 1400 animation: %zu frames shown; decoded %d on the GUI thread, %d elsewhere; "
                "prepared %d on the GUI thread, %d elsewhere\n",
                shown.size(), work.decodedOnGuiThread, work.decodedElsewhere, work.preparedOnGuiThread,
                work.preparedElsewhere);
    EXPECT_EQ(work.decodedOnGuiThread, 0);
    EXPECT_EQ(work.preparedOnGuiThread, 0);
    // The animation is beyond the decoded-size bound: every frame shown was decoded for it.
    EXPECT_GE(work.decodedElsewhere, int(shown.size()));
    EXPECT_GE(work.preparedElsewhere, int(shown.size()));
    EXPECT_EQ(unprepared, 0);
    for (size_t i = 1; i < shown.size(); ++i) EXPECT_EQ(shown[i], (shown[i - 1] + 1) % 10) << i;
    EXPECT_TRUE(picture.IsAnimated());
    const QImage frame = picture.CurrentImage();
    // bands of 16 rows in the frame's own colours
    EXPECT_EQ(frame.pixel(10, 0), frame.pixel(1390, 15));
    EXPECT_NE(frame.pixel(10, 0), frame.pixel(10, 16));
    // Going while a frame is being decoded: the decode is cut short and the thread joined.
    QElapsedTimer going;
    going.start();
    picture.Clear();
    std::printf("cleared in %lld ms\n", going.elapsed());
    EXPECT_FALSE(picture.IsLoaded());
    EXPECT_EQ(picture.CurrentFrame(), -1);
}

// Frames meant to show for 0 or 10 ms show at least the floor's time (Qt's GIF reader already
// stretches those to 100 ms, as browsers do; Qt's coarse timers may end up to 5 % early); a delay
// above it is kept, and the frames come round in their order from the first.
TEST_F(ADPictureTest, FrameDelaysHaveAFloorAndFramesComeInOrder) {
    for (const int delayCs : {0, 1, 5}) {
        SCOPED_TRACE(delayCs);
        Announce(omdtest::BandedGif(QSize(64, 48), 3, delayCs));
        CADPicture picture(kSlot);
        std::vector<int> frames;
        std::vector<qint64> times;
        QElapsedTimer clock;
        clock.start();
        QObject::connect(&picture, &CADPicture::signal_frameChanged, [&] {
            frames.push_back(picture.CurrentFrame());
            times.push_back(clock.nsecsElapsed() / 1000000);
        });
        ASSERT_TRUE(picture.Load());
        ASSERT_TRUE(omdtest::WaitFor([&] { return frames.size() >= 10; }));
        const qint64 expected = std::max<qint64>(CADPicture::kMinFrameDelayMs, delayCs * 10);
        for (size_t i = 1; i < frames.size(); ++i) {
            EXPECT_EQ(frames[i], (frames[i - 1] + 1) % 3) << i;
            EXPECT_GE(times[i] - times[i - 1], expected * 95 / 100 - 1) << i;
        }
        EXPECT_EQ(frames.front(), 0);
        EXPECT_TRUE(picture.IsAnimated());
        EXPECT_EQ(picture.CurrentImage().size(), QSize(64, 48));
    }
}

// A picture whose header reads well but whose first frame does not decode: the load answers
// true, and the advertisement goes from both stores once the decode has failed.
TEST_F(ADPictureTest, APictureWhoseFirstFrameFailsIsDroppedThen) {
    Announce(BrokenPng());
    CADPicture picture(kSlot);
    int changes = 0;
    QObject::connect(&picture, &CADPicture::signal_frameChanged, [&] { ++changes; });
    ASSERT_TRUE(picture.Load());
    EXPECT_EQ(picture.Size(), QSize(64, 48));
    ASSERT_TRUE(omdtest::WaitFor([&] { return !picture.IsLoaded(); }));
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(picture.Size(), QSize(0, 0));
    EXPECT_FALSE(CADSShowMgr::GetInstance()->GetAd(kSlot, nullptr));
    EXPECT_EQ(CADSDataMgr::GetInstance()->Ads().count(kSlot), 0u);

    // A newer advertisement of the position, come while the older picture was decoded, stays.
    Announce(BrokenPng());
    ASSERT_TRUE(picture.Load());
    Announce(omdtest::BandedGif(QSize(64, 48), 3, 5), 301);
    ASSERT_TRUE(omdtest::WaitFor([&] { return !picture.IsLoaded(); }));
    STRU_ADS_SHOW_INFO newer;
    ASSERT_TRUE(CADSShowMgr::GetInstance()->GetAd(kSlot, &newer));
    EXPECT_EQ(newer.id, 301);
    EXPECT_EQ(CADSDataMgr::GetInstance()->Ads().count(kSlot), 1u);
}

// A popup whose picture is dropped after its load goes as after a failed load: the pause popup
// asks its owner to close it.
TEST_F(ADPictureTest, APausePopupWhosePictureIsDroppedAsksToBeClosed) {
    Announce(BrokenPng());
    CUIADVideoPauseDlg popup;
    int asks = 0;
    QObject::connect(&popup, &CUIADVideoPauseDlg::signal_closeMe, [&] { ++asks; });
    ASSERT_TRUE(popup.LoadAD());
    ASSERT_TRUE(omdtest::WaitFor([&] { return asks > 0; }));
    EXPECT_EQ(asks, 1);
    EXPECT_FALSE(popup.Picture().IsLoaded());
}

}  // namespace
