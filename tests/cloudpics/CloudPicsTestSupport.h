#pragma once
// Shared by the cloud-picture tests: cloudsim with cloud pictures for two cameras (one with a
// PIN), the client pointed at it and signed in, and a cloud playback page that names the open
// picture viewer.
#include "tests/cloudplay/CloudPlayTestSupport.h"
#include "shell/interface/IUIVQCloudStorageImagesShow.h"

namespace cloudpics {

using cloudplay::kCamera;     // pictures every day of the period
using cloudplay::kPinCamera;  // PIN 1234, pictures every day, links that have already expired

// The times of kCamera's daily pictures: one in each part of the day, the evening at 23:59:59,
// and one at midnight, so that today has a picture whenever a test runs.
inline QJsonArray DailyTimes() {
    return QJsonArray{"00:00:00", "00:30:00", "05:59:59", "06:00:00", "09:15:00", "12:00:00",
                      "13:00:00", "14:00:00", "15:00:00", "16:00:00", "17:00:00",
                      "17:59:59", "18:00:00", "20:30:00", "23:59:59"};
}

inline std::string WriteData(const QString& dir, int periodDays) {
    QFile demo(QString::fromStdString(CloudSimProcess::DemoDataPath()));
    if (!demo.open(QIODevice::ReadOnly)) return std::string();
    QJsonObject root = QJsonDocument::fromJson(demo.readAll()).object();
    const qint64 start = QDateTime(QDate::currentDate().addDays(-periodDays), QTime(0, 0)).toSecsSinceEpoch();
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    QJsonArray cameras = root.value("cameras").toArray();
    for (int i = 0; i < cameras.size(); ++i) {
        QJsonObject camera = cameras[i].toObject();
        const QString uid = camera.value("uid").toString();
        if (uid != kCamera && uid != kPinCamera) continue;
        QJsonObject cloud{{"start", double(start)}, {"end", double(now + 300 * 86400)}, {"subType", 30},
                          {"imagesDaily", DailyTimes()}};
        if (uid == kPinCamera) cloud.insert("imageExpiresIn", -100);
        camera.insert("cloudStorage", cloud);
        cameras[i] = camera;
    }
    root.insert("cameras", cameras);
    const QString path = dir + "/cloudpics-data.json";
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) return std::string();
    out.write(QJsonDocument(root).toJson());
    return path.toStdString();
}

struct CloudWithPictures {
    QTemporaryDir dir;
    std::unique_ptr<CloudSimProcess> sim;

    bool Start(int periodDays, std::string* error) {
        CloudSimProcess::Options options;
        options.dataPath = WriteData(dir.path(), periodDays);
        sim = std::make_unique<CloudSimProcess>(options);
        if (options.dataPath.empty() || !sim->Start(error)) return false;
        ApiBaseUrl.set(sim->ApiBaseUrl());
        cloudplay::SignIn();
        return true;
    }
    ~CloudWithPictures() { ApiBaseUrl.reset(); }
};

// The cloud playback page as the picture logic sees it.
struct FakePage : cloudplay::FakeWatch {
    IUIVQCloudStorageImagesShow* viewer = nullptr;
    IUIVQCloudStorageImagesShow* GetImagesShow() override { return viewer; }
};

}  // namespace cloudpics
