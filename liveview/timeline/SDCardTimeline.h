#pragma once
// Time arithmetic of the SD-card playback timeline: the ruler scales, rounding of times to the
// ruler, stepping through recorded time, the day queries and the layout of the ruler's
// drawing. Pure functions over the camera's recording list; no widgets.
//
// A recording list maps the start of each recorded range to its length in seconds; a range is
// [start, start + length). The camera speaks unsigned 32-bit Unix seconds; everything here
// computes in 64 bits, which gives the same results over the camera's whole range and never
// wraps.

#include <QColor>
#include <QDate>
#include <QDateTime>
#include <QMap>
#include <QRect>
#include <QString>
#include <QVector>

#include <set>

using SDCardRecordMap = QMap<QDateTime, unsigned>;

// A recording list in Unix seconds, for the searches below: converting local QDateTimes is
// costly, so a list is indexed once when it arrives. Built implicitly from a map.
struct SDCardRecordIndex {
    SDCardRecordIndex() = default;
    SDCardRecordIndex(const SDCardRecordMap& records);  // NOLINT: implicit on purpose

    bool isEmpty() const { return starts.isEmpty(); }
    int size() const { return starts.size(); }
    qint64 End(int i) const { return starts[i] + lengths[i]; }
    QDateTime EndTime(int i) const { return keys[i].addSecs(lengths[i]); }

    QVector<QDateTime> keys;  // ascending, as in the map
    QVector<qint64> starts;
    QVector<qint64> lengths;
};

// Seconds per pixel of the ruler, indexed by the scale 0..3.
inline constexpr int SDCardScaleSeconds[4] = {1, 10, 60, 600};
inline constexpr int kSDCardScaleCount = 4;
inline constexpr int kSDCardInitialScale = 1;
// Pixels between two ticks; every fifth tick is long and labelled.
inline constexpr int kSDCardTickPixels = 12;
inline constexpr int kSDCardTicksPerLabel = 5;

// Seconds per pixel of a scale index (clamped to the table).
int SDCardSecondsPerPixel(int scale);

// The Unix seconds of a time.
qint64 SDCardSeconds(const QDateTime& time);
// A local time from Unix seconds.
QDateTime SDCardTimeFromSeconds(qint64 seconds);

// Rounds seconds to the nearest multiple of s: a remainder greater than s / 2 (s / 2 rounded
// towards zero) rounds up, otherwise down.
qint64 SDCardRoundToScale(qint64 seconds, int s);

// The start of the first range and the end of the range with the greatest start. Both null
// for an empty list.
QDateTime SDCardFirstStart(const SDCardRecordIndex& records);
QDateTime SDCardLastEnd(const SDCardRecordIndex& records);
// True when some range holds the time (start <= time < start + length).
bool SDCardContains(const SDCardRecordIndex& records, const QDateTime& time);

// Moves t by n seconds through recorded time only, skipping the gaps between ranges; the
// result equals t when no move is possible (also for an empty list).
QDateTime StepTime(const SDCardRecordIndex& records, const QDateTime& t, bool forward, int n);

// Adds every local date touched by a range, from the date of its start to the date of its
// end, both included.
void SDCardRecordDates(const SDCardRecordIndex& records, std::set<QDate>& dates);
// The first recorded moment of the local day: a range's start inside the day, or the day's
// midnight when a range runs into it; a null time when there is none.
QDateTime SDCardFirstRecordTimeOfDay(const SDCardRecordIndex& records, const QDate& day);
// Recorded seconds inside the local day.
int SDCardRecordedSecondsOfDay(const SDCardRecordIndex& records, const QDate& day);

// What the ruler draws for a given width, height, scale and shown time.
struct SDCardRulerTick {
    int x = 0;
    bool longTick = false;
    qint64 seconds = 0;  // the time at the tick; labelled on long ticks
    QString label;       // "hh:mm" local time on long ticks, else empty
};

struct SDCardRulerLayout {
    int center = 0;     // x of the cursor line
    qint64 shown = 0;   // shown time rounded to the scale
    qint64 left = 0;    // time at x 0
    qint64 right = 0;   // time at x = width
    QVector<QRect> ranges;  // recorded ranges, unclipped
    QVector<SDCardRulerTick> ticks;
};

SDCardRulerLayout LayoutSDCardRuler(const SDCardRecordIndex& records, const QDateTime& shown, int scale, int width,
                                    int height);

// Colours and fonts of the ruler.
namespace SDCardRulerStyle {
inline const QColor Background(52, 52, 52);
inline const QColor Range(159, 106, 23);
inline const QColor Tick(255, 255, 255, 25);
inline const QColor Label(255, 255, 255, 127);
inline const QColor Cursor(255, 255, 255);
inline constexpr const char* LabelFont = "Aarial";
inline constexpr int LabelPointSize = 9;
}  // namespace SDCardRulerStyle
