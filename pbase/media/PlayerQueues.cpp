// Packet queues, frame rings and clocks of the media player.
#include "pbase/media/PlayerDiagnostics.h"
#include "pbase/media/PlayerState.h"

extern "C" {
#include <libavutil/time.h>
}

#include <algorithm>
#include <cmath>

namespace pbase {
namespace player {

namespace {

// av_gettime_relative reports microseconds from a monotonic source; dividing by 1e6 gives seconds,
// the unit every clock below works in.
double realSeconds() { return av_gettime_relative() / 1000000.0; }

// Stored atomically so that a clock function installed by one thread is seen by readers on other
// threads; it starts on the real time source.
std::atomic<PlayerClock> g_playerClock{realSeconds};

}  // namespace

// A null clock puts the real time source back, so nowSeconds always has a function to call.
void setPlayerClock(PlayerClock clock) { g_playerClock = clock ? clock : realSeconds; }

double nowSeconds() { return g_playerClock.load()(); }

// ---- DecodePace ----

void DecodePace::start(double rate, double frameDuration) {
    *this = DecodePace();
    m_rate = rate > 0 ? rate : 1.0;
    // A positive declared duration is kept fixed; otherwise onPicture learns m_frameDuration from
    // the gaps between pictures.
    m_declared = frameDuration > 0;
    if (m_declared) m_frameDuration = frameDuration;
}

// Clears only the state tied to the previous picture; the sample window, the mode, m_ruledOut and
// the learned frame duration are kept.
void DecodePace::restart() {
    m_measureNext = false;
    m_laterRun = 0;
    m_lastLateness = NAN;
    m_lastPts = NAN;
    m_lastKeyPts = NAN;
    m_pendingWork = 0;
}

// Changing mode empties the sample window, so a new median is taken only after kWindow more
// pictures.
void DecodePace::enter(bool keyOnly) {
    m_keyOnly = keyOnly;
    m_samples = 0;
    m_laterRun = 0;
    m_lastLateness = NAN;
    m_keyGap = 0;
    m_lastKeyPts = NAN;
    m_pendingWork = 0;
}

// Once ruled out, onPicture no longer tracks lateness or enters key-only from the median, and any
// key-only mode in force ends at once.
void DecodePace::ruleOutKeyOnly() {
    m_ruledOut = true;
    if (m_keyOnly) enter(false);
}

void DecodePace::onPicture(double pts, double work, bool key, double lateness) {
    if (!m_keyOnly && !m_ruledOut) {
        // Late and ever later: the decoder falls behind whatever its work measured so far says.
        m_laterRun = lateness > kPaceLate && lateness > m_lastLateness ? m_laterRun + 1 : 0;
        m_lastLateness = lateness;
        // The first late picture compares against a NaN or smaller lateness and leaves the run at
        // 0, so kPaceLaterRun pictures in a row, each later than the one before, trigger key-only.
        if (m_laterRun + 1 >= kPaceLaterRun) {
            enter(true);
            // The triggering picture is not measured, but its pts becomes the reference so the
            // next picture is measured.
            m_measureNext = true;
            m_lastPts = pts;
            return;
        }
    }
    const bool measured = m_measureNext;
    m_measureNext = true;
    const double gap = pts - m_lastPts;  // NaN when either time is unknown
    m_lastPts = pts;
    // After restart the first picture only sets the reference, and any work gathered so far is
    // dropped.
    if (!measured) {
        m_pendingWork = 0;
        return;
    }
    m_pendingWork += work;
    if (m_keyOnly) {
        // Pictures the decoder held when key-only began are not what a key picture costs: their
        // work goes to the next key picture.
        if (!key) return;
        // Right after enter, m_lastKeyPts is NaN, so the gap test fails and m_keyGap stays 0 until
        // a second key picture arrives.
        const double keyGap = pts - m_lastKeyPts;
        if (keyGap > 0) m_keyGap = keyGap;
        m_lastKeyPts = pts;
    } else if (!m_declared && gap > 0 && gap < 1.0) {
        // This is a moving average with weight 1/8: for example 0.040 with a gap of 0.048 becomes
        // 0.041. Gaps that are NaN, non-positive or 1 s and longer are ignored.
        m_frameDuration = m_frameDuration > 0 ? m_frameDuration + (gap - m_frameDuration) / 8 : gap;
    }
    // m_work is a ring of kWindow entries indexed by the sample count modulo kWindow.
    m_work[m_samples % kWindow] = m_pendingWork;
    m_pendingWork = 0;
    ++m_samples;
    const double b = budget();
    if (m_samples < kWindow || b <= 0) return;
    double sorted[kWindow];
    std::copy(m_work, m_work + kWindow, sorted);
    // Sorting a copy keeps the ring order intact; the element at kWindow/2 is the median, the
    // upper one for an even window.
    std::nth_element(sorted, sorted + kWindow / 2, sorted + kWindow);
    const double median = sorted[kWindow / 2];
    // The two thresholds give hysteresis: above budget*kPaceBehind key-only starts, below
    // budget*kPaceWithin it ends, and in between the mode stays.
    if (!m_keyOnly && !m_ruledOut && median > b * kPaceBehind)
        enter(true);
    else if (m_keyOnly && median < b * kPaceWithin)
        enter(false);
}

// ---- PacketQueue ----

PacketQueue::~PacketQueue() { flush(); }

// Clears the abort flag and queues a flush mark, so the packets that follow carry a fresh serial.
void PacketQueue::start() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_aborted = false;
    putLocked(nullptr);
}

bool PacketQueue::putLocked(AVPacket* packet) {
    if (m_aborted) return false;
    if (!packet) ++m_serial;  // the flush mark starts a new serial
    m_nodes.push_back(Node{packet, m_serial.load()});
    if (packet) {
        // Each packet is charged its payload, the node size and 64 bytes; get subtracts the same
        // amount, so an emptied queue returns to zero.
        m_bytes += packet->size + int(sizeof(Node)) + 64;
        ++m_count;
    }
    m_cond.notify_one();
    return true;
}

bool PacketQueue::put(AVPacket* packet) {
    // The caller's packet references are moved into a new heap packet; on success the caller is
    // left with a blank packet.
    AVPacket* copy = av_packet_alloc();
    if (!copy) return false;
    av_packet_move_ref(copy, packet);
    bool ok;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ok = putLocked(copy);
    }
    if (!ok) {
        av_packet_move_ref(packet, copy);  // back to the caller, who releases it
        av_packet_free(&copy);
    }
    return ok;
}

bool PacketQueue::putFlush() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return putLocked(nullptr);
}

// The packet carries only a stream index; put moves its empty data, and the local shell is freed
// whether or not it was queued.
bool PacketQueue::putEmpty(int streamIndex) {
    AVPacket* packet = av_packet_alloc();
    if (!packet) return false;
    packet->stream_index = streamIndex;
    bool ok = put(packet);
    av_packet_free(&packet);
    return ok;
}

// Blocks until a node is queued or the queue is aborted; an abort returns -1 even if nodes remain.
// A flush mark sets *isFlush and leaves packet untouched.
int PacketQueue::get(AVPacket* packet, bool* isFlush, int* serial) {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_cond.wait(lock, [this] { return m_aborted || !m_nodes.empty(); });
    if (m_aborted) return -1;
    Node node = m_nodes.front();
    m_nodes.pop_front();
    *serial = node.serial;
    *isFlush = node.packet == nullptr;
    if (node.packet) {
        m_bytes -= node.packet->size + int(sizeof(Node)) + 64;
        --m_count;
        av_packet_move_ref(packet, node.packet);
        av_packet_free(&node.packet);
    }
    return 1;
}

void PacketQueue::flush() {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Flush marks hold null, and av_packet_free does nothing for them.
    for (Node& node : m_nodes) av_packet_free(&node.packet);
    m_nodes.clear();
    m_bytes = 0;
    m_count = 0;
}

// This wakes only the waiters in get; FrameRing waiters check aborted() only when their own
// condition is notified, which FrameRing::signal does.
void PacketQueue::abort() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_aborted = true;
    m_cond.notify_all();
}

int PacketQueue::count() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_count;
}

int PacketQueue::bytes() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_bytes;
}

bool PacketQueue::aborted() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_aborted;
}

// ---- FrameRing ----

bool FrameRing::init(PacketQueue* queue, int maxSize, bool keepLast, int writerBatch) {
    m_queue = queue;
    // The cap keeps every slot index below kFrameRingMax.
    m_maxSize = maxSize < kFrameRingMax ? maxSize : kFrameRingMax;
    m_keepLast = keepLast;
    // For example, maxSize 16 and writerBatch 4 give 12, so next wakes the writer once the size
    // falls to 12. The batch is clamped to the range 1 to maxSize.
    m_wakeWriterSize = m_maxSize - (writerBatch < 1 ? 1 : (writerBatch > m_maxSize ? m_maxSize : writerBatch));
    for (int i = 0; i < m_maxSize; ++i)
        if (!(m_frames[i].frame = av_frame_alloc())) return false;
    return true;
}

static void unrefFrame(Frame* f) {
    if (f->frame) av_frame_unref(f->frame);
    if (f->hasSub) avsubtitle_free(&f->sub);
    f->hasSub = false;
}

void FrameRing::destroy() {
    for (int i = 0; i < m_maxSize; ++i) {
        Frame* f = &m_frames[i];
        unrefFrame(f);
        av_frame_free(&f->frame);
        av_freep(&f->buffer);
    }
}

void FrameRing::signal() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_cond.notify_all();
}

Frame* FrameRing::peek() {
    std::lock_guard<std::mutex> lock(m_mutex);
    // m_shown is 0 or 1. With a kept frame, the slot at m_read is the frame already shown, and
    // peek returns the one after it.
    return &m_frames[(m_read + m_shown) % m_maxSize];
}

Frame* FrameRing::peekNext() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return &m_frames[(m_read + m_shown + 1) % m_maxSize];
}

Frame* FrameRing::peekLast() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return &m_frames[m_read];
}

Frame* FrameRing::peekWritable() {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_cond.wait(lock, [this] { return m_size < m_maxSize || m_queue->aborted(); });
    // An abort while waiting yields null, so the writer must stop instead of filling a slot.
    if (m_queue->aborted()) return nullptr;
    return &m_frames[m_write];
}

Frame* FrameRing::peekReadable() {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_cond.wait(lock, [this] { return m_size - m_shown > 0 || m_queue->aborted(); });
    if (m_queue->aborted()) return nullptr;
    return &m_frames[(m_read + m_shown) % m_maxSize];
}

// Publishes the slot the caller filled after peekWritable; the slot must be filled before this
// call.
void FrameRing::push() {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (++m_write == m_maxSize) m_write = 0;
    ++m_size;
    m_cond.notify_all();
}

void FrameRing::next() {
    std::lock_guard<std::mutex> lock(m_mutex);
    // With keepLast, the first next only marks the frame as shown and leaves it at m_read, where
    // peekLast still finds it.
    if (m_keepLast && !m_shown) {
        m_shown = 1;
        return;
    }
    unrefFrame(&m_frames[m_read]);
    if (++m_read == m_maxSize) m_read = 0;
    --m_size;
    // Readers wait for pushes, not for this; a writer waits for room and gets it in batches.
    if (m_size <= m_wakeWriterSize) m_cond.notify_all();
}

int FrameRing::remaining() {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Counts frames not yet shown, leaving out the kept one.
    return m_size - m_shown;
}

bool FrameRing::shown() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_shown != 0;
}

void FrameRing::setShown(bool shown) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_shown = shown ? 1 : 0;
}

// ---- Clock ----

void Clock::init(const std::atomic<int>* queueSerial, double speed) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_speed = speed;
    m_paused = false;
    m_queueSerial = queueSerial;
    const double t = nowSeconds();
    // With a NaN pts, get yields NaN until set is called.
    m_pts = NAN;
    m_lastUpdated = t;
    m_ptsDrift = m_pts - t;
    m_serial = -1;
}

double Clock::getLocked(double now) const {
    // A clock bound to a queue is valid only while its serial equals the queue's, so after a flush
    // mark bumps the queue serial get returns NaN until set is called with the new serial.
    const int wanted = m_queueSerial ? m_queueSerial->load() : m_serial;
    if (wanted != m_serial) return NAN;
    if (m_paused) return m_pts;
    // Example: set to pts 10 at time 100 with speed 2; at time 103 this gives -90 + 103 - 3*(1-2)
    // = 16, that is 10 + 3*2.
    return m_ptsDrift + now - (now - m_lastUpdated) * (1.0 - m_speed);
}

double Clock::get() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return getLocked(nowSeconds());
}

// Taking an explicit time lets the caller anchor pts to the moment it was measured rather than to
// now.
void Clock::setAt(double pts, int serial, double time) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_pts = pts;
    m_lastUpdated = time;
    m_ptsDrift = pts - time;
    m_serial = serial;
}

void Clock::set(double pts, int serial) { setAt(pts, serial, nowSeconds()); }

// Re-anchoring at the current value first means the time elapsed so far is scaled only by the old
// speed.
void Clock::setSpeed(double speed) {
    std::lock_guard<std::mutex> lock(m_mutex);
    const double t = nowSeconds();
    const double value = getLocked(t);
    m_pts = value;
    m_lastUpdated = t;
    m_ptsDrift = value - t;
    m_speed = speed;
}

double Clock::speed() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_speed;
}

int Clock::serial() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_serial;
}

double Clock::lastUpdated() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_lastUpdated;
}

// No re-anchoring happens here. While paused, get returns m_pts; after unpausing, get again
// measures from m_lastUpdated.
void Clock::setPaused(bool paused) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_paused = paused;
}

void Clock::follow(Clock& other) {
    const double mine = get();
    const double theirs = other.get();
    const int theirSerial = other.serial();
    // Adopts the other clock only when it is valid and this one is NaN or differs by more than
    // kNoSyncThreshold; the three reads take separate locks.
    if (!std::isnan(theirs) && (std::isnan(mine) || std::fabs(mine - theirs) > kNoSyncThreshold))
        set(theirs, theirSerial);
}

}  // namespace player
}  // namespace pbase
