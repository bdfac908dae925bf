#pragma once
// The motion-clip store: the motion clips (kind 10) of the maker's cloud in the alert file,
// beside the alerts: in alarm_om (every kept day) and alarm_om_one (the day being refreshed).
//   total update    every clip from local midnight two days ago (or just after the newest
//                   stored clip) up to now, after removing older clip rows; when a stored clip
//                   link has expired, the clip rows are dropped and fetched once more (once per
//                   chain). Ends with 4, or 16 when the file does not open or a page is unusable.
//   one-day refresh the clips of one day into alarm_om_one, then the day's clip rows of alarm_om
//                   that the cloud no longer lists are deleted. Ends with 4, or 16 likewise.
// Pages hold at most 100 clips; a full page asks for the next, older one.
//
// Threads: constructed on the GUI thread, moved to the alert logic's worker thread; it works on
// the connection of the alert store (which it does not own), only there. The user id and the
// session generation travel with every request and reply of a chain, as in the alert store:
// each page is stored in its own user's file.
#include "shell/interface/AlertMsgTypes.h"

#include <QDate>
#include <QObject>
#include <QString>

class CLogicAlertMsgDatabase;

class CLogicVazezuruvaDataBase : public QObject {
    Q_OBJECT
public:
    explicit CLogicVazezuruvaDataBase(CLogicAlertMsgDatabase* connectionOwner);

    // Local midnight two days before today.
    static uint Cutoff();
    // Whether the smallest positive clip expiry stored is not later than now.
    bool IsVazezuruvaVideoExpired();

public slots:
    void slot_updatetotalVazezuruvaGetNew(qint64 aiUserId, quint64 aiSession);
    void slot_updatetotalVazezuruvaSendHttpGetNewResult(QString astrJson, QString astrFrom, qint64 aiUserId,
                                                        quint64 aiSession);
    void slot_updateonedayVazezuruvaDatabase(QDate aoDate, qint64 aiUserId, quint64 aiSession);
    void slot_updateonedayVazezuruvaSendHttpGetNewResult(QString astrJson, QDate aDate, QString astrFrom,
                                                         qint64 aiUserId, quint64 aiSession);

signals:
    void signal_updatetotalVazezuruvaSendHttpGetNew(QString astrFrom, QString astrTo, QString astrLimit,
                                                    qint64 aiUserId, quint64 aiSession);
    void signal_updatetotalVazezuruvaCompeleteResult(int aiResult, quint64 aiSession);
    void signal_updateonedayVazezuruvaSendHttpGetNew(QString astrFrom, QString astrTo, QString astrLimit, QDate aoDate,
                                                     qint64 aiUserId, quint64 aiSession);
    void signal_updateonedayVazezuruvaCompeleteResult(int aiResult, QDate aDate, quint64 aiSession);

private:
    void StartTotal(bool restarted, qint64 userId, quint64 session);  // on the file set last

    CLogicAlertMsgDatabase* m_pConnectionOwner;
    bool m_bRestarted = false;  // the expired-link restart of this chain ran
};
