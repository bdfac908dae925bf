// Codecs of the voice engine: own G.726 (packing, continuity, interoperation with FFmpeg's
// decoder, why not FFmpeg's encoder), AAC encoding with ADTS framing, AAC decoding at the rate
// the stream really has.
#include "pbase/audio/AudioCodec.h"
#include "pbase/audio/G726.h"
#include "tests/sound/SoundTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

using namespace pbase;
using soundtest::frequency;

namespace {

// Calls av_log_set_level during static initialization, so FFmpeg prints only errors in every test
// of the program; the int only gives the call a place to run.
const int kQuietFfmpeg = (av_log_set_level(AV_LOG_ERROR), 0);

// Encodes pcm with one state in consecutive calls, each ending at the next split and the last at
// pcm.size(), so splits must rise and stay within the samples. With {1, 7} the calls cover 0-1,
// 1-7 and 7 to the end. Bits still pending after the last call are not written.
std::vector<uint8_t> encodeAll(int rate, const std::vector<int16_t>& pcm, std::vector<int> splits) {
    G726State s;
    EXPECT_NE(g726StateInit(&s, rate), nullptr);
    std::vector<uint8_t> out(pcm.size() + 8);
    int written = 0;
    int at = 0;
    splits.push_back(int(pcm.size()));
    for (int end : splits) {
        written += g726Encode(&s, out.data() + written, pcm.data() + at, end - at);
        at = end;
    }
    out.resize(size_t(written));
    return out;
}

}  // namespace

// Each rate packs rate / 8000 bits a code, from 2 to 5. g726Encode returns only whole bytes, and
// bitCount keeps the rest: at 16000, 7 samples make 14 bits, which is 1 byte with 6 pending; at
// 40000, 3 samples make 15 bits, which is 1 byte with 7 pending.
TEST(G726, PackingWidthsAndLeftoverBits) {
    struct Case {
        int rate, samples, bytes, pendingBits;
    } cases[] = {
        {16000, 160, 40, 0}, {16000, 1, 0, 2}, {16000, 3, 0, 6}, {16000, 5, 1, 2}, {16000, 7, 1, 6},
        {24000, 8, 3, 0},    {24000, 1, 0, 3}, {32000, 3, 1, 4}, {40000, 8, 5, 0},  {40000, 3, 1, 7},
    };
    const auto pcm = soundtest::tone(440, 8000, 160);
    for (const Case& c : cases) {
        G726State s;
        ASSERT_NE(g726StateInit(&s, c.rate), nullptr);
        uint8_t out[200];
        EXPECT_EQ(g726Encode(&s, out, pcm.data(), c.samples), c.bytes) << c.rate << "/" << c.samples;
        EXPECT_EQ(s.bitCount, c.pendingBits) << c.rate << "/" << c.samples;
    }
}

TEST(G726, FirstCodeInTheHighBitsAndLeftoverBitsLeadTheNextByte) {
    G726State s;
    ASSERT_NE(g726StateInit(&s, 16000), nullptr);
    const auto pcm = soundtest::tone(440, 8000, 4);
    int codes[4];
    // The codes are worked out on a copy, so s still starts from its initial state when g726Encode
    // runs.
    G726State probe = s;
    for (int i = 0; i < 4; ++i) codes[i] = probe.encode(pcm[size_t(i)], &probe);
    uint8_t out[4] = {};
    // Three 2-bit codes make 6 bits and no whole byte; the fourth code completes the byte, with
    // the first code in its top two bits.
    EXPECT_EQ(g726Encode(&s, out, pcm.data(), 3), 0);
    EXPECT_EQ(g726Encode(&s, out, pcm.data() + 3, 1), 1);
    EXPECT_EQ(out[0], uint8_t(codes[0] << 6 | codes[1] << 4 | codes[2] << 2 | codes[3]));
}

TEST(G726, OneCallOrSplitCallsGiveTheSameBytes) {
    const auto pcm = soundtest::tone(700, 8000, 480, 12000);
    for (int rate : {16000, 24000, 32000, 40000}) {
        const auto whole = encodeAll(rate, pcm, {});
        // Splits at odd points leave bits pending between calls, and equal bytes show those bits
        // are carried over instead of padded. 480 samples give whole bytes at each rate: 120, 180,
        // 240 and 300.
        EXPECT_EQ(whole, encodeAll(rate, pcm, {1, 7, 160, 161, 333})) << rate;
        EXPECT_EQ(int(whole.size()), 480 * (rate / 8000) / 8) << rate;
    }
}

TEST(G726, UnsupportedRateLeavesTheStateAlone) {
    G726State s;
    // Fills the state with a non-zero pattern, so any write by a failing init would show in the
    // byte comparison.
    std::memset(&s, 0x5A, sizeof s);
    G726State before = s;
    EXPECT_EQ(g726StateInit(&s, 8000), nullptr);
    EXPECT_EQ(g726StateInit(&s, 0), nullptr);
    EXPECT_EQ(std::memcmp(&s, &before, sizeof s), 0);
}

TEST(G726, ToneSurvivesOwnDecoderAtEveryRate) {
    const auto pcm = soundtest::tone(440, 8000, 8000, 10000);
    for (int rate : {16000, 24000, 32000, 40000}) {
        const auto bytes = encodeAll(rate, pcm, {});
        G726State d;
        ASSERT_NE(g726StateInit(&d, rate), nullptr);
        std::vector<int16_t> out(pcm.size() + 8);
        const int n = g726Decode(&d, out.data(), bytes.data(), int(bytes.size()));
        EXPECT_EQ(n, 8000) << rate;
        out.resize(size_t(n));
        EXPECT_NEAR(frequency(out, 8000, 1, 800), 440, 4.4) << rate;
        // The level is taken past the first 800 samples; a sine of amplitude 10000 has an RMS of
        // about 7071.
        EXPECT_NEAR(soundtest::rms(out.data() + 800, out.size() - 800), 10000 / std::sqrt(2.0), 2500) << rate;
    }
}

TEST(G726, EncoderOutputDecodesWithFfmpegsDecoderAsOwnDecoderDoes) {
    // 20 ms blocks of 320 bytes, as the microphone delivers narrowband talk.
    const auto pcm = soundtest::tone(440, 8000, 8000, 8000);
    G726Encoder enc;
    std::vector<std::vector<uint8_t>> packets;
    for (size_t at = 0; at < pcm.size(); at += 160) {
        uint8_t out[64];
        int n = sizeof out;
        // n goes in as the room in out and comes back as the bytes written: 160 two-bit codes make
        // 40 bytes, and 8000 samples make 50 packets.
        enc.process(pcm.data() + at, 320, out, &n);
        ASSERT_EQ(n, 40);
        packets.emplace_back(out, out + n);
    }
    // Set to 2-bit codes to match the encoder, so one sample comes back per code and the output is
    // as long as the input.
    const auto ff = soundtest::ffmpegDecode("g726", packets, nullptr, nullptr, 2);
    ASSERT_EQ(ff.size(), pcm.size());
    EXPECT_NEAR(frequency(ff, 8000, 1, 800), 440, 4.4);

    EXPECT_NEAR(soundtest::rms(ff.data() + 800, ff.size() - 800), 8000 / std::sqrt(2.0), 2000);
}

TEST(G726, At32kbitBothDecodersTrackTheSameState) {
    // FFmpeg's decoder is an independent rendition of the same algorithm; at 32 kbit/s (where
    // both follow the standard's tables) the outputs stay within a few units of each other.
    const auto pcm = soundtest::tone(440, 8000, 8000, 8000);
    const auto bytes = encodeAll(32000, pcm, {});
    const auto ff = soundtest::ffmpegDecode("g726", {bytes}, nullptr, nullptr, 4);
    G726State d;
    g726StateInit(&d, 32000);
    std::vector<int16_t> own(pcm.size());
    ASSERT_EQ(g726Decode(&d, own.data(), bytes.data(), int(bytes.size())), int(pcm.size()));
    ASSERT_EQ(ff.size(), own.size());
    double diff = 0;
    for (size_t i = 0; i < own.size(); ++i) diff += std::abs(double(own[i]) - ff[i]);
    // The mean absolute difference must stay under 16 per sample, against a tone of amplitude
    // 8000.
    EXPECT_LT(diff / double(own.size()), 16.0);
}

// FFmpeg's own G.726 encoders, over the same 8 kHz talk as ours: "g726le" packs the codes the
// other way round (least significant first) and "g726" is another rendition of the algorithm
// whose codes part from the standard's after a few dozen bytes. Neither gives the bytes the
// cameras expect, so the engine keeps its own encoder.
TEST(G726, FfmpegsEncodersDoNotGiveTheSameBytes) {
    std::vector<int16_t> pcm = soundtest::tone(440, 8000, 8000, 12000);
    // Adds (i * 7919) % 2001 - 1000, which ranges from -1000 to 1000, to each sample; with an
    // amplitude of 12000 the sum stays within 13000 and fits int16.
    for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = int16_t(pcm[i] + ((i * 7919) % 2001) - 1000);
    const auto own = encodeAll(16000, pcm, {});
    for (const char* name : {"g726", "g726le"}) {
        const AVCodec* codec = avcodec_find_encoder_by_name(name);
        ASSERT_NE(codec, nullptr) << name;
        AVCodecContext* ctx = avcodec_alloc_context3(codec);
        ctx->sample_rate = 8000;
        // At 8000 Hz, 16000 bit/s means 2-bit codes, the same width as the encodeAll call at
        // 16000.
        ctx->bit_rate = 16000;
        ctx->sample_fmt = AV_SAMPLE_FMT_S16;
        av_channel_layout_default(&ctx->ch_layout, 1);
        ASSERT_EQ(avcodec_open2(ctx, codec, nullptr), 0) << name;
        AVFrame* frame = av_frame_alloc();
        AVPacket* packet = av_packet_alloc();
        std::vector<uint8_t> ff;
        for (size_t at = 0; at < pcm.size(); at += size_t(ctx->frame_size)) {
            frame->nb_samples = int(std::min(pcm.size() - at, size_t(ctx->frame_size)));
            frame->format = AV_SAMPLE_FMT_S16;
            frame->sample_rate = 8000;
            av_channel_layout_default(&frame->ch_layout, 1);
            ASSERT_EQ(av_frame_get_buffer(frame, 0), 0);
            std::memcpy(frame->data[0], pcm.data() + at, size_t(frame->nb_samples) * 2);
            ASSERT_EQ(avcodec_send_frame(ctx, frame), 0);
            // av_frame_unref empties the frame, which av_frame_get_buffer needs before it
            // allocates on the next pass; it also resets the fields, which is why they are set
            // again at the top of the loop.
            av_frame_unref(frame);
            while (avcodec_receive_packet(ctx, packet) == 0) {
                ff.insert(ff.end(), packet->data, packet->data + packet->size);
                av_packet_unref(packet);
            }
        }
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&ctx);
        ASSERT_EQ(ff.size(), own.size()) << name;  // same rate: four codes a byte
        // The index of the first differing byte, or own.size() if none differs. For "g726", more
        // than 8 equal leading bytes show the same packing and the same start before the codes
        // part.
        const auto firstDiff = std::mismatch(own.begin(), own.end(), ff.begin()).first - own.begin();
        EXPECT_LT(size_t(firstDiff), own.size()) << name;
        if (std::string(name) == "g726") {
            EXPECT_GT(firstDiff, 8) << "same packing, same start";
        }
    }
}

TEST(G726Encoder, NullBuffersAndOversizedBlocksGiveNothing) {
    G726Encoder enc;
    const auto pcm = soundtest::tone(440, 8000, 400);
    uint8_t out[256];
    int n = sizeof out;
    // Null input, null output and a 642-byte block each give n = 0, while 640 bytes, that is 320
    // samples, give 320 two-bit codes in 80 bytes.
    enc.process(nullptr, 320, out, &n);
    EXPECT_EQ(n, 0);
    n = sizeof out;
    enc.process(pcm.data(), 320, nullptr, &n);
    EXPECT_EQ(n, 0);
    n = sizeof out;
    enc.process(pcm.data(), 642, out, &n);
    EXPECT_EQ(n, 0);
    n = sizeof out;
    enc.process(pcm.data(), 640, out, &n);
    EXPECT_EQ(n, 80);
}

TEST(AACEncoder, NullInputGivesNothingAndDoesNotOpen) {
    AACEncoder enc;
    uint8_t out[2048];
    int n = sizeof out;
    enc.process(nullptr, 2048, out, &n);
    EXPECT_EQ(n, 0);
    // inputSamples stays 0 after null input; once real blocks have been taken, it reads 1024.
    EXPECT_EQ(enc.inputSamples, 0u);
}

TEST(AACEncoder, PrimesThenGivesOneAdtsFramePerBlockThatFfmpegDecodesToTheTone) {
    AACEncoder enc;
    const auto pcm = soundtest::tone(440, 16000, 1024 * 40, 8000);
    std::vector<std::vector<uint8_t>> frames;
    int empty = 0;
    for (int b = 0; b < 40; ++b) {
        uint8_t out[2048];
        int n = sizeof out;
        // Blocks are 1024 samples each; the first one or two give nothing while the encoder fills
        // its delay, and after that each block gives one frame.
        enc.process(pcm.data() + b * 1024, 2048, out, &n);
        if (n == 0) {
            EXPECT_TRUE(frames.empty()) << "only the first blocks may give nothing";
            ++empty;
            continue;
        }
        ASSERT_GE(n, 8);
        EXPECT_EQ(out[0], 0xFF);
        EXPECT_EQ(out[1], 0xF1);                         // MPEG-4, no CRC
        EXPECT_EQ(out[2] >> 6, 1);                       // AAC LC
        EXPECT_EQ((out[2] >> 2) & 0xF, 8);               // 16000 Hz
        EXPECT_EQ(((out[2] & 1) << 2) | (out[3] >> 6), 1);  // mono
        // The 13-bit frame length spans bytes 3 to 5 and must equal n, so each output is exactly
        // one ADTS frame, header included.
        EXPECT_EQ(((out[3] & 3) << 11) | (out[4] << 3) | (out[5] >> 5), n);
        EXPECT_EQ(((out[5] & 0x1F) << 6) | (out[6] >> 2), 0x7FF);  // buffer fullness: variable rate
        EXPECT_EQ(out[6] & 3, 0);                                  // one raw data block
        frames.emplace_back(out, out + n);
    }
    EXPECT_EQ(enc.inputSamples, 1024u);
    EXPECT_GE(empty, 1);
    EXPECT_LE(empty, 2);
    int rate = 0, channels = 0;
    // FFmpeg's decoder reports the stream's own 16000 Hz; the engine's decoder, tested below,
    // reports the doubled rate.
    const auto decoded = soundtest::ffmpegDecode("aac", frames, &rate, &channels);
    EXPECT_EQ(rate, 16000);
    EXPECT_EQ(channels, 1);
    EXPECT_NEAR(frequency(decoded, 16000, 1, 2048), 440, 4.4);
}

TEST(AACDecoder, DecodesAtTheRateAndChannelsTheDecoderReports) {
    // FAAD2 doubles streams of 24 kHz and below (implicit SBR); played at the camera's rate the
    // tone would come out an octave low.
    for (int rate : {8000, 11025, 16000, 22050, 24000, 32000, 48000}) {
        for (int channels : {1, 2}) {
            const auto frames = soundtest::aacFrames(440, rate, channels, 30);
            ASSERT_GT(frames.size(), 20u);
            AACDecoder dec;
            ASSERT_EQ(dec.open(), 0);
            std::vector<int16_t> pcm;
            for (const auto& f : frames) {
                uint8_t out[10000];
                int n = sizeof out;
                dec.process(f.data(), int(f.size()), out, &n);
                const auto* s = reinterpret_cast<const int16_t*>(out);
                // n comes back in bytes, so n / 2 16-bit samples are appended, interleaved when
                // stereo.
                pcm.insert(pcm.end(), s, s + n / 2);
            }
            ASSERT_GT(dec.outputSampleRate(), 0);
            // Stream rates up to 24000 come back doubled, so 16000 becomes 32000 and 22050 becomes
            // 44100; 32000 and 48000 stay as they are.
            EXPECT_EQ(dec.outputSampleRate(), rate <= 24000 ? rate * 2 : rate) << rate;
            const int ch = dec.outputChannels();
            ASSERT_GE(ch, 1);
            // Measured over pcm.size() / ch frames at the rate the decoder reports; taken at the
            // stream rate, the doubled output would read as 220 Hz.
            EXPECT_NEAR(frequency(pcm.data(), pcm.size() / size_t(ch), dec.outputSampleRate(), ch, 0, 4096), 440, 4.4)
                << rate << " Hz, " << channels << " channel(s)";
        }
    }
}

TEST(AACDecoder, DamagedStreamStartIsRetriedAtTheNextFrame) {
    const auto frames = soundtest::aacFrames(440, 16000, 1, 6);
    AACDecoder dec;
    dec.open();
    uint8_t junk[64];
    std::memset(junk, 0x11, sizeof junk);
    uint8_t out[10000];
    int n = sizeof out;
    // 64 bytes of 0x11 hold no ADTS sync word, so this call decodes nothing.
    dec.process(junk, sizeof junk, out, &n);
    EXPECT_EQ(n, 0);
    int total = 0;
    for (int i = 1; i < 4; ++i) {
        n = sizeof out;
        // Frames 1 to 3 follow and frame 0 is skipped, so decoding has to start on a later frame
        // after the failed one.
        dec.process(frames[size_t(i)].data(), int(frames[size_t(i)].size()), out, &n);
        total += n;
    }
    EXPECT_GT(total, 0);
    // 32000 is the stream's 16000 doubled, so the decoder set itself up from a real frame after
    // the junk.
    EXPECT_EQ(dec.outputSampleRate(), 32000);
}

TEST(AACDecoder, UndecodableOrTooLargeGivesNothing) {
    const auto frames = soundtest::aacFrames(440, 48000, 2, 4);
    AACDecoder dec;
    dec.open();
    uint8_t out[10000];
    int n = 100;  // too small for a frame of 1024 stereo samples
    dec.process(frames[0].data(), int(frames[0].size()), out, &n);
    EXPECT_EQ(n, 0);
    n = sizeof out;
    // Nine bytes keep the 7-byte ADTS header but only two bytes of payload.
    std::vector<uint8_t> cut(frames[1].begin(), frames[1].begin() + 9);
    dec.process(cut.data(), int(cut.size()), out, &n);
    EXPECT_EQ(n, 0);
}
