#pragma once
// The cloud-picture store: keeps each camera's picture lists in the signed-in user's
// users/<id>/CloudStorage/cloudimages.db (table cloudstorageimages, every column text), brings
// them up to date day by day, answers a day's list and the days that have pictures, and
// deciphers, decodes and scales downloaded pictures. It never touches the network: when it
// needs a day's list it emits a request signal and the picture requests answer with the reply
// text.
//
// Total update: drops the camera's rows up to the first day's 00:00:00, then fetches every day
// from the newest stored day (or the first day) up to today, one reply per day, each replacing
// that day's rows. When, after today's reply, a stored address with an expiry has expired, the
// camera's rows are dropped and the period is fetched once more (once per update). Ends with
// 2 (done) or 4 (the file did not open, or a reply was not usable). A one-day update answers
// at once for a day the preceding total update fetched, otherwise fetches the day.
//
// Outside values reach SQL only as bound parameters. The file is opened and closed around every
// operation; it is created with mode 0600 in a folder of mode 0700. A damaged file is moved aside
// when first opened and a new one starts (services/stores/SqliteFileCheck.h).
//
// The updates carry the user id and the session generation they began under through every
// request and result (see CLogicCloudStorageImage): each day is stored in that user's file,
// whichever file the connection was pointed at since.
//
// Threads: constructed on the GUI thread, then moved to the picture logic's worker thread;
// every slot and ReleaseConnection run there, one at a time. SetUserId is the one call from
// the GUI thread (the id is atomic).
#include "services/stores/SqliteFileCheck.h"
#include "shell/interface/CloudImageTypes.h"

#include <QByteArray>
#include <QDate>
#include <QImage>
#include <QList>
#include <QObject>
#include <QSet>
#include <QSqlDatabase>
#include <QString>

#include <atomic>

// Work tuning (see bench/cloud): a transaction around each day's inserts, and the days query as
// one ranged select rather than one select per day. Results are the same either way.
struct STRU_CLOUDIMAGEDB_TUNING {
    bool transactionPerDay = true;
    bool rangedDaysQuery = true;
    bool scaledDecode = true;  // decode straight to the tile's size where the format allows it
};

class CLogicCloudStorageImageDatabase : public QObject {
    Q_OBJECT
public:
    enum { ResultDone = 2, ResultFailed = 4 };
    enum { DecodeOk = 0, DecodeNoData = 1, DecodeBadImage = 2, DecodeExpired = 3 };
    enum { TileWidth = 92, TileHeight = 52 };

    CLogicCloudStorageImageDatabase();
    ~CLogicCloudStorageImageDatabase() override;

    // GUI thread, once after each sign-in.
    void SetUserId(qint64 userId) { m_userId = userId; }
    // Drops the connection; on the worker thread before it ends.
    Q_INVOKABLE void ReleaseConnection();

    static void SetTuning(const STRU_CLOUDIMAGEDB_TUNING& tuning);
    static STRU_CLOUDIMAGEDB_TUNING Tuning();

    // The local day window of a date in seconds since 1970 (00:00:00 and 23:59:59).
    static uint DayStart(const QDate& day);
    static uint DayEnd(const QDate& day);

    // Worker-thread helpers, public for the tests and benchmarks.
    bool OpenFile(const QString& path);  // points the connection at path and opens it
    void SaveDayImages(const QString& deviceId, const typeCloudImageInfoDatabase& list, const QDate& day);
    bool HasExpiredImage(const QString& deviceId);
    void DeleteDeviceImages(const QString& deviceId);
    typeCloudImageInfoDatabase DayImages(const QString& deviceId, const QDate& day);
    QList<QDate> ImageDays(const QString& deviceId, const QDate& firstDay);
    // Deciphers and decodes one downloaded picture; the result number (Decode...) and the image.
    static int DecodeImage(QByteArray bytes, const QString& password, uint expire, QImage* out);

public slots:
    void slot_updatetotalDatabase(QString astrDeviceID, QString astrPinCode, QDate aoDateFrom, qint64 aiUserId,
                                  quint64 aiSession);
    void slot_updatetotalSendHttpGetNewResult(QString astrDeviceID, QString astrPinCode, QString astrJson, QDate adate,
                                              qint64 aiUserId, quint64 aiSession);
    void slot_updateonedayDatabase(QString astrDeviceID, QString astrPinCode, QDate aoDate, qint64 aiUserId,
                                   quint64 aiSession);
    void slot_updateonedaySendHttpGetNewResult(QString astrDeviceID, QString astrPinCode, QString astrJson,
                                               QDate adate, qint64 aiUserId, quint64 aiSession);
    void slot_GetAllCloudImageList(QString astrDeviceID, QDate aoDate);
    void slot_GetAllCloudImageDate(QString astrDeviceID);
    void slot_decodeCloudImage(QString astrUrl, QString astrPassword, uint auiImageExpire, QByteArray aobyteImge);

signals:
    void signal_updatetotalSendHttpGetNew(QString astrDeviceID, QString astrPinCode, QDate adate, qint64 aiUserId,
                                          quint64 aiSession);
    void signal_updatetotalCompeleteResult(QString astrDeviceID, QString astrPinCode, int aiResult, quint64 aiSession);
    void signal_updateonedaySendHttpGetNew(QString astrDeviceID, QString astrPinCode, QDate adate, qint64 aiUserId,
                                           quint64 aiSession);
    void signal_updateonedayCompeleteResult(QString astrDeviceID, QString astrPinCode, int aiResult, QDate adate,
                                            quint64 aiSession);
    void signal_OnGetAllCloudImageListResult(QString astrDeviceID, QDate aoDate, typeCloudImageInfoDatabase aoList);
    void signal_OnGetAllCloudImageDateResult(QString astrDeviceID, QList<QDate> aoDates);
    void signal_decodeCloudImageResult(QString astrUrl, int aiResult, QImage aoImg);

private:
    QSqlDatabase& Connection();
    bool Open();
    void Close();
    void StartTotal(const QString& deviceId, const QString& pinCode, const QDate& firstDay, bool restarted,
                    qint64 userId, quint64 session);
    // Points the connection at the user's file, unless it is there already; false when it does
    // not open.
    bool UseUserFile(qint64 userId);

    QSqlDatabase m_db;
    QString m_strConnectionName;
    CSqliteFileCheck m_fileCheck{L"logicVideoShowCloudStorage.log"};
    std::atomic<qint64> m_userId{0};
    QDate m_firstDay;
    QSet<QDate> m_fetchedDays;
    bool m_bRestarted = false;  // the current total update has refetched once after an expiry
};
