/*
 * Codes G.726 ADPCM one sample at a time: estimate forms the prediction and step size, the rate's
 * tables turn the difference into a code, and finish reconstructs the quantised difference and
 * calls update to adapt the state. Encoding and decoding share estimate and finish, so a decoder
 * fed the encoder's codes follows the same state. g726StateInit must run first, as it picks the
 * per-rate step functions that g726Encode and g726Decode call through the state. Those two pack
 * codes most significant bit first and carry leftover bits in bitBuffer across calls.
 */
#include "pbase/audio/G726.h"

#include <cstdlib>

namespace pbase {

namespace {

// Tables of the four rates in the log domain of the algorithm (decision levels and
// inverse-quantiser values in units of 1/128, scale-factor multipliers W(I) times 32,
// transition weights F(I) times 512).
const int16_t kQuant16[1] = {261};
const int16_t kDqln16[4] = {116, 365, 365, 116};
const int kWi16[4] = {-704, 14048, 14048, -704};
const int16_t kFi16[4] = {0, 0xE00, 0xE00, 0};

const int16_t kQuant24[3] = {8, 218, 331};
const int16_t kDqln24[8] = {-2048, 135, 273, 373, 373, 273, 135, -2048};
const int kWi24[8] = {-128, 960, 4384, 18624, 18624, 4384, 960, -128};
const int16_t kFi24[8] = {0, 0x200, 0x400, 0xE00, 0xE00, 0x400, 0x200, 0};

const int16_t kQuant32[7] = {-124, 80, 178, 246, 300, 349, 400};
const int16_t kDqln32[16] = {-2048, 4, 135, 213, 273, 323, 373, 425, 425, 373, 323, 273, 213, 135, 4, -2048};
const int kWi32[16] = {-384, 576,  1312, 2048, 3584, 6336, 11360, 35904,
                           35904, 11360, 6336, 3584, 2048, 1312, 576, -384};
const int16_t kFi32[16] = {0, 0, 0, 0x200, 0x200, 0x200, 0x600, 0xE00, 0xE00, 0x600, 0x200, 0x200, 0x200, 0, 0, 0};

const int16_t kQuant40[15] = {-122, -16, 68, 139, 198, 250, 298, 339, 378, 413, 445, 475, 502, 527, 553};
const int16_t kDqln40[32] = {-2048, -66, 28,  104, 169, 224, 274, 318, 358, 395, 429, 459, 488, 514, 539, 566,
                             566,   539, 514, 488, 459, 429, 395, 358, 318, 274, 224, 169, 104, 28,  -66, -2048};
const int kWi40[32] = {448,   448,   768,   1248,  1280,  1312,  1856,  3200,  4512,  5728,  7008,
                           8960,  11456, 14080, 16928, 22272, 22272, 16928, 14080, 11456, 8960,  7008,
                           5728,  4512,  3200,  1856,  1312,  1280,  1248,  768,   448,   448};
const int16_t kFi40[32] = {0,     0,     0,     0,     0,     0x200, 0x200, 0x200, 0x200, 0x200, 0x400,
                           0x600, 0x800, 0xA00, 0xC00, 0xC00, 0xC00, 0xC00, 0xA00, 0x800, 0x600, 0x400,
                           0x200, 0x200, 0x200, 0x200, 0x200, 0,     0,     0,     0,     0};

const int16_t kPower2[15] = {1, 2, 4, 8, 0x10, 0x20, 0x40, 0x80, 0x100, 0x200, 0x400, 0x800, 0x1000, 0x2000, 0x4000};

// Index of the first table entry above val (size when none is).
int quan(int val, const int16_t* table, int size) {
    // With kPower2 this is the bit length of val: quan(5, kPower2, 15) stops at 8 and gives 3, 0
    // gives 0, and anything from 0x4000 up gives 15.
    int i = 0;
    while (i < size && val >= table[i]) ++i;
    return i;
}

// Product of a predictor coefficient and a value in the floating format.
int fmult(int an, int srn) {
    // srn holds a 4-bit exponent in bits 6 to 9 and a 6-bit mantissa below them. an is reduced to
    // the same form, with a zero magnitude taking mantissa 32. The mantissas are multiplied and
    // shifted by both exponents, and the sign comes from an XOR of the two signs.
    const int16_t anmag = static_cast<int16_t>(an > 0 ? an : ((-an) & 0x1FFF));
    const int16_t anexp = static_cast<int16_t>(quan(anmag, kPower2, 15) - 6);
    const int16_t anmant = static_cast<int16_t>(anmag == 0 ? 32 : (anexp >= 0 ? anmag >> anexp : anmag << -anexp));
    const int16_t wanexp = static_cast<int16_t>(anexp + ((srn >> 6) & 0xF) - 13);
    const int16_t wanmant = static_cast<int16_t>((anmant * (srn & 077) + 0x30) >> 4);
    const int16_t retval =
        static_cast<int16_t>(wanexp >= 0 ? ((wanmant << wanexp) & 0x7FFF) : (wanmant >> -wanexp));
    return ((an ^ srn) < 0) ? -retval : retval;
}

int predictorZero(const G726State* s) {
    int sezi = fmult(s->b[0] >> 2, s->dq[0]);
    for (int i = 1; i < 6; ++i) sezi += fmult(s->b[i] >> 2, s->dq[i]);
    return sezi;
}

int predictorPole(const G726State* s) { return fmult(s->a[1] >> 2, s->sr[1]) + fmult(s->a[0] >> 2, s->sr[0]); }

// With ap at 256 or more, yu is used alone. Below that, y blends yl>>6 toward yu by ap>>2
// sixty-fourths. Example: yl>>6 = 1000, yu = 1200 and ap = 128 give 1000 + (200*32 >> 6) = 1100.
int stepSize(const G726State* s) {
    if (s->ap >= 256) return s->yu;
    int y = s->yl >> 6;
    const int dif = s->yu - y;
    const int al = s->ap >> 2;
    if (dif > 0)
        y += (dif * al) >> 6;
    else if (dif < 0)
        y += (dif * al + 0x3F) >> 6;
    return y;
}

// Normalised log of the difference against the step size.
int16_t normalisedLog(int d, int y) {
    // Log of |d| with seven fraction bits, less y>>2. Example: d = 40 gives exp 5, mant (5120 >>
    // 5) & 0x7F = 32, and dl 672.
    const int dqm = std::abs(d);
    const int16_t exp = static_cast<int16_t>(quan(dqm >> 1, kPower2, 15));
    const int16_t mant = static_cast<int16_t>(((dqm << 7) >> exp) & 0x7F);
    const int16_t dl = static_cast<int16_t>((exp << 7) + mant);
    return static_cast<int16_t>(dl - (y >> 2));
}

// Codes of an odd number of levels: zero is no valid code, so a non-negative difference of
// index 0 takes the all-ones code.
int quantize(int d, int y, const int16_t* table, int size) {
    // Example at 32 kbit/s (size 7): index 3 gives code 3 when d >= 0 and 15 - 3 = 12 when d < 0.
    const int i = quan(normalisedLog(d, y), table, size);
    if (d < 0) return (size << 1) + 1 - i;
    if (i == 0) return (size << 1) + 1;
    return i;
}

// Two levels (16 kbit/s): 0 or 1 for a non-negative difference, 3 or 2 for a negative one.
int quantize16(int d, int y) {
    const int i = quan(normalisedLog(d, y), kQuant16, 1);
    return d < 0 ? 3 - i : i;
}

// dqln plus y>>2 is a log whose bits 7 to 10 are the exponent and whose low seven bits are a
// mantissa with an implied 128. Example: dql 512 gives 16384 >> 10 = 16. A negative result is
// returned as the magnitude minus 0x8000, which finish undoes with its mask.
int reconstruct(int sign, int dqln, int y) {
    const int16_t dql = static_cast<int16_t>(dqln + (y >> 2));
    if (dql < 0) return sign ? -0x8000 : 0;
    const int16_t dex = static_cast<int16_t>((dql >> 7) & 15);
    const int16_t dqt = static_cast<int16_t>(128 + (dql & 127));
    const int16_t dq = static_cast<int16_t>((dqt << 7) >> (14 - dex));
    return sign ? (dq - 0x8000) : dq;
}

// Floating format: the bit length times 64 plus a 6-bit mantissa, less 0x400 when negative.
// Example: mag 5 gives 192 + 40 = 232.
int16_t toFloat(int mag, bool negative) {
    const int exp = quan(mag, kPower2, 15);
    int v = (exp << 6) + ((mag << 6) >> exp);
    if (negative) v -= 0x400;
    return static_cast<int16_t>(v);
}

void update(int codeSize, int y, int wi, int fi, int dq, int sr, int dqsez, G726State* s) {
    const int16_t pk0 = dqsez < 0 ? 1 : 0;
    int16_t mag = static_cast<int16_t>(dq & 0x7FFF);

    // Transition detection.
    const int16_t ylint = static_cast<int16_t>(s->yl >> 15);
    const int16_t ylfrac = static_cast<int16_t>((s->yl >> 10) & 0x1F);
    const int16_t thr1 = static_cast<int16_t>((32 + ylfrac) << ylint);
    const int16_t thr2 = static_cast<int16_t>(ylint > 9 ? 31 << 10 : thr1);
    const int16_t dqthr = static_cast<int16_t>((thr2 + (thr2 >> 1)) >> 1);
    // A transition needs a tone flagged on the previous sample and |dq| above three quarters of a
    // threshold taken from yl.
    const int tr = (s->td != 0 && mag > dqthr) ? 1 : 0;

    // Scale-factor adaptation.
    int yu = y + ((wi - y) >> 5);
    // yu stays within 544..5120. yl moves a sixty-fourth of the way toward 64 * yu, the scale that
    // stepSize removes with yl >> 6.
    if (yu < 544) yu = 544;
    if (yu > 5120) yu = 5120;
    s->yu = static_cast<int16_t>(yu);
    s->yl += s->yu + ((-s->yl) >> 6);

    int16_t a2p = 0;
    // A transition clears every predictor coefficient, so prediction restarts from zero.
    if (tr == 1) {
        s->a[0] = s->a[1] = 0;
        for (int16_t& b : s->b) b = 0;
    } else {
        const int16_t pks1 = static_cast<int16_t>(pk0 ^ s->pk[0]);
        a2p = static_cast<int16_t>(s->a[1] - (s->a[1] >> 7));
        if (dqsez != 0) {
            const int16_t fa1 = pks1 ? s->a[0] : static_cast<int16_t>(-s->a[0]);
            if (fa1 < -8191)
                a2p = static_cast<int16_t>(a2p - 0x100);
            else if (fa1 > 8191)
                a2p = static_cast<int16_t>(a2p + 0xFF);
            else
                a2p = static_cast<int16_t>(a2p + (fa1 >> 5));
            if (pk0 ^ s->pk[1]) {
                if (a2p <= -12160)
                    a2p = -12288;
                else if (a2p >= 12416)
                    a2p = 12288;
                else
                    a2p = static_cast<int16_t>(a2p - 0x80);
            } else if (a2p <= -12416) {
                a2p = -12288;
            } else if (a2p >= 12160) {
                a2p = 12288;
            } else {
                a2p = static_cast<int16_t>(a2p + 0x80);
            }
        }
        s->a[1] = a2p;

        // a1 leaks by 1/256, steps 192 toward agreement of the last two signs of dqsez, and stays
        // within ±(15360 - a2).
        s->a[0] = static_cast<int16_t>(s->a[0] - (s->a[0] >> 8));
        if (dqsez != 0) s->a[0] = static_cast<int16_t>(pks1 == 0 ? s->a[0] + 192 : s->a[0] - 192);
        const int16_t a1ul = static_cast<int16_t>(15360 - a2p);
        if (s->a[0] < -a1ul)
            s->a[0] = static_cast<int16_t>(-a1ul);
        else if (s->a[0] > a1ul)
            s->a[0] = a1ul;

        // b leaks by 1/512 at 40 kbit/s and by 1/256 otherwise. It then steps 128 up when the new
        // difference shares the stored one's sign and 128 down when not; a zero difference only
        // leaks.
        const int leak = codeSize == 5 ? 9 : 8;
        for (int i = 0; i < 6; ++i) {
            s->b[i] = static_cast<int16_t>(s->b[i] - (s->b[i] >> leak));
            if (dq & 0x7FFF) {
                if ((dq ^ s->dq[i]) >= 0)
                    s->b[i] = static_cast<int16_t>(s->b[i] + 128);
                else
                    s->b[i] = static_cast<int16_t>(s->b[i] - 128);
            }
        }
    }

    for (int i = 5; i > 0; --i) s->dq[i] = s->dq[i - 1];
    // A zero magnitude is stored as 0x20, or as 0xFC20 (0x20 - 0x400) when negative, instead of
    // going through toFloat.
    if (mag == 0)
        s->dq[0] = static_cast<int16_t>(dq >= 0 ? 0x20 : 0xFC20);
    else
        s->dq[0] = toFloat(mag, dq < 0);

    s->sr[1] = s->sr[0];
    if (sr == 0)
        s->sr[0] = 0x20;
    else if (sr > 0)
        s->sr[0] = toFloat(sr, false);
    else if (sr > -32768)
        s->sr[0] = toFloat(-sr, true);
    else
        s->sr[0] = static_cast<int16_t>(0xFC20);

    s->pk[1] = s->pk[0];
    s->pk[0] = pk0;

    // Tone detection.
    if (tr == 1)
        s->td = 0;
    else if (a2p < -11776)
        s->td = 1;
    else
        s->td = 0;

    // Adaptation speed control.
    s->dms = static_cast<int16_t>(s->dms + ((fi - s->dms) >> 5));
    s->dml = static_cast<int16_t>(s->dml + (((fi << 2) - s->dml) >> 7));
    // A transition sets ap to 256, so stepSize uses yu alone on the next sample. Otherwise ap
    // moves a sixteenth toward 512 when y is small, a tone is present, or dms<<2 and dml differ by
    // an eighth of dml; if none of these hold, it moves toward 0.
    if (tr == 1)
        s->ap = 256;
    else if (y < 1536 || s->td == 1 || std::abs((s->dms << 2) - s->dml) >= (s->dml >> 3))
        s->ap = static_cast<int16_t>(s->ap + ((0x200 - s->ap) >> 4));
    else
        s->ap = static_cast<int16_t>(s->ap + ((-s->ap) >> 4));
}

struct RateTables {
    int codeSize;
    const int16_t* quant;
    int quantSize;
    const int16_t* dqln;
    const int* wi;
    const int16_t* fi;
    int signBit;
    int magnitudeMask;  // of a negative difference before it is subtracted
};

const RateTables kRate16 = {2, kQuant16, 1, kDqln16, kWi16, kFi16, 0x02, 0x3FFF};
const RateTables kRate24 = {3, kQuant24, 3, kDqln24, kWi24, kFi24, 0x04, 0x3FFF};
const RateTables kRate32 = {4, kQuant32, 7, kDqln32, kWi32, kFi32, 0x08, 0x3FFF};
const RateTables kRate40 = {5, kQuant40, 15, kDqln40, kWi40, kFi40, 0x10, 0x7FFF};

struct Estimate {
    int16_t sez;
    int16_t se;
    int y;
};

// Prediction for the next sample, needed before its code is known: sez comes from the zero
// predictor alone and se from both, each halved.
Estimate estimate(const G726State* s) {
    const int sezi = predictorZero(s);
    Estimate e;
    e.sez = static_cast<int16_t>(sezi >> 1);
    e.se = static_cast<int16_t>((sezi + predictorPole(s)) >> 1);
    e.y = stepSize(s);
    return e;
}

// Reconstruction and adaptation shared by both directions; returns the reconstructed signal.
int16_t finish(const RateTables& t, int code, const Estimate& e, G726State* s) {
    const int dq = reconstruct(code & t.signBit, t.dqln[code], e.y);
    // The mask turns reconstruct's negative form back into a magnitude. dqsez reduces to dq + sez,
    // the partially reconstructed signal whose sign update tracks.
    const int16_t sr = static_cast<int16_t>(dq < 0 ? e.se - (dq & t.magnitudeMask) : e.se + dq);
    const int dqsez = sr + e.sez - e.se;
    update(t.codeSize, e.y, t.wi[code], t.fi[code], dq, sr, dqsez, s);
    return sr;
}

template <const RateTables& T>
int encodeStep(int sample, G726State* s) {
    const int sl = sample >> 2;  // 14-bit uniform PCM
    const Estimate e = estimate(s);
    const int d = static_cast<int16_t>(sl - e.se);
    const int code = T.codeSize == 2 ? quantize16(d, e.y) : quantize(d, e.y, T.quant, T.quantSize);
    finish(T, code, e, s);
    return code;
}

template <const RateTables& T>
int decodeStep(int code, G726State* s) {
    // High bits beyond the code width are dropped, and the 14-bit result is scaled back to 16
    // bits.
    code &= (1 << T.codeSize) - 1;
    const Estimate e = estimate(s);
    const int16_t sr = finish(T, code, e, s);
    return static_cast<int16_t>(sr * 4);
}

}  // namespace

// A null state or an unsupported rate returns null before anything is written. yl starts at 544 *
// 64, which matches yu once stepSize applies yl >> 6.
G726State* g726StateInit(G726State* state, int rate) {
    if (!state) return nullptr;
    int bits;
    G726EncodeStep enc;
    G726DecodeStep dec;
    switch (rate) {
        case 16000: bits = 2; enc = encodeStep<kRate16>; dec = decodeStep<kRate16>; break;
        case 24000: bits = 3; enc = encodeStep<kRate24>; dec = decodeStep<kRate24>; break;
        case 32000: bits = 4; enc = encodeStep<kRate32>; dec = decodeStep<kRate32>; break;
        case 40000: bits = 5; enc = encodeStep<kRate40>; dec = decodeStep<kRate40>; break;
        default: return nullptr;
    }
    state->rate = rate;
    state->bitsPerCode = bits;
    state->yl = 34816;
    state->yu = 544;
    state->dms = state->dml = state->ap = 0;
    for (int i = 0; i < 2; ++i) {
        state->a[i] = 0;
        state->pk[i] = 0;
        state->sr[i] = 32;
    }
    for (int i = 0; i < 6; ++i) {
        state->b[i] = 0;
        state->dq[i] = 32;
    }
    state->td = 0;
    state->bitBuffer = 0;
    state->bitCount = 0;
    state->encode = enc;
    state->decode = dec;
    return state;
}

int g726Encode(G726State* state, uint8_t* out, const int16_t* samples, int count) {
    if (!state || !out || !samples || count <= 0) return 0;
    int written = 0;
    // Each code goes below the pending bits, and eight pending bits make a byte. Since codes are
    // at most five bits, each sample writes at most one byte. Example at 24 kbit/s: after three
    // samples nine bits are pending, eight are written and one carries over.
    for (int i = 0; i < count; ++i) {
        const int code = state->encode(samples[i], state);
        state->bitBuffer = (state->bitBuffer << state->bitsPerCode) | static_cast<uint32_t>(code);
        state->bitCount += state->bitsPerCode;
        if (state->bitCount > 7) {
            out[written++] = static_cast<uint8_t>(state->bitBuffer >> (state->bitCount - 8));
            state->bitCount -= 8;
        }
    }
    return written;
}

int g726Decode(G726State* state, int16_t* out, const uint8_t* in, int count) {
    if (!state || !out || !in || count <= 0) return 0;
    int used = 0;
    int written = 0;
    // A byte is read only when fewer bits than one code are pending. The loop ends when the input
    // is used up and too few bits remain for a code; those bits stay in the state for the next
    // call. At 16 kbit/s each byte yields four samples.
    for (;;) {
        if (state->bitCount < state->bitsPerCode) {
            if (used >= count) break;
            state->bitBuffer = (state->bitBuffer << 8) | in[used++];
            state->bitCount += 8;
        }
        const int code = static_cast<int>(state->bitBuffer >> (state->bitCount - state->bitsPerCode)) &
                         ((1 << state->bitsPerCode) - 1);
        state->bitCount -= state->bitsPerCode;
        out[written++] = static_cast<int16_t>(state->decode(code, state));
    }
    return written;
}

}  // namespace pbase
