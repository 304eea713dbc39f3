#pragma once
// Decoders and encoders behind Image and AnimatedImage: PNG (libpng),
// JPEG (libjpeg-turbo) and GIF (giflib). Pixels are premultiplied ARGB32
// words, (a << 24) | (r << 16) | (g << 8) | b, rows packed tightly.
// Every decoder checks the declared size against Image::sizeAllowed before
// it allocates a pixel.
#include "platform/gfx/Image.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace gfx {

class ImageCodec {
public:
    enum class Kind { Unknown, Png, Jpeg, Gif };
    static Kind sniff(const std::uint8_t* data, std::size_t size);

    struct Pixels {
        PixelSize size;
        std::vector<std::uint32_t> data;
    };
    struct Frames {
        PixelSize canvas;
        std::vector<std::vector<std::uint32_t>> frames;  // whole canvases, composited
        std::vector<double> delays;                       // seconds
        int loopCount = -1;                               // -1: no loop extension
    };

    // Any of the three kinds; a GIF gives its first frame, composited.
    static std::optional<Pixels> decode(const std::uint8_t* data, std::size_t size);
    static std::optional<Pixels> decodePng(const std::uint8_t* data, std::size_t size);
    static std::optional<Pixels> decodeJpeg(const std::uint8_t* data, std::size_t size);

    // Decoding for a picture shown at `bound` pixels: no side comes out
    // larger than the bound's (a picture smaller than the bound keeps its
    // size; an empty bound means the whole picture). Each output pixel is the
    // mean of the source pixels it covers. A JPEG is decoded reduced by
    // libjpeg (1/8 to 8/8) and then averaged row by row, so its full size is
    // never allocated; a PNG or GIF is decoded whole, averaged down in one
    // pass and its full buffer freed before this returns.
    static std::optional<Pixels> decode(const std::uint8_t* data, std::size_t size, PixelSize bound);
    static std::optional<Pixels> decodePng(const std::uint8_t* data, std::size_t size, PixelSize bound);
    static std::optional<Pixels> decodeJpeg(const std::uint8_t* data, std::size_t size, PixelSize bound);
    // The size a picture of `source` pixels is decoded at for `bound`.
    static PixelSize fittedSize(PixelSize source, PixelSize bound);
    // The pixel size the header declares, without decoding any pixel; none
    // for data of another kind or a header that cannot be read.
    static std::optional<PixelSize> probe(const std::uint8_t* data, std::size_t size);
    // Area-averages premultiplied pixels (tight rows) to a smaller or equal
    // size; the input is left as it is.
    static std::vector<std::uint32_t> reduce(PixelSize from, const std::uint32_t* pixels, PixelSize to);
    // firstOnly stops after the first frame. The frames together may not
    // exceed Image::kMaxPixels pixels.
    static std::optional<Frames> decodeGif(const std::uint8_t* data, std::size_t size, bool firstOnly);

    // stride in bytes.
    static std::vector<std::uint8_t> encodePng(PixelSize size, const std::uint32_t* pixels, int stride);
    static std::vector<std::uint8_t> encodeJpeg(PixelSize size, const std::uint32_t* pixels, int stride,
                                                int quality);

    static std::uint32_t premultiply(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a);
    // Back to straight r, g, b, a bytes.
    static void unpremultiply(std::uint32_t argb, std::uint8_t out[4]);
};

} // namespace gfx
