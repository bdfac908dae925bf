#pragma once
// Stand-ins for the objects the live-view widgets reach through the interface lookup and the
// camera-show entry: the main window's lookup, the device-list logic (which also keeps the
// store of wrong PIN entries up to date as the real one does), the frame-image logic, the
// view and its logic. Plus helpers to render widgets to pictures.

#include "tests/support/FakeMainWindow.h"
#include "tests/support/NullVideoShowOne.h"
#include "tests/support/WaitFor.h"
#include "tests/support/NullLogicCameraShowOne.h"
#include "app/GlobalApplication.h"
#include "camera/showmgr/CameraShowRecords.h"
#include "camera/showmgr/ILogicCameraShowOne.h"
#include "liveview/pin/PinCodeLockState.h"
#include "shell/interface/ILogicDeivceList.h"
#include "shell/interface/ILogicLoadCameraFrameImg.h"
#include "shell/interface/IUIVQVideoShowOne.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QMap>
#include <QStringList>
#include <QWidget>
#include <QtTest/QTest>

#include <functional>
#include <map>

// The main window's lookup by number; installs itself as the main window while it lives.
using CFakeMainWindow = omdtest::FakeMainWindow;

// An in-memory store of wrong PIN entries.
class CMemoryPinCodeErrorStore : public IPinCodeErrorStore {
public:
    struct Entry {
        int count;
        qint64 time;
    };
    bool GetErrorInfo(const QString& id, int* count, qint64* time) override {
        auto it = entries.find(id);
        if (it == entries.end()) return false;
        *count = it->second.count;
        *time = it->second.time;
        return true;
    }
    void RemoveErrorInfo(const QString& id) override {
        entries.erase(id);
        ++removals;
    }
    std::map<QString, Entry> entries;
    int removals = 0;
};

// The device-list logic: records the PIN checks it is asked for.
class CFakeDeviceList : public ILogicDeivceList {
public:
    void SendGetDeviceList() override {}
    void SendCheckPinCode(QString cameraId, QString pincode) override { checks << cameraId + ":" + pincode; }
    void SendGetDeviceInfo(QString) override {}
    void SendIsHavePinCode(QString) override {}
    QStringList checks;
};

// The frame-image logic: cached frames, placeholders of each kind, and the kind-5 result.
class CFakeFrameImages : public QObject, public ILogicLoadCameraFrameImg {
    Q_OBJECT
public:
    void Reload(qint64) override {}
    QImage MakeFrameImage(int kind) override {
        QImage image(32, 18, QImage::Format_RGB32);
        image.fill(kind == 7 ? QColor(10, 70, 10) : QColor(70, 10, 10));
        log << QString("Make(%1)").arg(kind);
        return image;
    }
    void ConnectFrameImageResult(int kind, QObject* receiver, QString slot) override {
        log << QString("Connect(%1)").arg(kind);
        connect(this, SIGNAL(signal_FrameImage(QString, QImage)), receiver, slot.toLatin1().constData());
    }
    void DisconnectFrameImageResult(int kind, QObject* receiver, QString slot) override {
        log << QString("Disconnect(%1)").arg(kind);
        disconnect(this, SIGNAL(signal_FrameImage(QString, QImage)), receiver, slot.toLatin1().constData());
    }
    void RequestFrameImage(int kind, QString cameraId) override { log << QString("Request(%1,%2)").arg(kind).arg(cameraId); }
    void SaveCameraOneFrame(QString, QByteArray, int, int, bool) override {}
    bool GetCachedFrameImage(int kind, QString cameraId, QImage* out) override {
        log << QString("Cached(%1,%2)").arg(kind).arg(cameraId);
        if (!cached.contains(cameraId)) return false;
        *out = cached.value(cameraId);
        return true;
    }
    void ClearFrameImageCache() override {}
    void UpdateLastFrameMgr(QSet<QString>) override {}

    void Answer(const QString& id, const QImage& image) { emit signal_FrameImage(id, image); }

    QMap<QString, QImage> cached;
    QStringList log;

signals:
    void signal_FrameImage(QString id, QImage image);
};

// The single view's logic.
class CFakeLogicOne : public NullLogicCameraShowOne {
public:
    void ResetState() override { log << "ResetState"; }
    void SetPlayMode(int mode) override { log << QString("SetPlayMode(%1)").arg(mode); }
    QStringList log;
};

// The single view: only the SD-card calendar matters to the overlay.
class CFakeViewOne : public NullVideoShowOne {
public:
    int calendarOpened = 0;
    void ShowSDCardCalendar() override { ++calendarOpened; }

    QDateTime GetSDCardDayStartTime(const QDate&) override { return {}; }
};

// A settable clock for the PIN lock; installed while it lives.
class CTestClock {
public:
    explicit CTestClock(qint64 start = 1700000000000LL) : now(start) {
        SetPinCodeClock([this] { return now; });
    }
    ~CTestClock() { SetPinCodeClock(PinCodeClock()); }
    qint64 now;
};

using omdtest::WaitFor;

// Renders a widget (shown or not) into a picture and keeps it under screenshots/.
inline QImage Render(QWidget* widget, const QString& name = QString()) {
    // Lay out what changed since the last event-loop turn first.
    for (int i = 0; i < 3; ++i) QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QImage image(widget->size(), QImage::Format_ARGB32);
    image.fill(QColor(40, 40, 40));
    widget->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    if (!name.isEmpty()) {
        QDir().mkpath("screenshots");
        image.save("screenshots/" + name + ".png");
    }
    return image;
}
