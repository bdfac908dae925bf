#pragma once
// The open cloud-picture viewer, as the cloud-picture logic reports to it (found through the
// cloud playback page's GetImagesShow; no number of its own). GUI thread.
#include "shell/interface/CloudImageTypes.h"
#include "shell/interface/IVQInterface.h"

#include <QDate>
#include <QList>
#include <QString>

class IUIVQCloudStorageImagesShow : public IVQInterface {
public:
    // An update has ended (failed 1) for the device and day it was asked for.
    virtual void OnCloudImageUpdateResult(QString deviceId, QString pinCode, int failed, QDate day) = 0;
    // A day's pictures, newest first.
    virtual void FillImageGrid(QString deviceId, QDate day, typeCloudImageInfoDatabase list) = 0;
    // The days that have pictures, for the calendar.
    virtual void ShowCalendar(QString deviceId, QList<QDate> days) = 0;

protected:
    ~IUIVQCloudStorageImagesShow() = default;
};
