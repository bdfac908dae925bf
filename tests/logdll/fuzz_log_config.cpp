// The log library's config.ini reader over any bytes: it never crashes, gives a threshold of
// -1..4, and a value it returns is never longer than asked.
#include "logdll/VQLogConfig.h"

#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::istringstream in(text);
    const VQLogConfig config = ParseVQLogConfig(in);
    if (config.threshold < -1 || config.threshold > 4) std::abort();
    std::istringstream again(text);
    if (ReadVQLogIniValue(again, "Config", "LogLevel", 7).size() > 7) std::abort();
    return 0;
}
