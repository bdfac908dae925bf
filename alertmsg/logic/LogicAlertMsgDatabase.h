#pragma once
// The alert store: keeps the alert tables of the user's alertmsg.db current, answers the list
// and date queries of the alert pages, stores watched marks and turns downloaded alert
// pictures and clips into images and files. It never touches the network: it emits a request
// signal with a time window and the alert requests (CLogicAlertMsgHttp) answer with the reply
// text.
//
// Two chains per cloud (0 the maker's cloud: alarm_om, alarm_om_one; any other value the
// partner cloud: alarm_qj, alarm_qj_one):
//   total update  every alert newer than the newest stored one, page by page backwards in time,
//                 after removing rows older than six days; when a stored link has expired, the
//                 cloud's rows are dropped and fetched once more (once per chain). Ends with
//                 4 / 8 (done) or 16 / 32 (the file did not open, or a page was not usable).
//                 Pages come newest first and are stored one by one, so a chain that did not
//                 store its last page (the program ended, or a page failed) is noted in the
//                 table alarm_update_chain: the next total update drops that chain's rows and
//                 asks for its window again.
//   day refresh   removes from one day the alerts that the cloud no longer lists. Ends the same.
//
// The file: users/<id>/alertmsg/alertmsg.db under the data root, one SQLite connection of this
// object (opened and closed around every operation, file mode 0600). A damaged file is moved
// aside when first opened and a new one starts (services/stores/SqliteFileCheck.h). Every value
// is text: numbers in decimal, flags "1"/"0", lists joined with ",". Outside values (camera ids,
// kinds) reach SQL only as bound parameters.
//
// Every request of a chain carries the user id and the session generation the chain began
// under, and every page of a chain is stored in that user's file (never in the file of whoever
// signed in meanwhile); the requests of the next page and the completions carry them on, so
// that the alert requests send no page of an earlier session and the alert logic ignores the
// completions of an earlier cycle.
//
// Threads: constructed on the GUI thread, then moved to the alert logic's worker thread; every
// slot and ReleaseConnection run there, one at a time. The user id travels with each request
// that opens the file, so no field is written from two threads.
#include "services/stores/SqliteFileCheck.h"
#include "shell/interface/AlertMsgTypes.h"

#include <QByteArray>
#include <QDate>
#include <QImage>
#include <QList>
#include <QObject>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantList>

// Write tuning of the store (see bench/alertmsg): a transaction around each page of inserts,
// and an index on (deviceId, time, type) of the watched marks. Results are the same either way.
struct STRU_ALERTDB_TUNING {
    bool transactionPerPage = true;
    bool markIndex = true;
};

class CLogicAlertMsgDatabase : public QObject {
    Q_OBJECT
public:
    CLogicAlertMsgDatabase();
    ~CLogicAlertMsgDatabase() override;

    // The connection shared with the motion-clip store; made on first use on the worker thread.
    QSqlDatabase* Connection();
    // Drops the connection; on the worker thread before it ends.
    Q_INVOKABLE void ReleaseConnection();

    static void SetTuning(const STRU_ALERTDB_TUNING& tuning);
    static STRU_ALERTDB_TUNING Tuning();

    // Points the connection at the user's file (folders made on the way).
    void SetUserFile(qint64 userId);
    // Opens the connection; a new file gets mode 0600.
    bool Open();
    void Close();

    // The local day window of a date, in Unix seconds.
    static uint DayStart(const QDate& day);
    static uint DayEnd(const QDate& day);
    // Local midnight six days before today.
    static uint PurgeInstant();

    // Runs one statement with its values bound in order; the outcome is not looked at.
    static void Exec(QSqlDatabase& db, const QString& sql, const QVariantList& values = {});
    // "create table IF NOT EXISTS" of an alert table (alarm_om, alarm_qj and their day tables).
    static void CreateAlertTable(QSqlDatabase& db, const QString& table);

    // Writes full rows into the table (bound 0: every record, otherwise those whose time is not
    // below the bound), one prepared statement per call.
    void InsertRecords(const QString& table, const QList<STRU_ALERTMSG_HTTP_INFO>& records, uint minTime);

signals:
    void signal_decodeAlertImageResult(QString astrImgUrl, int aiResult, QImage aoImg);
    void signal_decodeAlertVideoResult(QString astrImgUrl, int aiResult, QString astrLocalPath);
    void signal_updatetotalSendHttpGetNewAlertMsg(int aiDeviceType, QString astrFrom, QString astrTo, QString astrLimit,
                                                  qint64 aiUserId, quint64 aiSession);
    void signal_updatetotalCompeleteResult(int aiResult, quint64 aiSession);
    void signal_updateonedaySendHttpGetDelOrNewMsg(int aiDeviceType, QString astrFrom, QString astrTo,
                                                   QString astrLimit, QDate aoDate, qint64 aiUserId, quint64 aiSession);
    void signal_updateonedayCompeleteResult(int aiResult, QDate aDate, quint64 aiSession);
    void signal_OnGetAllAlertMsgListResult(typeAlertMsgInfo aAlertMsgList);
    void signal_OnGetAllAlertMsgDateResult(QList<QDate> aDates);

public slots:
    void slot_decodeAlertImage(QString astrUrl, QString astrPassword, uint auiImageExpire, int aiResult,
                               QByteArray aobyteImge);
    void slot_decodeAlertVideo(QString astrUrl, QString astrPassword, QString astrLocalPath, uint auiVideoExpire,
                               int aiResult, QByteArray aobyteVideo);
    void slot_updatetotalGetNew(int aiDeviceType, qint64 aiUserId, quint64 aiSession);
    void slot_updatetotalSendHttpGetNewAlertMsgResult(int aiDeviceType, QString astrJson, QString astrFrom,
                                                      qint64 aiUserId, quint64 aiSession);
    void slot_updateonedayDatabase(int aiDeviceType, QDate aoDate, qint64 aiUserId, quint64 aiSession);
    void slot_updateonedaySendHttpGetDelOrNewMsgResult(int aiDeviceType, QString astrJson, QDate aDate,
                                                       QString astrFrom, qint64 aiUserId, quint64 aiSession);
    void slot_GetAllAlertMsgList(QStringList ownIds, QStringList partnerIds, QList<int> aType, QDate aoDate,
                                 qint64 aiUserId);
    void slot_GetAllAlertMsgDate(QStringList ownIds, QStringList partnerIds, QList<int> aType, qint64 aiUserId);
    void slot_SetAlertMsgWatched(QString astrDID, uint auiTime, int aiType, qint64 aiUserId);

private:
    void StartTotal(int deviceType, bool restarted, qint64 userId, quint64 session);  // on the file set last
    bool LinksExpired(const QString& table);

    QSqlDatabase m_db;
    QString m_strConnectionName;
    CSqliteFileCheck m_fileCheck{L"alertmsglogic.log"};
    bool m_bRestarted[2] = {false, false};  // per cloud: the expired-link restart of this chain ran
};
