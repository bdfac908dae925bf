#pragma once
// Records the microphone for talking: 16-bit mono PCM, 2048-byte chunks at 16 kHz (wideband,
// AAC talk) or 320-byte chunks at 8 kHz (G.726 talk), each handed to the engine as it fills.

#include "platform/dsound/DSound.h"

#include <QString>
#include <QThread>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

class CAudioCaptureDSoundThread : public QThread {
    Q_OBJECT
public:
    explicit CAudioCaptureDSoundThread(QObject* parent = nullptr);
    ~CAudioCaptureDSoundThread() override;

    // The process-wide capture thread (created at the first call, never deleted).
    static CAudioCaptureDSoundThread* GetInstance();

    // Opens the microphone named by Set.ini "MicrophoneName" (else the first one) and starts
    // capturing; false when there is none or it cannot be set up (then call StopCapture).
    bool StartCapture(bool wideband);
    void StopCapture();

    // The device whose description equals name, else the first; -1 for an empty list.
    static int ChooseCaptureDevice(const std::vector<dsound::CaptureDeviceInfo>& devices, const QString& name);
    int ChunkSize() const { return m_chunkSize; }

protected:
    void run() override;

private:
    static constexpr int kChunks = 4;

    void CreateEvents();
    void CloseEvents();

    std::unique_ptr<dsound::CaptureBuffer> m_buffer;
    dsound::Event m_events[kChunks + 1];  // four notifications, then the stop event
    std::atomic<bool> m_stop{false};
    int m_chunkSize = 0;
    // Held by run() for its whole length: StopCapture takes it after wait(), which orders what
    // the ended run did before what comes next in a way race checkers see too (wait() may
    // return on a flag Qt set under its own lock).
    std::mutex m_runLock;
};
