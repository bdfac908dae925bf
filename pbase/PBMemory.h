#pragma once
// Memory that follows a connection's life: its receive buffers, and what the heap holds free
// once a camera's session and decoding have ended.

#include <cstddef>
#include <cstdint>

namespace pbase {

// A buffer in pages of its own (an anonymous mapping), outside the malloc heap. For the large
// buffers a connection keeps while it lives (the receive threads'): a page costs memory only
// once written, and all of them go back to the system when the buffer ends, where heap blocks of
// this size would leave holes between what other threads keep. Contents start as zero bytes.
class PageBuffer {
public:
    explicit PageBuffer(size_t size);
    ~PageBuffer();
    PageBuffer(const PageBuffer&) = delete;
    PageBuffer& operator=(const PageBuffer&) = delete;

    // Null when the mapping failed (or size was 0).
    uint8_t* data() const { return m_data; }
    size_t size() const { return m_data ? m_size : 0; }

    // Buffers live now, over the process: for checks that every connection gave its buffers back.
    static int liveCount();

private:
    uint8_t* m_data = nullptr;
    size_t m_size = 0;
};

// Gives the free pages inside the malloc heap back to the system (malloc_trim). A camera's
// disconnect frees its decoder and its session's memory on several threads, in blocks that
// other threads' blocks surround, so the heap would keep those pages unless asked.
void releaseFreeHeapPages();

}  // namespace pbase
