#pragma once
// What the engine facade reports, as text events that tests wait for and compare:
// "state:<id>:<state>", "error:<id>:<code>", "connect:<id>:<result>:<attempted>",
// "frame:<id>:<w>x<h>:<bytes>:<live|sd>"; and the replies of posted camera commands.

#include "pbase/PBase.h"
#include "pbase/video/PBVideoFrame.h"
#include "tests/support/WaitFor.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace engine_test {

class EngineEventLog : public pbase::PBaseHandler {
public:
    void onCameraState(const std::string& id, int state) override { add("state:" + id + ":" + std::to_string(state)); }
    void onPBError(const std::string& id, int code) override { add("error:" + id + ":" + std::to_string(code)); }
    void onConnectResult(const std::string& id, int result, bool attempted) override {
        add("connect:" + id + ":" + std::to_string(result) + ":" + (attempted ? "1" : "0"));
    }
    void onVideoFrameReadyForRender(pbase::PBVideoFrame* frame) override {
        add("frame:" + frame->cameraID + ":" + std::to_string(frame->width) + "x" + std::to_string(frame->height) +
            ":" + std::to_string(frame->dataSize) + (frame->isLive ? ":live" : ":sd"));
    }
    void onAudioFrameReady(const std::string&) override {}
    void onResolutionLimited(const std::string&) override {}

    // Waits until an event starting with prefix has arrived (the limit, stretched in the
    // sanitizer trees, only ends a wait for an event that never comes).
    bool waitFor(const std::string& prefix, int timeoutMs = 30000) {
        std::unique_lock<std::mutex> lock(m_);
        return cv_.wait_for(lock, std::chrono::milliseconds(omdtest::ScaledTimeout(timeoutMs)),
                            [&] { return count(prefix) > 0; });
    }
    std::vector<std::string> matching(const std::string& prefix) {
        std::lock_guard<std::mutex> lock(m_);
        std::vector<std::string> out;
        for (const auto& e : events_)
            if (e.rfind(prefix, 0) == 0) out.push_back(e);
        return out;
    }

protected:
    void add(const std::string& e) {
        {
            std::lock_guard<std::mutex> lock(m_);
            events_.push_back(e);
        }
        cv_.notify_all();
    }

private:
    size_t count(const std::string& prefix) const {
        size_t n = 0;
        for (const auto& e : events_) n += e.rfind(prefix, 0) == 0;
        return n;
    }
    std::mutex m_;
    std::condition_variable cv_;
    std::vector<std::string> events_;
};

// Result callbacks of posted commands are plain functions: one log for the whole test program.
struct Reply {
    std::string id;
    int result;
    std::vector<uint8_t> data;
};

inline std::mutex g_replyLock;
inline std::condition_variable g_replyCv;
inline std::vector<Reply> g_replies;

inline void onReply(const std::string& id, int result, const void* data, int size) {
    {
        std::lock_guard<std::mutex> lock(g_replyLock);
        Reply r{id, result, {}};
        if (data && size > 0) r.data.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
        g_replies.push_back(r);
    }
    g_replyCv.notify_all();
}

// Waits for the next reply after the ones already taken (the limit as in waitFor).
inline bool nextReply(Reply& out, int timeoutMs = 30000) {
    static size_t seen = 0;
    std::unique_lock<std::mutex> lock(g_replyLock);
    if (!g_replyCv.wait_for(lock, std::chrono::milliseconds(omdtest::ScaledTimeout(timeoutMs)),
                            [&] { return g_replies.size() > seen; }))
        return false;
    out = g_replies[seen++];
    return true;
}

inline int32_t le32(const std::vector<uint8_t>& d, size_t at) {
    int32_t v = 0;
    if (at + 4 <= d.size()) std::memcpy(&v, &d[at], 4);
    return v;
}

}  // namespace engine_test
