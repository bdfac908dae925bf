#include "camera/render/RepaintPacer.h"

#include <QCoreApplication>
#include <QPointer>

#include <algorithm>

RepaintPacer* RepaintPacer::ForGuiThread() {
    static QPointer<RepaintPacer> pacer;
    if (!pacer) pacer = new RepaintPacer(QCoreApplication::instance());
    return pacer;
}

RepaintPacer::RepaintPacer(QObject* parent) : QObject(parent) {
    m_frameTimer.setSingleShot(true);
    m_frameTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_frameTimer, &QTimer::timeout, this, &RepaintPacer::OnFrameEnd);
    connect(this, &RepaintPacer::signal_Posted, this, &RepaintPacer::OnPosted, Qt::QueuedConnection);
}

void RepaintPacer::SetClockForTests(std::function<int64_t()> elapsedMs) { m_testClock = std::move(elapsedMs); }

bool RepaintPacer::EndFrameForTests() {
    if (!m_testFrameRunning) return false;
    m_testFrameRunning = false;
    OnFrameEnd();
    return true;
}

void RepaintPacer::StartFrame(int ms) {
    if (m_testClock) m_testFrameRunning = true;
    else m_frameTimer.start(ms);
}

int64_t RepaintPacer::SinceLastPaintMs() const {
    if (m_testClock) return m_testClock();
    return m_lastPaint.isValid() ? m_lastPaint.elapsed() : kFrameMs;
}

bool RepaintPacer::Pacing() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_pacing;
}

void RepaintPacer::Request(PacedView* view) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (std::find(m_waiting.begin(), m_waiting.end(), view) != m_waiting.end()) return;
        m_waiting.push_back(view);
        // While pacing, the frame's end paints it; a call on its way will see it.
        if (m_pacing || m_posted) return;
        m_posted = true;
    }
    emit signal_Posted();
}

void RepaintPacer::Forget(PacedView* view) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_waiting.erase(std::remove(m_waiting.begin(), m_waiting.end(), view), m_waiting.end());
    std::replace(m_painting.begin(), m_painting.end(), view, static_cast<PacedView*>(nullptr));
}

void RepaintPacer::OnPosted() {
    const int64_t since = SinceLastPaintMs();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_posted = false;
        if (since < kFrameMs) {
            // Painted a moment ago: what comes until the frame's end is painted with this.
            m_pacing = true;
            StartFrame(static_cast<int>(kFrameMs - since));
            return;
        }
    }
    PaintWaiting();
}

void RepaintPacer::OnFrameEnd() {
    // Pictures came during the frame: the next frame is paced as well; none came: the next
    // request is painted at once again.
    const bool painted = PaintWaiting();
    std::lock_guard<std::mutex> lock(m_mutex);
    if (painted || !m_waiting.empty()) {
        StartFrame(kFrameMs);
    } else {
        m_pacing = false;
    }
}

bool RepaintPacer::PaintWaiting() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_painting.swap(m_waiting);  // m_painting was empty
    }
    if (m_painting.empty()) return false;
    m_lastPaint.start();
    ++m_batches;
    // A view painted may make another one go (Forget then blanks it here).
    for (size_t i = 0; i < m_painting.size(); ++i) {
        PacedView* view = nullptr;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            view = m_painting[i];
        }
        if (view) view->PaintRequested();
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    m_painting.clear();
    return true;
}
