#pragma once
// Doubles and fixtures for the SD-card timeline: a time-zone switch, a single view and a view
// logic that record what the bar tells them, the adapter back end and usage recorder, and
// hand-fired timers.

#include "camera/showmgr/CameraShowBackend.h"
#include "camera/showmgr/CameraShowRecords.h"
#include "camera/showmgr/CameraShowUsage.h"
#include "tests/support/ManualLogicTimers.h"
#include "tests/support/NullCameraShowUsage.h"
#include "tests/support/NullLogicCameraShowOne.h"
#include "tests/support/NullVideoShowOne.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDateTime>
#include <QStringList>

#include <algorithm>
#include <cstdlib>
#include <ostream>
#include <string>
#include <ctime>

// Readable failure messages for Qt strings.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QStringList& l, std::ostream* os) { *os << '[' << l.join("|").toStdString() << ']'; }

// Runs a test under the given TZ value; the previous value comes back afterwards.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* zone) : m_had(qEnvironmentVariableIsSet("TZ")), m_old(qgetenv("TZ")) {
        qputenv("TZ", zone);
        tzset();
    }
    ~ScopedTimeZone() {
        if (m_had)
            qputenv("TZ", m_old);
        else
            qunsetenv("TZ");
        tzset();
    }

private:
    bool m_had;
    QByteArray m_old;
};

// The zones every timeline table runs under: no offset, a zone with summer time, and a zone
// whose offset is not a whole hour.
inline const char* const kTimelineZones[] = {"UTC", "Europe/Berlin", "Asia/Kolkata"};

inline std::string ZoneTestName(const ::testing::TestParamInfo<const char*>& info) {
    std::string name = info.param;
    std::replace(name.begin(), name.end(), '/', '_');
    return name;
}

// Local time of the zone under test.
inline QDateTime L(int y, int mo, int d, int h, int mi, int s = 0) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::LocalTime);
}

inline QString Fmt(const QDateTime& t) {
    return t.isValid() ? t.toLocalTime().toString("yyyy-MM-dd hh:mm:ss") : QStringLiteral("null");
}

// The single view: the seek toasts.
class CTimelineViewOne : public NullVideoShowOne {
public:
    void ShowSeekTip(const QDateTime& time, bool forward, bool atLimit) override {
        tips << QString("%1 %2%3").arg(Fmt(time), forward ? "fwd" : "back", atLimit ? " limit" : "");
    }
    QStringList tips;
};

// The view logic: what the bar asks of playback.
class CTimelineLogicOne : public NullLogicCameraShowOne {
public:
    void Resume() override { log << "Resume"; }
    void UserPause() override { log << "UserPause"; }
    void PlaySDCardRecord(QDateTime t) override { log << "Play " + Fmt(t); }
    void ShowSDCardStateInPlayback(int code) override { log << QString("SDCardMode %1").arg(code); }
    QStringList log;
};

// The adapter: requests for the recording list land in the logic's log, so that the order of
// the two is visible.
class CTimelineBackend : public ICameraShowBackend {
public:
    explicit CTimelineBackend(QStringList* log) : m_log(log) {}
    void UpdateCurVideoRecordInfo(QString deviceId) override { *m_log << "UpdateRecordInfo " + deviceId; }

private:
    QStringList* m_log;
};

class CTimelineUsage : public NullCameraShowUsage {
public:
    void AddEventCount(const QString& name) override { events << name; }
    QStringList events;
};

// Installs the doubles while it lives and fills an entry that points at them.
class TimelineDoubles {
public:
    TimelineDoubles() : backend(&logic.log) {
        SetLogicTimerSource(&timers);
        SetCameraShowBackend(&backend);
        SetCameraShowUsage(&usage);
        param.deviceId = QStringLiteral("cam-1");
        item.pShowOne = &view;
        item.pLogicOne = &logic;
        item.pParam = &param;
        item.isOne = true;
    }
    ~TimelineDoubles() {
        SetLogicTimerSource(nullptr);
        SetCameraShowBackend(nullptr);
        SetCameraShowUsage(nullptr);
    }
    CTimelineViewOne view;
    CTimelineLogicOne logic;
    CTimelineBackend backend;
    CTimelineUsage usage;
    ManualLogicTimers timers;
    STRU_CAMERASHOW_PARAM param;
    STRU_CAMERASHOW_ITEM item;
};
