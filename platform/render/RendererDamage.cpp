// The damage of a screen: every layer marked where and as it was drawn,
// and the marks of two drawings compared.
#include "platform/render/LayerPainter.h"
#include "platform/render/ProjectiveMapper.h"
#include "platform/render/RendererImpl.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

namespace render {

// Finds what must be drawn again by comparing two descriptions of the screen. markNode walks down
// from the windows and leaves a mark for each layer it finds drawn, with its look, place, rank and
// device box; a layer in perspective gets one mark that lists its subtree as pieces. screenDamage
// pairs these marks with the ones kept in `seen`, answers the boxes of those that differ, then
// keeps the new marks. Each answer is therefore relative to the previous call, and the walk has to
// skip and place layers as the drawing does.
Renderer::Impl::Look Renderer::Impl::lookOf(const Layer* l, const LayerState& s, double opacity) {
    Look k;
    if (l) k.layer = l->weak_from_this();
    k.bounds = s.bounds;
    k.opacity = opacity;
    k.contents = s.contents;
    k.drawn = s.drawnContents;
    if (s.contentsBitmap) {
        k.bitmap = s.contentsBitmap;
        // Drawing into a bitmap leaves its pointer the same, so the change count is kept beside it
        // to tell the two states apart.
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
    k.kind = s.kind;
    return k;
}

// How far the layer's own drawing reaches, in its bounds space: the bounds, a picture that gravity
// lets stand out of them, and the shadow. Sublayers are left to their own marks.
gfx::Rect Renderer::Impl::ownReach(const LayerState& s) {
    gfx::Rect b = s.bounds.standardized();
    gfx::Rect reach = b;
    const gfx::Image* picture = s.contents ? s.contents.get() : bitmapPicture(s);
    // A masking layer clips its picture to the bounds, so the picture adds no reach there.
    if (picture && !s.masksToBounds && !picture->pixelSize().isEmpty()) {
        const gfx::PixelSize px = picture->pixelSize();
        const double scale = s.contentsScale > 0 && std::isfinite(s.contentsScale) ? s.contentsScale : 1.0;
        // Orientations that lie sideways swap the sides: 200 by 100 pixels at a contents scale of
        // 2 take 50 by 100 points.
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
        // A radius of 10 grows the box by 1.5 * 10 + 3 = 18 on each side; from a radius of 400 on,
        // the growth stays at 603. The shadow starts from the reach so far, so it includes a
        // picture standing out of the bounds.
        const float grow = float(std::min(1.5 * radius, 600.0) + 3);
        gfx::Rect shadow = reach;
        shadow.origin.x += s.shadowOffset.width;
        shadow.origin.y += s.shadowOffset.height;
        shadow = shadow.inset(-grow, -grow);
        if (finite(shadow)) reach = reach.unionWith(shadow);
    }
    return reach;
}

// One more pixel on each side takes in softened edges: 10.2 to 20 becomes 9.2 to 21, then whole
// pixels 9 to 21, cut to the clip.
DeviceBox Renderer::Impl::boxThrough(const cairo_matrix_t& m, const gfx::Rect& r, const DeviceBox& clip) {
    const Extent e = extentThrough(m, r);
    return clip.intersect(DeviceBox::around(e.x0 - 1, e.y0 - 1, e.x1 + 1, e.y1 + 1));
}

// Lists a subtree that is drawn into one picture, parents before their sublayers. Depth and rank
// together record the shape of the tree, so a layer moved elsewhere in it changes the list even if
// its look stays the same.
void Renderer::Impl::collectPieces(const Node& n, const LayerState& s, double opacity, int depth, int rank, Pass& p,
                                   std::vector<Piece>& out) {
    if (depth > 64 || out.size() > 4096) return;
    out.push_back(Piece{lookOf(n.live, s, opacity), localToParent(s), depth, rank});
    // Ordinary ranks are 0 or more, so a negative one flags a running transition to markNode. The
    // first piece would get -1 - 1 = -2.
    if (n.live && p.mode == RenderMode::Presentation && n.live->transitionAt(p.t))
        out.back().rank = -1 - int(out.size());
    int i = 0;
    for (const Node& child : childrenOf(n)) {
        LayerState cs = stateOf(child, p);
        // Counted before the skip, so hiding one sublayer does not change the ranks of those after
        // it.
        ++i;
        if (cs.hidden || !(cs.opacity > 0) || !finite(cs.bounds)) continue;
        collectPieces(child, cs, opacity * std::min(1.0f, cs.opacity), depth + 1, i, p, out);
    }
}

// `parent3D` is set only below a transform layer, and `ctm` takes the plane being drawn in to the
// device. `clip` and `alpha` carry what the layers above leave of the area and the opacity.
void Renderer::Impl::markNode(const Node& n, const Layer* parent, int rank, const gfx::Transform3D* parent3D,
                              const cairo_matrix_t& ctm, const DeviceBox& clip, double alpha, Pass& p,
                              std::vector<Mark>& out) {
    if (p.depth >= kMaxDepth || clip.empty()) return;
    LayerState s = stateOf(n, p);
    if (s.hidden || !(s.opacity > 0) || !finite(s.bounds)) return;
    const double opacity = alpha * std::min(1.0f, s.opacity);
    gfx::Transform3D local = localToParent(s);
    gfx::Transform3D acc = parent3D ? gfx::Transform3D::concat(local, *parent3D) : local;
    // Every return below this line has to lower the depth again, or later siblings would be cut
    // off too early.
    ++p.depth;
    // A transform layer draws nothing and leaves no mark. Its movement shows in its sublayers'
    // marks through the accumulated transform, and its opacity through `opacity`.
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
        // A layer that is collapsed or seen from behind leaves no mark; if it had one last time,
        // that one goes unmatched and its old box is damaged.
        if (!(w > 0) || !(std::fabs(det) > 1e-12) || !std::isfinite(det) || (!s.doubleSided && det <= 0)) {
            --p.depth;
            return;
        }
        cairo_matrix_t placed;
        cairo_matrix_multiply(&placed, &m, &ctm);
        mark.matrix = {placed.xx, placed.yx, placed.xy, placed.yy, placed.x0, placed.y0};
        mark.running = running;
        mark.look = lookOf(n.live, s, opacity);
        // The parts of a transition are clipped to the layer's bounds, so its box needs no shadow
        // or overhanging picture. The sublayers are not marked apart while it runs.
        mark.box = boxThrough(placed, running ? s.bounds.standardized() : ownReach(s), clip);
        out.push_back(std::move(mark));
        if (!running) {
            DeviceBox inner = clip;
            // The box around a turned mask is larger than the mask itself, which can make damage
            // too wide but not too narrow.
            if (s.masksToBounds) inner = boxThrough(placed, s.bounds.standardized(), clip);
            // A group drawn at an opacity shows its sublayers through it:
            // they carry that opacity in their looks.
            int i = 0;
            // No 3D transform is handed down: a plain layer flattens its sublayers, which start
            // afresh in its plane.
            for (const Node& child : childrenOf(n))
                markNode(child, n.live, ++i, nullptr, placed, inner, opacity, p, out);
        }
    } else {
        // Outside the affine case the whole subtree lands on the screen as one picture, so one
        // mark covers its full extent and a change in any listed piece damages all of it.
        gfx::Rect ext = extentOf(n, s, p, 0);
        // The polygon is measured from the extent's corner, so the extent's origin is added back
        // before the plane is mapped to the device.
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
            // A cairo matrix cannot hold a perspective, so the mark keeps the surrounding matrix
            // and the full 3D transform separately.
            mark.matrix = {ctm.xx, ctm.yx, ctm.xy, ctm.yy, ctm.x0, ctm.y0};
            mark.placement = acc;
            mark.running = running;
            collectPieces(n, s, opacity, 0, 0, p, mark.pieces);
            // A transition deep in the subtree changes the one picture, so the whole mark counts
            // as running.
            for (const Piece& piece : mark.pieces) mark.running = mark.running || piece.rank < 0;
            out.push_back(std::move(mark));
        }
    }
    --p.depth;
}

// The turn works in points and comes before the scale. For orientation 3 on 768 by 1024, x' = y
// and y' = 768 - x: the portrait corner (768, 0) goes to (0, 0) and (0, 1024) to (1024, 768).
cairo_matrix_t Renderer::Impl::screenMatrix(const Screen& screen, double pixelScale) {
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

DeviceBox Renderer::Impl::wholeScreen(const Screen& screen, double pixelScale) {
    const gfx::Size upright = uprightSize(screen);
    // Rounded up, so that a last pixel covered in part belongs to the screen.
    return {0, 0, int(std::ceil(upright.width * pixelScale)), int(std::ceil(upright.height * pixelScale))};
}

Renderer::Impl::Pass Renderer::Impl::screenPass(double t, double pixelScale) {
    Pass p;
    p.t = t;
    p.mode = RenderMode::Presentation;
    // The limit counts from the screen's own resolution: at 2 pixels a point it is 4 * 2 = 8.
    p.maxScale = kMaxAffineScale * pixelScale;
    return p;
}

std::vector<DeviceBox> Renderer::Impl::screenDamage(const Screen& screen, double t, double pixelScale) {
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
    // There is nothing comparable to match against, but the marks made above are still kept for
    // the next call.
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
            // The index is sorted by layer, then by position, so searching for position 0 lands on
            // the layer's first mark.
            auto it = std::lower_bound(seen.index.begin(), seen.index.end(), std::make_pair(layer, std::size_t(0)));
            return it != seen.index.end() && it->first == layer ? it->second : kNone;
        };
        std::size_t next = 0;
        for (const Mark& mark : marks) {
            std::size_t k = next < seen.marks.size() && seen.marks[next].layer == mark.layer && !seen.repeats
                                ? next
                                : lookUp(mark.layer);
            if (k != kNone) next = k + 1;
            // A matched mark that differs damages both its old and new box; a layer with no match
            // is new and damages just where it stands now.
            if (k != kNone && !matched[k]) {
                const Mark& old = seen.marks[k];
                matched[k] = true;
                if (mark.sameAs(old)) continue;
                damage.push_back(old.box);
            }
            damage.push_back(mark.box);
        }
        // Old marks nobody claimed belong to layers that went away or are no longer drawn, and
        // their places must be repainted.
        for (std::size_t k = 0; k < seen.marks.size(); ++k)
            if (!matched[k]) damage.push_back(seen.marks[k].box);
        // Layers wholly outside their clip leave empty boxes, which damage nothing.
        std::erase_if(damage, [](const DeviceBox& b) { return b.empty(); });
    }
    seen.valid = true;
    seen.size = screen.size;
    seen.scale = pixelScale;
    seen.orientation = screen.interfaceOrientation;
    // The old marks are replaced only now, after the last comparison; the index and `repeats` are
    // then rebuilt to fit the new ones.
    seen.marks = std::move(marks);
    seen.index.clear();
    seen.index.reserve(seen.marks.size());
    for (std::size_t k = 0; k < seen.marks.size(); ++k) seen.index.emplace_back(seen.marks[k].layer, k);
    std::sort(seen.index.begin(), seen.index.end());
    // Sorting puts marks of one layer side by side. When a layer shows twice, the shortcut is
    // turned off, since the next mark might not be that layer's first.
    seen.repeats = std::adjacent_find(seen.index.begin(), seen.index.end(), [](const auto& a, const auto& b) {
                       return a.first == b.first;
                   }) != seen.index.end();
    return damage;
}

} // namespace render
