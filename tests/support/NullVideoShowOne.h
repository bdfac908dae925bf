/*
 * Every method of the single-camera view interface gets an empty body or a fixed answer, so a test
 * double overrides only the calls its test watches. The setters drop their arguments and no state
 * is kept, so each getter answers the same whatever was called before it.
 */
#pragma once
// A single-camera view that does nothing: a base for test doubles that care about a few calls.
#include "shell/interface/IUIVQVideoShowOne.h"

class NullVideoShowOne : public IUIVQVideoShowOne {
public:
    void Release() override {}
    void SetCameraInfo(const STRU_DEVICE_INFO&) override {}
    void ClearVideo() override {}
    void UpdatePopupGeometry() override {}
    void SetShowState(const STRU_CAMERASHOW_STATE&) override {}
    void SaveLastFrame() override {}
    void SetPlayState(bool) override {}
    void SetListenState(bool) override {}
    void ShowConnectProgress(int) override {}
    void ShowTip(int, const QString&) override {}
    void SetControlsEnabled(bool) override {}
    void SetPlayPauseEnabled(bool) override {}
    void SetResolution(int) override {}
    void ShowCommonTip(const QString&, int) override {}
    void ShowSeekTip(const QDateTime&, bool, bool) override {}
    void SetBitRate(int) override {}
    void UpdateTimeLabel(bool, const QDateTime&) override {}
    void SetSDCardCursorTime(const QDateTime&) override {}
    void SetSDCardDateText(const QString&) override {}
    void SetSDCardRecordInfo(const QMap<QDateTime, uint>&, bool) override {}
    void ClearSDCardRecordInfo() override {}
    void SetPlayMode(int) override {}
    void SetButtonState(uint, bool) override {}
    // The SD card record list reads as empty even after SetSDCardRecordInfo, because that setter
    // keeps nothing.
    bool IsSDCardRecordListEmpty() override { return true; }
    // A null QDateTime and zero recorded seconds for any day, which matches the empty record list.
    QDateTime GetSDCardDayStartTime(const QDate&) override { return QDateTime(); }
    int GetSDCardDayRecordSeconds(const QDate&) override { return 0; }
    void OnSDCardKeyboard(int, bool) override {}
    void ShowSDCardCalendar() override {}
    int GetSDCardScale() override { return 0; }
    bool IsCursorOnPauseNotice() override { return false; }
    void OnLocalRecordDuration(qint64) override {}
    void OnLocalRecordError() override {}
    // Answers true, so code that asks whether to leave while a local recording runs is always
    // allowed to go on.
    bool ConfirmLeaveWhileRecording() override { return true; }
    // The frame bytes are ignored and nothing is drawn, so a frame of any size or format is
    // accepted.
    void ShowVideoFrame(const uchar*, uint, int, int) override {}
    void SetCameraInfoText(const QString&, const QString&, const QString&) override {}
    void ToggleCameraInfoText() override {}
};
