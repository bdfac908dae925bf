// The cloud-video reply parsers and the playlist reader on arbitrary input. The first byte
// picks the reader: the playlist, or the JSON reply of the service state, the recorded days,
// the video list or the deletion; the rest is the body. A playlist of ASCII text is also read
// by a slow reference reader (one regular expression over each section, each address within its
// line), and both readings must agree. At the end of the run the logic (its readers' threads and
// requests) and the application go before the process's static objects (FuzzEnd.h).
#include "cloud/logic/CloudPlaylistParser.h"
#include "cloud/logic/LogicCameraShowCloudStorage.h"
#include "tests/support/FuzzHttpHarnessEnd.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <cjson/cJSON.h>

#include <algorithm>
#include <cstdint>
#include <map>

namespace {

// The playlist reading as one regular expression over each section's text.
void ReferenceRead(const QByteArray& body, CloudStorageRuns* runs, QVector<CloudStoragePart>* parts) {
    struct Run {
        bool open = false;
        QDateTime start;
        qint64 at = 0;
        uint length = 0;
    } run;
    auto store = [runs](const Run& r) {
        if (!runs->contains(r.start)) runs->insert(r.start, r.length);
    };
    static const QRegularExpression entry(QStringLiteral(
        "#EXTINF:([\\d\\.]*),\\n[^\\n]*(\\d{4}Y\\d{2}M\\d{2}D\\d{2}H\\d{2}M\\d{2})S\\d{2}[^\\n](\\d{1,2})[^\\n]ts"));
    float offset = 0;
    for (const QString& section : QString::fromUtf8(body).split(QStringLiteral("#EXT-X-DISCONTINUITY"))) {
        std::map<qint64, std::pair<QDateTime, STRU_CLOUDSTORAGE_M3U8_SEGMENT>> entries;
        for (QRegularExpressionMatchIterator it = entry.globalMatch(section); it.hasNext();) {
            const QRegularExpressionMatch match = it.next();
            const QString stamp = match.captured(2);
            const QDateTime start(QDate(stamp.mid(0, 4).toInt(), stamp.mid(5, 2).toInt(), stamp.mid(8, 2).toInt()),
                                  QTime(stamp.mid(11, 2).toInt(), stamp.mid(14, 2).toInt(), stamp.mid(17, 2).toInt()),
                                  Qt::LocalTime);
            if (!start.isValid()) continue;
            const qint64 at = start.toSecsSinceEpoch();
            const float duration = match.captured(1).toFloat();
            entries.emplace(at, std::make_pair(start, STRU_CLOUDSTORAGE_M3U8_SEGMENT{offset, duration, at * 1000}));
            const uint whole = duration > 0.0f && duration < 86400.0f ? uint(duration) : 0u;
            const uint length = qMax(whole, match.captured(3).toUInt());
            if (!run.open) {
                run = Run{true, start, at, length};
            } else {
                const qint64 gap = at - run.at - qint64(run.length);
                if (gap > qint64(length)) {
                    store(run);
                    run = Run{true, start, at, length};
                } else {
                    run.length = uint(qMax(qint64(run.length), qint64(run.length) + gap + qint64(length)));
                }
            }
            offset += duration;
        }
        if (entries.empty()) continue;
        CloudStoragePart part;
        for (const auto& item : entries) part.insert(item.second.first, item.second.second);
        parts->append(part);
    }
    if (run.open) store(run);
}

bool SameParts(const QVector<CloudStoragePart>& a, const QVector<CloudStoragePart>& b) {
    if (a.size() != b.size()) return false;
    for (int i = 0; i < a.size(); ++i) {
        if (a[i].keys() != b[i].keys()) return false;
        for (auto x = a[i].constBegin(), y = b[i].constBegin(); x != a[i].constEnd(); ++x, ++y) {
            if (x->offset != y->offset || x->duration != y->duration || x->startMs != y->startMs) return false;
        }
    }
    return true;
}

struct Harness {
    Harness() {
        static int argc = 1;
        static char name[] = "fuzz_cloud_replies";
        static char* argv[] = {name, nullptr};
        app = new QCoreApplication(argc, argv);
        logic = new CLogicCameraShowCloudStorage();
        omdtest::EndHarnessAtFuzzEnd(this);
    }
    ~Harness() { delete logic; }
    QCoreApplication* app;
    CLogicCameraShowCloudStorage* logic;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Harness* h = new Harness();
    CLogicCameraShowCloudStorage* logic = h->logic;
    if (size == 0) return 0;
    const QByteArray body(reinterpret_cast<const char*>(data + 1), static_cast<int>(size - 1));
    static const char* const keys[] = {DEF_VQHTTP_REQUEST_URL_OmbraV5CloudStats,
                                       DEF_VQHTTP_REQUEST_URL_OmbraV5CloudVideosQuickviewWithUid,
                                       DEF_VQHTTP_REQUEST_URL_OmbraV5CloudVideosWithUid,
                                       DEF_VQHTTP_REQUEST_URL_OmbraV5CloudVideosDeleteWithUid};
    const int pick = data[0] % 5;
    if (pick == 4) {
        CloudStorageRuns runs;
        QVector<CloudStoragePart> parts;
        if (!ParseCloudPlaylist(body, &runs, &parts)) __builtin_trap();  // no stop flag: read to the end
        for (const CloudStoragePart& part : parts)
            if (part.isEmpty()) __builtin_trap();  // a part holds at least one entry
        if (std::all_of(body.begin(), body.end(), [](char c) { return c > 0; })) {
            CloudStorageRuns referenceRuns;
            QVector<CloudStoragePart> referenceParts;
            ReferenceRead(body, &referenceRuns, &referenceParts);
            if (referenceRuns != runs || !SameParts(referenceParts, parts)) __builtin_trap();
        }
        return 0;
    }
    cJSON* root = cJSON_Parse(body.constData());
    if (!root) return 0;
    const STRU_HTTP_REQUEST_PARAM param(QStringLiteral("DEMO-TNP-000001-ABCDE"), QDateTime::currentDateTime(),
                                        QDateTime::currentDateTime(), int(data[0] >> 4) % 4, 1, 2, 3u);
    logic->DealHttpReplayJson(QString(), QString::fromLatin1(keys[pick]), root, param);
    cJSON_Delete(root);
    return 0;
}
