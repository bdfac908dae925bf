/*
 * Builds a PNG bomb by deflating one repeated zero row per line and wrapping the result in IHDR,
 * IDAT and IEND chunks. It also reads and resets the process's peak resident memory through /proc,
 * and times the event loop with a repeating timer. The memory helpers pair up: reset before the
 * work, read after it. EventLoopWatch needs Start before Stop, and its timer only ticks while the
 * calling thread's event loop runs.
 */
#include "tests/support/PictureBomb.h"

#include <QFile>

#include <zlib.h>

#include <string>
#include <vector>

namespace omdtest {

namespace {

// Writes v most significant byte first, as PNG stores lengths, sizes and CRCs; the IHDR length 13
// becomes 00 00 00 0D.
void PutBig(QByteArray* out, quint32 v) {
    for (int shift = 24; shift >= 0; shift -= 8) out->append(char((v >> shift) & 0xff));
}

// A PNG chunk is the data length, the four-byte type, the data, then a CRC-32 taken over the type
// and data but not the length.
void Chunk(QByteArray* png, const char* type, const QByteArray& data) {
    PutBig(png, quint32(data.size()));
    const QByteArray body = QByteArray(type, 4) + data;
    png->append(body);
    PutBig(png, quint32(crc32(0, reinterpret_cast<const Bytef*>(body.constData()), uInt(body.size()))));
}

}  // namespace

// Each row is 1 + 3 * width bytes, computed in qint64 so that 3 * width cannot overflow int; for
// width 20000 that is 60001 bytes, fed to deflate once per row.
QByteArray PngBomb(int width, int height) {
    // every row: filter byte 0, then 3 * width zero bytes; all rows alike, so all of it zeros
    const std::vector<unsigned char> row(size_t(1 + 3 * qint64(width)), 0);
    z_stream z{};
    // Window bits 15 makes a zlib-wrapped stream, the form IDAT data takes, and the run-length
    // strategy suits the long runs of zeros.
    deflateInit2(&z, 9, Z_DEFLATED, 15, 9, Z_RLE);
    QByteArray packed;
    std::vector<unsigned char> out(1 << 16);
    // Runs one deflate call into the 64 KiB buffer, appends whatever it produced to packed, and
    // returns deflate's code.
    auto drain = [&](int flush) {
        z.next_out = out.data();
        z.avail_out = uInt(out.size());
        const int rc = deflate(&z, flush);
        packed.append(reinterpret_cast<const char*>(out.data()), int(out.size() - z.avail_out));
        return rc;
    };
    for (int y = 0; y < height; ++y) {
        z.next_in = const_cast<unsigned char*>(row.data());
        z.avail_in = uInt(row.size());
        // Deflate is called again while it fills the whole output buffer, since a full buffer can
        // leave input unconsumed; spare output space means the row was taken in.
        do {
            drain(Z_NO_FLUSH);
        } while (z.avail_out == 0);
    }
    // With Z_FINISH, deflate answers Z_OK while output is still pending and Z_STREAM_END once the
    // stream is complete, so this loop drains the tail.
    while (drain(Z_FINISH) == Z_OK) {
    }
    deflateEnd(&z);

    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    QByteArray header;
    PutBig(&header, quint32(width));
    PutBig(&header, quint32(height));
    header.append("\x08\x02\x00\x00\x00", 5);  // 8 bits a sample, RGB
    Chunk(&png, "IHDR", header);
    Chunk(&png, "IDAT", packed);
    Chunk(&png, "IEND", QByteArray());
    return png;
}

bool ResetPeakResidentMemory() {
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    // Writing "5" to clear_refs asks Linux to reset VmHWM to the current resident size; success
    // means exactly one byte was written.
    return refs.open(QIODevice::WriteOnly) && refs.write("5") == 1;
}

qint64 PeakResidentMemory() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (!line.startsWith("VmHWM:")) continue;
        // A line reads like "VmHWM:   1234 kB": after the six-character tag and trimming, the
        // first space-separated field is the number of kilobytes.
        const QByteArray kb = line.mid(6).trimmed().split(' ').value(0);
        bool ok = false;
        const qint64 value = kb.toLongLong(&ok);
        // 1234 kB gives 1263616 bytes; a field that does not parse as a number gives -1.
        return ok ? value * 1024 : -1;
    }
    return -1;
}

EventLoopWatch::EventLoopWatch(int intervalMs) {
    m_timer.setInterval(intervalMs);
    // Each tick records the time since the previous tick and restarts the clock, so m_longestMs
    // holds the largest gap and a blocked loop shows as one long gap.
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
        m_longestMs = qMax(m_longestMs, m_sinceTick.restart());
        ++m_ticks;
    });
}

void EventLoopWatch::Start() {
    // The counters are zeroed and the clock started before the timer, so the first gap is measured
    // from Start.
    m_longestMs = 0;
    m_ticks = 0;
    m_sinceTick.start();
    m_timer.start();
}

void EventLoopWatch::Stop() {
    m_timer.stop();
    // The stretch since the last tick counts too, so a stall that lets no tick through before Stop
    // is still seen.
    m_longestMs = qMax(m_longestMs, m_sinceTick.elapsed());
}

}  // namespace omdtest
