/*
 * Gives every ICameraShowUsage method an empty body and keeps no state, so calls may come in any
 * order and any number of times, and a subclass overrides only the events it checks.
 */
#pragma once
// A usage recorder of the live view that records nothing: a base for test doubles that care
// about a few events.
#include "camera/showmgr/CameraShowUsage.h"

class NullCameraShowUsage : public ICameraShowUsage {
public:
    void SendVideoPauseReason(int) override {}
    void BeginWatchCameraCountDuration(const QString&) override {}
    // Arguments are ignored, so any count or flag passes, zero and negative included.
    void SendWatchCameraCountDuration(const QString&, int, bool) override {}
    void BeginVideoLink(const QString&) override {}
    void AddVideoLinkResult(const QString&, int, const QString&) override {}
    // Begin and End calls are neither paired nor checked here; an End with no Begin is accepted
    // silently.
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
};
