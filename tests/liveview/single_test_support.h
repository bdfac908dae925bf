#pragma once
// Recorders for what the pan-tilt pad and the single-camera page send out: the adapter's
// commands through the live view's back end, the usage events, and the live-view manager.

#include "camera/showmgr/CameraShowBackend.h"
#include "camera/showmgr/CameraShowUsage.h"
#include "camera/showmgr/ICameraShowMgr.h"

#include <QStringList>

// The back end: records the pan-tilt commands; installed while it lives.
class CRecordingBackend : public ICameraShowBackend {
public:
    CRecordingBackend() { SetCameraShowBackend(this); }
    ~CRecordingBackend() override { SetCameraShowBackend(nullptr); }
    void ctrlPTZDirection(QString deviceId, int direction) override {
        log << QString("move(%1,%2)").arg(deviceId).arg(direction);
    }
    void stopCtrlPTZDirection(QString deviceId) override { log << QString("stop(%1)").arg(deviceId); }
    QStringList log;
};

// The usage recorder: records the events of the live-view controls; installed while it lives.
class CRecordingUsage : public ICameraShowUsage {
public:
    CRecordingUsage() { SetCameraShowUsage(this); }
    ~CRecordingUsage() override { SetCameraShowUsage(nullptr); }
    void SendVideoPauseReason(int) override {}
    void BeginWatchCameraCountDuration(const QString&) override {}
    void SendWatchCameraCountDuration(const QString&, int, bool) override {}
    void BeginVideoLink(const QString&) override {}
    void AddVideoLinkResult(const QString&, int, const QString&) override {}
    void BeginVideoShowOnlineTime(const QString&) override {}
    void EndVideoShowOnlineTime(const QString&) override {}
    void BeginVideoShowSDCardOnlineTime(const QString&) override {}
    void EndVideoShowSDCardOnlineTime(const QString&) override {}
    void BeginVideoShowDurationDetail(const QString&, const QString&, const QString&, bool) override {}
    void FlushVideoShowDurationDetail(const QString&) override {}
    void EndVideoShowDurationDetail(const QString&) override {}
    void BeginCameraViewConnect(const QString&) override {}
    void EndCameraViewConnect(const QString&, int) override {}
    void BeginCameraWatch(const QString&) override {}
    void EndCameraWatch(const QString&) override {}

    void AddEventCount(const QString& name) override { log << "count:" + name; }
    void AddEventResult(const QString& name, bool result) override {
        log << QString("result:%1=%2").arg(name).arg(result ? "true" : "false");
    }
    void SendEvent(const QString& name, const QString& result) override { log << QString("send:%1=%2").arg(name, result); }
    void BeginPTZDirectionDuration() override { log << "ptzBegin"; }
    void EndPTZDirectionDuration() override { log << "ptzEnd"; }
    QStringList log;
};
