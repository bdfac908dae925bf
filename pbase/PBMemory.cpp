/*
 * Owns page-mapped buffers, which are counted process-wide while mapped, and asks the malloc heap
 * to return its free pages.
 */
#include "pbase/PBMemory.h"

#include "pbase/PBLog.h"

#include <malloc.h>
#include <sys/mman.h>

#include <atomic>

namespace pbase {

namespace {
std::atomic<int> g_livePageBuffers{0};
}  // namespace

PageBuffer::PageBuffer(size_t size) : m_size(size) {
    if (size == 0) return;
    void* p = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) {
        PB_LOG(3, 1, "cannot map a buffer of %zu bytes", size);
        return;
    }
    m_data = static_cast<uint8_t*>(p);
    // The buffer is counted only after a successful mapping, so the destructor's early return on
    // null keeps the count balanced.
    ++g_livePageBuffers;
}

PageBuffer::~PageBuffer() {
    if (!m_data) return;
    ::munmap(m_data, m_size);
    --g_livePageBuffers;
}

int PageBuffer::liveCount() { return g_livePageBuffers.load(); }

void releaseFreeHeapPages() { malloc_trim(0); }

}  // namespace pbase
