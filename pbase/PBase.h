#pragma once
// The camera engine as the application sees it.
//
// Obtain the engine once with PBase::getInstance(handler) and call start(). Cameras are
// registered with their P2P credentials; connect, video, listen, talk and every camera command
// are posted to the camera's own "CAMERA_THREAD" and return at once with the posting result,
// their outcome arriving through PBaseHandler and the result callbacks. Registration,
// disconnect, audio pulling, talk audio, local recording and the relay-quality policy run on
// the caller's thread.
//
// Results: 0 success; -10004 camera not registered; -10005 no engine for the camera's kind;
// -10007 empty camera id or null argument; -10012 not supported (also: the part of the engine
// that would do the work is not available); -10013 P2P library not initialised; -10014 too many
// connections in progress; -10015 the system's random generator failed (no nonce, no
// connection); -10016 (through onPBError) the engine closed the camera's idle session to make
// room for another camera; -10017 (through onPBError) no memory for the session's receive
// buffers; -10002 no session; -10000 bad argument or engine not started;
// -1 message not posted. The P2P libraries' own codes pass through unchanged.

#include <cstdint>
#include <string>

namespace pbase {

class PBVideoFrame;
class PBAudioFrame;

enum PBResultCode {
    PB_OK = 0,
    PB_ERR_NOT_POSTED = -1,
    PB_ERR_BAD_ARGUMENT = -10000,
    PB_ERR_NO_SESSION = -10002,
    PB_ERR_NOT_REGISTERED = -10004,
    PB_ERR_NO_ENGINE = -10005,
    PB_ERR_EMPTY_ID = -10007,
    PB_ERR_NOT_SUPPORTED = -10012,
    PB_ERR_NOT_INITIALISED = -10013,
    PB_ERR_TOO_MANY_CONNECTIONS = -10014,
    PB_ERR_NO_RANDOM = -10015,
    PB_ERR_SESSION_GIVEN_UP = -10016,
    PB_ERR_NO_MEMORY = -10017,
};

// Result of posted work or a camera's reply to a command. Runs on an engine thread; data is
// valid only during the call (null and 0 for results of posted operations).
typedef void (*PBResultCallback)(const std::string& cameraID, int result, const void* data, int size);

// Implemented by the application; called on engine threads.
class PBaseHandler {
public:
    PBaseHandler() {}
    // The engines' progress states (10 idle ... 90 video requested); 99 is never passed.
    virtual void onCameraState(const std::string& cameraID, int state) = 0;
    virtual void onPBError(const std::string& cameraID, int errorCode) = 0;
    // result: connection mode 0-3, or a negative code; attempted false when a session existed.
    virtual void onConnectResult(const std::string& cameraID, int result, bool attempted) = 0;
    // The decoded I420 picture, valid only during the call.
    virtual void onVideoFrameReadyForRender(PBVideoFrame* frame) = 0;
    virtual void onAudioFrameReady(const std::string& cameraID) = 0;
    // The relay-quality policy lowered an explicit high-definition request.
    virtual void onResolutionLimited(const std::string& cameraID) = 0;
    virtual ~PBaseHandler() {}
};

// Implemented by the application; called on the recording thread.
class PBaseLocalRecodeHandler {
public:
    PBaseLocalRecodeHandler() {}
    virtual void onLocalRecordError(const std::string& cameraID) = 0;
    virtual void onLocalRecordDurationChanged(const std::string& cameraID, long long seconds) = 0;
    virtual ~PBaseLocalRecodeHandler() {}
};

class PBase {
public:
    // The process-wide engine; the first non-null handler given is kept.
    static PBase* getInstance(PBaseHandler* handler);

    virtual int start() = 0;
    virtual void stop() = 0;
    // Ends the engine for good, before the process exits, on the thread that drives the engine
    // once nothing else calls it: connects in progress are broken off, every camera is
    // disconnected, camera threads, receive threads and timers are stopped and joined, and the
    // P2P libraries are released. Later calls do nothing; later requests are refused.
    virtual void shutdown() = 0;
    virtual void registerCamera(const std::string& cameraID, int p2pType, const std::string& user,
                                const std::string& password, int wakeup, const std::string& serverString,
                                const std::string& connectKey) = 0;
    virtual void reservedCameraOperation(int value) = 0;
    virtual int connectCamera(const std::string& cameraID, bool force) = 0;
    virtual int disconnectCamera(const std::string& cameraID) = 0;
    virtual bool checkSession(const std::string& cameraID) = 0;
    virtual int startVideo(const std::string& cameraID, int64_t startTime, int stream, PBResultCallback callback) = 0;
    virtual int startLiveVideo(const std::string& cameraID, int stream, PBResultCallback callback) = 0;
    virtual int stopVideo(const std::string& cameraID) = 0;
    virtual int startListen(const std::string& cameraID, PBResultCallback callback) = 0;
    virtual int stopListen(const std::string& cameraID) = 0;
    virtual int openTalkChannel(const std::string& cameraID, PBResultCallback callback) = 0;
    virtual int closeTalkChannel(const std::string& cameraID) = 0;
    virtual int startTalk(const std::string& cameraID, int talkMode, bool aac, PBResultCallback callback) = 0;
    virtual int stopTalk(const std::string& cameraID) = 0;
    virtual void sendTalkAudio(int64_t unused, const void* pcm, int length) = 0;

    // Camera commands: the reply reaches the callback stored for its response code.
    virtual int getCameraInfo(const std::string& cameraID, PBResultCallback callback) = 0;
    virtual int getCameraVersion(const std::string& cameraID, PBResultCallback callback) = 0;
    virtual int getVideoRecordInfo(const std::string& cameraID, PBResultCallback callback) = 0;
    virtual int setVideoResolution(const std::string& cameraID, int stream, PBResultCallback callback) = 0;
    virtual int sendCmd1329(const std::string& cameraID, int value, PBResultCallback callback) = 0;
    virtual int sendCmd1321(const std::string& cameraID, int value, int unused1, int unused2, PBResultCallback callback) = 0;
    virtual int sendCmd1302(const std::string& cameraID, const std::string& text, PBResultCallback callback) = 0;
    virtual int sendCmd1308(const std::string& cameraID, PBResultCallback callback) = 0;
    virtual int sendCmd1309(const std::string& cameraID, PBResultCallback callback) = 0;
    virtual int sendCmd1304(const std::string& cameraID, bool flag, PBResultCallback callback) = 0;
    virtual int sendCmd1305(const std::string& cameraID, bool flag, PBResultCallback callback) = 0;
    virtual int sendCmd131F(const std::string& cameraID, unsigned char value, PBResultCallback callback) = 0;
    virtual int sendCmd130A(const std::string& cameraID, bool flag, PBResultCallback callback) = 0;
    virtual int sendCmd1315(const std::string& cameraID, unsigned char value, PBResultCallback callback) = 0;
    virtual int sendCmd132D(const std::string& cameraID, int value, PBResultCallback callback) = 0;
    virtual int sendCmd132F(const std::string& cameraID, int value, PBResultCallback callback) = 0;
    virtual int sendCmd1325(const std::string& cameraID, unsigned char a, int b, int c, int d, int e, int f,
                            PBResultCallback callback) = 0;
    virtual int sendCmd1327(const std::string& cameraID, PBResultCallback callback) = 0;
    virtual int sendCmd132B(const std::string& cameraID, int a, int b, int c, int d, int e, int f,
                            PBResultCallback callback) = 0;
    virtual int sendCmd1335(const std::string& cameraID, int value, PBResultCallback callback) = 0;
    virtual int sendCmd1331(const std::string& cameraID, int value, PBResultCallback callback) = 0;
    virtual int sendCmd1333(const std::string& cameraID, int value, PBResultCallback callback) = 0;
    virtual int sendCameraSetting(const std::string& cameraID, int value, PBResultCallback callback) = 0;
    virtual int sendCmd1339(const std::string& cameraID, PBResultCallback callback) = 0;
    virtual int sendCmd1341(const std::string& cameraID, PBResultCallback callback) = 0;
    virtual int sendCmd1343(const std::string& cameraID, PBResultCallback callback) = 0;
    virtual int sendCmd133F(const std::string& cameraID, int value, PBResultCallback callback) = 0;
    virtual int sendCmd1347(const std::string& cameraID, int value, PBResultCallback callback) = 0;
    virtual int sendCmd1349(const std::string& cameraID, PBResultCallback callback) = 0;
    virtual int sendCmd1345(const std::string& cameraID, int value, PBResultCallback callback) = 0;
    virtual int sendCmd03C0(const std::string& cameraID, int value, PBResultCallback callback) = 0;
    virtual int sendCmd133B(const std::string& cameraID, int value, PBResultCallback callback) = 0;
    virtual int sendCmd133D(const std::string& cameraID, PBResultCallback callback) = 0;
    virtual int sendCmd134F(const std::string& cameraID, int value, PBResultCallback callback) = 0;
    virtual int sendCmd1351(const std::string& cameraID, int value, PBResultCallback callback) = 0;
    virtual int sendCmd1355(const std::string& cameraID, PBResultCallback callback) = 0;
    virtual int sendCmd4000(const std::string& cameraID, PBResultCallback callback) = 0;
    virtual int sendCmd4002(const std::string& cameraID, int value, PBResultCallback callback) = 0;
    virtual int sendCmd4006(const std::string& cameraID, int value, PBResultCallback callback) = 0;
    virtual int sendCmd4007(const std::string& cameraID, int a, int b, PBResultCallback callback) = 0;
    virtual int sendCmd4009(const std::string& cameraID, int a, int b, PBResultCallback callback) = 0;
    virtual int sendCmd400B(const std::string& cameraID, int value, PBResultCallback callback) = 0;
    virtual int sendCmd4010(const std::string& cameraID, int value, PBResultCallback callback) = 0;
    virtual int ctrlPTZDirection(const std::string& cameraID, int direction, int value, PBResultCallback callback) = 0;
    virtual int stopCtrlPTZDirection(const std::string& cameraID, PBResultCallback callback) = 0;
    virtual int sendCmd4014(const std::string& cameraID, PBResultCallback callback) = 0;
    virtual int sendCmd4015(const std::string& cameraID, int a, int b, PBResultCallback callback) = 0;

    // The next decoded frame of the listened camera (the caller deletes it), or null.
    virtual PBAudioFrame* getAudioFrame(const std::string& cameraID) = 0;
    virtual int copyAudioData(const std::string& cameraID, void* buffer, int* size) = 0;
    virtual int setLogLevel(int level) = 0;
    virtual int setLogMask(int mask) = 0;
    // Default and window percentages, then up to five windows (start, end) in seconds of the day.
    virtual void setRelayQualityPolicy(int defaultPercent, int windowPercent, int start1, int end1, int start2,
                                       int end2, int start3, int end3, int start4, int end4, int start5,
                                       int end5) = 0;
    // Records the camera's received video and listened sound into filePath (UTF-8, ".mp4");
    // false when no recording could be started (pbase/media/PBMediaLocalRecordManager.h).
    virtual bool startLocalRecord(const std::string& cameraID, const char* filePath,
                                  PBaseLocalRecodeHandler* handler) = 0;
    // True when the camera's recording ended with its file complete at its path.
    virtual bool stopLocalRecord(const std::string& cameraID) = 0;
    // Non-zero when the camera is online; 0 also for unknown cameras.
    virtual int checkDeviceOnline(const std::string& cameraID, int timeoutSeconds, void* result) = 0;

protected:
    PBase() {}
    ~PBase() {}
};

// The engine's version text.
const char* getVersion();

}  // namespace pbase
