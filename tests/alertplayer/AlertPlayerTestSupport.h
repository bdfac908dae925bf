/*
 * Test doubles whose calls the tests inspect and steer. FakeAlertLogic records each request from
 * the page into public lists. A test then calls FinishDownload or FinishImage to emit the result
 * signals, which reach the page through the connections it made with the Connect methods.
 * FakeAlertList counts navigation calls and returns the flags a test sets, and FakePane keeps only
 * a full-screen flag.
 */
#pragma once
// The alert player page on a fake main window: a fake alert logic that records the page's
// requests and hands back results, a fake alert list, and the clips cloudsim serves (copied to
// the user's alert-video file as the logic would after a download).
#include <QFile>
#include <QImage>
#include <QList>
#include <QObject>
#include <QStringList>

#include "tests/support/FakeMainWindow.h"
#include "app/paths/DataPaths.h"
#include "shell/interface/ILogicAlertMsg.h"
#include "shell/interface/IUIAlertMsgList.h"
#include "shell/interface/IUIVQVideoShowMain.h"

namespace alertplayertest {

// Both Connect overrides go through Wire, so connected rises on each successful connect and falls
// on each successful disconnect. A page that undoes every connection leaves it at 0.
class FakeAlertLogic : public QObject, public ILogicAlertMsg {
    Q_OBJECT
public:
    // One recorded DownloadAlertMsgVideo call, kept in call order; FinishDownload answers the last
    // one.
    struct Download {
        QString url, key, path;
        int kind;
        uint expiry;
    };
    void SetCurrentUser(qint64) override {}
    void UpdateAlertMsgTotal(int, int, QDate) override {}
    void ConnectLoadAlertVideoImgResult(QObject* receiver, QString slot, bool on) override {
        Wire(SIGNAL(signal_loadAlertVideoImgResult(QString, int, QImage)), receiver, slot, on);
    }
    void ConnectDownloadAlertVideoResult(QObject* receiver, QString slot, bool on) override {
        Wire(SIGNAL(signal_downloadAlertVideoResult(QString, int, QString)), receiver, slot, on);
    }
    // The three lists grow in step, so index i of each belongs to the same request.
    void LoadAlertMsgImage(QString url, QString key, uint, bool secondTransport) override {
        images << url;
        imageKeys << key;
        secondTransports << secondTransport;
    }
    void DownloadAlertMsgVideo(QString url, int kind, QString key, uint expiry, QString path) override {
        downloads.push_back({url, key, path, kind, expiry});
    }
    void DeleteAlertMsg(int cameraKind, const STRU_ALERTMSG_INFO* alert) override {
        // A null alert is recorded with an empty device id.
        deletes << qMakePair(cameraKind, alert ? alert->deviceId : QString());
    }

    // Ends the last download: the clip file (empty: none) becomes the user's alert video.
    void FinishDownload(int result, const QString& clipFile = QString()) {
        // Needs at least one recorded download.
        const Download d = downloads.last();
        if (!clipFile.isEmpty()) {
            // QFile::copy does not overwrite an existing file, so the old file is removed first.
            QFile::remove(d.path);
            QFile::copy(clipFile, d.path);
        }
        // Without a clip file the recorded path is still reported, as for failure results that
        // leave no file.
        emit signal_downloadAlertVideoResult(d.url, result, d.path);
    }
    void FinishImage(const QString& url, int result, const QImage& image) {
        emit signal_loadAlertVideoImgResult(url, result, image);
    }

    QList<Download> downloads;
    QStringList images, imageKeys;
    QList<bool> secondTransports;
    QList<QPair<int, QString>> deletes;
    int connected = 0;

signals:
    void signal_loadAlertVideoImgResult(QString url, int result, QImage image);
    void signal_downloadAlertVideoResult(QString url, int result, QString path);

private:
    void Wire(const char* signal, QObject* receiver, const QString& slot, bool on) {
        // The string-based connect and disconnect take const char*, so the slot signature is
        // converted to Latin-1 here.
        const QByteArray s = slot.toLatin1();
        // A failed connect or disconnect leaves the counter unchanged.
        if (on) connected += connect(this, signal, receiver, s.constData()) ? 1 : 0;
        else connected -= disconnect(this, signal, receiver, s.constData()) ? 1 : 0;
    }
};

// The more flag decides what both select methods return. hasCurrent is returned whatever argument
// is passed.
class FakeAlertList : public IUIAlertMsgList {
public:
    void ClearAlertMsgList() override {}
    void GetFilterDeviceId(STRU_ALERT_FILTER_DEVICE*) override {}
    bool HasCurrentAlertMsg(bool) override { return hasCurrent; }
    bool SelectPreviousAlertMsg() override {
        ++previous;
        return more;
    }
    bool SelectNextAlertMsg() override {
        ++next;
        return more;
    }
    // Only the device id of a removed alert is kept.
    void RemoveAlertMsgItem(const STRU_ALERTMSG_INFO& alert) override { removed << alert.deviceId; }
    void ResetAlertMsgSelection() override { ++resets; }
    bool hasCurrent = true;
    bool more = true;
    int previous = 0, next = 0, resets = 0;
    QStringList removed;
};

class FakePane : public IUIVQVideoShowMain {
public:
    QWidget* GetWidget() override { return nullptr; }
    void SetPage(int) override {}
    // SetPage is ignored, so the pane always reports the alert video page.
    int GetPage() override { return PageAlertVideo; }
    void SetFullScreen(bool on) override { full = on; }
    bool IsFullScreen() override { return full; }
    bool full = false;
};

// The clips cloudsim serves for its alerts.
inline QString MediaFile(const char* name) {
    // If OMD_SOURCE_DIR is unset, qgetenv gives an empty value and the path starts at "/tools".
    return QString::fromLocal8Bit(qgetenv("OMD_SOURCE_DIR")) + "/tools/cloudsim/media/" + name;
}

}  // namespace alertplayertest
