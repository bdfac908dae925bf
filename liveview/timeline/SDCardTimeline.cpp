/*
 * Implements the SD-card timeline arithmetic over an SDCardRecordIndex, which the constructor
 * builds from the camera's map as three parallel vectors: keys, start seconds and lengths.
 * Searches then compare plain integers instead of converting local QDateTimes. The contains check,
 * StepTime, the day queries and the ruler layout walk these vectors in the map's ascending start
 * order. Seconds are converted back to local time only at day boundaries and for tick labels.
 * LayoutSDCardRuler combines the scale table, the rounding and the index into the pixel rectangles
 * and ticks that the widget paints.
 */
#include "liveview/timeline/SDCardTimeline.h"

#include <QTime>

#include <algorithm>

namespace {

// Integer division rounded towards plus infinity, for non-negative numerators.
qint64 CeilDiv(qint64 value, qint64 divisor) { return (value + divisor - 1) / divisor; }

// Uses the local time zone, so a day's span follows local midnights; on a day when the clock
// changes, that span is not 86400 seconds.
QDateTime LocalMidnight(const QDate& day) { return QDateTime(day, QTime(0, 0), Qt::LocalTime); }

// The index of the first range starting after the given seconds.
int UpperBound(const SDCardRecordIndex& records, qint64 seconds) {
    // The result is a count of ranges, so every index below it is a range starting at or before
    // the given seconds.
    return int(std::upper_bound(records.starts.begin(), records.starts.end(), seconds) - records.starts.begin());
}

}  // namespace

// The keys, starts and lengths vectors stay the same length and share an index. They keep the
// map's ascending key order, which the binary searches depend on.
SDCardRecordIndex::SDCardRecordIndex(const SDCardRecordMap& records) {
    keys.reserve(records.size());
    starts.reserve(records.size());
    lengths.reserve(records.size());
    for (auto it = records.constBegin(); it != records.constEnd(); ++it) {
        keys.push_back(it.key());
        starts.push_back(it.key().toSecsSinceEpoch());
        lengths.push_back(static_cast<qint64>(it.value()));
    }
}

int SDCardSecondsPerPixel(int scale) {
    // A scale outside 0..3 takes the nearest end of the table; for example, 7 gives 600 seconds
    // per pixel.
    return SDCardScaleSeconds[std::clamp(scale, 0, kSDCardScaleCount - 1)];
}

qint64 SDCardSeconds(const QDateTime& time) { return time.toSecsSinceEpoch(); }

QDateTime SDCardTimeFromSeconds(qint64 seconds) { return QDateTime::fromSecsSinceEpoch(seconds, Qt::LocalTime); }

qint64 SDCardRoundToScale(qint64 seconds, int s) {
    // A scale of one second per pixel, or a smaller one, leaves the seconds unchanged.
    if (s <= 1) return seconds;
    // The floor remainder, so that times before 1970 round the same way as later ones.
    qint64 remainder = seconds % s;
    if (remainder < 0) remainder += s;
    const qint64 down = seconds - remainder;
    // With s = 10, 1234 rounds to 1230 and 1236 rounds to 1240. An exact half, 1235, has a
    // remainder of 5, which is not greater than 5, so it rounds down to 1230.
    return remainder > s / 2 ? down + s : down;
}

QDateTime SDCardFirstStart(const SDCardRecordIndex& records) {
    return records.isEmpty() ? QDateTime() : records.keys.first();
}

QDateTime SDCardLastEnd(const SDCardRecordIndex& records) {
    return records.isEmpty() ? QDateTime() : records.EndTime(records.size() - 1);
}

bool SDCardContains(const SDCardRecordIndex& records, const QDateTime& time) {
    // Only ranges starting at or before the time can hold it.
    const qint64 t = SDCardSeconds(time);
    // Ranges may overlap, so every earlier range is checked, not only the nearest one.
    const int stop = UpperBound(records, t);
    for (int i = 0; i < stop; ++i)
        if (t < records.End(i)) return true;
    return false;
}

QDateTime StepTime(const SDCardRecordIndex& records, const QDateTime& t, bool forward, int n) {
    if (records.isEmpty()) return t;
    const qint64 now = SDCardSeconds(t);
    if (forward) {
        for (int i = 0; i < records.size(); ++i) {
            // Example, forward with ranges [100,160) and [300,400) and n = 30: from 150 the first
            // range ends within 30 seconds, so the step lands on 300. From 310 it lands on 340.
            // From 80 it lands on 110, because the gap to 100 is not more than n.
            if (records.starts[i] - now > n) return records.keys[i];  // skip the gap before this range
            if (records.End(i) - now > n) return t.addSecs(n);
        }
        // The end is reached when no range lies more than n seconds ahead of t.
        return SDCardLastEnd(records);
    }
    for (int i = records.size() - 1; i >= 0; --i) {
        if (now - records.End(i) > n) return records.EndTime(i);  // skip the gap after this range
        if (now - records.starts[i] > n) return t.addSecs(-n);
    }
    // The start is reached when no range lies more than n seconds behind t.
    return records.keys.first();
}

void SDCardRecordDates(const SDCardRecordIndex& records, std::set<QDate>& dates) {
    // The local day of the last date added, in seconds: times inside it need no conversion.
    qint64 dayStart = 1, dayEnd = 0;
    QDate day;
    auto dateOf = [&](qint64 seconds) {
        if (seconds < dayStart || seconds >= dayEnd) {
            day = SDCardTimeFromSeconds(seconds).date();
            dayStart = SDCardSeconds(LocalMidnight(day));
            dayEnd = SDCardSeconds(LocalMidnight(day.addDays(1)));
        }
        return day;
    };
    for (int i = 0; i < records.size(); ++i) {
        const QDate first = dateOf(records.starts[i]);
        // End is the first second after the range, so a range ending exactly at midnight also adds
        // the next date.
        const QDate last = dateOf(records.End(i));
        for (QDate d = first; d.isValid() && d <= last; d = d.addDays(1)) dates.insert(d);
    }
}

QDateTime SDCardFirstRecordTimeOfDay(const SDCardRecordIndex& records, const QDate& day) {
    if (!day.isValid()) return QDateTime();
    const QDateTime d0 = LocalMidnight(day);
    const qint64 s0 = SDCardSeconds(d0);
    const qint64 s1 = SDCardSeconds(LocalMidnight(day.addDays(1)));
    for (int i = 0; i < records.size(); ++i) {
        // Ranges are in start order, so the first one starting at or after midnight decides the
        // answer: its start if it falls before the next midnight, or null if it starts on a later
        // day.
        if (records.starts[i] >= s0) return records.starts[i] < s1 ? records.keys[i] : QDateTime();
        // A range that starts on an earlier day and reaches into this day makes the day begin
        // recorded at midnight.
        if (records.End(i) >= s0) return d0;
    }
    return QDateTime();
}

int SDCardRecordedSecondsOfDay(const SDCardRecordIndex& records, const QDate& day) {
    if (!day.isValid()) return 0;
    const qint64 d0 = SDCardSeconds(LocalMidnight(day));
    const qint64 d1 = SDCardSeconds(LocalMidnight(day.addDays(1)));
    qint64 total = 0;
    for (int i = 0; i < records.size(); ++i) {
        const qint64 start = records.starts[i];
        if (start >= d1) break;
        const qint64 end = records.End(i);
        // Only the part inside the day counts. For example, a range starting 100 s before midnight
        // with a length of 200 adds 100.
        total += std::max<qint64>(0, std::min(end, d1) - std::max(start, d0));
        if (end >= d1) break;
    }
    return static_cast<int>(total);
}

SDCardRulerLayout LayoutSDCardRuler(const SDCardRecordIndex& records, const QDateTime& shown, int scale, int width,
                                    int height) {
    SDCardRulerLayout layout;
    const int s = SDCardSecondsPerPixel(scale);
    // Example: width 601 and scale 1 (s = 10) give c = 300. Then left = t − 3000 and right = t +
    // 3010.
    const int c = width / 2;
    const qint64 t = SDCardRoundToScale(SDCardSeconds(shown), s);
    layout.center = c;
    layout.shown = t;
    layout.left = t - static_cast<qint64>(c) * s;
    layout.right = t + static_cast<qint64>(width - c) * s;

    // Recorded ranges: from the last one starting before the left edge (or the first one) up to
    // the first one starting after the right edge.
    if (!records.isEmpty()) {
        const auto& starts = records.starts;
        int i = int(std::lower_bound(starts.begin(), starts.end(), layout.left) - starts.begin());
        // Stepping back one includes the range that starts before the left edge, which may still
        // reach into view.
        if (i > 0) --i;
        for (; i < records.size(); ++i) {
            const qint64 rawStart = records.starts[i];
            if (rawStart > layout.right) break;
            const qint64 start = SDCardRoundToScale(rawStart, s);
            const qint64 x = c + (start - t) / s;  // truncated towards zero
            // The width is at least one pixel and rounds up. For example, 25 seconds at 10 s per
            // pixel gives 3 px.
            const qint64 w = std::max<qint64>(1, CeilDiv(records.lengths[i], s));
            // Clipped to just beyond the ruler, which also keeps far-away ranges within int.
            const qint64 x0 = std::max<qint64>(x, -1);
            const qint64 x1 = std::min<qint64>(x + w, width + 1);
            if (x1 <= x0) continue;
            layout.ranges.push_back(QRect(static_cast<int>(x0), 0, static_cast<int>(x1 - x0), height));
        }
    }

    // Ticks every 12 px from the last label time at or before the shown time.
    const qint64 labelStep = static_cast<qint64>(kSDCardTickPixels) * kSDCardTicksPerLabel * s;  // 60 px
    // t is a multiple of s and so is labelStep, so mod / s is exact. Example with s = 10 and t =
    // 1000: labelStep is 600, mod is 400, base is 600, and x0 is c − 40.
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
    // Ticks go 40 px beyond each edge so that labels near the edges are still drawn. Index 0 at x0
    // is a long tick, and so is every fifth index in either direction.
    for (int i = 0; x0 - kSDCardTickPixels * i >= -40; ++i)
        addTick(x0 - kSDCardTickPixels * i, i, base - static_cast<qint64>(kSDCardTickPixels) * i * s);
    for (int i = 1; x0 + kSDCardTickPixels * i <= width + 40; ++i)
        addTick(x0 + kSDCardTickPixels * i, i, base + static_cast<qint64>(kSDCardTickPixels) * i * s);
    return layout;
}
