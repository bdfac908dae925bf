/*
 * Every method of the single-view logic interface gets an empty body or a fixed answer. A test
 * double derives from this class and overrides only the calls its test checks.
 */
#pragma once
// A single-view logic that does nothing: a base for test doubles that care about a few calls.
#include "camera/showmgr/ILogicCameraShowOne.h"

#include <QDateTime>
#include <QString>

class NullLogicCameraShowOne : public ILogicCameraShowOne {
public:
    void ResetState() override {}
    void SetPlayMode(int) override {}
    void Release() override {}
    void Start(const STRU_DEVICE_INFO*, bool) override {}
    void Stop() override {}
    void SetMainWindowHidden(bool) override {}
    void OnCheckPinCodeResult(QString, bool, bool, int) override {}
    void Resume() override {}
    void UserPause() override {}
    void Close() override {}
    void SetListen(bool) override {}
    void StopAutoPauseCountdown(bool) override {}
    void DisconnectForPause() override {}
    void OnKeyboardControl(int, bool) override {}
    void OnUserActivity(bool) override {}
    // Requested and effective resolution both answer 2, so they always agree. A double that tests
    // a resolution switch overrides at least one of them.
    int GetRequestedResolution() override { return 2; }
    int GetEffectiveResolution() override { return 2; }
    void SetVideoResolution(int) override {}
    int GetPlayMode() override { return 0; }
    void PlaySDCardRecord(QDateTime) override {}
    void ShowSDCardStateInPlayback(int) override {}
    // No callback object exists here, so a caller always receives nullptr.
    IPBaseAdpaterCameraCallBack* GetCameraCallBack() override { return nullptr; }
    int GetState() override { return 0; }
    void PauseVideo() override {}
    void SetPlaySpeed(int) override {}
    // Play speed 1 goes with play mode 0 and state 0 from the getters above.
    int GetPlaySpeed() override { return 1; }
    // Local recording always fails here: starting and stopping both answer false, and the file
    // name stays empty.
    bool SetLocalRecordFile(QString) override { return false; }
    QString GetLocalRecordFile() override { return QString(); }
    bool StopLocalRecord() override { return false; }
};
