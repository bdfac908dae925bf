/*
 * Keeps each poll's bytes with its end time. Add drops samples that ended kWindowMs or more ago,
 * except the newest, and moves m_fromMs to their end; BytesPerSecond divides the kept bytes by the
 * time since then.
 */
#include "cloud/logic/DownloadRateMeter.h"

#include <climits>

void CDownloadRateMeter::Add(qint64 nowMs, qint64 bytes) {
    m_samples.push_back({nowMs, bytes > 0 ? bytes : 0});
    // Samples that ended before the window only mark where the window's first sample begins.
    while (m_samples.size() > 1 && m_samples.front().endMs <= nowMs - kWindowMs) {
        m_fromMs = m_samples.front().endMs;
        m_samples.pop_front();
    }
}

int CDownloadRateMeter::BytesPerSecond(qint64 nowMs) const {
    qint64 from = m_fromMs;
    qint64 bytes = 0;
    for (const Sample& sample : m_samples) {
        if (sample.endMs <= nowMs - kWindowMs && &sample != &m_samples.back()) {
            from = sample.endMs;
            continue;
        }
        bytes += sample.bytes;
    }
    const qint64 span = nowMs - from;
    if (span <= 0) return 0;
    const qint64 rate = bytes * 1000 / span;
    return rate > INT_MAX ? INT_MAX : int(rate);
}
