// One simulated camera: its endpoint on the P2P layer's device side, its sessions, its
// pan-tilt, sleep and fault state, and the talk audio it has taken.
#pragma once

#include "platform/p2p/P2PDevice.h"
#include "tools/camsim/DataSet.h"
#include "tools/camsim/Media.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace camsim {

struct Link;

class Camera {
public:
    // media: the encoded loops the camera sends, shared by the cameras; outlives the camera.
    Camera(CameraConfig config, std::string authUser, std::string directory, std::string talkDir, MediaLibrary& media);
    ~Camera();

    bool start(std::string& error);
    // Starts encoding the camera's video loop, so that it is ready by the time a client asks.
    void prepareMedia();
    void stop();
    // Live frames carry the wall-clock time of their hand-off to the session (after encoding)
    // in their time fields, for latency measurements. Off by default.
    static void setStampSend(bool on);
    const std::string& id() const { return cfg_.id; }
    const CameraConfig& config() const { return cfg_; }

    // Control interface.
    std::string statusJson();
    std::string talkJson();
    // name: refuseAuth, dropAfterFrames, stallAfterFrames, stallMs, noFreeSession, askResend.
    // False when unknown.
    bool setFault(const std::string& name, int value);
    void clearFaults();
    void setAsleep(bool asleep);
    bool setOnline(bool online);
    void dropSessions();

private:
    friend struct Link;
    omd::p2p::DeviceEndpoint::Answer admit(const omd::p2p::DeviceEndpoint::Request& request);
    void serve(std::shared_ptr<omd::p2p::Session> session);
    void serveTnp(Link& link);
    void serveIotc(Link& link);
    void mediaLoop(Link& link);
    void tnpTalkLoop(Link& link);
    void iotcTalkLoop(Link& link);
    // Runs one command (payload in host order); returns false when no reply is sent.
    bool handleCommand(Link& link, uint16_t type, const std::vector<uint8_t>& payload, uint16_t& replyType,
                       std::vector<uint8_t>& reply);
    bool authenticate(const std::string& nonce, const std::string& hash);
    bool takeResendFault();
    void takeTalk(uint8_t flags, uint16_t seq, const uint8_t* data, size_t size);
    void updatePanTilt();  // mutex held
    uint8_t panTiltBits();  // mutex held
    Faults faults();
    VideoFormat videoFormat() const;

    CameraConfig cfg_;
    const std::string authUser_;
    const std::string directory_;
    const std::string talkDir_;
    MediaLibrary& media_;
    std::unique_ptr<omd::p2p::DeviceEndpoint> endpoint_;

    std::mutex mutex_;
    bool stopping_ = false;
    bool asleep_ = false;
    bool online_ = true;
    int waking_ = 0;                   // wake-up connects waiting for the camera to wake
    std::condition_variable awake_;    // asleep_ cleared or stopping_ set
    std::set<std::shared_ptr<omd::p2p::Session>> sessions_;
    // pan-tilt
    double pan_ = 0, tilt_ = 0;
    int moving_ = 0;  // direction 1 up, 2 down, 3 left, 4 right; 0 still
    std::chrono::steady_clock::time_point movedAt_;
    int ptzCommands_ = 0;
    // talk
    uint64_t talkFrames_ = 0, talkBytes_ = 0;
    int talkFlags_ = -1, talkMode_ = -1, talkSeq_ = -1;
    bool talkStarted_ = false;
    TalkDecoder talkDecoder_;
    // counters
    uint64_t videoFrames_ = 0, audioFrames_ = 0, commands_ = 0, authFailures_ = 0, connects_ = 0;
    int lastStream_ = -1;
    int64_t lastPlayback_ = -1;  // the start time of the last playback request, read as UTC
    int playbackRequests_ = 0;
    int playSpeed_ = 1;          // the last value of command 0x1337
    const char* videoMode_ = "off";  // what the last video command asked for: off, live, playback
    int lastCommand_ = -1;
};

}  // namespace camsim
