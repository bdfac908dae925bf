// The newest-picture hand-off between a decoder thread and a view: the writer never waits for a
// reader, a reader always sees one whole picture, and the memory stays three pictures.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "camera/render/LatestPicture.h"
#include "camera/render/YuvToRgb.h"

namespace {

// Packed I420 of w x h whose every byte is `value`.
std::vector<uint8_t> Flat(int w, int h, uint8_t value) { return std::vector<uint8_t>(size_t(w) * h * 3 / 2, value); }

TEST(LatestPicture, ReaderTakesTheNewestAndKeepsItUntilANewerOne) {
    LatestPictureSlot slot;
    EXPECT_EQ(slot.Take(), nullptr);
    EXPECT_FALSE(slot.HasPicture());
    // Refused: sizes that cannot be held, data shorter than the planes.
    const auto f = Flat(8, 6, 1);
    EXPECT_FALSE(slot.Put(f.data(), int(f.size()) - 1, 8, 6));
    EXPECT_FALSE(slot.Put(f.data(), int(f.size()), 0, 6));
    EXPECT_FALSE(slot.Put(f.data(), int(f.size()), 0x10000, 6));
    EXPECT_FALSE(slot.Put(nullptr, int(f.size()), 8, 6));
    EXPECT_FALSE(slot.HasPicture());

    for (uint8_t v = 1; v <= 3; ++v) {
        const auto p = Flat(8, 6, v);
        ASSERT_TRUE(slot.Put(p.data(), int(p.size()), 8, 6));
    }
    EXPECT_EQ(slot.PutCount(), 3u);
    const I420Picture* taken = slot.Take();
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(taken->Y()[0], 3);  // the older two were never taken: lost, not queued
    EXPECT_EQ(taken->width, 8);
    EXPECT_EQ(taken->size, 72);
    EXPECT_EQ(slot.Take(), taken);  // nothing newer: the same picture
    const auto big = Flat(16, 10, 9);
    ASSERT_TRUE(slot.Put(big.data(), int(big.size()), 16, 10));
    EXPECT_EQ(slot.LatestWidth(), 16);
    EXPECT_EQ(slot.Current(), taken);
    taken = slot.Take();
    EXPECT_EQ(taken->width, 16);
    EXPECT_EQ(taken->V()[16 * 10 / 4 - 1], 9);
    slot.Clear();
    EXPECT_FALSE(slot.HasPicture());
    EXPECT_EQ(slot.Take(), nullptr);
}

// A picture put with its keeper is kept without a copy; the slot holds two keepers at most (the
// reader's picture and the newest, or the one the reader has just given back) and lets the others
// go as soon as a newer picture replaces them, the rest on Clear.
TEST(LatestPicture, SharedPicturesAreKeptWithoutACopyAndLetGo) {
    LatestPictureSlot slot;
    std::vector<std::shared_ptr<std::vector<uint8_t>>> pictures;
    for (uint8_t v = 1; v <= 6; ++v) pictures.push_back(std::make_shared<std::vector<uint8_t>>(Flat(8, 6, v)));
    auto put = [&](size_t i) {
        return slot.Put(pictures[i]->data(), int(pictures[i]->size()), 8, 6, pictures[i]);
    };
    // Refused as before, and then nothing is kept.
    EXPECT_FALSE(slot.Put(pictures[0]->data(), int(pictures[0]->size()) - 1, 8, 6, pictures[0]));
    EXPECT_EQ(pictures[0].use_count(), 1);

    ASSERT_TRUE(put(0));
    const I420Picture* taken = slot.Take();
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(taken->Y(), pictures[0]->data());  // the maker's bytes themselves
    EXPECT_EQ(taken->V()[8 * 6 / 4 - 1], 1);
    for (size_t i = 1; i < 6; ++i) ASSERT_TRUE(put(i));
    EXPECT_EQ(slot.Current(), taken);  // the reader's picture stays while it reads
    EXPECT_EQ(pictures[0].use_count(), 2);
    auto held = [&] {
        long n = 0;
        for (auto& p : pictures) n += p.use_count() - 1;
        return n;
    };
    EXPECT_EQ(held(), 2);  // the reader's and the newest; those in between went back at once
    EXPECT_EQ(pictures[4].use_count(), 1);
    taken = slot.Take();
    EXPECT_EQ(taken->Y(), pictures[5]->data());
    EXPECT_EQ(held(), 2);
    // A copied picture after shared ones: its buffer lets go of the keeper it held.
    const auto copy = Flat(8, 6, 7);
    ASSERT_TRUE(slot.Put(copy.data(), int(copy.size()), 8, 6));
    taken = slot.Take();
    EXPECT_NE(taken->Y(), copy.data());
    EXPECT_EQ(taken->U()[0], 7);
    EXPECT_EQ(held(), 1);
    slot.Clear();
    EXPECT_EQ(held(), 0);
}

// A picture whose planes lie in a decoder's buffer (longer rows, coded rows below each plane):
// kept shared with its layout, or copied packed; either way the planes read the same. A buffer
// shorter than its planes is refused.
TEST(LatestPicture, LaidOutPicturesAreReadThroughTheirLayout) {
    const int w = 8, h = 6;
    std::vector<uint8_t> packed(size_t(w) * h * 3 / 2);
    for (size_t i = 0; i < packed.size(); ++i) packed[i] = uint8_t(i);
    I420Layout layout;
    layout.stride[0] = 16;
    layout.stride[1] = layout.stride[2] = 8;
    layout.offset[1] = 16 * 8;                    // two coded rows below the luma plane
    layout.offset[2] = layout.offset[1] + 8 * 4;  // one below each chroma plane
    auto bytes = std::make_shared<std::vector<uint8_t>>(size_t(layout.offset[2] + 8 * 4), uint8_t(0xee));
    const I420Layout from = I420Layout::Packed(w, h);
    for (int p = 0; p < 3; ++p)
        for (int y = 0; y < (p ? h / 2 : h); ++y)
            std::memcpy(bytes->data() + layout.offset[p] + y * layout.stride[p],
                        packed.data() + from.offset[p] + y * (p ? w / 2 : w), size_t(p ? w / 2 : w));
    const int extent = int(layout.Extent(w, h));
    EXPECT_EQ(extent, layout.offset[2] + 8 * 2 + 4);

    LatestPictureSlot slot;
    EXPECT_FALSE(slot.Put(bytes->data(), extent - 1, w, h, layout, bytes));
    EXPECT_EQ(bytes.use_count(), 1);
    auto readBack = [&](const I420Picture& pic) {
        std::vector<uint8_t> out;
        const uint8_t* planes[3] = {pic.Y(), pic.U(), pic.V()};
        const int strides[3] = {pic.YStride(), pic.UStride(), pic.VStride()};
        for (int p = 0; p < 3; ++p)
            for (int y = 0; y < (p ? h / 2 : h); ++y)
                out.insert(out.end(), planes[p] + y * strides[p], planes[p] + y * strides[p] + (p ? w / 2 : w));
        return out;
    };
    ASSERT_TRUE(slot.Put(bytes->data(), extent, w, h, layout, bytes));
    const I420Picture* taken = slot.Take();
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(taken->Y(), bytes->data());
    EXPECT_EQ(taken->U(), bytes->data() + layout.offset[1]);
    EXPECT_FALSE(taken->IsPacked());
    EXPECT_EQ(readBack(*taken), packed);
    EXPECT_EQ(bytes.use_count(), 2);

    ASSERT_TRUE(slot.Put(bytes->data(), extent, w, h, layout));
    taken = slot.Take();
    EXPECT_NE(taken->Y(), bytes->data());
    EXPECT_TRUE(taken->IsPacked());
    EXPECT_EQ(std::vector<uint8_t>(taken->Y(), taken->Y() + packed.size()), packed);
    EXPECT_EQ(readBack(*taken), packed);
}

// With a shown size the writer also scales each picture to it, copied or shared, packed or laid
// out otherwise: the same planes ScaleI420 makes of the picture. At the picture's own size, at
// sizes it does not take, and after the size is taken back, pictures come without.
TEST(LatestPicture, PicturesComeScaledToTheShownSize) {
    const int W = 64, H = 36;
    std::vector<uint8_t> f(size_t(W) * H * 3 / 2);
    for (size_t i = 0; i < f.size(); ++i) f[i] = uint8_t(i * 7 + i / 97);
    auto scaled = [&](int w, int h) {
        std::vector<uint8_t> out(ScaledI420Bytes(w, h));
        EXPECT_TRUE(ScaleI420(f.data(), W, f.data() + W * H, W / 2, f.data() + W * H * 5 / 4, W / 2, W, H, out.data(),
                              w, h));
        return out;
    };
    // The same picture with rows 80 bytes apart, as a decoder lays them out.
    I420Layout spread;
    spread.stride[0] = 80;
    spread.stride[1] = spread.stride[2] = 40;
    spread.offset[1] = 80 * H;
    spread.offset[2] = 80 * H + 40 * (H / 2);
    auto laidOut = std::make_shared<std::vector<uint8_t>>(size_t(spread.Extent(W, H)), 0xee);
    for (int r = 0; r < H; ++r) std::memcpy(laidOut->data() + r * 80, f.data() + r * W, W);
    for (int p = 1; p < 3; ++p)
        for (int r = 0; r < H / 2; ++r)
            std::memcpy(laidOut->data() + spread.offset[p] + r * 40, f.data() + W * H * (p == 1 ? 4 : 5) / 4 + r * W / 2,
                        W / 2);

    LatestPictureSlot slot;
    for (auto size : {std::pair<int, int>{24, 14}, {2, 2}, {30, 16}, {128, 72}}) {
        const int w = size.first, h = size.second;
        SCOPED_TRACE(w);
        slot.SetShownSize(w, h);
        const std::vector<uint8_t> want = scaled(w, h);
        ASSERT_TRUE(slot.Put(f.data(), int(f.size()), W, H));  // copied
        const I420Picture* p = slot.Take();
        ASSERT_EQ(p->shownWidth, w);
        ASSERT_EQ(p->shownHeight, h);
        EXPECT_EQ(std::vector<uint8_t>(p->shown.begin(), p->shown.begin() + long(want.size())), want);
        ASSERT_TRUE(slot.Put(laidOut->data(), int(laidOut->size()), W, H, spread, laidOut));  // shared
        p = slot.Take();
        ASSERT_EQ(p->shownWidth, w);
        EXPECT_EQ(std::vector<uint8_t>(p->shown.begin(), p->shown.begin() + long(want.size())), want);
    }
    // A view that does not take the pictures (not drawing) gets none scaled after the first it
    // left; once it takes one again, the next comes scaled.
    slot.SetShownSize(24, 14);
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(slot.Put(f.data(), int(f.size()), W, H));
    EXPECT_EQ(slot.Take()->shownWidth, 0);
    ASSERT_TRUE(slot.Put(f.data(), int(f.size()), W, H));
    EXPECT_EQ(slot.Take()->shownWidth, 24);
    for (auto size : {std::pair<int, int>{W, H}, {25, 14}, {24, 13}, {0, 0}, {1, 2}, {-2, 4}}) {
        slot.SetShownSize(size.first, size.second);
        ASSERT_TRUE(slot.Put(f.data(), int(f.size()), W, H));
        const I420Picture* p = slot.Take();
        EXPECT_EQ(p->shownWidth, 0) << size.first << "x" << size.second;
        EXPECT_EQ(p->shownHeight, 0) << size.first << "x" << size.second;
    }
}

// A writer at full speed against readers, one of which holds the reader lock for long stretches:
// the writer goes on, and every picture a reader sees is whole (all bytes of one picture), copied
// or shared.
TEST(LatestPicture, WriterNeverWaitsForReadersAndReadersSeeWholePictures) {
    LatestPictureSlot slot;
    std::mutex readerLock;  // the view's own lock
    std::atomic<bool> stop{false};
    std::atomic<int> torn{0}, seen{0};
    // Every third picture is shared with the writer (kept, not copied, and let go on whichever
    // thread replaces it); a shared picture is never written again.
    std::thread writer([&] {
        std::vector<uint8_t> p;
        for (int i = 1; !stop; ++i) {
            const int w = (i & 1) ? 64 : 32, h = (i & 1) ? 36 : 18;
            if (i % 3 == 0) {
                auto shared = std::make_shared<std::vector<uint8_t>>(size_t(w) * h * 3 / 2, uint8_t(i));
                slot.Put(shared->data(), int(shared->size()), w, h, shared);
                continue;
            }
            p.assign(size_t(w) * h * 3 / 2, uint8_t(i));
            slot.Put(p.data(), int(p.size()), w, h);
        }
    });
    auto read = [&](int holdUs) {
        while (!stop) {
            std::lock_guard<std::mutex> g(readerLock);
            if (const I420Picture* p = slot.Take()) {
                const uint8_t v = p->Y()[0];
                for (int i = 0; i < p->size; ++i)
                    if (p->Y()[i] != v) {
                        ++torn;
                        break;
                    }
                ++seen;
            }
            if (holdUs) std::this_thread::sleep_for(std::chrono::microseconds(holdUs));  // a reader that holds the picture a while
        }
    };
    std::thread painter(read, 0), lender(read, 20000);
    const uint64_t before = slot.PutCount();
    // The lender holds the reader lock for 20 ms at a time; the writer must not notice.
    while (slot.PutCount() < before + 2000 || seen.load() < 20) std::this_thread::yield();
    stop = true;
    writer.join();
    painter.join();
    lender.join();
    EXPECT_EQ(torn.load(), 0);
    EXPECT_GT(seen.load(), 0);
}

}  // namespace
