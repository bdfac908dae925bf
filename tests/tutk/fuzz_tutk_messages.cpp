// Arbitrary bytes as what the AV library hands the TUTK engine: control messages (any type, any
// payload) and video and audio frames with frame information of any length. Each message is a
// kind byte, two bytes of type or information length, two bytes of payload length and the bytes,
// copied into buffers of exactly their size so that any read past their end is caught.

#include "pbase/P2PCommand.h"
#include "pbase/P2PEngineHandler.h"
#include "pbase/PBAudioFrame.h"
#include "pbase/PBCamera.h"
#include "pbase/p2p/TUTKEngine.h"
#include "pbase/video/PBVideoFrame.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "tests/support/EngineSinkHandler.h"

using namespace pbase;

namespace {

engine_test::EngineSinkHandler g_handler;
TUTKEngine* g_engine = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    g_engine = new TUTKEngine(&g_handler);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    TUTKCamera camera("fuzziotc00000001abcd");
    camera.password = (data[0] & 0x80) ? "Hy8Qa4Zl2Pe6Rf0" : "";
    camera.sessionPassword = camera.password;
    camera.audioEncrypted = (data[0] & 0x40) ? 1 : 0;
    camera.streamFlags = static_cast<uint8_t>(data[0] & 0x1F);
    size_t at = 1;
    while (size - at >= 5) {
        const int kind = data[at] % 3;
        const uint32_t word = static_cast<uint32_t>(data[at + 1] | data[at + 2] << 8);
        size_t length = static_cast<size_t>(data[at + 3] | data[at + 4] << 8);
        at += 5;
        if (kind == 0) {
            if (length > size - at) length = size - at;
            std::vector<uint8_t> payload(data + at, data + at + length);
            at += length;
            g_engine->processCommandData(&camera, word, payload.data(), static_cast<int>(payload.size()));
            continue;
        }
        size_t infoSize = word % 32;  // up to 31: more than a frame information holds
        if (infoSize > size - at) infoSize = size - at;
        std::vector<uint8_t> info(data + at, data + at + infoSize);
        at += infoSize;
        if (length > size - at) length = size - at;
        std::vector<uint8_t> frame(data + at, data + at + length);
        at += length;
        if (kind == 1)
            g_engine->processVideoData(&camera, frame.data(), static_cast<int>(frame.size()), info.data(),
                                       static_cast<int>(info.size()));
        else
            g_engine->processAudioData(&camera, frame.data(), static_cast<int>(frame.size()), info.data(),
                                       static_cast<int>(info.size()));
    }
    return 0;
}
