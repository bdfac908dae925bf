/*
 * Drives two paged fetch chains for motion clips on the connection of the alert store. Each chain
 * opens the connection, prepares its table and its time range, closes the connection again and
 * emits a page request. The reply comes back to a result slot, which stores the page and then
 * either asks for the next, older page or ends with a result code. Every slot first points the
 * store at the user's file, because another chain may have switched the file between a request and
 * its reply. m_bRestarted is the only state this class keeps between calls.
 */
#include "alertmsg/logic/LogicVazezuruvaDataBase.h"

#include "alertmsg/logic/LogicAlertMsgDatabase.h"
#include "alertmsg/logic/LogicAlertMsgFun.h"

#include <QDateTime>
#include <QSqlQuery>
#include <QVariant>

namespace {

// A reply with at least this many clips counts as a full page, so the chain asks for an older page
// after it. The same number is sent as the request's limit.
const int kPageSize = 100;
// Clip rows share their tables with alerts. This kind value, bound as text, picks out the clip
// rows in every query here.
const QString kMotionKind = QStringLiteral("10");
QString Num(qint64 value) { return QString::number(value); }

// Runs one statement with positional bound values through the alert store.
void Exec(QSqlDatabase& db, const QString& sql, const QVariantList& values = {}) {
    CLogicAlertMsgDatabase::Exec(db, sql, values);
}

}  // namespace

CLogicVazezuruvaDataBase::CLogicVazezuruvaDataBase(CLogicAlertMsgDatabase* connectionOwner)
    : m_pConnectionOwner(connectionOwner) {}

// DayStart of the date two days before today, so clips from that midnight onward are kept.
uint CLogicVazezuruvaDataBase::Cutoff() { return CLogicAlertMsgDatabase::DayStart(QDate::currentDate().addDays(-2)); }

void CLogicVazezuruvaDataBase::slot_updatetotalVazezuruvaGetNew(qint64 aiUserId, quint64 aiSession) {
    // The file is set before StartTotal, which opens whatever file was set last.
    m_pConnectionOwner->SetUserFile(aiUserId);
    StartTotal(false, aiUserId, aiSession);
}

// m_bRestarted is written here. The first pass of a chain clears it, and the expired-link restart
// sets it, so the restart can run only once per chain.
void CLogicVazezuruvaDataBase::StartTotal(bool restarted, qint64 userId, quint64 session) {
    m_bRestarted = restarted;
    if (!m_pConnectionOwner->Open()) {
        // 16 ends the chain as a failure. No request is sent.
        emit signal_updatetotalVazezuruvaCompeleteResult(16, session);
        return;
    }
    QSqlDatabase& db = *m_pConnectionOwner->Connection();
    CLogicAlertMsgDatabase::CreateAlertTable(db, QStringLiteral("alarm_om"));
    const uint cutoff = Cutoff();
    // Clip rows at or before the cutoff are removed, so the table never keeps clips older than two
    // days.
    Exec(db, QStringLiteral("delete from  alarm_om  where time <= ? and type = ?"), {Num(cutoff), kMotionKind});
    // An empty table fetches from the cutoff. Otherwise the fetch starts one second after the
    // newest stored clip: with a newest time of 5000, from becomes 5001, so clips already stored
    // are not asked for again.
    QString from = Num(cutoff);
    const QString to = Num(QDateTime::currentSecsSinceEpoch());
    {
        // The query lives in this block so that it is destroyed before Close releases the
        // connection.
        QSqlQuery query(db);
        query.prepare(QStringLiteral("select time from  alarm_om  where type = ? order by time desc limit 0,1"));
        query.addBindValue(kMotionKind);
        if (query.exec() && query.next()) {
            bool ok = false;
            // Times are read back as text and converted. A value that does not parse leaves from
            // at the cutoff.
            const qint64 newest = query.value(0).toString().toLongLong(&ok);
            if (ok) from = Num(newest + 1);
        }
    }
    m_pConnectionOwner->Close();
    // The range runs from "from" up to the current second.
    emit signal_updatetotalVazezuruvaSendHttpGetNew(from, to, Num(kPageSize), userId, session);
}

bool CLogicVazezuruvaDataBase::IsVazezuruvaVideoExpired() {
    // The check looks only at the earliest positive expiry among the clip rows. Rows with expiry 0
    // never count.
    m_pConnectionOwner->Open();
    bool expired = false;
    {
        QSqlQuery query(*m_pConnectionOwner->Connection());
        query.prepare(
            QStringLiteral("select videoExpire from alarm_om where videoExpire>0 and type = ? order by videoExpire asc limit 0,1 "));
        query.addBindValue(kMotionKind);
        if (query.exec() && query.next()) {
            bool ok = false;
            const quint64 expiry = query.value(0).toString().toULongLong(&ok);
            // A value that does not parse counts as not expired. Example: an earliest expiry of
            // 900 with now at 1000 gives true.
            expired = ok && expiry <= static_cast<quint64>(QDateTime::currentSecsSinceEpoch());
        }
    }
    m_pConnectionOwner->Close();
    return expired;
}

void CLogicVazezuruvaDataBase::slot_updatetotalVazezuruvaSendHttpGetNewResult(QString astrJson, QString astrFrom,
                                                                              qint64 aiUserId, quint64 aiSession) {
    // the chain's own file, whoever has opened another since
    m_pConnectionOwner->SetUserFile(aiUserId);
    QList<STRU_ALERTMSG_HTTP_INFO> clips;
    uint oldest = 0;
    // A reply that cannot be parsed ends the chain with 16. Nothing from it is stored.
    if (!CLogicAlertMsgFun::GetMemonotionInfoByJsonVQ(astrJson, &clips, &oldest)) {
        emit signal_updatetotalVazezuruvaCompeleteResult(16, aiSession);
        return;
    }
    // Full page: it is stored with its oldest time, and the next request keeps the same start but
    // ends one second before that time. With oldest 7000, the next range is from..6999.
    if (clips.size() >= kPageSize) {
        m_pConnectionOwner->InsertRecords(QStringLiteral("alarm_om"), clips, oldest);
        emit signal_updatetotalVazezuruvaSendHttpGetNew(astrFrom, Num(static_cast<uint>(oldest - 1u)), Num(kPageSize),
                                                        aiUserId, aiSession);
        return;
    }
    // The last, short page is stored with 0 as its third argument, unlike a full page.
    m_pConnectionOwner->InsertRecords(QStringLiteral("alarm_om"), clips, 0);
    // When the earliest stored link is already due, every clip row is dropped and the chain starts
    // over from the cutoff. On the restarted pass m_bRestarted is true, so that pass ends with 4
    // even if links are still expired.
    if (IsVazezuruvaVideoExpired() && !m_bRestarted) {
        m_pConnectionOwner->Open();
        Exec(*m_pConnectionOwner->Connection(), QStringLiteral("delete from alarm_om where type = ?"), {kMotionKind});
        m_pConnectionOwner->Close();
        StartTotal(true, aiUserId, aiSession);
        return;
    }
    // 4 reports that the total update finished.
    emit signal_updatetotalVazezuruvaCompeleteResult(4, aiSession);
}

// A one-day refresh fetches the whole day, from DayStart to DayEnd, into the scratch table
// alarm_om_one.
void CLogicVazezuruvaDataBase::slot_updateonedayVazezuruvaDatabase(QDate aoDate, qint64 aiUserId, quint64 aiSession) {
    m_pConnectionOwner->SetUserFile(aiUserId);
    if (!m_pConnectionOwner->Open()) {
        // without its scratch table the removal would act on another day's clips
        emit signal_updateonedayVazezuruvaCompeleteResult(16, aoDate, aiSession);
        return;
    }
    QSqlDatabase& db = *m_pConnectionOwner->Connection();
    CLogicAlertMsgDatabase::CreateAlertTable(db, QStringLiteral("alarm_om_one"));
    // The scratch table is emptied first, so after the chain it holds only this day's clips.
    Exec(db, QStringLiteral("delete from alarm_om_one"));
    m_pConnectionOwner->Close();
    emit signal_updateonedayVazezuruvaSendHttpGetNew(Num(CLogicAlertMsgDatabase::DayStart(aoDate)),
                                                     Num(CLogicAlertMsgDatabase::DayEnd(aoDate)), Num(kPageSize),
                                                     aoDate, aiUserId, aiSession);
}

void CLogicVazezuruvaDataBase::slot_updateonedayVazezuruvaSendHttpGetNewResult(QString astrJson, QDate aDate,
                                                                             QString astrFrom, qint64 aiUserId,
                                                                             quint64 aiSession) {
    m_pConnectionOwner->SetUserFile(aiUserId);
    QList<STRU_ALERTMSG_HTTP_INFO> clips;
    uint oldest = 0;
    if (!CLogicAlertMsgFun::GetMemonotionInfoByJsonVQ(astrJson, &clips, &oldest)) {
        emit signal_updateonedayVazezuruvaCompeleteResult(16, aDate, aiSession);
        return;
    }
    // The same paging as the total update, but pages go into the scratch table.
    if (clips.size() >= kPageSize) {
        m_pConnectionOwner->InsertRecords(QStringLiteral("alarm_om_one"), clips, oldest);
        emit signal_updateonedayVazezuruvaSendHttpGetNew(astrFrom, Num(static_cast<uint>(oldest - 1u)),
                                                         Num(kPageSize), aDate, aiUserId, aiSession);
        return;
    }
    m_pConnectionOwner->InsertRecords(QStringLiteral("alarm_om_one"), clips, 0);
    m_pConnectionOwner->Open();
    // Clip rows of alarm_om inside the day's range are deleted when no scratch row has the same
    // deviceId and time, that is, when the cloud no longer lists them. Rows outside the range are
    // not touched.
    Exec(*m_pConnectionOwner->Connection(),
         QStringLiteral("delete from alarm_om where not exists (select * from alarm_om_one b where alarm_om.deviceId = "
                        "b.deviceId and b.time = alarm_om.time) and time between ? and ? and type=?"),
         {Num(CLogicAlertMsgDatabase::DayStart(aDate)), Num(CLogicAlertMsgDatabase::DayEnd(aDate)), kMotionKind});
    m_pConnectionOwner->Close();
    // 4 reports that the day was refreshed.
    emit signal_updateonedayVazezuruvaCompeleteResult(4, aDate, aiSession);
}
