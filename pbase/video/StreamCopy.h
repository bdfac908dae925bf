#ifndef PBASE_VIDEO_STREAMCOPY_H
#define PBASE_VIDEO_STREAMCOPY_H

// Copies of picture bytes that the copying thread does not read again: the stores bypass the
// caches where the processor has such stores, so the bytes neither fetch the destination's lines
// only to overwrite them nor push the rest out of the caches.

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace pbase {

// n bytes from src to dst: the whole 64-byte lines they cover with streaming stores, the bytes
// before and after them with plain ones. End a series of copies with StreamCopyDone() before the
// bytes are handed to another thread.
inline void StreamCopy(uint8_t* dst, const uint8_t* src, size_t n) {
#if defined(__SSE2__)
    size_t head = (64 - (reinterpret_cast<uintptr_t>(dst) & 63)) & 63;
    if (head > n) head = n;
    std::memcpy(dst, src, head);
    size_t i = head;
    for (; i + 64 <= n; i += 64) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i + 16));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i + 32));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i + 48));
        _mm_stream_si128(reinterpret_cast<__m128i*>(dst + i), a);
        _mm_stream_si128(reinterpret_cast<__m128i*>(dst + i + 16), b);
        _mm_stream_si128(reinterpret_cast<__m128i*>(dst + i + 32), c);
        _mm_stream_si128(reinterpret_cast<__m128i*>(dst + i + 48), d);
    }
    std::memcpy(dst + i, src + i, n - i);
#else
    std::memcpy(dst, src, n);
#endif
}

// Orders the streaming stores before what follows.
inline void StreamCopyDone() {
#if defined(__SSE2__)
    _mm_sfence();
#endif
}

}  // namespace pbase

#endif  // PBASE_VIDEO_STREAMCOPY_H
