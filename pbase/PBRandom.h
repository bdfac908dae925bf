#pragma once
// Sources of time and chance that the engine's policies read; tests give fixed ones.

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <memory>
#include <string>

namespace pbase {

class PBClock {
public:
    virtual ~PBClock() = default;
    // Seconds since 1970 (UTC).
    virtual time_t now() = 0;
    // Local time of day in seconds: hour * 3600 + minute * 60 + second.
    virtual uint32_t localSecondsOfDay() = 0;
};

class PBRandomSource {
public:
    virtual ~PBRandomSource() = default;
    // A uniformly drawn value in [0, bound); 0 when bound is 0.
    virtual uint32_t below(uint32_t bound) = 0;
    // The same, false when the source failed (value is then not set). Sources that cannot
    // fail take below().
    virtual bool draw(uint32_t bound, uint32_t& value) {
        value = below(bound);
        return true;
    }
};

// The system clock and local time zone.
std::shared_ptr<PBClock> systemClock();

// A generator seeded once from std::random_device (not for secrets).
std::shared_ptr<PBRandomSource> defaultRandomSource();

// The operating system's cryptographic generator (getrandom); for nonces and keys. Draw with
// draw(): its below() ends the process when the generator fails rather than return a constant.
std::shared_ptr<PBRandomSource> secureRandomSource();

// Fills the buffer from the operating system's cryptographic generator; false on failure.
bool secureRandomBytes(void* buffer, size_t size);

// count characters drawn uniformly from the given alphabet; empty when the source failed.
std::string randomTextFrom(PBRandomSource& source, const std::string& alphabet, size_t count);

}  // namespace pbase
