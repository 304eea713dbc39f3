/*
 * Owns a zero-filled pixel vector and a Cairo surface laid over that same memory, so direct writes
 * and Cairo drawing share one buffer. The vector must not be reallocated while the surface lives,
 * because the surface only borrows its pointer.
 */
#include "platform/gfx/Bitmap.h"

#include <cairo.h>

#include <cmath>

namespace gfx {

Bitmap::Bitmap(PixelSize size, float scale) : scale_(scale > 0 && std::isfinite(scale) ? scale : 1) {
    if (!size.isEmpty() && Image::sizeAllowed(size.width, size.height)) size_ = size;
    data_.assign(std::size_t(size_.width) * size_.height, 0);
    surface_ = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(data_.data()),
                                                   CAIRO_FORMAT_ARGB32, size_.width, size_.height, size_.width * 4);
}

Bitmap::~Bitmap() { cairo_surface_destroy(surface_); }

void Bitmap::markChanged() {
    cairo_surface_mark_dirty(surface_);
    ++changes_;
}

std::unique_ptr<Context> Bitmap::makeContext() {
    cairo_t* cr = cairo_create(surface_);
    cairo_scale(cr, scale_, scale_);
    auto ctx = std::make_unique<Context>(cr, scale_);
    // The context took its own reference, so this one can go.
    cairo_destroy(cr);
    return ctx;
}

ImagePtr Bitmap::snapshot() const {
    if (size_.isEmpty()) return nullptr;
    // Finishes pending Cairo drawing before the pixels are read directly.
    cairo_surface_flush(surface_);
    return Image::fromPixels(size_, data_.data(), 0, scale_);
}

} // namespace gfx
