#pragma once
// The engine's debug log, its millisecond sleep and its tick count.
//
// Lines go to the program's log (module "PBase.log", as key information, so that the engine's
// own threshold is the one that counts) when the level reaches the threshold and the category
// mask shares a bit with the mask in force.
// Categories: 1 engine-wide, 2 PPPP engine, 4 IOTC engine, 8 camera and connection,
// 16 video, 32 audio.

#include <cstdint>

namespace pbase {

int logLevel();
int logMask();
void setLogLevelValue(int level);
void setLogMaskValue(int mask);

// True when a line of this level and category would be written.
bool pbaseLogEnabled(int level, int mask);

// Writes one line; the formatted message is cut at 511 characters.
void pbaseLog(int level, int mask, const char* format, ...) __attribute__((format(printf, 3, 4)));

// "ns::Class::function" out of a compiler's pretty function text (thread-local buffer).
const char* pbaseFunctionName(const char* prettyFunction);

// Sleeps for ms milliseconds.
void sleepMs(int ms);

// Milliseconds of the monotonic clock, as a 32-bit value that wraps.
uint32_t tickCountMs();

}  // namespace pbase

// Every engine line starts with the qualified function name and the source line.
#define PB_LOG(level, mask, fmt, ...)                                                              \
    do {                                                                                           \
        if (::pbase::pbaseLogEnabled((level), (mask)))                                             \
            ::pbase::pbaseLog((level), (mask), "%s [Line %d] " fmt,                                \
                              ::pbase::pbaseFunctionName(__PRETTY_FUNCTION__), __LINE__, ##__VA_ARGS__); \
    } while (0)
