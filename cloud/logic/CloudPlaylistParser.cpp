#include "cloud/logic/CloudPlaylistParser.h"

#include <QRegularExpression>
#include <QStringList>

#include <map>

namespace {

struct PendingRun {
    bool open = false;
    QDateTime start;
    qint64 at = 0;  // start in seconds since 1970
    uint length = 0;
};

void StoreRun(CloudStorageRuns* runs, const PendingRun& run) {
    if (!runs->contains(run.start)) runs->insert(run.start, run.length);
}

}  // namespace

void ParseCloudPlaylist(const QByteArray& body, CloudStorageRuns* runs, QVector<CloudStoragePart>* parts) {
    const QString text = QString::fromUtf8(body);
    const QStringList sections = text.split(QStringLiteral("#EXT-X-DISCONTINUITY"), Qt::KeepEmptyParts);
    // "." matches any character, a line end too
    static const QRegularExpression entry(
        QStringLiteral("#EXTINF:([\\d\\.]*),\\n[^\\n]*(\\d{4}Y\\d{2}M\\d{2}D\\d{2}H\\d{2}M\\d{2})S\\d{2}.(\\d{1,2}).ts"),
        QRegularExpression::DotMatchesEverythingOption);
    float offset = 0;
    PendingRun run;
    for (const QString& section : sections) {
        // Built keyed by seconds since 1970: local times compare slowly (each comparison asks
        // the time-zone rules), so each entry's time is converted once.
        std::map<qint64, std::pair<QDateTime, STRU_CLOUDSTORAGE_M3U8_SEGMENT>> entries;
        int pos = 0;
        for (;;) {
            const QRegularExpressionMatch match = entry.match(section, pos);
            if (!match.hasMatch()) break;
            pos = match.capturedEnd();
            const QStringRef stamp = match.capturedRef(2);  // yyyyYMMMddDhhHmmMss
            const QDate date(stamp.mid(0, 4).toInt(), stamp.mid(5, 2).toInt(), stamp.mid(8, 2).toInt());
            const QTime time(stamp.mid(11, 2).toInt(), stamp.mid(14, 2).toInt(), stamp.mid(17, 2).toInt());
            const QDateTime start(date, time, Qt::LocalTime);
            if (!start.isValid()) continue;  // no such date: the entry is not a recording
            const qint64 at = start.toSecsSinceEpoch();
            const float duration = match.capturedRef(1).toFloat();
            entries.emplace(at, std::make_pair(start, STRU_CLOUDSTORAGE_M3U8_SEGMENT{offset, duration, at * 1000}));
            const uint length = qMax(uint(duration), match.capturedRef(3).toUInt());
            if (!run.open) {
                run = PendingRun{true, start, at, length};
            } else {
                const qint64 gap = at - run.at - qint64(run.length);
                if (gap > qint64(length)) {
                    StoreRun(runs, run);
                    run = PendingRun{true, start, at, length};
                } else {
                    // an entry inside (or before) the run never shortens it
                    run.length = uint(qMax(qint64(run.length), qint64(run.length) + gap + qint64(length)));
                }
            }
            offset += duration;
        }
        if (entries.empty()) continue;
        CloudStoragePart part;
        for (const auto& item : entries) part.insert(part.constEnd(), item.second.first, item.second.second);
        parts->append(part);
    }
    if (run.open) StoreRun(runs, run);
}
