#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/ExifOrientation.h"
#include "host/FileBytes.h"
#include "host/TempDir.h"
#include "host/linux/ScopedEnv.h"
#include "platform/SystemInfo.h"

#include <jpeglib.h>

namespace zarvo::desktoptest {

using test::ScopedEnv;
using test::TempDir;

// This machine runs the tests as one user; the answer is the test's to choose.
class FixedSystemInfo : public SystemInfo {
public:
    bool admin = false;
    std::filesystem::path ModulePath() override { return {}; }
    bool IsAdministrator() override { return admin; }
    WString DefaultBackgroundDirectory() override { return {}; }
};

using test::ReadWholeFile;
using test::WriteWholeFile;

// pixels: rows from the top, 0xRRGGBB.
struct Picture {
    int width;
    int height;
    std::vector<std::uint32_t> pixels;
    std::uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y * width + x)]; }
};

// A picture of solid blocks: colors[row][column], each block size x size pixels.
inline Picture Blocks(const std::vector<std::vector<std::uint32_t>>& colors, int size) {
    Picture picture{static_cast<int>(colors[0].size()) * size, static_cast<int>(colors.size()) * size, {}};
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            picture.pixels.push_back(colors[static_cast<size_t>(y / size)][static_cast<size_t>(x / size)]);
        }
    }
    return picture;
}

// A 24-bit bottom-up Windows bitmap.
inline std::string BmpBytes(const Picture& picture) {
    const int stride = (picture.width * 3 + 3) / 4 * 4;
    const int dataSize = stride * picture.height;
    std::string out;
    auto u16 = [&](std::uint32_t v) {
        out += static_cast<char>(v & 0xFF);
        out += static_cast<char>((v >> 8) & 0xFF);
    };
    auto u32 = [&](std::uint32_t v) {
        u16(v & 0xFFFF);
        u16(v >> 16);
    };
    out += "BM";
    u32(static_cast<std::uint32_t>(54 + dataSize));
    u32(0);
    u32(54);
    u32(40);
    u32(static_cast<std::uint32_t>(picture.width));
    u32(static_cast<std::uint32_t>(picture.height));
    u16(1);
    u16(24);
    u32(0);
    u32(static_cast<std::uint32_t>(dataSize));
    u32(2835);
    u32(2835);
    u32(0);
    u32(0);
    for (int y = picture.height - 1; y >= 0; --y) {
        for (int x = 0; x < picture.width; ++x) {
            const std::uint32_t c = picture.At(x, y);
            out += static_cast<char>(c & 0xFF);
            out += static_cast<char>((c >> 8) & 0xFF);
            out += static_cast<char>((c >> 16) & 0xFF);
        }
        out.append(static_cast<size_t>(stride - picture.width * 3), '\0');
    }
    return out;
}

enum class JpegCoding { Baseline, Progressive, Arithmetic };

// The colours of pictures whose quadrants tell a turn or a crop apart.
constexpr std::uint32_t kQuadrantRed = 0xFF0000;
constexpr std::uint32_t kQuadrantGreen = 0x00FF00;
constexpr std::uint32_t kQuadrantBlue = 0x0000FF;
constexpr std::uint32_t kQuadrantWhite = 0xFFFFFF;

// Close enough in every channel for a JPEG's or a scaler's blending.
inline bool NearColour(std::uint32_t a, std::uint32_t b, int tolerance = 48) {
    for (int shift : {0, 8, 16}) {
        if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > tolerance) {
            return false;
        }
    }
    return true;
}

// The upright picture as a camera held with that orientation stores it.
inline Picture StoredOnItsSide(const Picture& upright, int orientation) {
    const bool swaps = ExifOrientation::SwapsSides(orientation);
    Picture stored{swaps ? upright.height : upright.width, swaps ? upright.width : upright.height, {}};
    stored.pixels.resize(upright.pixels.size());
    for (int y = 0; y < upright.height; ++y) {
        for (int x = 0; x < upright.width; ++x) {
            const auto at = ExifOrientation::Stored(orientation, {x, y, 1, 1}, stored.width, stored.height);
            stored.pixels[static_cast<std::size_t>(at.y * stored.width + at.x)] = upright.At(x, y);
        }
    }
    return stored;
}

// A JPEG at quality 100 made with libjpeg.
inline std::string JpegBytes(const Picture& picture, JpegCoding coding = JpegCoding::Baseline) {
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(picture.width);
    info.image_height = static_cast<JDIMENSION>(picture.height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 100, TRUE);
    if (coding == JpegCoding::Progressive) {
        jpeg_simple_progression(&info);
    }
    info.arith_code = coding == JpegCoding::Arithmetic;
    jpeg_start_compress(&info, TRUE);
    std::vector<unsigned char> row(static_cast<size_t>(picture.width) * 3);
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            const std::uint32_t c = picture.At(x, y);
            row[static_cast<size_t>(x) * 3] = static_cast<unsigned char>(c >> 16);
            row[static_cast<size_t>(x) * 3 + 1] = static_cast<unsigned char>(c >> 8);
            row[static_cast<size_t>(x) * 3 + 2] = static_cast<unsigned char>(c);
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::string out(reinterpret_cast<char*>(buffer), size);
    std::free(buffer);
    return out;
}

// Points PATH at a folder where each named program is the recording stand-in,
// which appends its arguments to a log and answers from reply files.
class StandInPrograms {
public:
    StandInPrograms(const std::filesystem::path& root, const std::vector<std::string>& programs) : root_(root) {
        std::filesystem::create_directories(root_ / "bin");
        std::filesystem::create_directories(root_ / "replies");
        for (const auto& program : programs) {
            std::filesystem::create_symlink(std::filesystem::path(ZARVO_TOOLS_DIR) / "desktop_stand_in",
                                            root_ / "bin" / program);
        }
        env_.Set("PATH", (root_ / "bin").string());
        env_.Set("ZARVO_STAND_IN_LOG", (root_ / "log").string());
        env_.Set("ZARVO_STAND_IN_REPLIES", (root_ / "replies").string());
        env_.Unset("ZARVO_STAND_IN_EXIT");
    }
    // The answer to a call whose last argument is lastArgument.
    void Reply(const std::string& program, const std::string& lastArgument, const std::string& text) {
        WriteWholeFile(root_ / "replies" / ReplyName(program, lastArgument), text);
    }
    void FailWith(int exitCode) { env_.Set("ZARVO_STAND_IN_EXIT", std::to_string(exitCode)); }
    // Every call so far, each as its argument vector (program name first).
    std::vector<std::vector<std::string>> Calls() const {
        std::vector<std::vector<std::string>> calls;
        const std::string log = ReadWholeFile(root_ / "log");
        std::vector<std::string> call;
        std::string arg;
        for (const char c : log) {
            if (c == '\0') {
                call.push_back(arg);
                arg.clear();
            } else if (c == '\x1e' && arg.empty()) {
                calls.push_back(call);
                call.clear();
            } else {
                arg += c;
            }
        }
        return calls;
    }
    // An empty lastArgument answers every call of the program that has no reply of its own.
    static std::string ReplyName(const std::string& program, const std::string& lastArgument) {
        std::string name = lastArgument.empty() ? program : program + "@" + lastArgument;
        for (char& c : name) {
            if (c == '/') {
                c = '_';
            }
        }
        return name;
    }

private:
    std::filesystem::path root_;
    ScopedEnv env_;
};

} // namespace zarvo::desktoptest
