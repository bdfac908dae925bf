#pragma once
// The codecs of the voice engine: camera AAC to PCM, microphone PCM to AAC (ADTS) or G.726.
// Each object serves one stream on one thread at a time and keeps the library state between
// calls.

#include "pbase/PBObject.h"
#include "pbase/audio/G726.h"

#include <cstdint>

struct NeAACDecFrameInfo;
struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;

namespace pbase {

class AudioCodec : public PBObject {
public:
    ~AudioCodec() override = default;
    virtual int open() { return 0; }
    virtual void close() {}
    // Converts one block. outLength holds the output capacity on entry (where the codec needs
    // it) and the bytes written on return. The base copies the input.
    virtual void process(const void* in, int inLength, void* out, int* outLength);
};

// AAC (ADTS) to interleaved 16-bit PCM through FAAD2.
class AACDecoder : public AudioCodec {
public:
    AACDecoder();
    ~AACDecoder() override;
    int open() override;
    void close() override;
    void process(const void* in, int inLength, void* out, int* outLength) override;

    // Format of the last decoded block as the library reports it (0 before any): with
    // implicit SBR an 8 to 24 kHz stream comes out at twice its rate, mono may come out as
    // two channels.
    int outputSampleRate() const { return m_outRate; }
    int outputChannels() const { return m_outChannels; }

private:
    void* m_handle = nullptr;
    NeAACDecFrameInfo* m_frameInfo = nullptr;
    bool m_initialised = false;
    int m_outRate = 0;
    int m_outChannels = 0;
};

// 16-bit mono PCM at 16 kHz to AAC-LC in ADTS frames. Blocks of 1024 samples each give one
// frame; the first calls give none while the encoder fills its look-ahead. FFmpeg's AAC encoder
// codes the frames and libavformat's ADTS muxer frames them (MPEG-4, no CRC, buffer fullness
// 0x7FF, one raw data block per frame).
class AACEncoder : public AudioCodec {
public:
    AACEncoder();
    ~AACEncoder() override;
    int open() override;
    void close() override;
    void process(const void* in, int inLength, void* out, int* outLength) override;

    int channels = 1;
    int bitsPerSample = 16;
    int sampleRate = 16000;
    unsigned long inputSamples = 0;    // samples per frame, set when opened
    unsigned long maxOutputBytes = 0;  // largest frame with its header, set when opened

    static constexpr int kAdtsHeaderSize = 7;

    // Where the ADTS muxer's bytes of one frame go: the free part of the caller's buffer.
    struct Framed {
        uint8_t* data = nullptr;
        int capacity = 0;
        int size = 0;
        bool overflow = false;
    };

private:
    bool receive(uint8_t* out, int capacity, int* written);
    bool openFramer(AVCodecContext* ctx);
    void closeFramer();

    AVCodecContext* m_handle = nullptr;
    AVFormatContext* m_framer = nullptr;  // the ADTS muxer, writing into m_framed
    Framed m_framed;
    AVFrame* m_frame = nullptr;
    AVPacket* m_packet = nullptr;
    int64_t m_pts = 0;
};

// 16-bit PCM to G.726 at 16 kbit/s (MSB-first packing continuing across calls).
class G726Encoder : public AudioCodec {
public:
    static constexpr int kMaxSamples = 320;

    G726Encoder();
    ~G726Encoder() override;
    int open() override;
    void close() override;
    // Blocks longer than 640 bytes are refused (0 bytes).
    void process(const void* in, int inLength, void* out, int* outLength) override;

private:
    G726State* m_state = nullptr;
    int16_t m_samples[kMaxSamples];
};

}  // namespace pbase
