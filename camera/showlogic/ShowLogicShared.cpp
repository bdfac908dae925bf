#include "camera/showlogic/ShowLogicShared.h"

#include "app/common/LogicTimers.h"
#include "camera/showmgr/CameraShowMgr.h"
#include "logdll/VQLog.h"
#include "services/session/DeviceInfo.h"

#include <QCoreApplication>

namespace {
CameraShowMessageBox g_pfnShowMessage = nullptr;
}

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

QString CameraShowRunModeTip(const char* context, const STRU_DEVICE_INFO& device, int runMode) {
    if (device.IsRunModeModel()) {
        if (runMode == 2) return QCoreApplication::translate(context, "Motion Tracking in progress");
        if (runMode == 4) return QCoreApplication::translate(context, "Auto-Cruise in progress");
    }
    return QCoreApplication::translate(context, "Online");
}

QString CameraShowNotAuthorizedText(const char* context, bool infoKnown) {
    return infoKnown ? QCoreApplication::translate(context,
                                                   "Authorization acquisition failed,\nIf you have been upgraded to "
                                                   "the latest firmware version,\nplease turn the camera off and restart.")
                     : QCoreApplication::translate(context,
                                                   "Not authorized, please upgrade to the latest firmware version,\nIf "
                                                   "you have installed the latest version,\nplease turn the camera off "
                                                   "and restart.");
}

void ReportCameraListenFailure(CCameraShowMgr* mgr, const QString& deviceId, const char* context, int errorCode) {
    if (mgr->GetListenDeviceID() == deviceId) mgr->StopListenDevice(deviceId, false);
    const QString text =
        QStringLiteral("%1(%2)").arg(QCoreApplication::translate(context, "Fail to audio")).arg(errorCode);
    if (g_pfnShowMessage)
        g_pfnShowMessage(text, 1);
    else
        VQ_LOG(L"LogicCameraShow.log", 2, __FUNCTION__, "%s (no message box installed)", text.toUtf8().constData());
}

void ReportSoundOutputUnavailable() {
    g_pfnShowMessage(QCoreApplication::translate("CCameraShowMgr",
                                                 "No sound output device can be opened, so listening has been "
                                                 "switched off. Connect speakers or headphones and try again."),
                     1);
}

void RestartLogicTimer(ILogicTimerSource* source, QObject* owner, int& id, int intervalMs) {
    StopLogicTimer(source, owner, id);
    id = source->StartTimer(owner, intervalMs);
}

void StopLogicTimer(ILogicTimerSource* source, QObject* owner, int& id) {
    if (id == 0) return;
    source->StopTimer(owner, id);
    id = 0;
}
