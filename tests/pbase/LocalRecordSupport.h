/*
 * Supports local-recording tests from both ends of a recording. Reports keeps, under one mutex,
 * the error count and each duration the recorder reports, so the test thread can read them while
 * callbacks still arrive. aacToneFrames makes the input: it encodes a sine tone with libavcodec
 * and puts a seven-byte ADTS header in front of each packet. probe runs ffprobe on the finished
 * file and turns its JSON into a Probe, whose codecs, sizes, packet counts and times a test
 * compares with what it fed in.
 */
#pragma once
// Local-recording tests: a recording handler that keeps what it was told, and ffprobe's view
// of a recorded file.
#include "pbase/PBase.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
}

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>

#include <cmath>
#include <cstdint>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace localrecord_test {

// Every callback and getter takes m_mutex, and the getters return copies, so a test can read while
// reports keep coming.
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

// count frames of a 440 Hz tone as a camera sends them: AAC-LC, 16000 Hz, mono, 1024 samples
// each, every one with its ADTS header.
inline std::vector<std::vector<uint8_t>> aacToneFrames(int count) {
    std::vector<std::vector<uint8_t>> out;
    const AVCodec* aac = avcodec_find_encoder_by_name("aac");
    // Without an aac encoder or a context the result is empty, so the caller gets fewer frames
    // than count.
    AVCodecContext* c = aac ? avcodec_alloc_context3(aac) : nullptr;
    if (!c) return out;
    c->sample_rate = 16000;
    av_channel_layout_default(&c->ch_layout, 1);
    c->sample_fmt = AV_SAMPLE_FMT_FLTP;
    c->bit_rate = 32000;
    AVFrame* f = av_frame_alloc();
    AVPacket* p = av_packet_alloc();
    if (avcodec_open2(c, aac, nullptr) >= 0 && f && p) {
        f->nb_samples = c->frame_size;
        f->format = c->sample_fmt;
        av_channel_layout_copy(&f->ch_layout, &c->ch_layout);
        av_frame_get_buffer(f, 0);
        int64_t n = 0;
        // The encoder can take several frames before it hands out a packet, so up to count + 8
        // frames are sent. For count 10 at most 18 go in, and the loop ends once 10 packets are
        // out.
        for (int i = 0; int(out.size()) < count && i < count + 8; ++i) {
            av_frame_make_writable(f);
            auto* s = reinterpret_cast<float*>(f->data[0]);
            // n runs on across frames, so the tone has no jump at frame borders; n = 16000 is one
            // second in. Only data[0] is written, the one plane of the mono planar-float frame.
            for (int k = 0; k < f->nb_samples; ++k, ++n) s[k] = 0.3f * float(std::sin(2 * M_PI * 440 * double(n) / 16000));
            avcodec_send_frame(c, f);
            while (int(out.size()) < count && avcodec_receive_packet(c, p) == 0) {
                // The frame length counts the seven header bytes too and is split over three of
                // them. For a 200-byte packet len is 207: 0 goes into the fourth byte, 207 >> 3 =
                // 25 into the fifth, and (207 & 7) << 5 | 0x1F = 255 into the sixth.
                const int len = p->size + 7;
                // ADTS: AAC-LC, rate index 8 (16000 Hz), one channel, no checksum.
                std::vector<uint8_t> a = {0xFF, 0xF1, uint8_t((1 << 6) | (8 << 2)), uint8_t((1 << 6) | (len >> 11)),
                                          uint8_t((len >> 3) & 0xFF), uint8_t(((len & 7) << 5) | 0x1F), 0xFC};
                a.insert(a.end(), p->data, p->data + p->size);
                out.push_back(std::move(a));
                av_packet_unref(p);
            }
        }
    }
    av_packet_free(&p);
    av_frame_free(&f);
    avcodec_free_context(&c);
    return out;
}

// True for any path stat can reach, directories included; false when stat fails for any reason.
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
    std::vector<double> videoTimes, audioTimes;
};

// ffprobe (installed by scripts/setup.sh) on the file: streams, format and packets.
inline Probe probe(const std::string& file) {
    Probe p;
    QProcess ffprobe;
    ffprobe.start("ffprobe", {"-v", "error", "-print_format", "json", "-show_format", "-show_streams",
                              "-show_entries", "packet=stream_index,pts_time,flags", "-show_packets",
                              QString::fromStdString(file)});
    // Waits at most 60 s; a timeout or a non-zero exit returns ok false, with ffprobe's error text
    // in raw.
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
            // ffprobe gives sample_rate, duration and pts_time as JSON strings, hence toString
            // before each number conversion.
            p.audioRate = s.value("sample_rate").toString().toInt();
        }
    }
    p.duration = root.value("format").toObject().value("duration").toString().toDouble();
    // Every packet not on the video stream counts as audio; with no video stream at all, every
    // packet lands in the audio counts.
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
            p.audioTimes.push_back(k.value("pts_time").toString().toDouble());
        }
    }
    // ok means a video stream was found, not just that ffprobe ran, so an audio-only file reports
    // false.
    p.ok = videoIndex >= 0;
    return p;
}

}  // namespace localrecord_test
