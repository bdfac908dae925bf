#pragma once
// The cloud-picture logic, handed out by the cloud-video requests (interface 20; no number of
// its own). It keeps each camera's picture lists in the user's cloudimages.db, brings them up
// to date day by day, answers a day's list and the days that have pictures, and downloads,
// deciphers and scales single pictures. Results go to the open picture viewer
// (IUIVQCloudStorageImagesShow, found through the cloud playback page) and, for pictures, to
// every receiver connected with ConnectLoadCloudImgResult. GUI thread.
#include "shell/interface/CloudImageTypes.h"
#include "shell/interface/IVQInterface.h"

#include <QDate>
#include <QString>
#include <QtGlobal>

class QObject;

class ILogicCloudStorageImage : public IVQInterface {
public:
    // Once after each sign-in, before that user's first update.
    virtual void SetCurrentUser(qint64 userId) = 0;
    // Fetches the camera's pictures from firstDay (older ones are dropped) up to today, then
    // refreshes showDay (unless null) and reports to the viewer. Ignored while IsUpdating.
    virtual void UpdateCloudImageTotal(QString deviceId, QString pinCode, QDate firstDay, QDate showDay) = 0;
    virtual bool IsUpdating() = 0;
    // A stored day's pictures, newest first, to the viewer's FillImageGrid. Ignored while updating.
    virtual void QueryCloudImageList(QString deviceId, QDate day) = 0;
    // The stored days with pictures, newest first, to the viewer's ShowCalendar.
    virtual void QueryCloudImageDates(QString deviceId) = 0;
    // Connects (or disconnects) "signal_loadCloudImgResult(QString,int,QImage)" to the
    // receiver's slot, given in Qt's connect text ("1slot_...(QString,int,QImage)").
    // The result: 0 a 92 x 52 image, 1 no data, 2 not a picture, 3 the address has expired.
    virtual void ConnectLoadCloudImgResult(QObject* receiver, QString slotSignature, bool connect) = 0;
    // Downloads (up to four attempts), deciphers and scales one picture.
    virtual void LoadCloudImage(QString url, QString password, uint expire) = 0;

protected:
    ~ILogicCloudStorageImage() = default;
};
