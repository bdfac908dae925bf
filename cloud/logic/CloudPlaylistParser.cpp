#include "cloud/logic/CloudPlaylistParser.h"

#include <QRegExp>
#include <QStringList>

namespace {

struct PendingRun {
    bool open = false;
    QDateTime start;
    uint length = 0;
};

void StoreRun(CloudStorageRuns* runs, const PendingRun& run) {
    if (!runs->contains(run.start)) runs->insert(run.start, run.length);
}

}  // namespace

void ParseCloudPlaylist(const QByteArray& body, CloudStorageRuns* runs, QVector<CloudStoragePart>* parts) {
    const QString text = QString::fromUtf8(body);
    const QStringList sections = text.split(QStringLiteral("#EXT-X-DISCONTINUITY"), Qt::KeepEmptyParts);
    QRegExp entry(QStringLiteral("#EXTINF:([\\d\\.]*),\\n[^\\n]*(\\d{4}Y\\d{2}M\\d{2}D\\d{2}H\\d{2}M\\d{2})S\\d{2}.(\\d{1,2}).ts"),
                  Qt::CaseSensitive, QRegExp::RegExp);
    const QRegExp letters(QStringLiteral("[YMDHMS]"));
    float offset = 0;
    PendingRun run;
    for (const QString& section : sections) {
        CloudStoragePart part;
        int pos = 0;
        while ((pos = entry.indexIn(section, pos)) != -1) {
            pos += entry.matchedLength();
            QString stamp = entry.cap(2);
            stamp.replace(letters, QStringLiteral("-"));
            QDateTime start = QDateTime::fromString(stamp, QStringLiteral("yyyy-MM-dd-hh-mm-ss"));
            start.setTimeSpec(Qt::LocalTime);
            if (!start.isValid()) continue;  // no such date: the entry is not a recording
            const float duration = entry.cap(1).toFloat();
            if (!part.contains(start)) part.insert(start, STRU_CLOUDSTORAGE_M3U8_SEGMENT{offset, duration});
            const uint length = qMax(uint(duration), entry.cap(3).toUInt());
            if (!run.open) {
                run = PendingRun{true, start, length};
            } else {
                const qint64 gap = run.start.secsTo(start) - qint64(run.length);
                if (gap > qint64(length)) {
                    StoreRun(runs, run);
                    run = PendingRun{true, start, length};
                } else {
                    // an entry inside (or before) the run never shortens it
                    run.length = uint(qMax(qint64(run.length), qint64(run.length) + gap + qint64(length)));
                }
            }
            offset += duration;
        }
        if (!part.isEmpty()) parts->append(part);
    }
    if (run.open) StoreRun(runs, run);
}
