#pragma once
// The records of cloud playback: a camera's service state, the parsed HLS playlists of a day,
// and what the playback logic keeps of the camera it plays. Plain values, copied to receivers.
#include <QDate>
#include <QDateTime>
#include <QMap>
#include <QString>
#include <QVector>

#include <array>

// The service state of one camera, from "v5/cloud/stats".
struct STRU_CLOUDSTORAGE_STATS {
    int state = 0;            // 0 no service period known, 2 in service, 3 ended but inside its
                              // retention days, 4 ended and past them
    uint start = 0;           // seconds since 1970, UTC
    uint end = 0;
    int retentionDays = 30;
    QDateTime endTime;        // made from end
    bool insideRetention = false;
    bool inService = false;
    bool replyOk = false;
};

// One playlist entry.
struct STRU_CLOUDSTORAGE_M3U8_SEGMENT {
    float offset = 0;    // seconds of playlist time before this entry
    float duration = 0;  // the entry's #EXTINF seconds
    qint64 startMs = 0;  // the entry's start (its key), milliseconds since 1970; 0: not kept

    uint WholeOffset() const { return uint(offset); }
    uint WholeDuration() const { return uint(duration); }
};

// A run of entries between two discontinuities: local start time of each entry -> entry.
using CloudStoragePart = QMap<QDateTime, STRU_CLOUDSTORAGE_M3U8_SEGMENT>;
// An entry's start in milliseconds since 1970 (local times compare slowly: each comparison asks
// the time-zone rules).
inline qint64 EntryStartMs(CloudStoragePart::const_iterator it) {
    return it->startMs != 0 ? it->startMs : it.key().toMSecsSinceEpoch();
}

// Continuous recording: local start time -> length in seconds.
using CloudStorageRuns = QMap<QDateTime, uint>;

// One parsed playlist.
struct STRU_CLOUDSTORAGE_M3U8_INFO {
    QString url;
    CloudStorageRuns runs;
    QVector<CloudStoragePart> parts;
};

// The playlist addresses of one video-list reply: element 0 the playlist played at speed 1
// ("view_url"), element 1 the four-times playlist of the faster speeds ("view_url_X4"),
// element 2 unused. Only the urls are filled.
using CloudStoragePlaylistUrls = std::array<STRU_CLOUDSTORAGE_M3U8_INFO, 3>;

// Recorded seconds per day.
using CloudStorageDaySummary = QMap<QDate, uint>;

// The day being played and its playlists.
struct STRU_CLOUDSTORAGE_DAY {
    QDate day;
    uint totalSeconds = 0;  // sum of the entry durations of playlist 0
    std::array<STRU_CLOUDSTORAGE_M3U8_INFO, 3> playlists;  // 0 speed 1, 1 faster speeds, 2 unused
};

// What the playback logic keeps of the camera it plays.
struct STRU_CLOUDSTORAGE_CAMERA {
    int state = 0;
    uint start = 0;
    uint end = 0;
    int retentionDays = 30;
    CloudStorageDaySummary summary;
    STRU_CLOUDSTORAGE_DAY day;

    // Speed 1 plays playlist 0, every faster speed playlist 1.
    const QVector<CloudStoragePart>& PartsForSpeed(int speed) const {
        return day.playlists[speed == 1 ? 0 : 1].parts;
    }
};

// Where the next playback of the day starts: kind 1 the most recent recording, kind 2 the time.
struct STRU_CLOUDSTORAGE_PLAY_FROM {
    int kind = 1;
    QDateTime time;
};

// What the page shows for a playback state.
struct STRU_CLOUDSTORAGE_SHOW_STATE {
    int state = 0;
};
