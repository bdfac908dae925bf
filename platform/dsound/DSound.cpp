/*
 * Implements the sound layer on SDL2 audio devices. Each capture or playback buffer owns a
 * RingBuffer that SDL's audio thread walks in its callback: data is copied in or out at the
 * cursor, and the events whose offsets were passed are collected, then set once the ring's mutex
 * is released. Lock hands the caller a private copy of a region; for playback, Unlock writes that
 * copy back at the locked offset. All events share one mutex and condition variable, so a Set
 * wakes every waiter and each rechecks its own list. Each buffer initialises the audio subsystem
 * on Create and quits it in its destructor.
 */
#include "platform/dsound/DSound.h"

#include "platform/dsound/AlsaMessages.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstring>

namespace dsound {

// ---- events ----

namespace {
// Function-local statics: one mutex and one condition variable for every event, made on first use.
std::mutex& eventMutex() {
    static std::mutex m;
    return m;
}
std::condition_variable& eventCond() {
    static std::condition_variable c;
    return c;
}
}  // namespace

void Event::Set() {
    {
        std::lock_guard<std::mutex> lk(eventMutex());
        m_signalled = true;
    }
    // notify_all because waiters on different sets of events share this one condition variable.
    eventCond().notify_all();
}

void Event::Reset() {
    std::lock_guard<std::mutex> lk(eventMutex());
    m_signalled = false;
}

// Scans in index order, so when several events are signalled the lowest index wins and only that
// one is cleared.
int WaitForEvents(Event* const* events, int count, int timeoutMs) {
    std::unique_lock<std::mutex> lk(eventMutex());
    // The deadline is fixed once, so spurious wake-ups don't stretch the wait; a negative time-out
    // is never used with it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
    for (;;) {
        for (int i = 0; i < count; ++i) {
            if (events[i] && events[i]->m_signalled) {
                events[i]->m_signalled = false;
                return i;
            }
        }
        if (timeoutMs < 0) {
            eventCond().wait(lk);
        } else if (eventCond().wait_until(lk, deadline) == std::cv_status::timeout) {
            for (int i = 0; i < count; ++i) {
                if (events[i] && events[i]->m_signalled) {
                    events[i]->m_signalled = false;
                    return i;
                }
            }
            return -1;
        }
    }
}

// ---- audio subsystem ----

bool InitAudio() {
    // Routes ALSA messages before SDL opens its driver; repeated calls do nothing more.
    RouteAlsaMessagesToLog();
    return SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
}

std::string LastError() { return SDL_GetError(); }

void QuitAudio() { SDL_QuitSubSystem(SDL_INIT_AUDIO); }

std::vector<CaptureDeviceInfo> EnumerateCaptureDevices() {
    std::vector<CaptureDeviceInfo> list;
    // The subsystem is started only for the listing and quit again; if it can't start, the list is
    // empty.
    if (!InitAudio()) return list;
    const int n = SDL_GetNumAudioDevices(1);
    for (int i = 0; i < n; ++i) {
        const char* name = SDL_GetAudioDeviceName(i, 1);
        CaptureDeviceInfo info;
        info.description = name ? name : "";
        // A device without a name is taken as the default one.
        info.isDefault = !name;
        list.push_back(info);
    }
    QuitAudio();
    return list;
}

// ---- ring buffer shared by the device callback and the locking thread ----

class RingBuffer {
public:
    explicit RingBuffer(int size) : bytes(static_cast<size_t>(size), 0) {}

    std::mutex m;
    std::vector<uint8_t> bytes;
    // Offset of the next byte the device writes (capture) or reads (playback).
    int cursor = 0;
    // Callbacks move the cursor only while this is true.
    bool running = false;
    std::vector<NotifyPosition> notify;

    int size() const { return static_cast<int>(bytes.size()); }

    // The events whose offsets lie in [from, from + len) of the looping buffer.
    void collect(int from, int len, std::vector<Event*>& out) const {
        for (const NotifyPosition& p : notify) {
            int d = p.offset - from;
            if (d < 0) d += size();
            if (d < len) out.push_back(p.event);
        }
    }

    // Wraps at the end: size 1000, offset 900, len 200 copies 100 bytes from the end and 100 from
    // the start. Needs offset < size and len <= size.
    void copyOut(int offset, uint8_t* dst, int len) const {
        const int first = std::min(len, size() - offset);
        std::memcpy(dst, bytes.data() + offset, static_cast<size_t>(first));
        if (len > first) std::memcpy(dst + first, bytes.data(), static_cast<size_t>(len - first));
    }

    void copyIn(int offset, const uint8_t* src, int len) {
        const int first = std::min(len, size() - offset);
        std::memcpy(bytes.data() + offset, src, static_cast<size_t>(first));
        if (len > first) std::memcpy(bytes.data(), src + first, static_cast<size_t>(len - first));
    }
};

namespace {

bool validRegion(const RingBuffer& ring, int offset, int bytes) {
    // A region may wrap past the end; at most the whole buffer.
    return offset >= 0 && offset < ring.size() && bytes > 0 && bytes <= ring.size();
}

// The caller's region is always the private copy, so it is reported as one part of bytes bytes and
// the second part as null and 0.
void splitRegion(uint8_t* base, int size, int offset, int bytes, void** p1, int* n1, void** p2, int* n2) {
    (void)offset;
    const int first = std::min(bytes, size);
    if (p1) *p1 = base;
    if (n1) *n1 = first;
    if (p2) *p2 = nullptr;
    if (n2) *n2 = 0;
}

// 8 bits are unsigned bytes; everything else is asked for as 16-bit signed little-endian.
SDL_AudioFormat sdlFormat(int bits) { return bits == 8 ? AUDIO_U8 : AUDIO_S16LSB; }

// A device period of about half a chunk (a power of two in frames), so the cursor moves in
// steps finer than the notification spacing.
Uint16 periodFrames(int chunkFrames) {
    // Largest power of two not above half a chunk, between 64 and 4096 frames: a 1000-frame chunk
    // gives 256.
    int p = 64;
    while (p * 2 <= std::max(chunkFrames / 2, 64) && p < 4096) p *= 2;
    return static_cast<Uint16>(p);
}

}  // namespace

// ---- capture ----

std::unique_ptr<CaptureBuffer> CaptureBuffer::Create(const CaptureDeviceInfo& device, const WaveFormat& format,
                                                     int bufferBytes) {
    // Bad arguments are refused before the audio subsystem is touched.
    if (bufferBytes <= 0 || format.channels <= 0 || format.sampleRate <= 0) return nullptr;
    std::unique_ptr<CaptureBuffer> b(new CaptureBuffer());
    if (!InitAudio()) return nullptr;
    // Set only after InitAudio succeeds, so the destructor quits exactly once for it, also when
    // opening the device fails below.
    b->m_audioInit = true;
    b->m_ring = std::make_unique<RingBuffer>(bufferBytes);
    SDL_AudioSpec want{};
    want.freq = format.sampleRate;
    want.format = sdlFormat(format.bitsPerSample);
    want.channels = static_cast<Uint8>(format.channels);
    const int frameBytes = format.channels * format.bitsPerSample / 8;
    // A quarter of the buffer counts as one chunk; 44.1 kHz stereo 16-bit with 88200 bytes gives
    // 5512 frames and a 2048-frame period. max guards a zero frame size.
    want.samples = periodFrames(bufferBytes / 4 / std::max(frameBytes, 1));
    want.callback = &CaptureBuffer::Callback;
    want.userdata = b.get();
    SDL_AudioSpec have{};
    // A null name opens SDL's default capture device.
    b->m_device = SDL_OpenAudioDevice(device.isDefault ? nullptr : device.description.c_str(), 1, &want, &have, 0);
    if (b->m_device == 0) {
        SDL_Log("capture device \"%s\" cannot be opened: %s", device.description.c_str(), SDL_GetError());
        return nullptr;
    }
    return b;
}

CaptureBuffer::~CaptureBuffer() {
    if (m_device) SDL_CloseAudioDevice(m_device);
    if (m_audioInit) QuitAudio();
}

void CaptureBuffer::Callback(void* self, uint8_t* stream, int len) {
    auto* b = static_cast<CaptureBuffer*>(self);
    std::vector<Event*> fire;
    {
        RingBuffer& r = *b->m_ring;
        std::lock_guard<std::mutex> lk(r.m);
        // While stopped, captured data is dropped and the cursor stays put.
        if (!r.running) return;
        int at = 0;
        while (at < len) {
            // Pieces no longer than the ring, so a device period larger than the buffer just laps
            // it.
            const int n = std::min(len - at, r.size());
            r.copyIn(r.cursor, stream + at, n);
            r.collect(r.cursor, n, fire);
            r.cursor = (r.cursor + n) % r.size();
            at += n;
        }
    }
    // Set after the ring's lock is released, so a woken thread that calls Lock doesn't find it
    // held.
    for (Event* e : fire) e->Set();
}

bool CaptureBuffer::SetNotificationPositions(const std::vector<NotifyPosition>& positions) {
    std::lock_guard<std::mutex> lk(m_ring->m);
    // All or nothing: one bad position leaves the old list; an empty list removes every
    // notification.
    for (const NotifyPosition& p : positions)
        if (p.offset < 0 || p.offset >= m_ring->size() || !p.event) return false;
    m_ring->notify = positions;
    return true;
}

bool CaptureBuffer::Start() {
    {
        std::lock_guard<std::mutex> lk(m_ring->m);
        // running is set before the device starts, so the first callback records.
        m_ring->running = true;
    }
    SDL_PauseAudioDevice(m_device, 0);
    return true;
}

void CaptureBuffer::Stop() {
    // The device is paused before running clears; the cursor stays where it was.
    SDL_PauseAudioDevice(m_device, 1);
    std::lock_guard<std::mutex> lk(m_ring->m);
    m_ring->running = false;
}

bool CaptureBuffer::Lock(int offset, int bytes, void** p1, int* n1, void** p2, int* n2) {
    std::lock_guard<std::mutex> lk(m_ring->m);
    if (!validRegion(*m_ring, offset, bytes)) return false;
    // The copy lives in m_locked until the next Lock.
    m_locked.resize(static_cast<size_t>(bytes));
    m_ring->copyOut(offset, m_locked.data(), bytes);
    splitRegion(m_locked.data(), bytes, offset, bytes, p1, n1, p2, n2);
    return true;
}

// Capture regions are only read, so nothing goes back into the ring.
void CaptureBuffer::Unlock() {}

int CaptureBuffer::Size() const { return m_ring->size(); }

// ---- playback ----

bool SoundBuffer::IsPlayable(const WaveFormat& format, int bufferBytes) {
    return bufferBytes > 0 && format.channels > 0 && format.channels <= 8 && format.sampleRate > 0 &&
           (format.bitsPerSample == 8 || format.bitsPerSample == 16);
}

std::unique_ptr<SoundBuffer> SoundBuffer::Create(const WaveFormat& format, int bufferBytes) {
    if (!IsPlayable(format, bufferBytes)) return nullptr;
    std::unique_ptr<SoundBuffer> b(new SoundBuffer());
    if (!InitAudio()) return nullptr;
    b->m_audioInit = true;
    b->m_format = format;
    b->m_ring = std::make_unique<RingBuffer>(bufferBytes);
    // Silence for unsigned 8-bit samples is 0x80; the 16-bit ring is already zero.
    if (format.bitsPerSample == 8) std::fill(b->m_ring->bytes.begin(), b->m_ring->bytes.end(), 0x80);
    SDL_AudioSpec want{};
    want.freq = format.sampleRate;
    want.format = sdlFormat(format.bitsPerSample);
    want.channels = static_cast<Uint8>(format.channels);
    const int frameBytes = format.channels * format.bitsPerSample / 8;
    // IsPlayable guarantees a frame of at least one byte here.
    want.samples = periodFrames(bufferBytes / 4 / frameBytes);
    want.callback = &SoundBuffer::Callback;
    want.userdata = b.get();
    SDL_AudioSpec have{};
    b->m_device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (b->m_device == 0) return nullptr;
    return b;
}

SoundBuffer::~SoundBuffer() {
    if (m_device) SDL_CloseAudioDevice(m_device);
    if (m_audioInit) QuitAudio();
}

void SoundBuffer::Callback(void* self, uint8_t* stream, int len) {
    auto* b = static_cast<SoundBuffer*>(self);
    std::vector<Event*> fire;
    {
        RingBuffer& r = *b->m_ring;
        std::lock_guard<std::mutex> lk(r.m);
        if (!r.running) {
            // Paused or stopped, the device gets silence in the buffer's format.
            std::memset(stream, b->m_format.bitsPerSample == 8 ? 0x80 : 0, static_cast<size_t>(len));
            return;
        }
        int at = 0;
        while (at < len) {
            const int n = std::min(len - at, r.size());
            // Events are collected for the bytes about to be played.
            r.collect(r.cursor, n, fire);
            r.copyOut(r.cursor, stream + at, n);
            r.cursor = (r.cursor + n) % r.size();
            at += n;
        }
    }
    for (Event* e : fire) e->Set();
}

bool SoundBuffer::SetNotificationPositions(const std::vector<NotifyPosition>& positions) {
    std::lock_guard<std::mutex> lk(m_ring->m);
    for (const NotifyPosition& p : positions)
        if (p.offset < 0 || p.offset >= m_ring->size() || !p.event) return false;
    m_ring->notify = positions;
    return true;
}

bool SoundBuffer::Lock(int offset, int bytes, void** p1, int* n1, void** p2, int* n2) {
    std::lock_guard<std::mutex> lk(m_ring->m);
    if (!validRegion(*m_ring, offset, bytes)) return false;
    m_locked.resize(static_cast<size_t>(bytes));
    m_ring->copyOut(offset, m_locked.data(), bytes);
    // Remembers where the copy goes back; a second Lock before Unlock replaces the first copy.
    m_lockedOffset = offset;
    splitRegion(m_locked.data(), bytes, offset, bytes, p1, n1, p2, n2);
    return true;
}

void SoundBuffer::Unlock() {
    std::lock_guard<std::mutex> lk(m_ring->m);
    // Without a pending Lock, Unlock does nothing.
    if (m_lockedOffset < 0) return;
    // The whole copy goes back, wrapping at the end as it was read.
    m_ring->copyIn(m_lockedOffset, m_locked.data(), static_cast<int>(m_locked.size()));
    m_lockedOffset = -1;
}

bool SoundBuffer::SetCurrentPosition(int offset) {
    std::lock_guard<std::mutex> lk(m_ring->m);
    // Moves the point the next callback plays from; the region must lie inside the buffer.
    if (offset < 0 || offset >= m_ring->size()) return false;
    m_ring->cursor = offset;
    return true;
}

bool SoundBuffer::Play() {
    {
        std::lock_guard<std::mutex> lk(m_ring->m);
        // Set before unpausing, so the first callback already plays from the ring rather than
        // silence.
        m_ring->running = true;
    }
    SDL_PauseAudioDevice(m_device, 0);
    return true;
}

void SoundBuffer::Stop() {
    SDL_PauseAudioDevice(m_device, 1);
    std::lock_guard<std::mutex> lk(m_ring->m);
    m_ring->running = false;
}

int SoundBuffer::Size() const { return m_ring->size(); }

}  // namespace dsound
