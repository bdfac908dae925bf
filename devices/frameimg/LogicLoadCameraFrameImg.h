#pragma once
// The last picture of every camera of the signed-in user: written to disk when a live view
// hands a frame in, read back as the camera's cover (a masked 174 x 98 thumbnail for list
// rows, the masked full frame for the state overlays), and the fixed placeholder pictures.
//
// The object lives on a worker thread of its own. Every interface operation is called on the
// GUI thread and posts its work to the worker through a queued signal; the results come back
// through the two result signals, which receivers connect by name and filter by camera id.
// Only the cache of full frames is shared between the threads, under its lock.
#include "shell/interface/ILogicLoadCameraFrameImg.h"

#include <QImage>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QPair>
#include <QThread>

class CLogicLoadCameraFrameImg : public QObject, public ILogicLoadCameraFrameImg {
    Q_OBJECT
public:
    // Frames larger than this on either side are refused as damaged.
    enum { MaxFrameSide = 8192 };
    // Full frames kept in memory.
    enum { MaxCachedFrames = 4 };
    // Thumbnail size.
    enum { ThumbWidth = 174, ThumbHeight = 98 };

    CLogicLoadCameraFrameImg();
    ~CLogicLoadCameraFrameImg() override;

    // ILogicLoadCameraFrameImg
    void Reload(qint64 userId) override;
    QImage MakeFrameImage(int kind) override;
    void ConnectFrameImageResult(int kind, QObject* receiver, QString slot) override;
    void DisconnectFrameImageResult(int kind, QObject* receiver, QString slot) override;
    void RequestFrameImage(int kind, QString cameraId) override;
    void SaveCameraOneFrame(QString cameraId, QByteArray bytes, int width, int height, bool isYUV) override;
    bool GetCachedFrameImage(int kind, QString cameraId, QImage* out) override;
    void ClearFrameImageCache() override;
    void UpdateLastFrameMgr(QSet<QString> cameraIds) override;

    // Ends the worker thread and waits for it (the destructor does it too).
    void StopThread();

    // The picture with the mask drawn over it, stretched to its size.
    static void DrawMask(QImage* image);
    // True when a frame of that size and kind fits into the given number of bytes and is
    // not larger than MaxFrameSide on either side.
    static bool IsFrameSizeValid(qint64 byteCount, int width, int height, bool isYUV);

signals:
    void signal_reload(qint64 userId);
    void signal_GetDeviceListItemBkImg(QString astrDeviceID);
    void signal_GetCameraShowFailBkImg(QString astrDeviceID);
    void signal_SaveCameraOneFrame(QString astrDeviceID, QByteArray abyteData, int aiW, int aiH, bool abIsYUV);
    void signal_updateLastFrameMgr(QSet<QString> aAllDeviceID);

    // Results, emitted on the worker thread.
    void signal_updateDeviceListItemBKImg(QString astrDeviceID, QImage aoImg);
    void signal_updateCameraShowFailBkImg(QString astrDeviceID, QImage aoImg);

private slots:
    void slot_reload(qint64 userId);
    void slot_GetDeviceListItemBkImg(QString astrDeviceID);
    void slot_GetCameraShowFailBkImg(QString astrDeviceID);
    void slot_SaveCameraOneFrame(QString astrDeviceID, QByteArray abyteData, int aiW, int aiH, bool abIsYUV);
    void slot_updateLastFrameMgr(QSet<QString> aAllDeviceID);

private:
    static const char* ResultSignal(int kind);
    void PutIntoCache(const QString& cameraId, const QImage& image);

    QThread m_thread;
    QImage m_placeholders[8];
    QList<QPair<QString, QImage>> m_cache;
    QMutex m_cacheLock;
};
