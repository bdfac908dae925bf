/*
 * Implements the PBase engine. Each request is checked against the camera registry and then either
 * handled on the caller's thread or wrapped as a PBMessage and posted to the camera's own thread.
 * There processMessage hands it to the P2P engine of the camera's kind and passes the result to
 * the callback stored for its message type. The same object handles events from the P2P, video and
 * voice engines and forwards states, errors, frames and command replies to the application's
 * PBaseHandler. A per-camera one-shot timer holds back state reports after a video start, and talk
 * audio is framed here for the camera set by the last processed talk start. The destructor calls
 * shutdown, which does its work only once.
 */
#include "pbase/PBaseImpl.h"

#include "pbase/P2PCommand.h"
#include "pbase/P2PEngineManager.h"
#include "pbase/P2PTalkFrame.h"
#include "pbase/PBAudioFrame.h"
#include "pbase/PBCamera.h"
#include "pbase/PBCameraManager.h"
#include "pbase/PBLog.h"
#include "pbase/PBMemory.h"
#include "pbase/PBMessage.h"
#include "pbase/PBThread.h"
#include "pbase/PBTimer.h"
#include "pbase/audio/VoiceEngine.h"
#include "pbase/media/PBMediaLocalRecordManager.h"
#include "pbase/p2p/P2PEngine.h"
#include "pbase/video/PBVideoFrame.h"
#include "pbase/video/VideoEngine.h"

#include <cstring>

namespace pbase {

namespace {
// How long the engine's own state reports are held back after a video start. When the timer fires,
// the camera's state at that moment is reported once in their place.
constexpr int kCameraStateHoldMs = 1000;
// The name given to every camera thread, including the spare one.
constexpr const char* kCameraThreadName = "CAMERA_THREAD";
}  // namespace

const char* getVersion() { return "1.1.5"; }

PBase* PBase::getInstance(PBaseHandler* handler) { return PBaseImpl::getInstance(handler); }

// The process-wide engine is built on the first call, with the default parts and the singleton
// registry and engine manager. Function-local static initialisation runs once even when callers
// race. Later calls only offer their handler, which setHandler keeps only if none is set yet.
PBaseImpl* PBaseImpl::getInstance(PBaseHandler* handler) {
    static PBaseImpl* instance = new PBaseImpl(defaultPBaseParts(), true);
    instance->setHandler(handler);
    return instance;
}

// Builds an engine that owns its own registry and engine manager rather than sharing the
// process-wide ones.
PBaseImpl::PBaseImpl(PBaseParts parts) : PBaseImpl(std::move(parts), false) {}

PBaseImpl::PBaseImpl(PBaseParts parts, bool processWide) : m_processWide(processWide) {
    setLogLevelValue(4);
    // The process-wide engine shares the singleton registry and engine manager, so
    // parts.p2pEngines is used only by an engine built with its own manager.
    if (processWide) {
        m_cameraManager = PBCameraManager::getInstance();
        m_engineManager = P2PEngineManager::getInstance(this);
    } else {
        m_ownCameraManager = std::make_unique<PBCameraManager>();
        m_cameraManager = m_ownCameraManager.get();
        m_ownEngineManager = std::make_unique<P2PEngineManager>(this, parts.p2pEngines);
        m_engineManager = m_ownEngineManager.get();
    }
    // Each part is optional. Without one, the public calls that need it return
    // PB_ERR_NOT_SUPPORTED, false or null instead of working.
    if (parts.videoEngine) m_videoEngine = parts.videoEngine(this);
    if (parts.voiceEngine) m_voiceEngine = parts.voiceEngine(this);
    if (parts.recordManager) m_recordManager = parts.recordManager();
    if (m_recordManager) {
        // Received frames of recorded cameras reach the recording from both paths.
        if (m_videoEngine) m_videoEngine->setRecordInput(m_recordManager);
        if (m_voiceEngine) m_voiceEngine->setRecordManager(m_recordManager);
    }
    // A missing clock, random source or timer service falls back to the system one, so later code
    // uses them without checking for null.
    m_clock = parts.clock ? parts.clock : systemClock();
    m_random = parts.random ? parts.random : defaultRandomSource();
    m_timers = parts.timers ? parts.timers : PBTimerService::system();

    // One spare camera thread exists from the start. registerCamera hands it to the next new
    // camera and makes another, so a camera gets a thread that is already running.
    PBLockGuard guard(m_spareThreadLock);
    m_spareCameraThread = newCameraThread();
}

PBaseImpl::~PBaseImpl() {
    // Threads, sessions and timers are stopped first, so nothing still running reaches the
    // managers released below.
    shutdown();
    // The engine manager goes before the registry: engines may still hold records.
    m_ownEngineManager.reset();
    m_ownCameraManager.reset();
}

void PBaseImpl::shutdown() {
    // exchange lets only the first caller do the work. Every later call, including the
    // destructor's, returns at once, and post refuses every message from here on.
    if (m_shutDown.exchange(true)) return;
    std::vector<PBThreadWindows*> threads;
    {
        // The spare joins the list, and both are emptied under the lock, so registerCamera can no
        // longer hand out a thread that is about to be deleted.
        PBLockGuard guard(m_spareThreadLock);
        threads = m_cameraThreads;
        threads.push_back(m_spareCameraThread);
        m_cameraThreads.clear();
        m_spareCameraThread = nullptr;
    }
    // Camera threads finish the message in hand and take no other.
    for (PBThreadWindows* thread : threads)
        if (thread) thread->stop(0);
    // Both engine kinds stop taking new connects before the sessions are closed below.
    for (int kind : {0, 1})
        if (P2PEngine* engine = m_engineManager->getEngine(kind)) engine->refuseConnects();
    // The camera list is taken once and used for both disconnect rounds and for clearing the
    // cameras' threads.
    const std::vector<PBCamera*> cameras = m_cameraManager->allCameras();
    // Breaks off connects in progress (the camera threads' message in hand) and closes sessions.
    for (PBCamera* camera : cameras) disconnectCamera(camera->cameraID);
    // Cameras lose their thread before the threads are deleted, so a late post finds null and
    // returns -1 instead of reaching a deleted thread.
    for (PBCamera* camera : cameras) camera->thread = nullptr;
    for (PBThreadWindows* thread : threads) {
        if (!thread) continue;
        // The thread is joined here. Messages left in its queue were never run, so they are
        // deleted along with the thread.
        thread->stop(-1);
        for (uintptr_t word : thread->takePendingMessages()) delete reinterpret_cast<PBMessage*>(word);
        delete thread;
    }
    // A session a camera thread opened after the first round.
    for (PBCamera* camera : cameras) disconnectCamera(camera->cameraID);
    {
        // Pending hold timers are killed and forgotten under the map lock, so no hold reports a
        // state after shutdown. The service is then waited on before it may be stopped.
        std::lock_guard<std::mutex> lk(m_mapLock);
        for (auto& entry : m_cameraStateTimers)
            if (entry.second) m_timers->killTimer(entry.second);
        m_cameraStateTimers.clear();
    }
    m_timers->waitIdle();
    // The process-wide engine's timers run on the process-wide timer thread, which ends with it.
    if (m_processWide && m_timers == PBTimerService::system()) m_timers->stop();
    {
        // No camera is the talk target any more, so sendTalkAudio and onTalkFrameEncoded drop
        // their audio.
        std::lock_guard<std::mutex> lk(m_talkLock);
        m_talkCamera = nullptr;
    }
    // The P2P engines stop last, after every session has been closed through them.
    m_engineManager->stopAll();
}

// Only the first non-null handler is kept. compare_exchange_strong swaps only while the stored
// pointer is still null, so when two first callers race, exactly one of their handlers stays.
void PBaseImpl::setHandler(PBaseHandler* handler) {
    if (!handler) return;
    PBaseHandler* none = nullptr;
    m_handler.compare_exchange_strong(none, handler);
}

// A camera thread runs processMessage with its user data as the camera. That data is set only when
// registerCamera assigns the thread, and messages that reach a thread with no camera are deleted
// unrun.
PBThreadWindows* PBaseImpl::newCameraThread() {
    PBThreadWindows* thread = createThread(
        [this](void* userData, uintptr_t word) {
            // processMessage deletes every message it is given, on every path, so the thread keeps
            // no ownership.
            processMessage(static_cast<PBCamera*>(userData), reinterpret_cast<PBMessage*>(word));
            return true;
        },
        nullptr, kCameraThreadName);
    // A thread that fails to start is still returned and used; the failure is only logged.
    if (!thread->start(true)) PB_LOG(2, 1, "cannot start a camera thread");
    return thread;
}

// ---- lifecycle and registration ----

int PBaseImpl::start() {
    // Refuses with PB_ERR_NO_ENGINE when the manager has no engine of any kind; otherwise returns
    // startAll's result unchanged.
    if (!m_engineManager->hasEngines()) return PB_ERR_NO_ENGINE;
    return m_engineManager->startAll();
}

// Clears the talk target before the engines stop, so encoded talk frames stop going to a camera.
// Registered cameras, their threads and the stored callbacks all stay for a later start.
void PBaseImpl::stop() {
    {
        std::lock_guard<std::mutex> lk(m_talkLock);
        m_talkCamera = nullptr;
    }
    m_engineManager->stopAll();
}

void PBaseImpl::registerCamera(const std::string& cameraID, int p2pType, const std::string& user,
                               const std::string& password, int wakeup, const std::string& serverString,
                               const std::string& connectKey) {
    PBCamera* camera =
        m_cameraManager->addOrUpdateCamera(cameraID, p2pType, user, password, serverString, connectKey, wakeup);
    // A camera that already has a thread keeps it; only a camera without one takes the spare.
    if (!camera || camera->thread.load()) return;
    PBLockGuard guard(m_spareThreadLock);
    // The thread is checked again under the lock, so two registrations of one camera that both
    // pass the first check give it only one thread. After shutdown the spare is null and no thread
    // is handed out.
    if (camera->thread.load() || !m_spareCameraThread) return;
    // The spare's user data becomes the camera before the camera points at the thread, so the
    // first message posted through the camera already finds its camera.
    m_spareCameraThread->setUserData(camera);
    camera->thread = m_spareCameraThread;
    m_cameraThreads.push_back(m_spareCameraThread);
    // A new spare replaces the one handed out, so there is one running thread per registered
    // camera plus one.
    m_spareCameraThread = newCameraThread();
}

void PBaseImpl::reservedCameraOperation(int) {}

// ---- posting ----

int PBaseImpl::lookUp(const std::string& cameraID, PBCamera*& camera, P2PEngine*& engine) {
    // Checks run in this order: empty id gives -10007, unknown camera -10004, no engine for its
    // kind -10005. The camera output stays set when only the engine is missing.
    camera = nullptr;
    engine = nullptr;
    if (cameraID.empty()) return PB_ERR_EMPTY_ID;
    camera = m_cameraManager->findCamera(cameraID);
    if (!camera) return PB_ERR_NOT_REGISTERED;
    engine = m_engineManager->getEngine(camera->p2pType.load());
    if (!engine) return PB_ERR_NO_ENGINE;
    return 0;
}

// Takes ownership of the message. It is queued on the camera's thread, or deleted when the engine
// has shut down, the camera has no thread, or postMessage fails. The result is 0 when queued, -1
// without a thread, or postMessage's own code.
int PBaseImpl::post(PBCamera* camera, PBMessage* message) {
    PBThreadWindows* thread = m_shutDown.load() ? nullptr : camera->thread.load();
    int rc = thread ? thread->postMessage(reinterpret_cast<uintptr_t>(message)) : -1;
    if (rc != 0) delete message;
    return rc;
}

// One callback per message type, shared by every camera. A later call replaces it, and a null
// callback leaves the earlier one in place rather than clearing it.
void PBaseImpl::storeMessageCallback(int type, PBResultCallback callback) {
    if (!callback) return;
    std::lock_guard<std::mutex> lk(m_mapLock);
    m_messageResultCallbacks[type] = callback;
}

void PBaseImpl::storeCommandCallback(int responseCode, PBResultCallback callback) {
    // Keyed by reply code for every camera. Code 0 is passed by the commands posted without a
    // callback and is never stored.
    if (!callback || responseCode == 0) return;
    std::lock_guard<std::mutex> lk(m_mapLock);
    m_commandResultCallbacks[responseCode] = callback;
}

int PBaseImpl::connectCamera(const std::string& cameraID, bool force) {
    PBCamera* camera;
    P2PEngine* engine;
    if (int rc = lookUp(cameraID, camera, engine)) return rc;
    // The posting result is not returned, so 0 means only that the camera and its engine were
    // found. The connect outcome arrives through onConnectResult.
    post(camera, new PBConnectMessage(force));
    return 0;
}

int PBaseImpl::disconnectCamera(const std::string& cameraID) {
    // Runs on the caller's thread and is not posted. Decoding and listening for the id stop first,
    // even when the id is unknown, and then the engine closes the session directly.
    if (m_videoEngine) m_videoEngine->stop(cameraID);
    if (m_voiceEngine) m_voiceEngine->stopListen(cameraID);
    PBCamera* camera;
    P2PEngine* engine;
    if (int rc = lookUp(cameraID, camera, engine)) return rc;
    const int rc = engine->disconnectCamera(camera);
    // The camera's decoder and session are gone: their pages go back rather than stay as holes.
    releaseFreeHeapPages();
    return rc;
}

bool PBaseImpl::checkSession(const std::string& cameraID) {
    PBCamera* camera;
    P2PEngine* engine;
    // Any lookup failure gives false, so an unknown camera and one without a session look the
    // same.
    if (lookUp(cameraID, camera, engine)) return false;
    return engine->checkSession(camera);
}

int PBaseImpl::startVideo(const std::string& cameraID, int64_t startTime, int stream, PBResultCallback callback) {
    PBCamera* camera;
    P2PEngine* engine;
    if (int rc = lookUp(cameraID, camera, engine)) return rc;
    if (!m_videoEngine) return PB_ERR_NOT_SUPPORTED;
    // Restarts the hold: any earlier timer is killed first, so state reports stay held for a full
    // second from this start.
    stopCameraStateTimer(camera);
    startCameraStateTimer(camera);
    // The callback is shared by all cameras' video starts and receives the engine's result for the
    // posted start.
    storeMessageCallback(PBMessageStartVideo, callback);
    // The signed start time travels as two 32-bit halves. For example, 4294967297 becomes low 1
    // and high 1, and live video's 0 becomes two zeros.
    const uint64_t t = static_cast<uint64_t>(startTime);
    // Decoding starts before the request goes out, so the first frames find it running.
    m_videoEngine->start(cameraID);
    int rc = post(camera, new PBStartVideoMessage(static_cast<int>(static_cast<uint32_t>(t)),
                                                  static_cast<int>(static_cast<uint32_t>(t >> 32)), stream));
    // A start that could not be posted stops the decoder it has just started; the hold timer keeps
    // running.
    if (rc != 0) m_videoEngine->stop(cameraID);
    return rc;
}

int PBaseImpl::startLiveVideo(const std::string& cameraID, int stream, PBResultCallback callback) {
    // Same path as startVideo, with a start time of 0.
    return startVideo(cameraID, 0, stream, callback);
}

int PBaseImpl::stopVideo(const std::string& cameraID) {
    PBCamera* camera;
    P2PEngine* engine;
    if (int rc = lookUp(cameraID, camera, engine)) return rc;
    int rc = post(camera, new PBMessage(PBMessageStopVideo));
    // The decoder stops only once the stop is queued, so if posting fails, decoding carries on.
    if (rc == 0 && m_videoEngine) m_videoEngine->stop(cameraID);
    return rc;
}

int PBaseImpl::startListen(const std::string& cameraID, PBResultCallback callback) {
    PBCamera* camera;
    P2PEngine* engine;
    if (int rc = lookUp(cameraID, camera, engine)) return rc;
    if (!m_voiceEngine) return PB_ERR_NOT_SUPPORTED;
    storeMessageCallback(PBMessageStartListen, callback);
    int rc = post(camera, new PBMessage(PBMessageStartListen));
    // Listening starts locally only once the request is queued, so a refused post leaves the voice
    // engine as it was. The engine's result reaches the stored callback.
    if (rc == 0) m_voiceEngine->startListen(cameraID);
    return rc;
}

int PBaseImpl::stopListen(const std::string& cameraID) {
    PBCamera* camera;
    P2PEngine* engine;
    if (int rc = lookUp(cameraID, camera, engine)) return rc;
    int rc = post(camera, new PBMessage(PBMessageStopListen));
    if (rc == 0 && m_voiceEngine) m_voiceEngine->stopListen(cameraID);
    return rc;
}

int PBaseImpl::openTalkChannel(const std::string&, PBResultCallback) { return PB_ERR_NOT_SUPPORTED; }

int PBaseImpl::closeTalkChannel(const std::string&) { return PB_ERR_NOT_SUPPORTED; }

int PBaseImpl::startTalk(const std::string& cameraID, int talkMode, bool aac, PBResultCallback callback) {
    PBCamera* camera;
    P2PEngine* engine;
    if (int rc = lookUp(cameraID, camera, engine)) return rc;
    if (!m_voiceEngine) return PB_ERR_NOT_SUPPORTED;
    storeMessageCallback(PBMessageStartTalk, callback);
    // Only posts the request. The voice engine and the talk target change on the camera thread
    // when the message runs.
    return post(camera, new PBStartTalkMessage(talkMode, aac));
}

int PBaseImpl::stopTalk(const std::string& cameraID) {
    PBCamera* camera;
    P2PEngine* engine;
    if (int rc = lookUp(cameraID, camera, engine)) return rc;
    return post(camera, new PBMessage(PBMessageStopTalk));
}

void PBaseImpl::sendTalkAudio(int64_t unused, const void* pcm, int length) {
    {
        std::lock_guard<std::mutex> lk(m_talkLock);
        // Audio is dropped unless a processed talk start has set a target. The target is looked up
        // again when the encoded buffer comes back through onTalkFrameEncoded.
        if (!m_talkCamera) return;
    }
    if (m_voiceEngine) m_voiceEngine->sendTalkAudio(unused, pcm, length);
}

// ---- caller-thread operations ----

PBAudioFrame* PBaseImpl::getAudioFrame(const std::string& cameraID) {
    return m_voiceEngine ? m_voiceEngine->getAudioFrame(cameraID) : nullptr;
}

int PBaseImpl::copyAudioData(const std::string& cameraID, void* buffer, int* size) {
    if (m_voiceEngine) return m_voiceEngine->copyAudioData(cameraID, buffer, size);
    // Without a voice engine, the size is reported as 0 before the refusal.
    if (size) *size = 0;
    return PB_ERR_NOT_SUPPORTED;
}

int PBaseImpl::setLogLevel(int level) {
    // Returns the level it was given, not the one in force before.
    setLogLevelValue(level);
    return level;
}

int PBaseImpl::setLogMask(int mask) {
    setLogMaskValue(mask);
    return mask;
}

bool PBaseImpl::startLocalRecord(const std::string& cameraID, const char* filePath, PBaseLocalRecodeHandler* handler) {
    if (!m_recordManager) return false;
    // Frame copying is switched on before the recording starts, and switched off again below if
    // the record manager refuses.
    if (m_videoEngine) m_videoEngine->setRecording(cameraID, true);
    if (m_voiceEngine) m_voiceEngine->setRecording(cameraID, true);
    if (m_recordManager->startLocalRecord(cameraID, filePath, handler)) return true;
    // Nothing was started: no frames are copied for it.
    if (m_videoEngine) m_videoEngine->setRecording(cameraID, false);
    if (m_voiceEngine) m_voiceEngine->setRecording(cameraID, false);
    return false;
}

bool PBaseImpl::stopLocalRecord(const std::string& cameraID) {
    // Copying stops before the recording is closed, so no frame reaches a file that is being
    // finished.
    if (m_videoEngine) m_videoEngine->setRecording(cameraID, false);
    if (m_voiceEngine) m_voiceEngine->setRecording(cameraID, false);
    return m_recordManager ? m_recordManager->stopLocalRecord(cameraID) : false;
}

int PBaseImpl::checkDeviceOnline(const std::string& cameraID, int timeoutSeconds, void* result) {
    PBCamera* camera;
    P2PEngine* engine;
    // Lookup failures, including an unknown camera, return 0, the same value as an offline camera.
    if (lookUp(cameraID, camera, engine)) return 0;
    return engine->checkDeviceOnline(camera, timeoutSeconds, result);
}

// ---- camera thread ----

bool PBaseImpl::processMessage(PBCamera* camera, PBMessage* message) {
    // Runs on the camera's thread. The engine is looked up by the camera's current kind, the
    // request runs through it, and the result goes to the callback stored for the message type. A
    // missing camera, message or engine deletes the message without a callback.
    if (!camera || !message) {
        delete message;
        return true;
    }
    P2PEngine* engine = m_engineManager->getEngine(camera->p2pType.load());
    if (!engine) {
        delete message;
        return true;
    }
    int result = 0;
    switch (message->type) {
        case PBMessageConnect:
            result = engine->connectCamera(camera, static_cast<PBConnectMessage*>(message)->force);
            break;
        case PBMessageDisconnect:  // posted only to give up an idle session
            // A start, listen or talk that ran since the camera was chosen keeps its session.
            if (camera->streamFlags.load() != 0 || !engine->checkSession(camera)) break;
            result = engine->disconnectCamera(camera);
            // The owner of the closed session learns of it through onPBError with
            // PB_ERR_SESSION_GIVEN_UP.
            reportSessionGivenUp(camera);
            break;
        case PBMessageStartVideo: {
            auto* m = static_cast<PBStartVideoMessage*>(message);
            result = engine->startVideo(camera, m->startTime(), m->stream);
            break;
        }
        case PBMessageStopVideo:
            result = engine->stopVideo(camera);
            break;
        case PBMessageStartListen:
            result = engine->startListen(camera);
            break;
        case PBMessageStopListen:
            result = engine->stopListen(camera);
            break;
        // Unlike the talk messages below, these engine-only starts and stops leave the voice
        // engine and the talk target alone.
        case PBMessageEngineStartTalk:
            result = engine->startTalk(camera);
            break;
        case PBMessageEngineStopTalk:
            result = engine->stopTalk(camera);
            break;
        case PBMessageStartTalk: {
            auto* m = static_cast<PBStartTalkMessage*>(message);
            // The talk-start request carries the camera's previous talk mode.
            result = engine->startTalk(camera);
            if (m_voiceEngine) m_voiceEngine->startTalk(m->aac);
            camera->talkMode = m->talkMode;
            // The guard lasts to the end of the case block, so the target and the frame counter
            // change together. The counter restarts at 0 on each talk start.
            std::lock_guard<std::mutex> lk(m_talkLock);
            m_talkCamera = camera;
            m_talkFrameCounter = 0;
            break;
        }
        case PBMessageStopTalk: {
            result = engine->stopTalk(camera);
            if (m_voiceEngine) m_voiceEngine->stopTalk();
            std::lock_guard<std::mutex> lk(m_talkLock);
            m_talkCamera = nullptr;
            break;
        }
        case PBMessageCommand: {
            auto* m = static_cast<PBCommandMessage*>(message);
            // The command is released right after sending and nulled in the message, so the
            // message no longer refers to it when it is deleted.
            result = engine->sendP2PCommand(camera, m->command);
            if (m->command) m->command->release();
            m->command = nullptr;
            break;
        }
        // Unknown types are deleted without calling any callback.
        default:
            PB_LOG(2, 8, "unknown message type %d for CameraID:%s", message->type, camera->cameraID.c_str());
            delete message;
            return true;
    }
    PB_LOG(1, 8, "Process Message(Type:%d,CameraID:%s) Return:%d...", message->type, camera->cameraID.c_str(), result);
    // The callback is copied under the map lock and called outside it, so a callback that starts
    // another operation, which stores its own callback under the same lock, does not deadlock.
    PBResultCallback callback = nullptr;
    {
        std::lock_guard<std::mutex> lk(m_mapLock);
        auto it = m_messageResultCallbacks.find(message->type);
        if (it != m_messageResultCallbacks.end()) callback = it->second;
    }
    if (callback) {
        PB_LOG(1, 8, "onResult(Type:%d,CameraID:%s,resultCode:%d)...", message->type, camera->cameraID.c_str(), result);
        // Posted operations carry no data, so the callback gets null and 0.
        callback(camera->cameraID, result, nullptr, 0);
    }
    delete message;
    return true;
}

// ---- camera-state hold ----

unsigned PBaseImpl::cameraStateTimerId(const std::string& cameraID) {
    // 0 means no hold is in force for the camera, so its state reports pass through.
    std::lock_guard<std::mutex> lk(m_mapLock);
    auto it = m_cameraStateTimers.find(cameraID);
    return it == m_cameraStateTimers.end() ? 0 : it->second;
}

void PBaseImpl::startCameraStateTimer(PBCamera* camera) {
    std::lock_guard<std::mutex> lk(m_mapLock);
    // The id is known only once setTimer returns; the callback finds it under the map lock.
    auto holder = std::make_shared<unsigned>(0);
    unsigned id = m_timers->setTimer(kCameraStateHoldMs, false,
                                     [this, camera, holder] { cameraStateTimerProc(camera, holder); });
    *holder = id;
    // A failed setTimer returns 0 and is not stored, so no hold is in force. After
    // stopCameraStateTimer the entry already reads 0.
    if (id) m_cameraStateTimers[camera->cameraID] = id;
}

void PBaseImpl::stopCameraStateTimer(PBCamera* camera) {
    std::lock_guard<std::mutex> lk(m_mapLock);
    auto it = m_cameraStateTimers.find(camera->cameraID);
    if (it == m_cameraStateTimers.end()) return;
    if (it->second) m_timers->killTimer(it->second);
    // The entry is kept with id 0 rather than erased; cameraStateTimerId reads 0 as no hold.
    it->second = 0;
}

// Runs on the timer thread once the hold ends. It clears the camera's entry, then reports the
// state the camera is in now rather than any state held back during the hold.
void PBaseImpl::cameraStateTimerProc(PBCamera* camera, const std::shared_ptr<unsigned>& holder) {
    {
        std::lock_guard<std::mutex> lk(m_mapLock);
        const unsigned timerId = *holder;
        auto it = m_cameraStateTimers.find(camera->cameraID);
        // A later video start has replaced this timer: its own timer reports.
        if (it == m_cameraStateTimers.end() || it->second != timerId) return;
        it->second = 0;
    }
    onUpdateCameraState(camera, camera->state.load());
}

void PBaseImpl::onUpdateCameraState(PBCamera* camera, int state) {
    // State 99 never reaches the application, whether it comes from the engine or from a hold
    // timer.
    if (state == 99) return;
    if (PBaseHandler* h = handler()) h->onCameraState(camera->cameraID, state);
}

// ---- P2PEngineHandler ----

void PBaseImpl::onCameraState(PBCamera* camera, int state) {
    if (!camera) return;
    // Engine state reports are dropped while a hold timer is set for the camera; the timer reports
    // the latest state when it fires.
    if (cameraStateTimerId(camera->cameraID) != 0) return;
    onUpdateCameraState(camera, state);
}

void PBaseImpl::onP2PError(PBCamera* camera, int code) {
    if (!camera) return;
    if (PBaseHandler* h = handler()) h->onPBError(camera->cameraID, code);
}

void PBaseImpl::onCommandResult(PBCamera* camera, P2PCommand* reply, int result) {
    if (!camera || !reply) return;
    PBResultCallback callback = nullptr;
    {
        std::lock_guard<std::mutex> lk(m_mapLock);
        // Replies are matched by their type to the callback stored for that response code. The
        // reply's bytes are valid only during the callback.
        auto it = m_commandResultCallbacks.find(reply->type());
        if (it != m_commandResultCallbacks.end()) callback = it->second;
    }
    if (callback) callback(camera->cameraID, result, reply->data(), reply->size());
}

void PBaseImpl::onConnectResult(PBCamera* camera, int result, bool attempted) {
    if (!camera) return;
    if (PBaseHandler* h = handler()) h->onConnectResult(camera->cameraID, result, attempted);
}

void PBaseImpl::onRecvVideoFrame(PBCamera*, PBVideoFrame* frame) {
    // The video engine takes the frame; without one, the frame is deleted here.
    // processVideoFrame's result is only logged.
    if (!frame) return;
    if (!m_videoEngine) {
        delete frame;
        return;
    }
    int rc = m_videoEngine->processVideoFrame(frame);
    PB_LOG(0, 16, "processVideoFrame return:%d", rc);
}

void PBaseImpl::onRecvAudioFrame(PBCamera*, PBAudioFrame* frame) {
    if (!frame) return;
    if (!m_voiceEngine) {
        delete frame;
        return;
    }
    m_voiceEngine->processAudioFrame(frame);
}

void PBaseImpl::onSessionTooMany(PBCamera* camera, int count, bool post) {
    // Closes up to count sessions of other cameras of the same kind that hold a session and have
    // no stream flags set. For example, count 2 with three such cameras closes the first two that
    // camerasOfType returns. With post, each disconnect runs on the other camera's own thread,
    // which checks the camera again first; otherwise the session closes at once on this thread.
    if (!camera || count <= 0) return;
    for (PBCamera* other : m_cameraManager->camerasOfType(camera->p2pType.load())) {
        if (count <= 0) break;
        if (other->cameraID == camera->cameraID) continue;
        if (!other->hasSession() || other->streamFlags.load() != 0) continue;
        // The camera's owner is told, so that it does not wait on a session that is gone:
        // here, or on the camera's thread once the posted disconnect has run.
        int rc = post ? this->post(other, new PBMessage(PBMessageDisconnect)) : disconnectCamera(other->cameraID);
        if (rc >= 0 && !post) reportSessionGivenUp(other);
        // A posted disconnect counts once it is queued, even if the camera thread later keeps that
        // session. Its report then comes from processMessage only if it actually closes it.
        if (rc >= 0) --count;
    }
}

void PBaseImpl::reportSessionGivenUp(PBCamera* camera) {
    if (PBaseHandler* h = handler()) h->onPBError(camera->cameraID, PB_ERR_SESSION_GIVEN_UP);
}

int PBaseImpl::applyRelayQualityPolicy(PBCamera* camera, int stream) {
    // Only kind-0 cameras in mode 1 or 3, asking for stream 0 or 1, are considered; anything else
    // passes through unchanged.
    if (!camera || camera->p2pType.load() != 0) return stream;
    const int mode = camera->mode.load();
    if (mode != 1 && mode != 3) return stream;
    if (stream == 2 || stream == 3) return stream;
    std::array<int, 12> policy;
    {
        std::lock_guard<std::mutex> lk(m_policyLock);
        policy = m_relayQualityPolicy;
    }
    // The default percentage applies unless the current second of the day falls inside a
    // configured window.
    int percent = policy[0];
    const uint32_t t = m_clock->localSecondsOfDay();
    for (int w = 0; w < 5; ++w) {
        const uint32_t start = static_cast<uint32_t>(policy[2 + 2 * w]);
        const uint32_t end = static_cast<uint32_t>(policy[3 + 2 * w]);
        // A window with both ends 0 ends the list, so windows after it are ignored. Ends are
        // inclusive and do not wrap past midnight: start 82800 with end 3600 never matches.
        if (start == 0 && end == 0) break;
        if (start <= t && t <= end) {
            // Inside a window, stream 0 becomes 2 at once, with no draw and no handler call.
            // Stream 1 uses the window percentage instead.
            if (stream == 0) return 2;
            percent = policy[1];
            break;
        }
    }
    // A draw below the percentage lowers the stream to 2. For example, with a percentage of 30, a
    // draw of 12 lowers stream 1 to 2 and calls onResolutionLimited, while a draw of 45 keeps
    // stream 1. A percentage of 0 never lowers.
    const int r = static_cast<int>(m_random->below(100));
    if (r >= percent) return stream;
    if (stream == 1) {
        if (PBaseHandler* h = handler()) h->onResolutionLimited(camera->cameraID);
    }
    return 2;
}

void PBaseImpl::setRelayQualityPolicy(int defaultPercent, int windowPercent, int start1, int end1, int start2,
                                      int end2, int start3, int end3, int start4, int end4, int start5, int end5) {
    std::lock_guard<std::mutex> lk(m_policyLock);
    // Stored as given, without checks; applyRelayQualityPolicy reads a copy under the same lock.
    m_relayQualityPolicy = {defaultPercent, windowPercent, start1, end1, start2, end2,
                            start3,         end3,          start4, end4, start5, end5};
}

// ---- VideoEngineHandler / VoiceEngineHandler ----

void PBaseImpl::onVideoFrameReadyForRender(PBVideoFrame* frame) {
    if (PBaseHandler* h = handler()) h->onVideoFrameReadyForRender(frame);
}

void PBaseImpl::onAudioFrameReady(const std::string& cameraID) {
    if (PBaseHandler* h = handler()) h->onAudioFrameReady(cameraID);
}

void PBaseImpl::onTalkFrameEncoded(PBAudioFrame* encoded, bool aac) {
    // Frames each encoded buffer for the current talk target. The counter supplies the sequence
    // and a timestamp that advances 20 per frame. For example, frame 300 has frameInfo bytes 6-7
    // of 0x2C and 0x01, and 6000 (0x1770) little-endian in bytes 12-15.
    if (!encoded || !encoded->data || encoded->dataSize <= 0) return;
    PBCamera* camera;
    int n;
    {
        std::lock_guard<std::mutex> lk(m_talkLock);
        camera = m_talkCamera;
        if (!camera) return;
        // The counter is read and advanced under the lock, so every frame gets its own number even
        // when encodes overlap.
        n = m_talkFrameCounter++;
    }
    P2PEngine* engine = m_engineManager->getEngine(camera->p2pType.load());
    if (!engine) return;

    P2PTalkFrame frame;
    const int header = aac ? 8 : 0;
    frame.size = encoded->dataSize + header;
    // Zero-filled, so every AAC header byte after the first stays 0.
    frame.data = new uint8_t[static_cast<size_t>(frame.size)]();
    // The first AAC header byte holds 1 with the talk mode's low two bits in bits 2-3. For
    // example, talk mode 2 gives 1 | 8 = 9.
    if (aac) frame.data[0] = static_cast<uint8_t>(1 | ((camera->talkMode.load() & 3) << 2));
    std::memcpy(frame.data + header, encoded->data, static_cast<size_t>(encoded->dataSize));
    frame.sequence = static_cast<uint16_t>(n);
    const uint32_t ms = static_cast<uint32_t>(n) * 20u;
    frame.frameInfo[0] = 0x8A;
    frame.frameInfo[1] = 0x00;
    frame.frameInfo[2] = aac ? 0x11 : 0x02;
    frame.frameInfo[6] = static_cast<uint8_t>(n & 0xFF);
    frame.frameInfo[7] = static_cast<uint8_t>((n >> 8) & 0xFF);
    for (int i = 0; i < 4; ++i) frame.frameInfo[12 + i] = static_cast<uint8_t>(ms >> (8 * i));
    engine->sendAudioFrame(camera, &frame);
    // sendAudioFrame gets the buffer only for the duration of the call; it is freed right after.
    delete[] frame.data;
}

// ---- commands ----

int PBaseImpl::postCommandTo(PBCamera* camera, P2PCommand* command, int response, PBResultCallback callback) {
    // The callback is stored before the post, so a reply that arrives quickly finds it. The
    // command goes into the message, which post deletes if posting fails.
    storeCommandCallback(response, callback);
    return post(camera, new PBCommandMessage(command));
}

int PBaseImpl::postCommand(const std::string& cameraID, int request, int response, const std::vector<int32_t>& words,
                           PBResultCallback callback) {
    PBCamera* camera;
    P2PEngine* engine;
    if (int rc = lookUp(cameraID, camera, engine)) return rc;
    // The payload is the words as consecutive 32-bit fields, word i at offset 4*i. For example,
    // {v} gives 4 bytes and {} gives an empty payload.
    auto* command = new P2PCommand(request, static_cast<int>(words.size() * 4));
    for (size_t i = 0; i < words.size(); ++i) command->putInt32(static_cast<int>(i * 4), words[i]);
    return postCommandTo(camera, command, response, callback);
}

int PBaseImpl::getCameraInfo(const std::string& id, PBResultCallback cb) { return postCommand(id, 0x0330, 0x0331, {0}, cb); }
int PBaseImpl::getCameraVersion(const std::string& id, PBResultCallback cb) { return postCommand(id, 0x1300, 0x1301, {0}, cb); }

int PBaseImpl::getVideoRecordInfo(const std::string& cameraID, PBResultCallback callback) {
    PBCamera* camera;
    P2PEngine* engine;
    if (int rc = lookUp(cameraID, camera, engine)) return rc;
    // Kind-0 cameras get an empty 0x2347 request. Other cameras get 24 bytes: 111 in the first
    // word, and times packed at offsets 4 and 12 for 86400 seconds before the clock's now and for
    // now.
    if (camera->p2pType.load() == 0) return postCommandTo(camera, new P2PCommand(0x2347, 0), 0x2348, callback);
    auto* command = new P2PCommand(0x0318, 24);
    command->putInt32(0, 111);
    const time_t now = m_clock->now();
    packRecordTime(now - 86400, command->data() + 4);
    packRecordTime(now, command->data() + 12);
    return postCommandTo(camera, command, 0x0319, callback);
}

int PBaseImpl::setVideoResolution(const std::string& cameraID, int stream, PBResultCallback callback) {
    PBCamera* camera;
    P2PEngine* engine;
    if (int rc = lookUp(cameraID, camera, engine)) return rc;
    // The relay-quality policy may lower the requested stream. The chosen stream is stored on the
    // camera and sent with the camera's current session count.
    const int chosen = applyRelayQualityPolicy(camera, stream);
    camera->stream = chosen;
    auto* command = new P2PCommand(0x1311, 8);
    command->putInt32(0, chosen);
    command->putInt32(4, camera->curSessionCount.load());
    return postCommandTo(camera, command, 0x1312, callback);
}

int PBaseImpl::sendCmd1329(const std::string& id, int v, PBResultCallback cb) { return postCommand(id, 0x1329, 0x132A, {v}, cb); }
int PBaseImpl::sendCmd1321(const std::string& id, int v, int, int, PBResultCallback cb) {
    // Only the first value is sent, as the first of eight words; the other seven are 0.
    return postCommand(id, 0x1321, 0x1322, {v, 0, 0, 0, 0, 0, 0, 0}, cb);
}

int PBaseImpl::sendCmd1302(const std::string& cameraID, const std::string& text, PBResultCallback callback) {
    PBCamera* camera;
    P2PEngine* engine;
    if (int rc = lookUp(cameraID, camera, engine)) return rc;
    // The text and its terminating zero.
    auto* command = new P2PCommand(0x1302, static_cast<int>(text.size() + 1));
    std::memcpy(command->data(), text.c_str(), text.size() + 1);
    return postCommandTo(camera, command, 0x130F, callback);
}

int PBaseImpl::sendCmd1308(const std::string& id, PBResultCallback) { return postCommand(id, 0x1308, 0, {0}, nullptr); }
int PBaseImpl::sendCmd1309(const std::string& id, PBResultCallback cb) { return postCommand(id, 0x1309, 0x1310, {0}, cb); }
// A true flag is sent as 0 and false as 1; 1305 and 130A below do the same.
int PBaseImpl::sendCmd1304(const std::string& id, bool f, PBResultCallback cb) { return postCommand(id, 0x1304, 0x130C, {f ? 0 : 1}, cb); }
int PBaseImpl::sendCmd1305(const std::string& id, bool f, PBResultCallback cb) { return postCommand(id, 0x1305, 0x130D, {f ? 0 : 1}, cb); }
int PBaseImpl::sendCmd131F(const std::string& id, unsigned char v, PBResultCallback cb) { return postCommand(id, 0x131F, 0x1320, {v}, cb); }
int PBaseImpl::sendCmd130A(const std::string& id, bool f, PBResultCallback cb) { return postCommand(id, 0x130A, 0x130B, {f ? 0 : 1}, cb); }
int PBaseImpl::sendCmd1315(const std::string& id, unsigned char v, PBResultCallback cb) { return postCommand(id, 0x1315, 0x1316, {v}, cb); }
// Any non-zero value is sent as 1, here and in 132F.
int PBaseImpl::sendCmd132D(const std::string& id, int v, PBResultCallback cb) { return postCommand(id, 0x132D, 0x132E, {v != 0 ? 1 : 0}, cb); }
int PBaseImpl::sendCmd132F(const std::string& id, int v, PBResultCallback cb) { return postCommand(id, 0x132F, 0x1330, {v != 0 ? 1 : 0}, cb); }
int PBaseImpl::sendCmd1325(const std::string& id, unsigned char a, int b, int c, int d, int e, int f, PBResultCallback cb) {
    return postCommand(id, 0x1325, 0x1326, {a, b, c, d, e, f}, cb);
}
int PBaseImpl::sendCmd1327(const std::string& id, PBResultCallback cb) { return postCommand(id, 0x1327, 0x1328, {0, 0, 0, 0, 0, 0}, cb); }

int PBaseImpl::sendCmd132B(const std::string& cameraID, int a, int b, int c, int d, int e, int f, PBResultCallback callback) {
    PBCamera* camera;
    P2PEngine* engine;
    if (int rc = lookUp(cameraID, camera, engine)) return rc;
    // The camera's next session count is inserted as the third word, between b and c, giving seven
    // words or 28 bytes.
    const int32_t words[7] = {a, b, camera->nextSessionCount.load(), c, d, e, f};
    auto* command = new P2PCommand(0x132B, 28);
    for (int i = 0; i < 7; ++i) command->putInt32(i * 4, words[i]);
    return postCommandTo(camera, command, 0x132C, callback);
}

int PBaseImpl::sendCmd1335(const std::string& id, int v, PBResultCallback cb) { return postCommand(id, 0x1335, 0x1336, {v}, cb); }
int PBaseImpl::sendCmd1331(const std::string& id, int v, PBResultCallback cb) { return postCommand(id, 0x1331, 0x1332, {v}, cb); }
int PBaseImpl::sendCmd1333(const std::string& id, int v, PBResultCallback cb) { return postCommand(id, 0x1333, 0x1334, {v}, cb); }

int PBaseImpl::sendCameraSetting(const std::string& cameraID, int value, PBResultCallback callback) {
    PBCamera* camera;
    P2PEngine* engine;
    if (int rc = lookUp(cameraID, camera, engine)) return rc;
    auto* command = new P2PCommand(0x1337, 8);
    command->putInt32(0, value);
    // Carries the camera's next session count, where setVideoResolution sends the current one.
    command->putInt32(4, camera->nextSessionCount.load());
    return postCommandTo(camera, command, 0x1338, callback);
}

int PBaseImpl::sendCmd1339(const std::string& id, PBResultCallback cb) { return postCommand(id, 0x1339, 0x133A, {0, 0}, cb); }
int PBaseImpl::sendCmd1341(const std::string& id, PBResultCallback cb) { return postCommand(id, 0x1341, 0x1342, {0}, cb); }
int PBaseImpl::sendCmd1343(const std::string& id, PBResultCallback cb) { return postCommand(id, 0x1343, 0x1344, {0}, cb); }
int PBaseImpl::sendCmd133F(const std::string& id, int v, PBResultCallback cb) { return postCommand(id, 0x133F, 0x1340, {v}, cb); }
int PBaseImpl::sendCmd1347(const std::string& id, int v, PBResultCallback cb) { return postCommand(id, 0x1347, 0x1348, {v}, cb); }
int PBaseImpl::sendCmd1349(const std::string& id, PBResultCallback cb) { return postCommand(id, 0x1349, 0x134A, {0}, cb); }
int PBaseImpl::sendCmd1345(const std::string& id, int v, PBResultCallback cb) { return postCommand(id, 0x1345, 0x1346, {v}, cb); }
int PBaseImpl::sendCmd03C0(const std::string& id, int v, PBResultCallback cb) { return postCommand(id, 0x03C0, 0x03C1, {v}, cb); }
int PBaseImpl::sendCmd133B(const std::string& id, int v, PBResultCallback cb) { return postCommand(id, 0x133B, 0x133C, {v}, cb); }
int PBaseImpl::sendCmd133D(const std::string& id, PBResultCallback cb) { return postCommand(id, 0x133D, 0x133E, {0}, cb); }
int PBaseImpl::sendCmd134F(const std::string& id, int v, PBResultCallback cb) { return postCommand(id, 0x134F, 0x1350, {v}, cb); }
int PBaseImpl::sendCmd1351(const std::string& id, int v, PBResultCallback cb) { return postCommand(id, 0x1351, 0x1352, {v}, cb); }
// Empty word list, so the command has a zero-length payload; 4000, 4013 and 4014 do the same.
int PBaseImpl::sendCmd1355(const std::string& id, PBResultCallback cb) { return postCommand(id, 0x1355, 0x1356, {}, cb); }
int PBaseImpl::sendCmd4000(const std::string& id, PBResultCallback cb) { return postCommand(id, 0x4000, 0x4001, {}, cb); }
int PBaseImpl::sendCmd4002(const std::string& id, int v, PBResultCallback cb) { return postCommand(id, 0x4002, 0x4003, {v}, cb); }
int PBaseImpl::sendCmd4006(const std::string& id, int v, PBResultCallback cb) { return postCommand(id, 0x4006, 0x400D, {v}, cb); }
int PBaseImpl::sendCmd4007(const std::string& id, int a, int b, PBResultCallback cb) { return postCommand(id, 0x4007, 0x4008, {a, b}, cb); }
int PBaseImpl::sendCmd4009(const std::string& id, int a, int b, PBResultCallback cb) { return postCommand(id, 0x4009, 0x400A, {a, b}, cb); }
int PBaseImpl::sendCmd400B(const std::string& id, int v, PBResultCallback cb) { return postCommand(id, 0x400B, 0x400C, {v}, cb); }
int PBaseImpl::sendCmd4010(const std::string& id, int v, PBResultCallback cb) { return postCommand(id, 0x4010, 0x4011, {v}, cb); }
int PBaseImpl::ctrlPTZDirection(const std::string& id, int direction, int value, PBResultCallback) {
    // Posted with response code 0, so no callback is stored and no reply callback runs for the
    // direction commands.
    return postCommand(id, 0x4012, 0, {direction, value}, nullptr);
}
int PBaseImpl::stopCtrlPTZDirection(const std::string& id, PBResultCallback) { return postCommand(id, 0x4013, 0, {}, nullptr); }
int PBaseImpl::sendCmd4014(const std::string& id, PBResultCallback) { return postCommand(id, 0x4014, 0, {}, nullptr); }
int PBaseImpl::sendCmd4015(const std::string& id, int a, int b, PBResultCallback) { return postCommand(id, 0x4015, 0, {a, b}, nullptr); }

}  // namespace pbase
