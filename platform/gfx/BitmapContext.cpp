/*
 * Creates an image surface sized in pixels from a size in points, then lets the Context base draw
 * on it in points. Refused sizes leave a 0 × 0 surface, for which image() gives null.
 */
#include "platform/gfx/BitmapContext.h"

#include <cairo.h>

#include <cmath>

namespace gfx {

// The base class needs a cairo_t before the members exist, so this temporary makes surface and
// cairo_t first and hands them over through the private constructor.
struct BitmapContext::Parts {
    cairo_surface_t* surface = nullptr;
    cairo_t* cr = nullptr;
    PixelSize pixels;
    float scale = 1;

    Parts(Size size, bool opaque, float s) {
        scale = (s > 0 && std::isfinite(s)) ? s : screenScale();
        if (std::isfinite(size.width) && std::isfinite(size.height) && size.width > 0 && size.height > 0) {
            // The small deduction absorbs float error before rounding up: 30.00005 gives 30
            // pixels, while 30.2 still gives 31.
            double w = std::ceil(double(size.width) * scale - 1e-4);
            double h = std::ceil(double(size.height) * scale - 1e-4);
            if (Image::sizeAllowed(std::int64_t(w), std::int64_t(h))) pixels = {int(w), int(h)};
        }
        surface = cairo_image_surface_create(opaque ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32, pixels.width,
                                             pixels.height);
        cr = cairo_create(surface);
        cairo_scale(cr, scale, scale);
    }
    ~Parts() { cairo_destroy(cr); }  // the context holds its own reference
};

BitmapContext::BitmapContext(Size sizePoints, bool opaque, float scale)
    : BitmapContext(Parts(sizePoints, opaque, scale), opaque) {}

BitmapContext::BitmapContext(const Parts& parts, bool opaque)
    : Context(parts.cr, parts.scale), surface_(parts.surface), pixels_(parts.pixels), scale_(parts.scale),
      opaque_(opaque) {}

// Ownership of the surface came from Parts, which does not release it.
BitmapContext::~BitmapContext() { cairo_surface_destroy(surface_); }

ImagePtr BitmapContext::image() const {
    if (pixels_.isEmpty()) return nullptr;
    cairo_surface_flush(surface_);
    return Image::fromSurface(surface_, scale_);
}

} // namespace gfx
