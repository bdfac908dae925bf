// The advertisement picture's frames are decoded on a thread of its own: a GIF of huge frames
// with no delay between them plays while the GUI thread keeps answering, frame delays have their
// floor, and a picture whose first frame does not decode is dropped when that shows (a popup
// showing it then goes).
#include "app/paths/DataPaths.h"
#include "auxiliary/ads/ADPicture.h"
#include "auxiliary/ads/UIADVideoPauseDlg.h"
#include "services/stores/ADSDataMgr.h"
#include "tests/support/PictureBomb.h"
#include "tests/support/PlainPicture.h"
#include "tests/support/WaitFor.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QSet>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <vector>

#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define OMD_AD_PICTURE_TSAN 1
#endif
#endif

namespace {

// The LZW data of a GIF picture of four colours (the coder of the format's own description: codes
// grow a bit when the table passes a power of two, and the table starts again when full).
QByteArray GifLzw(const std::vector<uint8_t>& indices) {
    const int minCodeSize = 2, clearCode = 1 << minCodeSize;
    std::vector<std::array<uint16_t, 4>> next(4096, std::array<uint16_t, 4>{});
    QByteArray out;
    uint32_t bits = 0;
    int held = 0;
    int codeSize = minCodeSize + 1, maxCode = clearCode + 1;
    auto put = [&](int code, int size) {
        bits |= uint32_t(code) << held;
        held += size;
        for (; held >= 8; held -= 8, bits >>= 8) out += char(bits & 0xff);
    };
    put(clearCode, codeSize);
    int current = -1;
    for (const uint8_t value : indices) {
        if (current < 0) {
            current = value;
        } else if (next[size_t(current)][value]) {
            current = next[size_t(current)][value];
        } else {
            put(current, codeSize);
            next[size_t(current)][value] = uint16_t(++maxCode);
            if (maxCode >= (1 << codeSize)) ++codeSize;
            if (maxCode == 4095) {
                put(clearCode, codeSize);
                std::fill(next.begin(), next.end(), std::array<uint16_t, 4>{});
                codeSize = minCodeSize + 1;
                maxCode = clearCode + 1;
            }
            current = value;
        }
    }
    put(current, codeSize);
    put(clearCode, codeSize);
    put(clearCode + 1, minCodeSize + 1);
    if (held > 0) out += char(bits & 0xff);
    return out;
}

// A looping GIF of frames pictures of size, each of bands 16 rows high in four colours of its own,
// each shown for delayCs hundredths of a second.
QByteArray BandedGif(QSize size, int frames, int delayCs) {
    std::vector<uint8_t> indices(size_t(size.width()) * size_t(size.height()));
    for (int y = 0; y < size.height(); ++y)
        std::fill_n(indices.begin() + ptrdiff_t(y) * size.width(), size.width(), uint8_t((y / 16) % 4));
    const QByteArray lzw = GifLzw(indices);
    QByteArray gif("GIF89a");
    auto le16 = [&](int v) {
        gif += char(v & 0xff);
        gif += char((v >> 8) & 0xff);
    };
    le16(size.width());
    le16(size.height());
    gif += QByteArray(3, '\0');  // no colour table of the whole picture
    gif += QByteArray("\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00", 19);  // loop for ever
    for (int f = 0; f < frames; ++f) {
        gif += QByteArray("\x21\xF9\x04\x00", 4);
        le16(delayCs);
        gif += QByteArray(2, '\0');
        gif += char(0x2C);
        le16(0);
        le16(0);
        le16(size.width());
        le16(size.height());
        gif += char(0x81);  // a colour table of four of its own
        for (int c = 0; c < 4; ++c) {
            const QColor colour = QColor::fromHsv((f * 36 + c * 90) % 360, 200, 220);
            gif += char(colour.red());
            gif += char(colour.green());
            gif += char(colour.blue());
        }
        gif += char(2);
        for (int at = 0; at < lzw.size(); at += 255) {
            const int n = std::min(255, int(lzw.size()) - at);
            gif += char(n);
            gif += lzw.mid(at, n);
        }
        gif += char(0);
    }
    gif += char(0x3B);
    return gif;
}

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
        STRU_ADS_INFO info;
        info.id = id;
        info.position = kSlot;
        info.imgUrl = "https://example.com/ad.gif";
        info.adsUrl = "https://example.com/offer";
        info.startDate = "2000-01-01 00:00:00";
        info.expireDate = "2099-01-01 00:00:00";
        CADSDataMgr::GetInstance()->SetAd(kSlot, info);
        STRU_ADS_SHOW_INFO ad(info);
        QDir().mkpath(GetADSImageDirPath());
        ad.localImagePath = GetADSImageDirPath() + QString::number(id) + ".gif";  // a file of its own
        QFile file(ad.localImagePath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(picture), picture.size());
        file.close();
        CADSShowMgr::GetInstance()->SetAd(kSlot, ad);
    }
};

// Ten frames of 4000 x 4000 pixels with no delay: each took the GUI thread over half a second
// to decode, one after the other, for as long as the advertisement showed. The frames are
// decoded off the GUI thread; what is left on it (taking a frame over, the frame timer) keeps
// its event loop answering within a bound far above its own cost. The watch runs for five
// seconds and for at least four frames shown, however slowly a loaded machine decodes them.
TEST_F(ADPictureTest, HugeFramesWithoutDelayLeaveTheGuiThreadAnswering) {
#ifdef OMD_AD_PICTURE_TSAN
    GTEST_SKIP() << "gigabytes of shadow memory under ThreadSanitizer; the small animations run here";
#endif
    Announce(BandedGif(QSize(4000, 4000), 10, 0));
    CADPicture picture(kSlot);
    QSet<int> shown;
    int changes = 0;
    QObject::connect(&picture, &CADPicture::signal_frameChanged, [&] {
        shown << picture.CurrentFrame();
        ++changes;
    });
    omdtest::EventLoopWatch watch(50);
    watch.Start();
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(picture.Load());
    EXPECT_EQ(picture.Size(), QSize(4000, 4000));
    ASSERT_TRUE(omdtest::WaitFor([&] { return clock.elapsed() >= 5000 && changes >= 4; }, 180000));
    watch.Stop();
    std::printf("4000 x 4000 animation: %d frames shown in %lld ms, longest event-loop gap %lld ms over %d ticks\n",
                changes, clock.elapsed(), watch.LongestGapMs(), watch.Ticks());
    EXPECT_LT(watch.LongestGapMs(), 100);
    EXPECT_TRUE(picture.IsAnimated());
    EXPECT_GE(shown.size(), 2);
    const QImage frame = picture.CurrentImage();
    EXPECT_EQ(frame.size(), QSize(4000, 4000));
    EXPECT_EQ(frame.format(), QImage::Format_RGB32);  // opaque: painted by copying
    // bands of 16 rows in the frame's own colours
    EXPECT_EQ(frame.pixel(10, 0), frame.pixel(3990, 15));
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
        Announce(BandedGif(QSize(64, 48), 3, delayCs));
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
    Announce(BandedGif(QSize(64, 48), 3, 5), 301);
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
