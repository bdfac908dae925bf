/*
 * Provides the clock and the random sources behind the engine's abstract interfaces. Each factory
 * hands out one shared instance, created on its first call. The seeded generator serves ordinary
 * draws under a lock, while the secure one reads getrandom and rejects the values that would bias
 * a bounded draw.
 */
#include "pbase/PBRandom.h"

#include <sys/random.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <random>

namespace pbase {

namespace {

class SystemClock : public PBClock {
public:
    time_t now() override { return std::time(nullptr); }
    uint32_t localSecondsOfDay() override {
        time_t t = std::time(nullptr);
        struct tm local {};
        localtime_r(&t, &local);
        // Example: 13:05:09 local time gives 46800 + 300 + 9 = 47109.
        return static_cast<uint32_t>(local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec);
    }
};

class SeededRandom : public PBRandomSource {
public:
    SeededRandom() {
        std::random_device device;
        std::seed_seq seq{device(), device(), device(), device()};
        m_engine.seed(seq);
    }
    uint32_t below(uint32_t bound) override {
        if (bound == 0) return 0;
        // mt19937 is not safe for concurrent use, so the shared instance serializes its draws.
        std::lock_guard<std::mutex> lk(m_mutex);
        return std::uniform_int_distribution<uint32_t>(0, bound - 1)(m_engine);
    }

private:
    std::mutex m_mutex;
    std::mt19937 m_engine;
};

class SecureRandom : public PBRandomSource {
public:
    uint32_t below(uint32_t bound) override {
        uint32_t value = 0;
        if (draw(bound, value)) return value;
        std::fputs("the system's random generator failed\n", stderr);
        std::abort();
    }
    bool draw(uint32_t bound, uint32_t& value) override {
        if (bound == 0) {
            value = 0;
            return true;
        }
        // Rejection sampling keeps the draw uniform.
        const uint32_t limit = UINT32_MAX - (UINT32_MAX % bound);
        for (;;) {
            uint32_t v = 0;
            if (!secureRandomBytes(&v, sizeof v)) return false;
            if (v < limit) {
                value = v % bound;
                return true;
            }
        }
    }
};

}  // namespace

std::shared_ptr<PBClock> systemClock() {
    static std::shared_ptr<PBClock> clock = std::make_shared<SystemClock>();
    return clock;
}

std::shared_ptr<PBRandomSource> defaultRandomSource() {
    static std::shared_ptr<PBRandomSource> source = std::make_shared<SeededRandom>();
    return source;
}

std::shared_ptr<PBRandomSource> secureRandomSource() {
    static std::shared_ptr<PBRandomSource> source = std::make_shared<SecureRandom>();
    return source;
}

bool secureRandomBytes(void* buffer, size_t size) {
    auto* out = static_cast<unsigned char*>(buffer);
    while (size > 0) {
        // getrandom may return fewer bytes than asked, so the loop advances and asks for the rest.
        // An interruption by a signal retries, and any other error fails.
        ssize_t n = getrandom(out, size, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        out += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

std::string randomTextFrom(PBRandomSource& source, const std::string& alphabet, size_t count) {
    std::string text;
    if (alphabet.empty()) return text;
    text.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        uint32_t index = 0;
        // A failed draw throws away the characters drawn so far, so callers get either count
        // characters or an empty string.
        if (!source.draw(static_cast<uint32_t>(alphabet.size()), index)) return std::string();
        text.push_back(alphabet[index]);
    }
    return text;
}

}  // namespace pbase
