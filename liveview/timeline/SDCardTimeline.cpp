#include "liveview/timeline/SDCardTimeline.h"

#include <QTime>

#include <algorithm>

namespace {

QDateTime RangeEnd(SDCardRecordMap::const_iterator it) { return it.key().addSecs(static_cast<qint64>(it.value())); }

// Integer division rounded towards plus infinity, for non-negative numerators.
qint64 CeilDiv(qint64 value, qint64 divisor) { return (value + divisor - 1) / divisor; }

QDateTime LocalMidnight(const QDate& day) { return QDateTime(day, QTime(0, 0), Qt::LocalTime); }

}  // namespace

int SDCardSecondsPerPixel(int scale) {
    return SDCardScaleSeconds[std::clamp(scale, 0, kSDCardScaleCount - 1)];
}

qint64 SDCardSeconds(const QDateTime& time) { return time.toSecsSinceEpoch(); }

QDateTime SDCardTimeFromSeconds(qint64 seconds) { return QDateTime::fromSecsSinceEpoch(seconds, Qt::LocalTime); }

qint64 SDCardRoundToScale(qint64 seconds, int s) {
    if (s <= 1) return seconds;
    // The floor remainder, so that times before 1970 round the same way as later ones.
    qint64 remainder = seconds % s;
    if (remainder < 0) remainder += s;
    const qint64 down = seconds - remainder;
    return remainder > s / 2 ? down + s : down;
}

QDateTime SDCardFirstStart(const SDCardRecordMap& records) {
    return records.isEmpty() ? QDateTime() : records.firstKey();
}

QDateTime SDCardLastEnd(const SDCardRecordMap& records) {
    return records.isEmpty() ? QDateTime() : RangeEnd(std::prev(records.constEnd()));
}

bool SDCardContains(const SDCardRecordMap& records, const QDateTime& time) {
    // Only ranges starting at or before the time can hold it.
    const auto stop = records.upperBound(time);
    for (auto it = records.constBegin(); it != stop; ++it)
        if (time < RangeEnd(it)) return true;
    return false;
}

QDateTime StepTime(const SDCardRecordMap& records, const QDateTime& t, bool forward, int n) {
    if (records.isEmpty()) return t;
    const qint64 now = SDCardSeconds(t);
    if (forward) {
        for (auto it = records.constBegin(); it != records.constEnd(); ++it) {
            const qint64 start = SDCardSeconds(it.key());
            if (start - now > n) return it.key();  // skip the gap before this range
            if (start + static_cast<qint64>(it.value()) - now > n) return t.addSecs(n);
        }
        return SDCardLastEnd(records);
    }
    for (auto it = records.constEnd(); it != records.constBegin();) {
        --it;
        const qint64 start = SDCardSeconds(it.key());
        const qint64 end = start + static_cast<qint64>(it.value());
        if (now - end > n) return RangeEnd(it);  // skip the gap after this range
        if (now - start > n) return t.addSecs(-n);
    }
    return records.firstKey();
}

void SDCardRecordDates(const SDCardRecordMap& records, std::set<QDate>& dates) {
    for (auto it = records.constBegin(); it != records.constEnd(); ++it) {
        const QDate last = RangeEnd(it).toLocalTime().date();
        for (QDate d = it.key().toLocalTime().date(); d.isValid() && d <= last; d = d.addDays(1)) dates.insert(d);
    }
}

QDateTime SDCardFirstRecordTimeOfDay(const SDCardRecordMap& records, const QDate& day) {
    if (!day.isValid()) return QDateTime();
    const QDateTime d0 = LocalMidnight(day);
    const QDateTime d1 = LocalMidnight(day.addDays(1));
    for (auto it = records.constBegin(); it != records.constEnd(); ++it) {
        if (it.key() >= d0) return it.key() < d1 ? it.key() : QDateTime();
        if (RangeEnd(it) >= d0) return d0;
    }
    return QDateTime();
}

int SDCardRecordedSecondsOfDay(const SDCardRecordMap& records, const QDate& day) {
    if (!day.isValid()) return 0;
    const qint64 d0 = SDCardSeconds(LocalMidnight(day));
    const qint64 d1 = SDCardSeconds(LocalMidnight(day.addDays(1)));
    qint64 total = 0;
    for (auto it = records.constBegin(); it != records.constEnd(); ++it) {
        const qint64 start = SDCardSeconds(it.key());
        if (start >= d1) break;
        const qint64 end = start + static_cast<qint64>(it.value());
        total += std::max<qint64>(0, std::min(end, d1) - std::max(start, d0));
        if (end >= d1) break;
    }
    return static_cast<int>(total);
}

SDCardRulerLayout LayoutSDCardRuler(const SDCardRecordMap& records, const QDateTime& shown, int scale, int width,
                                    int height) {
    SDCardRulerLayout layout;
    const int s = SDCardSecondsPerPixel(scale);
    const int c = width / 2;
    const qint64 t = SDCardRoundToScale(SDCardSeconds(shown), s);
    layout.center = c;
    layout.shown = t;
    layout.left = t - static_cast<qint64>(c) * s;
    layout.right = t + static_cast<qint64>(width - c) * s;

    // Recorded ranges: from the last one starting before the left edge (or the first one) up to
    // the first one starting after the right edge.
    if (!records.isEmpty()) {
        auto it = records.lowerBound(SDCardTimeFromSeconds(layout.left));
        if (it != records.constBegin()) --it;
        for (; it != records.constEnd(); ++it) {
            const qint64 rawStart = SDCardSeconds(it.key());
            if (rawStart > layout.right) break;
            const qint64 start = SDCardRoundToScale(rawStart, s);
            const qint64 x = c + (start - t) / s;  // truncated towards zero
            const qint64 w = std::max<qint64>(1, CeilDiv(static_cast<qint64>(it.value()), s));
            // Clipped to just beyond the ruler, which also keeps far-away ranges within int.
            const qint64 x0 = std::max<qint64>(x, -1);
            const qint64 x1 = std::min<qint64>(x + w, width + 1);
            if (x1 <= x0) continue;
            layout.ranges.push_back(QRect(static_cast<int>(x0), 0, static_cast<int>(x1 - x0), height));
        }
    }

    // Ticks every 12 px from the last label time at or before the shown time.
    const qint64 labelStep = static_cast<qint64>(kSDCardTickPixels) * kSDCardTicksPerLabel * s;  // 60 px
    qint64 mod = t % labelStep;
    if (mod < 0) mod += labelStep;
    const qint64 base = t - mod;
    const int x0 = static_cast<int>(c - mod / s);
    auto addTick = [&](int x, int i, qint64 seconds) {
        SDCardRulerTick tick;
        tick.x = x;
        tick.longTick = i % kSDCardTicksPerLabel == 0;
        tick.seconds = seconds;
        if (tick.longTick) tick.label = SDCardTimeFromSeconds(seconds).toString(QStringLiteral("hh:mm"));
        layout.ticks.push_back(tick);
    };
    for (int i = 0; x0 - kSDCardTickPixels * i >= -40; ++i)
        addTick(x0 - kSDCardTickPixels * i, i, base - static_cast<qint64>(kSDCardTickPixels) * i * s);
    for (int i = 1; x0 + kSDCardTickPixels * i <= width + 40; ++i)
        addTick(x0 + kSDCardTickPixels * i, i, base + static_cast<qint64>(kSDCardTickPixels) * i * s);
    return layout;
}
