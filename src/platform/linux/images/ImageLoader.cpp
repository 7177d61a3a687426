#include "platform/linux/images/ImageLoader.h"

#include "common/ExifOrientation.h"
#include "platform/linux/files/RegularFile.h"
#include "platform/linux/images/BmpDecoder.h"
#include "platform/linux/images/JpegDecoder.h"
#include "platform/linux/images/Orientation.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace zarvo {

namespace {

// Well beyond any real wallpaper; a larger file is not looked at.
constexpr std::uint64_t kMaxFileBytes = std::uint64_t{1} << 30;

class OpenFile {
public:
    explicit OpenFile(const std::filesystem::path& file) : file_(RegularFile::Open(file)), fd_(file_.fd()) {}

    // Zero unless a regular file of a size worth reading.
    std::uint64_t Size() const {
        struct stat info;
        if (fd_ < 0 || ::fstat(fd_, &info) != 0 || info.st_size <= 0 ||
            static_cast<std::uint64_t>(info.st_size) > kMaxFileBytes) {
            return 0;
        }
        return static_cast<std::uint64_t>(info.st_size);
    }

    // All of into from offset on; false when the file ends before.
    bool Read(std::uint64_t offset, std::span<std::uint8_t> into) const {
        std::size_t done = 0;
        while (done < into.size()) {
            const ssize_t got = ::pread(fd_, into.data() + done, into.size() - done, static_cast<off_t>(offset + done));
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got <= 0) {
                return false;
            }
            done += static_cast<std::size_t>(got);
        }
        return true;
    }

private:
    RegularFile file_;
    int fd_;
};

} // namespace

std::optional<RgbImage> ImageLoader::Load(const std::filesystem::path& file, const DecodePlan& plan) {
    const OpenFile in(file);
    const std::uint64_t size = in.Size();
    std::uint8_t magic[2];
    if (size < sizeof magic || !in.Read(0, magic)) {
        return std::nullopt;
    }
    if (magic[0] == 'B' && magic[1] == 'M') {
        return BmpDecoder::Decode(
            [&in](std::uint64_t offset, std::span<std::uint8_t> into) { return in.Read(offset, into); }, size, plan);
    }
    if (magic[0] == 0xFF && magic[1] == 0xD8) {
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
        if (!in.Read(0, bytes)) {
            return std::nullopt;
        }
        return Orientation::LoadOriented(ExifOrientation::FromJpeg(bytes), plan, [&bytes](const DecodePlan& stored) {
            return JpegDecoder::Decode(bytes, stored);
        });
    }
    return std::nullopt;
}

} // namespace zarvo
