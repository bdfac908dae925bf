// Arbitrary bytes as camera messages on every channel of a test session: each message is a
// channel byte, an 8-byte TNP header and as many body bytes as the header asks (or as remain),
// copied into a buffer of exactly that size so that any read past its end is caught.

#include "pbase/P2PCommand.h"
#include "pbase/P2PEngineHandler.h"
#include "pbase/PBAudioFrame.h"
#include "pbase/PBCamera.h"
#include "pbase/p2p/TNPEngine.h"
#include "pbase/video/PBVideoFrame.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "tests/support/EngineSinkHandler.h"

using namespace pbase;

namespace {

engine_test::EngineSinkHandler g_handler;
TNPEngine* g_engine = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    g_engine = new TNPEngine(&g_handler);
    g_engine->startEngine();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    TNPCamera camera("FUZZ-TNP-000001-AAAAA");
    camera.password = (data[0] & 0x80) ? "Kp4Wz8Qm2Xr6Tn1" : "";
    camera.sessionPassword = camera.password;
    camera.streamFlags = static_cast<uint8_t>(data[0] & 0x1F);
    camera.lastVideoSeqNumber = static_cast<uint16_t>(data[0] * 257);
    // Commands waiting for their replies, so that replies, resend requests and unknown numbers
    // all find something to act on.
    for (uint16_t n : {0, 1, 2}) {
        auto* c = new P2PCommand(0x1311, 8);
        camera.pendingCommands[n] = c;
    }
    camera.commandNumber = 3;
    size_t at = 1;
    while (at < size) {
        const int channel = data[at++] % 7;  // 6: a channel that carries nothing
        if (size - at < 8) break;
        uint8_t header[8];
        std::memcpy(header, data + at, 8);
        at += 8;
        uint32_t dataSize = 0;
        const int h = g_engine->takeHeader(&camera, channel, header, dataSize);
        if (h != 0) continue;
        const size_t take = dataSize < size - at ? dataSize : size - at;
        std::vector<uint8_t> body(data + at, data + at + take);
        at += take;
        if (!body.empty()) g_engine->processChannelMessage(&camera, channel, body.data(), static_cast<int>(body.size()));
    }
    camera.clearReorderQueue();
    return 0;
}
