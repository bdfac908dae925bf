// The replaceable parts of the live view: the adapter and sound back end, the usage recorder
// and the view factory.
#include "camera/showmgr/CameraShowBackend.h"
#include "camera/showmgr/CameraShowUsage.h"
#include "camera/showmgr/CameraShowViewFactory.h"
#include "camera/sound/AudioCaptureDSoundThread.h"
#include "camera/sound/AudioPlayDSoundThread.h"
#include "services/analytics/DeskClientDA.h"
#include "services/analytics/VQClientDAMgr.h"

namespace {

// The installed back end, recorder and factory, none owned here; null means nothing is installed,
// so the getters fall back to a built-in default or, for the factory, answer null.
ICameraShowBackend* g_pBackend = nullptr;
ICameraShowUsage* g_pUsage = nullptr;
ICameraShowViewFactory* g_pFactory = nullptr;

// Hands the measurements to the two analytics recorders.
class CAnalyticsCameraShowUsage : public ICameraShowUsage {
public:
    void SendVideoPauseReason(int reason) override { Da()->SendVideoPauseReason(reason); }
    void BeginWatchCameraCountDuration(const QString& key) override { Da()->BeginWatchCameraCountDuration(key); }
    void SendWatchCameraCountDuration(const QString& key, int count, bool pending) override {
        Da()->SendWatchCameraCountDuration(key, count, pending);
    }
    void BeginVideoLink(const QString& deviceId) override { Da()->BeginVideoLink(deviceId); }
    void AddVideoLinkResult(const QString& deviceId, int result, const QString& error) override {
        Da()->AddVideoLinkResult(deviceId, result, error);
    }
    void BeginVideoShowOnlineTime(const QString& deviceId) override { Da()->BeginVideoShowOnlineTime(deviceId); }
    void EndVideoShowOnlineTime(const QString& deviceId) override { Da()->EndVideoShowOnlineTime(deviceId); }
    void BeginVideoShowSDCardOnlineTime(const QString& deviceId) override {
        Da()->BeginVideoShowSDCardOnlineTime(deviceId);
    }
    void EndVideoShowSDCardOnlineTime(const QString& deviceId) override {
        Da()->EndVideoShowSDCardOnlineTime(deviceId);
    }
    void BeginVideoShowDurationDetail(const QString& deviceId, const QString& resolution, const QString& connectType,
                                      bool alone) override {
        Da()->BeginVideoShowDurationDetail(deviceId, resolution, connectType, alone);
    }
    void FlushVideoShowDurationDetail(const QString& deviceId) override { Da()->FlushVideoShowDurationDetail(deviceId); }
    void EndVideoShowDurationDetail(const QString& deviceId) override { Da()->EndVideoShowDurationDetail(deviceId); }
    void BeginCameraViewConnect(const QString& deviceId) override { Desk()->BeginCameraViewConnect(deviceId); }
    void EndCameraViewConnect(const QString& deviceId, int status) override {
        Desk()->EndCameraViewConnect(deviceId, status);
    }
    void BeginCameraWatch(const QString& deviceId) override { Desk()->BeginCameraWatch(deviceId); }
    void EndCameraWatch(const QString& deviceId) override { Desk()->EndCameraWatch(deviceId); }

private:
    // Each call fetches the recorder's process-wide instance rather than caching it; the connect
    // and watch measurements go to Desk, every other one to Da.
    static CVQClientDAMgr* Da() { return CVQClientDAMgr::GetInstance(); }
    static CDeskClientDA* Desk() { return CDeskClientDA::GetInstance(); }
};

}  // namespace

// pbaseId names the engine camera whose audio the process-wide play thread plays.
void CSoundCameraShowBackend::StartPlaySound(const std::string& pbaseId) {
    CAudioPlayDSoundThread::GetInstance()->StartPlay(pbaseId);
}

void CSoundCameraShowBackend::StopPlaySound() { CAudioPlayDSoundThread::GetInstance()->StopPlay(); }

// Ends the microphone capture used for talking; StopCapture waits for the capture thread to
// finish.
void CSoundCameraShowBackend::StopCaptureSound() { CAudioCaptureDSoundThread::GetInstance()->StopCapture(); }

void SetCameraShowBackend(ICameraShowBackend* backend) { g_pBackend = backend; }

// The sound back end is a function-local static built at the first call; installing null restores
// it, so the answer is never null.
ICameraShowBackend* GetCameraShowBackend() {
    static CSoundCameraShowBackend sound;
    return g_pBackend ? g_pBackend : &sound;
}

// Defined on the interface, so a test recorder that does not override it still counts the event in
// the analytics recorder.
void ICameraShowUsage::AddEventCount(const QString& name) { CVQClientDAMgr::GetInstance()->AddEventCount(name); }

void SetCameraShowUsage(ICameraShowUsage* usage) { g_pUsage = usage; }

// Same fallback as the back end: with no recorder installed, or null installed, the analytics
// recorder answers.
ICameraShowUsage* GetCameraShowUsage() {
    static CAnalyticsCameraShowUsage analytics;
    return g_pUsage ? g_pUsage : &analytics;
}

void SetCameraShowViewFactory(ICameraShowViewFactory* factory) { g_pFactory = factory; }

// May be null; the manager then opens no view.
ICameraShowViewFactory* GetCameraShowViewFactory() { return g_pFactory; }
