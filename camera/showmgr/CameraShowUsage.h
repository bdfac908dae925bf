#pragma once
// The usage measurements the live view records. The default implementation hands them to the
// analytics recorders (CVQClientDAMgr and CDeskClientDA); tests install their own with
// SetCameraShowUsage. GUI thread only.
#include <QString>

class ICameraShowUsage {
public:
    virtual ~ICameraShowUsage() = default;

    virtual void SendVideoPauseReason(int reason) = 0;
    virtual void BeginWatchCameraCountDuration(const QString& key) = 0;
    virtual void SendWatchCameraCountDuration(const QString& key, int count, bool pending) = 0;
    virtual void BeginVideoLink(const QString& deviceId) = 0;
    virtual void AddVideoLinkResult(const QString& deviceId, int result, const QString& error) = 0;
    virtual void BeginVideoShowOnlineTime(const QString& deviceId) = 0;
    virtual void EndVideoShowOnlineTime(const QString& deviceId) = 0;
    virtual void BeginVideoShowSDCardOnlineTime(const QString& deviceId) = 0;
    virtual void EndVideoShowSDCardOnlineTime(const QString& deviceId) = 0;
    virtual void BeginVideoShowDurationDetail(const QString& deviceId, const QString& resolution,
                                              const QString& connectType, bool alone) = 0;
    virtual void FlushVideoShowDurationDetail(const QString& deviceId) = 0;
    virtual void EndVideoShowDurationDetail(const QString& deviceId) = 0;
    virtual void BeginCameraViewConnect(const QString& deviceId) = 0;
    virtual void EndCameraViewConnect(const QString& deviceId, int status) = 0;
    virtual void BeginCameraWatch(const QString& deviceId) = 0;
    virtual void EndCameraWatch(const QString& deviceId) = 0;
    // A named usage counter is incremented; the default counts it in the analytics recorder.
    virtual void AddEventCount(const QString& name);
};

// Installs the recorder (null: the analytics one). No ownership passes.
void SetCameraShowUsage(ICameraShowUsage* usage);
// Never null.
ICameraShowUsage* GetCameraShowUsage();
