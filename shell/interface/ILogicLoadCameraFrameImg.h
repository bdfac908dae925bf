#pragma once
#include "shell/interface/IVQInterface.h"

#include <QByteArray>
#include <QImage>
#include <QSet>
#include <QString>
#include <QtGlobal>

class QObject;

// The loader of the cameras' last pictures (interface 10).
class ILogicLoadCameraFrameImg : public IVQInterface {
public:
    enum { kInterfaceId = 10 };

    virtual void Reload(qint64 userId) = 0;
    // A placeholder picture of the given kind.
    virtual QImage MakeFrameImage(int kind) = 0;
    // Connects the receiver's slot, given as connect text ("1slot_..."), to the result
    // signal of kind 2 (list thumbnails) or 5 (overlay backgrounds); and undoes that.
    virtual void ConnectFrameImageResult(int kind, QObject* receiver, QString slot) = 0;
    virtual void DisconnectFrameImageResult(int kind, QObject* receiver, QString slot) = 0;
    // Asks for a camera's masked thumbnail (kind 2) or full frame (kind 5).
    virtual void RequestFrameImage(int kind, QString cameraId) = 0;
    virtual void SaveCameraOneFrame(QString cameraId, QByteArray bytes, int width, int height, bool isYUV) = 0;
    // Copies a cached full frame (kind 5); false when none is cached.
    virtual bool GetCachedFrameImage(int kind, QString cameraId, QImage* out) = 0;
    virtual void ClearFrameImageCache() = 0;
    // Drops the saved frames of cameras that left the account.
    virtual void UpdateLastFrameMgr(QSet<QString> cameraIds) = 0;

protected:
    ~ILogicLoadCameraFrameImg() = default;
};
