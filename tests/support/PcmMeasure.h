// Measures of 16-bit PCM for the sound tests: the pitch of a tone, its loudness, and raw PCM
// files as SDL's disk audio driver writes them.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace soundtest {

// Frequency of the dominant tone in one channel of interleaved PCM, from the upward zero
// crossings between skip and the end (0 when fewer than three are found).
inline double frequency(const int16_t* pcm, size_t frames, int rate, int channels = 1, int channel = 0,
                        size_t skip = 0) {
    double first = -1, last = -1;
    int count = 0;
    for (size_t i = skip + 1; i < frames; ++i) {
        const double a = pcm[(i - 1) * channels + channel], b = pcm[i * channels + channel];
        if (a < 0 && b >= 0) {
            const double t = double(i - 1) + (-a) / (b - a);
            if (first < 0) first = t;
            last = t;
            ++count;
        }
    }
    if (count < 3) return 0;
    return double(count - 1) * rate / (last - first);
}

// As above, but over the stretches of sound only: runs of at least minGap silent frames split
// the signal (a player fills gaps in arrival with silence, which shifts the phase).
inline double frequencyOfSound(const int16_t* pcm, size_t frames, int rate, int channels = 1, size_t skip = 0,
                               size_t minGap = 64) {
    double span = 0;
    int intervals = 0;
    size_t i = skip;
    while (i < frames) {
        while (i < frames && pcm[i * channels] == 0) ++i;
        size_t end = i, zeros = 0;
        while (end < frames && zeros < minGap) {
            zeros = pcm[end * channels] == 0 ? zeros + 1 : 0;
            ++end;
        }
        double first = -1, last = -1;
        int count = 0;
        for (size_t k = i + 1; k < end; ++k) {
            const double a = pcm[(k - 1) * channels], b = pcm[k * channels];
            if (a < 0 && b >= 0) {
                const double t = double(k - 1) + (-a) / (b - a);
                if (first < 0) first = t;
                last = t;
                ++count;
            }
        }
        if (count >= 2) {
            span += last - first;
            intervals += count - 1;
        }
        i = end;
    }
    return span > 0 ? intervals * double(rate) / span : 0;
}

inline double frequency(const std::vector<int16_t>& pcm, int rate, int channels = 1, size_t skip = 0) {
    return frequency(pcm.data(), pcm.size() / size_t(channels), rate, channels, 0, skip);
}

inline double rms(const int16_t* pcm, size_t n) {
    double s = 0;
    for (size_t i = 0; i < n; ++i) s += double(pcm[i]) * pcm[i];
    return n ? std::sqrt(s / double(n)) : 0;
}

// The samples of a raw 16-bit PCM file (empty when it cannot be read).
inline std::vector<int16_t> readPcm(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<int16_t> pcm(bytes.size() / 2);
    if (!pcm.empty()) std::memcpy(pcm.data(), bytes.data(), pcm.size() * 2);
    return pcm;
}

}  // namespace soundtest
