// The pictures of running transitions: the from-picture of the committed
// subtree, the live picture kept while its subtree shows nothing new, the
// tinted back of a folded page and a ripple's moved pixels.
#include "platform/render/LayerPainter.h"
#include "platform/render/ProjectiveMapper.h"
#include "platform/render/RendererImpl.h"
#include "platform/render/RippleWarp.h"

#include <cairo.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <iterator>
#include <optional>

namespace render {

// Draws one frame of a running transition. drawTransition takes the frame's parts, gets a picture
// of the committed subtree and one of the live subtree as the parts need them, then places each
// part cut, tinted or rippled. Pictures are cached by scale and size, and a live or tinted picture
// also records the box of pixels made so far, outside which its pixels mean nothing. Surfaces come
// from takePicture and return through giveBack to a list of spares. The key declared here marks
// surfaces over an image's pixels, which giveBack must not put among the spares.
cairo_user_data_key_t Renderer::Impl::kBorrowedPixels;

// The cache is keyed by the snapshot's bare address, and the entry holds only a weak reference to
// it. Comparing the locked reference with the snapshot stops a new snapshot at a reused address
// from matching an old picture. The result is null when there is no snapshot or no surface could
// be had.
Renderer::Impl::CachedPicture* Renderer::Impl::fromPicture(const std::shared_ptr<const LayerSnapshot>& snapshot,
                                                           double k, int w, int h, Pass& p) {
    if (!snapshot) return nullptr;
    auto it = pictures.find(snapshot.get());
    if (it != pictures.end() && it->second.snapshot.lock() == snapshot && it->second.scale == k &&
        it->second.width == w && it->second.height == h) {
        it->second.lastPass = p.serial;
        return &it->second;
    }
    // The layer pictured ahead of its turn, while it showed what the
    // snapshot shows, is not drawn again.
    gfx::ImagePtr ahead = layerPictureShowing(*snapshot, k, w, h, p);
    Surface picture;
    if (ahead) {
        // The surface is marked as borrowed before anything can give it back. If the mark cannot
        // be set, the image is dropped and the subtree is drawn as if no picture had been found.
        picture = Surface(ahead->newCairoSurface());
        if (!picture || cairo_surface_set_user_data(picture.surface, &kBorrowedPixels, &kBorrowedPixels, nullptr) !=
                            CAIRO_STATUS_SUCCESS)
            ahead.reset();
    }
    if (!ahead) {
        picture = takePicture(w, h, true);
        if (!picture) return nullptr;
        cairo_t* off = cairo_create(picture.surface);
        cairo_scale(off, k, k);
        // Cairo applies the last transform first, so points are moved to the bounds' origin and
        // then scaled. With k = 2 and an origin of (10, 5), the point (11, 5) lands on pixel (2,
        // 0).
        gfx::Rect b = snapshot->state.bounds.standardized();
        cairo_translate(off, -b.origin.x, -b.origin.y);
        Node node{nullptr, snapshot.get()};
        drawSubtree(off, node, snapshot->state, 1.0, p);
        cairo_destroy(off);
        ++fromPicturesDrawn;
    }
    // What was learnt about the opacity of the entry's former pixels no longer holds, so it is
    // forgotten here and found again by drawTransition when wanted.
    CachedPicture& entry = pictures[snapshot.get()];
    entry.snapshot = snapshot;
    entry.lastPass = p.serial;
    entry.opaque.reset();
    entry.ahead = ahead;
    keepPicture(entry, std::move(picture), k, w, h);
    return &entry;
}

// Searches from the back of the kept pictures for one with the same scale, the same pixel size and
// an equal list of pieces. Null only means that fromPicture draws the subtree itself.
gfx::ImagePtr Renderer::Impl::layerPictureShowing(const LayerSnapshot& snapshot, double k, int w, int h, Pass& p) {
    if (layerPictures.empty() || snapshot.state.hidden) return nullptr;
    // The pieces as renderLayer compares them: the layer's own place and
    // which layers show what left out. A transition's from-picture is the
    // subtree at full opacity, and so must the kept picture have been.
    std::vector<Piece> pieces;
    collectPieces(Node{nullptr, &snapshot}, snapshot.state, 1.0, 0, 0, p, pieces);
    // A list of 4096 pieces or more, or a piece at depth 64 or more, counts as no match, which
    // costs a drawing but cannot give a wrong picture.
    if (pieces.empty() || pieces.size() >= 4096) return nullptr;
    for (const Piece& piece : pieces)
        if (piece.depth >= 64) return nullptr;
    pieces.front().local = gfx::Transform3D();
    for (Piece& piece : pieces) piece.look.layer.reset();
    for (auto it = layerPictures.rbegin(); it != layerPictures.rend(); ++it) {
        const gfx::ImagePtr& image = it->image;
        if (!it->shown || double(it->scale) != k || !image || image->pixelSize() != gfx::PixelSize{w, h} ||
            it->pieces != pieces)
            continue;
        return image;
    }
    return nullptr;
}

// The from-picture is fetched before the live one, because its opacity decides how much of the
// live picture can be seen and so how much of that must be drawn.
void Renderer::Impl::drawTransition(cairo_t* cr, const Node& n, const LayerState& s,
                                    const layer::TransitionFrame& frame, double opacity, Pass& p) {
    gfx::Rect b = s.bounds.standardized();
    if (b.isEmpty()) return;
    double k = pictureScale(ctmScale(cr), b, p.maxScale);
    // Sizes are rounded up so that a fraction of a pixel at the edge still has room: bounds 100.3
    // wide at k = 2 need 200.6 pixels and get 201.
    int w = int(std::ceil(b.width() * k)), h = int(std::ceil(b.height() * k));
    std::vector<layer::TransitionPart> parts = frame.parts(b.size);

    bool needTo = false, needFrom = false;
    for (const auto& part : parts) (part.picture == layer::TransitionPart::Picture::To ? needTo : needFrom) = true;
    // Pictures this frame owns when they could not be kept.
    Surface ownTo, ownToTinted, ownFromTinted;
    DeviceBox ownToTintedBox, ownFromTintedBox;
    CachedPicture* kept = needFrom ? fromPicture(frame.from, k, w, h, p) : nullptr;
    // In picture pixels. A picture shown smaller than it was made has more of its pixels read for
    // each device pixel, so the margin grows with that ratio: k = 2 on a context of scale 1 gives
    // 2 + 2 = 4. The floor of 1e-6 keeps a zero scale out of the division.
    cairo_surface_t* from = kept ? kept->surface.surface : nullptr;
    // Pixels a part reads beyond where it lands (filtering).
    const double spread = 2 + std::ceil(k / std::max(ctmScale(cr), 1e-6));
    // The live picture is drawn only where the parts show it: a new page
    // under a page that curls up shows only where the old page has lifted.
    using Picture = layer::TransitionPart::Picture;
    std::optional<DeviceBox> toPastCover;
    std::array<double, 2> toOnDevice{};
    if (needTo && kept) {
        // A turner may have learnt it in the wait, with the picture ahead.
        if (!kept->opaque) kept->opaque = kept->ahead ? kept->ahead->isOpaque() : surfaceIsOpaque(from);
        toPastCover = shownPastCover(cr, parts, Picture::To, b, k, w, h, *kept->opaque, spread, toOnDevice);
    }
    const DeviceBox toReach =
        partsReach(parts, Picture::To, k, spread, w, h, b.size, false, toPastCover ? &*toPastCover : nullptr);
    // A null result does not mean failure: a picture that could not be cached is left in ownTo,
    // and the next line picks whichever of the two exists.
    LivePicture* live = needTo ? livePicture(n, s, k, w, h, toReach, p, ownTo) : nullptr;
    cairo_surface_t* to = live ? live->surface.surface : ownTo.surface;
    // The back of a folded page, tinted where the folds read it, once per
    // pixel of a picture.
    auto tintedOf = [&](layer::TransitionPart::Picture which) -> cairo_surface_t* {
        const bool isTo = which == layer::TransitionPart::Picture::To;
        cairo_surface_t* picture = isTo ? to : from;
        if (!picture) return nullptr;
        // The tinted copy is stored beside the picture it was made from, so that it lasts as long
        // as that picture does. The reach covers all back-face parts of the picture at once, and a
        // second fold in the same frame finds its pixels already tinted.
        Surface& slot = isTo ? (live ? live->tinted : ownToTinted) : (kept ? kept->tinted : ownFromTinted);
        DeviceBox& made =
            isTo ? (live ? live->tintedBox : ownToTintedBox) : (kept ? kept->tintedBox : ownFromTintedBox);
        tintWithin(picture, slot, made, partsReach(parts, which, k, spread, w, h, b.size, true));
        return slot.surface;
    };

    cairo_save(cr);
    cairo_new_path(cr);
    cairo_rectangle(cr, b.origin.x, b.origin.y, b.size.width, b.size.height);
    cairo_clip(cr);
    // Parts overlap, so they are put together at full strength and faded as one. Fading each alone
    // at 0.5 would let the lower part show through the upper, and two opaque parts would cover
    // 0.75 instead of 0.5.
    bool group = opacity < 1;
    if (group) cairo_push_group(cr);
    // A ripple's two pictures are moved and blended in one pass.
    if (cairo_surface_t* both = rippledPair(parts, from, to, w, h, k, p)) {
        layer::TransitionPart whole;
        drawPart(cr, both, whole, k, b);
        // The blended picture already holds both parts, so the loop below must find nothing left
        // to draw.
        parts.clear();
    }
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const layer::TransitionPart& part = parts[i];
        cairo_surface_t* picture = part.picture == layer::TransitionPart::Picture::To ? to : from;
        if (!picture || !(part.opacity > 0)) continue;
        // shownPastCover gives a box only when the first part is the uncut, unmoved live picture,
        // so the box applies to that part alone. An empty box clips everything away.
        if (i == 0 && toPastCover) {
            // Drawn only where the cover leaves it: the live picture holds
            // no more.
            cairo_save(cr);
            cairo_matrix_t user;
            cairo_get_matrix(cr, &user);
            // The box is in device pixels, so the clip is set under the identity matrix. The clip
            // stays in force when the user matrix is put back for drawPart.
            cairo_identity_matrix(cr);
            cairo_new_path(cr);
            cairo_rectangle(cr, toOnDevice[0] + toPastCover->x, toOnDevice[1] + toPastCover->y,
                            toPastCover->width, toPastCover->height);
            cairo_clip(cr);
            cairo_set_matrix(cr, &user);
            drawPart(cr, picture, part, k, b);
            cairo_restore(cr);
            continue;
        }
        Surface rippled;
        if (part.ripple) {
            rippled = rippledPicture(picture, *part.ripple, k);
            if (!rippled) continue;
            picture = rippled.surface;
        } else if (part.backFace) {
            picture = tintedOf(part.picture);
            if (!picture) continue;
        }
        // A rippled back face took the branch above and is not tinted yet. The last argument is
        // then false, and drawPart tints it itself.
        drawPart(cr, picture, part, k, b, part.backFace && !part.ripple);
        giveBack(std::move(rippled));
    }
    if (group) {
        cairo_pop_group_to_source(cr);
        cairo_paint_with_alpha(cr, opacity);
    }
    cairo_restore(cr);
    giveBack(std::move(ownTo));
    giveBack(std::move(ownToTinted));
    giveBack(std::move(ownFromTinted));
}

// Returns the cached entry, or null with the picture moved into own when it may not be cached, or
// null with own empty when no surface could be had. In each case only the pixels within need,
// grown as drawWithin requires, are sure to be drawn.
Renderer::Impl::LivePicture* Renderer::Impl::livePicture(const Node& n, const LayerState& s, double k, int w, int h,
                                                         const DeviceBox& need, Pass& p, Surface& own) {
    std::vector<Piece> pieces;
    // The live layer is the cache key, so a node without one cannot keep its picture.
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
            // The subtree shows the same as before, so the pixels already made stand and only
            // those this frame needs beyond them are added.
            drawWithin(n, s, k, p, it->second.surface.surface, it->second.madeBox, need, it->second.uncut);
            return &it->second;
        }
    }
    // Cleared where it is drawn.
    Surface picture = takePicture(w, h, false);
    if (!picture) return nullptr;
    ++livePicturesDrawn;
    DeviceBox made;
    // Drawn in whole rows: what must not be cut matters only to a part.
    const bool allRows = need.y <= 0 && need.y + need.height >= h;
    // When the need spans all rows, the picture is finished in one drawing and nothing can be cut.
    // Keeping an empty list in the entry then does no harm, because later calls find nothing left
    // to grow.
    std::vector<DeviceBox> uncut = allRows ? std::vector<DeviceBox>{} : uncutBoxes(n, s, k, w, h, p);
    drawWithin(n, s, k, p, picture.surface, made, need, uncut);
    if (!keep) {
        own = std::move(picture);
        return nullptr;
    }
    // keepPicture resets the tinted box but knows nothing of madeBox, so madeBox and uncut have to
    // be set here along with the new surface. A stale madeBox would claim pixels that were never
    // drawn.
    LivePicture& entry = livePictures[n.live];
    entry.pieces = std::move(pieces);
    keepPicture(entry, std::move(picture), k, w, h);
    entry.madeBox = made;
    entry.uncut = std::move(uncut);
    entry.lastPass = p.serial;
    return &entry;
}

// Extends the drawn box of the picture to cover need, redrawing the subtree only in the strips not
// yet made. If rows 0 to 99 are made and rows 80 to 149 are needed, only rows 100 to 149 are
// drawn. The caller must pass the same uncut list for as long as the picture lives, so that a
// listed box is drawn whole in one go or not at all.
void Renderer::Impl::drawWithin(const Node& n, const LayerState& s, double k, Pass& p, cairo_surface_t* picture,
                                DeviceBox& made, const DeviceBox& need, const std::vector<DeviceBox>& uncut) {
    if (need.empty()) return;
    const int w = cairo_image_surface_get_width(picture), h = cairo_image_surface_get_height(picture);
    // In whole rows, and what must not be cut whole.
    DeviceBox grown = grownBox(made, DeviceBox{0, need.y, w, need.height});
    // Growing over one box may touch another that was passed over earlier in the list, so the
    // search repeats until nothing changes. With rows 0 to 49 and boxes at rows 60 to 89 and 40 to
    // 69, the first round reaches row 69 and the second row 89. It ends because each further round
    // has to enlarge the box.
    for (bool more = true; more;) {
        more = false;
        for (const DeviceBox& box : uncut) {
            if (box.intersect(grown).empty()) continue;
            const DeviceBox wider = grownBox(grown, DeviceBox{0, box.y, w, box.height});
            more = more || !(wider == grown);
            grown = wider;
        }
    }
    if (grown == made) return;
    cairo_t* off = cairo_create(picture);
    if (made.empty() && grown == DeviceBox{0, 0, w, h}) {
        // The whole picture, as it is drawn for a frame that shows it all.
        cairo_set_operator(off, CAIRO_OPERATOR_CLEAR);
        cairo_paint(off);
        cairo_set_operator(off, CAIRO_OPERATOR_OVER);
        livePixelsDrawn += std::size_t(w) * std::size_t(h);
    } else {
        // Whole pixels: within them the subtree draws what it draws whole.
        livePixelsDrawn += clipBeyond(off, made, grown);
        // The surface may be a spare with old pixels in it. Clearing is held to the clip, so
        // pixels made earlier survive while the new strips start out transparent.
        cairo_set_operator(off, CAIRO_OPERATOR_CLEAR);
        cairo_paint(off);
        cairo_set_operator(off, CAIRO_OPERATOR_OVER);
    }
    cairo_scale(off, k, k);
    const gfx::Rect b = s.bounds.standardized();
    cairo_translate(off, -b.origin.x, -b.origin.y);
    drawSubtree(off, n, s, 1.0, p);
    cairo_destroy(off);
    // Recorded only after drawing, as this box is what later calls and the parts rely on.
    made = grown;
}

// Lists the boxes of drawings that might come out differently if a clip cut them in two. Such are
// running or composite marks, custom drawings and bitmaps, and images that are not shown pixel for
// pixel. drawWithin grows its region until it holds these whole.
std::vector<DeviceBox> Renderer::Impl::uncutBoxes(const Node& n, const LayerState& s, double k, int w, int h,
                                                  Pass& p) {
    const DeviceBox whole{0, 0, w, h};
    const gfx::Rect b = s.bounds.standardized();
    cairo_matrix_t ctm;
    // The same mapping as the scale and translation in drawWithin, so that the boxes fall on the
    // pixels drawn there: x becomes (x - origin.x) * k.
    cairo_matrix_init(&ctm, k, 0, 0, k, -b.origin.x * k, -b.origin.y * k);
    // The layer's own drawing, then its sublayers', as drawSubtree draws
    // them into the picture.
    std::vector<Mark> marks(1);
    marks.front().look = lookOf(n.live, s, 1.0);
    marks.front().matrix = {ctm.xx, ctm.yx, ctm.xy, ctm.yy, ctm.x0, ctm.y0};
    marks.front().box = boxThrough(ctm, ownReach(s), whole);
    // Sublayers of a masking layer cannot be seen beyond its bounds, so their boxes are limited to
    // these.
    const DeviceBox inner = s.masksToBounds ? boxThrough(ctm, b, whole) : whole;
    int rank = 0;
    for (const Node& child : childrenOf(n)) markNode(child, n.live, ++rank, nullptr, ctm, inner, 1.0, p, marks);
    std::vector<DeviceBox> out;
    for (const Mark& mark : marks) {
        if (mark.box.empty()) continue;
        bool cut = mark.running || !mark.pieces.empty() || !mark.look.drawn.expired() ||
                   !mark.look.bitmap.expired();
        if (const auto image = mark.look.contents.lock(); image && !cut) {
            // One pixel of the picture on one pixel, upright: its samples
            // are its pixels wherever a drawing of it starts.
            const auto& m = mark.matrix;
            const Look& look = mark.look;
            const gfx::PixelSize px = image->pixelSize();
            // A scale that is zero, negative or not finite is read as 1, which keeps the divisions
            // below meaningful.
            const double scale = look.contentsScale > 0 && std::isfinite(look.contentsScale) ? look.contentsScale : 1.0;
            const gfx::Size source{float(look.contentsRect.size.width * px.width / scale),
                                   float(look.contentsRect.size.height * px.height / scale)};
            const gfx::Rect target = LayerPainter::gravityRect(look.gravity, look.bounds.standardized(), source);
            // The last two tests ask for exactly one picture pixel per image pixel. An image 200
            // pixels wide at contents scale 2 has a source 100 wide; with a target 100 wide and
            // m[0] = 2 the result is 2 * 100 / 100 / 2 = 1. A target 150 wide gives 1.5, and the
            // box is listed.
            cut = image->orientation() != gfx::ImageOrientation::Up || image->isStretchable() || px.isEmpty() ||
                  m[1] != 0 || m[2] != 0 || !(source.width > 0) || !(source.height > 0) ||
                  m[0] * target.size.width / source.width / scale != 1 ||
                  m[3] * target.size.height / source.height / scale != 1;
        }
        if (cut) out.push_back(mark.box);
    }
    return out;
}

// The smallest box around both. An empty box must be left out, or its zero corner would drag the
// result to the origin. Far edges are added as doubles, so that the sums cannot overflow an int.
DeviceBox Renderer::Impl::grownBox(const DeviceBox& made, const DeviceBox& need) {
    if (made.empty()) return need;
    if (need.empty()) return made;
    return DeviceBox::around(std::min(made.x, need.x), std::min(made.y, need.y),
                             std::max(double(made.x) + made.width, double(need.x) + need.width),
                             std::max(double(made.y) + made.height, double(need.y) + need.height));
}

// Clips to the part of grown outside made and returns its area in pixels. The box made must lie
// within grown, as it does when grown comes from grownBox. The strips do not overlap, so no pixel
// counts twice: made {0, 20, 100, 30} in grown {0, 10, 100, 60} leaves 10 rows above and 20 below,
// or 3000 pixels.
std::size_t Renderer::Impl::clipBeyond(cairo_t* c, const DeviceBox& made, const DeviceBox& grown) {
    // The strips above and below the box made, and those beside it.
    const int gx1 = grown.x + grown.width, gy1 = grown.y + grown.height;
    const int mx1 = made.x + made.width, my1 = made.y + made.height;
    const std::array<DeviceBox, 4> strips =
        made.empty() ? std::array<DeviceBox, 4>{grown, DeviceBox{}, DeviceBox{}, DeviceBox{}}
                     : std::array<DeviceBox, 4>{DeviceBox{grown.x, grown.y, grown.width, made.y - grown.y},
                                                DeviceBox{grown.x, my1, grown.width, gy1 - my1},
                                                DeviceBox{grown.x, made.y, made.x - grown.x, made.height},
                                                DeviceBox{mx1, made.y, gx1 - mx1, made.height}};
    std::size_t area = 0;
    cairo_new_path(c);
    for (const DeviceBox& strip : strips)
        if (!strip.empty()) {
            cairo_rectangle(c, strip.x, strip.y, strip.width, strip.height);
            area += std::size_t(strip.width) * std::size_t(strip.height);
        }
    cairo_clip(c);
    return area;
}

// SOURCE replaces whatever the target held, transparency included, so the target needs no
// clearing. ATOP then lays the white only where the picture has coverage and leaves its alpha
// alone: opaque black becomes a grey of 0.45, and a clear pixel stays clear.
void Renderer::Impl::paintTinted(cairo_t* c, cairo_surface_t* picture) {
    cairo_set_source_surface(c, picture, 0, 0);
    cairo_set_operator(c, CAIRO_OPERATOR_SOURCE);
    cairo_paint(c);
    cairo_set_operator(c, CAIRO_OPERATOR_ATOP);
    cairo_set_source_rgba(c, 1, 1, 1, 0.45);
    cairo_paint(c);
}

Renderer::Impl::Surface Renderer::Impl::tintedCopy(cairo_surface_t* picture) {
    // Every pixel is painted over.
    Surface out = takePicture(cairo_image_surface_get_width(picture), cairo_image_surface_get_height(picture), false);
    if (!out) return {};
    cairo_t* c = cairo_create(out.surface);
    paintTinted(c, picture);
    cairo_destroy(c);
    return out;
}

// Adds to a tinted copy the pixels that need asks for beyond those already tinted. The picture
// must already be drawn there; drawTransition sees to this by making the live picture first, for a
// reach that includes the back faces.
void Renderer::Impl::tintWithin(cairo_surface_t* picture, Surface& tinted, DeviceBox& made, const DeviceBox& need) {
    if (need.empty()) return;
    const int w = cairo_image_surface_get_width(picture), h = cairo_image_surface_get_height(picture);
    if (!tinted) {
        // Pixels outside `made` are never read: no clearing.
        tinted = takePicture(w, h, false);
        // A fresh surface holds no tinted pixels, so a box left from an earlier one must not vouch
        // for it.
        made = {};
        if (!tinted) return;
    }
    const DeviceBox grown = grownBox(made, need);
    if (grown == made) return;
    cairo_t* c = cairo_create(tinted.surface);
    // Whole pixels: the pixels within are those a whole copy makes.
    backPixelsTinted += clipBeyond(c, made, grown);
    paintTinted(c, picture);
    cairo_destroy(c);
    made = grown;
}

namespace {

// The part of a convex polygon where a·x + b·y <= c.
std::vector<PolygonPoint> transitionsKeepWhere(const std::vector<PolygonPoint>& polygon, double a, double b,
                                               double c) {
    std::vector<PolygonPoint> out;
    for (std::size_t i = 0; i < polygon.size(); ++i) {
        const PolygonPoint& p = polygon[i];
        const PolygonPoint& q = polygon[(i + 1) % polygon.size()];
        // Signed measures of how far each end lies past the line; zero or less is kept.
        const double dp = a * p.x + b * p.y - c, dq = a * q.x + b * q.y - c;
        if (dp <= 0) out.push_back(p);
        // The signs are compared strictly, so that a corner lying on the line is added once as a
        // corner and not again as a crossing. For the edge from (0, 0) to (10, 0) cut at x <= 4,
        // dp = -4 and dq = 6 give t = 0.4 and the point (4, 0).
        if ((dp < 0 && dq > 0) || (dp > 0 && dq < 0)) {
            const double t = dp / (dp - dq);
            out.push_back({p.x + (q.x - p.x) * t, p.y + (q.y - p.y) * t});
        }
    }
    return out;
}

} // namespace

// The box of picture pixels that the parts showing this picture may read. Wherever no tighter
// bound can be worked out the answer is the whole picture, since too small a box would let unmade
// pixels show. With backFaces set, only the folds that tintedOf serves are counted.
DeviceBox Renderer::Impl::partsReach(const std::vector<layer::TransitionPart>& parts,
                                     layer::TransitionPart::Picture which, double k, double spread, int w, int h,
                                     gfx::Size size, bool backFaces, const DeviceBox* uncut) {
    const DeviceBox whole{0, 0, w, h};
    DeviceBox reach;
    for (const auto& part : parts) {
        if (part.picture != which || !(part.opacity > 0)) continue;
        if (backFaces && (!part.backFace || part.ripple)) continue;
        if (part.ripple) return whole;
        if (part.clip.empty()) {
            // The box given for uncut parts comes from shownPastCover, which has checked that the
            // first part is the only visible uncut one of this picture.
            if (!uncut) return whole;
            reach = grownBox(reach, uncut->intersect(whole));
            continue;
        }
        std::vector<PolygonPoint> cut;
        for (const auto& q : part.clip) {
            if (!std::isfinite(q.x) || !std::isfinite(q.y)) return whole;
            cut.push_back({q.x, q.y});
        }
        // A part placed flat: what lands outside the bounds is never seen
        // (beyond the pixels that the bounds' edges cross).
        const gfx::Transform3D& m = part.transform;
        if (m.m14 == 0 && m.m24 == 0 && m.m44 != 0 && std::isfinite(m.m44)) {
            // The spread is in picture pixels while the polygon is in layer units, hence the
            // division: a spread of 4 at k = 2 is a margin of 2.
            const double s = 1.0 / m.m44, margin = spread / k;
            const double ax = m.m11 * s, bx = m.m21 * s, cx = m.m41 * s;
            const double ay = m.m12 * s, by = m.m22 * s, cy = m.m42 * s;
            // Within -margin <= x' <= width + margin and likewise y', where
            // x' = ax·x + bx·y + cx and y' = ay·x + by·y + cy.
            cut = transitionsKeepWhere(cut, -ax, -bx, cx + margin);
            // Each bound is rewritten in the form a·x + b·y <= c. For a part moved right by 30 in
            // a layer 100 wide with a margin of 2, this one gives x <= 72, since what lies further
            // right lands outside the bounds.
            cut = transitionsKeepWhere(cut, ax, bx, double(size.width) + margin - cx);
            cut = transitionsKeepWhere(cut, -ay, -by, cy + margin);
            cut = transitionsKeepWhere(cut, ay, by, double(size.height) + margin - cy);
        }
        if (cut.empty()) continue;
        double x0 = HUGE_VAL, y0 = HUGE_VAL, x1 = -HUGE_VAL, y1 = -HUGE_VAL;
        for (const auto& q : cut) {
            x0 = std::min(x0, q.x * k);
            y0 = std::min(y0, q.y * k);
            x1 = std::max(x1, q.x * k);
            y1 = std::max(y1, q.y * k);
        }
        if (!(x1 >= x0) || !(y1 >= y0)) return whole;
        reach = grownBox(reach, DeviceBox::around(x0 - spread, y0 - spread, x1 + spread, y1 + spread).intersect(whole));
    }
    return reach;
}

// Finds which pixels of the uncut picture underneath can show past an opaque cover, as a box in
// picture pixels, and sets device to where the picture's first pixel falls. No value means that
// nothing could be proved, and the whole picture must be drawn. Each test below refuses a case in
// which a covered pixel might still show what is under it.
std::optional<DeviceBox> Renderer::Impl::shownPastCover(cairo_t* cr, const std::vector<layer::TransitionPart>& parts,
                                                        layer::TransitionPart::Picture which, const gfx::Rect& b,
                                                        double k, int w, int h, bool otherOpaque, double spread,
                                                        std::array<double, 2>& device) {
    if (!otherOpaque || parts.empty()) return std::nullopt;
    const gfx::Transform3D unmoved;
    const auto& under = parts.front();
    if (under.picture != which || !under.clip.empty() || under.ripple || under.backFace ||
        !(under.transform == unmoved))
        return std::nullopt;
    // The other parts of the picture are cut (their reach is their own).
    for (std::size_t i = 1; i < parts.size(); ++i)
        if (parts[i].picture == which && parts[i].clip.empty() && parts[i].opacity > 0) return std::nullopt;
    // Pixel for pixel on whole device pixels: a pixel the cover's cut
    // holds whole is then its opaque pixel, whatever lies under it.
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    if (m.xy != 0 || m.yx != 0 || m.xx != k || m.yy != k) return std::nullopt;
    // The rounding up in drawTransition must have added nothing. A width of 100.5 at k = 2 is
    // exactly 201 and passes; 100.3 gives 200.6 against 201 and does not.
    if (double(b.width()) * k != double(w) || double(b.height()) * k != double(h)) return std::nullopt;
    const double dx = m.x0 + m.xx * b.origin.x, dy = m.y0 + m.yy * b.origin.y;
    if (dx != std::floor(dx) || dy != std::floor(dy) || std::fabs(dx) > 1e7 || std::fabs(dy) > 1e7)
        return std::nullopt;
    for (std::size_t i = 1; i < parts.size(); ++i) {
        // One cover that qualifies is enough. Others are passed over, which can only leave the box
        // larger than necessary.
        const auto& cover = parts[i];
        if (cover.picture == which || cover.clip.size() < 3 || cover.ripple || cover.backFace ||
            !(cover.transform == unmoved) || !(cover.opacity >= 1))
            continue;
        // The cut within the bounds, convex.
        const double bw = b.width(), bh = b.height();
        std::vector<PolygonPoint> cut;
        for (const auto& q : cover.clip) cut.push_back({q.x, q.y});
        cut = transitionsKeepWhere(cut, -1, 0, 0);
        cut = transitionsKeepWhere(cut, 1, 0, bw);
        cut = transitionsKeepWhere(cut, 0, -1, 0);
        cut = transitionsKeepWhere(cut, 0, 1, bh);
        const std::size_t count = cut.size();
        if (count < 3) continue;
        // Bit 1 records a turn one way and bit 2 a turn the other way, while straight corners add
        // nothing. Both bits together make 3: the cut is not convex, and the reasoning below about
        // corners and edges would not hold.
        int turns = 0;
        for (std::size_t j = 0; j < count; ++j) {
            const PolygonPoint& a = cut[j];
            const PolygonPoint& c = cut[(j + 1) % count];
            const PolygonPoint& d = cut[(j + 2) % count];
            const double cross = (c.x - a.x) * (d.y - c.y) - (c.y - a.y) * (d.x - c.x);
            turns |= cross > 0 ? 1 : cross < 0 ? 2 : 0;
        }
        if (turns == 3) continue;
        // What the cut leaves of the bounds lies within the corners it
        // leaves out and the ends of its edges that do not run along the
        // bounds.
        double x0 = HUGE_VAL, y0 = HUGE_VAL, x1 = -HUGE_VAL, y1 = -HUGE_VAL;
        auto take = [&](const PolygonPoint& q) {
            x0 = std::min(x0, q.x);
            y0 = std::min(y0, q.y);
            x1 = std::max(x1, q.x);
            y1 = std::max(y1, q.y);
        };
        // Take bounds of 100 by 100 and a cover that keeps x <= 60. The corners at x = 100 are
        // left out and the edge at x = 60 does not follow the bounds, so the box runs from 60 to
        // 100, widened by the spread. The exact comparisons err on the wide side: a missed match
        // only adds points.
        for (const PolygonPoint corner : {PolygonPoint{0, 0}, PolygonPoint{bw, 0}, PolygonPoint{bw, bh},
                                          PolygonPoint{0, bh}}) {
            bool held = false;
            for (const auto& q : cut) held = held || (q.x == corner.x && q.y == corner.y);
            if (!held) take(corner);
        }
        for (std::size_t j = 0; j < count; ++j) {
            const PolygonPoint& a = cut[j];
            const PolygonPoint& c = cut[(j + 1) % count];
            const bool alongBounds = (a.x == 0 && c.x == 0) || (a.x == bw && c.x == bw) ||
                                     (a.y == 0 && c.y == 0) || (a.y == bh && c.y == bh);
            if (!alongBounds) {
                take(a);
                take(c);
            }
        }
        device = {dx, dy};
        // No point was taken, so the cover fills the bounds and nothing underneath shows.
        if (!(x1 >= x0) || !(y1 >= y0)) return DeviceBox{};
        return DeviceBox::around(x0 * k - spread, y0 * k - spread, x1 * k + spread, y1 * k + spread)
            .intersect(DeviceBox{0, 0, w, h});
    }
    return std::nullopt;
}

// Handles just the plain case of two rippled parts, from then to, uncut, unmoved and with the same
// front. Otherwise it returns null and the parts are drawn one by one. The surface returned stays
// with rippleScratch and is overwritten by the next call, so the caller must not give it back.
cairo_surface_t* Renderer::Impl::rippledPair(const std::vector<layer::TransitionPart>& parts, cairo_surface_t* from,
                                             cairo_surface_t* to, int w, int h, double k, const Pass& p) {
    using P = layer::TransitionPart::Picture;
    if (parts.size() != 2 || parts[0].picture != P::From || parts[1].picture != P::To) return {};
    for (const auto& part : parts)
        if (!part.ripple || !part.clip.empty() || part.backFace || !(part.transform == gfx::Transform3D()))
            return {};
    if (parts[0].ripple->front != parts[1].ripple->front) return {};
    Surface& out = rippleScratch.surface;
    if (!out || cairo_image_surface_get_width(out.surface) != w ||
        cairo_image_surface_get_height(out.surface) != h) {
        giveBack(std::move(out));
        out = takePicture(w, h, false);
    }
    if (!out) return {};
    rippleScratch.lastPass = p.serial;
    const int stride = cairo_image_surface_get_stride(out.surface);
    // One stride is passed on for all the pixels, so a picture of another size or stride is handed
    // over as null. Cairo requires the flush before its pixels are read directly.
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

// The warp takes a single stride for both surfaces, so a mismatch yields an empty surface and
// drawTransition leaves the part out.
Renderer::Impl::Surface Renderer::Impl::rippledPicture(cairo_surface_t* picture, const layer::Ripple& ripple,
                                                       double k) {
    const int w = cairo_image_surface_get_width(picture), h = cairo_image_surface_get_height(picture);
    Surface out = takePicture(w, h, true);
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

// The map leads from picture pixels to layer units, through the part's own transform, to the
// bounds' place in the context. At k = 2 with bounds at (5, 5) and no transform, pixel (40, 20)
// goes to (20, 10) and then (25, 15). A part without perspective is drawn flat, by the mapper or
// by Cairo; the rest go to the perspective mapper.
void Renderer::Impl::drawPart(cairo_t* cr, cairo_surface_t* picture, const layer::TransitionPart& part, double k,
                              const gfx::Rect& b, bool tinted) {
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
        // A part seen edge-on covers no area, and a matrix that cannot be inverted would put the
        // Cairo context into an error state that stops all later drawing on it.
        if (std::fabs(m.xx * m.yy - m.xy * m.yx) < 1e-12) return;
        Surface veiled;
        if (backToTint) {
            veiled = tintedCopy(picture);
            if (!veiled) return;
            picture = veiled.surface;
        }
        // A cut part turned against the pixels (a flap folded over along a
        // slanted line) is sampled by the mapper, to the bit as Cairo draws
        // it below, rather than on pixman's slow general path; so is one
        // whose pixels are the target's (a page's flat part, cut by the
        // fold), whose rows the mapper copies where the cut covers them.
        cairo_matrix_t onDevice;
        cairo_get_matrix(cr, &onDevice);
        cairo_matrix_multiply(&onDevice, &m, &onDevice);
        const bool samePixels = onDevice.xx == 1 && onDevice.yy == 1 && onDevice.xy == 0 && onDevice.yx == 0;
        // When the mapper declines, control falls through to the Cairo drawing below, so both ways
        // must place the part alike.
        if (!part.clip.empty() && opacity >= 1 && (samePixels || LayerPainter::turnedAgainstPixels(onDevice))) {
            std::vector<PolygonPoint> cut;
            cut.reserve(part.clip.size());
            for (const gfx::Point& q : part.clip) cut.push_back({q.x * k, q.y * k});
            if (ProjectiveMapper::drawCut(cr, picture, Homography::affine(m.xx, m.yx, m.xy, m.yy, m.x0, m.y0), cut)) {
                giveBack(std::move(veiled));
                return;
            }
        }
        // A whole part whose pixels are the target's (the new page under a
        // curl) has its rows copied in bands.
        if (part.clip.empty() && opacity >= 1 && samePixels &&
            ProjectiveMapper::drawWhole(cr, picture, Homography::affine(m.xx, m.yx, m.xy, m.yy, m.x0, m.y0))) {
            giveBack(std::move(veiled));
            return;
        }
        cairo_save(cr);
        // From here on user space is picture pixels, which is why the clip's points are multiplied
        // by k and the source sits at (0, 0).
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
        // Besides the clip and matrix, this drops the source's hold on the picture, so that
        // giveBack can find itself the sole owner of the tinted copy.
        cairo_restore(cr);
        giveBack(std::move(veiled));
        return;
    }
    Surface shaped;
    if (!part.clip.empty() || backToTint) {
        // Cut the picture to the part's polygon (and tint a page's back)
        // before it is placed in perspective.
        shaped = takePicture(cairo_image_surface_get_width(picture), cairo_image_surface_get_height(picture), true);
        // Taken cleared, because the clip leaves everything outside the polygon untouched and it
        // has to be transparent when the mapper samples it.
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
    giveBack(std::move(shaped));
}

// Reuses the spare of exactly this size that was given back last, or makes a new surface. With
// clear false a spare keeps its old pixels, so the caller has to paint, or keep track of, each
// pixel that will be read.
Renderer::Impl::Surface Renderer::Impl::takePicture(int w, int h, bool clear) {
    for (auto it = spares.rbegin(); it != spares.rend(); ++it) {
        cairo_surface_t* s = it->surface;
        if (cairo_image_surface_get_width(s) != w || cairo_image_surface_get_height(s) != h) continue;
        Surface picture = std::move(*it);
        // A reverse iterator's base lies one past its element, so the step forward is what makes
        // base() name the spare just emptied: for the last spare that is end() - 1.
        spares.erase(std::next(it).base());
        if (clear) {
            cairo_surface_flush(picture.surface);
            std::memset(cairo_image_surface_get_data(picture.surface), 0,
                        std::size_t(cairo_image_surface_get_stride(picture.surface)) * std::size_t(h));
            cairo_surface_mark_dirty(picture.surface);
        }
        return picture;
    }
    Surface picture = makeSurface(w, h);
    if (picture) ++transitionPicturesMade;
    return picture;
}

// The entry's old surfaces are released first, and the tinted box is emptied because a tint of the
// former picture says nothing about the new one.
void Renderer::Impl::keepPicture(KeptPicture& entry, Surface&& picture, double k, int w, int h) {
    giveBack(entry);
    entry.tintedBox = {};
    entry.scale = k;
    entry.width = w;
    entry.height = h;
    entry.surface = std::move(picture);
}

void Renderer::Impl::giveBack(KeptPicture& entry) {
    giveBack(std::move(entry.surface));
    giveBack(std::move(entry.tinted));
}

// Takes the surface from the caller whatever happens, and keeps it as a spare only if nobody else
// can see its pixels. A surface still referenced elsewhere, or one over an image's pixels, would
// be overwritten by its next user.
void Renderer::Impl::giveBack(Surface&& picture) {
    Surface kept = std::move(picture);
    if (!kept || cairo_surface_get_reference_count(kept.surface) != 1 ||
        cairo_surface_get_user_data(kept.surface, &kBorrowedPixels) != nullptr ||
        cairo_surface_get_type(kept.surface) != CAIRO_SURFACE_TYPE_IMAGE ||
        cairo_image_surface_get_format(kept.surface) != CAIRO_FORMAT_ARGB32)
        return;
    const auto bytesOf = [](const Surface& s) {
        return std::size_t(cairo_image_surface_get_stride(s.surface)) *
               std::size_t(cairo_image_surface_get_height(s.surface));
    };
    // A surface over the byte limit by itself would push out every other spare and still not fit.
    if (bytesOf(kept) > kMaxSpareBytes) return;
    spares.push_back(std::move(kept));
    // The oldest go first.
    std::size_t bytes = 0;
    for (const Surface& s : spares) bytes += bytesOf(s);
    while (spares.size() > kMaxSpares || bytes > kMaxSpareBytes) {
        // The size is read before the surface goes. Since the newest spare fits the byte limit
        // alone, that limit by itself never removes it.
        bytes -= bytesOf(spares.front());
        spares.erase(spares.begin());
    }
}

} // namespace render
