#include "components/exercise/PaintingView.h"

#include "platform/base/Object.h"
#include "platform/base/TextReaders.h"
#include "platform/gfx/Color.h"
#include "platform/layer/Layer.h"
#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/Touch.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Stamp centres of the segment being drawn, shared by every surface: pairs
// of floats, `vertexMaxPoints` points of room. Allocated at the first stroke,
// grown by doubling, never shrunk.
struct VertexBuffer {
    std::vector<float> points;
    std::size_t vertexMaxPoints = 64;
    std::size_t lastCount = 0;
};

VertexBuffer& vertices() {
    static VertexBuffer buffer;
    static bool registered = false;
    if (!registered) {
        registered = true;
        base::onTestReset("exercise.PaintingView", [] { vertices() = VertexBuffer{}; });
    }
    return buffer;
}

// A colour channel to 8 bits: clamped to 0 … 1, then rounded.
std::uint32_t channel(float value) {
    if (!(value > 0.0f)) return 0;   // NaN too
    if (value >= 1.0f) return 255;
    return std::uint32_t(std::lround(double(value) * 255.0));
}

// The whole part of a size in points, at least 0.
int wholePixels(float points) { return std::max(0, base::toIntSaturating(points)); }

} // namespace

PaintingView::PaintingView(const gfx::Rect& frame) : ui::View(frame) {}
PaintingView::~PaintingView() = default;

base::Strong<PaintingView> PaintingView::initWithFrame(const gfx::Rect& frame) {
    auto view = base::make<PaintingView>(frame);
    view->_kBrushScale = 10;
    view->_pointSize = 32 / 10;
    view->needsErase = true;
    view->setBackgroundColor(gfx::Color::white());
    view->createFramebuffer();
    view->resetGL();
    view->setupGesture();
    view->setNeedsLayout();
    return view;
}

void PaintingView::setupGesture() {
    auto weak = weakSelf<PaintingView>();
    _pan = ui::PanGestureRecognizer::create(weak, [weak] {
        if (auto me = weak.lock()) me->didGesture();
    });
    // The surface keeps its touch moves while the recogniser tracks them.
    _pan->cancelsTouchesInView = false;
    _pan->setDelegate(std::weak_ptr<ui::GestureRecognizerDelegate>(weakSelf<PaintingView>()));
    addGestureRecognizer(_pan);
}

void PaintingView::teardown() {
    if (_pan) removeGestureRecognizer(_pan.get());
    _pan.reset();
    destroyFramebuffer();
    ui::View::teardown();
}

// ---- brush ----

void PaintingView::setBrushColorWithRed(float red, float green, float blue) {
    _brushPixel = 0xff000000u | (channel(red) << 16) | (channel(green) << 8) | channel(blue);
    if (_kBrushScale >= 1 && _kBrushScale <= 32) _pointSize = 32 / _kBrushScale;
}

// ---- buffers ----

bool PaintingView::createFramebuffer() {
    const gfx::Size size = bounds().size;
    const int w = wholePixels(size.width * contentScaleFactor());
    const int h = wholePixels(size.height * contentScaleFactor());
    auto buffer = std::make_shared<gfx::Bitmap>(gfx::PixelSize{w, h}, 1.0f);
    // Pixels the old buffer shares with the new one stay (top-left anchored).
    if (_viewRenderbuffer && !_viewRenderbuffer->isEmpty() && !buffer->isEmpty()) {
        const gfx::PixelSize old = _viewRenderbuffer->pixelSize();
        const int cw = std::min(old.width, w), ch = std::min(old.height, h);
        for (int y = 0; y < ch; ++y)
            std::copy_n(_viewRenderbuffer->pixels() + std::size_t(y) * std::size_t(old.width), cw,
                        buffer->pixels() + std::size_t(y) * std::size_t(w));
        buffer->markChanged();
    }
    _viewRenderbuffer = buffer;
    backingWidth = buffer->pixelSize().width;
    backingHeight = buffer->pixelSize().height;
    layer()->setContentsBitmap(_viewRenderbuffer);
    return !buffer->isEmpty();
}

void PaintingView::destroyFramebuffer() {
    // The pixels move to the next buffer when it is built (see above); the
    // layer keeps showing them until then.
}

void PaintingView::layoutSubviews() {
    destroyFramebuffer();
    createFramebuffer();
    if (needsErase) {
        erase();
        needsErase = false;
    }
}

void PaintingView::present() {
    if (_viewRenderbuffer) _viewRenderbuffer->markChanged();
    layer()->setContentsBitmap(_viewRenderbuffer);
}

void PaintingView::erase() {
    if (_viewRenderbuffer && !_viewRenderbuffer->isEmpty()) {
        const gfx::PixelSize size = _viewRenderbuffer->pixelSize();
        std::fill_n(_viewRenderbuffer->pixels(), std::size_t(size.width) * std::size_t(size.height), 0u);
    }
    present();
}

void PaintingView::resetGL() {
    const gfx::Size size = bounds().size;
    _viewportWidth = wholePixels(size.width * contentScaleFactor());
    _viewportHeight = wholePixels(size.height * contentScaleFactor());
}

// ---- stamping ----

void PaintingView::stamp(float x, float y) {
    if (!_viewRenderbuffer || _viewRenderbuffer->isEmpty()) return;
    const int w = _viewRenderbuffer->pixelSize().width;
    const int h = _viewRenderbuffer->pixelSize().height;
    if (!std::isfinite(x) || !std::isfinite(y)) return;
    // Covered pixels i: x − s/2 <= i + 0.5 < x + s/2.
    const double half = double(_pointSize) / 2.0;
    const double x0 = std::ceil(double(x) - half - 0.5);
    const double x1 = std::ceil(double(x) + half - 0.5);   // exclusive
    const double y0 = std::ceil(double(y) - half - 0.5);
    const double y1 = std::ceil(double(y) + half - 0.5);
    const int left = int(std::clamp(x0, 0.0, double(w)));
    const int right = int(std::clamp(x1, 0.0, double(w)));
    const int bottom = int(std::clamp(y0, 0.0, double(h)));
    const int top = int(std::clamp(y1, 0.0, double(h)));
    std::uint32_t* pixels = _viewRenderbuffer->pixels();
    for (int j = bottom; j < top; ++j) {
        // Row j counts from the bottom; the buffer's rows run top down.
        std::uint32_t* row = pixels + std::size_t(h - 1 - j) * std::size_t(w);
        std::fill(row + left, row + right, _brushPixel);
    }
}

void PaintingView::renderLineFromPoint(gfx::Point start, gfx::Point end) {
    const float scale = contentScaleFactor();
    start.x *= scale;
    start.y *= scale;
    end.x *= scale;
    end.y *= scale;
    if (!std::isfinite(start.x) || !std::isfinite(start.y) || !std::isfinite(end.x) || !std::isfinite(end.y))
        return;

    // A stamp every tenth of a pixel, at least one.
    const float dx = end.x - start.x, dy = end.y - start.y;
    const double length = std::sqrt(double(dx) * dx + double(dy) * dy);
    const double steps = std::ceil(length / 0.1);
    // A segment longer than any screen is cut to what the buffer may hold.
    constexpr double kMostStamps = 1 << 24;
    const std::size_t count = std::size_t(std::clamp(steps, 1.0, kMostStamps));

    VertexBuffer& vb = vertices();
    if (vb.points.empty()) vb.points.resize(vb.vertexMaxPoints * 2);
    for (std::size_t i = 0; i < count; ++i) {
        if (i == vb.vertexMaxPoints) {
            vb.vertexMaxPoints *= 2;
            vb.points.resize(vb.vertexMaxPoints * 2);
        }
        vb.points[2 * i] = start.x + dx * (float(i) / float(count));
        vb.points[2 * i + 1] = start.y + dy * (float(i) / float(count));
    }
    vb.lastCount = count;

    // The projection spans the view in points, the drawing area its whole
    // pixels: a view of fractional size maps one onto the other.
    const float projW = bounds().size.width * scale, projH = bounds().size.height * scale;
    const bool mapX = projW > 0 && float(_viewportWidth) != projW;
    const bool mapY = projH > 0 && float(_viewportHeight) != projH;
    for (std::size_t i = 0; i < count; ++i) {
        float x = vb.points[2 * i], y = vb.points[2 * i + 1];
        if (mapX) x = x * float(_viewportWidth) / projW;
        if (mapY) y = y * float(_viewportHeight) / projH;
        stamp(x, y);
    }
    present();
}

gfx::Point PaintingView::drawingPoint(gfx::Point viewPoint) const {
    return gfx::Point{viewPoint.x, bounds().size.height - viewPoint.y};
}

gfx::ImagePtr PaintingView::snapshot(const ui::View* view) const {
    if (!_viewRenderbuffer || _viewRenderbuffer->isEmpty()) return nullptr;
    const gfx::PixelSize size = _viewRenderbuffer->pixelSize();
    auto* painting = dynamic_cast<const PaintingView*>(view);
    const float scale = painting ? painting->contentScaleFactor() : gfx::screenScale();
    gfx::ImagePtr drawing = _viewRenderbuffer->snapshot();
    if (!drawing || !(scale > 0)) return drawing;
    // The picture is whole points at that scale; the pixels are copied, not
    // blended.
    const int pw = base::toIntSaturating(std::floor(float(size.width) / scale));
    const int ph = base::toIntSaturating(std::floor(float(size.height) / scale));
    const gfx::PixelSize target{std::max(0, base::toIntSaturating(std::round(double(pw) * scale))),
                                std::max(0, base::toIntSaturating(std::round(double(ph) * scale)))};
    if (target.isEmpty()) return nullptr;
    if (!(target == size)) drawing = drawing->scaledTo(target);
    return drawing && scale != 1.0f ? drawing->withScale(scale) : drawing;
}

// ---- touches ----

namespace {

ui::Touch* touchOn(const ui::View* view, const ui::TouchSet& touches, const ui::Event* event) {
    if (event) {
        ui::TouchSet mine = event->touchesForView(view);
        for (const auto& t : touches)
            for (const auto& m : mine)
                if (t == m) return t.get();
    }
    return touches.empty() ? nullptr : touches.front().get();
}

} // namespace

void PaintingView::touchesBegan(const ui::TouchSet&, const ui::Event*) { resetGL(); }

void PaintingView::touchesMoved(const ui::TouchSet& touches, const ui::Event* event) {
    ui::Touch* touch = touchOn(this, touches, event);
    if (!touch) return;
    _location = drawingPoint(touch->location(this));
    _previousLocation = drawingPoint(touch->previousLocation(this));
    renderLineFromPoint(_previousLocation, _location);
}

void PaintingView::touchesEnded(const ui::TouchSet&, const ui::Event*) {}
void PaintingView::touchesCancelled(const ui::TouchSet&, const ui::Event*) {}

// ---- the shared buffer ----

std::size_t PaintingView::vertexMax() { return vertices().vertexMaxPoints; }
bool PaintingView::vertexBufferAllocated() { return !vertices().points.empty(); }
std::size_t PaintingView::lastStampCount() { return vertices().lastCount; }
