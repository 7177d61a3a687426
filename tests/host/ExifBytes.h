#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zarvo::test {

// One IFD entry as a TIFF file holds it: value is the four value bytes read as
// a number of the file's byte order (a SHORT sits in the first two).
struct TiffEntry {
    std::uint16_t tag;
    std::uint16_t type;
    std::uint32_t count;
    std::uint32_t value;
};

// A TIFF header and its first IFD, right after the header, with no next IFD.
inline std::string TiffBytes(bool bigEndian, const std::vector<TiffEntry>& entries) {
    std::string out = bigEndian ? "MM" : "II";
    auto put = [&](std::uint32_t value, int bytes) {
        for (int k = 0; k < bytes; ++k) {
            const int shift = 8 * (bigEndian ? bytes - 1 - k : k);
            out += static_cast<char>((value >> shift) & 0xFF);
        }
    };
    put(42, 2);
    put(8, 4);
    put(static_cast<std::uint32_t>(entries.size()), 2);
    for (const TiffEntry& entry : entries) {
        put(entry.tag, 2);
        put(entry.type, 2);
        put(entry.count, 4);
        if (entry.type == 3 && entry.count == 1) {
            put(entry.value, 2);
            put(0, 2);
        } else {
            put(entry.value, 4);
        }
    }
    put(0, 4);
    return out;
}

// The TIFF data of a photo's EXIF saying only its orientation, as a camera
// writes it beside others.
inline std::string OrientationTiff(int orientation, bool bigEndian = false) {
    return TiffBytes(bigEndian, {{0x010F, 2, 4, 0}, {274, 3, 1, static_cast<std::uint32_t>(orientation)}});
}

// jpeg with an Exif APP1 segment holding tiff put right after its start, as
// cameras place it.
inline std::string WithExif(const std::string& jpeg, const std::string& tiff) {
    const std::string payload = std::string("Exif\0\0", 6) + tiff;
    const std::size_t length = payload.size() + 2;
    std::string segment = "\xFF\xE1";
    segment += static_cast<char>(length >> 8);
    segment += static_cast<char>(length & 0xFF);
    return jpeg.substr(0, 2) + segment + payload + jpeg.substr(2);
}

// png with an eXIf chunk holding tiff right after its header chunk.
inline std::string WithPngExif(const std::string& png, const std::string& tiff) {
    std::string chunk;
    for (int shift = 24; shift >= 0; shift -= 8) {
        chunk += static_cast<char>((tiff.size() >> shift) & 0xFF);
    }
    const std::string typed = "eXIf" + tiff;
    std::uint32_t crc = 0xFFFFFFFFu;
    for (const char c : typed) {
        crc ^= static_cast<std::uint8_t>(c);
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
    }
    crc ^= 0xFFFFFFFFu;
    chunk += typed;
    for (int shift = 24; shift >= 0; shift -= 8) {
        chunk += static_cast<char>((crc >> shift) & 0xFF);
    }
    // The signature, then IHDR: its length, type, 13 bytes of data and checksum.
    constexpr std::size_t kAfterHeader = 8 + 4 + 4 + 13 + 4;
    return png.substr(0, kAfterHeader) + chunk + png.substr(kAfterHeader);
}

} // namespace zarvo::test
