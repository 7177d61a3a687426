#pragma once

#include "platform/linux/images/RgbImage.h"

#include <cstddef>
#include <memory>

struct wl_buffer;
struct wl_shm;

namespace zarvo {

// One picture in memory shared with the compositor, as a wl_buffer.
class ShmBuffer {
public:
    // Nothing when the memory cannot be had.
    static std::unique_ptr<ShmBuffer> Make(wl_shm* shm, const RgbImage& picture);
    ~ShmBuffer();
    ShmBuffer(const ShmBuffer&) = delete;
    ShmBuffer& operator=(const ShmBuffer&) = delete;

    wl_buffer* buffer() const { return buffer_; }

private:
    ShmBuffer(wl_buffer* buffer, void* memory, std::size_t size) : buffer_(buffer), memory_(memory), size_(size) {}

    wl_buffer* buffer_;
    void* memory_;
    std::size_t size_;
};

} // namespace zarvo
