#pragma once
#include "shell/interface/AlertMsgTypes.h"
#include "shell/interface/IVQInterface.h"

#include <QDate>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QtGlobal>

// The alert-message logic (interface 3). GUI thread.
class ILogicAlertMsg : public IVQInterface {
public:
    enum { kInterfaceId = 3 };

    virtual void SetCurrentUser(qint64 userId) = 0;
    // Unless an update runs, refreshes the alert totals of the clouds with a positive count,
    // then (with a day) that day; the alert list page hears OnUpdateOneDayResult once.
    virtual void UpdateAlertMsgTotal(int ownDeviceCount, int partnerDeviceCount, QDate day) = 0;
    virtual bool IsUpdating() { return false; }
    // The alerts of a day (kinds: {0} for every kind); dropped while an update runs. The list
    // page hears OnGetAllAlertMsgResult.
    virtual void QueryAlertMsgList(QStringList ownIds, QStringList partnerIds, QList<int> kinds, QDate day) {
        (void)ownIds, (void)partnerIds, (void)kinds, (void)day;
    }
    // The days (at most the last ten) that hold alerts; the list page hears OnGetAllAlertMsgDateResult.
    virtual void QueryAlertMsgDates(QStringList ownIds, QStringList partnerIds, QList<int> kinds) {
        (void)ownIds, (void)partnerIds, (void)kinds;
    }
    // cameraKind 0 the maker's cloud, 1 the partner cloud; the player hears OnDeleteAlertMsgResult.
    virtual void DeleteAlertMsg(int cameraKind, const STRU_ALERTMSG_INFO* alert) { (void)cameraKind, (void)alert; }
    // Connects (or disconnects) the receiver's slot, given as a Qt slot text, to
    // signal_loadAlertVideoImgResult(QString url, int result, QImage).
    virtual void ConnectLoadAlertVideoImgResult(QObject* receiver, QString slotSignature, bool connect) {
        (void)receiver, (void)slotSignature, (void)connect;
    }
    // The same for signal_downloadAlertVideoResult(QString url, int result, QString localPath).
    virtual void ConnectDownloadAlertVideoResult(QObject* receiver, QString slotSignature, bool connect) {
        (void)receiver, (void)slotSignature, (void)connect;
    }
    // Result codes: 0 done, 1 download failed, 2 bad data, 3 link expired.
    virtual void LoadAlertMsgImage(QString url, QString key, uint expiry, bool secondTransport) {
        (void)url, (void)key, (void)expiry, (void)secondTransport;
    }
    virtual void DownloadAlertMsgVideo(QString url, int kind, QString key, uint expiry, QString localPath) {
        (void)url, (void)kind, (void)key, (void)expiry, (void)localPath;
    }
    virtual void SetAlertMsgWatched(QString deviceId, uint time, int kind) { (void)deviceId, (void)time, (void)kind; }

protected:
    ~ILogicAlertMsg() = default;
};
