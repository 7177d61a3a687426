#include "common/ExifOrientation.h"

#include <algorithm>

#include <cstddef>
#include <cstring>

namespace zarvo {

namespace {

constexpr std::uint16_t kOrientationTag = 274;
constexpr std::uint16_t kShortType = 3;
constexpr std::size_t kTiffHeaderBytes = 8;
constexpr std::size_t kEntryBytes = 12;

// Reads TIFF numbers in the byte order the header names; the caller has
// checked that the bytes are there.
class TiffReader {
public:
    TiffReader(std::span<const std::uint8_t> bytes, bool bigEndian) : bytes_(bytes), bigEndian_(bigEndian) {}

    std::uint16_t U16(std::size_t at) const {
        const unsigned a = bytes_[at];
        const unsigned b = bytes_[at + 1];
        return static_cast<std::uint16_t>(bigEndian_ ? a << 8 | b : b << 8 | a);
    }
    std::uint32_t U32(std::size_t at) const {
        const std::uint32_t a = U16(at);
        const std::uint32_t b = U16(at + 2);
        return bigEndian_ ? a << 16 | b : b << 16 | a;
    }

private:
    std::span<const std::uint8_t> bytes_;
    bool bigEndian_;
};

} // namespace

int ExifOrientation::FromTiff(std::span<const std::uint8_t> tiff) {
    if (tiff.size() < kTiffHeaderBytes) {
        return 1;
    }
    bool bigEndian = false;
    if (tiff[0] == 'M' && tiff[1] == 'M') {
        bigEndian = true;
    } else if (!(tiff[0] == 'I' && tiff[1] == 'I')) {
        return 1;
    }
    const TiffReader read(tiff, bigEndian);
    if (read.U16(2) != 42) {
        return 1;
    }
    // Sizes in 64 bits: an offset near 4 GiB plus the entries cannot wrap.
    const std::uint64_t size = tiff.size();
    const std::uint64_t ifd = read.U32(4);
    if (ifd < kTiffHeaderBytes || ifd + 2 > size) {
        return 1;
    }
    const std::uint64_t count = read.U16(static_cast<std::size_t>(ifd));
    if (ifd + 2 + count * kEntryBytes > size) {
        return 1;
    }
    for (std::uint64_t i = 0; i < count; ++i) {
        const auto entry = static_cast<std::size_t>(ifd + 2 + i * kEntryBytes);
        if (read.U16(entry) != kOrientationTag) {
            continue;
        }
        // One SHORT, which sits at the start of the entry's four value bytes.
        if (read.U16(entry + 2) != kShortType || read.U32(entry + 4) != 1) {
            return 1;
        }
        const int value = read.U16(entry + 8);
        return value >= 1 && value <= 8 ? value : 1;
    }
    return 1;
}

std::span<const std::uint8_t> ExifOrientation::JpegExif(std::span<const std::uint8_t> jpeg) {
    static constexpr std::uint8_t kExifName[] = {'E', 'x', 'i', 'f', 0, 0};
    if (jpeg.size() < 2 || jpeg[0] != 0xFF || jpeg[1] != 0xD8) {
        return {};
    }
    std::size_t at = 2;
    // Each step moves on by at least two bytes, so the walk ends.
    while (at + 2 <= jpeg.size()) {
        if (jpeg[at] != 0xFF) {
            return {};
        }
        const std::uint8_t marker = jpeg[at + 1];
        if (marker == 0xFF) {
            ++at; // fill byte before a marker
            continue;
        }
        if (marker == 0xD8 || marker == 0xDA || marker == 0xD9) {
            return {}; // a second start, the scan or the end: no metadata past here
        }
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            at += 2; // markers without a length
            continue;
        }
        if (at + 4 > jpeg.size()) {
            return {};
        }
        const std::size_t length = std::size_t{jpeg[at + 2]} << 8 | jpeg[at + 3];
        if (length < 2 || at + 2 + length > jpeg.size()) {
            return {};
        }
        const std::span<const std::uint8_t> payload = jpeg.subspan(at + 4, length - 2);
        if (marker == 0xE1 && payload.size() >= sizeof kExifName &&
            std::memcmp(payload.data(), kExifName, sizeof kExifName) == 0) {
            return payload.subspan(sizeof kExifName);
        }
        at += 2 + length;
    }
    return {};
}

ExifOrientation::Rect ExifOrientation::Stored(int orientation, Rect upright, int storedWidth, int storedHeight) {
    Rect stored = upright;
    if (SwapsSides(orientation)) {
        stored = {upright.y, upright.x, upright.height, upright.width};
    }
    // Which of the stored picture's axes run backwards seen upright.
    const bool backwardsX = orientation == 2 || orientation == 3 || orientation == 7 || orientation == 8;
    const bool backwardsY = orientation == 3 || orientation == 4 || orientation == 6 || orientation == 7;
    if (backwardsX) {
        stored.x = storedWidth - stored.x - stored.width;
    }
    if (backwardsY) {
        stored.y = storedHeight - stored.y - stored.height;
    }
    return stored;
}

namespace {

constexpr std::uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

std::uint32_t PngBe32(std::span<const std::uint8_t> b, std::size_t at) {
    return std::uint32_t{b[at]} << 24 | std::uint32_t{b[at + 1]} << 16 | std::uint32_t{b[at + 2]} << 8 | b[at + 3];
}

} // namespace

std::optional<std::span<const std::uint8_t>> ExifOrientation::PngExif(std::span<const std::uint8_t> file) {
    if (file.size() < sizeof kPngSignature ||
        !std::equal(std::begin(kPngSignature), std::end(kPngSignature), file.begin())) {
        return std::nullopt;
    }
    // Each chunk: its length, its type, its data and a checksum.
    std::size_t at = sizeof kPngSignature;
    while (file.size() - at >= 12) {
        const std::uint32_t length = PngBe32(file, at);
        if (length > file.size() - at - 12) {
            return std::nullopt;
        }
        const auto type = file.subspan(at + 4, 4);
        if (std::equal(type.begin(), type.end(), "eXIf")) {
            return file.subspan(at + 8, length);
        }
        if (std::equal(type.begin(), type.end(), "IEND")) {
            return std::nullopt;
        }
        at += 12 + std::size_t{length};
    }
    return std::nullopt;
}

} // namespace zarvo
