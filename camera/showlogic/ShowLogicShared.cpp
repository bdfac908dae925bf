/*
 * Helpers shared by the single-page and grid-cell view logics: an installable message-box hook,
 * translated tip and error texts, P2P kind names, and the start and stop of repeating logic
 * timers. Each text is marked with QT_TRANSLATE_NOOP under both logic contexts and translated at
 * call time in the caller's context. The timer helpers keep 0 as the id of a stopped timer, so
 * restart and stop can be called in any order.
 */
#include "camera/showlogic/ShowLogicShared.h"

#include "app/common/LogicTimers.h"
#include "camera/showmgr/CameraShowMgr.h"
#include "logdll/VQLog.h"
#include "services/session/DeviceInfo.h"

#include <QCoreApplication>

namespace {
// The hook set by SetCameraShowMessageBox; null until one is installed.
CameraShowMessageBox g_pfnShowMessage = nullptr;

// Texts looked up in the caller's context ("CCameraShowLogicOne" or "CCameraShowLogicGroupItem"):
// lupdate cannot follow a context held in a variable, so both are named here.
const char* const kMotionTracking = QT_TRANSLATE_NOOP("CCameraShowLogicOne", "Motion Tracking in progress");
const char* const kAutoCruise = QT_TRANSLATE_NOOP("CCameraShowLogicOne", "Auto-Cruise in progress");
const char* const kOnline = QT_TRANSLATE_NOOP("CCameraShowLogicOne", "Online");
const char* const kAuthorizationFailed =
    QT_TRANSLATE_NOOP("CCameraShowLogicOne",
                      "Authorization acquisition failed,\nIf you have been upgraded to the latest firmware version,\n"
                      "please turn the camera off and restart.");
const char* const kNotAuthorized =
    QT_TRANSLATE_NOOP("CCameraShowLogicOne",
                      "Not authorized, please upgrade to the latest firmware version,\nIf you have installed the latest "
                      "version,\nplease turn the camera off and restart.");
const char* const kAudioFailed = QT_TRANSLATE_NOOP("CCameraShowLogicOne", "Fail to audio");
// Never read; it exists only so lupdate also extracts these source texts under the grid-cell
// context, which translate calls with that context look up.
[[maybe_unused]] const char* const kGroupTexts[] = {
    QT_TRANSLATE_NOOP("CCameraShowLogicGroupItem", "Motion Tracking in progress"),
    QT_TRANSLATE_NOOP("CCameraShowLogicGroupItem", "Auto-Cruise in progress"),
    QT_TRANSLATE_NOOP("CCameraShowLogicGroupItem", "Online"),
    QT_TRANSLATE_NOOP("CCameraShowLogicGroupItem",
                      "Authorization acquisition failed,\nIf you have been upgraded to the latest firmware version,\n"
                      "please turn the camera off and restart."),
    QT_TRANSLATE_NOOP("CCameraShowLogicGroupItem",
                      "Not authorized, please upgrade to the latest firmware version,\nIf you have installed the latest "
                      "version,\nplease turn the camera off and restart."),
    QT_TRANSLATE_NOOP("CCameraShowLogicGroupItem", "Fail to audio"),
};
}  // namespace

void SetCameraShowMessageBox(CameraShowMessageBox showMessage) { g_pfnShowMessage = showMessage; }

CameraShowMessageBox GetCameraShowMessageBox() { return g_pfnShowMessage; }

QString CameraShowP2PKindName(int kind) {
    switch (kind) {
    case 0:
        return QStringLiteral("TNP");
    case 1:
        return QStringLiteral("TUTK");
    case 2:
        return QStringLiteral("TORVANE");
    default:
        return QStringLiteral("unknown");
    }
}

// Only a run-mode model gets its own text, and only for run mode 2 or 4; every other case reads
// "Online". For example, run mode 4 on a model without run modes shows "Online".
QString CameraShowRunModeTip(const char* context, const STRU_DEVICE_INFO& device, int runMode) {
    if (device.IsRunModeModel()) {
        if (runMode == 2) return QCoreApplication::translate(context, kMotionTracking);
        if (runMode == 4) return QCoreApplication::translate(context, kAutoCruise);
    }
    return QCoreApplication::translate(context, kOnline);
}

QString CameraShowNotAuthorizedText(const char* context, bool infoKnown) {
    return QCoreApplication::translate(context, infoKnown ? kAuthorizationFailed : kNotAuthorized);
}

// Listening is stopped only when this device is the one being heard, so a refusal from another
// camera leaves the current sound alone. With error code 7 the text reads "Fail to audio(7)",
// translated. Without an installed hook the text is only logged and no box appears.
void ReportCameraListenFailure(CCameraShowMgr* mgr, const QString& deviceId, const char* context, int errorCode) {
    if (mgr->GetListenDeviceID() == deviceId) mgr->StopListenDevice(deviceId, false);
    const QString text = QStringLiteral("%1(%2)").arg(QCoreApplication::translate(context, kAudioFailed)).arg(errorCode);
    if (g_pfnShowMessage)
        g_pfnShowMessage(text, 1);
    else
        VQ_LOG(L"LogicCameraShow.log", 2, __FUNCTION__, "%s (no message box installed)", text.toUtf8().constData());
}

// Translated in the manager's context rather than a caller-given one.
void ReportSoundOutputUnavailable() {
    g_pfnShowMessage(QCoreApplication::translate("CCameraShowMgr",
                                                 "No sound output device can be opened, so listening has been "
                                                 "switched off. Connect speakers or headphones and try again."),
                     1);
}

// The old timer is stopped before a new one starts, so a restart never leaves the previous timer
// running. The id returned by the source then replaces the old one.
void RestartLogicTimer(ILogicTimerSource* source, QObject* owner, int& id, int intervalMs) {
    StopLogicTimer(source, owner, id);
    id = source->StartTimer(owner, intervalMs);
}

// An id of 0 means stopped, so repeated stops do nothing and the source is never asked to stop id
// 0.
void StopLogicTimer(ILogicTimerSource* source, QObject* owner, int& id) {
    if (id == 0) return;
    source->StopTimer(owner, id);
    id = 0;
}
