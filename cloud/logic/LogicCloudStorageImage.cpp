/*
 * Drives the cloud-picture updates and queries for the viewer. Each public call emits a signal
 * that is queued to the store on m_thread. For an update, the store asks the HTTP object for a
 * day's list, receives its reply, and signals completion back to the slots here. A total update
 * runs first; if it does not fail and a show day was given, a one-day update of that day follows,
 * and only then is the viewer told. The two flag words refuse new updates and list queries while
 * either update runs, and the session number stamped at the start lets the results of an earlier
 * sign-in be dropped.
 */
#include "cloud/logic/LogicCloudStorageImage.h"

#include "services/session/VQUserInfoMgr.h"
#include "shell/interface/IUIVQCloudStorageImagesShow.h"
#include "shell/interface/IUIVQCloudStorageWatch.h"

namespace {

// The open picture viewer, or null.
IUIVQCloudStorageImagesShow* Viewer() {
    auto* page = QueryInterface<IUIVQCloudStorageWatch>(GetInterfaceMgr());
    // Looked up on every call rather than kept, so a result that arrives after the page or its
    // viewer has closed is simply dropped.
    return page ? page->GetImagesShow() : nullptr;
}

}  // namespace

CLogicCloudStorageImage::CLogicCloudStorageImage() {
    m_thread.setObjectName(QStringLiteral("cloudimage-db"));
    // Moved before any connection is made, so the store's slots run on the worker and every signal
    // between it and the GUI-thread objects is queued.
    m_database.moveToThread(&m_thread);

    // Registered so these argument types can be copied through the queued connections between the
    // two threads.
    qRegisterMetaType<typeCloudImageInfoDatabase>("typeCloudImageInfoDatabase");
    qRegisterMetaType<QList<QDate>>("QList<QDate>");

    CLogicCloudStorageImageHttp* http = &m_http;
    CLogicCloudStorageImageDatabase* db = &m_database;
    using Db = CLogicCloudStorageImageDatabase;
    using Http = CLogicCloudStorageImageHttp;
    using Self = CLogicCloudStorageImage;
    // Total update: this asks the store, the store asks the HTTP object for one day, the reply
    // returns to the store, which asks for the next day or reports back to this object.
    connect(this, &Self::signal_updatetotalGetNewDatabase, db, &Db::slot_updatetotalDatabase);
    connect(db, &Db::signal_updatetotalSendHttpGetNew, http, &Http::slot_updatetotalSendHttpGetNew);
    connect(http, &Http::signal_updatetotalSendHttpGetNewResult, db, &Db::slot_updatetotalSendHttpGetNewResult);
    connect(db, &Db::signal_updatetotalCompeleteResult, this, &Self::slot_updatetotalCompleteResult);
    // One-day update, the same round trip for a single day.
    connect(this, &Self::signal_updateonedayDatabase, db, &Db::slot_updateonedayDatabase);
    connect(db, &Db::signal_updateonedaySendHttpGetNew, http, &Http::slot_updateonedaySendHttpGetNew);
    connect(http, &Http::signal_updateonedaySendHttpGetNewResult, db, &Db::slot_updateonedaySendHttpGetNewResult);
    connect(db, &Db::signal_updateonedayCompeleteResult, this, &Self::slot_updateonedayDatabaseResult);
    // Plain reads of the store, answered straight back to this object.
    connect(this, &Self::signal_GetAllCloudImageList, db, &Db::slot_GetAllCloudImageList);
    connect(db, &Db::signal_OnGetAllCloudImageListResult, this, &Self::slot_OnGetAllCloudImageListResult);
    connect(this, &Self::signal_GetAllCloudImageDate, db, &Db::slot_GetAllCloudImageDate);
    connect(db, &Db::signal_OnGetAllCloudImageDateResult, this, &Self::slot_OnGetAllCloudImageDateResult);
    // Downloaded picture bytes are decrypted and decoded on the worker thread, not the GUI thread.
    connect(http, &Http::signal_httpGetCloudImagegResult, db, &Db::slot_decodeCloudImage);
    connect(db, &Db::signal_decodeCloudImageResult, this, &Self::slot_decodeCloudImageResult);
    // started once every connection is in place: the worker never reads a connection being made
    m_thread.start();
}

CLogicCloudStorageImage::~CLogicCloudStorageImage() {
    // the store's connection belongs to the worker thread: released there before it ends
    QMetaObject::invokeMethod(&m_database, "ReleaseConnection", Qt::BlockingQueuedConnection);
    // Waits for the thread to end, because a QThread must not be destroyed while it is still
    // running.
    m_thread.quit();
    m_thread.wait();
}

void CLogicCloudStorageImage::SetCurrentUser(qint64 userId) {
    m_database.SetUserId(userId);
    m_nUserId = userId;
    // A new sign-in: an update of the earlier one never hears its replies again (they belong to
    // the earlier session, and its next days are not asked for), so it must not keep the new
    // user's viewer waiting.
    m_iTotalFlags = 0;
    m_iOneDayFlags = 0;
}

void CLogicCloudStorageImage::UpdateCloudImageTotal(QString deviceId, QString pinCode, QDate firstDay,
                                                    QDate showDay) {
    // A call made while either update runs is dropped without any reply; callers can check
    // IsUpdating first.
    if (IsUpdating()) return;
    m_showDay = showDay;
    m_iTotalFlags = FlagRunning;
    m_iOneDayFlags = 0;
    // Every request and reply of this update carries this number back, and the result slots
    // compare it with m_nSession.
    m_nSession = CVQUserInfoMgr::GetInstance()->GetSessionGeneration();
    emit signal_updatetotalGetNewDatabase(deviceId, pinCode, firstDay, m_nUserId, m_nSession);
}

bool CLogicCloudStorageImage::IsUpdating() { return (m_iTotalFlags & FlagRunning) || (m_iOneDayFlags & FlagRunning); }

void CLogicCloudStorageImage::QueryCloudImageList(QString deviceId, QDate day) {
    // Refused during an update, because the day's rows may be deleted and rewritten at that
    // moment; no grid is sent for this call.
    if (IsUpdating()) return;
    emit signal_GetAllCloudImageList(deviceId, day);
}

void CLogicCloudStorageImage::QueryCloudImageDates(QString deviceId) { emit signal_GetAllCloudImageDate(deviceId); }

void CLogicCloudStorageImage::ConnectLoadCloudImgResult(QObject* receiver, QString slotSignature, bool connect) {
    if (!receiver) return;
    const QByteArray slot = slotSignature.toLatin1();
    // String-based connect, so the slot can be named at run time. slotSignature must have the form
    // the SLOT() macro yields. Connecting the same receiver twice makes its slot run twice per
    // picture.
    if (connect)
        QObject::connect(this, SIGNAL(signal_loadCloudImgResult(QString, int, QImage)), receiver, slot.constData());
    else
        QObject::disconnect(this, SIGNAL(signal_loadCloudImgResult(QString, int, QImage)), receiver, slot.constData());
}

void CLogicCloudStorageImage::LoadCloudImage(QString url, QString password, uint expire) {
    // The downloaded bytes reach the store's decoder, and the outcome returns through
    // signal_loadCloudImgResult.
    m_http.DownloadCloudImage(url, password, expire);
}

void CLogicCloudStorageImage::ApplyResult(int* flags, int result) {
    // Any other result leaves the word as it was, so it still reads running. For example, running
    // (1) with ResultDone becomes 2, and with ResultFailed it becomes 4.
    if (result == CLogicCloudStorageImageDatabase::ResultDone) {
        *flags = (*flags & ~FlagRunning) | FlagDone;
    } else if (result == CLogicCloudStorageImageDatabase::ResultFailed) {
        *flags = (*flags & ~FlagRunning) | FlagFailed;
    }
}

void CLogicCloudStorageImage::slot_updatetotalCompleteResult(QString astrDeviceID, QString astrPinCode,
                                                             int aiResult, quint64 aiSession) {
    if (aiSession != m_nSession) return;  // an update of an earlier session
    ApplyResult(&m_iTotalFlags, aiResult);
    // The store has not finished yet; wait for its next result.
    if (m_iTotalFlags & FlagRunning) return;
    if (m_iTotalFlags & FlagFailed) {
        if (IUIVQCloudStorageImagesShow* viewer = Viewer())
            viewer->OnCloudImageUpdateResult(astrDeviceID, astrPinCode, 1, m_showDay);
    } else if (m_showDay.isNull()) {
        if (IUIVQCloudStorageImagesShow* viewer = Viewer())
            viewer->OnCloudImageUpdateResult(astrDeviceID, astrPinCode, 0, m_showDay);
    } else {
        // The viewer is told only after the one-day update. Setting the running bit here keeps
        // IsUpdating true although the total update is already done.
        m_iOneDayFlags |= FlagRunning;
        emit signal_updateonedayDatabase(astrDeviceID, astrPinCode, m_showDay, m_nUserId, m_nSession);
    }
}

void CLogicCloudStorageImage::slot_updateonedayDatabaseResult(QString astrDeviceID, QString astrPinCode, int aiResult,
                                                              QDate, quint64 aiSession) {
    if (aiSession != m_nSession) return;  // an update of an earlier session
    ApplyResult(&m_iOneDayFlags, aiResult);
    if (m_iOneDayFlags & FlagRunning) return;
    if (IUIVQCloudStorageImagesShow* viewer = Viewer())
        viewer->OnCloudImageUpdateResult(astrDeviceID, astrPinCode, (m_iOneDayFlags & FlagFailed) ? 1 : 0, m_showDay);
}

void CLogicCloudStorageImage::slot_OnGetAllCloudImageListResult(QString astrDeviceID, QDate aoDate,
                                                                typeCloudImageInfoDatabase aoList) {
    if (IUIVQCloudStorageImagesShow* viewer = Viewer()) viewer->FillImageGrid(astrDeviceID, aoDate, aoList);
}

void CLogicCloudStorageImage::slot_OnGetAllCloudImageDateResult(QString astrDeviceID, QList<QDate> aoDates) {
    if (IUIVQCloudStorageImagesShow* viewer = Viewer()) viewer->ShowCalendar(astrDeviceID, aoDates);
}

void CLogicCloudStorageImage::slot_decodeCloudImageResult(QString astrUrl, int aiResult, QImage aoImg) {
    emit signal_loadCloudImgResult(astrUrl, aiResult, aoImg);
}
