/*
 * Turns picture data into one immutable, shared object holding frames, delays and loop count.
 * Files are read whole and handed to fromBytes, which sniffs the format: a GIF is decoded frame by
 * frame, and other data is tried as a still image. Failure at a step gives null, not a partial
 * animation.
 */
#include "platform/gfx/AnimatedImage.h"

#include "platform/base/Files.h"
#include "platform/gfx/ImageCodec.h"

namespace gfx {

AnimatedImagePtr AnimatedImage::fromFile(const std::string& path) {
    if (path.empty()) return nullptr;
    auto bytes = base::Files::readBytes(path);
    if (!bytes) return nullptr;
    return fromBytes(bytes->data(), bytes->size());
}

AnimatedImagePtr AnimatedImage::fromBytes(const std::uint8_t* data, std::size_t size) {
    if (ImageCodec::sniff(data, size) == ImageCodec::Kind::Gif) {
        auto decoded = ImageCodec::decodeGif(data, size, false);
        if (!decoded) return nullptr;
        std::vector<ImagePtr> frames;
        frames.reserve(decoded->frames.size());
        for (auto& pixels : decoded->frames) {
            // The decoded pixels are moved into the image, so decoded->frames holds nothing usable
            // afterwards; delays, loop count and canvas are still taken from decoded below.
            auto image = Image::fromPixels(decoded->canvas, std::move(pixels));
            if (!image) return nullptr;
            frames.push_back(std::move(image));
        }
        return std::make_shared<const AnimatedImage>(std::move(frames), std::move(decoded->delays),
                                                     decoded->loopCount, decoded->canvas);
    }
    auto still = Image::fromBytes(data, size);
    if (!still) return nullptr;
    PixelSize canvas = still->pixelSize();
    return std::make_shared<const AnimatedImage>(std::vector<ImagePtr>{still}, std::vector<double>{0.0}, -1,
                                                 canvas);
}

double AnimatedImage::duration() const {
    double total = 0;
    for (double d : delays_) total += d;
    return total;
}

} // namespace gfx
