#pragma once
// Draws layer trees into pixels.
//
// Each layer is drawn in painter's order: skipped when hidden or fully
// transparent; its shadow, background, contents, drawn content and border
// (LayerPainter); then its sublayers back to front (insertion order, stable
// by zPosition), clipped when it masks to its bounds. A layer with opacity
// below 1 and sublayers is drawn as a group and composited at that opacity.
//
// Geometry. A layer maps its bounds space into its superlayer's space by
// moving its anchor point to the origin, applying its 4×4 transform and
// moving to its position. A plain layer flattens its subtree into its own
// plane; a transform layer draws nothing itself and keeps its sublayers in
// its parent's 3D space (no depth test). A layer whose accumulated
// transform is affine is drawn straight through Cairo; any other layer is
// drawn off screen with its flattened subtree and mapped through the
// homography of its plane (ProjectiveMapper). A single-sided layer seen
// from behind is not drawn.
//
// Transitions. While a transition runs on a layer, its subtree is drawn as
// the transition's parts: the "from" picture (the subtree as last
// committed) and the "to" picture (the live subtree), placed by the parts'
// transforms and clipped to the layer's bounds. A part under a ripple is
// first moved pixel by pixel on the CPU (RippleWarp), into a copy. The live
// picture is kept from frame to frame while nothing its subtree shows
// changes; a part cut by a polygon is cut where it lands on the screen, and
// the back of a folded page is drawn from a tinted copy made once per
// picture. The pictures of a transition that ended are kept for the next
// (a few, the size of the last ones; clearCaches drops them), so that a
// page turn's first frame does not allocate and first touch its pictures.
//
// Pictures come from the layers as they are: contents images are used
// where they are, and drawn content is what the layer's display delegate
// painted once into its store when it was marked as needing display. Only
// the pictures of running transitions are kept between frames here.
#include "platform/gfx/Geometry.h"
#include "platform/gfx/Image.h"
#include "platform/layer/Layer.h"
#include "platform/layer/LayerState.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

namespace render {

// A rectangle of whole device pixels.
struct DeviceBox {
    int x = 0, y = 0, width = 0, height = 0;
    bool empty() const { return width <= 0 || height <= 0; }
    DeviceBox intersect(const DeviceBox& other) const;
    // The whole pixels around a rectangle given by its edges (saturating;
    // an edge that is not a number reaches as far as can be).
    static DeviceBox around(double x0, double y0, double x1, double y1);
    friend bool operator==(const DeviceBox&, const DeviceBox&) = default;
};

enum class RenderMode {
    Presentation,   // what the layers show at the given time, transitions included
    Model,          // model values, no animation or transition
};

// What the screen shows: the windows' root layers back to front (by level),
// each placed by its own geometry in the portrait screen space.
struct Screen {
    std::vector<const layer::Layer*> windows;
    gfx::Size size{768, 1024};   // portrait, points
    float scale = 1;
    int interfaceOrientation = 1;   // 1 portrait, 2 upside down, 3 and 4 landscape
};

class Renderer {
public:
    Renderer();
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // The renderer that captureScreen uses.
    static Renderer& shared();

    // Draws `root` and its subtree with the root's bounds space as the user
    // space of `cr`: the root's own position and transform are left out, its
    // opacity and everything else apply.
    void drawLayer(cairo_t* cr, const layer::Layer& root, double t, RenderMode mode = RenderMode::Presentation);
    // Draws `layer` placed by its own geometry in the user space of `cr`
    // (its superlayer's space).
    void drawPlaced(cairo_t* cr, const layer::Layer& layer, double t, RenderMode mode = RenderMode::Presentation);
    // Draws a committed subtree in its root's bounds space.
    void drawSnapshot(cairo_t* cr, const layer::LayerSnapshot& snapshot);
    // Draws the screen upright for its interface orientation; the user space
    // of `cr` is the upright screen in points.
    void drawScreen(cairo_t* cr, const Screen& screen, double t);

    // Damage: the device pixels of a screen drawn upright at `pixelScale`
    // pixels per point (drawScreen's user space scaled by it) that may show
    // differently at media time t than at the last call: the old and the new
    // places of every layer that moved, changed what it shows (contents,
    // drawn content, colours, shadow, bounds) or its opacity, changed its
    // rank, came or went, and of every running transition. Layers are
    // walked without drawing. The first call, and the first after the
    // screen's size, scale or orientation changed, answer the whole screen;
    // nothing changed answers none. Drawing the screen again within the
    // answer onto the last picture gives the picture a whole drawing gives.
    std::vector<DeviceBox> screenDamage(const Screen& screen, double t, double pixelScale);
    // Cover: device pixels (as screenDamage counts them) that drawing the
    // screen at media time t is sure to paint opaque, so that nothing drawn
    // before shows through them: layers standing one point to one pixel,
    // with opaque backgrounds or opaque pictures on whole pixels, as far as
    // a short walk can judge. Leaves out what it cannot judge.
    std::vector<DeviceBox> screenCover(const Screen& screen, double t, double pixelScale);
    // Forgets the screen seen last: the next screenDamage answers all of it.
    void forgetScreen();
    // Narrows the clip of `cr` to the boxes (device space).
    static void clipToBoxes(cairo_t* cr, const std::vector<DeviceBox>& boxes);

    // The layer's bounds at media time t, `scale` pixels per point: a pure
    // evaluation, for golden images. None for empty bounds.
    gfx::ImagePtr renderAt(const layer::Layer& root, double t, float scale = 1);
    // "Render a view into an image": model values, the layer's own transform
    // left out, its sublayers' kept. None for empty bounds. The last few
    // pictures are kept: a layer whose subtree shows nothing new since
    // (the looks and places of its layers) gives the same picture again,
    // so that a picture taken ahead costs nothing when it is asked for.
    gfx::ImagePtr renderLayer(const layer::Layer& layer, float scale, RenderMode mode = RenderMode::Model);
    // The whole screen, upright, at the screen's scale.
    gfx::ImagePtr renderScreen(const Screen& screen, double t);
    static gfx::Size uprightSize(const Screen& screen);

    // The source of captureScreen (the window system sets it).
    using ScreenProvider = std::function<std::optional<Screen>()>;
    static void setScreenProvider(ScreenProvider provider);
    // Renders every window at the run loop's current time and writes a PNG.
    // NO when there is no screen or the file cannot be written.
    static bool captureScreen(const std::string& path);

    // PNG files: unpremultiplied RGBA, written atomically (a failed write
    // leaves any earlier file as it was). NO when the file cannot be written.
    static bool writePng(const gfx::Image& image, const std::string& path);

    // The largest side, in pixels, of any picture drawn off screen.
    static constexpr int kMaxOffscreenSide = 4096;
    // Off-screen pictures of perspective layers are at most this many times
    // the screen's own resolution.
    static constexpr double kMaxAffineScale = 4;

    // Transition from-pictures kept for running transitions (for tests).
    std::size_t cachedPictureCount() const;
    // Live pictures of layers under a transition drawn since the renderer
    // was made (for tests): a frame whose live subtree shows nothing new
    // reuses the last one.
    std::size_t livePicturesDrawn() const;
    // Pixels of those live pictures drawn (for tests): a live picture is
    // drawn only where the transition shows it, growing frame by frame.
    std::size_t livePixelsDrawn() const;
    // Pictures of transitions made new since the renderer was made (for
    // tests): the pictures of an ended transition are kept for the next
    // one of the same size, until clearCaches.
    std::size_t transitionPicturesMade() const;
    // Pictures renderLayer drew rather than gave again (for tests).
    std::size_t layerPicturesDrawn() const;
    // Transition from-pictures drawn since the renderer was made (for
    // tests): a layer pictured by renderLayer ahead of its transition,
    // showing then what the transition starts from, is not drawn again.
    std::size_t fromPicturesDrawn() const;
    // Pixels of transition pictures tinted as the back of a folded page
    // since the renderer was made (for tests): a fold tints only what it
    // shows, and each pixel of a picture once.
    std::size_t backPixelsTinted() const;
    // Off-screen pictures of perspective layers that the last drawing made
    // (for tests): a layer that shows nothing within the clip makes none.
    std::size_t perspectivePictureCount() const;
    void clearCaches();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace render
