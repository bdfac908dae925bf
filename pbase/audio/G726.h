#pragma once
// G.726 ADPCM over 14-bit linear PCM at 16, 24, 32 and 40 kbit/s, codes packed most significant
// bit first. One state codes one continuous stream: the predictor and the partial byte carry
// over from one call to the next.

#include <cstdint>

namespace pbase {

struct G726State;

using G726EncodeStep = int (*)(int sample, G726State* state);  // 16-bit sample in, code out
using G726DecodeStep = int (*)(int code, G726State* state);    // code in, 16-bit sample out

struct G726State {
    int rate;          // bit/s
    int bitsPerCode;   // 2, 3, 4 or 5
    int32_t yl;        // locked step-size scale factor
    int16_t yu;        // unlocked step-size scale factor
    int16_t dms, dml;  // short- and long-term averages of the code magnitude
    int16_t ap;        // speed control
    int16_t a[2];      // pole predictor coefficients
    int16_t b[6];      // zero predictor coefficients
    int16_t pk[2];     // signs of the last two partially reconstructed samples
    int16_t dq[6];     // last six quantised differences (floating format)
    int16_t sr[2];     // last two reconstructed samples (floating format)
    int td;            // tone detected
    uint32_t bitBuffer;
    int bitCount;
    G726EncodeStep encode;
    G726DecodeStep decode;
};

// Sets the reset values for the rate; null (state untouched) for a rate that is not
// 16000, 24000, 32000 or 40000.
G726State* g726StateInit(G726State* state, int rate);

// Encodes count samples; returns the bytes written (count * bitsPerCode / 8, plus one byte
// when bits left over from earlier calls complete it).
int g726Encode(G726State* state, uint8_t* out, const int16_t* samples, int count);

// Decodes the codes in count bytes; returns the samples written.
int g726Decode(G726State* state, int16_t* out, const uint8_t* in, int count);

}  // namespace pbase
