#pragma once
// The finger-painting surface of the colouring page: a one-finger drag
// paints a dense trail of square brush stamps in the brush colour; the
// surface can be cleared and gives its drawing back as a picture.
//
// It is a software rasteriser over a retained pixel buffer that its layer
// shows, with the rules of a point-sprite renderer, so every machine draws
// the same pixels:
//   - drawing coordinates are pixels with the origin at the bottom left
//     (touch positions have their y mirrored); one pixel is one point;
//   - a stamp of point size s at (x, y) covers every pixel whose centre
//     (i + 0.5, j + 0.5) lies in [x − s/2, x + s/2) × [y − s/2, y + s/2);
//   - a stamp is opaque (alpha 1) and replaces what lay under it; each
//     channel of the brush colour is clamped to 0 … 1 and stored as
//     round(c × 255);
//   - pixels never painted or erased are fully transparent.
// A segment gets a stamp every tenth of a pixel from its start, its end
// excluded (the next segment starts there). The stamp centres go through
// one buffer shared by every surface, grown by doubling from 64 points at
// the first stroke and never shrunk.
//
// The point size is 32 / kBrushScale pixels (integer division), applied
// when the brush colour is set; a scale that gives no size of at least one
// pixel (0 or less, above 32) leaves the size as it was.
//
// Main thread only. It knows nothing of pages or behaviours: the colouring
// screen makes it, sets its brush, clears it and asks for its picture.
#include "platform/gfx/Bitmap.h"
#include "platform/gfx/Geometry.h"
#include "platform/gfx/Image.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/View.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace ui { class PanGestureRecognizer; }

class PaintingView : public ui::View, public ui::GestureRecognizerDelegate {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    explicit PaintingView(const gfx::Rect& frame);

public:
    // A surface of this frame: white background, brush opaque white with a
    // 3-pixel point, cleared at its first layout pass. Never none: the
    // software renderer is always available.
    static base::Strong<PaintingView> initWithFrame(const gfx::Rect& frame);
    ~PaintingView() override;

    // ---- brush ----
    // Sets the brush colour (alpha 1) and applies the point size
    // 32 / kBrushScale. Channels are clamped when drawn.
    void setBrushColorWithRed(float red, float green, float blue);
    int kBrushScale() const { return _kBrushScale; }
    // Takes effect at the next setBrushColorWithRed.
    void setKBrushScale(int scale) { _kBrushScale = scale; }
    // The point size in pixels and the colour stamps are drawn in (premultiplied
    // ARGB32, always opaque).
    int pointSize() const { return _pointSize; }
    std::uint32_t brushPixel() const { return _brushPixel; }

    // ---- drawing ----
    // Clears the drawing to transparent and shows it.
    void erase();
    // Sets the drawing area to the view's size in whole pixels. Called at
    // every touch begin.
    void resetGL();
    // Stamps the segment (drawing coordinates) and shows the result.
    void renderLineFromPoint(gfx::Point start, gfx::Point end);
    // The drawing as an upright picture with alpha, sized by the view's
    // content scale (the surface's own is 1).
    gfx::ImagePtr snapshot(const ui::View* view) const;
    // One pixel is one point on every screen.
    float contentScaleFactor() const { return 1.0f; }

    // Builds the pixel buffer at the view's size in whole pixels; answers
    // whether it could be made. A rebuilt buffer of the same size keeps the
    // drawing; one of another size keeps what the two share, anchored at the
    // top left of the view.
    bool createFramebuffer();
    void destroyFramebuffer();

    // ---- fields ----
    int backingWidth = 0;
    int backingHeight = 0;
    gfx::Point location() const { return _location; }
    void setLocation(gfx::Point p) { _location = p; }
    gfx::Point previousLocation() const { return _previousLocation; }
    void setPreviousLocation(gfx::Point p) { _previousLocation = p; }
    bool needsErase = true;
    // The pixel buffer the layer shows (none between destroy and create).
    const std::shared_ptr<gfx::Bitmap>& viewRenderbuffer() const { return _viewRenderbuffer; }

    // ---- the shared stamp buffer ----
    // Capacity in points (64 until a segment needs more) and whether it has
    // been allocated (at the first stroke).
    static std::size_t vertexMax();
    static bool vertexBufferAllocated();
    // Stamps drawn by the last segment.
    static std::size_t lastStampCount();

    // ---- view hooks ----
    void layoutSubviews() override;
    void touchesBegan(const ui::TouchSet& touches, const ui::Event* event) override;
    void touchesMoved(const ui::TouchSet& touches, const ui::Event* event) override;
    void touchesEnded(const ui::TouchSet& touches, const ui::Event* event) override;
    void touchesCancelled(const ui::TouchSet& touches, const ui::Event* event) override;

    // The pan recogniser's action: nothing. It is there so that a drag on
    // the surface is the surface's, not a pan of a view around it.
    void didGesture() {}
    bool gestureRecognizerShouldReceiveTouch(ui::GestureRecognizer*, ui::Touch*) override { return true; }
    bool gestureRecognizerShouldBegin(ui::GestureRecognizer*) override { return true; }

protected:
    void teardown() override;

private:
    void setupGesture();
    void present();
    void stamp(float x, float y);
    // Drawing coordinates (origin bottom left) of a touch position in the
    // view.
    gfx::Point drawingPoint(gfx::Point viewPoint) const;

    int _kBrushScale = 10;
    int _pointSize = 3;
    std::uint32_t _brushPixel = 0xffffffffu;
    gfx::Point _location;
    gfx::Point _previousLocation;
    // The drawing area in pixels (the viewport).
    int _viewportWidth = 0;
    int _viewportHeight = 0;
    std::shared_ptr<gfx::Bitmap> _viewRenderbuffer;
    base::Strong<ui::PanGestureRecognizer> _pan;
};
