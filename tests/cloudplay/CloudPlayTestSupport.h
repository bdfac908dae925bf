#pragma once
// Doubles and set-up shared by the cloud playback tests: a data set with cloud recordings made
// at test time (relative to now), the right-hand pane, the page and its ruler, and sign-in.
#include "app/region/LocationLanguage.h"
#include "services/session/DeviceInfo.h"
#include "services/session/VQUserInfoMgr.h"
#include "shell/interface/IUIVQCloudStorageWatch.h"
#include "shell/interface/IUIVQVideoShowMain.h"
#include "shell/interface/IUIVQVideoShowOneCloudStorageControl.h"
#include "tests/support/CloudSimProcess.h"
#include "tests/support/DemoAccount.h"
#include "tests/support/WaitFor.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QStringList>
#include <QTemporaryDir>

#include <atomic>
#include <memory>
#include <vector>

namespace cloudplay {

const QString kCamera = QStringLiteral("DEMO-TNP-000001-ABCDE");      // service, recordings
const QString kPinCamera = QStringLiteral("DEMOIOTC00000001UVWX");    // PIN 1234, service
const QString kNoServiceCamera = QStringLiteral("DEMO-TNP-000002-FGHIJ");

// The recordings of kCamera: two today, one yesterday at noon.
struct Recordings {
    qint64 first = 0;      // today, 4 segments of 2 s
    qint64 second = 0;     // today, 4 segments of 2 s, ten minutes later
    qint64 yesterday = 0;  // 4 segments of 2 s
    int segments = 4;
};

// Just after midnight it first waits until today's recordings lie wholly in the past.
inline Recordings MakeRecordings() {
    omdtest::WaitClearOfMidnight(40, 0);
    Recordings r;
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    const qint64 midnight = QDateTime(QDate::currentDate(), QTime(0, 0)).toSecsSinceEpoch();
    r.first = qMax(now - 1800, midnight + 10);
    r.second = qMax(now - 1200, midnight + 30);
    r.yesterday = QDateTime(QDate::currentDate().addDays(-1), QTime(12, 0)).toSecsSinceEpoch();
    return r;
}

// Writes the demo data set to dir with a cloud service (40 days ago to 300 days ahead) and the
// given recordings ([{"start", "segments", "seconds"}]) for the cameras named; its path.
inline std::string WriteCloudRecordings(const QString& dir, const QMap<QString, QJsonArray>& recordings) {
    QFile demo(QString::fromStdString(CloudSimProcess::DemoDataPath()));
    if (!demo.open(QIODevice::ReadOnly)) return std::string();
    QJsonObject root = QJsonDocument::fromJson(demo.readAll()).object();
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    QJsonArray cameras = root.value("cameras").toArray();
    for (int i = 0; i < cameras.size(); ++i) {
        QJsonObject camera = cameras[i].toObject();
        const QString uid = camera.value("uid").toString();
        if (!recordings.contains(uid)) continue;
        camera.insert("cloudStorage", QJsonObject{{"start", double(now - 40 * 86400)},
                                                  {"end", double(now + 300 * 86400)},
                                                  {"subType", 30},
                                                  {"recordings", recordings.value(uid)}});
        cameras[i] = camera;
    }
    root.insert("cameras", cameras);
    const QString path = dir + "/cloud-data.json";
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) return std::string();
    out.write(QJsonDocument(root).toJson());
    return path.toStdString();
}

// One recording of a data set: segments of 2 s from start.
inline QJsonObject Recording(qint64 start, int segments) {
    return QJsonObject{{"start", double(start)}, {"segments", segments}, {"seconds", 2}};
}

// Writes the demo data set with cloud service and recordings to dir; its path.
inline std::string WriteCloudData(const QString& dir, const Recordings& r) {
    return WriteCloudRecordings(
        dir, {{kCamera, QJsonArray{Recording(r.yesterday, r.segments), Recording(r.first, r.segments),
                                   Recording(r.second, r.segments)}},
              {kPinCamera, QJsonArray{Recording(r.first, r.segments)}}});
}

// cloudsim serving a data set with kCamera's recordings made now (or the recordings given), the
// client pointed at it. media: the --hls-dir folder, or empty.
struct CloudWithRecordings {
    QTemporaryDir dir;
    Recordings recordings = MakeRecordings();
    std::unique_ptr<CloudSimProcess> sim;

    bool Start(const std::string& media, std::string* error) {
        return StartWith(WriteCloudData(dir.path(), recordings), media, error);
    }
    bool Start(const QMap<QString, QJsonArray>& cameraRecordings, const std::string& media, std::string* error) {
        return StartWith(WriteCloudRecordings(dir.path(), cameraRecordings), media, error);
    }
    ~CloudWithRecordings() { ApiBaseUrl.reset(); }

private:
    bool StartWith(const std::string& dataPath, const std::string& media, std::string* error) {
        CloudSimProcess::Options options;
        options.dataPath = dataPath;
        if (!media.empty()) options.extraArgs = {"--hls-dir", media};
        sim = std::make_unique<CloudSimProcess>(options);
        if (dataPath.empty()) {
            *error = "the data set could not be written";
            return false;
        }
        if (!sim->Start(error)) return false;
        ApiBaseUrl.set(sim->ApiBaseUrl());
        return true;
    }
};

inline void SignIn() {
    omdtest::SignInDemoUser();
    CVQUserInfoMgr::GetInstance()->SetLoginType(CVQUserInfoMgr::LoginVQ);
}

inline STRU_DEVICE_INFO Device(const QString& uid, bool pin = false) {
    STRU_DEVICE_INFO device;
    device.uid = uid;
    device.hasPincode = pin;
    return device;
}

struct FakePane : IUIVQVideoShowMain {
    int page = IUIVQVideoShowMain::PageCloudPlayback;
    QWidget* GetWidget() override { return nullptr; }
    void SetPage(int p) override { page = p; }
    int GetPage() override { return page; }
    void SetFullScreen(bool) override {}
    bool IsFullScreen() override { return false; }
};

struct FakeRuler : IUIVQVideoShowOneCloudStorageControl {
    QDateTime cursor;
    std::vector<QDateTime> cursors;
    bool playing = false;
    QMap<QDate, CloudStorageRuns> records;
    QDateTime earliest;
    void SetCursorTime(const QDateTime& time, bool) override {
        cursor = time;
        cursors.push_back(time);
    }
    QDateTime GetCursorTime() override { return cursor; }
    void SetPlayState(bool on) override { playing = on; }
    void SetDayRecords(const QDate& day, const CloudStorageRuns* runs) override {
        records[day] = runs ? *runs : CloudStorageRuns();
    }
    CloudStorageRuns GetDayRecords(const QDate& day) override { return records.value(day); }
    void SetEarliestTime(const QDateTime& time) override { earliest = time; }
    void ClearRecords() override { records.clear(); }
};

struct FakeWatch : IUIVQCloudStorageWatch {
    FakeRuler ruler;
    std::vector<int> states;
    QStringList calendar, toasts, tips, seekTips;
    QString selectionText;
    QMap<uint, bool> buttons;  // last value of each flag bit
    std::atomic<int> frames{0};
    std::atomic<int> lastLength{0};
    QString device;
    void SetCameraInfo(const STRU_DEVICE_INFO& d) override { device = d.uid; }
    void FocusPinInput() override {}
    void ResetView() override { ruler.ClearRecords(); }
    IUIVQVideoShowOneCloudStorageControl* GetTimelineControl() override { return &ruler; }
    void SetButtonsEnabled(uint flags, bool enable) override {
        for (uint bit = 1; bit <= 0x40; bit <<= 1)
            if (flags & bit) buttons[bit] = enable;
    }
    void SetCalendarText(QString text) override { calendar << text; }
    void ShowCommonTipText(QString text) override { toasts << text; }
    void SetShowState(const STRU_CLOUDSTORAGE_SHOW_STATE* state) override { states.push_back(state->state); }
    void ShowTip(int style, QString text) override { tips << QString("%1:%2").arg(style).arg(text); }
    void UpdateTimeLabel(bool, QDateTime) override {}
    void ShowSelectTimeConfirm(bool show, QString text) override {
        selectionText = show ? text : QString();
    }
    void CloseSelectTimeConfirm() override { selectionText.clear(); }
    void ShowSeekTimeTip(QDateTime time, bool forward, bool atLimit) override {
        seekTips << QString("%1 %2%3").arg(time.toString("hh:mm:ss")).arg(forward ? ">" : "<").arg(atLimit ? " limit" : "");
    }
    void OnCheckPinCodeResult(bool httpOk, bool matched, int) override { pinResults.push_back(httpOk && matched); }
    std::vector<bool> pinResults;  // each PIN answer shown: accepted or not
    void OnKeyboardControl(int, bool) override {}
    void ShowLeadBuyDialog(QString, int, bool) override {}
    void ShowVideoFrame(const uchar*, int length, int, int) override {
        lastLength = length;
        ++frames;
    }
};

}  // namespace cloudplay
