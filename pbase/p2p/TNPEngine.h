#pragma once
// The engine of PPPP cameras (P2P kind 0): the TNP camera protocol over a PPPP session.
//
// Every message on a channel starts with an 8-byte header (version, I/O type, 2 reserved bytes,
// big-endian body size). Channel 0 carries commands and their replies, channel 1 audio (and talk
// audio to the camera), channels 2 to 5 video. Each connected camera has six receive threads
// named "TNP_RECV_DATA", one per channel, each reading into a buffer of its own.
//
// Commands carry a 40-byte command header with "nonce,hash" authentication and a payload in
// network byte order; the engine keeps every sent command until its reply (numbers are 16-bit)
// so that a camera may ask for it again. Video frames are passed on in sequence order: frames
// ahead of a gap wait in a bounded reorder queue until the gap fills or a key frame arrives.
//
// Messages shorter than their headers say, or larger than a channel's buffer, are never read
// past their end: replies and frames too short to hold their headers are dropped, an oversized
// header ends the channel's thread with -3040 (reported on channel 0).

#include "pbase/p2p/P2PEngine.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <set>

namespace pbase {

class TNPCamera;

class TNPEngine : public P2PEngine {
public:
    // Frames that wait for a missing predecessor; beyond this the gap is given up (the waiting
    // frames are dropped and the next key frame restarts the sequence).
    static constexpr size_t kReorderQueueCap = 128;
    // Talk frames are dropped while more than this many bytes wait to be sent on channel 1.
    static constexpr uint32_t kTalkBacklogLimit = 150000;
    static constexpr int kChannelCount = 6;

    explicit TNPEngine(P2PEngineHandler* handler = nullptr);
    // Disconnects cameras still connected through this engine, then releases the library.
    ~TNPEngine() override;

    int startEngine() override;
    void stopEngine() override;
    bool checkSession(PBCamera* camera) override;
    int checkDeviceOnline(PBCamera* camera, int seconds, void* result) override;
    int stopVideo(PBCamera* camera) override;
    void convertPayloadByteOrder(P2PCommand* command, bool toHost) override;
    void afterConnect(PBCamera* camera) override;

    // The receive buffer of a channel: 102400, 10240, 1048576 (2 and 4) or 307200 bytes.
    static int receiveBufferSize(int channel);
    // Checks a received 8-byte header: 0 with the body size, 1 when there is no body to read, or
    // -3040 when the body would not fit the channel's buffer. Records the camera's version.
    int takeHeader(TNPCamera* camera, int channel, const uint8_t* header, uint32_t& dataSize);
    // One message body of a channel, as the receive threads hand it on (also for tests).
    void processChannelMessage(TNPCamera* camera, int channel, uint8_t* body, int length);
    void processCommandData(TNPCamera* camera, uint8_t* body, int length);
    void processAudioData(TNPCamera* camera, uint8_t* body, int length);
    void processVideoData(TNPCamera* camera, uint8_t* body, int length);

protected:
    int doConnectCamera(PBCamera* camera) override;
    int doDisconnectCamera(PBCamera* camera) override;
    int doStartVideo(PBCamera* camera, int64_t startTime) override;
    int doSendP2PCommand(PBCamera* camera, P2PCommand* command) override;
    int doSendAudioFrame(PBCamera* camera, P2PTalkFrame* frame) override;

private:
    struct ReceiveContext;

    // Writes one command message under the camera's lock (a fresh nonce when it has a password).
    int sendTNPCommand(TNPCamera* camera, int commandType, const uint8_t* exHeader, int exHeaderSize,
                       const uint8_t* payload, int payloadSize, uint16_t number);
    // Stores the command under the camera's next number, writes it, and advances the numbering;
    // the entry is taken back when the write fails. Runs under the camera's lock.
    int sendAndStore(TNPCamera* camera, P2PCommand* command, bool convert);
    void resendCommand(TNPCamera* camera, uint16_t number, int& resultCode, bool& done);
    bool storePending(TNPCamera* camera, P2PCommand* command, uint16_t number);
    void advanceNumber(TNPCamera* camera);
    void erasePending(TNPCamera* camera, uint16_t number);
    // Releases the entry of a reply's number; an unknown number clears every entry and restarts
    // the numbering at 0.
    void removePending(TNPCamera* camera, uint16_t number);

    void startReceiveDataThreads(TNPCamera* camera, int session);
    void receiveDataThreadProcessor(ReceiveContext& context);

    std::mutex m_liveLock;
    std::set<TNPCamera*> m_liveCameras;  // cameras with receive threads of this engine
};

}  // namespace pbase
