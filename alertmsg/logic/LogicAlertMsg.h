#pragma once
// The alert-message logic (interface 3): owns the alert requests, the alert store, the
// motion-clip requests, the motion-clip store and the worker thread on which both stores run.
// It runs the update cycle that brings the signed-in user's stored alerts up to date, stage
// after stage, and tells the alert list page once per cycle:
//   stage 1  the alert lists of the kept range, own and partner side side by side
//   stage 2  the motion clips of the kept range (own cameras only)
//   stage 3  with a day: the day's deleted alerts (own) and the day's alerts (partner)
//   stage 4  with a day: the day's motion clips (own cameras only)
// A failed side ends the cycle at once (failed = true). Calls to UpdateAlertMsgTotal and
// QueryAlertMsgList while a cycle runs are dropped. A new sign-in (SetCurrentUser) abandons a
// cycle of the previous session: every request of a cycle carries the user id and the session
// generation (CVQUserInfoMgr) it began under; the alert requests send no page of an earlier
// session, the stores write a page that was already on its way into the file of the user it
// belongs to, and completions of an earlier cycle are ignored here.
//
// Threads: every ILogicAlertMsg call, every slot of this class and the update flags on the GUI
// thread; the two stores on the worker thread, reached only through queued signals that carry
// the user id with each request. The destructor stops and joins the worker.
#include "shell/interface/ILogicAlertMsg.h"

#include <QDate>
#include <QImage>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QThread>

#include <atomic>
#include <memory>

class CLogicAlertMsgHttp;
class CLogicAlertMsgDatabase;
class CLogicVazezuruvaHttp;
class CLogicVazezuruvaDataBase;

class CLogicAlertMsg : public QObject, public ILogicAlertMsg {
    Q_OBJECT
public:
    // Flag bits of each stage's word; the completion codes of the stores equal the DONE and
    // FAILED bits of their side.
    enum { OWN_RUNNING = 1, PARTNER_RUNNING = 2, OWN_DONE = 4, PARTNER_DONE = 8, OWN_FAILED = 0x10, PARTNER_FAILED = 0x20 };

    CLogicAlertMsg();
    ~CLogicAlertMsg() override;

    void SetCurrentUser(qint64 userId) override;
    void UpdateAlertMsgTotal(int ownDeviceCount, int partnerDeviceCount, QDate day) override;
    bool IsUpdating() override;
    void QueryAlertMsgList(QStringList ownIds, QStringList partnerIds, QList<int> kinds, QDate day) override;
    void QueryAlertMsgDates(QStringList ownIds, QStringList partnerIds, QList<int> kinds) override;
    void DeleteAlertMsg(int cameraKind, const STRU_ALERTMSG_INFO* alert) override;
    void ConnectLoadAlertVideoImgResult(QObject* receiver, QString slotSignature, bool connect) override;
    void ConnectDownloadAlertVideoResult(QObject* receiver, QString slotSignature, bool connect) override;
    void LoadAlertMsgImage(QString url, QString key, uint expiry, bool secondTransport) override;
    void DownloadAlertMsgVideo(QString url, int kind, QString key, uint expiry, QString localPath) override;
    void SetAlertMsgWatched(QString deviceId, uint time, int kind) override;

    // Tests.
    CLogicAlertMsgHttp* AlertRequests() const { return m_pHttp.get(); }
    CLogicVazezuruvaHttp* MotionRequests() const { return m_pMotionHttp.get(); }
    QThread* WorkerThread() { return &m_thread; }

signals:
    void signal_loadAlertVideoImgResult(QString astrImgUrl, int aiResult, QImage aoImg);
    void signal_downloadAlertVideoResult(QString astrVideoUrl, int aiResult, QString astrLocalPath);
    void signal_updatetotalGetNewDatabase(int aiUpdate, qint64 aiUserId, quint64 aiSession);
    void signal_updateonedayDatabase(int aiUpdate, QDate aoDate, qint64 aiUserId, quint64 aiSession);
    void signal_updatetotalMemonotionGetNewDatabase(qint64 aiUserId, quint64 aiSession);
    void signal_updateonedayMemonotionDatabase(QDate aoDate, qint64 aiUserId, quint64 aiSession);
    void signal_GetAllAlerMsgList(QStringList, QStringList, QList<int>, QDate, qint64 aiUserId);
    void signal_GetAllAlertMsgDate(QStringList, QStringList, QList<int>, qint64 aiUserId);
    void signal_AlertMsgHasWatched(QString astrDID, uint auiTime, int aiType, qint64 aiUserId);

private slots:
    void slot_updatetotalCompleteResult(int aiResult, quint64 aiSession);
    void slot_updateonedayDatabaseResult(int aiResult, QDate aDate, quint64 aiSession);
    void slot_updatetotalMemonotionCompleteResult(int aiResult, quint64 aiSession);
    void slot_updateonedayMemonotionDatabaseResult(int aiResult, QDate aDate, quint64 aiSession);
    void slot_OnGetAllAlertMsgListResult(typeAlertMsgInfo aAlertMsgList);
    void slot_OnGetAllAlertMsgDateResult(QList<QDate> aDates);
    void slot_decodeAlertMsgImageResult(QString astrImgUrl, int aiResult, QImage aoImg);
    void slot_decodeAlertMsgVideoResult(QString astrVideoUrl, int aiResult, QString astrLocalPath);
    void slot_OnDeleteAlertMsgResult(bool abSuccess, QString astrDID, uint auiTime, int aiType);

private:
    static void ApplyCode(int* flags, int code);
    void StartDayStage();
    void TellListPage(bool failed);

    std::unique_ptr<CLogicAlertMsgHttp> m_pHttp;
    std::unique_ptr<CLogicAlertMsgDatabase> m_pDatabase;
    std::unique_ptr<CLogicVazezuruvaHttp> m_pMotionHttp;
    std::unique_ptr<CLogicVazezuruvaDataBase> m_pMotionDatabase;
    QThread m_thread;
    std::atomic<bool> m_workerEnded{false};  // set by the worker as it ends (see the destructor)

    qint64 m_nUserId = 0;
    quint64 m_nSession = 0;  // the session generation the running (or last) cycle began under
    int m_nRangeFlags = 0;
    int m_nDayFlags = 0;
    int m_nMotionRangeFlags = 0;
    int m_nMotionDayFlags = 0;
    QDate m_day;
    int m_nOwnCount = 0;
    int m_nPartnerCount = 0;
};
