#pragma once
// The picture of an advertising surface: the ready advertisement of one position, read from its
// image file or, failing that, from the bytes it carries, still or animated (a GIF plays at its
// own frame delays, none shorter than kMinFrameDelayMs, as browsers play them). A load that finds
// nothing to show drops the position's advertisement from both advertising stores.
//
// Load reads the picture's header only; the frames are decoded on a thread of this object's own
// (at a low priority, waking this thread through an eventfd), one ahead of the frame shown, at the
// picture's size and in the form painting takes, and the GUI thread only takes each one over when
// its time comes: however large the frames and however short their delays, a frame costs the GUI
// thread no more than that (Work() counts on which thread each frame was decoded and prepared).
// An animation whose frames together fit kMaxPictureDecodedBytes is decoded once and then played
// from memory. The first frame shows when it is decoded (signal_frameChanged); a picture whose
// first frame does not decode is dropped then, as a load that fails.
//
// GUI thread only (Work() from any thread). Clear and the destructor stop and join the decoding
// thread.
#include "services/stores/ADSDataMgr.h"

#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>

#include <atomic>
#include <memory>

class CADFrameDecoder;
class QSocketNotifier;

class CADPicture : public QObject {
    Q_OBJECT
public:
    // Frames meant to show for less (0 or 10 ms, common in GIFs) show this long.
    static constexpr int kMinFrameDelayMs = 20;

    explicit CADPicture(int position, QObject* parent = nullptr);
    ~CADPicture() override;

    // Loads the position's ready advertisement; true when a picture is ready to show (its size
    // known, its first frame on its way).
    bool Load();
    // Stops the animation and drops the picture (size 0 x 0).
    void Clear();

    int Position() const { return m_position; }
    QString Link() const { return m_strLink; }
    QSize Size() const { return m_size; }
    bool IsLoaded() const { return m_pDecoder != nullptr; }
    // Known with the first frame: the picture has more than one frame (a frame timer runs).
    bool IsAnimated() const { return m_bAnimated; }
    // The number of the frame shown, 0 the first; -1 while none is.
    int CurrentFrame() const { return m_nFrame; }
    // The frame shown (RGB32, or premultiplied ARGB where it has transparency; the picture's
    // size); null while none is.
    QImage CurrentImage() const { return m_current; }

    // Where the frames' work ran, since this picture was made (over all its loads): frames decoded
    // from the picture's bytes and frames prepared (scaled to the picture's size, converted to
    // the form painting takes), each counted by the thread that did it, this object's (the GUI
    // thread) or another (the decoding thread), as it does it; any thread reads. (Each frame the
    // GUI thread takes over is a signal_frameChanged.)
    struct FrameWork {
        int decodedOnGuiThread = 0;
        int decodedElsewhere = 0;
        int preparedOnGuiThread = 0;
        int preparedElsewhere = 0;
    };
    FrameWork Work() const;

signals:
    // Another frame is current, or the picture was dropped: the owner repaints.
    void signal_frameChanged();

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    friend class CADFrameDecoder;  // counts its work in m_work

    bool Fail();
    // The decoding thread has a frame ready, or has failed.
    void OnDecoded();
    // Shows the next decoded frame, or marks it due when none is decoded yet.
    void ShowNextFrame();

    const int m_position;
    STRU_ADS_INFO m_loadedAd;
    QString m_strLink;
    QSize m_size;
    // The decoding thread wakes this one through a counter of the kernel's (an eventfd), read
    // here when it is set.
    int m_nWakeFd = -1;
    QSocketNotifier* m_pWake = nullptr;
    std::unique_ptr<CADFrameDecoder> m_pDecoder;
    QImage m_current;
    int m_nFrame = -1;
    bool m_bAnimated = false;
    bool m_bFrameDue = false;  // the frame timer ran out before the next frame was decoded
    int m_nFrameTimer = 0;
    // Work()'s counts, written by the thread that did the work.
    struct WorkCounts {
        std::atomic<int> decodedOnGuiThread{0};
        std::atomic<int> decodedElsewhere{0};
        std::atomic<int> preparedOnGuiThread{0};
        std::atomic<int> preparedElsewhere{0};
    };
    WorkCounts m_work;
};
