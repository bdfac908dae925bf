#pragma once
// The hand-off of decoded pictures from a decoder thread to one view. The writer stores the
// newest picture and never waits for the view; the view takes the newest picture when it draws.
//
// Three buffers: the writer fills its own and then swaps it with the one in the middle; a reader
// swaps the middle one with its own when a newer picture is there. A picture the view has not
// taken is replaced by the next one, so a view that stops taking pictures only loses its own, and
// the memory stays three pictures whatever happens. A picture shared with its maker goes back to
// it as soon as the writer's swap leaves it in the writer's buffer (nobody reads it any more).
//
// A view that draws the pictures smaller than they are may ask for them at the size it draws
// (SetShownSize): the writer then also scales each picture to that size as it puts it, so that
// the scaling runs on each camera's decoder thread rather than on the one thread that paints
// every view, which converts only what it shows. Memory stays three pictures and their scaled
// planes.
//
// Threads: Put on the decoder thread (one writer at a time); Take, Current and Clear on the
// view's readers, which serialise among themselves with a lock of the view's own (the writer
// never takes it). Clear waits for a Put in progress (one copy and one scaling at most). A
// picture shared with its maker is let go on the thread that replaces or clears it.
// SetShownSize on any thread.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "shell/interface/I420Layout.h"

// One I420 picture, chroma planes of (width/2) x (height/2). Either a packed copy in `data` (Y, U
// at width*height, V at width*height*5/4), or bytes shared with the picture's maker (a decoder's
// picture buffer), which `keeper` keeps alive and unchanged, laid out as `layout` says. Readers
// take the planes and their strides from Y(), U(), V() and the strides.
struct I420Picture {
    std::unique_ptr<uint8_t[]> data;
    size_t capacity = 0;
    std::shared_ptr<const void> keeper;
    const uint8_t* shared = nullptr;
    int width = 0;
    int height = 0;
    int size = 0;         // bytes of the packed picture: width*height*3/2
    uint64_t serial = 0;  // 0: no picture; then counting up from 1, never repeated by one slot
    I420Layout layout;
    // The same picture scaled to the slot's shown size when it had one (LatestPictureSlot::
    // SetShownSize): packed planes of shownWidth x shownHeight (ScaleI420); 0 x 0 without.
    std::vector<uint8_t> shown;
    int shownWidth = 0;
    int shownHeight = 0;

    const uint8_t* Bytes() const { return shared ? shared : data.get(); }
    const uint8_t* Y() const { return Bytes() + layout.offset[0]; }
    const uint8_t* U() const { return Bytes() + layout.offset[1]; }
    const uint8_t* V() const { return Bytes() + layout.offset[2]; }
    int YStride() const { return layout.stride[0]; }
    int UStride() const { return layout.stride[1]; }
    int VStride() const { return layout.stride[2]; }
    bool IsPacked() const { return layout.IsPacked(width, height); }
};

class LatestPictureSlot {
public:
    // The bytes the planes of a width x height picture take (what a frame must hold at least);
    // 0 for sizes that cannot be held (not positive, above 65535, or beyond an int).
    static int64_t PlaneBytes(int width, int height);

    // Writer: copies the planes of an I420 picture of `length` bytes, laid out as `layout` says
    // (packed without one); with a keeper, which keeps the bytes alive and unchanged, the slot
    // keeps the keeper instead of a copy (the bytes go back to their maker when the slot lets go).
    // Copies are packed. False, and nothing changes, when the sizes cannot be held or the data is
    // shorter than the planes.
    bool Put(const uint8_t* data, int length, int width, int height, std::shared_ptr<const void> keeper = nullptr);
    bool Put(const uint8_t* data, int length, int width, int height, const I420Layout& layout,
             std::shared_ptr<const void> keeper = nullptr);
    // The size later pictures are also scaled to as they are put (I420Picture::shown): even
    // sizes of at least 2 x 2 that differ from the picture's own; anything else (0 x 0) asks for
    // none. A picture put while the one before it has not been taken is not scaled (the view
    // is not drawing).
    void SetShownSize(int width, int height);

    // Reader: makes the newest picture the reader's and returns it; the older one when nothing
    // newer came; null before the first picture. Valid until the next Take or Clear.
    const I420Picture* Take();
    // Reader: the picture last taken (null when none).
    const I420Picture* Current() const;
    // Reader: forgets every picture and frees the buffers.
    void Clear();

    // Any thread.
    bool HasPicture() const { return m_has.load(); }
    // Pictures put since the slot was made (Clear does not count back).
    uint64_t PutCount() const { return m_serial.load(); }
    // Size of the newest picture put (0 x 0 before the first).
    int LatestWidth() const { return m_latestWidth.load(); }
    int LatestHeight() const { return m_latestHeight.load(); }

private:
    std::mutex m_writeLock;  // the writer's buffer; held by Put while it copies
    std::mutex m_swapLock;   // the middle buffer; held only while pointers change hands
    std::unique_ptr<I420Picture> m_back{new I420Picture};
    std::unique_ptr<I420Picture> m_middle{new I420Picture};
    std::unique_ptr<I420Picture> m_front{new I420Picture};
    bool m_fresh = false;  // the middle buffer holds a picture no reader took yet
    std::atomic<uint64_t> m_serial{0};
    std::atomic<bool> m_has{false};
    std::atomic<int> m_latestWidth{0};
    std::atomic<int> m_latestHeight{0};
    std::atomic<uint32_t> m_shownSize{0};  // width << 16 | height
};
