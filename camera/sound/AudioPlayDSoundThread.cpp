#include "camera/sound/AudioPlayDSoundThread.h"

#include "camera/sound/SoundEngineAccess.h"
#include "logdll/VQLog.h"
#include "pbase/PBAudioFrame.h"

#include <algorithm>
#include <cstring>
#include <vector>

CAudioPlayDSoundThread::CAudioPlayDSoundThread(QObject* parent) : QThread(parent) {}

CAudioPlayDSoundThread::~CAudioPlayDSoundThread() { StopPlay(); }

CAudioPlayDSoundThread* CAudioPlayDSoundThread::GetInstance() {
    static CAudioPlayDSoundThread* thread = new CAudioPlayDSoundThread();
    return thread;
}

void CAudioPlayDSoundThread::SetWindowHandle(quintptr handle) { m_window = handle; }

void CAudioPlayDSoundThread::StartPlay(const std::string& engineCameraId) {
    {
        std::lock_guard<std::mutex> lk(m_mutex);
        m_cameraId = engineCameraId;
    }
    if (isRunning()) return;
    JoinRun();  // a thread that ended by itself
    for (dsound::Event& e : m_events) e.Reset();
    m_stop = false;
    m_played = 0;
    m_silent = 0;
    start(QThread::TimeCriticalPriority);
}

void CAudioPlayDSoundThread::StopPlay() {
    if (isRunning()) {
        m_stop = true;
        m_events[kChunks].Set();
    }
    JoinRun();  // also after a run that ended by itself
}

void CAudioPlayDSoundThread::JoinRun() {
    wait();
    std::lock_guard<std::mutex> ended(m_runLock);
}

dsound::WaveFormat CAudioPlayDSoundThread::CurrentFormat() const {
    std::lock_guard<std::mutex> lk(m_mutex);
    return m_format;
}

int CAudioPlayDSoundThread::CurrentChunkSize() const {
    std::lock_guard<std::mutex> lk(m_mutex);
    return m_chunkSize;
}

std::string CAudioPlayDSoundThread::CameraId() const {
    std::lock_guard<std::mutex> lk(m_mutex);
    return m_cameraId;
}

bool CAudioPlayDSoundThread::WaitStop(int ms) {
    dsound::Event* stop = &m_events[kChunks];
    if (dsound::WaitForEvents(&stop, 1, ms) == 0) stop->Set();  // keep it for the loops below
    return m_stop.load();
}

bool CAudioPlayDSoundThread::CreateDevice() {
    m_device = dsound::InitAudio();
    return m_device;
}

void CAudioPlayDSoundThread::ReleaseDevice() {
    if (m_device) dsound::QuitAudio();
    m_device = false;
}

bool CAudioPlayDSoundThread::OutputFailed() const {
    std::lock_guard<std::mutex> lk(m_mutex);
    return dsound::SoundBuffer::IsPlayable(m_format, m_chunkSize * kChunks);
}

void CAudioPlayDSoundThread::ReportOutputUnavailable() {
    const std::string reason = dsound::LastError();
    VQ_LOG(L"sound.log", 3, "CAudioPlayDSoundThread::run", "output device cannot be opened, listening ends: %s",
           reason.c_str());
    emit signal_OutputUnavailable(QString::fromStdString(CameraId()));
}

bool CAudioPlayDSoundThread::CreateBuffer() {
    m_buffer.reset();
    dsound::WaveFormat format;
    int chunk;
    {
        std::lock_guard<std::mutex> lk(m_mutex);
        format = m_format;
        chunk = m_chunkSize;
    }
    if (chunk <= 0) return false;
    auto buffer = dsound::SoundBuffer::Create(format, chunk * kChunks);
    if (!buffer) return false;
    std::vector<dsound::NotifyPosition> positions;
    for (int i = 0; i < kChunks; ++i) positions.push_back({i * chunk, &m_events[i]});
    if (!buffer->SetNotificationPositions(positions)) return false;
    m_buffer = std::move(buffer);
    return true;
}

bool CAudioPlayDSoundThread::SameFormat(const pbase::PBAudioFrame* f) const {
    std::lock_guard<std::mutex> lk(m_mutex);
    return f->sampleRate == m_format.sampleRate && f->channels == m_format.channels &&
           f->bitsPerSample == m_format.bitsPerSample && f->dataSize == m_chunkSize;
}

void CAudioPlayDSoundThread::Fill(void* region, int size, const pbase::PBAudioFrame* frame) const {
    const int silence = m_buffer && m_buffer->Format().bitsPerSample == 8 ? 0x80 : 0;
    const int n = frame && frame->data ? std::min(size, frame->dataSize) : 0;
    if (n > 0) std::memcpy(region, frame->data, static_cast<size_t>(n));
    if (n < size) std::memset(static_cast<uint8_t*>(region) + n, silence, static_cast<size_t>(size - n));
}

void CAudioPlayDSoundThread::run() {
    std::lock_guard<std::mutex> running(m_runLock);
    pbase::PBAudioFrame* pending = nullptr;
    int writeOffset = 0;
    dsound::Event* events[kChunks + 1];
    for (int i = 0; i <= kChunks; ++i) events[i] = &m_events[i];

    while (!m_stop) {
        if (!m_device && !CreateDevice()) {
            ReportOutputUnavailable();
            break;
        }
        if (!pending) {
            pending = GetSoundEngineAccess()->GetAudioFrame(CameraId());
            if (!pending) {
                WaitStop(50);
                continue;
            }
        }
        if (!pending->data || pending->dataSize <= 0) {
            delete pending;
            pending = nullptr;
            continue;
        }
        if (!m_buffer || !SameFormat(pending)) {
            {
                std::lock_guard<std::mutex> lk(m_mutex);
                m_format = dsound::WaveFormat{pending->sampleRate, pending->channels, pending->bitsPerSample};
                m_chunkSize = pending->dataSize;
            }
            if (!CreateBuffer()) {
                delete pending;
                pending = nullptr;
                // No output device: retrying would only fail again, so playing ends here.
                if (OutputFailed()) {
                    ReportOutputUnavailable();
                    break;
                }
                // A format the output cannot take: drop the frame and try the next one later.
                WaitStop(50);
                continue;
            }
        }
        // The first chunks are written before the device starts, and each notification (the
        // device entering a chunk, so done with the one before it) fills the chunk the device
        // has just played: this thread may be held up for most of the buffer before the device
        // reaches a chunk that was not written in time and plays what it held before.
        const int chunk = m_chunkSize;
        const int ring = chunk * kChunks;
        void* region = nullptr;
        int size = 0;
        if (m_buffer->Lock(0, chunk, &region, &size, nullptr, nullptr)) {
            Fill(region, size, pending);
            m_buffer->Unlock();
        }
        delete pending;
        pending = nullptr;
        // The next chunks: the next frames, or silence; a frame in another format waits for
        // the first notification, which rebuilds the buffer for it.
        pbase::PBAudioFrame* held = nullptr;
        for (int c = 1; c < kLead; ++c) {
            pbase::PBAudioFrame* next = held ? nullptr : GetSoundEngineAccess()->GetAudioFrame(CameraId());
            if (next && next->data && next->dataSize > 0 && !SameFormat(next)) {
                held = next;
                next = nullptr;
            }
            if (m_buffer->Lock(c * chunk, chunk, &region, &size, nullptr, nullptr)) {
                Fill(region, size, next);
                m_buffer->Unlock();
                ++m_played;
                if (!next) ++m_silent;
            }
            delete next;
        }
        writeOffset = (kLead * chunk) % ring;
        // Notifications the buffer before this one left set would move the writing ahead onto
        // the chunk being played; the new buffer's own come once it plays.
        for (int i = 0; i < kChunks; ++i) m_events[i].Reset();
        m_buffer->SetCurrentPosition(0);
        m_buffer->Play();

        for (;;) {
            const int index = dsound::WaitForEvents(events, kChunks + 1, -1);
            if (m_stop) break;
            if (index < 0 || index >= kChunks) continue;
            const bool locked = m_buffer->Lock(writeOffset, chunk, &region, &size, nullptr, nullptr);
            pbase::PBAudioFrame* frame = held ? held : GetSoundEngineAccess()->GetAudioFrame(CameraId());
            held = nullptr;
            if (frame && frame->data && frame->dataSize > 0 && !SameFormat(frame)) {
                if (locked) m_buffer->Unlock();
                m_buffer->Stop();
                pending = frame;
                break;
            }
            if (locked) {
                Fill(region, size, frame);
                m_buffer->Unlock();
                ++m_played;
                if (!frame) ++m_silent;
            }
            delete frame;
            writeOffset = (writeOffset + chunk) % ring;
        }
        delete held;
    }
    delete pending;
    m_buffer.reset();
    ReleaseDevice();
    if (m_silent.load() > 0)
        VQ_LOG(L"sound.log", 1, "CAudioPlayDSoundThread::run",
               "sound output: %lld of %lld chunks were silence (no camera audio in time)",
               m_silent.load(), m_played.load());
}
