#include "cloud/logic/CloudPlaylistParser.h"

#include <cstring>
#include <ctime>

namespace {

constexpr char kDiscontinuity[] = "#EXT-X-DISCONTINUITY";
constexpr int kDiscontinuityLength = int(sizeof kDiscontinuity) - 1;
constexpr char kExtinf[] = "#EXTINF:";
constexpr int kExtinfLength = int(sizeof kExtinf) - 1;
constexpr int kStampLength = 19;      // yyyyYMMMddDhhHmmMss
constexpr int kShortestTail = 8;      // S, 2 digits, a character, 1 digit, a character, "ts"
constexpr unsigned kStopCheckLines = 4096;  // lines read between two looks at the stop flag

struct PendingRun {
    bool open = false;
    QDateTime start;
    qint64 at = 0;  // start in seconds since 1970
    uint length = 0;
};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int TwoDigits(const char* p) { return (p[0] - '0') * 10 + (p[1] - '0'); }

// Bytes of the character at p: a whole UTF-8 sequence, or 1 for a byte that starts none.
int CharLength(const char* p, const char* end) {
    const unsigned char lead = static_cast<unsigned char>(*p);
    const int n = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 1;
    if (end - p < n) return 1;
    for (int i = 1; i < n; ++i)
        if ((static_cast<unsigned char>(p[i]) & 0xC0) != 0x80) return 1;
    return n;
}

bool IsStampAt(const char* p) {
    static const char kShape[] = "dddd" "Y" "dd" "M" "dd" "D" "dd" "H" "dd" "M" "dd";
    for (int i = 0; i < kStampLength; ++i) {
        if (kShape[i] == 'd' ? !IsDigit(p[i]) : p[i] != kShape[i]) return false;
    }
    return true;
}

// What follows the stamp, from p: "S", 2 digits, a character, 1 or 2 digits (2 when they match),
// a character and "ts". The number in *number.
bool MatchTail(const char* p, const char* end, uint* number) {
    if (end - p < kShortestTail || p[0] != 'S' || !IsDigit(p[1]) || !IsDigit(p[2])) return false;
    p += 3;
    p += CharLength(p, end);
    for (int digits = 2; digits >= 1; --digits) {
        if (end - p < digits + 1) continue;
        if (!IsDigit(p[0]) || (digits == 2 && !IsDigit(p[1]))) continue;
        const char* after = p + digits;
        after += CharLength(after, end);
        if (end - after >= 2 && after[0] == 't' && after[1] == 's') {
            *number = digits == 2 ? uint(TwoDigits(p)) : uint(p[0] - '0');
            return true;
        }
    }
    return false;
}

// The last stamp of the address line [begin, end) with a tail that matches; null when none.
const char* FindEntryName(const char* begin, const char* end, uint* number) {
    if (end - begin < kStampLength + kShortestTail) return nullptr;
    for (const char* p = end - kStampLength - kShortestTail; p >= begin; --p) {
        if (p[4] == 'Y' && IsStampAt(p) && MatchTail(p + kStampLength, end, number)) return p;
    }
    return nullptr;
}

// The seconds of a line that ends in "#EXTINF:<digits and dots>,", or false.
bool ReadExtinf(const char* begin, const char* end, float* seconds) {
    if (end - begin < kExtinfLength + 1 || end[-1] != ',') return false;
    // only the last "#EXTINF:" of the line can be followed by nothing but digits and dots
    const char* at = nullptr;
    for (const char* p = end - 1 - kExtinfLength; p >= begin; --p) {
        if (std::memcmp(p, kExtinf, kExtinfLength) == 0) {
            at = p;
            break;
        }
    }
    if (!at) return false;
    const char* number = at + kExtinfLength;
    for (const char* p = number; p < end - 1; ++p)
        if (!IsDigit(*p) && *p != '.') return false;
    // empty, "1.2.3" or out of range: 0, as the text-to-number conversion gives
    *seconds = QByteArray(number, int(end - 1 - number)).toFloat();
    return true;
}

const char* FindDiscontinuity(const char* begin, const char* end) {
    for (const char* p = begin; end - p >= kDiscontinuityLength; ++p) {
        p = static_cast<const char*>(std::memchr(p, '#', size_t(end - p)));
        if (!p || end - p < kDiscontinuityLength) return nullptr;
        if (std::memcmp(p, kDiscontinuity, kDiscontinuityLength) == 0) return p;
    }
    return nullptr;
}

// The seconds since 1970 of local times, as QDateTime::toSecsSinceEpoch gives them, for times
// that mostly share their offset from UTC. Asking the QDateTime converts through the C library
// each time (which may look at the system's time-zone file again); here the offset of the time
// before is tried first and confirmed with localtime_r (the same wall-clock time and the same
// daylight-saving state as the QDateTime's), and QDateTime is asked only when the offset changed.
// Times before 1971 are always asked: Qt gives them the standard offset, whatever the zone's
// history says.
class LocalClock {
public:
    qint64 SecondsSinceEpoch(const QDateTime& local) {
        const QDate date = local.date();
        const QTime time = local.time();
        if (m_bKnown && date.year() >= 1971) {
            const qint64 wall = QDateTime(date, time, Qt::UTC).toSecsSinceEpoch();
            const time_t guess = time_t(wall - m_offset);
            tm parts{};
            if (localtime_r(&guess, &parts) && parts.tm_sec == time.second() && parts.tm_min == time.minute() &&
                parts.tm_hour == time.hour() && parts.tm_mday == date.day() && parts.tm_mon + 1 == date.month() &&
                parts.tm_year + 1900 == date.year() && (parts.tm_isdst > 0) == local.isDaylightTime())
                return qint64(guess);
        }
        const qint64 at = local.toSecsSinceEpoch();
        m_offset = QDateTime(date, time, Qt::UTC).toSecsSinceEpoch() - at;
        m_bKnown = true;
        return at;
    }

private:
    bool m_bKnown = false;
    qint64 m_offset = 0;  // local minus UTC, seconds
};

class PlaylistReader {
public:
    PlaylistReader(CloudStorageRuns* runs, QVector<CloudStoragePart>* parts, const std::atomic_bool* stop)
        : m_runs(runs), m_parts(parts), m_stop(stop) {}

    // Called once a line: every few thousand lines, whether the reading is no longer wanted.
    bool Stopped() {
        return m_stop && ++m_lines % kStopCheckLines == 0 && m_stop->load(std::memory_order_relaxed);
    }

    // One piece of a line: the whole line, or a stretch of it between discontinuity marks.
    // lineEnd: the piece ends the line (an "#EXTINF:" piece needs the line end after its comma).
    void Piece(const char* begin, const char* end, bool lineEnd) {
        if (m_bExtinfBefore) Entry(begin, end);
        m_bExtinfBefore = lineEnd && ReadExtinf(begin, end, &m_extinfSeconds);
    }

    void EndSection() {
        m_bExtinfBefore = false;
        if (m_part.isEmpty()) return;
        m_parts->append(m_part);
        m_part = CloudStoragePart();
    }

    void Finish() {
        EndSection();
        if (m_run.open) StoreRun();
    }

private:
    void Entry(const char* begin, const char* end) {
        uint number = 0;
        const char* stamp = FindEntryName(begin, end, &number);
        if (!stamp) return;
        const QDate date(int(TwoDigits(stamp)) * 100 + TwoDigits(stamp + 2), TwoDigits(stamp + 5),
                         TwoDigits(stamp + 8));
        const QTime time(TwoDigits(stamp + 11), TwoDigits(stamp + 14), TwoDigits(stamp + 17));
        const QDateTime start(date, time, Qt::LocalTime);
        if (!start.isValid()) return;  // no such date: the entry is not a recording
        const qint64 at = m_clock.SecondsSinceEpoch(start);
        const float duration = m_extinfSeconds;
        const STRU_CLOUDSTORAGE_M3U8_SEGMENT segment{m_offset, duration, at * 1000};
        if (m_part.isEmpty() || at > m_lastAt) {
            // entries mostly come in order of time: each joins the end of the part
            m_part.insert(m_part.constEnd(), start, segment);
            m_lastAt = at;
        } else if (!m_part.contains(start)) {
            m_part.insert(start, segment);  // the first of the entries of one start stays
        }
        // a duration that is no number, negative or beyond any day counts as none
        const uint whole = duration > 0.0f && duration < 86400.0f ? uint(duration) : 0u;
        const uint length = qMax(whole, number);
        if (!m_run.open) {
            m_run = PendingRun{true, start, at, length};
        } else {
            const qint64 gap = at - m_run.at - qint64(m_run.length);
            if (gap > qint64(length)) {
                StoreRun();
                m_run = PendingRun{true, start, at, length};
            } else {
                // an entry inside (or before) the run never shortens it
                m_run.length = uint(qMax(qint64(m_run.length), qint64(m_run.length) + gap + qint64(length)));
            }
        }
        m_offset += duration;
    }

    void StoreRun() {
        if (!m_runs->contains(m_run.start)) m_runs->insert(m_run.start, m_run.length);
    }

    CloudStorageRuns* m_runs;
    QVector<CloudStoragePart>* m_parts;
    const std::atomic_bool* m_stop;
    unsigned m_lines = 0;
    LocalClock m_clock;
    CloudStoragePart m_part;               // the entries of the current section
    qint64 m_lastAt = 0;                   // the latest start in m_part, seconds since 1970
    bool m_bExtinfBefore = false;          // the line before was an "#EXTINF:" line
    float m_extinfSeconds = 0;
    float m_offset = 0;
    PendingRun m_run;
};

}  // namespace

bool ParseCloudPlaylist(const QByteArray& body, CloudStorageRuns* runs, QVector<CloudStoragePart>* parts,
                        const std::atomic_bool* stop) {
    PlaylistReader reader(runs, parts, stop);
    const char* p = body.constData();
    const char* const end = p + body.size();
    while (p < end) {
        if (reader.Stopped()) return false;
        const char* newline = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)));
        const char* lineEnd = newline ? newline : end;
        // a discontinuity mark ends the section wherever it stands
        const char* piece = p;
        while (const char* mark = FindDiscontinuity(piece, lineEnd)) {
            reader.Piece(piece, mark, false);
            reader.EndSection();
            piece = mark + kDiscontinuityLength;
        }
        reader.Piece(piece, lineEnd, true);
        p = newline ? newline + 1 : end;
    }
    reader.Finish();
    return !(stop && stop->load(std::memory_order_relaxed));
}
