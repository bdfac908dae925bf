/*
 * PictureCollector serves as both the processor's and the engine's handler. Each decoded or
 * rendered frame is measured on the calling thread, then appended under a mutex and announced on a
 * condition variable, so a test can wait for a count per camera. FakeVideoClock puts time in the
 * test's hands. cachedStream encodes each distinct spec once and afterwards hands back the same
 * vector.
 */
#pragma once
// Handlers and a clock for driving the live video path in tests.

#include "pbase/VideoEngineHandler.h"
#include "pbase/video/PBVideoFrame.h"
#include "pbase/video/VideoProcessor.h"
#include "tests/video/VideoFixtures.h"

#include <pthread.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace video_test {

// What a handler saw of one decoded picture.
struct Picture {
    std::string cameraID;
    // Name of the thread that delivered the frame; it stays empty if pthread_getname_np writes
    // nothing, because the buffer is zeroed.
    std::string threadName;
    int width = 0, height = 0, dataSize = 0, encodedSize = 0;
    uint16_t seqNumber = 0;
    PlaneMeans means;
    int index = -1;  // picture number by its luma level
};

class PictureCollector : public pbase::VideoProcessorHandler, public pbase::VideoEngineHandler {
public:
    // frames bounds the indices pictureIndex tries; the default 64 is lumaLevel's period.
    explicit PictureCollector(int frames = 64) : m_frames(frames) {}
    void onVideoFrameDecoded(pbase::PBVideoFrame* frame) override { add(frame); }
    void onVideoFrameReadyForRender(pbase::PBVideoFrame* frame) override { add(frame); }

    // Returns a copy, so callers can read it without holding the lock.
    std::vector<Picture> pictures() {
        std::lock_guard<std::mutex> lk(m_mutex);
        return m_pictures;
    }
    std::vector<Picture> picturesOf(const std::string& cameraID) {
        std::vector<Picture> out;
        for (const Picture& p : pictures())
            if (p.cameraID == cameraID) out.push_back(p);
        return out;
    }
    bool waitForCount(const std::string& cameraID, size_t n, std::chrono::milliseconds timeout) {
        std::unique_lock<std::mutex> lk(m_mutex);
        // The count is taken under the lock and checked again on each notify; false means fewer
        // than n pictures of that camera arrived before the timeout.
        return m_cond.wait_for(lk, timeout, [&] {
            size_t c = 0;
            for (const Picture& p : m_pictures) c += p.cameraID == cameraID;
            return c >= n;
        });
    }
    void clear() {
        std::lock_guard<std::mutex> lk(m_mutex);
        m_pictures.clear();
    }

private:
    // Measuring happens before the lock, so only the append is serialized; notifying after the
    // unlock lets woken waiters take the mutex at once.
    void add(pbase::PBVideoFrame* frame) {
        Picture p;
        p.cameraID = frame->cameraID;
        char name[32] = {};
        pthread_getname_np(pthread_self(), name, sizeof name);
        p.threadName = name;
        p.width = frame->width;
        p.height = frame->height;
        p.dataSize = frame->dataSize;
        p.encodedSize = frame->encodedSize;
        p.seqNumber = frame->seqNumber;
        p.means = planeMeans(*frame);
        p.index = pictureIndex(*frame, m_frames);
        {
            std::lock_guard<std::mutex> lk(m_mutex);
            m_pictures.push_back(p);
        }
        m_cond.notify_all();
    }
    int m_frames;
    std::mutex m_mutex;
    std::condition_variable m_cond;
    std::vector<Picture> m_pictures;
};

// A tick count the test sets; each sleep is recorded and moves the tick on by its length.
class FakeVideoClock : public pbase::VideoClock {
public:
    uint32_t tickMs() override { return m_now.load(); }
    // Every requested length is recorded, negative ones too, but the tick only moves by
    // non-negative ones: sleeps of 5 and -3 from 1000 leave 1005.
    void sleep(int ms) override {
        {
            std::lock_guard<std::mutex> lk(m_mutex);
            m_sleeps.push_back(ms);
        }
        m_now += static_cast<uint32_t>(ms > 0 ? ms : 0);
        std::this_thread::sleep_for(std::chrono::microseconds(200));  // the fake clock's wait still yields the thread
    }
    void set(uint32_t now) { m_now = now; }
    std::vector<int> sleeps() {
        std::lock_guard<std::mutex> lk(m_mutex);
        return m_sleeps;
    }

private:
    // Starts at 1000; the uint32_t tick wraps on overflow.
    std::atomic<uint32_t> m_now{1000};
    std::mutex m_mutex;
    std::vector<int> m_sleeps;
};

// Streams are encoded once per test program.
inline const std::vector<EncodedFrame>& cachedStream(const StreamSpec& spec) {
    // Function statics shared by all callers. The lock is held while encoding, so a second caller
    // for the same spec waits instead of encoding again, and a throw from encodeStream leaves
    // nothing cached.
    static std::mutex mutex;
    static std::map<std::string, std::vector<EncodedFrame>> cache;
    const std::string key = std::to_string(spec.codec) + "/" + std::to_string(spec.width) + "x" +
                            std::to_string(spec.height) + "/" + std::to_string(spec.frames) + "/" +
                            std::to_string(spec.gop) + "/" + spec.pixelFormat + (spec.busy ? "/busy" : "") + "/" +
                            std::to_string(spec.bitRate);
    std::lock_guard<std::mutex> lk(mutex);
    auto it = cache.find(key);
    if (it == cache.end()) it = cache.emplace(key, encodeStream(spec)).first;
    // The reference stays valid because entries are never erased and map nodes do not move.
    return it->second;
}

}  // namespace video_test
