/*
 * Draws layer trees through Cairo, either into a context the caller supplies or into a new ARGB32
 * image that can be written out as a PNG. Drawing is bracketed by begin(), which numbers a pass,
 * and end(), which uses that number to drop cached surfaces the pass did not touch, so state
 * shared through Impl lives from pass to pass. Pictures of single layers go through a further
 * list, keyed by what the subtree shows, so an unchanged layer is not drawn twice. The end of the
 * code holds the integer pixel boxes used for partial redraws, and the calls that empty the
 * caches.
 */
#include "platform/render/Renderer.h"

#include "platform/base/Files.h"
#include "platform/base/Object.h"
#include "platform/base/RunLoop.h"
#include "platform/base/TextReaders.h"
#include "platform/render/RendererImpl.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <mutex>

namespace render {

using layer::Layer;
using layer::LayerSnapshot;
using layer::LayerState;

// The scale is read from the context here, so the caller must have set its transform before the
// pass begins. The new serial is what drawing code leaves in lastPass, and end() compares against
// it.
Renderer::Impl::Pass Renderer::Impl::begin(double t, RenderMode mode, cairo_t* cr) {
    Pass p;
    p.t = t;
    p.mode = mode;
    p.maxScale = kMaxAffineScale * ctmScale(cr);
    p.serial = ++passes;
    picturesMade = 0;
    return p;
}

// Sweeps by use: an entry survives only if this pass stamped it with its serial and what it was
// made from still exists. Bitmaps and opaque answers go by the second test alone. Since the caches
// belong to the renderer and not to a tree, a pass over another tree also sweeps out what the last
// one left.
void Renderer::Impl::end(const Pass& p) {
    // The pictures of ended transitions are kept as spares for the next.
    for (auto it = pictures.begin(); it != pictures.end();) {
        if (it->second.lastPass == p.serial && !it->second.snapshot.expired()) {
            ++it;
            continue;
        }
        giveBack(it->second);
        it = pictures.erase(it);
    }
    std::erase_if(bitmaps, [](const auto& entry) { return entry.second.bitmap.expired(); });
    std::erase_if(opaqueAnswers, [](const auto& entry) { return entry.second.image.expired(); });
    std::erase_if(shadows, [&](const auto& entry) {
        return entry.second.lastPass != p.serial || entry.second.layer.expired();
    });
    for (auto it = livePictures.begin(); it != livePictures.end();) {
        if (it->second.lastPass == p.serial) {
            ++it;
            continue;
        }
        giveBack(it->second);
        it = livePictures.erase(it);
    }
    // The ripple surface goes back after one pass without use, while a flat one outlasts a single
    // idle pass: last drawn in pass 7, it stays at the end of pass 8 (8 − 7 = 1) and is freed at
    // the end of pass 9.
    if (rippleScratch.lastPass != p.serial) giveBack(std::move(rippleScratch.surface));
    // (A flap alternating between two sizes draws each every other pass.)
    for (Scratch& flat : flatScratch)
        if (p.serial - flat.lastPass >= 2) flat.surface = Surface();
}

Renderer::Renderer() : impl_(std::make_unique<Impl>()) {}
Renderer::~Renderer() = default;

namespace {
// Guards provider() alone; the renderer's caches are not covered by it.
std::mutex sharedMutex;
Renderer::ScreenProvider& provider() {
    static Renderer::ScreenProvider p;
    return p;
}
} // namespace

Renderer& Renderer::shared() {
    // Never destroyed: captureScreen may run during static teardown.
    static Renderer* renderer = new Renderer();
    // The static's initialiser runs once, so the reset hook is registered on the first call and
    // not again.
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

// Paints the root's content without its own placement, unlike drawPlaced(), which goes through
// drawNode(). The opacity test also turns away NaN, and values above 1 are cut to 1. A hidden root
// still runs begin() and end(), so the caches are swept all the same.
void Renderer::drawLayer(cairo_t* cr, const Layer& root, double t, RenderMode mode) {
    if (!cr) return;
    Impl::Pass p = impl_->begin(t, mode, cr);
    Impl::Node n{&root, nullptr};
    LayerState s = impl_->stateOf(n, p);
    if (!s.hidden && s.opacity > 0 && Impl::finite(s.bounds))
        impl_->drawContent(cr, n, s, std::min(1.0f, s.opacity), p);
    impl_->end(p);
}

void Renderer::drawPlaced(cairo_t* cr, const Layer& layer, double t, RenderMode mode) {
    if (!cr) return;
    Impl::Pass p = impl_->begin(t, mode, cr);
    impl_->drawNode(cr, Impl::Node{&layer, nullptr}, nullptr, 1.0, p);
    impl_->end(p);
}

// The state comes ready from the snapshot, so nothing is evaluated and the time is given as 0. The
// Node carries the snapshot in its second place, with no live layer in the first.
void Renderer::drawSnapshot(cairo_t* cr, const LayerSnapshot& snapshot) {
    if (!cr) return;
    Impl::Pass p = impl_->begin(0, RenderMode::Model, cr);
    const LayerState& s = snapshot.state;
    if (!s.hidden && s.opacity > 0 && Impl::finite(s.bounds))
        impl_->drawSubtree(cr, Impl::Node{nullptr, &snapshot}, s, std::min(1.0f, s.opacity), p);
    impl_->end(p);
}

// Orientations 3 and 4 swap the sides: a 320 × 480 screen becomes 480 × 320. renderScreen() sizes
// its image by this, so it must agree with the turns in drawScreen().
gfx::Size Renderer::uprightSize(const Screen& screen) {
    bool landscape = screen.interfaceOrientation == 3 || screen.interfaceOrientation == 4;
    return landscape ? gfx::Size{screen.size.height, screen.size.width} : screen.size;
}

// Window coordinates stay in portrait space, and the turn is put on the context instead. The save
// and restore pair gives the caller its own transform back.
void Renderer::drawScreen(cairo_t* cr, const Screen& screen, double t) {
    if (!cr) return;
    double w = screen.size.width, h = screen.size.height;
    cairo_save(cr);
    // Portrait screen space → upright space.
    switch (screen.interfaceOrientation) {
    case 2: {   // upside down: half a turn
        // cairo_matrix_init takes xx, yx, xy, yy, x0, y0, so here X = w − x and Y = h − y.
        cairo_matrix_t m;
        cairo_matrix_init(&m, -1, 0, 0, -1, w, h);
        cairo_transform(cr, &m);
        break;
    }
    case 3: {   // the interface turned a quarter clockwise: X = y, Y = w − x
        // With w = 320 and h = 480, portrait (320, 0) lands on (0, 0) and (0, 480) on (480, 320),
        // which fills the 480 × 320 upright space.
        cairo_matrix_t m;
        cairo_matrix_init(&m, 0, -1, 1, 0, 0, w);
        cairo_transform(cr, &m);
        break;
    }
    case 4: {   // a quarter anticlockwise: X = h − y, Y = x
        // With the same sizes, portrait (0, 480) lands on (0, 0) and (320, 0) on (480, 320).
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
        if (window) impl_->drawNode(cr, Impl::Node{window, nullptr}, nullptr, 1.0, p);
    impl_->end(p);
    cairo_restore(cr);
}

// Null for empty or non-finite bounds, for a scale that is not positive and finite, and for a size
// the image class refuses. A hidden layer still gives an image, fully clear.
gfx::ImagePtr Renderer::Impl::renderBounds(const Layer& layer, double t, float scale, RenderMode mode) {
    LayerState s = mode == RenderMode::Model ? layer.model() : layer.evaluate(t);
    gfx::Rect b = s.bounds.standardized();
    if (b.isEmpty() || !finite(b) || !(scale > 0) || !std::isfinite(scale)) return nullptr;
    // Rounded up so that a partly covered last pixel is kept: 10.3 points at scale 2 is 20.6, so
    // 21 pixels. The size is checked in saturated 64-bit form before it is narrowed to int.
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
    // Scale first, then translate, so that the move is in layer units and the corner of the bounds
    // falls on pixel (0, 0) even when the origin is not zero.
    cairo_scale(cr, scale, scale);
    cairo_translate(cr, -b.origin.x, -b.origin.y);
    Pass p = begin(t, mode, cr);
    Node n{&layer, nullptr};
    if (!s.hidden && s.opacity > 0) drawContent(cr, n, s, std::min(1.0f, s.opacity), p);
    end(p);
    // Cairo draws straight into the vector's memory, so the context and surface must be finished
    // with before the pixels are moved into the image.
    cairo_destroy(cr);
    cairo_surface_finish(surface);
    cairo_surface_destroy(surface);
    return gfx::Image::fromPixels(size, std::move(pixels), scale);
}

// Draws afresh on each call; the kept layer pictures are neither consulted nor added to.
gfx::ImagePtr Renderer::renderAt(const Layer& root, double t, float scale) {
    return impl_->renderBounds(root, t, scale, RenderMode::Presentation);
}

gfx::ImagePtr Renderer::renderLayer(const Layer& layer, float scale, RenderMode mode) {
    double t = base::RunLoop::main().now();
    return impl_->renderLayerKept(layer, t, scale, mode);
}

// True only when drawing would copy the contents pixel for pixel. The sizes must match exactly,
// without rounding: 50 × 20 points at scale 2 needs a 100 × 40 image, while 49.9 points wide would
// also render to 100 pixels but gives 99.8 here and is refused.
bool Renderer::Impl::picturesAsItsContents(const LayerState& s, float scale) {
    const gfx::ImagePtr& image = s.contents;
    if (!image || s.hidden || !(s.opacity >= 1) || s.contentsBitmap || s.drawnContents || image->isStretchable() ||
        image->scale() != scale)
        return false;
    if (s.contentsRect != gfx::Rect{0, 0, 1, 1} || s.contentsGravity != layer::ContentsGravity::Resize ||
        s.backgroundColor.a > 0 || s.borderWidth > 0 || s.cornerRadius > 0 || s.shadowOpacity > 0)
        return false;
    const gfx::Rect b = s.bounds.standardized();
    const gfx::PixelSize px = image->pixelSize();
    return double(b.width()) * scale == px.width && double(b.height()) * scale == px.height;
}

// Flattens the subtree into a list of pieces and looks for a kept picture with an equal list,
// scale and mode. The Pass is filled by hand, without begin(), so a hit neither advances the
// serial nor sweeps the caches. Only a miss reaches renderBounds(), which runs a real pass.
gfx::ImagePtr Renderer::Impl::renderLayerKept(const Layer& layer, double t, float scale, RenderMode mode) {
    Pass p;
    p.t = t;
    p.mode = mode;
    const Node n{&layer, nullptr};
    const LayerState s = stateOf(n, p);
    std::vector<Piece> pieces;
    collectPieces(n, s, std::min(1.0f, s.opacity), 0, 0, p, pieces);
    // A subtree too large or deep to compare, or with a transition running
    // within it, is drawn again each time.
    bool keep = !pieces.empty() && pieces.size() < 4096;
    for (std::size_t i = 0; keep && i < pieces.size(); ++i) keep = pieces[i].rank >= 0 && pieces[i].depth < 64;
    // A layer that shows a picture and nothing else, one of its pixels to
    // one pixel of the picture asked for, pictures as that picture.
    if (keep && pieces.size() == 1 && picturesAsItsContents(s, scale)) return s.contents;
    const bool shown = !s.hidden && s.opacity > 0;
    if (keep) {
        // The layer's own place does not show in its picture, nor which
        // layers show what.
        pieces.front().local = gfx::Transform3D();
        for (Piece& piece : pieces) piece.look.layer.reset();
        auto same = [&](const LayerPicture& kept) {
            return kept.scale == scale && kept.mode == mode && kept.pieces == pieces;
        };
        auto found = std::find_if(layerPictures.begin(), layerPictures.end(), [&](const LayerPicture& kept) {
            return kept.layer.lock().get() == &layer && same(kept);
        });
        // Another layer whose subtree showed the same looks in the same
        // places drew the same picture (a page built ahead of its turn, and
        // the same page built again to be shown); a hidden layer's picture
        // shows nothing, so both must have shown.
        if (found == layerPictures.end() && shown)
            found = std::find_if(layerPictures.begin(), layerPictures.end(),
                                 [&](const LayerPicture& kept) { return kept.shown && same(kept); });
        if (found != layerPictures.end()) {
            // The latest last.
            std::rotate(found, found + 1, layerPictures.end());
            // With B found in A B C D, the rotation gives A C D B. The front is thus the picture
            // unused for longest, the one dropped when the list outgrows kMaxLayerPictures.
            return layerPictures.back().image;
        }
    }
    gfx::ImagePtr image = renderBounds(layer, t, scale, mode);
    ++layerPicturesDrawn;
    // Leaves at most one entry per layer, so a request at another scale or mode replaces the
    // earlier picture. Entries of released layers can still serve a matching subtree until this
    // point.
    std::erase_if(layerPictures, [&](const LayerPicture& kept) {
        const auto held = kept.layer.lock();
        return !held || held.get() == &layer;
    });
    if (keep && image) {
        // The layer is held weakly, so keeping its picture does not keep it alive.
        layerPictures.push_back(LayerPicture{layer.weak_from_this(), scale, mode, std::move(pieces), image, shown});
        if (layerPictures.size() > kMaxLayerPictures) layerPictures.erase(layerPictures.begin());
    }
    return image;
}

// An unusable scale counts as 1. A 320 × 480 screen at scale 2 in orientation 3 gives a 960 × 640
// image.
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

// The provider is copied under the lock and called after it is released, so one that itself calls
// setScreenProvider() does not deadlock. False when no provider is set, it has no screen to give,
// or rendering or writing fails.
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
std::size_t Renderer::livePixelsDrawn() const { return impl_->livePixelsDrawn; }
std::size_t Renderer::transitionPicturesMade() const { return impl_->transitionPicturesMade; }
// Counts runs of renderBounds() made for renderLayer(), even those that gave no image; answers
// from the kept list or from the layer's own contents do not add to it.
std::size_t Renderer::layerPicturesDrawn() const { return impl_->layerPicturesDrawn; }

std::size_t Renderer::fromPicturesDrawn() const { return impl_->fromPicturesDrawn; }

std::size_t Renderer::backPixelsTinted() const { return impl_->backPixelsTinted; }

// Rounds outwards so that partly touched pixels are included: (1.2, 2) to (3.1, 4) gives x 1, y 2,
// width 3, height 2. A NaN edge moves to the far limit on its own side, so the box grows and
// damage is not lost. The limit also keeps the widths within int.
DeviceBox DeviceBox::around(double x0, double y0, double x1, double y1) {
    // Beyond this many pixels every screen is covered; NaN covers it too.
    static constexpr double kFar = 1 << 24;
    auto clamp = [](double v, double fallback) { return std::isnan(v) ? fallback : std::clamp(v, -kFar, kFar); };
    const double left = std::floor(clamp(x0, -kFar)), top = std::floor(clamp(y0, -kFar));
    const double right = std::ceil(clamp(x1, kFar)), bottom = std::ceil(clamp(y1, kFar));
    if (!(right > left) || !(bottom > top)) return {};
    return {int(left), int(top), int(right - left), int(bottom - top)};
}

// The far edges are summed in 64 bits, as x + width could overflow int. {0, 0, 10, 10} with {6, 4,
// 10, 10} gives {6, 4, 4, 6}; boxes that merely touch give an empty one.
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

// The boxes are in device pixels, hence the identity matrix while the path is built; restoring the
// matrix does not move the clip. It narrows the clip already set, and a list with no non-empty box
// leaves nothing drawable. The caller's current path is lost, and undoing the clip is left to its
// own cairo_save and cairo_restore.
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

// Concerns the latest pass, since begin() sets the count back to zero.
std::size_t Renderer::perspectivePictureCount() const { return impl_->picturesMade; }

// Drops the surfaces outright, where end() hands many of them back as spares, and empties the
// spares too. The counters and the record in seen stay; forgetScreen() resets the latter.
void Renderer::clearCaches() {
    impl_->pictures.clear();
    impl_->livePictures.clear();
    impl_->rippleScratch.surface = Impl::Surface();
    for (Impl::Scratch& flat : impl_->flatScratch) flat.surface = Impl::Surface();
    impl_->spares.clear();
    impl_->layerPictures.clear();
    impl_->shadows.clear();
    impl_->bitmaps.clear();
}

} // namespace render
