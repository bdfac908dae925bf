/*
 * Reads raw camera reply buffers with bounds checks: the SD-card state and camera-off flag, a list
 * of recordings in one of two binary layouts, and the firmware version string. All multi-byte
 * values are read little-endian, one byte at a time.
 */
#include "camera/adapter/CameraReplyParsers.h"

#include <cstring>

namespace {

unsigned U8(const char* p) { return static_cast<unsigned char>(*p); }
// Little-endian: the bytes 0x34 then 0x12 give 0x1234.
unsigned U16(const char* p) { return U8(p) | (U8(p + 1) << 8); }
unsigned U32(const char* p) { return U16(p) | (U16(p + 2) << 16); }

const int kHeaderSize = 12;
const int kRecordSize = 12;

}  // namespace

bool ParseCameraInfoReply(int resultCode, const char* data, int size, STRU_CAMERA_INFO_REPLY* out) {
    if (!out || resultCode < 0 || !data || size <= 2) return false;
    out->hasSDState = true;
    out->sdState = data[2];
    // Byte 48 is read only when the reply holds at least 49 bytes; otherwise the camera counts as
    // on.
    out->cameraOff = size > 48 && data[48] == 1;
    return true;
}

bool ParseVideoRecordListReply(int resultCode, const char* data, int size, bool tnpLayout,
                               STRU_RECORD_LIST_REPLY* out) {
    if (!out || resultCode < 0 || !data || size < kHeaderSize) return false;
    const int count = tnpLayout ? static_cast<int>(U16(data)) : static_cast<int>(U8(data + 10));
    out->declaredCount = count;
    out->isEnd = tnpLayout ? true : U8(data + 9) == 1;
    // Only whole records are counted: a 40-byte reply holds (40-12)/12 = 2, so a declared count of
    // 5 gives readCount 2.
    const int fit = (size - kHeaderSize) / kRecordSize;
    out->readCount = count < fit ? count : fit;
    for (int i = 0; i < out->readCount; ++i) {
        // Record layout: u16 year at 0, then month, day, hour, minute and second at bytes 2, 3, 5,
        // 6 and 7; byte 4 is not read.
        const char* r = data + kHeaderSize + i * kRecordSize;
        const int year = static_cast<int>(U16(r));
        const int month = static_cast<int>(U8(r + 2));
        const int day = static_cast<int>(U8(r + 3));
        const int hour = static_cast<int>(U8(r + 5));
        const int minute = static_cast<int>(U8(r + 6));
        const int second = static_cast<int>(U8(r + 7));
        const unsigned length = tnpLayout ? U32(r + 8) : U16(r + 10);
        const QDate date(year, month, day);
        const QTime time(hour, minute, second, 0);
        const QDateTime start(date, time, Qt::LocalTime);
        // Impossible fields, such as month 13, or a local time that QDateTime rejects, are kept as
        // text and skipped.
        if (!date.isValid() || !time.isValid() || !start.isValid()) {
            out->invalidTimes.append(QStringLiteral("%1-%2-%3  %4:%5:%6(%7)")
                                         .arg(year)
                                         .arg(month)
                                         .arg(day)
                                         .arg(hour)
                                         .arg(minute)
                                         .arg(second)
                                         .arg(length));
            continue;
        }
        // QMap::insert replaces, so a later record with the same start time overwrites the earlier
        // one's length.
        out->records.insert(start, length);
    }
    return true;
}

QString ParseCameraVersionReply(int resultCode, const char* data, int size) {
    if (resultCode < 0 || !data || size <= 0) return QString();
    const void* zero = std::memchr(data, 0, static_cast<size_t>(size));
    // Without a zero byte, all size bytes are taken.
    const int length = zero ? static_cast<int>(static_cast<const char*>(zero) - data) : size;
    return QString::fromUtf8(data, length);
}
