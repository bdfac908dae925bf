#pragma once
// The SQLite files of a user (alertmsg.db, cloudimages.db) hold what the cloud can send again. A
// file that is no database, or that fails "PRAGMA quick_check", would refuse every statement for
// good; it is moved aside as <name>.corrupt-<yyyyMMdd-hhmmss> (with its journal files), one line
// goes to the log, and a new empty file takes its place, into which the next update fetches what
// the cloud still has.
//
// A file is checked the first time a guard opens it (again after the guard opened another
// file). A file that cannot be opened or read for other reasons (rights, a lock, the disk) is
// left alone. Used on the one thread that uses the connection.
#include <QSqlDatabase>
#include <QString>

#include <string>

class CSqliteFileCheck {
public:
    // logModule: the log file of the store ("alertmsglogic.log", ...).
    explicit CSqliteFileCheck(std::wstring logModule) : m_logModule(std::move(logModule)) {}

    // Opens db (QSQLITE, its database name set); the first open of a file checks it as above.
    // True when db is open afterwards.
    bool Open(QSqlDatabase& db);

    // Checks the open db's file; false when it is damaged (no database, or quick_check finds
    // faults). Any thread that owns db.
    static bool IsIntact(QSqlDatabase& db);
    // Moves path and its journal files aside as <path>.corrupt-<time>...; the new name of path,
    // empty when it could not be moved.
    static QString MoveAside(const QString& path);

private:
    std::wstring m_logModule;
    QString m_strChecked;  // the file checked last
};
