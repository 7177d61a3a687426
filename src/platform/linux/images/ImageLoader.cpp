#include "platform/linux/images/ImageLoader.h"

#include "platform/linux/files/RegularFile.h"
#include "platform/linux/images/BmpDecoder.h"
#include "platform/linux/images/JpegDecoder.h"
#include "platform/linux/images/PngDecoder.h"
#include "platform/linux/images/WebpDecoder.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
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
    // Enough to tell every format apart: a WebP file's "WEBP" ends at 12.
    std::uint8_t magic[12] = {};
    if (size < 2 || !in.Read(0, std::span(magic, static_cast<std::size_t>(std::min<std::uint64_t>(size, 12))))) {
        return std::nullopt;
    }
    if (magic[0] == 'B' && magic[1] == 'M') {
        return BmpDecoder::Decode(
            [&in](std::uint64_t offset, std::span<std::uint8_t> into) { return in.Read(offset, into); }, size, plan);
    }
    using Decoder = std::optional<RgbImage> (*)(std::span<const std::uint8_t>, const DecodePlan&);
    Decoder decode = nullptr;
    if (magic[0] == 0xFF && magic[1] == 0xD8) {
        decode = JpegDecoder::Decode;
    } else if (std::memcmp(magic, "\x89PNG\r\n\x1A\n", 8) == 0) {
        decode = PngDecoder::Decode;
    } else if (std::memcmp(magic, "RIFF", 4) == 0 && std::memcmp(magic + 8, "WEBP", 4) == 0) {
        decode = WebpDecoder::Decode;
    } else {
        return std::nullopt;
    }
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    if (!in.Read(0, bytes)) {
        return std::nullopt;
    }
    return decode(bytes, plan);
}

} // namespace zarvo
