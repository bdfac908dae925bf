// Voice engine: which camera's audio is queued, pulling and copying, queue bounds, and the
// talk thread's encoding for both codecs.
#include "pbase/PBAudioFrame.h"
#include "pbase/PBLog.h"
#include "pbase/VoiceEngineHandler.h"
#include "pbase/audio/VoiceEngineImpl.h"
#include "pbase/media/PBMediaLocalRecordManager.h"
#include "pbase/video/PBVideoFrame.h"
#include "tests/sound/SoundTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

using namespace pbase;

namespace {

// The comma expression runs FFmpeg's av_log_set_level during static initialisation, before any
// test, so that only errors are logged; the int itself is never read.
const int kQuiet = (av_log_set_level(AV_LOG_ERROR), 0);

// Handler that keeps a copy of every encoded talk frame's bytes and its codec flag, under a mutex,
// because the engine calls it from its talk thread while the test reads the vectors from its own
// thread.
class TalkSink : public VoiceEngineHandler {
public:
    void onAudioFrameReady(const std::string&) override {}
    // The frame's bytes are copied into the vector, so the checks never touch the frame after this
    // call returns.
    void onTalkFrameEncoded(PBAudioFrame* frame, bool aac) override {
        std::lock_guard<std::mutex> lk(m);
        frames.emplace_back(frame->data, frame->data + frame->dataSize);
        codecs.push_back(aac);
    }
    size_t count() {
        std::lock_guard<std::mutex> lk(m);
        return frames.size();
    }
    // 3000 polls of 10 ms is about 30 s; the last count is checked again after the loop, so a
    // count reached on the final sleep still returns true.
    bool waitFor(size_t n) {
        // polls; at most 30 s, which only a hang takes
        for (int i = 0; i < 3000 && count() < n; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return count() >= n;
    }
    std::mutex m;
    std::vector<std::vector<uint8_t>> frames;
    std::vector<bool> codecs;
};

// Record manager stub whose only effect is to log the camera id and byte size of each audio frame
// passed to inputAudioFrame.
class Recorder : public PBMediaLocalRecordManager {
public:
    bool startLocalRecord(const std::string&, const char*, PBaseLocalRecodeHandler*) override { return true; }
    bool stopLocalRecord(const std::string&) override { return true; }
    void inputAudioFrame(const std::string& id, PBAudioFrame* frame) override {
        ids.push_back(id);
        sizes.push_back(frame->dataSize);
    }
    std::vector<std::string> ids;
    std::vector<int> sizes;
};

// Camera frames of a 16 kHz AAC tone, as the engines build them (flags: rate index 3, 16 bits).
struct CameraAudio {
    std::vector<std::vector<uint8_t>> aac = soundtest::aacFrames(440, 16000, 1, 80);
    // The index wraps modulo the number of encoded frames, so any i yields a frame; seq lands in
    // seqNumber, which lets the queue-bound test tell which frame is oldest.
    PBAudioFrame* frame(const std::string& id, size_t i, uint16_t seq = 0) const {
        frameInfo info{};
        info.codec_id = 0x88;
        info.flags = 3 << 2 | 2;
        info.seqNumber = seq;
        const auto& f = aac[i % aac.size()];
        return new PBAudioFrame(id, f.data(), int(f.size()), &info);
    }
};

// Function-local static, so the tone is encoded once, on first use, and shared by every test.
const CameraAudio& cameraAudio() {
    static CameraAudio audio;
    return audio;
}

// A frame of `bytes` copies of `fill` with no frame info, which the recording test uses as a frame
// that processAudioFrame answers with -1.
PBAudioFrame* pcmFrame(const std::string& id, int bytes, uint8_t fill) {
    std::vector<uint8_t> data(size_t(bytes), fill);
    return new PBAudioFrame(id, data.data(), bytes, nullptr);
}

}  // namespace

TEST(VoiceEngineListen, OnlyTheListenedCameraIsDecodedAndQueuedAtTheDecodersRate) {
    VoiceEngineImpl engine;
    const auto& audio = cameraAudio();
    EXPECT_EQ(engine.processAudioFrame(audio.frame("A", 0)), -1) << "nobody listened to";
    EXPECT_EQ(engine.processAudioFrame(nullptr), -1);
    engine.startListen("A");
    int queued = 0;
    for (size_t i = 0; i < 10; ++i) {
        if (engine.processAudioFrame(audio.frame("A", i)) == 0) ++queued;
        EXPECT_EQ(engine.processAudioFrame(audio.frame("B", i)), -1);
    }
    // Of the 10 frames for A, at least 9 must return 0; every frame for B returns -1.
    EXPECT_GE(queued, 9);  // the first frame may only prime the decoder
    EXPECT_EQ(engine.queuedDecodedFrames(), size_t(queued));

    std::vector<int16_t> pcm;
    int rate = 0, channels = 0;
    // The loop drains the queue until getAudioFrame returns null; the test deletes each frame it
    // pulls.
    while (PBAudioFrame* f = engine.getAudioFrame("A")) {
        EXPECT_EQ(f->cameraID, "A");
        EXPECT_EQ(f->bitsPerSample, 16);
        rate = f->sampleRate;
        channels = f->channels;
        // Each decoded frame holds 2048 samples per channel at 2 bytes each, for example 8192
        // bytes in stereo.
        EXPECT_EQ(f->dataSize, 2048 * channels * 2);
        auto* s = reinterpret_cast<const int16_t*>(f->data);
        pcm.insert(pcm.end(), s, s + f->dataSize / 2);
        delete f;
    }
    // 16 kHz AAC comes out of the decoder at 32 kHz; the frame says so, so it plays at pitch.
    EXPECT_EQ(rate, 32000);
    ASSERT_GE(channels, 1);
    EXPECT_NEAR(soundtest::frequency(pcm.data(), pcm.size() / size_t(channels), rate, channels, 0, 4096), 440, 4.4);
}

TEST(VoiceEngineListen, SwitchingAndStoppingCameras) {
    VoiceEngineImpl engine;
    const auto& audio = cameraAudio();
    engine.startListen("A");
    for (size_t i = 0; i < 4; ++i) engine.processAudioFrame(audio.frame("A", i));
    const size_t queued = engine.queuedDecodedFrames();
    ASSERT_GT(queued, 0u);

    engine.startListen("A");  // same camera: queue and decoder kept
    EXPECT_EQ(engine.queuedDecodedFrames(), queued);
    // A return of 0 for frame 4 shows the decoder's state survived the repeated startListen.
    EXPECT_EQ(engine.processAudioFrame(audio.frame("A", 4)), 0) << "decoder state kept";

    engine.stopListen("B");  // not listened: nothing changes
    // queued + 1 is the frame added at the previous step; stopListen for a camera not listened to
    // removed nothing.
    EXPECT_EQ(engine.queuedDecodedFrames(), queued + 1);

    engine.startListen("B");  // switch: A's audio gone
    EXPECT_EQ(engine.queuedDecodedFrames(), 0u);
    for (size_t i = 0; i < 4; ++i) engine.processAudioFrame(audio.frame("B", i));
    const size_t b = engine.queuedDecodedFrames();
    ASSERT_GT(b, 0u);
    // Asking for a camera that is not listened to returns null but still pops one of B's frames,
    // hence b - 1.
    EXPECT_EQ(engine.getAudioFrame("A"), nullptr);  // asking for the old camera discards one of B's
    EXPECT_EQ(engine.queuedDecodedFrames(), b - 1);

    engine.stopListen("B");
    EXPECT_EQ(engine.queuedDecodedFrames(), 0u);
    EXPECT_EQ(engine.processAudioFrame(audio.frame("B", 5)), -1);
}

TEST(VoiceEngineListen, RecordingGetsTheEncodedFrameEvenWhenItDoesNotDecode) {
    VoiceEngineImpl engine;
    Recorder recorder;
    engine.setRecordManager(&recorder);
    engine.startListen("A");
    // The id passed here is not the camera being listened to, yet A's frame is recorded, so
    // recording follows the listened camera.
    engine.setRecording("ignored", true);
    // A's frame does not decode (-1) but is still recorded; B's frame is neither decoded nor
    // recorded.
    EXPECT_EQ(engine.processAudioFrame(pcmFrame("A", 30, 0x11)), -1);
    EXPECT_EQ(engine.processAudioFrame(pcmFrame("B", 30, 0x11)), -1);
    ASSERT_EQ(recorder.sizes.size(), 1u);
    EXPECT_EQ(recorder.ids[0], "A");
    EXPECT_EQ(recorder.sizes[0], 30);
    engine.setRecording("A", false);
    engine.processAudioFrame(pcmFrame("A", 30, 0x11));
    EXPECT_EQ(recorder.sizes.size(), 1u);
}

TEST(VoiceEngineListen, DecodedQueueIsBoundedOldestDroppedAndCounted) {
    VoiceEngineImpl engine;
    const auto& audio = cameraAudio();
    engine.startListen("A");
    int queued = 0;
    // Whether or not frame 0 only primes the decoder, the last kMaxDecodedFrames frames are kept:
    // with 20 extra frames the oldest kept seq is 20 in both cases.
    for (size_t i = 0; i < VoiceEngineImpl::kMaxDecodedFrames + 20; ++i)
        if (engine.processAudioFrame(audio.frame("A", i, uint16_t(i))) == 0) ++queued;
    EXPECT_EQ(engine.queuedDecodedFrames(), VoiceEngineImpl::kMaxDecodedFrames);
    EXPECT_EQ(engine.droppedDecodedFrames(), uint64_t(queued) - VoiceEngineImpl::kMaxDecodedFrames);
    PBAudioFrame* oldest = engine.getAudioFrame("A");
    ASSERT_NE(oldest, nullptr);
    EXPECT_EQ(oldest->seqNumber, uint16_t(VoiceEngineImpl::kMaxDecodedFrames + 20 - VoiceEngineImpl::kMaxDecodedFrames));
    delete oldest;
}

TEST(VoiceEngineListen, CopyAudioDataSpansFramesAndStopsWhenTheCameraChanges) {
    VoiceEngineImpl engine;
    const auto& audio = cameraAudio();
    engine.startListen("A");
    for (size_t i = 0; i < 3; ++i) engine.processAudioFrame(audio.frame("A", i));
    PBAudioFrame* first = engine.getAudioFrame("A");
    ASSERT_NE(first, nullptr);
    const int frameBytes = first->dataSize;
    delete first;
    ASSERT_GE(engine.queuedDecodedFrames(), 1u);

    int zero = 0;
    uint8_t buf[20000];
    // A request of zero bytes copies nothing and returns 0.
    EXPECT_EQ(engine.copyAudioData("A", buf, &zero), 0);

    // 1.5 frames: the second frame stays queued with its read position in the middle.
    const size_t before = engine.queuedDecodedFrames();
    // For example, with frameBytes 8192 the request is 12288: the first frame is used up and the
    // second keeps readOffset 4096.
    int want = frameBytes + frameBytes / 2;
    // Only 3 frames were fed and one was pulled, so two may not be queued if the first frame only
    // primed the decoder.
    if (before >= 2) {
        EXPECT_EQ(engine.copyAudioData("A", buf, &want), frameBytes + frameBytes / 2);
        EXPECT_EQ(want, frameBytes + frameBytes / 2);
        EXPECT_EQ(engine.queuedDecodedFrames(), before - 1);
        PBAudioFrame* rest = engine.getAudioFrame("A");
        ASSERT_NE(rest, nullptr);
        EXPECT_EQ(rest->readOffset, frameBytes / 2);
        delete rest;
    }

    // Waiting for more than there is returns what arrived once the camera is switched.
    std::thread switcher([&] {
        // most likely while the copy below waits; a switch before it ends that copy the same way
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        engine.startListen("B");
    });
    // The request is capped at the buffer's 20000 bytes.
    int lots = 100000 > int(sizeof buf) ? int(sizeof buf) : 100000;
    const int got = engine.copyAudioData("A", buf, &lots);
    switcher.join();
    // copyAudioData writes the count it copied back into lots, and that count is also its return
    // value; it stays below the buffer size because less audio was queued.
    EXPECT_EQ(got, lots);
    EXPECT_LT(got, int(sizeof buf));
}

TEST(VoiceEngineTalk, G726BlocksAreEncodedToFortyBytesOnTheTalkThread) {
    TalkSink sink;
    VoiceEngineImpl engine(&sink);
    ASSERT_NE(engine.startTalk(false), 0);
    const auto pcm = soundtest::tone(440, 8000, 8000);
    // 8000 samples are sent in blocks of 160 samples (320 bytes), 50 blocks, and one encoded frame
    // is awaited per block.
    for (size_t at = 0; at < pcm.size(); at += 160) engine.sendTalkAudio(0, pcm.data() + at, 320);
    ASSERT_TRUE(sink.waitFor(50));
    engine.stopTalk();
    std::vector<std::vector<uint8_t>> frames;
    {
        std::lock_guard<std::mutex> lk(sink.m);
        frames = sink.frames;
        for (bool aac : sink.codecs) EXPECT_FALSE(aac);
    }
    // 40 bytes for 160 samples is 2 bits per sample.
    for (const auto& f : frames) EXPECT_EQ(f.size(), 40u);
    const auto decoded = soundtest::ffmpegDecode("g726", frames, nullptr, nullptr, 2);
    EXPECT_NEAR(soundtest::frequency(decoded, 8000, 1, 800), 440, 4.4);
}

TEST(VoiceEngineTalk, AacBlocksGiveAdtsFramesAndTalkCanBeRestarted) {
    TalkSink sink;
    VoiceEngineImpl engine(&sink);
    ASSERT_NE(engine.startTalk(true), 0);
    const auto pcm = soundtest::tone(440, 16000, 1024 * 30);
    // 30 blocks of 1024 samples (2048 bytes) are sent; the wait below needs only 28 encoded
    // frames.
    for (size_t at = 0; at < pcm.size(); at += 1024) engine.sendTalkAudio(0, pcm.data() + at, 2048);
    ASSERT_TRUE(sink.waitFor(28));
    // A second start while talking replaces the running talk; it does not add a second thread.
    ASSERT_NE(engine.startTalk(false), 0);
    engine.stopTalk();
    std::vector<std::vector<uint8_t>> frames;
    {
        std::lock_guard<std::mutex> lk(sink.m);
        frames = sink.frames;
        // Every captured frame is flagged AAC, so none came from the G.726 talk that replaced it,
        // which received no audio.
        for (bool aac : sink.codecs) EXPECT_TRUE(aac);
    }
    for (const auto& f : frames) {
        ASSERT_GE(f.size(), 7u);
        // An ADTS header begins with a 12-bit syncword of all ones: 0xFF followed by the high
        // nibble of the second byte.
        EXPECT_EQ(f[0], 0xFF);
        EXPECT_EQ(f[1] & 0xF0, 0xF0);
    }
    int rate = 0;
    const auto decoded = soundtest::ffmpegDecode("aac", frames, &rate);
    EXPECT_EQ(rate, 16000);
    EXPECT_NEAR(soundtest::frequency(decoded, 16000, 1, 2048), 440, 4.4);
}

TEST(VoiceEngineTalk, TalkQueueIsBoundedAndBlocksWaitForTheNextTalk) {
    TalkSink sink;
    VoiceEngineImpl engine(&sink);
    const auto pcm = soundtest::tone(440, 8000, 160);
    // Queued while no talk runs (after a stop): kept, up to the bound.
    for (size_t i = 0; i < VoiceEngineImpl::kMaxTalkBlocks + 7; ++i) engine.sendTalkAudio(0, pcm.data(), 320);
    EXPECT_EQ(engine.queuedTalkBlocks(), VoiceEngineImpl::kMaxTalkBlocks);
    EXPECT_EQ(engine.droppedTalkBlocks(), 7u);
    // A null buffer and a zero length are both ignored; the queue size is unchanged.
    engine.sendTalkAudio(0, nullptr, 320);
    engine.sendTalkAudio(0, pcm.data(), 0);
    EXPECT_EQ(engine.queuedTalkBlocks(), VoiceEngineImpl::kMaxTalkBlocks);
    ASSERT_NE(engine.startTalk(false), 0);
    // Starting the talk encodes all queued blocks, one frame each, and stopping it leaves the
    // queue empty.
    EXPECT_TRUE(sink.waitFor(VoiceEngineImpl::kMaxTalkBlocks));
    engine.stopTalk();
    EXPECT_EQ(engine.queuedTalkBlocks(), 0u);
}

TEST(VoiceEngineTalk, ProcessWideEngineKeepsItsFirstHandler) {
    TalkSink a, b;
    // The first call passes no handler; a, passed second, receives the encoded frame, and b,
    // passed third, never does.
    VoiceEngine* e1 = VoiceEngine::getInstance(nullptr);
    VoiceEngine* e2 = VoiceEngine::getInstance(&a);
    VoiceEngine* e3 = VoiceEngine::getInstance(&b);
    EXPECT_EQ(e1, e2);
    EXPECT_EQ(e2, e3);
    ASSERT_NE(e1->startTalk(false), 0);
    const auto pcm = soundtest::tone(440, 8000, 160);
    e1->sendTalkAudio(0, pcm.data(), 320);
    EXPECT_TRUE(a.waitFor(1));
    e1->stopTalk();
    EXPECT_EQ(b.count(), 0u);
}
