#pragma once
// The cloud-picture logic (ILogicCloudStorageImage): owns the picture requests, the picture
// store and the store's worker thread, turns the viewer's calls into queued signals to the
// store, keeps the busy flags of the total and one-day updates, and hands the store's results
// to the viewer that is open at that moment (looked up through the cloud playback page,
// interface 18; dropped when none is open). Owned by the cloud-video requests (interface 20).
//
// An update carries the signed-in user's id and the session generation (CVQUserInfoMgr) it
// began under through every request, reply and result: a day of an earlier session is not
// asked for, a day already on its way is stored in its own user's file, and the results of an
// earlier session's update are ignored.
//
// Threads: the logic and the requests live on the GUI thread, the store on the worker thread;
// every connection between them is queued. The destructor stops and joins the worker thread.
#include "cloud/logic/LogicCloudStorageImageDatabase.h"
#include "cloud/logic/LogicCloudStorageImageHttp.h"
#include "shell/interface/ILogicCloudStorageImage.h"

#include <QImage>
#include <QObject>
#include <QThread>

class CLogicCloudStorageImage : public QObject, public ILogicCloudStorageImage {
    Q_OBJECT
public:
    // Bits of the two flag words.
    enum { FlagRunning = 1, FlagDone = 2, FlagFailed = 4 };

    CLogicCloudStorageImage();
    ~CLogicCloudStorageImage() override;

    void SetCurrentUser(qint64 userId) override;
    void UpdateCloudImageTotal(QString deviceId, QString pinCode, QDate firstDay, QDate showDay) override;
    bool IsUpdating() override;
    void QueryCloudImageList(QString deviceId, QDate day) override;
    void QueryCloudImageDates(QString deviceId) override;
    void ConnectLoadCloudImgResult(QObject* receiver, QString slotSignature, bool connect) override;
    void LoadCloudImage(QString url, QString password, uint expire) override;

    // For tests.
    CLogicCloudStorageImageHttp* Http() { return &m_http; }
    CLogicCloudStorageImageDatabase* Database() { return &m_database; }

signals:
    void signal_updatetotalGetNewDatabase(QString astrDeviceID, QString astrPinCode, QDate aoDateFrom, qint64 aiUserId,
                                          quint64 aiSession);
    void signal_updateonedayDatabase(QString astrDeviceID, QString astrPinCode, QDate aoDate, qint64 aiUserId,
                                     quint64 aiSession);
    void signal_GetAllCloudImageList(QString astrDeviceID, QDate aoDate);
    void signal_GetAllCloudImageDate(QString astrDeviceID);
    void signal_loadCloudImgResult(QString astrImgUrl, int aiResult, QImage aoImg);

private slots:
    void slot_updatetotalCompleteResult(QString astrDeviceID, QString astrPinCode, int aiResult, quint64 aiSession);
    void slot_updateonedayDatabaseResult(QString astrDeviceID, QString astrPinCode, int aiResult, QDate adate,
                                         quint64 aiSession);
    void slot_OnGetAllCloudImageListResult(QString astrDeviceID, QDate aoDate, typeCloudImageInfoDatabase aoList);
    void slot_OnGetAllCloudImageDateResult(QString astrDeviceID, QList<QDate> aoDates);
    void slot_decodeCloudImageResult(QString astrUrl, int aiResult, QImage aoImg);

private:
    static void ApplyResult(int* flags, int result);

    CLogicCloudStorageImageHttp m_http;
    CLogicCloudStorageImageDatabase m_database;
    QThread m_thread;
    qint64 m_nUserId = 0;
    quint64 m_nSession = 0;  // the session generation the running (or last) update began under
    int m_iTotalFlags = 0;
    int m_iOneDayFlags = 0;
    QDate m_showDay;
};
