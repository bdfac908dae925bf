#pragma once
// Local-recording tests: a recording handler that keeps what it was told, and ffprobe's view
// of a recorded file.
#include "pbase/PBase.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>

#include <mutex>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace localrecord_test {

class Reports : public pbase::PBaseLocalRecodeHandler {
public:
    void onLocalRecordError(const std::string&) override {
        std::lock_guard<std::mutex> lk(m_mutex);
        ++m_errors;
    }
    void onLocalRecordDurationChanged(const std::string&, long long seconds) override {
        std::lock_guard<std::mutex> lk(m_mutex);
        m_seconds.push_back(seconds);
    }
    int errors() {
        std::lock_guard<std::mutex> lk(m_mutex);
        return m_errors;
    }
    std::vector<long long> seconds() {
        std::lock_guard<std::mutex> lk(m_mutex);
        return m_seconds;
    }

private:
    std::mutex m_mutex;
    int m_errors = 0;
    std::vector<long long> m_seconds;
};

inline bool exists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

struct Probe {
    bool ok = false;
    std::string raw;
    std::string videoCodec, audioCodec;
    int width = 0, height = 0;
    int audioChannels = 0, audioRate = 0;
    double duration = 0;
    bool firstVideoKey = false;
    double firstVideoTime = -1;
    int videoPackets = 0, audioPackets = 0;
    std::vector<double> videoTimes;
};

// ffprobe (installed by scripts/setup.sh) on the file: streams, format and packets.
inline Probe probe(const std::string& file) {
    Probe p;
    QProcess ffprobe;
    ffprobe.start("ffprobe", {"-v", "error", "-print_format", "json", "-show_format", "-show_streams",
                              "-show_entries", "packet=stream_index,pts_time,flags", "-show_packets",
                              QString::fromStdString(file)});
    if (!ffprobe.waitForFinished(60000) || ffprobe.exitCode() != 0) {
        p.raw = ffprobe.readAllStandardError().toStdString();
        return p;
    }
    const QByteArray out = ffprobe.readAllStandardOutput();
    p.raw = out.left(2000).toStdString();
    const QJsonObject root = QJsonDocument::fromJson(out).object();
    int videoIndex = -1;
    for (const QJsonValue& v : root.value("streams").toArray()) {
        const QJsonObject s = v.toObject();
        if (s.value("codec_type").toString() == "video") {
            videoIndex = s.value("index").toInt();
            p.videoCodec = s.value("codec_name").toString().toStdString();
            p.width = s.value("width").toInt();
            p.height = s.value("height").toInt();
        } else if (s.value("codec_type").toString() == "audio") {
            p.audioCodec = s.value("codec_name").toString().toStdString();
            p.audioChannels = s.value("channels").toInt();
            p.audioRate = s.value("sample_rate").toString().toInt();
        }
    }
    p.duration = root.value("format").toObject().value("duration").toString().toDouble();
    for (const QJsonValue& v : root.value("packets").toArray()) {
        const QJsonObject k = v.toObject();
        if (k.value("stream_index").toInt() == videoIndex) {
            p.videoTimes.push_back(k.value("pts_time").toString().toDouble());
            if (p.videoPackets++ == 0) {
                p.firstVideoKey = k.value("flags").toString().startsWith('K');
                p.firstVideoTime = k.value("pts_time").toString().toDouble();
            }
        } else {
            ++p.audioPackets;
        }
    }
    p.ok = videoIndex >= 0;
    return p;
}

}  // namespace localrecord_test
