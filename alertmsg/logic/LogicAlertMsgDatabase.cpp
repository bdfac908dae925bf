/*
 * Acts as the alert store on the worker thread. Each store object has one SQLite connection, which
 * is pointed at the requesting user's file before each step and opened and closed around it. A
 * total update keeps one row per table (alarm_om own, alarm_qj partner) in alarm_update_chain,
 * marking where its window begins. Pages arrive newest first: a full page asks for the next older
 * one, and a short page ends the chain, removes its row and may restart the window once if stored
 * links have expired. A day refresh fills a scratch table for one day and then merges it: own keys
 * name deleted alerts, and partner records are the day's whole set. Queries return the day's rows
 * with their watched marks, and the picture and clip slots decrypt downloaded bytes.
 */
#include "alertmsg/logic/LogicAlertMsgDatabase.h"

#include "alertmsg/logic/LogicAlertMsgFun.h"
#include "app/common/AtomicFile.h"
#include "app/common/PictureGuard.h"
#include "app/crypto/CryptoHelpers.h"
#include "app/paths/DataPaths.h"

#include <QDateTime>
#include <QFile>
#include <QIODevice>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <atomic>
#include <mutex>

namespace {

// The first store's connection takes this name; later stores add a number.
const char kConnectionName[] = "sqlite_alertmsg";
// A reply with at least this many records counts as a full page, so the next older page is asked
// for.
const int kPageSize = 100;
// Rows of this kind are left out of the alert chains' deletes, newest-time lookups and expiry
// checks.
const QString kMotionKind = QStringLiteral("10");

// Tuning is shared by every store in the process and read under the mutex. g_connections counts
// the connections ever made, for naming only.
std::mutex g_tuningMutex;
STRU_ALERTDB_TUNING g_tuning;
std::atomic<int> g_connections{0};

// Every column is text, so times, kinds and expiries are written and bound as decimal strings.
const char kCreateAlertTable[] =
    "create table IF NOT EXISTS %1 (id integer primary key autoincrement, deviceId text, type text,isMessageType "
    "text,time text,msg text, videoUrl text,videoExpire text, videoImageUrl text,video_pwd text,pic_pwd "
    "text,timeOriginal text)";
const char kCreateMarkTable[] =
    "create table IF NOT EXISTS alarm_list_read_new (id integer primary key autoincrement,deviceId text, type "
    "text,time text)";
// The total updates under way: per alert table, the start of the chain's window. A row stays
// until its chain has stored its last page.
const char kCreateChainTable[] = "create table IF NOT EXISTS alarm_update_chain (tableName text, fromTime text)";
// This index is created only when the tuning asks for it.
const char kCreateMarkIndex[] =
    "create index IF NOT EXISTS alarm_list_read_new_key on alarm_list_read_new (deviceId, time, type)";
// The null id lets autoincrement choose it.
const char kInsert[] =
    "insert into %1(id,deviceId,type,isMessageType,time,msg,videoUrl,videoExpire,videoImageUrl,video_pwd,pic_pwd,"
    "timeOriginal) values (null,:deviceId,:type,:isMessageType,:time,:msg,:videoUrl,:videoExpire,:videoImageUrl,"
    ":video_pwd,:pic_pwd,:timeOriginal)";

QString Num(qint64 value) { return QString::number(value); }

// "(?,?,?)" for n values.
QString Placeholders(int n) {
    // Example: n = 3 gives "(?,?,?)", and n = 0 gives "()".
    QStringList marks;
    for (int i = 0; i < n; ++i) marks << QStringLiteral("?");
    return QLatin1Char('(') + marks.join(QLatin1Char(',')) + QLatin1Char(')');
}

// The distinct kinds in order of first appearance, as text.
QStringList KindTexts(const QList<int>& kinds) {
    // Example: {2, 5, 2} gives "2", "5".
    QStringList out;
    for (int kind : kinds)
        if (!out.contains(Num(kind))) out << Num(kind);
    return out;
}

QStringList SplitList(const QString& text) {
    // Empty text gives an empty list rather than one empty string; "a,,b" keeps its empty middle
    // part.
    return text.isEmpty() ? QStringList() : text.split(QLatin1Char(','), Qt::KeepEmptyParts);
}

// The plain bytes of a downloaded picture or clip: 4 header bytes, then AES-128-ECB.
// Empty when there is nothing to decrypt or the key cannot be used.
QByteArray Decrypt(const QByteArray& body, const QString& key) {
    // A body of 4 bytes or fewer has no cipher text, so the result is empty.
    if (body.size() <= 4) return QByteArray();
    QByteArray cipher = body.mid(4);
    QByteArray plain;
    if (!DecryptAesData(cipher, plain, key)) return QByteArray();
    return plain;
}

// Whether plain bytes start like an ISO media file (the clips are MP4): a box type at offset 4.
bool LooksLikeMediaFile(const QByteArray& plain) {
    // Example: bytes "\0\0\0\x18ftyp..." have "ftyp" at offset 4 and pass; a buffer shorter than 8
    // bytes never passes.
    if (plain.size() < 8) return false;
    static const char* const kBoxes[] = {"ftyp", "styp", "moov", "mdat", "free", "skip", "wide"};
    const QByteArray type = plain.mid(4, 4);
    for (const char* box : kBoxes)
        if (type == box) return true;
    return false;
}

// An expiry at or before now counts as expired, so an expiry of 0 always does.
bool Expired(uint expiry) { return static_cast<quint64>(QDateTime::currentSecsSinceEpoch()) >= expiry; }

// The kinds as bound values and their filter: every kind, or (allButPanorama) every kind but 6,
// when the list holds 0; otherwise the listed kinds.
QString KindFilter(const QList<int>& kinds, bool allButPanorama, QStringList* values) {
    // Examples: {3, 3, 4} gives " and type in (?,?)" with values "3", "4". {0} with allButPanorama
    // gives " and type != ?" with value "6". {0} without it gives no filter, and values is left
    // untouched.
    if (!kinds.contains(0)) {
        *values = KindTexts(kinds);
        return QStringLiteral(" and type in %1").arg(Placeholders(values->size()));
    }
    if (!allButPanorama) return QString();
    *values = QStringList{QStringLiteral("6")};
    return QStringLiteral(" and type != ?");
}

}  // namespace

// Values are bound in order to the positional marks. A failed prepare or exec is not reported, so
// callers cannot tell that a statement did nothing.
void CLogicAlertMsgDatabase::Exec(QSqlDatabase& db, const QString& sql, const QVariantList& values) {
    QSqlQuery query(db);
    if (!query.prepare(sql)) return;
    for (const QVariant& v : values) query.addBindValue(v);
    query.exec();
}

void CLogicAlertMsgDatabase::CreateAlertTable(QSqlDatabase& db, const QString& table) {
    Exec(db, QString::fromLatin1(kCreateAlertTable).arg(table));
}

CLogicAlertMsgDatabase::CLogicAlertMsgDatabase() = default;

CLogicAlertMsgDatabase::~CLogicAlertMsgDatabase() { ReleaseConnection(); }

void CLogicAlertMsgDatabase::SetTuning(const STRU_ALERTDB_TUNING& tuning) {
    std::lock_guard<std::mutex> lock(g_tuningMutex);
    g_tuning = tuning;
}

STRU_ALERTDB_TUNING CLogicAlertMsgDatabase::Tuning() {
    std::lock_guard<std::mutex> lock(g_tuningMutex);
    return g_tuning;
}

// The connection is created lazily and only registered here, not opened. Example: the third store
// of the process gets "sqlite_alertmsg_2".
QSqlDatabase* CLogicAlertMsgDatabase::Connection() {
    if (!m_db.isValid()) {
        // The first store of the process takes the well-known name; a later one (tests) its own.
        const int number = g_connections++;
        m_strConnectionName =
            number == 0 ? QString::fromLatin1(kConnectionName) : QStringLiteral("%1_%2").arg(kConnectionName).arg(number);
        m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_strConnectionName);
    }
    return &m_db;
}

// The handle is dropped before removeDatabase, because Qt keeps a connection in use while any
// QSqlDatabase copy of it exists.
void CLogicAlertMsgDatabase::ReleaseConnection() {
    if (!m_db.isValid()) return;
    m_db.close();
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_strConnectionName);
}

// A new file name takes effect only at the next open, which is why every step closes the
// connection when it is done.
void CLogicAlertMsgDatabase::SetUserFile(qint64 userId) { Connection()->setDatabaseName(GetAlertMsgDbPath(userId)); }

// The owner-only permissions are set each time the connection is opened fresh.
bool CLogicAlertMsgDatabase::Open() {
    QSqlDatabase* db = Connection();
    if (db->isOpen()) return true;
    if (!m_fileCheck.Open(*db)) return false;
    // SQLite made the file (if new) with the umask's mode: the alerts are the user's alone.
    QFile::setPermissions(db->databaseName(), QFile::ReadOwner | QFile::WriteOwner);
    return true;
}

void CLogicAlertMsgDatabase::Close() { Connection()->close(); }

// Both bounds use local time, so a day spans 00:00:00 to 23:59:59 on the local clock.
uint CLogicAlertMsgDatabase::DayStart(const QDate& day) {
    return static_cast<uint>(QDateTime(day, QTime(0, 0, 0)).toSecsSinceEpoch());
}

uint CLogicAlertMsgDatabase::DayEnd(const QDate& day) {
    return static_cast<uint>(QDateTime(day, QTime(23, 59, 59)).toSecsSinceEpoch());
}

// The start of the local day six days before today; rows at or before this instant are purged.
uint CLogicAlertMsgDatabase::PurgeInstant() { return DayStart(QDate::currentDate().addDays(-6)); }

// A minTime of 0 stores every record; otherwise records older than it are skipped. The result of
// Open is not checked here. A record whose insert fails is skipped without notice, and the
// transaction, when tuning allows one, is committed anyway.
void CLogicAlertMsgDatabase::InsertRecords(const QString& table, const QList<STRU_ALERTMSG_HTTP_INFO>& records,
                                           uint minTime) {
    QSqlDatabase& db = *Connection();
    Open();
    const bool transaction = Tuning().transactionPerPage && db.transaction();
    QSqlQuery query(db);
    if (query.prepare(QString::fromLatin1(kInsert).arg(table))) {
        for (const STRU_ALERTMSG_HTTP_INFO& r : records) {
            if (minTime != 0 && r.time < minTime) continue;
            query.bindValue(QStringLiteral(":deviceId"), r.deviceId);
            query.bindValue(QStringLiteral(":type"), Num(r.type));
            query.bindValue(QStringLiteral(":isMessageType"), r.isMessageType ? QStringLiteral("1") : QStringLiteral("0"));
            query.bindValue(QStringLiteral(":time"), Num(r.time));
            query.bindValue(QStringLiteral(":msg"), r.msg);
            query.bindValue(QStringLiteral(":videoUrl"), r.videoUrl);
            query.bindValue(QStringLiteral(":videoExpire"), Num(r.videoExpire));
            query.bindValue(QStringLiteral(":videoImageUrl"), r.videoImageUrl);
            query.bindValue(QStringLiteral(":video_pwd"), r.video_pwd);
            query.bindValue(QStringLiteral(":pic_pwd"), r.pic_pwd);
            query.bindValue(QStringLiteral(":timeOriginal"), Num(r.timeOriginal));
            query.exec();
        }
    }
    query.finish();
    if (transaction) db.commit();
    Close();
}

// ---- total update ----

void CLogicAlertMsgDatabase::slot_updatetotalGetNew(int aiDeviceType, qint64 aiUserId, quint64 aiSession) {
    SetUserFile(aiUserId);
    StartTotal(aiDeviceType, false, aiUserId, aiSession);
}

// Cloud 0 is the own table and any other device type is the partner table. A failed open reports
// 16 or 32, the FAILED bit of that side. restarted records whether this is the chain's single link
// refresh.
void CLogicAlertMsgDatabase::StartTotal(int deviceType, bool restarted, qint64 userId, quint64 session) {
    const int cloud = deviceType == 0 ? 0 : 1;
    m_bRestarted[cloud] = restarted;
    const QString table = cloud == 0 ? QStringLiteral("alarm_om") : QStringLiteral("alarm_qj");
    if (!Open()) {
        emit signal_updatetotalCompeleteResult(cloud == 0 ? 16 : 32, session);
        return;
    }
    QSqlDatabase& db = *Connection();
    // Tables are created on demand, since a fresh user file has none.
    CreateAlertTable(db, table);
    Exec(db, QString::fromLatin1(kCreateChainTable));
    {
        // A chain that never stored its last page (the program ended, or a page failed) stored
        // its newest pages only; resuming after them would lose the older ones for good. Its
        // rows go, and this chain asks for its whole window again.
        QSqlQuery query(db);
        query.prepare(QStringLiteral("select min(fromTime) from alarm_update_chain where tableName=?"));
        query.addBindValue(table);
        QString start;
        if (query.exec() && query.next()) start = query.value(0).toString();
        query.finish();
        bool ok = false;
        start.toLongLong(&ok);
        if (ok)
            Exec(db, QStringLiteral("delete from %1 where type != ? and time >= ?").arg(table), {kMotionKind, start});
        Exec(db, QStringLiteral("delete from alarm_update_chain where tableName=?"), {table});
    }
    // Old rows go before the window is chosen, so an empty or fully purged table starts its window
    // at the purge instant.
    const uint purge = PurgeInstant();
    Exec(db, QStringLiteral("delete from  %1  where time <= ?").arg(table), {Num(purge)});
    QString from = Num(purge);
    const QString to = Num(QDateTime::currentSecsSinceEpoch());
    {
        QSqlQuery query(db);
        query.prepare(QStringLiteral("select time from  %1  where type != ? order by time desc limit 0,1").arg(table));
        query.addBindValue(kMotionKind);
        if (query.exec() && query.next()) {
            bool ok = false;
            const qint64 newest = query.value(0).toString().toLongLong(&ok);
            // Example: with a newest stored alert time of 1000, the window runs from "1001" to
            // now, so only newer alerts are asked for.
            if (ok) from = Num(newest + 1);
        }
    }
    // The chain row is written before the first request, so a chain cut short is found and undone
    // at the next start.
    Exec(db, QStringLiteral("insert into alarm_update_chain(tableName,fromTime) values (?,?)"), {table, from});
    Close();
    emit signal_updatetotalSendHttpGetNewAlertMsg(deviceType, from, to, Num(kPageSize), userId, session);
}

// Reports whether the earliest positive link expiry among non-motion rows is already past; an
// empty table, or one with no positive expiry, counts as not expired.
bool CLogicAlertMsgDatabase::LinksExpired(const QString& table) {
    QSqlDatabase& db = *Connection();
    Open();
    bool expired = false;
    {
        QSqlQuery query(db);
        query.prepare(
            QStringLiteral("select videoExpire from %1 where videoExpire>0 and type != ? order by videoExpire asc limit 0,1 ")
                .arg(table));
        query.addBindValue(kMotionKind);
        if (query.exec() && query.next()) {
            bool ok = false;
            const quint64 expiry = query.value(0).toString().toULongLong(&ok);
            expired = ok && expiry <= static_cast<quint64>(QDateTime::currentSecsSinceEpoch());
        }
    }
    Close();
    return expired;
}

// Each reply carries the chain's window start (astrFrom). Every page is written to the file of the
// user who started the chain.
void CLogicAlertMsgDatabase::slot_updatetotalSendHttpGetNewAlertMsgResult(int aiDeviceType, QString astrJson,
                                                                        QString astrFrom, qint64 aiUserId,
                                                                        quint64 aiSession) {
    // the chain's own file, whoever has opened another since
    SetUserFile(aiUserId);
    const int cloud = aiDeviceType == 0 ? 0 : 1;
    const QString table = cloud == 0 ? QStringLiteral("alarm_om") : QStringLiteral("alarm_qj");
    QList<STRU_ALERTMSG_HTTP_INFO> records;
    uint oldest = 0;
    const bool parsed = cloud == 0 ? CLogicAlertMsgFun::GetAlertMsgInfoByJsonVQ(astrJson, &records, &oldest)
                                   : CLogicAlertMsgFun::GetAlertMsgInfoByJsonBR(astrJson, &records, &oldest);
    if (!parsed) {
        emit signal_updatetotalCompeleteResult(cloud == 0 ? 16 : 32, aiSession);
        return;
    }
    // A full page is stored and the next request keeps the same start but ends just below the
    // page's oldest time. Example: oldest 5000 gives the next window astrFrom to "4999". On the
    // own side, records older than oldest are not stored.
    if (records.size() >= kPageSize) {
        InsertRecords(table, records, cloud == 0 ? oldest : 0);
        emit signal_updatetotalSendHttpGetNewAlertMsg(aiDeviceType, astrFrom, Num(static_cast<uint>(oldest - 1u)),
                                                     Num(kPageSize), aiUserId, aiSession);
        return;
    }
    // A short page is the chain's last page: it is stored in full and the chain row is removed.
    InsertRecords(table, records, 0);
    // the chain's pages are all stored
    Open();
    Exec(*Connection(), QStringLiteral("delete from alarm_update_chain where tableName=?"), {table});
    Close();
    // m_bRestarted is set by the restart, so the second pass reports done even if links are still
    // expired.
    if (LinksExpired(table) && !m_bRestarted[cloud]) {
        // Fresh links for the whole kept period, once per chain.
        Open();
        Exec(*Connection(), QStringLiteral("delete from %1 where type != ?").arg(table), {kMotionKind});
        Close();
        StartTotal(aiDeviceType, true, aiUserId, aiSession);  // same file as the chain's start
        return;
    }
    // 4 and 8 are the DONE bits of the own and partner sides.
    emit signal_updatetotalCompeleteResult(cloud == 0 ? 4 : 8, aiSession);
}

// ---- day refresh ----

void CLogicAlertMsgDatabase::slot_updateonedayDatabase(int aiDeviceType, QDate aoDate, qint64 aiUserId,
                                                       quint64 aiSession) {
    // The scratch table is emptied for each refresh, so the merge sees only this day's keys.
    SetUserFile(aiUserId);
    const QString table = aiDeviceType == 0 ? QStringLiteral("alarm_om_one") : QStringLiteral("alarm_qj_one");
    if (!Open()) {
        // without its scratch table the merge would act on an older day's keys
        emit signal_updateonedayCompeleteResult(aiDeviceType == 0 ? 16 : 32, aoDate, aiSession);
        return;
    }
    CreateAlertTable(*Connection(), table);
    Exec(*Connection(), QStringLiteral("delete from %1").arg(table));
    Close();
    // The window is the whole local day, paged newest first like the total update.
    emit signal_updateonedaySendHttpGetDelOrNewMsg(aiDeviceType, Num(DayStart(aoDate)), Num(DayEnd(aoDate)),
                                                   Num(kPageSize), aoDate, aiUserId, aiSession);
}

void CLogicAlertMsgDatabase::slot_updateonedaySendHttpGetDelOrNewMsgResult(int aiDeviceType, QString astrJson,
                                                                         QDate aDate, QString astrFrom,
                                                                         qint64 aiUserId, quint64 aiSession) {
    SetUserFile(aiUserId);
    // The day's bounds keep each merge inside this day.
    const QVariantList day = {Num(DayStart(aDate)), Num(DayEnd(aDate))};
    if (aiDeviceType == 0) {
        // On the own side the reply lists the keys (device, type, time) of deleted alerts; only
        // these three columns are filled in the scratch rows.
        QList<STRU_ALERTMSG_DEL_INFO> keys;
        uint oldest = 0;
        if (!CLogicAlertMsgFun::GetAlertMsgDelInfoByJsonVQ(astrJson, &keys, &oldest)) {
            emit signal_updateonedayCompeleteResult(16, aDate, aiSession);
            return;
        }
        QList<STRU_ALERTMSG_HTTP_INFO> rows;
        for (const STRU_ALERTMSG_DEL_INFO& key : keys) {
            STRU_ALERTMSG_HTTP_INFO row;
            row.deviceId = key.deviceId;
            row.type = key.type;
            row.time = key.time;
            rows.append(row);
        }
        // With a full page, keys older than the page's oldest time are skipped before the next
        // older window is asked for.
        const bool full = keys.size() >= kPageSize;
        InsertRecords(QStringLiteral("alarm_om_one"), rows, full ? oldest : 0);
        if (full) {
            emit signal_updateonedaySendHttpGetDelOrNewMsg(0, astrFrom, Num(static_cast<uint>(oldest - 1u)),
                                                           Num(kPageSize), aDate, aiUserId, aiSession);
            return;
        }
        Open();
        QSqlDatabase& db = *Connection();
        // An own alert is deleted when its key appears in the scratch table within this day.
        Exec(db,
             QStringLiteral("delete from alarm_om where exists (select * from alarm_om_one b where alarm_om.deviceId = "
                            "b.deviceId and b.time = alarm_om.time and b.type = alarm_om.type) and time between ? and ?"),
             day);
        // Watched marks matching a deleted key go too; this delete is not limited to the day.
        Exec(db, QStringLiteral("delete from alarm_list_read_new where exists (select * from alarm_om_one b where "
                                "alarm_list_read_new.deviceId = b.deviceId and b.time = alarm_list_read_new.time and "
                                "b.type = alarm_list_read_new.type)"));
        Close();
        emit signal_updateonedayCompeleteResult(4, aDate, aiSession);
    } else if (aiDeviceType == 1) {
        // On the partner side the reply is the day's complete set, so every full page is stored
        // before the next is asked for.
        QList<STRU_ALERTMSG_HTTP_INFO> records;
        uint oldest = 0;
        if (!CLogicAlertMsgFun::GetAlertMsgInfoByJsonBR(astrJson, &records, &oldest)) {
            emit signal_updateonedayCompeleteResult(32, aDate, aiSession);
            return;
        }
        InsertRecords(QStringLiteral("alarm_qj_one"), records, 0);
        if (records.size() >= kPageSize) {
            emit signal_updateonedaySendHttpGetDelOrNewMsg(1, astrFrom, Num(static_cast<uint>(oldest - 1u)),
                                                           Num(kPageSize), aDate, aiUserId, aiSession);
            return;
        }
        Open();
        // A partner row of this day that is absent from the returned set is deleted.
        Exec(*Connection(),
             QStringLiteral("delete from alarm_qj where not exists (select * from alarm_qj_one b where alarm_qj.deviceId "
                            "= b.deviceId and b.time = alarm_qj.time and b.type = alarm_qj.type) and time between ? and ?"),
             day);
        Close();
        emit signal_updateonedayCompeleteResult(8, aDate, aiSession);
    }
}

// ---- queries ----

namespace {

// "select * from <table> where deviceId in (?..) and time between ? and ?<kinds>", with its values.
QString DaySelect(const char* table, const QStringList& ids, const QDate& day, const QString& kindFilter,
                  const QStringList& kinds, QVariantList* values) {
    // Values are appended in the order their marks appear: ids, day start, day end, then kinds.
    // Example: ids {a, b} and kinds {"3"} give a, b, start, end, "3".
    for (const QString& id : ids) values->append(id);
    values->append(Num(CLogicAlertMsgDatabase::DayStart(day)));
    values->append(Num(CLogicAlertMsgDatabase::DayEnd(day)));
    for (const QString& kind : kinds) values->append(kind);
    return QStringLiteral("select * from %1 where deviceId in %2 and time between ? and ?%3")
        .arg(QLatin1String(table), Placeholders(ids.size()), kindFilter);
}

}  // namespace

// Empty kinds, or no ids on either side, give an empty result without touching the file.
void CLogicAlertMsgDatabase::slot_GetAllAlertMsgList(QStringList ownIds, QStringList partnerIds, QList<int> aType,
                                                     QDate aoDate, qint64 aiUserId) {
    typeAlertMsgInfo result;
    if (aType.isEmpty() || (ownIds.isEmpty() && partnerIds.isEmpty())) {
        emit signal_OnGetAllAlertMsgListResult(result);
        return;
    }
    QStringList kinds;
    const QString kindFilter = KindFilter(aType, false, &kinds);
    SetUserFile(aiUserId);
    if (!Open()) return;
    QSqlDatabase& db = *Connection();
    // A cloud whose table does not exist yet has no alerts (rather than failing the union).
    const QStringList tables = db.tables();
    QVariantList values;
    QStringList selects;
    if (!ownIds.isEmpty() && tables.contains(QStringLiteral("alarm_om")))
        selects << DaySelect("alarm_om", ownIds, aoDate, kindFilter, kinds, &values);
    if (!partnerIds.isEmpty() && tables.contains(QStringLiteral("alarm_qj")))
        selects << DaySelect("alarm_qj", partnerIds, aoDate, kindFilter, kinds, &values);
    // union drops identical rows from the two tables, and the sort puts the newest first.
    const QString sql = selects.join(QStringLiteral(" union ")) + QStringLiteral(" order by time desc");
    if (!selects.isEmpty()) {
        QSqlQuery query(db);
        // The watched lookup is prepared once and bound again for each row; finish lets it run
        // again.
        QSqlQuery watched(db);
        watched.prepare(QStringLiteral("select ifnull((select 1 from alarm_list_read_new where deviceId=? and time=? "
                                       "and type=? limit 0,1), 0)"));
        if (query.prepare(sql)) {
            for (const QVariant& v : values) query.addBindValue(v);
            if (query.exec()) {
                while (query.next()) {
                    STRU_ALERTMSG_INFO info;
                    // Column indexes follow kCreateAlertTable, with index 0 as the id.
                    info.deviceId = query.value(1).toString();
                    info.type = query.value(2).toString().toInt();
                    info.isMessageType = query.value(3).toString() == QLatin1String("1");
                    info.time = query.value(4).toString().toUInt();
                    info.msg = query.value(5).toString();
                    info.videoUrl = query.value(6).toString();
                    info.videoExpire = query.value(7).toString().toUInt();
                    // Picture links and their keys are stored comma-joined and split here into
                    // matching lists.
                    info.videoImageUrls = SplitList(query.value(8).toString());
                    info.video_pwd = query.value(9).toString();
                    info.pic_pwds = SplitList(query.value(10).toString());
                    info.timeOriginal = query.value(11).toString().toUInt();
                    watched.addBindValue(info.deviceId);
                    watched.addBindValue(Num(info.time));
                    watched.addBindValue(Num(info.type));
                    info.watched = watched.exec() && watched.next() && watched.value(0).toInt() == 1;
                    watched.finish();
                    result.append(info);
                }
            }
        }
    }
    Close();
    emit signal_OnGetAllAlertMsgListResult(result);
}

// Checks today and the nine days before it, each with a one-row probe, so the dates come newest
// first. When the kinds include 0, kind 6 is left out.
void CLogicAlertMsgDatabase::slot_GetAllAlertMsgDate(QStringList ownIds, QStringList partnerIds, QList<int> aType,
                                                     qint64 aiUserId) {
    QList<QDate> dates;
    if ((ownIds.isEmpty() && partnerIds.isEmpty()) || aType.isEmpty()) {
        emit signal_OnGetAllAlertMsgDateResult(dates);
        return;
    }
    QStringList kinds;
    const QString kindFilter = KindFilter(aType, true, &kinds);
    SetUserFile(aiUserId);
    if (!Open()) return;
    QSqlDatabase& db = *Connection();
    const QStringList tables = db.tables();
    const bool own = !ownIds.isEmpty() && tables.contains(QStringLiteral("alarm_om"));
    const bool partner = !partnerIds.isEmpty() && tables.contains(QStringLiteral("alarm_qj"));
    QDate day = QDate::currentDate();
    for (int i = 0; i < 10 && (own || partner); ++i, day = day.addDays(-1)) {
        QVariantList values;
        QStringList selects;
        if (own) selects << DaySelect("alarm_om", ownIds, day, kindFilter, kinds, &values);
        if (partner) selects << DaySelect("alarm_qj", partnerIds, day, kindFilter, kinds, &values);
        QSqlQuery query(db);
        if (!query.prepare(selects.join(QStringLiteral(" union ")) + QStringLiteral(" limit 0,1"))) continue;
        for (const QVariant& v : values) query.addBindValue(v);
        if (query.exec() && query.next()) dates.append(day);
    }
    Close();
    emit signal_OnGetAllAlertMsgDateResult(dates);
}

// The mark table and, when tuning allows, its index are created on demand. Marks at or before the
// purge instant are dropped. A repeated mark adds a second row.
void CLogicAlertMsgDatabase::slot_SetAlertMsgWatched(QString astrDID, uint auiTime, int aiType, qint64 aiUserId) {
    SetUserFile(aiUserId);
    if (!Open()) return;
    QSqlDatabase& db = *Connection();
    Exec(db, QString::fromLatin1(kCreateMarkTable));
    if (Tuning().markIndex) Exec(db, QString::fromLatin1(kCreateMarkIndex));
    Exec(db, QStringLiteral("delete from  alarm_list_read_new  where time <= ?"), {Num(PurgeInstant())});
    {
        QSqlQuery query(db);
        query.prepare(QStringLiteral("insert into alarm_list_read_new(id,deviceId,type,time) values "
                                     "(null,:deviceId,:type,:time)"));
        query.bindValue(QStringLiteral(":deviceId"), astrDID);
        query.bindValue(QStringLiteral(":type"), Num(aiType));
        query.bindValue(QStringLiteral(":time"), Num(auiTime));
        query.exec();
    }
    Close();
}

// ---- pictures and clips ----

void CLogicAlertMsgDatabase::slot_decodeAlertImage(QString astrUrl, QString astrPassword, uint auiImageExpire,
                                                   int aiResult, QByteArray aobyteImge) {
    // A nonzero download result is passed through unchanged. Otherwise 3 means the link has
    // expired, 2 means nothing could be decoded, and 0 means success.
    if (aiResult != 0) {
        emit signal_decodeAlertImageResult(astrUrl, aiResult, QImage());
        return;
    }
    if (Expired(auiImageExpire)) {
        emit signal_decodeAlertImageResult(astrUrl, 3, QImage());
        return;
    }
    const QByteArray plain = Decrypt(aobyteImge, astrPassword);
    // a picture whose header tells a size beyond the limits is not decoded
    const QImage image = plain.isEmpty() ? QImage() : DecodePicture(plain);
    emit signal_decodeAlertImageResult(astrUrl, image.isNull() ? 2 : 0, image);
}

void CLogicAlertMsgDatabase::slot_decodeAlertVideo(QString astrUrl, QString astrPassword, QString astrLocalPath,
                                                   uint auiVideoExpire, int aiResult, QByteArray aobyteVideo) {
    // Uses the same result codes as pictures. The local path is returned in every case, so the
    // receiver can match the result to its request.
    if (aiResult != 0) {
        emit signal_decodeAlertVideoResult(astrUrl, aiResult, astrLocalPath);
        return;
    }
    if (Expired(auiVideoExpire)) {
        emit signal_decodeAlertVideoResult(astrUrl, 3, astrLocalPath);
        return;
    }
    // A wrong key deciphers to noise: only what reads as a media file is written. The file is
    // replaced through a temporary one, so a failed write keeps the older clip.
    const QByteArray plain = Decrypt(aobyteVideo, astrPassword);
    const bool written = LooksLikeMediaFile(plain) &&
                         SaveFileAtomically(astrLocalPath, [&plain](QIODevice* out) {
                             return out->write(plain) == plain.size();
                         });
    emit signal_decodeAlertVideoResult(astrUrl, written ? 0 : 2, astrLocalPath);
}
