#include "platform/render/Renderer.h"

#include "platform/base/Files.h"
#include "platform/base/Object.h"
#include "platform/base/RunLoop.h"
#include "platform/base/TextReaders.h"
#include "platform/gfx/Bitmap.h"
#include "platform/render/LayerPainter.h"
#include "platform/render/ProjectiveMapper.h"
#include "platform/render/RippleWarp.h"

#include <cairo.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <mutex>

namespace render {

using layer::Layer;
using layer::LayerSnapshot;
using layer::LayerState;

namespace {

// Deeper trees than this are not drawn further (a guard, not a limit any
// real screen reaches).
constexpr int kMaxDepth = 256;

// A layer as the renderer walks it: a live layer or a committed snapshot.
struct Node {
    const Layer* live = nullptr;
    const LayerSnapshot* snapshot = nullptr;
};

Homography homographyOf(const gfx::Transform3D& m) {
    Homography h;
    h.m[0][0] = m.m11; h.m[0][1] = m.m12; h.m[0][2] = m.m14;
    h.m[1][0] = m.m21; h.m[1][1] = m.m22; h.m[1][2] = m.m24;
    h.m[2][0] = m.m41; h.m[2][1] = m.m42; h.m[2][2] = m.m44;
    return h;
}

// Bounds space → superlayer space.
gfx::Transform3D localToParent(const LayerState& s) {
    double ax = s.bounds.origin.x + s.anchorPoint.x * s.bounds.size.width;
    double ay = s.bounds.origin.y + s.anchorPoint.y * s.bounds.size.height;
    // Most layers are only moved: the two products below come to the sums
    // of their moves, taken here as they take them (each move stored as a
    // float, their sum rounded to one).
    const float mx = float(-ax), my = float(-ay);
    if (s.transform == gfx::Transform3D{} && std::isfinite(mx) && std::isfinite(my) && std::isfinite(s.position.x) &&
        std::isfinite(s.position.y)) {
        gfx::Transform3D m;
        m.m41 = float(double(mx) + double(s.position.x));
        m.m42 = float(double(my) + double(s.position.y));
        return m;
    }
    gfx::Transform3D m = gfx::Transform3D::concat(gfx::Transform3D::translation(-ax, -ay), s.transform);
    return gfx::Transform3D::concat(m, gfx::Transform3D::translation(s.position.x, s.position.y));
}

// The device-space bounding box of a rectangle of user space mapped
// through `m`.
struct Extent {
    double x0 = HUGE_VAL, y0 = HUGE_VAL, x1 = -HUGE_VAL, y1 = -HUGE_VAL;
};
Extent extentThrough(const cairo_matrix_t& m, const gfx::Rect& r) {
    Extent e;
    for (double ux : {double(r.minX()), double(r.maxX())})
        for (double uy : {double(r.minY()), double(r.maxY())}) {
            double dx = ux, dy = uy;
            cairo_matrix_transform_point(&m, &dx, &dy);
            e.x0 = std::min(e.x0, dx); e.x1 = std::max(e.x1, dx);
            e.y0 = std::min(e.y0, dy); e.y1 = std::max(e.y1, dy);
        }
    return e;
}

bool finite(const gfx::Rect& r) {
    return std::isfinite(r.origin.x) && std::isfinite(r.origin.y) && std::isfinite(r.size.width) &&
           std::isfinite(r.size.height);
}

double largestCoordinate(const gfx::Rect& r) {
    return std::max({std::fabs(r.minX()), std::fabs(r.maxX()), std::fabs(r.minY()), std::fabs(r.maxY()), 1.0f});
}

// Treats a plane map as affine when its perspective part moves w by less
// than a millionth over the rectangle.
bool effectivelyAffine(const Homography& h, const gfx::Rect& extent) {
    double span = largestCoordinate(extent);
    return (std::fabs(h.m[0][2]) + std::fabs(h.m[1][2])) * span <= 1e-6 * std::fabs(h.m[2][2]) && h.m[2][2] != 0;
}

double ctmScale(cairo_t* cr) {
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    double s = std::max(std::hypot(m.xx, m.yx), std::hypot(m.xy, m.yy));
    return std::isfinite(s) && s > 0 ? s : 1.0;
}

struct Surface {
    cairo_surface_t* surface = nullptr;
    Surface() = default;
    explicit Surface(cairo_surface_t* s) : surface(s) {}
    Surface(Surface&& o) noexcept : surface(o.surface) { o.surface = nullptr; }
    Surface& operator=(Surface&& o) noexcept {
        std::swap(surface, o.surface);
        return *this;
    }
    ~Surface() {
        if (surface) cairo_surface_destroy(surface);
    }
    explicit operator bool() const { return surface && cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS; }
};

Surface makeSurface(int w, int h) {
    if (w <= 0 || h <= 0 || w > Renderer::kMaxOffscreenSide || h > Renderer::kMaxOffscreenSide) return {};
    Surface s(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h));
    if (!s) return {};
    return s;
}

} // namespace

struct Renderer::Impl {
    // One drawing pass.
    struct Pass {
        double t = 0;
        RenderMode mode = RenderMode::Presentation;
        double maxScale = kMaxAffineScale;   // device pixels per point, at most
        int depth = 0;
        std::uint64_t serial = 0;
    };

    // From-pictures of running transitions, by snapshot.
    struct CachedPicture {
        std::weak_ptr<const LayerSnapshot> snapshot;
        std::uint64_t lastPass = 0;   // the last pass that drew it
        double scale = 0;
        int width = 0, height = 0;
        Surface surface;
        // The picture as the back of a folded page shows it, made when a
        // fold first needs it.
        Surface tinted;
    };
    std::map<const LayerSnapshot*, CachedPicture> pictures;
    struct LivePicture;

    std::uint64_t passes = 0;
    // Off-screen pictures of perspective layers made by the last pass.
    std::size_t picturesMade = 0;

    // Copies of contents bitmaps, taken again when the bitmap was marked
    // changed since.
    struct BitmapCopy {
        std::weak_ptr<gfx::Bitmap> bitmap;
        std::uint64_t changeCount = 0;
        gfx::ImagePtr image;
    };
    std::map<const gfx::Bitmap*, BitmapCopy> bitmaps;

    // Whether a picture is opaque in every pixel, learnt once per picture
    // (pictures do not change) and kept while it lives.
    struct OpaqueAnswer {
        std::weak_ptr<const gfx::Image> image;
        bool opaque = false;
    };
    std::map<const gfx::Image*, OpaqueAnswer> opaqueAnswers;

    // Blurred shadow masks of live layers, made again when what shapes them
    // changes.
    struct ShadowKey {
        float width = 0, height = 0, cornerRadius = 0, backgroundAlpha = 0, borderWidth = 0, borderAlpha = 0;
        float contentsScale = 0, shadowRadius = 0;
        gfx::Rect contentsRect;
        layer::ContentsGravity gravity = layer::ContentsGravity::Resize;
        bool masksToBounds = false;
        const void* contents = nullptr;
        const void* drawn = nullptr;
        double scale = 0;
        bool operator==(const ShadowKey&) const = default;
    };
    struct ShadowMask {
        std::weak_ptr<const base::Object> layer;
        ShadowKey key;
        Surface mask;
        int margin = 0;
        std::uint64_t lastPass = 0;
    };
    std::map<const Layer*, ShadowMask> shadows;

    void paintShadow(cairo_t* cr, const Node& n, const LayerState& s, double opacity, const gfx::Image* bitmap,
                     const Pass& p) {
        if (!n.live) {
            LayerPainter::paintShadow(cr, s, opacity, bitmap);
            return;
        }
        ShadowKey key;
        key.width = s.bounds.width();
        key.height = s.bounds.height();
        key.cornerRadius = s.cornerRadius;
        key.backgroundAlpha = s.backgroundColor.clamped().a;
        key.borderWidth = s.borderWidth;
        key.borderAlpha = s.borderColor.clamped().a;
        key.contentsScale = s.contentsScale;
        key.shadowRadius = s.shadowRadius;
        key.contentsRect = s.contentsRect;
        key.gravity = s.contentsGravity;
        key.masksToBounds = s.masksToBounds;
        key.contents = s.contents ? static_cast<const void*>(s.contents.get()) : static_cast<const void*>(bitmap);
        key.drawn = s.drawnContents.get();
        key.scale = LayerPainter::deviceScale(cr);
        ShadowMask& entry = shadows[n.live];
        if (entry.layer.lock().get() != n.live || !(entry.key == key) || !entry.mask.surface) {
            entry.layer = n.live->weak_from_this();
            entry.key = key;
            entry.margin = 0;
            entry.mask = Surface(LayerPainter::makeShadowMask(s, bitmap, key.scale, &entry.margin));
        }
        entry.lastPass = p.serial;
        LayerPainter::paintShadowMask(cr, s, opacity, entry.mask.surface, key.scale, entry.margin);
    }

    const gfx::Image* bitmapPicture(const LayerState& s) {
        const std::shared_ptr<gfx::Bitmap>& bitmap = s.contentsBitmap;
        if (s.contents || !bitmap || bitmap->isEmpty()) return nullptr;
        BitmapCopy& copy = bitmaps[bitmap.get()];
        if (copy.bitmap.lock() != bitmap || !copy.image || copy.changeCount != bitmap->changeCount()) {
            copy.bitmap = bitmap;
            copy.changeCount = bitmap->changeCount();
            copy.image = bitmap->snapshot();
        }
        return copy.image.get();
    }

    LayerState stateOf(const Node& n, const Pass& p) const {
        if (n.snapshot) return n.snapshot->state;
        return p.mode == RenderMode::Model ? n.live->model() : n.live->evaluate(p.t);
    }

    std::vector<Node> childrenOf(const Node& n) const {
        std::vector<Node> out;
        if (n.live) {
            for (const Layer* l : n.live->sublayersInDrawOrder())
                if (l) out.push_back({l, nullptr});
        } else {
            for (const auto& s : n.snapshot->sublayers)
                if (s) out.push_back({nullptr, s.get()});
            std::stable_sort(out.begin(), out.end(), [](const Node& a, const Node& b) {
                return a.snapshot->state.zPosition < b.snapshot->state.zPosition;
            });
        }
        return out;
    }

    // Draws a layer placed in its superlayer's space. `parent3D` is the
    // placement of that space in the plane being drawn (a transform layer
    // chain), or null when the superlayer is that plane.
    void drawNode(cairo_t* cr, const Node& n, const gfx::Transform3D* parent3D, double alpha, Pass& p) {
        if (p.depth >= kMaxDepth) return;
        LayerState s = stateOf(n, p);
        if (s.hidden || !(s.opacity > 0) || !finite(s.bounds)) return;
        double opacity = alpha * std::min(1.0f, s.opacity);
        gfx::Transform3D local = localToParent(s);
        gfx::Transform3D acc = parent3D ? gfx::Transform3D::concat(local, *parent3D) : local;
        ++p.depth;
        if (s.kind == layer::LayerKind::Transform) {
            for (const Node& child : childrenOf(n)) drawNode(cr, child, &acc, opacity, p);
        } else {
            Homography h = homographyOf(acc);
            if (effectivelyAffine(h, s.bounds)) {
                double w = h.m[2][2];
                // A plane moved behind the eye (w below zero) shows nothing.
                if (!(w > 0)) {
                    --p.depth;
                    return;
                }
                cairo_matrix_t m;
                cairo_matrix_init(&m, h.m[0][0] / w, h.m[0][1] / w, h.m[1][0] / w, h.m[1][1] / w, h.m[2][0] / w,
                                  h.m[2][1] / w);
                double det = m.xx * m.yy - m.xy * m.yx;
                // Edge-on (or collapsed) layers show nothing; single-sided
                // ones seen from behind neither.
                if (std::fabs(det) > 1e-12 && std::isfinite(det) && (s.doubleSided || det > 0)) {
                    cairo_save(cr);
                    cairo_transform(cr, &m);
                    if (!confinedOutsideClip(cr, n, s)) drawContent(cr, n, s, opacity, p);
                    cairo_restore(cr);
                }
            } else {
                drawProjective(cr, n, s, h, opacity, p);
            }
        }
        --p.depth;
    }

    // Whether nothing a layer shows can reach the clip of `cr` (in the
    // layer's bounds space): the layer keeps all of it within its bounds and
    // the bounds miss the clip. It keeps it within when it masks to its
    // bounds, or has no sublayers and no contents that a gravity may set
    // beyond them; and casts no shadow. Such layers, the scroll view's
    // columns out of sight among them, are not walked.
    static bool confinedOutsideClip(cairo_t* cr, const Node& n, const LayerState& s) {
        bool leaf = n.live ? n.live->sublayers().empty() : n.snapshot->sublayers.empty();
        bool contentsWithin = (!s.contents && !s.contentsBitmap) ||
                              s.contentsGravity == layer::ContentsGravity::Resize ||
                              s.contentsGravity == layer::ContentsGravity::ResizeAspect;
        if (!(s.masksToBounds || (leaf && contentsWithin)) || LayerPainter::hasShadow(s)) return false;
        double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        cairo_clip_extents(cr, &x0, &y0, &x1, &y1);
        gfx::Rect b = s.bounds.standardized();
        return b.maxX() <= x0 || b.minX() >= x1 || b.maxY() <= y0 || b.minY() >= y1;
    }

    // The layer's own visuals and subtree, or its transition, in its bounds
    // space.
    void drawContent(cairo_t* cr, const Node& n, const LayerState& s, double opacity, Pass& p) {
        if (n.live && p.mode == RenderMode::Presentation) {
            if (auto frame = n.live->transitionAt(p.t)) {
                drawTransition(cr, n, s, *frame, opacity, p);
                return;
            }
        }
        drawSubtree(cr, n, s, opacity, p);
    }

    bool pictureIsOpaque(const gfx::ImagePtr& image) {
        auto it = opaqueAnswers.find(image.get());
        if (it != opaqueAnswers.end() && it->second.image.lock() == image) return it->second.opaque;
        bool opaque = false;
        if (cairo_surface_t* surface = image->cairoSurface();
            surface && cairo_surface_get_type(surface) == CAIRO_SURFACE_TYPE_IMAGE) {
            const cairo_format_t format = cairo_image_surface_get_format(surface);
            if (format == CAIRO_FORMAT_RGB24) {
                opaque = true;
            } else if (format == CAIRO_FORMAT_ARGB32) {
                cairo_surface_flush(surface);
                const int w = cairo_image_surface_get_width(surface), h = cairo_image_surface_get_height(surface);
                const int stride = cairo_image_surface_get_stride(surface);
                const unsigned char* data = cairo_image_surface_get_data(surface);
                opaque = data && w > 0 && h > 0;
                for (int y = 0; opaque && y < h; ++y) {
                    const auto* row = reinterpret_cast<const std::uint32_t*>(data + std::ptrdiff_t(y) * stride);
                    for (int x = 0; x < w; ++x)
                        if ((row[x] >> 24) != 0xff) {
                            opaque = false;
                            break;
                        }
                }
            }
        }
        opaqueAnswers[image.get()] = OpaqueAnswer{image, opaque};
        return opaque;
    }

    // Adds to `region` the whole device pixels that a layer and its
    // sublayers are sure to paint opaque: backgrounds without rounded
    // corners, and opaque pictures drawn one pixel to one device pixel. The
    // layer's bounds space lies at (tx, ty) in device space, by translation
    // only; `limit` is the device rectangle that clips it (its masking
    // superlayers). Anything the walk cannot judge adds nothing. Whatever is
    // drawn later over an opaque pixel leaves it opaque.
    void addOpaqueCover(const Node& n, const LayerState& s, double tx, double ty, const gfx::Rect& limit,
                        cairo_region_t* region, Pass& p, int depth, int& budget) {
        if (--budget < 0 || depth > 6 || !n.live) return;
        if (s.hidden || s.opacity < 1 || !finite(s.bounds) || s.kind != layer::LayerKind::Plain) return;
        if (p.mode == RenderMode::Presentation && n.live->transitionAt(p.t)) return;
        const gfx::Rect b = s.bounds.standardized();
        auto add = [&](gfx::Rect r) {
            r = gfx::Rect(float(r.origin.x + tx), float(r.origin.y + ty), r.size.width, r.size.height).intersection(limit);
            const double x1 = std::ceil(r.minX()), y1 = std::ceil(r.minY());
            const double x2 = std::floor(r.maxX()), y2 = std::floor(r.maxY());
            if (!(x2 > x1) || !(y2 > y1) || x2 - x1 > 1e6 || y2 - y1 > 1e6) return;
            cairo_rectangle_int_t box{int(x1), int(y1), int(x2 - x1), int(y2 - y1)};
            cairo_region_union_rectangle(region, &box);
        };
        if (s.backgroundColor.a >= 1 && !(s.cornerRadius > 0)) add(b);
        if (s.contents && s.contentsScale == 1 && s.contentsRect == gfx::Rect(0, 0, 1, 1) &&
            s.contents->orientation() == gfx::ImageOrientation::Up) {
            const gfx::PixelSize px = s.contents->pixelSize();
            const gfx::Rect target =
                LayerPainter::gravityRect(s.contentsGravity, b, gfx::Size{float(px.width), float(px.height)});
            // One pixel of the picture on one device pixel, on whole pixels.
            const bool exact = target.size.width == float(px.width) && target.size.height == float(px.height) &&
                               target.origin.x + tx == std::floor(target.origin.x + tx) &&
                               target.origin.y + ty == std::floor(target.origin.y + ty);
            if (exact && !px.isEmpty() && !(s.cornerRadius > 0) && pictureIsOpaque(s.contents))
                add(s.masksToBounds ? target.intersection(b) : target);
        }
        gfx::Rect inner = limit;
        if (s.masksToBounds) {
            if (s.cornerRadius > 0) return;
            inner = inner.intersection(gfx::Rect(float(b.origin.x + tx), float(b.origin.y + ty), b.size.width, b.size.height));
            if (inner.isEmpty()) return;
        }
        for (const Node& child : childrenOf(n)) {
            const LayerState cs = stateOf(child, p);
            const Homography h = homographyOf(localToParent(cs));
            if (!h.isAffine() || h.m[0][0] != 1 || h.m[1][1] != 1 || h.m[0][1] != 0 || h.m[1][0] != 0) continue;
            addOpaqueCover(child, cs, tx + h.m[2][0], ty + h.m[2][1], inner, region, p, depth + 1, budget);
        }
    }

    // What of a layer shows within the clip of `cr`: the first of its
    // `children` (in drawing order) that shows at all, those before the
    // sublayers that together paint every pixel of the clip opaque being
    // hidden under them (only the last few sublayers are asked), and
    // whether the layer's own drawing (shadow, body, border) shows: not
    // when those sublayers also cover the whole clip as it is without the
    // layer's own mask. `s` is the layer's state.
    struct Shown {
        std::size_t first = 0;
        bool own = true;
    };
    Shown shownOf(cairo_t* cr, const LayerState& s, const std::vector<Node>& children, Pass& p) {
        Shown shown;
        if (children.empty() || !children.front().live) return shown;
        cairo_matrix_t m;
        cairo_get_matrix(cr, &m);
        if (m.xx != 1 || m.yy != 1 || m.xy != 0 || m.yx != 0) return shown;
        double ox1 = 0, oy1 = 0, ox2 = 0, oy2 = 0;
        cairo_save(cr);
        cairo_identity_matrix(cr);
        cairo_clip_extents(cr, &ox1, &oy1, &ox2, &oy2);
        cairo_restore(cr);
        // Within a layer that masks to its bounds the sublayers show within
        // the clip narrowed to them.
        double cx1 = ox1, cy1 = oy1, cx2 = ox2, cy2 = oy2;
        bool maskWithinClip = true;
        if (s.masksToBounds) {
            const gfx::Rect b = s.bounds.standardized();
            const double bx1 = b.minX() + m.x0, by1 = b.minY() + m.y0, bx2 = b.maxX() + m.x0, by2 = b.maxY() + m.y0;
            maskWithinClip = !(s.cornerRadius > 0) && bx1 <= std::floor(ox1) && by1 <= std::floor(oy1) &&
                             bx2 >= std::ceil(ox2) && by2 >= std::ceil(oy2);
            cx1 = std::max(cx1, bx1);
            cy1 = std::max(cy1, by1);
            cx2 = std::min(cx2, bx2);
            cy2 = std::min(cy2, by2);
        }
        cx1 = std::floor(cx1);
        cy1 = std::floor(cy1);
        cx2 = std::ceil(cx2);
        cy2 = std::ceil(cy2);
        if (!(cx2 > cx1) || !(cy2 > cy1) || cx2 - cx1 > 1e6 || cy2 - cy1 > 1e6) return shown;
        const cairo_rectangle_int_t clip{int(cx1), int(cy1), int(cx2 - cx1), int(cy2 - cy1)};
        const gfx::Rect limit(float(cx1), float(cy1), float(cx2 - cx1), float(cy2 - cy1));
        const bool ownAsked = maskWithinClip && cx1 == std::floor(ox1) && cy1 == std::floor(oy1) &&
                              cx2 == std::ceil(ox2) && cy2 == std::ceil(oy2);
        // What the last few sublayers cover together hides all before them.
        constexpr std::size_t kAsked = 3;
        cairo_region_t* region = cairo_region_create();
        int budget = 64;
        for (std::size_t k = 0; k < children.size() && k < kAsked; ++k) {
            const std::size_t i = children.size() - 1 - k;
            if (i == 0 && !ownAsked) break;
            const LayerState cs = stateOf(children[i], p);
            const Homography h = homographyOf(localToParent(cs));
            if (!h.isAffine() || h.m[0][0] != 1 || h.m[1][1] != 1 || h.m[0][1] != 0 || h.m[1][0] != 0) continue;
            addOpaqueCover(children[i], cs, m.x0 + h.m[2][0], m.y0 + h.m[2][1], limit, region, p, 0, budget);
            if (cairo_region_contains_rectangle(region, &clip) == CAIRO_REGION_OVERLAP_IN) {
                shown.first = i;
                shown.own = !ownAsked;
                break;
            }
        }
        cairo_region_destroy(region);
        return shown;
    }

    void drawSubtree(cairo_t* cr, const Node& n, const LayerState& s, double opacity, Pass& p) {
        std::vector<Node> children = childrenOf(n);
        bool group = opacity < 1 && !children.empty();
        // Sublayers that paint the whole clip opaque hide the layer's own
        // drawing and the sublayers before them.
        const Shown shown = shownOf(cr, s, children, p);
        if (group) cairo_push_group(cr);
        if (shown.own) {
            const gfx::Image* bitmap = bitmapPicture(s);
            if (LayerPainter::hasShadow(s)) paintShadow(cr, n, s, group ? 1.0 : opacity, bitmap, p);
            LayerPainter::paintBody(cr, s, group ? 1.0 : opacity, bitmap);
        }
        if (!children.empty()) {
            if (s.masksToBounds) {
                cairo_save(cr);
                cairo_new_path(cr);
                LayerPainter::boundsPath(cr, s);
                cairo_clip(cr);
            }
            for (std::size_t i = shown.first; i < children.size(); ++i) drawNode(cr, children[i], nullptr, 1.0, p);
            if (s.masksToBounds) cairo_restore(cr);
        }
        if (group) {
            cairo_pop_group_to_source(cr);
            cairo_paint_with_alpha(cr, opacity);
        }
    }

    // Where a layer and its flattened subtree reach, in its bounds space.
    gfx::Rect extentOf(const Node& n, const LayerState& s, Pass& p, int depth) {
        gfx::Rect e = s.bounds.standardized();
        if (s.masksToBounds || depth > 32) return e;
        for (const Node& child : childrenOf(n)) {
            LayerState cs = stateOf(child, p);
            if (cs.hidden || !finite(cs.bounds)) continue;
            gfx::Rect ce = extentOf(child, cs, p, depth + 1);
            Homography h = homographyOf(localToParent(cs));
            bool ok = true;
            float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
            int i = 0;
            for (float cx : {ce.minX(), ce.maxX()})
                for (float cy : {ce.minY(), ce.maxY()}) {
                    auto q = h.apply(cx, cy);
                    if (!q || !std::isfinite((*q)[0]) || !std::isfinite((*q)[1])) {
                        ok = false;
                        continue;
                    }
                    float qx = float((*q)[0]), qy = float((*q)[1]);
                    if (i++ == 0) { x0 = x1 = qx; y0 = y1 = qy; }
                    x0 = std::min(x0, qx); x1 = std::max(x1, qx);
                    y0 = std::min(y0, qy); y1 = std::max(y1, qy);
                }
            if (!ok) continue;
            gfx::Rect r(x0, y0, x1 - x0, y1 - y0);
            e = e.isEmpty() ? r : (r.isEmpty() ? e : e.unionWith(r));
        }
        // Keep runaway sublayers from asking for huge pictures.
        gfx::Rect limit = s.bounds.standardized().inset(-2048, -2048);
        return e.intersection(limit);
    }

    // Whether a polygon in device space lies wholly beside the clip of `cr`
    // (the bilinear filter's reach of a pixel taken in).
    static bool polygonMissesClip(cairo_t* cr, const std::vector<PolygonPoint>& polygon) {
        double x0 = HUGE_VAL, y0 = HUGE_VAL, x1 = -HUGE_VAL, y1 = -HUGE_VAL;
        for (const PolygonPoint& q : polygon) {
            if (!std::isfinite(q.x) || !std::isfinite(q.y)) return false;
            x0 = std::min(x0, q.x); x1 = std::max(x1, q.x);
            y0 = std::min(y0, q.y); y1 = std::max(y1, q.y);
        }
        double cx0 = 0, cy0 = 0, cx1 = 0, cy1 = 0;
        cairo_save(cr);
        cairo_identity_matrix(cr);
        cairo_clip_extents(cr, &cx0, &cy0, &cx1, &cy1);
        cairo_restore(cr);
        return x1 + 1 <= cx0 || x0 - 1 >= cx1 || y1 + 1 <= cy0 || y0 - 1 >= cy1;
    }

    // Scale for an off-screen picture: as fine as the screen shows it, at
    // most maxScale and within the size limit.
    static double pictureScale(double wanted, const gfx::Rect& extent, double maxScale) {
        double k = std::clamp(std::isfinite(wanted) ? wanted : 1.0, 0.05, maxScale);
        double side = std::max(extent.width(), extent.height());
        if (side * k > kMaxOffscreenSide) k = kMaxOffscreenSide / side;
        return k;
    }

    void drawProjective(cairo_t* cr, const Node& n, const LayerState& s, const Homography& h, double opacity,
                        Pass& p) {
        gfx::Rect ext = extentOf(n, s, p, 0);
        if (ext.isEmpty()) return;
        // Sample as finely as the screen shows the picture's edges.
        cairo_matrix_t cm;
        cairo_get_matrix(cr, &cm);
        Homography toDevice = h.then(Homography::affine(cm.xx, cm.yx, cm.xy, cm.yy, cm.x0, cm.y0));
        double wanted = ctmScale(cr);
        std::optional<std::array<double, 2>> corner[4] = {
            toDevice.apply(ext.minX(), ext.minY()), toDevice.apply(ext.maxX(), ext.minY()),
            toDevice.apply(ext.maxX(), ext.maxY()), toDevice.apply(ext.minX(), ext.maxY())};
        if (corner[0] && corner[1] && corner[2] && corner[3]) {
            wanted = 0;
            for (int i = 0; i < 4; ++i) {
                const auto& a = *corner[i];
                const auto& b = *corner[(i + 1) % 4];
                double edge = (i % 2 == 0) ? ext.width() : ext.height();
                if (edge > 0) wanted = std::max(wanted, std::hypot(b[0] - a[0], b[1] - a[1]) / edge);
            }
        }
        // Where the picture lands on the device, before any of it is drawn:
        // nothing of it in front of the eye or within the clip costs
        // nothing more.
        auto quad = ProjectiveMapper::visiblePolygon(
            ext.width(), ext.height(), Homography::translation(ext.origin.x, ext.origin.y).then(toDevice));
        if (quad.empty() || polygonMissesClip(cr, quad)) return;
        if (!s.doubleSided) {
            // A single-sided layer turned clearly away shows nothing: its
            // picture is not even drawn.
            const double area = ProjectiveMapper::signedArea(quad);
            const double deviceSense = cm.xx * cm.yy - cm.xy * cm.yx;
            if (std::fabs(area) > 1 && (area > 0) != (deviceSense > 0)) return;
        }
        double k = pictureScale(wanted, ext, p.maxScale);
        Surface picture = makeSurface(int(std::ceil(ext.width() * k)), int(std::ceil(ext.height() * k)));
        if (!picture) return;
        ++picturesMade;
        cairo_t* off = cairo_create(picture.surface);
        cairo_scale(off, k, k);
        cairo_translate(off, -ext.origin.x, -ext.origin.y);
        drawContent(off, n, s, 1.0, p);
        cairo_destroy(off);
        Homography map = Homography::scale(1 / k, 1 / k).then(Homography::translation(ext.origin.x, ext.origin.y)).then(h);
        ProjectiveMapper::draw(cr, picture.surface, map, opacity, !s.doubleSided);
    }

    CachedPicture* fromPicture(const std::shared_ptr<const LayerSnapshot>& snapshot, double k, int w, int h,
                               Pass& p) {
        if (!snapshot) return nullptr;
        auto it = pictures.find(snapshot.get());
        if (it != pictures.end() && it->second.snapshot.lock() == snapshot && it->second.scale == k &&
            it->second.width == w && it->second.height == h) {
            it->second.lastPass = p.serial;
            return &it->second;
        }
        Surface picture = makeSurface(w, h);
        if (!picture) return nullptr;
        cairo_t* off = cairo_create(picture.surface);
        cairo_scale(off, k, k);
        gfx::Rect b = snapshot->state.bounds.standardized();
        cairo_translate(off, -b.origin.x, -b.origin.y);
        Node node{nullptr, snapshot.get()};
        drawSubtree(off, node, snapshot->state, 1.0, p);
        cairo_destroy(off);
        CachedPicture& entry = pictures[snapshot.get()];
        entry.snapshot = snapshot;
        entry.lastPass = p.serial;
        entry.scale = k;
        entry.width = w;
        entry.height = h;
        entry.surface = std::move(picture);
        entry.tinted = Surface();
        return &entry;
    }

    void drawTransition(cairo_t* cr, const Node& n, const LayerState& s, const layer::TransitionFrame& frame,
                        double opacity, Pass& p) {
        gfx::Rect b = s.bounds.standardized();
        if (b.isEmpty()) return;
        double k = pictureScale(ctmScale(cr), b, p.maxScale);
        int w = int(std::ceil(b.width() * k)), h = int(std::ceil(b.height() * k));
        std::vector<layer::TransitionPart> parts = frame.parts(b.size);

        bool needTo = false, needFrom = false;
        for (const auto& part : parts) (part.picture == layer::TransitionPart::Picture::To ? needTo : needFrom) = true;
        // Pictures this frame owns when they could not be kept.
        Surface ownTo, ownToTinted, ownFromTinted;
        LivePicture* live = needTo ? livePicture(n, s, k, w, h, p, ownTo) : nullptr;
        cairo_surface_t* to = live ? live->surface.surface : ownTo.surface;
        CachedPicture* kept = needFrom ? fromPicture(frame.from, k, w, h, p) : nullptr;
        cairo_surface_t* from = kept ? kept->surface.surface : nullptr;
        // The back of a folded page, tinted once per picture.
        auto tintedOf = [&](layer::TransitionPart::Picture which) -> cairo_surface_t* {
            const bool isTo = which == layer::TransitionPart::Picture::To;
            cairo_surface_t* picture = isTo ? to : from;
            if (!picture) return nullptr;
            Surface& slot = isTo ? (live ? live->tinted : ownToTinted) : (kept ? kept->tinted : ownFromTinted);
            if (!slot) slot = tintedCopy(picture);
            return slot.surface;
        };

        cairo_save(cr);
        cairo_new_path(cr);
        cairo_rectangle(cr, b.origin.x, b.origin.y, b.size.width, b.size.height);
        cairo_clip(cr);
        bool group = opacity < 1;
        if (group) cairo_push_group(cr);
        // A ripple's two pictures are moved and blended in one pass.
        if (cairo_surface_t* both = rippledPair(parts, from, to, w, h, k, p)) {
            layer::TransitionPart whole;
            drawPart(cr, both, whole, k, b);
            parts.clear();
        }
        for (const auto& part : parts) {
            cairo_surface_t* picture = part.picture == layer::TransitionPart::Picture::To ? to : from;
            if (!picture || !(part.opacity > 0)) continue;
            Surface rippled;
            if (part.ripple) {
                rippled = rippledPicture(picture, *part.ripple, k);
                if (!rippled) continue;
                picture = rippled.surface;
            } else if (part.backFace) {
                picture = tintedOf(part.picture);
                if (!picture) continue;
            }
            drawPart(cr, picture, part, k, b, part.backFace && !part.ripple);
        }
        if (group) {
            cairo_pop_group_to_source(cr);
            cairo_paint_with_alpha(cr, opacity);
        }
        cairo_restore(cr);
    }

    // A layer's live picture for a transition frame: the one kept from the
    // last frame when nothing its subtree shows changed since, else drawn
    // again (and kept). Null when it can be neither kept nor drawn; a
    // picture that cannot be kept (a transition runs within the subtree,
    // or the subtree is too large to compare) is drawn into `own`.
    LivePicture* livePicture(const Node& n, const LayerState& s, double k, int w, int h, Pass& p, Surface& own) {
        std::vector<Piece> pieces;
        bool keep = n.live != nullptr;
        if (keep) {
            collectPieces(n, s, 1.0, 0, 0, p, pieces);
            keep = pieces.size() < 4096;
            // The transition on the layer itself is what is drawn; one
            // below it changes the picture at every frame.
            for (std::size_t i = 1; keep && i < pieces.size(); ++i) keep = pieces[i].rank >= 0;
            // The layer's own place does not show in its picture.
            if (!pieces.empty()) {
                pieces.front().local = gfx::Transform3D();
                pieces.front().rank = 0;
            }
        }
        if (keep) {
            auto it = livePictures.find(n.live);
            if (it != livePictures.end() && it->second.surface && it->second.scale == k &&
                it->second.width == w && it->second.height == h && it->second.pieces == pieces) {
                it->second.lastPass = p.serial;
                return &it->second;
            }
        }
        Surface picture = makeSurface(w, h);
        if (!picture) return nullptr;
        ++livePicturesDrawn;
        cairo_t* off = cairo_create(picture.surface);
        cairo_scale(off, k, k);
        const gfx::Rect b = s.bounds.standardized();
        cairo_translate(off, -b.origin.x, -b.origin.y);
        drawSubtree(off, n, s, 1.0, p);
        cairo_destroy(off);
        if (!keep) {
            own = std::move(picture);
            return nullptr;
        }
        LivePicture& entry = livePictures[n.live];
        entry.pieces = std::move(pieces);
        entry.scale = k;
        entry.width = w;
        entry.height = h;
        entry.surface = std::move(picture);
        entry.tinted = Surface();
        entry.lastPass = p.serial;
        return &entry;
    }

    // A picture as the back of a folded page shows it: lightened by a
    // white veil where the picture is.
    static Surface tintedCopy(cairo_surface_t* picture) {
        Surface out = makeSurface(cairo_image_surface_get_width(picture), cairo_image_surface_get_height(picture));
        if (!out) return {};
        cairo_t* c = cairo_create(out.surface);
        cairo_set_source_surface(c, picture, 0, 0);
        cairo_set_operator(c, CAIRO_OPERATOR_SOURCE);
        cairo_paint(c);
        cairo_set_operator(c, CAIRO_OPERATOR_ATOP);
        cairo_set_source_rgba(c, 1, 1, 1, 0.45);
        cairo_paint(c);
        cairo_destroy(c);
        return out;
    }

    // The picture a ripple's two pictures are blended into, kept from frame
    // to frame: every pixel of it is written again each time.
    struct Scratch {
        Surface surface;
        std::uint64_t lastPass = 0;
    };
    Scratch rippleScratch;

    // The two pictures of a ripple transition (from, then to, flat and
    // whole), moved and blended into one (the scratch picture, valid until
    // the next ripple is drawn); none for any other parts.
    cairo_surface_t* rippledPair(const std::vector<layer::TransitionPart>& parts, cairo_surface_t* from,
                                 cairo_surface_t* to, int w, int h, double k, const Pass& p) {
        using P = layer::TransitionPart::Picture;
        if (parts.size() != 2 || parts[0].picture != P::From || parts[1].picture != P::To) return {};
        for (const auto& part : parts)
            if (!part.ripple || !part.clip.empty() || part.backFace || !(part.transform == gfx::Transform3D()))
                return {};
        if (parts[0].ripple->front != parts[1].ripple->front) return {};
        Surface& out = rippleScratch.surface;
        if (!out || cairo_image_surface_get_width(out.surface) != w || cairo_image_surface_get_height(out.surface) != h)
            out = makeSurface(w, h);
        if (!out) return {};
        rippleScratch.lastPass = p.serial;
        const int stride = cairo_image_surface_get_stride(out.surface);
        auto pixels = [&](cairo_surface_t* s) -> const std::uint32_t* {
            if (!s || cairo_image_surface_get_width(s) != w || cairo_image_surface_get_height(s) != h ||
                cairo_image_surface_get_stride(s) != stride)
                return nullptr;
            cairo_surface_flush(s);
            return reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(s));
        };
        cairo_surface_flush(out.surface);
        rippleBlend(pixels(from), parts[0].opacity, pixels(to), parts[1].opacity,
                    reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(out.surface)), w, h,
                    std::size_t(stride), *parts[0].ripple, k);
        cairo_surface_mark_dirty(out.surface);
        return out.surface;
    }

    // A copy of a transition picture under a ripple (the picture itself may
    // be a kept from-picture, so it is left as it is).
    static Surface rippledPicture(cairo_surface_t* picture, const layer::Ripple& ripple, double k) {
        const int w = cairo_image_surface_get_width(picture), h = cairo_image_surface_get_height(picture);
        Surface out = makeSurface(w, h);
        if (!out || cairo_image_surface_get_stride(out.surface) != cairo_image_surface_get_stride(picture))
            return {};
        cairo_surface_flush(picture);
        cairo_surface_flush(out.surface);
        rippleWarp(reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(picture)),
                   reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(out.surface)), w, h,
                   std::size_t(cairo_image_surface_get_stride(picture)), ripple, k);
        cairo_surface_mark_dirty(out.surface);
        return out;
    }

    // Draws one part of a transition. `tinted`: the picture is already
    // tinted as a page's back.
    void drawPart(cairo_t* cr, cairo_surface_t* picture, const layer::TransitionPart& part, double k,
                  const gfx::Rect& b, bool tinted = false) {
        Homography map = Homography::scale(1 / k, 1 / k)
                             .then(homographyOf(part.transform))
                             .then(Homography::translation(b.origin.x, b.origin.y));
        double opacity = std::min(1.0f, part.opacity);
        const bool backToTint = part.backFace && !tinted;
        if (effectivelyAffine(map, b.inset(-b.width(), -b.height()))) {
            double w = map.m[2][2];
            cairo_matrix_t m;
            cairo_matrix_init(&m, map.m[0][0] / w, map.m[0][1] / w, map.m[1][0] / w, map.m[1][1] / w,
                              map.m[2][0] / w, map.m[2][1] / w);
            if (std::fabs(m.xx * m.yy - m.xy * m.yx) < 1e-12) return;
            Surface veiled;
            if (backToTint) {
                veiled = tintedCopy(picture);
                if (!veiled) return;
                picture = veiled.surface;
            }
            cairo_save(cr);
            cairo_transform(cr, &m);
            // The part's polygon cuts the picture where it lands on the
            // screen: no cut copy of the picture is made.
            if (!part.clip.empty()) {
                cairo_new_path(cr);
                for (std::size_t i = 0; i < part.clip.size(); ++i) {
                    const double x = part.clip[i].x * k, y = part.clip[i].y * k;
                    if (i == 0) cairo_move_to(cr, x, y);
                    else cairo_line_to(cr, x, y);
                }
                cairo_close_path(cr);
                cairo_clip(cr);
            }
            cairo_set_source_surface(cr, picture, 0, 0);
            cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
            if (opacity >= 1) cairo_paint(cr);
            else cairo_paint_with_alpha(cr, opacity);
            cairo_restore(cr);
            return;
        }
        Surface shaped;
        if (!part.clip.empty() || backToTint) {
            // Cut the picture to the part's polygon (and tint a page's back)
            // before it is placed in perspective.
            shaped = makeSurface(cairo_image_surface_get_width(picture), cairo_image_surface_get_height(picture));
            if (!shaped) return;
            cairo_t* c = cairo_create(shaped.surface);
            if (!part.clip.empty()) {
                cairo_new_path(c);
                for (std::size_t i = 0; i < part.clip.size(); ++i) {
                    double x = part.clip[i].x * k, y = part.clip[i].y * k;
                    if (i == 0) cairo_move_to(c, x, y);
                    else cairo_line_to(c, x, y);
                }
                cairo_close_path(c);
                cairo_clip(c);
            }
            cairo_set_source_surface(c, picture, 0, 0);
            cairo_paint(c);
            if (backToTint) {
                cairo_set_operator(c, CAIRO_OPERATOR_ATOP);
                cairo_set_source_rgba(c, 1, 1, 1, 0.45);
                cairo_paint(c);
            }
            cairo_destroy(c);
            picture = shaped.surface;
        }
        ProjectiveMapper::draw(cr, picture, map, opacity, false);
    }

    // ---- what changed between two drawings of a screen ----

    // What a layer's own drawing shows, apart from where it is placed.
    struct Look {
        std::weak_ptr<const base::Object> layer;
        gfx::Rect bounds;
        double opacity = 1;   // with the opacity of every group above it
        std::weak_ptr<const gfx::Image> contents, drawn;
        std::weak_ptr<const gfx::Bitmap> bitmap;
        std::uint64_t bitmapChanges = 0;
        float contentsScale = 1;
        gfx::Rect contentsRect;
        layer::ContentsGravity gravity = layer::ContentsGravity::Resize;
        gfx::Color background, borderColor, shadowColor;
        float borderWidth = 0, cornerRadius = 0, shadowOpacity = 0, shadowRadius = 0;
        gfx::Size shadowOffset;
        bool masksToBounds = false, doubleSided = true;

        template <class T>
        static bool same(const std::weak_ptr<T>& a, const std::weak_ptr<T>& b) {
            return !a.owner_before(b) && !b.owner_before(a);
        }
        bool operator==(const Look& o) const {
            return same(layer, o.layer) && bounds == o.bounds && opacity == o.opacity && same(contents, o.contents) &&
                   same(drawn, o.drawn) && same(bitmap, o.bitmap) && bitmapChanges == o.bitmapChanges &&
                   contentsScale == o.contentsScale && contentsRect == o.contentsRect && gravity == o.gravity &&
                   background == o.background && borderColor == o.borderColor && shadowColor == o.shadowColor &&
                   borderWidth == o.borderWidth && cornerRadius == o.cornerRadius &&
                   shadowOpacity == o.shadowOpacity && shadowRadius == o.shadowRadius &&
                   shadowOffset == o.shadowOffset && masksToBounds == o.masksToBounds && doubleSided == o.doubleSided;
        }
    };

    // A layer of a flattened subtree: its look, its place in its parent and
    // its rank among its siblings.
    struct Piece {
        Look look;
        gfx::Transform3D local;
        int depth = 0, rank = 0;
        bool operator==(const Piece&) const = default;
    };

    // The live picture of a layer under a transition, kept from frame to
    // frame while what its subtree shows stays the same (the looks and
    // places of its layers, as the damage of a screen compares them).
    struct LivePicture {
        std::vector<Piece> pieces;
        double scale = 0;
        int width = 0, height = 0;
        Surface surface;
        Surface tinted;
        std::uint64_t lastPass = 0;
    };
    std::map<const Layer*, LivePicture> livePictures;
    // Live pictures drawn since the renderer was made (for tests).
    std::size_t livePicturesDrawn = 0;

    // One layer as a screen drawing showed it: where (device pixels, and
    // the matrix and clip it was drawn with), what (its look, or for a
    // perspective layer the pieces of its flattened subtree, the look then
    // left empty), and its rank
    // below its parent. A running transition shows something new at every
    // frame.
    struct Mark {
        const Layer* layer = nullptr;
        const Layer* parent = nullptr;
        int rank = 0;
        std::array<double, 6> matrix{};
        gfx::Transform3D placement;   // perspective layers
        DeviceBox clip;
        Look look;
        std::vector<Piece> pieces;
        bool running = false;
        DeviceBox box;
        bool sameAs(const Mark& o) const {
            return !running && !o.running && parent == o.parent && rank == o.rank && matrix == o.matrix &&
                   placement == o.placement && clip == o.clip && look == o.look && pieces == o.pieces && box == o.box;
        }
    };

    struct SeenScreen {
        bool valid = false;
        gfx::Size size;
        double scale = 0;
        int orientation = 0;
        std::vector<Mark> marks;
        // The marks' layers in order (then their places), and whether a
        // layer has more than one mark.
        std::vector<std::pair<const Layer*, std::size_t>> index;
        bool repeats = false;
    };
    SeenScreen seen;

    Look lookOf(const Layer& l, const LayerState& s, double opacity) {
        Look k;
        k.layer = l.weak_from_this();
        k.bounds = s.bounds;
        k.opacity = opacity;
        k.contents = s.contents;
        k.drawn = s.drawnContents;
        if (s.contentsBitmap) {
            k.bitmap = s.contentsBitmap;
            k.bitmapChanges = s.contentsBitmap->changeCount();
        }
        k.contentsScale = s.contentsScale;
        k.contentsRect = s.contentsRect;
        k.gravity = s.contentsGravity;
        k.background = s.backgroundColor;
        k.borderColor = s.borderColor;
        k.shadowColor = s.shadowColor;
        k.borderWidth = s.borderWidth;
        k.cornerRadius = s.cornerRadius;
        k.shadowOpacity = s.shadowOpacity;
        k.shadowRadius = s.shadowRadius;
        k.shadowOffset = s.shadowOffset;
        k.masksToBounds = s.masksToBounds;
        k.doubleSided = s.doubleSided;
        return k;
    }

    // Where a layer's own drawing may reach in its bounds space: its
    // bounds, its contents placed by their gravity (unless it masks to its
    // bounds), and its shadow with the blur's reach.
    gfx::Rect ownReach(const LayerState& s) {
        gfx::Rect b = s.bounds.standardized();
        gfx::Rect reach = b;
        const gfx::Image* picture = s.contents ? s.contents.get() : bitmapPicture(s);
        if (picture && !s.masksToBounds && !picture->pixelSize().isEmpty()) {
            const gfx::PixelSize px = picture->pixelSize();
            const double scale = s.contentsScale > 0 && std::isfinite(s.contentsScale) ? s.contentsScale : 1.0;
            const bool swapped = static_cast<int>(picture->orientation()) % 4 >= 2;
            const double cw = (swapped ? px.height : px.width) / scale, ch = (swapped ? px.width : px.height) / scale;
            const gfx::Size source{float(s.contentsRect.size.width * cw), float(s.contentsRect.size.height * ch)};
            if (source.width > 0 && source.height > 0) {
                const gfx::Rect target = LayerPainter::gravityRect(s.contentsGravity, b, source);
                if (finite(target)) reach = reach.unionWith(target);
            }
        }
        if (LayerPainter::hasShadow(s)) {
            const double radius = std::isfinite(s.shadowRadius) ? std::max(0.0f, s.shadowRadius) : 0.0;
            const float grow = float(std::min(1.5 * radius, 600.0) + 3);
            gfx::Rect shadow = reach;
            shadow.origin.x += s.shadowOffset.width;
            shadow.origin.y += s.shadowOffset.height;
            shadow = shadow.inset(-grow, -grow);
            if (finite(shadow)) reach = reach.unionWith(shadow);
        }
        return reach;
    }

    // The whole device pixels a rectangle of user space reaches through a
    // matrix, a pixel wider on every side (antialiased edges and the reach
    // of bilinear filtering), within the clip.
    static DeviceBox boxThrough(const cairo_matrix_t& m, const gfx::Rect& r, const DeviceBox& clip) {
        const Extent e = extentThrough(m, r);
        return clip.intersect(DeviceBox::around(e.x0 - 1, e.y0 - 1, e.x1 + 1, e.y1 + 1));
    }

    // Gathers the looks of a flattened subtree (below a perspective layer).
    void collectPieces(const Node& n, const LayerState& s, double opacity, int depth, int rank, Pass& p,
                       std::vector<Piece>& out) {
        if (depth > 64 || out.size() > 4096) return;
        out.push_back(Piece{lookOf(*n.live, s, opacity), localToParent(s), depth, rank});
        if (p.mode == RenderMode::Presentation && n.live->transitionAt(p.t)) out.back().rank = -1 - int(out.size());
        int i = 0;
        for (const Node& child : childrenOf(n)) {
            LayerState cs = stateOf(child, p);
            ++i;
            if (cs.hidden || !(cs.opacity > 0) || !finite(cs.bounds)) continue;
            collectPieces(child, cs, opacity * std::min(1.0f, cs.opacity), depth + 1, i, p, out);
        }
    }

    // Marks a layer and its subtree as drawNode would draw them.
    void markNode(const Node& n, const Layer* parent, int rank, const gfx::Transform3D* parent3D,
                  const cairo_matrix_t& ctm, const DeviceBox& clip, double alpha, Pass& p, std::vector<Mark>& out) {
        if (p.depth >= kMaxDepth || clip.empty()) return;
        LayerState s = stateOf(n, p);
        if (s.hidden || !(s.opacity > 0) || !finite(s.bounds)) return;
        const double opacity = alpha * std::min(1.0f, s.opacity);
        gfx::Transform3D local = localToParent(s);
        gfx::Transform3D acc = parent3D ? gfx::Transform3D::concat(local, *parent3D) : local;
        ++p.depth;
        if (s.kind == layer::LayerKind::Transform) {
            int i = 0;
            for (const Node& child : childrenOf(n)) markNode(child, n.live, ++i, &acc, ctm, clip, opacity, p, out);
            --p.depth;
            return;
        }
        Homography h = homographyOf(acc);
        Mark mark;
        mark.layer = n.live;
        mark.parent = parent;
        mark.rank = rank;
        mark.clip = clip;
        const bool running = p.mode == RenderMode::Presentation && n.live->transitionAt(p.t).has_value();
        if (effectivelyAffine(h, s.bounds)) {
            const double w = h.m[2][2];
            cairo_matrix_t m;
            cairo_matrix_init(&m, h.m[0][0] / w, h.m[0][1] / w, h.m[1][0] / w, h.m[1][1] / w, h.m[2][0] / w,
                              h.m[2][1] / w);
            const double det = m.xx * m.yy - m.xy * m.yx;
            if (!(w > 0) || !(std::fabs(det) > 1e-12) || !std::isfinite(det) || (!s.doubleSided && det <= 0)) {
                --p.depth;
                return;
            }
            cairo_matrix_t placed;
            cairo_matrix_multiply(&placed, &m, &ctm);
            mark.matrix = {placed.xx, placed.yx, placed.xy, placed.yy, placed.x0, placed.y0};
            mark.running = running;
            mark.look = lookOf(*n.live, s, opacity);
            mark.box = boxThrough(placed, running ? s.bounds.standardized() : ownReach(s), clip);
            out.push_back(std::move(mark));
            if (!running) {
                DeviceBox inner = clip;
                if (s.masksToBounds) inner = boxThrough(placed, s.bounds.standardized(), clip);
                // A group drawn at an opacity shows its sublayers through it:
                // they carry that opacity in their looks.
                int i = 0;
                for (const Node& child : childrenOf(n))
                    markNode(child, n.live, ++i, nullptr, placed, inner, opacity, p, out);
            }
        } else {
            gfx::Rect ext = extentOf(n, s, p, 0);
            Homography toDevice = h.then(Homography::affine(ctm.xx, ctm.yx, ctm.xy, ctm.yy, ctm.x0, ctm.y0));
            auto quad = ProjectiveMapper::visiblePolygon(
                ext.width(), ext.height(), Homography::translation(ext.origin.x, ext.origin.y).then(toDevice));
            if (!ext.isEmpty() && !quad.empty()) {
                double x0 = HUGE_VAL, y0 = HUGE_VAL, x1 = -HUGE_VAL, y1 = -HUGE_VAL;
                for (const PolygonPoint& q : quad) {
                    x0 = std::min(x0, q.x); x1 = std::max(x1, q.x);
                    y0 = std::min(y0, q.y); y1 = std::max(y1, q.y);
                }
                mark.box = clip.intersect(DeviceBox::around(x0 - 1, y0 - 1, x1 + 1, y1 + 1));
                mark.matrix = {ctm.xx, ctm.yx, ctm.xy, ctm.yy, ctm.x0, ctm.y0};
                mark.placement = acc;
                mark.running = running;
                collectPieces(n, s, opacity, 0, 0, p, mark.pieces);
                for (const Piece& piece : mark.pieces) mark.running = mark.running || piece.rank < 0;
                out.push_back(std::move(mark));
            }
        }
        --p.depth;
    }

    // The device matrix drawScreen draws a screen with at `pixelScale`.
    static cairo_matrix_t screenMatrix(const Screen& screen, double pixelScale) {
        cairo_matrix_t ctm;
        cairo_matrix_init_scale(&ctm, pixelScale, pixelScale);
        const double w = screen.size.width, h = screen.size.height;
        cairo_matrix_t turn;
        switch (screen.interfaceOrientation) {
        case 2: cairo_matrix_init(&turn, -1, 0, 0, -1, w, h); break;
        case 3: cairo_matrix_init(&turn, 0, -1, 1, 0, 0, w); break;
        case 4: cairo_matrix_init(&turn, 0, 1, -1, 0, h, 0); break;
        default: cairo_matrix_init_identity(&turn); break;
        }
        cairo_matrix_multiply(&ctm, &turn, &ctm);
        return ctm;
    }

    static DeviceBox wholeScreen(const Screen& screen, double pixelScale) {
        const gfx::Size upright = uprightSize(screen);
        return {0, 0, int(std::ceil(upright.width * pixelScale)), int(std::ceil(upright.height * pixelScale))};
    }

    // Adds the device pixels that a layer placed by `ctm` (its superlayer's
    // space → device) paints opaque, within `limit`: where the layer, or a
    // layer under it, stands one point to one pixel, as addOpaqueCover
    // judges it. Layers in between must be drawn straight, whole (no
    // transition, group or fade) and clipped, if at all, to a rectangle
    // along the pixels.
    void addScreenCover(const Node& n, const cairo_matrix_t& ctm, gfx::Rect limit, cairo_region_t* region, Pass& p,
                        int depth, int& budget) {
        if (--budget < 0 || depth > 8 || !n.live) return;
        const LayerState s = stateOf(n, p);
        if (s.hidden || s.opacity < 1 || !finite(s.bounds) || s.kind != layer::LayerKind::Plain) return;
        const Homography h = homographyOf(localToParent(s));
        if (!h.isAffine() || h.m[2][2] != 1) return;
        cairo_matrix_t local, placed;
        cairo_matrix_init(&local, h.m[0][0], h.m[0][1], h.m[1][0], h.m[1][1], h.m[2][0], h.m[2][1]);
        cairo_matrix_multiply(&placed, &local, &ctm);
        const double det = placed.xx * placed.yy - placed.xy * placed.yx;
        if (!(std::fabs(det) > 1e-12) || !std::isfinite(det) || !(s.doubleSided || det > 0)) return;
        if (placed.xx == 1 && placed.yy == 1 && placed.xy == 0 && placed.yx == 0) {
            addOpaqueCover(n, s, placed.x0, placed.y0, limit, region, p, 0, budget);
            return;
        }
        if (p.mode == RenderMode::Presentation && n.live->transitionAt(p.t)) return;
        if (s.masksToBounds) {
            const bool alongPixels = (placed.xy == 0 && placed.yx == 0) || (placed.xx == 0 && placed.yy == 0);
            if (s.cornerRadius > 0 || !alongPixels) return;
            const Extent e = extentThrough(placed, s.bounds.standardized());
            limit = limit.intersection(gfx::Rect(float(e.x0), float(e.y0), float(e.x1 - e.x0), float(e.y1 - e.y0)));
            if (limit.isEmpty()) return;
        }
        for (const Node& child : childrenOf(n)) addScreenCover(child, placed, limit, region, p, depth + 1, budget);
    }

    // The pass the screen's damage and cover are worked out with: the one
    // drawScreen draws with at this pixel scale.
    static Pass screenPass(double t, double pixelScale) {
        Pass p;
        p.t = t;
        p.mode = RenderMode::Presentation;
        p.maxScale = kMaxAffineScale * pixelScale;
        return p;
    }

    std::vector<DeviceBox> screenCover(const Screen& screen, double t, double pixelScale) {
        const cairo_matrix_t ctm = screenMatrix(screen, pixelScale);
        const DeviceBox whole = wholeScreen(screen, pixelScale);
        Pass p = screenPass(t, pixelScale);
        cairo_region_t* region = cairo_region_create();
        const gfx::Rect limit(0, 0, float(whole.width), float(whole.height));
        int budget = 256;
        for (const Layer* window : screen.windows)
            if (window) addScreenCover(Node{window, nullptr}, ctm, limit, region, p, 0, budget);
        std::vector<DeviceBox> cover;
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

    std::vector<DeviceBox> screenDamage(const Screen& screen, double t, double pixelScale) {
        const DeviceBox whole = wholeScreen(screen, pixelScale);
        const cairo_matrix_t ctm = screenMatrix(screen, pixelScale);

        Pass p = screenPass(t, pixelScale);
        std::vector<Mark> marks;
        marks.reserve(seen.marks.size());
        int i = 0;
        for (const Layer* window : screen.windows)
            if (window) markNode(Node{window, nullptr}, nullptr, ++i, nullptr, ctm, whole, 1.0, p, marks);

        std::vector<DeviceBox> damage;
        const bool sameScreen = seen.valid && seen.size == screen.size && seen.scale == pixelScale &&
                                seen.orientation == screen.interfaceOrientation;
        if (!sameScreen) {
            damage.push_back(whole);
        } else {
            // A layer's mark is matched with the first of the last frame's
            // marks of that layer. The marks mostly come in the same order
            // as the frame before, so the one after the last match is tried
            // first (when no layer showed twice, it is the first of its
            // layer); others are looked up.
            constexpr std::size_t kNone = std::size_t(-1);
            std::vector<bool> matched(seen.marks.size(), false);
            auto lookUp = [&](const Layer* layer) -> std::size_t {
                auto it = std::lower_bound(seen.index.begin(), seen.index.end(), std::make_pair(layer, std::size_t(0)));
                return it != seen.index.end() && it->first == layer ? it->second : kNone;
            };
            std::size_t next = 0;
            for (const Mark& mark : marks) {
                std::size_t k = next < seen.marks.size() && seen.marks[next].layer == mark.layer && !seen.repeats
                                    ? next
                                    : lookUp(mark.layer);
                if (k != kNone) next = k + 1;
                if (k != kNone && !matched[k]) {
                    const Mark& old = seen.marks[k];
                    matched[k] = true;
                    if (mark.sameAs(old)) continue;
                    damage.push_back(old.box);
                }
                damage.push_back(mark.box);
            }
            for (std::size_t k = 0; k < seen.marks.size(); ++k)
                if (!matched[k]) damage.push_back(seen.marks[k].box);
            std::erase_if(damage, [](const DeviceBox& b) { return b.empty(); });
        }
        seen.valid = true;
        seen.size = screen.size;
        seen.scale = pixelScale;
        seen.orientation = screen.interfaceOrientation;
        seen.marks = std::move(marks);
        seen.index.clear();
        seen.index.reserve(seen.marks.size());
        for (std::size_t k = 0; k < seen.marks.size(); ++k) seen.index.emplace_back(seen.marks[k].layer, k);
        std::sort(seen.index.begin(), seen.index.end());
        seen.repeats = std::adjacent_find(seen.index.begin(), seen.index.end(), [](const auto& a, const auto& b) {
                           return a.first == b.first;
                       }) != seen.index.end();
        return damage;
    }

    Pass begin(double t, RenderMode mode, cairo_t* cr) {
        Pass p;
        p.t = t;
        p.mode = mode;
        p.maxScale = kMaxAffineScale * ctmScale(cr);
        p.serial = ++passes;
        picturesMade = 0;
        return p;
    }

    // Ends a pass: keeps only the pictures it drew (transitions still
    // running) and the bitmaps still alive.
    void end(const Pass& p) {
        std::erase_if(pictures, [&](const auto& entry) {
            return entry.second.lastPass != p.serial || entry.second.snapshot.expired();
        });
        std::erase_if(bitmaps, [](const auto& entry) { return entry.second.bitmap.expired(); });
        std::erase_if(opaqueAnswers, [](const auto& entry) { return entry.second.image.expired(); });
        std::erase_if(shadows, [&](const auto& entry) {
            return entry.second.lastPass != p.serial || entry.second.layer.expired();
        });
        std::erase_if(livePictures, [&](const auto& entry) { return entry.second.lastPass != p.serial; });
        if (rippleScratch.lastPass != p.serial) rippleScratch.surface = Surface();
    }

    gfx::ImagePtr renderBounds(const Layer& layer, double t, float scale, RenderMode mode);
};

Renderer::Renderer() : impl_(std::make_unique<Impl>()) {}
Renderer::~Renderer() = default;

namespace {
std::mutex sharedMutex;
Renderer::ScreenProvider& provider() {
    static Renderer::ScreenProvider p;
    return p;
}
} // namespace

Renderer& Renderer::shared() {
    // Never destroyed: captureScreen may run during static teardown.
    static Renderer* renderer = new Renderer();
    static bool registered = [] {
        base::onTestReset("render.Renderer", [] {
            Renderer::shared().clearCaches();
            setScreenProvider(nullptr);
        });
        return true;
    }();
    (void)registered;
    return *renderer;
}

void Renderer::drawLayer(cairo_t* cr, const Layer& root, double t, RenderMode mode) {
    if (!cr) return;
    Impl::Pass p = impl_->begin(t, mode, cr);
    Node n{&root, nullptr};
    LayerState s = impl_->stateOf(n, p);
    if (!s.hidden && s.opacity > 0 && finite(s.bounds)) impl_->drawContent(cr, n, s, std::min(1.0f, s.opacity), p);
    impl_->end(p);
}

void Renderer::drawPlaced(cairo_t* cr, const Layer& layer, double t, RenderMode mode) {
    if (!cr) return;
    Impl::Pass p = impl_->begin(t, mode, cr);
    impl_->drawNode(cr, Node{&layer, nullptr}, nullptr, 1.0, p);
    impl_->end(p);
}

void Renderer::drawSnapshot(cairo_t* cr, const LayerSnapshot& snapshot) {
    if (!cr) return;
    Impl::Pass p = impl_->begin(0, RenderMode::Model, cr);
    const LayerState& s = snapshot.state;
    if (!s.hidden && s.opacity > 0 && finite(s.bounds))
        impl_->drawSubtree(cr, Node{nullptr, &snapshot}, s, std::min(1.0f, s.opacity), p);
    impl_->end(p);
}

gfx::Size Renderer::uprightSize(const Screen& screen) {
    bool landscape = screen.interfaceOrientation == 3 || screen.interfaceOrientation == 4;
    return landscape ? gfx::Size{screen.size.height, screen.size.width} : screen.size;
}

void Renderer::drawScreen(cairo_t* cr, const Screen& screen, double t) {
    if (!cr) return;
    double w = screen.size.width, h = screen.size.height;
    cairo_save(cr);
    // Portrait screen space → upright space.
    switch (screen.interfaceOrientation) {
    case 2: {   // upside down: half a turn
        cairo_matrix_t m;
        cairo_matrix_init(&m, -1, 0, 0, -1, w, h);
        cairo_transform(cr, &m);
        break;
    }
    case 3: {   // the interface turned a quarter clockwise: X = y, Y = w − x
        cairo_matrix_t m;
        cairo_matrix_init(&m, 0, -1, 1, 0, 0, w);
        cairo_transform(cr, &m);
        break;
    }
    case 4: {   // a quarter anticlockwise: X = h − y, Y = x
        cairo_matrix_t m;
        cairo_matrix_init(&m, 0, 1, -1, 0, h, 0);
        cairo_transform(cr, &m);
        break;
    }
    default:
        break;
    }
    // One pass for all windows, so that every running transition keeps its
    // picture.
    Impl::Pass p = impl_->begin(t, RenderMode::Presentation, cr);
    for (const Layer* window : screen.windows)
        if (window) impl_->drawNode(cr, Node{window, nullptr}, nullptr, 1.0, p);
    impl_->end(p);
    cairo_restore(cr);
}

gfx::ImagePtr Renderer::Impl::renderBounds(const Layer& layer, double t, float scale, RenderMode mode) {
    LayerState s = mode == RenderMode::Model ? layer.model() : layer.evaluate(t);
    gfx::Rect b = s.bounds.standardized();
    if (b.isEmpty() || !finite(b) || !(scale > 0) || !std::isfinite(scale)) return nullptr;
    double pw = std::ceil(b.width() * scale), ph = std::ceil(b.height() * scale);
    if (!gfx::Image::sizeAllowed(base::toInt64Saturating(pw), base::toInt64Saturating(ph))) return nullptr;
    gfx::PixelSize size{int(pw), int(ph)};
    std::vector<std::uint32_t> pixels(std::size_t(size.width) * std::size_t(size.height), 0);
    cairo_surface_t* surface = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(pixels.data()), CAIRO_FORMAT_ARGB32, size.width, size.height,
        size.width * 4);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    cairo_t* cr = cairo_create(surface);
    cairo_scale(cr, scale, scale);
    cairo_translate(cr, -b.origin.x, -b.origin.y);
    Pass p = begin(t, mode, cr);
    Node n{&layer, nullptr};
    if (!s.hidden && s.opacity > 0) drawContent(cr, n, s, std::min(1.0f, s.opacity), p);
    end(p);
    cairo_destroy(cr);
    cairo_surface_finish(surface);
    cairo_surface_destroy(surface);
    return gfx::Image::fromPixels(size, std::move(pixels), scale);
}

gfx::ImagePtr Renderer::renderAt(const Layer& root, double t, float scale) {
    return impl_->renderBounds(root, t, scale, RenderMode::Presentation);
}

gfx::ImagePtr Renderer::renderLayer(const Layer& layer, float scale, RenderMode mode) {
    double t = base::RunLoop::main().now();
    return impl_->renderBounds(layer, t, scale, mode);
}

gfx::ImagePtr Renderer::renderScreen(const Screen& screen, double t) {
    gfx::Size upright = uprightSize(screen);
    float scale = screen.scale > 0 && std::isfinite(screen.scale) ? screen.scale : 1;
    double pw = std::ceil(upright.width * scale), ph = std::ceil(upright.height * scale);
    if (!(pw > 0) || !(ph > 0) || !gfx::Image::sizeAllowed(base::toInt64Saturating(pw), base::toInt64Saturating(ph)))
        return nullptr;
    gfx::PixelSize size{int(pw), int(ph)};
    std::vector<std::uint32_t> pixels(std::size_t(size.width) * std::size_t(size.height), 0);
    cairo_surface_t* surface = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(pixels.data()), CAIRO_FORMAT_ARGB32, size.width, size.height,
        size.width * 4);
    cairo_t* cr = cairo_create(surface);
    cairo_scale(cr, scale, scale);
    drawScreen(cr, screen, t);
    cairo_destroy(cr);
    cairo_surface_finish(surface);
    cairo_surface_destroy(surface);
    return gfx::Image::fromPixels(size, std::move(pixels), scale);
}

void Renderer::setScreenProvider(ScreenProvider p) {
    std::lock_guard lock(sharedMutex);
    provider() = std::move(p);
}

bool Renderer::captureScreen(const std::string& path) {
    ScreenProvider p;
    {
        std::lock_guard lock(sharedMutex);
        p = provider();
    }
    if (!p) return false;
    std::optional<Screen> screen = p();
    if (!screen) return false;
    gfx::ImagePtr image = shared().renderScreen(*screen, base::RunLoop::main().now());
    return image && writePng(*image, path);
}

bool Renderer::writePng(const gfx::Image& image, const std::string& path) {
    std::vector<std::uint8_t> bytes = image.encodePng();
    if (bytes.empty() || path.empty()) return false;
    // Atomically: a full disk or a kill mid-write leaves the earlier file.
    return base::Files::writeAtomic(path, bytes);
}

std::size_t Renderer::cachedPictureCount() const { return impl_->pictures.size(); }
std::size_t Renderer::livePicturesDrawn() const { return impl_->livePicturesDrawn; }

DeviceBox DeviceBox::around(double x0, double y0, double x1, double y1) {
    // Beyond this many pixels every screen is covered; NaN covers it too.
    static constexpr double kFar = 1 << 24;
    auto clamp = [](double v, double fallback) { return std::isnan(v) ? fallback : std::clamp(v, -kFar, kFar); };
    const double left = std::floor(clamp(x0, -kFar)), top = std::floor(clamp(y0, -kFar));
    const double right = std::ceil(clamp(x1, kFar)), bottom = std::ceil(clamp(y1, kFar));
    if (!(right > left) || !(bottom > top)) return {};
    return {int(left), int(top), int(right - left), int(bottom - top)};
}

DeviceBox DeviceBox::intersect(const DeviceBox& o) const {
    if (empty() || o.empty()) return {};
    const long long left = std::max(x, o.x), top = std::max(y, o.y);
    const long long right = std::min(static_cast<long long>(x) + width, static_cast<long long>(o.x) + o.width);
    const long long bottom = std::min(static_cast<long long>(y) + height, static_cast<long long>(o.y) + o.height);
    if (right <= left || bottom <= top) return {};
    return {int(left), int(top), int(right - left), int(bottom - top)};
}

std::vector<DeviceBox> Renderer::screenDamage(const Screen& screen, double t, double pixelScale) {
    if (!(pixelScale > 0) || !std::isfinite(pixelScale)) pixelScale = 1;
    return impl_->screenDamage(screen, t, pixelScale);
}

std::vector<DeviceBox> Renderer::screenCover(const Screen& screen, double t, double pixelScale) {
    if (!(pixelScale > 0) || !std::isfinite(pixelScale)) pixelScale = 1;
    return impl_->screenCover(screen, t, pixelScale);
}

void Renderer::forgetScreen() { impl_->seen = Impl::SeenScreen(); }

void Renderer::clipToBoxes(cairo_t* cr, const std::vector<DeviceBox>& boxes) {
    if (!cr) return;
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    cairo_identity_matrix(cr);
    cairo_new_path(cr);
    for (const DeviceBox& b : boxes)
        if (!b.empty()) cairo_rectangle(cr, b.x, b.y, b.width, b.height);
    cairo_clip(cr);
    cairo_set_matrix(cr, &m);
}

std::size_t Renderer::perspectivePictureCount() const { return impl_->picturesMade; }

void Renderer::clearCaches() {
    impl_->pictures.clear();
    impl_->livePictures.clear();
    impl_->rippleScratch.surface = Surface();
    impl_->shadows.clear();
    impl_->bitmaps.clear();
}

} // namespace render
