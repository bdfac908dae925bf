#pragma once
// A P2P engine handler for fuzzing: reads every byte of what the engine hands on (so a length
// that does not match its buffer is caught by the sanitizers) and frees the frames it owns.

#include "pbase/P2PCommand.h"
#include "pbase/P2PEngineHandler.h"
#include "pbase/PBAudioFrame.h"
#include "pbase/PBCamera.h"
#include "pbase/video/PBVideoFrame.h"

#include <cstdint>

namespace engine_test {

class EngineSinkHandler : public pbase::P2PEngineHandler {
public:
    void onCameraState(pbase::PBCamera*, int) override {}
    void onP2PError(pbase::PBCamera*, int) override {}
    void onCommandResult(pbase::PBCamera*, pbase::P2PCommand* reply, int) override {
        if (reply->data()) touch(reply->data(), reply->size());
    }
    void onConnectResult(pbase::PBCamera*, int, bool) override {}
    void onRecvVideoFrame(pbase::PBCamera*, pbase::PBVideoFrame* frame) override {
        if (frame->videoData) touch(frame->videoData, frame->dataSize);
        delete frame;
    }
    void onRecvAudioFrame(pbase::PBCamera*, pbase::PBAudioFrame* frame) override {
        if (frame->data) touch(frame->data, frame->dataSize);
        delete frame;
    }
    void onSessionTooMany(pbase::PBCamera*, int, bool) override {}
    int applyRelayQualityPolicy(pbase::PBCamera*, int stream) override { return stream; }

    uint32_t sum() const { return sink_; }

private:
    template <typename T>
    void touch(const T* data, int size) {
        const auto* bytes = reinterpret_cast<const uint8_t*>(data);
        uint32_t s = 0;
        for (int i = 0; i < size; ++i) s += bytes[i];
        sink_ = sink_ + s;
    }
    volatile uint32_t sink_ = 0;
};

}  // namespace engine_test
