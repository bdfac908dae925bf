#pragma once
// Pieces shared by the view logics of the single page and of the grid cells.
#include <QString>

class CCameraShowMgr;
class ILogicTimerSource;
class QObject;
struct STRU_DEVICE_INFO;

// Replaces the message box of listening failures (null: the common message box). Tests.
void SetCameraShowMessageBox(int (*showMessage)(const QString& text, int buttons));

// "TNP", "TUTK", "TORVANE" or "unknown" for the P2P kind of a parameter record.
QString CameraShowP2PKindName(int kind);

// The tip of playing video, translated in `context`: for run-mode models the run mode (2 motion
// tracking, 4 auto-cruise), otherwise "Online".
QString CameraShowRunModeTip(const char* context, const STRU_DEVICE_INFO& device, int runMode);

// The state text of a camera that refused the client, translated in `context`: infoKnown when the
// camera told why (authorization acquisition failed), otherwise "Not authorized".
QString CameraShowNotAuthorizedText(const char* context, bool infoKnown);

// The message that listening was switched off because no sound output device can be opened.
void ReportSoundOutputUnavailable();
// After the camera refused to start sound: stops listening to it when it is the one heard and
// shows "Fail to audio(code)", translated in `context`.
void ReportCameraListenFailure(CCameraShowMgr* mgr, const QString& deviceId, const char* context, int errorCode);

// A logic's repeating timer: (re)started or stopped through the timer source; 0 while stopped.
void RestartLogicTimer(ILogicTimerSource* source, QObject* owner, int& id, int intervalMs);
void StopLogicTimer(ILogicTimerSource* source, QObject* owner, int& id);
