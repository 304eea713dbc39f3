#pragma once
// A retained pixel buffer a layer can show: premultiplied ARGB32 words in
// Cairo's native-endian layout, (a << 24) | (r << 16) | (g << 8) | b.
// Whoever writes into it calls markChanged() so that the renderer uploads it
// again; changeCount() tells the renderer whether its copy is current.
#include "platform/gfx/Context.h"
#include "platform/gfx/Image.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace gfx {

class Bitmap;
using BitmapPtr = std::shared_ptr<Bitmap>;

class Bitmap {
public:
    // A size outside Image's limits gives an empty (0 × 0) bitmap. Starts
    // transparent.
    explicit Bitmap(PixelSize size, float scale = 1);
    ~Bitmap();
    Bitmap(const Bitmap&) = delete;
    Bitmap& operator=(const Bitmap&) = delete;

    PixelSize pixelSize() const { return size_; }
    float scale() const { return scale_; }
    Size size() const { return {float(size_.width) / scale_, float(size_.height) / scale_}; }
    bool isEmpty() const { return size_.isEmpty(); }

    std::uint32_t* pixels() { return data_.data(); }
    const std::uint32_t* pixels() const { return data_.data(); }
    int stride() const { return size_.width * 4; }

    // Also tells Cairo that the pixels were written behind its back.
    void markChanged();
    std::uint64_t changeCount() const { return changes_; }

    // A context drawing into the buffer in points (scale applied). Call
    // markChanged() when done.
    std::unique_ptr<Context> makeContext();
    // A Cairo surface over the buffer (owned by the bitmap).
    cairo_surface_t* cairoSurface() const { return surface_; }
    // A copy of the current pixels.
    ImagePtr snapshot() const;

private:
    PixelSize size_;
    float scale_ = 1;
    std::vector<std::uint32_t> data_;
    cairo_surface_t* surface_ = nullptr;
    std::uint64_t changes_ = 0;
};

} // namespace gfx
