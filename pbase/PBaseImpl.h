/*
 * Declares the engine facade, which serves the public PBase calls and also takes P2P, video and
 * voice engine events as their handler. A request names a camera by ID. lookUp turns that ID into
 * the camera and its engine, and work is posted as a message to a camera thread, where
 * processMessage runs it. Result callbacks wait in two maps, one keyed by message type and one by
 * response code. Camera state timers sit in a third map keyed by camera ID, and all three maps
 * share m_mapLock. The relay-quality policy, the spare-thread bookkeeping and the talk state each
 * have a lock of their own.
 */
#pragma once
// The engine facade: registry, camera threads, posting, callbacks and the relay-quality policy.

#include "pbase/P2PEngineHandler.h"
#include "pbase/PBase.h"
#include "pbase/PBObject.h"
#include "pbase/PBaseParts.h"
#include "pbase/VideoEngineHandler.h"
#include "pbase/VoiceEngineHandler.h"

#include <array>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace pbase {

// These are only declared here, because the class refers to them only through pointers.
class PBCamera;
class PBCameraManager;
class P2PEngine;
class P2PEngineManager;
class PBMessage;
class PBThreadWindows;
class PBTimerService;
class VideoEngine;
class VoiceEngine;
class PBMediaLocalRecordManager;

// One object both issues requests to the engines and receives their replies, frames and state
// changes through the three handler interfaces.
class PBaseImpl : public PBase,
                  public P2PEngineHandler,
                  public VideoEngineHandler,
                  public VoiceEngineHandler {
public:
    // The process-wide engine, made from defaultPBaseParts() with the process-wide registry
    // and engine manager; never destroyed.
    static PBaseImpl* getInstance(PBaseHandler* handler = nullptr);

    // An engine with a registry and engine manager of its own. Destroying it stops its camera
    // threads and frees what they had not run.
    explicit PBaseImpl(PBaseParts parts);
    ~PBaseImpl() override;
    // Copying is deleted because the object holds camera threads, pending callbacks and possibly
    // managers of its own, all of which need a single owner.
    PBaseImpl(const PBaseImpl&) = delete;
    PBaseImpl& operator=(const PBaseImpl&) = delete;

    // Keeps the first non-null handler.
    void setHandler(PBaseHandler* handler);

    // PBase
    int start() override;
    void stop() override;
    void shutdown() override;
    void registerCamera(const std::string& cameraID, int p2pType, const std::string& user,
                        const std::string& password, int wakeup, const std::string& serverString,
                        const std::string& connectKey) override;
    void reservedCameraOperation(int value) override;
    int connectCamera(const std::string& cameraID, bool force) override;
    int disconnectCamera(const std::string& cameraID) override;
    bool checkSession(const std::string& cameraID) override;
    int startVideo(const std::string& cameraID, int64_t startTime, int stream, PBResultCallback callback) override;
    int startLiveVideo(const std::string& cameraID, int stream, PBResultCallback callback) override;
    int stopVideo(const std::string& cameraID) override;
    int startListen(const std::string& cameraID, PBResultCallback callback) override;
    int stopListen(const std::string& cameraID) override;
    int openTalkChannel(const std::string& cameraID, PBResultCallback callback) override;
    int closeTalkChannel(const std::string& cameraID) override;
    int startTalk(const std::string& cameraID, int talkMode, bool aac, PBResultCallback callback) override;
    int stopTalk(const std::string& cameraID) override;
    void sendTalkAudio(int64_t unused, const void* pcm, int length) override;
    int getCameraInfo(const std::string& cameraID, PBResultCallback callback) override;
    int getCameraVersion(const std::string& cameraID, PBResultCallback callback) override;
    int getVideoRecordInfo(const std::string& cameraID, PBResultCallback callback) override;
    int setVideoResolution(const std::string& cameraID, int stream, PBResultCallback callback) override;
    int sendCmd1329(const std::string& cameraID, int value, PBResultCallback callback) override;
    int sendCmd1321(const std::string& cameraID, int value, int unused1, int unused2, PBResultCallback callback) override;
    int sendCmd1302(const std::string& cameraID, const std::string& text, PBResultCallback callback) override;
    int sendCmd1308(const std::string& cameraID, PBResultCallback callback) override;
    int sendCmd1309(const std::string& cameraID, PBResultCallback callback) override;
    int sendCmd1304(const std::string& cameraID, bool flag, PBResultCallback callback) override;
    int sendCmd1305(const std::string& cameraID, bool flag, PBResultCallback callback) override;
    int sendCmd131F(const std::string& cameraID, unsigned char value, PBResultCallback callback) override;
    int sendCmd130A(const std::string& cameraID, bool flag, PBResultCallback callback) override;
    int sendCmd1315(const std::string& cameraID, unsigned char value, PBResultCallback callback) override;
    int sendCmd132D(const std::string& cameraID, int value, PBResultCallback callback) override;
    int sendCmd132F(const std::string& cameraID, int value, PBResultCallback callback) override;
    int sendCmd1325(const std::string& cameraID, unsigned char a, int b, int c, int d, int e, int f,
                    PBResultCallback callback) override;
    int sendCmd1327(const std::string& cameraID, PBResultCallback callback) override;
    int sendCmd132B(const std::string& cameraID, int a, int b, int c, int d, int e, int f,
                    PBResultCallback callback) override;
    int sendCmd1335(const std::string& cameraID, int value, PBResultCallback callback) override;
    int sendCmd1331(const std::string& cameraID, int value, PBResultCallback callback) override;
    int sendCmd1333(const std::string& cameraID, int value, PBResultCallback callback) override;
    int sendCameraSetting(const std::string& cameraID, int value, PBResultCallback callback) override;
    int sendCmd1339(const std::string& cameraID, PBResultCallback callback) override;
    int sendCmd1341(const std::string& cameraID, PBResultCallback callback) override;
    int sendCmd1343(const std::string& cameraID, PBResultCallback callback) override;
    int sendCmd133F(const std::string& cameraID, int value, PBResultCallback callback) override;
    int sendCmd1347(const std::string& cameraID, int value, PBResultCallback callback) override;
    int sendCmd1349(const std::string& cameraID, PBResultCallback callback) override;
    int sendCmd1345(const std::string& cameraID, int value, PBResultCallback callback) override;
    int sendCmd03C0(const std::string& cameraID, int value, PBResultCallback callback) override;
    int sendCmd133B(const std::string& cameraID, int value, PBResultCallback callback) override;
    int sendCmd133D(const std::string& cameraID, PBResultCallback callback) override;
    int sendCmd134F(const std::string& cameraID, int value, PBResultCallback callback) override;
    int sendCmd1351(const std::string& cameraID, int value, PBResultCallback callback) override;
    int sendCmd1355(const std::string& cameraID, PBResultCallback callback) override;
    int sendCmd4000(const std::string& cameraID, PBResultCallback callback) override;
    int sendCmd4002(const std::string& cameraID, int value, PBResultCallback callback) override;
    int sendCmd4006(const std::string& cameraID, int value, PBResultCallback callback) override;
    int sendCmd4007(const std::string& cameraID, int a, int b, PBResultCallback callback) override;
    int sendCmd4009(const std::string& cameraID, int a, int b, PBResultCallback callback) override;
    int sendCmd400B(const std::string& cameraID, int value, PBResultCallback callback) override;
    int sendCmd4010(const std::string& cameraID, int value, PBResultCallback callback) override;
    int ctrlPTZDirection(const std::string& cameraID, int direction, int value, PBResultCallback callback) override;
    int stopCtrlPTZDirection(const std::string& cameraID, PBResultCallback callback) override;
    int sendCmd4014(const std::string& cameraID, PBResultCallback callback) override;
    int sendCmd4015(const std::string& cameraID, int a, int b, PBResultCallback callback) override;
    PBAudioFrame* getAudioFrame(const std::string& cameraID) override;
    int copyAudioData(const std::string& cameraID, void* buffer, int* size) override;
    int setLogLevel(int level) override;
    int setLogMask(int mask) override;
    // The twelve values match the twelve slots of m_relayQualityPolicy: a default percentage, a
    // window percentage, then five start/end pairs.
    void setRelayQualityPolicy(int defaultPercent, int windowPercent, int start1, int end1, int start2, int end2,
                               int start3, int end3, int start4, int end4, int start5, int end5) override;
    bool startLocalRecord(const std::string& cameraID, const char* filePath, PBaseLocalRecodeHandler* handler) override;
    bool stopLocalRecord(const std::string& cameraID) override;
    int checkDeviceOnline(const std::string& cameraID, int timeoutSeconds, void* result) override;

    // P2PEngineHandler
    void onCameraState(PBCamera* camera, int state) override;
    void onP2PError(PBCamera* camera, int code) override;
    void onCommandResult(PBCamera* camera, P2PCommand* reply, int result) override;
    void onConnectResult(PBCamera* camera, int result, bool attempted) override;
    void onRecvVideoFrame(PBCamera* camera, PBVideoFrame* frame) override;
    void onRecvAudioFrame(PBCamera* camera, PBAudioFrame* frame) override;
    void onSessionTooMany(PBCamera* camera, int count, bool post) override;
    // The engine calls this for a camera and stream. It reads the values stored by
    // setRelayQualityPolicy, so both sides go through m_policyLock.
    int applyRelayQualityPolicy(PBCamera* camera, int stream) override;

    // VideoEngineHandler
    void onVideoFrameReadyForRender(PBVideoFrame* frame) override;

    // VoiceEngineHandler
    void onAudioFrameReady(const std::string& cameraID) override;
    void onTalkFrameEncoded(PBAudioFrame* frame, bool aac) override;

    // Runs one posted message on the camera's thread and deletes it; always true.
    bool processMessage(PBCamera* camera, PBMessage* message);

    // This is either the facade's own manager or the process-wide one, depending on which
    // constructor built it.
    PBCameraManager* cameraManager() const { return m_cameraManager; }
    P2PEngineManager* engineManager() const { return m_engineManager; }
    // The camera's state timer id, 0 when none runs.
    unsigned cameraStateTimerId(const std::string& cameraID);

private:
    // Both public ways in lead here. getInstance asks for the process-wide registry and engine
    // manager, and the public constructor asks for new ones owned by the facade.
    PBaseImpl(PBaseParts parts, bool processWide);

    // Each thread handed out is recorded in m_cameraThreads under m_spareThreadLock. That list is
    // how the destructor finds the threads to stop.
    PBThreadWindows* newCameraThread();
    // 0 with the camera and its engine, or -10007 / -10004 / -10005.
    int lookUp(const std::string& cameraID, PBCamera*& camera, P2PEngine*& engine);
    // The counterpart on the camera's thread is processMessage, which runs the message and deletes
    // it.
    int post(PBCamera* camera, PBMessage* message);
    // Each map holds at most one callback per int key, so only one callback can wait per message
    // type or per response code at a time.
    void storeMessageCallback(int type, PBResultCallback callback);
    void storeCommandCallback(int responseCode, PBResultCallback callback);
    // request is the command sent, and response is the code its reply will carry, which is the key
    // under which the callback is stored. words are the command's parameters.
    int postCommand(const std::string& cameraID, int request, int response, const std::vector<int32_t>& words,
                    PBResultCallback callback);
    // Used when the camera has already been resolved and the command already built.
    int postCommandTo(PBCamera* camera, P2PCommand* command, int response, PBResultCallback callback);
    // The timer id is kept in m_cameraStateTimers under the camera's ID. That entry is what
    // cameraStateTimerId reads, and it reads 0 when no entry exists.
    void startCameraStateTimer(PBCamera* camera);
    void stopCameraStateTimer(PBCamera* camera);
    void cameraStateTimerProc(PBCamera* camera, const std::shared_ptr<unsigned>& timerId);
    void onUpdateCameraState(PBCamera* camera, int state);
    // A session closed to make room for another camera: its owner hears -10016.
    void reportSessionGivenUp(PBCamera* camera);
    // The handler is read atomically, so callbacks on camera threads need no lock against
    // setHandler.
    PBaseHandler* handler() const { return m_handler.load(); }

    // Null until the first non-null handler arrives.
    std::atomic<PBaseHandler*> m_handler{nullptr};
    // Atomic so that it can be read on camera threads while another thread sets it.
    std::atomic<bool> m_shutDown{false};
    bool m_processWide = false;
    // Set only when the facade built its own manager; m_cameraManager then points at it. Otherwise
    // the unique pointer stays empty and the raw pointer refers to the process-wide manager.
    std::unique_ptr<PBCameraManager> m_ownCameraManager;
    PBCameraManager* m_cameraManager = nullptr;
    std::unique_ptr<P2PEngineManager> m_ownEngineManager;
    P2PEngineManager* m_engineManager = nullptr;
    // These come from the PBaseParts factories. They are not owned and are null for any component
    // the build does not provide.
    VideoEngine* m_videoEngine = nullptr;
    VoiceEngine* m_voiceEngine = nullptr;
    PBMediaLocalRecordManager* m_recordManager = nullptr;
    std::shared_ptr<PBClock> m_clock;
    std::shared_ptr<PBRandomSource> m_random;
    // Taken from the parts and not owned.
    PBTimerService* m_timers = nullptr;

    std::mutex m_mapLock;  // the three maps below
    std::map<int, PBResultCallback> m_commandResultCallbacks;
    std::map<int, PBResultCallback> m_messageResultCallbacks;
    std::map<std::string, unsigned> m_cameraStateTimers;

    PBLock m_spareThreadLock;
    // Guarded by m_spareThreadLock, like the list below.
    PBThreadWindows* m_spareCameraThread = nullptr;
    std::vector<PBThreadWindows*> m_cameraThreads;  // every thread handed out, under m_spareThreadLock

    std::mutex m_policyLock;
    // The braces value-initialise the array, so every slot reads 0 until setRelayQualityPolicy is
    // called.
    std::array<int, 12> m_relayQualityPolicy{};

    std::mutex m_talkLock;
    // This and m_talkCamera sit with m_talkLock, the lock declared just above them.
    int m_talkFrameCounter = 0;
    PBCamera* m_talkCamera = nullptr;
};

}  // namespace pbase
