#pragma once
// A small sound layer in the shape the capture and playback threads expect: looping capture
// and playback buffers split into chunks, notification positions that signal auto-reset events
// as the device's cursor passes them, and Lock/Unlock access to a region of a buffer. The
// devices are SDL2 audio devices (any SDL driver: a sound server, or the dummy and disk drivers
// in tests).

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace dsound {

// Auto-reset event: a wait that sees it signalled also clears it.
class Event {
public:
    void Set();
    void Reset();

private:
    friend int WaitForEvents(Event* const* events, int count, int timeoutMs);
    bool m_signalled = false;
};

// Waits until one of the events is signalled: returns the index of the first signalled one
// (and clears it), or -1 after timeoutMs (a negative time-out waits without limit).
int WaitForEvents(Event* const* events, int count, int timeoutMs);

struct WaveFormat {
    int sampleRate = 0;
    int channels = 0;
    int bitsPerSample = 0;  // 8 (unsigned) or 16 (signed, little-endian)
    bool operator==(const WaveFormat& o) const {
        return sampleRate == o.sampleRate && channels == o.channels && bitsPerSample == o.bitsPerSample;
    }
};

// A notification: the event is signalled when the device's cursor passes offset.
struct NotifyPosition {
    int offset;
    Event* event;
};

struct CaptureDeviceInfo {
    std::string description;
    bool isDefault = false;  // the system's default device (no name of its own)
};

// The capture devices of the audio driver, in the driver's order; empty without audio.
std::vector<CaptureDeviceInfo> EnumerateCaptureDevices();

class RingBuffer;

// Looping capture buffer on one capture device.
class CaptureBuffer {
public:
    // Opens the device (the default one when isDefault) stopped; null on failure.
    static std::unique_ptr<CaptureBuffer> Create(const CaptureDeviceInfo& device, const WaveFormat& format,
                                                 int bufferBytes);
    ~CaptureBuffer();
    bool SetNotificationPositions(const std::vector<NotifyPosition>& positions);
    bool Start();
    void Stop();
    // The captured bytes of [offset, offset + bytes) of the looping buffer. The layer hands out
    // a copy, so the region always comes in one part (part2 null, size2 0). Valid until Unlock.
    bool Lock(int offset, int bytes, void** part1, int* size1, void** part2, int* size2);
    void Unlock();
    int Size() const;

private:
    CaptureBuffer() = default;
    static void Callback(void* self, uint8_t* stream, int len);
    std::unique_ptr<RingBuffer> m_ring;
    uint32_t m_device = 0;
    std::vector<uint8_t> m_locked;
    bool m_audioInit = false;
};

// Looping playback buffer on the default output device.
class SoundBuffer {
public:
    // Whether Create accepts the format and size at all (8 or 16 bits, 1 to 8 channels).
    static bool IsPlayable(const WaveFormat& format, int bufferBytes);
    // Opens the device paused; null on failure (no audio, no output device, a format SDL
    // refuses; LastError says which).
    static std::unique_ptr<SoundBuffer> Create(const WaveFormat& format, int bufferBytes);
    ~SoundBuffer();
    bool SetNotificationPositions(const std::vector<NotifyPosition>& positions);
    // A region of the looping buffer to fill, in one part as for capture; what is written
    // reaches the buffer at Unlock.
    bool Lock(int offset, int bytes, void** part1, int* size1, void** part2, int* size2);
    void Unlock();
    bool SetCurrentPosition(int offset);
    bool Play();  // looping
    void Stop();
    int Size() const;
    const WaveFormat& Format() const { return m_format; }

private:
    SoundBuffer() = default;
    static void Callback(void* self, uint8_t* stream, int len);
    std::unique_ptr<RingBuffer> m_ring;
    uint32_t m_device = 0;
    WaveFormat m_format;
    std::vector<uint8_t> m_locked;
    int m_lockedOffset = -1;
    bool m_audioInit = false;
};

// The audio subsystem for the caller's lifetime of a device (reference counted by SDL); from the
// first start on, ALSA's own messages go to the sound log (AlsaMessages.h).
bool InitAudio();
// Why the last audio call failed (SDL's error text); the caller decides whether to log it.
std::string LastError();
void QuitAudio();

}  // namespace dsound
