#include "auxiliary/ads/ADPicture.h"

#include "app/common/PictureGuard.h"
#include "services/stores/ADSDataMgr.h"

#include <QFile>
#include <QIODevice>
#include <QImageReader>
#include <QMetaObject>
#include <QSocketNotifier>
#include <QTimerEvent>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include <sys/eventfd.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// The picture's bytes as a device whose reads fail once stop is set: a frame being decoded when
// the picture goes is cut short (the decoders read as they decode) rather than finished.
class ADStoppableBuffer : public QIODevice {
public:
    ADStoppableBuffer(const QByteArray& bytes, const std::atomic<bool>& stop) : m_bytes(bytes), m_stop(stop) {}
    bool isSequential() const override { return false; }
    qint64 size() const override { return m_bytes.size(); }

protected:
    qint64 readData(char* data, qint64 maxSize) override {
        if (m_stop.load()) return -1;
        const qint64 count = qMin(maxSize, qint64(m_bytes.size()) - pos());
        if (count <= 0) return 0;
        std::memcpy(data, m_bytes.constData() + pos(), size_t(count));
        return count;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    const QByteArray m_bytes;
    const std::atomic<bool>& m_stop;
};

// Frames decoded and waiting to be shown, at most.
constexpr size_t kADFramesAhead = 1;
// The decoding thread's niceness.
constexpr int kADDecoderNice = 10;

}  // namespace

// The decoding thread of one picture. It decodes frame after frame, each once the one before it
// was taken, and loops an animation for as long as it lives.
class CADFrameDecoder {
public:
    // Where a picture is read from: its file or the bytes the advertisement carries, and the size
    // its header told when it was loaded.
    struct Source {
        QString path;
        QByteArray bytes;
        QSize size;
    };
    struct Frame {
        QImage image;
        int number = 0;
        int delayMs = 0;
        bool animated = false;
    };

    // Made on the GUI thread. sources: tried in turn until one gives a first frame. shownSize: the
    // size every frame is given. work: where its decodes and preparations are counted (outlives
    // it). notify: called on the decoding thread when a frame is ready or no source gave one.
    CADFrameDecoder(std::vector<Source> sources, const QSize& shownSize, CADPicture::WorkCounts& work,
                    std::function<void()> notify)
        : m_sources(std::move(sources)), m_size(shownSize), m_work(work), m_notify(std::move(notify)),
          m_thread(&CADFrameDecoder::Run, this) {}

    ~CADFrameDecoder() {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_stop = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }

    // GUI thread. The next decoded frame, whose place the next decode takes; false when none is
    // ready yet.
    bool Take(Frame* frame) {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            if (m_ready.empty()) return false;
            *frame = std::move(m_ready.front());
            m_ready.pop_front();
        }
        m_wake.notify_all();
        return true;
    }

    // GUI thread. A frame no longer shown: its memory goes back on the decoding thread.
    void Release(QImage image) {
        if (image.isNull()) return;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_released.push_back(std::move(image));
        }
        m_wake.notify_all();
    }

    // No source gave a first frame.
    bool Failed() {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_failed;
    }

private:
    void Run() {
        // An advertisement's frames give way to everything else the machine does (the GUI thread
        // of this program first).
        ::setpriority(PRIO_PROCESS, id_t(::gettid()), kADDecoderNice);
        for (const Source& source : m_sources) {
            if (Play(source) || m_stop.load()) return;
        }
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_failed = true;
        }
        m_notify();
    }

    // Plays one source until told to stop; false when it gave no frame.
    bool Play(const Source& source) {
        QByteArray bytes = source.bytes;
        if (!source.path.isEmpty()) {
            QFile file(source.path);
            if (!file.open(QIODevice::ReadOnly)) return false;
            bytes = file.readAll();
        }
        ADStoppableBuffer device(bytes, m_stop);
        device.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
        std::vector<Frame> kept;  // the whole animation, while it fits the bound
        qint64 keptBytes = 0;
        bool keeping = true;
        bool given = false;
        for (;;) {  // a pass through the frames
            QImageReader reader;
            QSize told;
            // checked again: the file may have changed since its header was read
            if (!device.seek(0) || OpenPictureReader(&reader, &device, &told) != PictureCheck::Ok || told != source.size)
                return given;
            const bool animated = reader.imageCount() > 1;
            int number = 0;
            for (;; ++number) {
                if (!WaitForRoom()) return true;
                QImage image = reader.read();
                Count(m_work.decodedOnGuiThread, m_work.decodedElsewhere);
                if (image.isNull()) break;
                Frame frame{Prepared(std::move(image)), number, reader.nextImageDelay(), animated};
                if (keeping && animated) {
                    keptBytes += frame.image.sizeInBytes();
                    keeping = keptBytes <= kMaxPictureDecodedBytes;
                    if (keeping)
                        kept.push_back(frame);
                    else
                        kept.clear();
                }
                Push(std::move(frame));
                given = true;
                if (!animated) return true;
            }
            if (number == 0) return given;  // a pass without a frame: nothing more to show
            if (keeping) break;
        }
        for (size_t i = 0;; i = (i + 1) % kept.size()) {
            if (!WaitForRoom()) return true;
            Push(kept[i]);
        }
    }

    // At the size shown, in the form painting copies or blends without converting: opaque
    // frames as RGB32, the others premultiplied.
    QImage Prepared(QImage image) const {
        Count(m_work.preparedOnGuiThread, m_work.preparedElsewhere);
        if (image.size() != m_size) image = image.scaled(m_size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        image.convertTo(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
        return image;
    }

    // Gives back released frames and waits until another frame may be decoded; false when told
    // to stop.
    bool WaitForRoom() {
        std::unique_lock<std::mutex> lock(m_lock);
        for (;;) {
            if (!m_released.empty()) {
                std::vector<QImage> gone;
                gone.swap(m_released);
                lock.unlock();
                gone.clear();
                lock.lock();
                continue;
            }
            if (m_stop.load()) return false;
            if (m_ready.size() < kADFramesAhead) return true;
            m_wake.wait(lock);
        }
    }

    // Counts one piece of work as done on the GUI thread or on another.
    void Count(std::atomic<int>& onGuiThread, std::atomic<int>& elsewhere) const {
        ++(std::this_thread::get_id() == m_guiThread ? onGuiThread : elsewhere);
    }

    void Push(Frame frame) {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_ready.push_back(std::move(frame));
        }
        m_notify();
    }

    const std::vector<Source> m_sources;
    const QSize m_size;
    CADPicture::WorkCounts& m_work;
    const std::thread::id m_guiThread = std::this_thread::get_id();
    const std::function<void()> m_notify;
    std::atomic<bool> m_stop{false};
    std::mutex m_lock;
    std::condition_variable m_wake;
    std::deque<Frame> m_ready;
    std::vector<QImage> m_released;
    bool m_failed = false;
    std::thread m_thread;  // last: it starts once the rest is there
};

CADPicture::CADPicture(int position, QObject* parent) : QObject(parent), m_position(position) {
    m_nWakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (m_nWakeFd < 0) return;  // then the thread posts its news to this object's event queue
    m_pWake = new QSocketNotifier(m_nWakeFd, QSocketNotifier::Read, this);
    connect(m_pWake, &QSocketNotifier::activated, this, [this] {
        uint64_t count = 0;
        const ssize_t got = ::read(m_nWakeFd, &count, sizeof count);  // resets the counter
        (void)got;
        OnDecoded();
    });
}

CADPicture::~CADPicture() {
    Clear();
    delete m_pWake;
    if (m_nWakeFd >= 0) ::close(m_nWakeFd);
}

void CADPicture::Clear() {
    if (m_nFrameTimer) killTimer(m_nFrameTimer);
    m_nFrameTimer = 0;
    m_pDecoder.reset();  // stops and joins its thread
    m_current = QImage();
    m_nFrame = -1;
    m_bAnimated = false;
    m_bFrameDue = false;
    m_size = QSize(0, 0);
}

bool CADPicture::Fail() {
    Clear();
    CADSShowMgr::GetInstance()->RemoveAd(m_position);
    CADSDataMgr::GetInstance()->RemoveAd(m_position);
    return false;
}

bool CADPicture::Load() {
    Clear();
    STRU_ADS_SHOW_INFO ad;
    if (!CADSShowMgr::GetInstance()->GetAd(m_position, &ad)) return Fail();
    m_strLink = ad.adsUrl;
    if (m_strLink.isEmpty()) return Fail();
    m_loadedAd = ad;
    // Only the headers are read here: a picture whose header tells a size within the limits goes
    // to the decoding thread, which reads (and checks) it again.
    std::vector<CADFrameDecoder::Source> sources;
    QSize told;
    if (!ad.localImagePath.isEmpty() && CheckPictureFile(ad.localImagePath, &told) == PictureCheck::Ok)
        sources.push_back({ad.localImagePath, QByteArray(), told});
    if (!ad.imageBytes.isNull() && CheckPicture(ad.imageBytes, &told) == PictureCheck::Ok)
        sources.push_back({QString(), ad.imageBytes, told});
    if (sources.empty()) return Fail();
    m_size = sources.front().size;
    m_pDecoder = std::make_unique<CADFrameDecoder>(std::move(sources), m_size, m_work, [this, wake = m_nWakeFd] {
        if (wake < 0) {
            QMetaObject::invokeMethod(this, [this] { OnDecoded(); }, Qt::QueuedConnection);
            return;
        }
        const uint64_t one = 1;
        const ssize_t written = ::write(wake, &one, sizeof one);
        (void)written;
    });
    return true;
}

void CADPicture::OnDecoded() {
    if (!m_pDecoder) return;
    if (m_pDecoder->Failed()) {
        // dropped from the stores only while they still hold the advertisement loaded (a newer
        // one of the position has its own picture)
        STRU_ADS_SHOW_INFO now;
        if (CADSShowMgr::GetInstance()->GetAd(m_position, &now) && now == m_loadedAd)
            Fail();
        else
            Clear();
        emit signal_frameChanged();
        return;
    }
    if (m_nFrame < 0 || m_bFrameDue) ShowNextFrame();
}

void CADPicture::ShowNextFrame() {
    CADFrameDecoder::Frame frame;
    if (!m_pDecoder->Take(&frame)) {
        m_bFrameDue = true;  // shown as soon as it is decoded
        return;
    }
    m_bFrameDue = false;
    m_pDecoder->Release(std::move(m_current));
    m_current = std::move(frame.image);
    m_nFrame = frame.number;
    m_bAnimated = frame.animated;
    if (m_bAnimated) m_nFrameTimer = startTimer(qMax(kMinFrameDelayMs, frame.delayMs));
    emit signal_frameChanged();
}

CADPicture::FrameWork CADPicture::Work() const {
    FrameWork work;
    work.decodedOnGuiThread = m_work.decodedOnGuiThread.load();
    work.decodedElsewhere = m_work.decodedElsewhere.load();
    work.preparedOnGuiThread = m_work.preparedOnGuiThread.load();
    work.preparedElsewhere = m_work.preparedElsewhere.load();
    return work;
}

void CADPicture::timerEvent(QTimerEvent* event) {
    if (event->timerId() != m_nFrameTimer) return;
    killTimer(m_nFrameTimer);
    m_nFrameTimer = 0;
    if (m_pDecoder) ShowNextFrame();
}
