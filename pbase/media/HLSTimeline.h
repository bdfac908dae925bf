#pragma once
// The timestamp repair of one copied stream: a timeline that starts at 0 and keeps going
// forward when the input's timestamps jump back or start again (a playlist discontinuity).
// All values are in the input stream's time base. Used on one thread.

#include <cstdint>

namespace pbase {

class HLSTimeline {
public:
    struct Out {
        int64_t pts;
        int64_t dts;
        int64_t position;  // the input decode time with the jumps taken out, for progress
    };

    // noValue marks a missing pts or dts (FFmpeg's AV_NOPTS_VALUE).
    explicit HLSTimeline(int64_t noValue) : m_none(noValue) {}

    // One packet in decode order. After the first packet the output decode time is the running
    // sum of the input durations; where a packet carries no duration the input's own (shifted)
    // time is used instead, never going back. The presentation offset of a packet (pts - dts,
    // reordered frames) is kept.
    Out next(int64_t pts, int64_t dts, int64_t duration) {
        if (dts == m_none) dts = pts;
        if (pts == m_none) pts = dts;
        if (dts == m_none) {  // no time at all: right after the previous packet
            dts = pts = m_started ? m_lastDts - m_shift + step() : 0;
        }
        if (duration < 0) duration = 0;
        int64_t shifted = dts + m_shift;
        Out out{};
        if (!m_started) {
            m_started = true;
            m_base = shifted;
            out.dts = 0;
        } else {
            if (shifted <= m_lastDts) {
                // Jumped back: continue right after the previous packet, and keep that shift for
                // the following ones (added to any earlier shift).
                const int64_t wanted = m_lastDts + step();
                m_shift += wanted - shifted;
                shifted = wanted;
            }
            out.dts = m_lastDuration > 0 ? m_lastOutDts + m_lastDuration : shifted - m_base;
            if (out.dts <= m_lastOutDts) out.dts = m_lastOutDts + 1;
        }
        const int64_t offset = pts - dts;
        out.pts = out.dts + (offset > 0 ? offset : 0);
        out.position = shifted;
        m_lastDts = shifted;
        m_lastOutDts = out.dts;
        m_lastDuration = duration;
        return out;
    }

private:
    int64_t step() const { return m_lastDuration > 0 ? m_lastDuration : 1; }

    int64_t m_none;
    bool m_started = false;
    int64_t m_base = 0;
    int64_t m_shift = 0;
    int64_t m_lastDts = 0;
    int64_t m_lastOutDts = 0;
    int64_t m_lastDuration = 0;
};

}  // namespace pbase
