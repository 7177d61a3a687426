#include "platform/linux/images/ImageLoader.h"

#include "common/ExifOrientation.h"
#include "platform/linux/files/RegularFile.h"
#ifdef ZARVO_HAVE_AVIF
#include "platform/linux/images/AvifDecoder.h"
#endif
#include "platform/linux/images/BmpDecoder.h"
#include "platform/linux/images/JpegDecoder.h"
#include "platform/linux/images/Orientation.h"
#include "platform/linux/images/PngDecoder.h"
#include "platform/linux/images/WebpDecoder.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <string_view>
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

    // What tells this version of the file from any other: a file written
    // again gets a new change time, one replaced gets a new inode.
    struct Identity {
        dev_t device;
        ino_t inode;
        off_t size;
        std::int64_t changed;
        bool operator==(const Identity&) const = default;
    };
    std::optional<Identity> Version() const {
        struct stat info;
        if (fd_ < 0 || ::fstat(fd_, &info) != 0) {
            return std::nullopt;
        }
        return Identity{info.st_dev, info.st_ino, info.st_size,
                        std::int64_t{info.st_ctim.tv_sec} * 1'000'000'000 + info.st_ctim.tv_nsec};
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

// The versions of files that did not decode under a plan's bounds: such a
// picture comes round again at every turn of the order, and is not decoded
// again (a broken WebP can cost as much as a good one) until it changes.
class FailedPictures {
public:
    struct Failure {
        OpenFile::Identity version;
        std::size_t workingBytes;
        std::int64_t maxPixels;
        bool operator==(const Failure&) const = default;
    };

    bool Holds(const Failure& failure) {
        std::lock_guard lock(mutex_);
        return std::find(failures_.begin(), failures_.end(), failure) != failures_.end();
    }
    void Add(const Failure& failure) {
        std::lock_guard lock(mutex_);
        // A folder of broken files costs a bounded list, searched only on a turn.
        if (failures_.size() >= kMaxRemembered) {
            failures_.erase(failures_.begin());
        }
        failures_.push_back(failure);
    }

private:
    static constexpr std::size_t kMaxRemembered = 256;
    std::mutex mutex_;
    std::vector<Failure> failures_;
};

FailedPictures& Failed() {
    static FailedPictures failed;
    return failed;
}

// A PNG's eXIf chunk may come after the pixels: its chunks are walked by
// their headers alone, without reading the pixels in between.
int PngOrientation(const OpenFile& in, std::uint64_t size) {
    constexpr std::uint32_t kMaxExifBytes = 1 << 20;
    std::uint64_t offset = 8;
    std::uint8_t header[8];
    while (offset + sizeof header <= size && in.Read(offset, header)) {
        const std::uint32_t length =
            std::uint32_t{header[0]} << 24 | std::uint32_t{header[1]} << 16 | std::uint32_t{header[2]} << 8 | header[3];
        const std::string_view type(reinterpret_cast<const char*>(header + 4), 4);
        if (type == "IEND") {
            break;
        }
        if (type == "eXIf") {
            std::vector<std::uint8_t> exif(std::min(length, kMaxExifBytes));
            return in.Read(offset + sizeof header, exif) ? ExifOrientation::FromTiff(exif) : 1;
        }
        offset += std::uint64_t{length} + 12;
    }
    return 1;
}

std::optional<RgbImage> DecodeOpen(const OpenFile& in, const DecodePlan& plan) {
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
#ifdef ZARVO_HAVE_AVIF
    } else if (std::memcmp(magic + 4, "ftypavif", 8) == 0 || std::memcmp(magic + 4, "ftypavis", 8) == 0) {
        decode = AvifDecoder::Decode;
#endif
    } else {
        return std::nullopt;
    }
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    if (!in.Read(0, bytes)) {
        return std::nullopt;
    }
    int orientation = 1;
    if (decode == JpegDecoder::Decode) {
        orientation = ExifOrientation::FromJpeg(bytes);
    } else if (decode == PngDecoder::Decode) {
        if (const auto exif = ExifOrientation::PngExif(bytes)) {
            orientation = ExifOrientation::FromTiff(*exif);
        }
    }
#ifdef ZARVO_HAVE_AVIF
    if (decode == AvifDecoder::Decode) {
        orientation = AvifDecoder::OrientationOf(bytes);
    }
#endif
    return Orientation::LoadOriented(orientation, plan,
                                     [&bytes, decode](const DecodePlan& stored) { return decode(bytes, stored); });
}

} // namespace

PictureKind ImageLoader::Describe(const std::filesystem::path& file) {
    const OpenFile in(file);
    std::uint8_t head[12] = {};
    PictureKind kind;
    if (in.Size() < sizeof head || !in.Read(0, head)) {
        return kind;
    }
    const auto starts = [&head](std::size_t at, std::string_view bytes) {
        return std::equal(bytes.begin(), bytes.end(), head + at,
                          [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; });
    };
    if (starts(0, "BM")) {
        kind.format = PictureKind::Bmp;
    } else if (starts(0, "\xFF\xD8")) {
        kind.format = PictureKind::Jpeg;
        // Cameras write the Exif segment first, well within this.
        std::vector<std::uint8_t> start(static_cast<std::size_t>(std::min<std::uint64_t>(in.Size(), 256 * 1024)));
        if (in.Read(0, start)) {
            kind.orientation = ExifOrientation::FromJpeg(start);
        }
    } else if (starts(0, "\x89PNG\r\n\x1A\n")) {
        kind.format = PictureKind::Png;
        kind.orientation = PngOrientation(in, in.Size());
    } else if (starts(0, "RIFF") && starts(8, "WEBP")) {
        kind.format = PictureKind::Webp;
    } else if (starts(4, "ftypavi")) {
        kind.format = PictureKind::Avif;
    }
    return kind;
}

std::optional<RgbImage> ImageLoader::Load(const std::filesystem::path& file, const DecodePlan& plan) {
    const OpenFile in(file);
    const auto version = in.Version();
    if (!version) {
        return std::nullopt;
    }
    const FailedPictures::Failure failure{*version, plan.workingBytes, plan.maxPixels};
    if (Failed().Holds(failure)) {
        return std::nullopt;
    }
    auto picture = DecodeOpen(in, plan);
    if (!picture) {
        Failed().Add(failure);
    }
    return picture;
}

} // namespace zarvo
