#pragma once
// An off-screen context over its own pixels. Size in points; a scale of 0
// means the screen's scale. A non-opaque context starts transparent, an
// opaque one black (and its image has no transparency).
#include "platform/gfx/Context.h"
#include "platform/gfx/Image.h"

namespace gfx {

class BitmapContext : public Context {
public:
    BitmapContext(Size sizePoints, bool opaque = false, float scale = 0);
    ~BitmapContext() override;

    PixelSize pixelSize() const { return pixels_; }
    float contextScale() const { return scale_; }
    bool isOpaque() const { return opaque_; }
    // What has been drawn so far (a copy); none for an empty context.
    ImagePtr image() const;

private:
    struct Parts;
    BitmapContext(const Parts& parts, bool opaque);
    cairo_surface_t* surface_;
    PixelSize pixels_;
    float scale_;
    bool opaque_;
};

} // namespace gfx
