// What a walk is sure to paint opaque: the sublayers that hide what is
// drawn before them, and the cover of a whole screen.
#include "platform/render/LayerPainter.h"
#include "platform/render/RendererImpl.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

namespace render {

// Works out which device pixels a drawing is sure to paint opaque, as a cairo region that grows by
// union. addOpaqueCover walks an upright subtree and adds backgrounds and pictures; shownOf uses
// it to find the sublayers hidden behind later ones. For a whole screen, screenCover starts
// addScreenCover at each window, which carries a full matrix down through turned layers and hands
// over to addOpaqueCover at the first upright one. Whatever cannot be judged is left out: a cover
// too small costs some drawing, one too large would leave wrong pixels.
bool Renderer::Impl::pictureIsOpaque(const gfx::ImagePtr& image) {
    auto it = opaqueAnswers.find(image.get());
    // The table is keyed by address, which a new image can take once an old one is freed.
    // Comparing the locked pointer with the asked one keeps the old image's answer from being
    // given for the new.
    if (it != opaqueAnswers.end() && it->second.image.lock() == image) return it->second.opaque;
    const bool opaque = image->isOpaque();
    opaqueAnswers[image.get()] = OpaqueAnswer{image, opaque};
    return opaque;
}

// Answers false for whatever it cannot read: no surface, one that is not in memory, or a format
// other than the two handled. RGB24 has no alpha, so its pixels need no look.
bool Renderer::Impl::surfaceIsOpaque(cairo_surface_t* surface) {
    if (!surface || cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE) return false;
    const cairo_format_t format = cairo_image_surface_get_format(surface);
    if (format == CAIRO_FORMAT_RGB24) return true;
    if (format != CAIRO_FORMAT_ARGB32) return false;
    // Drawing still pending on the surface has to reach memory before the pixels are read
    // directly.
    cairo_surface_flush(surface);
    const int w = cairo_image_surface_get_width(surface), h = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    bool opaque = data && w > 0 && h > 0;
    // A row at a time, without a branch per pixel: the pixels' bits taken
    // together keep a full alpha only when every one has it.
    for (int y = 0; opaque && y < h; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(data + std::ptrdiff_t(y) * stride);
        // Alphas of 0xff and 0xfe in one row leave 0xfe, so the row fails and the outer loop ends
        // there.
        std::uint32_t all = 0xffffffffu;
        for (int x = 0; x < w; ++x) all &= row[x];
        opaque = (all >> 24) == 0xff;
    }
    return opaque;
}

// A point x of the layer's bounds space stands at x * scale + tx on the device; the caller has
// already checked that the placement is upright. The budget is shared by reference through the
// whole walk, one taken per layer, and running out merely adds less.
void Renderer::Impl::addOpaqueCover(const Node& n, const LayerState& s, double tx, double ty, double scale,
                                    const gfx::Rect& limit, cairo_region_t* region, Pass& p, int depth, int& budget) {
    if (--budget < 0 || depth > 6 || !n.live) return;
    if (s.hidden || s.opacity < 1 || !finite(s.bounds) || s.kind != layer::LayerKind::Plain) return;
    // A running transition shows its own pictures in place of the subtree, so the layers say
    // nothing about what is painted.
    if (p.mode == RenderMode::Presentation && n.live->transitionAt(p.t)) return;
    const gfx::Rect b = s.bounds.standardized();
    auto add = [&](gfx::Rect r) {
        // Edges round inward after being held to the limit: 10.3 to 20.7 becomes 11 to 20, as
        // pixels covered in part are not opaque. The negated comparisons below also turn away
        // edges that are not numbers.
        const double x1 = std::ceil(std::max(double(r.minX()) * scale + tx, double(limit.minX())));
        const double y1 = std::ceil(std::max(double(r.minY()) * scale + ty, double(limit.minY())));
        const double x2 = std::floor(std::min(double(r.maxX()) * scale + tx, double(limit.maxX())));
        const double y2 = std::floor(std::min(double(r.maxY()) * scale + ty, double(limit.maxY())));
        if (!(x2 > x1) || !(y2 > y1) || x2 - x1 > 1e6 || y2 - y1 > 1e6) return;
        cairo_rectangle_int_t box{int(x1), int(y1), int(x2 - x1), int(y2 - y1)};
        cairo_region_union_rectangle(region, &box);
    };
    // Rounded corners leave pixels unpainted, so a rounded background counts for nothing; the
    // layer's sublayers may still count.
    if (s.backgroundColor.a >= 1 && !(s.cornerRadius > 0)) add(b);
    if (s.contents && s.contentsScale == 1 && s.contentsRect == gfx::Rect(0, 0, 1, 1) &&
        s.contents->orientation() == gfx::ImageOrientation::Up) {
        const gfx::PixelSize px = s.contents->pixelSize();
        const gfx::Rect target =
            LayerPainter::gravityRect(s.contentsGravity, b, gfx::Size{float(px.width), float(px.height)});
        // One pixel of the picture a point: an opaque picture then paints
        // every device pixel it covers whole opaque, wherever it stands (its
        // edge pixels repeat beyond it, so every sample there is opaque); a
        // stretchable one only with its corner on a whole device pixel, its
        // parts then meeting on whole pixels.
        const double ox = double(target.origin.x) * scale + tx, oy = double(target.origin.y) * scale + ty;
        const bool exact = target.size.width == float(px.width) && target.size.height == float(px.height) &&
                           (!s.contents->isStretchable() || (ox == std::floor(ox) && oy == std::floor(oy)));
        // The picture's pixels are asked about last, after the cheap tests have passed.
        if (exact && !px.isEmpty() && !(s.cornerRadius > 0) && pictureIsOpaque(s.contents))
            add(s.masksToBounds ? target.intersection(b) : target);
    }
    // Without a mask, sublayers may reach beyond the bounds, so they keep the caller's limit.
    gfx::Rect inner = limit;
    if (s.masksToBounds) {
        // A rounded mask cuts the sublayers along a curve, which a rectangular limit cannot
        // express.
        if (s.cornerRadius > 0) return;
        inner = inner.intersection(gfx::Rect(float(b.origin.x * scale + tx), float(b.origin.y * scale + ty),
                                             float(b.size.width * scale), float(b.size.height * scale)));
        if (inner.isEmpty()) return;
    }
    for (const Node& child : childrenOf(n)) {
        const LayerState cs = stateOf(child, p);
        const Homography h = homographyOf(localToParent(cs));
        // Only sublayers that are moved, not scaled or turned, keep the one scale and offset
        // valid. With scale 2 and tx 5, a sublayer moved by 10 gets tx 5 + 2 * 10 = 25.
        if (!h.isAffine() || h.m[0][0] != 1 || h.m[1][1] != 1 || h.m[0][1] != 0 || h.m[1][0] != 0) continue;
        addOpaqueCover(child, cs, tx + scale * h.m[2][0], ty + scale * h.m[2][1], scale, inner, region, p, depth + 1,
                       budget);
    }
}

// Finds the first sublayer that needs drawing, and whether the layer's own content needs it too.
// Every early return hands back the default answer, made before anything was proved.
Renderer::Impl::Shown Renderer::Impl::shownOf(cairo_t* cr, const LayerState& s, const std::vector<Node>& children,
                                              Pass& p) {
    Shown shown;
    if (children.empty() || !children.front().live) return shown;
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    // Upright, as many device pixels a point across as down.
    if (!(m.xx > 0) || m.yy != m.xx || m.xy != 0 || m.yx != 0) return shown;
    const double scale = m.xx;
    double ox1 = 0, oy1 = 0, ox2 = 0, oy2 = 0;
    cairo_save(cr);
    // Clip extents come in user space, so the matrix is set to identity for the question to get
    // device pixels, then restored.
    cairo_identity_matrix(cr);
    cairo_clip_extents(cr, &ox1, &oy1, &ox2, &oy2);
    cairo_restore(cr);
    // Within a layer that masks to its bounds the sublayers show within
    // the clip narrowed to them.
    double cx1 = ox1, cy1 = oy1, cx2 = ox2, cy2 = oy2;
    bool maskWithinClip = true;
    if (s.masksToBounds) {
        const gfx::Rect b = s.bounds.standardized();
        const double bx1 = b.minX() * scale + m.x0, by1 = b.minY() * scale + m.y0;
        const double bx2 = b.maxX() * scale + m.x0, by2 = b.maxY() * scale + m.y0;
        // True when the bounds hold the whole clip and have square corners, so that the mask cuts
        // nothing off.
        maskWithinClip = !(s.cornerRadius > 0) && bx1 <= std::floor(ox1) && by1 <= std::floor(oy1) &&
                         bx2 >= std::ceil(ox2) && by2 >= std::ceil(oy2);
        cx1 = std::max(cx1, bx1);
        cy1 = std::max(cy1, by1);
        cx2 = std::min(cx2, bx2);
        cy2 = std::min(cy2, by2);
    }
    // Here edges round outward, unlike in addOpaqueCover: a pixel the clip merely touches must be
    // covered as well.
    cx1 = std::floor(cx1);
    cy1 = std::floor(cy1);
    cx2 = std::ceil(cx2);
    cy2 = std::ceil(cy2);
    if (!(cx2 > cx1) || !(cy2 > cy1) || cx2 - cx1 > 1e6 || cy2 - cy1 > 1e6) return shown;
    const cairo_rectangle_int_t clip{int(cx1), int(cy1), int(cx2 - cx1), int(cy2 - cy1)};
    const gfx::Rect limit(float(cx1), float(cy1), float(cx2 - cx1), float(cy2 - cy1));
    // The layer's own content can be dropped only if the area tested is the whole clip. With a
    // clip of 0 to 100 and a mask of 10 to 60, sublayers filling the mask hide earlier sublayers,
    // but not the layer's shadow outside it.
    const bool ownAsked = maskWithinClip && cx1 == std::floor(ox1) && cy1 == std::floor(oy1) &&
                          cx2 == std::ceil(ox2) && cy2 == std::ceil(oy2);
    // What the last few sublayers cover together hides all before them.
    constexpr std::size_t kAsked = 3;
    cairo_region_t* region = cairo_region_create();
    int budget = 64;
    for (std::size_t k = 0; k < children.size() && k < kAsked; ++k) {
        const std::size_t i = children.size() - 1 - k;
        // Nothing comes before the first sublayer but the layer's own content, so testing it is
        // useless when that must be drawn anyway.
        if (i == 0 && !ownAsked) break;
        const LayerState cs = stateOf(children[i], p);
        const Homography h = homographyOf(localToParent(cs));
        if (!h.isAffine() || h.m[0][0] != 1 || h.m[1][1] != 1 || h.m[0][1] != 0 || h.m[1][0] != 0) continue;
        addOpaqueCover(children[i], cs, m.x0 + scale * h.m[2][0], m.y0 + scale * h.m[2][1], scale, limit, region, p,
                       0, budget);
        // The region gathers over the turns. If, of five sublayers, the last covers the left half
        // and the fourth the right half, first becomes 3 and sublayers 0 to 2 are hidden.
        if (cairo_region_contains_rectangle(region, &clip) == CAIRO_REGION_OVERLAP_IN) {
            shown.first = i;
            shown.own = !ownAsked;
            break;
        }
    }
    cairo_region_destroy(region);
    return shown;
}

// The limit is passed by value, so each branch narrows its own. A turned layer adds nothing
// itself, but its sublayers may be turned back upright, as on a screen held sideways.
void Renderer::Impl::addScreenCover(const Node& n, const cairo_matrix_t& ctm, gfx::Rect limit, cairo_region_t* region,
                                    Pass& p, int depth, int& budget) {
    if (--budget < 0 || depth > 8 || !n.live) return;
    const LayerState s = stateOf(n, p);
    if (s.hidden || s.opacity < 1 || !finite(s.bounds) || s.kind != layer::LayerKind::Plain) return;
    const Homography h = homographyOf(localToParent(s));
    if (!h.isAffine() || h.m[2][2] != 1) return;
    cairo_matrix_t local, placed;
    cairo_matrix_init(&local, h.m[0][0], h.m[0][1], h.m[1][0], h.m[1][1], h.m[2][0], h.m[2][1]);
    cairo_matrix_multiply(&placed, &local, &ctm);
    const double det = placed.xx * placed.yy - placed.xy * placed.yx;
    // A collapsed layer paints nothing, and a single-sided one with a determinant of zero or less
    // is seen from behind and not drawn.
    if (!(std::fabs(det) > 1e-12) || !std::isfinite(det) || !(s.doubleSided || det > 0)) return;
    // Upright at as many pixels a point across as down (a screen of two
    // pixels a point, a zoomed window): whole device pixels are counted
    // there as on a screen of one.
    if (placed.xx > 0 && placed.yy == placed.xx && placed.xy == 0 && placed.yx == 0) {
        // The depth starts again at 0, but the budget runs on, so this layer is counted in both
        // walks.
        addOpaqueCover(n, s, placed.x0, placed.y0, placed.xx, limit, region, p, 0, budget);
        return;
    }
    if (p.mode == RenderMode::Presentation && n.live->transitionAt(p.t)) return;
    if (s.masksToBounds) {
        // Quarter and half turns keep the bounds a rectangle along the pixels; at any other angle
        // no rectangle gives the mask exactly.
        const bool alongPixels = (placed.xy == 0 && placed.yx == 0) || (placed.xx == 0 && placed.yy == 0);
        if (s.cornerRadius > 0 || !alongPixels) return;
        const Extent e = extentThrough(placed, s.bounds.standardized());
        limit = limit.intersection(gfx::Rect(float(e.x0), float(e.y0), float(e.x1 - e.x0), float(e.y1 - e.y0)));
        if (limit.isEmpty()) return;
    }
    for (const Node& child : childrenOf(n)) addScreenCover(child, placed, limit, region, p, depth + 1, budget);
}

std::vector<DeviceBox> Renderer::Impl::screenCover(const Screen& screen, double t, double pixelScale) {
    const cairo_matrix_t ctm = screenMatrix(screen, pixelScale);
    const DeviceBox whole = wholeScreen(screen, pixelScale);
    Pass p = screenPass(t, pixelScale);
    cairo_region_t* region = cairo_region_create();
    const gfx::Rect limit(0, 0, float(whole.width), float(whole.height));
    int budget = 256;
    for (const Layer* window : screen.windows)
        if (window) addScreenCover(Node{window, nullptr}, ctm, limit, region, p, 0, budget);
    std::vector<DeviceBox> cover;
    // The region's rectangles do not overlap, however much the layers did.
    const int pieces = cairo_region_num_rectangles(region);
    cover.reserve(std::size_t(pieces));
    for (int i = 0; i < pieces; ++i) {
        cairo_rectangle_int_t r;
        cairo_region_get_rectangle(region, i, &r);
        cover.push_back({r.x, r.y, r.width, r.height});
    }
    cairo_region_destroy(region);
    return cover;
}

} // namespace render
