#include "platform/linux/images/WebpDecoder.h"

#include <bit>
#include <cstring>
#include <memory>
#include <webp/decode.h>
#include <webp/demux.h>

namespace zarvo {

namespace {

// A lossy picture's decoder keeps a few rows of 16-pixel blocks, in Y, U and
// V, with the rows the loop filter needs: well under this a pixel of width.
constexpr std::uint64_t kLossyBytesPerColumn = 64;

// What decoding takes beside the file and the output, as far as it grows
// with the picture.
std::uint64_t WorkingBytes(const WebPBitstreamFeatures& features) {
    const auto width = static_cast<std::uint64_t>(features.width);
    const std::uint64_t pixels = width * static_cast<std::uint64_t>(features.height);
    if (features.format == 1) {
        // The alpha plane, and its lossless decoding's own plane of 8-bit pixels.
        return width * kLossyBytesPerColumn + (features.has_alpha ? 2 * pixels : 0);
    }
    // Lossless (or unknown, taken as lossless): the whole picture in 32-bit
    // pixels, and a cache of rows.
    return 4 * pixels + 16 * 4 * width;
}

// One picture's bitstream (a whole still file, or an animation frame's).
std::optional<RgbImage> DecodeStill(const std::uint8_t* data, std::size_t size, const DecodePlan& plan) {
    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config) || WebPGetFeatures(data, size, &config.input) != VP8_STATUS_OK ||
        config.input.has_animation) {
        return std::nullopt;
    }
    const int width = config.input.width;
    const int height = config.input.height;
    if (width <= 0 || height <= 0 || std::int64_t{width} * height > plan.maxPixels ||
        WorkingBytes(config.input) > plan.workingBytes) {
        return std::nullopt;
    }
    const auto region = plan.choose(width, height);
    if (!region || !region->FitsIn(width, height)) {
        return std::nullopt;
    }
    config.options.use_cropping = 1;
    config.options.crop_left = region->x;
    config.options.crop_top = region->y;
    config.options.crop_width = region->width;
    config.options.crop_height = region->height;
    if (region->outWidth != region->width || region->outHeight != region->height) {
        config.options.use_scaling = 1;
        config.options.scaled_width = region->outWidth;
        config.options.scaled_height = region->outHeight;
    }
    RgbImage image;
    image.width = region->outWidth;
    image.height = region->outHeight;
    image.pixels.assign(static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height), 0);
    // Premultiplied alpha is the colour over black; its bytes in this order
    // are a 0xAARRGGBB pixel in memory, whose alpha is then dropped.
    config.output.colorspace = std::endian::native == std::endian::little ? MODE_bgrA : MODE_Argb;
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = reinterpret_cast<std::uint8_t*>(image.pixels.data());
    config.output.u.RGBA.stride = image.width * 4;
    config.output.u.RGBA.size = image.pixels.size() * 4;
    const VP8StatusCode status = WebPDecode(data, size, &config);
    WebPFreeDecBuffer(&config.output);
    if (status != VP8_STATUS_OK) {
        return std::nullopt;
    }
    for (std::uint32_t& pixel : image.pixels) {
        pixel &= 0x00FFFFFF;
    }
    return image;
}

struct DemuxDeleter {
    void operator()(WebPDemuxer* demux) const { WebPDemuxDelete(demux); }
};

struct IteratorRelease {
    void operator()(WebPIterator* iterator) const { WebPDemuxReleaseIterator(iterator); }
};

std::optional<RgbImage> DecodeFirstFrame(std::span<const std::uint8_t> file, const DecodePlan& plan) {
    const WebPData data{file.data(), file.size()};
    const std::unique_ptr<WebPDemuxer, DemuxDeleter> demux(WebPDemux(&data));
    if (!demux) {
        return std::nullopt;
    }
    WebPIterator frame;
    if (!WebPDemuxGetFrame(demux.get(), 1, &frame)) {
        return std::nullopt;
    }
    const std::unique_ptr<WebPIterator, IteratorRelease> release(&frame);
    if (frame.x_offset != 0 || frame.y_offset != 0 ||
        static_cast<std::uint32_t>(frame.width) != WebPDemuxGetI(demux.get(), WEBP_FF_CANVAS_WIDTH) ||
        static_cast<std::uint32_t>(frame.height) != WebPDemuxGetI(demux.get(), WEBP_FF_CANVAS_HEIGHT)) {
        return std::nullopt;
    }
    return DecodeStill(frame.fragment.bytes, frame.fragment.size, plan);
}

} // namespace

std::optional<RgbImage> WebpDecoder::Decode(std::span<const std::uint8_t> file, const DecodePlan& plan) {
    if (file.size() < 12 || std::memcmp(file.data(), "RIFF", 4) != 0 || std::memcmp(file.data() + 8, "WEBP", 4) != 0) {
        return std::nullopt;
    }
    WebPBitstreamFeatures features;
    if (WebPGetFeatures(file.data(), file.size(), &features) != VP8_STATUS_OK) {
        return std::nullopt;
    }
    return features.has_animation ? DecodeFirstFrame(file, plan) : DecodeStill(file.data(), file.size(), plan);
}

} // namespace zarvo
