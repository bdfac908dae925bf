#pragma once
// The recorder behind PBMediaLocalRecordManager.
//
// A recorder waits for the camera's first key frame, then opens the container: stream 0 is the
// camera's H.264 or H.265 as received (its parameter sets taken from that key frame), stream 1
// AAC-LC, mono, 16000 Hz, encoded from the camera's sound. While the camera keeps the size and
// codec of the first key frame its packets are copied; after a change they are decoded, scaled
// and encoded again to the first size and codec until the camera returns to it. The file is
// written under a temporary name in the same folder and renamed to its path once the trailer is
// written; a recording that fails or never gets a key frame leaves no file at the path.
//
// Threads: the constructor, start, stop and the destructor run on the manager's caller; the
// input functions on the threads that deliver frames; everything else on the recorder's own
// thread "thread_MediaLocalRecord", which also calls the handler. The queues are the only
// state both sides touch, each under its own lock.

#include "pbase/PBObject.h"
#include "pbase/media/PBMediaLocalRecordManager.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace pbase {

class PBThreadWindows;

struct LocalRecordOptions {
    // Frames kept waiting for the recording thread. A full video queue drops its backlog and
    // the frames up to the next key frame (the file stays decodable); a full audio queue drops
    // its oldest frame.
    size_t maxVideoFrames = 300;
    size_t maxAudioFrames = 200;
    // Called on the recording thread after each write to the file with the bytes written
    // (benchmarks slow the disk down here); null for none.
    std::function<void(size_t)> afterWrite;
};

class PBMediaLocalRecord : public PBObject {
public:
    PBMediaLocalRecord(const std::string& cameraID, const char* filePath, PBaseLocalRecodeHandler* handler,
                       const LocalRecordOptions& options = LocalRecordOptions());
    ~PBMediaLocalRecord() override;
    PBMediaLocalRecord(const PBMediaLocalRecord&) = delete;
    PBMediaLocalRecord& operator=(const PBMediaLocalRecord&) = delete;

    void addRef() { m_refs.fetch_add(1); }
    // Deletes the recorder when the last reference goes.
    void release();

    // Starts the recording thread; false when it cannot be made.
    bool start();
    // Ends the thread and waits for it; true when the file is complete at its path.
    bool stop();

    void inputVideoFrame(const PBVideoFrame* frame);
    void inputAudioFrame(const PBAudioFrame* frame);

    // Frames waiting, and frames dropped because a queue was full (any thread).
    size_t queuedVideoFrames();
    size_t queuedAudioFrames();
    uint64_t droppedFrames() const { return m_dropped.load(); }
    bool failed() const { return m_failed.load(); }

    // The temporary name the file has while it is written.
    static std::string partialPath(const std::string& path);

    struct Queued;
    struct Writer;

private:
    void run();

    std::atomic<int> m_refs{1};
    std::string m_cameraID;
    std::string m_filePath;
    PBaseLocalRecodeHandler* m_handler;
    LocalRecordOptions m_options;
    PBThreadWindows* m_thread = nullptr;

    std::atomic<bool> m_stopRequested{true};
    std::atomic<bool> m_failed{false};
    std::atomic<bool> m_saved{false};
    std::atomic<uint64_t> m_dropped{0};

    PBLock m_videoLock;
    std::deque<std::unique_ptr<Queued>> m_videoQueue;
    bool m_waitKeyFrame = false;  // after a dropped backlog: frames up to the next key frame go
    PBLock m_audioLock;
    std::deque<std::unique_ptr<Queued>> m_audioQueue;

    friend struct Writer;
};

class PBMediaLocalRecordManagerImpl : public PBMediaLocalRecordManager {
public:
    explicit PBMediaLocalRecordManagerImpl(const LocalRecordOptions& options = LocalRecordOptions());
    // Stops every recording.
    ~PBMediaLocalRecordManagerImpl() override;

    bool startLocalRecord(const std::string& cameraID, const char* filePath,
                          PBaseLocalRecodeHandler* handler) override;
    bool stopLocalRecord(const std::string& cameraID) override;
    void inputVideoFrame(const std::string& cameraID, PBVideoFrame* frame) override;
    void inputAudioFrame(const std::string& cameraID, PBAudioFrame* frame) override;

    // The camera's recorder with a reference the caller releases, or null (tests, benchmarks).
    PBMediaLocalRecord* acquire(const std::string& cameraID);

private:
    PBLock m_lock;
    std::map<std::string, PBMediaLocalRecord*> m_recorders;
    LocalRecordOptions m_options;
};

}  // namespace pbase
