/*
 * Wires the alert logic's four helpers together and runs the update cycle from GUI-thread slots.
 * The constructor moves both stores onto the worker thread and connects each stage in a loop: a
 * signal here reaches a store slot, the store asks its requester for pages, the requester's reply
 * goes back to the store, and the store's completion code comes back to one of the four completion
 * slots here. Each stage keeps a flag word. ApplyCode turns a side's RUNNING bit into DONE or
 * FAILED, and once no RUNNING bit is left the slot either starts the next stage or tells the list
 * page. Queries, pictures, clips, deletes and watched marks are passed to a store or requester,
 * and their results are forwarded to the pages found through the interface manager.
 */
#include "alertmsg/logic/LogicAlertMsg.h"

#include "alertmsg/logic/LogicAlertMsgDatabase.h"
#include "alertmsg/logic/LogicAlertMsgHttp.h"
#include "alertmsg/logic/LogicVazezuruvaDataBase.h"
#include "alertmsg/logic/LogicVazezuruvaHttp.h"
#include "shell/interface/IUIAlertMsgList.h"
#include "shell/interface/IUIVQVideoShowAlertMsg.h"


namespace {

// Looks up a page or player by the type's kInterfaceId. It gives null when there is no manager, no
// such interface, or an object of another type, so every caller checks the pointer before use.
template <class I>
I* Find() {
    IVQInterfaceMgr* manager = GetInterfaceMgr();
    return manager ? dynamic_cast<I*>(manager->GetInterface(I::kInterfaceId)) : nullptr;
}

// A range or day stage is running while either side's RUNNING bit is set; the motion stages use
// only the own side's bits.
const int kRunning = CLogicAlertMsg::OWN_RUNNING | CLogicAlertMsg::PARTNER_RUNNING;
// A stage has failed when either side's FAILED bit is set, even if the other side finished.
const int kFailed = CLogicAlertMsg::OWN_FAILED | CLogicAlertMsg::PARTNER_FAILED;

}  // namespace

CLogicAlertMsg::CLogicAlertMsg()
    : m_pHttp(std::make_unique<CLogicAlertMsgHttp>()),
      m_pDatabase(std::make_unique<CLogicAlertMsgDatabase>()),
      m_pMotionHttp(std::make_unique<CLogicVazezuruvaHttp>()),
      m_pMotionDatabase(std::make_unique<CLogicVazezuruvaDataBase>(m_pDatabase.get())) {
    // Both stores are moved before the thread starts, so their queued slots run on the worker from
    // the first signal; the two requesters stay on the GUI thread.
    m_thread.setObjectName(QStringLiteral("alertmsg-db"));
    m_pDatabase->moveToThread(&m_thread);
    m_pMotionDatabase->moveToThread(&m_thread);
    m_thread.start();

    // These types cross the thread boundary through queued connections, which can only copy
    // argument types that are registered.
    qRegisterMetaType<QList<int>>("QList<int>");
    qRegisterMetaType<typeAlertMsgInfo>("typeAlertMsgInfo");
    qRegisterMetaType<QList<QDate>>("QList<QDate>");

    CLogicAlertMsgHttp* http = m_pHttp.get();
    CLogicAlertMsgDatabase* db = m_pDatabase.get();
    CLogicVazezuruvaHttp* motionHttp = m_pMotionHttp.get();
    CLogicVazezuruvaDataBase* motionDb = m_pMotionDatabase.get();
    // stage 1 and the alert store's requests
    connect(this, &CLogicAlertMsg::signal_updatetotalGetNewDatabase, db, &CLogicAlertMsgDatabase::slot_updatetotalGetNew);
    // Stage 1 loop: the store picks the window and asks the requester, the requester's page goes
    // back to the store, and the store either asks for the next page or reports a code.
    connect(db, &CLogicAlertMsgDatabase::signal_updatetotalSendHttpGetNewAlertMsg, http,
            &CLogicAlertMsgHttp::slot_updatetotalSendHttpGetNewAlertMsg);
    connect(http, &CLogicAlertMsgHttp::signal_updatetotalSendHttpGetNewAlertMsgResult, db,
            &CLogicAlertMsgDatabase::slot_updatetotalSendHttpGetNewAlertMsgResult);
    connect(db, &CLogicAlertMsgDatabase::signal_updatetotalCompeleteResult, this,
            &CLogicAlertMsg::slot_updatetotalCompleteResult);
    // stage 3
    connect(this, &CLogicAlertMsg::signal_updateonedayDatabase, db, &CLogicAlertMsgDatabase::slot_updateonedayDatabase);
    connect(db, &CLogicAlertMsgDatabase::signal_updateonedaySendHttpGetDelOrNewMsg, http,
            &CLogicAlertMsgHttp::slot_updateonedaySendHttpGetDelOrNewMsg);
    connect(http, &CLogicAlertMsgHttp::signal_updateonedaySendHttpDelOrNewMsgResult, db,
            &CLogicAlertMsgDatabase::slot_updateonedaySendHttpGetDelOrNewMsgResult);
    connect(db, &CLogicAlertMsgDatabase::signal_updateonedayCompeleteResult, this,
            &CLogicAlertMsg::slot_updateonedayDatabaseResult);
    // queries
    connect(this, &CLogicAlertMsg::signal_GetAllAlerMsgList, db, &CLogicAlertMsgDatabase::slot_GetAllAlertMsgList);
    connect(db, &CLogicAlertMsgDatabase::signal_OnGetAllAlertMsgListResult, this,
            &CLogicAlertMsg::slot_OnGetAllAlertMsgListResult);
    connect(this, &CLogicAlertMsg::signal_GetAllAlertMsgDate, db, &CLogicAlertMsgDatabase::slot_GetAllAlertMsgDate);
    connect(db, &CLogicAlertMsgDatabase::signal_OnGetAllAlertMsgDateResult, this,
            &CLogicAlertMsg::slot_OnGetAllAlertMsgDateResult);
    // pictures, clips, deletes and watched marks
    connect(http, &CLogicAlertMsgHttp::signal_httpGetAlertImgResult, db, &CLogicAlertMsgDatabase::slot_decodeAlertImage);
    connect(db, &CLogicAlertMsgDatabase::signal_decodeAlertImageResult, this,
            &CLogicAlertMsg::slot_decodeAlertMsgImageResult);
    connect(http, &CLogicAlertMsgHttp::signal_httpGetAlertVideoResult, db, &CLogicAlertMsgDatabase::slot_decodeAlertVideo);
    connect(db, &CLogicAlertMsgDatabase::signal_decodeAlertVideoResult, this,
            &CLogicAlertMsg::slot_decodeAlertMsgVideoResult);
    // Delete results touch no store and go straight from the requester to the player.
    connect(http, &CLogicAlertMsgHttp::signal_DeleteAlertMsgResult, this, &CLogicAlertMsg::slot_OnDeleteAlertMsgResult);
    connect(this, &CLogicAlertMsg::signal_AlertMsgHasWatched, db, &CLogicAlertMsgDatabase::slot_SetAlertMsgWatched);
    // stages 2 and 4: motion clips
    connect(this, &CLogicAlertMsg::signal_updatetotalMemonotionGetNewDatabase, motionDb,
            &CLogicVazezuruvaDataBase::slot_updatetotalVazezuruvaGetNew);
    connect(motionDb, &CLogicVazezuruvaDataBase::signal_updatetotalVazezuruvaSendHttpGetNew, motionHttp,
            &CLogicVazezuruvaHttp::slot_updatetotalMemonotionSendHttpGetNew);
    connect(motionHttp, &CLogicVazezuruvaHttp::signal_updatetotalMemonotionSendHttpGetNewResult, motionDb,
            &CLogicVazezuruvaDataBase::slot_updatetotalVazezuruvaSendHttpGetNewResult);
    connect(motionDb, &CLogicVazezuruvaDataBase::signal_updatetotalVazezuruvaCompeleteResult, this,
            &CLogicAlertMsg::slot_updatetotalMemonotionCompleteResult);
    connect(this, &CLogicAlertMsg::signal_updateonedayMemonotionDatabase, motionDb,
            &CLogicVazezuruvaDataBase::slot_updateonedayVazezuruvaDatabase);
    connect(motionDb, &CLogicVazezuruvaDataBase::signal_updateonedayVazezuruvaSendHttpGetNew, motionHttp,
            &CLogicVazezuruvaHttp::slot_updateonedayMemonotionSendHttpGetNew);
    connect(motionHttp, &CLogicVazezuruvaHttp::signal_updateonedayMemonotionSendHttpNewResult, motionDb,
            &CLogicVazezuruvaDataBase::slot_updateonedayVazezuruvaSendHttpGetNewResult);
    connect(motionDb, &CLogicVazezuruvaDataBase::signal_updateonedayVazezuruvaCompeleteResult, this,
            &CLogicAlertMsg::slot_updateonedayMemonotionDatabaseResult);
    // A motion-clip download bypasses the store; its result is re-emitted as this object's own
    // download signal, so receivers see both clip kinds on one signal.
    connect(motionHttp, &CLogicVazezuruvaHttp::signal_downloadVazezuruvaVideoResult, this,
            &CLogicAlertMsg::signal_downloadAlertVideoResult);
    // Deletes of motion clips and of alerts report through the same slot.
    connect(motionHttp, &CLogicVazezuruvaHttp::signal_DeleteVazezuruvaMsgResult, this,
            &CLogicAlertMsg::slot_OnDeleteAlertMsgResult);
}

// The order matters. The store's connection is released on the worker while that thread still
// runs, and the blocking call waits until it is done. Then the thread is stopped and joined, and
// only then are the stores destroyed, so no queued slot can still run on a destroyed store.
CLogicAlertMsg::~CLogicAlertMsg() {
    // the stores' connection belongs to the worker thread: released there before it ends
    QMetaObject::invokeMethod(m_pDatabase.get(), "ReleaseConnection", Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
    // The motion store was built with a pointer to the alert store, so it goes first.
    m_pMotionDatabase.reset();
    m_pMotionHttp.reset();
    m_pDatabase.reset();
    m_pHttp.reset();
}

void CLogicAlertMsg::SetCurrentUser(qint64 userId) {
    m_nUserId = userId;
    // A cycle of the previous session never ends: its replies are no longer delivered.
    if (IsUpdating()) {
        // With every word cleared, the opening guard of each completion slot finds no RUNNING bit,
        // so late codes of the old cycle change nothing and the list page is not told about them.
        m_nRangeFlags = m_nDayFlags = m_nMotionRangeFlags = m_nMotionDayFlags = 0;
    }
}

// Starts stage 1 for each side that has devices. For example, own 2 and partner 0 give range flags
// 1, and only the own table is updated. The counts and the day are kept for the later stages. A
// null day means the cycle ends after stage 2.
void CLogicAlertMsg::UpdateAlertMsgTotal(int ownDeviceCount, int partnerDeviceCount, QDate day) {
    if (IsUpdating()) return;
    m_nOwnCount = ownDeviceCount;
    m_nPartnerCount = partnerDeviceCount;
    m_day = day;
    m_nRangeFlags = m_nDayFlags = m_nMotionRangeFlags = m_nMotionDayFlags = 0;
    if (ownDeviceCount > 0) {
        m_nRangeFlags |= OWN_RUNNING;
        emit signal_updatetotalGetNewDatabase(0, m_nUserId);
    }
    if (partnerDeviceCount > 0) {
        m_nRangeFlags |= PARTNER_RUNNING;
        emit signal_updatetotalGetNewDatabase(1, m_nUserId);
    }
    // With no devices on either side no stage runs, and the page hears at once that the update
    // ended without failure.
    if (m_nRangeFlags == 0) TellListPage(false);
}

bool CLogicAlertMsg::IsUpdating() {
    return (m_nRangeFlags & kRunning) || (m_nDayFlags & kRunning) || (m_nMotionRangeFlags & OWN_RUNNING) ||
           (m_nMotionDayFlags & OWN_RUNNING);
}

// Example: flags 3 (both running) and code 4 give (3 & ~1) | 4 = 6, so own is done and partner is
// still running. A code that matches no case leaves the word unchanged.
void CLogicAlertMsg::ApplyCode(int* flags, int code) {
    switch (code) {
    case OWN_DONE: *flags = (*flags & ~OWN_RUNNING) | OWN_DONE; break;
    case OWN_FAILED: *flags = (*flags & ~OWN_RUNNING) | OWN_FAILED; break;
    case PARTNER_DONE: *flags = (*flags & ~PARTNER_RUNNING) | PARTNER_DONE; break;
    case PARTNER_FAILED: *flags = (*flags & ~PARTNER_RUNNING) | PARTNER_FAILED; break;
    default: break;
    }
}

// Reports the cycle's day, which is null when the cycle was started without one.
void CLogicAlertMsg::TellListPage(bool failed) {
    if (IUIAlertMsgList* page = Find<IUIAlertMsgList>()) page->OnUpdateOneDayResult(failed, m_day);
}

// Uses the device counts saved when the cycle started; a side without devices is not asked.
void CLogicAlertMsg::StartDayStage() {
    if (m_nOwnCount > 0) {
        m_nDayFlags |= OWN_RUNNING;
        emit signal_updateonedayDatabase(0, m_day, m_nUserId);
    }
    if (m_nPartnerCount > 0) {
        m_nDayFlags |= PARTNER_RUNNING;
        emit signal_updateonedayDatabase(1, m_day, m_nUserId);
    }
}

// Each side reports once. The first code to arrive only updates the word, and the second decides
// what comes next. Example: flags 3 and code 8 give 9, so the slot waits; code 4 then gives 13, no
// side is running and none failed, so the motion stage starts if there are own devices.
void CLogicAlertMsg::slot_updatetotalCompleteResult(int aiResult) {
    if (!(m_nRangeFlags & kRunning)) return;  // not a stage of the running cycle
    ApplyCode(&m_nRangeFlags, aiResult);
    if (m_nRangeFlags & kRunning) return;
    if (m_nRangeFlags & kFailed) {
        TellListPage(true);
    } else if (m_nOwnCount > 0) {
        m_nMotionRangeFlags |= OWN_RUNNING;
        emit signal_updatetotalMemonotionGetNewDatabase(m_nUserId);
    } else if (m_day.isNull()) {
        TellListPage(false);
    } else {
        StartDayStage();
    }
}

// Stage 2 runs on the own side only, so only OWN_RUNNING and OWN_FAILED matter here.
void CLogicAlertMsg::slot_updatetotalMemonotionCompleteResult(int aiResult) {
    if (!(m_nMotionRangeFlags & OWN_RUNNING)) return;
    ApplyCode(&m_nMotionRangeFlags, aiResult);
    if (m_nMotionRangeFlags & OWN_RUNNING) return;
    if (m_nMotionRangeFlags & OWN_FAILED) {
        TellListPage(true);
    } else if (m_day.isNull()) {
        TellListPage(false);
    } else {
        StartDayStage();
    }
}

// Stage 3 follows the same two-sided rule as stage 1; its date argument is not used, and m_day is
// used instead.
void CLogicAlertMsg::slot_updateonedayDatabaseResult(int aiResult, QDate) {
    if (!(m_nDayFlags & kRunning)) return;
    ApplyCode(&m_nDayFlags, aiResult);
    if (m_nDayFlags & kRunning) return;
    if (m_nDayFlags & kFailed) {
        TellListPage(true);
    } else if (m_nOwnCount > 0) {
        m_nMotionDayFlags |= OWN_RUNNING;
        emit signal_updateonedayMemonotionDatabase(m_day, m_nUserId);
    } else {
        TellListPage(false);
    }
}

// Last stage: the page is told once, with failed set only by the own side's code.
void CLogicAlertMsg::slot_updateonedayMemonotionDatabaseResult(int aiResult, QDate) {
    if (!(m_nMotionDayFlags & OWN_RUNNING)) return;
    ApplyCode(&m_nMotionDayFlags, aiResult);
    if (m_nMotionDayFlags & OWN_RUNNING) return;
    TellListPage((m_nMotionDayFlags & OWN_FAILED) != 0);
}

void CLogicAlertMsg::QueryAlertMsgList(QStringList ownIds, QStringList partnerIds, QList<int> kinds, QDate day) {
    if (IsUpdating()) return;  // the page asks again once it hears that the update ended
    emit signal_GetAllAlerMsgList(ownIds, partnerIds, kinds, day, m_nUserId);
}

// Unlike the list query, the date query is not held back while a cycle runs.
void CLogicAlertMsg::QueryAlertMsgDates(QStringList ownIds, QStringList partnerIds, QList<int> kinds) {
    emit signal_GetAllAlertMsgDate(ownIds, partnerIds, kinds, m_nUserId);
}

void CLogicAlertMsg::slot_OnGetAllAlertMsgListResult(typeAlertMsgInfo aAlertMsgList) {
    if (IUIAlertMsgList* page = Find<IUIAlertMsgList>()) page->OnGetAllAlertMsgResult(aAlertMsgList);
}

void CLogicAlertMsg::slot_OnGetAllAlertMsgDateResult(QList<QDate> aDates) {
    if (IUIAlertMsgList* page = Find<IUIAlertMsgList>()) page->OnGetAllAlertMsgDateResult(aDates);
}

void CLogicAlertMsg::SetAlertMsgWatched(QString deviceId, uint time, int kind) {
    emit signal_AlertMsgHasWatched(deviceId, time, kind, m_nUserId);
}

// The downloaded bytes reach the store on the worker for decryption; the decoded picture comes
// back through slot_decodeAlertMsgImageResult.
void CLogicAlertMsg::LoadAlertMsgImage(QString url, QString key, uint expiry, bool secondTransport) {
    m_pHttp->GetAlertMsgImage(url, key, expiry, secondTransport);
}

void CLogicAlertMsg::slot_decodeAlertMsgImageResult(QString astrImgUrl, int aiResult, QImage aoImg) {
    emit signal_loadAlertVideoImgResult(astrImgUrl, aiResult, aoImg);
}

// Any running motion-clip download is stopped first, whichever kind is asked for next.
void CLogicAlertMsg::DownloadAlertMsgVideo(QString url, int kind, QString key, uint expiry, QString localPath) {
    m_pMotionHttp->StopDownloadVazezuruvaVideo();
    // Kind 10 goes to the motion-clip requester, which takes no key. Any other kind goes to the
    // alert requester, whose reply is decrypted and written on the worker.
    if (kind == 10) {
        m_pMotionHttp->DownloadVazezuruvaVideo(url, expiry, localPath);
    } else {
        m_pHttp->GetAlertMsgVideo(url, key, expiry, localPath);
    }
}

void CLogicAlertMsg::slot_decodeAlertMsgVideoResult(QString astrVideoUrl, int aiResult, QString astrLocalPath) {
    emit signal_downloadAlertVideoResult(astrVideoUrl, aiResult, astrLocalPath);
}

// A null alert is ignored. The alert's type chooses the requester the same way the clip kind does
// for downloads.
void CLogicAlertMsg::DeleteAlertMsg(int cameraKind, const STRU_ALERTMSG_INFO* alert) {
    if (!alert) return;
    if (alert->type == 10) {
        m_pMotionHttp->SendDeleteVazezuruvaMsg(alert->deviceId, alert->time, alert->msg, 10);
    } else {
        m_pHttp->DeleteAlertMsg(cameraKind, alert->deviceId, alert->time, alert->type);
    }
}

void CLogicAlertMsg::slot_OnDeleteAlertMsgResult(bool abSuccess, QString astrDID, uint auiTime, int aiType) {
    if (IUIVQVideoShowAlertMsg* player = Find<IUIVQVideoShowAlertMsg>())
        player->OnDeleteAlertMsgResult(abSuccess, astrDID, auiTime, aiType);
}

// The signature is passed as is to Qt's string-based connect and disconnect, so it must have the
// form the SLOT macro produces; a null receiver does nothing.
void CLogicAlertMsg::ConnectLoadAlertVideoImgResult(QObject* receiver, QString slotSignature, bool connect) {
    if (!receiver) return;
    const QByteArray slot = slotSignature.toLatin1();
    if (connect) {
        QObject::connect(this, SIGNAL(signal_loadAlertVideoImgResult(QString, int, QImage)), receiver, slot.constData());
    } else {
        QObject::disconnect(this, SIGNAL(signal_loadAlertVideoImgResult(QString, int, QImage)), receiver,
                            slot.constData());
    }
}

// The receiver gets download results of both clip kinds, because the motion requester's result is
// relayed onto this signal.
void CLogicAlertMsg::ConnectDownloadAlertVideoResult(QObject* receiver, QString slotSignature, bool connect) {
    if (!receiver) return;
    const QByteArray slot = slotSignature.toLatin1();
    if (connect) {
        QObject::connect(this, SIGNAL(signal_downloadAlertVideoResult(QString, int, QString)), receiver,
                         slot.constData());
    } else {
        QObject::disconnect(this, SIGNAL(signal_downloadAlertVideoResult(QString, int, QString)), receiver,
                            slot.constData());
    }
}
