// Fuzzes the simulator's parsing of what a client sends: TNP command bodies, payload byte order
// by command code, frame information and record times.
#include "tools/camsim/Protocol.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    camsim::TnpCommand cmd;
    if (camsim::parseTnpCommand(data, size, cmd)) {
        std::vector<uint8_t> p = cmd.payload;
        camsim::requestToHost(cmd.type, p);
        camsim::replyToNetwork(camsim::replyCodeFor(cmd.type), p);
        if (p.size() >= 8) camsim::getRecordTime(p.data(), false);
    }
    if (size >= 2) {
        std::vector<uint8_t> p(data + 2, data + size);
        uint16_t type = uint16_t(data[0] << 8 | data[1]);
        camsim::replyToNetwork(type, p);
        camsim::requestToHost(type, p);
    }
    if (size >= camsim::kFrameInfo) camsim::getFrameInfo(data, size % 2 == 0);
    return 0;
}
