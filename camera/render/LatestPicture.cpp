#include "camera/render/LatestPicture.h"

#include <climits>
#include <cstring>

#include "camera/render/YuvToRgb.h"

int64_t LatestPictureSlot::PlaneBytes(int width, int height) {
    if (width <= 0 || height <= 0 || width > 0xffff || height > 0xffff) return 0;
    const int64_t wh = static_cast<int64_t>(width) * height;
    if (wh * 3 / 2 > INT_MAX) return 0;
    return wh * 5 / 4 + static_cast<int64_t>(width / 2) * (height / 2);
}

bool LatestPictureSlot::Put(const uint8_t* data, int length, int width, int height,
                            std::shared_ptr<const void> keeper) {
    if (PlaneBytes(width, height) == 0) return false;
    return Put(data, length, width, height, I420Layout::Packed(width, height), std::move(keeper));
}

bool LatestPictureSlot::Put(const uint8_t* data, int length, int width, int height, const I420Layout& layout,
                            std::shared_ptr<const void> keeper) {
    const int64_t planes = PlaneBytes(width, height);
    const int64_t extent = layout.Extent(width, height);
    if (!data || planes == 0 || extent == 0 || length < extent) return false;
    const bool packed = layout.IsPacked(width, height);
    std::lock_guard<std::mutex> write(m_writeLock);
    I420Picture& p = *m_back;
    const size_t size = static_cast<size_t>(static_cast<int64_t>(width) * height * 3 / 2);
    if (keeper) {
        p.keeper = std::move(keeper);  // the picture this buffer held before goes back now
        p.shared = data;
        p.data.reset();  // no copy kept besides: the memory stays three pictures
        p.capacity = 0;
        p.layout = layout;
    } else {
        p.keeper.reset();
        p.shared = nullptr;
        if (p.capacity < size) {
            p.data.reset(new uint8_t[size]);  // every byte is written below or never read
            p.capacity = size;
        }
        if (packed)
            std::memcpy(p.data.get(), data, static_cast<size_t>(planes));
        else
            layout.CopyToPacked(data, width, height, p.data.get());
        p.layout = I420Layout::Packed(width, height);
    }
    p.width = width;
    p.height = height;
    p.size = static_cast<int>(size);
    p.serial = m_serial.load() + 1;
    // Scaled only while the view takes the pictures: one that has not taken the last picture (a
    // minimised window, a view that stopped drawing) would never show the scaled planes.
    bool taken = true;
    {
        std::lock_guard<std::mutex> swap(m_swapLock);
        taken = !m_fresh;
    }
    const uint32_t shown = taken ? m_shownSize.load() : 0;
    const int shownWidth = static_cast<int>(shown >> 16), shownHeight = static_cast<int>(shown & 0xffff);
    p.shownWidth = p.shownHeight = 0;
    if (!m_shownSize.load()) std::vector<uint8_t>().swap(p.shown);
    if (shown && (shownWidth != width || shownHeight != height)) {
        p.shown.resize(ScaledI420Bytes(shownWidth, shownHeight));
        if (ScaleI420(p.Y(), p.YStride(), p.U(), p.UStride(), p.V(), p.VStride(), width, height, p.shown.data(),
                      shownWidth, shownHeight)) {
            p.shownWidth = shownWidth;
            p.shownHeight = shownHeight;
        }
    }
    {
        std::lock_guard<std::mutex> swap(m_swapLock);
        m_back.swap(m_middle);
        m_fresh = true;
        m_latestWidth = width;
        m_latestHeight = height;
        m_serial = p.serial;
        m_has = true;
    }
    // The writer's buffer now holds a picture nobody will read (replaced untaken, or given back by
    // the reader): a shared one goes back to its maker now rather than at the next picture, so
    // that a decoder cycles through one picture buffer fewer.
    I420Picture& stale = *m_back;
    if (stale.keeper) {
        stale.keeper.reset();
        stale.shared = nullptr;
        stale.serial = 0;
    }
    return true;
}

void LatestPictureSlot::SetShownSize(int width, int height) {
    const bool valid = width >= 2 && height >= 2 && width <= 0xffff && height <= 0xffff && !((width | height) & 1);
    m_shownSize = valid ? static_cast<uint32_t>(width) << 16 | static_cast<uint32_t>(height) : 0;
}

const I420Picture* LatestPictureSlot::Take() {
    {
        std::lock_guard<std::mutex> swap(m_swapLock);
        if (m_fresh) {
            m_front.swap(m_middle);
            m_fresh = false;
        }
    }
    return m_front->serial ? m_front.get() : nullptr;
}

const I420Picture* LatestPictureSlot::Current() const { return m_front->serial ? m_front.get() : nullptr; }

void LatestPictureSlot::Clear() {
    std::lock_guard<std::mutex> write(m_writeLock);
    std::lock_guard<std::mutex> swap(m_swapLock);
    m_back.reset(new I420Picture);
    m_middle.reset(new I420Picture);
    m_front.reset(new I420Picture);
    m_fresh = false;
    m_has = false;
    m_latestWidth = 0;
    m_latestHeight = 0;
}
