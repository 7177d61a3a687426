/*
 * Tests for reading the EXIF orientation from TIFF data or from a JPEG, and for mapping upright
 * pixel positions to stored ones. Each input is copied into a buffer of exactly its own size, so
 * the address sanitizer catches any read past the end. Valid orientations 1 to 8 have to come back
 * unchanged in both byte orders and from every container form. Every malformed, truncated or
 * out-of-range input has to give 1. The JPEG cases are built from a fixed head, a fixed scan
 * segment and Segment, so one test can reorder, damage or cut exactly the part it means to.
 */
#include "common/ExifOrientation.h"

#include "host/ExifBytes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zarvo {
namespace {

using test::OrientationTiff;
using test::TiffBytes;
using test::TiffEntry;
using test::WithExif;

// Exactly the bytes, in a block of their own size, so that a read one past
// the end is caught by the address sanitizer.
std::vector<std::uint8_t> Exact(const std::string& bytes) {
    // Copying into a new vector means there is no spare capacity past the last byte that a read
    // could land on unnoticed.
    return {bytes.begin(), bytes.end()};
}

// The vector has to outlive the call, since FromTiff reads the bytes it is given.
int FromTiff(const std::string& tiff) {
    const auto bytes = Exact(tiff);
    return ExifOrientation::FromTiff(bytes);
}

int FromJpeg(const std::string& jpeg) {
    const auto bytes = Exact(jpeg);
    return ExifOrientation::FromJpeg(bytes);
}

// The start of a JPEG up to its scan: enough for the metadata walk.
const std::string kJpegHead = std::string("\xFF\xD8\xFF\xE0\x00\x10JFIF\0\x01\x01\x00\x00\x01\x00\x01\x00\x00", 20);
// The explicit length of 10 keeps the zero bytes for the same reason as the head.
const std::string kScan = std::string("\xFF\xDA\x00\x08\x01\x01\x00\x00\x3F\x00", 10);

// The length field counts its own two bytes and is written high byte first. A 4-byte payload gives
// length 6 and the bytes FF, marker, 00, 06, followed by the payload.
std::string Segment(unsigned char marker, const std::string& payload) {
    const std::size_t length = payload.size() + 2;
    return std::string{'\xFF', static_cast<char>(marker), static_cast<char>(length >> 8),
                       static_cast<char>(length & 0xFF)} +
           payload;
}

// Each orientation is read three ways: bare TIFF, a JPEG built by WithExif, and a JPEG whose
// segment with marker 0xE1 and the name "Exif\0\0" is built here by hand.
TEST(ExifOrientationTest, ReadsEachOrientationInEitherByteOrder) {
    for (const bool bigEndian : {false, true}) {
        for (int orientation = 1; orientation <= 8; ++orientation) {
            SCOPED_TRACE(testing::Message() << (bigEndian ? "MM " : "II ") << orientation);
            const std::string tiff = OrientationTiff(orientation, bigEndian);
            EXPECT_EQ(FromTiff(tiff), orientation);
            EXPECT_EQ(FromJpeg(WithExif(kJpegHead + kScan, tiff)), orientation);
            EXPECT_EQ(FromJpeg(kJpegHead + Segment(0xE1, std::string("Exif\0\0", 6) + tiff) + kScan), orientation);
        }
    }
}

// Every malformed, lying or cut-short structure reads as upright, and no
// byte outside the data is looked at.
TEST(ExifOrientationTest, AnythingMalformedIsUpright) {
    // Every case made with `with` starts from a valid TIFF holding orientation 6, so a result of 1
    // can only come from the damage.
    const std::string good = OrientationTiff(6);
    // `with` overwrites bytes of the good TIFF at a given offset and keeps its length unchanged.
    auto with = [&](std::size_t at, const std::string& bytes) {
        std::string tiff = good;
        tiff.replace(at, bytes.size(), bytes);
        return tiff;
    };
    const struct {
        const char* name;
        std::string tiff;
    } cases[] = {
        {"empty", ""},
        {"header only", good.substr(0, 8)},
        {"unknown byte order", with(0, "IM")},
        {"not 42", with(2, std::string("\x2B\x00", 2))},
        {"IFD inside the header", with(4, std::string("\x04\x00\x00\x00", 4))},
        {"IFD past the end", with(4, std::string("\xF0\xFF\xFF\xFF", 4))},
        {"IFD at the last byte", with(4, std::string{static_cast<char>(good.size() - 1), 0, 0, 0})},
        {"IFD wrapping past 4 GiB", with(4, std::string("\xFF\xFF\xFF\xFF", 4))},
        {"more entries than bytes", with(8, std::string("\xFF\xFF", 2))},
        {"one entry too many", with(8, std::string("\x03\x00", 2))},
        {"a LONG", TiffBytes(false, {{274, 4, 1, 6}})},
        {"two values", TiffBytes(false, {{274, 3, 2, 6}})},
        {"no value", TiffBytes(false, {{274, 3, 0, 6}})},
        {"a count of four billion", TiffBytes(false, {{274, 3, 0xFFFFFFFF, 6}})},
        {"zero", OrientationTiff(0)},
        {"nine", OrientationTiff(9)},
        {"far out of range", OrientationTiff(0xFFFF)},
        {"no orientation", TiffBytes(true, {{0x010F, 2, 4, 0}})},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FromTiff(c.tiff), 1) << c.name;
        EXPECT_EQ(FromJpeg(WithExif(kJpegHead + kScan, c.tiff)), 1) << c.name;
    }
    // Cut anywhere before the orientation's value is whole.
    for (std::size_t length = 0; length < 8 + 2 + 2 * 12; ++length) {
        EXPECT_EQ(FromTiff(good.substr(0, length)), 1) << length;
    }
    // Only the first IFD is read: one that names itself as the next ends all the same.
    std::string selfLinked = TiffBytes(false, {{0x010F, 2, 4, 0}});
    // The last four bytes are replaced with 8, the offset of the first IFD itself, so a reader
    // that followed next-IFD links would go round in a loop.
    selfLinked.replace(selfLinked.size() - 4, 4, std::string("\x08\x00\x00\x00", 4));
    EXPECT_EQ(FromTiff(selfLinked), 1);
}

TEST(ExifOrientationTest, TheWalkToTheExifSegmentStaysInsideTheFile) {
    const std::string exif = std::string("Exif\0\0", 6) + OrientationTiff(8);
    // A different APP1 payload, which the walk has to step over to reach the Exif segment after
    // it.
    const std::string xmp = "http://ns.adobe.com/xap/1.0/\0<x/>";
    const struct {
        const char* name;
        std::string jpeg;
        int orientation;
    } cases[] = {
        {"after another APP1", kJpegHead + Segment(0xE1, xmp) + Segment(0xE1, exif) + kScan, 8},
        {"after fill bytes", kJpegHead + "\xFF\xFF" + Segment(0xE1, exif) + kScan, 8},
        {"not a JPEG", Segment(0xE1, exif), 1},
        {"after the scan", kJpegHead + kScan + Segment(0xE1, exif), 1},
        {"an APP1 too short for its name", kJpegHead + Segment(0xE1, "Exif") + kScan, 1},
        {"a length past the end", kJpegHead + std::string("\xFF\xE1\xFF\xF0", 4) + exif, 1},
        {"a length of zero", kJpegHead + std::string("\xFF\xE1\x00\x00", 4) + exif, 1},
        {"a length of one", kJpegHead + std::string("\xFF\xE1\x00\x01", 4) + exif, 1},
        {"no marker where one belongs", kJpegHead + std::string(1, '\0') + Segment(0xE1, exif) + kScan, 1},
        {"a second start", kJpegHead + "\xFF\xD8" + Segment(0xE1, exif) + kScan, 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FromJpeg(c.jpeg), c.orientation) << c.name;
    }
    const std::string whole = kJpegHead + Segment(0xE1, exif) + kScan;
    // Each prefix of the whole JPEG is tried. Orientation 8 is expected once the prefix holds the
    // head, the 4 header bytes of the segment and the whole Exif payload, so the scan itself does
    // not have to be present.
    for (std::size_t length = 0; length < whole.size(); ++length) {
        const int orientation = FromJpeg(whole.substr(0, length));
        EXPECT_EQ(orientation, length >= kJpegHead.size() + 4 + exif.size() ? 8 : 1) << length;
    }
}

// The stored place of every upright pixel, for a stored picture of 3 x 2
// whose pixels are numbered across its rows: each orientation seen upright.
TEST(ExifOrientationTest, MapsUprightPixelsToWhereTheyAreStored) {
    // Each row lists stored pixel numbers in upright order. Orientations 5 to 8 swap the axes, so
    // their upright picture is 2 wide and 3 tall; under orientation 6 the upright pixel (0,0) is
    // stored at x 0, y 1, which is number 3.
    const struct {
        int orientation;
        std::vector<std::vector<int>> upright;
    } cases[] = {
        {1, {{0, 1, 2}, {3, 4, 5}}},   {2, {{2, 1, 0}, {5, 4, 3}}},   {3, {{5, 4, 3}, {2, 1, 0}}},
        {4, {{3, 4, 5}, {0, 1, 2}}},   {5, {{0, 3}, {1, 4}, {2, 5}}}, {6, {{3, 0}, {4, 1}, {5, 2}}},
        {7, {{5, 2}, {4, 1}, {3, 0}}}, {8, {{2, 5}, {1, 4}, {0, 3}}},
    };
    for (const auto& c : cases) {
        for (int y = 0; y < static_cast<int>(c.upright.size()); ++y) {
            for (int x = 0; x < static_cast<int>(c.upright[0].size()); ++x) {
                // Stored is given a 1 x 1 rectangle at the upright position and the stored size of
                // 3 x 2, and the stored position it returns is turned into a pixel number as y * 3
                // + x.
                const auto at = ExifOrientation::Stored(c.orientation, {x, y, 1, 1}, 3, 2);
                EXPECT_EQ(at.y * 3 + at.x, c.upright[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)])
                    << c.orientation << " at " << x << "," << y;
            }
        }
    }
}

} // namespace
} // namespace zarvo
