// Decoding camera frames to I420 with FFmpeg, on pictures encoded at test time.

#include "pbase/video/PBVideoFrame.h"
#include "pbase/video/VideoDecoder.h"
#include "tests/video/VideoTestSupport.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
}

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

using namespace pbase;
using namespace video_test;

namespace {

// The bytes of a packed picture of width x height.
int64_t packedBytes(int width, int height) {
    return static_cast<int64_t>(width) * height + 2 * static_cast<int64_t>(width / 2) * (height / 2);
}

StreamSpec spec(uint16_t codec, int w, int h, int frames, int gop, const char* format = "yuv420p") {
    StreamSpec s;
    s.codec = codec;
    s.width = w;
    s.height = h;
    s.frames = frames;
    s.gop = gop;
    s.pixelFormat = format;
    return s;
}

std::unique_ptr<PBVideoFrame> frameOf(const EncodedFrame& e, uint16_t seq, int w, int h, uint16_t codec) {
    return std::unique_ptr<PBVideoFrame>(makeFrame("cam", e, seq, 0, w, h, codec));
}

// The pictures of a stream as FFmpeg decodes them into buffers of its own, planes copied row by
// row into packed I420.
std::vector<std::vector<uint8_t>> referencePictures(uint16_t codec, const std::vector<EncodedFrame>& stream) {
    const AVCodec* decoder = avcodec_find_decoder(codec == kH265 ? AV_CODEC_ID_HEVC : AV_CODEC_ID_H264);
    AVCodecContext* ctx = avcodec_alloc_context3(decoder);
    ctx->flags |= AV_CODEC_FLAG_LOW_DELAY;
    ctx->thread_count = 1;
    std::vector<std::vector<uint8_t>> pictures;
    AVFrame* picture = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    if (avcodec_open2(ctx, decoder, nullptr) == 0) {
        for (const EncodedFrame& e : stream) {
            av_new_packet(packet, static_cast<int>(e.data.size()));
            std::memcpy(packet->data, e.data.data(), e.data.size());
            if (avcodec_send_packet(ctx, packet) == 0) {
                while (avcodec_receive_frame(ctx, picture) == 0) {
                    std::vector<uint8_t> packed;
                    for (int plane = 0; plane < 3; ++plane) {
                        const int w = plane ? picture->width / 2 : picture->width;
                        const int h = plane ? picture->height / 2 : picture->height;
                        for (int y = 0; y < h; ++y) {
                            const uint8_t* row = picture->data[plane] + static_cast<ptrdiff_t>(y) * picture->linesize[plane];
                            packed.insert(packed.end(), row, row + w);
                        }
                    }
                    pictures.push_back(std::move(packed));
                    av_frame_unref(picture);
                }
            }
            av_packet_unref(packet);
        }
    }
    av_packet_free(&packet);
    av_frame_free(&picture);
    avcodec_free_context(&ctx);
    return pictures;
}

// The frame's planes, read through its layout, as packed I420.
std::vector<uint8_t> packedPlanes(const PBVideoFrame& frame) {
    const I420Layout layout = frame.planeLayout();
    const int64_t extent = layout.Extent(frame.width, frame.height);
    if (!frame.videoData || extent == 0 || frame.dataSize < extent) return {};
    std::vector<uint8_t> packed(static_cast<size_t>(packedBytes(frame.width, frame.height)));
    layout.CopyToPacked(frame.videoData, frame.width, frame.height, packed.data());
    return packed;
}

// Pictures decoded straight into the decoder's buffers and those copied out of FFmpeg's own are
// the very bytes FFmpeg decodes, moving textured pictures over several key frames. Where the
// stream codes rows below the picture (1080 lines as 1088 in both codecs here, 360 as 368), every
// plane keeps its coded rows and the frame's layout says so. The frames share the decoder's
// buffers and keep their pictures unchanged while the decoder goes on, and after it is gone.
TEST(FFVideoDecoder, PicturesAreExactlyFFmpegsWhetherDecodedInPlaceOrCopied) {
    struct Case {
        uint16_t codec;
        int w, h, frames;
        bool inPlace;
        int codedRows;  // rows of the luma plane in the frame's bytes (0: copied, packed)
    } cases[] = {
        {kH264, 1280, 720, 10, true, 720},   {kH265, 1280, 720, 10, true, 720}, {kH264, 1920, 1080, 5, true, 1088},
        {kH265, 1920, 1080, 5, true, 1088}, {kH264, 640, 360, 10, true, 368},  {kH264, 320, 240, 10, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.codec) + " " + std::to_string(c.w) + "x" + std::to_string(c.h));
        StreamSpec s = spec(c.codec, c.w, c.h, c.frames, 4);
        s.busy = true;
        const auto& stream = cachedStream(s);
        const auto reference = referencePictures(c.codec, stream);
        ASSERT_EQ(reference.size(), stream.size());
        auto decoder = std::make_unique<FFVideoDecoder>();
        std::vector<std::unique_ptr<PBVideoFrame>> kept;
        for (size_t i = 0; i < stream.size(); ++i) {
            auto frame = frameOf(stream[i], static_cast<uint16_t>(i), c.w, c.h, c.codec);
            const int copied = decoder->copiedCount();
            ASSERT_EQ(decoder->processVideoFrame(frame.get()), 0) << i;
            EXPECT_EQ(decoder->copiedCount() - copied, c.inPlace ? 0 : 1) << i;
            EXPECT_TRUE(frame->sharesVideoData()) << i;
            const I420Layout layout = frame->planeLayout();
            ASSERT_EQ(frame->dataSize, layout.Extent(c.w, c.h)) << i;
            if (c.codedRows == 0 || c.codedRows == c.h) {
                EXPECT_TRUE(frame->hasPackedPlanes()) << i;
                EXPECT_EQ(frame->dataSize, static_cast<int>(reference[i].size())) << i;
            } else {
                // Rows as long as the picture is wide, each plane followed by its coded rows.
                EXPECT_EQ(layout.stride[0], c.w);
                EXPECT_EQ(layout.stride[1], c.w / 2);
                EXPECT_EQ(layout.stride[2], c.w / 2);
                EXPECT_EQ(layout.offset[0], 0);
                EXPECT_EQ(layout.offset[1], c.w * c.codedRows);
                EXPECT_EQ(layout.offset[2], c.w * c.codedRows + c.w / 2 * (c.codedRows / 2));
            }
            EXPECT_EQ(packedPlanes(*frame), reference[i]) << i;
            if (i % 2 == 0) kept.push_back(std::move(frame));  // the others go, as after a hand-off
        }
        decoder.reset();
        for (size_t k = 0; k < kept.size(); ++k) EXPECT_EQ(packedPlanes(*kept[k]), reference[2 * k]) << k;
        // Handed over as bytes of its own, a shared picture is a copy, laid out as before.
        if (!kept.empty()) {
            const int size = kept[0]->dataSize;
            const I420Layout layout = kept[0]->planeLayout();
            std::unique_ptr<uint8_t[]> own(kept[0]->releaseVideoData());
            EXPECT_FALSE(kept[0]->sharesVideoData());
            ASSERT_EQ(layout.Extent(c.w, c.h), size);
            std::vector<uint8_t> packed(reference[0].size());
            layout.CopyToPacked(own.get(), c.w, c.h, packed.data());
            EXPECT_EQ(packed, reference[0]);
        }
    }
}

// Pictures kept all at once, far more than one stretch of the decoder's picture memory holds, and
// kept across a change of size (buffers of the new size come from a stretch of their own): each
// keeps its bytes while the decoder goes on and after it is gone.
TEST(FFVideoDecoder, ManyPicturesKeptAtOnceKeepTheirBytes) {
    const auto& first = cachedStream(spec(kH264, 640, 360, 20, 8));
    const auto& second = cachedStream(spec(kH264, 1280, 720, 12, 6));
    const auto firstReference = referencePictures(kH264, first);
    const auto secondReference = referencePictures(kH264, second);
    ASSERT_EQ(firstReference.size(), first.size());
    ASSERT_EQ(secondReference.size(), second.size());
    auto decoder = std::make_unique<FFVideoDecoder>();
    std::vector<std::unique_ptr<PBVideoFrame>> kept;
    std::vector<const std::vector<uint8_t>*> want;
    uint16_t seq = 0;
    for (const auto* part : {&first, &second}) {
        const bool large = part == &second;
        const auto& reference = large ? secondReference : firstReference;
        for (size_t i = 0; i < part->size(); ++i) {
            auto frame = frameOf((*part)[i], seq++, large ? 1280 : 640, large ? 720 : 360, kH264);
            ASSERT_EQ(decoder->processVideoFrame(frame.get()), 0) << seq;
            ASSERT_TRUE(frame->sharesVideoData()) << seq;
            kept.push_back(std::move(frame));
            want.push_back(&reference[i]);
        }
        EXPECT_EQ(decoder->copiedCount(), 0);
        for (size_t k = 0; k < kept.size(); ++k) EXPECT_EQ(packedPlanes(*kept[k]), *want[k]) << k;
    }
    decoder.reset();
    for (size_t k = 0; k < kept.size(); ++k) EXPECT_EQ(packedPlanes(*kept[k]), *want[k]) << k;
}

struct CodecCase {
    uint16_t codecByte;
    uint16_t encodedAs;
    const char* decoder;
};

TEST(FFVideoDecoder, CodecByteChoosesTheDecoderAndPicturesArePackedI420) {
    const CodecCase cases[] = {{kH264, kH264, "h264"}, {kH265, kH265, "hevc"}, {5, kH264, "h264"}};
    for (const CodecCase& c : cases) {
        SCOPED_TRACE(c.codecByte);
        const auto& stream = cachedStream(spec(c.encodedAs, 320, 240, 12, 6));
        FFVideoDecoder decoder;
        for (size_t i = 0; i < stream.size(); ++i) {
            auto frame = frameOf(stream[i], static_cast<uint16_t>(i), 320, 240, c.codecByte);
            ASSERT_EQ(decoder.processVideoFrame(frame.get()), 0) << i;
            EXPECT_STREQ(decoder.decoderName(), c.decoder);
            EXPECT_EQ(frame->width, 320);
            EXPECT_EQ(frame->height, 240);
            EXPECT_EQ(frame->dataSize, 320 * 240 * 3 / 2);
            EXPECT_EQ(frame->encodedSize, static_cast<int>(stream[i].data.size()));
            EXPECT_EQ(pictureIndex(*frame, 64), static_cast<int>(i));
            const PlaneMeans m = planeMeans(*frame);
            EXPECT_NEAR(m.u, kChromaU, 2.0);
            EXPECT_NEAR(m.v, kChromaV, 2.0);
        }
        EXPECT_EQ(decoder.setupCount(), 1);
    }
}

// A 1920 x 1080 picture: its planes hold 1920 x 1080 x 3 / 2 bytes of picture, kept in the
// decoder's buffer with the 8 luma rows (4 chroma rows) coded below it.
TEST(FFVideoDecoder, FullHdPictureFillsWidthTimesHeightTimesOneAndAHalf) {
    const auto& stream = cachedStream(spec(kH264, 1920, 1080, 1, 1));
    FFVideoDecoder decoder;
    auto frame = frameOf(stream[0], 1, 1920, 1080, kH264);
    ASSERT_EQ(decoder.processVideoFrame(frame.get()), 0);
    EXPECT_EQ(frame->width, 1920);
    EXPECT_EQ(frame->height, 1080);
    EXPECT_EQ(packedPlanes(*frame).size(), 1920u * 1080u * 3u / 2u);
    EXPECT_EQ(frame->dataSize, 1920 * 1088 + 960 * 544 + 960 * 540);
    EXPECT_EQ(pictureIndex(*frame, 64), 0);
}

// Streams that are not 8-bit 4:2:0 still come out as packed I420 (monochrome would otherwise
// have no chroma planes to read).
TEST(FFVideoDecoder, OtherSamplingsAreConvertedToI420) {
    struct Case {
        uint16_t codec;
        const char* format;
        double u, v;
    } cases[] = {{kH265, "gray", 128, 128}, {kH264, "yuv444p", kChromaU, kChromaV},
                 {kH264, "yuv422p", kChromaU, kChromaV}, {kH265, "yuv420p10le", kChromaU, kChromaV}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        const auto& stream = cachedStream(spec(c.codec, 320, 240, 4, 4, c.format));
        FFVideoDecoder decoder;
        for (size_t i = 0; i < stream.size(); ++i) {
            auto frame = frameOf(stream[i], static_cast<uint16_t>(i), 320, 240, c.codec);
            ASSERT_EQ(decoder.processVideoFrame(frame.get()), 0);
            ASSERT_EQ(frame->dataSize, 320 * 240 * 3 / 2);
            EXPECT_EQ(pictureIndex(*frame, 64), static_cast<int>(i));
            const PlaneMeans m = planeMeans(*frame);
            EXPECT_NEAR(m.u, c.u, 2.0);
            EXPECT_NEAR(m.v, c.v, 2.0);
        }
    }
}

TEST(FFVideoDecoder, SizeOrCodecChangeSetsTheDecoderUpAgain) {
    const auto& small = cachedStream(spec(kH264, 320, 240, 4, 4));
    const auto& large = cachedStream(spec(kH264, 640, 360, 4, 4));
    const auto& hevc = cachedStream(spec(kH265, 640, 360, 4, 4));
    FFVideoDecoder decoder;
    uint16_t seq = 0;
    struct Step {
        const std::vector<EncodedFrame>* stream;
        int index, w, h;
        uint16_t codec;
        int setups;
        const char* name;
    } steps[] = {
        {&small, 0, 320, 240, kH264, 1, "h264"}, {&small, 1, 320, 240, kH264, 1, "h264"},
        {&large, 0, 640, 360, kH264, 2, "h264"}, {&large, 1, 640, 360, kH264, 2, "h264"},
        {&hevc, 0, 640, 360, kH265, 3, "hevc"},  {&hevc, 1, 640, 360, kH265, 3, "hevc"},
        {&small, 0, 320, 240, kH264, 4, "h264"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(seq);
        auto frame = frameOf((*s.stream)[s.index], ++seq, s.w, s.h, s.codec);
        ASSERT_EQ(decoder.processVideoFrame(frame.get()), 0);
        EXPECT_EQ(frame->width, s.w);
        EXPECT_EQ(frame->height, s.h);
        EXPECT_EQ(frame->dataSize, frame->planeLayout().Extent(s.w, s.h));
        EXPECT_EQ(packedPlanes(*frame).size(), static_cast<size_t>(s.w * s.h * 3 / 2));
        EXPECT_EQ(pictureIndex(*frame, 64), s.index);
        EXPECT_EQ(decoder.setupCount(), s.setups);
        EXPECT_STREQ(decoder.decoderName(), s.name);
        EXPECT_EQ(decoder.width(), s.w);
        EXPECT_EQ(decoder.codec(), s.codec);
    }
}

// Camera payloads are outside input: garbage, cut frames and absurd sizes give failures, and the
// next good key frame decodes again.
TEST(FFVideoDecoder, MalformedFramesFailWithoutHarm) {
    const auto& stream = cachedStream(spec(kH264, 320, 240, 4, 4));
    const auto& hevc = cachedStream(spec(kH265, 320, 240, 4, 4));
    FFVideoDecoder decoder;
    std::mt19937 rng(7);
    uint16_t seq = 0;
    auto good = [&](const std::vector<EncodedFrame>& s, uint16_t codec, int announcedW, int announcedH) {
        auto frame = frameOf(s[0], ++seq, announcedW, announcedH, codec);
        EXPECT_EQ(decoder.processVideoFrame(frame.get()), 0);
        EXPECT_EQ(frame->width, 320);  // the picture's own size, whatever the header announced
        EXPECT_EQ(frame->height, 240);
        EXPECT_EQ(pictureIndex(*frame, 64), 0);
    };
    good(stream, kH264, 320, 240);
    for (int round = 0; round < 40; ++round) {
        EncodedFrame junk;
        junk.key = true;
        junk.data.resize(rng() % 3000 + 1);
        for (auto& b : junk.data) b = static_cast<uint8_t>(rng());
        if (round % 4 == 0) {
            // A start code and a plausible NAL header in front of the noise.
            junk.data.insert(junk.data.begin(), {0, 0, 0, 1, static_cast<uint8_t>(round % 8 ? 0x67 : 0x40)});
        }
        const uint16_t codec = round % 2 ? kH265 : kH264;
        auto frame = frameOf(junk, ++seq, static_cast<int>(rng() % 65536), static_cast<int>(rng() % 65536), codec);
        const int rc = decoder.processVideoFrame(frame.get());
        if (rc == 0) {
            EXPECT_EQ(frame->dataSize, frame->planeLayout().Extent(frame->width, frame->height));
        }
    }
    // A key frame cut in half, and one with no payload at all.
    EncodedFrame cut = stream[0];
    cut.data.resize(cut.data.size() / 2);
    auto half = frameOf(cut, ++seq, 320, 240, kH264);
    decoder.processVideoFrame(half.get());
    auto empty = frameOf(EncodedFrame{}, ++seq, 320, 240, kH264);
    EXPECT_EQ(decoder.processVideoFrame(empty.get()), -1);
    good(stream, kH264, 65535, 65535);
    good(hevc, kH265, 0, 0);
}

}  // namespace
