#pragma once
// The inner state of the Renderer, shared by the files that each do one of
// its jobs:
//   Renderer.cpp             the public calls, passes and what a pass keeps;
//   RendererWalk.cpp         the walk of a layer tree and its drawing;
//   RendererCover.cpp        what a walk is sure to paint opaque (hidden
//                            sublayers, the screen's cover);
//   RendererDamage.cpp       the marks of a screen and what changed between
//                            two drawings of it;
//   RendererTransitions.cpp  the pictures of running transitions.
// Only the renderer's own files include this header.
#include "platform/gfx/Bitmap.h"
#include "platform/render/ProjectiveMapper.h"
#include "platform/render/Renderer.h"

#include <cairo.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace render {

struct Renderer::Impl {
    using Layer = layer::Layer;
    using LayerSnapshot = layer::LayerSnapshot;
    using LayerState = layer::LayerState;

    // ---- geometry and off-screen pictures ----

    // Deeper trees than this are not drawn further (a guard, not a limit any
    // real screen reaches).
    static constexpr int kMaxDepth = 256;

    // A layer as the renderer walks it: a live layer or a committed snapshot.
    struct Node {
        const Layer* live = nullptr;
        const LayerSnapshot* snapshot = nullptr;
    };

    static Homography homographyOf(const gfx::Transform3D& m) {
        Homography h;
        h.m[0][0] = m.m11; h.m[0][1] = m.m12; h.m[0][2] = m.m14;
        h.m[1][0] = m.m21; h.m[1][1] = m.m22; h.m[1][2] = m.m24;
        h.m[2][0] = m.m41; h.m[2][1] = m.m42; h.m[2][2] = m.m44;
        return h;
    }

    // Bounds space → superlayer space.
    static gfx::Transform3D localToParent(const LayerState& s) {
        double ax = s.bounds.origin.x + s.anchorPoint.x * s.bounds.size.width;
        double ay = s.bounds.origin.y + s.anchorPoint.y * s.bounds.size.height;
        // Most layers are only moved: the two products below come to the sums
        // of their moves, taken here as they take them (each move stored as a
        // float, their sum rounded to one).
        const float mx = float(-ax), my = float(-ay);
        if (s.transform == gfx::Transform3D{} && std::isfinite(mx) && std::isfinite(my) &&
            std::isfinite(s.position.x) && std::isfinite(s.position.y)) {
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
    static Extent extentThrough(const cairo_matrix_t& m, const gfx::Rect& r) {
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

    static bool finite(const gfx::Rect& r) {
        return std::isfinite(r.origin.x) && std::isfinite(r.origin.y) && std::isfinite(r.size.width) &&
               std::isfinite(r.size.height);
    }

    static double largestCoordinate(const gfx::Rect& r) {
        return std::max({std::fabs(r.minX()), std::fabs(r.maxX()), std::fabs(r.minY()), std::fabs(r.maxY()), 1.0f});
    }

    // Treats a plane map as affine when its perspective part moves w by less
    // than a millionth over the rectangle.
    static bool effectivelyAffine(const Homography& h, const gfx::Rect& extent) {
        double span = largestCoordinate(extent);
        return (std::fabs(h.m[0][2]) + std::fabs(h.m[1][2])) * span <= 1e-6 * std::fabs(h.m[2][2]) && h.m[2][2] != 0;
    }

    static double ctmScale(cairo_t* cr) {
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

    static Surface makeSurface(int w, int h) {
        if (w <= 0 || h <= 0 || w > Renderer::kMaxOffscreenSide || h > Renderer::kMaxOffscreenSide) return {};
        Surface s(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h));
        if (!s) return {};
        return s;
    }

    // ---- passes ----

    // One drawing pass.
    struct Pass {
        double t = 0;
        RenderMode mode = RenderMode::Presentation;
        double maxScale = kMaxAffineScale;   // device pixels per point, at most
        int depth = 0;
        std::uint64_t serial = 0;
    };

    std::uint64_t passes = 0;
    // Off-screen pictures of perspective layers made by the last pass.
    std::size_t picturesMade = 0;

    Pass begin(double t, RenderMode mode, cairo_t* cr);

    // Ends a pass: keeps only the pictures it drew (transitions still
    // running) and the bitmaps still alive.
    void end(const Pass& p);

    gfx::ImagePtr renderBounds(const Layer& layer, double t, float scale, RenderMode mode);

    // ---- pictures kept from pass to pass ----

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

    // ---- the walk and its drawing ----

    LayerState stateOf(const Node& n, const Pass& p) const;

    std::vector<Node> childrenOf(const Node& n) const;

    // Draws a layer placed in its superlayer's space. `parent3D` is the
    // placement of that space in the plane being drawn (a transform layer
    // chain), or null when the superlayer is that plane.
    void drawNode(cairo_t* cr, const Node& n, const gfx::Transform3D* parent3D, double alpha, Pass& p);

    // Whether nothing a layer shows can reach the clip of `cr` (in the
    // layer's bounds space): the layer keeps all of it within its bounds and
    // the bounds miss the clip. It keeps it within when it masks to its
    // bounds, or has no sublayers and no contents that a gravity may set
    // beyond them; and casts no shadow. Such layers, the scroll view's
    // columns out of sight among them, are not walked.
    static bool confinedOutsideClip(cairo_t* cr, const Node& n, const LayerState& s);

    // The layer's own visuals and subtree, or its transition, in its bounds
    // space.
    void drawContent(cairo_t* cr, const Node& n, const LayerState& s, double opacity, Pass& p);

    void drawSubtree(cairo_t* cr, const Node& n, const LayerState& s, double opacity, Pass& p);

    // Where a layer and its flattened subtree reach, in its bounds space.
    gfx::Rect extentOf(const Node& n, const LayerState& s, Pass& p, int depth);

    // Whether a polygon in device space lies wholly beside the clip of `cr`
    // (the bilinear filter's reach of a pixel taken in).
    static bool polygonMissesClip(cairo_t* cr, const std::vector<PolygonPoint>& polygon);

    // Scale for an off-screen picture: as fine as the screen shows it, at
    // most maxScale and within the size limit.
    static double pictureScale(double wanted, const gfx::Rect& extent, double maxScale);

    void drawProjective(cairo_t* cr, const Node& n, const LayerState& s, const Homography& h, double opacity,
                        Pass& p);

    // Clears a perspective layer's picture (its extent `ext` at `k` pixels
    // a point) but where the layer's drawing is sure to paint opaque.
    void clearBeside(Surface& picture, const Node& n, const LayerState& s, const gfx::Rect& ext, double k, Pass& p);

    void paintShadow(cairo_t* cr, const Node& n, const LayerState& s, double opacity, const gfx::Image* bitmap,
                     const Pass& p);

    const gfx::Image* bitmapPicture(const LayerState& s);

    // ---- opaque cover ----

    bool pictureIsOpaque(const gfx::ImagePtr& image);
    // Whether every pixel of an image surface is opaque.
    static bool surfaceIsOpaque(cairo_surface_t* surface);

    // Adds to `region` the whole device pixels that a layer and its
    // sublayers are sure to paint opaque: backgrounds without rounded
    // corners, and opaque pictures of one pixel a point whose corner lies on
    // a device pixel. The layer's bounds space lies at (tx, ty) in device
    // space, `scale` device pixels a point across and down, by translation
    // and that scale only; `limit` is the device rectangle that clips it
    // (its masking superlayers). Anything the walk cannot judge adds
    // nothing. Whatever is drawn later over an opaque pixel leaves it
    // opaque.
    void addOpaqueCover(const Node& n, const LayerState& s, double tx, double ty, double scale, const gfx::Rect& limit,
                        cairo_region_t* region, Pass& p, int depth, int& budget);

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
    Shown shownOf(cairo_t* cr, const LayerState& s, const std::vector<Node>& children, Pass& p);

    // Adds the device pixels that a layer placed by `ctm` (its superlayer's
    // space → device) paints opaque, within `limit`: where the layer, or a
    // layer under it, stands one point to one pixel, as addOpaqueCover
    // judges it. Layers in between must be drawn straight, whole (no
    // transition, group or fade) and clipped, if at all, to a rectangle
    // along the pixels.
    void addScreenCover(const Node& n, const cairo_matrix_t& ctm, gfx::Rect limit, cairo_region_t* region, Pass& p,
                        int depth, int& budget);

    std::vector<DeviceBox> screenCover(const Screen& screen, double t, double pixelScale);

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
        layer::LayerKind kind = layer::LayerKind::Plain;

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
                   shadowOffset == o.shadowOffset && masksToBounds == o.masksToBounds && doubleSided == o.doubleSided &&
                   kind == o.kind;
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

    // One layer as a screen drawing showed it: where (device pixels, and
    // the matrix and clip it was drawn with), what (its look, or for a
    // perspective layer the pieces of its flattened subtree, the look then
    // left empty), and its rank below its parent. A running transition shows something new at every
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

    // `l` null: a layer of a snapshot, whose look names no layer.
    Look lookOf(const Layer* l, const LayerState& s, double opacity);

    // Where a layer's own drawing may reach in its bounds space: its
    // bounds, its contents placed by their gravity (unless it masks to its
    // bounds), and its shadow with the blur's reach.
    gfx::Rect ownReach(const LayerState& s);

    // The whole device pixels a rectangle of user space reaches through a
    // matrix, a pixel wider on every side (antialiased edges and the reach
    // of bilinear filtering), within the clip.
    static DeviceBox boxThrough(const cairo_matrix_t& m, const gfx::Rect& r, const DeviceBox& clip);

    // Gathers the looks of a flattened subtree (below a perspective layer,
    // or a snapshot's, whose looks name no layer).
    void collectPieces(const Node& n, const LayerState& s, double opacity, int depth, int rank, Pass& p,
                       std::vector<Piece>& out);

    // Marks a layer and its subtree as drawNode would draw them.
    void markNode(const Node& n, const Layer* parent, int rank, const gfx::Transform3D* parent3D,
                  const cairo_matrix_t& ctm, const DeviceBox& clip, double alpha, Pass& p, std::vector<Mark>& out);

    // The device matrix drawScreen draws a screen with at `pixelScale`.
    static cairo_matrix_t screenMatrix(const Screen& screen, double pixelScale);

    static DeviceBox wholeScreen(const Screen& screen, double pixelScale);

    // The pass the screen's damage and cover are worked out with: the one
    // drawScreen draws with at this pixel scale.
    static Pass screenPass(double t, double pixelScale);

    std::vector<DeviceBox> screenDamage(const Screen& screen, double t, double pixelScale);

    // ---- pictures of layers, kept while they show the same ----

    // The last pictures renderLayer made, the latest last: a layer drawn
    // again while nothing its subtree shows changed (the looks and places
    // of its layers, as the damage of a screen compares them, whichever
    // layers they are: a page that made its layers anew with the same looks
    // draws the same) gives the picture it gave. A page's picture taken
    // ahead of a turn is then the one the turn takes, unless the page
    // changed meanwhile.
    struct LayerPicture {
        std::weak_ptr<const base::Object> layer;
        float scale = 0;
        RenderMode mode = RenderMode::Model;
        std::vector<Piece> pieces;
        gfx::ImagePtr image;
        // The layer showed (not hidden): its picture is its subtree drawn.
        bool shown = true;
    };
    std::vector<LayerPicture> layerPictures;
    // A kept picture of a layer that showed what `snapshot` shows, drawn at
    // `k` pixels a point into w × h pixels: a transition's from-picture
    // when the layer was pictured ahead of its turn. Null when none.
    gfx::ImagePtr layerPictureShowing(const LayerSnapshot& snapshot, double k, int w, int h, Pass& p);
    static constexpr std::size_t kMaxLayerPictures = 4;
    // Pictures renderLayer drew, not kept ones (for tests).
    std::size_t layerPicturesDrawn = 0;
    gfx::ImagePtr renderLayerKept(const Layer& layer, double t, float scale, RenderMode mode);
    // Whether a layer in state `s`, without sublayers, pictured at `scale`
    // pixels a point, is its contents pixel for pixel: a picture of that
    // scale filling its bounds exactly, with nothing drawn under, over or
    // around it (a picture view of a page's picture, as a flip turns it).
    static bool picturesAsItsContents(const LayerState& s, float scale);

    // ---- transition pictures ----

    // Pictures of ended transitions, kept for the next: a turn's first
    // frame then neither allocates nor first touches screen-sized pictures
    // (the pages of a book are the same size turn after turn). At most
    // kMaxSpares of them and kMaxSpareBytes in all, the latest kept;
    // clearCaches drops them.
    std::vector<Surface> spares;
    static constexpr std::size_t kMaxSpares = 4;
    static constexpr std::size_t kMaxSpareBytes = std::size_t(64) << 20;
    // Transition pictures made new, not taken from the spares (for tests).
    std::size_t transitionPicturesMade = 0;
    // From-pictures drawn, and pixels tinted as a folded page's back (for
    // tests).
    std::size_t fromPicturesDrawn = 0, backPixelsTinted = 0;
    // A picture for a transition, w × h pixels: a spare of that size when
    // there is one, else a new one. All transparent when `clear` (a caller
    // that writes every pixel asks for none).
    Surface takePicture(int w, int h, bool clear);
    // Keeps a transition picture no longer needed as a spare (not one that
    // anything else still holds).
    void giveBack(Surface&& picture);
    // Marks a surface over the pixels of a kept image (a from-picture
    // pictured ahead): read only, never given back as a spare.
    static cairo_user_data_key_t kBorrowedPixels;

    // From-pictures of running transitions, by snapshot.
    // A kept picture of a layer at one scale and size, with its tinted
    // copy as the back of a folded page shows it, made where a fold first
    // needs it: `tintedBox` holds the pixels made so far.
    struct KeptPicture {
        double scale = 0;
        int width = 0, height = 0;
        Surface surface;
        Surface tinted;
        DeviceBox tintedBox;
    };
    // Puts a newly drawn picture in `entry`, giving back what it held.
    void keepPicture(KeptPicture& entry, Surface&& picture, double k, int w, int h);
    // Gives back both pictures `entry` holds.
    void giveBack(KeptPicture& entry);

    struct CachedPicture : KeptPicture {
        std::weak_ptr<const LayerSnapshot> snapshot;
        std::uint64_t lastPass = 0;   // the last pass that drew it
        // Whether every pixel is opaque, learnt when first asked; the
        // picture taken ahead that it shows, which may know it already.
        std::optional<bool> opaque;
        gfx::ImagePtr ahead;
    };
    std::map<const LayerSnapshot*, CachedPicture> pictures;

    // The live picture of a layer under a transition, kept from frame to
    // frame while what its subtree shows stays the same (the looks and
    // places of its layers, as the damage of a screen compares them).
    // It is drawn only where the transition shows it, growing frame by
    // frame as more of it shows: `madeBox` holds the pixels drawn so far.
    struct LivePicture : KeptPicture {
        std::vector<Piece> pieces;
        std::uint64_t lastPass = 0;
        DeviceBox madeBox;
        // What it draws that is drawn whole or not at all (uncutBoxes).
        std::vector<DeviceBox> uncut;
    };
    std::map<const Layer*, LivePicture> livePictures;
    // Live pictures drawn since the renderer was made, and their pixels
    // drawn (for tests).
    std::size_t livePicturesDrawn = 0, livePixelsDrawn = 0;

    // The picture a ripple's two pictures are blended into, kept from frame
    // to frame: every pixel of it is written again each time.
    struct Scratch {
        Surface surface;
        std::uint64_t lastPass = 0;
    };
    Scratch rippleScratch;
    // The pictures perspective layers are flattened into, kept from frame to
    // frame (a flap turns at one size for many frames, or at one of two
    // sizes a pixel apart): one is taken again when it is the size asked for
    // and no layer being flattened holds them. Dropped once two passes went
    // by without them (never kept among the transitions' spares, which they
    // would push out).
    std::array<Scratch, 2> flatScratch;
    bool flatScratchHeld = false;

    CachedPicture* fromPicture(const std::shared_ptr<const LayerSnapshot>& snapshot, double k, int w, int h,
                               Pass& p);

    void drawTransition(cairo_t* cr, const Node& n, const LayerState& s, const layer::TransitionFrame& frame,
                        double opacity, Pass& p);

    // A layer's live picture for a transition frame, made over the pixels
    // of `need` at least: the one kept from the last frame when nothing
    // its subtree shows changed since (drawn further where `need` reaches
    // beyond what it holds), else drawn again (and kept). Null when it can
    // be neither kept nor drawn; a picture that cannot be kept (a
    // transition runs within the subtree, or the subtree is too large to
    // compare) is drawn into `own`.
    LivePicture* livePicture(const Node& n, const LayerState& s, double k, int w, int h, const DeviceBox& need,
                             Pass& p, Surface& own);
    // Draws the subtree into `picture` over the pixels of `need` not yet in
    // `made` (cleared first; in whole rows, and taking in whole every box
    // of `uncut` it reaches), and widens `made` to hold them.
    void drawWithin(const Node& n, const LayerState& s, double k, Pass& p, cairo_surface_t* picture,
                    DeviceBox& made, const DeviceBox& need, const std::vector<DeviceBox>& uncut);
    // The boxes, in the pixels of a w × h picture of the subtree drawn at
    // `k` pixels a point, of what it draws that a cut could change:
    // pictures not shown one pixel to one (scaled or turned), pictures
    // drawn by the layers themselves, bitmaps, layers in perspective and
    // running transitions.
    // Cairo samples those from where it starts drawing them, so a picture
    // drawn in parts could differ from it drawn whole.
    std::vector<DeviceBox> uncutBoxes(const Node& n, const LayerState& s, double k, int w, int h, Pass& p);
    // The box around `made` and `need`.
    static DeviceBox grownBox(const DeviceBox& made, const DeviceBox& need);
    // Clips `c` (in pixels) to `grown` less `made` (a box within it), and
    // gives the area of what it lets through.
    static std::size_t clipBeyond(cairo_t* c, const DeviceBox& made, const DeviceBox& grown);

    // A picture as the back of a folded page shows it: lightened by a
    // white veil where the picture is.
    Surface tintedCopy(cairo_surface_t* picture);
    // Paints `picture` as a page's back shows it (veiled in white) over
    // what `c` lets through.
    static void paintTinted(cairo_t* c, cairo_surface_t* picture);
    // Makes the tinted back of `picture` in `tinted` over the pixels of
    // `need` not yet in `made` (a fold grows frame by frame: each frame
    // tints only what it uncovers), and widens `made` to hold them.
    void tintWithin(cairo_surface_t* picture, Surface& tinted, DeviceBox& made, const DeviceBox& need);
    // The pixels of a w × h transition picture drawn at `k` pixels a point
    // that the parts showing `which` read (only the back faces, when
    // `backFaces`) within bounds of `size`: for a cut part placed flat,
    // the box of what of its cut lands within the bounds; for an uncut
    // one `uncut` when given, else the whole picture; with `spread`
    // pixels for filtering.
    static DeviceBox partsReach(const std::vector<layer::TransitionPart>& parts,
                                layer::TransitionPart::Picture which, double k, double spread, int w, int h,
                                gfx::Size size, bool backFaces, const DeviceBox* uncut = nullptr);
    // When the first part shows `which` whole and unmoved, and a later
    // flat cut of the other picture, opaque (`otherOpaque`) and drawn
    // pixel for pixel on whole device pixels by `cr`, covers it: the box
    // of the first part's pixels that the cut leaves (with `spread`
    // pixels), and in `device` where the picture's pixel (0, 0) lands.
    // Nothing otherwise.
    static std::optional<DeviceBox> shownPastCover(cairo_t* cr, const std::vector<layer::TransitionPart>& parts,
                                                   layer::TransitionPart::Picture which, const gfx::Rect& b,
                                                   double k, int w, int h, bool otherOpaque, double spread,
                                                   std::array<double, 2>& device);

    // The two pictures of a ripple transition (from, then to, flat and
    // whole), moved and blended into one (the scratch picture, valid until
    // the next ripple is drawn); none for any other parts.
    cairo_surface_t* rippledPair(const std::vector<layer::TransitionPart>& parts, cairo_surface_t* from,
                                 cairo_surface_t* to, int w, int h, double k, const Pass& p);

    // A copy of a transition picture under a ripple (the picture itself may
    // be a kept from-picture, so it is left as it is).
    Surface rippledPicture(cairo_surface_t* picture, const layer::Ripple& ripple, double k);

    // Draws one part of a transition. `tinted`: the picture is already
    // tinted as a page's back.
    void drawPart(cairo_t* cr, cairo_surface_t* picture, const layer::TransitionPart& part, double k,
                  const gfx::Rect& b, bool tinted = false);
};

} // namespace render
