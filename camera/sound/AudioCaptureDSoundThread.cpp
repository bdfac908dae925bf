/*
 * Captures the microphone on a time-critical thread and hands each filled chunk to the sound
 * engine as talk audio. StartCapture picks the device, creates a four-chunk capture buffer with an
 * event at each chunk's last byte, starts it, then starts the thread. run waits on those events
 * plus a stop event and reads the buffer as a ring. StopCapture signals the stop, waits for run to
 * end, then stops and frees the buffer.
 */
#include "camera/sound/AudioCaptureDSoundThread.h"

#include "app/paths/DataPaths.h"
#include "camera/sound/SoundEngineAccess.h"

CAudioCaptureDSoundThread::CAudioCaptureDSoundThread(QObject* parent) : QThread(parent) {}

CAudioCaptureDSoundThread::~CAudioCaptureDSoundThread() { StopCapture(); }

CAudioCaptureDSoundThread* CAudioCaptureDSoundThread::GetInstance() {
    static CAudioCaptureDSoundThread* thread = new CAudioCaptureDSoundThread();
    return thread;
}

// With devices "A" and "B": name "B" gives 1; name "C" or an empty setting gives 0.
int CAudioCaptureDSoundThread::ChooseCaptureDevice(const std::vector<dsound::CaptureDeviceInfo>& devices,
                                                   const QString& name) {
    if (devices.empty()) return -1;
    const std::string wanted = name.toStdString();
    for (size_t i = 0; i < devices.size(); ++i)
        if (devices[i].description == wanted) return static_cast<int>(i);
    return 0;
}

// Resetting every event, the stop event included, keeps a stop signalled by the last StopCapture
// from ending the next run at once.
void CAudioCaptureDSoundThread::CreateEvents() {
    for (dsound::Event& e : m_events) e.Reset();
}

void CAudioCaptureDSoundThread::CloseEvents() {
    for (dsound::Event& e : m_events) e.Reset();
}

bool CAudioCaptureDSoundThread::StartCapture(bool wideband) {
    if (isRunning()) return false;
    QString name;
    ReadSetIni("MicrophoneName", name);
    const std::vector<dsound::CaptureDeviceInfo> devices = dsound::EnumerateCaptureDevices();
    const int index = ChooseCaptureDevice(devices, name);
    if (index < 0) return false;

    dsound::WaveFormat format;
    format.channels = 1;
    format.bitsPerSample = 16;
    format.sampleRate = wideband ? 16000 : 8000;
    // 2048 bytes is 1024 samples, 64 ms at 16 kHz; 16000 / 50 = 320 bytes is 160 samples, 20 ms at
    // 8 kHz.
    m_chunkSize = wideband ? 2048 : 16000 / 50;
    m_buffer = dsound::CaptureBuffer::Create(devices[static_cast<size_t>(index)], format, m_chunkSize * kChunks);
    if (!m_buffer) return false;

    CreateEvents();
    std::vector<dsound::NotifyPosition> positions;
    // With 320-byte chunks the notifications fall at 319, 639, 959 and 1279.
    for (int i = 0; i < kChunks; ++i) positions.push_back({m_chunkSize * (i + 1) - 1, &m_events[i]});
    if (!m_buffer->SetNotificationPositions(positions)) return false;
    if (!m_buffer->Start()) return false;
    // Cleared only now, after a previous StopCapture, so the new run does not exit at once.
    m_stop = false;
    start(QThread::TimeCriticalPriority);
    return true;
}

void CAudioCaptureDSoundThread::run() {
    std::lock_guard<std::mutex> running(m_runLock);
    int readOffset = 0;
    dsound::Event* events[kChunks + 1];
    for (int i = 0; i <= kChunks; ++i) events[i] = &m_events[i];
    const int total = m_chunkSize * kChunks;
    while (!m_stop) {
        const int index = dsound::WaitForEvents(events, kChunks + 1, -1);
        // Index kChunks is the stop event.
        if (index == kChunks || m_stop) break;
        if (index < 0) continue;
        void* part = nullptr;
        int size = 0;
        if (!m_buffer->Lock(readOffset, m_chunkSize, &part, &size, nullptr, nullptr)) continue;
        GetSoundEngineAccess()->SendTalkAudio(0, part, size);
        m_buffer->Unlock();
        // With 320-byte chunks the offset runs 0, 320, 640, 960, 0.
        readOffset = (readOffset + size) % total;
    }
}

void CAudioCaptureDSoundThread::StopCapture() {
    m_stop = true;
    // The stop event wakes a run blocked in WaitForEvents; the buffer is stopped and freed only
    // after run has ended, so run never locks a freed buffer.
    m_events[kChunks].Set();
    wait();
    { std::lock_guard<std::mutex> ended(m_runLock); }
    if (m_buffer) m_buffer->Stop();
    m_buffer.reset();
    CloseEvents();
}
