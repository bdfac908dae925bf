/*
 * Keeps an index of a device's cloud pictures in a per-user SQLite file, working on the store's
 * worker thread. Each slot opens the file, does its work and closes it again. A total update
 * deletes a device's rows up to the first day, then fetches one day per HTTP round trip, from the
 * newest stored day up to today. Each reply replaces that day's rows, and an expired picture
 * address found at the end starts the period over once. A one-day update is answered at once when
 * the total update just fetched that day. Queries read one day's rows or the days that have
 * pictures, and downloaded picture bytes are decrypted and fitted to tile size here.
 */
#include "cloud/logic/LogicCloudStorageImageDatabase.h"

#include "app/common/PictureGuard.h"
#include "app/crypto/CryptoHelpers.h"
#include "app/paths/DataPaths.h"
#include "cloud/logic/CloudImagesParser.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>
#include <mutex>
#include <vector>

namespace {

const char kConnectionName[] = "sqlite_cloudimage";
const char kTable[] = "cloudstorageimages";
// Every value, times and expiries included, is stored as text holding a decimal number (see Num)
// and parsed back when read.
const char kCreate[] =
    "create table IF NOT EXISTS %1 (id integer primary key autoincrement, deviceId text, type text,time text,"
    "imageUrl text,image_pwd text,imageExpire text)";
const char kInsert[] =
    "insert into %1(id,deviceId,type,time,imageUrl,image_pwd,imageExpire) values "
    "(null,:deviceId,:type,:time,:imageUrl,:image_pwd,:imageExpire)";

// Counts the stores that have made a connection, so each gets a distinct connection name.
std::atomic<int> g_connections{0};
std::mutex g_tuningMutex;
// Shared by every store; it is read on the worker thread while SetTuning may run on another, and
// Tuning hands out a copy under the lock.
STRU_CLOUDIMAGEDB_TUNING g_tuning;

QString Table() { return QString::fromLatin1(kTable); }
QString Num(qint64 value) { return QString::number(value); }

// Runs one statement with its values bound in order; the outcome is not looked at (a failed
// statement leaves the table as it was).
bool Exec(QSqlDatabase& db, const QString& sql, const QVariantList& values = {}) {
    QSqlQuery query(db);
    if (!query.prepare(sql)) return false;
    // Values bind in order to the ? marks of the statement.
    for (const QVariant& v : values) query.addBindValue(v);
    return query.exec();
}

}  // namespace

CLogicCloudStorageImageDatabase::CLogicCloudStorageImageDatabase() = default;

CLogicCloudStorageImageDatabase::~CLogicCloudStorageImageDatabase() { ReleaseConnection(); }

void CLogicCloudStorageImageDatabase::SetTuning(const STRU_CLOUDIMAGEDB_TUNING& tuning) {
    std::lock_guard<std::mutex> lock(g_tuningMutex);
    g_tuning = tuning;
}

STRU_CLOUDIMAGEDB_TUNING CLogicCloudStorageImageDatabase::Tuning() {
    std::lock_guard<std::mutex> lock(g_tuningMutex);
    return g_tuning;
}

uint CLogicCloudStorageImageDatabase::DayStart(const QDate& day) {
    // Local midnight in seconds since the epoch. DayEnd is the last second of the same day, so on
    // a 24-hour day it equals DayStart plus 86399.
    return uint(QDateTime(day, QTime(0, 0, 0)).toSecsSinceEpoch());
}

uint CLogicCloudStorageImageDatabase::DayEnd(const QDate& day) {
    return uint(QDateTime(day, QTime(23, 59, 59)).toSecsSinceEpoch());
}

QSqlDatabase& CLogicCloudStorageImageDatabase::Connection() {
    // made on first use, on the thread that uses it; the first store of the process takes the
    // well-known name, a later one (tests) its own
    if (!m_db.isValid()) {
        // Post-increment: the first store gets 0 and the plain name, the second gets the name with
        // "_1" appended.
        const int number = g_connections++;
        m_strConnectionName = number == 0 ? QString::fromLatin1(kConnectionName)
                                          : QStringLiteral("%1_%2").arg(QLatin1String(kConnectionName)).arg(number);
        m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_strConnectionName);
    }
    return m_db;
}

void CLogicCloudStorageImageDatabase::ReleaseConnection() {
    if (!m_db.isValid()) return;
    m_db.close();
    // The member handle is emptied first, because removeDatabase expects no QSqlDatabase object to
    // still refer to the connection. A second call returns at the top.
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_strConnectionName);
}

bool CLogicCloudStorageImageDatabase::Open() {
    QSqlDatabase& db = Connection();
    if (db.isOpen()) return true;
    // Fails while no file has been chosen for the connection. An already open connection returns
    // above, so permissions are set only when the file is actually opened.
    if (db.databaseName().isEmpty() || !m_fileCheck.Open(db)) return false;
    // the pictures' passwords are the user's alone
    const QString path = db.databaseName();
    // The directory is limited to its owner (read, write, enter) and the file to owner read and
    // write.
    QFile::setPermissions(QFileInfo(path).absolutePath(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    return true;
}

void CLogicCloudStorageImageDatabase::Close() { Connection().close(); }

bool CLogicCloudStorageImageDatabase::OpenFile(const QString& path) {
    // Closed first, because a new database name does not take effect on an open connection.
    Close();
    Connection().setDatabaseName(path);
    if (!Open()) return false;
    // Creates the table in a new file; a failed create is not reported, and later statements on
    // the table then fail.
    Exec(m_db, QString::fromLatin1(kCreate).arg(Table()));
    return true;
}

// ---- total update ----

bool CLogicCloudStorageImageDatabase::UseUserFile(qint64 userId) {
    // Only points the connection at the user's file. If it already names that file nothing
    // happens; otherwise the file is opened once to create the table and closed again.
    const QString path = GetCloudImagesDbPath(userId);
    if (Connection().databaseName() == path) return true;
    if (!OpenFile(path)) return false;
    Close();
    return true;
}

void CLogicCloudStorageImageDatabase::slot_updatetotalDatabase(QString astrDeviceID, QString astrPinCode,
                                                               QDate aoDateFrom, qint64 aiUserId, quint64 aiSession) {
    StartTotal(astrDeviceID, astrPinCode, aoDateFrom, false, aiUserId, aiSession);
}

void CLogicCloudStorageImageDatabase::StartTotal(const QString& deviceId, const QString& pinCode,
                                                 const QDate& firstDay, bool restarted, qint64 userId,
                                                 quint64 session) {
    // Begins a new period: the days fetched by an earlier run no longer count for the one-day
    // shortcut.
    m_fetchedDays.clear();
    m_firstDay = firstDay;
    m_bRestarted = restarted;
    if (!OpenFile(GetCloudImagesDbPath(userId))) {
        emit signal_updatetotalCompeleteResult(deviceId, pinCode, ResultFailed, session);
        return;
    }
    // Drops this device's rows at or before midnight of the first day, since those lie outside the
    // period.
    Exec(m_db, QStringLiteral("delete from  %1  where time <= ? and deviceId=?").arg(Table()),
         {Num(DayStart(firstDay)), deviceId});
    // Fetching resumes at the day of the newest stored row, so that possibly partial day is
    // fetched again; with no rows it starts at the first day.
    QDate fetch = firstDay;
    {
        QSqlQuery query(m_db);
        query.prepare(
            QStringLiteral("select time from  %1  where deviceId=? order by time desc limit 0,1").arg(Table()));
        query.addBindValue(deviceId);
        if (query.exec() && query.next()) {
            bool ok = false;
            const qint64 newest = query.value(0).toString().toLongLong(&ok);
            if (ok) fetch = QDateTime::fromSecsSinceEpoch(newest).date();
        }
    }
    // Closed before the request so the file is not held open during the HTTP round trip.
    Close();
    emit signal_updatetotalSendHttpGetNew(deviceId, pinCode, fetch, userId, session);
}

void CLogicCloudStorageImageDatabase::slot_updatetotalSendHttpGetNewResult(QString astrDeviceID, QString astrPinCode,
                                                                           QString astrJson, QDate adate,
                                                                           qint64 aiUserId, quint64 aiSession) {
    typeCloudImageInfoDatabase list;
    // the update's own file, whichever was opened since
    if (!ParseCloudImagesJson(astrDeviceID, astrJson, &list) || !UseUserFile(aiUserId)) {
        emit signal_updatetotalCompeleteResult(astrDeviceID, astrPinCode, ResultFailed, aiSession);
        return;
    }
    // Remembered so that a one-day update of this day right after the run needs no new request.
    m_fetchedDays.insert(adate);
    SaveDayImages(astrDeviceID, list, adate);
    // Asks for the following day until today is reached. For example, starting two days ago gives
    // three round trips, and a day after today also ends the run.
    if (adate < QDate::currentDate()) {
        emit signal_updatetotalSendHttpGetNew(astrDeviceID, astrPinCode, adate.addDays(1), aiUserId, aiSession);
        return;
    }
    // An expired address means the stored lists are stale: fetch the period once more. A cloud
    // (or a local clock) that keeps answering expired addresses gets one refetch per update.
    if (!m_bRestarted && HasExpiredImage(astrDeviceID)) {
        DeleteDeviceImages(astrDeviceID);
        // The restarted flag is set, so the refetch itself cannot start a third pass.
        StartTotal(astrDeviceID, astrPinCode, m_firstDay, true, aiUserId, aiSession);
        return;
    }
    emit signal_updatetotalCompeleteResult(astrDeviceID, astrPinCode, ResultDone, aiSession);
}

// ---- one-day update ----

void CLogicCloudStorageImageDatabase::slot_updateonedayDatabase(QString astrDeviceID, QString astrPinCode,
                                                                QDate aoDate, qint64 aiUserId, quint64 aiSession) {
    // The shortcut holds only for the first one-day update after a total update, because the set
    // is cleared here either way.
    const bool fetched = m_fetchedDays.contains(aoDate);
    m_fetchedDays.clear();
    if (fetched)
        emit signal_updateonedayCompeleteResult(astrDeviceID, astrPinCode, ResultDone, aoDate, aiSession);
    else
        emit signal_updateonedaySendHttpGetNew(astrDeviceID, astrPinCode, aoDate, aiUserId, aiSession);
}

void CLogicCloudStorageImageDatabase::slot_updateonedaySendHttpGetNewResult(QString astrDeviceID,
                                                                            QString astrPinCode, QString astrJson,
                                                                            QDate adate, qint64 aiUserId,
                                                                            quint64 aiSession) {
    typeCloudImageInfoDatabase list;
    if (!ParseCloudImagesJson(astrDeviceID, astrJson, &list) || !UseUserFile(aiUserId)) {
        emit signal_updateonedayCompeleteResult(astrDeviceID, astrPinCode, ResultFailed, adate, aiSession);
        return;
    }
    SaveDayImages(astrDeviceID, list, adate);
    emit signal_updateonedayCompeleteResult(astrDeviceID, astrPinCode, ResultDone, adate, aiSession);
}

// ---- rows ----

void CLogicCloudStorageImageDatabase::SaveDayImages(const QString& deviceId, const typeCloudImageInfoDatabase& list,
                                                    const QDate& day) {
    // If the file cannot be opened, nothing is saved and the caller is not told.
    if (!Open()) return;
    // A transaction is used only when tuning asks for one and it could be started; a commit
    // follows only in that case.
    const bool transaction = Tuning().transactionPerDay && m_db.transaction();
    // The whole day is deleted before the insert, so fetching a day again replaces its rows
    // instead of adding duplicates. An empty list leaves the day with no rows.
    Exec(m_db, QStringLiteral("delete from %1 where deviceId=? and time between ? and ?").arg(Table()),
         {deviceId, Num(DayStart(day)), Num(DayEnd(day))});
    {
        QSqlQuery query(m_db);
        // One prepared insert, rebound for each picture. A failed insert skips that row and the
        // others go on.
        if (query.prepare(QString::fromLatin1(kInsert).arg(Table()))) {
            for (const STRU_CLOUDIMAGE_INFO& info : list) {
                query.bindValue(QStringLiteral(":deviceId"), deviceId);
                query.bindValue(QStringLiteral(":type"), Num(info.type));
                query.bindValue(QStringLiteral(":time"), Num(info.time));
                query.bindValue(QStringLiteral(":imageUrl"), info.imageUrl);
                query.bindValue(QStringLiteral(":image_pwd"), info.image_pwd);
                query.bindValue(QStringLiteral(":imageExpire"), Num(info.imageExpire));
                query.exec();
            }
        }
    }
    if (transaction) m_db.commit();
    Close();
}

bool CLogicCloudStorageImageDatabase::HasExpiredImage(const QString& deviceId) {
    // If the file cannot be opened, this reports not expired, so no refetch follows.
    if (!Open()) return false;
    bool expired = false;
    {
        QSqlQuery query(m_db);
        // Takes the row that comes first in ascending text order among expiries other than 0,
        // which mean never, and reports expired once the current time has reached that value.
        query.prepare(QStringLiteral("select imageExpire from %1 where imageExpire>'0' and deviceId = ? order by "
                                     "imageExpire asc limit 0,1 ")
                          .arg(Table()));
        query.addBindValue(deviceId);
        if (query.exec() && query.next()) {
            bool ok = false;
            const qulonglong expire = query.value(0).toString().toULongLong(&ok);
            if (ok && expire > 0) expired = qulonglong(QDateTime::currentSecsSinceEpoch()) >= expire;
        }
    }
    Close();
    return expired;
}

void CLogicCloudStorageImageDatabase::DeleteDeviceImages(const QString& deviceId) {
    if (!Open()) return;
    Exec(m_db, QStringLiteral("delete from %1 where deviceId = ?").arg(Table()), {deviceId});
    Close();
}

typeCloudImageInfoDatabase CLogicCloudStorageImageDatabase::DayImages(const QString& deviceId, const QDate& day) {
    typeCloudImageInfoDatabase list;
    // Uses the connection as it stands, so the caller opens the file first. Rows come newest
    // first.
    QSqlQuery query(m_db);
    query.prepare(QStringLiteral("select * from %1 where deviceId = ? and time between ? and ? order by time desc")
                      .arg(Table()));
    query.addBindValue(deviceId);
    query.addBindValue(Num(DayStart(day)));
    query.addBindValue(Num(DayEnd(day)));
    if (!query.exec()) return list;
    while (query.next()) {
        STRU_CLOUDIMAGE_INFO info;
        // Column indexes follow the order of the create statement, with the id at index 0.
        info.deviceId = query.value(1).toString();
        info.type = query.value(2).toString().toInt();
        info.time = query.value(3).toString().toUInt();
        info.imageUrl = query.value(4).toString();
        info.image_pwd = query.value(5).toString();
        info.imageExpire = query.value(6).toString().toUInt();
        list.append(info);
    }
    return list;
}

QList<QDate> CLogicCloudStorageImageDatabase::ImageDays(const QString& deviceId, const QDate& firstDay) {
    QList<QDate> days;
    const QDate today = QDate::currentDate();
    // An invalid or future first day gives no days; otherwise the connection must already be open.
    if (!firstDay.isValid() || firstDay > today) return days;
    if (Tuning().rangedDaysQuery) {
        // one select over the whole period; each row's day found among the days' starts (local
        // midnights, so days of 23 or 25 hours count right) without a date conversion per row
        std::vector<qint64> starts;  // oldest first, then the end of today
        for (QDate d = firstDay; d <= today; d = d.addDays(1)) starts.push_back(DayStart(d));
        starts.push_back(qint64(DayEnd(today)) + 1);
        // One flag per day, since the last start is only the end bound of today.
        std::vector<bool> found(starts.size() - 1, false);
        QSqlQuery query(m_db);
        query.setForwardOnly(true);
        query.prepare(QStringLiteral("select distinct time from %1 where deviceId = ? and time between ? and ?")
                          .arg(Table()));
        query.addBindValue(deviceId);
        query.addBindValue(Num(DayStart(firstDay)));
        query.addBindValue(Num(DayEnd(today)));
        if (query.exec())
            while (query.next()) {
                bool ok = false;
                const qint64 time = query.value(0).toString().toLongLong(&ok);
                if (!ok) continue;
                // Finds the first day start after the time; the day before it holds the row. For
                // example, with starts s0, s1, s2 and an end bound, a time from s1 up to s2 minus
                // one second points at s2 and marks day 1. Times before s0 or from the end bound
                // onward are skipped.
                const auto next = std::upper_bound(starts.begin(), starts.end(), time);
                if (next == starts.begin() || next == starts.end()) continue;
                found[size_t(next - starts.begin()) - 1] = true;
            }
        // Walked backwards so the list comes newest first, like the per-day path below.
        for (size_t i = found.size(); i-- > 0;)
            if (found[i]) days.append(firstDay.addDays(qint64(i)));
        return days;
    }
    QSqlQuery query(m_db);
    query.prepare(
        QStringLiteral("select * from %1 where deviceId = ? and time between ? and ? limit 0,1").arg(Table()));
    // One query per day, from today back to the first day; a single row is enough to count the
    // day.
    for (QDate d = today; d >= firstDay; d = d.addDays(-1)) {
        query.addBindValue(deviceId);
        query.addBindValue(Num(DayStart(d)));
        query.addBindValue(Num(DayEnd(d)));
        if (query.exec() && query.next()) days.append(d);
        // Releases the result so the query can be bound and run again for the next day.
        query.finish();
    }
    return days;
}

void CLogicCloudStorageImageDatabase::slot_GetAllCloudImageList(QString astrDeviceID, QDate aoDate) {
    // No result is sent when the file cannot be opened.
    if (!Open()) return;
    const typeCloudImageInfoDatabase list = DayImages(astrDeviceID, aoDate);
    Close();
    emit signal_OnGetAllCloudImageListResult(astrDeviceID, aoDate, list);
}

void CLogicCloudStorageImageDatabase::slot_GetAllCloudImageDate(QString astrDeviceID) {
    if (!m_firstDay.isValid()) {
        // no total update yet: nothing to look in
        emit signal_OnGetAllCloudImageDateResult(astrDeviceID, QList<QDate>());
        return;
    }
    if (!Open()) return;
    // The first day of the last total update is used, whichever device that update was for.
    const QList<QDate> days = ImageDays(astrDeviceID, m_firstDay);
    Close();
    emit signal_OnGetAllCloudImageDateResult(astrDeviceID, days);
}

// ---- pictures ----

int CLogicCloudStorageImageDatabase::DecodeImage(QByteArray bytes, const QString& password, uint expire,
                                                 QImage* out) {
    // Null bytes mean nothing was downloaded. Empty but non-null bytes go on and end as a bad
    // picture below.
    if (bytes.isNull()) return DecodeNoData;
    // an expiry of 0 means the address never expires
    if (expire != 0 && quint64(QDateTime::currentSecsSinceEpoch()) >= expire) return DecodeExpired;
    QByteArray body = bytes.mid(4);  // the header
    QByteArray plain;
    // A body that is empty after the first four bytes, or that cannot be decrypted with the
    // picture's password, counts as a bad picture.
    if (body.isEmpty() || !DecryptAesData(body, plain, password)) return DecodeBadImage;
    // a picture whose header tells a size beyond the limits is not decoded
    QImage image = DecodePicture(plain, nullptr, Tuning().scaledDecode ? QSize(TileWidth, TileHeight) : QSize());
    if (image.isNull()) return DecodeBadImage;
    // Stretched to the tile size without keeping the aspect ratio, so every picture has the same
    // size in the grid.
    if (image.size() != QSize(TileWidth, TileHeight))
        image = image.scaled(TileWidth, TileHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    *out = image;
    return DecodeOk;
}

void CLogicCloudStorageImageDatabase::slot_decodeCloudImage(QString astrUrl, QString astrPassword,
                                                            uint auiImageExpire, QByteArray aobyteImge) {
    QImage image;
    const int result = DecodeImage(aobyteImge, astrPassword, auiImageExpire, &image);
    // On any failure the image sent is null, and only the result code tells why.
    emit signal_decodeCloudImageResult(astrUrl, result, result == DecodeOk ? image : QImage());
}
