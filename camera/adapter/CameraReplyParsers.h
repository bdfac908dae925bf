#pragma once
// Readers of camera replies that the adapter interprets itself: the camera information and the
// SD-card record list. Each reads only inside the bytes it is given and nothing at all after a
// negative result. Callable from any thread.
#include <QDateTime>
#include <QMap>
#include <QStringList>

struct STRU_CAMERA_INFO_REPLY {
    bool hasSDState = false;
    char sdState = 0;        // byte 2: 5 = no card
    bool cameraOff = false;  // byte 48 == 1
};

// False (nothing read) for a negative result, no data or a reply too short for byte 2.
bool ParseCameraInfoReply(int resultCode, const char* data, int size, STRU_CAMERA_INFO_REPLY* out);

struct STRU_RECORD_LIST_REPLY {
    QMap<QDateTime, unsigned int> records;  // start (local time) -> length in seconds
    bool isEnd = false;
    QStringList invalidTimes;  // "%1-%2-%3  %4:%5:%6(%7)" of records skipped for a bad date
    int declaredCount = 0;     // the count the header gives
    int readCount = 0;         // records that lay inside the reply
};

// The two layouts: TNP (u16 count at 0, end always set, u32 length at 8 of each record) and
// TUTK (u8 count at 10, end flag byte 9 == 1, u16 length at 10 of each record); a 12-byte
// header, then 12-byte records, little-endian. False for a negative result or a reply shorter
// than its header; records beyond the reply's end are not read.
bool ParseVideoRecordListReply(int resultCode, const char* data, int size, bool tnpLayout,
                               STRU_RECORD_LIST_REPLY* out);

// The firmware version text: the UTF-8 bytes up to the first zero byte; empty for a negative
// result or no data.
QString ParseCameraVersionReply(int resultCode, const char* data, int size);
