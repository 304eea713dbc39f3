#pragma once
// Paints what one layer shows of its own, in its bounds space: shadow,
// background, contents, drawn content and border (painter's order). The
// sublayers are the Renderer's business.
#include "platform/gfx/Geometry.h"
#include "platform/gfx/Image.h"
#include "platform/layer/LayerState.h"

#include <cstdint>

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;
typedef struct _cairo_matrix cairo_matrix_t;

namespace render {

class LayerPainter {
public:
    // Paints the layer's own visuals at the given opacity. The user space of
    // `cr` is the layer's bounds space. `bitmapPicture` is the current
    // picture of the state's contents bitmap, shown when there are no
    // contents images.
    static void paint(cairo_t* cr, const layer::LayerState& state, double opacity,
                      const gfx::Image* bitmapPicture = nullptr);

    // Everything but the shadow.
    static void paintBody(cairo_t* cr, const layer::LayerState& state, double opacity,
                          const gfx::Image* bitmapPicture = nullptr);

    // The shadow takes the shape of what the layer itself shows, blurred by
    // the shadow radius. paintShadow makes its mask and paints it; a caller
    // that keeps masks between frames makes and paints them itself.
    static void paintShadow(cairo_t* cr, const layer::LayerState& state, double opacity,
                            const gfx::Image* bitmapPicture = nullptr);
    static bool hasShadow(const layer::LayerState& state);
    // Device pixels per point of the current user space.
    static double deviceScale(cairo_t* cr);
    // An A8 mask of the layer's shape at `scale` pixels per point, blurred,
    // with `margin` pixels around the bounds; null when there is none. The
    // caller destroys it.
    static cairo_surface_t* makeShadowMask(const layer::LayerState& state, const gfx::Image* bitmapPicture,
                                           double scale, int* margin);
    static void paintShadowMask(cairo_t* cr, const layer::LayerState& state, double opacity, cairo_surface_t* mask,
                                double scale, int margin);
    static void paintBackground(cairo_t* cr, const layer::LayerState& state, double opacity);
    // The contents picture (or bitmap) with gravity, contents rectangle,
    // contents scale and orientation. Parts of the contents rectangle
    // outside the unit square show nothing.
    static void paintContents(cairo_t* cr, const layer::LayerState& state, double opacity,
                              const gfx::Image* bitmapPicture = nullptr);
    static void paintDrawnContents(cairo_t* cr, const layer::LayerState& state, double opacity);
    static void paintBorder(cairo_t* cr, const layer::LayerState& state, double opacity);

    // The bounds as a path, rounded by the corner radius.
    static void boundsPath(cairo_t* cr, const layer::LayerState& state);
    static void roundedRectPath(cairo_t* cr, const gfx::Rect& rect, double radius);

    // Where contents of `contentSize` points go in the bounds under a gravity
    // (before the contents rectangle picks its part).
    static gfx::Rect gravityRect(layer::ContentsGravity gravity, const gfx::Rect& bounds, gfx::Size contentSize);

    // Draws the part `sourcePoints` of a picture, measured in its oriented
    // point space (one pixel is `pointsPerPixel` points), stretched onto
    // `target` in user space and clipped to where the picture itself lands.
    // `unchanging` tells that the surface's pixels never change: a picture
    // drawn turned may then be kept, drawn, with it while it stands still.
    // Whether a user space (its matrix to device pixels) lies turned
    // against the pixels: neither upright nor a quarter turn. Such pictures
    // go through a coverage mask of their rectangle.
    static bool turnedAgainstPixels(const cairo_matrix_t& m);
    // Pictures drawn through a coverage mask so far, in this process.
    static std::uint64_t maskedPictureCount();

    static void paintPicture(cairo_t* cr, cairo_surface_t* surface, gfx::PixelSize pixels,
                             gfx::ImageOrientation orientation, double pointsPerPixel, const gfx::Rect& sourcePoints,
                             const gfx::Rect& target, double opacity, bool unchanging = false);
};

} // namespace render
