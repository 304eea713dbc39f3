// The walk of a layer tree and its drawing: layers in painter's order,
// straight through Cairo or, in perspective, through an off-screen picture.
#include "platform/render/LayerPainter.h"
#include "platform/render/ProjectiveMapper.h"
#include "platform/render/RendererImpl.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace render {

// Draws a tree of layers, live or from a snapshot, onto a Cairo context. drawNode places a layer
// and passes it on either straight to drawContent, when its mapping is close enough to affine, or
// to drawProjective, which first draws it flat into an off-screen picture. Both ways lead to
// drawSubtree, which paints the layer itself and calls drawNode again for its sublayers. The Pass
// carries mode, time, depth and serial down this recursion, while the scratch pictures, shadow
// masks and bitmap copies are kept beyond a single call.
Renderer::Impl::LayerState Renderer::Impl::stateOf(const Node& n, const Pass& p) const {
    if (n.snapshot) return n.snapshot->state;
    return p.mode == RenderMode::Model ? n.live->model() : n.live->evaluate(p.t);
}

// The nodes borrow raw pointers into the tree, so they hold only while their parent keeps its
// sublayers. Null sublayers are dropped here, so callers need not check for them.
std::vector<Renderer::Impl::Node> Renderer::Impl::childrenOf(const Node& n) const {
    std::vector<Node> out;
    if (n.live) {
        for (const Layer* l : n.live->sublayersInDrawOrder())
            if (l) out.push_back({l, nullptr});
    } else {
        for (const auto& s : n.snapshot->sublayers)
            if (s) out.push_back({nullptr, s.get()});
        // Being stable, the sort keeps sublayers of equal zPosition in their stored order: A, B, C
        // at 0, 5, 0 are drawn as A, C, B.
        std::stable_sort(out.begin(), out.end(), [](const Node& a, const Node& b) {
            return a.snapshot->state.zPosition < b.snapshot->state.zPosition;
        });
    }
    return out;
}

// A transform layer paints nothing itself: it hands its accumulated matrix and opacity to each
// child. With 0.5 on it and 0.5 on a child, the child is drawn at 0.25. Other layers pass their
// sublayers a null parent3D, so depth is not shared through them.
void Renderer::Impl::drawNode(cairo_t* cr, const Node& n, const gfx::Transform3D* parent3D, double alpha, Pass& p) {
    if (p.depth >= kMaxDepth) return;
    LayerState s = stateOf(n, p);
    // Written as a negated comparison so that a NaN opacity is turned away too.
    if (s.hidden || !(s.opacity > 0) || !finite(s.bounds)) return;
    double opacity = alpha * std::min(1.0f, s.opacity);
    gfx::Transform3D local = localToParent(s);
    gfx::Transform3D acc = parent3D ? gfx::Transform3D::concat(local, *parent3D) : local;
    // Every way out below must undo this, or the layers drawn later in the pass would reach
    // kMaxDepth too early.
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
            // The rows of h match Cairo's order xx, yx, xy, yy, x0, y0. Dividing by w brings the
            // last term to 1: with w = 2 and m[0][0] = 1 the layer is drawn at half its width.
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

// True only when all the layer would paint is sure to stay within its bounds and these miss the
// clip. A shadow, unmasked sublayers or a gravity other than the two named may reach past the
// bounds, so the layer is then drawn.
bool Renderer::Impl::confinedOutsideClip(cairo_t* cr, const Node& n, const LayerState& s) {
    bool leaf = n.live ? n.live->sublayers().empty() : n.snapshot->sublayers.empty();
    bool contentsWithin = (!s.contents && !s.contentsBitmap) ||
                          s.contentsGravity == layer::ContentsGravity::Resize ||
                          s.contentsGravity == layer::ContentsGravity::ResizeAspect;
    if (!(s.masksToBounds || (leaf && contentsWithin)) || LayerPainter::hasShadow(s)) return false;
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    // Cairo gives the extents in the current user space, so the layer's matrix must already be on
    // the context. Under a rotation they form a larger box, which can only lead to drawing too
    // much.
    cairo_clip_extents(cr, &x0, &y0, &x1, &y1);
    gfx::Rect b = s.bounds.standardized();
    return b.maxX() <= x0 || b.minX() >= x1 || b.maxY() <= y0 || b.minY() >= y1;
}

void Renderer::Impl::drawContent(cairo_t* cr, const Node& n, const LayerState& s, double opacity, Pass& p) {
    if (n.live && p.mode == RenderMode::Presentation) {
        if (auto frame = n.live->transitionAt(p.t)) {
            drawTransition(cr, n, s, *frame, opacity, p);
            return;
        }
    }
    drawSubtree(cr, n, s, opacity, p);
}

void Renderer::Impl::drawSubtree(cairo_t* cr, const Node& n, const LayerState& s, double opacity, Pass& p) {
    std::vector<Node> children = childrenOf(n);
    // Fading each part by itself would let the layer show through its sublayers. The group is
    // drawn at full strength and faded once; a layer without sublayers is spared that cost.
    bool group = opacity < 1 && !children.empty();
    // Sublayers that paint the whole clip opaque hide the layer's own
    // drawing and the sublayers before them.
    const Shown shown = shownOf(cr, s, children, p);
    if (group) cairo_push_group(cr);
    if (shown.own) {
        const gfx::Image* bitmap = bitmapPicture(s);
        // The shadow goes down first so that the body covers it. Within a group both are painted
        // at 1.0, or an opacity of 0.5 would count twice and give 0.25.
        if (LayerPainter::hasShadow(s)) paintShadow(cr, n, s, group ? 1.0 : opacity, bitmap, p);
        LayerPainter::paintBody(cr, s, group ? 1.0 : opacity, bitmap);
    }
    if (!children.empty()) {
        // The clip is set after the layer's own drawing, so it cuts the sublayers but not the
        // shadow, which lies outside the bounds.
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

// Gives the box, in the layer's own coordinates, that its bounds and its visible sublayers fill;
// drawProjective sizes its picture by it. A masking layer needs no more than its bounds, and the
// depth limit ends the descent there as well.
gfx::Rect Renderer::Impl::extentOf(const Node& n, const LayerState& s, Pass& p, int depth) {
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
                // One corner without a finite image is enough to leave the whole sublayer out of
                // the box.
                if (!q || !std::isfinite((*q)[0]) || !std::isfinite((*q)[1])) {
                    ok = false;
                    continue;
                }
                float qx = float((*q)[0]), qy = float((*q)[1]);
                // The first corner mapped starts the box; starting from the zeros would stretch it
                // to the origin.
                if (i++ == 0) { x0 = x1 = qx; y0 = y1 = qy; }
                x0 = std::min(x0, qx); x1 = std::max(x1, qx);
                y0 = std::min(y0, qy); y1 = std::max(y1, qy);
            }
        if (!ok) continue;
        gfx::Rect r(x0, y0, x1 - x0, y1 - y0);
        // An empty rectangle is replaced or passed over rather than united, so its position does
        // not widen the result.
        e = e.isEmpty() ? r : (r.isEmpty() ? e : e.unionWith(r));
    }
    // Keep runaway sublayers from asking for huge pictures.
    gfx::Rect limit = s.bounds.standardized().inset(-2048, -2048);
    return e.intersection(limit);
}

bool Renderer::Impl::polygonMissesClip(cairo_t* cr, const std::vector<PolygonPoint>& polygon) {
    double x0 = HUGE_VAL, y0 = HUGE_VAL, x1 = -HUGE_VAL, y1 = -HUGE_VAL;
    for (const PolygonPoint& q : polygon) {
        // When the place is unknown the answer is "does not miss", so the picture is drawn.
        if (!std::isfinite(q.x) || !std::isfinite(q.y)) return false;
        x0 = std::min(x0, q.x); x1 = std::max(x1, q.x);
        y0 = std::min(y0, q.y); y1 = std::max(y1, q.y);
    }
    double cx0 = 0, cy0 = 0, cx1 = 0, cy1 = 0;
    cairo_save(cr);
    // The polygon is in device pixels, and only under the identity matrix does Cairo report the
    // clip in the same units.
    cairo_identity_matrix(cr);
    cairo_clip_extents(cr, &cx0, &cy0, &cx1, &cy1);
    cairo_restore(cr);
    // A pixel of slack allows for softened edges: a polygon ending at 9.5 beside a clip that
    // starts at 10 still counts as touching.
    return x1 + 1 <= cx0 || x0 - 1 >= cx1 || y1 + 1 <= cy0 || y0 - 1 >= cy1;
}

double Renderer::Impl::pictureScale(double wanted, const gfx::Rect& extent, double maxScale) {
    // std::clamp needs maxScale to be at least 0.05. The side limit below comes last and may take
    // the scale under that floor: an extent twice kMaxOffscreenSide long gets 0.5 at most.
    double k = std::clamp(std::isfinite(wanted) ? wanted : 1.0, 0.05, maxScale);
    double side = std::max(extent.width(), extent.height());
    if (side * k > kMaxOffscreenSide) k = kMaxOffscreenSide / side;
    return k;
}

void Renderer::Impl::drawProjective(cairo_t* cr, const Node& n, const LayerState& s, const Homography& h,
                                    double opacity, Pass& p) {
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
    // Should any corner have no image, the context's own scale stands.
    if (corner[0] && corner[1] && corner[2] && corner[3]) {
        wanted = 0;
        for (int i = 0; i < 4; ++i) {
            const auto& a = *corner[i];
            const auto& b = *corner[(i + 1) % 4];
            // The corners run round the rectangle, so even edges are measured against the width
            // and odd ones against the height. The largest ratio wins: edges of 100 units shown
            // 150 and 300 pixels long ask for a scale of 3, which keeps the nearer one sharp.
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
        // The signs are compared because a mirrored context turns the polygon's sense round as
        // well. An area of a pixel or less is too small to judge by, so the picture is drawn and
        // the question left to ProjectiveMapper::draw.
        if (std::fabs(area) > 1 && (area > 0) != (deviceSense > 0)) return;
    }
    double k = pictureScale(wanted, ext, p.maxScale);
    // Rounded up so that the last part of a pixel has room: 10.2 units at scale 2 need 21 pixels,
    // not 20.
    const int pw = int(std::ceil(ext.width() * k)), ph = int(std::ceil(ext.height() * k));
    // The kept picture when no layer being flattened holds it (a layer
    // flattened within this one's drawing makes its own).
    Surface own;
    Surface* picture = &own;
    const bool kept = !flatScratchHeld;
    if (kept) {
        // The one of that size, else the one drawn longer ago made anew.
        auto sized = [&](const Scratch& flat) {
            return flat.surface && cairo_image_surface_get_width(flat.surface.surface) == pw &&
                   cairo_image_surface_get_height(flat.surface.surface) == ph;
        };
        Scratch* flat = sized(flatScratch[0]) ? &flatScratch[0] : sized(flatScratch[1]) ? &flatScratch[1] : nullptr;
        if (!flat) {
            // The older lastPass gives way, so two pictures of different sizes can alternate
            // without being made anew each time.
            flat = flatScratch[0].lastPass <= flatScratch[1].lastPass ? &flatScratch[0] : &flatScratch[1];
            flat->surface = makeSurface(pw, ph);
        }
        flat->lastPass = p.serial;
        picture = &flat->surface;
        // Clear but where the layer is sure to paint opaque (a page's
        // picture covers all of a flap but the last part of a pixel).
        if (*picture) clearBeside(*picture, n, s, ext, k, p);
    } else {
        *picture = makeSurface(pw, ph);
    }
    if (!*picture) return;
    ++picturesMade;
    // Set before drawContent, which may come back here for a layer further down; that call then
    // makes its own surface instead of overwriting this one. The failure return above comes
    // earlier, so it cannot leave the flag set.
    flatScratchHeld = flatScratchHeld || kept;
    cairo_t* off = cairo_create(picture->surface);
    cairo_scale(off, k, k);
    // Cairo applies the latest transformation first, so points are moved and then scaled, and the
    // extent's origin lands on pixel (0, 0).
    cairo_translate(off, -ext.origin.x, -ext.origin.y);
    drawContent(off, n, s, 1.0, p);
    cairo_destroy(off);
    // Undoes the scale and shift above before applying h: at k = 2 and an origin of -10, pixel 30
    // stands for 30 / 2 - 10 = 5 in the layer. The opacity is applied only in the draw that
    // follows, as the picture was made at 1.0.
    Homography map = Homography::scale(1 / k, 1 / k).then(Homography::translation(ext.origin.x, ext.origin.y)).then(h);
    ProjectiveMapper::draw(cr, picture->surface, map, opacity, !s.doubleSided);
    if (kept) flatScratchHeld = false;
}

// A reused picture still holds its former pixels. Whatever addOpaqueCover does not claim is
// zeroed, so a cover claimed too widely would leave old pixels showing.
void Renderer::Impl::clearBeside(Surface& picture, const Node& n, const LayerState& s, const gfx::Rect& ext, double k,
                                 Pass& p) {
    const int w = cairo_image_surface_get_width(picture.surface), h = cairo_image_surface_get_height(picture.surface);
    const cairo_rectangle_int_t whole{0, 0, w, h};
    cairo_region_t* cover = cairo_region_create();
    int budget = 64;
    addOpaqueCover(n, s, -ext.origin.x * k, -ext.origin.y * k, k, gfx::Rect(0, 0, float(w), float(h)), cover, p, 0,
                   budget);
    cairo_region_t* bare = cairo_region_create_rectangle(&whole);
    cairo_region_subtract(bare, cover);
    // Cairo requires a flush before its pixels are touched directly and a mark_dirty afterwards.
    cairo_surface_flush(picture.surface);
    unsigned char* data = cairo_image_surface_get_data(picture.surface);
    const std::size_t stride = std::size_t(cairo_image_surface_get_stride(picture.surface));
    for (int i = 0, pieces = cairo_region_num_rectangles(bare); data && i < pieces; ++i) {
        cairo_rectangle_int_t r;
        cairo_region_get_rectangle(bare, i, &r);
        for (int y = r.y; y < r.y + r.height; ++y)
            std::memset(data + std::size_t(y) * stride + std::size_t(r.x) * 4, 0, std::size_t(r.width) * 4);
    }
    cairo_surface_mark_dirty(picture.surface);
    cairo_region_destroy(bare);
    cairo_region_destroy(cover);
}

void Renderer::Impl::paintShadow(cairo_t* cr, const Node& n, const LayerState& s, double opacity,
                                 const gfx::Image* bitmap, const Pass& p) {
    if (!n.live) {
        LayerPainter::paintShadow(cr, s, opacity, bitmap);
        return;
    }
    // The key must hold whatever shapes the mask, or a change would go on showing the old one. Of
    // the background and border colours only the alpha counts, so a new hue keeps the mask.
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
    // A new layer may get the address of one that is gone. The weak pointer tells them apart: it
    // has expired, so lock gives null and the mask is made again.
    if (entry.layer.lock().get() != n.live || !(entry.key == key) || !entry.mask.surface) {
        entry.layer = n.live->weak_from_this();
        entry.key = key;
        entry.margin = 0;
        entry.mask = Surface(LayerPainter::makeShadowMask(s, bitmap, key.scale, &entry.margin));
    }
    entry.lastPass = p.serial;
    LayerPainter::paintShadowMask(cr, s, opacity, entry.mask.surface, key.scale, entry.margin);
}

// Contents take precedence over a bitmap, and an empty bitmap counts as none. The pointer returned
// belongs to the kept copy and holds only until that copy is replaced or dropped.
const gfx::Image* Renderer::Impl::bitmapPicture(const LayerState& s) {
    const std::shared_ptr<gfx::Bitmap>& bitmap = s.contentsBitmap;
    if (s.contents || !bitmap || bitmap->isEmpty()) return nullptr;
    BitmapCopy& copy = bitmaps[bitmap.get()];
    // The copy is reused only for the same living bitmap at the same change count, so drawing into
    // the bitmap leads to a new snapshot at the next call.
    if (copy.bitmap.lock() != bitmap || !copy.image || copy.changeCount != bitmap->changeCount()) {
        copy.bitmap = bitmap;
        copy.changeCount = bitmap->changeCount();
        copy.image = bitmap->snapshot();
    }
    return copy.image.get();
}

} // namespace render
