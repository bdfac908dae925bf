// Camera audio as the voice engine receives it: frames of arbitrary bytes decoded as AAC by the
// listen path, and the same bytes through the G.726 decoder at each rate.
#include "pbase/PBAudioFrame.h"
#include "pbase/PBLog.h"
#include "pbase/audio/G726.h"
#include "pbase/audio/VoiceEngineImpl.h"
#include "pbase/video/PBVideoFrame.h"

#include <cstddef>
#include <cstdint>
#include <vector>

using namespace pbase;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    static const int kLogOff = (setLogLevelValue(9), 0);
    (void)kLogOff;
    const uint8_t mode = data[0];
    ++data;
    --size;

    // Frames: 2-byte big-endian length, then the bytes (the rest when the length runs over).
    std::vector<std::vector<uint8_t>> frames;
    while (size > 0 && frames.size() < 64) {
        size_t n = size >= 2 ? (size_t(data[0]) << 8 | data[1]) : size;
        const size_t head = size >= 2 ? 2 : 0;
        n = std::min(n, size - head);
        frames.emplace_back(data + head, data + head + n);
        data += head + n;
        size -= head + n;
    }

    if (mode & 1) {
        VoiceEngineImpl engine;
        engine.startListen("cam");
        frameInfo info{};
        info.flags = mode;
        for (const auto& f : frames) engine.processAudioFrame(new PBAudioFrame("cam", f.data(), int(f.size()), &info));
        while (PBAudioFrame* f = engine.getAudioFrame("cam")) delete f;
    } else {
        static const int kRates[] = {16000, 24000, 32000, 40000};
        G726State state;
        g726StateInit(&state, kRates[(mode >> 1) & 3]);
        std::vector<int16_t> out;
        for (const auto& f : frames) {
            out.resize(f.size() * 4 + 4);
            g726Decode(&state, out.data(), f.data(), int(f.size()));
        }
    }
    return 0;
}
