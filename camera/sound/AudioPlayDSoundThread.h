#pragma once
// Plays the decoded sound of one camera: pulls its frames from the engine and keeps a looping
// buffer of four chunks (one frame each) filled three chunks ahead of the device, silence
// where no frame has arrived. The buffer takes each frame's own format and is rebuilt when the format
// changes.
//
// Threads:
//  - StartPlay, StopPlay and SetWindowHandle: the GUI thread (the live-view manager's sound
//    backend). StartPlay while playing only swaps the camera id; StopPlay sets the stop event and
//    joins the thread before it returns;
//  - run and everything it calls (the device, the looping buffer, pulling frames from the
//    engine): the playback thread itself;
//  - CurrentFormat, CurrentChunkSize, PlayedChunks and SilentChunks: any thread (under m_mutex
//    or atomic).
//
// When no output device can be opened the thread logs it once, emits signal_OutputUnavailable
// and ends; the next StartPlay tries again.

#include "platform/dsound/DSound.h"

#include <QThread>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

namespace pbase {
class PBAudioFrame;
}

class CAudioPlayDSoundThread : public QThread {
    Q_OBJECT
public:
    explicit CAudioPlayDSoundThread(QObject* parent = nullptr);
    ~CAudioPlayDSoundThread() override;

    // The process-wide playback thread (created at the first call, never deleted).
    static CAudioPlayDSoundThread* GetInstance();

    // The main window's id; kept for the sound output's owner window (unused by this layer).
    void SetWindowHandle(quintptr handle);
    // Plays the camera known to the engine under this id; while running only the id changes.
    void StartPlay(const std::string& engineCameraId);
    void StopPlay();

    // Format of the buffer being played (zeros before the first frame).
    dsound::WaveFormat CurrentFormat() const;
    int CurrentChunkSize() const;
    // Chunks played so far, and how many of them were silence because no frame had arrived.
    long long PlayedChunks() const { return m_played.load(); }
    long long SilentChunks() const { return m_silent.load(); }

signals:
    // Emitted on the playing thread, once, just before it ends for want of an output device.
    void signal_OutputUnavailable(QString engineCameraId);

protected:
    void run() override;

private:
    static constexpr int kChunks = 4;
    // How far ahead of the chunk the device enters the buffer is written: up to the chunk it
    // has just played.
    static constexpr int kLead = kChunks - 1;

    bool CreateDevice();
    void ReleaseDevice();
    bool CreateBuffer();
    // After CreateBuffer failed: true when the format was fine, so the device is what failed.
    bool OutputFailed() const;
    void ReportOutputUnavailable();
    bool SameFormat(const pbase::PBAudioFrame* frame) const;
    void Fill(void* region, int size, const pbase::PBAudioFrame* frame) const;
    std::string CameraId() const;
    bool WaitStop(int ms);

    mutable std::mutex m_mutex;  // camera id and current format
    std::string m_cameraId;
    dsound::WaveFormat m_format;
    int m_chunkSize = 0;

    std::atomic<bool> m_stop{false};
    std::atomic<long long> m_played{0};
    std::atomic<long long> m_silent{0};
    std::atomic<quintptr> m_window{0};
    bool m_device = false;
    std::unique_ptr<dsound::SoundBuffer> m_buffer;
    dsound::Event m_events[kChunks + 1];  // four notifications, then the stop event
    // Held by run() for its whole length; taken after wait() (JoinRun) so that what the ended
    // run did is ordered before what comes next in a way race checkers see too (wait() may
    // return on a flag Qt set under its own lock).
    std::mutex m_runLock;
    void JoinRun();
};
