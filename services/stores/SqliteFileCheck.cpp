#include "services/stores/SqliteFileCheck.h"

#include "logdll/VQLog.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace {

// SQLite's result codes of a damaged file: SQLITE_CORRUPT and SQLITE_NOTADB.
bool IsDamageError(const QSqlError& error) {
    const QString code = error.nativeErrorCode();
    return code == QLatin1String("11") || code == QLatin1String("26");
}

const char* const kJournals[] = {"-journal", "-wal", "-shm"};

}  // namespace

bool CSqliteFileCheck::IsIntact(QSqlDatabase& db) {
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("PRAGMA quick_check"))) return !IsDamageError(query.lastError());
    // one row "ok" for a sound file; otherwise one row per fault found
    if (!query.next()) return !IsDamageError(query.lastError());
    return query.value(0).toString() == QLatin1String("ok");
}

QString CSqliteFileCheck::MoveAside(const QString& path) {
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss"));
    QString target = path + QStringLiteral(".corrupt-") + stamp;
    for (int n = 2; QFileInfo::exists(target); ++n)
        target = path + QStringLiteral(".corrupt-%1-%2").arg(stamp).arg(n);
    if (!QFile::rename(path, target)) return QString();
    // a journal left beside the file belongs to the damaged one, never to its successor
    for (const char* journal : kJournals) {
        const QString from = path + QLatin1String(journal);
        if (QFileInfo::exists(from) && !QFile::rename(from, target + QLatin1String(journal))) QFile::remove(from);
    }
    return target;
}

bool CSqliteFileCheck::Open(QSqlDatabase& db) {
    if (db.isOpen()) return true;
    if (!db.open()) return false;
    const QString path = db.databaseName();
    if (path == m_strChecked) return true;
    if (IsIntact(db)) {
        m_strChecked = path;
        return true;
    }
    db.close();
    const QString aside = MoveAside(path);
    if (aside.isEmpty()) {
        VQ_LOG(m_logModule, 3, "CSqliteFileCheck::Open", "%s is damaged and cannot be moved aside",
               QFile::encodeName(path).constData());
        return db.open();  // statements fail on it, as they would have
    }
    VQ_LOG(m_logModule, 3, "CSqliteFileCheck::Open", "%s is damaged: moved aside as %s, a new file starts",
           QFile::encodeName(path).constData(), QFile::encodeName(aside).constData());
    if (!db.open()) return false;
    m_strChecked = path;
    return true;
}
