/*
 * Copies an RgbImage into an anonymous memory file, maps it into this process and hands it to the
 * compositor as one XRGB8888 wl_buffer. The mapping and the buffer are released together by the
 * destructor.
 */
#include "platform/linux/desktops/layershell/ShmBuffer.h"

#include <wayland-client.h>

#include <cstring>
#include <sys/mman.h>
#include <unistd.h>

namespace zarvo {

std::unique_ptr<ShmBuffer> ShmBuffer::Make(wl_shm* shm, const RgbImage& picture) {
    if (picture.width <= 0 || picture.height <= 0) {
        return nullptr;
    }
    // Four bytes per pixel with no row padding: a picture 1920 wide has a stride of 7680, and 1080
    // rows make 8294400 bytes.
    const std::size_t stride = static_cast<std::size_t>(picture.width) * 4;
    const std::size_t size = stride * static_cast<std::size_t>(picture.height);
    const int fd = ::memfd_create("zarvo-background", MFD_CLOEXEC);
    if (fd < 0) {
        return nullptr;
    }
    if (::ftruncate(fd, static_cast<off_t>(size)) != 0) {
        ::close(fd);
        return nullptr;
    }
    void* memory = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (memory == MAP_FAILED) {
        ::close(fd);
        return nullptr;
    }
    // A pixel 0x00RRGGBB in a host-order word is what XRGB8888 means.
    std::memcpy(memory, picture.pixels.data(), size);
    wl_shm_pool* pool = wl_shm_create_pool(shm, fd, static_cast<std::int32_t>(size));
    wl_buffer* buffer = wl_shm_pool_create_buffer(pool, 0, picture.width, picture.height,
                                                  static_cast<std::int32_t>(stride), WL_SHM_FORMAT_XRGB8888);
    // The buffer keeps the memory; the connection has its own copy of the descriptor.
    wl_shm_pool_destroy(pool);
    ::close(fd);
    return std::unique_ptr<ShmBuffer>(new ShmBuffer(buffer, memory, size));
}

// The descriptor was already closed in Make, so the buffer and the mapping are all that is left to
// release.
ShmBuffer::~ShmBuffer() {
    wl_buffer_destroy(buffer_);
    ::munmap(memory_, size_);
}

} // namespace zarvo
