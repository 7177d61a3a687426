/*
 * Builds picture files in memory for tests and rewrites them into malformed variants. The encoder
 * functions read each Picture pixel as 0xRRGGBB in the low 24 bits and pass it through libpng,
 * libwebp or libavif. Rgba turns those pixels into the four-bytes-per-pixel input that the WebP
 * and AVIF encoders take. The With functions take such a file by value and patch bytes at fixed
 * offsets of its container, so they expect the exact layout these encoders write. PutBe32 and
 * PngChunk supply big-endian fields and PNG chunks whose CRC matches for that patching.
 */
#pragma once

// PNG, WebP and AVIF files made in memory with libpng, libwebp and libavif,
// as encoders write them, and rewritten the ways hostile files are.

#include "unit/linux/DesktopTestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <png.h>
#include <webp/encode.h>
#include <webp/mux.h>
#include <zlib.h>
#ifdef ZARVO_HAVE_AVIF
#include <avif/avif.h>
#endif

namespace zarvo::desktoptest {

// Chooses the layout PngBytes writes; colorType and bitDepth go straight into IHDR, so only
// combinations libpng accepts for writing work.
struct PngKind {
    int colorType;             // PNG_COLOR_TYPE_...
    int bitDepth;              // 8 or 16 (palette: 8)
    bool interlaced;           // Adam7
    std::uint8_t alpha = 0xFF; // every pixel's, where the kind has alpha (palette: through tRNS)
};

// Grey kinds take each pixel's green channel.
inline std::string PngBytes(const Picture& picture, const PngKind& kind) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    std::string out;
    // Every write libpng makes is appended to out through the io pointer, so out holds the whole
    // file once png_write_png returns.
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, size_t size) {
            static_cast<std::string*>(png_get_io_ptr(p))->append(reinterpret_cast<const char*>(data), size);
        },
        nullptr);
    png_set_IHDR(png, info, static_cast<png_uint_32>(picture.width), static_cast<png_uint_32>(picture.height),
                 kind.bitDepth, kind.colorType, kind.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // Maps each distinct colour to its palette slot; it stays empty for kinds without a palette.
    std::map<std::uint32_t, int> index;
    if (kind.colorType == PNG_COLOR_TYPE_PALETTE) {
        std::vector<png_color> palette;
        for (const std::uint32_t c : picture.pixels) {
            // emplace succeeds only for a colour not seen before, so slots follow first appearance
            // in pixel order: pixels 0xFF0000, 0x00FF00, 0xFF0000 give a two-entry palette and
            // indices 0, 1, 0.
            if (index.emplace(c, static_cast<int>(palette.size())).second) {
                palette.push_back(
                    {static_cast<png_byte>(c >> 16), static_cast<png_byte>(c >> 8), static_cast<png_byte>(c)});
            }
        }
        png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
        if (kind.alpha != 0xFF) {
            const std::vector<png_byte> alphas(palette.size(), kind.alpha);
            // One tRNS entry per palette slot, all equal, so every pixel gets kind.alpha; the
            // chunk is left out when the kind is opaque.
            png_set_tRNS(png, info, alphas.data(), static_cast<int>(alphas.size()), nullptr);
        }
    }
    // Samples per pixel for the colour type; a palette pixel stores its index as its one sample.
    const int channels = kind.colorType == PNG_COLOR_TYPE_PALETTE || kind.colorType == PNG_COLOR_TYPE_GRAY ? 1
                         : kind.colorType == PNG_COLOR_TYPE_GRAY_ALPHA                                     ? 2
                         : kind.colorType == PNG_COLOR_TYPE_RGB                                            ? 3
                                                                                                           : 4;
    const int sampleBytes = kind.bitDepth / 8;
    std::vector<std::vector<png_byte>> rows(static_cast<size_t>(picture.height));
    for (int y = 0; y < picture.height; ++y) {
        auto& row = rows[static_cast<size_t>(y)];
        auto put = [&](unsigned value) {
            if (sampleBytes == 2) {
                row.push_back(static_cast<png_byte>(value)); // value * 257, big-endian
            }
            row.push_back(static_cast<png_byte>(value));
        };
        for (int x = 0; x < picture.width; ++x) {
            const std::uint32_t c = picture.At(x, y);
            switch (kind.colorType) {
            case PNG_COLOR_TYPE_PALETTE:
                // Every colour is in the map, since the palette was built from these same pixels.
                row.push_back(static_cast<png_byte>(index[c]));
                break;
            case PNG_COLOR_TYPE_GRAY:
            case PNG_COLOR_TYPE_GRAY_ALPHA:
                put((c >> 8) & 0xFF);
                break;
            default:
                put(c >> 16);
                put((c >> 8) & 0xFF);
                put(c & 0xFF);
            }
            // Alpha follows the colour samples only for the types carrying libpng's alpha mask bit
            // (grey with alpha, RGB with alpha); palette alpha went into tRNS instead.
            if (kind.colorType & PNG_COLOR_MASK_ALPHA) {
                put(kind.alpha);
            }
        }
        // Checks the row layout: a 3-pixel RGB-with-alpha row at 16 bits must be 3 * 4 * 2 = 24
        // bytes.
        EXPECT_EQ(row.size(), static_cast<size_t>(picture.width * channels * sampleBytes));
    }
    std::vector<png_bytep> pointers;
    for (auto& row : rows) {
        pointers.push_back(row.data());
    }
    // libpng reads the rows through these pointers during png_write_png, so rows and pointers must
    // outlive that call; PNG_TRANSFORM_IDENTITY writes them as given, and libpng makes the Adam7
    // passes itself when interlaced.
    png_set_rows(png, info, pointers.data());
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// Overwrites four existing bytes at at, most significant first, without growing the string, so at
// + 4 must not exceed its size; 0x0102ABCD becomes 01 02 AB CD.
inline void PutBe32(std::string& bytes, size_t at, std::uint32_t value) {
    for (int k = 0; k < 4; ++k) {
        bytes[at + static_cast<size_t>(k)] = static_cast<char>(value >> (24 - 8 * k));
    }
}

inline std::string PngChunk(const std::string& type, const std::string& data) {
    std::string chunk(4, '\0');
    PutBe32(chunk, 0, static_cast<std::uint32_t>(data.size()));
    chunk += type + data;
    // The CRC covers the type and data but not the length field, hence the skipped first 4 bytes.
    const auto crc = crc32(0, reinterpret_cast<const Bytef*>(chunk.data() + 4), static_cast<uInt>(chunk.size() - 4));
    chunk.append(4, '\0');
    PutBe32(chunk, chunk.size() - 4, static_cast<std::uint32_t>(crc));
    return chunk;
}

// The file with a chunk put right after its header (8 + 25 bytes).
inline std::string WithPngChunk(std::string png, const std::string& type, const std::string& data) {
    // Offset 33 puts the new chunk before whatever followed IHDR, so a reader meets it ahead of
    // PLTE or IDAT.
    return png.insert(33, PngChunk(type, data));
}

// The file whose header claims another size, with a checksum that agrees.
inline std::string WithClaimedPngSize(std::string png, std::uint32_t width, std::uint32_t height) {
    // IHDR's 13 data bytes start at 16, after the 8-byte signature, the length and the type; width
    // and height are its first two fields, and depth, colour type and the rest are kept.
    std::string header = png.substr(16, 13);
    PutBe32(header, 0, width);
    PutBe32(header, 4, height);
    // The whole 25-byte IHDR chunk is rebuilt so that its CRC matches the changed size.
    return png.replace(8, 25, PngChunk("IHDR", header));
}

// A zlib stream of that many bytes of nothing but 'z': a few kilobytes.
inline std::string Deflated(size_t size) {
    const std::string plain(size, 'z');
    // compressBound gives the largest possible output, so the buffer suffices; compress2 at level
    // 9 then sets length to the bytes it wrote.
    uLongf length = compressBound(static_cast<uLong>(size));
    std::string out(length, '\0');
    compress2(reinterpret_cast<Bytef*>(out.data()), &length, reinterpret_cast<const Bytef*>(plain.data()),
              static_cast<uLong>(size), 9);
    out.resize(length);
    return out;
}

// One RGBA quadruple per pixel in pixel order, red, green and blue taken from bits 16, 8 and 0,
// the top byte ignored; callers give a stride of four times the width to match.
inline std::vector<std::uint8_t> Rgba(const Picture& picture, std::uint8_t alpha) {
    std::vector<std::uint8_t> rgba;
    for (const std::uint32_t c : picture.pixels) {
        rgba.insert(rgba.end(), {static_cast<std::uint8_t>(c >> 16), static_cast<std::uint8_t>(c >> 8),
                                 static_cast<std::uint8_t>(c), alpha});
    }
    return rgba;
}

// A still WebP; alpha other than 0xFF gives every pixel that alpha.
inline std::string WebpBytes(const Picture& picture, bool lossless, std::uint8_t alpha = 0xFF) {
    const auto rgba = Rgba(picture, alpha);
    std::uint8_t* data = nullptr;
    // Lossy uses quality 90; the encoder allocates data, which is copied into out and then
    // released with WebPFree.
    const size_t size =
        lossless ? WebPEncodeLosslessRGBA(rgba.data(), picture.width, picture.height, picture.width * 4, &data)
                 : WebPEncodeRGBA(rgba.data(), picture.width, picture.height, picture.width * 4, 90, &data);
    std::string out(reinterpret_cast<const char*>(data), size);
    WebPFree(data);
    return out;
}

// An animation of the pictures (all of one size), a second each, lossless.
inline std::string AnimatedWebpBytes(const std::vector<Picture>& frames) {
    WebPAnimEncoderOptions options;
    WebPAnimEncoderOptionsInit(&options);
    // frames must not be empty; the encoder's canvas takes the first frame's size.
    WebPAnimEncoder* encoder = WebPAnimEncoderNew(frames[0].width, frames[0].height, &options);
    WebPConfig config;
    WebPConfigInit(&config);
    config.lossless = 1;
    int timestamp = 0;
    for (const Picture& frame : frames) {
        const auto rgba = Rgba(frame, 0xFF);
        WebPPicture picture;
        WebPPictureInit(&picture);
        picture.use_argb = 1;
        picture.width = frame.width;
        picture.height = frame.height;
        WebPPictureImportRGBA(&picture, rgba.data(), frame.width * 4);
        WebPAnimEncoderAdd(encoder, &picture, timestamp, &config);
        WebPPictureFree(&picture);
        timestamp += 1000;
    }
    // The closing null frame at the running timestamp gives the last frame its length: two frames
    // added at 0 and 1000 end at 2000, so each lasts a second.
    WebPAnimEncoderAdd(encoder, nullptr, timestamp, nullptr);
    WebPData data;
    WebPDataInit(&data);
    WebPAnimEncoderAssemble(encoder, &data);
    std::string out(reinterpret_cast<const char*>(data.bytes), data.size);
    WebPDataClear(&data);
    WebPAnimEncoderDelete(encoder);
    return out;
}

// A still WebP (lossy: a plain VP8 file; lossless: a plain VP8L file) whose
// bitstream header claims another size.
inline std::string WithClaimedWebpSize(std::string webp, int width, int height) {
    // Offsets count from the file start: a 12-byte RIFF header, then the first chunk's tag at 12,
    // its size at 16 and its payload at 20; a file starting with another chunk, such as VP8X,
    // records a failure and comes back unchanged.
    if (webp.compare(12, 4, "VP8 ") == 0) {
        // After the frame tag and the start code, 14 bits of each side.
        webp[26] = static_cast<char>(width & 0xFF);
        // The 0x3F mask keeps 14 bits and clears the two scaling bits above them; width 300
        // (0x12C) gives bytes 0x2C and 0x01.
        webp[27] = static_cast<char>((width >> 8) & 0x3F);
        webp[28] = static_cast<char>(height & 0xFF);
        webp[29] = static_cast<char>((height >> 8) & 0x3F);
    } else if (webp.compare(12, 4, "VP8L") == 0) {
        // After the signature byte, 14 bits of each side less one.
        std::uint32_t bits = 0;
        // Reads the four bytes from 21 as one little-endian word.
        for (int k = 0; k < 4; ++k) {
            bits |= static_cast<std::uint32_t>(static_cast<unsigned char>(webp[21 + static_cast<size_t>(k)]))
                    << (8 * k);
        }
        // The top four bits are kept, width - 1 fills bits 0 to 13 and height - 1 starts at bit
        // 14: 300 by 200 stores 299 | 199 << 14.
        bits =
            (bits & 0xF0000000u) | static_cast<std::uint32_t>(width - 1) | static_cast<std::uint32_t>(height - 1) << 14;
        for (int k = 0; k < 4; ++k) {
            webp[21 + static_cast<size_t>(k)] = static_cast<char>(bits >> (8 * k));
        }
    } else {
        ADD_FAILURE() << "not a plain VP8 or VP8L file";
    }
    return webp;
}

#ifdef ZARVO_HAVE_AVIF
// Describes the coded form AvifBytes gives every frame; the defaults give an opaque 8-bit 4:2:0
// image with no transform.
struct AvifKind {
    avifPixelFormat format = AVIF_PIXEL_FORMAT_YUV420;
    int depth = 8;
    std::uint8_t alpha = 0xFF; // every pixel's
    int angle = 0;             // irot: quarter turns anticlockwise
    int mirror = -1;           // imir: 0 top to bottom, 1 left to right; none when negative
};

// An AVIF still, or a sequence of the pictures (all of one size), near lossless.
inline std::string AvifBytes(const std::vector<Picture>& frames, const AvifKind& kind = {}) {
    avifEncoder* encoder = avifEncoderCreate();
    encoder->speed = AVIF_SPEED_FASTEST;
    // Pinning both quantizer bounds to 4, for colour and alpha alike, fixes the quality near
    // lossless; the fastest speed keeps tests quick.
    encoder->minQuantizer = encoder->maxQuantizer = 4;
    encoder->minQuantizerAlpha = encoder->maxQuantizerAlpha = 4;
    for (const Picture& frame : frames) {
        avifImage* image =
            avifImageCreate(static_cast<std::uint32_t>(frame.width), static_cast<std::uint32_t>(frame.height),
                            static_cast<std::uint32_t>(kind.depth), kind.format);
        auto rgba = Rgba(frame, kind.alpha);
        avifRGBImage rgb;
        avifRGBImageSetDefaults(&rgb, image);
        rgb.format = AVIF_RGB_FORMAT_RGBA;
        // The source is always 8-bit RGBA from Rgba, whatever depth the coded image has;
        // avifImageRGBToYUV converts it to the image's depth and format.
        rgb.depth = 8;
        rgb.pixels = rgba.data();
        rgb.rowBytes = static_cast<std::uint32_t>(frame.width) * 4;
        EXPECT_EQ(avifImageRGBToYUV(image, &rgb), AVIF_RESULT_OK);
        // irot and imir are written as properties for a reader to apply, and the coded pixels stay
        // as given.
        if (kind.angle != 0) {
            image->transformFlags |= AVIF_TRANSFORM_IROT;
            image->irot.angle = static_cast<std::uint8_t>(kind.angle);
        }
        if (kind.mirror >= 0) {
            image->transformFlags |= AVIF_TRANSFORM_IMIR;
            image->imir.mode = static_cast<std::uint8_t>(kind.mirror);
        }
        // With one frame, AVIF_ADD_IMAGE_FLAG_SINGLE makes a still; more frames make a sequence,
        // each lasting one timescale unit.
        EXPECT_EQ(avifEncoderAddImage(encoder, image, 1,
                                      frames.size() == 1 ? AVIF_ADD_IMAGE_FLAG_SINGLE : AVIF_ADD_IMAGE_FLAG_NONE),
                  AVIF_RESULT_OK);
        avifImageDestroy(image);
    }
    avifRWData data = AVIF_DATA_EMPTY;
    EXPECT_EQ(avifEncoderFinish(encoder, &data), AVIF_RESULT_OK);
    std::string out(reinterpret_cast<const char*>(data.data), data.size);
    avifRWDataFree(&data);
    avifEncoderDestroy(encoder);
    return out;
}

// The file whose every ispe box (the picture's, and its alpha's) claims another size.
inline std::string WithClaimedAvifSize(std::string avif, std::uint32_t width, std::uint32_t height) {
    int found = 0;
    // Each match of the four letters is taken as a box type, and the search resumes past it, so
    // the picture's and the alpha's ispe boxes are found and counted in turn.
    for (size_t at = avif.find("ispe"); at != std::string::npos; at = avif.find("ispe", at + 4), ++found) {
        // After the box's type, its version and flags.
        PutBe32(avif, at + 8, width);
        PutBe32(avif, at + 12, height);
    }
    EXPECT_GT(found, 0) << "no ispe box";
    return avif;
}
#endif

} // namespace zarvo::desktoptest
