#pragma once
// Immutable picture: premultiplied ARGB32 pixels (Cairo's native-endian
// format), a scale (1 or 2), an orientation and, for stretchable images,
// cap insets. Images are shared by pointer (ImagePtr) and may be shared
// between threads; every "change" makes a new Image that shares the pixels
// where it can.
#include "platform/gfx/Geometry.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

typedef struct _cairo_surface cairo_surface_t;

namespace gfx {

struct PixelSize {
    int width = 0, height = 0;
    friend constexpr bool operator==(const PixelSize&, const PixelSize&) = default;
    constexpr bool isEmpty() const { return width <= 0 || height <= 0; }
};

// Numbers are the original platform's.
enum class ImageOrientation : int {
    Up = 0,
    Down = 1,           // 180°
    Left = 2,           // 90° anticlockwise
    Right = 3,          // 90° clockwise
    UpMirrored = 4,     // mirrored horizontally, then as above
    DownMirrored = 5,
    LeftMirrored = 6,
    RightMirrored = 7,
};

class Image;
using ImagePtr = std::shared_ptr<const Image>;

class Image {
public:
    // Pictures larger than this are refused before any pixel is allocated.
    static constexpr std::int64_t kMaxSide = 16384;
    static constexpr std::int64_t kMaxPixels = 64ll * 1024 * 1024;
    static bool sizeAllowed(std::int64_t width, std::int64_t height);

    // PNG, JPEG or GIF (its first frame, composited), recognised by content.
    // None when the file is missing, unreadable, truncated, of another kind
    // or too large. Scale 1; EXIF orientation is not applied. Results go
    // through the decode cache (keyed by path, size and modification time).
    static ImagePtr fromFile(const std::string& path);
    // fromFile for a picture shown at `bound` pixels: no side is decoded
    // larger than the bound's (an empty bound means the whole picture), and
    // a JPEG is never decoded whole first. The decode cache keys the result
    // by the bound too.
    static ImagePtr fromFileFitting(const std::string& path, PixelSize bound);
    static ImagePtr fromBytesFitting(const std::uint8_t* data, std::size_t size, PixelSize bound,
                                     float scale = 1);
    // The pixel size a picture file declares, read from its header without
    // decoding; none when it is missing, of another kind or unreadable.
    static std::optional<PixelSize> pixelSizeOfFile(const std::string& path);
    static ImagePtr fromBytes(const std::uint8_t* data, std::size_t size, float scale = 1);
    static ImagePtr fromBytes(const std::vector<std::uint8_t>& bytes, float scale = 1);
    // Looks in the resources root under the exact name; a name without an
    // extension also tries ".png". On a scale-2 screen "base@2x.ext" is
    // preferred and gets scale 2. Cached per name for the life of the process.
    static ImagePtr named(const std::string& name);
    // Copies premultiplied ARGB32 pixels (stride in bytes; 0 means tight).
    static ImagePtr fromPixels(PixelSize size, const std::uint32_t* pixels,
                               std::size_t strideBytes = 0, float scale = 1);
    static ImagePtr fromPixels(PixelSize size, std::vector<std::uint32_t> pixels, float scale = 1);
    // A copy of what a Cairo image surface holds (ARGB32 or RGB24, which
    // becomes opaque).
    static ImagePtr fromSurface(cairo_surface_t* surface, float scale = 1);

    PixelSize pixelSize() const { return pixelSize_; }
    float scale() const { return scale_; }
    // Points: pixelSize / scale, width and height swapped for the
    // orientations 2, 3, 6 and 7.
    Size size() const;
    ImageOrientation orientation() const { return orientation_; }
    bool isStretchable() const { return stretchable_; }
    // Caps in points (only meaningful when isStretchable()).
    EdgeInsets capInsets() const { return caps_; }

    // Row-major premultiplied ARGB32; stride() bytes per row.
    const std::uint32_t* pixels() const;
    int stride() const;
    std::uint32_t pixelAt(int x, int y) const;   // 0 outside
    std::size_t byteSize() const;
    // Whether every pixel has a full alpha, worked out once for the pixels
    // (on first asking, on any thread) and kept with them.
    bool isOpaque() const;
    // Whether isOpaque has been worked out for these pixels (for tests).
    bool opacityKnown() const;
    // A Cairo image surface over the pixels, owned by the image; use it only
    // as a source, on the main thread.
    cairo_surface_t* cairoSurface() const;
    // A new Cairo surface over the pixels that keeps them alive as long as
    // it lives; the caller destroys it. Safe on any thread.
    cairo_surface_t* newCairoSurface() const;
    // True when both images share the same pixel buffer.
    bool sharesPixelsWith(const Image& other) const { return buffer_ == other.buffer_; }

    // Keeps the pixels, changes only the orientation.
    ImagePtr withOrientation(ImageOrientation orientation) const;
    ImagePtr withScale(float scale) const;
    // A cap c > 0 keeps the first c points and the last (size − c − 1)
    // points, stretching the 1-point band between them; a cap of 0 scales
    // that direction whole.
    ImagePtr stretchable(float leftCap, float topCap) const;
    // Keeps the four caps (points) and stretches the middle between them.
    ImagePtr resizable(float top, float left, float bottom, float right) const;
    ImagePtr resizable(const EdgeInsets& caps) const {
        return resizable(caps.top, caps.left, caps.bottom, caps.right);
    }
    // The pixel rectangle clipped to the image; none when nothing is left.
    ImagePtr cropped(const Rect& pixelRect) const;
    // Bilinear resampling to a new pixel size (same scale and orientation).
    ImagePtr scaledTo(PixelSize size) const;

    // Unpremultiplied 8-bit RGBA PNG; empty on failure.
    std::vector<std::uint8_t> encodePng() const;
    // JPEG at quality q × 100 (1.0 gives 100), 4:4:4 sampling; empty on
    // failure.
    std::vector<std::uint8_t> encodeJpeg(float quality) const;

    // Decode cache of fromFile: least recently used images are dropped once
    // the total passes the budget (bytes of pixels).
    static void setDecodeCacheBudget(std::size_t bytes);
    static std::size_t decodeCacheBudget();
    static std::size_t decodeCacheBytes();
    // Empties the decode cache and the per-name cache.
    static void clearCaches();

    struct Buffer;
    Image(std::shared_ptr<Buffer> buffer, float scale);
    ~Image();
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

private:
    std::shared_ptr<Buffer> buffer_;
    PixelSize pixelSize_;
    float scale_ = 1;
    ImageOrientation orientation_ = ImageOrientation::Up;
    bool stretchable_ = false;
    EdgeInsets caps_;

    std::shared_ptr<Image> copyWithSamePixels() const;
};

// The scale of the screen images and bitmap contexts default to (1 or 2).
// The device layer sets it; tests reset it to 1.
float screenScale();
void setScreenScale(float scale);

} // namespace gfx
